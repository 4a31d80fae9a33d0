#pragma once

#include <QString>

class SqliteDatabase;
struct PostingTaskDetail;

namespace PostingAssets {

// Registers the fixed assets a posting buys (its hints, else its debit lines on fixed-asset
// subjects), each tagged with the posting in its remark, in use from the book period's last day.
// None once any asset carries the posting's tag, so a repeated import registers nothing twice.
// Returns the number registered; a refusal of the register ends the step, the assets registered
// before it stay.
int createFixedAssetsFromPosting(SqliteDatabase &db, const PostingTaskDetail &task, const QString &bookPeriod,
                                 const QString &postingId, const QString &taxId, qint64 voucherId);

} // namespace PostingAssets
