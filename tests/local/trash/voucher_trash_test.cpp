/*
 * Follows a voucher through audit, the bin, restore and purge, and checks what each step leaves in
 * the ledger. The tests put rows in place directly, call VoucherTrash, and read the state back
 * from the voucher's own columns, along with the audit log, the to-dos, the entry lines and the
 * posting tasks. The purge tests also keep attachments on disk under a temporary data folder. The
 * last test runs the same steps through LocalLedger.
 */
#include "local/attachment_store.h"
#include "local/local_ledger.h"
#include "local/todos/workbench_todos.h"
#include "local/trash/voucher_trash.h"
#include "local/vouchers/voucher_reads.h"

#include "local/record_rows.h"
#include "support/async.h"
#include "support/qt_printers.h"
#include "support/temp_ledger.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <functional>

namespace {

// A state stands for a mix of three columns: voided, deleted_at and audit_status. A voucher in the
// bin is voided and has a deletion time; one that is voided without that time is not in the bin.
// Gone means that the row no longer exists.
enum class State { live, audited, trash, auditedTrash, voided, gone };

const char *nameOf(State state)
{
    switch (state) {
    case State::live: return "live";
    case State::audited: return "audited";
    case State::trash: return "trash";
    case State::auditedTrash: return "audited in trash";
    case State::voided: return "voided";
    case State::gone: return "gone";
    }
    // Reached only by a value outside the enum. The switch has no default, so a compiler can warn
    // when a new state has no name.
    return "?";
}

// Names the month that add() and closeMay() use; change them together.
const QString closedMessage = QStringLiteral("期间 2024-05 已结账，不可增改凭证");

} // namespace

class VoucherTrashTest : public TempLedgerTest {
protected:
    // Writes the row in the wanted state without going through VoucherTrash, so a test does not
    // depend on the operations it checks. deletedAt is used only for the two trash states.
    qint64 add(State state, qint64 number = 1, const QString &deletedAt = "2024-06-01T10:00:00.000")
    {
        const bool inTrash = state == State::trash || state == State::auditedTrash;
        return RecordRows::addVoucher(*db, {.taxId = "T1",
                                            .period = "2024-05",
                                            .number = number,
                                            .audit = (state == State::audited || state == State::auditedTrash) ? 1 : 0,
                                            .voided = (state == State::live || state == State::audited) ? 0 : 1,
                                            .deletedAt = inTrash ? deletedAt : QString()});
    }

    // The inverse of add(). A voided voucher outside the bin reads as voided whether it is audited
    // or not, so a test that needs its audit flag must look at the column itself.
    State stateOf(qint64 id)
    {
        const std::optional<SqlRow> row = db->queryOne("SELECT * FROM local_vouchers WHERE id = ?", {id});
        if (!row)
            return State::gone;
        const bool audited = row->integer("audit_status") == 1;
        if (row->integer("voided") == 0)
            return audited ? State::audited : State::live;
        if (row->text("deleted_at").isEmpty())
            return State::voided;
        return audited ? State::auditedTrash : State::trash;
    }

    void closeMay() { db->execute("INSERT INTO local_periods (tax_id, period, closed) VALUES ('T1', '2024-05', 1)"); }

    // Returns the message of a UserError, or an empty string when the call went through. Any other
    // exception passes on and fails the test.
    static QString messageOf(const std::function<void()> &call)
    {
        try {
            call();
        } catch (const UserError &error) {
            return error.message();
        }
        return {};
    }

    qint64 auditRows() { return db->scalar("SELECT COUNT(*) FROM local_audit_logs").toLongLong(); }
};

