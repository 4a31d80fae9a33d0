#pragma once

#include <QString>
#include <QVariantMap>

#include <optional>

// One archived bank slip (银行回单) of a company: where its stored copy lies and the month it is filed under.
struct LocalBankReceipt {
    qint64 id = 0;
    QString taxId;
    QString period;
    QString tradeDate;
    qint64 direction = 2;
    double amount = 0;
    QString counterpart;
    QString resume;
    QString receiptNo;
    QString filePath;
    QString fileName;
    std::optional<qint64> voucherId;
    QString createdAt;

    // A row of local_bank_receipts; NULL text reads as "", a NULL direction as 2, a NULL amount as 0.
    static LocalBankReceipt fromRow(const QVariantMap &row);

    // The file name, or "未命名回单" when it is blank.
    QString displayName() const;

    bool operator==(const LocalBankReceipt &) const = default;
};
