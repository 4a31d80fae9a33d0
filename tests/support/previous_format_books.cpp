/*
 * Builds books in file format step 20 and plays the old build's operations on them through plain
 * SQL. Imports and write-offs go through one voucher writer and take their time from a shared
 * clock that moves on with each reading, because equal timestamps mark the vouchers of one import.
 * Write-offs leave an audit text that purge and the upgrade later parse back, so its wording is
 * part of the data. The free functions then take a closed file to step 21, open it there without
 * running steps, and compare flows and open items with the live vouchers.
 */
#include "support/previous_format_books.h"

#include "local/bank_flows/bank_flow_records.h"
#include "local/db/ledger_schema.h"
#include "local/db/sql_transaction.h"
#include "models/open_item.h"
#include "util/amount.h"

#include <QDateTime>
#include <QHash>
#include <QMap>
#include <QPair>
#include <QRegularExpression>
#include <QSet>

#include <algorithm>
#include <cmath>
#include <stdexcept>

namespace {

// The bank subject every payment credits. Its 1002 prefix is what statementLineBreach looks for
// when it gathers bank credits.
const QString previousBankCode = QStringLiteral("1002001");

QString previousTaskOf(const QString &postingId)
{
    // The part before the first '#': "T1#a" gives "T1", and an id without a '#' comes back whole.
    return postingId.section(QLatin1Char('#'), 0, 0);
}

// The vouchers of the task, whole or by group, through the same bound values as the books' own match.
QString previousTaskCondition()
{
    // Holds three placeholders, so callers bind the task id three times in a row, at the place
    // where the condition stands. Comparing a prefix that includes the '#' keeps tasks apart: "T1"
    // matches "T1" and "T1#a" but not "T10#a". Unlike LIKE, it also takes '%' and '_' in an id
    // literally.
    return QStringLiteral("(posting_id = ? OR substr(posting_id, 1, length(?) + 1) = ? || '#')");
}

} // namespace

PreviousFormatBooks::PreviousFormatBooks(const QString &path, QString taxId)
    : _db(SqliteDatabase::open(path)), _taxId(std::move(taxId))
{
    // Each write waits for no disk and keeps its journal in memory: the books are the test's own, and
    // some tests make hundreds of them (from a copy of empty books made once, taken as it is). The
    // steps are one write.
    _db->exec(QStringLiteral("PRAGMA synchronous = OFF"));
    _db->scalar(QStringLiteral("PRAGMA journal_mode = MEMORY"));
    // Version 0 means a new file. A copy of books made before already carries its version and
    // skips the steps.
    if (_db->userVersion() == 0)
        inTransaction(*_db, [&] {
            // Stops at 20 on purpose: step 21 brings the bookings table and import ids that these
            // books must lack.
            for (int step = 1; step <= 20; ++step)
                LedgerSchema::runStep(*_db, step);
            _db->setUserVersion(20);
        });
}

// Each call is one minute after the last, from 10:00 on: the fourth gives 10:03. No two calls
// share a value, so operations that must share a timestamp read it once and pass it on.
QString PreviousFormatBooks::nextTimestamp()
{
    return QDateTime(QDate(2024, 4, 1), QTime(10, 0)).addSecs(60 * _clock++).toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzz"));
}

// The item starts wholly owed, with remaining equal to amount and status 0. Its timestamps are
// fixed, so adding items does not move the clock that the vouchers use.
qint64 PreviousFormatBooks::addItem(const QString &type, const QString &classId, double amount, const QString &sourcePostingId,
                                    const QString &period, const QString &expectPayPeriod)
{
    // This object is never stored; it only turns the type into the label used in the subject's
    // name.
    OpenItem item;
    item.itemType = type;
    return _db->insert(QStringLiteral("local_open_items"), {{"tax_id", _taxId},
                                                             {"item_type", type},
                                                             {"class_id", classId},
                                                             {"class_name", QString(QStringLiteral("应交税费-") + item.typeLabel())},
                                                             {"amount", amount},
                                                             {"remaining", amount},
                                                             {"period", period},
                                                             {"expect_pay_period", expectPayPeriod},
                                                             {"source_posting_id", sourcePostingId},
                                                             {"status", 0},
                                                             {"created_at", "2024-03-01T00:00:00.000"},
                                                             {"updated_at", "2024-03-01T00:00:00.000"}});
}