TEST_F(VoucherTrashTest, StateMachineMovesOrRefusesWithItsMessage)
{
    using Op = std::function<void(SqliteDatabase &, qint64)>;
    const Op move = [](SqliteDatabase &db, qint64 id) { VoucherTrash::moveToTrash(db, "会计甲", id); };
    const Op restore = [](SqliteDatabase &db, qint64 id) { VoucherTrash::restore(db, "会计甲", id); };
    const Op purge = [](SqliteDatabase &db, qint64 id) { VoucherTrash::purge(db, "会计甲", id); };
    const Op audit = [](SqliteDatabase &db, qint64 id) { VoucherTrash::setAudit(db, 1, "会计甲", id); };
    const Op unaudit = [](SqliteDatabase &db, qint64 id) { VoucherTrash::setAudit(db, 0, "会计甲", id); };

    // An empty message means that the operation must succeed. run is a reference to one of the
    // functions above, which have to outlive the table.
    struct Case {
        const char *op;
        const Op &run;
        State from;
        bool closed;
        State to;
        QString message;
    };
    // A closed month stops a move and a restore, but neither a purge nor a change of audit. An
    // audited voucher cannot go to the bin, yet one that is audited while in the bin can be purged
    // as it is, and a restore keeps its audit. Auditing a voided voucher raises no error; its
    // state reads as voided before and after, so that case rests on the message and the log row.
    const Case cases[] = {
        {"move", move, State::live, false, State::trash, ""},
        {"move", move, State::audited, false, State::audited, "已审核凭证请先反审核，再移入回收站"},
        {"move", move, State::live, true, State::live, closedMessage},
        {"move", move, State::trash, false, State::trash, "凭证已在回收站"},
        {"move", move, State::voided, false, State::voided, "凭证已在回收站"},
        {"restore", restore, State::trash, false, State::live, ""},
        {"restore", restore, State::auditedTrash, false, State::audited, ""},
        {"restore", restore, State::trash, true, State::trash, closedMessage},
        {"restore", restore, State::live, false, State::live, "凭证不在回收站"},
        {"restore", restore, State::voided, false, State::voided, "凭证不在回收站"},
        {"purge", purge, State::trash, false, State::gone, ""},
        {"purge", purge, State::auditedTrash, true, State::gone, ""},
        {"purge", purge, State::live, false, State::live, "请先移入回收站，再彻底删除"},
        {"purge", purge, State::voided, false, State::voided, "请先移入回收站，再彻底删除"},
        {"audit", audit, State::live, true, State::audited, ""},
        {"audit", audit, State::trash, false, State::auditedTrash, ""},
        {"audit", audit, State::voided, false, State::voided, ""},
        {"unaudit", unaudit, State::audited, true, State::live, ""},
    };
    for (const Case &c : cases) {
        // Each case starts from empty tables. The log count below and the closed month would
        // otherwise carry over from the case before.
        db->exec("DELETE FROM local_vouchers; DELETE FROM local_periods; DELETE FROM local_audit_logs;");
        if (c.closed)
            closeMay();
        const qint64 id = add(c.from);
        const QString message = messageOf([&] { c.run(*db, id); });
        const std::string label = std::string(c.op) + " from " + nameOf(c.from) + (c.closed ? " (closed)" : "");
        EXPECT_EQ(message, c.message) << label;
        EXPECT_EQ(stateOf(id), c.to) << label << " ended " << nameOf(stateOf(id));
        // A refused operation writes no audit row; every change writes one.
        EXPECT_EQ(auditRows(), c.message.isEmpty() ? 1 : 0) << label;
    }
    // An id that no row has is refused with the same message by each of these operations.
    for (const Op *op : {&move, &restore, &purge, &audit})
        EXPECT_EQ(messageOf([&] { (*op)(*db, 999); }), "凭证不存在");
}

