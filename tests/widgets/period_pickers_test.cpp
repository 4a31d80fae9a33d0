/*
 * Drives the month picker, the year and month dialog, the wheel and the range bar through real
 * widgets on screen, with simulated mouse, wheel and key input. The fixture puts a picker and a
 * bar into one window; a test clicks a button, finds the dialog that opens as a child of that
 * window, answers it and then reads the `changed` signals through a spy. Dialog results arrive
 * through the event loop, so checks poll with a timeout instead of looking straight after the
 * click. A dialog has to be destroyed before the next is looked up, since the lookup takes the
 * first one it finds.
 */
#include "support/widget_screenshot.h"
#include "util/period_util.h"
#include "widgets/app_theme.h"
#include "widgets/mac_icon_button.h"
#include "widgets/month_period_picker.h"
#include "widgets/period_range_bar.h"
#include "widgets/wheel_picker.h"
#include "widgets/year_month_period_dialog.h"

#include "support/async.h"

#include <QAbstractButton>
#include <QLineEdit>
#include <QMainWindow>
#include <QPointer>
#include <QSignalSpy>
#include <QTest>
#include <QVBoxLayout>
#include <QWheelEvent>

#include <gtest/gtest.h>

namespace {

// The window is held by value and owns the page, the picker and the bar through Qt's parent chain.
// The two pointers only borrow, so a test must not delete them.
struct PeriodPickersTest : ::testing::Test {
    QMainWindow window;
    MonthPeriodPicker *picker = nullptr;
    PeriodRangeBar *bar = nullptr;

