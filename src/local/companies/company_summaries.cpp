/*
 * Builds one SELECT over local_companies from the filters that are set, runs it, and turns each
 * row into a map. Conditions are joined with AND, and their values are bound by position, so text
 * and parameters are gathered side by side in the same order. The legal ID and mobile number are
 * read from the table but leave only as yes/no flags.
 */
#include "local/companies/company_summaries.h"

#include "local/db/sqlite_database.h"

#include <QStringList>

#include <algorithm>

namespace {

QVariantMap summaryOf(const SqlRow &row)
{
    QVariantMap summary;
    for (const char *column : {"company_name", "tax_id", "tax_type", "company_person", "company_industry",
                               "accounting_standard", "enable_period"})
        summary.insert(QLatin1String(column), row.text(QLatin1String(column)));
    summary.insert(QStringLiteral("is_zero_package"), row.looseInteger(QStringLiteral("is_zero")) == 1);
    // Only presence is reported: NULL, empty or whitespace-only text should give false, and the
    // number itself stays out of the map.
    summary.insert(QStringLiteral("has_legal_id"), !row.text(QStringLiteral("legal_id_no")).trimmed().isEmpty());
    summary.insert(QStringLiteral("has_legal_mobile"), !row.text(QStringLiteral("legal_mobile")).trimmed().isEmpty());
    return summary;
}

} // namespace

std::vector<QVariantMap> listCompanySummaries(SqliteDatabase &db, const CompanySummaryFilter &filter)
{
    QStringList conditions;
    QVariantList params;
    // Column names come from the fixed lists below; values are bound.
    const auto like = [&](const char *column, const std::optional<QString> &value) {
        if (!value || value->trimmed().isEmpty())
            return;
        conditions << QStringLiteral("%1 LIKE ?").arg(QLatin1String(column));
        // The trimmed value matches anywhere in the column: " retail " binds "%retail%".
        params << QString(u'%' + value->trimmed() + u'%');
    };
    const auto missing = [&](const char *column, bool wanted) {
        // Matches NULL, empty text and text of spaces alone. It has no placeholder, so nothing is
        // added to params.
        if (wanted)
            conditions << QStringLiteral("IFNULL(TRIM(%1),'') = ''").arg(QLatin1String(column));
    };

    if (filter.taxId && !filter.taxId->trimmed().isEmpty()) {
        conditions << QStringLiteral("tax_id = ?");
        params << filter.taxId->trimmed();
    }
    // The plain QString fields convert to a filled optional here, so an empty one is dropped by
    // the blank check in the lambda.
    like("tax_type", filter.taxType);
    like("accounting_standard", filter.accountingStandard);
    like("company_industry", filter.companyIndustry);
    like("company_person", filter.companyPerson);
    like("enable_period", filter.enablePeriod);
    if (filter.isZero) {
        conditions << QStringLiteral("is_zero = ?");
        params << *filter.isZero;
    }
    missing("tax_type", filter.missingTaxType);
    missing("company_industry", filter.missingIndustry);
    missing("accounting_standard", filter.missingStandard);
    missing("company_person", filter.missingPerson);
    const QString keyword = filter.keyword.trimmed();
    if (!keyword.isEmpty()) {
        QStringList any;
        for (const char *column : {"company_name", "tax_id", "tax_type", "company_industry", "accounting_standard",
                                   "company_person", "enable_period"}) {
            any << QStringLiteral("%1 LIKE ?").arg(QLatin1String(column));
            params << QString(u'%' + keyword + u'%');
        }
        // AND binds tighter than OR, so without the brackets a keyword hit in one column would
        // bypass the other filters.
        conditions << u'(' + any.join(QStringLiteral(" OR ")) + u')';
    }

    QString sql = QStringLiteral("SELECT tax_id, company_name, tax_type, company_person, company_industry, "
                                 "accounting_standard, enable_period, is_zero, legal_id_no, legal_mobile "
                                 "FROM local_companies");
    if (!conditions.isEmpty())
        sql += QStringLiteral(" WHERE ") + conditions.join(QStringLiteral(" AND "));
    sql += QStringLiteral(" ORDER BY company_name COLLATE NOCASE LIMIT ?");
    // Bound last because LIMIT holds the final placeholder; 0 becomes 1 and 500 becomes 200.
    params << std::clamp(filter.limit, 1, 200);

    std::vector<QVariantMap> summaries;
    for (const SqlRow &row : db.query(sql, params))
        summaries.push_back(summaryOf(row));
    return summaries;
}
