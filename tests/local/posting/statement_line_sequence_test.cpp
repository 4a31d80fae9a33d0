#include "local/bank_flows/auto_write_off.h"
#include "local/bank_flows/bank_flow_records.h"
#include "local/bank_flows/bank_flow_write_off.h"
#include "local/bank_flows/flow_bookings.h"
#include "local/db/ledger_schema.h"
#include "local/db/open_item_payments.h"
#include "local/posting/posting_import.h"
#include "local/trash/voucher_trash.h"
#include "util/amount.h"
#include "util/user_error.h"

#include "posting_fixture.h"
#include "support/earlier_build_payments.h"
#include "support/previous_format_books.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <optional>
#include <random>
#include <set>

// Random sequences of what moves vouchers into and out of the books: importing a posting task (again),
// the recycle bin, its restore, the purge, the write-off by hand and the automatic one, deleting a
// flow, on books this build made, some steps taken by the build before the kept item payments, and on
// books the build before the flow bookings left (a random history of that build's steps, then the
// upgrade). After the upgrade and after every step of this build, read from the file: each statement
// line is booked by live vouchers for at most its amount, its flow there or not; every automatic run
// pays without a failure; its flow is linked to a live voucher that books it exactly when the line is
// booked in full, else it waits, listed for what they leave; each open item is read as paid what its
// counted rows pay, owes exactly what live write-offs have not paid (between nothing and its amount;
// not checked while the earlier build's running figure stands), and they pay it no more than a cent
// beyond its amount, however write-offs a cent beyond go to the bin and back.
namespace {

const QString sequenceTaxId = QStringLiteral("91310000SEQUENCE1");
const QString sequencePeriod = QStringLiteral("2024-03");

// Wages accrued (an open item of 2000.00); a payment of 500.00 booked with its own group, and freight
// of 260.37 with another; a tax payment of 1000.00 the automatic write-off splits over three taxes;
// the wages paid, written off automatically; a fee of 777.00 no item fits, left waiting. Each line's
// summary ends every booking of it, which is how the checks below tell which line a bank line books.
PostingTaskDetail sequenceTask()
{
    PostingTaskDetail task = doneTask(
        "P-SEQ", sequenceTaxId,
        {line("5602", "管理费用", 0, "2000.00", "计提工资", "2024-03-31", "A"),
         line("2211001", "应付职工薪酬-工资", 1, "2000.00", "计提工资", "2024-03-31", "A"),
         line("2241", "其他应付款", 0, "500.00", "支付货款", "2024-03-10", "BF1"),
         line("1002001", "银行存款-工行", 1, "500.00", "支付货款", "2024-03-10", "BF1"),
         line("6601", "销售费用", 0, "260.37", "支付运费", "2024-03-12", "BF2"),
         line("1002001", "银行存款-工行", 1, "260.37", "支付运费", "2024-03-12", "BF2")},
        {flowHint("2024-03-10", 500, "支付货款", false, {}, "BF1"), flowHint("2024-03-12", 260.37, "支付运费", false, {}, "BF2"),
         flowHint("2024-03-15", 1000, "缴纳税费", true, "tax_fee"),
         flowHint("2024-03-20", 2000, "发放工资", true, "payroll_net"), flowHint("2024-03-25", 777, "支付咨询费", true)});
    task.summary = QStringLiteral("三月银行流水");
    return task;
}

// Two instalments of 企业所得税, 200.01 then 300.00, which the import's automatic run pays to the
// item of 500.00 owed from February: the second a cent beyond what the first leaves.
PostingTaskDetail instalmentsTask()
{
    PostingTaskDetail task = doneTask("P-SEQ-CIT", sequenceTaxId, {},
                                      {flowHint("2024-03-16", 200.01, "预缴企业所得税", true, "cit"),
                                       flowHint("2024-03-17", 300, "补缴企业所得税", true, "cit")});
    task.summary = QStringLiteral("三月所得税缴款");
    return task;
}

struct ItemSeed {
    const char *type;
    const char *classId;
    const char *className;
    double amount;
};

// Owed from February: the three taxes the tax payment covers, and a tax of exactly the booked
// payment's amount, which the payment pays once it waits.
const ItemSeed seededItems[] = {
    {"iit", "2221011", "应交税费-应交个人所得税", 300},
    {"vat", "2221002", "应交税费-未交增值税", 600},
    {"surcharge", "2221012", "应交税费-教育费附加", 100},
    {"cit", "2221005", "应交税费-应交所得税", 500},
};

// The task's statement lines: each line's summary ends every booking of it.
struct StatementLine {
    const char *resume;
    double amount;
};
const StatementLine statementLines[] = {{"支付货款", 500},   {"支付运费", 260.37},       {"缴纳税费", 1000},
                                        {"发放工资", 2000},  {"支付咨询费", 777},        {"预缴企业所得税", 200.01},
                                        {"补缴企业所得税", 300}};

// rebook: a write-off binned and its item written off again by hand, at one sitting.
enum class Kind {
    import, importInstalments, binSet, binOne, restoreSet, restoreOne, purgeSet, purgeOne, byHand, rebook, automatic, deleteFlow
};

// What a write-off by hand pays when no amount is given: what the flow leaves, or (no more than the
// flow leaves) what the item owes and a cent beyond, what it owes, or a part of it.
enum class Share { flowLeft, owedAndACent, owed, part };

struct Step {
    Kind kind;
    unsigned pick = 0;        // which candidate, modulo their number
    QString voucherSummary;   // one voucher steps: only vouchers whose summary begins with it
    double flowAmount = 0;    // by hand, deleting: only the flow of this amount
    QString itemType;         // by hand: only the item of this kind
    std::optional<double> paid = {}; // by hand: the amount paid, else the share below
    Share share = Share::flowLeft;
    // Taken by the build before the kept item payments (by hand, one voucher binned or restored, a
    // rebooking), which opens the books unchanged and writes into them.
    bool byEarlierBuild = false;
};

class SequenceRun {
public:
    // A copy of the books made once, so that each sequence begins from a new file.
    SequenceRun(const QString &path) : _db(openForSteps(path))
    {
        // The imports the books hold already (an upgraded file's too), oldest first.
        qint64 import = 0;
        for (const SqlRow &row : _db->query("SELECT id, import_id FROM local_vouchers WHERE import_id IS NOT NULL ORDER BY import_id, id")) {
            if (row.integer("import_id") != import)
                _sets.emplace_back();
            import = row.integer("import_id");
            _sets.back().push_back(row.integer("id"));
        }
    }

    static void seedBooks(const QString &path)
    {
        const std::unique_ptr<SqliteDatabase> db = openLedgerDatabase(path);
        db->exec(QStringLiteral("PRAGMA journal_mode = DELETE"));
        for (const ItemSeed &item : seededItems)
            db->insert(QStringLiteral("local_open_items"), {{"tax_id", sequenceTaxId},
                                                              {"item_type", item.type},
                                                              {"class_id", item.classId},
                                                              {"class_name", item.className},
                                                              {"amount", item.amount},
                                                              {"remaining", item.amount},
                                                              {"period", "2024-02"},
                                                              {"expect_pay_period", "2024-03"},
                                                              {"status", 0},
                                                              {"created_at", "2024-03-01T00:00:00.000"},
                                                              {"updated_at", "2024-03-01T00:00:00.000"}});
    }

    // What the step did, for the report of a failing sequence.
    QString run(const Step &step)
    {
        if (step.byEarlierBuild)
            return asEarlierBuild(step);
        if (_leftByEarlierBuild.empty())
            return runByThisBuild(step);
        // An item this build writes shows its figures from then on.
        const std::map<qint64, QString> before = itemTimes();
        const QString done = runByThisBuild(step);
        for (const auto &[id, time] : itemTimes())
            if (before.count(id) == 0 || before.at(id) != time)
                _leftByEarlierBuild.erase(id);
        return done;
    }

    // Why the sequence is left out, or "": the earlier build paid an item more than a cent beyond its
    // amount, which its running figures let it do and no later step of this build can undo.
    const QString &leftOut() const { return _leftOut; }