// Writes the voucher and then its lines, debits before credits under one running line number, and
// returns the voucher's id. Nothing here checks that the two sides balance; callers pass equal
// totals. All vouchers fall in period 2024-03, whatever createdAt says.
qint64 PreviousFormatBooks::writeVoucher(const QString &resume, const QString &postingId, const QString &createdAt,
                                         const std::vector<VoucherLine> &debits, const std::vector<VoucherLine> &credits)
{
    // One above the highest number in the period, or 1 when there is none. Binned vouchers still
    // count, while purging the last one frees its number: after 1, 2, 3 and a purge of 3, the next
    // is 3 again.
    const qint64 number =
        _db->scalar("SELECT COALESCE(MAX(voucher_no), 0) + 1 FROM local_vouchers WHERE tax_id = ? AND period = '2024-03'", {_taxId})
            .toLongLong();
    const qint64 id = _db->insert(QStringLiteral("local_vouchers"), {{"tax_id", _taxId},
                                                                      {"period", "2024-03"},
                                                                      {"voucher_no", number},
                                                                      {"date_record", "2024-03-31"},
                                                                      {"resume", resume},
                                                                      {"posting_id", postingId},
                                                                      {"created_at", createdAt}});
    int lineNo = 0;
    // Side 0 is a debit and 1 a credit. The amount is stored as text with two decimals, which
    // statementLineBreach parses back.
    const auto entry = [&](const QString &classId, int side, double amount, const QString &text) {
        _db->insert(QStringLiteral("local_voucher_entries"), {{"voucher_id", id},
                                                               {"tax_id", _taxId},
                                                               {"line_no", ++lineNo},
                                                               {"class_id", classId},
                                                               {"class_name", classId == previousBankCode ? "银行存款-工行" : "往来"},
                                                               {"class_side", side},
                                                               {"amount", QString::number(amount, 'f', 2)},
                                                               {"resume", text}});
    };
    for (const VoucherLine &line : debits)
        entry(line.classId, 0, line.amount, line.text);
    for (const VoucherLine &line : credits)
        entry(line.classId, 1, line.amount, line.text);
    return id;
}

// Replaces whatever link the flow had. The id is a QVariant so that purge can pass an empty one
// for a flow that waits again.
void PreviousFormatBooks::link(qint64 flowId, const QVariant &voucherId)
{
    _db->execute("UPDATE local_bank_flows SET voucher_id = ? WHERE id = ?", {voucherId, flowId});
}

