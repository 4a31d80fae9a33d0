// The bank flow write-off screen driven as a user would, in the workspace over a real ledger file.

#include "ui/bank_flow/bank_flow_page.h"

#include "local/bank_flows/bank_flow_records.h"

#include "ui/vouchers/vouchers_page.h"
#include "widgets/app_theme.h"
#include "widgets/mac_button.h"
#include "widgets/mac_icon_button.h"
#include "widgets/record_list.h"
#include "widgets/record_row.h"
#include "widgets/status_chip.h"

#include "support/ledger_fixture.h"
#include "support/sheet_input.h"
#include "support/shell_fixture.h"
#include "support/widget_screenshot.h"

#include <QLabel>

namespace {

using screen_input::click;
using screen_input::toastText;
using screen_input::waitToast;

// Rows written straight into the ledger carry this tax number. It must be the one of the company
// that SetUp selects, or the page would not list them.
const QString kFlowTaxId = QStringLiteral("91330100MA0000001X");

// Rows go in through the helpers, the page is worked with the mouse, and results are read both
// from its widgets and from the ledger, so that a wrong display and a wrong booking are told
// apart.
class BankFlowPageTest : public ShellFixture {
protected:
    void SetUp() override
    {
        ShellFixture::SetUp();
        // Company and period are set before the shell opens, as they decide which flows are
        // loaded: entries dated in May 2024 show, those of April do not.
        session.selectCompany(company(QStringLiteral("杭州示例科技有限公司")));
        session.setPeriod(QStringLiteral("2024-05"));
    }

    // Looked up on each call and not kept, since the shell can be replaced and its current screen
    // can change. Null when there is no shell or another screen is up.
    BankFlowPage *page() const { return shell ? qobject_cast<BankFlowPage *>(shell->currentScreen()) : nullptr; }

    // Covers a screen that is not there yet as well as a load in progress. Rows are best fetched
    // again by id after it, not kept from before a reload.
    void waitLoaded() { ASSERT_TRUE(QTest::qWaitFor([&] { return page() && !page()->isLoading(); }, 5000)); }

    void openFlows()
    {
        open();
        shell->selectNav(QStringLiteral("bank_flow"));
        waitLoaded();
    }

    qint64 flow(const FixtureFlow &flow, const QString &matchType = {})
    {
        return await(ledger.withDb([=](SqliteDatabase &db) {
            const qint64 id = LedgerFixture(db, kFlowTaxId).flow(flow);
            db.execute("UPDATE local_bank_flows SET match_type = ? WHERE id = ?", {matchType, id});
            return id;
        }));
    }
    qint64 openItem(const FixtureOpenItem &item)
    {
        return await(ledger.withDb([=](SqliteDatabase &db) { return LedgerFixture(db, kFlowTaxId).openItem(item); }));
    }
    double remainingOf(qint64 itemId)
    {
        return await(ledger.withDb([=](SqliteDatabase &db) {
            return db.scalar("SELECT remaining FROM local_open_items WHERE id = ?", {itemId}).toDouble();
        }));
    }
    // Empty both for an unknown flow and for one without a voucher; callers use value_or(0) and
    // take 0 as none.
    std::optional<qint64> voucherOf(qint64 flowId)
    {
        for (const BankFlowItem &item : await(ledger.listBankFlows(kFlowTaxId, {}))) {
            if (item.id == flowId)
                return item.voucherId;
        }
        return std::nullopt;
    }

    RecordRow *row(qint64 flowId) const { return page()->rowOf(flowId); }
    static QString chipOf(RecordRow *row) { return row->findChild<StatusChip *>()->label(); }
    // A row that cannot be written off has no such button at all, so its absence is the answer and
    // not a disabled state.
    static bool writeOffOffered(RecordRow *row) { return row->findChild<MacIconButton *>("bankFlowWriteOff") != nullptr; }

