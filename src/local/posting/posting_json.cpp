/*
 * Turns the entries and bank-flow hints of a posting task into JSON array text and reads such text
 * back. Each writer builds its objects key by key through OrderedJsonObject and joins them with
 * jsonArray; both readers pass through one template, which hands the objects to the record type's
 * own fromJson. The keys are spelled out here for writing alone, so a key renamed in a writer has
 * to stay in step with that fromJson and with texts already stored.
 */
#include "local/posting/posting_json.h"

#include "models/json_read.h"
#include "util/ordered_json.h"

#include <QJsonArray>
#include <QJsonDocument>

namespace PostingJson {

namespace {

// Spells the flag as a bare JSON literal for addRaw, so that it is stored as a boolean and not as
// a quoted string.
QString jsonBool(bool value)
{
    return value ? QStringLiteral("true") : QStringLiteral("false");
}

// The objects of a stored array, each read by `read`; anything unreadable gives none at all.
template <class T> std::vector<T> readArray(const QString &json, T (*read)(const QJsonObject &))
{
    const QString text = json.trimmed();
    // Blank text would fail the parse and give the same empty result; the shortcut saves the
    // parse.
    if (text.isEmpty() || text == QLatin1String("[]"))
        return {};
    const QJsonDocument document = QJsonDocument::fromJson(text.toUtf8());
    if (!document.isArray())
        return {};
    std::vector<T> records;
    try {
        for (const QJsonValue &element : document.array()) {
            // An element that is no object is skipped alone: [1, {…}] still gives one record.
            if (element.isObject())
                records.push_back(read(element.toObject()));
        }
    } catch (const std::exception &) {
        // A record that cannot be read discards those read before it too, so a caller gets the
        // full list or none, not a part that looks complete.
        return {};
    }
    return records;
}

} // namespace

QString entriesJson(const std::vector<PostingEntry> &entries)
{
    QStringList items;
    for (const PostingEntry &entry : entries) {
        items << OrderedJsonObject()
                     .add(QStringLiteral("class_id"), entry.classId)
                     .add(QStringLiteral("class_name"), entry.className)
                     .add(QStringLiteral("class_side"), entry.classSide)
                     .add(QStringLiteral("amount"), entry.amount)
                     .add(QStringLiteral("resume"), entry.resume)
                     .add(QStringLiteral("date_record"), entry.dateRecord)
                     .add(QStringLiteral("voucher_group"), entry.voucherGroup)
                     .toString();
    }
    return jsonArray(items);
}

QString bankFlowsJson(const std::vector<BankFlowTxHint> &hints)
{
    QStringList items;
    for (const BankFlowTxHint &hint : hints) {
        items << OrderedJsonObject()
                     .add(QStringLiteral("group"), hint.group)
                     .add(QStringLiteral("trade_date"), hint.tradeDate)
                     .add(QStringLiteral("direction"), hint.direction)
                     .add(QStringLiteral("amount"), hint.amount)
                     .add(QStringLiteral("counterpart"), hint.counterpart)
                     .add(QStringLiteral("resume"), hint.resume)
                     .add(QStringLiteral("account_no"), hint.accountNo)
                     .add(QStringLiteral("tx_type"), hint.txType)
                     .add(QStringLiteral("match_type"), hint.matchType)
                     .addRaw(QStringLiteral("skip_posting"), jsonBool(hint.skipPosting))
                     .addRaw(QStringLiteral("need_accrue"), jsonBool(hint.needAccrue))
                     .toString();
    }
    return jsonArray(items);
}

std::vector<PostingEntry> readEntries(const QString &json)
{
    return readArray<PostingEntry>(json, &PostingEntry::fromJson);
}

std::vector<BankFlowTxHint> readBankFlows(const QString &json)
{
    return readArray<BankFlowTxHint>(json, &BankFlowTxHint::fromJson);
}

} // namespace PostingJson