// Writes the vouchers first, then finds or adds a flow for each line, since a flow needs its
// voucher's id for the link. The result follows the order in which groups first appear, not their
// names.
std::vector<qint64> PreviousFormatBooks::importTask(const QString &postingId, const std::vector<Line> &lines,
                                                    const std::vector<QString> &groupsWithoutLines)
{
    // One live voucher of any group stops the whole import, before the clock moves or anything is
    // written.
    if (_db->queryOne("SELECT 1 FROM local_vouchers WHERE tax_id = ? AND voided = 0 AND " + previousTaskCondition(),
                      {_taxId, postingId, postingId, postingId}))
        return {};
    // Read once for the whole import: restore and the step 21 upgrade know vouchers of one import
    // by this equal value.
    const QString createdAt = nextTimestamp();
    std::vector<qint64> made;
    QMap<QString, qint64> voucherOfGroup;
    for (const Line &line : lines) {
        // A group is booked in full at its first line, so its later lines are passed over here.
        // Lines without a group get no voucher.
        if (line.group.isEmpty() || voucherOfGroup.contains(line.group))
            continue;
        std::vector<VoucherLine> bankLines;
        double total = 0;
        // Collects the group's lines from the whole list, as they need not be neighbours. Lines of
        // 100 and 50 in one group give one debit of 150 and two bank credits, 100 and 50, each
        // ending with its own line's summary.
        for (const Line &same : lines)
            if (same.group == line.group) {
                bankLines.push_back({previousBankCode, same.amount, QStringLiteral("付款：") + same.resume});
                total += same.amount;
            }
        const qint64 id = writeVoucher(QStringLiteral("付款：") + line.resume, postingId + QLatin1Char('#') + line.group, createdAt,
                                       {{QStringLiteral("2241"), total, QStringLiteral("付款：") + line.resume}}, bankLines);
        voucherOfGroup.insert(line.group, id);
        made.push_back(id);
    }
    // These vouchers credit no bank subject and stay out of voucherOfGroup, so no flow is linked
    // to them.
    for (const QString &group : groupsWithoutLines)
        made.push_back(writeVoucher(QStringLiteral("计提：") + group, postingId + QLatin1Char('#') + group, createdAt,
                                    {{QStringLiteral("5602"), 1, QStringLiteral("计提")}},
                                    {{QStringLiteral("2211001"), 1, QStringLiteral("计提")}}));
    // Flows already matched or added in this import. Without it, two statement lines with the same
    // summary and amount would both settle on one flow; with it, the second takes the next stored
    // flow or gets a row of its own.
    QSet<qint64> taken;
    for (const Line &line : lines) {
        const QVariant voucher = line.group.isEmpty() ? QVariant() : QVariant(voucherOfGroup.value(line.group));
        std::optional<SqlRow> stored;
        // A flow counts as live only if its linked voucher exists and has no deletion time, so a
        // flow without a link, or with a purged voucher, gives 0 as well. Ordering by id makes
        // equal lines take their stored flows in a steady order.
        for (const SqlRow &row : _db->query("SELECT f.id, EXISTS (SELECT 1 FROM local_vouchers v WHERE v.id = f.voucher_id"
                                            " AND COALESCE(v.deleted_at, '') = '') AS live FROM local_bank_flows f"
                                            " WHERE f.tax_id = ? AND f.source_posting_id = ? AND f.resume = ? AND f.amount = ?"
                                            " ORDER BY f.id",
                                            {_taxId, postingId, line.resume, line.amount}))
            if (!stored && !taken.contains(row.integer("id")))
                stored = row;
        if (stored) {
            taken.insert(stored->integer("id"));
            // A live link stays. For example, a flow written off by hand after its task voucher
            // was binned keeps the write-off's voucher, although this import has just written a
            // new one for the group.
            if (voucher.isValid() && stored->integer("live") == 0)
                link(stored->integer("id"), voucher);
            continue;
        }
        taken.insert(_db->insert(QStringLiteral("local_bank_flows"), {{"tax_id", _taxId},
                                                                       {"trade_date", line.tradeDate},
                                                                       {"direction", 2},
                                                                       {"amount", line.amount},
                                                                       {"resume", line.resume},
                                                                       {"voucher_id", voucher},
                                                                       {"match_type", line.matchType},
                                                                       {"source_posting_id", postingId},
                                                                       {"created_at", createdAt}}));
    }
    return made;
}

// Sets both marks of a binned voucher: checks for live vouchers read voided, while the flow match
// in importTask reads deleted_at. The flow's link and the item's remaining amount stay as they
// were.
void PreviousFormatBooks::bin(qint64 voucherId)
{
    _db->execute("UPDATE local_vouchers SET voided = 1, deleted_at = ? WHERE id = ?", {nextTimestamp(), voucherId});
}

