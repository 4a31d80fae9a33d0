/*
 * Checks listing, editing and deleting of a company's invoices. Rows are planted with plain
 * inserts, so the tests can also set columns that an edit does not carry, then read back through
 * InvoiceRegister or straight from the table. The listing test runs a table of queries over one
 * set of rows, and the edit tests check both what changes and what must stay. The last test goes
 * through LocalLedger, where an owner has to be bound before any invoice can be reached.
 */
#include "local/invoices/invoice_register.h"
#include "local/local_ledger.h"

#include "support/async.h"
#include "support/qt_printers.h"
#include "support/temp_ledger.h"

#include <QTemporaryDir>

class InvoiceRegisterTest : public TempLedgerTest {
protected:
    // Inserts a row without going through the register, so its checks and trimming do not apply.
    // Amount and tax are fixed at 100 and 13, and the new row id is returned.
    qint64 add(const QString &taxId, const QString &period, const QString &date, const QString &no, qint64 direction = 1,
               const QString &counterpart = {})
    {
        return db->insert("local_invoices", {{"tax_id", taxId}, {"direction", direction}, {"period", period},
                                             {"invoice_date", date}, {"invoice_no", no}, {"counterpart", counterpart},
                                             {"amount", 100.0}, {"tax_amount", 13.0}, {"created_at", "2024-01-01T00:00:00.000"}});
    }

    // Reduces a listing to its invoice numbers in the order returned, so one comparison checks
    // both the filter and the sorting.
    QStringList numbers(const InvoiceQuery &query)
    {
        QStringList result;
        for (const LocalInvoice &invoice : InvoiceRegister::list(*db, query))
            result << invoice.invoiceNo;
        return result;
    }
};

TEST_F(InvoiceRegisterTest, ListingFiltersByPeriodDirectionAndKeyword)
{
    add("T1", "2024-01", "2024-01-10", "A1", 1, "上海甲");
    add("T1", "2024-02", "2024-02-05", "A2", -1, "北京乙");
    add("T1", "2024-03", "2024-03-20", "A3", 1, "上海丙");
    // Same date as A3 but inserted later, so its higher id puts it first among the two.
    add("T1", "2024-03", "2024-03-20", "A4", -1);
    // Inserted after A4 but dated earlier, so it comes last in the full listing: the date counts
    // before the id.
    add("T1", "2023-12", "2023-12-31", "A5", 1);
    // Another company's row, which must not turn up in any of the T1 queries.
    add("T2", "2024-01", "2024-01-10", "B1", 1);

    struct Case {
        const char *name;
        // The filters are ranked: period beats the list and the prefix, as the case with all three
        // set returns just A5. An empty list filters nothing.
        InvoiceQuery query;
        QStringList expected;
    };
    const Case cases[] = {
        {"all periods, latest date then latest id first", {.taxId = "T1"}, {"A4", "A3", "A2", "A1", "A5"}},
        {"one month", {.taxId = "T1", .period = " 2024-03 "}, {"A4", "A3"}},
        {"a quarter", {.taxId = "T1", .periods = {"2024-01", " 2024-02", "2024-03"}}, {"A4", "A3", "A2", "A1"}},
        {"a year", {.taxId = "T1", .periodPrefix = "2024"}, {"A4", "A3", "A2", "A1"}},
        {"the month wins over the others", {.taxId = "T1", .period = "2023-12", .periods = {"2024-01"}, .periodPrefix = "2024"}, {"A5"}},
        {"an empty list without prefix is every period", {.taxId = "T1", .periods = {}}, {"A4", "A3", "A2", "A1", "A5"}},
        {"input invoices", {.taxId = "T1", .direction = -1}, {"A4", "A2"}},
        {"keyword in the counterpart", {.taxId = "T1", .keyword = " 上海 "}, {"A3", "A1"}},
        {"keyword in the period", {.taxId = "T1", .keyword = "2023"}, {"A5"}},
        {"the tax id is compared unchanged", {.taxId = " T1"}, {}},
    };
    // The case name is printed on a mismatch, and the loop goes on to the remaining cases.
    for (const Case &c : cases)
        EXPECT_EQ(numbers(c.query), c.expected) << c.name;
}

