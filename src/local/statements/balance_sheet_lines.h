#pragma once

#include "local/statements/net_balances.h"

#include <QStringList>

#include <array>

// The fed amounts of one column of the balance sheet, by line number (1 to 53; 0 unused).
using BalanceSheetAmounts = std::array<double, 54>;

// One column's map with the leaves of the sheet that it holds.
struct BalanceSheetColumn {
    const NetBalanceMap &map;
    const QStringList &leaves;
};

// Feeds every line of one column by its code prefixes and name words and forms the totals, before
// the balancing. Line 51 holds the book figure of undistributed profit.
BalanceSheetAmounts feedBalanceSheet(const BalanceSheetColumn &column);

// The balancing of both columns, in its fixed order: asset and liability trial differences above
// 0.005 go into other current assets (14) and other current liabilities (40); undistributed profit
// (51) is the book figure plus the unclosed profit and loss, or the balancing figure when they
// differ by more than 0.005. Lines 52 and 53 are formed after it.
void balanceBalanceSheet(const BalanceSheetColumn &ending, BalanceSheetAmounts &endingAmounts,
                         const BalanceSheetColumn &opening, BalanceSheetAmounts &openingAmounts);

// Trial totals and the profit and loss not yet carried forward, each over one column's leaves.
double trialAsset(const BalanceSheetColumn &column);
double trialLiab(const BalanceSheetColumn &column);
double unclosedProfitLossNet(const BalanceSheetColumn &column);
