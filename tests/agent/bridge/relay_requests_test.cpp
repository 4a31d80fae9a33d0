/*
 * Queues read requests on the test server and checks the JSON the bridge posts back after
 * answering them from the ledger. Two companies are seeded so that the limits show: a resume one
 * character too long and more subjects than one answer carries. A request stays pending until a
 * result, successful or not, has been accepted by the server. The tests cover the answers by kind,
 * a failed post, a failed listing and a ledger with no user bound.
 */
#include "desktop_bridge_fixture.h"

#include <QJsonArray>
#include <QJsonDocument>

namespace {

using Call = AgentDeskServer::Call;

class RelayRequestsTest : public DesktopBridgeTest {
protected:
    void SetUp() override
    {
        // A: three vouchers in March, one audited; resumes of 40 and 41 characters. B: 120 subjects in May.
        seed(taxA, [](LedgerFixture &books) {
            const QString forty(40, QChar(u'账'));
            const qint64 first = books.voucher("2024-03", forty, {dr("1002", "银行存款", "100"), cr("6001", "主营业务收入", "100")});
            books.audit(first);
            // With 41 characters this resume is one over the limit and comes back as its first 40
            // followed by an ellipsis; the voucher before it, at exactly 40, comes back whole.
            books.voucher("2024-03", forty + u'尾', {dr("6602", "管理费用", "30"), cr("1002", "银行存款", "30")});
            books.voucher("2024-03", "短", {dr("1001", "库存现金", "5"), cr("1002", "银行存款", "5")});
        });
        seed(taxB, [](LedgerFixture &books) {
            std::vector<FixtureLine> lines;
            // Sixty debit and sixty credit lines of 1 keep the voucher balanced and give 120
            // subjects, 3000 to 3059 and 4000 to 4059, so an answer limited to 80 rows starts at
            // 3000.
            for (int i = 0; i < 60; ++i) {
                lines.push_back(dr(QString::number(3000 + i), QStringLiteral("借方科目%1").arg(i), "1"));
                lines.push_back(cr(QString::number(4000 + i), QStringLiteral("贷方科目%1").arg(i), "1"));
            }
            books.voucher("2024-05", "多科目", lines);
        });
    }

    static QJsonObject request(const char *id, const char *kind, const QString &period, const QJsonObject &args = {},
                               const QString &taxId = taxA)
    {
        return {{"request_id", id}, {"tax_id", taxId}, {"period", period}, {"kind", kind}, {"args", args}};
    }

    // The posted body's "result" with its keys in order, or the whole body of a failure.
    static QJsonObject bodyOf(const QByteArray &body) { return QJsonDocument::fromJson(body).object(); }

