// The root's own dialog host over the real bridge: a signed-in program serves agent jobs from the
// agent desk server, and the test answers the step's dialog on the main window as a user would.

#include "agent/bridge/desktop_bridge_service.h"
#include "auth/auth_controller.h"
#include "local/local_ledger.h"
#include "main_window.h"
#include "session/app_session.h"
#include "support/agent_desk_server.h"
#include "support/async.h"
#include "support/root_window_fixture.h"
#include "support/test_server.h"
#include "ui/agent/agent_confirm_dialog.h"
#include "ui/agent/invoice_args_form.h"
#include "ui/bootstrap_gate_view.h"
#include "ui/orvane_app.h"
#include "ui/shell/workspace_page.h"
#include "util/preferences.h"
#include "util/secure_store.h"
#include "widgets/mac_button.h"
#include "widgets/top_toast.h"

#include <QJsonDocument>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

namespace {

// Used both for the selected company and for each job on the desk, so that the jobs belong to the
// company the user has open.
const QString kDeskTaxId = QStringLiteral("91330100DESK0001X");

class AgentDialogsEndToEndTest : public RootWindowFixture {
protected:
    AgentDialogsEndToEndTest() : RootWindowFixture(5, QStringLiteral("李会计")) {}

    void SetUp() override
    {
        RootWindowFixture::SetUp();
        // A failed ASSERT in the base only leaves the base's own function, so without this check
        // the sign-in would go on with a half-built fixture.
        if (HasFatalFailure())
            return;
        ASSERT_TRUE(signIn());
        // The same period as in `deskJob`; together with the company's tax id it makes the session
        // match the jobs the tests add.
        root->session().setPeriod(QStringLiteral("2024-03"));
        root->session().selectCompany(
            CompanyItem{.companyName = QStringLiteral("杭州丙有限公司"), .taxId = kDeskTaxId});
    }

    // The dialog the bridge opens for the job's step; the bridge polls every 4 s.
    template <class Dialog> Dialog *waitForStepDialog()
    {
        // Looked up again on each round, since the dialog does not exist until the bridge has
        // fetched the job. 15 seconds leave room for three full polls of 4 seconds.
        Dialog *dialog = nullptr;
        const bool shown = QTest::qWaitFor(
            [&] {
                dialog = window->findChild<Dialog *>();
                return dialog && dialog->isVisible();
            },
            15000);
        // After a timeout the pointer may still name a dialog that was found but never visible, so
        // the outcome of the wait decides and not the pointer.
        return shown ? dialog : nullptr;
    }

    // Only the id, the playbook and the steps differ between jobs; the company and the period are
    // fixed to those of the session.
    static AgentDeskJob deskJob(const QString &jobId, const QString &playbook, std::vector<AgentDeskStep> steps)
    {
        return AgentDeskJob{.jobId = jobId, .taxId = kDeskTaxId, .period = QStringLiteral("2024-03"),
                            .playbook = playbook, .userAsk = QStringLiteral("帮我开一张票"), .steps = std::move(steps)};
    }

    AgentDeskServer desk{server};
};

// The root runs the bridge while the user is signed in with their ledger open, and stops it before
// the login screen shows.
TEST_F(AgentDialogsEndToEndTest, TheBridgeRunsWhileTheUserIsSignedIn)
{
    EXPECT_TRUE(QTest::qWaitFor([&] { return root->desktopBridge().running(); }, 5000));
    await(root->auth().logout());
    // The bridge is checked at once after this wait, with no wait of its own, so it must already
    // have stopped by the time the login screen appears.
    ASSERT_TRUE(QTest::qWaitFor([&] { return home->shownScreen() == StartupGate::Screen::login; }, 5000));
    EXPECT_FALSE(root->desktopBridge().running());
}

TEST_F(AgentDialogsEndToEndTest, ACancelledConfirmationCancelsTheJobAndReportsNothing)
{
    // The second step belongs to the server and stands behind the confirmation, so the job has
    // something left that a cancel must hold back.
    desk.addJob(deskJob(QStringLiteral("J-cancel"), QStringLiteral("invoice_blue"),
                        {AgentDeskStep{.stepType = QStringLiteral("local.user_confirm"),
                                       .tool = QStringLiteral("user_confirm")},
                         AgentDeskStep{.stepType = QStringLiteral("server.invoice_issue"),
                                       .executor = QStringLiteral("server")}}));
    AgentConfirmDialog *dialog = waitForStepDialog<AgentConfirmDialog>();
    ASSERT_TRUE(dialog);
    EXPECT_EQ(dialog->windowTitle(), QStringLiteral("确认开具蓝票"));
    EXPECT_EQ(dialog->window(), window.get()); // a sheet of the main window, not a window of its own
    QTest::mouseClick(dialog->cancelButton(), Qt::LeftButton);

    // The cancel reaches the desk some time after the click, so the test waits for it; only then
    // do the empty results and the zero advance calls mean anything.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !desk.cancels().isEmpty(); }, 10000));
    EXPECT_EQ(desk.cancels(), QStringList{QStringLiteral("J-cancel")});
    EXPECT_TRUE(desk.results().isEmpty());
    EXPECT_EQ(desk.count(AgentDeskServer::Call::advance), 0);
}

TEST_F(AgentDialogsEndToEndTest, AConfirmedInvoiceFormReportsItsMap)
{
    // The arguments fill the form in advance, so it can be confirmed without typing. The rate is
    // given as 13 and must come back as 0.13.
    desk.addJob(deskJob(QStringLiteral("J-invoice"), QStringLiteral("invoice_blue"),
                        {AgentDeskStep{.stepType = QStringLiteral("local.collect_invoice_args"),
                                       .tool = QStringLiteral("collect_invoice_args"),
                                       .args = QJsonObject{{"gmf_nsrmc", QStringLiteral("宁波乙有限公司")},
                                                           {"gmf_nsrsbh", QStringLiteral("91330200MA2B")},
                                                           {"amount", 1200.0},
                                                           {"tax_rate", 13}}}}));
    InvoiceArgsForm *form = waitForStepDialog<InvoiceArgsForm>();
    ASSERT_TRUE(form);
    QTest::mouseClick(form->confirmButton(), Qt::LeftButton);

    ASSERT_TRUE(QTest::qWaitFor([&] { return !desk.results().isEmpty(); }, 10000));
    const QList<AgentDeskResult> results = desk.results();
    // Stops the test unless exactly one result came in, as the lines below read the first entry.
    ASSERT_EQ(results.size(), 1);
    EXPECT_EQ(results[0].jobId, QStringLiteral("J-invoice"));
    const QJsonObject body = QJsonDocument::fromJson(results[0].body).object();
    EXPECT_EQ(body.value("ok").toBool(), true);
    EXPECT_EQ(body.value("message").toString(), QStringLiteral("已填写开票信息：购方 宁波乙有限公司，普票，价税合计 1200.00"));
    // The summary is searched in the raw bytes because a parsed object would lose what is being
    // checked: QJsonObject sorts its keys, and the number 1200.0 would no longer differ from 1200.
    // The two literals join into one text.
    EXPECT_TRUE(results[0].body.contains(
        R"("summary":{"gmf_nsrmc":"宁波乙有限公司","gmf_nsrsbh":"91330200MA2B","gmf_lx":"0","fplxdm":"030",)"
        R"("jshj":1200.0,"tax_rate":0.13,"goods_name":"技术服务费","tool":"collect_invoice_args"})"))
        << results[0].body.toStdString();
    // A confirmed step must report its result and not cancel the job as well.
    EXPECT_TRUE(desk.cancels().isEmpty());
}

} // namespace
