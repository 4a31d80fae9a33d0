// The test server as a program, with a small demo account, so the desktop program can be tried by
// hand against it:
//
//   build/tests/orvane_test_server --port 8765
//   ORVANE_API_BASE_URL=http://127.0.0.1:8765 build/runner/orvane
//
// Sign in with demo@orvane.cn / demo123456, or the phone 13800000000 with the SMS code 123456.

#include "support/agent_desk_server.h"
#include "support/declare_server.h"
#include "support/posting_server.h"
#include "support/test_server.h"

#include <QCoreApplication>
#include <QDate>
#include <QDateTime>
#include <QJsonArray>
#include <QRandomGenerator>
#include <QStringList>

#include <csignal>
#include <cstdio>

namespace {

const QString kEmail = QStringLiteral("demo@orvane.cn");
const QString kPassword = QStringLiteral("demo123456");
const QString kPhone = QStringLiteral("13800000000");
const QString kSmsCode = QStringLiteral("123456");

// What the demo server remembers while it runs. The server runs one handler at a time.
struct DemoState {
    QStringList tokens;
    QList<QJsonObject> companies{
        QJsonObject{{"company_name", "杭州示例科技有限公司"}, {"tax_id", "91330100MA0000001X"},
                    {"is_zero", 0}, {"tax_type", "小规模纳税人"}, {"company_person", "张三"},
                    {"company_industry", "软件和信息技术服务业"}, {"accounting_standard", "小企业会计准则"},
                    {"enable_period", "2024-01"}},
        QJsonObject{{"company_name", "宁波示例贸易有限公司"}, {"tax_id", "91330200MA0000002Y"},
                    {"is_zero", 1}, {"tax_type", "一般纳税人"}, {"company_person", "李四"},
                    {"company_industry", "批发业"}, {"accounting_standard", "企业会计准则"},
                    {"enable_period", "2023-07"}},
    };

    bool signedIn(const RecordedRequest &request) const
    {
        const QString header = request.header("authorization");
        return header.startsWith(QStringLiteral("Bearer ")) && tokens.contains(header.mid(7));
    }

    // What the profile screen changes; the demo signs in with the first values whatever they become.
    QString phone = kPhone;
    QString email = kEmail;
    QString password = kPassword;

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
                         body.value("sms_code").toString() == kSmsCode);
        if (!ok)
            return TestReply::failure(4001, type == "phone_sms" ? "验证码错误" : "邮箱或密码错误");
        const QString token = QString::number(QRandomGenerator::global()->generate64(), 16);
        tokens.append(token);
        return TestReply::envelope(QJsonObject{{"token", token}});
    }

    // The SMS and e-mail code of the demo is always kSmsCode.
    TestReply bindPhone(const QJsonObject &body)
    {
        if (body.value("sms_code").toString() != kSmsCode || body.value("old_sms_code").toString() != kSmsCode)
            return TestReply::failure(4001, "验证码错误");
        phone = body.value("phone").toString();
        return TestReply::envelope();
    }

    TestReply bindEmail(const QJsonObject &body)
    {
        if (body.value("email_code").toString() != kSmsCode)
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
};

