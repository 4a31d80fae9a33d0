/*
 * Runs the fixed_asset, depreciation_miss, fixed_asset_tie and deferred_amort checks over asset
 * cards and vouchers and compares each message and JSON summary as exact text. SetUp writes one
 * company's books through the two writers that write hands out, one for vouchers and one for
 * cards. The tests then give rows of arguments and period to expectRows, which asks about
 * whichever company taxId names at that moment. A switch of company therefore has to come before
 * the writing and reading meant for it, and figures that a later step changes have to be checked
 * before that step.
 */
#include "check_records.h"

#include "local/assets/monthly_depreciation.h"

namespace {

// February: two assets bought on two child accounts of 1601 with their depreciation so far, a
// renovation deferred and a prepayment wrongly kept under 1801. March: a clearing balance outside
// 1601 and a month of amortisation. April: a prepaid deferral added and no amortisation.
class AssetChecksTest : public LedgerChecksTest {
protected:
    void SetUp() override
    {
        LedgerChecksTest::SetUp();
        write([](LedgerFixture &books, CheckRecords &records) {
            books.voucher("2024-02", "购入电脑", {dr("1601001", "固定资产-电子设备", "6000"), cr("1002", "银行存款", "6000")});
            books.voucher("2024-02", "购入打印机", {dr("1601002", "固定资产-办公设备", "3000"), cr("1002", "银行存款", "3000")});
            // The amount equals the accumulated depreciation on the two active cards, 1140 +
            // 570.50, so books and cards agree in February. Changing one side alone breaks the tie
            // test.
            books.voucher("2024-02", "补提折旧", {dr("5602", "管理费用", "1710.50"), cr("1602", "累计折旧", "1710.50")});
            books.voucher("2024-02", "装修", {dr("1801001", "长期待摊费用-装修", "1200"), cr("1002", "银行存款", "1200")});
            // These 70.00 must stay out of the deferral figures despite the 1801 code: March is
            // expected to open at 1200.00, not 1270.00.
            books.voucher("2024-02", "预付房租", {dr("1801002", "预付账款", "70"), cr("1002", "银行存款", "70")});
            books.voucher("2024-03", "清理", {dr("1606", "固定资产清理", "5"), cr("1002", "银行存款", "5")});
            books.voucher("2024-03", "摊销装修费", {dr("5602", "管理费用", "100"), cr("1801001", "长期待摊费用-装修", "100")});
            // The code lies outside 1801, yet April's deferral answer is expected to include this
            // account as 50.00 newly added.
            books.voucher("2024-04", "预付待摊", {dr("1899", "预付待摊费用", "50"), cr("1002", "银行存款", "50")});
            records.asset("电脑", 6000, 1140);
            records.asset("打印机", 3000, 570.50);
            // A disposed card must not count: with it the original value would be 10000.00 instead
            // of 9000.00, and three assets instead of two.
            records.asset("旧车", 1000, 950, QStringLiteral("disposed"));
        });
    }

