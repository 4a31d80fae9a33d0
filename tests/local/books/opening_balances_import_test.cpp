/*
 * Imports made-up trial balances into a temporary ledger and reads the stored opening balances
 * back as text. Lines are wrapped in a posting task and handed over with a period and a tax id,
 * and the rows of one month then show whether the import summed, replaced or kept them. The last
 * test covers who may import and how stored balances are listed.
 */
#include "local/books/opening_balances.h"
#include "models/posting_task.h"

#include "support/ledger_fixture.h"
#include "support/temp_ledger.h"

namespace {

// Side 0 is debit and side 1 credit. The amount stays text, so a test can pass a thousands comma
// or a word that is no number.
PostingEntry balanceLine(QString code, QString name, int side, QString amount)
{
    return {.classId = code, .className = name, .classSide = side, .amount = amount};
}

PostingTaskDetail trialBalance(std::vector<PostingEntry> lines)
{
    PostingTaskDetail task;
    task.postingId = "TB-1";
    task.status = 2;
    task.summary = "科目余额表导入";
    task.entries = std::move(lines);
    return task;
}

class OpeningBalancesImportTest : public TempLedgerTest {
protected:
    const QString taxId = QStringLiteral("91310000OPENING01");

    QStringList rows(const QString &period)
    {
        // Rows come back by id, not by code, which is why the first test expects 1122 ahead of
        // 1002.
        QStringList texts;
        for (const SqlRow &row : db->query("SELECT * FROM local_opening_balances WHERE tax_id = ? AND as_of_period = ?"
                                           " ORDER BY id",
                                           {taxId, period}))
            texts << QStringList{row.text("class_id"), row.text("class_name"), row.text("debit"), row.text("credit"),
                                 row.text("source_posting_id")}
                         .join(' ');
        return texts;
    }
};

TEST_F(OpeningBalancesImportTest, LinesAreSummedPerCodeOnTheSideOfTheirNet)
{
    // The period 2024/1 is stored as 2024-01 and the padded tax id is trimmed. For 1001, debit 100
    // less credit 30 leaves 70, and the credit of 0.00000001 does not show. For 1122, 1,234.50
    // less 50 gives 1184.5, with "abc" adding nothing. The line without a code is left out. 1001
    // keeps its first name, while 1002 takes the fuller name of its third line.
    const int codes = replaceOpeningBalancesFromPosting(
        *db, "2024/1",
        trialBalance({balanceLine(" 1001 ", "库存现金", 0, "100.00"), balanceLine("1001", " ", 1, "30.00"),
                      balanceLine("1001", "现金", 0, "0"), balanceLine("1001", "现金", 1, "0.00000001"),
                      balanceLine("2202", "应付账款", 1, "500"), balanceLine("2202", "应付账款", 0, "500"),
                      balanceLine("1122", "应收账款", 0, "1,234.50"), balanceLine("1122", "应收账款", 0, "-50"),
                      balanceLine("1122", "", 0, "abc"), balanceLine("", "无代码", 0, "9"),
                      balanceLine("1002", "银行", 0, "5"), balanceLine("1002", "  ", 0, "5"),
                      balanceLine("1002", "银行存款", 0, "5")}),
        " " + taxId + " ");
    EXPECT_EQ(codes, 4); // 2202 is counted though its net writes no row
    EXPECT_EQ(rows("2024-01"), (QStringList{"1001 库存现金 70.0 0.0 TB-1", "1122 应收账款 1184.5 0.0 TB-1",
                                            "1002 银行存款 15.0 0.0 TB-1"}));
}

TEST_F(OpeningBalancesImportTest, AMonthIsReplacedWholeAndKeptWhenNothingIsReadable)
{
    replaceOpeningBalancesFromPosting(*db, "2024-01", trialBalance({balanceLine("1001", "库存现金", 0, "10"),
                                                                    balanceLine("2202", "应付账款", 1, "10")}), taxId);
    // A second month is filled so that the next import of 2024-01 can prove it clears its own
    // month and no other.
    replaceOpeningBalancesFromPosting(*db, "2024-02", trialBalance({balanceLine("1001", "库存现金", 0, "99")}), taxId);
    replaceOpeningBalancesFromPosting(*db, "2024-01", trialBalance({balanceLine("1001", "库存现金", 1, "4")}), taxId);
    EXPECT_EQ(rows("2024-01"), QStringList{"1001 库存现金 0.0 4.0 TB-1"}); // 2202 gone with the old month
    EXPECT_EQ(rows("2024-02"), QStringList{"1001 库存现金 99.0 0.0 TB-1"});

    // A file that read into no usable line leaves the month as it was.
    EXPECT_EQ(replaceOpeningBalancesFromPosting(*db, "2024-01", trialBalance({balanceLine("", "x", 0, "1"),
                                                                              balanceLine("1001", "x", 0, "无")}),
                                                taxId),
              0);
    EXPECT_EQ(rows("2024-01"), QStringList{"1001 库存现金 0.0 4.0 TB-1"});
    // An empty period or a blank tax id imports nothing and returns 0 instead of throwing.
    EXPECT_EQ(replaceOpeningBalancesFromPosting(*db, "", trialBalance({balanceLine("1001", "", 0, "1")}), taxId), 0);
    EXPECT_EQ(replaceOpeningBalancesFromPosting(*db, "2024-01", trialBalance({balanceLine("1001", "", 0, "1")}), " "), 0);

    // A failure inside the replacement keeps the month's rows.
    db->exec("CREATE TRIGGER refuse_balances BEFORE INSERT ON local_opening_balances BEGIN SELECT RAISE(ABORT, 'x'); END");
    // ABORT undoes just the failing insert, so a delete that ran before it comes back only if both
    // share one transaction. The old credit of 4 must still be there afterwards.
    EXPECT_ANY_THROW(replaceOpeningBalancesFromPosting(*db, "2024-01", trialBalance({balanceLine("1001", "", 0, "1")}), taxId));
    EXPECT_EQ(rows("2024-01"), QStringList{"1001 库存现金 0.0 4.0 TB-1"});
}

TEST_F(OpeningBalancesImportTest, WhoMayImportAndTheAgentsList)
{
    LedgerFixture books(*db, taxId);
    EXPECT_TRUE(canImportOpeningBalance(*db, " " + taxId));
    EXPECT_FALSE(canImportOpeningBalance(*db, " "));
    books.voucher("2024-01", "x", {dr("1001", "", "1"), cr("3001", "", "1")}, LedgerFixture::State::trashed);
    EXPECT_TRUE(canImportOpeningBalance(*db, taxId)); // the recycle bin does not count
    books.voucher("2024-01", "x", {dr("1001", "", "1"), cr("3001", "", "1")}, LedgerFixture::State::voided);
    EXPECT_FALSE(canImportOpeningBalance(*db, taxId));
    // With the vouchers gone, the refusal below can come only from the opening balance, even one
    // of another period.
    db->execute("DELETE FROM local_vouchers");
    books.opening("1002001", "银行存款-工行", 10, 0, "2023-06");
    EXPECT_FALSE(canImportOpeningBalance(*db, taxId));

    books.opening("1001", "库存现金", 5, 0, "2024-01");
    books.opening("2202", "应付银行款", 0, 7, "2024-01");
    // Sixty more rows, 6602000 to 6602059, exceed the largest page, so the limit checks below have
    // something to cut off.
    for (int i = 0; i < 60; ++i)
        books.opening(QStringLiteral("6602%1").arg(i, 3, 10, QChar('0')), "管理费用", 1, 0, "2024-02");
    const std::vector<QVariantMap> bank = listOpeningBalanceSummaries(*db, std::nullopt, std::nullopt, " 银行 ", 50, taxId);
    ASSERT_EQ(bank.size(), 2u);
    EXPECT_EQ(bank[0], (QVariantMap{{"class_id", "1002001"}, {"class_name", "银行存款-工行"}, {"debit", 10.0},
                                    {"credit", 0.0}, {"as_of_period", "2023-06"}, {"updated_at", ""}}));
    EXPECT_EQ(bank[1].value("class_id"), "2202");
    EXPECT_EQ(listOpeningBalanceSummaries(*db, " 2024-01 ", " 1001 ", "", 50, taxId).size(), 1u);
    // The limit is held between 1 and 50: asking for 0 gives one row and asking for 100 gives 50.
    EXPECT_EQ(listOpeningBalanceSummaries(*db, std::nullopt, std::nullopt, "", 0, taxId).size(), 1u);
    EXPECT_EQ(listOpeningBalanceSummaries(*db, std::nullopt, std::nullopt, "", 100, taxId).size(), 50u);
}

} // namespace
