#pragma once

#include <QString>

#include <optional>

// Rows of the general ledger and the detail ledger. `balance` is a running balance as debit minus
// credit: positive on the debit side, negative on the credit side.

enum class GeneralLedgerRowKind { opening, periodTotal, yearTotal };

// One printed row of the general ledger. The opening row shows the two gross sums; only its
// balance is netted. Summaries: "期初余额", "本期合计", "本年合计".
struct GeneralLedgerRow {
    QString classId;
    QString className;
    int level = 1;
    GeneralLedgerRowKind kind = GeneralLedgerRowKind::opening;
    QString summary;
    double debit = 0;
    double credit = 0;
    double balance = 0;
    QString period; // the month of a total row, empty on the opening row

    // level when within 1 to 5, else the level implied by the length of classId.
    int effectiveLevel() const;

    bool operator==(const GeneralLedgerRow &) const = default;
};

enum class DetailLedgerRowKind : unsigned char { opening, entry, periodTotal, yearTotal };

// One printed row of the detail ledger of one code. Entry rows carry their voucher; total and
// opening rows carry empty date and voucher number and no voucher id.
struct DetailLedgerRow {
    DetailLedgerRowKind kind = DetailLedgerRowKind::entry;
    QString date;
    QString voucherNo; // word "-" number, such as 记-12
    QString resume;
    double debit = 0;
    double credit = 0;
    double balance = 0;
    std::optional<qint64> voucherId;
    QString period; // the voucher's month on an entry, the totalled month on a total row

    // "平" at exactly 0, "借 1234.50" on the debit side, "贷 50.00" on the credit side.
    QString balanceLabel() const;

    bool operator==(const DetailLedgerRow &) const = default;
};
