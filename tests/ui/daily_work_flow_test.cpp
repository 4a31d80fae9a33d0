// A bookkeeper's day in the workspace: add a client company, choose it, enter a voucher, find it,
// correct it, and see it go to the recycle bin and come back; over the test server and a real
// ledger file.

#include "ui/companies/companies_page.h"
#include "ui/shell/mac_shell_scaffold.h"
#include "ui/shell/shell_page.h"
#include "ui/vouchers/choice_chip.h"
#include "ui/vouchers/voucher_detail_pane.h"
#include "ui/vouchers/voucher_editor_dialog.h"
#include "ui/vouchers/vouchers_page.h"
#include "widgets/elided_label.h"
#include "widgets/status_chip.h"
#include "widgets/voucher_entries_table.h"

#include "support/companies_screen_steps.h"
#include "support/company_server.h"
#include "support/screen_input.h"
#include "support/shell_fixture.h"
#include "support/vouchers_screen_steps.h"

#include <QDate>
#include <QLabel>
#include <QTest>

namespace {

using screen_input::click;
using screen_input::toastText;
using screen_input::waitToast;

const QString kTaxId = QStringLiteral("91330100MA2H3X7Q1K");
const QString kName = QStringLiteral("杭州青禾商贸有限公司");
const QString kOperator = QStringLiteral("u9@example.cn");

class DailyWorkFlowTest : public ShellFixture, public CompaniesScreenSteps, public VouchersScreenSteps {
protected:
    void SetUp() override
    {
        ShellFixture::SetUp();
        // Banners stay up until the next one replaces them, so each step's text can be read.
        topToastTiming() = TopToastTiming{1, 1, 600000};
    }

    CompaniesPage *companiesPage() const override { return qobject_cast<CompaniesPage *>(shell->currentScreen()); }
    VouchersPage *vouchersPage() const override { return qobject_cast<VouchersPage *>(shell->currentScreen()); }

    CompanyServer companyServer{*server};
};

TEST_F(DailyWorkFlowTest, AddAndChooseACompanyThenEnterFindCorrectAndRecycleAVoucher)
{
    open();
    const QString period = session.period();

    // 企业管理: the books hold no company yet.
    clickEntry(QStringLiteral("companies"));
    EXPECT_EQ(shell->scaffold()->title(), QStringLiteral("企业管理"));
    ASSERT_TRUE(companiesPage());
    ASSERT_TRUE(QTest::qWaitFor([&] { return !companiesPage()->isLoading(); }, 5000));
    EXPECT_TRUE(companiesPage()->emptyLabel()->isVisible());
    EXPECT_EQ(companiesPage()->emptyLabel()->text(), QStringLiteral("暂无企业"));

    // Add: the server takes the company, the books keep it, the list shows it; no banner on success.
    addCompany({kName, kTaxId, QStringLiteral("王敏"), QStringLiteral("一般纳税人")});
    EXPECT_EQ(companyServer.company(kTaxId)["company_name"].toString(), kName);
    EXPECT_TRUE(await(ledger.getLocalCompany(kTaxId)).has_value());
    EXPECT_EQ(toastText(), QString());
    ASSERT_EQ(companiesPage()->tiles().size(), 1);
    CompanyListTile *tile = tileOf(kTaxId);
    ASSERT_TRUE(tile);
    EXPECT_EQ(tile->nameText(), kName);
    EXPECT_TRUE(tile->detailText().startsWith(QStringLiteral("税号 ") + kTaxId + QStringLiteral("  ·  正常申报套餐  ·  法人 王敏")));
    EXPECT_FALSE(tile->currentChip()->isVisible());
    EXPECT_EQ(shell->companyChip(), nullptr);

    // Choose: the row carries "当前" and the title bar names the company and period.
    QTest::mouseClick(tile, Qt::LeftButton, {}, QPoint(30, 12));
    ASSERT_TRUE(session.currentCompany());
    EXPECT_EQ(session.currentCompany()->taxId, kTaxId);
    EXPECT_TRUE(tileOf(kTaxId)->currentChip()->isVisible());
    ASSERT_TRUE(shell->companyChip());
    EXPECT_EQ(shell->companyChip()->text(), QString(kName + QStringLiteral(" · ") + period));

    // 凭证管理 opens on the chosen company's empty month.
    clickEntry(QStringLiteral("vouchers"));
    EXPECT_EQ(shell->scaffold()->title(), QStringLiteral("凭证管理"));
    ASSERT_TRUE(vouchersPage());
    settle();
    VouchersPage *page = vouchersPage();
    EXPECT_EQ(page->headerLabel()->text(), QString(kName + QStringLiteral(" · ") + period + QStringLiteral(" · 共 0 张")));
    EXPECT_TRUE(page->emptyListLabel()->isVisible());
    EXPECT_EQ(shell->companyChip()->text(), QString(kName + QStringLiteral(" · ") + period));

    // Enter a voucher of three lines: expenses and input tax against the bank.
    click(page->manualButton());
    VoucherEditorDialog *editor = waitForEditor();
    ASSERT_TRUE(editor);
    EXPECT_EQ(editor->title(), QStringLiteral("手工录入凭证"));
    const QDate lastDay = QDate::fromString(period + QStringLiteral("-01"), Qt::ISODate).addMonths(1).addDays(-1);
    EXPECT_EQ(editor->dateField()->text(), lastDay.toString(Qt::ISODate));
    click(editor->addLineButton());
    ASSERT_EQ(editor->lines().size(), 3u);
    editor->resumeField()->setText(QStringLiteral("购买办公用品"));
    fillLine(editor, 0, QStringLiteral("5602"), QStringLiteral("管理费用"), QStringLiteral("600"));
    fillLine(editor, 1, QStringLiteral("1002"), QStringLiteral("银行存款"), QStringLiteral("678.00"));
    fillLine(editor, 2, QStringLiteral("2221"), QStringLiteral("应交税费"), QStringLiteral("78"));
    click(editor->saveButton());
    waitToast(QStringLiteral("凭证已保存"));
    settle();
    ASSERT_EQ(listedNames(), QStringList{QStringLiteral("记-1")});
    EXPECT_EQ(page->headerLabel()->text(), QString(kName + QStringLiteral(" · ") + period + QStringLiteral(" · 共 1 张")));
    clickRow(0);
    ASSERT_TRUE(page->selected());
    const LocalVoucher created = *page->selected();
    EXPECT_EQ(created.taxId, kTaxId);
    EXPECT_EQ(created.resume, QStringLiteral("购买办公用品"));
    ASSERT_EQ(created.entries.size(), 3u);
    EXPECT_EQ(page->detailPane()->entriesTable()->debitTotalText(), QStringLiteral("678.00"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !page->logs().empty(); }, 3000));
    EXPECT_EQ(page->logs().front().actionLabel(), QStringLiteral("新增凭证"));
    EXPECT_EQ(page->logs().front().operatorName, kOperator);

