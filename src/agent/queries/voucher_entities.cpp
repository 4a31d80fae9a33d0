/*
 * Answers three kinds of ledger question with a text and a set of rows: the vouchers of a period,
 * their entry lines, and the vouchers in the recycle bin. Each coroutine takes its filters from
 * the request, awaits one list from the ledger, drops what does not match in memory and cuts each
 * kept row down with Query::pick. Listing lines are then written from the cut rows, not from the
 * vouchers. The request is taken by value and so lives in the coroutine frame, whereas query is a
 * reference that must outlive the task.
 */
#include "agent/queries/voucher_entities.h"

#include "agent/queries/local_agent_ledger_query.h"
#include "local/local_ledger.h"
#include "util/agent_answer_text.h"
#include "util/amount.h"

namespace VoucherEntities {

namespace {

using Query = LocalAgentLedgerQuery;

// These names must match keys written by voucherRow. That function also writes audit_status,
// period and posting_id, which are not among the defaults.
const QStringList voucherDefaults = {"voucher_no", "date_record", "resume", "has_attachment"};
const QStringList entryDefaults = {"voucher_no", "side_label", "class_name", "amount", "resume"};
const QStringList trashedDefaults = {"period", "voucher_no", "date_record", "resume", "deleted_at", "has_attachment"};

QString voucherLabelOf(const LocalVoucher &voucher)
{
    return AgentAnswerText::voucherLabel(voucher.voucherWord, voucher.voucherNo);
}

// A path made only of blanks counts as no attachment. The has_attachment filters and the row field
// share this test, so a row cannot contradict the filter that let it in.
bool voucherEntityHasAttachment(const LocalVoucher &voucher)
{
    return !voucher.attachmentPath.trimmed().isEmpty();
}

OrderedJsonMap voucherRow(const LocalVoucher &voucher)
{
    return {{"voucher_no", voucherLabelOf(voucher)},
            {"date_record", voucher.date},
            {"resume", voucher.resume},
            {"audit_status", voucher.auditStatus},
            {"has_attachment", voucherEntityHasAttachment(voucher)},
            {"period", voucher.period},
            {"posting_id", voucher.postingId}};
}

// The amount is the value the caller has already parsed and filtered on. Only the copy in the row
// is rounded; the caller's running sum uses the unrounded one.
OrderedJsonMap entryRow(const LocalVoucher &voucher, const LocalVoucherEntry &entry, double amount)
{
    // A class_side of 0 reads 借 and any other value reads 贷. A line with an empty resume borrows
    // the voucher's, but a resume made of blanks is not empty and is kept as it is.
    return {{"voucher_no", voucherLabelOf(voucher)},
            {"date_record", voucher.date},
            {"line_no", entry.lineNo},
            {"class_id", entry.classId},
            {"class_name", entry.className},
            {"class_side", entry.classSide},
            {"side_label", entry.classSide == 0 ? QStringLiteral("借") : QStringLiteral("贷")},
            {"amount", roundedToCents(amount)},
            {"resume", entry.resume.isEmpty() ? voucher.resume : entry.resume}};
}

OrderedJsonMap trashedRow(const LocalVoucher &voucher)
{
    return {{"period", voucher.period},
            {"voucher_no", voucherLabelOf(voucher)},
            {"date_record", voucher.date},
            {"resume", voucher.resume},
            {"deleted_at", voucher.deletedAt},
            {"has_attachment", voucherEntityHasAttachment(voucher)}};
}

QString attachmentMark(const OrderedJsonMap &row)
{
    return row.value(QStringLiteral("has_attachment")).toBool() ? QStringLiteral("〔有附件〕") : QStringLiteral("〔无附件〕");
}

// " " + the resume when the row's resume, trimmed, is not empty.
QString resumeAfterBlank(const OrderedJsonMap &row)
{
    // Trimming only decides whether the resume is shown; the text itself is appended untrimmed.
    const QString resume = Query::shown(row, QStringLiteral("resume"));
    return resume.trimmed().isEmpty() ? QString() : QLatin1Char(' ') + resume;
}

// The ledger's list calls take an optional keyword, so an empty filter text becomes "no keyword"
// here instead of being passed on as an empty search text.
std::optional<QString> keywordOrNone(const QString &keyword)
{
    return keyword.isEmpty() ? std::nullopt : std::optional<QString>(keyword);
}

} // namespace

// The ledger applies keyword and period; the attachment, audit status and voided filters are
// applied here. Because of that, the limit can only be enforced in this loop, after filtering, and
// not in the ledger call.
QCoro::Task<AgentStepLocalResult> vouchers(const LocalAgentLedgerQuery &query, LedgerQueryRequest request)
{
    const QString keyword = Query::textFilter(request.filters, QStringLiteral("keyword"));
    auto reading = query.ledger().listVouchers(request.company.taxId, keywordOrNone(keyword), request.period);
    const std::vector<LocalVoucher> source = co_await reading;
    const std::optional<bool> hasAttachment = Query::boolFilter(request.filters, QStringLiteral("has_attachment"));
    const std::optional<qint64> auditStatus = Query::intFilter(request.filters, QStringLiteral("audit_status"));
    // A missing filter means false, so voided vouchers are left out by default. With true only the
    // voided ones are kept; no value returns both kinds.
    const bool voided = Query::boolFilter(request.filters, QStringLiteral("voided")).value_or(false);
    const bool counting = request.agg == QLatin1String("count");

    std::vector<OrderedJsonMap> rows;
    qint64 count = 0;
    for (const LocalVoucher &voucher : source) {
        // The two optionals are tested for presence first, so has_attachment=false is a real
        // filter that keeps vouchers without a file, while an absent filter keeps both kinds.
        if (voucher.voided != voided || (hasAttachment && *hasAttachment != voucherEntityHasAttachment(voucher))
            || (auditStatus && *auditStatus != voucher.auditStatus))
            continue;
        // The count goes up before the limit is checked. With limit 20 and 35 matches, a counting
        // run ends with 20 rows and count 35. A plain listing breaks at the 21st match with count
        // 21, which then serves only to tell an empty result from a filled one.
        ++count;
        if (qsizetype(rows.size()) < request.limit)
            rows.push_back(Query::pick(request.fields, voucherRow(voucher), voucherDefaults));
        else if (!counting)
            break;
    }

    const QString pz = AgentAnswerText::periodZh(request.period);
    const QString answerShape = AgentAnswerText::argumentText(request.filters.value(QStringLiteral("answer_shape")));
    if (count == 0) {
        const QString fallback = query.emptyForAsk(pz + QStringLiteral("还没有符合条件的凭证。"));
        // Designated initializers must stand in the order in which the members are declared, so a
        // new one cannot be added at just any place in the braces.
        co_return Query::okList(QStringLiteral("voucher"),
                                Query::existenceEmptyMessage(request.filters, QStringLiteral("凭证"), fallback, request.period),
                                {},
                                {.agg = request.agg, .answerShape = answerShape, .keyword = keyword, .period = request.period});
    }
    if (!counting) {
        QStringList lines;
        for (const OrderedJsonMap &row : rows) {
            lines << Query::shown(row, QStringLiteral("voucher_no")) + QStringLiteral("（") + Query::shown(row, QStringLiteral("date_record"))
                    + QStringLiteral("）") + resumeAfterBlank(row) + attachmentMark(row);
        }
        // The size is read into the heading before the return statement moves rows away.
        const QString head = pz + QStringLiteral("凭证 ") + QString::number(rows.size()) + QStringLiteral(" 张：");
        co_return Query::okList(QStringLiteral("voucher"), Query::listing(head, lines), std::move(rows));
    }
    QString message;
    // Only requests with agg "count" get this far, so an "existence" shape without that agg has
    // already received the plain listing.
    if (answerShape == QLatin1String("existence")) {
        message = pz + QStringLiteral("已有凭证 ") + QString::number(count) + QStringLiteral(" 张。");
    } else {
        message = pz + QStringLiteral("共找到 ") + QString::number(count) + QStringLiteral(" 张凭证");
        // The note appears only when the rows are a part of the hits: 35 hits with limit 20 give
        // 共找到 35 张凭证（摘要列 20 张）。
        if (qint64(rows.size()) < count)
            message += QStringLiteral("（摘要列 ") + QString::number(request.limit) + QStringLiteral(" 张）");
        message += QStringLiteral("。");
    }
    co_return Query::okList(QStringLiteral("voucher"), message, std::move(rows),
                            {.agg = request.agg, .answerShape = answerShape, .hitCount = count, .period = request.period});
}

QCoro::Task<AgentStepLocalResult> voucherEntries(const LocalAgentLedgerQuery &query, LedgerQueryRequest request)
{
    // This reference stays valid across the co_await because it points into the coroutine's own
    // copy of the request.
    const QJsonObject &filters = request.filters;
    const QString keyword = Query::textFilter(filters, QStringLiteral("keyword"));
    const QString classId = Query::textFilter(filters, QStringLiteral("class_id"));
    const QString classIdPrefix = Query::textFilter(filters, QStringLiteral("class_id_prefix"));
    const std::optional<qint64> classSide = Query::intFilter(filters, QStringLiteral("class_side"));
    const std::optional<double> amountMin = Query::numFilter(filters, QStringLiteral("amount_min"));
    const std::optional<double> amountMax = Query::numFilter(filters, QStringLiteral("amount_max"));
    // Both aggregates share one path: count and sum are gathered together, and the message states
    // both whichever was asked for.
    const bool aggregating = request.agg == QLatin1String("sum") || request.agg == QLatin1String("count");

    // The keyword is not handed to the ledger here. It is left to the passes lambda, which also
    // looks for it in each line's resume, class name and class id.
    auto reading = query.ledger().listVouchers(request.company.taxId, std::nullopt, request.period);
    const std::vector<LocalVoucher> source = co_await reading;

    // Each filter that is present must hold, and an absent one lets the line through. The amount
    // bounds are inclusive and compare the parsed amount before rounding. Prefix "1002" keeps both
    // "1002" and "100201". A keyword found in the voucher's resume satisfies the keyword test for
    // all of that voucher's lines.
    const auto passes = [&](const LocalVoucher &voucher, const LocalVoucherEntry &entry, double amount) {
        return (!classSide || *classSide == entry.classSide) && (classId.isEmpty() || entry.classId == classId)
            && (classIdPrefix.isEmpty() || entry.classId.startsWith(classIdPrefix)) && (!amountMin || amount >= *amountMin)
            && (!amountMax || amount <= *amountMax)
            && (keyword.isEmpty() || entry.resume.contains(keyword) || entry.className.contains(keyword)
                || entry.classId.contains(keyword) || voucher.resume.contains(keyword));
    };

    std::vector<OrderedJsonMap> rows;
    qint64 count = 0;
    double sum = 0;
    for (const LocalVoucher &voucher : source) {
        for (const LocalVoucherEntry &entry : voucher.entries) {
            const double amount = parseAmount(entry.amount);
            if (!passes(voucher, entry, amount))
                continue;
            // Amounts are added without regard to side: a 借 line of 100 and a 贷 line of 100 make
            // 200, unless class_side picks one of them.
            sum += amount;
            ++count;
            if (qsizetype(rows.size()) < request.limit)
                rows.push_back(Query::pick(request.fields, entryRow(voucher, entry, amount), entryDefaults));
            else if (!aggregating)
                break;
        }
        // The inner break leaves only the current voucher's lines, so this second test is needed
        // to end the walk over the vouchers. An aggregating run skips both and reads to the end.
        if (!aggregating && qsizetype(rows.size()) >= request.limit)
            break;
    }

    const QString pz = AgentAnswerText::periodZh(request.period);
    if (count == 0)
        co_return query.emptyAnswer(QStringLiteral("voucher_entry"), pz + QStringLiteral("还没有符合条件的分录。"));
    if (aggregating) {
        QString message = pz + QStringLiteral("分录命中 ") + QString::number(count) + QStringLiteral(" 行，金额合计约 ")
            + twoDecimalText(sum) + QStringLiteral(" 元");
        if (qint64(rows.size()) < count)
            message += QStringLiteral("（摘要列 ") + QString::number(request.limit) + QStringLiteral(" 行）");
        message += QStringLiteral("。");
        co_return Query::okList(QStringLiteral("voucher_entry"), message, std::move(rows),
                                {.agg = request.agg, .hitCount = count, .sum = sum});
    }
    QStringList lines;
    for (const OrderedJsonMap &row : rows) {
        const QString resume = Query::shown(row, QStringLiteral("resume"));
        lines << Query::shown(row, QStringLiteral("voucher_no")) + QLatin1Char(' ') + Query::shown(row, QStringLiteral("side_label"))
                + Query::shown(row, QStringLiteral("class_name")) + QLatin1Char(' ') + Query::shown(row, QStringLiteral("amount"))
                + QStringLiteral(" 元") + (resume.trimmed().isEmpty() ? QString() : QStringLiteral("（") + resume + QStringLiteral("）"));
    }
    const QString head = pz + QStringLiteral("分录 ") + QString::number(rows.size()) + QStringLiteral(" 行：");
    co_return Query::okList(QStringLiteral("voucher_entry"), Query::listing(head, lines), std::move(rows));
}

// The ledger call takes no period, so rows may come from different months; each text line
// therefore starts with the period. The ledger applies the keyword, and only the attachment filter
// is left for the loop.
QCoro::Task<AgentStepLocalResult> trashedVouchers(const LocalAgentLedgerQuery &query, LedgerQueryRequest request)
{
    const QString keyword = Query::textFilter(request.filters, QStringLiteral("keyword"));
    const std::optional<bool> hasAttachment = Query::boolFilter(request.filters, QStringLiteral("has_attachment"));
    auto reading = query.ledger().listTrashedVouchers(request.company.taxId, keywordOrNone(keyword));
    const std::vector<LocalVoucher> source = co_await reading;

    std::vector<OrderedJsonMap> rows;
    for (const LocalVoucher &voucher : source) {
        // The limit is tested before the next voucher is looked at, so the heading gives the
        // number of vouchers listed, not the number in the bin.
        if (qsizetype(rows.size()) >= request.limit)
            break;
        if (!hasAttachment || *hasAttachment == voucherEntityHasAttachment(voucher))
            rows.push_back(Query::pick(request.fields, trashedRow(voucher), trashedDefaults));
    }
    if (rows.empty())
        co_return query.emptyAnswer(QStringLiteral("trashed_voucher"), QStringLiteral("回收站还没有符合条件的凭证。"));
    QStringList lines;
    for (const OrderedJsonMap &row : rows) {
        lines << Query::shown(row, QStringLiteral("period")) + QLatin1Char(' ') + Query::shown(row, QStringLiteral("voucher_no"))
                + QLatin1Char(' ') + Query::shown(row, QStringLiteral("resume")) + attachmentMark(row);
    }
    const QString head = QStringLiteral("回收站凭证 ") + QString::number(rows.size()) + QStringLiteral(" 张：");
    co_return Query::okList(QStringLiteral("trashed_voucher"), Query::listing(head, lines), std::move(rows));
}

} // namespace VoucherEntities
