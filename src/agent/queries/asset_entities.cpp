/*
 * Answers three kinds of ledger query: fixed assets, depreciation records and the persons of a tax
 * roster. Each coroutine reads its filters, awaits one ledger read, tests the records in memory
 * and returns either an empty answer or a heading with its rows. fixedAssets and employees feed a
 * LedgerRecordScan, which keeps the count, the sum and the rows, and finish through
 * assetScanAnswer. assetDepreciations keeps its own list, stops at the request's limit and gives
 * no sum.
 */
#include "agent/queries/asset_entities.h"

#include "agent/queries/local_agent_ledger_query.h"
#include "agent/queries/record_scan.h"
#include "local/assets/fixed_asset_register.h"
#include "local/local_ledger.h"
#include "models/fixed_asset.h"
#include "models/iit_employee_row.h"
#include "models/roster_placeholder.h"
#include "util/agent_answer_text.h"
#include "util/amount.h"

#include <algorithm>

namespace AssetEntitiesImpl {

using Query = LocalAgentLedgerQuery;

// Each list names keys built by the matching row function below, so a key renamed there must be
// renamed here as well.
const QStringList fixedAssetDefaults = {"asset_no", "name", "original_value", "net_value", "status_label"};
const QStringList depreciationDefaults = {"period", "asset_no", "asset_name", "amount", "category_label", "has_voucher"};
const QStringList employeeDefaults = {"xm", "sfgy", "sre", "has_id"};

// The caller passes the net value in, so the row shows the same rounded figure that went into the
// sum.
OrderedJsonMap fixedAssetRow(const LocalFixedAsset &asset, double netValue)
{
    return {{"asset_no", asset.assetNo},
            {"name", asset.name},
            {"category_label", asset.categoryLabel},
            {"original_value", roundedToCents(asset.originalValue)},
            {"useful_years", asset.usefulYears},
            {"start_use_date", asset.startUseDate},
            {"accumulated_depreciation", roundedToCents(asset.accumulatedDepreciation)},
            {"net_value", netValue},
            {"status", asset.status},
            {"status_label", FixedAssets::statusLabel(asset.status)}};
}

OrderedJsonMap depreciationRow(const QVariantMap &record)
{
    // A record without a voucher gives null and not 0, which could be taken for an ID.
    const QVariant voucherId = record.value(QStringLiteral("voucher_id"));
    return {{"period", record.value(QStringLiteral("period")).toString()},
            {"amount", record.value(QStringLiteral("amount")).toDouble()},
            {"voucher_id", voucherId.isNull() || !voucherId.isValid() ? OrderedJsonValue() : OrderedJsonValue(voucherId.toLongLong())},
            {"has_voucher", record.value(QStringLiteral("has_voucher")).toBool()},
            {"asset_no", record.value(QStringLiteral("asset_no")).toString()},
            {"asset_name", record.value(QStringLiteral("asset_name")).toString()},
            {"category_label", record.value(QStringLiteral("category_label")).toString()},
            {"created_at", record.value(QStringLiteral("created_at")).toString()}};
}

// A placeholder stands for a missing number.
bool employeeHasId(const IitEmployeeRow &person)
{
    return !RosterPlaceholder::knownIdNumber(person.zzhm).isEmpty();
}

// Only a yes/no flag stands for the ID number; the phone is not answered at all.
OrderedJsonMap employeeRow(const IitEmployeeRow &person)
{
    // For insurance_total the four parts are added first and rounded once, so rounding differences
    // do not pile up.
    return {{"xm", person.xm},
            {"role", person.role},
            {"sfgy", person.sfgy},
            {"sre", roundedToCents(person.sre)},
            {"insurance_total", roundedToCents(person.jbylaobxf + person.jbylbxf + person.sybxf + person.zfgjj)},
            {"has_id", employeeHasId(person)}};
}

// A scan's answer: for a count or sum the head and how many rows it lists, else the head and one
// line per listed row; the sum goes along either way.
template <class Line>
AgentStepLocalResult assetScanAnswer(LedgerRecordScan &scan, const LedgerQueryRequest &request, const QString &entity,
                                     const QString &head, const QString &unit, Line line)
{
    // The sum and the texts are read from the scan before takeRows hands its rows over; keep that
    // order.
    const LedgerQueryExtras extras{.agg = request.agg, .sum = scan.sum()};
    if (scan.aggregating()) {
        const QString message = head + scan.capped(unit) + QStringLiteral("。");
        return Query::okList(entity, message, scan.takeRows(), extras);
    }
    // The lines get a statement of their own because C++ does not fix the order of call arguments:
    // inside the call, takeRows could run first.
    const QStringList lines = scan.lines(line);
    return Query::okList(entity, Query::listing(head + QStringLiteral("："), lines), scan.takeRows(), extras);
}

} // namespace AssetEntitiesImpl

