/*
 * Builds the SQL conditions of the voucher lists, turns rows of local_vouchers and
 * local_voucher_entries into structs and finds the next free number. Whole vouchers are read
 * through streamVoucherRows, with one statement for the heads and a second for the lines of those
 * heads, and readVoucherRows gathers both into a vector. The condition builders return text with
 * placeholders and append the values to params, so the pieces must be joined in the order in which
 * the builders were called. No transaction is opened here; a caller whose later write depends on
 * what it read has to hold one.
 */
#include "local/vouchers/voucher_reads.h"

#include "local/db/sql_error.h"
#include "local/db/sqlite_database.h"

#include <QHash>
#include <QSet>

#include <cmath>

namespace Vouchers {

namespace {

// The where text is appended directly, so it has to begin with a space. voucherFromRow looks the
// columns up by name, so their order is free, but a name it reads must stay in this list.
const QString voucherColumns = QStringLiteral(
    "SELECT id, tax_id, period, voucher_word, voucher_no, date_record, resume, posting_id, audit_status, voided, "
    "deleted_at, attachment_path, attachment_name FROM local_vouchers");

LocalVoucher voucherFromRow(const SqlRow &row)
{
    LocalVoucher voucher;
    voucher.id = row.integer(QStringLiteral("id"));
    voucher.taxId = row.text(QStringLiteral("tax_id"));
    voucher.period = row.text(QStringLiteral("period"));
    // A NULL word leaves the struct's own default in place instead of overwriting it.
    if (!row.isNull(QStringLiteral("voucher_word")))
        voucher.voucherWord = row.text(QStringLiteral("voucher_word"));
    voucher.voucherNo = row.integer(QStringLiteral("voucher_no"));
    voucher.date = row.text(QStringLiteral("date_record"));
    voucher.resume = row.text(QStringLiteral("resume"));
    voucher.postingId = row.text(QStringLiteral("posting_id"));
    voucher.auditStatus = row.integer(QStringLiteral("audit_status"));
    // Only the number 1 counts as voided here; NULL or another number reads as not voided. The
    // lists are stricter and take only rows where voided is 0.
    voucher.voided = row.value(QStringLiteral("voided")) == QVariant(qint64(1));
    voucher.deletedAt = row.text(QStringLiteral("deleted_at"));
    voucher.attachmentPath = row.text(QStringLiteral("attachment_path"));
    voucher.attachmentName = row.text(QStringLiteral("attachment_name"));
    return voucher;
}

// A number column of a line: NULL reads 0, a real is truncated, text makes the row unreadable.
qint64 entryNumberColumn(const SqlStatement &statement, int column, const char *name)
{
    const QVariant value = statement.value(column);
    if (!value.isValid())
        return 0;
    if (value.typeId() == QMetaType::LongLong)
        return value.toLongLong();
    // Truncation goes toward zero: 2.9 reads 2 and -2.9 reads -2.
    if (value.typeId() == QMetaType::Double)
        return qint64(std::trunc(value.toDouble()));
    throw RowFormatError(std::string("not a number in column ") + name);
}

// The texts a month's rows repeat (tax id, period, word, date, summary, subject code and name),
// held once: a read of a busy month would otherwise keep a copy of each per row and line.
class RepeatedTexts {
public:
    // insert returns the element held in the set, whether the text is new or was there before.
    // Copying that QString shares its buffer, so equal texts end up with one set of characters,
    // and the incoming duplicate is dropped.
    QString operator()(QString text) { return *_seen.insert(std::move(text)); }

private:
    QSet<QString> _seen;
};

// The vouchers of "FROM local_vouchers" + where, then the lines of all of them in one statement.
std::vector<LocalVoucher> readVoucherRows(SqliteDatabase &db, const QString &where, const QVariantList &params)
{
    std::vector<LocalVoucher> vouchers;
    // Holds positions and not pointers, because push_back may move the vouchers to new memory as
    // the vector grows.
    QHash<qint64, size_t> indexOfId;
    RepeatedTexts repeated;
    streamVoucherRows(
        db, where, params,
        [&](LocalVoucher &&voucher) {
            voucher.taxId = repeated(std::move(voucher.taxId));
            voucher.period = repeated(std::move(voucher.period));
            voucher.voucherWord = repeated(std::move(voucher.voucherWord));
            voucher.date = repeated(std::move(voucher.date));
            voucher.resume = repeated(std::move(voucher.resume));
            vouchers.push_back(std::move(voucher));
            indexOfId.insert(vouchers.back().id, vouchers.size() - 1);
        },
        [&](LocalVoucherEntry &&line) {
            // All heads have been delivered before the first line, so the index is complete by
            // now. A line that matches no voucher of this read is dropped.
            const auto owner = indexOfId.constFind(line.voucherId);
            if (owner == indexOfId.constEnd())
                return;
            line.taxId = repeated(std::move(line.taxId));
            line.classId = repeated(std::move(line.classId));
            line.className = repeated(std::move(line.className));
            line.resume = repeated(std::move(line.resume));
            vouchers[*owner].entries.push_back(std::move(line));
        });
    return vouchers;
}

} // namespace

void streamVoucherRows(SqliteDatabase &db, const QString &where, const QVariantList &params,
                       const std::function<void(LocalVoucher &&)> &onVoucher,
                       const std::function<void(LocalVoucherEntry &&)> &onLine)
{
    // The ids as a JSON array: one value to bind however many vouchers were read.
    QString ids = QStringLiteral("[");
    SqlStatement heads = db.prepare(voucherColumns + where);
    heads.bind(params);
    while (heads.next()) {
        LocalVoucher voucher = voucherFromRow(heads.row());
        // Anything beyond the opening bracket means an id is already there, so a comma is due: ids
        // 7 and 9 give "[7,9]".
        if (ids.size() > 1)
            ids += QLatin1Char(',');
        // The id is noted before the voucher is handed over, since the callback may consume it.
        ids += QString::number(voucher.id);
        onVoucher(std::move(voucher));
    }
    // Only the bracket is there, so no voucher matched; the second statement is skipped and onLine
    // is not called.
    if (ids.size() == 1)
        return;
    ids += QLatin1Char(']');

    // The lines of the vouchers just read, by their ids: the heads' own search (a page, a sort of a
    // month) is not run a second time.
    SqlStatement lines = db.prepare(
        QStringLiteral("SELECT voucher_id, id, tax_id, line_no, class_id, class_name, class_side, amount, resume "
                       "FROM local_voucher_entries WHERE voucher_id IN (SELECT value FROM json_each(?))"
                       " ORDER BY voucher_id, line_no"));
    // The lines come by ascending voucher id, while the heads follow the order in where, often
    // newest first. A receiver must therefore match a line to its voucher by voucherId, not by
    // position.
    lines.bind({ids});
    while (lines.next()) {
        // The numbers are positions in the SELECT above, where voucher_id is 0 and id is 1. A
        // column added anywhere but at the end shifts them.
        onLine(LocalVoucherEntry{
            .id = entryNumberColumn(lines, 1, "id"),
            .voucherId = entryNumberColumn(lines, 0, "voucher_id"),
            .taxId = lines.text(2),
            .lineNo = entryNumberColumn(lines, 3, "line_no"),
            .classId = lines.text(4),
            .className = lines.text(5),
            .classSide = entryNumberColumn(lines, 6, "class_side"),
            .amount = lines.text(7),
            .resume = lines.text(8),
        });
    }
}

QString keywordCondition(const std::optional<QString> &keyword, QVariantList &params)
{
    const QString word = keyword.value_or(QString()).trimmed();
    if (word.isEmpty())
        return {};
    // Joining a NULL word with "||" would make the whole text NULL, which matches no pattern; the
    // fallback word keeps such vouchers findable by "记-12".
    static const QStringList matched = {
        QStringLiteral("resume"), QStringLiteral("date_record"), QStringLiteral("posting_id"), QStringLiteral("period"),
        QStringLiteral("CAST(voucher_no AS TEXT)"), QStringLiteral("(COALESCE(voucher_word, '记') || '-' || voucher_no)"),
    };
    const QString pattern = QLatin1Char('%') + word + QLatin1Char('%');
    QStringList likes;
    // Each LIKE has its own placeholder, so the pattern is appended once per column: the keyword
    // "12" adds "%12%" six times.
    for (const QString &column : matched) {
        likes << column + QStringLiteral(" LIKE ?");
        params << pattern;
    }
    // The parentheses are needed because AND binds tighter than OR. Without them, a match in a
    // later column would let in vouchers of other companies, months and states.
    return QStringLiteral(" AND (") + likes.join(QStringLiteral(" OR ")) + QLatin1Char(')');
}

std::vector<LocalVoucher> readVouchers(SqliteDatabase &db, const QString &where, const QVariantList &params)
{
    return readVoucherRows(db, where, params);
}

QString listCondition(const QString &taxId, const std::optional<QString> &keyword, const std::optional<QString> &period,
                      const std::optional<QStringList> &periods, QVariantList &params)
{
    // "IS 0" and not "= 0", the same rows: the live vouchers' list index is kept under this exact term,
    // which only the lists write, so the lists read in their order from it.
    params << taxId;
    // Called in a statement of its own because the operands of "+" have no fixed order of
    // evaluation. The values must go in as tax id, months, keyword, the order of the placeholders
    // in the text.
    const QString months = periodCondition(period, periods, params);
    return QStringLiteral(" WHERE tax_id = ? AND voided IS 0") + months + keywordCondition(keyword, params);
}

QString periodCondition(const std::optional<QString> &period, const std::optional<QStringList> &periods,
                        QVariantList &params)
{
    const QString onePeriod = period.value_or(QString()).trimmed();
    if (!onePeriod.isEmpty()) {
        params << onePeriod;
        return QStringLiteral(" AND period = ?");
    }
    if (!periods || periods->isEmpty())
        return {};
    QStringList placeholders;
    // Two months give " AND period IN (?,?)". Blank entries are trimmed but not dropped, so a list
    // holding only a blank text asks for an empty period and not for every period.
    for (const QString &p : *periods) {
        placeholders << QStringLiteral("?");
        params << p.trimmed();
    }
    return QStringLiteral(" AND period IN (%1)").arg(placeholders.join(QLatin1Char(',')));
}

std::vector<LocalVoucher> listVouchers(SqliteDatabase &db, const QString &taxId, const std::optional<QString> &keyword,
                                       const std::optional<QString> &period, const std::optional<QStringList> &periods)
{
    QVariantList params;
    // Numbers run separately for each voucher word, so two vouchers of a month can share one; the
    // id then keeps their order stable.
    const QString where = listCondition(taxId, keyword, period, periods, params)
                          + QStringLiteral(" ORDER BY period DESC, voucher_no DESC, id DESC");
    return readVoucherRows(db, where, params);
}

// An unknown id and a voucher without lines both give an empty list; getVoucherById tells them
// apart.
std::vector<LocalVoucherEntry> listVoucherEntries(SqliteDatabase &db, qint64 voucherId)
{
    std::vector<LocalVoucherEntry> entries;
    const SqlRows rows = db.query(QStringLiteral("SELECT id, tax_id, line_no, class_id, class_name, class_side, amount, resume "
                                                 "FROM local_voucher_entries WHERE voucher_id = ? ORDER BY line_no"),
                                  {voucherId});
    for (const SqlRow &row : rows) {
        entries.push_back(LocalVoucherEntry{
            .id = row.integer(QStringLiteral("id")),
            .voucherId = voucherId,
            .taxId = row.text(QStringLiteral("tax_id")),
            .lineNo = row.integer(QStringLiteral("line_no")),
            .classId = row.text(QStringLiteral("class_id")),
            .className = row.text(QStringLiteral("class_name")),
            .classSide = row.integer(QStringLiteral("class_side")),
            .amount = row.text(QStringLiteral("amount")),
            .resume = row.text(QStringLiteral("resume")),
        });
    }
    return entries;
}

std::optional<LocalVoucher> getVoucherById(SqliteDatabase &db, qint64 voucherId)
{
    // There is no condition on voided here, so callers check the state themselves, as
    // updateVoucher does.
    std::vector<LocalVoucher> found = readVoucherRows(db, QStringLiteral(" WHERE id = ? LIMIT 1"), {voucherId});
    if (found.empty())
        return std::nullopt;
    return std::move(found.front());
}

qint64 nextVoucherNumber(SqliteDatabase &db, const QString &taxId, const QString &period, const QString &word)
{
    const QVariant largest = db.scalar(
        QStringLiteral("SELECT MAX(voucher_no) FROM local_vouchers WHERE tax_id = ? AND period = ? AND voucher_word = ?"),
        {taxId, period, word});
    // MAX over no rows is NULL, which arrives as an invalid value and starts the series at 1. Gaps
    // are not refilled: numbers 1, 2 and 5 give 6. If the row with the largest number is deleted,
    // that number is given out again.
    return largest.isValid() ? largest.toLongLong() + 1 : 1;
}

std::vector<LocalVoucherEntry> orderDebitThenCredit(const std::vector<LocalVoucherEntry> &lines)
{
    std::vector<LocalVoucherEntry> ordered;
    ordered.reserve(lines.size());
    // Two passes instead of a sort keep the given order within each side: credit A, debit B,
    // credit C become B, A, C.
    for (const bool debit : {true, false}) {
        for (const LocalVoucherEntry &line : lines) {
            if (line.isDebit() == debit)
                ordered.push_back(line);
        }
    }
    // Replaces whatever line numbers came in. They are stored as set here, and the readers sort by
    // them, so this order is the one shown later.
    for (size_t i = 0; i < ordered.size(); ++i)
        ordered[i].lineNo = qint64(i) + 1;
    return ordered;
}

} // namespace Vouchers
