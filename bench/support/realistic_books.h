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

    // Writes the chart and the vouchers in one transaction; returns the number of voucher lines.
    qint64 writeInto(SqliteDatabase &db) const;

private:
    void writeAssets(SqliteDatabase &db) const;
};
