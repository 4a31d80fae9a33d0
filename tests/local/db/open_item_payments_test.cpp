#include "local/db/ledger_schema.h"
#include "local/db/open_item_payments.h"
#include "local/db/sqlite_database.h"

#include "support/temp_ledger.h"

#include <QStringList>

#include <optional>
#include <utility>
#include <vector>

namespace {

class OpenItemPaymentsTest : public TempLedgerTest {
protected:
    void addItem(SqliteDatabase &file, qint64 id, double amount, double remaining, int status)
    {
        file.execute("INSERT INTO local_open_items (id, tax_id, item_type, class_id, amount, remaining, period, status,"
                     " created_at, updated_at) VALUES (?, 'T', 'cit', '2221005', ?, ?, '2024-02', ?, 'then', 'then')",
                     {id, amount, remaining, status});
    }

    void addPayment(SqliteDatabase &file, qint64 itemId, double amount, bool counted)
    {
        file.execute("INSERT INTO local_flow_bookings (tax_id, flow_id, voucher_id, item_id, amount, counted)"
                     " VALUES ('T', 1, 1, ?, ?, ?)",
                     {itemId, amount, counted ? 1 : 0});
    }

    // "<paid cents> <remaining> <status>", and "kept" when its time of change is the older build's.
    static QString figures(SqliteDatabase &file, qint64 itemId)
    {
        const SqlRow row = *file.queryOne("SELECT i.*, COALESCE(p.paid_cents, 0) AS paid_cents FROM local_open_items i"
                                          " LEFT JOIN local_open_item_payments p ON p.item_id = i.id WHERE i.id = ?",
                                          {itemId});
        return QStringLiteral("%1 %2 %3%4")
            .arg(row.integer("paid_cents"))
            .arg(row.real("remaining"))
            .arg(row.integer("status"))
            .arg(row.text("updated_at") == "then" ? " kept" : "");
    }
};

// A file of the previous format learns what each item's live write-offs pay from its counted rows;
// where the item's stored figures say it was paid more than its rows do (a payment an older build
// kept no row of), that stands. Figures the rows imply are then the item's.
TEST_F(OpenItemPaymentsTest, AnOlderFileLearnsWhatEachItemIsPaid)
{
    const QString path = dir.filePath("previous.db");
    {
        auto old = SqliteDatabase::open(path);
        for (int step = 1; step < LedgerSchema::itemPaymentsStep; ++step)
            LedgerSchema::runStep(*old, step);
        old->setUserVersion(LedgerSchema::itemPaymentsStep - 1);
        addItem(*old, 1, 500, 0, 2); // paid 300 and 200.01
        addPayment(*old, 1, 300, true);
        addPayment(*old, 1, 200.01, true);
        addItem(*old, 2, 500, 300, 1); // 200.01 live, the 300 binned: the bin gave back all 300
        addPayment(*old, 2, 300, false);
        addPayment(*old, 2, 200.01, true);
        addItem(*old, 3, 500, 100, 1); // 300 with a row, 100 without
        addPayment(*old, 3, 300, true);
        addItem(*old, 4, 600, 0, 2); // settled without any row
        addItem(*old, 5, 999.985, 999.985, 0);
        addItem(*old, 6, 999.985, 499.99, 1); // the older build rounded what was left to cents
        addPayment(*old, 6, 500, true);
        addItem(*old, 7, 999.995, 0, 2); // settled by 999.99
        addPayment(*old, 7, 999.99, true);
        addItem(*old, 8, 999.995, 499.99, 1); // 500.005 paid without a row, what was left rounded to cents
    }
    auto books = openLedgerDatabase(path);
    EXPECT_EQ(books->userVersion(), LedgerSchema::currentVersion);
    EXPECT_EQ(figures(*books, 1), QString("50001 0 2 kept"));
    EXPECT_EQ(figures(*books, 2), QString("20001 299.99 1"));
    EXPECT_EQ(figures(*books, 3), QString("40000 100 1 kept"));
    EXPECT_EQ(figures(*books, 4), QString("60000 0 2 kept"));
    EXPECT_EQ(figures(*books, 5), QString("0 999.985 0 kept"));
    EXPECT_EQ(figures(*books, 6), QString("50000 499.985 1"));
    EXPECT_EQ(figures(*books, 7), QString("99999 0 2 kept"));
    EXPECT_EQ(figures(*books, 8), QString("50001 499.985 1"));
}

// The build before kept no paid_cents but wrote the rows and figures of files of the next format: a
// file of that format it wrote into may hold a sum its rows no longer explain, with figures that
// follow from it (a settled item for any sum from its amount less 0.009 up, an untouched one for
// any sum of 0 or less). Brought to this format, every item is counted again.
TEST_F(OpenItemPaymentsTest, AFileOfTheStepBeforeIsCountedAgain)
{
    const QString path = dir.filePath("step23.db");
    {
        auto old = SqliteDatabase::open(path);
        for (int step = 1; step < LedgerSchema::markedPaymentsStep; ++step)
            LedgerSchema::runStep(*old, step);
        old->setUserVersion(LedgerSchema::markedPaymentsStep - 1);
        addItem(*old, 1, 500, 0, 2); // kept 500.00; the build before binned it and paid 500.01
        addPayment(*old, 1, 500, false);
        addPayment(*old, 1, 500.01, true);
        addItem(*old, 2, 500, 500, 0); // kept 500.00 - 500.01; the 500.00 binned since
        addPayment(*old, 2, 500, false);
        addPayment(*old, 2, 500.01, false);
        addItem(*old, 3, 500, 300, 1); // kept and true
        addPayment(*old, 3, 200, true);
        old->execute("INSERT INTO local_open_item_payments (item_id, tax_id, paid_cents) VALUES (1, 'T', 50000), (2, 'T', -1),"
                     " (3, 'T', 20000)");
    }
    auto books = openLedgerDatabase(path);
    EXPECT_EQ(books->userVersion(), LedgerSchema::currentVersion);
    EXPECT_EQ(figures(*books, 1), QString("50001 0 2 kept"));
    EXPECT_EQ(figures(*books, 2), QString("0 500 0 kept"));
    EXPECT_EQ(figures(*books, 3), QString("20000 300 1 kept"));
}

// An older build opens a file of this format unchanged and pays or gives back without paid_cents:
// the item's figures no longer follow from it, so what it is paid is counted again when next read.
TEST_F(OpenItemPaymentsTest, AnItemAnOlderBuildChangedIsCountedAgain)
{
    addItem(*db, 1, 500, 500, 0);
    OpenItemPayments::addPaid(*db, *OpenItemPayments::read(*db, 1), 50001, "now");
    addPayment(*db, 1, 300, true);
    addPayment(*db, 1, 200.01, true);
    EXPECT_EQ(figures(*db, 1), QString("50001 0 2"));
    // The older build bins the 300: its running figure gives back all of it.
    db->execute("UPDATE local_flow_bookings SET counted = 0 WHERE amount = 300");
    db->execute("UPDATE local_open_items SET remaining = 300, status = 1 WHERE id = 1");
    const std::optional<OpenItemPayments::Payments> payments = OpenItemPayments::read(*db, 1);
    ASSERT_TRUE(payments);
    EXPECT_EQ(payments->paidCents, 20001);
    EXPECT_EQ(payments->owedMicros(), 299990000);
    EXPECT_EQ(figures(*db, 1), QString("20001 299.99 1"));
}

// paid_cents holds while the item is as this build last wrote it. An earlier build's write changes
// the item's time of change, and then the rows are counted again, even where the figures it wrote
// follow from the sum it left behind or wrote itself.
TEST_F(OpenItemPaymentsTest, AnItemAnotherBuildWroteSinceItsSumWasKeptIsCountedAgain)
{
    struct Case {
        const char *name;
        double amount;
        qint64 keptCents;
        std::vector<std::pair<double, bool>> rows; // after the other build's write
        double remaining;
        int status;
        bool written; // the other build wrote the item (its time of change)
        qint64 paidCents;
        std::optional<qint64> othersSum = {}; // the build before this one keeps paid_cents too, as it counted it
    };
    const Case cases[] = {
        {"settled for more than it was", 500, 50000, {{500, false}, {500.01, true}}, 0, 2, true, 50001},
        {"settled for less than it was", 500, 50001, {{500.01, false}, {500, true}}, 0, 2, true, 50000},
        {"untouched though its rows pay it", 500, 0, {{500, true}}, 500, 0, true, 50000},
        {"as kept: not counted", 500, 50000, {{500, true}, {500.01, true}}, 0, 2, false, 50000},
        // It kept 500.00 after the build before it had binned that and paid 500.01; then binned the 500.01.
        {"with the sum of the build before this one", 500, 50000, {{500, false}, {500.01, false}}, 500, 0, true, 0, -1},
    };
    qint64 id = 0;
    for (const Case &c : cases) {
        addItem(*db, ++id, c.amount, c.amount, 0);
        OpenItemPayments::addPaid(*db, *OpenItemPayments::read(*db, id), c.keptCents, "kept");
        for (const auto &[amount, counted] : c.rows)
            addPayment(*db, id, amount, counted);
        db->execute("UPDATE local_open_items SET remaining = ?, status = ?, updated_at = CASE WHEN ? THEN 'other' ELSE updated_at END"
                    " WHERE id = ?",
                    {c.remaining, c.status, c.written, id});
        if (c.othersSum)
            db->execute("UPDATE local_open_item_payments SET paid_cents = ? WHERE item_id = ?", {*c.othersSum, id});
        EXPECT_EQ(OpenItemPayments::read(*db, id)->paidCents, c.paidCents) << c.name;
        EXPECT_EQ(OpenItemPayments::read(*db, id)->paidCents, c.paidCents) << c.name << ", read again";
    }
}

// The one rule of a payment: at most a cent beyond what the item owes, exactly as written.
TEST_F(OpenItemPaymentsTest, APaymentGoesAtMostACentBeyondWhatIsOwedExactly)
{
    struct Case {
        qint64 paymentCents;
        double owed;
        bool beyond;
    };
    const Case cases[] = {
        {100000, 999.985, true}, {100000, 999.989, true}, {100000, 999.99, false}, {100000, 999.995, false},
        {100000, 1000, false},   {50002, 500, true},      {50001, 500, false},     {1, -0.01, true},
        {0, -0.01, false},
    };
    for (const Case &c : cases)
        EXPECT_EQ(OpenItemPayments::paysBeyond(c.paymentCents, OpenItemPayments::toMicros(c.owed)), c.beyond)
            << c.paymentCents << " against " << c.owed;
}

} // namespace
