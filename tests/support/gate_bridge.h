#pragma once

#include "api/agent_job_api.h"
#include "api/company_api.h"
#include "api/declare_api.h"
#include "api/desktop_sync_api.h"
#include "api/mobile_relay_api.h"
#include "api/posting_api.h"
#include "agent/bridge/desktop_bridge_service.h"
#include "util/navigator_key.h"

// The server wrappers and the desktop bridge that the start-up gate is built with, over one client.
struct GateBridge {
    GateBridge(ApiClient &client, LocalLedger &ledger, AppSession &session)
        : companyApi{client}, agentJobApi{client}, declareApi{client}, desktopSyncApi{client}, postingApi{client},
          relayApi{client}, bridge{agentJobApi, companyApi,   declareApi, desktopSyncApi, ledger,
                                   navigatorKey, postingApi, relayApi,   session}
    {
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