// The voucher must exist, as its row is used without a test. A voucher without a posting id, such
// as a write-off, belongs to no task and is not held back.
bool PreviousFormatBooks::restore(qint64 voucherId)
{
    const SqlRow voucher = *_db->queryOne("SELECT posting_id, created_at FROM local_vouchers WHERE id = ?", {voucherId});
    const QString postingId = voucher.text("posting_id");
    if (!postingId.isEmpty()) {
        const QString task = previousTaskOf(postingId);
        // Blocked by a live voucher of another timestamp, or of the same group. Siblings of one
        // import do not block each other: "T#a" and "T#b", both binned, can come back one after
        // the other, but not once a later import has written a live "T#a". The brackets keep the
        // OR inside the task condition.
        if (_db->queryOne("SELECT 1 FROM local_vouchers WHERE tax_id = ? AND voided = 0 AND id != ? AND (created_at != ? OR"
                          " posting_id = ?) AND " + previousTaskCondition(),
                          {_taxId, voucherId, voucher.text("created_at"), postingId, task, task, task}))
            return false;
    }
    _db->execute("UPDATE local_vouchers SET voided = 0, deleted_at = '' WHERE id = ?", {voucherId});
    return true;
}

// Undoes the voucher's traces before deleting it: items are paid back from the audit texts, flows
// get another link, then lines and voucher go. It does not ask whether the voucher was binned
// first.
void PreviousFormatBooks::purge(qint64 voucherId)
{
    // The '#' before the number keeps voucher 7 from matching a text that ends in 17.
    const QString suffix = QStringLiteral(" → 凭证#") + QString::number(voucherId);
    for (const SqlRow &row : _db->query("SELECT target_id, summary FROM local_audit_logs WHERE action = 'bank_flow_writeoff'"
                                        " AND substr(summary, -length(?)) = ?",
                                        {suffix, suffix})) {
        // Counted from the end, so spaces in the label do no harm: in "流水#3 核销 X 120.00 → 凭证#7"
        // the third field from the end is 120.00.
        const double paid = row.text("summary").section(QLatin1Char(' '), -3, -3).toDouble();
        // Both expressions read the old remaining, as SQL evaluates them before the row changes;
        // hence the repeated sum and the amount bound twice. An item of 300 with 180 remaining
        // that gets 120 back owes 300 again and returns to status 0; anything less gives 1. The
        // cap keeps remaining from passing the amount.
        _db->execute("UPDATE local_open_items SET remaining = round(min(amount, remaining + ?), 2),"
                     " status = CASE WHEN round(min(amount, remaining + ?), 2) >= amount THEN 0 ELSE 1 END WHERE id = ?",
                     {paid, paid, row.text("target_id").toLongLong()});
    }
    for (const SqlRow &flow : _db->query("SELECT id FROM local_bank_flows WHERE voucher_id = ?", {voucherId})) {
        // The space after the number keeps flow 3 from matching the texts of flow 31.
        const QString prefix = QStringLiteral("流水#") + flow.text("id") + QStringLiteral(" 核销 ");
        QVariant other;
        for (const SqlRow &row : _db->query("SELECT summary FROM local_audit_logs WHERE action = 'bank_flow_writeoff'"
                                            " AND substr(summary, 1, length(?)) = ? ORDER BY id",
                                            {prefix, prefix})) {
            const qint64 id = row.text("summary").section(QStringLiteral("凭证#"), -1).toLongLong();
            // Takes the highest id among the flow's other write-off vouchers that still exist,
            // binned ones included. If there is none, other stays empty and the flow loses its
            // link.
            if (id != voucherId && _db->queryOne("SELECT 1 FROM local_vouchers WHERE id = ?", {id})
                && (!other.isValid() || id > other.toLongLong()))
                other = id;
        }
        link(flow.integer("id"), other);
    }
    _db->execute("DELETE FROM local_voucher_entries WHERE voucher_id = ?", {voucherId});
    _db->execute("DELETE FROM local_vouchers WHERE id = ?", {voucherId});
}

