#pragma once

#include <QString>

#include <vector>

// One line of a voucher. The amount stays the text that was written; each reader turns it into a
// number with parseAmount (util/amount.h). The side, not the sign, makes a line debit or credit.
struct LocalVoucherEntry {
    qint64 id = 0;        // 0 for a line not yet stored
    qint64 voucherId = 0; // 0 for a line of a voucher not yet stored
    QString taxId;
    qint64 lineNo = 0; // 1-based position in the voucher
    QString classId;
    QString className;
    qint64 classSide = 0; // 0 debit; any other value is credit
    QString amount;
    QString resume;

    bool isDebit() const { return classSide == 0; }
    bool operator==(const LocalVoucherEntry &) const = default;
};

// A voucher (记账凭证) with its lines in line order. Live when not voided; voided with an empty
// deletedAt (reopened close, undone depreciation); in the recycle bin when voided with a deletedAt.
struct LocalVoucher {
    qint64 id = 0;
    QString taxId;
    QString period; // "YYYY-MM"
    QString voucherWord = QStringLiteral("记");
    qint64 voucherNo = 0;
    QString date; // "YYYY-MM-DD"
    QString resume;
    QString postingId; // "" for manual, close and depreciation vouchers; posting id or "id#group"
    qint64 auditStatus = 0; // 1 audited
    bool voided = false;
    QString deletedAt;
    QString attachmentPath;
    QString attachmentName;
    std::vector<LocalVoucherEntry> entries;

    bool isLive() const { return !voided; }
    bool isInRecycleBin() const { return voided && !deletedAt.isEmpty(); }
    bool operator==(const LocalVoucher &) const = default;
};
