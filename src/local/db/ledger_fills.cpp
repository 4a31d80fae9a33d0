#include "local/db/ledger_fills.h"

#include "local/db/sqlite_database.h"
#include "util/amount.h"
#include "util/local_timestamp.h"

#include <QRegularExpression>
#include <QSet>

#include <algorithm>
#include <cmath>
#include <optional>
#include <utility>

namespace LedgerFills {

namespace {

// Amounts compared and summed in whole cents: the rows hold cent amounts, their sums must not drift.
qint64 fillCents(double amount)
{
    return std::llround(amount * 100);
}

void insertFillBooking(SqliteDatabase &db, const QString &taxId, qint64 flowId, qint64 voucherId, const QVariant &itemId,
                       qint64 cents, bool live)
{
    db.execute(QStringLiteral("INSERT INTO local_flow_bookings (tax_id, flow_id, voucher_id, item_id, amount, counted)"
                              " VALUES (?, ?, ?, ?, ?, ?)"),
               {taxId, flowId, voucherId, itemId, double(cents) / 100, live ? 1 : 0});
}

// The item is owed again what a write-off now in the recycle bin paid of it, as the bin does today.
void giveBackToFilledItem(SqliteDatabase &db, qint64 itemId, qint64 cents)
{
    const std::optional<SqlRow> item = db.queryOne(QStringLiteral("SELECT amount, remaining FROM local_open_items WHERE id = ?"), {itemId});
    if (!item)
        return;
    const qint64 amount = fillCents(item->real(QStringLiteral("amount")));
    const qint64 left = std::clamp(fillCents(item->real(QStringLiteral("remaining"))) + cents, qint64(0), std::max(amount, qint64(0)));
    const int status = left == 0 ? 2 : left == amount ? 0 : 1;
    db.execute(QStringLiteral("UPDATE local_open_items SET remaining = ?, status = ?, updated_at = ? WHERE id = ?"),
               {double(left) / 100, status, localTimestampNow(), itemId});
}

// One row for each write-off whose audit row names a voucher still in the books that has no row
// for that flow yet: every write-off on the first fill; those of flows deleted before it on a file
// an earlier fill left without them.
void bookWriteOffsFromAuditRows(SqliteDatabase &db)
{
    static const QRegularExpression summary(QStringLiteral("^流水#(\\d+) 核销 .* (\\d+\\.\\d{2}) → 凭证#(\\d+)$"));
    // In the log's own order, read as it lies ("+" keeps the index by target out: through it, every
    // write-off would be sorted by id first).
    SqlStatement rows = db.prepare(QStringLiteral("SELECT target_id, summary FROM local_audit_logs"
                                                  " WHERE action = 'bank_flow_writeoff' AND +target_type = 'open_item' ORDER BY id"));
    while (rows.next()) {
        const QRegularExpressionMatch match = summary.match(rows.text(1));
        if (!match.hasMatch())
            continue;
        const qint64 flowId = match.captured(1).toLongLong();
        const qint64 voucherId = match.captured(3).toLongLong();
        // A voucher deleted for good gave back what it paid when it went.
        const std::optional<SqlRow> voucher = db.queryOne(
            QStringLiteral("SELECT v.tax_id, v.voided, EXISTS (SELECT 1 FROM local_flow_bookings b WHERE b.voucher_id = v.id"
                           " AND b.flow_id = ?) AS booked FROM local_vouchers v WHERE v.id = ?"),
            {flowId, voucherId});
        if (!voucher || voucher->integer(QStringLiteral("booked")) == 1)
            continue;
        const qint64 itemId = rows.text(0).toLongLong();
        const qint64 cents = fillCents(match.captured(2).toDouble());
        const bool live = voucher->integer(QStringLiteral("voided")) == 0;
        insertFillBooking(db, voucher->text(QStringLiteral("tax_id")), flowId, voucherId, itemId, cents, live);
        if (!live)
            giveBackToFilledItem(db, itemId, cents);
    }
}

// An earlier fill counted the rows of vouchers in the recycle bin: each item is owed again what they
// paid, as the bin does today, and the rows count no more.
void uncountBinnedVouchers(SqliteDatabase &db)
{
    // Unsorted: each item only takes back, up to its amount, whatever the order.
    SqlStatement rows = db.prepare(QStringLiteral("SELECT b.item_id, b.amount FROM local_flow_bookings b"
                                                  " JOIN local_vouchers v ON v.id = b.voucher_id"
                                                  " WHERE b.counted = 1 AND b.item_id IS NOT NULL AND v.voided != 0"));
    while (rows.next())
        giveBackToFilledItem(db, rows.integer(0), fillCents(rows.real(1)));
    db.execute(QStringLiteral("UPDATE local_flow_bookings SET counted = 0 WHERE counted = 1"
                              " AND EXISTS (SELECT 1 FROM local_vouchers v WHERE v.id = voucher_id AND v.voided != 0)"));
}

// What the rows of one flow hold so far: the write-offs' rows, then those of its link.
struct FilledFlow {
    qint64 id = 0;
    qint64 cents = 0;
    qint64 storedLink = 0; // 0: waiting
    qint64 writtenOff = 0;
    qint64 liveBooked = 0;
    qint64 latestLive = 0;
    bool storedLinkBooksLive = false;
    bool linkHasRow = false;
    QString bookedGroup; // a "<task>#<group>" whose voucher has a row of the flow, the first one read

