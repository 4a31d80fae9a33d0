/*
 * Answers ledger queries about the books: general and detail ledger, subject chart, subject
 * balances, opening balances and report lines. Each coroutine reads its filters, awaits the
 * ledger, and builds rows up to the request's limit by passing a full row through pick. The text
 * lines are written from the picked rows, so text and data show the same values. The two ledger
 * queries can first turn a keyword into a subject code, and openingBalance falls back on
 * subjectBalance when no imported snapshot is found.
 */
#include "agent/queries/book_entities.h"

#include "agent/queries/local_agent_ledger_query.h"
#include "local/local_ledger.h"
#include "models/financial_statements.h"
#include "models/ledger_book_rows.h"
#include "models/subject_balance_row.h"
#include "models/subject_item.h"
#include "util/agent_answer_text.h"
#include "util/amount.h"

#include <algorithm>
#include <cmath>

namespace BookEntitiesImpl {

using Query = LocalAgentLedgerQuery;

// These lists go to pick together with the requested fields. Their entries must be keys that the
// row builders produce, so rename both together.
const QStringList generalLedgerDefaults = {"class_id", "class_name", "debit", "credit", "balance_label"};
const QStringList detailLedgerDefaults = {"date_record", "voucher_no", "resume", "debit", "credit", "balance_label"};
const QStringList subjectDictDefaults = {"class_id", "display_name", "class_level"};
const QStringList subjectBalanceDefaults = {"class_id", "class_name", "ending_balance", "period_debit", "period_credit"};
const QStringList openingSnapshotDefaults = {"class_id", "class_name", "debit", "credit", "as_of_period"};
// These are keys of subjectBalanceRow, not of the snapshot rows: openingBalance asks
// subjectBalance for them when the request names no fields.
const QStringList openingFallbackFields = {"class_id", "class_name", "opening_debit", "opening_credit"};
const QStringList balanceSheetDefaults = {"name", "ending", "opening"};
const QStringList statementDefaults = {"name", "period_amount", "ytd_amount"};

constexpr double cent = 0.005;

// Borrows the detail ledger row's own label, so that both ledgers word a balance in the same way.
QString balanceLabelOf(double balance)
{
    return DetailLedgerRow{.balance = balance}.balanceLabel();
}

// An empty period becomes an empty list, not a list holding one empty text, which would name a
// period that cannot exist.
QStringList onePeriod(const QString &period)
{
    return period.isEmpty() ? QStringList() : QStringList{period};
}

// The subject with the shortest code (then the first code) among those the test accepts.
template <class Subject, class Accepts>
QString shortestMatchingCode(const std::vector<Subject> &subjects, Accepts accepts)
{
    // Points into the caller's vector and copies nothing until the end; the vector must not change
    // during the search.
    const Subject *best = nullptr;
    for (const Subject &subject : subjects) {
        if (!accepts(subject))
            continue;
        // Short codes are the upper levels. If 100201, 1002 and 1012 all match, 1002 wins: it is
        // shorter than the first and sorts before the last.
        if (!best || subject.classId.size() < best->classId.size()
            || (subject.classId.size() == best->classId.size() && subject.classId < best->classId))
            best = &subject;
    }
    // An empty text means that no subject was accepted, and callers test for that.
    return best ? best->classId : QString();
}

// Looks in the company's chart, whether or not a subject has been booked. The keyword may be part
// of the display name or of the code. The references must outlive the task, which holds because
// callers await it at once.
QCoro::Task<QString> codeInChart(const LocalAgentLedgerQuery &query, const QString &taxId, const QString &keyword)
{
    auto reading = query.ledger().listLocalCompanySubjects(taxId);
    const std::vector<SubjectItem> chart = co_await reading;
    co_return shortestMatchingCode(chart, [&](const SubjectItem &subject) {
        return subject.displayName().contains(keyword) || subject.classId.contains(keyword);
    });
}

// The same search over the ledger's own subject list, which has plain names instead of display
// names. detailLedger turns to it when the chart has no match.
QCoro::Task<QString> codeInUse(const LocalAgentLedgerQuery &query, const QString &taxId, const QString &keyword)
{
    auto reading = query.ledger().listSubjects(taxId);
    const std::vector<LedgerSubject> used = co_await reading;
    co_return shortestMatchingCode(used, [&](const LedgerSubject &subject) {
        return subject.name.contains(keyword) || subject.classId.contains(keyword);
    });
}

// The name of the subject in use with exactly this code; the code itself when there is none or the
// look-up fails, since a title never fails the answer.
QCoro::Task<QString> detailTitle(const LocalAgentLedgerQuery &query, const QString &taxId, const QString &code)
{
    try {
        auto reading = query.ledger().listSubjects(taxId);
        const std::vector<LedgerSubject> used = co_await reading;
        const auto found = std::find_if(used.begin(), used.end(), [&](const LedgerSubject &s) { return s.classId == code; });
        // A subject found without a name is treated like one not found, so the title is never
        // blank while the code is not.
        if (found != used.end() && !found->name.isEmpty())
            co_return found->name;
    } catch (...) {
    }
    co_return code;
}

// A row that carries no period of its own is reported under the period asked for.
OrderedJsonMap generalLedgerRow(const GeneralLedgerRow &source, const QString &queryPeriod)
{
    return {{"class_id", source.classId},
            {"class_name", source.className},
            {"level", source.effectiveLevel()},
            {"period", source.period.isEmpty() ? queryPeriod : source.period},
            {"debit", source.debit},
            {"credit", source.credit},
            {"balance", source.balance},
            {"balance_label", balanceLabelOf(source.balance)}};
}

// The class_id is the code that was looked up, passed in by the caller. Any kind other than
// opening is labelled as an entry, so the caller has to sort out other kinds first.
OrderedJsonMap detailLedgerRow(const DetailLedgerRow &source, const QString &code, const QString &queryPeriod)
{
    return {{"class_id", code},
            {"kind", source.kind == DetailLedgerRowKind::opening ? QStringLiteral("期初") : QStringLiteral("分录")},
            {"date_record", source.date},
            {"voucher_no", source.voucherNo},
            {"resume", source.resume},
            {"debit", source.debit},
            {"credit", source.credit},
            {"balance", source.balance},
            {"balance_label", source.balanceLabel()},
            {"period", source.period.isEmpty() ? queryPeriod : source.period}};
}

// Closing debit and credit are folded into one signed figure: a credit of 500 alone gives -500.
// Opening and period amounts keep their two sides.
OrderedJsonMap subjectBalanceRow(const SubjectBalanceRow &source)
{
    return {{"class_id", source.classId},
            {"class_name", source.name},
            {"level", source.effectiveLevel()},
            {"opening_debit", roundedToCents(source.openingDebit)},
            {"opening_credit", roundedToCents(source.openingCredit)},
            {"period_debit", roundedToCents(source.periodDebit)},
            {"period_credit", roundedToCents(source.periodCredit)},
            {"ending_balance", roundedToCents(source.closingDebit - source.closingCredit)}};
}

// Serves the income and the cash flow statement alike, since both deliver their lines in this
// type.
OrderedJsonMap statementRow(const QString &type, const IncomeStatementLine &line)
{
    return {{"report_type", type},
            {"name", line.name},
            {"row_no", line.rowNo},
            {"period_amount", roundedToCents(line.periodAmount)},
            {"ytd_amount", roundedToCents(line.ytdAmount)}};
}

// " 借 <debit> / 贷 <credit>" as the ledgers' lines print it.
QString debitCreditText(const OrderedJsonMap &row)
{
    return QStringLiteral(" 借 ") + Query::shownMoney(row, QStringLiteral("debit")) + QStringLiteral(" / 贷 ")
        + Query::shownMoney(row, QStringLiteral("credit"));
}

QString countHead(const QString &prefix, qsizetype count, const QString &unit)
{
    return prefix + QString::number(count) + unit;
}

} // namespace BookEntitiesImpl

