/*
 * Turns one month's subject balances into the answer on available funds: a total, a figure for
 * cash, bank and other funds, and a list of the accounts behind them. The leaf rows under each
 * code are collected first and then feed both the sums and the list, so the two rest on the same
 * rows. Sums run on unrounded doubles, and rounding happens only when a figure is written into the
 * message or the summary. Nothing is kept between calls except the constant prefix list.
 */
#include "agent/tools/ledger_read_answers.h"
#include "agent/tools/ledger_summary_answers.h"
#include "agent/checks/check_routines.h"
#include "models/subject_balance_row.h"
#include "util/amount.h"

#include <QHash>

#include <algorithm>
#include <cmath>

// Where the money lies at the month's end: cash on hand (1001), each bank account under 1002 and each
// other monetary fund under 1012. A parent with sub-accounts counts by its leaves only, so an amount
// posted on the parent itself is not added beside them.

namespace {

using CheckRoutines::rowNet;

const QStringList &cashAccountPrefixes()
{
    // The forms with a separator stand before the bare word because stripSubjectPrefix stops at
    // the first match. With the bare word first, "银行存款-工行" would become "-工行" instead of "工行".
    static const QStringList prefixes = {
        QStringLiteral("银行存款-"),     QStringLiteral("银行存款—"),     QStringLiteral("银行存款_"),
        QStringLiteral("银行存款"),      QStringLiteral("其他货币资金-"), QStringLiteral("其他货币资金—"),
        QStringLiteral("其他货币资金_"), QStringLiteral("其他货币资金"),
    };
    return prefixes;
}

// The rows below the code that have no child, sorted by code; codes compare trimmed.
std::vector<const SubjectBalanceRow *> cashLeavesUnder(const std::vector<SubjectBalanceRow> &rows,
                                                       const CheckRoutines::LeafCodes &trimmedLeaves, const QString &code)
{
    // The result points into `rows`, so the table must outlive it and must not be resized
    // meanwhile.
    std::vector<const SubjectBalanceRow *> leaves;
    for (const SubjectBalanceRow &row : rows) {
        const QString own = row.classId.trimmed();
        // The prefix test accepts every depth: under 1002 both 100201 and 10020101 pass it. The
        // leaf test then drops 100201 if it has a child, which keeps one amount from counting
        // twice.
        if (own != code && own.startsWith(code) && trimmedLeaves.isLeaf(own))
            leaves.push_back(&row);
    }
    // Codes compare as text, so 10020101 sorts before 100202. Rows with the same trimmed code keep
    // their table order.
    std::stable_sort(leaves.begin(), leaves.end(), [](const SubjectBalanceRow *a, const SubjectBalanceRow *b) {
        return a->classId.trimmed() < b->classId.trimmed();
    });
    return leaves;
}

} // namespace

QString LedgerReadAnswers::bankDisplayName(const QString &name, const QString &fallbackPrefix)
{
    // A name that consists only of the prefix strips to nothing and takes the fallback, so a list
    // line is not left without a label.
    const QString shown = stripSubjectPrefix(name, cashAccountPrefixes());
    return shown.isEmpty() ? fallbackPrefix : shown;
}