TEST_F(VoucherTrashTest, AuditRowsNameTheVoucherAndOnlyRealChangesAreLogged)
{
    const qint64 id = add(State::live, 7);
    // Stands for a row with neither field filled in. The log must still read it as 记 and as not
    // audited, hence 记-7 and "from":0 in the first row.
    db->execute("UPDATE local_vouchers SET voucher_word = NULL, audit_status = NULL WHERE id = ?", {id});
    VoucherTrash::setAudit(*db, 1, "会计甲", id);
    VoucherTrash::setAudit(*db, 1, "会计甲", id); // already audited: no row
    VoucherTrash::setAudit(*db, 0, "会计乙", id);
    VoucherTrash::moveToTrash(*db, "会计乙", id);
    VoucherTrash::restore(*db, "会计乙", id);
    VoucherTrash::moveToTrash(*db, "会计乙", id);
    VoucherTrash::purge(*db, "会计丙", id);

    QStringList rows;
    // Ordered by id, the order in which the rows were written.
    for (const SqlRow &row : db->query("SELECT * FROM local_audit_logs ORDER BY id")) {
        EXPECT_EQ(row.text("target_type"), "voucher");
        EXPECT_EQ(row.text("target_id"), QString::number(id));
        EXPECT_EQ(row.text("tax_id"), "T1");
        // Moves, restores and purges carry no detail, which shows as the empty part between the
        // two bars.
        rows << QStringList{row.text("action"), row.text("summary"), row.text("detail_json"), row.text("operator_name")}.join("|");
    }
    EXPECT_EQ(rows, QStringList({
                        "voucher_audit|审核 记-7（2024-05）|{\"from\":0,\"to\":1}|会计甲",
                        "voucher_unaudit|反审核 记-7（2024-05）|{\"from\":1,\"to\":0}|会计乙",
                        "voucher_trash|移入回收站 记-7（2024-05）||会计乙",
                        "voucher_restore|从回收站恢复 记-7（2024-05）||会计乙",
                        "voucher_trash|移入回收站 记-7（2024-05）||会计乙",
                        "voucher_purge|彻底删除 记-7（2024-05）||会计丙",
                    }));
}

TEST_F(VoucherTrashTest, TheBinKeepsTheNumberAndAPurgeFreesIt)
{
    const qint64 first = add(State::live, 1);
    const qint64 second = add(State::live, 2);
    VoucherTrash::moveToTrash(*db, "", second);
    // Were the number given out again while it is in the bin, a restore would bring back a second
    // voucher with number 2.
    EXPECT_EQ(Vouchers::nextVoucherNumber(*db, "T1", "2024-05"), 3); // the bin still holds number 2
    VoucherTrash::restore(*db, "", second);
    EXPECT_EQ(db->scalar("SELECT voucher_no FROM local_vouchers WHERE id = ?", {second}).toLongLong(), 2);
    // toString() gives an empty string for NULL too, so either way of clearing the time passes.
    EXPECT_EQ(db->scalar("SELECT deleted_at FROM local_vouchers WHERE id = ?", {second}).toString(), "");
    VoucherTrash::moveToTrash(*db, "", second);
    VoucherTrash::purge(*db, "", second);
    // With number 2 purged the highest left is 1, so 2 is free again.
    EXPECT_EQ(Vouchers::nextVoucherNumber(*db, "T1", "2024-05"), 2);
    EXPECT_EQ(stateOf(first), State::live);
}

// No refresh is called after the first one; the move and the restore have to bring the list up to
// date themselves. They rebuild it for the voucher's own month, or April's waiting voucher would
// keep a count of 1 after the move.
TEST_F(VoucherTrashTest, MovesRebuildTheToDosOfTheVouchersMonth)
{
    RecordRows::addCompany(*db, "T1", "甲");
    const qint64 id = add(State::live);
    RecordRows::addVoucher(*db, {.taxId = "T1", .period = "2024-04", .number = 1});
    WorkbenchTodos::refresh(*db, "2024-05");
    ASSERT_EQ(WorkbenchTodos::list(*db), (std::vector<WorkbenchTodoRow>{{"T1", "甲", "audit", 1}}));
    VoucherTrash::moveToTrash(*db, "", id);
    EXPECT_TRUE(WorkbenchTodos::list(*db).empty()); // April's voucher is not of May
    VoucherTrash::restore(*db, "", id);
    EXPECT_EQ(WorkbenchTodos::list(*db), (std::vector<WorkbenchTodoRow>{{"T1", "甲", "audit", 1}}));
}