TEST_F(InvoiceRegisterTest, AnEditChangesOnlyTheEditedColumns)
{
    const qint64 id = add("T1", "2024-03", "2024-03-20", "A1");
    // Fills columns that the edit has no field for, so that an update rewriting the whole row
    // would be caught.
    db->execute("UPDATE local_invoices SET voucher_id = 9, buyer_tax_id = 'B-TAX', goods_name = '咨询服务', "
                "tax_rate = 0.06, pdf_path = '/x/a.pdf', pdf_name = 'a.pdf', issue_status = 'issued', "
                "issue_source = 'server', buyer_type = 1 WHERE id = ?",
                {id});
    // The text fields are padded to show that the update trims them, and the date is blank to
    // bring out its fallback.
    const InvoiceEdit edit{.invoiceId = id, .taxId = " T1 ", .direction = -1, .invoiceNo = " N-2 ", .invoiceCode = " C ",
                           .invoiceDate = "  ", .period = " 2024-04 ", .counterpart = " 乙 ", .amount = 200.5,
                           .taxAmount = 26.07, .remark = " 备注 "};
    EXPECT_EQ(InvoiceRegister::update(*db, edit), id);

    const std::vector<LocalInvoice> invoices = InvoiceRegister::list(*db, {.taxId = "T1"});
    ASSERT_EQ(invoices.size(), 1u);
    const LocalInvoice &invoice = invoices[0];
    EXPECT_EQ(invoice.direction, -1);
    EXPECT_EQ(invoice.invoiceNo, "N-2");
    EXPECT_EQ(invoice.invoiceCode, "C");
    EXPECT_EQ(invoice.period, "2024-04");
    EXPECT_EQ(invoice.invoiceDate, "2024-04-01"); // a blank date is the period's first day
    EXPECT_EQ(invoice.counterpart, "乙");
    // The edit's remark reads back under the name resume.
    EXPECT_EQ(invoice.resume, "备注");
    // 200.5 + 26.07 = 226.57, so both edited amounts have to be stored.
    EXPECT_DOUBLE_EQ(invoice.amountWithTax(), 226.57);
    // What the dialog does not show stays as issued.
    EXPECT_EQ(invoice.voucherId, 9);
    EXPECT_EQ(invoice.buyerTaxId, "B-TAX");
    EXPECT_EQ(invoice.goodsName, "咨询服务");
    EXPECT_DOUBLE_EQ(invoice.taxRate, 0.06);
    EXPECT_EQ(invoice.pdfPath, "/x/a.pdf");
    EXPECT_EQ(invoice.issueStatus, "issued");
    // Reads the table itself for the remaining columns, so these checks do not depend on how a row
    // is turned into a LocalInvoice.
    const SqlRow row = *db->queryOne("SELECT * FROM local_invoices WHERE id = ?", {id});
    EXPECT_EQ(row.text("pdf_name"), "a.pdf");
    EXPECT_EQ(row.text("issue_source"), "server");
    EXPECT_EQ(row.integer("buyer_type"), 1);
    EXPECT_EQ(row.text("created_at"), "2024-01-01T00:00:00.000");
}

TEST_F(InvoiceRegisterTest, EditsThatCannotBeMadeFailAndChangeNothing)
{
    const qint64 id = add("T1", "2024-03", "2024-03-20", "A1");
    // Gives the error text of an update, or an empty string if it went through. Exceptions of
    // another type are not caught and fail the test.
    const auto messageOf = [&](const InvoiceEdit &edit) {
        try {
            InvoiceRegister::update(*db, edit);
        } catch (const UserError &error) {
            return error.message();
        }
        return QString();
    };
    // A number of blanks alone counts as missing, and so does the blank period in the next case.
    EXPECT_EQ(messageOf({.invoiceId = id, .taxId = "T1", .invoiceNo = "  ", .period = "2024-03"}), "请填写发票号码");
    EXPECT_EQ(messageOf({.invoiceId = id, .taxId = "T1", .invoiceNo = "A9", .period = " "}), "请填写所属期");
    // id + 1 belongs to no row, as the table holds a single invoice. The update reports this and
    // does not insert one.
    EXPECT_EQ(messageOf({.invoiceId = id + 1, .taxId = "T1", .invoiceNo = "A9", .period = "2024-03"}), "发票不存在");
    EXPECT_EQ(numbers({.taxId = "T1"}), QStringList{"A1"});
}

TEST_F(InvoiceRegisterTest, ReadsNullColumnsWithTheirDefaults)
{
    const qint64 id = add("T1", "2024-03", "2024-03-20", "A1");
    // NULL and an empty string are different values in SQLite, so these columns need their own
    // check.
    db->execute("UPDATE local_invoices SET counterpart = NULL, voucher_id = NULL, issue_status = NULL WHERE id = ?", {id});
    const LocalInvoice invoice = InvoiceRegister::list(*db, {.taxId = "T1"}).at(0);
    EXPECT_EQ(invoice.counterpart, "");
    // A missing voucher link stays distinguishable from a number, while the NULL text columns read
    // as empty strings.
    EXPECT_EQ(invoice.voucherId, std::nullopt);
    EXPECT_EQ(invoice.issueStatus, "");
    // A direction that is present but null falls back to 1 and not to 0, which a plain integer
    // conversion would give.
    EXPECT_EQ(LocalInvoice::fromRow({{"direction", QVariant()}}).direction, 1);
}

TEST(InvoiceLedger, DeletingAMissingInvoiceIsNoError)
{
    QTemporaryDir dir;
    LocalLedger ledger(dir.path());
    EXPECT_THROW(await(ledger.listInvoices({.taxId = "T1"})), LedgerStateError);
    await(ledger.bindOwner(5));
    // The lambda's return value travels back through the awaited task, which hands the new row id
    // to the test.
    const qint64 id = await(ledger.withDb([](SqliteDatabase &db) {
        return db.insert("local_invoices", {{"tax_id", "T1"}, {"direction", 1}, {"period", "2024-03"}, {"invoice_date", "2024-03-01"},
                                            {"invoice_no", "A1"}, {"created_at", "t"}});
    }));
    // No row has this id. The call succeeds, and the count after it shows that the existing
    // invoice was left alone.
    await(ledger.deleteInvoice(id + 100));
    EXPECT_EQ(await(ledger.listInvoices({.taxId = "T1"})).size(), 1u);
    // With an existing id the upsert changes that row and returns the same id.
    EXPECT_EQ(await(ledger.upsertInvoice({.invoiceId = id, .taxId = "T1", .invoiceNo = "A2", .period = "2024-03"})), id);
    await(ledger.deleteInvoice(id));
    EXPECT_TRUE(await(ledger.listInvoices({.taxId = "T1"})).empty());
}
