#pragma once

#include <QString>

class AgentJobApi;
class AppSession;
class CompanyApi;
class DeclareApi;
class DesktopSyncApi;
class LocalLedger;
class MobileRelayApi;
class NavigatorKey;
class PostingApi;

// The one background link between this desktop and the server (heartbeats, synced postings,
// relayed requests, agent jobs). It starts stopped; only the start-up gate starts it, and the gate
// and the root stop it. The polling itself is added by the bridge's own work; the frame relies only
// on start, stop and the app version.
class DesktopBridgeService {
public:
    DesktopBridgeService(AgentJobApi &agentJobApi, CompanyApi &companyApi, DeclareApi &declareApi,
                         DesktopSyncApi &desktopSyncApi, LocalLedger &ledger, NavigatorKey &navigatorKey,
                         PostingApi &postingApi, MobileRelayApi &relayApi, AppSession &session);

    // The application's short version, sent with every heartbeat; empty until the root learns it.
    QString appVersion;

    bool running() const { return _running; }
    // Does nothing while running.
    void start();
    // Safe when already stopped.
    void stop();

private:
    AgentJobApi &_agentJobApi;
    CompanyApi &_companyApi;
    DeclareApi &_declareApi;
    DesktopSyncApi &_desktopSyncApi;
    LocalLedger &_ledger;
    NavigatorKey &_navigatorKey;
    PostingApi &_postingApi;
    MobileRelayApi &_relayApi;
    AppSession &_session;
    bool _running = false;
};
