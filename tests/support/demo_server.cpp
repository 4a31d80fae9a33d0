#include "support/demo_server.h"

#include "support/test_server.h"

#include <QDate>
#include <QDateTime>
#include <QJsonArray>
#include <QRandomGenerator>
#include <QStringList>

#include <functional>
#include <utility>

const QString DemoServer::email = QStringLiteral("demo@orvane.cn");
const QString DemoServer::password = QStringLiteral("demo123456");
const QString DemoServer::phone = QStringLiteral("13800000000");
const QString DemoServer::smsCode = QStringLiteral("123456");
const QString DemoServer::taxId = QStringLiteral("91330100MA0000001X");
const QString DemoServer::companyName = QStringLiteral("杭州示例科技有限公司");
const QString DemoServer::invoiceJobId = QStringLiteral("demo-job-invoice");
const QString DemoServer::invoiceQuestion = QStringLiteral("本次开票对应哪份合同？请填写合同编号");

// What the demo server remembers while it runs. The server runs one handler at a time.
struct DemoServer::State {
    QStringList tokens;
    QList<QJsonObject> companies{
        QJsonObject{{"company_name", DemoServer::companyName}, {"tax_id", DemoServer::taxId},
                    {"is_zero", 0}, {"tax_type", "小规模纳税人"}, {"company_person", "张三"},
                    {"company_industry", "软件和信息技术服务业"}, {"accounting_standard", "小企业会计准则"},
                    {"enable_period", "2024-01"}},
        QJsonObject{{"company_name", "宁波示例贸易有限公司"}, {"tax_id", "91330200MA0000002Y"},
                    {"is_zero", 1}, {"tax_type", "一般纳税人"}, {"company_person", "李四"},
                    {"company_industry", "批发业"}, {"accounting_standard", "企业会计准则"},
                    {"enable_period", "2023-07"}},
    };
    // Runs once, at the first sign-in that succeeds.
    std::function<void()> firstSignIn;

    bool signedIn(const RecordedRequest &request) const
    {
        const QString header = request.header("authorization");
        return header.startsWith(QStringLiteral("Bearer ")) && tokens.contains(header.mid(7));
    }

    // What the profile screen changes; the demo signs in with the first values whatever they become.
    QString phone = DemoServer::phone;
    QString email = DemoServer::email;
    QString password = DemoServer::password;

    QJsonObject user() const
    {
        return {{"uid", 1001},        {"phone", phone},       {"email", email},
                {"nickname", "演示用户"}, {"avatar", ""},        {"company_count", int(companies.size())},
                {"phone_bind", 1},    {"email_bind", 1},      {"wechat_bind", 0}};
    }

    TestReply login(const RecordedRequest &request)
    {
        const QJsonObject body = request.json();
        const QString type = body.value("login_type").toString();
        const bool ok = (type == "email_password" && body.value("email").toString() == email &&
                         body.value("password").toString() == password) ||
                        (type == "phone_sms" && body.value("phone").toString() == phone &&
                         body.value("sms_code").toString() == DemoServer::smsCode);
        if (!ok)
            return TestReply::failure(4001, type == "phone_sms" ? "验证码错误" : "邮箱或密码错误");
        const QString token = QString::number(QRandomGenerator::global()->generate64(), 16);
        tokens.append(token);
        if (firstSignIn)
            std::exchange(firstSignIn, {})();
        return TestReply::envelope(QJsonObject{{"token", token}});
    }

    // The SMS and e-mail code of the demo is always smsCode.
    TestReply bindPhone(const QJsonObject &body)
    {
        if (body.value("sms_code").toString() != DemoServer::smsCode ||
            body.value("old_sms_code").toString() != DemoServer::smsCode)
            return TestReply::failure(4001, "验证码错误");
        phone = body.value("phone").toString();
        return TestReply::envelope();
    }

    TestReply bindEmail(const QJsonObject &body)
    {
        if (body.value("email_code").toString() != DemoServer::smsCode)
            return TestReply::failure(4001, "验证码错误");
        email = body.value("email").toString();
        return TestReply::envelope(QJsonObject{{"email", email}});
    }