// Debits the item's subject and credits the bank, both with the flow's summary at the end of the
// text. The flow and the item must exist. The amount is not compared with what the item still
// owes.
qint64 PreviousFormatBooks::writeOff(qint64 flowId, qint64 itemId, double amount, bool linkFlow)
{
    const SqlRow flow = *_db->queryOne("SELECT resume FROM local_bank_flows WHERE id = ?", {flowId});
    OpenItem item;
    item.itemType = _db->scalar("SELECT item_type FROM local_open_items WHERE id = ?", {itemId}).toString();
    const QString classId = _db->scalar("SELECT class_id FROM local_open_items WHERE id = ?", {itemId}).toString();
    const QString summary = QStringLiteral("核销") + item.typeLabel() + QStringLiteral("：") + flow.text("resume");
    const QString createdAt = nextTimestamp();
    const qint64 voucherId = writeVoucher(summary, QString(), createdAt, {{classId, amount, summary}}, {{previousBankCode, amount, summary}});
    // Less than a cent left counts as settled: 300 less 120 leaves 180 and status 1, and a further
    // 180 leaves 0 and status 2.
    _db->execute("UPDATE local_open_items SET remaining = round(remaining - ?, 2),"
                 " status = CASE WHEN round(remaining - ?, 2) <= 0.009 THEN 2 ELSE 1 END WHERE id = ?",
                 {amount, amount, itemId});
    if (linkFlow)
        link(flowId, voucherId);
    // The summary is the only place that ties flow, item, amount and voucher together. purge
    // splits it by spaces and upgradeAsTheFirstBuildOfStep21Did matches it with a pattern, so its
    // order, spaces and two decimals must change in all three places at once.
    _db->insert(QStringLiteral("local_audit_logs"),
                {{"tax_id", _taxId},
                 {"action", "bank_flow_writeoff"},
                 {"target_type", "open_item"},
                 {"target_id", QString::number(itemId)},
                 {"summary", QStringLiteral("流水#%1 核销 %2 %3 → 凭证#%4").arg(flowId).arg(item.typeLabel()).arg(amount, 0, 'f', 2).arg(voucherId)},
                 {"created_at", createdAt}});
    return voucherId;
}

// Takes the link over from any earlier write-off, so it belongs after them. It leaves no audit
// row: purge can never choose this voucher as a replacement link, and the upgrade finds it through
// the link alone.
qint64 PreviousFormatBooks::bookRest(qint64 flowId, double amount)
{
    const QString summary = QStringLiteral("银行流水：") + _db->scalar("SELECT resume FROM local_bank_flows WHERE id = ?", {flowId}).toString();
    const qint64 voucherId =
        writeVoucher(summary, QString(), nextTimestamp(), {{QStringLiteral("6711"), amount, summary}}, {{previousBankCode, amount, summary}});
    link(flowId, voucherId);
    return voucherId;
}

// Vouchers and audit rows that name the flow remain, which is why the upgrade checks that a flow
// still exists.
void PreviousFormatBooks::deleteFlow(qint64 flowId)
{
    _db->execute("DELETE FROM local_bank_flows WHERE id = ?", {flowId});
}

// Expects one flow with this summary in the company; among several, the query sets no order.
qint64 PreviousFormatBooks::flowOf(const QString &resume)
{
    return _db->scalar("SELECT id FROM local_bank_flows WHERE tax_id = ? AND resume = ?", {_taxId, resume}).toLongLong();
}

