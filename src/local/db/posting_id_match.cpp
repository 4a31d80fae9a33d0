#include "local/db/posting_id_match.h"

PostingIdMatch PostingIdMatch::ownOrGrouped(const QString &column, const QString &postingId)
{
    // Texts compare byte by byte, and "$" follows "#": every text from "id" up to (not including)
    // "id$" begins with "id"; of those, "id" itself and the ones from "id#" on are the task's.
    const QString condition = QStringLiteral("(%1 >= ? AND %1 < ? AND (%1 = ? OR %1 >= ?))").arg(column);
    const QString end = postingId + QLatin1Char('$');
    const QString grouped = postingId + QLatin1Char('#');
    return {condition, {postingId, end, postingId, grouped}};
}
