// The fixed assets screen driven as a user would, in the workspace over a real ledger file.

#include "ui/assets/assets_page.h"

#include "ui/assets/asset_editor_values.h"
#include "widgets/app_theme.h"
#include "widgets/mac_button.h"
#include "widgets/mac_choice_box.h"
#include "widgets/mac_text_field.h"
#include "widgets/period_range_bar.h"
#include "widgets/record_list.h"
#include "widgets/record_row.h"
#include "widgets/status_chip.h"

#include "support/sheet_input.h"
#include "support/shell_fixture.h"
#include "support/widget_screenshot.h"

#include <QLabel>
#include <QLineEdit>
#include <QMenu>

namespace {

using screen_input::click;
using screen_input::toastText;
using screen_input::waitToast;

// Assets written straight to the ledger use this tax id, which has to be that of the company
// selected in SetUp or the page would not list them.
const QString kAssetsTaxId = QStringLiteral("91330100MA0000001X");

// Tests seed the ledger first, then open the page and work it through its widgets. The page shows
// the list as last read, so a change made behind it appears only after a query, a new range or a
// reload.
class AssetsPageTest : public ShellFixture {
protected:
    void SetUp() override
    {
        ShellFixture::SetUp();
        session.selectCompany(company(QStringLiteral("杭州示例科技有限公司")));
        // Both the opening range and the month to depreciate come from this period, so assets
        // started before April 2024 need setRange() before they have a row.
        session.setPeriod(QStringLiteral("2024-04"));
    }

    // Looked up on each call because the shell can be rebuilt during a test; null while there is
    // no shell or another screen is current.
    AssetsPage *page() const { return shell ? qobject_cast<AssetsPage *>(shell->currentScreen()) : nullptr; }

    void waitIdle()
    {
        // A failed ASSERT leaves only this helper, and the calling test runs on.
        ASSERT_TRUE(QTest::qWaitFor([&] { return page() && !page()->isLoading() && !page()->isRunning(); }, 5000));
    }

    void openAssets()
    {
        open();
        shell->selectNav(QStringLiteral("assets"));
        waitIdle();
    }

    // Skips the editor and its conversions: rate is a fraction here, 0.05 for 5 %, and start is a
    // whole date. With the defaults, a cost of 1200 depreciates by 1200 ÷ 12 = 100.00 a month.
    qint64 addAsset(const QString &name, const QString &category, double cost, const QString &start, qint64 years = 1,
                    double rate = 0)
    {
        return await(ledger.upsertFixedAsset({.taxId = kAssetsTaxId,
                                              .categoryId = category,
                                              .name = name,
                                              .originalValue = cost,
                                              .usefulYears = years,
                                              .startUseDate = start,
                                              .residualRate = rate}));
    }
    // The id must exist, as the result is dereferenced unchecked.
    LocalFixedAsset stored(qint64 id) { return *await(ledger.getFixedAsset(id)); }
    // Only the tax id is set in the query, so the page's range and search do not narrow what is
    // returned.
    std::vector<LocalFixedAsset> all()
    {
        FixedAssetQuery query;
        query.taxId = kAssetsTaxId;
        return await(ledger.listFixedAssets(query));
    }

    void setRange(const QString &from, const QString &to)
    {
        // Each end is committed with Return and waited for on its own, so the page briefly reads a
        // mix of the new from-month and the old to-month.
        for (auto [field, text] : {std::pair{page()->rangeBar()->fromField(), from}, std::pair{page()->rangeBar()->toField(), to}}) {
            screen_input::typeInto(field->lineEdit(), text);
            QTest::keyClick(field->lineEdit(), Qt::Key_Return);
            waitIdle();
        }
    }

    // With a number it goes through that row's menu, so the asset must be in the listed range;
    // without one it presses the add button.
    QWidget *openEditor(const std::optional<QString> &assetNo = std::nullopt)
    {
        if (assetNo)
            choose(*assetNo, "编辑");
        else
            click(page()->addButton());
        return sheet_input::waitSheet(&window, "assetEditor");
    }

    void choose(const QString &assetNo, const QString &entry)
    {
        RecordRow *row = page()->rowOf(assetNo);
        ASSERT_TRUE(row) << assetNo.toStdString();
        for (QAction *action : row->findChild<QMenu *>()->actions()) {
            if (action->text() == entry) {
                // Triggers the action directly, without opening the popup; only an entry the menu
                // lacks reaches the failure below.
                action->trigger();
                return;
            }
        }
        ADD_FAILURE() << "no entry " << entry.toStdString();
    }
    // The row must be listed. Entries keep their menu order, so callers can compare the whole
    // list.
    QStringList menuOf(const QString &assetNo) const
    {
        QStringList entries;
        for (QAction *action : page()->rowOf(assetNo)->findChild<QMenu *>()->actions())
            entries << action->text();
        return entries;
    }

