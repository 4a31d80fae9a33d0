#pragma once

#include <QString>
#include <QVariantMap>

#include <optional>

// An accrued amount waiting to be paid (wages, social insurance, a tax): one row of local_open_items.
struct OpenItem {
    qint64 id = 0;
    QString taxId;
    QString itemType; // payroll_net, si_personal, iit, … or any other text
    QString classId;
    QString className;
    double amount = 0;
    double remaining = 0; // the part not yet paid
    QString period;       // month of accrual
    QString expectPayPeriod;
    QString sourcePostingId;
    std::optional<qint64> sourceVoucherId;
    qint64 status = 0; // 0 open, 1 partly written off, 2 fully written off
    QString counterpart;
    QString resume;
    QString createdAt;

    // Fails with JsonFormatError when the id is missing or a number column holds anything else.
    static OpenItem fromRow(const QVariantMap &row);
    // The Chinese name of the item type; any other type is shown as its key.
    QString typeLabel() const;

    bool operator==(const OpenItem &) const = default;
};

// An open item ranked against a bank flow; higher scores match better.
struct OpenItemMatchCandidate {
    OpenItem item;
    qint64 score = 0;
    QString reason; // the reasons of the score joined with "；"
};

// The outcome of writing an open item off against a bank flow.
struct WriteOffResult {
    qint64 voucherId = 0;
    QString message;
};