    QString runByThisBuild(const Step &step)
    {
        switch (step.kind) {
        case Kind::import:
            return importTask(sequenceTask());
        case Kind::importInstalments:
            return importTask(instalmentsTask());
        case Kind::binSet:
            return onSet(step, QStringLiteral("voided = 0"), "bin set", [&](qint64 id) { VoucherTrash::moveToTrash(*_db, "会计", id); });
        case Kind::restoreSet:
            return onSet(step, QStringLiteral("voided = 1"), "restore set", [&](qint64 id) { VoucherTrash::restore(*_db, "会计", id); });
        case Kind::purgeSet:
            return onSet(step, QStringLiteral("voided = 1"), "purge set", [&](qint64 id) { VoucherTrash::purge(*_db, "会计", id); });
        case Kind::binOne:
            return onOne(step, QStringLiteral("voided = 0"), "bin", [&](qint64 id) { VoucherTrash::moveToTrash(*_db, "会计", id); });
        case Kind::restoreOne:
            return onOne(step, QStringLiteral("voided = 1"), "restore", [&](qint64 id) { VoucherTrash::restore(*_db, "会计", id); });
        case Kind::purgeOne:
            return onOne(step, QStringLiteral("voided = 1"), "purge", [&](qint64 id) { VoucherTrash::purge(*_db, "会计", id); });
        case Kind::byHand:
            return byHand(*_db, step);
        case Kind::rebook:
            return rebook(*_db, step, [&](qint64 id) {
                return attempt(id, [&](qint64 binned) { VoucherTrash::moveToTrash(*_db, "会计", binned); });
            });
        case Kind::deleteFlow:
            return deleteFlow(step);
        case Kind::automatic: {
            const AutoWriteOffResult result = AutoWriteOff::run(*_db, sequencePeriod, sequenceTaxId);
            if (!result.errors.isEmpty())
                _failedRun = result.errors.join("/");
            return QStringLiteral("automatic write-off: %1 %2").arg(result.count).arg(result.errors.join("/"));
        }
        }
        return {};
    }

    // The first breach of the rule found, or "". An automatic run that reports a failure is one: each
    // flow it reads waits for what live vouchers leave of it, and that much it can pay.
    QString breach()
    {
        if (!_failedRun.isEmpty())
            return "an automatic write-off failed: " + _failedRun;
        if (!_namelessRefusal.isEmpty())
            return "a refusal names nobody: " + _namelessRefusal;
        const LiveBookings live = liveBookings();
        if (!live.strayBankLine.isEmpty())
            return "a bank line of no statement line: " + live.strayBankLine;
        const QMap<QString, double> &bookedByLine = live.byLine;
        const QMap<QString, QSet<qint64>> &bookersByLine = live.bookersByLine;
        if (const QString over = bookedBeyondItsAmount(live); !over.isEmpty())
            return over;
        QSet<QString> linesWithAFlow;
        for (const SqlRow &flow : _db->query("SELECT * FROM local_bank_flows ORDER BY id")) {
            const QString resume = flow.text("resume");
            const double amount = flow.real("amount");
            const double booked = bookedByLine.value(resume);
            const QString name = resume + QStringLiteral(" ") + QString::number(amount, 'f', 2);
            if (linesWithAFlow.contains(resume))
                return "two flows for " + name;
            linesWithAFlow.insert(resume);
            const bool whole = booked > amount - 0.005;
            const qint64 link = flow.isNull("voucher_id") ? 0 : flow.integer("voucher_id");
            if (whole && link == 0)
                return name + " booked in full, yet waiting";
            if (!whole && link != 0)
                return name + QStringLiteral(" booked for %1, yet linked to #%2").arg(booked, 0, 'f', 2).arg(link);
            if (link != 0 && !bookersByLine.value(resume).contains(link))
                return name + QStringLiteral(" linked to #%1, which does not book it as a live voucher").arg(link);
        }
        // The bank flow screen's listing: what each flow waits for.
        for (const BankFlowItem &flow : BankFlows::listBankFlows(*_db, sequenceTaxId, {})) {
            const double left = flow.amount - bookedByLine.value(flow.resume);
            if (!flow.unbooked || std::fabs(*flow.unbooked - left) > 0.005)
                return flow.resume + QStringLiteral(" listed as waiting for %1, live vouchers leave %2")
                                         .arg(flow.unbooked.value_or(-1), 0, 'f', 2)
                                         .arg(left, 0, 'f', 2);
        }
        if (const QString misread = itemReadOtherThanItsRowsPay(); !misread.isEmpty())
            return misread;
        return itemOwingOtherThanItsLiveWriteOffsLeave();
    }

    // A statement line live vouchers book for more than its amount, or "": books the older build left
    // so cannot be made whole by the upgrade.
    QString someLineBookedBeyondItsAmount() { return bookedBeyondItsAmount(liveBookings()); }

    // The amounts of the bank lines of live vouchers whose summary is LIKE the pattern, oldest first.
    QStringList liveBankCredits(const QString &pattern)
    {
        QStringList amounts;
        for (const SqlRow &row : _db->query("SELECT e.amount FROM local_voucher_entries e JOIN local_vouchers v ON v.id = e.voucher_id"
                                            " WHERE v.voided = 0 AND v.resume LIKE ? AND e.class_id LIKE '1002%' AND e.class_side = 1"
                                            " ORDER BY v.id",
                                            {pattern}))
            amounts << row.text("amount");
        return amounts;
    }

    // The flow deleted last as it stands now: "<summary> → 记-N" of the live voucher it is linked to,
    // which books it; "(gone)" while its row is not there.
    QString lastDeletedFlowNow()
    {
        const std::optional<SqlRow> flow = _db->queryOne("SELECT f.resume, v.voucher_no FROM local_bank_flows f"
                                                         " LEFT JOIN local_vouchers v ON v.id = f.voucher_id AND v.voided = 0"
                                                         " AND EXISTS (SELECT 1 FROM local_flow_bookings b WHERE b.flow_id = f.id"
                                                         " AND b.voucher_id = v.id) WHERE f.id = ?",
                                                         {_lastDeletedFlow});
        if (!flow)
            return QStringLiteral("(gone)");
        return flow->text("resume") + " → " + (flow->isNull("voucher_no") ? QStringLiteral("(waiting)") : "记-" + flow->text("voucher_no"));
    }

    // "<summary> <amount>" of each flow waiting for a write-off.
    QStringList waitingFlows()
    {
        QStringList flows;
        for (const BankFlowItem &flow : BankFlows::listWaitingOutflows(*_db, sequenceTaxId, sequencePeriod))
            flows << flow.resume + " " + QString::number(flow.amount, 'f', 2);
        return flows;
    }

private:
    static std::unique_ptr<SqliteDatabase> openForSteps(const QString &path)
    {
        std::unique_ptr<SqliteDatabase> db = openLedgerDatabase(path);
        // Each commit waits for no disk: the checks read the same connection.
        db->exec(QStringLiteral("PRAGMA synchronous = OFF"));
        return db;
    }

    // The books closed, the step taken by the earlier build on a plain connection of its own, then
    // opened again by this build. The items it wrote show its running figures until this build
    // writes them again.
    QString asEarlierBuild(const Step &step)
    {
        const QString path = _db->path();
        const std::map<qint64, QString> before = itemTimes();
        _db.reset();
        QString outcome;
        {
            const std::unique_ptr<SqliteDatabase> file = SqliteDatabase::open(path);
            outcome = earlierBuildStep(*file, step);
        }
        _db = openForSteps(path);
        for (const auto &[id, time] : itemTimes())
            if (before.count(id) == 0 || before.at(id) != time)
                _leftByEarlierBuild.insert(id);
        if (const std::optional<SqlRow> over = _db->queryOne(
                "SELECT i.item_type, i.amount, (" + QString(countedRowsPaidCents) + ") AS paid FROM local_open_items i"
                " WHERE (" + countedRowsPaidCents + ") > CAST(round(i.amount * 100) AS INTEGER) + 1 ORDER BY i.id"))
            _leftOut = QStringLiteral("the earlier build paid item %1 %2 cents %3")
                           .arg(over->text("item_type"), over->text("amount"))
                           .arg(over->integer("paid"));
        return "earlier build: " + outcome;
    }