AgentStepLocalResult LedgerReadAnswers::cashBalances(const std::vector<SubjectBalanceRow> &table, const QString &period)
{
    // When two rows share a trimmed code, the later one replaces the earlier in this lookup.
    QHash<QString, const SubjectBalanceRow *> byCode;
    for (const SubjectBalanceRow &row : table)
        byCode.insert(row.classId.trimmed(), &row);
    const CheckRoutines::LeafCodes trimmedLeaves = CheckRoutines::LeafCodes::ofTrimmedCodes(table);
    // The parent's own net counts only when it has no leaves. With 500 on 1002 and leaves of 300
    // and 150 the result is 450. A code with neither leaves nor a row gives 0.
    const auto parentOrLeaves = [&](const QString &code, const std::vector<const SubjectBalanceRow *> &leaves) -> double {
        if (leaves.empty())
            return byCode.contains(code) ? rowNet(*byCode.value(code)) : 0.0;
        double sum = 0;
        for (const SubjectBalanceRow *leaf : leaves)
            sum += rowNet(*leaf);
        return sum;
    };
    OrderedJsonList details;
    QStringList detailLabels;
    QStringList detailTexts;
    const auto addDetail = [&](const QString &label, double amount, const QString &classId) {
        // Below half a cent an amount would print as 0.00, so it gets no line; it still stays in
        // the totals. The absolute value keeps overdrawn accounts in the list.
        if (std::abs(amount) < 0.005)
            return;
        details.push_back(OrderedJsonMap{{"label", label}, {"class_id", classId}, {"ending_balance", roundedToCents(amount)}});
        detailLabels << label;
        detailTexts << label + QLatin1Char(' ') + twoDecimalText(amount) + QStringLiteral(" 元");
    };
    const auto addAccounts = [&](const QString &code, const std::vector<const SubjectBalanceRow *> &leaves,
                                 const QString &fallback, double total) {
        for (const SubjectBalanceRow *leaf : leaves)
            addDetail(bankDisplayName(leaf->name, fallback), rowNet(*leaf), leaf->classId);
        // The single line for the whole subject appears only when there are no leaves at all.
        // Leaves that exist but are all near zero produce no line.
        if (leaves.empty())
            addDetail(fallback, total, code);
    };

    const QString cashCode = QStringLiteral("1001");
    const QString bankCode = QStringLiteral("1002");
    const QString otherCode = QStringLiteral("1012");
    const std::vector<const SubjectBalanceRow *> bankLeaves = cashLeavesUnder(table, trimmedLeaves, bankCode);
    const std::vector<const SubjectBalanceRow *> otherLeaves = cashLeavesUnder(table, trimmedLeaves, otherCode);
    const double cash = parentOrLeaves(cashCode, cashLeavesUnder(table, trimmedLeaves, cashCode));
    const double bank = parentOrLeaves(bankCode, bankLeaves);
    const double other = parentOrLeaves(otherCode, otherLeaves);
    const double total = cash + bank + other;
    // Cash gets one line even when 1001 has sub-accounts, whereas bank and other funds are listed
    // account by account.
    addDetail(QStringLiteral("库存现金"), cash, cashCode);
    addAccounts(bankCode, bankLeaves, QStringLiteral("银行存款"), bank);
    addAccounts(otherCode, otherLeaves, QStringLiteral("其他货币资金"), other);

    const QString p = LedgerSummaryAnswers::periodZh(period);
    QString message;
    // The details are tested too because balances can cancel out: 100 in the bank and -100 in
    // another fund total 0, yet both lines deserve to be shown.
    if (std::abs(total) >= 0.005 || !details.empty()) {
        message = p + QStringLiteral("账上可用资金一共 ") + twoDecimalText(total);
        if (details.size() > 1) {
            message += QStringLiteral(" 元。\n其中：") + detailTexts.join(QStringLiteral("；")) + QStringLiteral("。");
        } else {
            message += QStringLiteral(" 元");
            // With a single line, its amount is already the total, so only the place is named.
            if (details.size() == 1)
                message += QStringLiteral("，都在") + detailLabels.front();
            message += QStringLiteral("。");
        }
    } else {
        message = p + QStringLiteral("账上几乎没有可用资金（现金和银行存款都接近 0）。");
    }
    return {.ok = true,
            .message = message,
            .summary = {{"period", period},
                        {"total", roundedToCents(total)},
                        {"cash", roundedToCents(cash)},
                        {"bank", roundedToCents(bank)},
                        {"other_monetary", roundedToCents(other)},
                        {"details", details},
                        {"detail_count", qint64(details.size())}}};
}
