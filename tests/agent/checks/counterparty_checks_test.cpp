/*
 * Seeds small sets of books and asserts how three ledger checks find money that may be going to
 * private persons, related parties or other companies kept in the same ledger. Most ledger tests
 * fill bank flows, invoices and vouchers through the fixture, run a check for one month, then
 * compare the readable message and the JSON summary, so wording, order and rounding are all part
 * of the contract. Fixture members such as companyPerson and taxId steer the checks and are set
 * before the run. A last test takes the ledger away and expects an error.
 */
#include "agent/checks/check_routines.h"
#include "support/agent_ledger_fixture.h"

namespace {

// Two rules meet here, and the keyword rule wins. A remark such as 报销 or 付个人 is enough even when
// the counterparty is a company or blank. Without such a word, the trimmed counterparty itself
// must look like a short Chinese personal name.
TEST(PrivateTransferShape, KeywordsFirstThenAPersonalName)
{
    struct Case {
        const char *counterpart;
        const char *resume;
        bool looksPrivate;
    };
    // The name-only rows mark the edges of the shape: four characters pass with 欧阳娜娜, five fail,
    // one fails, and Latin letters or a digit fail. 张三有限, 中国银行 and 国家税务 have four characters yet
    // fail, so length alone does not decide. 货款 adds nothing and takes nothing away: that row
    // passes on its name.
    const Case cases[] = {
        {"张三", "", true},          {" 欧阳娜娜 ", "", true},     {"张三有限", "", false},    {"欧阳修远志", "", false},
        {"欧阳修远志", "借款", true}, {"杭州某某公司", "报销", true}, {"杭州某某", "差旅费", true}, {"中国银行", "", false},
        {"国家税务", "", false},      {"Tom", "", false},          {"张三1", "", false},       {"", "", false},
        {"  ", "付个人", true},       {"某", "", false},            {"王小二", "货款", true},
    };
    for (const Case &c : cases)
        EXPECT_EQ(CheckRoutines::looksLikePrivateTransfer(c.counterpart, c.resume), c.looksPrivate) << c.counterpart << "|" << c.resume;
}

class CounterpartyChecksTest : public AgentLedgerTest {
protected:
    // Lets a test write just the parameters it cares about as JSON. The check id is inserted after
    // parsing, so it would replace a "check" key already present in that text.
    AgentStepLocalResult checkWith(const char *id, const char *json, const QString &period = QStringLiteral("2024-03"))
    {
        QJsonObject stepArgs = args(json);
        stepArgs.insert("check", QString::fromUtf8(id));
        return check(stepArgs, period);
    }
};

// Covers both filters together: a flow must be large enough and also look private. The same seeded
// rows serve all thresholds, so a change to one row can move several expected lists.
TEST_F(CounterpartyChecksTest, PrivateTransferThresholdAndShape)
{
    // Most rows isolate one reason for being in or out. With the default of 10000, the rows of the
    // 20th, 18th, 14th and 12th remain. The others drop out for a company-like name, a second
    // field other than 2, a five-character name without a keyword, an amount one cent short, a
    // Latin name or a blank counterparty.
    seed([](LedgerFixture &books) {
        books.flow({"2024-03-20", 2, 20000, "张三", ""});
        books.flow({"2024-03-19", 2, 10000, "李四有限", ""});
        books.flow({"2024-03-18", 2, 15000, "杭州某某公司", "报销差旅"});
        books.flow({"2024-03-17", 1, 50000, "王五", ""});
        books.flow({"2024-03-16", 3, 50000, "王五", ""});
        books.flow({"2024-03-15", 2, 12000, "欧阳修远志", ""});
        books.flow({"2024-03-14", 2, 12000, "欧阳修远志", "借款"});
        books.flow({"2024-03-13", 2, 9999.99, "赵六", ""});
        books.flow({"2024-03-12", 2, 10000, "赵六", ""});
        books.flow({"2024-03-11", 2, 30000, " Tom ", ""});
        books.flow({"2024-03-10", 2, 25000, "", ""});
    });
    // With no "threshold" key, amount_min supplies the limit. The limit is inclusive, since the
    // flow of exactly 20000 is the hit, while the larger 30000 and 25000 flows still fail on
    // shape.
    const AgentStepLocalResult byAmountMin = checkWith("private_transfer", R"({"amount_min": 20000})");
    EXPECT_EQ(byAmountMin.message, "2024年3月疑似公转私大额支出 1 笔（≥20000 元）：\n· 2024-03-20 张三  20000.00 元");
    EXPECT_EQ(byAmountMin.summary.toJsonText(),
              R"({"check":"private_transfer","hit_count":1,"threshold":20000.0,"hits":[)"
              R"({"date":"2024-03-20","counterpart":"张三","resume":"","amount":20000.0}]})");

    struct Case {
        const char *args;
        double threshold;
        QStringList dates;
    };
    const QStringList fromTenThousand = {"2024-03-20", "2024-03-18", "2024-03-14", "2024-03-12"};
    // A threshold that is present but zero, negative or not a number falls back to 10000 and does
    // not let amount_min step in. A null threshold counts as absent, so amount_min is read, and
    // its text " 15000 " is trimmed before parsing. At 12000.6 the keyword flow of 12000 drops
    // out.
    const Case cases[] = {
        {R"({})", 10000, fromTenThousand},
        {R"({"threshold": 0, "amount_min": 20000})", 10000, fromTenThousand},
        {R"({"threshold": "-5", "amount_min": 20000})", 10000, fromTenThousand},
        {R"({"threshold": "abc"})", 10000, fromTenThousand},
        {R"({"threshold": null, "amount_min": " 15000 "})", 15000, {"2024-03-20", "2024-03-18"}},
        {R"({"threshold": 12000.6})", 12000.6, {"2024-03-20", "2024-03-18"}},
    };
    for (const Case &c : cases) {
        const AgentStepLocalResult result = checkWith("private_transfer", c.args);
        EXPECT_EQ(result.summary.value("threshold"), OrderedJsonValue(c.threshold)) << c.args;
        QStringList dates;
        // Dates are unique in the seeded rows, so they identify the hits and also prove the order,
        // latest first.
        for (const OrderedJsonValue &hit : result.summary.value("hits").toList())
            dates << hit.toMap().value("date").toText();
        EXPECT_EQ(dates, c.dates) << c.args;
        EXPECT_EQ(result.summary.value("hit_count"), OrderedJsonValue(qint64(c.dates.size()))) << c.args;
    }
    // The message prints the limit without decimals, so 12000.6 reads as 12001, while the summary
    // keeps the exact value. Filtering uses the exact value too. An empty remark leaves two spaces
    // before the amount, which the expected text must keep.
    const AgentStepLocalResult fullMessage = checkWith("private_transfer", R"({"threshold": 12000.6})");
    EXPECT_EQ(fullMessage.message, "2024年3月疑似公转私大额支出 2 笔（≥12001 元）：\n· 2024-03-20 张三  20000.00 元\n"
                                   "· 2024-03-18 杭州某某公司 报销差旅 15000.00 元");

    // A month without hits still reports the threshold used, but the summary leaves out the "hits"
    // key instead of sending an empty list.
    const AgentStepLocalResult none = checkWith("private_transfer", R"({})", "2024-04");
    EXPECT_EQ(none.message, "还没有相关数据。2024年4月暂无识别到大额公转私流水（阈值 10000 元）");
    EXPECT_EQ(none.summary.toJsonText(), R"({"check":"private_transfer","hit_count":0,"threshold":10000.0})");
}

// Thirty equal, qualifying payments make the cap visible. Days 30 down to 16 stay, and hit_count
// is 15, the number kept and not the number found.
TEST_F(CounterpartyChecksTest, PrivateTransferKeepsTheFifteenLatest)
{
    seed([](LedgerFixture &books) {
        // The day is padded to two digits, so day 1 becomes 2024-05-01 and the dates also sort
        // correctly as text.
        for (int day = 1; day <= 30; ++day)
            books.flow({QStringLiteral("2024-05-%1").arg(day, 2, 10, QLatin1Char('0')), 2, 10000, "孙七", "备用金"});
    });
    const AgentStepLocalResult result = checkWith("private_transfer", R"({})", "2024-05");
    EXPECT_EQ(result.summary.value("hit_count"), OrderedJsonValue(15));
    const OrderedJsonList hits = result.summary.value("hits").toList();
    // Stops the test on a wrong size, because front() and back() on an empty list would be
    // undefined behaviour.
    ASSERT_EQ(hits.size(), 15u);
    EXPECT_EQ(hits.front().toMap().value("date").toText(), "2024-05-30");
    EXPECT_EQ(hits.back().toMap().value("date").toText(), "2024-05-16");
    EXPECT_EQ(result.message.count("\n· "), 15);
}

// Shows where the list of names comes from, how three kinds of records are matched against it, and
// how the leads are merged into one list by falling amount, whatever their source.
TEST_F(CounterpartyChecksTest, RelatedPartyLeadsFromFlowsInvoicesAndVouchers)
{
    // The spaces are deliberate: this name and the partner entry below must be trimmed to the same
    // text and appear once in the list. The one-character partner is dropped.
    companyPerson = QStringLiteral(" 王法人 ");
    seed([](LedgerFixture &books) {
        books.partner("李合伙");
        books.partner(" 王法人 ");
        books.partner("周");
        // Being on the roster is not enough: this first person has no role and stays off the list.
        // A shareholder role or the legal_person mark puts a person on it, and only the roster of
        // the checked month counts, so the 2024-02 shareholder is missing from the March result.
        books.rosterPerson("2024-03", {"钱员工"});
        books.rosterPerson("2024-03", {" 赵股东 ", "股东"});
        books.rosterPerson("2024-03", {"孙总", "雇员", "legal_person"});
        books.rosterPerson("2024-02", {"吴股东", "股东"});

        // A flow can match by counterparty name or by words in its remark, as with 关联方往来. The 8000
        // flow marked 股东借款 gives no lead, although a voucher with the same summary does, so the
        // sources must not be assumed to share one keyword list.
        books.flow({"2024-03-02", 2, 3000, "王法人", ""});
        books.flow({"2024-03-03", 2, 8000, "某公司", "股东借款"});
        books.flow({"2024-03-04", 1, 5000, "某公司", " 关联方往来 "});
        books.flow({"2024-03-05", 2, 600, "某公司", "关联股东分红"});
        books.flow({"2024-03-06", 2, 700, "张三", "工资"});

        // The first invoice matches on its party and shows its last field as the remark. The
        // second matches because a listed name occurs inside its remark, while its party stays the
        // supplier.
        books.invoice({"2024-03-10", 1, 1200, "李合伙", "", "", " 咨询服务 "});
        books.invoice({"2024-03-11", 2, 900, "某供应商", " 代王法人采购 "});
        books.invoice({"2024-03-12", 2, 100, "某供应商", "办公用品"});

        // A voucher found by keyword has an empty party; one found by name carries that name,
        // whether it stands in the voucher summary or, as in the third, in the text of a line. The
        // amount "10,000" must be read with its thousands separator. The fourth voucher is a
        // control that must not match.
        books.voucher("2024-03", "股东借款", {dr("1221", "其他应收款", "10,000"), cr("1002", "银行存款", "10000")});
        books.voucher("2024-03", "支付赵股东报销", {dr("5602", "管理费用", "400"), cr("1001", "库存现金", "400")});
        books.voucher("2024-03", "日常采购", {dr("1405", "库存商品", "250", "孙总代付"), cr("2202", "应付账款", "250")});
        books.voucher("2024-03", "其他", {dr("5602", "管理费用", "1"), cr("1001", "库存现金", "1")});
    });
    const AgentStepLocalResult result = check("related_party");
    EXPECT_EQ(result.message,
              "2024年3月关联方往来线索 8 笔（名单：王法人、李合伙、赵股东、孙总）：\n"
              "· [voucher] 记-1 2024-03-15  凭证 10000.00 元 股东借款\n"
              "· [bank_flow] 2024-03-04 某公司 收入 5000.00 元 关联方往来\n"
              "· [bank_flow] 2024-03-02 王法人 支出 3000.00 元 \n"
              "· [invoice] 2024-03-10 李合伙 销项 1200.00 元 咨询服务\n"
              "· [invoice] 2024-03-11 某供应商 进项 900.00 元 代王法人采购\n"
              "· [bank_flow] 2024-03-05 某公司 支出 600.00 元 关联股东分红\n"
              "· [voucher] 记-2 2024-03-15 赵股东 凭证 400.00 元 支付赵股东报销\n"
              "· [voucher] 记-3 2024-03-15 孙总 凭证 250.00 元 日常采购\n"
              "提示：仅按姓名/关键词匹配，可能有误报；涉税风险请结合合同与资金实质判断。");
    EXPECT_EQ(result.summary.toJsonText(),
              R"({"check":"related_party","hit_count":8,"party_names":["王法人","李合伙","赵股东","孙总"],"hits":[)"
              R"({"source":"voucher","date":"2024-03-15","party":"","amount":10000.0,"direction":"凭证","resume":"股东借款","voucher":"记-1"},)"
              R"({"source":"bank_flow","date":"2024-03-04","party":"某公司","amount":5000.0,"direction":"收入","resume":"关联方往来"},)"
              R"({"source":"bank_flow","date":"2024-03-02","party":"王法人","amount":3000.0,"direction":"支出","resume":""},)"
              R"({"source":"invoice","date":"2024-03-10","party":"李合伙","amount":1200.0,"direction":"销项","resume":"咨询服务"},)"
              R"({"source":"invoice","date":"2024-03-11","party":"某供应商","amount":900.0,"direction":"进项","resume":"代王法人采购"},)"
              R"({"source":"bank_flow","date":"2024-03-05","party":"某公司","amount":600.0,"direction":"支出","resume":"关联股东分红"},)"
              R"({"source":"voucher","date":"2024-03-15","party":"赵股东","amount":400.0,"direction":"凭证","resume":"支付赵股东报销","voucher":"记-2"},)"
              R"({"source":"voucher","date":"2024-03-15","party":"孙总","amount":250.0,"direction":"凭证","resume":"日常采购","voucher":"记-3"}]})");
    // Names only: no ID number or phone of the roster, the partners or the companies.
    for (const char *secret : {"110101", "330102", "139000"}) {
        EXPECT_FALSE(result.message.contains(secret)) << secret;
        EXPECT_FALSE(result.summary.toJsonText().contains(secret)) << secret;
    }

    // April has no roster rows seeded, so the list shrinks to the company's own person and the
    // partner. The names scanned are still reported when nothing matches, which tells a quiet
    // month from one that could not be scanned.
    const AgentStepLocalResult quiet = check("related_party", "2024-04");
    EXPECT_EQ(quiet.message, "2024年4月已对照关联人名单（王法人、李合伙）扫描流水/发票/凭证，未见明显关联方往来命中。");
    EXPECT_EQ(quiet.summary.toJsonText(), R"({"check":"related_party","hit_count":0,"party_names":["王法人","李合伙"]})");
}

// All three name sources yield nothing usable: one character, blank, one character. The flow holds
// the keyword 关联方, yet no lead appears, because without names the check ends before reporting
// matches.
TEST_F(CounterpartyChecksTest, RelatedPartyWithoutNamesHasNoData)
{
    companyPerson = QStringLiteral("王");
    seed([](LedgerFixture &books) {
        books.partner(" ");
        books.rosterPerson("2024-03", {"钱", "股东"});
        books.flow({"2024-03-02", 2, 3000, "王", "关联方"});
    });
    const AgentStepLocalResult result = check("related_party");
    EXPECT_EQ(result.message, "还没有相关数据。2024年3月本地暂无法定代表人/股东名单，无法扫描关联方往来；请先维护法人与股东信息");
    EXPECT_EQ(result.summary.toJsonText(), R"({"check":"related_party","hit_count":0})");
}

// Checks which other companies count as peers and by which keys they are found: full name,
// shortened name or tax number. Leads are again ordered by falling amount.
TEST_F(CounterpartyChecksTest, CrossCompanyKeysAndLeads)
{
    seed([this](LedgerFixture &books) {
        // The current company is seeded too and must not become its own peer. The one-character
        // name is left out as well, so six companies give a peer_count of 4.
        books.company(taxId, "杭州测试有限公司");
        books.company("91330100STAR00001X", "杭州星河科技有限公司");
        books.company("91310000YUNFAN0002", "上海云帆有限公司");
        books.company("913300000THREE0003", "三个字");
        books.company("BJ01", " 北京（集团）有限公司 ");
        books.company("91330000SINGLE0001", "甲");

        // The shortened name 上海云帆 finds the full company, and a tax number inside a remark finds
        // its owner. The flows of 66 and 77 must stay out: a single character, or 北京 and 集团 in
        // separate fields, is too weak a match.
        books.flow({"2024-03-02", 2, 5000, "上海云帆", "货款"});
        books.flow({"2024-03-03", 1, 700, "个人", "付款方913300000THREE0003"});
        books.flow({"2024-03-04", 2, 66, "甲", ""});
        books.flow({"2024-03-05", 2, 77, "北京", "集团"});
        books.invoice({"2024-03-05", 1, 8000, "杭州星河科技有限公司", "", "", "软件"});
        books.invoice({"2024-03-06", 2, 300, "某供应商", "", "91310000YUNFAN0002"});
        // Two peers are named but a single lead results. It goes to 上海云帆有限公司, which comes later in
        // this text but earlier in the peer list asserted for April.
        books.voucher("2024-03", "与杭州星河科技及上海云帆往来", {dr("1122", "应收账款", "1,500"), cr("5001", "主营业务收入", "1500")});
    });
    const AgentStepLocalResult result = check("cross_company");
    EXPECT_EQ(result.message, "2024年3月跨企业往来线索 5 笔（对照本地其他 4 家）：\n"
                              "· [invoice] 2024-03-05 →杭州星河科技有限公司 销项 8000.00 元 软件\n"
                              "· [bank_flow] 2024-03-02 →上海云帆有限公司 支出 5000.00 元 货款\n"
                              "· [voucher] 记-1 2024-03-15 →上海云帆有限公司 凭证 1500.00 元 与杭州星河科技及上海云帆往来\n"
                              "· [bank_flow] 2024-03-03 →三个字 收入 700.00 元 付款方913300000THREE0003\n"
                              "· [invoice] 2024-03-06 →上海云帆有限公司 进项 300.00 元 \n"
                              "提示：按名称/税号关键词匹配，可能有同名误报；内部往来应核对是否双边入账。");
    EXPECT_EQ(result.summary.toJsonText(),
              R"({"check":"cross_company","hit_count":5,"peer_count":4,"hits":[)"
              R"({"source":"invoice","date":"2024-03-05","peer":"杭州星河科技有限公司","party":"杭州星河科技有限公司","amount":8000.0,"direction":"销项","resume":"软件"},)"
              R"({"source":"bank_flow","date":"2024-03-02","peer":"上海云帆有限公司","party":"上海云帆","amount":5000.0,"direction":"支出","resume":"货款"},)"
              R"({"source":"voucher","date":"2024-03-15","peer":"上海云帆有限公司","party":"上海云帆有限公司","amount":1500.0,"direction":"凭证",)"
              R"("resume":"与杭州星河科技及上海云帆往来","voucher":"记-1"},)"
              R"({"source":"bank_flow","date":"2024-03-03","peer":"三个字","party":"个人","amount":700.0,"direction":"收入","resume":"付款方913300000THREE0003"},)"
              R"({"source":"invoice","date":"2024-03-06","peer":"上海云帆有限公司","party":"某供应商","amount":300.0,"direction":"进项","resume":""}]})");

    // Only the quiet answer lists the peers. They come in the reverse of the seeding order, and
    // the stored spaces around a name are kept.
    const AgentStepLocalResult quiet = check("cross_company", "2024-04");
    EXPECT_EQ(quiet.message, "2024年4月已对照本地其他 4 家企业名称/税号扫描流水、发票、凭证，未见明显跨公司往来命中。");
    EXPECT_EQ(quiet.summary.toJsonText(), R"({"check":"cross_company","hit_count":0,"peer_count":4,)"
                                          R"("peers":[" 北京（集团）有限公司 ","三个字","上海云帆有限公司","杭州星河科技有限公司"]})");
}

// With the own company and a one-character name removed, no peer remains. The payment to the
// company's own name therefore gives no lead, and the answer is missing data, not a clean scan.
TEST_F(CounterpartyChecksTest, CrossCompanyAloneHasNoData)
{
    seed([this](LedgerFixture &books) {
        books.company(taxId, "杭州测试有限公司");
        books.company("91330000SINGLE0001", " 甲 ");
        books.flow({"2024-03-02", 2, 5000, "杭州测试有限公司", ""});
    });
    const AgentStepLocalResult result = check("cross_company");
    EXPECT_EQ(result.message, "还没有相关数据。2024年3月本地仅有当前一家企业，无法扫描跨公司往来");
    EXPECT_EQ(result.summary.toJsonText(), R"({"check":"cross_company","hit_count":0,"peer_count":0})");
}

TEST_F(CounterpartyChecksTest, FailuresReachTheRunner)
{
    // A usable name is set so that related_party cannot end with its answer for an empty name
    // list.
    companyPerson = QStringLiteral("王法人");
    // Binding owner 0 leaves the ledger uninitialised for the checks that follow. Await it first,
    // or they could run against the old binding. Whole results are compared, so each check must
    // pass on the ledger's error under the common prefix.
    await(ledger.bindOwner(0));
    for (const char *checkId : {"private_transfer", "related_party", "cross_company"})
        EXPECT_EQ(check(checkId), AgentStepLocalResult::failure("账本核对失败：LocalLedger 未初始化")) << checkId;
}

} // namespace