    // Changes only the id that later write and expectRows calls use; the books already written
    // stay in the ledger under the former id.
    void useCompany(const char *id) { taxId = QString::fromLatin1(id); }
};

TEST_F(AssetChecksTest, RegisterAndItsDepreciation)
{
    // The cards have a life of five years, so 142.50 a month comes to 8550 over 60 months, which
    // is 95 % of the 9000 original value. The net value is 9000 - 1710.50 = 7289.50. Nothing has
    // been run for March, so both due assets are reported as missed.
    expectRows({
        {R"({"check":"fixed_asset"})", "2024-03",
         "2024年3月在用固定资产 2 项：原值合计 9000.00 元，累计折旧 1710.50 元，账面价值 7289.50 元；本期应提折旧 142.50 元。",
         R"({"check":"fixed_asset","active_count":2,"original_total":9000.0,"accum_total":1710.5,"net_value":7289.5,"period_depr":142.5,"already_run":false})"},
        {R"({"check":"depreciation_miss"})", "2024-03",
         "2024年3月疑似漏提折旧：在用资产 2 项，本期应提约 2 项、金额 142.50 元，但尚未计提。结账前建议先跑折旧。",
         R"({"check":"depreciation_miss","hit_count":2,"already_run":false,"due_count":2,"due_amount":142.5,"issue_count":2})"},
    });
    // The run must follow the March rows and be awaited before the April ones, because it adds to
    // the accumulated total: 1710.50 + 142.50 = 1853.00, leaving 7147.00 net. The id is copied
    // into the lambda, so the task does not read the fixture's member.
    auto booking = ledger.withDb([id = taxId](SqliteDatabase &db) { return Depreciation::run(db, QStringLiteral("2024-04"), id); });
    await(std::move(booking));
    expectRows({
        {R"({"check":"depreciation_miss"})", "2024-04", "2024年4月固定资产折旧已计提：涉及约 2 项，金额 142.50 元。未见漏提。",
         R"({"check":"depreciation_miss","hit_count":0,"already_run":true,"due_count":2,"due_amount":142.5})"},
        {R"({"check":"fixed_asset"})", "2024-04",
         "2024年4月在用固定资产 2 项：原值合计 9000.00 元，累计折旧 1853.00 元，账面价值 7147.00 元；本期应提折旧 142.50 元（本期已计提）。",
         R"({"check":"fixed_asset","active_count":2,"original_total":9000.0,"accum_total":1853.0,"net_value":7147.0,"period_depr":142.5,"already_run":true})"},
    });
    // With a disposed card as its only record, a company gets the no-data answer rather than
    // totals of zero.
    useCompany("91330100DISPOSED1");
    write([](LedgerFixture &, CheckRecords &records) { records.asset("旧车", 1000, 950, QStringLiteral("disposed")); });
    expectRows({
        {R"({"check":"fixed_asset"})", "2024-03", "还没有相关数据。本地暂无在用固定资产", R"({"check":"fixed_asset","hit_count":0})"},
        {R"({"check":"depreciation_miss"})", "2024-03", "还没有相关数据。2024年3月暂无在用固定资产，谈不上漏提折旧",
         R"({"check":"depreciation_miss","hit_count":0})"},
    });
}

TEST_F(AssetChecksTest, RegisterAgainstTheBooks)
{
    // %1 takes the tolerance as a JSON number such as 1.0, whereas the message templates take it
    // with two decimals, such as 1.00.
    const char *consistent = R"({"check":"fixed_asset_tie","hit_count":0,"card_count":2,"book_original":9000.0,"card_original":9000.0,)"
                             R"("book_accum":1710.5,"card_accum":1710.5,"tolerance":%1})";
    // The 5.00 on 1606 raises the book cost to 9005.00 and so the book net value to 9005 - 1710.50
    // = 7294.50. Accumulated depreciation still agrees, which makes two issues and not three.
    const QString twoIssues = "2024年3月固定资产科目与卡片不一致 2 项（卡片 2 项，容差 %1 元）：\n· 原值：科目 9005.00 vs 卡片 9000.00，差 5.00\n"
                              "· 净值：科目 7294.50 vs 卡片 7289.50，差 5.00\n建议核对未入卡片资产、已处置未销卡、或折旧入账科目。";
    const QString twoIssuesSummary = R"({"check":"fixed_asset_tie","hit_count":2,"card_count":2,"book_original":9005.0,"card_original":9000.0,)"
                                     R"("book_accum":1710.5,"card_accum":1710.5,"book_net":7294.5,"card_net":7289.5,"diff_original":5.0,)"
                                     R"("diff_accum":0.0,"diff_net":5.0,"tolerance":%1,"issues":["原值：科目 9005.00 vs 卡片 9000.00，差 5.00",)"
                                     R"("净值：科目 7294.50 vs 卡片 7289.50，差 5.00"]})";
    // A tolerance that is not a number falls back to 1.00, zero is kept as zero, and "-5" counts
    // as 5.00. In that last row the message quotes the card figures, so only the summary shows the
    // book cost of 9005.0; the replace puts it into the shared template.
    expectRows({
        // The parent 1601 carries the children's sum: only the two children count.
        {R"({"check":"fixed_asset_tie"})", "2024-02",
         "2024年2月固定资产科目与卡片勾稽一致（卡片 2 项；原值 9000.00，累计折旧 1710.50，净值 7289.50；容差 1.00 元）。",
         QString::fromUtf8(consistent).arg("1.0")},
        // 固定资产清理 outside 1601 counts as cost.
        {R"({"check":"fixed_asset_tie"})", "2024-03", twoIssues.arg("1.00"), twoIssuesSummary.arg("1.0")},
        {R"({"check":"fixed_asset_tie","tolerance":"abc"})", "2024-03", twoIssues.arg("1.00"), twoIssuesSummary.arg("1.0")},
        {R"({"check":"fixed_asset_tie","tolerance":0})", "2024-03", twoIssues.arg("0.00"), twoIssuesSummary.arg("0.0")},
        // A difference of exactly the tolerance is no issue.
        {R"({"check":"fixed_asset_tie","tolerance":"-5"})", "2024-03",
         "2024年3月固定资产科目与卡片勾稽一致（卡片 2 项；原值 9000.00，累计折旧 1710.50，净值 7289.50；容差 5.00 元）。",
         QString::fromUtf8(consistent).replace("9000.0,\"card_original", "9005.0,\"card_original").arg("5.0")},
    });
    useCompany("91330100NOCARDS01");
    write([](LedgerFixture &books, CheckRecords &) {
        books.voucher("2024-03", "购入设备", {dr("1601", "固定资产", "10000"), cr("1002", "银行存款", "10000")});
    });
    // Cards are not required for a comparison: a book balance alone is measured against zero, so
    // cost and net value each differ by 10000.00. February has neither cards nor balance and gives
    // the no-data answer.
    expectRows({
        {R"({"check":"fixed_asset_tie"})", "2024-03",
         "2024年3月固定资产科目与卡片不一致 2 项（卡片 0 项，容差 1.00 元）：\n· 原值：科目 10000.00 vs 卡片 0.00，差 10000.00\n"
         "· 净值：科目 10000.00 vs 卡片 0.00，差 10000.00\n建议核对未入卡片资产、已处置未销卡、或折旧入账科目。",
         R"({"check":"fixed_asset_tie","hit_count":2,"card_count":0,"book_original":10000.0,"card_original":0.0,"book_accum":0.0,"card_accum":0.0,)"
         R"("book_net":10000.0,"card_net":0.0,"diff_original":10000.0,"diff_accum":0.0,"diff_net":10000.0,"tolerance":1.0,)"
         R"("issues":["原值：科目 10000.00 vs 卡片 0.00，差 10000.00","净值：科目 10000.00 vs 卡片 0.00，差 10000.00"]})"},
        {R"({"check":"fixed_asset_tie"})", "2024-02", "还没有相关数据。2024年2月暂无固定资产卡片与相关科目余额可勾稽",
         R"({"check":"fixed_asset_tie","hit_count":0})"},
    });
    // The difference as computed is above the tolerance, though its two-decimal text is not.
    useCompany("91330100TIEFRACT1");
    // The difference is 1001.004 - 1000 = 1.004, above the default tolerance of 1.00. Rounding
    // before the comparison would turn both issues into a match.
    write([](LedgerFixture &books, CheckRecords &records) {
        books.voucher("2024-03", "购入设备", {dr("1601", "固定资产", "1001.004"), cr("1002", "银行存款", "1001.004")});
        records.asset("设备", 1000, 0);
    });
    expectRows({
        {R"({"check":"fixed_asset_tie"})", "2024-03",
         "2024年3月固定资产科目与卡片不一致 2 项（卡片 1 项，容差 1.00 元）：\n· 原值：科目 1001.00 vs 卡片 1000.00，差 1.00\n"
         "· 净值：科目 1001.00 vs 卡片 1000.00，差 1.00\n建议核对未入卡片资产、已处置未销卡、或折旧入账科目。",
         R"({"check":"fixed_asset_tie","hit_count":2,"card_count":1,"book_original":1001.0,"card_original":1000.0,"book_accum":0.0,"card_accum":0.0,)"
         R"("book_net":1001.0,"card_net":1000.0,"diff_original":1.0,"diff_accum":0.0,"diff_net":1.0,"tolerance":1.0,)"
         R"("issues":["原值：科目 1001.00 vs 卡片 1000.00，差 1.00","净值：科目 1001.00 vs 卡片 1000.00，差 1.00"]})"},
    });
}

TEST_F(AssetChecksTest, DeferredExpenses)
{
    // March amortises 100 of 1200 + 0, shown as 8.3 % in the message and 8.33 in the summary.
    // April has balances but no amortisation, which is the one hit; its ending is 1100 + 50 - 0 =
    // 1150. January precedes the first voucher, so there is nothing to report.
    expectRows({
        {R"({"check":"deferred_amort"})", "2024-03",
         "2024年3月长期待摊摊销进度：期初 1200.00，本期新增 0.00，本期摊销 100.00，期末余额 1100.00。约摊销 8.3%（相对期初+本期新增）。\n"
         "· 长期待摊费用-装修：期初 1200.00，本期摊销 100.00，期末 1100.00",
         R"({"check":"deferred_amort","opening":1200.0,"new_add":0.0,"amortized":100.0,"ending":1100.0,"progress_pct":8.33,"hit_count":0,)"
         R"("hits":[{"class_name":"长期待摊费用-装修","opening":1200.0,"amortized":100.0,"new_add":0.0,"ending":1100.0}]})"},
        {R"({"check":"deferred_amort"})", "2024-04",
         "2024年4月长期待摊摊销进度：期初 1100.00，本期新增 50.00，本期摊销 0.00，期末余额 1150.00。约摊销 0.0%（相对期初+本期新增）。"
         "本期未见摊销发生额，请确认是否漏摊。\n· 长期待摊费用-装修：期初 1100.00，本期摊销 0.00，期末 1100.00\n· 预付待摊费用：期初 0.00，本期摊销 0.00，期末 50.00",
         R"({"check":"deferred_amort","opening":1100.0,"new_add":50.0,"amortized":0.0,"ending":1150.0,"progress_pct":0.0,"hit_count":1,)"
         R"("hits":[{"class_name":"长期待摊费用-装修","opening":1100.0,"amortized":0.0,"new_add":0.0,"ending":1100.0},)"
         R"({"class_name":"预付待摊费用","opening":0.0,"amortized":0.0,"new_add":50.0,"ending":50.0}]})"},
        {R"({"check":"deferred_amort"})", "2024-01", "还没有相关数据。2024年1月暂无长期待摊/待摊费用可看摊销进度",
         R"({"check":"deferred_amort","hit_count":0})"},
    });
}

} // namespace