namespace AssetEntities {

// The request comes by value, so the coroutine keeps its own copy while it is suspended. The query
// is only a reference and must stay alive until the task has finished.
QCoro::Task<AgentStepLocalResult> fixedAssets(const LocalAgentLedgerQuery &query, LedgerQueryRequest request)
{
    using namespace AssetEntitiesImpl;
    const QString keyword = Query::textFilter(request.filters, QStringLiteral("keyword"));
    const QString status = Query::textFilter(request.filters, QStringLiteral("status"));
    // Disposed assets are not read at all when another status is asked for.
    const bool includeDisposed = status.isEmpty() || status == FixedAssets::statusDisposed;
    auto reading = query.ledger().listFixedAssets(FixedAssetQuery{.taxId = request.company.taxId, .includeDisposed = includeDisposed});
    const std::vector<LocalFixedAsset> source = co_await reading;

    LedgerRecordScan scan(request, fixedAssetDefaults);
    // A sum or count has to cover every match, so the scan decides when to stop and the loop does
    // not compare with request.limit itself.
    for (const LocalFixedAsset &asset : source) {
        if (!scan.goesOn())
            break;
        // The status must match exactly, while the keyword may appear in the name, the asset
        // number or the category.
        if ((!status.isEmpty() && asset.status != status)
            || (!keyword.isEmpty() && !asset.name.contains(keyword) && !asset.assetNo.contains(keyword)
                && !asset.categoryLabel.contains(keyword)))
            continue;
        // Rounding comes before adding, so the total agrees with the listed values: 12000 less
        // 3500.5 enters as 8499.5.
        const double netValue = roundedToCents(asset.originalValue - asset.accumulatedDepreciation);
        // The row is built through a callback, which leaves it to the scan whether one is needed.
        // It captures this iteration's variables by reference, so it must run within add.
        scan.add(netValue, [&] { return fixedAssetRow(asset, netValue); });
    }

    const QString entity = QStringLiteral("fixed_asset");
    if (scan.count() == 0)
        co_return query.emptyAnswer(entity, QStringLiteral("本地还没有符合条件的固定资产。"));
    const QString head = QStringLiteral("固定资产 ") + QString::number(scan.count()) + QStringLiteral(" 项，账面价值合计约 ")
        + twoDecimalText(scan.sum()) + QStringLiteral(" 元");
    co_return assetScanAnswer(scan, request, entity, head, QStringLiteral(" 项"), [](const OrderedJsonMap &row) -> QString {
        return Query::shown(row, QStringLiteral("asset_no")) + QLatin1Char(' ') + Query::shown(row, QStringLiteral("name"))
            + QStringLiteral(" 净值 ") + Query::shownMoney(row, QStringLiteral("net_value")) + QStringLiteral(" 元（")
            + Query::shown(row, QStringLiteral("status_label")) + QStringLiteral("）");
    });
}

// Keyword, month and read limit are applied by the ledger read; the voucher flag is tested here
// afterwards.
QCoro::Task<AgentStepLocalResult> assetDepreciations(const LocalAgentLedgerQuery &query, LedgerQueryRequest request)
{
    using namespace AssetEntitiesImpl;
    const QString keyword = Query::textFilter(request.filters, QStringLiteral("keyword"));
    const QString periodFilter = Query::textFilter(request.filters, QStringLiteral("period"));
    // An explicit period filter wins over the query's own period.
    const QString month = periodFilter.isEmpty() ? request.period : periodFilter;
    const std::optional<bool> hasVoucher = Query::boolFilter(request.filters, QStringLiteral("has_voucher"));
    // A filtered scan looks further back, within a fixed window.
    const int readLimit = hasVoucher ? std::clamp(request.limit * 3, 1, 50) : request.limit;
    auto reading = query.ledger().listAssetDepreciationSummaries(keyword, readLimit, month, request.company.taxId);
    const std::vector<QVariantMap> source = co_await reading;

    std::vector<OrderedJsonMap> rows;
    for (const QVariantMap &record : source) {
        // The widened read can hold more matches than were asked for, so the limit is applied
        // again here.
        if (qsizetype(rows.size()) >= request.limit)
            break;
        if (!Query::flagPasses(hasVoucher, record.value(QStringLiteral("has_voucher")).toBool()))
            continue;
        rows.push_back(Query::pick(request.fields, depreciationRow(record), depreciationDefaults));
    }

    const QString entity = QStringLiteral("asset_depreciation");
    if (rows.empty())
        co_return query.emptyAnswer(entity, AgentAnswerText::periodZh(month) + QStringLiteral("还没有符合条件的折旧计提记录。"));
    QStringList lines;
    for (const OrderedJsonMap &row : rows) {
        lines << Query::shown(row, QStringLiteral("period")) + QLatin1Char(' ') + Query::shown(row, QStringLiteral("asset_no"))
                + QLatin1Char(' ') + Query::shown(row, QStringLiteral("asset_name")) + QLatin1Char(' ')
                + Query::shownMoney(row, QStringLiteral("amount"))
                + (row.value(QStringLiteral("has_voucher")).toBool() ? QStringLiteral("〔已入账〕") : QStringLiteral("〔未入账〕"));
    }
    // The count is taken before rows is moved into the answer.
    const QString head = QStringLiteral("折旧计提 ") + QString::number(rows.size()) + QStringLiteral(" 条：");
    co_return Query::okList(entity, Query::listing(head, lines), std::move(rows));
}

// The roster is that of the request's period; no period filter is looked at. Role, ID flag and
// keyword are tested in memory.
QCoro::Task<AgentStepLocalResult> employees(const LocalAgentLedgerQuery &query, LedgerQueryRequest request)
{
    using namespace AssetEntitiesImpl;
    const QString keyword = Query::textFilter(request.filters, QStringLiteral("keyword"));
    const QString role = Query::textFilter(request.filters, QStringLiteral("role"));
    const std::optional<bool> hasId = Query::boolFilter(request.filters, QStringLiteral("has_id"));
    auto reading = query.ledger().listIitEmployees(request.period, request.company.taxId);
    const std::vector<IitEmployeeRow> source = co_await reading;

    LedgerRecordScan scan(request, employeeDefaults);
    for (const IitEmployeeRow &person : source) {
        if (!scan.goesOn())
            break;
        // The filter uses the same employeeHasId that fills has_id, so both treat a placeholder
        // number as missing.
        if ((!role.isEmpty() && person.role != role) || !Query::flagPasses(hasId, employeeHasId(person))
            || (!keyword.isEmpty() && !person.xm.contains(keyword) && !person.role.contains(keyword)))
            continue;
        // The raw income goes into the sum and is cut to two decimals only in the heading, while
        // each row carries its own rounded income.
        scan.add(person.sre, [&] { return employeeRow(person); });
    }

    const QString entity = QStringLiteral("iit_employee");
    const QString periodZh = AgentAnswerText::periodZh(request.period);
    if (scan.count() == 0)
        co_return query.emptyAnswer(entity, periodZh + QStringLiteral("还没有符合条件的花名册人员。"));
    const QString head = periodZh + QStringLiteral("花名册 ") + QString::number(scan.count()) + QStringLiteral(" 人，收入合计约 ")
        + twoDecimalText(scan.sum()) + QStringLiteral(" 元");
    co_return assetScanAnswer(scan, request, entity, head, QStringLiteral(" 人"), [](const OrderedJsonMap &row) -> QString {
        return Query::shown(row, QStringLiteral("xm")) + QStringLiteral(" 收入 ") + Query::shownMoney(row, QStringLiteral("sre"))
            + QStringLiteral(" 元") + (row.value(QStringLiteral("has_id")).toBool() ? QString() : QStringLiteral("〔缺证件号〕"));
    });
}

} // namespace AssetEntities