// Only two of the five vouchers belong in the list: the live one, the voided one and the one of
// another company stay out, although the last has the latest deletion time. March comes before May
// because it was moved a day later, not because of its period or number.
TEST_F(VoucherTrashTest, TheBinListsEveryMonthLatestMoveFirst)
{
    add(State::trash, 1, "2024-06-01T10:00:00.000");
    const qint64 later = RecordRows::addVoucher(*db, {.taxId = "T1", .period = "2024-03", .number = 4, .voided = 1,
                                                      .deletedAt = "2024-06-02T08:00:00.000"});
    add(State::live, 2);
    add(State::voided, 3);
    RecordRows::addVoucher(*db, {.taxId = "T2", .period = "2024-05", .number = 1, .voided = 1, .deletedAt = "2024-06-03T00:00:00.000"});
    db->execute("INSERT INTO local_voucher_entries (voucher_id, tax_id, line_no, class_id, class_name, class_side, amount) "
                "VALUES (?, 'T1', 1, '1001', '库存现金', 0, '1,000.00')",
                {later});

    const std::vector<LocalVoucher> bin = VoucherTrash::listTrashed(*db, "T1");
    ASSERT_EQ(bin.size(), 2u);
    EXPECT_EQ(bin[0].id, later);
    EXPECT_TRUE(bin[0].voided);
    ASSERT_EQ(bin[0].entries.size(), 1u);
    // The amount comes back as the text that was stored, thousands comma included.
    EXPECT_EQ(bin[0].entries[0].amount, "1,000.00");
    EXPECT_EQ(bin[1].voucherNo, 1);
    // The search text matches the word and number together, as they are shown to the user.
    ASSERT_EQ(VoucherTrash::listTrashed(*db, "T1", QString("记-4")).size(), 1u);
    EXPECT_TRUE(VoucherTrash::listTrashed(*db, "T1", QString("记-9")).empty());
}

// Adds an attachment store to the bin tests. The data folder variable and the current owner belong
// to the whole process, so both are set for each test and put back afterwards.
class VoucherPurgeTest : public VoucherTrashTest {
protected:
    void SetUp() override
    {
        VoucherTrashTest::SetUp();
        // Without a valid folder the files would go somewhere else, so the setup stops here.
        ASSERT_TRUE(home.isValid());
        // Has to be saved before it is overwritten on the next line. A variable that was not set
        // reads as empty and is put back as empty, which the XDG rules treat as not set.
        previousDataHome = qgetenv("XDG_DATA_HOME");
        qputenv("XDG_DATA_HOME", home.path().toUtf8());
        AttachmentStore::setCurrentOwnerUid(9);
    }
    void TearDown() override
    {
        AttachmentStore::setCurrentOwnerUid(0);
        qputenv("XDG_DATA_HOME", previousDataHome);
    }

    QTemporaryDir home;
    QByteArray previousDataHome;
};

TEST_F(VoucherPurgeTest, RemovesLinesRowPostingLinkAndStoredFile)
{
    const ArchivedAttachment stored = AttachmentStore().archive("pdf bytes", "原始单据.pdf", "P1", "T1");
    const qint64 id = RecordRows::addVoucher(*db, {.taxId = "T1", .number = 1, .voided = 1, .deletedAt = "2024-06-01T10:00:00.000",
                                                   .postingId = "P1", .attachmentPath = stored.path});
    const qint64 other = add(State::live, 2);
    // The id is listed twice to give the purged voucher two lines, against one for the other
    // voucher, so one line must remain afterwards.
    for (const qint64 voucher : {id, id, other})
        db->execute("INSERT INTO local_voucher_entries (voucher_id, tax_id, line_no, class_id, class_name, class_side, amount) "
                    "VALUES (?, 'T1', 1, '1001', '库存现金', 0, '10')",
                    {voucher});
    RecordRows::addPostingTask(*db, "T1", "P1", 2, id);
    RecordRows::addPostingTask(*db, "T1", "P2", 2, id);    // another task: its link stays
    RecordRows::addPostingTask(*db, "T1", "P3", 2, other); // another voucher
    db->execute("UPDATE local_posting_tasks SET source_file_path = ? WHERE posting_id = 'P1'", {stored.path});
    // Leaves an earlier log row for this voucher and makes it audited, which must not hold up the
    // purge.
    VoucherTrash::setAudit(*db, 1, "", id);

    VoucherTrash::purge(*db, "会计", id);
    EXPECT_EQ(stateOf(id), State::gone);
    EXPECT_EQ(db->scalar("SELECT COUNT(*) FROM local_voucher_entries WHERE voucher_id = ?", {id}).toLongLong(), 0);
    EXPECT_EQ(db->scalar("SELECT COUNT(*) FROM local_voucher_entries").toLongLong(), 1);
    // The link is cleared only on the task that the voucher names as its posting. P2 points to the
    // same voucher but keeps its link.
    EXPECT_FALSE(db->scalar("SELECT local_voucher_id FROM local_posting_tasks WHERE posting_id = 'P1'").isValid());
    EXPECT_EQ(db->scalar("SELECT local_voucher_id FROM local_posting_tasks WHERE posting_id = 'P2'").toLongLong(), id);
    EXPECT_EQ(db->scalar("SELECT local_voucher_id FROM local_posting_tasks WHERE posting_id = 'P3'").toLongLong(), other);
    EXPECT_FALSE(QFileInfo::exists(stored.path)); // even though the posting task still names it
    // The earlier audit row stays beside the purge's.
    EXPECT_EQ(auditRows(), 2);
}