// The order matters: write-offs are booked from the audit rows first, since the links are then
// booked with what those left over. Import ids follow, and the version is set last.
void upgradeAsTheFirstBuildOfStep21Did(const QString &path)
{
    auto db = SqliteDatabase::open(path);
    LedgerSchema::runStep(*db, 21);
    // The row is selected from the voucher, which supplies the tax id; a voucher that no longer
    // exists would simply add no row.
    const auto book = [&](qint64 flowId, qint64 voucherId, const QVariant &itemId, double amount) {
        db->execute("INSERT INTO local_flow_bookings (tax_id, flow_id, voucher_id, item_id, amount, counted)"
                    " SELECT tax_id, ?, id, ?, ?, 1 FROM local_vouchers WHERE id = ?",
                    {flowId, itemId, amount, voucherId});
    };
    // Reads back the text of writeOff: "流水#3 核销 X 120.00 → 凭证#7" gives flow 3, amount 120.00 and
    // voucher 7.
    static const QRegularExpression summary(QStringLiteral("^流水#(\\d+) 核销 .* (\\d+\\.\\d{2}) → 凭证#(\\d+)$"));
    QHash<qint64, double> writtenOff;
    QSet<QPair<qint64, qint64>> recorded;
    for (const SqlRow &row : db->query("SELECT target_id, summary FROM local_audit_logs WHERE action = 'bank_flow_writeoff'"
                                       " AND target_type = 'open_item' ORDER BY id")) {
        const QRegularExpressionMatch match = summary.match(row.text("summary"));
        const qint64 flowId = match.captured(1).toLongLong();
        const qint64 voucherId = match.captured(3).toLongLong();
        // Purged vouchers and deleted flows get no booking, and their amounts stay out of
        // writtenOff. A text that does not match has empty captures, read as 0, and is dropped
        // here.
        if (!match.hasMatch() || !db->queryOne("SELECT 1 FROM local_vouchers WHERE id = ?", {voucherId})
            || !db->queryOne("SELECT 1 FROM local_bank_flows WHERE id = ?", {flowId}))
            continue;
        book(flowId, voucherId, row.text("target_id").toLongLong(), match.captured(2).toDouble());
        writtenOff[flowId] += match.captured(2).toDouble();
        recorded.insert({flowId, voucherId});
    }
    // A linked voucher without a write-off row takes the rest of its flow. A flow of 500 with
    // write-offs of 120 and 80 and a link to a third voucher gets 300 for that one; linked to one
    // of the two write-offs, it gets nothing more. The join drops flows whose voucher is gone.
    for (const SqlRow &flow : db->query("SELECT f.id, f.amount, f.voucher_id FROM local_bank_flows f"
                                        " JOIN local_vouchers v ON v.id = f.voucher_id ORDER BY f.id"))
        if (!recorded.contains({flow.integer("id"), flow.integer("voucher_id")}))
            book(flow.integer("id"), flow.integer("voucher_id"), QVariant(),
                 std::max(0.0, flow.real("amount") - writtenOff.value(flow.integer("id"))));
    // Vouchers of one company, task and timestamp share the id of the first of them. Vouchers 4
    // and 5 of one import both get 4; a later import's voucher 9 gets 9.
    QHash<QString, qint64> firstOfImport;
    for (const SqlRow &voucher : db->query("SELECT id, tax_id, posting_id, created_at FROM local_vouchers"
                                           " WHERE COALESCE(posting_id, '') != '' ORDER BY id")) {
        const QString key = voucher.text("tax_id") + QLatin1Char('\n') + previousTaskOf(voucher.text("posting_id")) + QLatin1Char('\n') + voucher.text("created_at");
        // Keeps the id already stored under the key; only the first voucher puts in its own.
        firstOfImport.insert(key, firstOfImport.value(key, voucher.integer("id")));
        db->execute("UPDATE local_vouchers SET import_id = ? WHERE id = ?", {firstOfImport.value(key), voucher.integer("id")});
    }
    db->setUserVersion(21);
}

std::unique_ptr<SqliteDatabase> openAsTheFirstBuildOfStep21(const QString &path)
{
    auto db = SqliteDatabase::open(path);
    // Any other version is refused, since no step runs here to bring the file up.
    if (db->userVersion() != 21)
        throw std::runtime_error("the books are not at step 21");
    db->exec(QStringLiteral("PRAGMA synchronous = OFF"));
    // This build's operations stand for that build's and keep what each item is paid beside it, in a
    // table of this connection's own that goes with it (that build kept none): the file stays at step
    // 21 for this build's upgrade.
    db->exec(QStringLiteral("CREATE TEMP TABLE local_open_item_payments (item_id INTEGER PRIMARY KEY, tax_id TEXT NOT NULL,"
                            " paid_cents INTEGER NOT NULL, item_updated_at TEXT)"));
    return db;
}

