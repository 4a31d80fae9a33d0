/*
 * Answers questions about client companies from the local ledger's summaries: a list, a count or a
 * grouping of them, the profile of the current one, and their bookkeeping status in a period. Each
 * entry point is a coroutine that turns the request's filters into a ledger filter, awaits the
 * rows, reduces them to named keys, lets Query::pick choose the columns, and builds a Chinese
 * message beside the structured rows. The profile question hands over to the company list when its
 * filters describe a set of companies. Nothing is kept between calls, but each coroutine holds the
 * query object by reference, so that object has to outlive the awaited task.
 */
#include "agent/queries/company_entities.h"

#include "agent/queries/local_agent_ledger_query.h"
#include "local/companies/company_status_summaries.h"
#include "local/companies/company_summaries.h"
#include "local/local_ledger.h"
#include "util/agent_answer_text.h"

#include <algorithm>

namespace CompanyEntitiesImpl {

using Query = LocalAgentLedgerQuery;

// The most companies a count or a group reads.
constexpr int companyCap = 200;

// Passed to Query::pick with the requested fields. Each key here has to be one that summaryRow
// sets, and companyLine reads the picked row, so a column dropped here can also drop out of the
// text line.
const QStringList companiesDefaults = {"company_name", "tax_id", "tax_type", "accounting_standard", "company_industry",
                                       "company_person", "enable_period", "is_zero_package"};
// The same eight keys as companiesDefaults in another order. They have to match the keys of the
// map built in companyInfo, since that map, and not summaryRow, is what gets picked from.
const QStringList companyDefaults = {"company_name", "tax_id", "tax_type", "company_person", "company_industry",
                                     "accounting_standard", "enable_period", "is_zero_package"};
// A subset of what statusRow sets. The text line in companyStatus reads the name, the closed flag
// and the three counts back from the picked row, so those belong in this list.
const QStringList statusDefaults = {"company_name", "tax_id", "period", "closed", "unaudited_count",
                                    "pending_posting_count", "voucher_count", "tax_type"};
// Keys copied as text. Adding a key here lets that column reach both the company rows and the
// status rows, because statusRow starts from summaryRow.
const char *const summaryTexts[] = {"company_name", "tax_id", "tax_type", "company_person", "company_industry",
                                    "accounting_standard", "enable_period"};
// Keys copied as booleans. The two has_legal flags say only whether a value exists and stand
// outside the default columns above.
const char *const summaryFlags[] = {"is_zero_package", "has_legal_id", "has_legal_mobile"};

// Only the named keys of a summary map go into an answer.
OrderedJsonMap summaryRow(const QVariantMap &summary)
{
    // A key missing from the summary is still set, as an empty string or as false, so every row
    // has the same ten keys in the same order.
    OrderedJsonMap row;
    for (const char *key : summaryTexts)
        row.set(QLatin1String(key), summary.value(QLatin1String(key)).toString());
    for (const char *key : summaryFlags)
        row.set(QLatin1String(key), summary.value(QLatin1String(key)).toBool());
    return row;
}

// Extends the company columns with the period's closing state and workload. The map is read by
// name, so other keys the ledger returns don't pass through; an absent count becomes 0 and an
// absent flag false.
OrderedJsonMap statusRow(const QVariantMap &status)
{
    OrderedJsonMap row = summaryRow(status);
    row.set(QStringLiteral("period"), status.value(QStringLiteral("period")).toString());
    row.set(QStringLiteral("closed"), status.value(QStringLiteral("closed")).toBool());
    row.set(QStringLiteral("closed_at"), status.value(QStringLiteral("closed_at")).toString());
    for (const char *key : {"unaudited_count", "pending_posting_count", "voucher_count"})
        row.set(QLatin1String(key), status.value(QLatin1String(key)).toLongLong());
    row.set(QStringLiteral("has_unaudited"), status.value(QStringLiteral("has_unaudited")).toBool());
    row.set(QStringLiteral("has_pending_posting"), status.value(QStringLiteral("has_pending_posting")).toBool());
    return row;
}

// Turns "no text given" into an unset optional, so that a blank filter isn't handed on as a
// condition to match the empty string. Callers can then dereference a set value knowing it has
// text.
std::optional<QString> noneWhenEmpty(const QString &text)
{
    return text.isEmpty() ? std::nullopt : std::optional<QString>(text);
}

// A flag that is absent counts as false, which suits the missing_ switches: they restrict the
// result only when asked for. Filters where false is itself a condition use Query::boolFilter
// directly and keep the third state.
bool isTrue(const QJsonObject &filters, const char *key)
{
    return Query::boolFilter(filters, QLatin1String(key)).value_or(false);
}

// Maps the request's JSON filters to the ledger's filter, accepting a second key name for several
// of them. The designated initializers have to follow the declaration order of
// CompanySummaryFilter, so a new field goes in at its declared place, not at the end.
CompanySummaryFilter companySummaryFilter(const QJsonObject &filters, int limit)
{
    // The second key is read only when the first gives no value, not when it gives false. With
    // is_zero_package false and is_zero true, zero stays false and isZero becomes 0; with neither
    // key, isZero stays unset and doesn't restrict the list.
    std::optional<bool> zero = Query::boolFilter(filters, QStringLiteral("is_zero_package"));
    if (!zero)
        zero = Query::boolFilter(filters, QStringLiteral("is_zero"));
    return {.accountingStandard = Query::firstTextFilter(filters, {QStringLiteral("accounting_standard"), QStringLiteral("standard")}),
            .companyIndustry = Query::firstTextFilter(filters, {QStringLiteral("company_industry"), QStringLiteral("industry")}),
            .keyword = Query::textFilter(filters, QStringLiteral("keyword")),
            .limit = limit,
            .taxType = Query::firstTextFilter(filters, {QStringLiteral("tax_type"), QStringLiteral("taxpayer_type")}),
            .taxId = noneWhenEmpty(Query::textFilter(filters, QStringLiteral("tax_id"))),
            .companyPerson = noneWhenEmpty(Query::firstTextFilter(filters, {QStringLiteral("company_person"), QStringLiteral("legal_person")})),
            .enablePeriod = noneWhenEmpty(Query::textFilter(filters, QStringLiteral("enable_period"))),
            .isZero = zero ? std::optional<qint64>(*zero ? 1 : 0) : std::nullopt,
            .missingTaxType = isTrue(filters, "missing_tax_type"),
            .missingIndustry = isTrue(filters, "missing_industry"),
            .missingStandard = isTrue(filters, "missing_standard"),
            .missingPerson = isTrue(filters, "missing_person")};
}

// Builds the sentence for a count by appending one bracketed note per condition. For example, a
// count of 3 with only missingIndustry set gives "本地共 3 家匹配企业（行业未填）。".
QString countMessage(const CompanySummaryFilter &filter, qsizetype count)
{
    QString message = QStringLiteral("本地共 ") + QString::number(count) + QStringLiteral(" 家匹配企业");
    if (!filter.taxType.isEmpty())
        message += QStringLiteral("（纳税人类型含「") + AgentAnswerText::echoed(filter.taxType) + QStringLiteral("」）");
    if (!filter.accountingStandard.isEmpty())
        message += QStringLiteral("（准则含「") + AgentAnswerText::echoed(filter.accountingStandard) + QStringLiteral("」）");
    if (!filter.companyIndustry.isEmpty())
        message += QStringLiteral("（行业含「") + AgentAnswerText::echoed(filter.companyIndustry) + QStringLiteral("」）");
    // This field is an optional, so it is tested for being set and not for being empty;
    // companySummaryFilter leaves it unset for blank text.
    if (filter.enablePeriod)
        message += QStringLiteral("（启用属期含「") + AgentAnswerText::echoed(*filter.enablePeriod) + QStringLiteral("」）");
    if (filter.missingTaxType)
        message += QStringLiteral("（纳税人类型未填）");
    if (filter.missingIndustry)
        message += QStringLiteral("（行业未填）");
    if (filter.missingStandard)
        message += QStringLiteral("（准则未填）");
    return message + QStringLiteral("。");
}

// Collects the conditions named in the heading of a list. The result is empty when none of these
// filters is set, and the caller then leaves out the brackets altogether.
QStringList listingConditions(const CompanySummaryFilter &filter)
{
    QStringList conditions;
    if (!filter.taxType.isEmpty())
        conditions << QStringLiteral("纳税人类型=") + filter.taxType;
    if (!filter.accountingStandard.isEmpty())
        conditions << QStringLiteral("准则=") + filter.accountingStandard;
    if (!filter.companyIndustry.isEmpty())
        conditions << QStringLiteral("行业=") + filter.companyIndustry;
    if (filter.enablePeriod)
        conditions << QStringLiteral("启用属期=") + *filter.enablePeriod;
    if (filter.missingTaxType)
        conditions << QStringLiteral("纳税人类型未填");
    if (filter.missingIndustry)
        conditions << QStringLiteral("行业未填");
    if (filter.missingStandard)
        conditions << QStringLiteral("准则未填");
    if (filter.missingPerson)
        conditions << QStringLiteral("法人未填");
    if (!filter.keyword.isEmpty())
        conditions << QStringLiteral("关键词=") + filter.keyword;
    return conditions;
}

// Formats one picked row as a line joined by "｜". Name and tax number have a fixed place at the
// front; the later parts are added only if the row holds them, so the line shortens when fewer
// fields were picked.
QString companyLine(const OrderedJsonMap &row)
{
    QStringList parts{Query::shown(row, QStringLiteral("company_name")), QStringLiteral("税号 ") + Query::shown(row, QStringLiteral("tax_id"))};
    // Gives an empty string for a key that is absent, null or blank, which the loop below takes as
    // "skip this part". The trimming serves only the test; the text comes back as stored.
    const auto filled = [&](const char *key) {
        const OrderedJsonValue *value = row.find(QLatin1String(key));
        return value && !value->isNull() && !value->toDisplayText().trimmed().isEmpty() ? value->toDisplayText() : QString();
    };
    // The first element is spelled std::pair so the list's element type can be deduced; the other
    // braces then convert to it. The prefixes hold Chinese text and need fromUtf8, while the keys
    // are plain ASCII and fit QLatin1String.
    for (const auto &[key, prefix] : {std::pair{"tax_type", ""}, {"accounting_standard", ""}, {"company_industry", "行业 "},
                                      {"enable_period", "启用 "}}) {
        if (const QString text = filled(key); !text.isEmpty())
            parts << QString::fromUtf8(prefix) + text;
    }
    if (row.value(QStringLiteral("is_zero_package")).toBool())
        parts << QStringLiteral("零申报套餐");
    return parts.join(QStringLiteral("｜"));
}

// Which summary column to group on, and the Chinese name for it used in the heading.
struct CompanyGrouping {
    QString key;
    QString label;
};

// Recognises a grouping request and picks its column; an empty result means the aggregation is
// something else, such as "count". The column is found by substring, so
// "group_by_company_industry" and "by_industry" both select the industry.
std::optional<CompanyGrouping> groupingOf(const QString &agg)
{
    if (!agg.startsWith(QLatin1String("group_by_")) && agg != QLatin1String("by_tax_type") && agg != QLatin1String("by_standard")
        && agg != QLatin1String("by_industry"))
        return std::nullopt;
    if (agg.contains(QLatin1String("industry")))
        return CompanyGrouping{QStringLiteral("company_industry"), QStringLiteral("行业")};
    if (agg.contains(QLatin1String("standard")))
        return CompanyGrouping{QStringLiteral("accounting_standard"), QStringLiteral("会计准则")};
    // Also the fallback: any other name starting with "group_by_" groups by taxpayer type.
    return CompanyGrouping{QStringLiteral("tax_type"), QStringLiteral("纳税人类型")};
}

// Counts the companies per distinct value of the grouping column. The number in the heading is
// that of the companies read, which equals the sum of the group counts because each company falls
// into exactly one group.
AgentStepLocalResult groupedAnswer(const LocalAgentLedgerQuery &query, const CompanyGrouping &grouping,
                                   const std::vector<QVariantMap> &source, const QString &agg)
{
    if (source.empty())
        return query.emptyAnswer(QStringLiteral("companies"), QStringLiteral("本地还没有可分组的客户企业。"), {.agg = agg});
    std::vector<std::pair<QString, qint64>> groups;
    for (const QVariantMap &company : source) {
        // Values are trimmed before comparing, so spaces around a value don't split a group, and
        // blank values are gathered under a visible label instead of an empty one.
        QString value = company.value(grouping.key).toString().trimmed();
        if (value.isEmpty())
            value = QStringLiteral("（未填）");
        // A linear search keeps the groups in order of first appearance, which the sort below
        // relies on for ties. The number of companies is bounded by companyCap in the request, so
        // the scan stays short.
        const auto found = std::find_if(groups.begin(), groups.end(), [&](const auto &group) { return group.first == value; });
        if (found == groups.end())
            groups.emplace_back(value, 1);
        else
            ++found->second;
    }
    // Largest group first; the stable sort leaves equal counts in first-seen order. Values A, B, B
    // and a blank give A 1, B 2, （未填） 1 before the sort and B 2, A 1, （未填） 1 after it.
    std::stable_sort(groups.begin(), groups.end(), [](const auto &a, const auto &b) { return a.second > b.second; });
    std::vector<OrderedJsonMap> rows;
    QStringList lines;
    for (const auto &[value, count] : groups) {
        rows.push_back({{grouping.key, value}, {"count", count}});
        lines << value + QStringLiteral(" × ") + QString::number(count);
    }
    const QString head = QStringLiteral("按") + grouping.label + QStringLiteral("分组（共 ") + QString::number(source.size())
        + QStringLiteral(" 家）：");
    return Query::okList(QStringLiteral("companies"), Query::listing(head, lines), std::move(rows), {.agg = agg});
}

} // namespace CompanyEntitiesImpl