    // The candidates dialog after a press on the flow's entry.
    QWidget *candidatesFor(qint64 flowId)
    {
        // The press is placed near the top left corner of the row; without a position it would
        // land in the middle.
        QTest::mouseClick(row(flowId), Qt::LeftButton, {}, QPoint(40, 10));
        return sheet_input::waitSheet(&window, "writeOffCandidates");
    }
    static QStringList candidateTexts(QWidget *dialog)
    {
        // Gives one string for each candidate, title and subtitle joined by a bar, with line
        // breaks in the subtitle turned into slashes so that a whole candidate can be compared at
        // once.
        QStringList texts;
        for (RecordRow *candidate : dialog->findChildren<RecordRow *>("writeOffCandidate"))
            texts << candidate->titleText() + " | " + candidate->subtitleLines().replace('\n', " / ");
        return texts;
    }
};

TEST_F(BankFlowPageTest, EachEntryShowsItsStateAndOnlyAnOpenOutflowOffersTheWriteOff)
{
    // The rows stand newest first like the page's list, so cases[i], ids[i] and flows()[i] are the
    // same entry. Direction 1 reads 收入; 2 is offered for write-off until it has a voucher, as the
    // third row has with 7; 3 reads 支出 and is not offered. An empty purpose shows as a hyphen in
    // the title, and a subtitle with nothing to say becomes a long dash.
    const struct {
        FixtureFlow flow;
        QString matchType;
        QString title;
        QString subtitle;
        QString chip;
        bool highlighted;
        bool offered;
    } cases[] = {
        {{"2024-05-20", 1, 5000, "", "货款"}, "", "2024-05-20  货款", "—", "收入", true, false},
        {{"2024-05-18", 2, 3200, "杭州税务局", "", {}, true}, "tax_fee", "2024-05-18  -",
         "杭州税务局 · 类型:tax_fee · 需先计提 · 点击可核销", "待核销", false, true},
        {{"2024-05-16", 2, 800, "", "房租", 7}, "", "2024-05-16  房租", "已核销→凭证 #7", "已核销", true, false},
        {{"2024-05-14", 3, 10, "", "手续费"}, "", "2024-05-14  手续费", "—", "支出", false, false},
    };
    std::vector<qint64> ids;
    for (const auto &c : cases)
        ids.push_back(flow(c.flow, c.matchType));
    // Dated one day before the period, so the page must list four of the five flows.
    flow({"2024-04-30", 2, 99, "", "上月"});
    openFlows();
    ASSERT_EQ(page()->flows().size(), std::size(cases));
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(cases[i].title.toStdString());
        RecordRow *entry = row(ids[i]);
        ASSERT_TRUE(entry);
        EXPECT_EQ(entry->titleText(), cases[i].title);
        EXPECT_EQ(entry->subtitleText(), cases[i].subtitle);
        EXPECT_EQ(chipOf(entry), cases[i].chip);
        EXPECT_EQ(entry->findChild<StatusChip *>()->fillColor() != StatusChip("x").fillColor(), cases[i].highlighted);
        EXPECT_EQ(writeOffOffered(entry), cases[i].offered);
        EXPECT_TRUE(entry->findChild<MacIconButton *>("bankFlowDelete"));
    }
    EXPECT_EQ(page()->list()->rows()[0], row(ids[0])); // newest trade date first
    EXPECT_EQ(page()->headerText(), "杭州示例科技有限公司 · 2024-05 银行流水（4）");
    EXPECT_FALSE(page()->isOpenItemsBoxShown());

    // Pressing an inflow does nothing; writing a settled flow off is refused with its voucher.
    QTest::mouseClick(row(ids[0]), Qt::LeftButton, {}, QPoint(40, 10));
    QTest::qWait(30);
    EXPECT_FALSE(sheet_input::visibleSheet(&window, "writeOffCandidates"));
    EXPECT_EQ(toastText(), "");
    // Called directly, as neither of these two rows offers a button for it. The page still refuses
    // and names the reason.
    page()->writeOff(page()->flows()[2]);
    EXPECT_EQ(toastText(), "该流水已关联凭证 #7");
    page()->writeOff(page()->flows()[0]);
    EXPECT_EQ(toastText(), "仅支出流水可核销");
    // An outflow without any candidate.
    QTest::mouseClick(row(ids[1]), Qt::LeftButton, {}, QPoint(40, 10));
    EXPECT_EQ(toastText(), "未找到金额匹配的待核销项（请确认工资计提已入库）");

