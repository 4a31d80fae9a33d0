// The period close screen driven as a user would, in the workspace over a real ledger file.

#include "ui/close/month_close_page.h"

#include "ui/close/close_texts.h"
#include "ui/vouchers/choice_chip.h"
#include "widgets/app_theme.h"
#include "widgets/mac_button.h"
#include "widgets/mac_check_box.h"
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

// Vouchers are written and months closed under this tax id, while the page reads the books of the
// session's company. Both must name the same company, or the page would show none of the seeded
// figures.
const QString kCloseTaxId = QStringLiteral("91330100MA0000001X");

// Seeds vouchers straight into the ledger, opens the close screen through the shell's navigation
// and reads back what is visible. The reading helpers search the page's content anew at each call,
// so they also work after a reload has rebuilt the card. They need a current page: call
// openClose() first.
class MonthClosePageTest : public ShellFixture {
protected:
    void SetUp() override
    {
        ShellFixture::SetUp();
        session.selectCompany(company(QStringLiteral("杭州示例科技有限公司")));
    }

    // Null while there is no shell or another screen is current, which waitIdle() uses to wait for
    // the page to appear as well.
    MonthClosePage *page() const { return shell ? qobject_cast<MonthClosePage *>(shell->currentScreen()) : nullptr; }

    void waitIdle()
    {
        // The assertion ends this helper, not the calling test, which goes on after a timeout with
        // the failure recorded.
        ASSERT_TRUE(QTest::qWaitFor([&] { return page() && !page()->isLoading() && !page()->isBusy(); }, 5000));
    }

    void openClose(const QString &period)
    {
        // The month is set before the screen is opened, so its first load already reads that
        // month.
        session.setPeriod(period);
        open();
        shell->selectNav(QStringLiteral("month_close"));
        waitIdle();
    }

    // A voucher of the month, audited unless told.
    void voucher(const QString &period, const std::vector<FixtureLine> &lines, bool audited = true)
    {
        // The lambda copies its arguments, so it does not depend on the caller's variables when
        // the ledger runs it. Awaiting it means the voucher is stored before the page is opened or
        // refreshed.
        await(ledger.withDb([=](SqliteDatabase &db) {
            LedgerFixture books(db, kCloseTaxId);
            const qint64 id = books.voucher(period, QStringLiteral("业务"), lines);
            // Written for both values, so a test does not depend on the status the fixture gives a
            // new voucher.
            db.execute("UPDATE local_vouchers SET audit_status = ? WHERE id = ?", {audited ? 1 : 0, id});
        }));
    }
    // Money in the bank against income, so the month's profit rises by the amount.
    void sale(const QString &period, const QString &amount)
    {
        voucher(period, {dr("1002", "银行存款", amount), cr("5001", "主营业务收入", amount)});
    }
    // Expense paid from the bank, so the month's profit falls by the amount.
    void cost(const QString &period, const QString &amount)
    {
        voucher(period, {dr("5602", "管理费用", amount), cr("1002", "银行存款", amount)});
    }
    // Closes in the ledger, past the page, so the session's period stays where it is. Months are
    // closed in the order given, and success is read from the ledger's message.
    void closeMonths(const QStringList &periods)
    {
        for (const QString &period : periods)
            EXPECT_TRUE(close_texts::monthCloseSucceeded(await(ledger.runMonthClose(period, kCloseTaxId)).message))
                << period.toStdString();
    }
    QStringList closedMonths()
    {
        QStringList periods;
        for (const PeriodCloseInfo &info : await(ledger.listClosedPeriods(kCloseTaxId)))
            periods << info.period;
        return periods;
    }

    // Hidden buttons are left out, so a missing entry means the user cannot see that button.
    // Buttons of a dialog outside the page's content are not found here.
    QList<MacButton *> buttons() const
    {
        QList<MacButton *> shown;
        for (MacButton *button : page()->content()->findChildren<MacButton *>()) {
            if (button->isVisible())
                shown << button;
        }
        return shown;
    }
    // Matches the whole text and returns null when there is no such button, which tests use to
    // check that an action is not offered.
    MacButton *button(const QString &text) const
    {
        for (MacButton *button : buttons()) {
            if (button->text() == text)
                return button;
        }
        return nullptr;
    }
    QStringList buttonTexts() const
    {
        QStringList texts;
        for (MacButton *button : buttons())
            texts << button->text();
        return texts;
    }
    // Every label of the card, in reading order, joined by "|".
    QString texts() const
    {
        QStringList all;
        for (QLabel *label : page()->content()->findChildren<QLabel *>()) {
            if (label->isVisible())
                all << label->text();
        }
        // The separator lets one contains() check a caption together with the value beside it, as
        // in "未审核|0 张".
        return all.join("|");
    }
    QStringList chips() const
    {
        QStringList labels;
        for (StatusChip *chip : page()->content()->findChildren<StatusChip *>())
            labels << chip->label();
        return labels;
    }
    void showTab(const QString &label)
    {
        for (ChoiceChip *chip : page()->content()->findChildren<ChoiceChip *>()) {
            if (chip->text() == label) {
                click(chip);
                return;
            }
        }
        // Recorded without stopping the test, so later checks may then read the wrong tab.
        ADD_FAILURE() << "no tab " << label.toStdString();
    }
    // Finds the button but does not look at whether it is enabled; a test that cares checks
    // isEnabled() itself.
    void press(const QString &text)
    {
        MacButton *found = button(text);
        ASSERT_TRUE(found) << text.toStdString() << " among " << buttonTexts().join(",").toStdString();
        click(found);
    }
};

