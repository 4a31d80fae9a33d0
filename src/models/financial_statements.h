#pragma once

#include <QString>

#include <vector>

// The three small-enterprise statements as printed. Other parts of the system (screens, workbooks,
// agent answers, the declaration payload) find lines by a substring of the label or by the line
// number, so labels keep their leading blanks exactly.

// One printed line of the income statement ("会小企02表") or the cash flow statement ("会小企03表").
// The first amount column is the year to date (a year report: that year); the second the month or
// quarter (a year report: the previous year). Cash-flow section headings carry rowNo 0.
struct IncomeStatementLine {
    QString name;
    int rowNo = 0;
    double ytdAmount = 0;
    double periodAmount = 0;
    bool bold = false;

    bool operator==(const IncomeStatementLine &) const = default;
};

// The income statement: 32 lines in line-number order. The first column has no title of its own;
// readers print it as "本年累计金额".
struct IncomeStatementReport {
    QString periodLabel;       // "2024年3月", "2024年第1季度", "2024年度"
    QString title;             // "利润表月报", "利润表季报", "利润表年报"
    QString secondColumnTitle; // "本月金额", "本季金额", "上年金额"
    QString formCode;          // "会小企02表"
    std::vector<IncomeStatementLine> lines;
};

// The cash flow statement: 25 lines in printed order, the three section headings included.
struct CashFlowStatementReport {
    QString periodLabel;
    QString title;             // "现金流量表", "现金流量表季报", "现金流量表年报"
    QString secondColumnTitle; // "本期金额", "本季金额", "上年金额"
    QString formCode;          // "会小企03表"
    std::vector<IncomeStatementLine> lines;
};

// One printed row of the balance sheet: an asset cell and a liability-and-equity cell side by side.
// A blank cell has empty text, line 0 and amounts 0. Ending is the end of the period, opening the
// start of the year.
struct BalanceSheetRow {
    QString assetLabel;
    int assetLineNo = 0; // 1 to 30; 0 on headings and blank cells
    double assetEnding = 0;
    double assetOpening = 0;
    bool assetBold = false;
    bool assetHeading = false;
    QString liabilityLabel;
    int liabilityLineNo = 0; // 31 to 53; 0 on headings and blank cells
    double liabilityEnding = 0;
    double liabilityOpening = 0;
    bool liabilityBold = false;
    bool liabilityHeading = false;

    bool operator==(const BalanceSheetRow &) const = default;
};

// The balance sheet ("会小企01表"): always 32 rows; no period label, an as-of date instead.
struct BalanceSheetReport {
    QString asOfDate; // the end month's last day, YYYY-MM-DD
    QString title;    // "资产负债表"
    QString formCode; // "会小企01表"
    std::vector<BalanceSheetRow> rows;
};