    void answerAll(int expected)
    {
        bridge->start();
        // Waits for at least the expected number, then settles and compares exactly, so that a
        // request answered twice is caught as well.
        ASSERT_TRUE(runUntil([&] { return desk.relayResults().size() >= expected; }));
        settle();
        ASSERT_EQ(desk.relayResults().size(), expected);
    }
};

TEST_F(RelayRequestsTest, AnswersByKind)
{
    struct Case {
        QJsonObject request;
        const char *head;   // the start of the posted body, keys in order
        const char *detail; // what else is checked (below)
    };
    // R1 names no report type and gets income. Blanks around the period, the tax id and the report
    // type are trimmed, but the kind is matched by case, so "Reports" in R6 is refused.
    const Case cases[] = {
        {request("R1", "reports", " 2024-03 "),
         R"({"ok":true,"result":{"kind":"reports","tax_id":"91330100BRIDGE00A","period":"2024-03","report_type":"income","lines":[{"code":)",
         "income"},
        {request("R2", "reports", "2024-03", {{"report_type", " cashFlow "}}, QStringLiteral(" ") + taxA + " "),
         R"({"ok":true,"result":{"kind":"reports","tax_id":"91330100BRIDGE00A","period":"2024-03","report_type":"cashFlow","lines":[)",
         "cashFlow"},
        {request("R3", "reports", "2024-03", {{"report_type", "balance"}}),
         R"({"ok":true,"result":{"kind":"reports","tax_id":"91330100BRIDGE00A","period":"2024-03","report_type":"balance","lines":[)",
         "balance"},
        {request("R4", "subject_balance", "2024-05", {}, taxB),
         R"({"ok":true,"result":{"kind":"subject_balance","tax_id":"91330100BRIDGE00B","period":"2024-05","total_rows":120,"rows":[{"class_id":"3000","class_name":"借方科目0","opening_debit":0.0,"opening_credit":0.0,"period_debit":1.0,"period_credit":0.0,"ending_debit":1.0,"ending_credit":0.0},)",
         "80 rows"},
        {request("R5", "voucher_summary", "2024-03"),
         "", "vouchers"},
        {request("R6", "Reports", "2024-03"), R"({"ok":false,"error_msg":"不支持的查询类型"})", "whole"},
    };
    for (const Case &c : cases)
        desk.addRelay(c.request);
    answerAll(int(std::size(cases)));

    const QList<QByteArray> bodies = desk.relayResults();
    const QString forty(40, QChar(u'账'));
    for (qsizetype i = 0; i < bodies.size(); ++i) {
        // Relies on requests being answered in the order they were queued: the body at index i
        // belongs to the case at index i.
        const Case &c = cases[i];
        const QByteArray &body = bodies[i];
        SCOPED_TRACE(c.request.value("request_id").toString().toStdString());
        const QJsonObject result = bodyOf(body).value("result").toObject();
        const QString detail = QString::fromUtf8(c.detail);
        if (detail == "whole") {
            EXPECT_EQ(body, QByteArray(c.head));
        } else if (detail == "vouchers") {
            // Newest voucher first, and two of the three unaudited. Parsed objects are compared
            // here, which ignores key order.
            const QJsonObject expected = QJsonDocument::fromJson(
                QStringLiteral(R"({"kind":"voucher_summary","tax_id":"%1","period":"2024-03","voucher_count":3,)"
                               R"("unaudited_count":2,"recent":[{"voucher_no":"记-3","resume":"短","audit_status":0},)"
                               R"({"voucher_no":"记-2","resume":"%2…","audit_status":0},)"
                               R"({"voucher_no":"记-1","resume":"%2","audit_status":1}]})")
                    .arg(taxA, forty)
                    .toUtf8()).object();
            EXPECT_EQ(result, expected);
            // QJsonObject sorts its keys, so the order in which they were sent can be checked only
            // on the raw bytes.
            EXPECT_TRUE(body.startsWith(R"({"ok":true,"result":{"kind":"voucher_summary","tax_id")")) << body.toStdString();
        } else {
            EXPECT_TRUE(body.startsWith(c.head)) << body.toStdString();
        }
        if (detail == "80 rows") {
            // The rows are cut at 80, while total_rows in the expected head still says 120.
            EXPECT_EQ(result.value("rows").toArray().size(), 80);
        }
        if (detail == "income" || detail == "cashFlow" || detail == "balance") {
            const FinancialReportType type = detail == "income" ? FinancialReportType::income
                : detail == "balance"                           ? FinancialReportType::balance
                                                                : FinancialReportType::cashFlow;
            // Built by asking the ledger directly for the same report. This shows that the relay
            // passes the lines on unchanged, not that their figures are right.
            QJsonArray expectedLines;
            for (const ReportLine &line : await(ledger.buildFinancialReport("2024-03", taxA, type)))
                expectedLines.append(line.toJson());
            EXPECT_EQ(result.value("lines").toArray(), expectedLines);
        }
    }
    // The refused request is gone too: an error answer settles a request just as a result does.
    EXPECT_TRUE(desk.pendingRelays().isEmpty());
}

TEST_F(RelayRequestsTest, AFailedPostLeavesTheRequestForTheNextTick)
{
    desk.addRelay(request("R1", "voucher_summary", "2024-03"));
    desk.setFailing(Call::relayResult);
    bridge->start();
    ASSERT_TRUE(runUntil([&] { return desk.count(Call::relayResult) == 2; })); // the answer, then the failure
    settle();
    EXPECT_EQ(desk.pendingRelays(), QStringList{"R1"});

    desk.setFailing(Call::relayResult, false);
    elapse(4);
    // This list holds only accepted bodies, so the two failed posts before it do not count.
    ASSERT_TRUE(runUntil([&] { return desk.relayResults().size() == 1; }));
    EXPECT_TRUE(desk.relayResults().first().startsWith(R"({"ok":true,"result":{"kind":"voucher_summary")"));
    EXPECT_TRUE(desk.pendingRelays().isEmpty());
}

TEST_F(RelayRequestsTest, AFailedListingEndsThePassQuietlyAndTheTickGoesOn)
{
    desk.addRelay(request("R1", "voucher_summary", "2024-03"));
    desk.setFailing(Call::relays);
    bridge->start();
    // The jobs are listed after the relayed requests within a tick, so this call proves that the
    // failed listing did not end the tick.
    ASSERT_TRUE(runUntil([&] { return desk.count(Call::list) == 1; }));
    settle();
    EXPECT_EQ(desk.count(Call::relays), 1);
    EXPECT_EQ(desk.count(Call::relayResult), 0);

    desk.setFailing(Call::relays, false);
    // Owner 0 leaves the ledger without open books. The summary then fails, and the text of that
    // failure is posted as the answer instead of the request being dropped.
    await(ledger.bindOwner(0));
    elapse(4);
    ASSERT_TRUE(runUntil([&] { return desk.relayResults().size() == 1; }));
    EXPECT_EQ(desk.relayResults().first(), R"({"ok":false,"error_msg":"LocalLedger 未初始化"})");
}

} // namespace
