// Lays out every shared control on one page, light and dark, and saves a picture of each.

#include "support/widget_screenshot.h"
#include "widgets/app_logo.h"
#include "widgets/app_theme.h"
#include "widgets/kefu_qr_card.h"
#include "widgets/mac_button.h"
#include "widgets/mac_text_field.h"
#include "widgets/month_period_picker.h"
#include "widgets/period_range_bar.h"
#include "widgets/status_chip.h"
#include "widgets/sticky_header_table.h"
#include "widgets/top_toast.h"

#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QStandardItemModel>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

namespace {

// Wraps a titled section of the page. The layout passed in must have no parent yet: adding it to
// the frame's own column hands its widgets to the frame, so whoever takes the frame takes
// everything inside it.
QFrame *card(const QString &title, QLayout *content)
{
    auto *frame = new QFrame;
    frame->setProperty("macCard", true);
    auto *column = new QVBoxLayout(frame);
    column->setContentsMargins(18, 14, 18, 18);
    column->setSpacing(12);
    auto *heading = new QLabel(title);
    heading->setFont(appFont(13, QFont::DemiBold));
    column->addWidget(heading);
    column->addLayout(content);
    return frame;
}

// Shows the button styles in their enabled, busy and disabled looks. The eight entries fill two
// rows of four, and a ninth would open a third row.
QLayout *buttonsRow()
{
    auto *grid = new QGridLayout;
    grid->setHorizontalSpacing(10);
    grid->setVerticalSpacing(10);
    const struct {
        const char *label;
        MacButtonStyle style;
        bool action;
        bool loading;
    } buttons[] = {
        {"登录", MacButtonStyle::primary, true, false},   {"取消", MacButtonStyle::secondary, true, false},
        {"导出工作簿", MacButtonStyle::surface, true, false}, {"忘记密码？", MacButtonStyle::plain, true, false},
        {"提交中", MacButtonStyle::primary, true, true},  {"刷新", MacButtonStyle::secondary, true, true},
        {"不可用", MacButtonStyle::primary, false, false}, {"不可用", MacButtonStyle::surface, false, false},
    };
    int i = 0;
    for (const auto &b : buttons) {
        auto *button = new MacButton(QString::fromUtf8(b.label), b.style);
        // A button without an action is disabled, so the two entries with action false get their
        // disabled look by being left alone here.
        if (b.action)
            button->setOnPressed([] {});
        button->setLoading(b.loading);
        // The plain button keeps its own height while the others are set to 40. The 40 is spelled
        // as an optional so that both branches of the conditional have a common type.
        button->setFixedButtonHeight(b.style == MacButtonStyle::plain ? std::nullopt : std::optional<int>(40));
        // Counts through the grid row by row: button 5 lands in row 1, column 1. Left alignment
        // keeps a button at its own width instead of stretching it over the cell.
        grid->addWidget(button, i / 4, i % 4, Qt::AlignLeft);
        ++i;
    }
    return grid;
}

// Puts three states side by side: empty with its hint, filled but hidden as a password, and filled
// but disabled.
QLayout *fieldsRow()
{
    auto *row = new QHBoxLayout;
    row->setSpacing(16);
    auto *phone = new MacTextField;
    phone->setLabel(QStringLiteral("手机号"));
    phone->setHint(QStringLiteral("请输入手机号"));
    auto *password = new MacTextField;
    password->setLabel(QStringLiteral("密码"));
    password->setHint(QStringLiteral("请输入密码"));
    password->setPassword(true);
    password->setText(QStringLiteral("orvane2024"));
    auto *disabled = new MacTextField;
    disabled->setLabel(QStringLiteral("统一社会信用代码"));
    disabled->setText(QStringLiteral("91310000MA1FL0XX12"));
    disabled->setEnabled(false);
    for (MacTextField *field : {phone, password, disabled})
        row->addWidget(field);
    return row;
}

QLayout *chipsRow()
{
    auto *row = new QHBoxLayout;
    row->setSpacing(8);
    row->addWidget(new StatusChip(QStringLiteral("本月"), StatusChipTone::neutral, true));
    row->addWidget(new StatusChip(QStringLiteral("未结账"), StatusChipTone::neutral, false));
    row->addWidget(new StatusChip(QStringLiteral("已结账"), StatusChipTone::positive));
    row->addWidget(new StatusChip(QStringLiteral("待申报"), StatusChipTone::warning));
    row->addSpacing(24);
    row->addWidget(new AppLogo(28, 7));
    row->addWidget(new AppLogo(72, 16));
    // The stretch takes the spare width, which pushes the card after it to the right edge.
    row->addStretch();
    row->addWidget(new KefuQrCard(112));
    return row;
}

// Both controls get fixed periods, so the chosen months in the picture don't change with the day
// the test runs.
QLayout *periodsRow()
{
    auto *row = new QHBoxLayout;
    row->setSpacing(24);
    auto *month = new MonthPeriodPicker;
    month->setPeriod(QStringLiteral("2024-03"));
    auto *range = new PeriodRangeBar;
    range->setRange(QStringLiteral("2024-01"), QStringLiteral("2024-03"));
    row->addWidget(month);
    row->addWidget(range);
    row->addStretch();
    return row;
}

// The layout returned carries the table but not its model. The model belongs to the owner, which
// therefore has to live as long as the table shows it; the gallery passes its window.
QLayout *tableRow(QObject *owner)
{
    const QStringList headers = {QStringLiteral("科目编码"), QStringLiteral("科目名称"), QStringLiteral("期初余额"),
                                 QStringLiteral("借方发生额"), QStringLiteral("贷方发生额"), QStringLiteral("期末余额")};
    const QList<QStringList> rows = {
        {QStringLiteral("1001"), QStringLiteral("库存现金"), QStringLiteral("12,500.00"), QStringLiteral("3,000.00"), QStringLiteral("1,280.50"), QStringLiteral("14,219.50")},
        {QStringLiteral("1002"), QStringLiteral("银行存款"), QStringLiteral("1,268,400.00"), QStringLiteral("356,000.00"), QStringLiteral("298,736.42"), QStringLiteral("1,325,663.58")},
        {QStringLiteral("1122"), QStringLiteral("应收账款"), QStringLiteral("86,000.00"), QStringLiteral("45,200.00"), QStringLiteral("60,000.00"), QStringLiteral("71,200.00")},
        {QStringLiteral("2202"), QStringLiteral("应付账款"), QStringLiteral("54,300.00"), QStringLiteral("20,000.00"), QStringLiteral("31,640.00"), QStringLiteral("65,940.00")},
        {QStringLiteral("6001"), QStringLiteral("主营业务收入"), QString(), QStringLiteral("0.00"), QStringLiteral("412,389.38"), QStringLiteral("412,389.38")},
    };
    auto *model = new QStandardItemModel(rows.size(), headers.size(), owner);
    model->setHorizontalHeaderLabels(headers);
    // Gathers the texts of columns 2 to 5 over all rows, 5 x 4 = 20 with the one empty balance, so
    // that a single width can be worked out for the four amount columns.
    QStringList amounts;
    for (int r = 0; r < rows.size(); ++r)
        for (int c = 0; c < headers.size(); ++c) {
            auto *item = new QStandardItem(rows[r][c]);
            if (c >= 2) {
                item->setFont(amountFont());
                item->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
                amounts << rows[r][c];
            }
            model->setItem(r, c, item);
        }
    // Headers don't take their alignment from the items below them, so the amount captions are set
    // right-aligned separately to stand over their figures. The role holds a plain int, hence the
    // cast.
    for (int c = 2; c < headers.size(); ++c)
        model->setHeaderData(c, Qt::Horizontal, int(Qt::AlignRight | Qt::AlignVCenter), Qt::TextAlignmentRole);

    auto *table = new StickyHeaderTable;
    table->setModel(model);
    const TableColumnWidth amount = amountColumnWidthFor(amounts, 120);
    // The code column is fixed, the four amount columns share one measured width, and the name
    // column is the flexible one.
    table->setColumnWidths({{0, TableColumnWidth::fixed(96)}, {1, TableColumnWidth::flex()}, {2, amount}, {3, amount}, {4, amount}, {5, amount}});
    table->setMinimumTableWidth(720);
    // The separator colour is looked up while the table is being built, so the theme has to be
    // applied before the gallery is made.
    table->setBorder(TableBorder::all(MacColors::of(table).separator));
    // The factor 6 counts the five data rows and one for the header; it has to grow with the rows
    // above.
    table->setMinimumHeight(StickyHeaderTable::kDefaultRowHeight * 6 + 4);
    auto *row = new QVBoxLayout;
    row->addWidget(table);
    return row;
}

// Returns a window the caller must delete; the page, the cards and the table's model go with it.
// The margins matter to the test, which samples pixels 8 from the edges and relies on no card
// reaching there.
QMainWindow *buildGallery()
{
    auto *window = new QMainWindow;
    auto *page = new QWidget;
    auto *column = new QVBoxLayout(page);
    column->setContentsMargins(24, 64, 24, 24);
    column->setSpacing(16);
    column->addWidget(card(QStringLiteral("按钮"), buttonsRow()));
    column->addWidget(card(QStringLiteral("输入框"), fieldsRow()));
    column->addWidget(card(QStringLiteral("状态标签、标志与客服二维码"), chipsRow()));
    column->addWidget(card(QStringLiteral("会计期间"), periodsRow()));
    column->addWidget(card(QStringLiteral("科目余额表"), tableRow(window)));
    column->addStretch();
    window->setCentralWidget(page);
    window->resize(960, 1000);
    return window;
}

TEST(ControlsGalleryTest, EveryControlInLightAndDark)
{
    // The timing is shared state reached through a reference, so it is set before the first toast
    // and put back to its defaults after the loop.
    topToastTiming() = TopToastTiming{1, 1, 60000};
    for (const AppTheme &theme : {AppTheme::light(), AppTheme::dark()}) {
        theme.apply();
        // Built anew for each theme, after the theme is applied, and destroyed at the end of the
        // pass together with its widgets.
        std::unique_ptr<QMainWindow> window(buildGallery());
        window->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
        showTopToast(window->centralWidget(), QStringLiteral("凭证已保存"));
        // There may be no toast yet, so the pointer is checked before its position. Waiting until
        // it rests at y 0 keeps a half-arrived toast out of the picture and the pixel checks.
        ASSERT_TRUE(QTest::qWaitFor([] { return currentTopToast() && currentTopToast()->y() == 0; }, 5000));

        const QImage image = window->grab().toImage();
        // This point is 8 pixels in from the left and bottom edges, inside the page's 24 pixel
        // margins, so only the window background can show there.
        EXPECT_EQ(image.pixelColor(8, image.height() - 8), theme.palette.windowBackground);
        // The top left corner must already be covered by the toast, which was shown over the
        // central widget and rests at the top.
        EXPECT_EQ(image.pixelColor(8, 8), theme.toastBackground());
        saveWidgetScreenshot(window.get(),
                             theme.isDark() ? QStringLiteral("controls_gallery_dark") : QStringLiteral("controls_gallery_light"));
        // Removed while its window still exists, because the next pass waits on the same current
        // toast and must not meet this one.
        delete currentTopToast();
    }
    topToastTiming() = TopToastTiming{};
    // The applied theme outlives the test, so the light one is put back after the dark pass.
    AppTheme::light().apply();
}

} // namespace
