#include "local/db/ledger_schema.h"
#include "local/db/open_item_payments.h"
#include "local/db/sqlite_database.h"

#include "support/temp_ledger.h"

#include <QStringList>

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
    }
    auto books = openLedgerDatabase(path);
    EXPECT_EQ(books->userVersion(), LedgerSchema::currentVersion);
    EXPECT_EQ(figures(*books, 1), "50001 0 2 kept");
    EXPECT_EQ(figures(*books, 2), "20001 299.99 1");
    EXPECT_EQ(figures(*books, 3), "40000 100 1 kept");
    EXPECT_EQ(figures(*books, 4), "60000 0 2 kept");
    EXPECT_EQ(figures(*books, 5), "0 999.985 0 kept");
    EXPECT_EQ(figures(*books, 6), "50000 499.985 1");
    EXPECT_EQ(figures(*books, 7), "99999 0 2 kept");
}

// An older build opens a file of this format unchanged and pays or gives back without paid_cents:
// the item's figures no longer follow from it, so what it is paid is counted again when next read.
TEST_F(OpenItemPaymentsTest, AnItemAnOlderBuildChangedIsCountedAgain)
{
    addItem(*db, 1, 500, 500, 0);
    addPayment(*db, 1, 300, true);
    addPayment(*db, 1, 200.01, true);
    OpenItemPayments::addPaid(*db, *OpenItemPayments::read(*db, 1), 50001, "now");
    EXPECT_EQ(figures(*db, 1), "50001 0 2");
    // The older build bins the 300: its running figure gives back all of it.
    db->execute("UPDATE local_flow_bookings SET counted = 0 WHERE amount = 300");
    db->execute("UPDATE local_open_items SET remaining = 300, status = 1 WHERE id = 1");
    const std::optional<OpenItemPayments::Payments> payments = OpenItemPayments::read(*db, 1);
    ASSERT_TRUE(payments);
    EXPECT_EQ(payments->paidCents, 20001);
    EXPECT_EQ(payments->owedMicros(), 299990000);
    EXPECT_EQ(figures(*db, 1), "20001 299.99 1");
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