    // Finds a text by its fixed beginning where the rest changes; with no match the empty string
    // fails the caller's comparison.
    static QString label(QWidget *sheet, const QString &startsWith)
    {
        for (QLabel *found : sheet->findChildren<QLabel *>()) {
            if (found->text().startsWith(startsWith))
                return found->text();
        }
        return {};
    }

    void confirm(const QString &objectName, const QString &button)
    {
        QWidget *sheet = sheet_input::waitSheet(&window, objectName);
        ASSERT_TRUE(sheet);
        sheet_input::press(sheet, button);
    }
};

TEST_F(AssetsPageTest, TheEditorsTextsBecomeWhatTheLedgerStores)
{
    const struct {
        const char *what;
        QString category; // empty: the default 电子设备
        QString years;
        // Typed as a percent and stored as a fraction: 4.5 becomes 0.045. The last case leaves it
        // empty and still gets 0.05.
        QString rate;
        QString start;
        qint64 storedYears;
        double storedRate;
        // A bare month is stored as its last day, leap years included: 2024-02 gives 2024-02-29.
        QString storedStart;
    } cases[] = {
        {"a month becomes its last day", "", "3", "5", "2024-3", 3, 0.05, "2024-03-31"},
        {"a full date is kept as typed", "", "3", "5", "2024-03-15", 3, 0.05, "2024-03-15"},
        {"a rate with a decimal", "", "3", "4.5", "2024-02", 3, 0.045, "2024-02-29"},
        {"unreadable years take the category's", "机器设备（默认 10 年）", "十年", "", "2024-01", 10, 0.05, "2024-01-31"},
    };
    openAssets();
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        QWidget *editor = openEditor();
        ASSERT_TRUE(editor);
        // The case's description doubles as the asset's name, which is how the stored record is
        // found again below.
        sheet_input::fill(editor, "资产名称", QString::fromUtf8(c.what));
        // Has to come before the years are filled in, because choosing a category overwrites them.
        if (!c.category.isEmpty()) {
            auto *box = editor->findChild<MacChoiceBox *>();
            box->setCurrentIndex(box->findText(c.category));
        }
        sheet_input::fill(editor, "原值", "12,000");
        sheet_input::fill(editor, "折旧年限（年）", c.years);
        sheet_input::fill(editor, "残值率（%）", c.rate);
        sheet_input::fill(editor, "开始使用年月", c.start);
        sheet_input::press(editor, "保存");
        waitToast("资产已添加并自动编号");
        waitIdle();
        // Each round ends with the same message, so a leftover toast would satisfy the next wait
        // too early.
        clearToast();
    }
    const std::vector<LocalFixedAsset> assets = all();
    ASSERT_EQ(assets.size(), std::size(cases));
    for (const auto &c : cases) {
        const auto found = std::find_if(assets.begin(), assets.end(), [&](const LocalFixedAsset &a) { return a.name == c.what; });
        ASSERT_NE(found, assets.end()) << c.what;
        EXPECT_EQ(found->originalValue, 12000) << c.what;
        EXPECT_EQ(found->usefulYears, c.storedYears) << c.what;
        EXPECT_DOUBLE_EQ(found->residualRate, c.storedRate) << c.what;
        EXPECT_EQ(found->startUseDate, c.storedStart) << c.what;
    }

    // The stored rate comes back as typed and saves unchanged.
    const LocalFixedAsset withRate = *std::find_if(assets.begin(), assets.end(), [](const LocalFixedAsset &a) { return a.residualRate == 0.045; });
    // This asset started in February, outside the opening range of April alone, so it has no row
    // to edit until the range is widened.
    setRange("2024-01", "2024-04");
    QWidget *editor = openEditor(withRate.assetNo);
    ASSERT_TRUE(editor);
    EXPECT_EQ(sheet_input::field(editor, "残值率（%）")->text(), "4.5");
    // A stored month end is shown as its month only; saving turns it into 2024-02-29 again.
    EXPECT_EQ(sheet_input::field(editor, "开始使用年月")->text(), "2024-02");
    EXPECT_EQ(sheet_input::field(editor, "原值")->text(), "12000.00");
    EXPECT_FALSE(editor->findChild<MacChoiceBox *>()->isEnabled()); // a stored category stays, even before depreciation
    sheet_input::press(editor, "保存");
    waitToast("资产已更新");
    EXPECT_DOUBLE_EQ(stored(withRate.id).residualRate, 0.045);