    QString earlierBuildStep(SqliteDatabase &file, const Step &step)
    {
        const auto named = [&](qint64 id, const QString &refusal) {
            const QString name =
                "#" + QString::number(id) + " " + file.scalar("SELECT resume FROM local_vouchers WHERE id = ?", {id}).toString();
            return refusal.isEmpty() ? name : name + " refused (" + refusal + ")";
        };
        switch (step.kind) {
        case Kind::binOne: {
            const std::vector<qint64> candidates = vouchersLike(file, QStringLiteral("voided = 0"), step.voucherSummary);
            if (candidates.empty())
                return QStringLiteral("bin: no voucher");
            const qint64 id = candidates[step.pick % candidates.size()];
            return "bin " + named(id, EarlierBuild::bin(file, id));
        }
        case Kind::restoreOne: {
            // Vouchers of no task: the task's own rule on a restore is this build's too.
            const std::vector<qint64> candidates =
                vouchersLike(file, QStringLiteral("voided = 1 AND COALESCE(posting_id, '') = ''"), step.voucherSummary);
            if (candidates.empty())
                return QStringLiteral("restore: no voucher");
            const qint64 id = candidates[step.pick % candidates.size()];
            return "restore " + named(id, EarlierBuild::restore(file, id));
        }
        case Kind::byHand:
            return byHand(file, step);
        case Kind::rebook:
            return rebook(file, step, [&](qint64 id) { return named(id, EarlierBuild::bin(file, id)); });
        default:
            return QStringLiteral("not a step of the earlier build");
        }
    }

    // The updated_at of each item.
    std::map<qint64, QString> itemTimes()
    {
        std::map<qint64, QString> times;
        for (const SqlRow &row : _db->query("SELECT id, updated_at FROM local_open_items"))
            times[row.integer("id")] = row.text("updated_at");
        return times;
    }

    // What the counted rows pay the item "i", in cents.
    static constexpr const char *countedRowsPaidCents = "SELECT COALESCE(SUM(CAST(round(b.amount * 100) AS INTEGER)), 0)"
                                                        " FROM local_flow_bookings b WHERE b.item_id = i.id AND b.counted = 1";

    // An item this build reads as paid other than what its counted rows pay, or "". Read in a
    // savepoint given up afterwards, so that a count the read makes again is not kept: the next step
    // finds the books as the last one left them.
    QString itemReadOtherThanItsRowsPay()
    {
        QString found;
        _db->exec(QStringLiteral("SAVEPOINT sequence_items_read"));
        for (const SqlRow &item : _db->query("SELECT i.id, i.item_type, i.amount, (" + QString(countedRowsPaidCents)
                                             + ") AS paid FROM local_open_items i ORDER BY i.id")) {
            const std::optional<OpenItemPayments::Payments> read = OpenItemPayments::read(*_db, item.integer("id"));
            if (!read || read->paidCents != item.integer("paid")) {
                found = QStringLiteral("item %1 %2 read as paid %3 cents, its counted rows pay %4")
                            .arg(item.text("item_type"), item.text("amount"))
                            .arg(read ? read->paidCents : -1)
                            .arg(item.integer("paid"));
                break;
            }
        }
        _db->exec(QStringLiteral("ROLLBACK TO sequence_items_read"));
        _db->exec(QStringLiteral("RELEASE sequence_items_read"));
        return found;
    }

    // What live vouchers book of each statement line, whether or not its flow is there.
    struct LiveBookings {
        QMap<QString, double> byLine;
        QMap<QString, QSet<qint64>> bookersByLine;
        QString strayBankLine; // the text of a bank line that books no statement line
    };

    LiveBookings liveBookings()
    {
        LiveBookings live;
        for (const SqlRow &row : _db->query("SELECT e.voucher_id, e.amount, e.resume FROM local_voucher_entries e JOIN local_vouchers v"
                                            " ON v.id = e.voucher_id WHERE v.voided = 0 AND e.class_id LIKE '1002%' AND e.class_side = 1")) {
            const auto line = std::find_if(std::begin(statementLines), std::end(statementLines),
                                           [&](const StatementLine &l) { return row.text("resume").endsWith(l.resume); });
            if (line == std::end(statementLines)) {
                live.strayBankLine = row.text("resume");
                continue;
            }
            live.byLine[line->resume] += parseAmount(row.text("amount"));
            live.bookersByLine[line->resume].insert(row.integer("voucher_id"));
        }
        return live;
    }

    static QString bookedBeyondItsAmount(const LiveBookings &live)
    {
        for (const StatementLine &line : statementLines)
            if (live.byLine.value(line.resume) > line.amount + 0.005)
                return QStringLiteral("%1 %2 booked for %3").arg(line.resume).arg(line.amount, 0, 'f', 2).arg(live.byLine.value(line.resume), 0, 'f', 2);
        return {};
    }

    // In whole cents, from the file: an item that its live write-offs pay more than a cent beyond its
    // amount, or that owes (or shows a state) other than its amount less what they pay, held between
    // nothing and its amount; or "". What its write-offs' bookings pay is what their voucher lines
    // debit to its subject.
    QString itemOwingOtherThanItsLiveWriteOffsLeave()
    {
        const QString paidByLiveRows = QStringLiteral(
            "(SELECT COALESCE(SUM(CAST(round(b.amount * 100) AS INTEGER)), 0) FROM local_flow_bookings b"
            " JOIN local_vouchers v ON v.id = b.voucher_id AND v.voided = 0 WHERE b.item_id = i.id)");
        const QString debitedByLiveWriteOffs = QStringLiteral(
            "(SELECT COALESCE(SUM(CAST(round(e.amount * 100) AS INTEGER)), 0) FROM local_voucher_entries e"
            " JOIN local_vouchers v ON v.id = e.voucher_id AND v.voided = 0"
            " WHERE v.resume LIKE '核销%' AND e.class_side = 0 AND e.class_id = i.class_id)");
        for (const SqlRow &item : _db->query("SELECT i.id, i.item_type, i.status, CAST(round(i.amount * 100) AS INTEGER) AS amount,"
                                             " CAST(round(i.remaining * 100) AS INTEGER) AS remaining, "
                                             + paidByLiveRows + " AS paid, " + debitedByLiveWriteOffs
                                             + " AS debited FROM local_open_items i ORDER BY i.id")) {
            const qint64 amount = item.integer("amount");
            const qint64 paid = item.integer("paid");
            const qint64 owes = std::clamp(amount - paid, qint64(0), amount);
            const int status = owes <= 0 ? 2 : paid == 0 ? 0 : 1;
            const auto money = [](qint64 cents) { return QString::number(double(cents) / 100, 'f', 2); };
            const QString name = item.text("item_type") + " " + money(amount);
            if (item.integer("debited") != paid)
                return QStringLiteral("item %1: live write-offs debit %2, their bookings pay %3")
                    .arg(name, money(item.integer("debited")), money(paid));
            if (paid > amount + 1)
                return QStringLiteral("item %1 paid %2 by live write-offs").arg(name, money(paid));
            // The earlier build's running figures drift by its own rule until this build writes the item.
            if (_leftByEarlierBuild.count(item.integer("id")) != 0)
                continue;
            if (item.integer("remaining") != owes || item.integer("status") != status)
                return QStringLiteral("item %1 owes %2 (status %3), live write-offs pay %4: it owes %5 (status %6)")
                    .arg(name, money(item.integer("remaining")), item.text("status"), money(paid), money(owes))
                    .arg(status);
        }
        return {};
    }

    QString importTask(const PostingTaskDetail &task)
    {
        const qint64 before = _db->scalar("SELECT COALESCE(MAX(id), 0) FROM local_vouchers").toLongLong();
        const std::optional<ImportPostingResult> result = PostingImport::syncPostingTask(*_db, task, std::nullopt, sequencePeriod);
        // The import's own automatic run tells of a failure only in its message.
        if (result && (result->message.contains("部分失败") || result->message.contains("自动核销未成功")))
            _failedRun = result->message;
        std::vector<qint64> made;
        for (const SqlRow &row : _db->query("SELECT id FROM local_vouchers WHERE id > ? AND posting_id != '' ORDER BY id", {before}))
            made.push_back(row.integer("id"));
        if (!made.empty())
            _sets.push_back(made);
        return "import: " + (result ? result->message : QStringLiteral("(none)"));
    }

