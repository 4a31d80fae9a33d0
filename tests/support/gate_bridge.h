#pragma once

#include "api/agent_job_api.h"
#include "api/company_api.h"
#include "api/declare_api.h"
#include "api/desktop_sync_api.h"
#include "api/mobile_relay_api.h"
#include "api/posting_api.h"
#include "agent/bridge/desktop_bridge_service.h"
#include "session/startup_gate.h"
#include "util/navigator_key.h"

// The server wrappers that the start-up gate is built with and the desktop bridge it starts and
// stops, over one client.
struct GateBridge {
    GateBridge(ApiClient &client, LocalLedger &ledger, AppSession &session)
        : companyApi{client}, agentJobApi{client}, declareApi{client}, desktopSyncApi{client}, postingApi{client},
          relayApi{client}, bridge{agentJobApi, companyApi,   declareApi, desktopSyncApi, ledger,
                                   navigatorKey, postingApi, relayApi,   session}
    {
    }

    // Starts and stops the bridge when the gate asks, as the application's root does.
    void followGate(StartupGate &gate)
    {
        QObject::connect(&gate, &StartupGate::bridgeStartRequested, &gate, [this] { bridge.start(); });
        QObject::connect(&gate, &StartupGate::bridgeStopRequested, &gate, [this] { bridge.stop(); });
    }

    CompanyApi companyApi;
    AgentJobApi agentJobApi;
    DeclareApi declareApi;
    DesktopSyncApi desktopSyncApi;
    PostingApi postingApi;
    MobileRelayApi relayApi;
    NavigatorKey navigatorKey;
    DesktopBridgeService bridge;
};