TEST_F(MonthClosePageTest, AClosedMonthMovesThePeriodOnAndARefusalLeavesIt)
{
    // One sale and one cost make 2 vouchers and a profit of 1000 - 300 = 700. Both are audited, so
    // nothing stands in the way of the close.
    sale("2024-12", "1000");
    cost("2024-12", "300");
    openClose("2024-12");
    EXPECT_TRUE(texts().contains("会计期间 2024-12 · 审核完成 →（如有）计提折旧 → 损益结转 → 结账"));
    EXPECT_TRUE(texts().contains("本期凭证|2 张|未审核|0 张|本期收入|1000.00|本期费用|300.00|预计利润|700.00"))
        << texts().toStdString();
    EXPECT_EQ(chips(), QStringList{"未结账"});
    EXPECT_FALSE(button("反结账（可选多个月份）"));

    press("执行月末损益结转并结账");
    // December closes into January of the next year, so the step has to carry the year as well as
    // the month.
    waitToast("已生成结转凭证并完成月结；期间已切至 2025-01");
    waitIdle();
    EXPECT_EQ(session.period(), "2025-01");
    EXPECT_EQ(closedMonths(), QStringList{"2024-12"});
    // The new month is open; the closed one is counted and can be reopened.
    EXPECT_EQ(chips(), (QStringList{"未结账", "已结 1 月"}));
    EXPECT_TRUE(button("反结账（可选多个月份）"));

    // The old toast is removed so that the wait further down can be met by nothing but the new
    // message.
    clearToast();
    session.setPeriod("2024-12");
    // The page is reloaded after the session goes back to December, and the checks below read that
    // month's state.
    press("刷新");
    waitIdle();
    EXPECT_EQ(chips(), (QStringList{"已结账", "已有结转凭证", "已结 1 月"}));
    EXPECT_FALSE(button("执行月末损益结转并结账"));
    EXPECT_FALSE(page()->content()->findChild<MacCheckBox *>("forceAuditBox")->isEnabled());
    // A closed month that is closed again is refused by the ledger and the period stays.
    page()->runMonthClose();
    waitToast("该期间已结账");
    waitIdle();
    EXPECT_EQ(session.period(), "2024-12");
}

TEST_F(MonthClosePageTest, UnauditedVouchersAreRefusedUnlessTheAuditIsForced)
{
    voucher("2024-05", {dr("1002", "银行存款", "80"), cr("5001", "主营业务收入", "80")}, false);
    openClose("2024-05");
    press("执行月末损益结转并结账");
    // The sentence is compared by its end, which carries the advice to the user; what stands
    // before it is left open.
    ASSERT_TRUE(QTest::qWaitFor([&] { return toastText().endsWith("请先审核或勾选强制审核后结转"); }, 5000)) << toastText().toStdString();
    waitIdle();
    EXPECT_EQ(session.period(), "2024-05");

    // Ticking the box lets the same unaudited voucher through. Its tick has to survive the reload,
    // as the close reads it afterwards.
    click(page()->content()->findChild<MacCheckBox *>("forceAuditBox"));
    press("刷新");
    waitIdle();
    EXPECT_TRUE(page()->content()->findChild<MacCheckBox *>("forceAuditBox")->isChecked()); // kept over the reload
    press("执行月末损益结转并结账");
    waitToast("已生成结转凭证并完成月结；期间已切至 2024-06");
}

