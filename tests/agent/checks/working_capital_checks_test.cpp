/*
 * Runs the checks for receivable days, payable days, the cash cycle and inventory turnover against
 * small sets of books and compares the full answers. A test first writes one company per
 * situation, then expects rows made of the arguments, the period, the sentence and the JSON
 * detail. The amounts are chosen so that the ratios come out round or land just beside a band
 * limit. Day figures divide by a thirtieth of the month's revenue or cost, so a missing divisor
 * needs an answer of its own. The last test covers books that hold no relevant figures.
 */
#include "check_records.h"

namespace {

class WorkingCapitalChecksTest : public LedgerChecksTest {};

// These strings are both the arguments a check is run with and the first field of its expected
// row. The last test also reads the id back out of them, so they must stay valid JSON with a
// "check" key.
const char *const collection = R"({"check":"collection_days"})";
const char *const payment = R"({"check":"payment_days"})";
const char *const cycle = R"({"check":"cash_cycle"})";
const char *const turnover = R"({"check":"inventory_turnover"})";

// Days are receivables / (revenue / 30). Exactly 60 days still belongs to the middle band with no
// hit; 60.001 days is already slow and counts one.
TEST_F(WorkingCapitalChecksTest, CollectionDaysBands)
{
    // Half of the receivable comes from a sale and half is booked against cash, which raises
    // receivables without touching revenue: 600 / (300 / 30) = 60 days.
    writeCompany("DSO-600", [](LedgerFixture &books, CheckRecords &) {
        books.voucher("2024-03", "销售", {dr("1122", "应收账款", "300"), cr("5001", "主营业务收入", "300")});
        books.voucher("2024-03", "挂账", {dr("1122", "应收账款", "300"), cr("1001", "库存现金", "300")});
    });
    // One cent more gives 600.01 / 10 = 60.001 days. It still prints as 60.0, so the two companies
    // show the same days but a different band and hit count.
    writeCompany("DSO-600.01", [](LedgerFixture &books, CheckRecords &) {
        books.voucher("2024-03", "销售", {dr("1122", "应收账款", "300"), cr("5001", "主营业务收入", "300")});
        books.voucher("2024-03", "挂账", {dr("1122", "应收账款", "300.01"), cr("1001", "库存现金", "300.01")});
    });
    // Revenue booked and returned: the statement shows none, the vouchers' credit lines do. A
    // receivable in credit, the parent of the sub-accounts, advances and prepayments add nothing.
    writeCompany("DSO-VOUCHERS", [](LedgerFixture &books, CheckRecords &) {
        books.voucher("2024-03", "销售", {dr("112201", "应收账款-甲", "2000"), cr("5001", "主营业务收入", "2000")});
        books.voucher("2024-03", "退货", {dr("5001", "主营业务收入", "2000"), cr("1002", "银行存款", "2000")});
        // This credit must not reduce the 2000 of the other sub-account: with a netted 1900 the
        // answer would be 28.5 days instead of the expected 30.0.
        books.voucher("2024-03", "乙多付", {dr("1002", "银行存款", "100"), cr("112202", "应收账款-乙", "100")});
        books.voucher("2024-03", "预收", {dr("1002", "银行存款", "500"), cr("2203", "预收账款", "500")});
        books.voucher("2024-03", "预付", {dr("1123", "预付账款", "700"), cr("1002", "银行存款", "700")});
    });
    // Neither the statement nor the voucher credits hold revenue here, so nothing is divided: the
    // sentence is a different one, the detail has no dso_days key and the hit count is 1.
    writeCompany("DSO-NOREV", [](LedgerFixture &books, CheckRecords &) {
        books.voucher("2024-03", "挂账", {dr("1122", "应收账款", "500"), cr("1001", "库存现金", "500")});
    });
    // 5001 is only debited, which leaves the statement at -300. That does not count as missing
    // revenue, and the division goes ahead: 600 / (-300 / 30) = -60.0.
    writeCompany("DSO-NEGATIVE", [](LedgerFixture &books, CheckRecords &) {
        books.voucher("2024-03", "挂账", {dr("1122", "应收账款", "600"), cr("1001", "库存现金", "600")});
        books.voucher("2024-03", "销售折让", {dr("5001", "主营业务收入", "300"), cr("1001", "库存现金", "300")});
    });
    // Follows only the sentences that state a day figure; the answer without revenue ends without
    // it.
    const QString note = "（示意：应收÷日均收入，日均按本月收入/30。）";
    // The first element ties a row to the company written above under the same name, so the two
    // spellings must match.
    expectCompanyRows({
        {"DSO-600",
         {collection, "2024-03", "2024年3月回款天数粗算：应收账款 600.00 元，营业收入 300.00 元；约合 DSO 60.0 天。回款周期中等，建议盯大客户账期。" + note,
          R"({"check":"collection_days","ar":600.0,"revenue":300.0,"dso_days":60.0,"hit_count":0})"}},
        // The band reads the unrounded days.
        {"DSO-600.01",
         {collection, "2024-03", "2024年3月回款天数粗算：应收账款 600.01 元，营业收入 300.00 元；约合 DSO 60.0 天。回款偏慢，注意现金流与坏账风险。" + note,
          R"({"check":"collection_days","ar":600.01,"revenue":300.0,"dso_days":60.0,"hit_count":1})"}},
        {"DSO-VOUCHERS",
         {collection, "2024-03", "2024年3月回款天数粗算：应收账款 2000.00 元，营业收入 2000.00 元；约合 DSO 30.0 天。回款较快（约一个月内）。" + note,
          R"({"check":"collection_days","ar":2000.0,"revenue":2000.0,"dso_days":30.0,"hit_count":0})"}},
        {"DSO-NOREV",
         {collection, "2024-03", "2024年3月应收账款约 500.00 元，但本期几乎无营业收入，无法估算回款天数。",
          R"({"check":"collection_days","ar":500.0,"revenue":0.0,"hit_count":1})"}},
        {"DSO-NEGATIVE",
         {collection, "2024-03", "2024年3月回款天数粗算：应收账款 600.00 元，营业收入 -300.00 元；约合 DSO -60.0 天。回款较快（约一个月内）。" + note,
          R"({"check":"collection_days","ar":600.0,"revenue":-300.0,"dso_days":-60.0,"hit_count":0})"}},
    });
}

// The cycle is DSO + DIO − DPO, where receivables are divided by daily revenue, and inventory and
// payables by daily cost. When revenue or cost is missing, the parts that can be computed are
// still returned, the others are null and the check counts a hit.
TEST_F(WorkingCapitalChecksTest, PaymentDaysAndCashCycle)
{
    // Daily revenue is 3000 / 30 = 100, daily cost 1500 / 30 = 50 and the inventory left 4000 −
    // 1500 = 2500. The cycle is then 30 + 50 − 80 = 0 days. A DPO of 80 gives no hit, while the
    // 100 of WC-COSTONLY does.
    writeCompany("WC-FULL", [](LedgerFixture &books, CheckRecords &) {
        books.voucher("2024-03", "销售", {dr("1122", "应收账款", "3000"), cr("5001", "主营业务收入", "3000")});
        books.voucher("2024-03", "采购", {dr("1405", "库存商品", "4000"), cr("2202", "应付账款", "4000")});
        books.voucher("2024-03", "结转成本", {dr("5401", "主营业务成本", "1500"), cr("1405", "库存商品", "1500")});
    });
    // A payable in debit and an inventory subject in credit add their absolute values; a receivable
    // in credit, advances and prepayments add nothing.
    writeCompany("WC-SIGNS", [](LedgerFixture &books, CheckRecords &) {
        books.voucher("2024-03", "销售", {dr("112201", "应收账款-甲", "1000"), cr("5001", "主营业务收入", "1000")});
        books.voucher("2024-03", "乙多付", {dr("1002", "银行存款", "300"), cr("112202", "应收账款-乙", "300")});
        books.voucher("2024-03", "采购", {dr("1405", "库存商品", "800"), cr("220201", "应付账款-丙", "800")});
        // The overpaid supplier counts as 200, not as -200: payables are 800 + 200 = 1000, and at
        // a daily cost of 600 / 30 = 20 that makes 50 days.
        books.voucher("2024-03", "多付丁", {dr("220202", "应付账款-丁", "200"), cr("1002", "银行存款", "200")});
        // The material was never bought in these books, so 1403 ends 600 in credit. Inventory
        // becomes 800 + 600 = 1400, which is 70 days; netted to 200 it would be 10.
        books.voucher("2024-03", "领料", {dr("5401", "主营业务成本", "600"), cr("1403", "原材料", "600")});
        books.voucher("2024-03", "预收", {dr("1002", "银行存款", "400"), cr("2203", "预收账款", "400")});
        books.voucher("2024-03", "预付", {dr("1123", "预付账款", "500"), cr("1002", "银行存款", "500")});
    });
    // The statement shows cost but no revenue: revenue stays zero though the vouchers credited some.
    writeCompany("WC-COSTONLY", [](LedgerFixture &books, CheckRecords &) {
        books.voucher("2024-03", "销售", {dr("1122", "应收账款", "1000"), cr("5001", "主营业务收入", "1000")});
        // The return credits the receivable too, so receivables and statement revenue both end at
        // zero and DSO is null. Cost alone still gives DIO 1400 / 20 = 70 and DPO 2000 / 20 = 100.
        books.voucher("2024-03", "退货", {dr("5001", "主营业务收入", "1000"), cr("1122", "应收账款", "1000")});
        books.voucher("2024-03", "采购", {dr("1405", "库存商品", "2000"), cr("2202", "应付账款", "2000")});
        books.voucher("2024-03", "结转成本", {dr("5401", "主营业务成本", "600"), cr("1405", "库存商品", "600")});
    });
    // The mirror case: without cost only DSO can be computed, 900 / (900 / 30) = 30. The payment
    // check says the days cannot be estimated and leaves dpo_days out, while the cycle returns it
    // as null.
    writeCompany("WC-REVONLY", [](LedgerFixture &books, CheckRecords &) {
        books.voucher("2024-03", "销售", {dr("1122", "应收账款", "900"), cr("5001", "主营业务收入", "900")});
        books.voucher("2024-03", "采购", {dr("1405", "库存商品", "500"), cr("2202", "应付账款", "500")});
    });
    const QString paymentNote = "（示意：应付÷日均成本，日均按本月成本/30。）";
    const QString cycleNote = "（示意口径，按本月收入/成本÷30。）";
    // Takes the place of both the band and the note when revenue or cost is missing.
    const QString incomplete = "。缺收入或成本时无法完整计算 CCC（DSO+DIO−DPO）。";
    expectCompanyRows({
        {"WC-FULL",
         {payment, "2024-03", "2024年3月应付账期粗算：应付账款 4000.00 元，营业成本 1500.00 元；约合 DPO 80.0 天。占用供应商资金较多，注意合作关系与信用。" + paymentNote,
          R"({"check":"payment_days","ap":4000.0,"cogs":1500.0,"dpo_days":80.0,"hit_count":0})"}},
        {"WC-FULL",
         {cycle, "2024-03",
          "2024年3月现金周转周期粗算：DSO（回款） 30.0 天 + DIO（存货） 50.0 天 − DPO（付款） 80.0 天 = CCC 0.0 天。现金周转较快，资金占用相对可控。" + cycleNote,
          R"({"check":"cash_cycle","dso_days":30.0,"dio_days":50.0,"dpo_days":80.0,"ccc_days":0.0,"ar":3000.0,"ap":4000.0,"inventory":2500.0,"hit_count":0})"}},
        {"WC-SIGNS",
         {cycle, "2024-03", "2024年3月现金周转周期粗算：DSO（回款） 30.0 天 + DIO（存货） 70.0 天 − DPO（付款） 50.0 天 = CCC 50.0 天。现金周转中等。" + cycleNote,
          R"({"check":"cash_cycle","dso_days":30.0,"dio_days":70.0,"dpo_days":50.0,"ccc_days":50.0,"ar":1000.0,"ap":1000.0,"inventory":1400.0,"hit_count":0})"}},
        {"WC-COSTONLY",
         {payment, "2024-03", "2024年3月应付账期粗算：应付账款 2000.00 元，营业成本 600.00 元；约合 DPO 100.0 天。应付账期偏长，建议核对是否逾期未付。" + paymentNote,
          R"({"check":"payment_days","ap":2000.0,"cogs":600.0,"dpo_days":100.0,"hit_count":1})"}},
        {"WC-COSTONLY",
         {cycle, "2024-03", "2024年3月现金周转要素不全：应收 0.00、存货 1400.00、应付 2000.00；收入 0.00、成本 600.00" + incomplete,
          R"({"check":"cash_cycle","ar":0.0,"ap":2000.0,"inventory":1400.0,"revenue":0.0,"cogs":600.0,"dso_days":null,"dio_days":70.0,"dpo_days":100.0,"hit_count":1})"}},
        {"WC-REVONLY",
         {payment, "2024-03", "2024年3月应付账款约 500.00 元，但本期几乎无营业成本，无法估算付款天数。",
          R"({"check":"payment_days","ap":500.0,"cogs":0.0,"hit_count":1})"}},
        {"WC-REVONLY",
         {cycle, "2024-03", "2024年3月现金周转要素不全：应收 900.00、存货 500.00、应付 500.00；收入 900.00、成本 0.00" + incomplete,
          R"({"check":"cash_cycle","ar":900.0,"ap":500.0,"inventory":500.0,"revenue":900.0,"cogs":0.0,"dso_days":30.0,"dio_days":null,"dpo_days":null,"hit_count":1})"}},
    });
}

// Turns are cost / the mean of opening and ending inventory, and days are 30 / turns. The slow
// band counts a hit; an average inventory of zero does not.
TEST_F(WorkingCapitalChecksTest, InventoryTurnover)
{
    // The average is (0 + 2500) / 2 = 1250, so 1500 / 1250 = 1.2 turns and 30 / 1.2 = 25 days.
    writeCompany("INV-FULL", [](LedgerFixture &books, CheckRecords &) {
        books.voucher("2024-03", "采购", {dr("1405", "库存商品", "4000"), cr("2202", "应付账款", "4000")});
        books.voucher("2024-03", "结转成本", {dr("5401", "主营业务成本", "1500"), cr("1405", "库存商品", "1500")});
    });
    // An inventory subject in credit is subtracted here.
    writeCompany("INV-CREDIT", [](LedgerFixture &books, CheckRecords &) {
        books.voucher("2024-03", "采购", {dr("1405", "库存商品", "800"), cr("2202", "应付账款", "800")});
        // Inventory ends at 800 − 600 = 200, the average is 100 and the turns are 6. WC-SIGNS
        // expects 1400 from the same inventory postings, so the two checks cannot share one
        // inventory total.
        books.voucher("2024-03", "领料", {dr("5401", "主营业务成本", "600"), cr("1403", "原材料", "600")});
    });
    // A sub-account opened this month: the leaves start from nothing, so the opening is last month's
    // closing inventory.
    writeCompany("INV-PREVIOUS", [](LedgerFixture &books, CheckRecords &) {
        books.voucher("2024-02", "采购", {dr("1405", "库存商品", "3000"), cr("1002", "银行存款", "3000")});
        // Once 140501 exists, 1405 is a parent and its own 3000 is not among the leaves: the month
        // ends at 1000 − 500 = 500. With 3000 as opening the average is 1750. Turns of 0.2857
        // print as 0.29, but the days come from the unrounded value: 105.0, where 0.29 would give
        // 103.4.
        books.voucher("2024-03", "采购", {dr("140501", "库存商品-甲", "1000"), cr("1002", "银行存款", "1000")});
        books.voucher("2024-03", "结转成本", {dr("5401", "主营业务成本", "500"), cr("140501", "库存商品-甲", "500")});
    });
    // The average inventory would be a divisor of zero, so the answer stops there and its detail
    // carries neither turns nor days.
    writeCompany("INV-SERVICE", [](LedgerFixture &books, CheckRecords &) {
        books.voucher("2024-03", "外包成本", {dr("5401", "主营业务成本", "200"), cr("1002", "银行存款", "200")});
    });
    const QString note = "（示意：成本÷平均存货，未区分品种。）";
    expectCompanyRows({
        {"INV-FULL",
         {turnover, "2024-03",
          "2024年3月存货周转粗算：营业成本 1500.00 元，存货期初 0.00 / 期末 2500.00，平均存货 1250.00 元；月周转约 1.20 次，约合周转天数 25.0 天。按月口径大致正常，可结合行业再看。" + note,
          R"({"check":"inventory_turnover","cogs":1500.0,"opening_inventory":0.0,"ending_inventory":2500.0,"avg_inventory":1250.0,"turns":1.2,"days":25.0,"hit_count":0})"}},
        {"INV-CREDIT",
         {turnover, "2024-03",
          "2024年3月存货周转粗算：营业成本 600.00 元，存货期初 0.00 / 期末 200.00，平均存货 100.00 元；月周转约 6.00 次，约合周转天数 5.0 天。周转较快（按月口径），注意是否备货不足影响交付。" + note,
          R"({"check":"inventory_turnover","cogs":600.0,"opening_inventory":0.0,"ending_inventory":200.0,"avg_inventory":100.0,"turns":6.0,"days":5.0,"hit_count":0})"}},
        {"INV-PREVIOUS",
         {turnover, "2024-03",
          "2024年3月存货周转粗算：营业成本 500.00 元，存货期初 3000.00 / 期末 500.00，平均存货 1750.00 元；月周转约 0.29 次，约合周转天数 105.0 天。周转偏慢，存货可能积压，建议看滞销品与采购节奏。" + note,
          R"({"check":"inventory_turnover","cogs":500.0,"opening_inventory":3000.0,"ending_inventory":500.0,"avg_inventory":1750.0,"turns":0.29,"days":105.0,"hit_count":1})"}},
        {"INV-SERVICE",
         {turnover, "2024-03", "2024年3月存货平均余额接近 0，营业成本 200.00 元；无法计算有意义的周转率（可能是服务型或存货已出清）。",
          R"({"check":"inventory_turnover","cogs":200.0,"avg_inventory":0.0,"hit_count":0})"}},
    });
}

// Balances, but none of the subjects involved and no revenue or cost.
TEST_F(WorkingCapitalChecksTest, NoDataQuotesTheQuestion)
{
    writeCompany("WC-NONE", [](LedgerFixture &books, CheckRecords &) {
        books.voucher("2024-03", "提现", {dr("1001", "库存现金", "10"), cr("1002", "银行存款", "10")});
    });
    // Only the tail of the sentence differs between the checks; the loop adds the lead-in and the
    // month.
    const struct {
        const char *args;
        QString detail;
    } cases[] = {
        {collection, "暂无收入/应收数据测算回款天数"},
        {payment, "暂无应付/成本数据测算应付账期"},
        {cycle, "暂无足够数据测算现金周转周期"},
        {turnover, "暂无成本/存货数据测算周转"},
    };
    for (const auto &c : cases) {
        const QString id = args(c.args).value("check").toString();
        // The question outlives a pass of the loop, so it must be emptied first; otherwise the
        // next check would quote the one set in the pass before.
        question.clear();
        expectRows({{c.args, "2024-03", "还没有相关数据。2024年3月" + c.detail, R"({"check":")" + id + R"(","hit_count":0})"}});
        // A question changes only the opening words; the period and the detail stay as they were.
        question = "这个月钱压在哪里";
        expectRows({{c.args, "2024-03", "按您的问题「这个月钱压在哪里」，本地还没有相关数据。2024年3月" + c.detail,
                     R"({"check":")" + id + R"(","hit_count":0})"}});
    }
}

} // namespace
