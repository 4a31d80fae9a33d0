/*
 * Drives a session over real preferences and checks three parts of its state: the accounting
 * period, the navigation lock and the chosen company. Each change is watched through a signal spy
 * created before the call, so the counts show which calls notify. The company tests attach the
 * subject synchronisation, sign in and set the server's answers before choosing a company, then
 * count the requests that arrive. Choosing a company returns while its fetches still run, so those
 * tests wait on the event loop before they count or clear requests.
 */
#include "session/app_session.h"

#include "support/session_fixture.h"
#include "util/period_util.h"

#include <QSignalSpy>
#include <QTest>

class AppSessionTest : public SessionFixture {
protected:
    static CompanyItem company(const QString &taxId)
    {
        CompanyItem item;
        item.taxId = taxId;
        item.companyName = QStringLiteral("公司");
        return item;
    }
};

TEST_F(AppSessionTest, LoadNormalisesTheStoredPeriod)
{
    const std::vector<std::pair<QString, QString>> cases = {
        {"2024-3", "2024-03"},
        {" 2024-03 ", "2024-03"},
        {"not a period", PeriodUtil::currentMonth()},
        {"", PeriodUtil::currentMonth()},
    };
    for (const auto &[stored, expected] : cases) {
        // A new session for each case, since the shared one would already count as loaded after
        // the first. " 2024-03 " loses its blanks, "2024-3" gains a zero, and text that is no
        // period falls back to the current month.
        AppSession fresh{*preferences};
        preferences->setValue(AppSession::kPeriodKey, stored);
        QSignalSpy spy(&fresh, &AppSession::changed);
        await(fresh.load());
        EXPECT_EQ(fresh.period(), expected) << stored.toStdString();
        EXPECT_TRUE(fresh.periodLoaded());
        EXPECT_EQ(spy.count(), 1);
        EXPECT_EQ(preferences->string(AppSession::kPeriodKey), stored) << "load never rewrites";
    }
}

TEST_F(AppSessionTest, SetPeriodNotifiesAndStoresOnlyValidChanges)
{
    QSignalSpy spy(&session, &AppSession::changed);
    EXPECT_TRUE(session.setPeriod(QStringLiteral("2024年3月")));
    EXPECT_EQ(session.period(), "2024-03");
    EXPECT_EQ(spy.count(), 1);
    EXPECT_EQ(preferences->string(AppSession::kPeriodKey), "2024-03");

    // Month 13 is refused: the call returns false and neither the period nor the signal count
    // moves.
    EXPECT_FALSE(session.setPeriod("2024-13"));
    EXPECT_EQ(session.period(), "2024-03");
    EXPECT_EQ(spy.count(), 1);

    // With the key removed, a needless store would bring it back. Setting the period already held
    // returns true but neither signals nor writes.
    preferences->remove(AppSession::kPeriodKey);
    EXPECT_TRUE(session.setPeriod("2024-03"));
    EXPECT_EQ(spy.count(), 1);
    EXPECT_FALSE(preferences->contains(AppSession::kPeriodKey));
}

TEST_F(AppSessionTest, SettingTheCurrentMonthBeforeLoadStillCounts)
{
    QSignalSpy spy(&session, &AppSession::changed);
    // A first set signals even for the month a load would fall back to, because it also turns
    // periodLoaded true.
    EXPECT_TRUE(session.setPeriod(PeriodUtil::currentMonth()));
    EXPECT_TRUE(session.periodLoaded());
    EXPECT_EQ(spy.count(), 1);
}

TEST_F(AppSessionTest, NavigationLockKeepsTheLastRealReason)
{
    QSignalSpy spy(&session, &AppSession::changed);
    session.setNavigationLocked(true, QStringLiteral("  正在导入期初余额  "));
    EXPECT_EQ(session.navigationLockReason(), QStringLiteral("正在导入期初余额"));
    session.setNavigationLocked(false);
    session.setNavigationLocked(true, QStringLiteral("   "));
    EXPECT_TRUE(session.navigationLocked());
    EXPECT_EQ(session.navigationLockReason(), QStringLiteral("正在导入期初余额"));
    // Lock, unlock and lock again give one signal each. The blank reason of the last call trims to
    // nothing, so the earlier text stays.
    EXPECT_EQ(spy.count(), 3);
}

TEST_F(AppSessionTest, ChoosingACompanyRefreshesItsSubjects)
{
    signIn(7);
    session.setSubjectSync(&subjectSync);
    serveCompanySubjects("T1", {subjectJson("1001", "库存现金")});
    serveBaseSubjects({subjectJson("1001", "库存现金", 1)});
    QSignalSpy spy(&session, &AppSession::changed);

    // Another company: its subjects are fetched even when the mark is fresh.
    preferences->setValue(SubjectSyncService::companyKey("T1"), nowMs);
    session.selectCompany(company("T1"));
    EXPECT_EQ(spy.count(), 1);
    ASSERT_TRUE(QTest::qWaitFor([&] { return requestCount("/api/v1/subjects/company") == 1; }));
    // Both syncs must have ended before the requests are cleared, or a late one would be counted
    // against the next choice.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !subjectSync.companyInSync("T1") && !subjectSync.baseSyncRunning(); }));
    EXPECT_EQ(requestCount("/api/v1/subjects/company"), 1);

    // The same company again with a local chart and fresh marks: notified, nothing fetched.
    server->clearRequests();
    session.selectCompany(company("T1"));
    EXPECT_EQ(spy.count(), 2);
    // Waited for with a deadline, so a fetch that is merely late still fails the test.
    EXPECT_FALSE(QTest::qWaitFor([&] { return !server->requests().isEmpty(); }, 1000));

    // Blank tax id, or none: notified, nothing started.
    session.selectCompany(company("  "));
    session.selectCompany(std::nullopt);
    // One signal from each of the four choices so far, the blank and the missing company included.
    EXPECT_EQ(spy.count(), 4);
    EXPECT_FALSE(session.currentCompany());
    EXPECT_FALSE(QTest::qWaitFor([&] { return !server->requests().isEmpty(); }, 1000));
}

TEST_F(AppSessionTest, ChoosingTheSameCompanyFetchesAnEmptyChart)
{
    signIn(7);
    session.setSubjectSync(&subjectSync);
    serveCompanySubjects("T1", {subjectJson("1001", "库存现金")});
    serveBaseSubjects({subjectJson("1001", "库存现金", 1)});
    preferences->setValue(SubjectSyncService::companyKey("T1"), nowMs);
    // The fresh base mark keeps the first choice from fetching the base chart, which leaves that
    // table empty for the second choice.
    preferences->setValue(SubjectSyncService::baseKey(1), nowMs);
    session.selectCompany(company("T1"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return requestCount("/api/v1/subjects/company") == 1 && !subjectSync.companyInSync("T1"); }));
    server->clearRequests();

    // Same tax id; the company's subjects are local now, the base table is still empty although its
    // mark is fresh.
    session.selectCompany(company("T1"));

    ASSERT_TRUE(server->waitForRequests(1));
    // Allows a full second for a further request, so the single one seen must be the base chart
    // counted below.
    EXPECT_FALSE(QTest::qWaitFor([&] { return server->requests().size() > 1; }, 1000));
    EXPECT_EQ(requestCount("/api/v1/subjects/base"), 1);
    EXPECT_EQ(requestCount("/api/v1/subjects/company"), 0);
}
