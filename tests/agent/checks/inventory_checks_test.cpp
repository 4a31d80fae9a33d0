/*
 * Pins the exact answers of the inventory_out and inv_impair checks, and the date window helper
 * InventoryChecks::hasNearbyDate. A ledger test first writes vouchers through write, then
 * expectRows pairs the arguments of a check and a period with the expected message and the
 * expected JSON summary. The rows of one expectRows call read the same books, so the month a
 * voucher is posted in decides which row it affects. Changing taxId before the next write starts a
 * separate company with books of its own.
 */
#include "check_records.h"

#include "agent/checks/inventory_checks.h"

namespace {

TEST(InventoryNearbyDates, ThreeDaysEitherSide)
{
    // The window includes both ends: from March 10 to March 13 is a gap of 3 and passes, to March
    // 14 is a gap of 4 and fails. An empty set gives false.
    const struct {
        const char *date;
        QSet<QString> issueDays;
        bool nearby;
    } cases[] = {
        {"2024-03-10", {"2024-03-13"}, true},
        {"2024-03-10", {"2024-03-14"}, false},
        {"2024-03-10", {"2024-03-07"}, true},
        {"2024/03/10", {"2024-3-7"}, true},            // unpadded days in the set count
        {"2024-03-10T08:00:00", {"2024-03-09"}, true}, // a time part may follow
        {"2024-03-01", {"2024-02-27"}, true},          // across the leap day
        {"2024-3-10", {"2024-03-11"}, false},          // unpadded dates do not read
        {"三月十日", {"三月十日"}, true},               // the same text
        {"2024-03-10", {}, false},
    };
    // The date goes through fromUtf8 because one row holds Chinese text. That text is no readable
    // day, so it matches by being equal to the entry in the set.
    for (const auto &c : cases)
        EXPECT_EQ(InventoryChecks::hasNearbyDate(QString::fromUtf8(c.date), c.issueDays), c.nearby) << c.date;
}

class InventoryChecksTest : public LedgerChecksTest {
protected:
    // Posts a balanced credit sale on the given day. The amount is passed as text, so a value with
    // three decimals such as 499.996 can be written as it stands.
    static void sale(LedgerFixture &books, const char *period, const char *date, const char *amount)
    {
        books.voucher(period, "销售", {dr("1122", "应收账款", amount), cr("5001", "主营业务收入", amount)}, LedgerFixture::State::live, date);
    }
    // Posts goods leaving stock. The amount is a fixed 100, since the expected answers turn on the
    // day of the cost and not on its size.
    static void cost(LedgerFixture &books, const char *period, const char *date)
    {
        books.voucher(period, "结转成本", {dr("5401", "主营业务成本", "100"), cr("1405", "库存商品", "100")}, LedgerFixture::State::live, date);
    }
};

TEST_F(InventoryChecksTest, RevenueDaysWithoutIssues)
{
    write([](LedgerFixture &books, CheckRecords &) {
        sale(books, "2024-03", "2024-03-10", "800");
        cost(books, "2024-03", "2024-03-13");
        sale(books, "2024-03", "2024-03-20", "499.99");
        // Sales of one day are added up before the limit of 500 applies: 300 + 200 = 500.00 just
        // reaches it, which makes March 25 the one hit of the month.
        sale(books, "2024-03", "2024-03-25", "300");
        sale(books, "2024-03", "2024-03-25", "200");
        sale(books, "2024-03", "2024-03-28", "499.996"); // below 500, though its cents read 500.00
        // The cost follows four days later, one day outside the window, so April 10 is a hit.
        sale(books, "2024-04", "2024-04-10", "800");
        cost(books, "2024-04", "2024-04-14");
        sale(books, "2024-04", "2024-04-30", "600");
        cost(books, "2024-05", "2024-05-01"); // goods that left only in the next month
        sale(books, "2024-05", "2024-05-02", "700");
        // June has revenue on two days, one of them under 6051, but no cost voucher at all. The
        // check then answers that the company looks like a service business and reports the two
        // days without counting hits.
        sale(books, "2024-06", "2024-06-05", "1000");
        books.voucher("2024-06", "服务收入", {dr("1002", "银行存款", "900"), cr("6051", "其他业务收入", "900")}, LedgerFixture::State::live, "2024-06-08");
        // July has a voucher but no revenue, August has no voucher; the two no-data answers are
        // worded differently.
        books.voucher("2024-07", "报销", {dr("5602", "管理费用", "100"), cr("1001", "库存现金", "100")});
    });
    expectRows({
        {R"({"check":"inventory_out"})", "2024-03",
         "2024年3月以下日期有实质收入（≥500 元）但附近未见出库/成本（共 1 天）：\n· 2024-03-25（收入 500.00）",
         R"({"check":"inventory_out","hit_count":1,"dates":["2024-03-25"]})"},
        {R"({"check":"inventory_out"})", "2024-04",
         "2024年4月以下日期有实质收入（≥500 元）但附近未见出库/成本（共 2 天）：\n· 2024-04-10（收入 800.00）\n· 2024-04-30（收入 600.00）",
         R"({"check":"inventory_out","hit_count":2,"dates":["2024-04-10","2024-04-30"]})"},
        {R"({"check":"inventory_out"})", "2024-05", "2024年5月未发现「大额收入日附近无明显出库/成本」的异常（±3 天窗口）。",
         R"({"check":"inventory_out","hit_count":0})"},
        {R"({"check":"inventory_out"})", "2024-06",
         "2024年6月本期未见存货出库/营业成本分录；若公司以服务收入为主，通常无需逐日匹配出库。本期收入发生日 2 天。",
         R"({"check":"inventory_out","hit_count":0,"service_like":true,"revenue_days":2})"},
        {R"({"check":"inventory_out"})", "2024-07", "还没有相关数据。2024年7月暂无收入分录可核对出库", R"({"check":"inventory_out","hit_count":0})"},
        {R"({"check":"inventory_out"})", "2024-08", "还没有相关数据。2024年8月暂无凭证可核收入出库", R"({"check":"inventory_out","hit_count":0})"},
    });
}

TEST_F(InventoryChecksTest, ImpairmentAllowance)
{
    const QString note = "\n说明：是否计提取决于可变现净值测试，以上仅为账面线索。";
    write([](LedgerFixture &books, CheckRecords &) {
        // Vouchers written without a date show up as 2024-03-15 in the expected hits.
        books.voucher("2024-03", "购入商品", {dr("1405", "库存商品", "10000"), cr("1002", "银行存款", "10000")});
        books.voucher("2024-03", "计提跌价", {dr("6701", "资产减值损失", "500"), cr("1407", "存货跌价准备", "500")});
        // Credits the allowance against the bank instead of the loss account. It raises the
        // allowance to 500 + 300 = 800, or 8% of 10000, but the provision of the month stays 500
        // and no hit is listed for it.
        books.voucher("2024-03", "调整", {dr("1002", "银行存款", "300"), cr("1407", "存货跌价准备", "300")});
    });
    expectRows({
        {R"({"check":"inv_impair"})", "2024-03",
         "2024年3月存货跌价准备核对：存货约 10000.00 元，跌价准备约 800.00 元（跌价准备/存货约 8.00%）；本期计提 500.00，转回/核销 0.00。"
         "未见明显跌价计提缺口（示意判断）。\n· 记-2（2024-03-15）计提 500.00 元" + note,
         R"({"check":"inv_impair","hit_count":0,"inventory":10000.0,"allowance":800.0,"ratio_pct":8.0,"provision":500.0,"reverse":0.0,)"
         R"("issues":[],"hits":[{"voucher":"记-2","date":"2024-03-15","amount":500.0,"kind":"计提","resume":"计提跌价"}]})"},
        {R"({"check":"inv_impair"})", "2024-02", "还没有相关数据。2024年2月暂无存货/跌价准备可核对", R"({"check":"inv_impair","hit_count":0})"},
    });
    taxId = QStringLiteral("91330100NOALLOW01");
    write([](LedgerFixture &books, CheckRecords &) {
        // Stock on the sub-account 1405001 counts as inventory. Here hit_count is 2 with an empty
        // hits list, because it counts the issues and not the vouchers listed.
        books.voucher("2024-03", "购入商品", {dr("1405001", "库存商品-甲", "10000"), cr("1002", "银行存款", "10000")});
    });
    expectRows({
        {R"({"check":"inv_impair"})", "2024-03",
         "2024年3月存货跌价准备核对：存货约 10000.00 元，跌价准备约 0.00 元（跌价准备/存货约 0.00%）；本期计提 0.00，转回/核销 0.00。"
         "关注：存货有余额但跌价准备为 0（若市价低于成本需评估是否计提）；本期未见存货跌价计提凭证。" + note,
         R"({"check":"inv_impair","hit_count":2,"inventory":10000.0,"allowance":0.0,"ratio_pct":0.0,"provision":0.0,"reverse":0.0,)"
         R"("issues":["存货有余额但跌价准备为 0（若市价低于成本需评估是否计提）","本期未见存货跌价计提凭证"],"hits":[]})"},
    });
    taxId = QStringLiteral("91330100RELEASE01");
    write([](LedgerFixture &books, CheckRecords &) {
        // A release with no earlier allowance would leave 1407 at -200, yet the answer shows 0.00.
        // With no inventory to divide by, ratio_pct is null.
        books.voucher("2024-03", "转回跌价", {dr("1407", "存货跌价准备", "200"), cr("6701", "资产减值损失", "200")});
    });
    expectRows({
        {R"({"check":"inv_impair"})", "2024-03",
         "2024年3月存货跌价准备核对：存货约 0.00 元，跌价准备约 0.00 元（无法计算覆盖率）；本期计提 0.00，转回/核销 200.00。"
         "未见明显跌价计提缺口（示意判断）。\n· 记-1（2024-03-15）转回/核销 200.00 元" + note,
         R"({"check":"inv_impair","hit_count":0,"inventory":0.0,"allowance":0.0,"ratio_pct":null,"provision":0.0,"reverse":200.0,)"
         R"("issues":[],"hits":[{"voucher":"记-1","date":"2024-03-15","amount":200.0,"kind":"转回/核销","resume":"转回跌价"}]})"},
    });
}

} // namespace
