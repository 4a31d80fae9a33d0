// The demo account that scripts/run serves, signed in through the real root on a fresh data folder:
// what the README's walk of the demo says a new user finds and does first.

#include "session/app_session.h"
#include "support/async.h"
#include "support/demo_server.h"
#include "support/root_window_fixture.h"
#include "support/screen_input.h"
#include "support/sheet_input.h"
#include "ui/bank_flow/bank_flow_page.h"
#include "ui/books/subject_balance_page.h"
#include "ui/companies/companies_page.h"
#include "ui/companies/company_list_tile.h"
#include "ui/shell/shell_page.h"
#include "ui/shell/shell_sections.h"
#include "ui/shell/workspace_page.h"
#include "widgets/mac_button.h"
#include "widgets/record_row.h"

#include <QJsonDocument>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTest>

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>

namespace {

class DemoFirstSignInTest : public RootWindowFixture {
protected:
    DemoFirstSignInTest() : RootWindowFixture(1001, QStringLiteral("演示用户")) {}

    void SetUp() override
    {
        RootWindowFixture::SetUp();
        // The demo's own sign-in and user replace the fixture's.
        demo = std::make_unique<DemoServer>(server);
    }

    void TearDown() override
    {
        RootWindowFixture::TearDown();
        demo.reset();
    }

    WorkspacePage *signInAsDemoUser()
    {
        if (!QTest::qWaitFor([&] { return home->shownScreen() == StartupGate::Screen::login; }, 5000))
            return nullptr;
        await(root->auth().loginWithEmail(DemoServer::email, DemoServer::password));
        if (!QTest::qWaitFor([&] { return qobject_cast<WorkspacePage *>(home->currentPage()) != nullptr; }, 5000))
            return nullptr;
        return qobject_cast<WorkspacePage *>(home->currentPage());
    }

    // A widget of the window, or of a dialog over it, that the user sees now.
    template <class Shown>
    Shown *shown(const std::function<bool(Shown *)> &matches) const
    {
        for (Shown *widget : window->findChildren<Shown *>()) {
            if (widget->isVisible() && matches(widget))
                return widget;
        }
        return nullptr;
    }
    QLabel *shownLabel(const QString &text) const
    {
        return shown<QLabel>([&](QLabel *label) { return label->text() == text; });
    }
    MacButton *shownButton(const QString &text) const
    {
        return shown<MacButton>([&](MacButton *button) { return button->text() == text; });
    }
    [[nodiscard]] bool waitLabel(const QString &text, int ms = 5000) const
    {
        return QTest::qWaitFor([&] { return shownLabel(text) != nullptr; }, ms);
    }

    // What the desktop reported for a step of the invoice job.
    QJsonObject reported(qint64 stepNo) const
    {
        for (const AgentDeskResult &result : demo->desk().results()) {
            if (result.jobId == DemoServer::invoiceJobId && result.stepNo == stepNo)
                return QJsonDocument::fromJson(result.body).object();
        }
        return {};
    }