    // Each voucher of one import's set in the given state, one after the other; a refusal ends none.
    QString onSet(const Step &step, const QString &state, const char *verb, const std::function<void(qint64)> &act)
    {
        std::vector<size_t> candidates;
        for (size_t i = 0; i < _sets.size(); ++i)
            if (!vouchersIn(_sets[i], state).empty())
                candidates.push_back(i);
        if (candidates.empty())
            return QStringLiteral("%1: no set").arg(verb);
        const size_t set = candidates[step.pick % candidates.size()];
        QStringList outcomes;
        for (const qint64 id : vouchersIn(_sets[set], state))
            outcomes << attempt(id, act);
        return QStringLiteral("%1 %2: %3").arg(verb).arg(set).arg(outcomes.join(", "));
    }

    static std::vector<qint64> vouchersLike(SqliteDatabase &db, const QString &state, const QString &summary)
    {
        std::vector<qint64> found;
        for (const SqlRow &row : db.query("SELECT id FROM local_vouchers WHERE " + state + " AND resume LIKE ? ORDER BY id",
                                          {QVariant(summary + "%")}))
            found.push_back(row.integer("id"));
        return found;
    }

    QString onOne(const Step &step, const QString &state, const char *verb, const std::function<void(qint64)> &act)
    {
        const std::vector<qint64> candidates = vouchersLike(*_db, state, step.voucherSummary);
        if (candidates.empty())
            return QStringLiteral("%1: no voucher").arg(verb);
        return QStringLiteral("%1 %2").arg(verb, attempt(candidates[step.pick % candidates.size()], act));
    }

    // On this build's connection, or the earlier build's for a step it takes.
    QString byHand(SqliteDatabase &db, const Step &step)
    {
        std::vector<BankFlowItem> flows;
        for (const BankFlowItem &flow : BankFlows::listWaitingOutflows(db, sequenceTaxId, sequencePeriod))
            if (step.flowAmount == 0 || std::fabs(flow.amount - step.flowAmount) < 0.005)
                flows.push_back(flow);
        std::vector<OpenItem> items;
        for (const OpenItem &item : BankFlows::listOpenItems(db, sequenceTaxId, true))
            if (step.itemType.isEmpty() || item.itemType == step.itemType)
                items.push_back(item);
        if (flows.empty() || items.empty())
            return QStringLiteral("by hand: nothing to write off");
        const BankFlowItem &flow = flows[step.pick % flows.size()];
        // Half of the picks take an item owing the flow's amount, when there is one.
        const OpenItem *item = &items[(step.pick / 7) % items.size()];
        for (const OpenItem &candidate : items)
            if (step.share == Share::flowLeft && step.pick % 2 == 0 && std::fabs(candidate.remaining - flow.amount) < 0.005)
                item = &candidate;
        const std::optional<double> paid = step.paid ? step.paid : byHandPaid(db, step, flow, *item);
        QString outcome;
        try {
            outcome = step.byEarlierBuild
                          ? EarlierBuild::writeOff(db, flow.id, item->id, paid.value_or(BankFlows::unbookedAmount(db, flow.id).value_or(0)))
                          : BankFlows::writeOffBankFlow(db, flow, *item, paid).message;
        } catch (const UserError &error) {
            outcome = error.message();
        }
        return QStringLiteral("by hand %1 %2 with %3 for %4: %5")
            .arg(flow.resume)
            .arg(flow.amount, 0, 'f', 2)
            .arg(item->itemType, paid ? QString::number(*paid, 'f', 2) : QStringLiteral("what the flow leaves"), outcome);
    }

    // One write-off of those whose summary begins with the step's binned, then its item written off
    // by hand as the step says.
    QString rebook(SqliteDatabase &db, const Step &step, const std::function<QString(qint64)> &bin)
    {
        const std::vector<qint64> candidates = vouchersLike(db, QStringLiteral("voided = 0"), step.voucherSummary);
        const qint64 id = candidates.empty() ? 0 : candidates[step.pick % candidates.size()];
        const std::optional<SqlRow> paid = db.queryOne("SELECT i.item_type FROM local_flow_bookings b JOIN local_open_items i"
                                                       " ON i.id = b.item_id WHERE b.voucher_id = ?",
                                                       {id});
        if (!paid)
            return QStringLiteral("rebook: no write-off");
        Step again = step;
        again.itemType = paid->text("item_type");
        const QString binned = bin(id);
        return "rebook: bin " + binned + "; " + byHand(db, again);
    }

    // The step's share of what the item owes, no more than the flow leaves; none: what the flow leaves.
    std::optional<double> byHandPaid(SqliteDatabase &db, const Step &step, const BankFlowItem &flow, const OpenItem &item)
    {
        const qint64 owed = std::llround(item.remaining * 100);
        qint64 cents = 0;
        switch (step.share) {
        case Share::flowLeft:
            return std::nullopt;
        case Share::owedAndACent:
            cents = owed + 1;
            break;
        case Share::owed:
            cents = owed;
            break;
        case Share::part:
            // A tenth to nine tenths, every third one a cent more.
            cents = owed * (step.pick % 9 + 1) / 10 + (step.pick % 3 == 0 ? 1 : 0);
            break;
        }
        const qint64 flowLeft = std::llround(BankFlows::unbookedAmount(db, flow.id).value_or(0) * 100);
        return double(std::max<qint64>(std::min(cents, flowLeft), 1)) / 100;
    }

    QString deleteFlow(const Step &step)
    {
        std::vector<BankFlowItem> flows;
        for (const BankFlowItem &flow : BankFlows::listBankFlows(*_db, sequenceTaxId, {}))
            if (step.flowAmount == 0 || std::fabs(flow.amount - step.flowAmount) < 0.005)
                flows.push_back(flow);
        if (flows.empty())
            return QStringLiteral("delete: no flow");
        const BankFlowItem &flow = flows[step.pick % flows.size()];
        BankFlows::deleteBankFlow(*_db, flow.id);
        _lastDeletedFlow = flow.id;
        return QStringLiteral("delete %1 %2").arg(flow.resume).arg(flow.amount, 0, 'f', 2);
    }

    std::vector<qint64> vouchersIn(const std::vector<qint64> &set, const QString &state)
    {
        std::vector<qint64> found;
        for (const qint64 id : set)
            if (_db->queryOne("SELECT 1 FROM local_vouchers WHERE id = ? AND " + state, {id}))
                found.push_back(id);
        return found;
    }

    QString attempt(qint64 id, const std::function<void(qint64)> &act)
    {
        const QString name = "#" + QString::number(id) + " "
                             + _db->scalar("SELECT resume FROM local_vouchers WHERE id = ?", {id}).toString();
        try {
            act(id);
            return name;
        } catch (const UserError &error) {
            if (error.message().contains(QStringLiteral("已由  ")))
                _namelessRefusal = error.message();
            return name + " refused (" + error.message() + ")";
        }
    }