    void add(qint64 voucherId, qint64 amount, bool live, bool writeOff)
    {
        linkHasRow = linkHasRow || voucherId == storedLink;
        writtenOff += writeOff ? amount : 0;
        if (!live)
            return;
        liveBooked += amount;
        latestLive = voucherId;
        storedLinkBooksLive = storedLinkBooksLive || voucherId == storedLink;
    }
};

// The group of the flow's own task that a voucher's posting id names, or "".
QString groupOfTask(const QString &task, const QString &postingId)
{
    return !task.isEmpty() && postingId.startsWith(task + QLatin1Char('#')) ? postingId : QString();
}

// A row books while its voucher is live, as the bookings are read today.
void readFilledRows(SqliteDatabase &db, FilledFlow &flow, const QString &task)
{
    SqlStatement rows = db.prepare(QStringLiteral("SELECT b.voucher_id, b.amount, COALESCE(v.voided = 0, 0), b.item_id IS NOT NULL,"
                                                  " COALESCE(v.posting_id, '') FROM local_flow_bookings b"
                                                  " LEFT JOIN local_vouchers v ON v.id = b.voucher_id WHERE b.flow_id = ? ORDER BY b.id"));
    rows.bind({flow.id});
    while (rows.next()) {
        flow.add(rows.integer(0), fillCents(rows.real(1)), rows.integer(2) == 1, rows.integer(3) == 1);
        if (flow.bookedGroup.isEmpty())
            flow.bookedGroup = groupOfTask(task, rows.text(4));
    }
}

// Every voucher of the group, from every import of the task, books the line of the group's flow.
void bookEveryVoucherOfGroup(SqliteDatabase &db, FilledFlow &flow, const QString &taxId, const QString &groupPostingId)
{
    SqlStatement vouchers = db.prepare(QStringLiteral("SELECT id, voided FROM local_vouchers WHERE tax_id = ? AND posting_id = ?"
                                                      " AND id NOT IN (SELECT voucher_id FROM local_flow_bookings WHERE flow_id = ?)"
                                                      " ORDER BY id"));
    vouchers.bind({taxId, groupPostingId, flow.id});
    while (vouchers.next()) {
        const bool live = vouchers.integer(1) == 0;
        insertFillBooking(db, taxId, flow.id, vouchers.integer(0), QVariant(), flow.cents, live);
        flow.add(vouchers.integer(0), flow.cents, live, false);
    }
}

// The credit side of the voucher's lines, none when it has no lines.
std::optional<qint64> creditedBy(SqliteDatabase &db, qint64 voucherId)
{
    SqlStatement lines = db.prepare(QStringLiteral("SELECT class_side, amount FROM local_voucher_entries WHERE voucher_id = ?"));
    lines.bind({voucherId});
    std::optional<qint64> credited;
    while (lines.next())
        credited = credited.value_or(0) + (lines.integer(0) == 1 ? fillCents(parseAmount(lines.utf8(1))) : 0);
    return credited;
}

// What the voucher the automatic write-off wrote for the rest of a flow books of it: what its
// write-offs left, or what the voucher credits when that is less (a write-off of the same run was
// deleted for good since, or an earlier fill booked the whole rest).
qint64 restBookedBy(SqliteDatabase &db, qint64 voucherId, qint64 leftByWriteOffs)
{
    return std::min(leftByWriteOffs, creditedBy(db, voucherId).value_or(leftByWriteOffs));
}

// An earlier fill booked the rest of a flow for what the write-offs left of it, whatever the voucher
// credits: each such row is brought down to what the rule above books.
void capEarlierRestBookings(SqliteDatabase &db)
{
    SqlStatement rows = db.prepare(QStringLiteral("SELECT b.id, b.voucher_id, b.amount FROM local_flow_bookings b"
                                                  " JOIN local_vouchers v ON v.id = b.voucher_id"
                                                  " WHERE b.item_id IS NULL AND COALESCE(v.posting_id, '') = ''"));
    while (rows.next()) {
        const qint64 cents = fillCents(rows.real(2));
        const qint64 capped = restBookedBy(db, rows.integer(1), cents);
        if (capped < cents)
            db.execute(QStringLiteral("UPDATE local_flow_bookings SET amount = ? WHERE id = ?"), {double(capped) / 100, rows.integer(0)});
    }
}

// The columns of settleEveryFlow's read of a flow and its linked voucher.
namespace filledFlowColumn {
enum : int { id, amount, link, linkExists, taxId, task, linkPostingId, linkVoided };
}

void bookLinkedRest(SqliteDatabase &db, FilledFlow &flow, const SqlStatement &row)
{
    const qint64 left = restBookedBy(db, flow.storedLink, flow.cents - flow.writtenOff);
    if (left <= 0)
        return;
    const bool live = row.integer(filledFlowColumn::linkVoided) == 0;
    insertFillBooking(db, row.text(filledFlowColumn::taxId), flow.id, flow.storedLink, QVariant(), left, live);
    flow.add(flow.storedLink, left, live, false);
}

// Linked exactly when live vouchers book all of the line, to one of them: the one it had while that
// one still books it.
void settleFilledLink(SqliteDatabase &db, const FilledFlow &flow)
{
    const bool whole = flow.liveBooked >= flow.cents;
    const qint64 link = !whole ? 0 : flow.storedLinkBooksLive ? flow.storedLink : flow.latestLive;
    if (link != flow.storedLink)
        db.execute(QStringLiteral("UPDATE local_bank_flows SET voucher_id = ? WHERE id = ?"),
                   {link == 0 ? QVariant() : QVariant(link), flow.id});
}

// Each flow's rows, then what its link or its rows imply: the group rule for a flow of its task's
// group (named by its link, else by a voucher that books it), else the rest for a linked voucher
// without a row; then its link settled.
void settleEveryFlow(SqliteDatabase &db)
{
    SqlStatement flows = db.prepare(QStringLiteral(
        "SELECT f.id, f.amount, f.voucher_id, v.id IS NOT NULL, f.tax_id, COALESCE(f.source_posting_id, ''),"
        " COALESCE(v.posting_id, ''), v.voided FROM local_bank_flows f LEFT JOIN local_vouchers v ON v.id = f.voucher_id"
        " ORDER BY f.id"));
    while (flows.next()) {
        FilledFlow flow{.id = flows.integer(filledFlowColumn::id), .cents = fillCents(flows.real(filledFlowColumn::amount)),
                        .storedLink = std::max(flows.integer(filledFlowColumn::link), qint64(0))};
        const QString task = flows.text(filledFlowColumn::task);
        readFilledRows(db, flow, task);
        const QString linkedGroup = groupOfTask(task, flows.text(filledFlowColumn::linkPostingId));
        const QString group = linkedGroup.isEmpty() ? flow.bookedGroup : linkedGroup;
        if (!group.isEmpty())
            bookEveryVoucherOfGroup(db, flow, flows.text(filledFlowColumn::taxId), group);
        else if (flows.integer(filledFlowColumn::linkExists) == 1 && !flow.linkHasRow)
            bookLinkedRest(db, flow, flows);
        settleFilledLink(db, flow);
    }
}

// A flow deleted since keeps the rows of the vouchers that booked it; a row of its task's group
// voucher names the group and books the whole line. Every voucher of that group books it then, so that
// a restore of one of them finds the line taken by the others.
void bookGroupsOfDeletedFlows(SqliteDatabase &db)
{
    SqlStatement rows = db.prepare(QStringLiteral(
        "SELECT b.flow_id, b.tax_id, b.amount, v.posting_id FROM local_flow_bookings b JOIN local_vouchers v ON v.id = b.voucher_id"
        " WHERE b.item_id IS NULL AND instr(v.posting_id, '#') > 1"
        " AND NOT EXISTS (SELECT 1 FROM local_bank_flows f WHERE f.id = b.flow_id) ORDER BY b.flow_id, b.id"));
    std::pair<qint64, QString> done;
    while (rows.next()) {
        const std::pair<qint64, QString> flowGroup{rows.integer(0), rows.text(3)};
        if (flowGroup == done)
            continue;
        done = flowGroup;
        FilledFlow flow{.id = flowGroup.first, .cents = fillCents(rows.real(2))};
        bookEveryVoucherOfGroup(db, flow, rows.text(1), flowGroup.second);
    }
}

// One import writes its vouchers in one transaction, so they follow one another by id.
void fillImportIds(SqliteDatabase &db)
{
    struct Run {
        QString key;
        qint64 first = 0;
        qint64 last = 0;
        QSet<QString> postingIds;
    } run;
    const auto flush = [&db](const Run &ended) {
        if (ended.first > 0)
            db.execute(QStringLiteral("UPDATE local_vouchers SET import_id = ? WHERE id BETWEEN ? AND ? AND COALESCE(posting_id, '') != ''"),
                       {ended.first, ended.first, ended.last});
    };
    SqlStatement vouchers = db.prepare(QStringLiteral("SELECT id, tax_id, posting_id, created_at FROM local_vouchers"
                                                      " WHERE COALESCE(posting_id, '') != '' ORDER BY id"));
    while (vouchers.next()) {
        const qint64 id = vouchers.integer(0);
        const QString postingId = vouchers.text(2);
        const QString key = vouchers.text(1) + QLatin1Char('\n') + postingId.section(QLatin1Char('#'), 0, 0) + QLatin1Char('\n')
                            + vouchers.text(3);
        if (key != run.key || run.postingIds.contains(postingId)) {
            flush(run);
            run = Run{key, id, id, {}};
        }
        run.last = id;
        run.postingIds.insert(postingId);
    }
    flush(run);
}

} // namespace

void fillFlowBookingsAndImportIds(SqliteDatabase &db)
{
    bookWriteOffsFromAuditRows(db);
    settleEveryFlow(db);
    fillImportIds(db);
}

void completeEarlierFill(SqliteDatabase &db)
{
    uncountBinnedVouchers(db);
    bookWriteOffsFromAuditRows(db);
    capEarlierRestBookings(db);
    settleEveryFlow(db);
    bookGroupsOfDeletedFlows(db);
}

} // namespace LedgerFills