    std::unique_ptr<DemoServer> demo;
};

TEST_F(DemoFirstSignInTest, TheJobsDialogsComeFirstThenTheSyncedCompanyAndItsBankFlowsAreThere)
{
    WorkspacePage *workspace = signInAsDemoUser();
    ASSERT_TRUE(workspace);
    ShellPage *shell = workspace->shell();
    EXPECT_EQ(shell->current(), shell_sections::kWorkbench);

    // The invoice job asks first: its question, then the form prefilled from the job, then the
    // confirmation, each answered as the user does.
    ASSERT_TRUE(waitLabel(DemoServer::invoiceQuestion, 15000));
    EXPECT_TRUE(shownLabel(QStringLiteral("需要补充信息")));
    QPlainTextEdit *answer = shown<QPlainTextEdit>([](QPlainTextEdit *) { return true; });
    ASSERT_TRUE(answer);
    QTest::keyClicks(answer, QStringLiteral("HT-2026-001"));
    screen_input::click(shownButton(QStringLiteral("提交")));

    ASSERT_TRUE(waitLabel(QStringLiteral("填写开票信息")));
    EXPECT_TRUE(shown<QLineEdit>([](QLineEdit *edit) { return edit->text() == QStringLiteral("杭州客户贸易有限公司"); }));
    EXPECT_TRUE(shown<QLineEdit>([](QLineEdit *edit) { return edit->text() == QStringLiteral("10100"); }));
    screen_input::click(shownButton(QStringLiteral("确认填写")));

    ASSERT_TRUE(waitLabel(QStringLiteral("确认开具蓝票")));
    EXPECT_TRUE(shownLabel(QStringLiteral("· 已填写开票信息：购方 杭州客户贸易有限公司，普票，价税合计 10100.00")));
    screen_input::click(shownButton(QStringLiteral("确认执行")));

    EXPECT_TRUE(QTest::qWaitFor([&] { return demo->desk().job(DemoServer::invoiceJobId)["status"] == "succeeded"; },
                                15000))
        << QJsonDocument(demo->desk().job(DemoServer::invoiceJobId)).toJson().toStdString();
    EXPECT_EQ(reported(2)["summary"].toObject()["answer"], QStringLiteral("HT-2026-001"));
    EXPECT_EQ(reported(3)["summary"].toObject()["gmf_nsrmc"], QStringLiteral("杭州客户贸易有限公司"));
    EXPECT_EQ(reported(4)["summary"].toObject()["confirmed"], true);

    // The synced postings brought the company into the books; choosing it opens its month.
    shell->selectNav(QStringLiteral("companies"));
    auto *companies = qobject_cast<CompaniesPage *>(shell->currentScreen());
    ASSERT_TRUE(companies);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !companies->isLoading() && !companies->tiles().isEmpty(); }, 5000));
    ASSERT_EQ(companies->tiles().size(), 1);
    CompanyListTile *tile = companies->tiles().front();
    EXPECT_EQ(tile->company().companyName, DemoServer::companyName);
    QTest::mouseClick(tile, Qt::LeftButton, {}, QPoint(20, 10));
    ASSERT_TRUE(root->session().currentCompany());
    EXPECT_EQ(root->session().currentCompany()->taxId, DemoServer::taxId);

    // The statement's flows: the social-insurance payment waits, the salary payment was written off
    // automatically and the income is booked by its voucher.
    shell->selectNav(QStringLiteral("bank_flow"));
    auto *flows = qobject_cast<BankFlowPage *>(shell->currentScreen());
    ASSERT_TRUE(flows);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !flows->isLoading() && flows->flows().size() == 3; }, 5000));
    QStringList chips;
    for (const BankFlowItem &flow : flows->flows())
        chips << BankFlowPage::chipLabelOf(flow) + u' ' + flow.resume;
    EXPECT_EQ(chips, (QStringList{"待核销 社保费扣缴", "已核销 代发工资", "已核销 货款"}));
    EXPECT_EQ(flows->openItemChips(),
              QStringList{QStringLiteral("企业社保 3200.00（%1）").arg(root->session().period())});

    // The waiting one is written off by hand against the accrual.
    QTest::mouseClick(flows->rowOf(flows->flows().front().id), Qt::LeftButton, {}, QPoint(40, 10));
    QWidget *candidates = sheet_input::waitSheet(window.get(), QStringLiteral("writeOffCandidates"));
    ASSERT_TRUE(candidates);
    auto *candidate = candidates->findChild<RecordRow *>(QStringLiteral("writeOffCandidate"));
    ASSERT_TRUE(candidate);
    QTest::mouseClick(candidate, Qt::LeftButton, {}, QPoint(40, 10));
    screen_input::waitToast(QStringLiteral("已核销并生成凭证 记-7"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !flows->isLoading() && flows->openItemChips().isEmpty(); }, 5000));
    EXPECT_EQ(BankFlowPage::chipLabelOf(flows->flows().front()), QStringLiteral("已核销"));

    // The company's chart, synced from the demo, names the parents the postings only imply, and
    // each subject has one name.
    shell->selectNav(QStringLiteral("subject_balance"));
    auto *balances = qobject_cast<SubjectBalancePage *>(shell->currentScreen());
    ASSERT_TRUE(balances);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !balances->isLoading() && !balances->rows().empty(); }, 5000));
    QStringList named;
    for (const SubjectBalanceRow &row : balances->rows())
        named << row.classId + u' ' + row.name;
    EXPECT_EQ(named, (QStringList{"1002 银行存款", "1122 应收账款", "2211 应付职工薪酬", "2211001 应付职工薪酬-工资",
                                  "2211003 应付职工薪酬-社保（企业部分）", "6001 主营业务收入", "6602 管理费用",
                                  "6602001 管理费用-工资", "6602002 管理费用-社保", "6602003 管理费用-办公费"}));
    // The sale came before its receipt: the receivable is booked, then settled, never in credit.
    for (const SubjectBalanceRow &row : balances->rows()) {
        if (row.classId != QLatin1String("1122"))
            continue;
        EXPECT_EQ(row.periodDebit, 30000);
        EXPECT_EQ(row.periodCredit, 30000);
        EXPECT_EQ(row.closingDebit, 0);
        EXPECT_EQ(row.closingCredit, 0);
    }

    // The month's vouchers are numbered in the order of their dates.
    std::vector<LocalVoucher> vouchers = await(root->ledger().listVouchers(DemoServer::taxId));
    std::sort(vouchers.begin(), vouchers.end(),
              [](const LocalVoucher &a, const LocalVoucher &b) { return a.voucherNo < b.voucherNo; });
    QStringList numbered;
    for (const LocalVoucher &voucher : vouchers)
        numbered << QStringLiteral("记-%1 %2 %3").arg(voucher.voucherNo).arg(voucher.date.mid(8), voucher.resume);
    const QString period = root->session().period();
    EXPECT_EQ(numbered, (QStringList{"记-1 02 购买办公用品", "记-2 03 应收杭州客户贸易有限公司货款", "记-3 05 计提本月工资",
                                     "记-4 08 收到杭州客户贸易有限公司货款", "记-5 10 核销实发工资：代发工资",
                                     "记-6 15 计提本月企业社保", "记-7 15 核销企业社保：社保费扣缴"}))
        << period.toStdString();
}

} // namespace
