#pragma once

#include "models/mobile_relay_request.h"
#include "util/ordered_json_map.h"

#include <QCoroTask>
#include <QString>

#include <optional>
#include <vector>

class ApiClient;

// The desktop's link for the phone: the heartbeat that says this desktop is online, and requests
// relayed from the phone with their answers.
class MobileRelayApi {
public:
    explicit MobileRelayApi(ApiClient &client) : _client(client) {}

    QCoro::Task<std::vector<MobileRelayRequest>> listPendingDesktopRelays();
    // `result` is sent when given, its keys in their order; `errorMsg` trimmed, only when not blank.
    QCoro::Task<> completeDesktopRelay(bool ok, QString requestId, std::optional<OrderedJsonValue> result = std::nullopt,
                                       QString errorMsg = {});
    QCoro::Task<> desktopHeartbeat(QString appVersion, QString deviceId);

private:
    ApiClient &_client;
};
