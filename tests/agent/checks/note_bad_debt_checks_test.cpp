/*
 * Runs the note_due and bad_debt checks on small books and compares the full answer text and the
 * full summary JSON. Each test writes vouchers or open items for a company, then asks for a month
 * with different arguments. Note_due collects open items and vouchers, with account balances
 * standing in when there are no items, while bad_debt sets the allowance against the receivables
 * and lists the month's provisions and write-offs. Expected texts are put together from shared
 * pieces, so a change of wording in one piece reaches several rows.
 */
#include "check_records.h"

namespace {

class NoteBadDebtChecksTest : public LedgerChecksTest {};

// Follows the last line of an answer that lists something; answers without a hit end without it.
const QString noteTip = "\n提示：开放项无兑付日时仅列科目余额，请对照票面到期日核对。";

// Notes due next month, in two months, this month and three months ago, seen from June.
TEST_F(NoteBadDebtChecksTest, NoteDueWindowAndFocus)
{
    // Measured from June the four notes lie at +1, +2, 0 and -3 months. The blanks around 2024-08
    // are there to show that the month is trimmed before it is compared and printed.
    writeCompany("NOTE-WINDOW", [](LedgerFixture &books, CheckRecords &) {
        books.openItem({.period = "2024-01", .remaining = 5000, .classId = "1121", .className = "应收票据", .counterpart = "甲", .expectPayPeriod = "2024-07"});
        books.openItem({.period = "2024-01", .remaining = 3000, .classId = "1121", .className = "应收票据", .counterpart = "乙", .expectPayPeriod = " 2024-08 "});
        books.openItem({.period = "2024-01", .remaining = 2000, .classId = "2201", .className = "应付票据", .counterpart = "丙", .expectPayPeriod = "2024-06"});
        books.openItem({.period = "2024-01", .remaining = 1000, .classId = "1121", .className = "应收票据", .counterpart = "丁", .expectPayPeriod = "2024-03"});
        // Has no note class and must stay out of each row. If it were taken in, it would be dated
        // by its own month, count as overdue and add 9000 to the totals.
        books.openItem({.period = "2023-01", .remaining = 9000, .counterpart = "预收不算"});
    });
    const QString jia = "· 甲 5000.00 元（2024-07 · 即将到期）";
    const QString yi = "· 乙 3000.00 元（2024-08 · 即将到期）";
    const QString bing = "· 丙 2000.00 元（2024-06 · 本月到期）";
    const QString ding = "· 丁 1000.00 元（2024-03 · 已逾期约3个月）";
    const QString jiaHit = R"({"source":"open_item","name":"甲","class_name":"应收票据","amount":5000.0,"due_period":"2024-07","status":"即将到期"})";
    const QString yiHit = R"({"source":"open_item","name":"乙","class_name":"应收票据","amount":3000.0,"due_period":"2024-08","status":"即将到期"})";
    const QString bingHit = R"({"source":"open_item","name":"丙","class_name":"应付票据","amount":2000.0,"due_period":"2024-06","status":"本月到期"})";
    const QString dingHit = R"({"source":"open_item","name":"丁","class_name":"应收票据","amount":1000.0,"due_period":"2024-03","status":"已逾期约3个月"})";
    // The window only limits how far ahead to look. With one month, 甲 (July) is in and 乙 (August)
    // is out, while 丁 stays although it is three months past: 5000 + 2000 + 1000 = 8000.
    const QString withinOne = "2024年6月票据到期关注 3 项，合计约 8000.00 元：\n" + jia + "\n" + bing + "\n" + ding + noteTip;
    const QString withinOneHits = R"("total":8000.0,"hits":[)" + jiaHit + "," + bingHit + "," + dingHit + "]}";
    // A window of 0 keeps what is due this month or already overdue: 2000 + 1000 = 3000.
    const QString dueOnly = "2024年6月票据到期关注 2 项，合计约 3000.00 元：\n" + bing + "\n" + ding + noteTip;
    const QString dueOnlyHits = R"("total":3000.0,"hits":[)" + bingHit + "," + dingHit + "]}";
    const QString all = "2024年6月票据到期关注 4 项，合计约 11000.00 元：\n" + jia + "\n" + yi + "\n" + bing + "\n" + ding + noteTip;
    const QString allHits = R"("total":11000.0,"hits":[)" + jiaHit + "," + yiHit + "," + bingHit + "," + dingHit + "]}";
    // Each row holds the arguments, the month asked for, the message and the summary. The summary
    // repeats the window actually used, which shows how it was read: "abc" gives the default 1,
    // 1.9 is cut to 1, -3 is raised to 0, the text "2" counts as 2 and 20 is lowered to 12. The
    // focus is trimmed and lowercased, and payable leaves only the note on class 2201.
    expectRows({
        {R"({"check":"note_due"})", "2024-06", withinOne, R"({"check":"note_due","hit_count":3,"focus":"all","within_months":1,)" + withinOneHits},
        {R"({"check":"note_due","within_months":"abc"})", "2024-06", withinOne,
         R"({"check":"note_due","hit_count":3,"focus":"all","within_months":1,)" + withinOneHits},
        {R"({"check":"note_due","within_months":1.9})", "2024-06", withinOne,
         R"({"check":"note_due","hit_count":3,"focus":"all","within_months":1,)" + withinOneHits},
        {R"({"check":"note_due","within_months":0})", "2024-06", dueOnly,
         R"({"check":"note_due","hit_count":2,"focus":"all","within_months":0,)" + dueOnlyHits},
        {R"({"check":"note_due","within_months":-3})", "2024-06", dueOnly,
         R"({"check":"note_due","hit_count":2,"focus":"all","within_months":0,)" + dueOnlyHits},
        {R"({"check":"note_due","within_months":"2"})", "2024-06", all,
         R"({"check":"note_due","hit_count":4,"focus":"all","within_months":2,)" + allHits},
        {R"({"check":"note_due","within_months":20})", "2024-06", all,
         R"({"check":"note_due","hit_count":4,"focus":"all","within_months":12,)" + allHits},
        {R"({"check":"note_due","focus":" PAYABLE "})", "2024-06", "2024年6月票据到期关注 1 项，合计约 2000.00 元：\n" + bing + noteTip,
         R"({"check":"note_due","hit_count":1,"focus":"payable","within_months":1,"total":2000.0,"hits":[)" + bingHit + "]}"},
    });
}

TEST_F(NoteBadDebtChecksTest, NoteItemsBalancesAndVouchers)
{
    // An item without an expected month is dated by its own; a voucher about a draft falling due is
    // listed after the larger item; one naming only notes payable is not a receivable's.
    writeCompany("NOTE-VOUCHERS", [](LedgerFixture &books, CheckRecords &) {
        // Has no counterpart either, so the class name stands in as its name in the answer.
        books.openItem({.period = "2024-05", .remaining = 800, .classId = "1121", .className = "应收票据"});
        books.voucher("2024-06", "商业汇票到期", {dr("1002", "银行存款", "500"), cr("1121", "应收票据", "500")});
        books.voucher("2024-06", "应付票据到期", {dr("2201", "应付票据", "300"), cr("1002", "银行存款", "300")});
        // Its text mentions neither a note nor a due date, so it must be missing from the hits.
        // The two vouchers before it are found by their texts, and each counts once with its
        // amount, not once per side.
        books.voucher("2024-06", "支付货款", {dr("2202", "应付账款", "100"), cr("1002", "银行存款", "100")});
    });
    // No open item: the leaf note balances stand in.
    writeCompany("NOTE-BALANCE", [](LedgerFixture &books, CheckRecords &) {
        // Written in May and asked about in June, so the balance has to carry over. As a balance
        // has no due date, the hit shows the month asked for and a status saying that no due date
        // is recorded.
        books.voucher("2024-05", "收到票据", {dr("112101", "应收票据-甲", "4000"), cr("1122", "应收账款", "4000")});
    });
    const QString item = "· 应收票据 800.00 元（2024-05 · 已逾期约1个月）";
    const QString itemHit = R"({"source":"open_item","name":"应收票据","class_name":"应收票据","amount":800.0,"due_period":"2024-05","status":"已逾期约1个月"})";
    const QString draft = "· 记-1 500.00 元（2024-06 · 本期凭证含到期/兑付摘要 · 商业汇票到期）";
    const QString draftHit = R"({"source":"voucher","name":"记-1","class_name":"凭证","amount":500.0,"due_period":"2024-06","status":"本期凭证含到期/兑付摘要","resume":"商业汇票到期"})";
    const QString payable = "· 记-2 300.00 元（2024-06 · 本期凭证含到期/兑付摘要 · 应付票据到期）";
    const QString payableHit = R"({"source":"voucher","name":"记-2","class_name":"凭证","amount":300.0,"due_period":"2024-06","status":"本期凭证含到期/兑付摘要","resume":"应付票据到期"})";
    // In the first company, 800 + 500 + 300 = 1600, and the receivable focus drops the 300 for
    // 1300. In the second, the payable focus finds nothing; the message then words the window as
    // ±1 month, or as already due when it is 0, and the summary leaves out total and hits.
    expectCompanyRows({
        {"NOTE-VOUCHERS",
         {R"({"check":"note_due"})", "2024-06", "2024年6月票据到期关注 3 项，合计约 1600.00 元：\n" + item + "\n" + draft + "\n" + payable + noteTip,
          R"({"check":"note_due","hit_count":3,"focus":"all","within_months":1,"total":1600.0,"hits":[)" + itemHit + "," + draftHit + "," + payableHit + "]}"}},
        {"NOTE-VOUCHERS",
         {R"({"check":"note_due","focus":"Receivable"})", "2024-06", "2024年6月票据到期关注 2 项，合计约 1300.00 元：\n" + item + "\n" + draft + noteTip,
          R"({"check":"note_due","hit_count":2,"focus":"receivable","within_months":1,"total":1300.0,"hits":[)" + itemHit + "," + draftHit + "]}"}},
        {"NOTE-BALANCE",
         {R"({"check":"note_due"})", "2024-06", "2024年6月票据到期关注 1 项，合计约 4000.00 元：\n· 应收票据-甲 4000.00 元（2024-06 · 有余额（到期日未在开放项登记））" + noteTip,
          R"({"check":"note_due","hit_count":1,"focus":"all","within_months":1,"total":4000.0,"hits":[)"
          R"({"source":"balance","name":"应收票据-甲","class_name":"应收票据-甲","amount":4000.0,"due_period":"2024-06","status":"有余额（到期日未在开放项登记）"}]})"}},
        {"NOTE-BALANCE",
         {R"({"check":"note_due","focus":"payable"})", "2024-06", "2024年6月未发现票据到期/临近到期线索（focus=payable）（关注窗口 ±1 个月）。",
          R"({"check":"note_due","hit_count":0,"focus":"payable","within_months":1})"}},
        {"NOTE-BALANCE",
         {R"({"check":"note_due","focus":"payable","within_months":0})", "2024-06",
          "2024年6月未发现票据到期/临近到期线索（focus=payable）（关注窗口 已到期）。",
          R"({"check":"note_due","hit_count":0,"focus":"payable","within_months":0})"}},
    });
}

const QString badDebtNote = "\n说明：覆盖率阈值仅为粗略提示，实际计提比例以企业会计政策为准。";

TEST_F(NoteBadDebtChecksTest, BadDebtCoverage)
{
    writeCompany("BAD-LOW", [](LedgerFixture &books, CheckRecords &) {
        books.voucher("2024-03", "销售", {dr("1122", "应收账款", "100000.00"), cr("5001", "主营业务收入", "100000.00")});
        // Gives a coverage of 300 / 100000 = 0.30%, which lies between the thresholds 0.2 and 0.5
        // used in the rows below, so the threshold alone decides whether there is an issue.
        books.voucher("2024-03", "计提坏账", {dr("6702", "信用减值损失", "300.00"), cr("1231", "坏账准备", "300.00")});
    });
    // The receivables sit on two children of 1122, which is not added beside them; the ratio is
    // exactly 0.50.
    writeCompany("BAD-EXACT", [](LedgerFixture &books, CheckRecords &) {
        books.voucher("2024-03", "销售甲", {dr("112201", "应收账款-甲", "60000"), cr("5001", "主营业务收入", "60000")});
        books.voucher("2024-03", "销售乙", {dr("112202", "应收账款-乙", "40000"), cr("5001", "主营业务收入", "40000")});
        books.voucher("2024-03", "计提坏账", {dr("6702", "信用减值损失", "500"), cr("1231", "坏账准备", "500")});
    });
    writeCompany("BAD-NONE", [](LedgerFixture &books, CheckRecords &) {
        books.voucher("2024-03", "销售", {dr("1122", "应收账款", "8000"), cr("5001", "主营业务收入", "8000")});
    });
    writeCompany("BAD-WRITEOFF", [](LedgerFixture &books, CheckRecords &) {
        books.voucher("2024-02", "销售", {dr("1122", "应收账款", "10000"), cr("5001", "主营业务收入", "10000")});
        books.voucher("2024-02", "计提坏账", {dr("6702", "信用减值损失", "1000"), cr("1231", "坏账准备", "1000")});
        // The write-off lowers both sides: receivables 10000 - 200 = 9800 and allowance 1000 - 200
        // = 800, so coverage is 800 / 9800 = 8.16%. February's provision is in the balance but not
        // in March's provision figure, so March still gets the issue that none was made. Voucher
        // numbers start again each month, which makes this one 记-1.
        books.voucher("2024-03", " 核销坏账 ", {dr("1231", "坏账准备", "200"), cr("1122", "应收账款", "200")});
    });
    writeCompany("BAD-EMPTY", [](LedgerFixture &books, CheckRecords &) {
        // Moves money only between cash and bank, so there are no receivables and no allowance to
        // compare. The check then answers that there is no data, with a summary of just the id and
        // a zero count.
        books.voucher("2024-03", "提现", {dr("1001", "库存现金", "10"), cr("1002", "银行存款", "10")});
    });
    const QString low = "2024年3月坏账准备核对：应收账款约 100000.00 元，坏账准备约 300.00 元（坏账准备/应收约 0.30%）；本期计提 300.00，转回/核销 0.00。";
    const QString lowLine = "\n· 记-2（2024-03-15）计提 300.00 元";
    const QString lowFigures = R"("ar":100000.0,"allowance":300.0,"ratio_pct":0.3,"provision":300.0,"reverse":0.0,)";
    const QString lowHits = R"("hits":[{"voucher":"记-2","date":"2024-03-15","amount":300.0,"kind":"计提","resume":"计提坏账"}]})";
    // Stops without a full stop because the rows finish it differently: one closes the sentence,
    // the other adds a third issue after a semicolon.
    const QString none = "2024年3月坏账准备核对：应收账款约 8000.00 元，坏账准备约 0.00 元（坏账准备/应收约 0.00%）；本期计提 0.00，转回/核销 0.00。关注：应收账款有余额但坏账准备为 0；本期未见坏账/信用减值计提凭证";
    const QString noneFigures = R"("ar":8000.0,"allowance":0.0,"ratio_pct":0.0,"provision":0.0,"reverse":0.0,)";
    // The hit count is the number of issues, not of listed vouchers: with a threshold of 0.2 it is
    // 0 while one provision is still listed. A text such as "0.2" is read as a number, a word
    // gives 0.5, and a negative threshold loses its sign. The message rounds the threshold to one
    // decimal, 1.24 to 1.2%, while the summary keeps it in full.
    expectCompanyRows({
        {"BAD-LOW",
         {R"({"check":"bad_debt"})", "2024-03", low + "关注：准备覆盖率约 0.30%，低于示意关注线 0.5%。" + lowLine + badDebtNote,
          R"({"check":"bad_debt","hit_count":1,)" + lowFigures + R"("min_ratio_pct":0.5,"issues":["准备覆盖率约 0.30%，低于示意关注线 0.5%"],)" + lowHits}},
        {"BAD-LOW",
         {R"({"check":"bad_debt","min_ratio_pct":"0.2"})", "2024-03", low + "未见明显计提缺口（示意判断）。" + lowLine + badDebtNote,
          R"({"check":"bad_debt","hit_count":0,)" + lowFigures + R"("min_ratio_pct":0.2,"issues":[],)" + lowHits}},
        {"BAD-LOW",
         {R"({"check":"bad_debt","min_ratio_pct":-1.24})", "2024-03", low + "关注：准备覆盖率约 0.30%，低于示意关注线 1.2%。" + lowLine + badDebtNote,
          R"({"check":"bad_debt","hit_count":1,)" + lowFigures + R"("min_ratio_pct":1.24,"issues":["准备覆盖率约 0.30%，低于示意关注线 1.2%"],)" + lowHits}},
        {"BAD-LOW",
         {R"({"check":"bad_debt","min_ratio_pct":"many"})", "2024-03", low + "关注：准备覆盖率约 0.30%，低于示意关注线 0.5%。" + lowLine + badDebtNote,
          R"({"check":"bad_debt","hit_count":1,)" + lowFigures + R"("min_ratio_pct":0.5,"issues":["准备覆盖率约 0.30%，低于示意关注线 0.5%"],)" + lowHits}},
        {"BAD-EXACT",
         {R"({"check":"bad_debt"})", "2024-03",
          "2024年3月坏账准备核对：应收账款约 100000.00 元，坏账准备约 500.00 元（坏账准备/应收约 0.50%）；本期计提 500.00，转回/核销 0.00。未见明显计提缺口（示意判断）。"
          "\n· 记-3（2024-03-15）计提 500.00 元" + badDebtNote,
          R"({"check":"bad_debt","hit_count":0,"ar":100000.0,"allowance":500.0,"ratio_pct":0.5,"provision":500.0,"reverse":0.0,"min_ratio_pct":0.5,"issues":[],)"
          R"("hits":[{"voucher":"记-3","date":"2024-03-15","amount":500.0,"kind":"计提","resume":"计提坏账"}]})"}},
        // Neither an allowance nor a provision: two issues; the zero coverage under the default line
        // is a third.
        {"BAD-NONE",
         {R"({"check":"bad_debt","min_ratio_pct":0})", "2024-03", none + "。" + badDebtNote,
          R"({"check":"bad_debt","hit_count":2,)" + noneFigures + R"("min_ratio_pct":0.0,"issues":["应收账款有余额但坏账准备为 0","本期未见坏账/信用减值计提凭证"],"hits":[]})"}},
        {"BAD-NONE",
         {R"({"check":"bad_debt"})", "2024-03", none + "；准备覆盖率约 0.00%，低于示意关注线 0.5%。" + badDebtNote,
          R"({"check":"bad_debt","hit_count":3,)" + noneFigures
              + R"("min_ratio_pct":0.5,"issues":["应收账款有余额但坏账准备为 0","本期未见坏账/信用减值计提凭证","准备覆盖率约 0.00%，低于示意关注线 0.5%"],"hits":[]})"}},
        {"BAD-WRITEOFF",
         {R"({"check":"bad_debt"})", "2024-03",
          "2024年3月坏账准备核对：应收账款约 9800.00 元，坏账准备约 800.00 元（坏账准备/应收约 8.16%）；本期计提 0.00，转回/核销 200.00。关注：本期未见坏账/信用减值计提凭证。"
          "\n· 记-1（2024-03-15）转回/核销 200.00 元" + badDebtNote,
          R"({"check":"bad_debt","hit_count":1,"ar":9800.0,"allowance":800.0,"ratio_pct":8.16,"provision":0.0,"reverse":200.0,"min_ratio_pct":0.5,)"
          R"("issues":["本期未见坏账/信用减值计提凭证"],"hits":[{"voucher":"记-1","date":"2024-03-15","amount":200.0,"kind":"转回/核销","resume":"核销坏账"}]})"}},
        {"BAD-EMPTY",
         {R"({"check":"bad_debt"})", "2024-03", "还没有相关数据。2024年3月暂无应收账款/坏账准备可核对", R"({"check":"bad_debt","hit_count":0})"}},
    });
}

TEST_F(NoteBadDebtChecksTest, TwelveProvisionsShowEightLinesAndTenHits)
{
    write([](LedgerFixture &books, CheckRecords &) {
        books.voucher("2024-03", "销售", {dr("1122", "应收账款", "1000"), cr("5001", "主营业务收入", "1000")});
        // These become vouchers 2 to 13 of the month, after the sale. Together they provide 120
        // against receivables of 1000, or 12%, so no issue is raised and the hit count stays 0.
        for (int i = 0; i < 12; ++i)
            books.voucher("2024-03", "计提坏账", {dr("6702", "信用减值损失", "10"), cr("1231", "坏账准备", "10")});
    });
    const AgentStepLocalResult result = check(args(R"({"check":"bad_debt"})"));
    EXPECT_EQ(result.message.count("\n· "), 8);
    // Voucher 13 must be among the eight lines, so the list is not simply the first eight written.
    // The line break at the end of the search text is there because the closing note follows the
    // list.
    EXPECT_TRUE(result.message.contains("\n· 记-13（2024-03-15）计提 10.00 元\n")) << result.message.toStdString();
    EXPECT_EQ(result.summary.value("hits").toList().size(), 10u);
    // The sum is taken over the twelve vouchers, not over those left after the lists are cut.
    EXPECT_EQ(result.summary.value("provision"), OrderedJsonValue(120.0));
    EXPECT_EQ(result.summary.value("hit_count"), OrderedJsonValue(0));
}

// Arguments that are numbers but not finite take their defaults.
TEST_F(NoteBadDebtChecksTest, NonFiniteArgumentsTakeTheDefaults)
{
    write([](LedgerFixture &books, CheckRecords &) {
        // Bad_debt needs a receivable here: without one its summary would hold no threshold to
        // look at.
        books.voucher("2024-03", "销售", {dr("1122", "应收账款", "1000"), cr("5001", "主营业务收入", "1000")});
    });
    for (const double odd : {qInf(), -qInf(), qQNaN()}) {
        const OrderedJsonMap notes = check(QJsonObject{{"check", "note_due"}, {"within_months", odd}, {"focus", odd}}).summary;
        // Note_due reports its focus and window even with no hits, so the defaults can be read
        // from an empty answer. Positive infinity must give 1 and not the upper limit of 12.
        EXPECT_EQ(notes.toJsonText(), R"({"check":"note_due","hit_count":0,"focus":"all","within_months":1})") << odd;
        const OrderedJsonMap debts = check(QJsonObject{{"check", "bad_debt"}, {"min_ratio_pct", odd}}).summary;
        EXPECT_EQ(debts.value("min_ratio_pct"), OrderedJsonValue(0.5)) << odd;
    }
}

} // namespace