    TestReply updatePassword(const QJsonObject &body)
    {
        if (body.value("old_password").toString() != password)
            return TestReply::failure(4002, "原密码错误");
        const QString next = body.value("new_password").toString();
        if (next.size() < 6 || next != body.value("re_password").toString())
            return TestReply::failure(4002, "两次输入的新密码不一致或少于 6 位");
        password = next;
        return TestReply::envelope();
    }

    TestReply upsert(const QJsonObject &company)
    {
        const QString taxId = company.value("tax_id").toString().trimmed();
        if (taxId.isEmpty())
            return TestReply::failure(4002, "请填写税号");
        QJsonObject stored = company;
        stored.remove("standard");
        stored.insert("accounting_standard", company.value("standard").toInt() == 2 ? "企业会计准则" : "小企业会计准则");
        for (QJsonObject &existing : companies) {
            if (existing.value("tax_id").toString() == taxId) {
                existing = stored;
                return TestReply::envelope();
            }
        }
        companies.append(stored);
        return TestReply::envelope();
    }

    TestReply remove(const QString &taxId)
    {
        companies.removeIf([&](const QJsonObject &c) { return c.value("tax_id").toString() == taxId; });
        return TestReply::envelope();
    }

    QJsonObject companyList() const
    {
        QJsonArray list;
        for (const QJsonObject &c : companies)
            list.append(c);
        return {{"list", list}, {"total", list.size()}, {"page", 1}, {"limit", 100}};
    }
};

namespace {

// The month the demo's postings are booked in: the one the desktop opens on.
QString demoPeriod()
{
    return QDate::currentDate().toString(QStringLiteral("yyyy-MM"));
}

QString demoDate(int day)
{
    return demoPeriod() + QStringLiteral("-%1").arg(day, 2, 10, QLatin1Char('0'));
}

// A bank transaction of a statement as the server reads it.
QJsonObject demoBankFlow(int day, int direction, double amount, const QString &counterpart, const QString &resume,
                         const QString &matchType, const QString &group = {}, bool skipPosting = false)
{
    return {{"group", group},         {"trade_date", demoDate(day)}, {"direction", direction},
            {"amount", amount},       {"counterpart", counterpart},  {"resume", resume},
            {"account_no", "3301040160000012345"}, {"match_type", matchType}, {"skip_posting", skipPosting}};
}

QJsonObject demoOpenItem(const QString &type, const QString &code, const QString &name, double amount,
                         const QString &resume)
{
    return {{"item_type", type}, {"class_id", code},       {"class_name", name},
            {"amount", amount},  {"period", demoPeriod()}, {"resume", resume}};
}

// A posting finished on another device, waiting to be booked on this desktop.
QJsonObject demoSync(const QString &syncId, const QString &postingId, qint64 remoteId, const QJsonArray &entries,
                     const QString &summary, const QJsonArray &openItems = {}, const QJsonArray &bankFlows = {},
                     const QString &fileName = {})
{
    QJsonObject posting = PostingServer::state(postingId, 2, DemoServer::taxId, entries, summary);
    posting.insert("id", remoteId);
    posting.insert("open_items", openItems);
    posting.insert("bank_flows", bankFlows);
    return {{"sync_id", syncId},        {"tax_id", DemoServer::taxId},
            {"period", demoPeriod()},   {"posting_id", postingId},
            {"upload_id", fileName.isEmpty() ? QString() : postingId + QStringLiteral("-upload")},
            {"has_file", !fileName.isEmpty()},
            {"file_name", fileName},    {"posting", posting}};
}

// One subject of the demo's chart; class types as the server numbers them: 1 assets,
// 2 liabilities, 4 equity, 6 profit and loss.
QJsonObject demoSubject(const QString &code, const QStringList &names, int side, int type)
{
    static const char *const nameKeys[] = {"class_name_one", "class_name_two", "class_name_three"};
    QJsonObject subject{{"class_id", code},   {"class_level", int(names.size())},
                        {"class_side", side}, {"class_type", type},
                        {"standard_type", 0}, {"status", 0}};
    for (qsizetype level = 0; level < names.size(); ++level)
        subject.insert(QLatin1String(nameKeys[level]), names[level]);
    return subject;
}

// The standard chart the demo's books use: the parents of every code its postings book to.
QJsonArray demoBaseChart()
{
    return {demoSubject("1001", {"库存现金"}, 0, 1),     demoSubject("1002", {"银行存款"}, 0, 1),
            demoSubject("1122", {"应收账款"}, 0, 1),     demoSubject("2211", {"应付职工薪酬"}, 1, 2),
            demoSubject("3001", {"实收资本"}, 1, 4),     demoSubject("6001", {"主营业务收入"}, 1, 6),
            demoSubject("6602", {"管理费用"}, 0, 6)};
}

// The first company's own subjects below the standard ones.
QJsonArray demoCompanyChart()
{
    return {demoSubject("2211001", {"应付职工薪酬", "工资"}, 1, 2),
            demoSubject("2211002", {"应付职工薪酬", "社保（个人部分）"}, 1, 2),
            demoSubject("2211003", {"应付职工薪酬", "社保（企业部分）"}, 1, 2),
            demoSubject("6602001", {"管理费用", "工资"}, 0, 6),
            demoSubject("6602002", {"管理费用", "社保"}, 0, 6),
            demoSubject("6602003", {"管理费用", "办公费"}, 0, 6)};
}

QJsonObject demoSubjectPage(const QJsonArray &list)
{
    return {{"list", list}, {"total", list.size()}};
}

} // namespace