namespace CompanyEntities {

// Reads the matching companies once and answers in one of three shapes. Grouping and counting
// exclude each other, as groupingOf doesn't accept "count"; an aggregation that is neither falls
// through to the plain list.
QCoro::Task<AgentStepLocalResult> companies(const LocalAgentLedgerQuery &query, LedgerQueryRequest request)
{
    using namespace CompanyEntitiesImpl;
    const std::optional<CompanyGrouping> grouping = groupingOf(request.agg);
    const bool counting = request.agg == QLatin1String("count");
    // A list needs only as many rows as will be shown, but a count or grouping is computed from
    // the rows themselves and so asks for up to companyCap, whatever limit the request carries.
    const CompanySummaryFilter filter = companySummaryFilter(request.filters, counting || grouping ? companyCap : request.limit);
    // The filter and the task are both named locals, so they live in the coroutine frame until the
    // await has finished.
    auto reading = query.ledger().listCompanySummaries(filter);
    const std::vector<QVariantMap> source = co_await reading;

    if (grouping)
        co_return groupedAnswer(query, *grouping, source, request.agg);
    if (counting) {
        if (source.empty())
            co_return query.emptyAnswer(QStringLiteral("companies"), QStringLiteral("本地还没有匹配的客户企业。"), {.agg = request.agg});
        // One row with the number and the three text filters it was taken under; a filter that
        // wasn't used appears as an empty string.
        std::vector<OrderedJsonMap> rows{{{"count", qint64(source.size())},
                                          {"tax_type", filter.taxType},
                                          {"accounting_standard", filter.accountingStandard},
                                          {"company_industry", filter.companyIndustry}}};
        co_return Query::okList(QStringLiteral("companies"), countMessage(filter, qsizetype(source.size())), std::move(rows),
                                {.agg = request.agg});
    }

    std::vector<OrderedJsonMap> rows;
    QStringList lines;
    for (const QVariantMap &company : source) {
        // Enforces the request's limit on the answer itself, whatever number of rows was read.
        // With a limit of 0 the loop stops at once and the empty answer follows.
        if (qsizetype(rows.size()) >= request.limit)
            break;
        OrderedJsonMap row = Query::pick(request.fields, summaryRow(company), companiesDefaults);
        // The line has to be made before the row is moved into the result, and from the picked
        // row, so text and data show the same columns.
        lines << companyLine(row);
        rows.push_back(std::move(row));
    }
    if (rows.empty())
        co_return query.emptyAnswer(QStringLiteral("companies"), QStringLiteral("本地还没有匹配的客户企业。"));
    // The heading takes its number from rows, so it is built before rows is moved into the answer.
    const QStringList conditions = listingConditions(filter);
    const QString head = QStringLiteral("客户企业 ") + QString::number(rows.size()) + QStringLiteral(" 家")
        + (conditions.isEmpty() ? QString() : QStringLiteral("（") + conditions.join(QStringLiteral("，")) + QStringLiteral("）"))
        + QStringLiteral("：");
    co_return Query::okList(QStringLiteral("companies"), Query::listing(head, lines), std::move(rows));
}

// Describes the request's current company, filling gaps from its stored summary. The company
// carried by the request takes precedence over the stored one.
QCoro::Task<AgentStepLocalResult> companyInfo(const LocalAgentLedgerQuery &query, LedgerQueryRequest request)
{
    using namespace CompanyEntitiesImpl;
    static const char *const listKeys[] = {"tax_type", "accounting_standard", "company_industry", "scope"};
    // A text value for one of these keys describes a set of companies and not the current one, so
    // the request goes on to companies unchanged, with its filters, fields and aggregation.
    const bool asksForList = std::any_of(std::begin(listKeys), std::end(listKeys), [&](const char *key) {
        return !Query::textFilter(request.filters, QLatin1String(key)).isEmpty();
    });
    if (asksForList || isTrue(request.filters, "list"))
        co_return co_await companies(query, std::move(request));

    // The summary holds the local row's columns without its secrets: only the flags of the ID
    // number and the mobile leave this function.
    const CompanyItem &current = request.company;
    // Looks up the stored row by the current company's tax number; one row is enough. When nothing
    // matches, stored is an empty map and the lookups below yield empty text or false.
    CompanySummaryFilter own{.limit = 1, .taxId = current.taxId};
    auto reading = query.ledger().listCompanySummaries(own);
    const std::vector<QVariantMap> local = co_await reading;
    const QVariantMap stored = local.empty() ? QVariantMap() : local.front();
    // Prefers the request's value and falls back to the stored column. With an empty tax type in
    // the request and "小规模" stored, the answer says "小规模"; a non-empty request value wins even if
    // the stored one differs.
    const auto text = [&](const QString &value, const char *column) {
        return value.isEmpty() ? stored.value(QLatin1String(column)).toString() : value;
    };
    // Reduces a private value to whether it exists: true if the request carries it, otherwise the
    // stored flag. The value itself isn't copied into the answer.
    const auto has = [&](const QString &value, const char *flag) {
        return value.trimmed().isEmpty() ? stored.value(QLatin1String(flag)).toBool() : true;
    };
    const OrderedJsonMap whole{{"company_name", current.companyName},
                               {"tax_id", current.taxId},
                               {"tax_type", text(current.taxType, "tax_type")},
                               {"company_person", text(current.companyPerson, "company_person")},
                               {"company_industry", text(current.companyIndustry, "company_industry")},
                               {"accounting_standard", text(current.accountingStandard, "accounting_standard")},
                               {"enable_period", text(current.enablePeriod, "enable_period")},
                               {"is_zero_package", current.isZero == 1},
                               {"has_legal_id", has(current.legalIdNo, "has_legal_id")},
                               {"has_legal_mobile", has(current.legalMobile, "has_legal_mobile")}};
    // Either a name or a tax number is enough to identify a company; only when both are blank is
    // there nothing to describe.
    if (current.companyName.trimmed().isEmpty() && current.taxId.trimmed().isEmpty())
        co_return query.emptyAnswer(QStringLiteral("company"), QStringLiteral("还没有当前企业信息。"));

    OrderedJsonMap row = Query::pick(request.fields, whole, companyDefaults);
    QStringList items;
    // The sentence is built from the picked row, so fields left out by the request, and blank
    // ones, don't show up as empty labels.
    for (const auto &[key, label] : {std::pair{"company_name", "名称 "}, {"tax_id", "税号 "}, {"tax_type", "纳税人类型 "},
                                     {"company_industry", "行业 "}, {"accounting_standard", "会计准则 "}, {"enable_period", "启用属期 "}}) {
        const OrderedJsonValue *value = row.find(QLatin1String(key));
        if (value && !value->isNull() && !value->toDisplayText().trimmed().isEmpty())
            items << QString::fromUtf8(label) + value->toDisplayText();
    }
    if (row.value(QStringLiteral("is_zero_package")).toBool())
        items << QStringLiteral("套餐 零申报");
    const QString message = QStringLiteral("当前企业：") + items.join(QStringLiteral("；")) + QStringLiteral("。");
    co_return Query::okList(QStringLiteral("company"), message, {std::move(row)});
}

// Reports closing state and open work per company for one period, as a count or a list. Other
// aggregations, including the groupings that companies understands, produce the list here.
QCoro::Task<AgentStepLocalResult> companyStatus(const LocalAgentLedgerQuery &query, LedgerQueryRequest request)
{
    using namespace CompanyEntitiesImpl;
    const QJsonObject &filters = request.filters;
    // A period among the filters replaces the request's own. This has to come before the filter is
    // built, because the ledger query, the wording and the count row all read request.period
    // afterwards.
    if (const QString period = Query::textFilter(filters, QStringLiteral("period")); !period.isEmpty())
        request.period = period;
    const bool counting = request.agg == QLatin1String("count");
    // The three flags stay optional so that "not asked" differs from false: closed set to false
    // selects companies not yet closed, while an unset one leaves both kinds in.
    const CompanyStatusFilter filter{
        .accountingStandard = Query::textFilter(filters, QStringLiteral("accounting_standard")),
        .closed = Query::boolFilter(filters, QStringLiteral("closed")),
        .companyIndustry = Query::firstTextFilter(filters, {QStringLiteral("company_industry"), QStringLiteral("industry")}),
        .hasPendingPosting = Query::boolFilter(filters, QStringLiteral("has_pending_posting")),
        .hasUnaudited = Query::boolFilter(filters, QStringLiteral("has_unaudited")),
        .keyword = Query::textFilter(filters, QStringLiteral("keyword")),
        .limit = counting ? companyCap : request.limit,
        .period = request.period,
        .taxType = Query::textFilter(filters, QStringLiteral("tax_type")),
    };
    auto reading = query.ledger().listCompanyStatusSummaries(filter);
    const std::vector<QVariantMap> source = co_await reading;
    const QString pz = AgentAnswerText::periodZh(request.period);
    // Shared by the count and the list, so both name the same period when nothing matches.
    const QString emptyHint = pz + QStringLiteral("还没有匹配的企业状态。");

    if (counting) {
        if (source.empty())
            co_return query.emptyAnswer(QStringLiteral("company_status"), emptyHint, {.agg = request.agg});
        QString message = pz + QStringLiteral("匹配企业 ") + QString::number(source.size()) + QStringLiteral(" 家");
        // The flag needs two tests: the first asks whether the filter was given, the second which
        // state it asked for. The other two flags are worded only when they are true.
        if (filter.closed)
            message += *filter.closed ? QStringLiteral("（已结账）") : QStringLiteral("（尚未结账）");
        if (filter.hasUnaudited.value_or(false))
            message += QStringLiteral("（有待审核）");
        if (filter.hasPendingPosting.value_or(false))
            message += QStringLiteral("（有待分录）");
        std::vector<OrderedJsonMap> rows{{{"count", qint64(source.size())}, {"period", request.period}}};
        co_return Query::okList(QStringLiteral("company_status"), message + QStringLiteral("。"), std::move(rows), {.agg = request.agg});
    }

    std::vector<OrderedJsonMap> rows;
    QStringList lines;
    for (const QVariantMap &status : source) {
        if (qsizetype(rows.size()) >= request.limit)
            break;
        // The full status row is built first and then narrowed, and the text line reads from the
        // narrowed row before it is moved away.
        OrderedJsonMap row = Query::pick(request.fields, statusRow(status), statusDefaults);
        lines << Query::shown(row, QStringLiteral("company_name")) + QStringLiteral("｜")
                + (row.value(QStringLiteral("closed")).toBool() ? QStringLiteral("已结账") : QStringLiteral("未结账"))
                + QStringLiteral("｜凭证 ") + Query::shown(row, QStringLiteral("voucher_count")) + QStringLiteral("｜待审 ")
                + Query::shown(row, QStringLiteral("unaudited_count")) + QStringLiteral("｜待分录 ")
                + Query::shown(row, QStringLiteral("pending_posting_count"));
        rows.push_back(std::move(row));
    }
    if (rows.empty())
        co_return query.emptyAnswer(QStringLiteral("company_status"), emptyHint);
    // Names in the heading the conditions that narrowed the list; with none collected, the
    // brackets are left out.
    QStringList conditions;
    if (filter.closed)
        conditions << (*filter.closed ? QStringLiteral("已结账") : QStringLiteral("未结账"));
    if (filter.hasUnaudited.value_or(false))
        conditions << QStringLiteral("有待审核");
    if (filter.hasPendingPosting.value_or(false))
        conditions << QStringLiteral("有待分录");
    if (!filter.taxType.isEmpty())
        conditions << QStringLiteral("纳税人=") + filter.taxType;
    const QString head = pz + QStringLiteral("企业状态 ") + QString::number(rows.size()) + QStringLiteral(" 家")
        + (conditions.isEmpty() ? QString() : QStringLiteral("（") + conditions.join(QStringLiteral("，")) + QStringLiteral("）"))
        + QStringLiteral("：");
    co_return Query::okList(QStringLiteral("company_status"), Query::listing(head, lines), std::move(rows));
}

} // namespace CompanyEntities
