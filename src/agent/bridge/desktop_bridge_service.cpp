/*
 * Runs the bridge's timers and gives this desktop its identity. Starting fires a heartbeat and a
 * tick at once and leaves two endless loops behind, which sleep, check that their run is still
 * current and fire again. A tick runs the three polls in sequence, while the heartbeat reports the
 * version and device id. The generation number ties each loop to the start that created it.
 */
#include "agent/bridge/desktop_bridge_service.h"

#include "api/mobile_relay_api.h"
#include "util/wait_clock.h"

#include <QRandomGenerator>
#include <QSysInfo>

DesktopBridgeService::DesktopBridgeService(AgentJobApi &agentJobApi, CompanyApi &companyApi, DeclareApi &declareApi,
                                           DesktopSyncApi &desktopSyncApi, LocalLedger &ledger,
                                           NavigatorKey &navigatorKey, PostingApi &postingApi,
                                           MobileRelayApi &relayApi, AppSession &session, WaitClock &clock,
                                           HostNameSource hostName)
    : _agentJobApi(agentJobApi), _companyApi(companyApi), _declareApi(declareApi), _desktopSyncApi(desktopSyncApi),
      _ledger(ledger), _navigatorKey(navigatorKey), _postingApi(postingApi), _relayApi(relayApi), _session(session),
      _clock(clock), _hostName(std::move(hostName))
{
    // An injected source wins; the machine's name is only the default.
    if (!_hostName) {
        _hostName = [] {
            static const QString machine = QSysInfo::machineHostName();
            return machine;
        };
    }
}

DesktopBridgeService::~DesktopBridgeService() = default;

WaitClock &DesktopBridgeService::defaultClock()
{
    return WaitClock::system();
}

void DesktopBridgeService::start()
{
    if (_running)
        return;
    // Must come before the two direct calls below, since _heartbeat and _tick return at once while
    // this is false.
    _running = true;
    const quint64 generation = ++_generation;
    _fireHeartbeat();
    _fireTick();
    _repeat(std::chrono::seconds{30}, generation, &DesktopBridgeService::_fireHeartbeat);
    _repeat(std::chrono::seconds{4}, generation, &DesktopBridgeService::_fireTick);
}

void DesktopBridgeService::stop()
{
    _running = false;
    // A sleeping loop is not woken; it notices the new number when its sleep ends. After start,
    // stop and start the number is 3, so a loop holding 1 ends even though the bridge is running
    // again.
    ++_generation;
}

QCoro::Task<> DesktopBridgeService::_repeat(std::chrono::milliseconds every, quint64 generation,
                                            void (DesktopBridgeService::*fire)())
{
    const Lifetime alive = _lifetime;
    WaitClock &clock = _clock;
    for (;;) {
        co_await clock.sleep(every);
        // The token is tested first because _generation belongs to the bridge, which may have gone
        // during the sleep.
        if (alive.expired() || generation != _generation)
            co_return;
        (this->*fire)();
    }
}

// Timers start the work and return; they never wait for it.
void DesktopBridgeService::_fireHeartbeat()
{
    // The returned task is dropped on purpose: a QCoro task starts at once and runs on without its
    // handle.
    _heartbeat();
}

void DesktopBridgeService::_fireTick()
{
    _tick();
}

QCoro::Task<> DesktopBridgeService::_heartbeat()
{
    if (!_running)
        co_return;
    try {
        co_await _relayApi.desktopHeartbeat(appVersion, deviceId());
    } catch (...) {
        // The next heartbeat comes 30 s later.
    }
}

QCoro::Task<> DesktopBridgeService::_tick()
{
    if (!_running)
        co_return;
    const Lifetime alive = _lifetime;
    // Synced postings go first, so the relay answers of the same tick can already read them from
    // the books.
    co_await _pollDesktopSync();
    if (alive.expired())
        co_return;
    co_await _pollRelays();
    if (alive.expired())
        co_return;
    co_await _pollAwaitingJobs();
}

const QString &DesktopBridgeService::deviceId()
{
    if (!_deviceId)
        _deviceId = _buildDeviceId();
    return *_deviceId;
}

QString DesktopBridgeService::_buildDeviceId()
{
    QString host = _hostName();
    if (host.isEmpty())
        host = QStringLiteral("pc");
    // The upper bound is exclusive and the hex is not padded: a draw of 255 on a host without a
    // name gives "desk-pc-ff".
    const quint32 number = QRandomGenerator::global()->bounded(quint32(0xffffff));
    return QStringLiteral("desk-") + host + QLatin1Char('-') + QString::number(number, 16);
}
