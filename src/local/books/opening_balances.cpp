#include "local/books/opening_balances.h"

#include "local/db/sqlite_database.h"

#include <QSet>

std::vector<OpeningBalanceRecord> openingBalancesApplicable(SqliteDatabase &db, const QString &firstPeriod,
                                                            const QString &taxId)
{
    const QString company = taxId.trimmed();
    if (company.isEmpty())
        return {};
    try {
        const SqlRows rows = db.query(QStringLiteral("SELECT class_id, class_name, debit, credit FROM local_opening_balances"
                                                     " WHERE tax_id = ? AND as_of_period <= ? ORDER BY as_of_period DESC"),
                                      {company, firstPeriod});
        std::vector<OpeningBalanceRecord> records;
        QSet<QString> taken;
        for (const SqlRow &row : rows) {
            const QString code = row.text(QStringLiteral("class_id")).trimmed();
            if (code.isEmpty() || taken.contains(code))
                continue;
            taken.insert(code);
            records.push_back({code, row.text(QStringLiteral("class_name")), row.real(QStringLiteral("credit")),
                               row.real(QStringLiteral("debit"))});
        }
        return records;
    } catch (const std::exception &) {
        return {};
    }
}
