/*
 * Turns two sets of net balances, one for the end of the period and one for the opening, into the
 * printed rows of the balance sheet. Each set becomes a column of amounts indexed by line number,
 * is fed by the line rules and then balanced. The layout table finally places those amounts side
 * by side, assets left and liabilities with equity right, so a row's position and its line number
 * are independent of each other.
 */
#include "local/statements/balance_sheet.h"

#include "local/statements/balance_sheet_lines.h"
#include "local/statements/statement_reads.h"
#include "util/period_util.h"

namespace {

// One cell of the printed layout: its label (leading blanks included) and line number; line 0 is
// a heading or, with an empty label, a blank cell.
struct Cell {
    // UTF-8 text, converted with fromUtf8 when the report is built.
    const char *label;
    // Used directly as an index into the column amounts, so it must stay within 0 to 53.
    int line;
    bool bold = false;
    bool heading = false;
};

struct LayoutRow {
    Cell asset;
    Cell liability;
};

// The order here is the printed order. The array has a fixed size of 32: a row added needs the
// size raised, and a row removed without lowering it would leave an entry with null labels at the
// end.
const std::array<LayoutRow, 32> layout = {{
    {{"流动资产", 0, false, true}, {"流动负债", 0, false, true}},
    {{"   货币资金", 1}, {"    短期借款", 31}},
    {{"   短期投资", 2}, {"    应付票据", 32}},
    {{"   应收票据", 3}, {"    应付账款", 33}},
    {{"   应收账款", 4}, {"    预收账款", 34}},
    {{"   预付账款", 5}, {"    应付职工薪酬", 35}},
    {{"   应收股利", 6}, {"    应交税费", 36}},
    {{"   应收利息", 7}, {"    应付利息", 37}},
    {{"   其他应收款", 8}, {"    应付利润", 38}},
    {{"   存货", 9}, {"    其他应付款", 39}},
    {{"      其中：原材料", 10}, {"", 0}},
    {{"      在产品", 11}, {"", 0}},
    {{"      库存商品", 12}, {"", 0}},
    {{"      周转材料", 13}, {"", 0}},
    {{"   其他流动资产", 14}, {"    其他流动负债", 40}},
    {{"   流动资产合计", 15, true}, {"    流动负债合计", 41, true}},
    {{"非流动资产", 0, false, true}, {"非流动负债", 0, false, true}},
    {{"   长期债券投资", 16}, {"    长期借款", 42}},
    {{"   长期股权投资", 17}, {"    长期应付款", 43}},
    {{"   固定资产原价", 18}, {"    递延收益", 44}},
    {{"   减：累计折旧", 19}, {"    其他非流动负债", 45}},
    {{"   固定资产账面价值", 20, true}, {"    非流动负债合计", 46, true}},
    {{"   在建工程", 21}, {"负债合计", 47, true}},
    {{"   工程物资", 22}, {"", 0}},
    {{"   固定资产清理", 23}, {"", 0}},
    {{"   生产性生物资产", 24}, {"所有者权益（或股东权益）", 0, false, true}},
    {{"   无形资产", 25}, {"    实收资本（或股本）", 48}},
    {{"   开发支出", 26}, {"    资本公积", 49}},
    {{"   长期待摊费用", 27}, {"    盈余公积", 50}},
    {{"   其他非流动资产", 28}, {"    未分配利润", 51}},
    {{"   非流动资产合计", 29, true}, {"    所有者权益（或股东权益）合计", 52, true}},
    {{"资产合计", 30, true}, {"负债和所有者权益（或股东权益）", 53, true}},
}};

} // namespace

BalanceSheetReport buildBalanceSheet(SqliteDatabase &db, const QString &period, ReportGranularity granularity,
                                     const QString &taxId)
{
    // One request goes in, so the front of the returned list is its report.
    return readStatements(db, taxId, {.balanceSheets = {{period, granularity}}}).balanceSheets.front();
}

BalanceSheetReport balanceSheetOf(const QString &endMonth, const NetBalanceMap &endingMap, const NetBalanceMap &openingMap)
{
    // The leaves are taken from both maps together, so both columns are summed over the same set
    // of codes. A code held by just one of the maps is skipped in the other column.
    const QStringList leaves = leafCodesOf({endingMap, openingMap});
    const BalanceSheetColumn ending{endingMap, leaves};
    const BalanceSheetColumn opening{openingMap, leaves};
    // Feeding comes before balancing, because the balancing compares the fed totals with trial
    // totals and then overwrites some of them.
    BalanceSheetAmounts endingAmounts = feedBalanceSheet(ending);
    BalanceSheetAmounts openingAmounts = feedBalanceSheet(opening);
    balanceBalanceSheet(ending, endingAmounts, opening, openingAmounts);

    BalanceSheetReport report;
    report.asOfDate = PeriodUtil::periodEndDate(endMonth);
    report.title = QStringLiteral("资产负债表");
    report.formCode = QStringLiteral("会小企01表");
    for (const LayoutRow &row : layout) {
        const Cell &a = row.asset;
        const Cell &l = row.liability;
        // Line 0 (headings and blank cells) is never fed and stays 0.
        report.rows.push_back({QString::fromUtf8(a.label), a.line, endingAmounts[a.line], openingAmounts[a.line],
                               a.bold, a.heading, QString::fromUtf8(l.label), l.line, endingAmounts[l.line],
                               openingAmounts[l.line], l.bold, l.heading});
    }
    return report;
}