    // The inflow can still be deleted; another period reloads the list.
    click(row(ids[0])->findChild<MacIconButton *>("bankFlowDelete"));
    EXPECT_TRUE(QTest::qWaitFor([&] { return page()->flows().size() == 3u; }, 5000));
    session.setPeriod("2024-04");
    waitLoaded();
    ASSERT_EQ(page()->flows().size(), 1u);
    EXPECT_EQ(page()->flows()[0].resume, "上月");
}

TEST_F(BankFlowPageTest, SevenOpenItemsShowFourChipsAndTheCountInTheHeader)
{
    // Item i gets period 2024-0(i+1) and the amount 100 + i, so the last, cit, is 106.00 in
    // 2024-07. The chips stop after the four newest, down to stamp in 2024-04, while the header
    // counts all seven.
    const QStringList types{"si_company", "iit", "vat", "stamp", "urban", "surcharge", "cit"};
    for (int i = 0; i < types.size(); ++i)
        openItem({QStringLiteral("2024-0%1").arg(i + 1), 100.0 + i, "2221", "应交税费", "", "", types[i]});
    openItem({"2024-01", 0, "2221", "应交税费", "", "", "vat", 2}); // paid: not listed
    openFlows();
    EXPECT_EQ(page()->headerText(), "杭州示例科技有限公司 · 2024-05 银行流水（0） · 待核销 7");
    EXPECT_TRUE(page()->isOpenItemsBoxShown());
    // Newest period first, as the ledger lists them.
    EXPECT_EQ(page()->openItemChips(), (QStringList{"企业所得税 106.00（2024-07）", "附加税 105.00（2024-06）",
                                                    "城建税 104.00（2024-05）", "印花税 103.00（2024-04）"}));
    EXPECT_TRUE(page()->list()->isShowingEmptyText());
    EXPECT_EQ(page()->list()->emptyText(), "暂无银行流水\n请先在智能分录入库银行流水（税费/发薪会进入待核销）");
}

TEST_F(BankFlowPageTest, ANearMatchIsOfferedButItsWriteOffIsRefused)
{
    // The item is 0.50 short of the flow. That is near enough to be offered, but the write-off
    // takes the flow's whole 5000.00, more than the 4999.50 left, and is refused.
    const qint64 item = openItem({"2024-04", 4999.50, "2211", "应付职工薪酬", "", "", "payroll_net"});
    const qint64 salary = flow({"2024-05-10", 2, 5000, "", "代发工资"});
    openFlows();
    QWidget *dialog = candidatesFor(salary);
    ASSERT_TRUE(dialog);
    EXPECT_EQ(candidateTexts(dialog),
              QStringList{"实发工资  余额 4999.50 | 2024-04 · 应付职工薪酬 / 金额接近；归属期次月；类型命中实发工资"});
    EXPECT_EQ(dialog->findChild<QLabel *>()->text(), "核销流水 5000.00");
    QTest::mouseClick(dialog->findChild<RecordRow *>("writeOffCandidate"), Qt::LeftButton, {}, QPoint(40, 10));
    waitToast("核销金额 5000.00 超过待核销余额 4999.50");
    // The refusal must leave nothing half done: the flow has no voucher, the item keeps its
    // balance and the ledger holds no voucher.
    EXPECT_FALSE(voucherOf(salary).value_or(0));
    EXPECT_DOUBLE_EQ(remainingOf(item), 4999.50);
    EXPECT_TRUE(await(ledger.listVouchers(kFlowTaxId)).empty());
}

