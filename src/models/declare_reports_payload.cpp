/*
 * Turns the statements of a declaration into JSON, with each row type writing itself and the
 * payload collecting the rows into lists. Every type builds its ordered form first and derives the
 * plain object from it, so keys are named in one place.
 */
#include "models/declare_reports_payload.h"

namespace {

// Works for any row type with a const toOrderedJson; row order is kept, and no rows give an empty
// list.
template <class Row> OrderedJsonList orderedRowsOf(const std::vector<Row> &rows)
{
    OrderedJsonList list;
    for (const Row &row : rows)
        list.push_back(row.toOrderedJson());
    return list;
}

} // namespace

OrderedJsonMap DeclareReportLinePayload::toOrderedJson() const
{
    return {
        {"name", name},
        {"row_no", rowNo},
        {"period_amount", periodAmount},
        {"ytd_amount", ytdAmount},
    };
}

QJsonObject DeclareReportLinePayload::toJson() const
{
    // QJsonObject sorts its keys, so the order set above survives only in the ordered form.
    return toOrderedJson().toJsonObject();
}

OrderedJsonMap DeclareBalanceRowPayload::toOrderedJson() const
{
    return {
        {"side", side},
        {"name", name},
        {"row_no", rowNo},
        {"ending", ending},
        {"opening", opening},
    };
}

QJsonObject DeclareBalanceRowPayload::toJson() const
{
    return toOrderedJson().toJsonObject();
}

bool DeclareReportsPayload::isEmpty() const
{
    // Granularity and anchor do not count: a payload with only these set is still empty.
    return income.empty() && cashFlow.empty() && balance.empty();
}

OrderedJsonMap DeclareReportsPayload::toOrderedJson() const
{
    return {
        {"granularity", granularity},
        {"anchor", anchor},
        {"income", orderedRowsOf(income)},
        {"cash_flow", orderedRowsOf(cashFlow)},
        {"balance", orderedRowsOf(balance)},
    };
}

QJsonObject DeclareReportsPayload::toJson() const
{
    return toOrderedJson().toJsonObject();
}
