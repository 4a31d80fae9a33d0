/*
 * Checks how the to-do counts of each company are rebuilt, set one by one and listed. The first
 * tests call WorkbenchTodos directly on a temporary ledger: refresh counts unaudited vouchers and
 * open posting tasks from the stored rows, while set writes a single count. The last test takes
 * the same path through LocalLedger, which needs an owner bound before any of it works.
 */
#include "local/todos/workbench_todos.h"
#include "local/local_ledger.h"

#include "local/record_rows.h"
#include "support/async.h"
#include "support/qt_printers.h"
#include "support/temp_ledger.h"

#include <QTemporaryDir>

class WorkbenchTodosTest : public TempLedgerTest {
protected:
    std::vector<WorkbenchTodoRow> todos() { return WorkbenchTodos::list(*db); }
};

TEST_F(WorkbenchTodosTest, RefreshCountsWhatWaitsPerCompany)
{
    RecordRows::addCompany(*db, "T1", "甲");
    RecordRows::addCompany(*db, "T2", "乙");
    RecordRows::addCompany(*db, "T3", "丙");
    for (const char *id : {"p1", "p2", "p3"})
        RecordRows::addPostingTask(*db, "T1", id, 1);
    // Status 2 is not counted, so T1 has three postings waiting and not four.
    RecordRows::addPostingTask(*db, "T1", "done", 2);
    RecordRows::addVoucher(*db, {.taxId = "T2", .period = "2024-05", .number = 1});
    RecordRows::addVoucher(*db, {.taxId = "T2", .period = "2024-04", .number = 1});
    RecordRows::addVoucher(*db, {.taxId = "T2", .period = "2024-05", .number = 2, .voided = 1, .deletedAt = "2024-06-01T00:00:00.000"});
    // Already audited, so T3 has nothing waiting and gets no row at all.
    RecordRows::addVoucher(*db, {.taxId = "T3", .period = "2024-05", .number = 1, .audit = 1});
    // A kind that is no longer written, and a company that is gone.
    WorkbenchTodos::set(*db, "甲", 4, "T1", "declare");
    WorkbenchTodos::set(*db, "旧", 2, "GONE", WorkbenchTodos::audit);

    // Rebuilds the whole list: both rows set by hand above are gone afterwards.
    WorkbenchTodos::refresh(*db, "2024-05");
    EXPECT_EQ(todos(), (std::vector<WorkbenchTodoRow>{
                           {"T2", "乙", "audit", 1}, // April's voucher and the one in the bin do not count
                           {"T1", "甲", "posting", 3},
                       }));
    // Without a period the vouchers of all months count, so April's joins May's for T2. The one in
    // the bin still does not.
    WorkbenchTodos::refresh(*db);
    EXPECT_EQ(todos(), (std::vector<WorkbenchTodoRow>{{"T2", "乙", "audit", 2}, {"T1", "甲", "posting", 3}}));
}

TEST_F(WorkbenchTodosTest, SetReplacesTheCountAndNeverStoresLessThanOne)
{
    WorkbenchTodos::set(*db, "甲", 2, "T1", WorkbenchTodos::audit);
    WorkbenchTodos::set(*db, "甲", 5, "T1", WorkbenchTodos::audit);
    WorkbenchTodos::set(*db, "甲", 1, "T1", WorkbenchTodos::posting);
    EXPECT_EQ(todos().size(), 2u);
    // Added up so that the order of the two rows does not matter: 5 replaced the 2, and 5 + 1 = 6.
    EXPECT_EQ(todos()[0].count + todos()[1].count, 6);
    // A count of zero removes the row of that kind and leaves the company's other kind alone.
    WorkbenchTodos::set(*db, "甲", 0, "T1", WorkbenchTodos::audit);
    EXPECT_EQ(todos(), (std::vector<WorkbenchTodoRow>{{"T1", "甲", "posting", 1}}));
    const QString updatedAt = db->scalar("SELECT updated_at FROM local_todos").toString();
    // 23 characters is the length of a date and time down to milliseconds, as in
    // 2024-06-01T00:00:00.000.
    EXPECT_EQ(updatedAt.size() >= 23, true);
}

// Sorting by character code would put Beta and Charlie before alpha. The rows are also written out
// of order, so insertion order cannot pass.
TEST_F(WorkbenchTodosTest, ListSortsNamesIgnoringLatinCase)
{
    WorkbenchTodos::set(*db, "delta", 1, "T4", WorkbenchTodos::audit);
    WorkbenchTodos::set(*db, "Beta", 1, "T2", WorkbenchTodos::audit);
    WorkbenchTodos::set(*db, "alpha", 1, "T1", WorkbenchTodos::audit);
    WorkbenchTodos::set(*db, "Charlie", 1, "T3", WorkbenchTodos::audit);
    QStringList names;
    for (const WorkbenchTodoRow &row : todos())
        names << row.companyName;
    EXPECT_EQ(names, QStringList({"alpha", "Beta", "Charlie", "delta"}));
}

TEST(WorkbenchTodosLedger, OperationsRunOnTheOpenLedger)
{
    QTemporaryDir dir;
    LocalLedger ledger(dir.path());
    // No owner is bound yet, so there is no open ledger to read.
    EXPECT_THROW(await(ledger.listTodos()), LedgerStateError);
    await(ledger.bindOwner(3));
    await(ledger.withDb([](SqliteDatabase &db) {
        // The task has status 0 here, which counts as waiting just as status 1 does.
        RecordRows::addCompany(db, "T1", "甲");
        RecordRows::addPostingTask(db, "T1", "p1", 0);
    }));
    await(ledger.refreshWorkbenchTodos("2024-05"));
    EXPECT_EQ(await(ledger.listTodos()), (std::vector<WorkbenchTodoRow>{{"T1", "甲", "posting", 1}}));
    await(ledger.setTodo("甲", 0, "T1", "posting"));
    EXPECT_TRUE(await(ledger.listTodos()).empty());
}