// Adds up what live vouchers book for each flow, then tests the flows, their listing and the open
// items in turn, stopping at the first mismatch. Amounts may differ by half a cent, which absorbs
// floating-point noise but not a real cent.
QString statementLineBreach(SqliteDatabase &db, const QString &taxId)
{
    const std::vector<SqlRow> flows = db.query("SELECT id, amount, resume, voucher_id FROM local_bank_flows WHERE tax_id = ? ORDER BY id", {taxId});
    QMap<qint64, double> booked;
    QMap<qint64, QSet<qint64>> bookers;
    // Only live vouchers count, so binning one lowers what its flow has booked.
    for (const SqlRow &line : db.query("SELECT e.voucher_id, e.amount, e.resume FROM local_voucher_entries e JOIN local_vouchers v"
                                       " ON v.id = e.voucher_id WHERE v.tax_id = ? AND v.voided = 0 AND e.class_id LIKE '1002%'"
                                       " AND e.class_side = 1",
                                       {taxId}))
        for (const SqlRow &flow : flows)
            if (line.text("resume").endsWith(flow.text("resume"))) {
                booked[flow.integer("id")] += parseAmount(line.text("amount"));
                bookers[flow.integer("id")].insert(line.integer("voucher_id"));
            }
    for (const SqlRow &flow : flows) {
        const qint64 id = flow.integer("id");
        const double amount = flow.real("amount");
        const QString name = flow.text("resume") + QLatin1Char(' ') + QString::number(amount, 'f', 2);
        const qint64 link = flow.isNull("voucher_id") ? 0 : flow.integer("voucher_id");
        const bool whole = booked.value(id) > amount - 0.005;
        if (booked.value(id) > amount + 0.005)
            return name + QStringLiteral(" booked for %1").arg(booked.value(id), 0, 'f', 2);
        // The link must be there exactly when the flow is fully booked. A flow of 500 with 120
        // booked must have none, so the link writeOff sets on a part-paid flow is a breach until
        // the books are upgraded.
        if (whole != (link > 0))
            return name + QStringLiteral(" booked for %1, link #%2").arg(booked.value(id), 0, 'f', 2).arg(link);
        if (link > 0 && !bookers.value(id).contains(link))
            return name + QStringLiteral(" linked to #%1, not a live voucher that books it").arg(link);
    }
    for (const BankFlowItem &flow : BankFlows::listBankFlows(db, taxId, {})) {
        const double left = flow.amount - booked.value(flow.id);
        // A flow listed without an unbooked amount is a breach too, and is reported as -1.00.
        if (!flow.unbooked || std::fabs(*flow.unbooked - left) > 0.005)
            return flow.resume + QStringLiteral(" listed as waiting for %1, live vouchers leave %2")
                                     .arg(flow.unbooked.value_or(-1), 0, 'f', 2)
                                     .arg(left, 0, 'f', 2);
    }
    // Write-offs are found by the item's subject, not by its id, so two items on one subject would
    // each be charged with both payments. An item of 300 with one live write-off of 120 must have
    // 180 remaining.
    for (const SqlRow &item : db.query("SELECT item_type, class_id, amount, remaining FROM local_open_items WHERE tax_id = ?", {taxId})) {
        double paid = 0;
        for (const SqlRow &line : db.query("SELECT e.amount FROM local_voucher_entries e JOIN local_vouchers v ON v.id = e.voucher_id"
                                           " WHERE v.tax_id = ? AND v.voided = 0 AND v.resume LIKE '核销%' AND e.class_side = 0"
                                           " AND e.class_id = ?",
                                           {taxId, item.text("class_id")}))
            paid += parseAmount(line.text("amount"));
        const double owed = item.real("amount") - paid;
        if (std::fabs(item.real("remaining") - owed) > 0.005)
            return item.text("item_type") + QStringLiteral(" owes %1, live write-offs leave %2")
                                                .arg(item.real("remaining"), 0, 'f', 2)
                                                .arg(owed, 0, 'f', 2);
    }
    return {};
}
