#pragma once

#include "models/company_item.h"

#include <QCoroTask>
#include <QPointer>
#include <QSet>
#include <QString>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>

class AgentDialogHost;
class AgentJobApi;
class AppSession;
class CompanyApi;
class DeclareApi;
class DesktopSyncApi;
class LocalLedger;
class MobileRelayApi;
class NavigatorKey;
class PostingApi;
class QObject;
class WaitClock;
class OrderedJsonMap;
struct AgentJob;
struct DesktopSyncPendingItem;
struct MobileRelayRequest;

// The one background link between this desktop and the server: a heartbeat every 30 s and a tick
// every 4 s that imports postings finished elsewhere, answers the phone's relayed requests and
// serves the agent jobs waiting for this desktop. It starts stopped; only the start-up gate starts
// it, and the gate and the root stop it. Everything runs on the event loop; busy flags, not locks,
// keep polls and drives apart. Each poll lives in a file of its own (desktop_bridge_sync.cpp,
// desktop_bridge_relays.cpp, desktop_bridge_jobs.cpp).
class DesktopBridgeService {
public:
    // The machine's host name; read once, at the first heartbeat.
    using HostNameSource = std::function<QString()>;

    DesktopBridgeService(AgentJobApi &agentJobApi, CompanyApi &companyApi, DeclareApi &declareApi,
                         DesktopSyncApi &desktopSyncApi, LocalLedger &ledger, NavigatorKey &navigatorKey,
                         PostingApi &postingApi, MobileRelayApi &relayApi, AppSession &session,
                         WaitClock &clock = defaultClock(), HostNameSource hostName = {});
    ~DesktopBridgeService();

    // The application's short version, sent with every heartbeat; empty until the root learns it.
    QString appVersion;

    // The window's dialogs for agent steps that ask the user; none until the window provides them.
    void setDialogHost(AgentDialogHost *dialogs) { _dialogs = dialogs; }

    bool running() const { return _running; }
    // Sends a heartbeat and runs a tick at once, then every 30 s and every 4 s. Does nothing while
    // running.
    void start();
    // Safe when already stopped. Work in flight ends at its next step.
    void stop();

    // "desk-<host>-<hex>", drawn once for the life of this bridge.
    const QString &deviceId();

    static WaitClock &defaultClock();

private:
    using Lifetime = std::weak_ptr<const bool>;

    QCoro::Task<> _repeat(std::chrono::milliseconds every, quint64 generation, void (DesktopBridgeService::*fire)());
    void _fireHeartbeat();
    void _fireTick();
    QCoro::Task<> _heartbeat();
    QCoro::Task<> _tick();
    QString _buildDeviceId();

    // ---- Synced postings (desktop_bridge_sync.cpp) ----
    QCoro::Task<> _pollDesktopSync();
    QCoro::Task<> _applyDesktopSync(DesktopSyncPendingItem item);
    QCoro::Task<std::optional<QString>> _serverCompanyName(QString taxId);

    // ---- Relayed requests (desktop_bridge_relays.cpp) ----
    QCoro::Task<> _pollRelays();
    QCoro::Task<> _answerRelay(MobileRelayRequest request);
    // Fails for a kind other than the three and when the books cannot be read.
    QCoro::Task<OrderedJsonMap> _buildRelayResult(MobileRelayRequest request);

    // ---- Agent jobs (desktop_bridge_jobs.cpp) ----
    QCoro::Task<> _pollAwaitingJobs();
    bool _isStaleAwaitingJob(const AgentJob &job) const;
    QCoro::Task<> _driveJob(QString jobId, QPointer<QObject> context);
    // Waits, 2 s between fetches, while the advanced server step is still running.
    QCoro::Task<AgentJob> _awaitServerStep(QString jobId, AgentJob job, qint64 stepNo);
    QCoro::Task<std::optional<CompanyItem>> _companyOfJob(QString taxId);

    AgentJobApi &_agentJobApi;
    CompanyApi &_companyApi;
    DeclareApi &_declareApi;
    DesktopSyncApi &_desktopSyncApi;
    LocalLedger &_ledger;
    NavigatorKey &_navigatorKey;
    PostingApi &_postingApi;
    MobileRelayApi &_relayApi;
    AppSession &_session;
    WaitClock &_clock;
    HostNameSource _hostName;
    AgentDialogHost *_dialogs = nullptr;

    bool _running = false;
    // Bumped by every start and stop, so that the timers of an earlier run end.
    quint64 _generation = 0;
    bool _syncBusy = false;
    bool _relaysBusy = false;
    bool _jobsBusy = false;
    QSet<QString> _inFlightJobIds;
    std::optional<QString> _deviceId;
    // Coroutines hold a weak copy and end, touching nothing, once the bridge is gone.
    std::shared_ptr<const bool> _lifetime = std::make_shared<const bool>(true);
};