    std::unique_ptr<SqliteDatabase> _db;
    std::vector<std::vector<qint64>> _sets; // the task vouchers of each import that made some
    QString _failedRun;                     // what an automatic run reported failing
    QString _namelessRefusal;               // a refusal that names nobody in the way
    qint64 _lastDeletedFlow = 0;
    std::set<qint64> _leftByEarlierBuild;   // items the earlier build wrote last
    QString _leftOut;
};

// A line booked again while one of its vouchers is in the bin, its flow deleted, then that voucher
// restored: the booked payment over its group's voucher, the split tax payment over its 增值税 write-off;
// then each with the flow deleted before the voucher that comes back went to the bin.
std::vector<std::vector<Step>> restoresOverADeletedFlow()
{
    return {
        {{Kind::import}, {Kind::binSet}, {Kind::byHand, 0, {}, 500, "cit"}, {Kind::deleteFlow, 0, {}, 500}, {Kind::restoreSet, 0}},
        {{Kind::import}, {Kind::binOne, 0, "核销增值税"}, {Kind::byHand, 0, {}, 1000, "vat", 500}, {Kind::deleteFlow, 0, {}, 1000},
         {Kind::restoreOne, 0, "核销增值税"}},
        {{Kind::import}, {Kind::binOne, 0, "支付货款"}, {Kind::byHand, 0, {}, 500, "cit"}, {Kind::deleteFlow, 0, {}, 500},
         {Kind::binOne, 0, "核销企业所得税"}, {Kind::restoreOne, 0, "支付货款"}, {Kind::restoreOne, 0, "核销企业所得税"}},
        {{Kind::import}, {Kind::binOne, 0, "核销增值税"}, {Kind::byHand, 0, {}, 1000, "vat"}, {Kind::deleteFlow, 0, {}, 1000},
         {Kind::binOne, 0, "核销增值税"}, {Kind::restoreOne, 0, "核销增值税"}, {Kind::restoreOne, 0, "核销增值税"}},
    };
}

// The sequences that showed the faults first, then random ones.
std::vector<std::vector<Step>> scriptedSequences()
{
    std::vector<std::vector<Step>> sequences = restoresOverADeletedFlow();
    const std::vector<std::vector<Step>> earlier = {
        // Purged, the booked payment written off by hand against the item of its amount, imported again.
        {{Kind::import}, {Kind::binSet}, {Kind::purgeSet}, {Kind::byHand, 0, {}, 500, "cit"}, {Kind::import}},
        // The same with the automatic write-off.
        {{Kind::import}, {Kind::binSet}, {Kind::purgeSet}, {Kind::automatic}, {Kind::import}},
        // Imported again over the bin; the old set restored, the new one purged; then the month's run.
        {{Kind::import}, {Kind::binSet}, {Kind::import}, {Kind::binSet, 1}, {Kind::restoreSet, 0}, {Kind::purgeSet, 0},
         {Kind::automatic}},
        {{Kind::import}, {Kind::binSet}, {Kind::import}, {Kind::binSet, 1}, {Kind::purgeSet, 1}, {Kind::restoreSet, 0},
         {Kind::automatic}},
        // One voucher of the split tax payment purged, then the month's run.
        {{Kind::import}, {Kind::binOne, 0, "核销增值税"}, {Kind::purgeOne, 0, "核销增值税"}, {Kind::automatic}},
        {{Kind::import}, {Kind::binOne, 0, "核销增值税"}, {Kind::byHand, 0, {}, 1000, "vat"}, {Kind::restoreOne, 0, "核销增值税"}},
        // The split tax payment's vouchers binned, the 增值税 one alone brought back, then the month's run.
        {{Kind::import}, {Kind::binOne, 0, "核销增值税"}, {Kind::automatic}, {Kind::byHand, 0, {}, 1000, "vat"}},
        // A written-off flow deleted, the task imported again over the bin; one booked by hand the same way.
        {{Kind::import}, {Kind::deleteFlow, 0, {}, 1000}, {Kind::binSet}, {Kind::import}, {Kind::automatic}},
        {{Kind::import}, {Kind::binSet}, {Kind::byHand, 0, {}, 500, "cit"}, {Kind::deleteFlow, 0, {}, 500}, {Kind::import},
         {Kind::restoreSet, 0}, {Kind::automatic}},
        // An item paid in two write-offs by hand, the second a cent beyond what the first left; the
        // first binned, the item owes what the second leaves, and no more than that is paid of it again.
        {{Kind::import}, {Kind::byHand, 0, {}, 777, "cit", 300}, {Kind::byHand, 0, {}, 777, "cit", 200.01},
         {Kind::binOne, 0, "核销企业所得税"}, {Kind::byHand, 0, {}, 777, "cit", 300.01}, {Kind::byHand, 0, {}, 777, "cit"}},
        // The same through the automatic run: two instalments settle the item, the second a cent beyond;
        // the first binned, the item owes what the second leaves; a cent beyond that by hand, then the
        // first restored.
        {{Kind::import}, {Kind::importInstalments}, {Kind::binOne, 0, "核销企业所得税：预缴"},
         {Kind::byHand, 0, {}, 777, "cit", 200.01}, {Kind::restoreOne, 0, "核销企业所得税：预缴"}},
        // Deleted while only the bin books it, then imported again and the binned voucher restored.
        {{Kind::import}, {Kind::binOne, 0, "核销"}, {Kind::deleteFlow, 0, {}, 2000}, {Kind::binSet}, {Kind::import},
         {Kind::restoreOne, 0, "核销"}},
    };
    sequences.insert(sequences.end(), earlier.begin(), earlier.end());
    return sequences;
}

// A whole number from the environment, else the default: how a run of many more seeds is asked for.
unsigned sequenceSetting(const char *name, unsigned byDefault)
{
    bool read = false;
    const unsigned value = qEnvironmentVariable(name).toUInt(&read);
    return read ? value : byDefault;
}

// The given steps, then random ones: ORVANE_SEQUENCE_STEPS of them, else 1 to 11. A third of them
// write off, bin, restore or purge write-offs alone, the writes-off by hand paying what the flow leaves,
// or up to a cent beyond what an item owes, all of it or a part. Where the earlier build takes part,
// two thirds are, rebookings among them: what leaves a kept sum behind is a payment taken back and
// made again a cent apart. That build takes half of the steps it can: a write-off by hand, one
// voucher binned or restored, a rebooking.
std::vector<Step> randomSequence(std::mt19937 &random, std::vector<Step> steps, bool earlierBuildTakesPart = false)
{
    const unsigned fixedLength = sequenceSetting("ORVANE_SEQUENCE_STEPS", 0);
    const int length = fixedLength > 0 ? int(fixedLength) : std::uniform_int_distribution<int>(1, 11)(random);
    const Kind kinds[] = {Kind::import,     Kind::import,     Kind::binSet,   Kind::binOne,   Kind::binOne,
                          Kind::restoreSet, Kind::restoreOne, Kind::purgeSet, Kind::purgeOne, Kind::byHand,
                          Kind::byHand,     Kind::automatic,  Kind::deleteFlow};
    const Kind onWriteOffs[] = {Kind::importInstalments, Kind::byHand,     Kind::byHand,  Kind::binOne,
                                Kind::restoreOne,        Kind::restoreOne, Kind::purgeOne};
    const Kind onWriteOffsOfEitherBuild[] = {Kind::importInstalments, Kind::byHand,     Kind::byHand,   Kind::binOne, Kind::restoreOne,
                                             Kind::restoreOne,        Kind::purgeOne,   Kind::rebook,   Kind::rebook};
    const Share shares[] = {Share::flowLeft, Share::owedAndACent, Share::owedAndACent, Share::owed, Share::part, Share::part};
    const auto nextStep = [&]() -> Step {
        const bool onWriteOffsAlone = earlierBuildTakesPart ? random() % 3 != 0 : random() % 3 == 0;
        if (!onWriteOffsAlone)
            return {kinds[random() % std::size(kinds)], unsigned(random() % 1000)};
        const Kind kind = earlierBuildTakesPart ? onWriteOffsOfEitherBuild[random() % std::size(onWriteOffsOfEitherBuild)]
                                                : onWriteOffs[random() % std::size(onWriteOffs)];
        Step step{kind, unsigned(random() % 1000), QStringLiteral("核销")};
        step.share = shares[random() % std::size(shares)];
        return step;
    };
    for (int i = 0; i < length; ++i) {
        Step step = nextStep();
        const bool eitherBuild =
            step.kind == Kind::byHand || step.kind == Kind::binOne || step.kind == Kind::restoreOne || step.kind == Kind::rebook;
        if (earlierBuildTakesPart && eitherBuild)
            step.byEarlierBuild = random() % 2 == 0;
        steps.push_back(step);
    }
    return steps;
}

// After each step of this build, the first breach of the rule, or "" once all ran or the sequence was
// left out; `done` tells what the steps did.
QString firstBreach(SequenceRun &run, const std::vector<Step> &steps, QStringList &done)
{
    for (const Step &step : steps) {
        done << run.run(step);
        if (!run.leftOut().isEmpty())
            return {};
        if (step.byEarlierBuild)
            continue;
        if (const QString breach = run.breach(); !breach.isEmpty())
            return breach;
    }
    return {};
}

// The task's statement lines as the build before the flow bookings imported them.
const std::vector<PreviousFormatBooks::Line> olderTaskLines = {{"支付货款", 500, "BF1", {}, "2024-03-10"},
                                                               {"缴纳税费", 1000, {}, "tax_fee", "2024-03-15"},
                                                               {"发放工资", 2000, {}, "payroll_net", "2024-03-20"},
                                                               {"支付咨询费", 777, {}, {}, "2024-03-25"}};

// What a random history of the older build left that no upgrade can make whole, and what it did.
struct OlderHistory {
    QStringList done;
    // A voucher of a task's group purged while a flow was linked to it: that build then left the flow
    // waiting, and nothing in the file ties the group's other vouchers to the line any more.
    bool untied = false;
    // Lines whose flow was deleted while vouchers in the file booked them: the file keeps no record of
    // such a line, so an import of its task, the older build's or this one's, makes it again beside
    // those vouchers.
    QSet<QString> deletedBookedLines;
    bool deletedLineMadeAgain = false;
};

QString olderImport(PreviousFormatBooks &books, OlderHistory &history)
{
    QSet<QString> before;
    for (const SqlRow &flow : books.db().query("SELECT resume FROM local_bank_flows"))
        before.insert(flow.text("resume"));
    const size_t made = books.importTask("P-SEQ", olderTaskLines, {QStringLiteral("A")}).size();
    for (const SqlRow &flow : books.db().query("SELECT resume FROM local_bank_flows"))
        history.deletedLineMadeAgain = history.deletedLineMadeAgain
                                       || (!before.contains(flow.text("resume")) && history.deletedBookedLines.contains(flow.text("resume")));
    return QStringLiteral("import: %1 vouchers").arg(made);
}

qint64 olderRow(SqliteDatabase &db, std::mt19937 &random, const QString &sql)
{
    const std::vector<SqlRow> rows = db.query(sql);
    return rows.empty() ? 0 : rows[random() % rows.size()].integer("id");
}

qint64 olderRow(PreviousFormatBooks &books, std::mt19937 &random, const QString &sql)
{
    return olderRow(books.db(), random, sql);
}

// The older automatic run on each waiting flow of a kind: the items of that kind paid in turn, only the
// last write-off linked, what they leave booked to non-operating expense.
QString olderAutomaticRun(PreviousFormatBooks &books)
{
    SqliteDatabase &db = books.db();
    QStringList paid;
    for (const SqlRow &flow : db.query("SELECT id, amount, resume, match_type FROM local_bank_flows"
                                       " WHERE voucher_id IS NULL OR voucher_id < 1 ORDER BY id")) {
        const QStringList types = flow.text("match_type") == "tax_fee"       ? QStringList{"iit", "vat", "surcharge", "cit"}
                                  : flow.text("match_type") == "payroll_net" ? QStringList{"payroll_net"}
                                                                             : QStringList{};
        std::vector<SqlRow> items;
        for (const SqlRow &item : db.query("SELECT id, item_type, remaining FROM local_open_items WHERE remaining > 0 ORDER BY id"))
            if (types.contains(item.text("item_type")))
                items.push_back(item);
        if (items.empty())
            continue;
        double left = flow.real("amount");
        for (const SqlRow &item : items) {
            const double pay = std::min(left, item.real("remaining"));
            left -= pay;
            books.writeOff(flow.integer("id"), item.integer("id"), pay, left < 0.005);
            if (left < 0.005)
                break;
        }
        if (left >= 0.005)
            books.bookRest(flow.integer("id"), left);
        paid << flow.text("resume");
    }
    return "automatic: " + paid.join(" ");
}

// One step of the older build, picked at random, told for the report.
QString olderBuildStep(PreviousFormatBooks &books, std::mt19937 &random, OlderHistory &history)
{
    SqliteDatabase &db = books.db();
    switch (random() % 13) {
    case 0:
        return olderImport(books, history);
    case 1:
    case 2:
    case 3: {
        // Imported again over its set in the bin, the way the older build moved the links.
        QStringList binned;
        for (const SqlRow &row : db.query("SELECT id FROM local_vouchers WHERE voided = 0 AND posting_id != '' ORDER BY id")) {
            books.bin(row.integer("id"));
            binned << row.text("id");
        }
        return "bin " + binned.join(" ") + ", " + olderImport(books, history);
    }
    case 4: {
        const qint64 id = olderRow(books, random, "SELECT id FROM local_vouchers WHERE voided = 0");
        if (id != 0)
            books.bin(id);
        return QStringLiteral("bin #%1").arg(id);
    }
    case 5:
    case 6: {
        // Half the restores bring back a task's voucher, which an import again may have left behind.
        const qint64 id = olderRow(books, random, random() % 2 == 0 ? "SELECT id FROM local_vouchers WHERE voided = 1"
                                                                    : "SELECT id FROM local_vouchers WHERE voided = 1 AND posting_id != ''");
        return QStringLiteral("restore #%1%2").arg(id).arg(id != 0 && !books.restore(id) ? " refused" : "");
    }
    case 7: {
        const qint64 id = olderRow(books, random, "SELECT id FROM local_vouchers WHERE voided = 1");
        if (id != 0 && db.queryOne("SELECT 1 FROM local_bank_flows f JOIN local_vouchers v ON v.id = f.voucher_id"
                                   " WHERE v.id = ? AND v.posting_id != ''", {id}))
            history.untied = true;
        if (id != 0)
            books.purge(id);
        return QStringLiteral("purge #%1").arg(id);
    }
    case 8:
    case 9: {
        // By hand, the flow linked whatever was paid of it.
        const qint64 flow = olderRow(books, random, "SELECT id FROM local_bank_flows WHERE voucher_id IS NULL OR voucher_id < 1");
        const std::vector<SqlRow> items = db.query("SELECT id, remaining FROM local_open_items WHERE remaining > 0 ORDER BY id");
        if (flow == 0 || items.empty())
            return "by hand: nothing to write off";
        const SqlRow &item = items[random() % items.size()];
        const double amount = std::min(db.scalar("SELECT amount FROM local_bank_flows WHERE id = ?", {flow}).toDouble(),
                                       random() % 2 == 0 ? 100.0 : item.real("remaining"));
        books.writeOff(flow, item.integer("id"), amount);
        return QStringLiteral("by hand flow#%1 item#%2 %3").arg(flow).arg(item.integer("id")).arg(amount, 0, 'f', 2);
    }
    case 10:
        return olderAutomaticRun(books);
    default: {
        const qint64 flow = olderRow(books, random, "SELECT id FROM local_bank_flows");
        if (flow == 0)
            return "delete: no flow";
        const QString resume = db.scalar("SELECT resume FROM local_bank_flows WHERE id = ?", {flow}).toString();
        if (db.queryOne("SELECT 1 FROM local_voucher_entries WHERE class_id LIKE '1002%' AND class_side = 1"
                        " AND substr(resume, -length(?)) = ?", {resume, resume}))
            history.deletedBookedLines.insert(resume);
        books.deleteFlow(flow);
        return "delete " + resume;
    }
    }
}

// Books the older build left after a random history of its own steps from the task's import, on a
// copy of its empty books.
OlderHistory writeOlderHistory(const QString &emptyBooks, const QString &path, std::mt19937 &random)
{
    EXPECT_TRUE(QFile::copy(emptyBooks, path));
    PreviousFormatBooks books(path, sequenceTaxId);
    for (const ItemSeed &item : seededItems)
        books.addItem(item.type, item.classId, item.amount);
    // The wages as the task's first import accrued them.
    books.addItem("payroll_net", "2211001", 2000, "P-SEQ", "2024-03", "2024-04");
    OlderHistory history;
    history.done << olderImport(books, history);
    const int length = std::uniform_int_distribution<int>(1, 8)(random);
    for (int i = 0; i < length; ++i)
        history.done << olderBuildStep(books, random, history);
    return history;
}

// One step of the first build of step 21 on books its fill left, picked at random, told for the
// report: its bin, restore and write-off by hand, which kept the bookings as this build's do, and its
// deletion of a flow, which deleted the row alone (a line booked so is the older build's deletion's).
QString firstBuildOfStep21Step(SqliteDatabase &db, std::mt19937 &random, OlderHistory &history)
{
    try {
        switch (random() % 4) {
        case 3: {
            const qint64 flow = olderRow(db, random, "SELECT id FROM local_bank_flows");
            if (flow == 0)
                return "delete: no flow";
            const QString resume = db.scalar("SELECT resume FROM local_bank_flows WHERE id = ?", {flow}).toString();
            if (db.queryOne("SELECT 1 FROM local_voucher_entries WHERE class_id LIKE '1002%' AND class_side = 1"
                            " AND substr(resume, -length(?)) = ?", {resume, resume}))
                history.deletedBookedLines.insert(resume);
            db.execute("DELETE FROM local_bank_flows WHERE id = ?", {flow});
            return "delete " + resume;
        }
        case 0: {
            const qint64 id = olderRow(db, random, "SELECT id FROM local_vouchers WHERE voided = 0");
            if (id != 0)
                VoucherTrash::moveToTrash(db, "会计", id);
            return QStringLiteral("bin #%1").arg(id);
        }
        case 1: {
            const qint64 id = olderRow(db, random, "SELECT id FROM local_vouchers WHERE voided = 1");
            if (id != 0)
                VoucherTrash::restore(db, "会计", id);
            return QStringLiteral("restore #%1").arg(id);
        }
        default: {
            const std::vector<BankFlowItem> flows = BankFlows::listWaitingOutflows(db, sequenceTaxId, sequencePeriod);
            const std::vector<OpenItem> items = BankFlows::listOpenItems(db, sequenceTaxId, true);
            if (flows.empty() || items.empty())
                return "by hand: nothing to write off";
            const BankFlowItem &flow = flows[random() % flows.size()];
            BankFlows::writeOffBankFlow(db, flow, items[random() % items.size()]);
            return "by hand " + flow.resume;
        }
        }
    } catch (const UserError &error) {
        return "refused: " + error.message();
    }
}

// The same books as the first build of step 21 left them: its fill, then a few of its steps.
void writeAsTheFirstBuildOfStep21(const QString &path, std::mt19937 &random, OlderHistory &history)
{
    upgradeAsTheFirstBuildOfStep21Did(path);
    history.done << "the first build of step 21's fill";
    const std::unique_ptr<SqliteDatabase> db = openAsTheFirstBuildOfStep21(path);
    const int length = std::uniform_int_distribution<int>(0, 4)(random);
    for (int i = 0; i < length; ++i)
        history.done << "the first build of step 21: " + firstBuildOfStep21Step(*db, random, history);
}

// Books seeded once in a folder of their own; each case runs on a copy of them.
class SeededSequenceBooks {
public:
    SeededSequenceBooks() { SequenceRun::seedBooks(_dir.filePath(QStringLiteral("seeded.db"))); }