namespace BookEntities {

// Lists the period totals of subjects. A code, given or found by keyword, selects that subject and
// everything below it; without one the list is narrowed by keyword, level and movement.
QCoro::Task<AgentStepLocalResult> generalLedger(const LocalAgentLedgerQuery &query, LedgerQueryRequest request)
{
    using namespace BookEntitiesImpl;
    QString classId = Query::textFilter(request.filters, QStringLiteral("class_id"));
    const QString keyword = Query::firstTextFilter(request.filters, {QStringLiteral("keyword"), QStringLiteral("class_name")});
    // The default keeps an open question to the two upper levels. It has no effect once a code is
    // known.
    const qint64 levelMax = Query::intFilter(request.filters, QStringLiteral("level_max")).value_or(2);
    // A keyword that matches the chart is replaced by its code, so its sub-accounts are listed
    // even if their names differ. If nothing matches, classId stays empty and the keyword is
    // tested against each row below.
    if (classId.isEmpty() && !keyword.isEmpty())
        classId = co_await codeInChart(query, request.company.taxId, keyword);

    auto reading = query.ledger().generalLedgerSheet(onePeriod(request.period), request.company.taxId);
    const std::vector<GeneralLedgerRow> source = co_await reading;
    std::vector<OrderedJsonMap> rows;
    QStringList listed;
    QStringList lines;
    for (const GeneralLedgerRow &row : source) {
        if (qsizetype(rows.size()) >= request.limit)
            break;
        // The sheet also holds rows of other kinds; only the period totals belong in this answer.
        if (row.kind != GeneralLedgerRowKind::periodTotal)
            continue;
        // A prefix test: 1002 also lets 100201 through.
        if (!classId.isEmpty() && !row.classId.startsWith(classId))
            continue;
        if (classId.isEmpty()) {
            if (!keyword.isEmpty() && !row.className.contains(keyword) && !row.classId.contains(keyword))
                continue;
            // Only the movement counts here, so a subject that has a balance but no debit or
            // credit in the period is left out. A subject asked for by code skips this test and is
            // shown even when idle.
            if (row.effectiveLevel() > levelMax || (std::fabs(row.debit) < cent && std::fabs(row.credit) < cent))
                continue;
        }
        // Each code appears once, and the first row that passes the tests is the one kept.
        if (listed.contains(row.classId))
            continue;
        listed << row.classId;
        // The line is composed from the picked row before that row is moved into the list.
        OrderedJsonMap picked = Query::pick(request.fields, generalLedgerRow(row, request.period), generalLedgerDefaults);
        lines << Query::shown(picked, QStringLiteral("class_id")) + QLatin1Char(' ') + Query::shown(picked, QStringLiteral("class_name"))
                + debitCreditText(picked) + QStringLiteral(" → ") + Query::shown(picked, QStringLiteral("balance_label"));
        rows.push_back(std::move(picked));
    }
    const QString pz = AgentAnswerText::periodZh(request.period);
    if (rows.empty())
        co_return query.emptyAnswer(QStringLiteral("general_ledger"), pz + QStringLiteral("还没有匹配的总账本期合计。"));
    const QString head = countHead(pz + QStringLiteral("总账本期合计 "), qsizetype(rows.size()), QStringLiteral(" 条："));
    co_return Query::okList(QStringLiteral("general_ledger"), Query::listing(head, lines), std::move(rows));
}

// Shows one subject's entries with their running balance. The subject comes from class_id, else
// from the keyword, and the ledger is read only once a code is settled.
QCoro::Task<AgentStepLocalResult> detailLedger(const LocalAgentLedgerQuery &query, LedgerQueryRequest request)
{
    using namespace BookEntitiesImpl;
    // Refers into the coroutine's own copy of the request, so it stays valid across the awaits as
    // long as request is not moved away.
    const QString &taxId = request.company.taxId;
    QString code = Query::textFilter(request.filters, QStringLiteral("class_id"));
    const QString keyword = Query::firstTextFilter(request.filters, {QStringLiteral("keyword"), QStringLiteral("class_name")});
    // The chart is asked first and the subjects in use second. The second look-up costs another
    // read and runs only when the first finds nothing.
    if (code.isEmpty() && !keyword.isEmpty()) {
        code = co_await codeInChart(query, taxId, keyword);
        if (code.isEmpty())
            code = co_await codeInUse(query, taxId, keyword);
    }
    // Without a subject there is nothing to read, so the user is asked to name one. This is a
    // failure, not an empty result.
    if (code.isEmpty())
        co_return AgentStepLocalResult::failure(QStringLiteral("请说明要查的科目，例如「银行存款明细账」「1002 明细账」"));

    auto reading = query.ledger().detailLedger(code, onePeriod(request.period), taxId);
    const DetailLedgerRows source = co_await reading;
    std::vector<OrderedJsonMap> rows;
    QStringList lines;
    for (const DetailLedgerRow &row : source) {
        if (qsizetype(rows.size()) >= request.limit)
            break;
        // Totals and other kinds are skipped. The opening row counts toward the limit like an
        // entry.
        if (row.kind != DetailLedgerRowKind::opening && row.kind != DetailLedgerRowKind::entry)
            continue;
        OrderedJsonMap picked = Query::pick(request.fields, detailLedgerRow(row, code, request.period), detailLedgerDefaults);
        if (picked.value(QStringLiteral("kind")).toText() == QStringLiteral("期初")) {
            const OrderedJsonValue *label = picked.find(QStringLiteral("balance_label"));
            lines << QStringLiteral("期初 ") + (label ? label->toDisplayText() : QString());
        } else {
            lines << Query::shown(picked, QStringLiteral("date_record")) + QLatin1Char(' ') + Query::shown(picked, QStringLiteral("voucher_no"))
                    + QLatin1Char(' ') + Query::shown(picked, QStringLiteral("resume")) + debitCreditText(picked)
                    + QStringLiteral(" → ") + Query::shown(picked, QStringLiteral("balance_label"));
        }
        // Moved only now, after the line above has been written from it.
        rows.push_back(std::move(picked));
    }
    const QString pz = AgentAnswerText::periodZh(request.period);
    // Returning here also spares the title look-up, which is a read of its own.
    if (rows.empty()) {
        co_return query.emptyAnswer(QStringLiteral("detail_ledger"),
                                    pz + QStringLiteral("科目 ") + AgentAnswerText::echoed(code) + QStringLiteral(" 还没有明细账发生额。"));
    }
    // The heading shows the subject's name where one is known, else the code.
    const QString title = co_await detailTitle(query, taxId, code);
    const QString head = countHead(pz + QStringLiteral("「") + title + QStringLiteral("」明细账 "), qsizetype(rows.size()),
                                   QStringLiteral(" 行："));
    co_return Query::okList(QStringLiteral("detail_ledger"), Query::listing(head, lines), std::move(rows));
}

// Lists entries of a subject chart, with no amounts and no period. The filters all have to pass,
// and each is skipped when it was not given.
QCoro::Task<AgentStepLocalResult> subjectDict(const LocalAgentLedgerQuery &query, LedgerQueryRequest request)
{
    using namespace BookEntitiesImpl;
    const QString keyword = Query::textFilter(request.filters, QStringLiteral("keyword"));
    const QString prefix = Query::textFilter(request.filters, QStringLiteral("class_id_prefix"));
    const std::optional<qint64> levelMax = Query::intFilter(request.filters, QStringLiteral("level_max"));
    // Only the word base, in upper or lower case, selects the base chart, which is read without a
    // tax ID. Anything else, also a missing filter, means the company's own chart.
    const bool base = Query::textFilter(request.filters, QStringLiteral("source")).toLower() == QLatin1String("base");
    auto reading = base ? query.ledger().listLocalBaseSubjects() : query.ledger().listLocalCompanySubjects(request.company.taxId);
    const std::vector<SubjectItem> chart = co_await reading;

    std::vector<OrderedJsonMap> rows;
    QStringList lines;
    for (const SubjectItem &subject : chart) {
        if (qsizetype(rows.size()) >= request.limit)
            break;
        const QString displayName = subject.displayName();
        // Without level_max every level is listed; the ledger query's default of 2 does not apply
        // here.
        if ((!prefix.isEmpty() && !subject.classId.startsWith(prefix)) || (levelMax && subject.classLevel > *levelMax)
            || (!keyword.isEmpty() && !displayName.contains(keyword) && !subject.classId.contains(keyword)))
            continue;
        OrderedJsonMap picked = Query::pick(request.fields,
                                            {{"class_id", subject.classId},
                                             {"class_level", subject.classLevel},
                                             {"display_name", displayName},
                                             {"class_side", subject.classSide},
                                             {"class_type", subject.classType}},
                                            subjectDictDefaults);
        lines << Query::shown(picked, QStringLiteral("class_id")) + QLatin1Char(' ') + Query::shown(picked, QStringLiteral("display_name"));
        rows.push_back(std::move(picked));
    }
    if (rows.empty())
        co_return query.emptyAnswer(QStringLiteral("subject_dict"), QStringLiteral("本地还没有匹配的科目字典。"));
    const QString head = countHead(QStringLiteral("科目字典 "), qsizetype(rows.size()), QStringLiteral(" 条："));
    co_return Query::okList(QStringLiteral("subject_dict"), Query::listing(head, lines), std::move(rows));
}

// Lists the balances of the period's subjects. openingBalance calls this too and reads rows and
// hit_count from the answer, so those keys and the opening fields matter beyond this query.
QCoro::Task<AgentStepLocalResult> subjectBalance(const LocalAgentLedgerQuery &query, LedgerQueryRequest request)
{
    using namespace BookEntitiesImpl;
    const QString keyword = Query::firstTextFilter(request.filters, {QStringLiteral("keyword"), QStringLiteral("class_name")});
    const QString classId = Query::textFilter(request.filters, QStringLiteral("class_id"));
    const QString prefix = Query::textFilter(request.filters, QStringLiteral("class_id_prefix"));
    const std::optional<qint64> levelMax = Query::intFilter(request.filters, QStringLiteral("level_max"));
    // Idle subjects are hidden unless the request says otherwise.
    const bool nonZeroOnly = Query::boolFilter(request.filters, QStringLiteral("non_zero_only")).value_or(true);
    auto reading = query.ledger().subjectBalanceSheet(onePeriod(request.period), request.company.taxId);
    const std::vector<SubjectBalanceRow> source = co_await reading;

    std::vector<OrderedJsonMap> rows;
    QStringList lines;
    for (const SubjectBalanceRow &row : source) {
        if (qsizetype(rows.size()) >= request.limit)
            break;
        // Both class_id and class_id_prefix are prefix tests, and when both are given a row must
        // pass both. The keyword may match the name or the code.
        if ((!classId.isEmpty() && !row.classId.startsWith(classId)) || (!prefix.isEmpty() && !row.classId.startsWith(prefix))
            || (!keyword.isEmpty() && !row.name.contains(keyword) && !row.classId.contains(keyword))
            || (levelMax && row.effectiveLevel() > *levelMax))
            continue;
        // A row is idle when its net closing balance, its debits and its credits are all below
        // half a cent. A subject cleared during the month has movement and stays: 500 opening, 500
        // credited, 0 left.
        if (nonZeroOnly && std::fabs(row.closingDebit - row.closingCredit) < cent && std::fabs(row.periodDebit) < cent
            && std::fabs(row.periodCredit) < cent)
            continue;
        OrderedJsonMap picked = Query::pick(request.fields, subjectBalanceRow(row), subjectBalanceDefaults);
        lines << Query::shown(picked, QStringLiteral("class_name")) + QLatin1Char('(') + Query::shown(picked, QStringLiteral("class_id"))
                + QStringLiteral(") 余额 ") + Query::shownMoney(picked, QStringLiteral("ending_balance")) + QStringLiteral(" 元");
        rows.push_back(std::move(picked));
    }
    const QString pz = AgentAnswerText::periodZh(request.period);
    if (!rows.empty()) {
        const QString head = countHead(pz + QStringLiteral("科目余额 "), qsizetype(rows.size()), QStringLiteral(" 条："));
        co_return Query::okList(QStringLiteral("subject_balance"), Query::listing(head, lines), std::move(rows));
    }
    // A question about one subject deserves a plain reply that it has no balance, so it gets a
    // list answer without rows. The general empty answer is kept for queries that name no subject.
    if (!classId.isEmpty() || !keyword.isEmpty()) {
        co_return Query::okList(QStringLiteral("subject_balance"),
                                pz + QStringLiteral("「") + AgentAnswerText::echoed(keyword.isEmpty() ? classId : keyword) + QStringLiteral("」该科目没有余额。"),
                                {});
    }
    co_return query.emptyAnswer(QStringLiteral("subject_balance"), pz + QStringLiteral("还没有科目余额数据。"));
}

// Prefers the imported opening snapshot. Only when that read returns nothing are the opening
// columns of the period's balance sheet used, under the same entity name but with other field
// names.
QCoro::Task<AgentStepLocalResult> openingBalance(const LocalAgentLedgerQuery &query, LedgerQueryRequest request)
{
    using namespace BookEntitiesImpl;
    const QString keyword = Query::textFilter(request.filters, QStringLiteral("keyword"));
    const QString classId = Query::textFilter(request.filters, QStringLiteral("class_id"));
    // Either filter name sets the snapshot's period, and as_of_period is listed first.
    const QString asOf = Query::firstTextFilter(request.filters, {QStringLiteral("as_of_period"), QStringLiteral("period")});
    // Blank filters are passed as nullopt, to keep "not asked" apart from an empty text. The limit
    // goes into the read, so the loop below has none.
    auto reading = query.ledger().listOpeningBalanceSummaries(asOf.isEmpty() ? std::nullopt : std::optional<QString>(asOf),
                                                              classId.isEmpty() ? std::nullopt : std::optional<QString>(classId),
                                                              keyword, request.limit, request.company.taxId);
    const std::vector<QVariantMap> imported = co_await reading;

    std::vector<OrderedJsonMap> rows;
    QStringList lines;
    if (!imported.empty()) {
        for (const QVariantMap &source : imported) {
            OrderedJsonMap picked = Query::pick(request.fields,
                                                {{"class_id", source.value(QStringLiteral("class_id")).toString()},
                                                 {"class_name", source.value(QStringLiteral("class_name")).toString()},
                                                 {"debit", source.value(QStringLiteral("debit")).toDouble()},
                                                 {"credit", source.value(QStringLiteral("credit")).toDouble()},
                                                 {"as_of_period", source.value(QStringLiteral("as_of_period")).toString()}},
                                                openingSnapshotDefaults);
            // A snapshot row without a name is shown by its code, and the note on its period is
            // dropped when that is blank.
            const QString name = picked.value(QStringLiteral("class_name")).toText();
            const QString asOfPeriod = picked.value(QStringLiteral("as_of_period")).toText();
            lines << (name.isEmpty() ? Query::shown(picked, QStringLiteral("class_id")) : name) + debitCreditText(picked)
                    + (asOfPeriod.trimmed().isEmpty() ? QString() : QStringLiteral("（截至 ") + asOfPeriod + QStringLiteral("）"));
            rows.push_back(std::move(picked));
        }
        const QString head = countHead(QStringLiteral("期初余额快照 "), qsizetype(rows.size()), QStringLiteral(" 条："));
        co_return Query::okList(QStringLiteral("opening_balance"), Query::listing(head, lines), std::move(rows));
    }

    // A copy, because the request's period is still needed after the fallback has been moved into
    // the call.
    LedgerQueryRequest fallback = request;
    if (fallback.fields.isEmpty())
        fallback.fields = openingFallbackFields;
    // Overrides whatever the request said. The test in subjectBalance does not look at opening
    // amounts, so it must not decide which openings are shown.
    fallback.filters.insert(QStringLiteral("non_zero_only"), false);
    const AgentStepLocalResult balances = co_await subjectBalance(query, std::move(fallback));
    const QString pz = AgentAnswerText::periodZh(request.period);
    // An empty result is answered anew, so that it carries the opening_balance entity and wording
    // instead of those of subjectBalance.
    if (balances.summary.value(QStringLiteral("hit_count")).toInteger() == 0)
        co_return query.emptyAnswer(QStringLiteral("opening_balance"), pz + QStringLiteral("还没有期初余额数据。"));
    for (const OrderedJsonValue &value : balances.summary.value(QStringLiteral("rows")).toList()) {
        const OrderedJsonMap &row = value.toMap();
        lines << Query::shown(row, QStringLiteral("class_name")) + QStringLiteral(" 期初借 ") + Query::shownMoney(row, QStringLiteral("opening_debit"))
                + QStringLiteral(" / 贷 ") + Query::shownMoney(row, QStringLiteral("opening_credit"));
        rows.push_back(row);
    }
    const QString head = countHead(pz + QStringLiteral("期初余额 "), qsizetype(rows.size()), QStringLiteral(" 条："));
    co_return Query::okList(QStringLiteral("opening_balance"), Query::listing(head, lines), std::move(rows));
}

// Reads one of three monthly statements and turns its lines into rows. The balance sheet has its
// own branch because its rows hold two sides; the income and cash flow statements share a loop.
QCoro::Task<AgentStepLocalResult> reportLines(const LocalAgentLedgerQuery &query, LedgerQueryRequest request)
{
    using namespace BookEntitiesImpl;
    // An absent or null type means the income statement. A type that matches none of the names
    // tested below ends up there as well, through the last branch.
    const QJsonValue typeValue = request.filters.value(QStringLiteral("report_type"));
    const QString type = typeValue.isUndefined() || typeValue.isNull()
        ? QStringLiteral("income")
        : Query::textFilter(request.filters, QStringLiteral("report_type")).toLower();
    const QString keyword = Query::textFilter(request.filters, QStringLiteral("keyword"));
    const bool nonZeroOnly = Query::boolFilter(request.filters, QStringLiteral("non_zero_only")).value_or(false);
    const QString &taxId = request.company.taxId;
    std::vector<OrderedJsonMap> rows;

    if (type == QLatin1String("balance") || type == QLatin1String("balance_sheet") || type == QLatin1String("bs")) {
        auto building = query.ledger().buildBalanceSheet(request.period, ReportGranularity::month, taxId);
        const BalanceSheetReport sheet = co_await building;
        // One sheet row holds an asset and a liability side by side, and each becomes a row of its
        // own. The return inside skips just that side, so an asset can be listed while its
        // neighbour is filtered out.
        const auto addSide = [&](const QString &label, int lineNo, double ending, double opening) {
            // Sides with a blank label are fillers of the two-column layout and give no row.
            const QString name = label.trimmed();
            if (name.isEmpty() || (!keyword.isEmpty() && !label.contains(keyword))
                || (nonZeroOnly && std::fabs(ending) < cent && std::fabs(opening) < cent))
                return;
            rows.push_back(Query::pick(request.fields,
                                       {{"report_type", "balance"},
                                        {"name", name},
                                        {"row_no", lineNo},
                                        {"ending", roundedToCents(ending)},
                                        {"opening", roundedToCents(opening)}},
                                       balanceSheetDefaults));
        };
        for (const BalanceSheetRow &row : sheet.rows) {
            addSide(row.assetLabel, row.assetLineNo, row.assetEnding, row.assetOpening);
            addSide(row.liabilityLabel, row.liabilityLineNo, row.liabilityEnding, row.liabilityOpening);
            // The limit is tested per sheet row, after both sides have been handled.
            if (qsizetype(rows.size()) >= request.limit)
                break;
        }
    } else {
        // Three spellings are accepted, and the rows carry cash_flow whichever was used.
        const bool cashFlow = type == QLatin1String("cash_flow") || type == QLatin1String("cashflow") || type == QLatin1String("cf");
        std::vector<IncomeStatementLine> statement;
        if (cashFlow) {
            auto building = query.ledger().buildCashFlowStatement(request.period, ReportGranularity::month, taxId);
            statement = (co_await building).lines;
        } else {
            auto building = query.ledger().buildIncomeStatement(request.period, ReportGranularity::month, taxId);
            statement = (co_await building).lines;
        }
        for (const IncomeStatementLine &line : statement) {
            if (qsizetype(rows.size()) >= request.limit)
                break;
            // A line counts as zero only if the month and the year to date are both below half a
            // cent, so a line idle this month but used earlier stays.
            if ((!keyword.isEmpty() && !line.name.contains(keyword))
                || (nonZeroOnly && std::fabs(line.periodAmount) < cent && std::fabs(line.ytdAmount) < cent))
                continue;
            rows.push_back(Query::pick(request.fields, statementRow(cashFlow ? "cash_flow" : "income", line), statementDefaults));
        }
    }

    const QString pz = AgentAnswerText::periodZh(request.period);
    if (rows.empty())
        co_return query.emptyAnswer(QStringLiteral("report_line"), pz + QStringLiteral("报表里还没有相关数据。"));
    QStringList lines;
    for (const OrderedJsonMap &row : rows) {
        const QString name = Query::shown(row, QStringLiteral("name"));
        // Only balance sheet rows are built with this key, so it tells their layout from that of
        // the other two statements.
        if (row.contains(QStringLiteral("ending")))
            lines << name + QStringLiteral(" 期末 ") + Query::shownMoney(row, QStringLiteral("ending"));
        else
            lines << name + QStringLiteral(" 本期 ") + Query::shownMoney(row, QStringLiteral("period_amount")) + QStringLiteral(" / 累计 ")
                    + Query::shownMoney(row, QStringLiteral("ytd_amount"));
    }
    const QString head = countHead(pz + QStringLiteral("报表行 "), qsizetype(rows.size()), QStringLiteral(" 条："));
    co_return Query::okList(QStringLiteral("report_line"), Query::listing(head, lines), std::move(rows));
}

} // namespace BookEntities