    // Trailing zeros go but needed decimals stay: 0.05 reads 5 and 0.0125 reads 1.25.
    for (const auto &[fraction, shown] : {std::pair{0.05, "5"}, std::pair{0.045, "4.5"}, std::pair{0.0125, "1.25"}, std::pair{0.0, "0"}})
        EXPECT_EQ(asset_editor::percentText(fraction), QString(shown)) << fraction;
}

TEST_F(AssetsPageTest, TypedFiguresThatDoNotReadAreRefusedAndACategoryReplacesTheYears)
{
    openAssets();
    QWidget *editor = openEditor();
    // The number's prefix and the account follow the category: DZ for the default one, YS once the
    // vehicle is chosen.
    EXPECT_EQ(label(editor, "保存后自动编号"), "保存后自动编号：DZ-xxxx · 科目 固定资产-电脑");
    EXPECT_EQ(sheet_input::field(editor, "折旧年限（年）")->text(), "3");
    EXPECT_EQ(sheet_input::field(editor, "开始使用年月")->text(), "2024-04");
    sheet_input::fill(editor, "折旧年限（年）", "7");
    auto *box = editor->findChild<MacChoiceBox *>();
    box->setCurrentIndex(box->findData("vehicle"));
    // The category's own years replace even a typed value, here 7 by 4.
    EXPECT_EQ(sheet_input::field(editor, "折旧年限（年）")->text(), "4");
    EXPECT_EQ(label(editor, "保存后自动编号"), "保存后自动编号：YS-xxxx · 科目 固定资产-汽车");
    // The estimate follows a redraw, not each key: (4800 − 5 % × 4800) ÷ 48 = 95.00.
    sheet_input::fill(editor, "原值", "4800");
    // Still zero although the cost is typed. Depreciation begins the month after use, so a start
    // in 2024-04 gives 2024-05.
    EXPECT_EQ(label(editor, "预计月折旧"), "预计月折旧 0.00 · 首次计提期间 2024-05（次月起提）");
    sheet_input::press(editor, "刷新折旧预览");
    EXPECT_EQ(label(editor, "预计月折旧"), "预计月折旧 95.00 · 首次计提期间 2024-05（次月起提）");

    // What cannot be saved is refused over the editor, which stays open with everything typed.
    sheet_input::fill(editor, "资产名称", "货车");
    struct Refusal {
        const char *cost, *rate, *start, *message;
    };
    // Each case spoils one field and keeps the other two valid, so the message can only come from
    // that field. 2025-02-29 has the right shape but is no day of that year, and 1e20 is refused
    // like an unreadable amount.
    for (const Refusal &r : {Refusal{"四千八", "5", "2024-04", "金额格式不正确"}, Refusal{"1e20", "5", "2024-04", "金额格式不正确"},
                             Refusal{"4800", "五", "2024-04", "税率格式不正确"},
                             Refusal{"4800", "5", "2026-99-99", "开始使用年月格式应为 YYYY-MM"},
                             Refusal{"4800", "5", "2025-02-29", "开始使用年月格式应为 YYYY-MM"},
                             Refusal{"4800", "5", "2024-13", "开始使用年月格式应为 YYYY-MM"}}) {
        SCOPED_TRACE(r.message);
        clearToast();
        sheet_input::fill(editor, "原值", r.cost);
        sheet_input::fill(editor, "残值率（%）", r.rate);
        sheet_input::fill(editor, "开始使用年月", r.start);
        sheet_input::press(editor, "保存");
        waitToast(r.message);
        // Comparing the pointer shows it is the same editor, not a new one filled with the old
        // texts.
        ASSERT_EQ(sheet_input::visibleSheet(&window, "assetEditor"), editor);
        EXPECT_EQ(sheet_input::field(editor, "资产名称")->text(), "货车");
        EXPECT_EQ(sheet_input::field(editor, "原值")->text(), QString(r.cost));
        EXPECT_EQ(sheet_input::field(editor, "开始使用年月")->text(), QString(r.start));
        EXPECT_EQ(sheet_input::field(editor, "折旧年限（年）")->text(), "4");
    }
    EXPECT_TRUE(all().empty());
    // Mended in place, the same editor saves; a whole date is stored as typed.
    clearToast();
    // Only the date needs mending, as the last refused round left a valid cost and rate behind.
    sheet_input::fill(editor, "开始使用年月", "2024-03-15");
    sheet_input::press(editor, "保存");
    waitToast("资产已添加并自动编号");
    ASSERT_EQ(all().size(), 1u);
    EXPECT_EQ(all().front().startUseDate, "2024-03-15");
    EXPECT_DOUBLE_EQ(all().front().originalValue, 4800);
    clearToast();
    // The ledger's own refusals reach the toast as they are.
    editor = openEditor();
    sheet_input::fill(editor, "资产名称", "货车");
    sheet_input::press(editor, "保存");
    waitToast("原值必须大于 0");
    EXPECT_EQ(all().size(), 1u);
}

