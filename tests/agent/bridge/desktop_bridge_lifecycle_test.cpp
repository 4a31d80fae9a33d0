/*
 * Runs the bridge's heartbeat loop and its polling tick against the test server and counts the
 * calls that arrive while the manual clock is moved. Both loops act at once on start and then
 * sleep, so a test starts the bridge, lets the first round land, settles and only then moves the
 * clock. Device ids are read back from the heartbeats the server accepted.
 */
#include "desktop_bridge_fixture.h"

#include <QRegularExpression>

namespace {

class DesktopBridgeLifecycleTest : public DesktopBridgeTest {
protected:
    // Moves the clock `ticks` times by 4 s, letting each tick's listing end before the next.
    void tickThrough(int ticks)
    {
        for (int i = 0; i < ticks; ++i) {
            // Taken before the clock moves, so the wait below is for the one listing this tick
            // adds. A failed ASSERT in here leaves only this helper, not the calling test.
            const int listed = desk.count(AgentDeskServer::Call::list);
            elapse(4);
            ASSERT_TRUE(runUntil([&] { return desk.count(AgentDeskServer::Call::list) == listed + 1; }));
            settle();
        }
    }

    QStringList deviceIds() const
    {
        QStringList ids;
        for (const QJsonObject &beat : desk.heartbeats())
            ids << beat.value("device_id").toString();
        return ids;
    }
};

TEST_F(DesktopBridgeLifecycleTest, HeartbeatEveryThirtySecondsTickEveryFour)
{
    // The second start must change nothing: another pair of loops would show below as two
    // heartbeats, two listings or four pending sleeps.
    bridge->start();
    bridge->start();
    ASSERT_TRUE(runUntil([&] { return desk.count(AgentDeskServer::Call::heartbeat) == 1
                                    && desk.count(AgentDeskServer::Call::list) == 1; }));
    settle();
    EXPECT_EQ(desk.count(AgentDeskServer::Call::heartbeat), 1);
    EXPECT_EQ(desk.count(AgentDeskServer::Call::list), 1);
    EXPECT_EQ(clock.pendingSleeps(), 2u);
    EXPECT_EQ(desk.heartbeats().first(), (QJsonObject{{"device_id", bridge->deviceId()}, {"app_version", ""}}));

    bridge->appVersion = QStringLiteral("1.4.2");
    tickThrough(7); // 28 s
    // Second 29 is one short of the heartbeat interval and lies between the ticks at 28 and 32, so
    // neither count may move.
    elapse(1);
    settle();
    EXPECT_EQ(desk.count(AgentDeskServer::Call::heartbeat), 1);
    EXPECT_EQ(desk.count(AgentDeskServer::Call::list), 8); // at 0, 4, ..., 28 s
    // Each tick polls the synced postings, the relayed requests and the jobs, in that order.
    EXPECT_EQ(desk.count(AgentDeskServer::Call::syncs), 8);
    EXPECT_EQ(desk.count(AgentDeskServer::Call::relays), 8);
    QList<AgentDeskServer::Call> polls = desk.calls();
    polls.removeAll(AgentDeskServer::Call::heartbeat);
    EXPECT_EQ(polls.mid(0, 3), (QList<AgentDeskServer::Call>{AgentDeskServer::Call::syncs, AgentDeskServer::Call::relays,
                                                            AgentDeskServer::Call::list}));
    elapse(1);
    ASSERT_TRUE(runUntil([&] { return desk.count(AgentDeskServer::Call::heartbeat) == 2; }));
    EXPECT_EQ(desk.heartbeats().last().value("app_version"), "1.4.2");
    settle();
    elapse(30);
    settle();
    EXPECT_EQ(desk.count(AgentDeskServer::Call::heartbeat), 3);
    EXPECT_EQ(clock.pendingSleeps(), 2u);
    const QStringList ids = deviceIds();
    EXPECT_EQ(QSet<QString>(ids.begin(), ids.end()).size(), 1) << ids.join(' ').toStdString();
}

TEST_F(DesktopBridgeLifecycleTest, NothingArrivesAfterStopAndARestartKeepsTheId)
{
    bridge->start();
    ASSERT_TRUE(runUntil([&] { return desk.count(AgentDeskServer::Call::heartbeat) == 1
                                    && desk.count(AgentDeskServer::Call::list) == 1; }));
    bridge->stop();
    bridge->stop();
    // Long enough for heartbeats at 30 and 60 s and for sixteen ticks, had a loop survived. With
    // the bridge stopped, settle() skips the wait for sleeping loops.
    elapse(65);
    settle();
    EXPECT_EQ(desk.count(AgentDeskServer::Call::heartbeat), 1);
    EXPECT_EQ(desk.count(AgentDeskServer::Call::list), 1);

    bridge->start();
    ASSERT_TRUE(runUntil([&] { return desk.count(AgentDeskServer::Call::heartbeat) == 2; }));
    settle();
    elapse(30);
    ASSERT_TRUE(runUntil([&] { return desk.count(AgentDeskServer::Call::heartbeat) == 3; }));
    settle();
    EXPECT_EQ(desk.count(AgentDeskServer::Call::heartbeat), 3);
    const QStringList ids = deviceIds();
    EXPECT_EQ(QSet<QString>(ids.begin(), ids.end()).size(), 1) << ids.join(' ').toStdString();
    EXPECT_TRUE(QRegularExpression("^desk-ws01-[0-9a-f]{1,6}$").match(ids.first()).hasMatch()) << ids.first().toStdString();
}

TEST_F(DesktopBridgeLifecycleTest, DeviceIdOfAnEmptyHostName)
{
    int hostReads = 0;
    makeBridge([&] {
        ++hostReads;
        return QString();
    });
    // The empty name is replaced by pc. The id is kept after the first call, so the host name is
    // read just once.
    const QString id = bridge->deviceId();
    EXPECT_TRUE(QRegularExpression("^desk-pc-[0-9a-f]{1,6}$").match(id).hasMatch()) << id.toStdString();
    EXPECT_EQ(bridge->deviceId(), id);
    EXPECT_EQ(hostReads, 1);
}

TEST_F(DesktopBridgeLifecycleTest, FailingHeartbeatsAndListingsAreIgnored)
{
    desk.setFailing(AgentDeskServer::Call::heartbeat);
    desk.setFailing(AgentDeskServer::Call::list);
    bridge->start();
    ASSERT_TRUE(runUntil([&] { return desk.count(AgentDeskServer::Call::list) == 1; }));
    settle();
    // Eight ticks are 32 s, past the 30 s mark, so a second heartbeat is tried although the first
    // one failed.
    tickThrough(8);
    ASSERT_TRUE(runUntil([&] { return desk.count(AgentDeskServer::Call::heartbeat) == 2; }));
    EXPECT_TRUE(bridge->running());
    // The call count includes refused heartbeats while this list holds only accepted ones, hence
    // two calls and no entry.
    EXPECT_TRUE(desk.heartbeats().isEmpty());
}

} // namespace
