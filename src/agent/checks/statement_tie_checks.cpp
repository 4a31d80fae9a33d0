/*
 * Compares figures that should agree across a month's balance sheet, cash-flow statement, subject
 * balances and bank flows, and answers with a Chinese message plus a JSON summary. Balance-sheet
 * rows are found by their printed labels, and when several rows match a test the last one wins, so
 * row order matters. An amount within zeroTolerance of zero counts as missing rather than as a
 * real zero, which decides between a no-data answer, a skipped comparison and a verdict. bsTie and
 * cashBank fetch their reports from the context and hand them to bsTieOf and cashBankOf, where the
 * judging is done.
 */
#include "agent/checks/statement_tie_checks.h"

#include "agent/checks/check_context.h"
#include "agent/checks/check_routines.h"
#include "local/declarations/declare_store.h"
#include "local/statements/text_match.h"
#include "models/bank_flow_item.h"
#include "models/declare_report_file.h"
#include "util/amount.h"

#include <cmath>
#include <optional>

namespace StatementTieChecks {

namespace {

using CheckRoutines::rowNet;
using CheckRoutines::zeroTolerance;

// "非流动" contains "流动": one test of "流动" covers both words in the total tests.
bool isBsAssetTotalName(const QString &label)
{
    // 流动资产合计 and 非流动资产合计 hold the words 资产合计 too, so without the exclusion a subtotal could be
    // taken for the grand total.
    return !label.isEmpty()
        && (label == QStringLiteral("资产合计") || (label.contains(QStringLiteral("资产合计")) && !label.contains(QStringLiteral("流动"))));
}

bool isBsLiabTotalName(const QString &label)
{
    // A longer label passes if it holds 负债合计 but neither 流动 nor 权益: 二、负债合计 counts, 流动负债合计 and
    // 非流动负债合计 do not.
    return label == QStringLiteral("负债合计")
        || (label.contains(QStringLiteral("负债合计")) && !containsAny(label, {QStringLiteral("流动"), QStringLiteral("权益")}));
}

bool isBsLiabEquityTotalName(const QString &label)
{
    if (label.isEmpty())
        return false;
    // These phrases are enough by themselves, with or without 合计, so a label ending in 总计 is
    // accepted. Other wordings have to pass the stricter test below: 负债及股东权益合计 does, because it
    // holds 负债, 权益 and 合计 but no 流动.
    if (containsAny(label, {QStringLiteral("负债和所有者权益"), QStringLiteral("负债及所有者权益"), QStringLiteral("负债和股东权益")}))
        return true;
    return label.contains(QStringLiteral("负债")) && label.contains(QStringLiteral("权益")) && label.contains(QStringLiteral("合计"))
        && !label.contains(QStringLiteral("流动"));
}

bool isBsEquityTotalName(const QString &label)
{
    return label.contains(QStringLiteral("合计"))
        && (label.contains(QStringLiteral("所有者权益")) || label.contains(QStringLiteral("股东权益")));
}

// Tells a present amount from a missing one. The absolute value lets a negative total, such as
// equity after heavy losses, count as present.
bool atLeastZeroTolerance(double value)
{
    return std::abs(value) >= zeroTolerance;
}

// A cash-flow line's month amount, or its year to date when the month is zero.
double tieMonthOrYear(const IncomeStatementLine &line)
{
    // The choice is made line by line: month 0 with a year to date of 800 gives 800, while month
    // 500 gives 500 whatever the year to date is.
    return std::abs(line.periodAmount) > zeroTolerance ? line.periodAmount : line.ytdAmount;
}

} // namespace

AgentStepLocalResult bsTie(const LedgerCheckContext &context)
{
    return bsTieOf(context, context.balanceSheet());
}

AgentStepLocalResult bsTieOf(const LedgerCheckContext &context, const BalanceSheetReport &sheet)
{
    const QString check = QStringLiteral("bs_tie");
    double assets = 0;
    double liabEquity = 0;
    double liabilities = 0;
    double equity = 0;
    // A later match overwrites an earlier one, even with zero. The tests are separate ifs because
    // one row carries an asset on its left side and a liability or equity item on its right.
    for (const BalanceSheetRow &row : sheet.rows) {
        const QString asset = row.assetLabel.trimmed();
        const QString liability = row.liabilityLabel.trimmed();
        if (isBsAssetTotalName(asset))
            assets = row.assetEnding;
        if (isBsLiabEquityTotalName(liability))
            liabEquity = row.liabilityEnding;
        if (isBsLiabTotalName(liability))
            liabilities = row.liabilityEnding;
        if (isBsEquityTotalName(liability))
            equity = row.liabilityEnding;
    }
    // One total that is present is enough to go on. Liabilities of 600 with no asset total are
    // therefore reported as out of balance by -600, not as missing data.
    if (!atLeastZeroTolerance(assets) && !atLeastZeroTolerance(liabEquity) && !atLeastZeroTolerance(liabilities)
        && !atLeastZeroTolerance(equity)) {
        // This answer carries no balanced key, so a reader of the summary has to allow for its
        // absence.
        return LedgerCheckContext::answer(context.empty(context.periodZh() + QStringLiteral("资产负债表暂无有效余额可勾稽")),
                                          {{"check", check}, {"assets", 0.0}, {"liab_equity", 0.0}});
    }
    const bool partsPrinted = atLeastZeroTolerance(liabilities) || atLeastZeroTolerance(equity);
    // A sheet without a usable combined total gets it from the parts: liabilities 600 and equity
    // 400 give 1000. This has to happen before diff is taken, or the full asset total would show
    // up as the difference.
    if (!atLeastZeroTolerance(liabEquity) && partsPrinted)
        liabEquity = liabilities + equity;
    const double diff = roundedToCents(assets - liabEquity);

    QStringList lines{QStringLiteral("资产合计 ") + twoDecimalText(assets) + QStringLiteral(" 元"),
                      QStringLiteral("负债和所有者权益 ") + twoDecimalText(liabEquity) + QStringLiteral(" 元")};
    // The third entry of lines exists under this condition, and the balanced message reads
    // lines[2] under the same one. Changing one without the other would index past the end of the
    // list.
    if (partsPrinted) {
        lines << QStringLiteral("其中负债合计 ") + twoDecimalText(liabilities) + QStringLiteral(" 元、所有者权益合计 ")
                + twoDecimalText(equity) + QStringLiteral(" 元");
    }
    // The limit is inclusive. Assets of 1000.00 against 999.96 differ by 0.04 and balance; against
    // 999.94 they differ by 0.06 and do not.
    const bool balanced = !(std::abs(diff) > 0.05);
    const QString message = balanced
        ? QString(context.periodZh() + QStringLiteral("资产负债勾稽平衡：") + lines[0] + QStringLiteral(" = ") + lines[1] + QStringLiteral("。")
                  + (partsPrinted ? lines[2] : QString()))
        : context.periodZh() + QStringLiteral("资产负债勾稽不平：") + lines.join(QStringLiteral("；")) + QStringLiteral("，差额 ")
            + twoDecimalText(diff) + QStringLiteral(" 元。常见原因：损益未结转完整、权益类科目漏记、或报表取数口径不一致。");
    return LedgerCheckContext::answer(message, {{"check", check},
                                                {"balanced", balanced},
                                                {"assets", roundedToCents(assets)},
                                                {"liab_equity", roundedToCents(liabEquity)},
                                                {"liabilities", roundedToCents(liabilities)},
                                                {"equity", roundedToCents(equity)},
                                                {"diff", diff}});
}

AgentStepLocalResult cashBank(const LedgerCheckContext &context)
{
    // C++ leaves the evaluation order of function arguments open, so these named references fix
    // the order of fetching: cash flow, balance sheet, subject balances, then bank flows.
    const CashFlowStatementReport &cashFlow = context.cashFlowStatement();
    const BalanceSheetReport &sheet = context.balanceSheet();
    const std::vector<SubjectBalanceRow> &table = context.balances();
    return cashBankOf(context, cashFlow, sheet, table, context.bankFlows());
}

AgentStepLocalResult cashBankOf(const LedgerCheckContext &context, const CashFlowStatementReport &cashFlow,
                                const BalanceSheetReport &sheet, const std::vector<SubjectBalanceRow> &table,
                                const std::vector<BankFlowItem> &flows)
{
    const QString check = QStringLiteral("cash_bank");
    double ending = 0;
    double opening = 0;
    for (const IncomeStatementLine &line : cashFlow.lines) {
        // Labels are matched by part. An opening line such as 期初现金及现金等价物余额 also holds 现金等价物余额, so
        // ending relies on the closing line coming later and overwriting it; keep the last match.
        if (line.name.contains(QStringLiteral("期末现金")) || line.name.contains(QStringLiteral("现金等价物余额")))
            ending = tieMonthOrYear(line);
        if (line.name.contains(QStringLiteral("期初现金")))
            opening = tieMonthOrYear(line);
    }
    double funds = 0;
    for (const BalanceSheetRow &row : sheet.rows) {
        if (row.assetLabel.contains(QStringLiteral("货币资金")))
            funds = row.assetEnding;
    }
    double subjectCash = 0;
    for (const char *family : {"1001", "1002", "1012"}) {
        const auto members = CheckRoutines::pickRows(table, [family](const SubjectBalanceRow &row) {
            return row.classId.startsWith(QLatin1String(family));
        });
        // Leaves are summed without their parents, since a parent's balance already includes them:
        // with 1002 at 500, made up of 100201 at 300 and 100202 at 200, adding the three rows
        // would give 1000.
        for (const SubjectBalanceRow *row : CheckRoutines::leafRows(members))
            subjectCash += rowNet(*row);
    }
    double flowIn = 0;
    double flowOut = 0;
    std::optional<double> lastBalance;
    // Direction 1 is money in, and other values count as money out. Amounts are added with the
    // sign they come with.
    for (const BankFlowItem &flow : flows) {
        (flow.direction == 1 ? flowIn : flowOut) += flow.amount;
        // Keeps the first non-zero balance in list order, so it is the month's closing balance
        // provided the flows arrive newest first. A zero balance is passed over as missing.
        if (!lastBalance && atLeastZeroTolerance(flow.balance))
            lastBalance = flow.balance;
    }
    // One source is enough to go on, and bank flows count by their number, even if they sum to
    // zero. Opening cash alone does not count as data.
    if (!atLeastZeroTolerance(ending) && !atLeastZeroTolerance(funds) && !atLeastZeroTolerance(subjectCash) && flows.empty())
        return context.noDataAnswer(check, QStringLiteral("暂无现金流量表/货币资金/银行流水可核对"));

    // Computed even when one side is missing, so diff_cf_bs may hold a whole amount: ending 0
    // against funds 5000 gives -5000. matched tells whether the number is a real comparison.
    const double statementDiff = roundedToCents(ending - funds);
    std::optional<bool> matched;
    // Stays unset unless both sides are present, which keeps "cannot be judged" apart from "does
    // not match". A difference of up to and including one yuan is accepted, wider than the 0.05 of
    // bs_tie.
    if (atLeastZeroTolerance(ending) && atLeastZeroTolerance(funds))
        matched = std::abs(statementDiff) <= 1;
    // Set when the subjects and the balance sheet both have an amount. Without it the subject line
    // below prints its sum and makes no claim about agreement.
    std::optional<double> subjectDiff;
    if (atLeastZeroTolerance(subjectCash) && atLeastZeroTolerance(funds))
        subjectDiff = roundedToCents(subjectCash - funds);

    QStringList lines;
    if (atLeastZeroTolerance(ending) || atLeastZeroTolerance(funds)) {
        // The unset case has to be tested before *matched is read, as dereferencing an empty
        // optional is undefined behaviour.
        if (!matched) {
            lines << QStringLiteral("现金流量表期末现金 ") + twoDecimalText(ending) + QStringLiteral(" 元；资产负债表货币资金 ")
                    + twoDecimalText(funds) + QStringLiteral(" 元（一侧暂缺，暂不能判定是否一致）");
        } else if (*matched) {
            lines << QStringLiteral("现金流量表期末现金与资产负债表货币资金基本一致（约 ") + twoDecimalText(funds) + QStringLiteral(" 元）");
        } else {
            lines << QStringLiteral("现金流量表期末现金 ") + twoDecimalText(ending) + QStringLiteral(" 元，资产负债表货币资金 ")
                    + twoDecimalText(funds) + QStringLiteral(" 元，差额 ") + twoDecimalText(statementDiff)
                    + QStringLiteral(" 元，建议核对未达账项或报表生成口径");
        }
    }
    if (atLeastZeroTolerance(subjectCash)) {
        QString line = QStringLiteral("科目余额（现金/银行/其他货币资金叶子合计）约 ") + twoDecimalText(subjectCash) + QStringLiteral(" 元");
        if (subjectDiff && std::abs(*subjectDiff) > 1)
            line += QStringLiteral("，与报表差额 ") + twoDecimalText(*subjectDiff) + QStringLiteral(" 元");
        else if (subjectDiff)
            line += QStringLiteral("，与报表货币资金基本一致");
        lines << line;
    }
    if (!flows.empty()) {
        QString line = QStringLiteral("本期银行流水收入 ") + twoDecimalText(flowIn) + QStringLiteral("、支出 ") + twoDecimalText(flowOut)
            + QStringLiteral("，净流入 ") + twoDecimalText(flowIn - flowOut) + QStringLiteral(" 元（") + QString::number(flows.size())
            + QStringLiteral(" 笔）");
        if (lastBalance)
            line += QStringLiteral("；流水末笔余额约 ") + twoDecimalText(*lastBalance) + QStringLiteral(" 元");
        lines << line;
        // Needs both ends of the period, so an opening balance of zero leaves this line out. If
        // cash goes from 1000 to 1200 with flows of 500 in and 250 out, it prints a net change of
        // 200 and a gap of 250 - 200 = 50.
        if (atLeastZeroTolerance(ending) && atLeastZeroTolerance(opening)) {
            lines << QStringLiteral("报表现金净变动约 ") + twoDecimalText(ending - opening) + QStringLiteral(" 元；与流水净额差额 ")
                    + twoDecimalText(roundedToCents((flowIn - flowOut) - (ending - opening)))
                    + QStringLiteral(" 元（流水未必覆盖全部现金及等价物，仅供参考）");
        }
    }
    if (lines.isEmpty())
        return context.noDataAnswer(check, QStringLiteral("暂无足够数据做现金与银行核对"));

    // matched_cf_bs has three states: true, false, or a default-constructed value when one side
    // was missing.
    OrderedJsonMap summary{{"check", check},
                           {"cf_ending", roundedToCents(ending)},
                           {"cf_opening", roundedToCents(opening)},
                           {"bs_cash", roundedToCents(funds)},
                           {"subject_cash", roundedToCents(subjectCash)},
                           {"diff_cf_bs", statementDiff},
                           {"matched_cf_bs", matched ? OrderedJsonValue(*matched) : OrderedJsonValue()},
                           {"flow_in", roundedToCents(flowIn)},
                           {"flow_out", roundedToCents(flowOut)},
                           {"flow_net", roundedToCents(flowIn - flowOut)},
                           {"flow_count", qint64(flows.size())}};
    // The key is added when a balance was found and is otherwise absent, so a missing balance is
    // not mistaken for zero.
    if (lastBalance)
        summary.set(QStringLiteral("flow_last_balance"), roundedToCents(*lastBalance));
    return LedgerCheckContext::answer(context.periodZh() + QStringLiteral("现金/银行核对：\n· ") + lines.join(QStringLiteral("\n· ")),
                                      std::move(summary));
}

AgentStepLocalResult threeReports(const LedgerCheckContext &context)
{
    const QString check = QStringLiteral("three_reports");
    const IncomeStatementReport &income = context.incomeStatement();
    const BalanceSheetReport &sheet = context.balanceSheet();
    const CashFlowStatementReport &cashFlow = context.cashFlowStatement();

    const double revenue = CheckRoutines::lineAmount(income.lines, {QStringLiteral("营业收入"), QStringLiteral("主营业务收入")});
    const double cost = CheckRoutines::lineAmount(income.lines, {QStringLiteral("营业成本"), QStringLiteral("主营业务成本")});
    const double netProfit = CheckRoutines::lineAmount(income.lines, {QStringLiteral("净利润")});
    double assets = 0;
    double cash = 0;
    double liabilities = 0;
    double equity = 0;
    // 流动资产合计 holds 资产合计 and is accepted here, unlike in bsTieOf. The asset and liability totals
    // rest on the grand total row following its subtotals and overwriting them.
    for (const BalanceSheetRow &row : sheet.rows) {
        if (row.assetLabel.contains(QStringLiteral("资产合计")))
            assets = row.assetEnding;
        if (row.assetLabel.contains(QStringLiteral("货币资金")))
            cash = row.assetEnding;
        if (row.liabilityLabel.contains(QStringLiteral("负债合计")))
            liabilities = row.liabilityEnding;
        if (isBsEquityTotalName(row.liabilityLabel.trimmed()))
            equity = row.liabilityEnding;
    }
    const double operating = CheckRoutines::lineAmount(cashFlow.lines, {QStringLiteral("经营活动产生的现金流量净额")});
    // Revenue, net profit and total assets decide whether there is something to report; cost, cash
    // or operating cash flow alone still lead to the no-data answer. Returning here also spares
    // the lookup of declaration records.
    if (!atLeastZeroTolerance(revenue) && !atLeastZeroTolerance(netProfit) && !atLeastZeroTolerance(assets))
        return context.noDataAnswer(check, QStringLiteral("三大报表暂无有效数据"));

    const std::vector<DeclareReportFile> files = DeclareStore::listReports(context.db(), context.period(), context.taxId());
    QString fileNote;
    if (files.empty()) {
        fileNote = QStringLiteral("\n本地申报三大表文件登记：暂无记录（与账本摘要无关；申报前可在桌面端生成/登记）。");
    } else {
        // Counts records with a non-blank path and does not look on the disk. Of 3 records with
        // one blank path, the note gives 2 with a file and 1 without.
        const qint64 withFile = std::count_if(files.begin(), files.end(),
                                              [](const DeclareReportFile &file) { return !file.filePath.trimmed().isEmpty(); });
        fileNote = QStringLiteral("\n本地申报三大表文件登记 ") + QString::number(files.size()) + QStringLiteral(" 份（有文件 ")
            + QString::number(withFile) + QStringLiteral(" / 缺文件 ") + QString::number(qint64(files.size()) - withFile)
            + QStringLiteral("）。");
    }
    const QString message = context.periodZh() + QStringLiteral("三大表摘要（来自本地账本）：\n· 利润表：收入 ") + twoDecimalText(revenue)
        + QStringLiteral("，成本 ") + twoDecimalText(cost) + QStringLiteral("，净利润 ") + twoDecimalText(netProfit)
        + QStringLiteral("\n· 资产负债表：资产合计 ") + twoDecimalText(assets) + QStringLiteral("，负债合计 ") + twoDecimalText(liabilities)
        + (atLeastZeroTolerance(equity) ? QStringLiteral("，权益合计 ") + twoDecimalText(equity) : QString())
        + QStringLiteral("，货币资金 ") + twoDecimalText(cash) + QStringLiteral("\n· 现金流量表：经营现金流净额 ") + twoDecimalText(operating)
        + QStringLiteral("\n（完整表格请在桌面端报表页查看）") + fileNote;
    return LedgerCheckContext::answer(message, {{"check", check},
                                                {"revenue", roundedToCents(revenue)},
                                                {"cost", roundedToCents(cost)},
                                                {"net_profit", roundedToCents(netProfit)},
                                                {"assets", roundedToCents(assets)},
                                                {"liabilities", roundedToCents(liabilities)},
                                                {"equity", roundedToCents(equity)},
                                                {"cash", roundedToCents(cash)},
                                                {"op_cf", roundedToCents(operating)},
                                                {"declare_report_count", qint64(files.size())}});
}

AgentStepLocalResult abnormalBalance(const LedgerCheckContext &context)
{
    const QString check = QStringLiteral("abnormal_balance");
    const std::vector<SubjectBalanceRow> &table = context.balances();
    // Built from the whole table before the loop, because whether a code is a leaf depends on the
    // other rows.
    const CheckRoutines::LeafCodes leaves(table);
    struct Finding {
        const SubjectBalanceRow *row;
        QString code;
        double net;
        QString reason;
    };
    std::vector<Finding> findings;
    for (const SubjectBalanceRow &row : table) {
        // Stops at 20 findings in table order, so a hit_count of 20 means 20 or more.
        if (findings.size() >= 20)
            break;
        const QString code = row.classId.trimmed();
        const double net = rowNet(row);
        // A parent is skipped because its balance repeats that of its leaves, and one wrong
        // balance would be reported twice.
        if (code.isEmpty() || std::abs(net) < zeroTolerance || !leaves.isLeaf(code))
            continue;
        QString reason;
        // A negative net is a credit balance. The inventory test has to come first, because 1403
        // and 1405 also begin with 1: 1405 at -300 is reported as negative inventory, 1002 at -300
        // as an asset with a credit balance.
        if (net < -zeroTolerance
            && (startsWithAny(code, {QStringLiteral("1403"), QStringLiteral("1405")})
                || containsAny(row.name, {QStringLiteral("原材料"), QStringLiteral("库存商品")})))
            reason = QStringLiteral("存货期末负数余额");
        else if (net < -zeroTolerance && code.startsWith(QLatin1Char('1')))
            reason = QStringLiteral("资产类出现贷方余额");
        else if (net > zeroTolerance && startsWithAny(code, {QStringLiteral("2"), QStringLiteral("3"), QStringLiteral("4")}))
            reason = QStringLiteral("负债/权益类出现借方余额");
        if (!reason.isEmpty())
            findings.push_back({&row, code, net, reason});
    }
    if (findings.empty()) {
        return LedgerCheckContext::answer(context.periodZh() + QStringLiteral("未发现明显的余额方向异常或存货负数。"),
                                          {{"check", check}, {"hit_count", 0}});
    }
    // The 12 limits what is listed, not what is counted: 15 findings give a hit_count of 15 with
    // 12 of them shown.
    const CheckRoutines::ShownFindings shown = CheckRoutines::shownFindings(
        findings, 12,
        [](const Finding &f) -> QString {
            return f.row->name + QLatin1Char('(') + f.code + QStringLiteral(") ") + twoDecimalText(f.net) + QStringLiteral(" 元 — ") + f.reason;
        },
        [](const Finding &f) {
            return OrderedJsonMap{{"class_id", f.code}, {"class_name", f.row->name}, {"ending", roundedToCents(f.net)}, {"reason", f.reason}};
        });
    const QString headline = context.periodZh() + QStringLiteral("发现 ") + QString::number(findings.size()) + QStringLiteral(" 个异常余额科目");
    return LedgerCheckContext::answer(LedgerCheckContext::withFindingLines(headline, shown.lines),
                                      {{"check", check}, {"hit_count", qint64(findings.size())}, {"hits", shown.hits}});
}

} // namespace StatementTieChecks