TEST_F(AssetsPageTest, BookedDepreciationLocksTheFiguresFromHalfACent)
{
    const qint64 id = addAsset("打印机", "electronics", 3000, "2024-04-15", 3, 0.05);
    openAssets();
    const QString assetNo = stored(id).assetNo;
    // The limit is inclusive: 0.004 leaves the figures open, 0.005 locks them.
    for (const auto &[accumulated, locked] : {std::pair{0.004, false}, std::pair{0.005, true}}) {
        // Written by SQL because a real run would book whole monthly amounts, never a fraction of
        // a cent. The page must query again to see it.
        await(ledger.withDb([id, accumulated](SqliteDatabase &db) {
            db.execute("UPDATE local_fixed_assets SET accumulated_depreciation = ? WHERE id = ?", {accumulated, id});
        }));
        click(page()->queryButton());
        waitIdle();
        QWidget *editor = openEditor(assetNo);
        ASSERT_TRUE(editor);
        for (const QString field : {"原值", "折旧年限（年）", "残值率（%）", "开始使用年月"})
            EXPECT_EQ(sheet_input::field(editor, field)->lineEdit()->isEnabled(), !locked) << accumulated << field.toStdString();
        EXPECT_TRUE(sheet_input::field(editor, "资产名称")->lineEdit()->isEnabled());
        EXPECT_EQ(label(editor, "资产编号").endsWith("（已计提折旧，类目/原值/年限等不可改）"), locked) << accumulated;
        // The calendar is left out of a locked editor, not merely disabled.
        EXPECT_EQ(editor->findChild<QWidget *>("assetStartCalendar") != nullptr, !locked);
        sheet_input::press(editor, "取消");
        // Gives the cancelled sheet time to go, so that the next round does not pick it up.
        QTest::qWait(20);
    }
}

TEST_F(AssetsPageTest, ARunBooksItsVoucherAndTheLockedAssetCanStillBeRenamed)
{
    const qint64 id = addAsset("机床", "machine", 1200, "2024-03-15");
    openAssets();
    // The range and the amount due are separate: a March asset is not listed for April, yet it
    // counts as due, 1200 ÷ 12 = 100.00.
    EXPECT_EQ(page()->summaryText(),
              "查询区间 2024-04 · 资产 0 项 · 原值合计 0.00 · 累计折旧 0.00 · 应提折旧（2024-04） 1 项 / 100.00（直线法，次月起提）");
    // The asset must be listed before its row and its share of the totals can be checked.
    setRange("2024-01", "2024-04");
    EXPECT_EQ(page()->summaryChip()->label(), "待计提");
    EXPECT_TRUE(page()->summaryChip()->isVisible());

    click(page()->depreciationButton());
    waitToast("已生成折旧凭证（转字），共 1 项资产，合计 100.00");
    waitIdle();
    EXPECT_EQ(page()->depreciationButton()->text(), "本期已计提");
    EXPECT_FALSE(page()->depreciationButton()->isEnabled());
    EXPECT_EQ(page()->summaryChip()->label(), "已计提");
    // One run books one month, so the accumulated amount is 100.00 and the net value 1100.00,
    // however many months the range spans.
    EXPECT_EQ(page()->summaryText(), "查询区间 2024-01 至 2024-04 · 资产 1 项 · 原值合计 1200.00 · 累计折旧 100.00 · "
                                     "折旧已计提（2024-04） 100.00（直线法，次月起提）");
    const QString assetNo = stored(id).assetNo;
    EXPECT_EQ(page()->rowOf(assetNo)->subtitleText(),
              "机器设备 · 1 年 · 原值 1200.00 · 月折旧 100.00 · 累计 100.00 · 净值 1100.00 · 起提 2024-04");
    EXPECT_EQ(await(ledger.listVouchers(kAssetsTaxId, std::nullopt, QStringLiteral("2024-04"))).size(), 1u);

    // The start date is no month end; the dialog shows its month but saves what is stored.
    clearToast();
    QWidget *editor = openEditor(assetNo);
    sheet_input::fill(editor, "资产名称", "数控机床");
    sheet_input::press(editor, "保存");
    waitToast("资产已更新");
    waitIdle();
    EXPECT_EQ(stored(id).name, "数控机床");
    // Had the shown month been saved, it would have become 2024-03-31 and changed a locked figure.
    EXPECT_EQ(stored(id).startUseDate, "2024-03-15");

    // Another month is offered again once the list is read for it.
    setRange("2024-01", "2024-05");
    // The to-month is the month depreciated, so moving it to May brings the button back although
    // April is booked.
    EXPECT_EQ(page()->depreciationButton()->text(), "计提本月折旧");
    EXPECT_TRUE(page()->depreciationButton()->isEnabled());
}