DemoServer::DemoServer(TestServer &server)
    : _state(std::make_unique<State>()),
      _declare(server, [this](const RecordedRequest &r) { return _state->signedIn(r); }),
      _posting(server, [this](const RecordedRequest &r) { return _state->signedIn(r); }),
      _desk(server, [this](const RecordedRequest &r) { return _state->signedIn(r); })
{
    State &state = *_state;
    auto signedIn = [&state](auto answer) {
        return [&state, answer](const RecordedRequest &r) {
            return state.signedIn(r) ? answer(r) : TestReply::failure(401, "未登录", 401);
        };
    };

    server.on("POST", "/api/v1/login", [&state](const RecordedRequest &r) { return state.login(r); });
    server.on("POST", "/api/v1/send_sms", TestReply::envelope());
    server.on("POST", "/api/v1/send_email", TestReply::envelope());
    server.on("GET", "/api/v1/user/info",
              signedIn([&state](const RecordedRequest &) { return TestReply::envelope(state.user()); }));
    server.on("POST", "/api/v1/user/bind_phone",
              signedIn([&state](const RecordedRequest &r) { return state.bindPhone(r.json()); }));
    server.on("POST", "/api/v1/user/bind_email",
              signedIn([&state](const RecordedRequest &r) { return state.bindEmail(r.json()); }));
    server.on("POST", "/api/v1/user/update_password",
              signedIn([&state](const RecordedRequest &r) { return state.updatePassword(r.json()); }));
    server.on("GET", "/api/v1/company_list",
              signedIn([&state](const RecordedRequest &) { return TestReply::envelope(state.companyList()); }));
    server.on("POST", "/api/v1/company/upsert",
              signedIn([&state](const RecordedRequest &r) { return state.upsert(r.json()); }));
    server.on("POST", "/api/v1/company/delete", signedIn([&state](const RecordedRequest &r) {
                  return state.remove(r.json().value("tax_id").toString().trimmed());
              }));

    server.on("GET", "/api/v1/subjects/base",
              signedIn([](const RecordedRequest &) { return TestReply::envelope(demoSubjectPage(demoBaseChart())); }));
    server.on("GET", "/api/v1/subjects/company", signedIn([](const RecordedRequest &r) {
                  const bool first = r.query.value("tax_id") == DemoServer::taxId;
                  return TestReply::envelope(demoSubjectPage(first ? demoCompanyChart() : QJsonArray{}));
              }));

    // Declaration states of the demo companies, and blue invoices that the demo bureau issues at once.
    _declare.setStatus(taxId, DeclareServer::declared(taxId, false, true));
    _declare.setStatus(taxId, DeclareServer::declared(taxId, false, true), true);
    _declare.setStatus("91330200MA0000002Y", DeclareServer::declared("91330200MA0000002Y", true, true));
    _declare.setStatus("91330200MA0000002Y", DeclareServer::declared("91330200MA0000002Y", true, true), true);
    _declare.setInvoiceTask("success", QString());
    // Declarations run twice, then end; the first company's number is allocated on first use and a
    // send cools down for a minute; its payroll holds three persons, one still without an ID number.
    _declare.setRunTask("success", QStringLiteral("已提交税局"), 2);
    _declare.setAllocation("13900000001");
    _declare.setSendCooldown(60);
    _declare.setPayroll(taxId,
                        QJsonArray{DeclareServer::payrollPerson("张三", "330101199001011234", 8000, 640, 160, 40, 960),
                                   DeclareServer::payrollPerson("李四", "", 6000, 480, 120, 30, 0),
                                   DeclareServer::payrollPerson("王五", "330101199202021234", 5000)});

    // Every uploaded document is read within a few fetches: running twice, then done with a bank
    // balance against paid-in capital, which the opening-balance import also takes as its table.
    _posting.setNewTaskScript([](const QString &id, const QString &taxId) {
        const QJsonArray lines{PostingServer::line("1002", "银行存款", 0, "50000.00", "收到投资款"),
                               PostingServer::line("3001", "实收资本", 1, "50000.00", "收到投资款")};
        return QList<QJsonObject>{PostingServer::state(id, 1, taxId), PostingServer::state(id, 1, taxId),
                                  PostingServer::state(id, 2, taxId, lines, QStringLiteral("收到投资款 50000 元"))};
    });

    queueDeskWork();
    state.firstSignIn = [this] { queueJobs(); };
}

