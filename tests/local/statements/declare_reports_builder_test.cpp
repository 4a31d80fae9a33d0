/*
 * Checks how the three statements are gathered into one declaration payload for a company and
 * period. The granularity is resolved from the company and the period, the statements are read
 * from a ledger, and their numbered lines become payload records. The fixture binds a ledger to an
 * owner and seeds one quarter of sales before each test. Further tests cover the order in which
 * bad input is reported and the refusal of books holding no figures.
 */
#include "local/statements/declare_reports_builder.h"

#include "local/local_ledger.h"
#include "support/async.h"
#include "support/ledger_fixture.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// The tax id here is fixed at "T". Which books are read depends on the separate taxId argument of
// buildFromLedger(), as the test with "NOBOOKS" shows by getting zeros.
CompanyItem company(const QString &taxType, const QString &name = QStringLiteral("测试公司"))
{
    CompanyItem item;
    item.taxId = QStringLiteral("T");
    item.taxType = taxType;
    item.companyName = name;
    return item;
}

} // namespace

TEST(DeclareReportsBuilder, GranularityFromTaxpayerTypeAndName)
{
    struct Case {
        QString taxType, name, period;
        ReportGranularity granularity;
    };
    // A stated taxpayer type wins over the name, so a general taxpayer called 小规模商店 still reports
    // by month. With a blank type, 小规模 in the name gives the quarter; failing that, the period
    // decides: June closes a quarter and gives quarter, July gives month.
    const std::vector<Case> cases{
        {"一般纳税人", "公司", "2024-05", ReportGranularity::month},
        {"一般纳税人", "公司", "2024-06", ReportGranularity::month},
        {"小规模纳税人", "公司", "2024-05", ReportGranularity::quarter},
        {"", "公司", "2024-06", ReportGranularity::quarter},
        {"", "公司", "2024-07", ReportGranularity::month},
        {"", "小规模商店", "2024-07", ReportGranularity::quarter},
        {"一般纳税人", "小规模商店", "2024-07", ReportGranularity::month},
    };
    for (const Case &c : cases)
        EXPECT_EQ(DeclareReportsBuilder::resolveGranularity(company(c.taxType, c.name), c.period), c.granularity)
            << c.taxType.toStdString() << " " << c.name.toStdString() << " " << c.period.toStdString();
}

class DeclareReportsBuilderTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The ledger has to be bound before withDb() can be used; an unbound one fails with the
        // error checked further down.
        await(ledger.bindOwner(3));
        auto seeding = ledger.withDb([](SqliteDatabase &db) {
            LedgerFixture books(db, "T");
            books.voucher("2024-04", "销售", {dr("1002", "银行存款", "100"), cr("5001", "主营业务收入", "100")});
            books.voucher("2024-05", "销售", {dr("1002", "银行存款", "20"), cr("5001", "主营业务收入", "20")});
            books.voucher("2024-06", "销售", {dr("1002", "银行存款", "3"), cr("5001", "主营业务收入", "3")});
        });
        // Waits for the vouchers to be written, so that no test reads half-seeded books.
        await(std::move(seeding));
    }

    DeclareReportsPayload build(const CompanyItem &item, const QString &period, const QString &taxId = "T")
    {
        return await(DeclareReportsBuilder::buildFromLedger(item, ledger, period, taxId));
    }

    // Must stay declared before ledger, whose initializer uses its path. Members are destroyed in
    // reverse order, so the ledger goes before its directory.
    QTemporaryDir dir;
    LocalLedger ledger{dir.path()};
};

TEST_F(DeclareReportsBuilderTest, GeneralTaxpayerGetsTheMonth)
{
    const DeclareReportsPayload payload = build(company("一般纳税人"), "2024年5月");
    EXPECT_EQ(payload.granularity, "month");
    EXPECT_EQ(payload.anchor, "2024-05");
    ASSERT_EQ(payload.income.size(), 32u);
    EXPECT_EQ(payload.income[0].rowNo, 1);
    EXPECT_DOUBLE_EQ(payload.income[0].periodAmount, 20);
    // April and May give 100 + 20 = 120; June's 3 lies after the month and stays out.
    EXPECT_DOUBLE_EQ(payload.income[0].ytdAmount, 120);
    EXPECT_EQ(payload.income[31].rowNo, 32);
    EXPECT_DOUBLE_EQ(payload.income[31].ytdAmount, 120);
}

