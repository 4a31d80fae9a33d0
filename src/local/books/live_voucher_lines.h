#pragma once

#include "local/db/sqlite_database.h"

#include <QString>

// The lines of a company's live vouchers (not voided, not in the recycle bin), audited or not, read
// in one statement and stepped row by row: the one read on which the books and statements rest.
// Columns are converted only when asked for, so a pass that needs few of them stays cheap.
class LiveVoucherLines {
public:
    struct Filter {
        QString taxId;         // compared unchanged
        QString throughPeriod; // when not empty: vouchers whose period is not after it (text order)
        // When not empty: no fewer than the lines whose code, blanks before it aside, begins with this
        // text (the caller tests each line's code); through the lines' code index when it is ASCII.
        QString codePrefix;
        bool byVoucher = false; // lines of one voucher together (vouchers by period, then id); not with codePrefix
        // Only what sums and names of codes need: the voucher's id, month and number and the line's
        // number, code, name, side and amount; its date and both summaries read as empty, its word as "记".
        bool sumsOnly = false;
    };

    LiveVoucherLines(SqliteDatabase &db, const Filter &filter);

    bool next() { return _statement.next(); }

    qint64 voucherId() const { return _statement.integer(0); }
    qint64 voucherNo() const { return _statement.integer(2); }
    qint64 lineNo() const { return _statement.integer(6); }
    QString className() const { return _statement.text(8); }
    // The raw texts, valid until the next line; for lookups that need no copy.
    QByteArrayView periodUtf8() const { return _statement.utf8(1); }
    QByteArrayView voucherResumeUtf8() const { return _statement.utf8(5); }
    QByteArrayView classIdUtf8() const { return _statement.utf8(7); }
    QByteArrayView classNameUtf8() const { return _statement.utf8(8); }
    // 0 debit; any other value is credit.
    bool isDebit() const { return _statement.integer(9) == 0; }
    // The amount text read by the one amount reader.
    double amount() const;
    QByteArrayView lineResumeUtf8() const { return _statement.utf8(11); }
    // NULL reads as "记".
    QByteArrayView voucherWordUtf8() const { return _statement.isNull(3) ? QByteArrayView("记") : _statement.utf8(3); }
    QByteArrayView dateUtf8() const { return _statement.utf8(4); }
    qint64 lineId() const { return _statement.integer(12); }

private:
    SqlStatement _statement;
};
