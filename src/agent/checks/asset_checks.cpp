/*
 * Answers questions about fixed assets and long-term deferred expenses for one tax ID and month,
 * giving each time a Chinese text for the reader and a keyed summary for callers. Control runs the
 * same way in each check: gather figures through the LedgerCheckContext, leave early when there is
 * nothing to judge, then build text and summary from the same totals. Register figures come from
 * cardTotalsOf, depreciation figures from Depreciation::preview, and book figures from leaf
 * balance rows, so that a parent subject and its children are not both added. The checks keep no
 * state between them and can be called in any order.
 */
#include "agent/checks/asset_checks.h"

#include "local/assets/fixed_asset_register.h"
#include "local/assets/monthly_depreciation.h"
#include "agent/checks/check_context.h"
#include "agent/checks/check_routines.h"
#include "local/statements/text_match.h"
#include "models/fixed_asset.h"
#include "util/amount.h"

#include <algorithm>
#include <cmath>
#include <optional>

namespace AssetChecks {

namespace {

using CheckRoutines::rowNet;
using CheckRoutines::zeroTolerance;

// The register's totals over the assets not disposed; each asset's net value is rounded first.
struct CardTotals {
    // Zero sends fixedAsset to its empty answer; fixedAssetTie gives up only if the books show
    // nothing either.
    qint64 count = 0;
    double cost = 0;
    double accumulated = 0;
    double net = 0;
};

// Reads the register by tax ID and disposal state; the period is not part of the query. fixedAsset
// and fixedAssetTie both take their card figures from here, so the two answers agree on them.
CardTotals cardTotalsOf(const LedgerCheckContext &context)
{
    CardTotals totals;
    for (const LocalFixedAsset &asset : FixedAssets::list(context.db(), {.taxId = context.taxId(), .includeDisposed = false})) {
        ++totals.count;
        totals.cost += asset.originalValue;
        totals.accumulated += asset.accumulatedDepreciation;
        // Rounding per asset means this total need not equal cost minus accumulated: two assets
        // worth 0.004 each add 0.00 here, while the unrounded difference of 0.008 would round to
        // 0.01.
        totals.net += roundedToCents(asset.originalValue - asset.accumulatedDepreciation);
    }
    return totals;
}

// The picked rows that are leaves among the picked: their signed nets, or their sizes.
template <class Pick> double assetLeafSum(const std::vector<SubjectBalanceRow> &table, Pick pick, bool creditAsPositive)
{
    // With creditAsPositive the size is taken row by row before adding, so rows of opposite sign
    // do not cancel: nets of -300 and 100 give 400, while the signed sum gives -200.
    double sum = 0;
    // Picking comes before the leaf test, so a picked parent whose children were not picked still
    // counts, with its own balance.
    for (const SubjectBalanceRow *row : CheckRoutines::leafRows(CheckRoutines::pickRows(table, pick)))
        sum += creditAsPositive ? std::abs(rowNet(*row)) : rowNet(*row);
    return sum;
}

// Code or name is enough, so a deferred subject numbered outside 1801 is still found.
// deferredAmort applies this test to balance rows and to voucher lines alike.
bool isDeferredExpenseName(const QString &code, const QString &name)
{
    return code.startsWith(QStringLiteral("1801")) || containsAny(name, {QStringLiteral("长期待摊"), QStringLiteral("待摊费用")});
}

} // namespace

// Reports and judges nothing: the full answer has active_count and the totals but no hit_count,
// which is set only in the empty answer.
AgentStepLocalResult fixedAsset(const LedgerCheckContext &context)
{
    const QString check = QStringLiteral("fixed_asset");
    const CardTotals cards = cardTotalsOf(context);
    if (cards.count == 0)
        return LedgerCheckContext::answer(context.empty(QStringLiteral("本地暂无在用固定资产")), {{"check", check}, {"hit_count", 0}});
    // Asked for only once an asset is known to be in use. The amount due is printed whether or not
    // the month has been run; alreadyRun merely adds the bracketed note and the already_run flag.
    const DepreciationPreview preview = Depreciation::preview(context.db(), context.taxId(), context.period());
    return LedgerCheckContext::answer(
        context.periodZh() + QStringLiteral("在用固定资产 ") + QString::number(cards.count) + QStringLiteral(" 项：原值合计 ")
            + twoDecimalText(cards.cost) + QStringLiteral(" 元，累计折旧 ") + twoDecimalText(cards.accumulated) + QStringLiteral(" 元，账面价值 ")
            + twoDecimalText(cards.net) + QStringLiteral(" 元；本期应提折旧 ") + twoDecimalText(preview.dueAmount) + QStringLiteral(" 元")
            + (preview.alreadyRun ? QStringLiteral("（本期已计提）") : QString()) + QStringLiteral("。"),
        {{"check", check},
         {"active_count", cards.count},
         {"original_total", roundedToCents(cards.cost)},
         {"accum_total", roundedToCents(cards.accumulated)},
         {"net_value", roundedToCents(cards.net)},
         {"period_depr", roundedToCents(preview.dueAmount)},
         {"already_run", preview.alreadyRun}});
}

// Compares cost, accumulated depreciation and net value in turn, each pair on its own. A gap in
// one of the first two usually shows in the net as well: books of 1000 against cards of 900, with
// equal depreciation, give two issues, 原值 and 净值, and a hit_count of 2.
AgentStepLocalResult fixedAssetTie(const LedgerCheckContext &context)
{
    const QString check = QStringLiteral("fixed_asset_tie");
    // The size is taken so that a negative argument works like its positive counterpart; a
    // negative tolerance would turn even a zero difference into an issue.
    const double tolerance = std::abs(CheckArgs::decimal(context.args(), QStringLiteral("tolerance"), 1));
    const CardTotals cards = cardTotalsOf(context);
    const std::vector<SubjectBalanceRow> &table = context.balances();

    // The name test lets in cost subjects with another code, and the final 1602 test keeps out a
    // depreciation child whose name mentions 固定资产 without the words 累计折旧, such as 固定资产折旧.
    const auto strictCost = [](const SubjectBalanceRow &row) {
        return (row.classId.startsWith(QStringLiteral("1601"))
                || (row.name.contains(QStringLiteral("固定资产")) && !row.name.contains(QStringLiteral("累计折旧"))))
            && !row.classId.startsWith(QStringLiteral("1602"));
    };
    // Wider than strictCost, since it drops both depreciation exclusions; it serves only as the
    // fallback below.
    const auto broadCost = [](const SubjectBalanceRow &row) {
        return row.classId.startsWith(QStringLiteral("1601")) || row.name.contains(QStringLiteral("固定资产"));
    };
    const auto accumulated = [](const SubjectBalanceRow &row) {
        return row.classId.startsWith(QStringLiteral("1602")) || row.name.contains(QStringLiteral("累计折旧"));
    };
    const double strict = assetLeafSum(table, strictCost, false);
    // The broad pick is summed only if the strict one comes to zero within zeroTolerance. Using it
    // at once would let the credit balance of a subject named 固定资产累计折旧 reduce the cost.
    const double bookCost = std::abs(strict) > zeroTolerance ? strict : assetLeafSum(table, broadCost, false);
    // Depreciation stands on the credit side, where rowNet is negative, while the cards hold it as
    // a positive figure. Taking sizes makes the two comparable and lets the next line subtract.
    const double bookAccum = assetLeafSum(table, accumulated, true);
    const double bookNet = bookCost - bookAccum;
    // All three must be empty. Cards without book balances, or balances without cards, go on to
    // the comparison and come out as differences.
    if (cards.count == 0 && std::abs(bookCost) < zeroTolerance && std::abs(bookAccum) < zeroTolerance)
        return context.noDataAnswer(check, QStringLiteral("暂无固定资产卡片与相关科目余额可勾稽"));

    // The differences are sizes, so they do not tell which side is larger; the issue text prints
    // both figures for that.
    const double diffCost = std::abs(bookCost - cards.cost);
    const double diffAccum = std::abs(bookAccum - cards.accumulated);
    const double diffNet = std::abs(bookNet - cards.net);
    QStringList issues;
    // Appends to issues through the captured reference, so the order of the three calls is the
    // order of the printed lines. The label arrives as a char pointer and needs fromUtf8, because
    // QStringLiteral takes only a literal.
    const auto compare = [&issues, tolerance](const char *what, double book, double card, double diff) {
        if (CheckRoutines::isAbove(diff, tolerance)) {
            issues << QString::fromUtf8(what) + QStringLiteral("：科目 ") + twoDecimalText(book) + QStringLiteral(" vs 卡片 ") + twoDecimalText(card)
                    + QStringLiteral("，差 ") + twoDecimalText(diff);
        }
    };
    compare("原值", bookCost, cards.cost, diffCost);
    compare("累计折旧", bookAccum, cards.accumulated, diffAccum);
    compare("净值", bookNet, cards.net, diffNet);

    // These keys are common to both outcomes. The net values, the diff_ keys and the issues list
    // are added only on a mismatch, so a reader should look at hit_count before expecting them.
    OrderedJsonMap summary{{"check", check},
                           {"hit_count", qint64(issues.size())},
                           {"card_count", cards.count},
                           {"book_original", roundedToCents(bookCost)},
                           {"card_original", roundedToCents(cards.cost)},
                           {"book_accum", roundedToCents(bookAccum)},
                           {"card_accum", roundedToCents(cards.accumulated)}};
    if (issues.isEmpty()) {
        summary.set(QStringLiteral("tolerance"), tolerance);
        return LedgerCheckContext::answer(
            context.periodZh() + QStringLiteral("固定资产科目与卡片勾稽一致（卡片 ") + QString::number(cards.count) + QStringLiteral(" 项；原值 ")
                + twoDecimalText(cards.cost) + QStringLiteral("，累计折旧 ") + twoDecimalText(cards.accumulated) + QStringLiteral("，净值 ")
                + twoDecimalText(cards.net) + QStringLiteral("；容差 ") + twoDecimalText(tolerance) + QStringLiteral(" 元）。"),
            std::move(summary));
    }
    summary.set(QStringLiteral("book_net"), roundedToCents(bookNet));
    summary.set(QStringLiteral("card_net"), roundedToCents(cards.net));
    summary.set(QStringLiteral("diff_original"), roundedToCents(diffCost));
    summary.set(QStringLiteral("diff_accum"), roundedToCents(diffAccum));
    summary.set(QStringLiteral("diff_net"), roundedToCents(diffNet));
    summary.set(QStringLiteral("tolerance"), tolerance);
    summary.set(QStringLiteral("issues"), issues);
    return LedgerCheckContext::answer(context.periodZh() + QStringLiteral("固定资产科目与卡片不一致 ") + QString::number(issues.size())
                                          + QStringLiteral(" 项（卡片 ") + QString::number(cards.count) + QStringLiteral(" 项，容差 ")
                                          + twoDecimalText(tolerance) + QStringLiteral(" 元）：\n· ") + issues.join(QStringLiteral("\n· "))
                                          + QStringLiteral("\n建议核对未入卡片资产、已处置未销卡、或折旧入账科目。"),
                                      std::move(summary));
}

// Runs through four outcomes in a fixed order: no asset in use, already booked, due but not
// booked, nothing due. Only the third gives a hit, and only it sets issue_count.
AgentStepLocalResult depreciationMiss(const LedgerCheckContext &context)
{
    const QString check = QStringLiteral("depreciation_miss");
    const DepreciationPreview preview = Depreciation::preview(context.db(), context.taxId(), context.period());
    const QString dueAmount = twoDecimalText(preview.dueAmount);
    if (preview.activeCount <= 0)
        return context.noDataAnswer(check, QStringLiteral("暂无在用固定资产，谈不上漏提折旧"));
    // Must come before the test of the due figures. The preview can still report a count and an
    // amount after the run, as this answer prints them, and a booked month would then be called
    // missed.
    if (preview.alreadyRun) {
        return LedgerCheckContext::answer(context.periodZh() + QStringLiteral("固定资产折旧已计提：涉及约 ") + QString::number(preview.dueCount)
                                              + QStringLiteral(" 项，金额 ") + dueAmount + QStringLiteral(" 元。未见漏提。"),
                                          {{"check", check},
                                           {"hit_count", 0},
                                           {"already_run", true},
                                           {"due_count", preview.dueCount},
                                           {"due_amount", roundedToCents(preview.dueAmount)}});
    }
    // Both are required, so assets whose depreciation adds up to less than zeroTolerance fall
    // through to the last answer. hit_count is the number of assets due, not a flag.
    if (preview.dueCount > 0 && preview.dueAmount >= zeroTolerance) {
        return LedgerCheckContext::answer(context.periodZh() + QStringLiteral("疑似漏提折旧：在用资产 ") + QString::number(preview.activeCount)
                                              + QStringLiteral(" 项，本期应提约 ") + QString::number(preview.dueCount) + QStringLiteral(" 项、金额 ")
                                              + dueAmount + QStringLiteral(" 元，但尚未计提。结账前建议先跑折旧。"),
                                          {{"check", check},
                                           {"hit_count", preview.dueCount},
                                           {"already_run", false},
                                           {"due_count", preview.dueCount},
                                           {"due_amount", roundedToCents(preview.dueAmount)},
                                           {"issue_count", preview.dueCount}});
    }
    return LedgerCheckContext::answer(context.periodZh() + QStringLiteral("在用固定资产 ") + QString::number(preview.activeCount)
                                          + QStringLiteral(" 项，本期无需计提折旧（可能已提足或未到计提月）。"),
                                      {{"check", check}, {"hit_count", 0}, {"already_run", false}});
}

// Adds up opening, additions, amortisation and ending over the deferred leaf subjects, falls back
// on the vouchers if the table shows no amortisation, then derives the progress and the missed
// flag from the final totals.
AgentStepLocalResult deferredAmort(const LedgerCheckContext &context)
{
    const QString check = QStringLiteral("deferred_amort");
    const std::vector<SubjectBalanceRow> &table = context.balances();
    // Leaves are judged against the whole table here, not among picked rows as in assetLeafSum, so
    // a matching parent is skipped even when its children carry names that do not match.
    const CheckRoutines::LeafCodes leaves(table);
    struct Listed {
        QString name;
        double opening, amortized, added, ending;
    };
    std::vector<Listed> listed;
    double opening = 0;
    double added = 0;
    double amortizedTotal = 0;
    double ending = 0;
    for (const SubjectBalanceRow &row : table) {
        // A prepayment is left out even under an 1801 code, unless its name also says 待摊: 预付租金 is
        // dropped and 预付待摊费用 stays.
        const bool prepaid = row.name.contains(QStringLiteral("预付")) && !row.name.contains(QStringLiteral("待摊"));
        if (!isDeferredExpenseName(row.classId, row.name) || prepaid || !leaves.isLeaf(row.classId))
            continue;
        const double rowOpening = CheckRoutines::openingNet(row);
        const double rowEnding = rowNet(row);
        // Totals are added before the quiet test, so they cover every accepted row and not just
        // the listed ones. Debits count as additions and credits as amortisation.
        opening += rowOpening;
        added += row.periodDebit;
        amortizedTotal += row.periodCredit;
        ending += rowEnding;
        // A row is dropped from the list only without ending balance and without movement. One
        // fully amortised this month stays: opening 1200, credit 1200, ending 0.
        const bool quiet = std::abs(rowEnding) <= zeroTolerance && row.periodDebit <= zeroTolerance && row.periodCredit <= zeroTolerance;
        if (!quiet)
            listed.push_back({row.name, rowOpening, row.periodCredit, row.periodDebit, rowEnding});
    }
    double amortized = amortizedTotal;
    if (!(std::abs(amortizedTotal) > zeroTolerance)) {
        // The table shows none: the month's credits to the deferred subjects in the vouchers.
        amortized = 0;
        // This changes the total alone; the listed rows keep the credits of the balance table, so
        // their amortised figures may be zero beside a total that is not.
        for (const MonthVoucher &voucher : context.vouchers()) {
            for (const MonthVoucherLine &line : voucher.entries) {
                if (line.classSide == 1 && isDeferredExpenseName(line.classId, line.className))
                    amortized += CheckRoutines::entryAmt(line);
            }
        }
    }
    // Placed after the voucher pass, so amortisation found only there is enough to give a full
    // answer.
    if (std::abs(ending) < zeroTolerance && std::abs(opening) < zeroTolerance && std::abs(amortized) < zeroTolerance
        && std::abs(added) < zeroTolerance)
        return context.noDataAnswer(check, QStringLiteral("暂无长期待摊/待摊费用可看摊销进度"));

    // Stays empty when opening plus additions is about zero, which avoids the division and makes
    // the text say that no ratio can be given. With 12000 opening, nothing added and 1000
    // amortised it is 8.333…, shown as 8.3% and stored as 8.33.
    std::optional<double> progress;
    if (std::abs(opening + added) >= zeroTolerance)
        progress = amortized / (opening + added) * 100;
    // Needs a debit opening balance, so an expense first added this month is not flagged for
    // having no amortisation yet.
    const bool missed = opening > zeroTolerance && std::abs(amortized) < zeroTolerance;
    // Sorted before the caps below, so the largest ending balances by size are the ones kept;
    // equal sizes stay in table order.
    std::stable_sort(listed.begin(), listed.end(), [](const Listed &a, const Listed &b) { return std::abs(a.ending) > std::abs(b.ending); });

    QString message = context.periodZh() + QStringLiteral("长期待摊摊销进度：期初 ") + twoDecimalText(opening) + QStringLiteral("，本期新增 ")
        + twoDecimalText(added) + QStringLiteral("，本期摊销 ") + twoDecimalText(amortized) + QStringLiteral("，期末余额 ") + twoDecimalText(ending)
        + QStringLiteral("。")
        + (progress ? QStringLiteral("约摊销 ") + CheckRoutines::fixedText(*progress, 1) + QStringLiteral("%（相对期初+本期新增）")
                    : QStringLiteral("无法算摊销比例"))
        + QStringLiteral("。") + (missed ? QStringLiteral("本期未见摊销发生额，请确认是否漏摊。") : QString()) + QStringLiteral("\n");
    QStringList lines;
    OrderedJsonList hits;
    for (size_t i = 0; i < listed.size(); ++i) {
        const Listed &row = listed[i];
        // The text takes 10 rows and the summary 12. The totals above cover the rest too.
        if (i < 10) {
            lines << QStringLiteral("· ") + row.name + QStringLiteral("：期初 ") + twoDecimalText(row.opening) + QStringLiteral("，本期摊销 ")
                    + twoDecimalText(row.amortized) + QStringLiteral("，期末 ") + twoDecimalText(row.ending);
        }
        if (i < 12) {
            hits.push_back(OrderedJsonMap{{"class_name", row.name},
                                          {"opening", roundedToCents(row.opening)},
                                          {"amortized", roundedToCents(row.amortized)},
                                          {"new_add", roundedToCents(row.added)},
                                          {"ending", roundedToCents(row.ending)}});
        }
    }
    message += lines.join(QLatin1Char('\n'));
    // hit_count is the missed flag as 0 or 1, not the length of hits, which lists subjects whether
    // or not anything was missed.
    return LedgerCheckContext::answer(message, {{"check", check},
                                                {"opening", roundedToCents(opening)},
                                                {"new_add", roundedToCents(added)},
                                                {"amortized", roundedToCents(amortized)},
                                                {"ending", roundedToCents(ending)},
                                                {"progress_pct", progress ? OrderedJsonValue(roundedToCents(*progress)) : OrderedJsonValue()},
                                                {"hit_count", missed ? 1 : 0},
                                                {"hits", hits}});
}

} // namespace AssetChecks
