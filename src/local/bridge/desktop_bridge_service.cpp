/*
 * Keeps references to the services, ledger and session it is handed, which must therefore outlive
 * it, and a running flag. Starting and stopping only switch that flag; no request, timer or thread
 * begins here, so both return at once.
 */
#include "local/bridge/desktop_bridge_service.h"

DesktopBridgeService::DesktopBridgeService(AgentJobApi &agentJobApi, CompanyApi &companyApi, DeclareApi &declareApi,
                                           DesktopSyncApi &desktopSyncApi, LocalLedger &ledger,
                                           NavigatorKey &navigatorKey, PostingApi &postingApi,
                                           MobileRelayApi &relayApi, AppSession &session)
    : _agentJobApi(agentJobApi), _companyApi(companyApi), _declareApi(declareApi), _desktopSyncApi(desktopSyncApi),
      _ledger(ledger), _navigatorKey(navigatorKey), _postingApi(postingApi), _relayApi(relayApi), _session(session)
{
}

void DesktopBridgeService::start()
{
    if (_running)
        return;
    _running = true;
}

void DesktopBridgeService::stop()
{
    _running = false;
}
