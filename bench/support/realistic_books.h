#pragma once

#include <QString>

class SqliteDatabase;

// Books of one company as a small trading firm keeps them: a chart of a few hundred codes (bank
// accounts, customers, suppliers, goods, expense details) and vouchers of two to six lines spread
// over the twelve months of a year, with a month-end profit-and-loss carry voucher each month.
struct RealisticBooks {
    QString taxId = QStringLiteral("91330100BENCH0001");
    int year = 2024;
    int vouchers = 10000;
    unsigned seed = 20240101;
    // Without them the months stand open, as books look before their close.
    bool monthEndCarry = true;
    // Fixed assets put to use over the year before, each charged monthly from then on.
    int fixedAssets = 0;
    // Books in which every check finds something to read: each month also a few vouchers of rarer
    // kinds (a red reversal, a fine, a business dinner, an amortisation, a write-down) within the
    // same number of vouchers, and beside the vouchers bank flows, open items (some a year old),
    // invoices and a roster, and other companies in the same books.
    bool fullBooks = false;

    // Writes the chart, the vouchers, the assets and the money side in one transaction; returns the
    // number of voucher lines.
    qint64 writeInto(SqliteDatabase &db) const;

private:
    void writeAssets(SqliteDatabase &db) const;
    void writeMoneySide(SqliteDatabase &db) const; // realistic_money_side.cpp
};
