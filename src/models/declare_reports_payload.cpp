#include "models/declare_reports_payload.h"

#include <QJsonArray>

namespace {

template <class Row> QJsonArray arrayOf(const std::vector<Row> &rows)
{
    QJsonArray array;
    for (const Row &row : rows)
        array.append(row.toJson());
    return array;
}

} // namespace

QJsonObject DeclareReportLinePayload::toJson() const
{
    return QJsonObject{
        {"name", name},
        {"row_no", rowNo},
        {"period_amount", periodAmount},
        {"ytd_amount", ytdAmount},
    };
}

QJsonObject DeclareBalanceRowPayload::toJson() const
{
    return QJsonObject{
        {"side", side},
        {"name", name},
        {"row_no", rowNo},
        {"ending", ending},
        {"opening", opening},
    };
}

bool DeclareReportsPayload::isEmpty() const
{
    return income.empty() && cashFlow.empty() && balance.empty();
}

QJsonObject DeclareReportsPayload::toJson() const
{
    return QJsonObject{
        {"granularity", granularity},
        {"anchor", anchor},
        {"income", arrayOf(income)},
        {"cash_flow", arrayOf(cashFlow)},
        {"balance", arrayOf(balance)},
    };
}
