#pragma once

#include "local/books/listing_order_name.h"

#include <QHash>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <vector>

class LiveVoucherLines;
class SqliteDatabase;

// A code's debit and credit sums within one column of a statement, with the name it shows.
struct PlAgg {
    ListingOrderName naming;
    double debit = 0;
    double credit = 0;

    const QString &name() const { return naming.name(); }
};

// Subject code, as written on the lines (not trimmed), to its sums in one column.
using NetBalanceMap = QHash<QString, PlAgg>;

// One column of a scan: the months it sums, and whether the close's profit-and-loss carry
// vouchers stay out of it (as the income statement leaves them out).
struct NetBalanceColumn {
    std::function<bool(const QString &period)> takes;
    bool dropsCarryVouchers = false;
};

struct NetBalanceScan {
    QString taxId;
    QString throughPeriod; // no voucher after this month is read
    // One map per column; a voucher counts in each column that takes it.
    std::vector<NetBalanceColumn> columns;
};

// The statements' own aggregate of the live vouchers: lines whose amount reads exactly 0 are
// skipped and make no code known. Imported opening balances never enter.
std::vector<NetBalanceMap> aggregateNetBalances(SqliteDatabase &db, const NetBalanceScan &scan);

// The same aggregate fed line by line, for a pass that other statements share: given the lines
// aggregateNetBalances reads, in the same order, it sums exactly what that gives. Lines of months
// no column takes count nowhere.
class NetBalancePass {
public:
    explicit NetBalancePass(const std::vector<NetBalanceColumn> &columns);
    ~NetBalancePass();
    NetBalancePass(const NetBalancePass &) = delete;
    NetBalancePass &operator=(const NetBalancePass &) = delete;

    void add(const LiveVoucherLines &lines);
    // Once every line has been added.
    std::vector<NetBalanceMap> maps();

private:
    struct Sums;
    std::unique_ptr<Sums> _sums;
};

// Codes of all the maps that no other code of them begins with, in code order: only these count
// in any line of a statement.
QStringList leafCodesOf(const std::vector<NetBalanceMap> &maps);