// Three stored paths are tried: one plainly outside, one that climbs out of the folder, and one
// inside it with no file behind it. In each case the voucher itself is still removed.
TEST_F(VoucherPurgeTest, AStoredPathOutsideTheAttachmentsFolderIsNeverDeleted)
{
    const QString outside = dir.filePath("outside.pdf");
    {
        // The block closes the file, so its contents are written out before the purge.
        QFile file(outside);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("keep me");
    }
    const QString root = AttachmentStore::rootPathForOwner();
    // The folder must exist, or the path that climbs up from it would not lead to the outside file
    // and the test would prove nothing.
    ASSERT_TRUE(QDir().mkpath(root + "/T1"));
    const qint64 direct = RecordRows::addVoucher(*db, {.number = 1, .voided = 1, .deletedAt = "t", .attachmentPath = outside});
    // Starts with the attachments folder as text but leaves it through its parent steps, so
    // comparing the start of the path would not be enough to refuse it.
    const qint64 climbing = RecordRows::addVoucher(
        *db, {.number = 2, .voided = 1, .deletedAt = "t", .attachmentPath = root + "/T1/" + QDir(root + "/T1").relativeFilePath(outside)});
    const qint64 missing = RecordRows::addVoucher(*db, {.number = 3, .voided = 1, .deletedAt = "t", .attachmentPath = root + "/T1/none.pdf"});
    for (const qint64 id : {direct, climbing, missing})
        VoucherTrash::purge(*db, "", id);
    EXPECT_TRUE(QFileInfo::exists(outside));
    EXPECT_EQ(db->scalar("SELECT COUNT(*) FROM local_vouchers").toLongLong(), 0);
}

TEST(VoucherTrashLedger, OperationsRunOnTheOpenLedger)
{
    QTemporaryDir dir;
    LocalLedger ledger(dir.path());
    EXPECT_THROW(await(ledger.listTrashedVouchers("T1")), LedgerStateError);
    await(ledger.bindOwner(8));
    const qint64 id = await(ledger.withDb([](SqliteDatabase &db) { return RecordRows::addVoucher(db, {}); }));
    await(ledger.setVoucherAudit(1, "甲", id));
    // The audit has to be taken back first, since an audited voucher is refused by the move.
    await(ledger.setVoucherAudit(0, "甲", id));
    await(ledger.moveVoucherToTrash("甲", id));
    EXPECT_EQ(await(ledger.listTrashedVouchers("T1")).size(), 1u);
    await(ledger.restoreVoucherFromTrash("甲", id));
    // Back into the bin, because a restored voucher cannot be purged directly.
    await(ledger.moveVoucherToTrash("甲", id));
    await(ledger.permanentlyDeleteVoucher("甲", id));
    EXPECT_TRUE(await(ledger.listTrashedVouchers("T1")).empty());
}