    void SetUp() override
    {
        AppTheme::light().apply();
        auto *page = new QWidget;
        auto *column = new QVBoxLayout(page);
        picker = new MonthPeriodPicker;
        picker->setPickerTitle(QStringLiteral("选择会计期间"));
        bar = new PeriodRangeBar;
        column->addWidget(picker);
        column->addWidget(bar);
        column->addStretch();
        window.setCentralWidget(page);
        window.resize(640, 360);
        window.show();
        // A fatal failure here makes googletest skip the test body, so no test sends clicks to a
        // window that never appeared.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    }

    // Polls for up to three seconds, running the event loop meanwhile, and gives null on a
    // timeout, so callers assert the result before using it. Finding the dialog is not enough: it
    // must be visible too, because a dialog exists before it is shown and would not yet take input
    // as a user's dialog does.
    YearMonthPeriodDialog *waitForDialog()
    {
        YearMonthPeriodDialog *dialog = nullptr;
        const bool shown = QTest::qWaitFor(
            [&] {
                dialog = window.findChild<YearMonthPeriodDialog *>();
                return dialog && dialog->isVisible();
            },
            3000);
        return shown ? dialog : nullptr;
    }

    // A QPointer turns null when its object is destroyed, so this waits for the deletion of the
    // dialog and not just for its hiding. Without it a following `waitForDialog` could find the
    // old dialog again.
    static void waitGone(QPointer<YearMonthPeriodDialog> dialog)
    {
        EXPECT_TRUE(QTest::qWaitFor([&] { return !dialog; }, 3000)) << "the picker stays open";
    }
};

TEST_F(PeriodPickersTest, MonthPickerStepsAcrossYearsAndShowsTheCurrentMonthForUnreadableText)
{
    QSignalSpy changed(picker, &MonthPeriodPicker::changed);
    // Both year ends, a loose spelling and two texts that are no month. The last two step from the
    // current month, so their expected values are computed when the test runs: an empty text with
    // "next" reports the month after today's.
    const struct {
        const char *given;
        bool next;
        QString reported;
    } cases[] = {
        {"2024-01", false, QStringLiteral("2023-12")},
        {"2024-12", true, QStringLiteral("2025-01")},
        {"2024/3", true, QStringLiteral("2024-04")},
        {"", true, PeriodUtil::shift(PeriodUtil::currentMonth(), 1)},
        {"本月", false, PeriodUtil::shift(PeriodUtil::currentMonth(), -1)},
    };
    for (const auto &c : cases) {
        picker->setPeriod(QString::fromUtf8(c.given));
        QTest::mouseClick(c.next ? picker->nextButton() : picker->previousButton(), Qt::LeftButton);
        // Exactly one signal per round shows that `setPeriod` itself reports nothing and the click
        // reports once. `takeFirst` below empties the spy again, which keeps this count valid for
        // the next case.
        ASSERT_EQ(changed.size(), 1) << c.given;
        EXPECT_EQ(changed.takeFirst().at(0).toString(), c.reported) << c.given;
        // The screen holds the period: the picker keeps showing what it was given.
        EXPECT_EQ(picker->period(), QString::fromUtf8(c.given));
    }
    picker->setPeriod(QStringLiteral("2024-03"));
    EXPECT_EQ(picker->monthButton()->text(), QStringLiteral("2024年3月"));
    // An unreadable text falls back to the current month for the label as well, in line with what
    // stepping does.
    picker->setPeriod(QStringLiteral("?"));
    EXPECT_EQ(picker->monthButton()->text(), PeriodUtil::monthLabel(PeriodUtil::currentMonth()));
    EXPECT_EQ(picker->previousButton()->toolTip(), QStringLiteral("上一月"));
    EXPECT_EQ(picker->nextButton()->toolTip(), QStringLiteral("下一月"));
}

TEST_F(PeriodPickersTest, DialogStartsOnTheClampedMonth)
{
    const QDate now = QDate::currentDate();
    // A readable month outside 2000 to 2100 has its year moved to the nearest bound and keeps its
    // month: 1999-05 becomes May 2000. A month number of 13 is not clamped to December; the whole
    // text counts as unreadable and today's month is used, as for an empty text.
    const struct {
        const char *initial;
        int year;
        int month;
    } cases[] = {
        {"1999-05", 2000, 5},
        {"2101-03", 2100, 3},
        {"2024-3", 2024, 3},
        {"", now.year(), now.month()},
        {"2024-13", now.year(), now.month()},
    };
    for (const auto &c : cases) {
        // The dialog is never shown here: its wheels and chosen values must be right from
        // construction on.
        YearMonthPeriodDialog dialog(QStringLiteral("选择年月"), QString::fromUtf8(c.initial));
        EXPECT_EQ(dialog.chosenYear(), c.year) << c.initial;
        EXPECT_EQ(dialog.chosenMonth(), c.month) << c.initial;
        EXPECT_EQ(dialog.yearWheel()->currentText(), QString(QString::number(c.year) + QStringLiteral("年")));
        EXPECT_EQ(dialog.monthWheel()->currentText(), QString(QString::number(c.month) + QStringLiteral("月")));
    }
    YearMonthPeriodDialog dialog(QStringLiteral("选择年月"), QStringLiteral("2024-03"));
    // 2000 to 2100 with both ends included makes 101 rows, so a year's row index is the year minus
    // 2000.
    EXPECT_EQ(dialog.yearWheel()->rows().size(), 101);
    EXPECT_EQ(dialog.yearWheel()->rows().first(), QStringLiteral("2000年"));
    EXPECT_EQ(dialog.yearWheel()->rows().last(), QStringLiteral("2100年"));
    EXPECT_EQ(dialog.monthWheel()->rows().first(), QStringLiteral("1月"));
}

TEST_F(PeriodPickersTest, MonthButtonOpensTheDialogAndReportsTheConfirmedChoiceOnly)
{
    picker->setPeriod(QStringLiteral("2024-03"));
    QSignalSpy changed(picker, &MonthPeriodPicker::changed);

    QTest::mouseClick(picker->monthButton(), Qt::LeftButton);
    // A QPointer, because the dialog deletes itself some time after it is answered and a plain
    // pointer would then dangle.
    QPointer<YearMonthPeriodDialog> dialog = waitForDialog();
    ASSERT_TRUE(dialog);
    EXPECT_EQ(dialog->windowTitle(), QStringLiteral("选择会计期间"));
    // Row indexes count from zero: 31 is the year 2031 and 6 in the month wheel is July, which
    // gives the "2031-07" expected below.
    dialog->yearWheel()->setCurrentIndex(2031 - 2000);
    dialog->monthWheel()->setCurrentIndex(6);
    auto buttons = dialog->findChildren<QAbstractButton *>();
    auto confirm =
        std::find_if(buttons.begin(), buttons.end(), [](auto *b) { return b->text() == QStringLiteral("确定"); });
    // The iterator is dereferenced on the next line, so a missing button has to end the test here.
    ASSERT_NE(confirm, buttons.end());
    QTest::mouseClick(*confirm, Qt::LeftButton);
    // The choice is reported from the event loop after the dialog closes, so the signal need not
    // be there when the click returns.
    ASSERT_TRUE(QTest::qWaitFor([&] { return changed.size() == 1; }, 3000));
    EXPECT_EQ(changed.takeFirst().at(0).toString(), QStringLiteral("2031-07"));
    waitGone(dialog);

    // "取消", Escape and closing the window leave everything as it was.
    for (int way = 0; way < 3; ++way) {
        QTest::mouseClick(picker->monthButton(), Qt::LeftButton);
        dialog = waitForDialog();
        ASSERT_TRUE(dialog);
        // Moves the year to 2005 first, so that a dismissal which wrongly reported the wheels'
        // state would be noticed.
        dialog->yearWheel()->setCurrentIndex(5);
        if (way == 0) {
            buttons = dialog->findChildren<QAbstractButton *>();
            QTest::mouseClick(*std::find_if(buttons.begin(), buttons.end(),
                                            [](auto *b) { return b->text() == QStringLiteral("取消"); }),
                              Qt::LeftButton);
        } else if (way == 1) {
            // The key goes to the dialog itself and so does not depend on which child has the
            // focus.
            QTest::keyClick(dialog, Qt::Key_Escape);
        } else {
            dialog->close();
        }
        waitGone(dialog);
        // Absence of a signal cannot be waited for, so a short run of the event loop gives a late
        // report the chance to show up before the count.
        QTest::qWait(20);
        EXPECT_EQ(changed.size(), 0) << way;
    }
}

TEST_F(PeriodPickersTest, DialogThatGoesAwayWithItsWindowEndsWithoutAChoice)
{
    auto *owner = new QWidget;
    owner->show();
    bool finished = false;
    // Starts with a value, so the empty result checked at the end must have been written by the
    // coroutine and cannot be the initial state.
    std::optional<QString> result = QStringLiteral("unset");
    // The captures live in the lambda object and not in the coroutine's frame, so `run` has to
    // stay alive until the coroutine has finished. Calling a temporary lambda would leave the
    // references dangling after the first suspension.
    auto run = [&]() -> QCoro::Task<> {
        auto dialog = showYearMonthPeriodPicker(owner, QStringLiteral("选择年月"), QStringLiteral("2024-03"));
        result = co_await dialog;
        finished = true;
    };
    auto task = run();
    ASSERT_TRUE(QTest::qWaitFor([&] { return owner->findChild<YearMonthPeriodDialog *>() != nullptr; }, 3000));
    // Destroys the dialog as a child of its owner while the coroutine is still suspended on it.
    // The await must nevertheless resume, with no value, or whoever waits for the choice would
    // hang for good.
    delete owner;
    ASSERT_TRUE(QTest::qWaitFor([&] { return finished; }, 3000));
    EXPECT_FALSE(result.has_value());
}

TEST_F(PeriodPickersTest, WheelTurnsByMouseWheelClickAndKeys)
{
    YearMonthPeriodDialog dialog(QStringLiteral("选择年月"), QStringLiteral("2024-06"));
    dialog.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
    WheelPicker *months = dialog.monthWheel();
    QSignalSpy turned(months, &WheelPicker::currentIndexChanged);

    // One notch away from the user turns to the next row.
    QWheelEvent down(QPointF(months->width() / 2, months->height() / 2), months->mapToGlobal(QPointF(10, 10)), QPoint(),
                     QPoint(0, -120), Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
    QCoreApplication::sendEvent(months, &down);
    ASSERT_TRUE(QTest::qWaitFor([&] { return months->currentIndex() == 6; }, 2000));
    EXPECT_EQ(dialog.chosenPeriod(), QStringLiteral("2024-07"));

    // A click on the row above the middle turns back to it.
    QTest::mouseClick(months, Qt::LeftButton, {},
                      QPoint(months->width() / 2, months->height() / 2 - WheelPicker::kRowHeight));
    ASSERT_TRUE(QTest::qWaitFor([&] { return months->currentIndex() == 5; }, 2000));

    // Keys are handled by the focused wheel; End then jumps from index 5 to 11, December.
    months->setFocus();
    QTest::keyClick(months, Qt::Key_End);
    ASSERT_TRUE(QTest::qWaitFor([&] { return months->currentIndex() == 11; }, 2000));
    QTest::keyClick(months, Qt::Key_Down); // stops at the last row
    // Nothing is expected to change, so there is no condition to poll for; waiting out the settle
    // time plus a margin would reveal a late wrap to January.
    QTest::qWait(WheelPicker::kSettleMs + 50);
    EXPECT_EQ(months->currentIndex(), 11);
    // Three moves were made (to 6, 5 and 11). A lower bound is used because a longer turn may also
    // signal the rows it passes.
    EXPECT_GE(turned.size(), 3);
}

TEST_F(PeriodPickersTest, RangeFieldsNormaliseOnEnterAndAlwaysReport)
{
    QSignalSpy changed(bar, &PeriodRangeBar::changed);
    QLineEdit *from = bar->fromField()->lineEdit();
    QLineEdit *to = bar->toField()->lineEdit();

    QTest::keyClicks(from, QStringLiteral("2024/3"));
    QTest::keyClick(from, Qt::Key_Return);
    // Enter rewrites a readable spelling into the padded form with a dash.
    EXPECT_EQ(bar->fromText(), QStringLiteral("2024-03"));
    EXPECT_EQ(changed.size(), 1);

    // Month 13 cannot be normalised, so the text stays as typed, yet the field still reports it.
    // Deciding what to do with such a text is left to the receiver of `changed`.
    QTest::keyClicks(to, QStringLiteral("2024-13"));
    QTest::keyClick(to, Qt::Key_Return);
    EXPECT_EQ(bar->toText(), QStringLiteral("2024-13"));
    EXPECT_EQ(changed.size(), 2);

    // Stepping an unreadable or empty field starts from the current month.
    QTest::mouseClick(bar->toField()->nextButton(), Qt::LeftButton);
    EXPECT_EQ(bar->toText(), PeriodUtil::shift(PeriodUtil::currentMonth(), 1));
    QTest::mouseClick(bar->fromField()->previousButton(), Qt::LeftButton);
    EXPECT_EQ(bar->fromText(), QStringLiteral("2024-02"));
    // Two reports from Enter and two from the arrows. The same count after `setRange` below shows
    // that setting the range from code is silent.
    EXPECT_EQ(changed.size(), 4);

    // The bar neither orders nor rejects: the start may stay after the end.
    bar->setRange(QStringLiteral("2025-06"), QStringLiteral("2024-01"));
    EXPECT_EQ(changed.size(), 4);
    EXPECT_EQ(bar->fromText(), QStringLiteral("2025-06"));
    EXPECT_EQ(bar->fromField()->label(), QStringLiteral("起始年月"));
    EXPECT_EQ(bar->toField()->label(), QStringLiteral("结束年月"));
    EXPECT_EQ(from->placeholderText(), QStringLiteral("YYYY-MM"));
}

TEST_F(PeriodPickersTest, RangeCalendarWritesTheChoiceAndCancelChangesNothing)
{
    QSignalSpy changed(bar, &PeriodRangeBar::changed);
    bar->setRange(QStringLiteral("2024-01"), QStringLiteral("2024-12"));

    QTest::mouseClick(bar->toField()->calendarButton(), Qt::LeftButton);
    QPointer<YearMonthPeriodDialog> dialog = waitForDialog();
    ASSERT_TRUE(dialog);
    EXPECT_EQ(dialog->windowTitle(), QStringLiteral("选择年月"));
    // The calendar opens on the month already in the field.
    EXPECT_EQ(dialog->chosenPeriod(), QStringLiteral("2024-12"));
    dialog->reject();
    waitGone(dialog);
    QTest::qWait(20);
    EXPECT_EQ(changed.size(), 0);
    EXPECT_EQ(bar->toText(), QStringLiteral("2024-12"));

    QTest::mouseClick(bar->toField()->calendarButton(), Qt::LeftButton);
    dialog = waitForDialog();
    ASSERT_TRUE(dialog);
    // Only the month wheel moves, to index 1, February; the year stays at the dialog's starting
    // 2024, hence "2024-02".
    dialog->monthWheel()->setCurrentIndex(1);
    dialog->accept();
    ASSERT_TRUE(QTest::qWaitFor([&] { return changed.size() == 1; }, 3000));
    EXPECT_EQ(bar->toText(), QStringLiteral("2024-02"));
}

TEST_F(PeriodPickersTest, ScreenshotsInLightAndDark)
{
    for (const AppTheme &theme : {AppTheme::light(), AppTheme::dark()}) {
        theme.apply();
        picker->setPeriod(QStringLiteral("2024-03"));
        bar->setRange(QStringLiteral("2024-01"), QStringLiteral("2024-03"));
        // Lives on the stack though it has a parent: it is destroyed at the end of each round,
        // before the window, and takes itself off the window's child list, so it is not deleted
        // twice.
        YearMonthPeriodDialog dialog(QStringLiteral("选择会计期间"), QStringLiteral("2024-03"), &window);
        dialog.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
        const QString suffix = theme.isDark() ? QStringLiteral("_dark") : QStringLiteral("_light");
        saveWidgetScreenshot(window.centralWidget(), QStringLiteral("period_pickers") + suffix);
        saveWidgetScreenshot(&dialog, QStringLiteral("period_dialog") + suffix);
        // The column's stretch leaves the lower part of the page empty, so a pixel in that corner
        // shows the plain window background and proves that the theme switch reached the window
        // already on screen.
        EXPECT_EQ(widgetPixel(&window, bottomRightInside(&window)), theme.palette.windowBackground) << theme.isDark();
        EXPECT_EQ(picker->monthButton()->text(), QStringLiteral("2024年3月"));
    }
    // The theme applies to the whole application, so the light one is put back for tests that run
    // later in the same process.
    AppTheme::light().apply();
}

} // namespace
