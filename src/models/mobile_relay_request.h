#pragma once

#include <QJsonObject>
#include <QString>

// A request from the user's phone for figures of the local books, answered by this desktop.
struct MobileRelayRequest {
    QString requestId;
    QString taxId;
    QString period;
    QString kind; // "reports", "subject_balance", "voucher_summary", ...
    QJsonObject args;

    static MobileRelayRequest fromJson(const QJsonObject &json);
    bool operator==(const MobileRelayRequest &) const = default;
};
