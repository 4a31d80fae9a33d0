#include "local/books/live_voucher_lines.h"

#include "util/amount.h"

namespace {

QString sqlFor(const LiveVoucherLines::Filter &filter)
{
    // Only fixed text is joined here; every value is bound.
    QString sql = QStringLiteral(
        "SELECT v.id, v.period, v.voucher_no, v.voucher_word, v.date_record, v.resume,"
        " e.line_no, e.class_id, e.class_name, e.class_side, e.amount, e.resume"
        " FROM local_vouchers v JOIN local_voucher_entries e ON e.voucher_id = v.id"
        " WHERE v.tax_id = ? AND v.voided = 0");
    if (!filter.throughPeriod.isEmpty())
        sql += QStringLiteral(" AND v.period <= ?");
    if (!filter.codeContains.isEmpty())
        sql += QStringLiteral(" AND instr(e.class_id, ?) > 0");
    if (filter.byVoucher)
        sql += QStringLiteral(" ORDER BY v.period, v.id"); // the order of the period index: no sorting
    return sql;
}

QVariantList paramsFor(const LiveVoucherLines::Filter &filter)
{
    QVariantList params{filter.taxId};
    if (!filter.throughPeriod.isEmpty())
        params << filter.throughPeriod;
    if (!filter.codeContains.isEmpty())
        params << filter.codeContains;
    return params;
}

} // namespace

LiveVoucherLines::LiveVoucherLines(SqliteDatabase &db, const Filter &filter)
    : _statement(db.prepare(sqlFor(filter)))
{
    _statement.bind(paramsFor(filter));
}

QString LiveVoucherLines::voucherWord() const
{
    return _statement.isNull(3) ? QStringLiteral("记") : _statement.text(3);
}

double LiveVoucherLines::amount() const
{
    return parseAmount(_statement.utf8(10));
}