TEST_F(MonthClosePageTest, ReopeningSeveralMonthsHandsThemOverAndMovesToTheEarliest)
{
    for (const QString period : {"2024-09", "2024-10", "2024-11"})
        sale(period, "100");
    // Oldest first, with December left open as the session's month.
    closeMonths({"2024-09", "2024-10", "2024-11"});
    openClose("2024-12");

    // The session's month is open, so the latest closed month is preselected.
    press("反结账（可选多个月份）");
    QWidget *dialog = sheet_input::waitSheet(&window, "reopenMonthsDialog");
    ASSERT_TRUE(dialog);
    // Looks a month up by its text and gives null when the dialog does not list it.
    auto box = [&](const QString &period) -> MacCheckBox * {
        for (MacCheckBox *found : dialog->findChildren<MacCheckBox *>("reopenMonthBox")) {
            if (found->text() == period)
                return found;
        }
        return nullptr;
    };
    // Records listing order and ticks in one list: the newest month comes first and carries the
    // single tick.
    QStringList order;
    for (MacCheckBox *found : dialog->findChildren<MacCheckBox *>("reopenMonthBox"))
        order << found->text() + (found->isChecked() ? "✓" : "");
    EXPECT_EQ(order, (QStringList{"2024-11✓", "2024-10", "2024-09"}));
    EXPECT_TRUE(dialog->findChild<QLabel *>() != nullptr);

    // Unticking the preselected month leaves none chosen. The button counts along, shows 0 and
    // cannot be pressed.
    click(box("2024-11"));
    MacButton *none = sheet_input::button(dialog, "反结账 0 个月");
    ASSERT_TRUE(none);
    EXPECT_FALSE(none->isEnabled());
    // September and November are chosen, with October left closed between them. The toast names
    // the outer two as a range, yet October must still be closed at the end, and the session moves
    // to the earliest reopened month.
    click(box("2024-09"));
    click(box("2024-11"));
    sheet_input::press(dialog, "反结账 2 个月");
    waitToast("已反结账 2 个月（2024-09 至 2024-11）；期间已切至 2024-09");
    waitIdle();
    EXPECT_EQ(session.period(), "2024-09");
    EXPECT_EQ(closedMonths(), QStringList{"2024-10"});
}

TEST_F(MonthClosePageTest, AFailedReadOfTheClosedMonthsIsToldAndAsksNothing)
{
    openClose("2024-12");
    ASSERT_TRUE(page()->closedPeriods().empty());
    // The ledger loses its books after the page has loaded. reopenMonths() therefore has to read
    // the closed months again, and reports the failure instead of trusting its empty list.
    await(ledger.bindOwner(0));
    page()->reopenMonths();
    EXPECT_TRUE(waitToast("LocalLedger 未初始化"));
    // Gives a dialog time to appear, so its absence afterwards means something.
    QTest::qWait(50);
    EXPECT_FALSE(window.findChild<QWidget *>("reopenMonthsDialog"));
}

TEST_F(MonthClosePageTest, AClosedSessionMonthIsPreselectedAndOneMonthShowsNoRange)
{
    sale("2024-09", "100");
    sale("2024-10", "100");
    closeMonths({"2024-09", "2024-10"});
    await(ledger.withDb([](SqliteDatabase &db) {
        // A fixed time replaces the real one for September, so the shown text can be compared
        // exactly: seconds and microseconds are cut and the T becomes a space.
        db.execute("UPDATE local_periods SET closed_at = '2026-12-17T02:05:09.120450' WHERE period = '2024-09'");
    }));
    // The session stands on a closed month, so that month is preselected and not the newest one,
    // October.
    openClose("2024-09");
    EXPECT_TRUE(chips().contains("已结账"));
    press("反结账（可选多个月份）");
    QWidget *dialog = sheet_input::waitSheet(&window, "reopenMonthsDialog");
    ASSERT_TRUE(dialog);
    QStringList ticked;
    for (MacCheckBox *found : dialog->findChildren<MacCheckBox *>("reopenMonthBox")) {
        if (found->isChecked())
            ticked << found->text();
    }
    EXPECT_EQ(ticked, QStringList{"2024-09"});
    QStringList closedAt;
    for (QLabel *label : dialog->findChildren<QLabel *>()) {
        if (label->text().startsWith("结账于"))
            closedAt << label->text();
    }
    // The newest first, each to the minute.
    ASSERT_EQ(closedAt.size(), 2);
    EXPECT_EQ(closedAt[1], "结账于 2026-12-17 02:05");
    // October keeps the real time of its close, which no constant can match. Equal length shows
    // that it has the same form.
    EXPECT_EQ(closedAt[0].size(), QString("结账于 2026-12-17 02:05").size());
    // The ledger reopens the newest first; an older month under a closed one is still reopened.
    sheet_input::press(dialog, "反结账 1 个月");
    waitToast("已反结账 1 个月（2024-09）；期间已切至 2024-09");
    waitIdle();
    EXPECT_EQ(closedMonths(), QStringList{"2024-10"});

    // Cancelling changes nothing.
    press("反结账（可选多个月份）");
    // The dialog is fetched again, since the earlier pointer belongs to the one already answered.
    dialog = sheet_input::waitSheet(&window, "reopenMonthsDialog");
    sheet_input::press(dialog, "取消");
    QTest::qWait(20);
    EXPECT_EQ(closedMonths(), QStringList{"2024-10"});
}

