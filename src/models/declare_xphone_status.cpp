/*
 * Reads the number's state from JSON, trimming the number and message so that text of blanks alone
 * becomes empty.
 */
#include "models/declare_xphone_status.h"

#include "models/json_read.h"

DeclareXphoneStatus DeclareXphoneStatus::fromJson(const QJsonObject &json)
{
    return DeclareXphoneStatus{
        .bound = json::flag(json, "bound"),
        .xphone = json::text(json, "xphone").trimmed(),
        .smsContent = json::text(json, "sms_content").trimmed(),
        .sendCooldownSec = json::integer(json, "send_cooldown_sec"),
    };
}