    // A copy of the seeded books for the nth case; empty when it could not be made.
    QString copy(size_t n) const
    {
        const QString path = _dir.filePath(QStringLiteral("ledger-%1.db").arg(n));
        return _dir.isValid() && QFile::copy(_dir.filePath(QStringLiteral("seeded.db")), path) ? path : QString();
    }

private:
    QTemporaryDir _dir;
};

} // namespace

// The tax payment split by the import's run over 个人所得税 300, 增值税 600 and 教育费附加 100; its 增值税
// voucher binned, the payment waits for 600.00 and the next run pays that (after 200.00 by hand, the
// 400.00 left), reporting no failure.
TEST(StatementLineSequenceTest, TheAutomaticRunPaysWhatIsLeftOfAPartlyBookedFlow)
{
    const SeededSequenceBooks books;
    struct Case {
        const char *name;
        std::vector<Step> steps;
        QStringList vatPaid;
    };
    const Case cases[] = {
        {"its VAT binned", {{Kind::import}, {Kind::binOne, 0, "核销增值税"}, {Kind::automatic}}, {"600.00"}},
        {"then 200.00 by hand",
         {{Kind::import}, {Kind::binOne, 0, "核销增值税"}, {Kind::byHand, 0, {}, 1000, "vat", 200}, {Kind::automatic}},
         {"200.00", "400.00"}},
    };
    size_t n = 0;
    for (const Case &c : cases) {
        const QString path = books.copy(n++);
        ASSERT_FALSE(path.isEmpty());
        SequenceRun run(path);
        QStringList done;
        ASSERT_EQ(firstBreach(run, c.steps, done), QString()) << c.name << "\n  after\n    " << qPrintable(done.join("\n    "));
        EXPECT_EQ(run.liveBankCredits("核销增值税%"), c.vatPaid) << c.name;
        EXPECT_EQ(run.liveBankCredits("核销%"), (QStringList{"2000.00", "300.00", "100.00"} + c.vatPaid)) << c.name;
    }
}

