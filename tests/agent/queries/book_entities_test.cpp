/*
 * Checks the text and JSON given for questions about ledgers, the chart of subjects, balances and
 * statement lines. The tests start from the same few vouchers, so their figures agree: February
 * leaves 200 in the bank, March adds 11300 and takes out 500, and 11000 remains. A subject can be
 * named by code, by keyword or not at all, and the query kinds resolve that differently. Some
 * tests add rows on top of the shared books, and in the opening balance test the order matters,
 * because the added rows change which source answers.
 */
#include "entity_query_cases.h"

namespace {

// Each test calls seedBooks itself before its first query.
class BookEntitiesTest : public EntityQueryTest {
protected:
    // A chart of bank (1002 with two levels below), revenue and output VAT; March books a sale into
    // the basic account and an expense (6602, not in the chart) paid from it; February one receipt.
    void seedBooks()
    {
        seed([](LedgerFixture &books) {
            // Names are given as the path from the top, which the dictionary shows joined by
            // hyphens. The level is passed separately and has to agree with the length of that
            // path.
            books.subject("1002", 1, {"银行存款"});
            books.subject("1002001", 2, {"银行存款", "工商银行"});
            books.subject("1002001001", 3, {"银行存款", "工商银行", "基本户"});
            books.subject("2221", 1, {"应交税费"});
            books.subject("2221001", 2, {"应交税费", "应交增值税"});
            // The last argument comes back as class_type 4 in the dictionary test.
            books.subject("5001", 1, {"主营业务收入"}, 4);
            // Posted to the lowest level only; 1002001 and 1002 get their amounts from it. This
            // voucher gives March its opening of 200 and lifts the revenue of the year to 10200.
            books.voucher("2024-02", "二月回款", {dr("1002001001", "基本户", "200"), cr("5001", "主营业务收入", "200")});
            // The bank receives revenue and tax together: 10000 + 1300 = 11300.
            books.voucher("2024-03", "收货款", {dr("1002001001", "基本户", "11300"), cr("5001", "主营业务收入", "10000"),
                                               cr("2221001", "应交增值税", "1300")});
            // With no chart entry, 6602 can be found only through this voucher line. The bank is
            // left with 200 + 11300 − 500 = 11000.
            books.voucher("2024-03", "付办公费", {dr("6602", "管理费用", "500"), cr("1002001001", "基本户", "500")});
        });
    }
};

// Month totals of March: level 1 and 2 codes that moved, each once; a keyword that a chart subject
// holds resolves to its shortest code and lists every child whatever its level; one that no chart
// subject holds filters the rows by name.
TEST_F(BookEntitiesTest, GeneralLedgerMonthTotals)
{
    seedBooks();
    // The entity name is trimmed and matched without regard to case. Debit and credit cover March
    // only, while the balance includes February: 200 + 11300 − 500 = 11000. A keyword found in the
    // chart overrides level_max, so 2221001 is listed at level 2 although the filter allows 1. A
    // subject that was posted to shows the name from its voucher line, and the parent 1002001
    // shows its chart path.
    expectCases({
        {R"({"entity": " GL ", "limit": 3})",
         "2024年3月总账本期合计 3 条：\n"
         "· 1002 银行存款 借 11300.00 / 贷 500.00 → 借 11000.00\n"
         "· 1002001 银行存款-工商银行 借 11300.00 / 贷 500.00 → 借 11000.00\n"
         "· 2221 应交税费 借 0.00 / 贷 1300.00 → 贷 1300.00",
         {}},
        {R"({"entity": "general_ledger", "filters": {"keyword": "工商"}})",
         "2024年3月总账本期合计 2 条：\n"
         "· 1002001 银行存款-工商银行 借 11300.00 / 贷 500.00 → 借 11000.00\n"
         "· 1002001001 基本户 借 11300.00 / 贷 500.00 → 借 11000.00",
         R"({"entity":"general_ledger","hit_count":2,"agg":"none","rows":[)"
         R"({"class_id":"1002001","class_name":"银行存款-工商银行","debit":11300.0,"credit":500.0,"balance_label":"借 11000.00"},)"
         R"({"class_id":"1002001001","class_name":"基本户","debit":11300.0,"credit":500.0,"balance_label":"借 11000.00"}],)"
         R"("no_data":false})"},
        {R"({"entity": "gl", "fields": ["class_id", "level", "period", "balance"], "filters": {"class_name": "管理"}})",
         "2024年3月总账本期合计 1 条：\n· 6602 null 借 0 / 贷 0 → null",
         R"({"entity":"general_ledger","hit_count":1,"agg":"none","rows":[)"
         R"({"class_id":"6602","level":1,"period":"2024-03","balance":500.0}],"no_data":false})"},
        {R"({"entity": "gl", "filters": {"level_max": 1, "keyword": "增值税"}})",
         "2024年3月总账本期合计 1 条：\n· 2221001 应交增值税 借 0.00 / 贷 1300.00 → 贷 1300.00", {}},
        {R"({"entity": "gl", "filters": {"class_id": "1002001001"}})",
         "2024年3月总账本期合计 1 条：\n· 1002001001 基本户 借 11300.00 / 贷 500.00 → 借 11000.00", {}},
        {R"({"entity": "gl", "filters": {"keyword": "差旅"}})", "还没有相关数据。2024年3月还没有匹配的总账本期合计。",
         R"({"entity":"general_ledger","hit_count":0,"agg":"none","rows":[],"no_data":true})"},
    });
}

// A detail ledger belongs to one subject, so a query that names none, or whose keyword is found
// nowhere, gets a request to name one instead of an empty answer.
TEST_F(BookEntitiesTest, DetailLedgerOfOneSubject)
{
    seedBooks();
    // The opening counts as a row: two entries make three rows, and limit 1 leaves the opening
    // alone. The balance runs from row to row: 200 + 11300 = 11500, then 11500 − 500 = 11000. The
    // fields may also come as one string, here split at Chinese punctuation.
    expectCases({
        {R"({"entity": "detail_ledger"})", "请说明要查的科目，例如「银行存款明细账」「1002 明细账」", "{}"},
        {R"({"entity": "detail_ledger", "filters": {"keyword": "不存在"}})", "请说明要查的科目，例如「银行存款明细账」「1002 明细账」", {}},
        {R"({"entity": "subsidiary_ledger", "filters": {"class_id": "1002001001"}})",
         "2024年3月「银行存款-工商银行-基本户」明细账 3 行：\n"
         "·   期初余额 借 200.00 / 贷 0.00 → 借 200.00\n"
         "· 2024-03-15 记-1 收货款 借 11300.00 / 贷 0.00 → 借 11500.00\n"
         "· 2024-03-15 记-2 付办公费 借 0.00 / 贷 500.00 → 借 11000.00",
         R"({"entity":"detail_ledger","hit_count":3,"agg":"none","rows":[)"
         R"({"date_record":"","voucher_no":"","resume":"期初余额","debit":200.0,"credit":0.0,"balance_label":"借 200.00"},)"
         R"({"date_record":"2024-03-15","voucher_no":"记-1","resume":"收货款","debit":11300.0,"credit":0.0,"balance_label":"借 11500.00"},)"
         R"({"date_record":"2024-03-15","voucher_no":"记-2","resume":"付办公费","debit":0.0,"credit":500.0,"balance_label":"借 11000.00"}],)"
         R"("no_data":false})"},
        // 6602 is only in use, not in the chart: found there, titled by its booked name.
        {R"({"entity": "detail_ledger", "fields": "kind，resume、balance_label", "filters": {"keyword": "管理费用"}})",
         "2024年3月「管理费用」明细账 2 行：\n· 期初 平\n· null null 付办公费 借 0 / 贷 0 → 借 500.00",
         R"({"entity":"detail_ledger","hit_count":2,"agg":"none","rows":[)"
         R"({"kind":"期初","resume":"期初余额","balance_label":"平"},{"kind":"分录","resume":"付办公费","balance_label":"借 500.00"}],)"
         R"("no_data":false})"},
        {R"({"entity": "detail_ledger", "filters": {"class_id": "1002001001"}, "limit": 1})",
         "2024年3月「银行存款-工商银行-基本户」明细账 1 行：\n·   期初余额 借 200.00 / 贷 0.00 → 借 200.00", {}},
    });
    // 1122 is neither in the chart nor booked, yet a code is taken as given, so the answer is that
    // nothing is there, not a request for a subject. With a null query month the sentence names no
    // month.
    expectCases({{R"({"entity": "detail_ledger", "filters": {"class_id": "1122"}})",
                  "还没有相关数据。科目 1122 还没有明细账发生额。", {}, QString()}});
}

TEST_F(BookEntitiesTest, SubjectDictionary)
{
    seedBooks();
    // The keyword is compared with the whole path, so 1002001001 is found through its parent's
    // name. Filters combine, and a number may be given as a string: prefix 2 with level_max "1"
    // keeps 2221 and drops 2221001.
    expectCases({
        {R"({"entity": "subject", "filters": {"keyword": "工商"}})",
         "科目字典 2 条：\n· 1002001 银行存款-工商银行\n· 1002001001 银行存款-工商银行-基本户",
         R"({"entity":"subject_dict","hit_count":2,"agg":"none","rows":[)"
         R"({"class_id":"1002001","display_name":"银行存款-工商银行","class_level":2},)"
         R"({"class_id":"1002001001","display_name":"银行存款-工商银行-基本户","class_level":3}],"no_data":false})"},
        {R"({"entity": "subject_dict", "fields": ["class_id", "class_type"], "filters": {"class_id_prefix": "5"}})",
         "科目字典 1 条：\n· 5001 null",
         R"({"entity":"subject_dict","hit_count":1,"agg":"none","rows":[{"class_id":"5001","class_type":4}],"no_data":false})"},
        {R"({"entity": "subject_dict", "filters": {"level_max": "1", "class_id_prefix": "2"}})", "科目字典 1 条：\n· 2221 应交税费", {}},
        {R"({"entity": "subject_dict", "filters": {"source": " BASE "}})", "还没有相关数据。本地还没有匹配的科目字典。", {}},
    });
}

// Rows pass by code, prefix, name and level; non_zero_only (on unless false) drops rows without any
// amount; a named subject without rows says so instead of the empty answer.
TEST_F(BookEntitiesTest, SubjectBalanceTable)
{
    seedBooks();
    // Equal debit and credit in February leave 1221 with a March row whose amounts are zero. The
    // default filter drops that row, and non_zero_only "no" brings it back.
    seed([](LedgerFixture &books) { books.voucher("2024-02", "冲平", {dr("1221", "其他应收款", "50"), cr("1221", "其他应收款", "50")}); });
    // A code stands for itself and the subjects below it: 1002 also returns 1002001, while
    // level_max 2 keeps 1002001001 out. Prefix and keyword must both hold, which rules out 2221. A
    // code that does not exist and one whose row was dropped get the same sentence.
    expectCases({
        {R"({"entity": "subject_balance", "filters": {"class_id": "1002", "level_max": 2}})",
         "2024年3月科目余额 2 条：\n· 银行存款(1002) 余额 11000.00 元\n· 银行存款-工商银行(1002001) 余额 11000.00 元",
         R"({"entity":"subject_balance","hit_count":2,"agg":"none","rows":[)"
         R"({"class_id":"1002","class_name":"银行存款","ending_balance":11000.0,"period_debit":11300.0,"period_credit":500.0},)"
         R"({"class_id":"1002001","class_name":"银行存款-工商银行","ending_balance":11000.0,"period_debit":11300.0,"period_credit":500.0}],)"
         R"("no_data":false})"},
        {R"({"entity": "subject_balance", "fields": ["class_id"], "filters": {"class_id_prefix": "22", "keyword": "增值"}})",
         "2024年3月科目余额 1 条：\n· null(2221001) 余额 0 元", {}},
        {R"({"entity": "subject_balance", "filters": {"class_id": "9999"}})", "2024年3月「9999」该科目没有余额。",
         R"({"entity":"subject_balance","hit_count":0,"agg":"none","rows":[],"no_data":true})"},
        {R"({"entity": "subject_balance", "filters": {"class_id": "1221"}})", "2024年3月「1221」该科目没有余额。", {}},
        {R"({"entity": "subject_balance", "fields": "class_id,opening_debit,ending_balance", "filters": {"class_id": "1221", "non_zero_only": "no"}})",
         "2024年3月科目余额 1 条：\n· null(1221) 余额 0.00 元",
         R"({"entity":"subject_balance","hit_count":1,"agg":"none","rows":[{"class_id":"1221","opening_debit":0.0,"ending_balance":0.0}],)"
         R"("no_data":false})"},
    });
    // No subject is named and January 2023 lies before the first voucher, so the general empty
    // answer applies.
    expectCases({{R"({"entity": "subject_balance"})", "还没有相关数据。2023年1月还没有科目余额数据。", {}, QStringLiteral("2023-01")}});
}

// Openings come from imported snapshots when there are some, otherwise from the balance table of
// the month. The cases on the second source must therefore run before the import further down.
TEST_F(BookEntitiesTest, OpeningBalancesImportedOrFromTheBalanceTable)
{
    seedBooks();
    // Both lines show the same 200 from February, once for the parent and once for its child, so
    // they must not be added up. The filter by 2221 brings in its child 2221001 as well.
    expectCases({
        {R"({"entity": "opening_balance", "limit": 2})",
         "2024年3月期初余额 2 条：\n· 银行存款 期初借 200.00 / 贷 0.00\n· 银行存款-工商银行 期初借 200.00 / 贷 0.00",
         R"({"entity":"opening_balance","hit_count":2,"agg":"none","rows":[)"
         R"({"class_id":"1002","class_name":"银行存款","opening_debit":200.0,"opening_credit":0.0},)"
         R"({"class_id":"1002001","class_name":"银行存款-工商银行","opening_debit":200.0,"opening_credit":0.0}],"no_data":false})"},
        // The fallback lists subjects without any amount too (2221 opened at nothing in March).
        {R"({"entity": "opening_balance", "filters": {"class_id": "2221", "non_zero_only": true}})",
         "2024年3月期初余额 2 条：\n· 应交税费 期初借 0.00 / 贷 0.00\n· 应交增值税 期初借 0.00 / 贷 0.00", {}},
    });
    expectCases({{R"({"entity": "opening_balance"})", "还没有相关数据。2023年1月还没有期初余额数据。", {}, QStringLiteral("2023-01")}});

    // 1002 is imported for two dates with different amounts, so the answer shows which snapshot
    // was read.
    seed([](LedgerFixture &books) {
        books.opening("1002", "银行存款", 5000, 0, "2024-01");
        books.opening("2202", "", 0, 800.5, "2024-01");
        books.opening("1002", "银行存款", 7000, 0, "2023-12");
    });
    // Snapshots have their own heading and return debit, credit and as_of_period instead of the
    // opening columns. When both period filters are given, as_of_period wins: the last case
    // returns the 7000 of 2023-12, not the 5000 of 2024-01. Its credit prints as 0 because only
    // the name and the debit were requested.
    expectCases({
        {R"({"entity": "opening_balance", "filters": {"period": "2024-01"}})",
         "期初余额快照 2 条：\n· 银行存款 借 5000.00 / 贷 0.00（截至 2024-01）\n· 2202 借 0.00 / 贷 800.50（截至 2024-01）",
         R"({"entity":"opening_balance","hit_count":2,"agg":"none","rows":[)"
         R"({"class_id":"1002","class_name":"银行存款","debit":5000.0,"credit":0.0,"as_of_period":"2024-01"},)"
         R"({"class_id":"2202","class_name":"","debit":0.0,"credit":800.5,"as_of_period":"2024-01"}],"no_data":false})"},
        {R"({"entity": "opening_balance", "fields": ["class_name", "debit"], "filters": {"as_of_period": "2023-12", "period": "2024-01"}})",
         "期初余额快照 1 条：\n· 银行存款 借 7000.00 / 贷 0", {}},
    });
}

// A report type has several spellings: "BS" and "balance_sheet" lead to the balance sheet,
// returned as "balance", and "profit" is returned as "income".
TEST_F(BookEntitiesTest, StatementLines)
{
    seedBooks();
    // A printed balance sheet row pairs an asset with a liability: after the first pair two lines
    // are in, still below 3, and the second pair makes four. With non_zero_only just one line of a
    // pair may remain. The opening column shows 0.0 although February left 200 in the bank, so it
    // is not the opening of the month. Revenue for the year is 10000 + 200 = 10200.
    expectCases({
        // Both sides of a printed row go in before the limit is looked at.
        {R"({"entity": "report", "filters": {"report_type": "BS"}, "limit": 3})",
         "2024年3月报表行 4 条：\n· 流动资产 期末 0.00\n· 流动负债 期末 0.00\n· 货币资金 期末 11000.00\n· 短期借款 期末 0.00",
         R"({"entity":"report_line","hit_count":4,"agg":"none","rows":[)"
         R"({"name":"流动资产","ending":0.0,"opening":0.0},{"name":"流动负债","ending":0.0,"opening":0.0},)"
         R"({"name":"货币资金","ending":11000.0,"opening":0.0},{"name":"短期借款","ending":0.0,"opening":0.0}],"no_data":false})"},
        {R"({"entity": "report_line", "fields": ["report_type", "row_no", "name"], "filters": {"report_type": "balance_sheet", "non_zero_only": 1}, "limit": 1})",
         "2024年3月报表行 1 条：\n· 货币资金 本期 0 / 累计 0",
         R"({"entity":"report_line","hit_count":1,"agg":"none","rows":[{"report_type":"balance","row_no":1,"name":"货币资金"}],"no_data":false})"},
        {R"({"entity": "report", "fields": ["report_type", "name", "period_amount", "ytd_amount"], "filters": {"report_type": "profit"}, "limit": 1})",
         "2024年3月报表行 1 条：\n· 一、营业收入 本期 10000.00 / 累计 10200.00",
         R"({"entity":"report_line","hit_count":1,"agg":"none","rows":[)"
         R"({"report_type":"income","name":"一、营业收入","period_amount":10000.0,"ytd_amount":10200.0}],"no_data":false})"},
        {R"({"entity": "report", "filters": {"report_type": "cf", "keyword": "不存在的行"}})", "还没有相关数据。2024年3月报表里还没有相关数据。", {}},
    });
    // A month of 13 is turned down with an error text and an empty object, unlike a valid month
    // without data.
    expectCases({{R"({"entity": "report", "filters": {"report_type": "bs"}})", "账本查询失败：请选择有效的会计期间", "{}", QStringLiteral("2024-13")}});
}

} // namespace
