/*
 * Runs the tax_payable, tax_burden, vat_estimate and tax_policy checks on small seeded books and
 * compares the full reply and summary. The first three tests with several situations seed one
 * company for each, then walk a table of cases that selects the company through the shared taxId.
 * The figures come from different sources: tax_payable reads account balances, tax_burden sets
 * output invoices and surcharges against revenue, and vat_estimate nets the invoice register and
 * quotes the booked unpaid VAT beside it. tax_policy returns fixed text. Seeding has to come
 * before the table runs, and both steps leave taxId on the last company they used.
 */
#include "support/agent_ledger_fixture.h"

namespace {

// One run of a check and its exact answer. The message is a QString because several are put
// together from shared parts; args and summary are bare pointers, so whatever they point to must
// outlive the call to expectCases.
struct VatCase {
    const char *company;
    const char *args; // the step's arguments as JSON
    QString message;
    const char *summary;
};

// Each situation is a company of its own, so that no balance carries into another.
class VatChecksTest : public AgentLedgerTest {
protected:
    // Sets taxId before seeding, because seed is given no company and relies on the current one.
    // The id stays set afterwards.
    void seedCompany(const char *id, std::function<void(LedgerFixture &books)> write)
    {
        taxId = QString::fromLatin1(id);
        seed(std::move(write));
    }