int portArgument(const QStringList &args)
{
    const qsizetype at = args.indexOf(QStringLiteral("--port"));
    return at >= 0 && at + 1 < args.size() ? args.at(at + 1).toInt() : 8765;
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);

    // Block the stop signals in every thread (the server's inherit the mask) and wait for them here.
    sigset_t stopSignals;
    sigemptyset(&stopSignals);
    sigaddset(&stopSignals, SIGINT);
    sigaddset(&stopSignals, SIGTERM);
    pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);

    DemoState state;
    TestServer server(portArgument(app.arguments()));
    auto signedIn = [&state](auto answer) {
        return [&state, answer](const RecordedRequest &r) {
            return state.signedIn(r) ? answer(r) : TestReply::failure(401, "未登录", 401);
        };
    };

    server.on("POST", "/api/v1/login", [&](const RecordedRequest &r) { return state.login(r); });
    server.on("POST", "/api/v1/send_sms", TestReply::envelope());
    server.on("POST", "/api/v1/send_email", TestReply::envelope());
    server.on("GET", "/api/v1/user/info", signedIn([&](const RecordedRequest &) {
                  return TestReply::envelope(state.user());
              }));
    server.on("POST", "/api/v1/user/bind_phone", signedIn([&](const RecordedRequest &r) { return state.bindPhone(r.json()); }));
    server.on("POST", "/api/v1/user/bind_email", signedIn([&](const RecordedRequest &r) { return state.bindEmail(r.json()); }));
    server.on("POST", "/api/v1/user/update_password",
              signedIn([&](const RecordedRequest &r) { return state.updatePassword(r.json()); }));
    server.on("GET", "/api/v1/company_list", signedIn([&](const RecordedRequest &) {
                  QJsonArray list;
                  for (const QJsonObject &c : state.companies)
                      list.append(c);
                  return TestReply::envelope(QJsonObject{
                      {"list", list}, {"total", list.size()}, {"page", 1}, {"limit", 100}});
              }));
    server.on("POST", "/api/v1/company/upsert",
              signedIn([&](const RecordedRequest &r) { return state.upsert(r.json()); }));
    server.on("POST", "/api/v1/company/delete", signedIn([&](const RecordedRequest &r) {
                  return state.remove(r.json().value("tax_id").toString().trimmed());
              }));

    // Declaration states of the demo companies, and blue invoices that the demo bureau issues at once.
    DeclareServer declare(server, [&state](const RecordedRequest &r) { return state.signedIn(r); });
    declare.setStatus("91330100MA0000001X", DeclareServer::declared("91330100MA0000001X", false, true));
    declare.setStatus("91330100MA0000001X", DeclareServer::declared("91330100MA0000001X", false, true), true);
    declare.setStatus("91330200MA0000002Y", DeclareServer::declared("91330200MA0000002Y", true, true));
    declare.setStatus("91330200MA0000002Y", DeclareServer::declared("91330200MA0000002Y", true, true), true);
    declare.setInvoiceTask("success", QString());
    // Declarations run twice, then end; the first company's number is allocated on first use and a
    // send cools down for a minute; its payroll holds three persons, one still without an ID number.
    declare.setRunTask("success", QStringLiteral("已提交税局"), 2);
    declare.setAllocation("13900000001");
    declare.setSendCooldown(60);
    declare.setPayroll("91330100MA0000001X",
                       QJsonArray{DeclareServer::payrollPerson("张三", "330101199001011234", 8000, 640, 160, 40, 960),
                                  DeclareServer::payrollPerson("李四", "", 6000, 480, 120, 30, 0),
                                  DeclareServer::payrollPerson("王五", "330101199202021234", 5000)});

    // Every uploaded document is read within a few fetches: running twice, then done with a bank
    // balance against paid-in capital, which the opening-balance import also takes as its table.
    PostingServer posting(server, [&state](const RecordedRequest &r) { return state.signedIn(r); });
    posting.setNewTaskScript([](const QString &id, const QString &taxId) {
        const QJsonArray lines{PostingServer::line("1002", "银行存款", 0, "50000.00", "收到投资款"),
                               PostingServer::line("3001", "实收资本", 1, "50000.00", "收到投资款")};
        return QList<QJsonObject>{PostingServer::state(id, 1, taxId), PostingServer::state(id, 1, taxId),
                                  PostingServer::state(id, 2, taxId, lines, QStringLiteral("收到投资款 50000 元"))};
    });

    // One agent job for the first demo company: the desktop checks its context and the vouchers'
    // balance, the server takes a few fetches for its own step, then the desktop lists the vouchers.
    // Each result the desktop reports is printed here.
    AgentDeskServer desk(server, [&state](const RecordedRequest &r) { return state.signedIn(r); });
    desk.addJob(AgentDeskJob{
        .jobId = "demo-job-1",
        .taxId = "91330100MA0000001X",
        .playbook = "agent",
        .userAsk = "帮我看看本月凭证借贷是否平衡",
        .createdAt = QDateTime::currentDateTimeUtc().toString(Qt::ISODate),
        .steps = {{.stepType = "local.check_context", .tool = "check_context"},
                  {.stepType = "local.ledger_check", .tool = "ledger_check", .args = {{"check", "voucher_balance"}}},
                  {.stepType = "server.declare_setup", .executor = "server", .runningFetches = 3},
                  {.stepType = "local.ledger_query", .tool = "ledger_query", .args = {{"entity", "vouchers"}}}},
    });
    desk.setResultListener([](const AgentDeskResult &result) {
        std::printf("agent job %s, step %lld: %s\n", qPrintable(result.jobId), result.stepNo, result.body.constData());
        std::fflush(stdout);
    });

    // The phone asks for the month's vouchers; a posting finished on another device waits, with its
    // source file, to be booked on this desktop.
    const QString demoPeriod = QDate::currentDate().toString("yyyy-MM");
    desk.addRelay(QJsonObject{{"request_id", "demo-relay-1"}, {"tax_id", "91330100MA0000001X"},
                              {"period", demoPeriod}, {"kind", "voucher_summary"}});
    const QJsonArray demoEntries{
        QJsonObject{{"class_id", "6602"}, {"class_name", "管理费用"}, {"class_side", 0}, {"amount", "860.00"},
                    {"resume", "购买办公用品"}},
        QJsonObject{{"class_id", "1002"}, {"class_name", "银行存款"}, {"class_side", 1}, {"amount", "860.00"},
                    {"resume", "购买办公用品"}}};
    desk.addSync(QJsonObject{{"sync_id", "demo-sync-1"}, {"tax_id", "91330100MA0000001X"}, {"period", demoPeriod},
                             {"posting_id", "demo-posting-1"}, {"upload_id", "demo-upload-1"}, {"has_file", true},
                             {"file_name", "办公用品发票.txt"},
                             {"posting", QJsonObject{{"id", 9001}, {"posting_id", "demo-posting-1"},
                                                     {"tax_id", "91330100MA0000001X"}, {"status", 2},
                                                     {"balanced", true}, {"entries", demoEntries}}}},
                 QStringLiteral("办公用品发票 860.00 元").toUtf8());
    desk.setRelayListener([](const QByteArray &body) {
        std::printf("relay answer: %s\n", body.constData());
        std::fflush(stdout);
    });
    desk.setAckListener([](const QString &syncId) {
        std::printf("synced posting %s booked on the desktop\n", qPrintable(syncId));
        std::fflush(stdout);
    });

    std::printf("test server on %s\n"
                "  start the program with ORVANE_API_BASE_URL=%s\n"
                "  sign in with %s / %s, or %s with the SMS code %s\n"
                "  the demo agent job waits 10 minutes for the desktop, then the desktop cancels it as stale\n"
                "  Ctrl-C stops it\n",
                qPrintable(server.baseUrl()), qPrintable(server.baseUrl()), qPrintable(kEmail),
                qPrintable(kPassword), qPrintable(kPhone), qPrintable(kSmsCode));
    std::fflush(stdout);

    int received = 0;
    sigwait(&stopSignals, &received);
    return 0;
}