TEST_F(BankFlowPageTest, APartialWriteOffKeepsTheItemAndItsVoucherIsListedOnTheVouchersScreen)
{
    // 5000.80 less the flow of 5000 leaves 0.80, so the item stays open with that rest while the
    // flow itself is settled in full.
    const qint64 item = openItem({"2024-04", 5000.80, "2211", "应付职工薪酬", "", "", "payroll_net"});
    const qint64 salary = flow({"2024-05-10", 2, 5000, "张三等5人", "4月代发工资"});
    openFlows();
    EXPECT_EQ(row(salary)->subtitleText(), "张三等5人 · 点击可核销");
    // The link button does what a press on the entry does.
    click(row(salary)->findChild<MacIconButton *>("bankFlowWriteOff"));
    QWidget *dialog = sheet_input::waitSheet(&window, "writeOffCandidates");
    ASSERT_TRUE(dialog);
    QTest::mouseClick(dialog->findChild<RecordRow *>("writeOffCandidate"), Qt::LeftButton, {}, QPoint(40, 10));
    ASSERT_TRUE(QTest::qWaitFor([&] { return toastText().startsWith("已核销并生成凭证 记-"); }, 5000)) << toastText().toStdString();
    waitLoaded();
    const qint64 voucherId = voucherOf(salary).value_or(0);
    ASSERT_GE(voucherId, 1);
    // Compared with a tolerance, as the subtraction need not give exactly 0.80 in binary floating
    // point.
    EXPECT_NEAR(remainingOf(item), 0.80, 1e-9);
    EXPECT_EQ(row(salary)->subtitleText(), QString("张三等5人 · 已核销→凭证 #" + QString::number(voucherId)));
    EXPECT_EQ(chipOf(row(salary)), "已核销");
    EXPECT_FALSE(writeOffOffered(row(salary)));
    EXPECT_EQ(page()->openItemChips(), QStringList{"实发工资 0.80（2024-04）"});
    EXPECT_TRUE(page()->headerText().endsWith("银行流水（1） · 待核销 1"));

    // Deleting the flow leaves its voucher, which the vouchers screen lists.
    click(row(salary)->findChild<MacIconButton *>("bankFlowDelete"));
    EXPECT_TRUE(QTest::qWaitFor([&] { return page()->flows().empty(); }, 5000));
    shell->selectNav(QStringLiteral("vouchers"));
    auto *vouchers = qobject_cast<VouchersPage *>(shell->currentScreen());
    ASSERT_TRUE(vouchers);
    ASSERT_TRUE(QTest::qWaitFor([&] { return vouchers->vouchers().size() == 1; }, 5000));
    EXPECT_EQ(vouchers->vouchers()[0].id, voucherId);
}

// A tax payment one of whose write-offs went waits for what is left of it: the entry says how much,
// and the write-off matches and books that much.
TEST_F(BankFlowPageTest, AFlowPaidInPartShowsAndWritesOffWhatIsLeft)
{
    const qint64 vat = openItem({"2024-04", 600, "2221002", "应交税费-未交增值税", "", "", "vat"});
    openItem({"2024-04", 400, "2221005", "应交税费-应交所得税", "", "", "cit"});
    const qint64 taxes = flow({"2024-05-15", 2, 1000, "杭州税务局", "缴税"});
    const auto flowOf = [&](qint64 id) {
        for (const BankFlowItem &item : await(ledger.listBankFlows(kFlowTaxId, {})))
            if (item.id == id)
                return item;
        return BankFlowItem{};
    };
    const auto itemOf = [&](qint64 id) {
        return await(ledger.withDb([=](SqliteDatabase &db) { return *BankFlows::getOpenItem(db, id); }));
    };
    // Books 600 of the 1000 through the ledger before the page opens. The 400.00 still to be
    // written off is exactly the balance of the other item, which therefore comes first among the
    // candidates.
    await(ledger.writeOffBankFlow(flowOf(taxes), itemOf(vat), 600.0));
    openFlows();
    EXPECT_EQ(row(taxes)->subtitleText(), "杭州税务局 · 已入账 600.00，待核销 400.00 · 点击可核销");
    EXPECT_EQ(chipOf(row(taxes)), "待核销");
    QWidget *dialog = candidatesFor(taxes);
    ASSERT_TRUE(dialog);
    EXPECT_EQ(dialog->findChild<QLabel *>()->text(), "核销流水 400.00");
    ASSERT_FALSE(candidateTexts(dialog).isEmpty());
    EXPECT_TRUE(candidateTexts(dialog).front().startsWith("企业所得税  余额 400.00")) << candidateTexts(dialog).front().toStdString();
    QTest::mouseClick(dialog->findChild<RecordRow *>("writeOffCandidate"), Qt::LeftButton, {}, QPoint(40, 10));
    ASSERT_TRUE(QTest::qWaitFor([&] { return toastText().startsWith("已核销并生成凭证 记-"); }, 5000)) << toastText().toStdString();
    waitLoaded();
    EXPECT_EQ(chipOf(row(taxes)), "已核销");
    EXPECT_EQ(flowOf(taxes).unbooked, 0.0);
}

