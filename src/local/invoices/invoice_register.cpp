/*
 * Lists, edits and deletes rows of local_invoices. The list query is assembled from the filters
 * that are set, with each value bound as a parameter. An edit is checked before it touches the
 * database, and failures the user can mend are thrown as UserError.
 */
#include "local/invoices/invoice_register.h"

#include "local/db/sqlite_database.h"
#include "util/user_error.h"

namespace InvoiceRegister {

std::vector<LocalInvoice> list(SqliteDatabase &db, const InvoiceQuery &query)
{
    // Each condition added below appends its placeholders and its values together; the two must
    // stay in the same order, as binding goes by position.
    QString sql = QStringLiteral("SELECT * FROM local_invoices WHERE tax_id = ?");
    QVariantList params = {query.taxId};
    if (!query.period.trimmed().isEmpty()) {
        sql += QStringLiteral(" AND period = ?");
        params << query.period.trimmed();
    } else if (!query.periods.isEmpty()) {
        // One placeholder per period: two periods give "period IN (?,?)".
        QStringList marks;
        for (const QString &period : query.periods) {
            marks << QStringLiteral("?");
            params << period.trimmed();
        }
        sql += QStringLiteral(" AND period IN (%1)").arg(marks.join(u','));
    } else if (!query.periodPrefix.trimmed().isEmpty()) {
        sql += QStringLiteral(" AND period LIKE ?");
        // A prefix of "2024" becomes "2024%" and so takes in "2024-01" as well as "2024-12".
        params << QString(query.periodPrefix.trimmed() + u'%');
    }
    // Tests whether a direction was given, not its value, so 0 would filter too; without one, both
    // kinds are listed.
    if (query.direction) {
        sql += QStringLiteral(" AND direction = ?");
        params << *query.direction;
    }
    const QString keyword = query.keyword.trimmed();
    if (!keyword.isEmpty()) {
        sql += QStringLiteral(" AND (invoice_no LIKE ? OR invoice_code LIKE ? OR counterpart LIKE ? OR resume LIKE ? "
                              "OR period LIKE ?)");
        const QString pattern = u'%' + keyword + u'%';
        // The count must equal the number of LIKE placeholders in the keyword condition above.
        for (int i = 0; i < 5; ++i)
            params << pattern;
    }
    sql += QStringLiteral(" ORDER BY invoice_date DESC, id DESC");

    std::vector<LocalInvoice> invoices;
    for (const SqlRow &row : db.query(sql, params))
        invoices.push_back(LocalInvoice::fromRow(row.toMap()));
    return invoices;
}

qint64 update(SqliteDatabase &db, const InvoiceEdit &edit)
{
    const QString invoiceNo = edit.invoiceNo.trimmed();
    if (invoiceNo.isEmpty())
        throw UserError(QStringLiteral("请填写发票号码"));
    const QString period = edit.period.trimmed();
    if (period.isEmpty())
        throw UserError(QStringLiteral("请填写所属期"));
    const QString date = edit.invoiceDate.trimmed();

    // A blank date is derived from the period: "2024-05" is stored as "2024-05-01". The values
    // follow the order of the columns in the SET list, with the id last for the WHERE.
    const qint64 changed = db.execute(
        QStringLiteral("UPDATE local_invoices SET tax_id = ?, direction = ?, period = ?, invoice_date = ?, "
                       "invoice_no = ?, invoice_code = ?, counterpart = ?, amount = ?, tax_amount = ?, resume = ? "
                       "WHERE id = ?"),
        {edit.taxId.trimmed(), edit.direction, period, date.isEmpty() ? period + QStringLiteral("-01") : date, invoiceNo,
         edit.invoiceCode.trimmed(), edit.counterpart.trimmed(), edit.amount, edit.taxAmount, edit.remark.trimmed(),
         edit.invoiceId});
    // SQLite counts a matched row as changed even when its values stay the same, so 0 means that
    // no invoice has this id, not that nothing was edited.
    if (changed == 0)
        throw UserError(QStringLiteral("发票不存在"));
    return edit.invoiceId;
}

void remove(SqliteDatabase &db, qint64 invoiceId)
{
    db.execute(QStringLiteral("DELETE FROM local_invoices WHERE id = ?"), {invoiceId});
}

} // namespace InvoiceRegister