// A flow deleted while a write-off books it, its task imported again over the bin, then the month's
// run: the line comes back as that flow, booked by the write-off alone, and the import says so.
TEST(StatementLineSequenceTest, ADeletedFlowsLineIsBookedOnceWhenItsTaskComesBack)
{
    const SeededSequenceBooks books;
    struct Case {
        const char *name;
        std::vector<Step> steps; // the import again is the second to last
        const char *line;
        QStringList bookedBy;
        const char *told;
        QString flowNow; // the deleted flow, back under its id
    };
    const Case cases[] = {
        {"written off by the import's run",
         {{Kind::import}, {Kind::deleteFlow, 0, {}, 1000}, {Kind::binSet}, {Kind::import}, {Kind::automatic}},
         "缴纳税费",
         {"300.00", "600.00", "100.00"},
         "；流水 缴纳税费 1000.00 曾被删除，仍由 记-5、记-6、记-7 入账，已恢复原流水，未重复入账", "缴纳税费 → 记-7"},
        {"booked by its group, then by hand while its voucher was binned",
         {{Kind::import}, {Kind::binSet}, {Kind::byHand, 0, {}, 500, "cit"}, {Kind::deleteFlow, 0, {}, 500}, {Kind::import},
          {Kind::automatic}},
         "支付货款",
         {"500.00"},
         "；流水 支付货款 500.00 曾被删除，仍由 记-8 入账，已恢复原流水，未重复入账（分组 BF1 未生成凭证）", "支付货款 → 记-8"},
    };
    size_t n = 0;
    for (const Case &c : cases) {
        const QString path = books.copy(n++);
        ASSERT_FALSE(path.isEmpty());
        SequenceRun run(path);
        QStringList done;
        ASSERT_EQ(firstBreach(run, c.steps, done), QString()) << c.name << "\n  after\n    " << qPrintable(done.join("\n    "));
        EXPECT_TRUE(done[done.size() - 2].contains(c.told)) << c.name << ": " << qPrintable(done[done.size() - 2]);
        EXPECT_EQ(run.liveBankCredits(QStringLiteral("%") + c.line), c.bookedBy) << c.name;
        EXPECT_EQ(run.waitingFlows(), QStringList{"支付咨询费 777.00"}) << c.name;
        EXPECT_EQ(run.lastDeletedFlowNow(), c.flowNow) << c.name;
    }
}

// A voucher restored while its line's flow is deleted is refused, naming the live vouchers in the
// way, exactly as while the flow is there, and the line stays booked once.
TEST(StatementLineSequenceTest, ARestoreOverADeletedFlowsLineIsRefusedByItsBookers)
{
    const SeededSequenceBooks books;
    struct Case {
        const char *name;
        const char *line;
        QString refusal;
        QStringList bookedBy;
    };
    const Case cases[] = {
        {"the payment over its group's voucher", "支付货款", "银行流水「支付货款 500.00」已由 记-8 入账，恢复将重复记账", {"500.00"}},
        {"the tax payment over its 增值税 write-off", "缴纳税费",
         "银行流水「缴纳税费 1000.00」已由 记-5、记-7、记-8 入账，恢复将重复记账", {"300.00", "100.00", "500.00"}},
        {"the payment, deleted before the bin", "支付货款", "银行流水「支付货款 500.00」已由 记-2 入账，恢复将重复记账", {"500.00"}},
        {"the tax payment, deleted before the bin", "缴纳税费",
         "银行流水「缴纳税费 1000.00」已由 记-5、记-6、记-7 入账，恢复将重复记账", {"300.00", "600.00", "100.00"}},
    };
    const std::vector<std::vector<Step>> sequences = restoresOverADeletedFlow();
    ASSERT_EQ(sequences.size(), std::size(cases));
    for (size_t n = 0; n < sequences.size(); ++n) {
        const Case &c = cases[n];
        const QString path = books.copy(n);
        ASSERT_FALSE(path.isEmpty());
        SequenceRun run(path);
        QStringList done;
        ASSERT_EQ(firstBreach(run, sequences[n], done), QString()) << c.name << "\n  after\n    " << qPrintable(done.join("\n    "));
        EXPECT_TRUE(done.back().contains(" refused (" + c.refusal + ")")) << c.name << ": " << qPrintable(done.back());
        EXPECT_EQ(run.liveBankCredits(QStringLiteral("%") + c.line), c.bookedBy) << c.name;
        EXPECT_EQ(run.lastDeletedFlowNow(), "(gone)") << c.name;
    }
}

