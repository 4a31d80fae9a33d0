#pragma once

#include <QString>
#include <QVariantList>

// A posting task's own vouchers carry its id, or its id, "#" and a voucher group. The match
// compares exactly (a LIKE would let "%" or "_" in an id reach other tasks) and is one range of the
// column, so an index that starts with the company and the posting id serves it whatever the size
// of the books.
struct PostingIdMatch {
    QString condition; // the SQL condition on the column, with "?" for each of params
    QVariantList params;

    // "id" itself or any text that begins with "id#", on the named column (a name from the code).
    static PostingIdMatch ownOrGrouped(const QString &column, const QString &postingId);
};