TEST_F(AssetsPageTest, DeletionAndDisposalAskFirstAndTellTheirOutcome)
{
    const qint64 booked = addAsset("机床", "machine", 1200, "2024-02-10");
    const qint64 fresh = addAsset("沙发", "furniture", 500, "2024-04-01");
    // For March only the first asset is due: it started in February, the other starts in April.
    // That leaves one booked and one untouched.
    await(ledger.runMonthlyDepreciation("2024-03", kAssetsTaxId));
    openAssets();
    setRange("2024-01", "2024-04");
    const QString bookedNo = stored(booked).assetNo;
    const QString freshNo = stored(fresh).assetNo;

    choose(bookedNo, "删除");
    QWidget *sheet = sheet_input::waitSheet(&window, "confirmDialog");
    EXPECT_TRUE(label(sheet, "确认删除").startsWith("确认删除「" + bookedNo + " 机床」？仅未计提折旧的资产可删。"));
    sheet_input::press(sheet, "删除");
    // The refusal comes after the user confirms, and both assets must still be there.
    waitToast("已计提过折旧的资产不可删除，请改为停用/处置");
    ASSERT_EQ(all().size(), 2u);

    clearToast();
    choose(bookedNo, "标记处置");
    confirm("confirmDialog", "确认");
    waitToast("已标记处置");
    waitIdle();
    EXPECT_EQ(stored(booked).status, "disposed");
    EXPECT_EQ(page()->rowOf(bookedNo)->findChild<StatusChip *>()->label(), "已处置");
    // 标记处置 is gone once it has been applied, while deleting is still offered.
    EXPECT_EQ(menuOf(bookedNo), (QStringList{"编辑", "删除"}));
    // The totals cover the listed rows, the disposed asset included.
    EXPECT_TRUE(page()->summaryText().contains("资产 2 项 · 原值合计 1700.00 · 累计折旧 100.00")) << page()->summaryText().toStdString();

    // An asset gone since the list was read: deleting it is no error, marking it is told.
    await(ledger.deleteFixedAsset(fresh));
    clearToast();
    choose(freshNo, "标记处置");
    confirm("confirmDialog", "确认");
    waitToast("资产不存在");
    EXPECT_TRUE(page()->rowOf(freshNo)); // not reloaded
    clearToast();
    choose(freshNo, "删除");
    confirm("confirmDialog", "删除");
    waitToast("已删除");
    // Unlike the failed marking, a deletion reads the list again, which is what removes the stale
    // row.
    waitIdle();
    EXPECT_FALSE(page()->rowOf(freshNo));
}

