#pragma once

#include <QJsonObject>
#include <QString>

// The company's tax-bureau text-message number ("办税小号").
struct DeclareXphoneStatus {
    bool bound = false;
    QString xphone;
    QString smsContent; // the last message the tax bureau sent to the number
    qint64 sendCooldownSec = 0;

    static DeclareXphoneStatus fromJson(const QJsonObject &json);

    bool operator==(const DeclareXphoneStatus &) const = default;
};