    // Wants ok to be true in every case, so a no-data answer counts as a success and not as a
    // failure. A mismatch does not stop the loop, and the company and arguments printed with it
    // tell which row failed.
    void expectCases(const std::vector<VatCase> &cases)
    {
        for (const VatCase &c : cases) {
            taxId = QString::fromLatin1(c.company);
            const AgentStepLocalResult result = check(args(c.args));
            EXPECT_TRUE(result.ok) << c.company << c.args;
            EXPECT_EQ(result.message, c.message) << c.company << c.args;
            EXPECT_EQ(result.summary.toJsonText(), QString::fromUtf8(c.summary)) << c.company << c.args;
        }
    }
};

// Closes the replies that list tax rows. Replies to the credit focus and no-data replies do not
// carry it.
const QString taxDetailsEnd = QStringLiteral("\n（明细以本地科目余额为准，申报以税局口径为准。）");

TEST_F(VatChecksTest, TaxPayableListsLeafTaxRowsWithRoughFigures)
{
    // Input tax of 1300 and output tax of 2600 give 2600 - 1300 = 1300 payable. The transfer out
    // of 100 is listed as a row but does not enter that estimate.
    seedCompany("VAT-MAIN", [](LedgerFixture &books) {
        // The tax amount is written with a thousands separator on purpose and must come out as
        // 1300.00.
        books.voucher("2024-03", "采购", {dr("1405", "库存商品", "10000"), dr("222100101", "进项税额", "1,300.00"), cr("1002", "银行存款", "11300")});
        books.voucher("2024-03", "销售", {dr("1122", "应收账款", "22600"), cr("5001", "主营业务收入", "20000"), cr("222100102", "销项税额", "2600")});
        books.voucher("2024-03", "转出", {dr("5602", "管理费用", "100"), cr("222100103", "进项税额转出", "100")});
        books.voucher("2024-03", "城建税", {dr("5403", "税金及附加", "91"), cr("2221008", "应交城市维护建设税", "91")});
        // Withheld here and paid by the next voucher, so the account ends at zero and is left out:
        // five tax accounts are used but hit_count is 4.
        books.voucher("2024-03", "代扣个税", {dr("2211", "应付职工薪酬", "50"), cr("2221010", "应交个人所得税", "50")});
        books.voucher("2024-03", "缴个税", {dr("2221010", "应交个人所得税", "50"), cr("1002", "银行存款", "50")});
    });
    // An unpaid-VAT credit is what is due, whatever input and output hold.
    seedCompany("VAT-UNPAID", [](LedgerFixture &books) {
        // Output less input would leave nothing due, 0 against 5000, yet the estimate must be the
        // 800 booked as unpaid.
        books.voucher("2024-03", "结转", {dr("222100101", "进项税额", "5000"), cr("2221002", "未交增值税", "800"), cr("1002", "银行存款", "4200")});
    });
    // Input tax with no output tax: the payable focus adds the remark that there is nothing much
    // to pay, and the credit focus drops its sentence about output tax.
    seedCompany("VAT-CREDIT", [](LedgerFixture &books) {
        books.voucher("2024-03", "采购", {dr("222100101", "进项税额", "300"), cr("1002", "银行存款", "300")});
    });
    // A parent booked directly is never listed beside its child, even a child without balance.
    seedCompany("VAT-PARENT", [](LedgerFixture &books) {
        // The 500 sits on the parent, which is not a leaf, and its child nets to zero. The reply
        // therefore has its heading but no rows, with hit_count 0. That differs from the no-data
        // answer, which is for books without any tax account.
        books.voucher("2024-03", "挂账", {dr("1002", "银行存款", "500"), cr("2221", "应交税费", "500")});
        books.voucher("2024-03", "代扣个税", {dr("2211", "应付职工薪酬", "50"), cr("2221010", "应交个人所得税", "50")});
        books.voucher("2024-03", "缴个税", {dr("2221010", "应交个人所得税", "50"), cr("1002", "银行存款", "50")});
    });
    // A transfer out is no input credit even with a debit balance, whether or not its name says "税额".
    seedCompany("VAT-OUT", [](LedgerFixture &books) {
        // If these debits of 100 and 60 were taken for input tax, the credit focus would report
        // 160; it must report no credit.
        books.voucher("2024-03", "冲回转出", {dr("222100104", "进项转出", "100"), cr("1002", "银行存款", "100")});
        books.voucher("2024-03", "冲回转出", {dr("222100105", "进项税额转出", "60"), cr("1002", "银行存款", "60")});
    });
    // Has vouchers but no tax account, so both focuses give the no-data answer.
    seedCompany("VAT-NONE", [](LedgerFixture &books) {
        books.voucher("2024-03", "收款", {dr("1002", "银行存款", "10"), cr("5001", "主营业务收入", "10")});
    });

    const QString mainLines = QStringLiteral(
        "2024年3月应交税费相关明细：\n· 进项税额 借 1300.00 元\n· 销项税额 贷 2600.00 元\n· 进项税额转出 贷 100.00 元\n"
        "· 应交城市维护建设税 贷 91.00 元\n进项留抵粗算约 1300.00 元；未交/应交增值税粗算约 1300.00 元");
    // The ending balance is debit less credit, so a credit of 2600 shows as -2600.0, while
    // ending_debit and ending_credit hold the same figure unsigned on its own side.
    const char *mainHits =
        R"("hits":[{"class_id":"222100101","class_name":"进项税额","ending":1300.0,"ending_debit":1300.0,"ending_credit":0.0},)"
        R"({"class_id":"222100102","class_name":"销项税额","ending":-2600.0,"ending_debit":0.0,"ending_credit":2600.0},)"
        R"({"class_id":"222100103","class_name":"进项税额转出","ending":-100.0,"ending_debit":0.0,"ending_credit":100.0},)"
        R"({"class_id":"2221008","class_name":"应交城市维护建设税","ending":-91.0,"ending_debit":0.0,"ending_credit":91.0}]})";
    // The focus is the one part that differs between the three full summaries, so the rest is
    // written once.
    const auto mainSummary = [mainHits](const char *focus) -> QString {
        return QStringLiteral(R"({"check":"tax_payable","focus":"%1","hit_count":4,"vat_credit_estimate":1300.0,)"
                              R"("vat_output_estimate":2600.0,"vat_payable_estimate":1300.0,)").arg(QLatin1String(focus))
            + QString::fromUtf8(mainHits);
    };
    // The cases keep just a pointer to this text, so the byte arrays are held in locals until
    // expectCases returns.
    const QByteArray allSummary = mainSummary("all").toUtf8();
    const QByteArray xyzSummary = mainSummary("xyz").toUtf8();
    const QByteArray payableSummary = mainSummary("payable").toUtf8();
    // A missing, null or unknown focus gives the full list; an unknown one is echoed trimmed and
    // lowercased. The credit focus answers in another shape, with one hit, no hits list and no
    // payable estimate. Its two no-data answers differ as well: with tax accounts present the
    // summary has a vat_credit_estimate of integer 0, and without them the key is absent.
    expectCases({
        {"VAT-MAIN", R"({"check": "tax_payable"})", mainLines + taxDetailsEnd, allSummary.constData()},
        {"VAT-MAIN", R"({"check": "tax_payable", "focus": null})", mainLines + taxDetailsEnd, allSummary.constData()},
        {"VAT-MAIN", R"({"check": "tax_payable", "focus": " XYZ"})", mainLines + taxDetailsEnd, xyzSummary.constData()},
        {"VAT-MAIN", R"({"check": "tax_payable", "focus": "payable"})", mainLines + taxDetailsEnd, payableSummary.constData()},
        {"VAT-MAIN", R"({"check": "tax_payable", "focus": " Credit "})",
         "2024年3月增值税进项税额相关借方余额约 1300.00 元，可理解为进项留抵粗算口径（未扣减转出/认证差异，仅供本地参考）。 同期销项约 2600.00 元。",
         R"({"check":"tax_payable","focus":"credit","hit_count":1,"vat_credit_estimate":1300.0,"vat_output_estimate":2600.0})"},
        {"VAT-UNPAID", R"({"check": "tax_payable"})",
         "2024年3月应交税费相关明细：\n· 进项税额 借 5000.00 元\n· 未交增值税 贷 800.00 元\n进项留抵粗算约 5000.00 元；未交/应交增值税粗算约 800.00 元"
             + taxDetailsEnd,
         R"({"check":"tax_payable","focus":"all","hit_count":2,"vat_credit_estimate":5000.0,"vat_output_estimate":0.0,"vat_payable_estimate":800.0,)"
         R"("hits":[{"class_id":"222100101","class_name":"进项税额","ending":5000.0,"ending_debit":5000.0,"ending_credit":0.0},)"
         R"({"class_id":"2221002","class_name":"未交增值税","ending":-800.0,"ending_debit":0.0,"ending_credit":800.0}]})"},
        {"VAT-CREDIT", R"({"check": "tax_payable", "focus": "payable"})",
         "2024年3月应交税费相关明细：\n· 进项税额 借 300.00 元\n进项留抵粗算约 300.00 元\n当前更像有留抵、暂无明显「要交的增值税」余额。" + taxDetailsEnd,
         R"({"check":"tax_payable","focus":"payable","hit_count":1,"vat_credit_estimate":300.0,"vat_output_estimate":0.0,"vat_payable_estimate":0.0,)"
         R"("hits":[{"class_id":"222100101","class_name":"进项税额","ending":300.0,"ending_debit":300.0,"ending_credit":0.0}]})"},
        {"VAT-CREDIT", R"({"check": "tax_payable", "focus": "credit"})",
         "2024年3月增值税进项税额相关借方余额约 300.00 元，可理解为进项留抵粗算口径（未扣减转出/认证差异，仅供本地参考）。",
         R"({"check":"tax_payable","focus":"credit","hit_count":1,"vat_credit_estimate":300.0,"vat_output_estimate":0.0})"},
        {"VAT-PARENT", R"({"check": "tax_payable"})", "2024年3月应交税费相关明细：\n" + taxDetailsEnd,
         R"({"check":"tax_payable","focus":"all","hit_count":0,"vat_credit_estimate":0.0,"vat_output_estimate":0.0,"vat_payable_estimate":0.0,"hits":[]})"},
        {"VAT-PARENT", R"({"check": "tax_payable", "focus": "credit"})", "还没有相关数据。2024年3月暂未看到明显的增值税进项留抵余额",
         R"({"check":"tax_payable","hit_count":0,"focus":"credit","vat_credit_estimate":0})"},
        {"VAT-OUT", R"({"check": "tax_payable", "focus": "credit"})", "还没有相关数据。2024年3月暂未看到明显的增值税进项留抵余额",
         R"({"check":"tax_payable","hit_count":0,"focus":"credit","vat_credit_estimate":0})"},
        {"VAT-NONE", R"({"check": "tax_payable", "focus": "credit"})", "还没有相关数据。2024年3月账上暂无应交税费相关科目",
         R"({"check":"tax_payable","hit_count":0,"focus":"credit"})"},
        {"VAT-NONE", R"({"check": "tax_payable"})", "还没有相关数据。2024年3月账上暂无应交税费相关科目",
         R"({"check":"tax_payable","hit_count":0,"focus":"all"})"},
    });
}

TEST_F(VatChecksTest, TaxPayableShowsFifteenRowsAndCountsAll)
{
    seed([](LedgerFixture &books) {
        std::vector<FixtureLine> lines;
        // Makes accounts 2221101 to 2221116 with 1.00 each. Rows follow the account code, so the
        // fifteenth is the last one shown and the sixteenth is counted in hit_count but cut from
        // both the list and the text.
        for (int i = 1; i <= 16; ++i)
            lines.push_back(cr(QStringLiteral("2221%1").arg(100 + i), QStringLiteral("应交其他税%1").arg(i), "1"));
        // Balances the voucher against the sixteen credits.
        lines.push_back(dr("1002", "银行存款", "16"));
        books.voucher("2024-03", "计提", lines);
    });
    const AgentStepLocalResult result = check(args(R"({"check": "tax_payable"})"));
    EXPECT_EQ(result.summary.value("hit_count").toInteger(), 16);
    EXPECT_EQ(result.summary.value("hits").toList().size(), 15u);
    EXPECT_EQ(result.message.count(QStringLiteral("\n· ")), 15);
    EXPECT_TRUE(result.message.contains(QStringLiteral("应交其他税15 贷 1.00 元")));
    EXPECT_FALSE(result.message.contains(QStringLiteral("应交其他税16")));
}

// Shares are taken of revenue: 600 of 10000 is 6% and draws the high remark, 30 of 10000 is 0.3%
// and draws the low one. Zero output tax gets the neutral remark instead of the low one. The
// surcharge of 60 is 0.6% in each of these.
TEST_F(VatChecksTest, TaxBurdenSharesAndNotes)
{
    const auto sales = [this](const char *company, const char *revenue, double outputTax) {
        seedCompany(company, [revenue, outputTax](LedgerFixture &books) {
            books.voucher("2024-03", "销售", {dr("1122", "应收账款", revenue), cr("5001", "主营业务收入", revenue)});
            books.voucher("2024-03", "附加税", {dr("5403", "税金及附加", "60"), cr("2221008", "应交城市维护建设税", "60")});
            // With zero tax no output invoice is registered at all, so that company has revenue
            // and surcharge but nothing on the output side.
            if (outputTax != 0)
                books.invoice({.amount = 10000, .period = "2024-03", .taxAmount = outputTax, .taxRate = 0.06, .invoiceNo = "O1"});
            // Input tax is not read.
            books.invoice({.direction = 2, .amount = 100000, .period = "2024-03", .taxAmount = 13000, .taxRate = 0.13, .invoiceNo = "I1"});
        });
    };
    sales("BURDEN-HIGH", "10000", 600);
    sales("BURDEN-LOW", "10000", 30);
    sales("BURDEN-NONE", "10000", 0);
    // Revenue booked and reversed: the statement shows none, the vouchers' credit lines do.
    seedCompany("BURDEN-VOUCHERS", [](LedgerFixture &books) {
        // The two vouchers cancel to zero in the statement. Taking the credit lines instead gives
        // revenue of 2000, and 260 / 2000 makes the expected 13%.
        books.voucher("2024-03", "销售", {dr("1122", "应收账款", "2000"), cr("5001", "主营业务收入", "2000")});
        books.voucher("2024-03", "退货", {dr("5001", "主营业务收入", "2000"), cr("1122", "应收账款", "2000")});
        books.invoice({.amount = 2000, .period = "2024-03", .taxAmount = 260, .taxRate = 0.13, .invoiceNo = "O1"});
    });
    // Output tax without revenue still gets an answer. There is nothing to divide by, so the text
    // shows a dash for each share while the summary holds 0.0, and the remark is neutral despite
    // the tax.
    seedCompany("BURDEN-NOREVENUE", [](LedgerFixture &books) {
        books.invoice({.amount = 2000, .period = "2024-03", .taxAmount = 260, .taxRate = 0.13, .invoiceNo = "O1"});
    });
    // Cash moved between two accounts is neither revenue nor tax, so books that are not empty can
    // still give the no-data answer.
    seedCompany("BURDEN-EMPTY", [](LedgerFixture &books) {
        books.voucher("2024-03", "提现", {dr("1001", "库存现金", "10"), cr("1002", "银行存款", "10")});
    });
    const char *burden = R"({"check": "tax_burden"})";
    expectCases({
        {"BURDEN-HIGH", burden,
         "2024年3月税负粗算：营业收入 10000.00 元；销项税额 600.00 元（占收入 6.00%）；税金及附加 60.00 元（占收入 0.60%）。"
         "销项税额占收入偏高，建议结合开票结构与优惠政策再看。",
         R"({"check":"tax_burden","revenue":10000.0,"output_tax":600.0,"tax_surcharge":60.0,"vat_burden_pct":6.0,"surcharge_burden_pct":0.6})"},
        {"BURDEN-LOW", burden,
         "2024年3月税负粗算：营业收入 10000.00 元；销项税额 30.00 元（占收入 0.30%）；税金及附加 60.00 元（占收入 0.60%）。"
         "销项税额占收入较低，注意是否存在未开票收入。",
         R"({"check":"tax_burden","revenue":10000.0,"output_tax":30.0,"tax_surcharge":60.0,"vat_burden_pct":0.3,"surcharge_burden_pct":0.6})"},
        {"BURDEN-NONE", burden,
         "2024年3月税负粗算：营业收入 10000.00 元；销项税额 0.00 元（占收入 0.00%）；税金及附加 60.00 元（占收入 0.60%）。"
         "这是本地示意口径，正式税负率以申报表为准。",
         R"({"check":"tax_burden","revenue":10000.0,"output_tax":0.0,"tax_surcharge":60.0,"vat_burden_pct":0.0,"surcharge_burden_pct":0.6})"},
        {"BURDEN-VOUCHERS", burden,
         "2024年3月税负粗算：营业收入 2000.00 元；销项税额 260.00 元（占收入 13.00%）；税金及附加 0.00 元（占收入 0.00%）。"
         "销项税额占收入偏高，建议结合开票结构与优惠政策再看。",
         R"({"check":"tax_burden","revenue":2000.0,"output_tax":260.0,"tax_surcharge":0.0,"vat_burden_pct":13.0,"surcharge_burden_pct":0.0})"},
        {"BURDEN-NOREVENUE", burden,
         "2024年3月税负粗算：营业收入 0.00 元；销项税额 260.00 元（占收入 -）；税金及附加 0.00 元（占收入 -）。"
         "这是本地示意口径，正式税负率以申报表为准。",
         R"({"check":"tax_burden","revenue":0.0,"output_tax":260.0,"tax_surcharge":0.0,"vat_burden_pct":0.0,"surcharge_burden_pct":0.0})"},
        {"BURDEN-EMPTY", burden, "还没有相关数据。2024年3月暂无收入/税额数据测算税负率", R"({"check":"tax_burden","hit_count":0})"},
    });
}

TEST_F(VatChecksTest, VatEstimateFromTheRegisterBesideTheBooks)
{
    // Splits the output tax over two invoices, 60% and 40%, so that the sum and the count are both
    // tested: 1300 becomes 780 and 520, reported as 1300.00 from 2 invoices. Nothing is booked, so
    // book_unpaid stays 0.
    const auto invoices = [this](const char *company, double output, double input) {
        seedCompany(company, [output, input](LedgerFixture &books) {
            books.invoice({.amount = output * 10, .period = "2024-03", .taxAmount = output * 0.6, .invoiceNo = "O1"});
            books.invoice({.amount = output * 10, .period = "2024-03", .taxAmount = output * 0.4, .invoiceNo = "O2"});
            books.invoice({.direction = 2, .amount = input * 10, .period = "2024-03", .taxAmount = input, .invoiceNo = "I1"});
        });
    };
    // 1300 - 900 leaves 400 due; in the next company 500 - 800 leaves nothing due and 300 as
    // credit_like.
    invoices("EST-DUE", 1300, 900);
    invoices("EST-CREDIT", 500, 800);
    // Equal sums take the same wording as a credit, with 0.00 carried over, since tax is due only
    // when output exceeds input.
    invoices("EST-EQUAL", 700, 700);
    // An unpaid-VAT parent with its child: only the child counts.
    seedCompany("EST-BOOK", [](LedgerFixture &books) {
        // The 300 booked as input tax does not show up in input_tax, which comes from the
        // invoices. The unpaid balance alone is enough to get an answer with no invoices.
        books.voucher("2024-03", "结转", {dr("222100101", "进项税额", "300"), cr("2221002001", "未交增值税-本期", "300")});
        // Adds the parent as an account with no voucher of its own; book_unpaid must stay at 300.
        books.subject("2221002", 2, {"应交税费", "未交增值税"});
    });
    seedCompany("EST-EMPTY", [](LedgerFixture &books) {
        books.voucher("2024-03", "提现", {dr("1001", "库存现金", "10"), cr("1002", "银行存款", "10")});
    });
    const char *estimate = R"({"check": "vat_estimate"})";
    const QString tail = QStringLiteral("未含进项转出、即征即退、小规模征收率优惠等，仅作沟通参考。");
    // The spaces around the type must be gone in the reply. It has to be set before the cases run,
    // because each of the replies with figures quotes it.
    taxType = QStringLiteral(" 一般纳税人 ");
    expectCases({
        {"EST-DUE", estimate,
         "2024年3月增值税粗算（本地示意）：销项税额合计 1300.00 元（2 张），进项税额合计 900.00 元（1 张）。"
         "粗算本期应缴增值税约 400.00 元（销项减进项）。纳税人类型「一般纳税人」。" + tail,
         R"({"check":"vat_estimate","output_tax":1300.0,"input_tax":900.0,"estimate":400.0,"credit_like":0.0,"book_unpaid":0.0,)"
         R"("output_count":2,"input_count":1})"},
        {"EST-CREDIT", estimate,
         "2024年3月增值税粗算（本地示意）：销项税额合计 500.00 元（2 张），进项税额合计 800.00 元（1 张）。"
         "销项不足以覆盖进项，粗算本期应缴约 0（可能形成留抵 300.00 元）。纳税人类型「一般纳税人」。" + tail,
         R"({"check":"vat_estimate","output_tax":500.0,"input_tax":800.0,"estimate":0.0,"credit_like":300.0,"book_unpaid":0.0,)"
         R"("output_count":2,"input_count":1})"},
        {"EST-EQUAL", estimate,
         "2024年3月增值税粗算（本地示意）：销项税额合计 700.00 元（2 张），进项税额合计 700.00 元（1 张）。"
         "销项不足以覆盖进项，粗算本期应缴约 0（可能形成留抵 0.00 元）。纳税人类型「一般纳税人」。" + tail,
         R"({"check":"vat_estimate","output_tax":700.0,"input_tax":700.0,"estimate":0.0,"credit_like":0.0,"book_unpaid":0.0,)"
         R"("output_count":2,"input_count":1})"},
        {"EST-BOOK", estimate,
         "2024年3月增值税粗算（本地示意）：销项税额合计 0.00 元（0 张），进项税额合计 0.00 元（0 张）。"
         "销项不足以覆盖进项，粗算本期应缴约 0（可能形成留抵 0.00 元）。纳税人类型「一般纳税人」。"
         "账上未交增值税约 300.00 元，可与发票粗算交叉核对。" + tail,
         R"({"check":"vat_estimate","output_tax":0.0,"input_tax":0.0,"estimate":0.0,"credit_like":0.0,"book_unpaid":300.0,)"
         R"("output_count":0,"input_count":0})"},
        {"EST-EMPTY", estimate, "还没有相关数据。2024年3月暂无发票税额/未交增值税可粗算", R"({"check":"vat_estimate","hit_count":0})"},
    });
    // Without a taxpayer type the sentence about it is left out of the reply.
    taxType.clear();
    // The cases ended on EST-EMPTY, whose no-data reply never mentions the type. Going back to a
    // company with figures is what gives the next test its meaning.
    taxId = QStringLiteral("EST-DUE");
    EXPECT_FALSE(check("vat_estimate").message.contains(QStringLiteral("纳税人类型")));
}

// Nothing is seeded, and the reply does not depend on books or period: an empty or unreadable
// period still gets the full text and hit_count 1, where tax_burden fails on a bad month.
TEST_F(VatChecksTest, TaxPolicyIsTheSameForAnyCompanyAndPeriod)
{
    const QString policy = QStringLiteral(
        "小规模纳税人常见税收优惠（政策口径以税局最新文件为准，以下为摘要提示）：\n"
        "· 增值税：月销售额未超一定额度可免征；征收率优惠（如 1%）等阶段性政策需核实时效；\n"
        "· 企业所得税：小型微利企业应纳税所得额分段减计、低税率；\n"
        "· 「六税两费」等地方税种可能有减征；\n"
        "· 具体适用条件（销售额、从业人数、资产总额等）请以当期政策与税局答复为准。\n"
        "如需结合本公司属期申报结果，请说明属期后我再查本地账本与申报摘要。");
    for (const char *period : {"2024-03", "", "not a month"}) {
        const AgentStepLocalResult result = check("tax_policy", QString::fromLatin1(period));
        EXPECT_EQ(result.message, policy) << period;
        EXPECT_EQ(result.summary.toJsonText(), R"({"check":"tax_policy","hit_count":1,"policy":"small_scale_hint"})") << period;
    }
}

// Through the runner: the id in any case, and the failures it answers for the checks.
TEST_F(VatChecksTest, TheRunnerAnswersForTheTaxChecks)
{
    seed([](LedgerFixture &books) {
        books.voucher("2024-03", "采购", {dr("222100101", "进项税额", "300"), cr("1002", "银行存款", "300")});
    });
    // Spaces and capitals in the check id and the focus must make no difference; the summary
    // reports the focus in lowercase.
    const AgentStepLocalResult ran = check(args(R"({"check": " TAX_PAYABLE ", "focus": "CREDIT"})"));
    EXPECT_TRUE(ran.ok);
    EXPECT_EQ(ran.summary.value("focus").toText(), "credit");

    // Month 13 is turned down as a failure that asks for a valid period, not answered as a month
    // without data.
    EXPECT_EQ(check("tax_burden", QStringLiteral("2024-13")),
              AgentStepLocalResult::failure(QStringLiteral("账本核对失败：请选择有效的会计期间")));
    // Comes after the other runs because they need a working ledger. The wait makes sure the
    // change has taken effect before the check is started.
    await(ledger.bindOwner(0));
    EXPECT_EQ(check("vat_estimate"), AgentStepLocalResult::failure(QStringLiteral("账本核对失败：LocalLedger 未初始化")));
}

} // namespace
