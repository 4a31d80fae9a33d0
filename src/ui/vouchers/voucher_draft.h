#pragma once

#include "models/local_voucher.h"

#include <QString>

#include <optional>
#include <vector>

// One line as the voucher editor collected it: texts as typed and trimmed, side 0 debit, 1 credit.
struct EntryDraft {
    QString classId;
    QString className;
    int side = 0;
    QString amount;

    bool operator==(const EntryDraft &) const = default;
};

// What the voucher editor hands back; the ledger does all the checking.
struct VoucherDraft {
    QString date;
    QString resume;
    std::vector<EntryDraft> lines;

    // Reads every line's amount as typed and writes it back as the plain decimal text of the number
    // read ("1,200.00" becomes "1200.00"). The refusal instead, changing nothing: "至少需要两行分录"
    // while fewer than two lines carry an amount (the editor's untouched starting lines carry none),
    // "金额格式不正确" for a line whose amount is missing or does not read.
    std::optional<QString> readAmounts();

    // The ledger's lines: each carries the voucher's summary, debit lines first, numbered from 1.
    std::vector<LocalVoucherEntry> toEntries(const QString &taxId, qint64 voucherId = 0) const;
};

namespace voucher_dates {

// The last day of the period's month, or of the current month when the text is no period.
QString defaultDateForPeriod(const QString &period);

// The date field's text as it is saved: ten or more characters are cut to ten unchecked; a month in
// any form the period reader accepts becomes its last day; anything else stays as typed.
QString normalizeVoucherDate(const QString &text);

} // namespace voucher_dates
