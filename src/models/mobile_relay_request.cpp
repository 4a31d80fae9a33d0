/*
 * Fills a relay request from JSON; none of the readers used here throws, so absent fields simply
 * arrive empty.
 */
#include "models/mobile_relay_request.h"

#include "models/json_read.h"

MobileRelayRequest MobileRelayRequest::fromJson(const QJsonObject &json)
{
    return MobileRelayRequest{
        .requestId = json::text(json, "request_id"),
        .taxId = json::text(json, "tax_id"),
        .period = json::text(json, "period"),
        .kind = json::text(json, "kind"),
        .args = json::object(json, "args"),
    };
}