TEST_F(BankFlowPageTest, AFailedDeletionIsToldAndTheListStays)
{
    const qint64 id = flow({"2024-05-10", 1, 100, "", "利息"});
    openFlows();
    // The trigger makes SQLite abort the delete with a constraint error, so the failure comes from
    // the database itself. The text it raises is not what the toast shows.
    await(ledger.withDb([](SqliteDatabase &db) {
        db.execute("CREATE TRIGGER keep_flows BEFORE DELETE ON local_bank_flows BEGIN SELECT RAISE(ABORT, '流水被锁定'); END");
    }));
    click(row(id)->findChild<MacIconButton *>("bankFlowDelete"));
    // The refusal reaches the toast as the sentence for its kind of error.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !toastText().isEmpty(); }, 5000));
    EXPECT_EQ(toastText(), "数据与已有记录冲突，未能保存");
    EXPECT_TRUE(row(id));
    EXPECT_EQ(await(ledger.listBankFlows(kFlowTaxId, {})).size(), 1u);
}

TEST_F(BankFlowPageTest, WithoutACompanyTheHeaderStandsAlone)
{
    session.selectCompany(std::nullopt);
    openFlows();
    EXPECT_EQ(page()->headerText(), "银行流水");
    EXPECT_EQ(page()->errorText().value_or(""), "请先选择企业");
    EXPECT_TRUE(page()->flows().empty());
    // Choosing a company loads its flows.
    flow({"2024-05-10", 1, 100, "", "利息"});
    // Selecting the company is what starts the load: the flow was written while the page was
    // already open and is picked up without opening it again.
    session.selectCompany(company(QStringLiteral("杭州示例科技有限公司")));
    waitLoaded();
    EXPECT_EQ(page()->flows().size(), 1u);
    EXPECT_FALSE(page()->errorText());
}

TEST_F(BankFlowPageTest, ScreenshotsInLightAndDark)
{
    openItem({"2024-04", 5000.80, "2211", "应付职工薪酬", "", "", "payroll_net"});
    openItem({"2024-04", 1260.00, "2221", "应交税费-应交增值税", "", "", "vat"});
    openItem({"2024-04", 820.50, "2241", "其他应付款-社保", "", "", "si_company"});
    flow({"2024-05-20", 1, 56000, "杭州某某贸易有限公司", "货款"});
    flow({"2024-05-10", 2, 5000, "张三等5人", "4月代发工资"});
    flow({"2024-05-15", 2, 1260, "国家金库杭州市中心支库", "增值税", {}, true}, "vat");
    flow({"2024-05-08", 2, 300, "", "房租", 12});
    for (const AppTheme &theme : {AppTheme::light(), AppTheme::dark()}) {
        theme.apply();
        // The shell is rebuilt for each theme, so both pictures show freshly made widgets. The
        // pointer is set to null because page() tests it before use.
        delete shell;
        shell = nullptr;
        openFlows();
        clearToast();
        saveWidgetScreenshot(&window, theme.isDark() ? "bank_flow_dark" : "bank_flow_light");
        EXPECT_EQ(widgetPixel(&window, bottomRightInside(&window)), theme.palette.windowBackground) << theme.isDark();
        EXPECT_TRUE(page()->headerText().startsWith("杭州示例科技有限公司 · 2024-05 银行流水（4）")) << page()->headerText().toStdString();
        // Newest first, the flows are those of 20, 15, 10 and 8 May, so index 2 is the salary
        // payment of 5000.
        QWidget *dialog = candidatesFor(page()->flows()[2].id);
        ASSERT_TRUE(dialog);
        QTest::qWait(50);
        saveWidgetScreenshot(&window, theme.isDark() ? "write_off_candidates_dark" : "write_off_candidates_light");
        EXPECT_EQ(dialog->findChild<QLabel *>()->text(), "核销流水 5000.00");
        // The dialog is closed by its own button, and the wait lets that finish before the next
        // pass deletes the shell.
        sheet_input::press(dialog, "取消");
        QTest::qWait(20);
    }
    // Leaves the light theme in force for the tests that follow.
    AppTheme::light().apply();
}

} // namespace
