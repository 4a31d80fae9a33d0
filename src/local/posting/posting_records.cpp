/*
 * Answers whether a posting task is already in a company's books, by reading vouchers, bank flows
 * and open items. A live voucher settles it; flows and open items count only for a task without
 * lines, so foundInBooks asks for them second.
 */
#include "local/posting/posting_records.h"

#include "local/db/posting_id_match.h"
#include "local/db/sqlite_database.h"

namespace PostingRecords {

std::optional<qint64> firstLiveVoucher(SqliteDatabase &db, const QString &taxId, const QString &postingId)
{
    const PostingIdMatch match = PostingIdMatch::ownOrGrouped(QStringLiteral("posting_id"), postingId);
    // The company's id is bound first because its placeholder precedes those of the match
    // condition.
    const QVariant id = db.scalar(QStringLiteral("SELECT id FROM local_vouchers WHERE tax_id = ? AND ") + match.condition
                                      + QStringLiteral(" AND (deleted_at IS NULL OR deleted_at = '') ORDER BY id LIMIT 1"),
                                  QVariantList{taxId} + match.params);
    return id.isNull() ? std::nullopt : std::optional<qint64>(id.toLongLong());
}

bool anyFlowOrOpenItem(SqliteDatabase &db, const QString &taxId, const QString &postingId)
{
    // The numbered placeholders let both halves share the two bound values, and the LIMIT ends the
    // whole union at the first row.
    return db
        .queryOne(QStringLiteral("SELECT 1 FROM local_bank_flows WHERE tax_id = ?1 AND source_posting_id = ?2"
                                 " UNION ALL SELECT 1 FROM local_open_items WHERE tax_id = ?1 AND source_posting_id = ?2"
                                 " LIMIT 1"),
                  {taxId, postingId})
        .has_value();
}

bool importedWithoutVouchers(SqliteDatabase &db, const QString &taxId, const QString &postingId, bool taskHasLines)
{
    // A task with lines is answered without touching the database.
    return !taskHasLines && anyFlowOrOpenItem(db, taxId, postingId);
}

bool foundInBooks(SqliteDatabase &db, const QString &taxId, const QString &postingId, bool taskHasLines)
{
    return firstLiveVoucher(db, taxId, postingId) || importedWithoutVouchers(db, taxId, postingId, taskHasLines);
}

} // namespace PostingRecords
