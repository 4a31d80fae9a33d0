#pragma once

#include "util/report_granularity.h"
#include "util/user_error.h"

#include <QSet>
#include <QString>
#include <QStringList>

// The argument error of the statement builders: the period does not read as a month.
class InvalidPeriodError : public UserError {
public:
    InvalidPeriodError() : UserError(QStringLiteral("请选择有效的会计期间")) {}
};

// The period as "YYYY-MM"; fails with InvalidPeriodError when it does not normalise.
QString statementPeriod(const QString &period);

// The month sets of the two amount columns of the income and cash flow statements: the year to
// date through the end of the granularity and the month or quarter; for a year that year and the
// year before.
struct StatementColumns {
    QSet<QString> first;
    QSet<QString> second;
    QString lastMonth;     // the last month of the granularity
    QString throughPeriod; // the latest month either column reads
};

StatementColumns statementColumns(const QString &normalizedPeriod, ReportGranularity granularity);