TEST_F(AssetsPageTest, TheRangeSearchAndTheDepreciationMonth)
{
    addAsset("笔记本电脑", "electronics", 9000, "2024-01-20", 3);
    addAsset("办公桌", "furniture", 2000, "2024-03-05", 5);
    addAsset("厂房", "building", 500000, "2023-06-30", 20);
    openAssets();
    // The list puts the two months in order, but the depreciation month stays what the to-field
    // says, 2024-01.
    setRange("2024-03", "2024-01"); // reversed
    // The building started in 2023 and falls outside, leaving 9000 + 2000 = 11000.
    EXPECT_EQ(page()->rows().size(), 2u);
    EXPECT_TRUE(page()->summaryText().startsWith("查询区间 2024-01 至 2024-03 · 资产 2 项 · 原值合计 11000.00")) << page()->summaryText().toStdString();
    EXPECT_TRUE(page()->summaryText().contains("应提折旧（2024-01）"));

    screen_input::typeInto(page()->searchField()->lineEdit(), "办公");
    QTest::keyClick(page()->searchField()->lineEdit(), Qt::Key_Return);
    waitIdle();
    ASSERT_EQ(page()->rows().size(), 1u);
    EXPECT_EQ(page()->rows()[0].name, "办公桌");

    // An unreadable to-month leaves only the from-month as a bound; the session's month is depreciated.
    screen_input::typeInto(page()->searchField()->lineEdit(), "");
    setRange("2024-02", "abc");
    EXPECT_EQ(page()->depreciationPeriod(), "2024-04");
    // From February on, with no upper bound, only the desk of March remains.
    EXPECT_EQ(page()->rows().size(), 1u);
    EXPECT_TRUE(page()->summaryText().startsWith("查询区间 — · 资产 1 项")) << page()->summaryText().toStdString();
    // Three are due though one is listed: the depreciation count does not follow the range.
    EXPECT_TRUE(page()->summaryText().contains("应提折旧（2024-04） 3 项 / "));

    // The session's period alone changes nothing; another company reloads.
    session.setPeriod("2024-08");
    // Follows the session because the to-field still holds no readable month; the range itself
    // stays as typed.
    EXPECT_EQ(page()->depreciationPeriod(), "2024-08");
    EXPECT_EQ(page()->rangeBar()->fromText(), "2024-02");
    session.selectCompany(std::nullopt);
    waitIdle();
    // Without a company the old rows must go, and the buttons that would write to a ledger are
    // disabled.
    EXPECT_TRUE(page()->rows().empty());
    EXPECT_EQ(page()->errorText().value_or(""), "请先选择企业");
    EXPECT_TRUE(page()->list()->isShowingEmptyText());
    EXPECT_EQ(page()->list()->emptyText(), "请先选择企业");
    EXPECT_FALSE(page()->addButton()->isEnabled());
    EXPECT_FALSE(page()->depreciationButton()->isEnabled());
}

TEST_F(AssetsPageTest, ScreenshotsInLightAndDark)
{
    const qint64 machine = addAsset("数控机床", "machine", 120000, "2024-01-15", 10, 0.05);
    addAsset("联想笔记本电脑", "electronics", 8999, "2024-02-20", 3, 0.05);
    addAsset("会议桌椅", "furniture", 6500, "2024-03-01", 5, 0.05);
    // Books the machine's first month before it is disposed of, so the pictures show a row with
    // both a depreciation amount and the disposed chip.
    await(ledger.runMonthlyDepreciation("2024-02", kAssetsTaxId));
    await(ledger.setFixedAssetStatus(machine, "disposed"));
    for (const AppTheme &theme : {AppTheme::light(), AppTheme::dark()}) {
        theme.apply();
        // A new shell is built under each theme; the pointer is cleared so that page() cannot
        // reach the deleted one.
        delete shell;
        shell = nullptr;
        openAssets();
        setRange("2024-01", "2024-04");
        clearToast();
        saveWidgetScreenshot(&window, theme.isDark() ? "assets_dark" : "assets_light");
        // A corner pixel in the palette's background colour shows that the theme really reached
        // the window.
        EXPECT_EQ(widgetPixel(&window, bottomRightInside(&window)), theme.palette.windowBackground) << theme.isDark();
        EXPECT_EQ(page()->rows().size(), 3u);
        EXPECT_EQ(page()->rowOf(stored(machine).assetNo)->findChild<StatusChip *>()->label(), "已处置");
        QWidget *editor = openEditor(stored(machine).assetNo);
        ASSERT_TRUE(editor);
        QTest::qWait(50);
        saveWidgetScreenshot(&window, theme.isDark() ? "asset_editor_dark" : "asset_editor_light");
        QStringList typed;
        // A picture alone asserts nothing, so the field texts are read to make sure the editor
        // shown is filled in.
        for (const QLineEdit *field : editor->findChildren<QLineEdit *>())
            typed << field->text();
        EXPECT_TRUE(typed.contains("数控机床")) << typed.join(" | ").toStdString();
        sheet_input::press(editor, "取消");
        QTest::qWait(20);
    }
    // The theme is shared by the whole application, so light is restored for tests that run later.
    AppTheme::light().apply();
}

} // namespace
