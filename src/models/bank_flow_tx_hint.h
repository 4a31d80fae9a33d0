#pragma once

#include <QJsonObject>
#include <QString>

// One bank transaction of a statement that a posting task read. Its JSON form is also the stored
// form of the ledger's task cache, so toJson and fromJson must round-trip.
struct BankFlowTxHint {
    QString group; // the voucher group of the entries that book this transaction
    QString tradeDate;
    qint64 direction = 2; // 1 inflow, 2 outflow
    double amount = 0;
    QString counterpart;
    QString resume;
    QString accountNo;
    QString txType;
    QString matchType;
    bool skipPosting = false;
    bool needAccrue = false;

    static BankFlowTxHint fromJson(const QJsonObject &json);
    QJsonObject toJson() const;

    bool operator==(const BankFlowTxHint &) const = default;
};