DemoServer::~DemoServer() = default;

void DemoServer::queueDeskWork()
{
    // The phone asks for the month's vouchers.
    _desk.addRelay(QJsonObject{{"request_id", "demo-relay-1"}, {"tax_id", taxId}, {"period", demoPeriod()},
                               {"kind", "voucher_summary"}});

    // The postings are booked in the order of their dates, so the month's vouchers are numbered by
    // date. Office supplies first, with the invoice it was read from.
    _desk.addSync(demoSync("demo-sync-1", "demo-posting-1", 9001,
                           QJsonArray{PostingServer::line("6602003", "管理费用-办公费", 0, "860.00", "购买办公用品", demoDate(2)),
                                      PostingServer::line("1002", "银行存款", 1, "860.00", "购买办公用品", demoDate(2))},
                           QStringLiteral("购买办公用品"), {}, {}, QStringLiteral("办公用品发票.txt")),
                  QStringLiteral("办公用品发票 860.00 元").toUtf8());

    // The sale to the customer, on credit: the receivable that the customer's payment settles.
    const QString customer = QStringLiteral("杭州客户贸易有限公司");
    const QString sale = QStringLiteral("应收") + customer + QStringLiteral("货款");
    _desk.addSync(demoSync("demo-sync-2", "demo-posting-2", 9002,
                           QJsonArray{PostingServer::line("1122", "应收账款", 0, "30000.00", sale, demoDate(3)),
                                      PostingServer::line("6001", "主营业务收入", 1, "30000.00", sale, demoDate(3))},
                           sale));

    // The month's bank statement with the payroll sheet: the accrued net salaries are an open item;
    // the customer's payment is booked by its own voucher against the receivable; the salary
    // payment skips posting, so the import writes it off automatically against the accrual; the
    // social-insurance payment finds no accrual yet and waits.
    const QString accrual = QStringLiteral("计提本月工资");
    const QString income = QStringLiteral("收到") + customer + QStringLiteral("货款");
    _desk.addSync(demoSync("demo-sync-3", "demo-posting-3", 9003,
                           QJsonArray{PostingServer::line("6602001", "管理费用-工资", 0, "10000.00", accrual, demoDate(5), "G1"),
                                      PostingServer::line("2211001", "应付职工薪酬-工资", 1, "10000.00", accrual, demoDate(5), "G1"),
                                      PostingServer::line("1002", "银行存款", 0, "30000.00", income, demoDate(8), "BF1"),
                                      PostingServer::line("1122", "应收账款", 1, "30000.00", income, demoDate(8), "BF1")},
                           QStringLiteral("本月银行流水与工资表"),
                           QJsonArray{demoOpenItem("payroll_net", "2211001", "应付职工薪酬-工资", 10000,
                                                   QStringLiteral("本月工资（实发）"))},
                           QJsonArray{demoBankFlow(8, 1, 30000, customer, QStringLiteral("货款"), {}, "BF1"),
                                      demoBankFlow(10, 2, 10000, "本公司员工", QStringLiteral("代发工资"), "payroll_net",
                                                   {}, true),
                                      demoBankFlow(15, 2, 3200, "杭州市社会保险事业管理中心", QStringLiteral("社保费扣缴"),
                                                   "si_company")}));

    // The employer's social insurance of the month, accrued after the statement: the waiting payment
    // can now be written off against it by hand.
    const QString insurance = QStringLiteral("计提本月企业社保");
    _desk.addSync(demoSync("demo-sync-4", "demo-posting-4", 9004,
                           QJsonArray{PostingServer::line("6602002", "管理费用-社保", 0, "3200.00", insurance, demoDate(15)),
                                      PostingServer::line("2211003", "应付职工薪酬-社保（企业部分）", 1, "3200.00", insurance,
                                                          demoDate(15))},
                           insurance));
}