TEST_F(DeclareReportsBuilderTest, SmallScaleTaxpayerGetsTheQuarter)
{
    const DeclareReportsPayload payload = build(company("小规模纳税人"), "2024-05");
    EXPECT_EQ(payload.granularity, "quarter");
    // The anchor remains the month asked for, although the figures cover April to June: 100 + 20 +
    // 3 = 123.
    EXPECT_EQ(payload.anchor, "2024-05");
    EXPECT_DOUBLE_EQ(payload.income[0].periodAmount, 123);
    EXPECT_DOUBLE_EQ(payload.balance[0].ending, 123); // as of the quarter's end
}

TEST_F(DeclareReportsBuilderTest, EmptyBooksStillGiveEveryNumberedLine)
{
    const DeclareReportsPayload payload = build(company(""), "2024-05", "NOBOOKS");
    ASSERT_EQ(payload.income.size(), 32u);
    // The cash flow statement has 25 lines, but its three unnumbered headings are not carried into
    // the payload.
    ASSERT_EQ(payload.cashFlow.size(), 22u);
    ASSERT_EQ(payload.balance.size(), 53u);
    EXPECT_EQ(payload.income[3].name, "    其中：消费税");
    EXPECT_EQ(payload.cashFlow[0].rowNo, 1);
    EXPECT_EQ(payload.cashFlow[21].rowNo, 22);
    // Balance records alternate between the two sides of the form, so asset row 1 is followed by
    // liability row 31.
    const std::vector<std::pair<QString, qint64>> firstRecords{{"asset", 1}, {"liability", 31}, {"asset", 2}, {"liability", 32}};
    for (size_t i = 0; i < firstRecords.size(); ++i) {
        EXPECT_EQ(payload.balance[i].side, firstRecords[i].first);
        EXPECT_EQ(payload.balance[i].rowNo, firstRecords[i].second);
    }
    EXPECT_EQ(payload.balance[0].name, "   货币资金");
    for (const auto &line : payload.income)
        EXPECT_EQ(line.ytdAmount, 0);
    for (const auto &row : payload.balance)
        EXPECT_EQ(row.ending, 0);
}

TEST_F(DeclareReportsBuilderTest, UnreadablePeriodFailsBeforeAnyStatement)
{
    // This ledger is not bound to an owner. The first call must still report the period, which
    // proves that the period is checked before the ledger is touched; the second has a good period
    // and gets as far as the ledger's own error.
    LocalLedger closed(dir.path() + "/closed");
    try {
        await(DeclareReportsBuilder::buildFromLedger(company(""), closed, "2024-5-1", "T"));
        ADD_FAILURE();
    } catch (const UserError &error) {
        EXPECT_EQ(error.message(), "属期无效");
    }
    try {
        await(DeclareReportsBuilder::buildFromLedger(company(""), closed, "2024-05", "T"));
        ADD_FAILURE();
    } catch (const UserError &error) {
        EXPECT_EQ(error.message(), "LocalLedger 未初始化");
    }
}

TEST_F(DeclareReportsBuilderTest, BooksWithoutAFigureAreRefusedForADeclaration)
{
    try {
        DeclareReportsBuilder::requireBookFigures(build(company(""), "2024-05", "NOBOOKS"));
        ADD_FAILURE();
    } catch (const UserError &error) {
        EXPECT_EQ(error.message(), "账本暂无可用报表数据，请先录入凭证后再申报");
    }
    // One figure anywhere is enough: the books of company "T" hold vouchers.
    DeclareReportsBuilder::requireBookFigures(build(company("一般纳税人"), "2024-05"));
    DeclareReportsPayload opening;
    opening.balance.push_back({QStringLiteral("asset"), QStringLiteral("货币资金"), 1, 0, 50});
    // No assertion is needed: an exception escaping from here would fail the test. The payload has
    // no income or cash flow lines, so the single balance amount of 50 has to suffice.
    DeclareReportsBuilder::requireBookFigures(opening);
}