// One real ledger pins the wording the screen decides by: the close moves the period only on the
// ledger's success sentences.
TEST_F(MonthClosePageTest, YearCloseTrimsTheSwitchHintAndRefusalsKeepThePeriod)
{
    openClose("2024-12");
    showTab("年度结账");
    // December open: the hint and a disabled close.
    EXPECT_TRUE(texts().contains("请先完成 2024-12 的月末结转并结账，再执行年度结账。")) << texts().toStdString();
    ASSERT_TRUE(button("执行年度利润结转并开启新年度"));
    EXPECT_FALSE(button("执行年度利润结转并开启新年度")->isEnabled());
    // The button is disabled, so the call goes past it to show that the close itself refuses too.
    page()->runYearClose();
    waitToast("请先完成 2024-12 月末结转并结账");
    waitIdle();
    EXPECT_EQ(session.period(), "2024-12");

    sale("2024-12", "500");
    showTab("月末结转");
    press("执行月末损益结转并结账");
    waitToast("已生成结转凭证并完成月结；期间已切至 2025-01");
    waitIdle();
    // Closing December moved the session to 2025-01. It has to go back, because the year close
    // works on the year of the session's month.
    session.setPeriod("2024-12");
    press("刷新");
    waitIdle();
    showTab("年度结账");
    // The month close carried the sale's 500 into 4103, and the year close will empty that
    // account.
    EXPECT_TRUE(texts().contains("本年利润|4103 本年利润 · 500.00（盈利）")) << texts().toStdString();
    press("执行年度利润结转并开启新年度");
    ASSERT_TRUE(QTest::qWaitFor([&] { return toastText().startsWith("已结转至 "); }, 5000)) << toastText().toStdString();
    EXPECT_TRUE(toastText().endsWith("本年利润已归零；期间已切至 2025-01")) << toastText().toStdString();
    // The ledger's sentence ends with a hint to switch the month. The page makes that switch
    // itself, so its toast replaces the hint with the month it moved to.
    EXPECT_FALSE(toastText().contains("请切换至"));
    waitIdle();
    EXPECT_EQ(session.period(), "2025-01");

    session.setPeriod("2024-12");
    clearToast();
    // A second close of the same year is refused, and the period must not move as it did after the
    // first.
    page()->runYearClose();
    waitToast("2024 年度已完成年度结账");
    waitIdle();
    EXPECT_EQ(session.period(), "2024-12");
}

TEST_F(MonthClosePageTest, ANewYearShowsTheClosedPreviousYearAndItsReopen)
{
    sale("2024-12", "500");
    closeMonths({"2024-12"});
    await(ledger.runYearClose("2024-12", kCloseTaxId));
    // March 2025 lies in the year after a closed one, so the tab shows 2024 and offers to reopen
    // it.
    openClose("2025-03");
    showTab("年度结账");
    EXPECT_TRUE(texts().contains("会计年度 2024 · 12 月结账后 → 本年利润结转 → 开启新年度")) << texts().toStdString();
    EXPECT_EQ(chips(), (QStringList{"已年结", "已有年结凭证"}));
    ASSERT_TRUE(button("反结账"));
    EXPECT_TRUE(button("反结账")->isEnabled());
    EXPECT_TRUE(texts().contains("期间切回 2024-12。"));

    // A live voucher of 2025 blocks the reopen.
    sale("2025-02", "10");
    press("刷新");
    waitIdle();
    showTab("年度结账");
    EXPECT_FALSE(button("反结账")->isEnabled());
    EXPECT_TRUE(texts().contains("下一年已有业务凭证，无法反结账。请先处理下年凭证后再试。"));
    EXPECT_TRUE(chips().contains("下年已有业务"));

    // A voided voucher no longer counts as business of the new year, so the reopen is offered
    // again.
    await(ledger.withDb([](SqliteDatabase &db) { db.execute("UPDATE local_vouchers SET voided = 1 WHERE period = '2025-02'"); }));
    press("刷新");
    waitIdle();
    showTab("年度结账");
    press("反结账");
    waitToast("已反结账，年度结转凭证已作废；期间已切回 2024-12");
    waitIdle();
    EXPECT_EQ(session.period(), "2024-12");
    // Back in 2024 with the year open: its own preview, December closed, the close offered again.
    EXPECT_TRUE(texts().contains("结账年度|2024 年"));
    EXPECT_TRUE(button("执行年度利润结转并开启新年度")->isEnabled());
}

