#pragma once

#include <QString>
#include <QVariantMap>

#include <optional>

// One line of a company's bank statement as stored in local_bank_flows. An outgoing flow is settled
// ("written off") when it is linked to the voucher that booked it.
struct BankFlowItem {
    qint64 id = 0;
    QString taxId;
    QString tradeDate; // "YYYY-MM-DD" as stored
    qint64 direction = 2; // 1 incoming, 2 outgoing
    double amount = 0;
    double balance = 0;
    QString counterpart;
    QString resume;
    QString accountNo;
    std::optional<qint64> voucherId; // the row id of the voucher that settled the flow
    QString matchType;               // the payment kind the server gave the flow, or ""
    bool needAccrue = false;
    QString sourcePostingId;
    // What live vouchers do not book of the amount, when the listing read it: a flow some of whose
    // bookings went waits for this much alone.
    std::optional<double> unbooked;

    // A row of local_bank_flows (with "unbooked" when the query adds it); NULL text reads as "", a
    // NULL direction as 2, NULL amounts as 0, need_accrue is true only for 1.
    static BankFlowItem fromRow(const QVariantMap &row);

    bool isOutgoing() const { return direction == 2; }
    bool isLinked() const { return voucherId.has_value() && *voucherId >= 1; }

    bool operator==(const BankFlowItem &) const = default;
};
