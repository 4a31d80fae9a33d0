#include "local/books/live_voucher_lines.h"

#include "util/amount.h"

namespace {

const char *const liveLineColumns =
    "SELECT v.id, v.period, v.voucher_no, v.voucher_word, v.date_record, v.resume,"
    " e.line_no, e.class_id, e.class_name, e.class_side, e.amount, e.resume, e.id";
// The same places with the texts a sum needs no part of left out: SQLite then takes no summary,
// date or word out of its records.
const char *const liveLineSumColumns =
    "SELECT v.id, v.period, v.voucher_no, NULL, NULL, NULL,"
    " e.line_no, e.class_id, e.class_name, e.class_side, e.amount, NULL, e.id";

// The upper end of the codes that begin with an ASCII prefix (its last character raised by one);
// empty when the prefix is not plain ASCII, whose lines are then found by a full read.
QString codeRangeEnd(const QString &prefix)
{
    for (const QChar c : prefix)
        if (c.unicode() < 0x20 || c.unicode() >= 0x7E)
            return {};
    QString end = prefix;
    end.back() = QChar(end.back().unicode() + 1);
    return end;
}

// The lines of the codes that begin with the prefix, and of every code that begins with a blank or
// a character outside ASCII (a blank there may hide the prefix behind it), found through the lines'
// code index and then read in the order they are stored, each joined to its voucher: only these
// lines are visited, and each page of lines is read once however the codes lie on it.
QString prefixSql(const LiveVoucherLines::Filter &filter)
{
    QString sql = QString::fromLatin1(filter.sumsOnly ? liveLineSumColumns : liveLineColumns)
        + QStringLiteral(" FROM local_voucher_entries e CROSS JOIN local_vouchers v ON v.id = e.voucher_id WHERE e.id IN ("
                         "SELECT id FROM local_voucher_entries WHERE tax_id = ?1 AND class_id >= ?3 AND class_id < ?4"
                         " UNION ALL SELECT id FROM local_voucher_entries WHERE tax_id = ?1 AND class_id < '!'"
                         " UNION ALL SELECT id FROM local_voucher_entries WHERE tax_id = ?1 AND class_id >= char(128))"
                         " AND v.tax_id = ?1 AND v.voided = 0");
    if (!filter.throughPeriod.isEmpty())
        sql += QStringLiteral(" AND v.period <= ?2");
    return sql;
}

QString sqlFor(const LiveVoucherLines::Filter &filter)
{
    // Only fixed text is joined here; every value is bound.
    if (!filter.codePrefix.isEmpty() && !codeRangeEnd(filter.codePrefix).isEmpty())
        return prefixSql(filter);
    QString sql = QString::fromLatin1(filter.sumsOnly ? liveLineSumColumns : liveLineColumns)
        + QStringLiteral(" FROM local_vouchers v JOIN local_voucher_entries e ON e.voucher_id = v.id"
                         " WHERE v.tax_id = ?1 AND v.voided = 0");
    if (!filter.throughPeriod.isEmpty())
        sql += QStringLiteral(" AND v.period <= ?2");
    if (!filter.codePrefix.isEmpty())
        sql += QStringLiteral(" AND instr(e.class_id, ?3) > 0");
    if (filter.byVoucher)
        sql += QStringLiteral(" ORDER BY v.period, v.id"); // the order of the period index: no sorting
    return sql;
}

QVariantList paramsFor(const LiveVoucherLines::Filter &filter)
{
    QVariantList params{filter.taxId};
    if (!filter.throughPeriod.isEmpty() || !filter.codePrefix.isEmpty())
        params << filter.throughPeriod; // ?2, unused without a last month
    if (!filter.codePrefix.isEmpty()) {
        params << filter.codePrefix;
        const QString end = codeRangeEnd(filter.codePrefix);
        if (!end.isEmpty())
            params << end;
    }
    return params;
}

} // namespace

LiveVoucherLines::LiveVoucherLines(SqliteDatabase &db, const Filter &filter)
    : _statement(db.prepare(sqlFor(filter)))
{
    _statement.bind(paramsFor(filter));
}

double LiveVoucherLines::amount() const
{
    return parseAmount(_statement.utf8(10));
}