    // Find it by its summary; a text it does not hold finds nothing.
    EXPECT_EQ(search(QStringLiteral("没有这张")), QString());
    EXPECT_TRUE(page->emptyListLabel()->isVisible());
    EXPECT_EQ(search(QStringLiteral("办公")), QStringLiteral("记-1"));
    clickRow(0);
    ASSERT_TRUE(page->selected());
    // The pane is drawn again once the audit entries are read; the user presses the one on screen.
    ASSERT_TRUE(QTest::qWaitFor([&] {
        return !page->logs().empty() && page->detailPane() && page->detailPane()->editButton()->isVisible();
    }, 3000));

    // Correct it: a larger expense, the bank line to match.
    click(page->detailPane()->editButton());
    editor = waitForEditor();
    ASSERT_TRUE(editor);
    EXPECT_EQ(editor->title(), QStringLiteral("修改凭证 记-1"));
    ASSERT_EQ(editor->lines().size(), 3u);
    type(editor->lines()[0].amount, QStringLiteral("700"));
    type(editor->lines()[2].amount, QStringLiteral("778"));
    click(editor->saveButton());
    waitToast(QStringLiteral("凭证已修改"));
    settle();
    EXPECT_EQ(listedNames(), QStringList{QStringLiteral("记-1")});
    ASSERT_TRUE(page->selected());
    EXPECT_EQ(page->selected()->id, created.id);
    EXPECT_EQ(page->detailPane()->entriesTable()->creditTotalText(), QStringLiteral("778.00"));
    EXPECT_EQ(page->logs().front().actionLabel(), QStringLiteral("修改凭证"));

    // The recycle bin: the voucher leaves the list and shows in the bin, then comes back.
    await(ledger.moveVoucherToTrash(kOperator, created.id));
    click(page->refreshButton());
    settle();
    EXPECT_TRUE(page->vouchers().empty());
    click(page->tabChip(VouchersPage::Tab::trash));
    settle();
    ASSERT_EQ(listedNames(), QStringList{QStringLiteral("记-1")});
    EXPECT_EQ(page->headerLabel()->text(), QString(kName + QStringLiteral(" · 回收站 1 张（彻底删除不可恢复）")));
    EXPECT_EQ(page->logs().front().actionLabel(), QStringLiteral("移入回收站"));

    await(ledger.restoreVoucherFromTrash(kOperator, created.id));
    expectBackFromTrash(created, QStringLiteral("记-1"));

    // Back on 企业管理 the company is still the current one.
    clickEntry(QStringLiteral("companies"));
    ASSERT_TRUE(companiesPage());
    ASSERT_TRUE(QTest::qWaitFor([&] { return !companiesPage()->isLoading() && tileOf(kTaxId); }, 5000));
    EXPECT_TRUE(tileOf(kTaxId)->currentChip()->isVisible());
}

} // namespace
