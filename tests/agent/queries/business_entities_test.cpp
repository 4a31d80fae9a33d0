/*
 * Checks the answers given for four kinds of bookkeeping records: invoices, bank flows, bank
 * receipts and open items. A test first writes a small set of ledger rows, then hands
 * expectAnsweredCases a table of JSON queries, paired with the sentence and the JSON summary
 * expected for them. The cases of one test share its rows, so a changed or added row can shift
 * counts, sums and orders in several cases at once. Some rows lie outside the asked month, to show
 * that the month limit, or its absence, has an effect.
 */
#include "entity_query_cases.h"

namespace {

// Adds nothing to EntityQueryTest and just gives these tests a suite name of their own. GoogleTest
// builds a new fixture object for each test, so a member changed in one test does not carry over
// to the next.
class BusinessEntitiesTest : public EntityQueryTest {};

// March holds two output invoices and one input invoice (newest date first); February one more.
TEST_F(BusinessEntitiesTest, InvoicesListedCountedAndSummed)
{
    // The tax is stored beside the net amount, so the totals with tax are 1130 for F001, 565 for
    // F002, 2260 for F003 and 339 for F004. The three of March make the 3955.00 that the sum and
    // count cases expect. The listing prints the net amount instead, 1000.00 for F001.
    seed([](LedgerFixture &books) {
        // The one invoice here with a voucher, a usable PDF path and the status 已开票, so it is the
        // row that the has_voucher, has_pdf and issued filters can tell apart from the rest. "
        // ISSUED " must find it too, which takes trimming and ignoring case. It shares its
        // counterpart with F004, and the keyword case without a month relies on that.
        books.invoice({.invoiceDate = "2024-03-05", .amount = 1000, .counterpart = "杭州甲有限公司", .goodsName = "服务费",
                       .taxAmount = 130, .taxRate = 0.06, .issueStatus = "已开票", .voucherId = 1, .pdfPath = "/pdf/F001.pdf",
                       .invoiceNo = "F001"});
        // Input invoices are stored with direction -1; the others leave the field at its default
        // and are listed as 销项. No status is given, so the row comes back with an empty
        // issue_status, which the pending filter has to accept.
        books.invoice({.invoiceDate = "2024-03-10", .direction = -1, .amount = 500, .counterpart = "上海乙有限公司",
                       .taxAmount = 65, .invoiceNo = "F002"});
        // A path of one blank must count as no PDF: the case with has_pdf "no" and counterpart 杭州
        // finds this row. Its status 红冲 is neither issued nor empty and pending still returns it,
        // so pending covers whatever is not 已开票.
        books.invoice({.invoiceDate = "2024-03-20", .amount = 2000, .counterpart = "杭州丙有限公司", .taxAmount = 260,
                       .issueStatus = "红冲", .pdfPath = " ", .invoiceNo = "F003"});
        // Lies outside March and must stay out of the March counts and sums. It appears only in
        // the last case, which has no month and finds F001 and F004 by the keyword 甲.
        books.invoice({.invoiceDate = "2024-02-15", .amount = 300, .counterpart = "杭州甲有限公司", .taxAmount = 39,
                       .invoiceNo = "F004"});
    });
    // A case holds the query arguments, the expected sentence, the expected summary and optionally
    // the month. Without a month the answers are for 2024-03; an empty one searches across months.
    // Sentences are built from the requested fields, which is why asking for invoice_no alone
    // prints null for the counterpart and 0 for the amount. With agg sum or count, limit cuts the
    // rows but not the totals: limit 2 gives two rows beside a hit_count of 3.
    expectAnsweredCases({
        {R"({"entity": "invoices"})",
         "2024年3月发票 3 张：\n· 销项 F003 杭州丙有限公司 金额 2000.00\n· 进项 F002 上海乙有限公司 金额 500.00\n"
         "· 销项 F001 杭州甲有限公司 金额 1000.00",
         R"({"entity":"invoice","hit_count":3,"agg":"none","rows":[)"
         R"({"direction_label":"销项","invoice_no":"F003","counterpart":"杭州丙有限公司","amount":2000.0,"tax_amount":260.0,"has_voucher":false},)"
         R"({"direction_label":"进项","invoice_no":"F002","counterpart":"上海乙有限公司","amount":500.0,"tax_amount":65.0,"has_voucher":false},)"
         R"({"direction_label":"销项","invoice_no":"F001","counterpart":"杭州甲有限公司","amount":1000.0,"tax_amount":130.0,"has_voucher":true}],)"
         R"("no_data":false})"},
        // Direction 2 reaches the register as input (-1).
        {R"({"entity": "invoice", "fields": ["invoice_no", "direction", "direction_label"], "filters": {"direction": 2}})",
         "2024年3月发票 1 张：\n· 进项 F002 null 金额 0",
         R"({"entity":"invoice","hit_count":1,"agg":"none","rows":[{"invoice_no":"F002","direction":-1,"direction_label":"进项"}],"no_data":false})"},
        {R"({"entity": "invoice", "fields": ["invoice_no"], "filters": {"direction": 1}})",
         "2024年3月发票 2 张：\n· null F003 null 金额 0\n· null F001 null 金额 0",
         R"({"entity":"invoice","hit_count":2,"agg":"none","rows":[{"invoice_no":"F003"},{"invoice_no":"F001"}],"no_data":false})"},
        {R"({"entity": "invoice", "agg": "sum", "limit": 2, "fields": "invoice_no"})",
         "2024年3月发票 3 张，价税合计约 3955.00 元（摘要列 2 张）。",
         R"({"entity":"invoice","hit_count":3,"agg":"sum","sum":3955.0,"period_zh":"2024年3月","rows":[{"invoice_no":"F003"},{"invoice_no":"F002"}],"no_data":false})"},
        // Whether the month has invoices ignores the keyword.
        {R"({"entity": "invoice", "agg": "count", "answer_shape": "existence", "limit": 1, "fields": ["invoice_no"], "filters": {"keyword": "无此词"}})",
         "2024年3月已有发票 3 张。",
         R"({"entity":"invoice","hit_count":3,"agg":"count","sum":3955.0,"answer_shape":"existence","period_zh":"2024年3月","rows":[{"invoice_no":"F003"}],"no_data":false})"},
        {R"({"entity": "invoice", "agg": "count", "filters": {"answer_shape": "existence"}})", "2024年5月还没有发票（尚未导入/上传）。",
         R"({"entity":"invoice","hit_count":0,"agg":"count","answer_shape":"existence","period_zh":"2024年5月","rows":[],"no_data":true})",
         "2024-05"},
        {R"({"entity": "invoice", "fields": ["invoice_no", "issue_status"], "filters": {"issue_status": "pending"}})",
         "2024年3月发票 2 张：\n· null F003 null 金额 0\n· null F002 null 金额 0",
         R"({"entity":"invoice","hit_count":2,"agg":"none","rows":[{"invoice_no":"F003","issue_status":"红冲"},{"invoice_no":"F002","issue_status":""}],"no_data":false})"},
        {R"({"entity": "invoice", "fields": ["invoice_no"], "filters": {"issue_status": "红冲"}})", "2024年3月发票 1 张：\n· null F003 null 金额 0",
         R"({"entity":"invoice","hit_count":1,"agg":"none","rows":[{"invoice_no":"F003"}],"no_data":false})"},
        {R"({"entity": "invoice", "fields": ["invoice_no", "has_pdf", "goods_name", "tax_rate", "period"], "filters": {"issue_status": " ISSUED "}})",
         "2024年3月发票 1 张：\n· null F001 null 金额 0",
         R"({"entity":"invoice","hit_count":1,"agg":"none","rows":[{"invoice_no":"F001","has_pdf":true,"goods_name":"服务费","tax_rate":0.06,"period":"2024-03"}],"no_data":false})"},
        {R"({"entity": "invoice", "fields": ["invoice_no"], "filters": {"has_pdf": "no", "counterpart": "杭州"}})",
         "2024年3月发票 1 张：\n· null F003 null 金额 0",
         R"({"entity":"invoice","hit_count":1,"agg":"none","rows":[{"invoice_no":"F003"}],"no_data":false})"},
        // Bounds are inclusive and apply to the amount with tax.
        {R"({"entity": "invoice", "fields": ["invoice_no"], "filters": {"amount_min": "565", "amount_max": 1130, "has_voucher": false}})",
         "2024年3月发票 1 张：\n· null F002 null 金额 0",
         R"({"entity":"invoice","hit_count":1,"agg":"none","rows":[{"invoice_no":"F002"}],"no_data":false})"},
        {R"({"entity": "invoice", "filters": {"keyword": "丁"}})", "还没有相关数据。2024年3月还没有符合条件的发票。",
         R"({"entity":"invoice","hit_count":0,"agg":"none","period_zh":"2024年3月","keyword":"丁","rows":[],"no_data":true})"},
        {R"({"entity": "invoice", "fields": ["invoice_no"], "filters": {"keyword": "甲"}})",
         "发票 2 张：\n· null F001 null 金额 0\n· null F004 null 金额 0",
         R"({"entity":"invoice","hit_count":2,"agg":"none","rows":[{"invoice_no":"F001"},{"invoice_no":"F004"}],"no_data":false})", ""},
    });
}

// Eight flows in March (newest first), one in February that mentions the rent.
TEST_F(BusinessEntitiesTest, BankFlowsWithRawCountAndPrivateTransfers)
{
    // insertRows hands over the database itself, which the UPDATE below needs besides the
    // LedgerFixture. The tax id is copied into the lambda as id, so the body does not reach for
    // the test object's member.
    insertRows([id = taxId](SqliteDatabase &db) {
        LedgerFixture books(db, id);
        // Direction 1 is money in; 2, which the flows without a direction get, is money out.
        // Incoming are 5000, 200.5 and 11300. The five outgoing ones make 1000 + 60 + 8000 + 500 +
        // 3500 = 13060, and all eight together 29560.5.
        books.flow({.tradeDate = "2024-03-02", .direction = 1, .amount = 5000, .counterpart = "王五", .resume = "投资款"});
        // The id of the new row is kept for the UPDATE that follows. The amount equals the
        // amount_min of one case, and the 5000 above equals its amount_max; both rows are
        // expected, so the two bounds are inclusive.
        const qint64 service = books.flow({.tradeDate = "2024-03-05", .amount = 1000, .counterpart = "上海乙有限公司", .resume = "服务费"});
        // Account number and match type are set by a separate UPDATE after the insert. The filters
        // 6222 and serv are shorter than the stored 6222001 and service, so both must match on
        // part of the text.
        db.execute("UPDATE local_bank_flows SET account_no = '6222001', match_type = 'service' WHERE id = ?", {service});
        books.flow({.tradeDate = "2024-03-08", .amount = 60, .counterpart = "国家税务总局杭州市税务局", .resume = "印花税"});
        // The half yuan survives into the total of 29560.5, so a sum cut to whole numbers would
        // fail.
        books.flow({.tradeDate = "2024-03-10", .direction = 1, .amount = 200.5, .counterpart = "中国工商银行", .resume = "利息"});
        // The one row that passes need_accrue true together with has_voucher "0". Filter values
        // come as JSON booleans, numbers or strings, and the cases mix these forms to show that
        // they are read alike.
        books.flow({.tradeDate = "2024-03-15", .amount = 8000, .counterpart = "李四", .resume = "工资", .needAccrue = true});
        books.flow({.tradeDate = "2024-03-20", .amount = 500, .counterpart = "杭州某某有限公司", .resume = "办公费"});
        // The flow with a voucher, hence has_voucher true in the first listing. It is also the
        // only one in March holding 货款, so direction 1 with that keyword gives hit_count 1 beside
        // raw_count 3, the number of incoming flows before the keyword is applied.
        books.flow({.tradeDate = "2024-03-25", .direction = 1, .amount = 11300, .counterpart = "杭州甲有限公司", .resume = "货款",
                    .voucherId = 1, .balance = 20000});
        books.flow({.tradeDate = "2024-03-28", .amount = 3500, .counterpart = "张三丰", .resume = "还款"});
        // 房租 occurs only in this row. Asking March for it gives no hit, yet raw_count 8 lets the
        // answer say that flows exist and none matches. The same question for May has raw_count 0
        // and gets the plain no-data sentence.
        books.flow({.tradeDate = "2024-02-20", .amount = 100, .counterpart = "赵六", .resume = "房租"});
    });
    // hit_count is taken after the keyword and raw_count before it, but raw_count already respects
    // the direction, as the 5 for outgoing flows shows. A plain listing counts the rows it lists,
    // so limit 2 yields hit_count 2 out of eight, while sum and count cover the matches beyond the
    // limit. An existence question drops the keyword: with 房租 it still reports 8.
    expectAnsweredCases({
        {R"({"entity": "bank_flows", "limit": 2})",
         "2024年3月银行流水 2 笔：\n· 2024-03-28 支出 3500.00 元 张三丰 还款\n· 2024-03-25 收入 11300.00 元 杭州甲有限公司 货款",
         R"({"entity":"bank_flow","hit_count":2,"agg":"none","period_zh":"2024年3月","rows":[)"
         R"({"trade_date":"2024-03-28","direction_label":"支出","amount":3500.0,"counterpart":"张三丰","resume":"还款","has_voucher":false},)"
         R"({"trade_date":"2024-03-25","direction_label":"收入","amount":11300.0,"counterpart":"杭州甲有限公司","resume":"货款","has_voucher":true}],)"
         R"("no_data":false})"},
        {R"({"entity": "bank_flow", "filters": {"keyword": "房租"}})", "2024年3月有 8 笔银行流水，但没有匹配「房租」的记录。",
         R"({"entity":"bank_flow","hit_count":0,"agg":"none","period_zh":"2024年3月","keyword":"房租","raw_count":8,"rows":[],"no_data":true})"},
        // A three-character personal name, a pay keyword and a two-character name; companies, the bank and the tax office drop.
        {R"({"entity": "bank_flow", "fields": ["counterpart"], "filters": {"private_like": "yes"}})",
         "2024年3月银行流水 3 笔：\n· null null 0 元 张三丰 null\n· null null 0 元 李四 null\n· null null 0 元 王五 null",
         R"({"entity":"bank_flow","hit_count":3,"agg":"none","period_zh":"2024年3月","rows":[{"counterpart":"张三丰"},{"counterpart":"李四"},{"counterpart":"王五"}],"no_data":false})"},
        {R"({"entity": "bank_flow", "agg": "sum", "limit": 2, "fields": ["amount"], "filters": {"direction": 2}})",
         "2024年3月银行流水支出 5 笔，金额合计约 13060.00 元（摘要列 2 笔）。",
         R"({"entity":"bank_flow","hit_count":5,"agg":"sum","sum":13060.0,"period_zh":"2024年3月","raw_count":5,"rows":[{"amount":3500.0},{"amount":500.0}],"no_data":false})"},
        {R"({"entity": "bank_flow", "agg": "count", "fields": ["amount"], "filters": {"direction": "1", "keyword": "货款"}})",
         "2024年3月银行流水收入 1 笔，金额合计约 11300.00 元。",
         R"({"entity":"bank_flow","hit_count":1,"agg":"count","sum":11300.0,"period_zh":"2024年3月","keyword":"货款","raw_count":3,"rows":[{"amount":11300.0}],"no_data":false})"},
        {R"({"entity": "bank_flow", "agg": "count", "answer_shape": "existence", "limit": 1, "fields": ["trade_date"], "filters": {"keyword": "房租"}})",
         "2024年3月已有银行流水 8 笔。",
         R"({"entity":"bank_flow","hit_count":8,"agg":"count","sum":29560.5,"answer_shape":"existence","period_zh":"2024年3月","raw_count":8,"rows":[{"trade_date":"2024-03-28"}],"no_data":false})"},
        {R"({"entity": "bank_flow", "fields": ["account_no", "match_type", "balance", "direction"], "filters": {"account_no": "6222", "match_type": "serv"}})",
         "2024年3月银行流水 1 笔：\n· null null 0 元 null null",
         R"({"entity":"bank_flow","hit_count":1,"agg":"none","period_zh":"2024年3月","rows":[{"account_no":"6222001","match_type":"service","balance":0.0,"direction":2}],"no_data":false})"},
        {R"({"entity": "bank_flow", "fields": ["counterpart", "need_accrue"], "filters": {"need_accrue": true, "has_voucher": "0"}})",
         "2024年3月银行流水 1 笔：\n· null null 0 元 李四 null",
         R"({"entity":"bank_flow","hit_count":1,"agg":"none","period_zh":"2024年3月","rows":[{"counterpart":"李四","need_accrue":true}],"no_data":false})"},
        {R"({"entity": "bank_flow", "fields": ["amount"], "filters": {"amount_min": 1000, "amount_max": "5000"}})",
         "2024年3月银行流水 3 笔：\n· null null 3500.00 元 null null\n· null null 1000.00 元 null null\n· null null 5000.00 元 null null",
         R"({"entity":"bank_flow","hit_count":3,"agg":"none","period_zh":"2024年3月","rows":[{"amount":3500.0},{"amount":1000.0},{"amount":5000.0}],"no_data":false})"},
        {R"({"entity": "bank_flow", "filters": {"keyword": "房租"}})", "还没有相关数据。2024年5月还没有符合条件的银行流水。",
         R"({"entity":"bank_flow","hit_count":0,"agg":"none","period_zh":"2024年5月","keyword":"房租","raw_count":0,"rows":[],"no_data":true})",
         "2024-05"},
        {R"({"entity": "bank_flow", "answer_shape": "existence"})", "2024年5月还没有银行流水（尚未导入/上传）。",
         R"({"entity":"bank_flow","hit_count":0,"agg":"none","answer_shape":"existence","period_zh":"2024年5月","raw_count":0,"rows":[],"no_data":true})",
         "2024-05"},
    });
}

// Three receipts of March (the latest archived first), one of February.
TEST_F(BusinessEntitiesTest, BankReceiptsListedInCopiesAndCountedInPayments)
{
    insertRows([id = taxId](SqliteDatabase &db) {
        // Captures db and id by reference, which holds because it is called only inside this
        // block, while both are alive.
        const auto receipt = [&](const char *period, int direction, double amount, const char *resume, const char *path,
                                 const char *name, QVariant voucherId, const char *at) {
            // The March receipts all get the trade date 2024-03-05, so that date cannot produce
            // the expected order. The archive times rise from row to row instead, and the latest
            // is listed first.
            const QString tradeDate = QString::fromUtf8(period) + QStringLiteral("-05");
            // Building the number from the archive time makes it differ for each receipt. The
            // newest becomes R-2024-03-07T09:00:00.000, which the sum case expects in its single
            // row.
            const QString receiptNo = QStringLiteral("R-") + QString::fromUtf8(at);
            db.insert("local_bank_receipts", {{"tax_id", id}, {"period", period}, {"trade_date", tradeDate},
                                              {"direction", direction}, {"amount", amount}, {"counterpart", "杭州甲有限公司"},
                                              {"resume", resume}, {"receipt_no", receiptNo}, {"file_path", path},
                                              {"file_name", name}, {"voucher_id", voucherId}, {"created_at", at}});
        };
        receipt("2024-03", 1, 11300, "货款回单", "/r/1.pdf", "回单1.pdf", 1, "2024-03-05T09:00:00.000");
        // Combines an empty path, a name of blanks and a null voucher. The listing shows 未命名回单 and
        // reports the file as absent, while file_name comes back with its two blanks untouched.
        // Direction 3 is labelled 往来, where 2 gives 支出.
        receipt("2024-03", 3, 500, "办公费", "", "  ", QVariant(), "2024-03-06T09:00:00.000");
        // The third decimal puts rounding to the test: 11300 + 500 + 60.004 is 11860.004 and is
        // reported as 11860.0, and the row itself shows 60.0.
        receipt("2024-03", 2, 60.004, "印花税", "/r/3.pdf", "税单.pdf", QVariant(), "2024-03-07T09:00:00.000");
        // Returned only by the case without a month, where direction 2 and no voucher select this
        // receipt and the 印花税 one.
        receipt("2024-02", 2, 100, "房租", "/r/4.pdf", "房租.pdf", QVariant(), "2024-02-07T09:00:00.000");
    });
    // Unlike with invoices and bank flows, the keyword still narrows an existence question here:
    // 货款 counts one receipt of the three. A listing speaks of 份, while sum, count and existence
    // answers speak of 笔.
    expectAnsweredCases({
        {R"({"entity": "bank_receipts"})",
         "2024年3月银行回单 3 份：\n· 2024-03 税单.pdf\n· 2024-03 未命名回单（无文件）\n· 2024-03 回单1.pdf〔已入账〕",
         R"({"entity":"bank_receipt","hit_count":3,"agg":"none","rows":[)"
         R"({"period":"2024-03","display_name":"税单.pdf","resume":"印花税","has_file":true,"has_voucher":false},)"
         R"({"period":"2024-03","display_name":"未命名回单","resume":"办公费","has_file":false,"has_voucher":false},)"
         R"({"period":"2024-03","display_name":"回单1.pdf","resume":"货款回单","has_file":true,"has_voucher":true}],)"
         R"("no_data":false})"},
        // Sums use the stored amounts; the rows carry them rounded.
        {R"({"entity": "bank_receipt", "agg": "sum", "fields": ["amount", "receipt_no"], "limit": 1})",
         "2024年3月银行回单 3 笔，金额合计约 11860.00 元（摘要列 1 笔）。",
         R"({"entity":"bank_receipt","hit_count":3,"agg":"sum","sum":11860.0,"period_zh":"2024年3月","rows":[{"amount":60.0,"receipt_no":"R-2024-03-07T09:00:00.000"}],"no_data":false})"},
        {R"({"entity": "bank_receipt", "agg": "count", "answer_shape": "existence", "fields": ["display_name"], "filters": {"keyword": "货款"}})",
         "2024年3月已有银行回单 1 笔。",
         R"({"entity":"bank_receipt","hit_count":1,"agg":"count","sum":11300.0,"answer_shape":"existence","period_zh":"2024年3月","rows":[{"display_name":"回单1.pdf"}],"no_data":false})"},
        {R"({"entity": "bank_receipt", "fields": ["direction", "direction_label", "file_name", "trade_date"], "filters": {"direction": 3, "has_file": false}})",
         "2024年3月银行回单 1 份：\n· null null（无文件）",
         R"({"entity":"bank_receipt","hit_count":1,"agg":"none","rows":[{"direction":3,"direction_label":"往来","file_name":"  ","trade_date":"2024-03-05"}],"no_data":false})"},
        {R"({"entity": "bank_receipt", "fields": ["direction_label", "counterpart"], "filters": {"direction": 2, "has_voucher": "false"}})",
         "银行回单 2 份：\n· null null（无文件）\n· null null（无文件）",
         R"({"entity":"bank_receipt","hit_count":2,"agg":"none","rows":[{"direction_label":"支出","counterpart":"杭州甲有限公司"},{"direction_label":"支出","counterpart":"杭州甲有限公司"}],"no_data":false})",
         ""},
        {R"({"entity": "bank_receipt", "filters": {"keyword": "工资"}})", "还没有相关数据。2024年3月还没有符合条件的银行回单。",
         R"({"entity":"bank_receipt","hit_count":0,"agg":"none","period_zh":"2024年3月","keyword":"工资","rows":[],"no_data":true})"},
        {R"({"entity": "bank_receipt", "answer_shape": "existence", "filters": {"keyword": "工资"}})", "2024年3月还没有银行回单（尚未导入/上传）。",
         R"({"entity":"bank_receipt","hit_count":0,"agg":"none","answer_shape":"existence","period_zh":"2024年3月","keyword":"工资","rows":[],"no_data":true})"},
    });
}

// Seen from June: a June accrual due in April (overdue), a January item due in June, and a written-off
// June item; a May item due in July is of neither month.
TEST_F(BusinessEntitiesTest, OpenItemsWithTheirAgeAndOverdueMark)
{
    seed([](LedgerFixture &books) {
        // Seen from June its age is 6 - 1 = 5 months, which just meets age_months_min 5, and
        // remaining_min "250.5" equals its amount, so both limits are inclusive. Being due in the
        // asked month itself does not make it overdue; the payment month has to lie before it.
        books.openItem({.period = "2024-01", .remaining = 250.5, .classId = "2221", .className = "应交税费", .counterpart = "国家税务总局",
                        .itemType = "vat", .status = 1, .expectPayPeriod = "2024-06"});
        // Overdue is true although the age is 0, because the age counts from the item's own period
        // and the overdue mark from the payment month. No text seeded here contains 工资: the
        // keyword finds the row through 实发工资, the label given to payroll_net.
        books.openItem({.period = "2024-06", .remaining = 100, .classId = "2211", .className = "应付职工薪酬", .counterpart = "全体员工",
                        .itemType = "payroll_net",
                        .expectPayPeriod = "2024-04"});
        // Listings leave out written-off items by default, so status 2 alone gives no data.
        // only_open false has to be sent as well before this row appears, with a total of 0.00.
        books.openItem({.period = "2024-06", .remaining = 0, .classId = "2221", .className = "应交税费", .itemType = "iit", .status = 2});
        // Still open with 80 remaining, so if it were wrongly taken in, the June total would be
        // 430.50 instead of 350.50.
        books.openItem({.period = "2024-05", .remaining = 80, .itemType = "iit", .expectPayPeriod = "2024-07"});
    });
    // Goes with the cases as the asked month, since age and overdue are judged against that month
    // and not against today's date; otherwise the expected values would change with time.
    const QString june = QStringLiteral("2024-06");
    // With agg count, limit 1 still reports 2 items and 350.50, unlike the plain listing with the
    // same limit. An empty counterpart filter is ignored, as the 工资 case shows. September is
    // neither the period nor the payment month of a seeded item, so its existence answer is
    // negative.
    expectAnsweredCases({
        {R"({"entity": "open_items"})",
         "2024年6月开放项 2 笔，剩余合计约 350.50 元：\n· 实发工资 全体员工 剩余 100.00 元（待核销·逾期）\n"
         "· 增值税 国家税务总局 剩余 250.50 元（部分核销）",
         R"({"entity":"open_item","hit_count":2,"agg":"none","sum":350.5,"rows":[)"
         R"({"type_label":"实发工资","counterpart":"全体员工","remaining":100.0,"period":"2024-06","status_label":"待核销","overdue":true,"age_months":0},)"
         R"({"type_label":"增值税","counterpart":"国家税务总局","remaining":250.5,"period":"2024-01","status_label":"部分核销","overdue":false,"age_months":5}],)"
         R"("no_data":false})",
         june},
        // The listing's total is that of the listed rows only.
        {R"({"entity": "open_item", "limit": 1, "fields": ["item_type", "class_id", "expect_pay_period", "status", "amount"]})",
         "2024年6月开放项 1 笔，剩余合计约 100.00 元：\n· null null 剩余 0 元（null）",
         R"({"entity":"open_item","hit_count":1,"agg":"none","sum":100.0,"rows":[{"item_type":"payroll_net","class_id":"2211","expect_pay_period":"2024-04","status":0,"amount":100.0}],"no_data":false})",
         june},
        {R"({"entity": "open_item", "filters": {"status": 2}})", "还没有相关数据。2024年6月还没有符合条件的开放项。",
         R"({"entity":"open_item","hit_count":0,"agg":"none","period_zh":"2024年6月","rows":[],"no_data":true})", june},
        {R"({"entity": "open_item", "fields": ["type_label", "class_name", "status_label"], "filters": {"status": "2", "only_open": false}})",
         "2024年6月开放项 1 笔，剩余合计约 0.00 元：\n· 个人所得税 应交税费 剩余 0 元（已核销）",
         R"({"entity":"open_item","hit_count":1,"agg":"none","sum":0.0,"rows":[{"type_label":"个人所得税","class_name":"应交税费","status_label":"已核销"}],"no_data":false})",
         june},
        {R"({"entity": "open_item", "fields": ["type_label"], "filters": {"overdue": true}})",
         "2024年6月开放项 1 笔，剩余合计约 100.00 元：\n· 实发工资 null 剩余 0 元（null）",
         R"({"entity":"open_item","hit_count":1,"agg":"none","sum":100.0,"rows":[{"type_label":"实发工资"}],"no_data":false})", june},
        {R"({"entity": "open_item", "fields": ["type_label"], "filters": {"age_months_min": 5, "remaining_min": "250.5"}})",
         "2024年6月开放项 1 笔，剩余合计约 250.50 元：\n· 增值税 null 剩余 0 元（null）",
         R"({"entity":"open_item","hit_count":1,"agg":"none","sum":250.5,"rows":[{"type_label":"增值税"}],"no_data":false})", june},
        {R"({"entity": "open_item", "fields": ["resume"], "filters": {"keyword": "工资", "counterpart": ""}})",
         "2024年6月开放项 1 笔，剩余合计约 100.00 元：\n· null null 剩余 0 元（null）",
         R"({"entity":"open_item","hit_count":1,"agg":"none","sum":100.0,"rows":[{"resume":""}],"no_data":false})", june},
        {R"({"entity": "open_item", "fields": ["counterpart"], "filters": {"item_type": "vat", "counterpart": "税务"}})",
         "2024年6月开放项 1 笔，剩余合计约 250.50 元：\n· null 国家税务总局 剩余 0 元（null）",
         R"({"entity":"open_item","hit_count":1,"agg":"none","sum":250.5,"rows":[{"counterpart":"国家税务总局"}],"no_data":false})", june},
        {R"({"entity": "open_item", "agg": "count", "limit": 1, "fields": ["age_months"]})",
         "2024年6月开放项 2 笔，剩余合计约 350.50 元（摘要列 1 笔）。",
         R"({"entity":"open_item","hit_count":2,"agg":"count","sum":350.5,"period_zh":"2024年6月","rows":[{"age_months":0}],"no_data":false})",
         june},
        {R"({"entity": "open_item", "agg": "count", "answer_shape": "existence"})", "2024年9月还没有开放项（尚未导入/上传）。",
         R"({"entity":"open_item","hit_count":0,"agg":"count","answer_shape":"existence","period_zh":"2024年9月","rows":[],"no_data":true})",
         "2024-09"},
    });
}

} // namespace