void DemoServer::queueJobs()
{
    const QString now = QDateTime::currentDateTimeUtc().toString(Qt::ISODate);
    // A blue invoice: the desktop checks its context, asks for the contract, lets the user check the
    // invoice's arguments and confirm, then the server issues it.
    _desk.addJob(AgentDeskJob{
        .jobId = invoiceJobId,
        .taxId = taxId,
        .playbook = "invoice_blue",
        .userAsk = "给杭州客户贸易有限公司开一张技术服务费的数电普票",
        .createdAt = now,
        .steps = {{.stepType = "local.check_context", .tool = "check_context"},
                  {.stepType = "local.ask_user", .tool = "ask_user", .args = {{"question", invoiceQuestion}}},
                  {.stepType = "local.collect_invoice_args",
                   .tool = "collect_invoice_args",
                   .args = {{"gmf_nsrmc", "杭州客户贸易有限公司"}, {"gmf_nsrsbh", "91330100MA0000003Z"},
                            {"gmf_lx", "0"}, {"fplxdm", "030"}, {"jshj", 10100}, {"tax_rate", 0.01},
                            {"goods_name", "技术服务费"}}},
                  {.stepType = "local.user_confirm", .tool = "user_confirm"},
                  {.stepType = "server.invoice_issue", .executor = "server", .runningFetches = 2}},
    });
    // The desktop checks its context and the vouchers' balance, the server takes a few fetches for
    // its own step, then the desktop lists the vouchers.
    _desk.addJob(AgentDeskJob{
        .jobId = "demo-job-1",
        .taxId = taxId,
        .playbook = "agent",
        .userAsk = "帮我看看本月凭证借贷是否平衡",
        .createdAt = now,
        .steps = {{.stepType = "local.check_context", .tool = "check_context"},
                  {.stepType = "local.ledger_check", .tool = "ledger_check", .args = {{"check", "voucher_balance"}}},
                  {.stepType = "server.declare_setup", .executor = "server", .runningFetches = 3},
                  {.stepType = "local.ledger_query", .tool = "ledger_query", .args = {{"entity", "vouchers"}}}},
    });
}