TEST_F(MonthClosePageTest, APeriodWhoseYearIsNotAbove1900AsksForNoEarlierYear)
{
    // 1899 is year-closed and 1900-12 open: were the earlier year asked for, it would be shown.
    sale("1899-12", "10");
    closeMonths({"1899-12"});
    // The ledger's own message still carries the switch hint that the page trims from its toast.
    EXPECT_TRUE(await(ledger.runYearClose("1899-12", kCloseTaxId)).message.endsWith("请切换至 1900-01"));
    // March after a closed year, as in the test above, but here the tab has to stay with the
    // session's own year.
    openClose("1900-03");
    showTab("年度结账");
    EXPECT_TRUE(texts().contains("结账年度|1900 年")) << texts().toStdString();
    EXPECT_TRUE(texts().contains("请先完成 1900-12 的月末结转并结账，再执行年度结账。"));
    EXPECT_FALSE(button("执行年度利润结转并开启新年度")->isEnabled());
}

TEST_F(MonthClosePageTest, TheYearsProfitCarriesItsSignAsASuffix)
{
    const struct {
        double profit;
        // The suffix follows the exact value and the number is rounded: -0.001 shows as 0.00
        // without a minus sign, yet still counts as a loss. Exactly zero has no suffix.
        QString shown;
    } cases[] = {{0, "0.00"}, {-250.5, "-250.50（亏损）"}, {1234.567, "1234.57（盈利）"}, {-0.001, "0.00（亏损）"}};
    for (const auto &c : cases)
        EXPECT_EQ(close_texts::profitWithSuffix(c.profit), c.shown) << c.profit;

    // A month with nothing but a cost leaves a loss of 250.50 in 4103 once it is closed.
    cost("2024-06", "250.50");
    closeMonths({"2024-06"});
    openClose("2024-06");
    showTab("年度结账");
    EXPECT_TRUE(texts().contains("本年利润|4103 本年利润 · -250.50（亏损）")) << texts().toStdString();
}

TEST_F(MonthClosePageTest, WithoutACompanyThereIsNoButtonAtAll)
{
    // Undoes the selection made in SetUp() before the screen is opened.
    session.selectCompany(std::nullopt);
    openClose("2025-03");
    for (const QString tab : {"月末结转", "年度结账"}) {
        showTab(tab);
        EXPECT_TRUE(texts().startsWith("请先选择企业|" + tab)) << texts().toStdString();
        EXPECT_EQ(buttonTexts(), QStringList{});
    }
}

TEST_F(MonthClosePageTest, ScreenshotsInLightAndDark)
{
    // Seeded once for both looks: November closed, December open with a profit of 500. The steps
    // in the loop leave the ledger unchanged.
    sale("2024-11", "1000");
    closeMonths({"2024-11"});
    sale("2024-12", "800");
    cost("2024-12", "300");
    for (const AppTheme &theme : {AppTheme::light(), AppTheme::dark()}) {
        theme.apply();
        // The shell is rebuilt so its widgets are made under the new look. Setting the pointer to
        // null keeps page() from reading a deleted shell.
        delete shell;
        shell = nullptr;
        openClose("2024-12");
        saveWidgetScreenshot(&window, theme.isDark() ? "month_close_dark" : "month_close_light");
        EXPECT_EQ(widgetPixel(&window, bottomRightInside(&window)), theme.palette.windowBackground) << theme.isDark();
        EXPECT_EQ(chips(), (QStringList{"未结账", "已结 1 月"}));
        showTab("年度结账");
        saveWidgetScreenshot(&window, theme.isDark() ? "year_close_dark" : "year_close_light");
        showTab("月末结转");
        press("反结账（可选多个月份）");
        ASSERT_TRUE(sheet_input::waitSheet(&window, "reopenMonthsDialog"));
        QTest::qWait(50);
        saveWidgetScreenshot(&window, theme.isDark() ? "reopen_months_dark" : "reopen_months_light");
        EXPECT_TRUE(sheet_input::visibleSheet(&window, "reopenMonthsDialog")->isVisible());
        // Cancelling keeps November closed, which the chips checked in the second pass depend on.
        sheet_input::press(sheet_input::visibleSheet(&window, "reopenMonthsDialog"), "取消");
        QTest::qWait(20);
    }
    AppTheme::light().apply();
}

} // namespace