// Two equal lines of one task, the first deleted, brought back by an import again and deleted again,
// then the second deleted too: the task imported once more brings each line back once, under its own
// id, booked by the new voucher of its group.
TEST(StatementLineSequenceTest, ALineDeletedTwiceComesBackOnce)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("ledger.db"));
    SequenceRun::seedBooks(path);
    const std::unique_ptr<SqliteDatabase> db = openLedgerDatabase(path);
    const PostingTaskDetail task = doneTask(
        "P-TWICE", sequenceTaxId,
        {line("1221", "其他应收款", 0, "600.74", "支付押金", "2024-03-12", "BF"),
         line("1002001", "银行存款-工行", 1, "600.74", "支付押金", "2024-03-12", "BF")},
        {flowHint("2024-03-12", 300.37, "支付押金", false, {}, "BF"), flowHint("2024-03-12", 300.37, "支付押金", false, {}, "BF")});
    const auto import = [&] { PostingImport::syncPostingTask(*db, task, std::nullopt, sequencePeriod); };
    const auto binTheTask = [&] {
        for (const SqlRow &row : db->query("SELECT id FROM local_vouchers WHERE voided = 0 AND posting_id LIKE 'P-TWICE%'"))
            VoucherTrash::moveToTrash(*db, "会计", row.integer("id"));
    };
    const auto flows = [&] {
        QStringList texts;
        for (const SqlRow &row : db->query("SELECT f.id, f.amount, v.posting_id, (SELECT SUM(b.amount) FROM local_flow_bookings b"
                                           " WHERE b.flow_id = f.id AND b.voucher_id = v.id) AS booked FROM local_bank_flows f"
                                           " LEFT JOIN local_vouchers v ON v.id = f.voucher_id AND v.voided = 0 ORDER BY f.id"))
            texts << QStringLiteral("#%1 %2 → %3 %4").arg(row.text("id"), row.text("amount"), row.text("posting_id"), row.text("booked"));
        return texts;
    };

    import();
    const QStringList imported = flows();
    ASSERT_EQ(imported.size(), 2);
    std::vector<qint64> ids;
    for (const SqlRow &row : db->query("SELECT id FROM local_bank_flows ORDER BY id"))
        ids.push_back(row.integer("id"));
    BankFlows::deleteBankFlow(*db, ids[0]);
    binTheTask();
    import();
    ASSERT_EQ(flows(), imported);
    BankFlows::deleteBankFlow(*db, ids[0]);
    BankFlows::deleteBankFlow(*db, ids[1]);
    binTheTask();
    EXPECT_NO_THROW(import());
    EXPECT_EQ(flows(), imported);
    EXPECT_EQ(db->scalar("SELECT COUNT(*) FROM local_vouchers WHERE voided = 0").toLongLong(), 1);
}

// On books this build made: the scripted sequences and random ones of this build alone; then random
// ones in which the build before the kept item payments takes some steps, after each of which this
// build opens the books again. Its running figures may let it pay an item more than a cent beyond its
// amount: such a sequence ends there, left out, and most are not.
TEST(StatementLineSequenceTest, EveryStatementLineIsBookedOnceWhateverTheBinPurgeAndImportsDo)
{
    const unsigned baseSeed = sequenceSetting("ORVANE_SEQUENCE_SEED", 64025u);
    struct Sequence {
        QString name;
        std::vector<Step> steps;
        bool earlierBuildTakesPart = false;
    };
    std::vector<Sequence> sequences;
    for (const std::vector<Step> &steps : scriptedSequences())
        sequences.push_back({QStringLiteral("scripted %1").arg(sequences.size()), steps});
    struct Variant {
        const char *name;
        bool earlierBuildTakesPart;
        unsigned seedsByDefault;
    };
    const Variant variants[] = {{"this build", false, 300}, {"either build", true, 100}};
    for (const Variant &variant : variants) {
        const unsigned seeds = sequenceSetting("ORVANE_SEQUENCE_SEEDS", variant.seedsByDefault);
        for (unsigned i = 0; i < seeds; ++i) {
            std::mt19937 random(baseSeed + i);
            // The first import makes the books; later ones are imports again.
            sequences.push_back({QStringLiteral("%1, seed %2").arg(variant.name).arg(baseSeed + i),
                                 randomSequence(random, {{Kind::import}}, variant.earlierBuildTakesPart), variant.earlierBuildTakesPart});
        }
    }

    const SeededSequenceBooks books;
    // The first few breaches are told in full, all of them counted.
    int failures = 0;
    int withTheEarlierBuild = 0;
    int leftOut = 0;
    for (size_t n = 0; n < sequences.size(); ++n) {
        const Sequence &sequence = sequences[n];
        const QString path = books.copy(n);
        ASSERT_FALSE(path.isEmpty());
        QStringList done;
        QString breach;
        {
            SequenceRun run(path);
            breach = firstBreach(run, sequence.steps, done);
            withTheEarlierBuild += sequence.earlierBuildTakesPart ? 1 : 0;
            leftOut += run.leftOut().isEmpty() ? 0 : 1;
        }
        if (!breach.isEmpty() && ++failures <= 5)
            ADD_FAILURE() << qPrintable(sequence.name) << ": " << qPrintable(breach) << "\n  after\n    "
                          << qPrintable(done.join("\n    "));
        QFile::remove(path);
    }
    EXPECT_EQ(failures, 0) << "of " << sequences.size() << " sequences";
    EXPECT_LT(leftOut * 10, withTheEarlierBuild) << "left out";
}

// The same from books the build before the flow bookings left: a random history of that build's
// steps, every other one then brought to step 21 by the first build of it (its fill and a few of its
// steps), the upgrade (checked at once), then random steps of this build. Histories those builds left
// with a line booked twice, or with what tied vouchers to their line gone, are left out; where the older
// build deleted a booked flow, this build does not import its task again.
TEST(StatementLineSequenceTest, EveryStatementLineIsBookedOnceFromTheUpgradeOfAnOlderBuildsBooksOn)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const unsigned baseSeed = sequenceSetting("ORVANE_SEQUENCE_SEED", 64025u);
    const QString emptyBooks = dir.filePath(QStringLiteral("older-empty.db"));
    PreviousFormatBooks(emptyBooks, sequenceTaxId).close();
    int checked = 0;
    int checkedThroughStep21 = 0;
    int failures = 0;
    for (unsigned seed = baseSeed; seed < baseSeed + 200 && failures < 5; ++seed) {
        std::mt19937 random(seed);
        const QString path = dir.filePath(QStringLiteral("older-%1.db").arg(seed));
        OlderHistory history = writeOlderHistory(emptyBooks, path, random);
        // Every other history went through the first build of step 21 before this one opens it.
        const bool throughStep21 = seed % 2 == 1;
        if (throughStep21)
            writeAsTheFirstBuildOfStep21(path, random, history);
        SequenceRun run(path);
        if (history.untied || history.deletedLineMadeAgain || !run.someLineBookedBeyondItsAmount().isEmpty())
            continue;
        ++checked;
        checkedThroughStep21 += throughStep21 ? 1 : 0;
        std::vector<Step> steps = randomSequence(random, {});
        if (!history.deletedBookedLines.isEmpty())
            std::erase_if(steps, [](const Step &step) { return step.kind == Kind::import; });
        QStringList &done = history.done;
        done << "upgrade";
        QString breach = run.breach();
        if (breach.isEmpty())
            breach = firstBreach(run, steps, done);
        if (!breach.isEmpty()) {
            ADD_FAILURE() << "older seed " << seed << ": " << qPrintable(breach) << "\n  after\n    " << qPrintable(done.join("\n    "));
            ++failures;
        }
    }
    EXPECT_GT(checked, 150);
    EXPECT_GT(checkedThroughStep21, 70);
}
