/*
 * Tests how the table shares its width among columns, when it scrolls sideways, and what it paints
 * at its edges and borders. Most tests set a model and column widths, show the table at a chosen
 * size and then read column widths, scroll range or pixels. The widths follow one order: spare
 * room goes to flex columns, a lack of room first takes from the columns that may give way, and
 * only then does the table scroll. The last test covers the measuring of amount columns, which
 * depends on the application's theme and text scale.
 */
#include "widgets/sticky_header_table.h"

#include "widgets/app_theme.h"

#include "support/table_pixels.h"

#include <QHeaderView>
#include <QHelpEvent>
#include <QScrollBar>
#include <QStandardItemModel>
#include <QTest>
#include <QToolTip>

#include <gtest/gtest.h>

namespace {

// Cells hold "row,column" counted from zero while titles count from one. The parent owns the
// model, so callers pass the table and need not delete it.
QStandardItemModel *ledgerModel(int rows, int columns, QObject *parent)
{
    auto *model = new QStandardItemModel(rows, columns, parent);
    for (int c = 0; c < columns; ++c)
        model->setHeaderData(c, Qt::Horizontal, QStringLiteral("列%1").arg(c + 1));
    for (int r = 0; r < rows; ++r)
        for (int c = 0; c < columns; ++c)
            model->setItem(r, c, new QStandardItem(QStringLiteral("%1,%2").arg(r).arg(c)));
    return model;
}

// 100 + 90 + one flex column + six columns of 120: they need 100 + 90 + 160 + 720 = 1070.
TableColumnWidths ledgerColumns()
{
    TableColumnWidths widths{{0, TableColumnWidth::fixed(100)}, {1, TableColumnWidth::fixed(90)}, {2, TableColumnWidth::flex()}};
    for (int c = 3; c < 9; ++c)
        widths.insert(c, TableColumnWidth::fixed(120));
    return widths;
}

// The light theme is applied before each test, but after the table member has been constructed.
struct StickyHeaderTableTest : ::testing::Test {
    StickyHeaderTable table;
    void SetUp() override { AppTheme::light().apply(); }
    void showAt(int width, int height)
    {
        // May be called again on a visible table, as the loops below do; a later call then simply
        // resizes it.
        table.resize(width, height);
        table.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&table));
    }
};

TEST_F(StickyHeaderTableTest, ColumnsFillTheSpaceAndNeverShrinkBelowWhatTheyNeed)
{
    // Counts what the columns need at the least, a flex column with its reserve of 160, and not
    // the widths they end up with.
    EXPECT_EQ(StickyHeaderTable::fixedColumnsWidth(ledgerColumns()), 1070);
    EXPECT_EQ(StickyHeaderTable::fixedColumnsWidth({{0, TableColumnWidth::content()}, {1, TableColumnWidth::flex(3)}}), 240);

    table.setModel(ledgerModel(5, 9, &table));
    table.setColumnWidths(ledgerColumns());
    // Less than the 1070 the columns need, so the larger figure decides in the narrow case.
    table.setMinimumTableWidth(980);

    showAt(800, 400);
    EXPECT_EQ(table.tableWidth(), 1070);
    // In 800 pixels the flex column stays at its reserve and the remaining 270 pixels are reached
    // by scrolling.
    EXPECT_EQ(table.columnWidth(2), 160);
    EXPECT_GT(table.horizontalScrollBar()->maximum(), 0);

    showAt(1500, 400);
    const int viewportWidth = table.viewport()->width();
    EXPECT_EQ(table.tableWidth(), viewportWidth);
    // The other columns take 100 + 90 + 720 = 910, and the one flex column gets the rest of the
    // viewport.
    EXPECT_EQ(table.columnWidth(2), viewportWidth - 910);
    EXPECT_EQ(table.horizontalScrollBar()->maximum(), 0);
}

TEST_F(StickyHeaderTableTest, NarrowFixedColumnsKeepTheirWidthAndTheTableFitsItsSpace)
{
    table.setModel(ledgerModel(5, 4, &table));
    // QHeaderView has a minimum section size that depends on font and style and can exceed 24. If
    // it applied, these two columns would grow and the table would outgrow its viewport.
    table.setColumnWidths({{0, TableColumnWidth::flex()}, {1, TableColumnWidth::fixed(24)},
                           {2, TableColumnWidth::flex()}, {3, TableColumnWidth::fixed(24)}});
    showAt(700, 300);
    EXPECT_EQ(table.columnWidth(1), 24);
    EXPECT_EQ(table.horizontalHeader()->length(), table.viewport()->width());
    EXPECT_EQ(table.horizontalScrollBar()->maximum(), 0);
}

// A code column of 100 that may narrow to 60, a name column with a reserve of 50 and three amounts
// of 120: the name gives way first, then the code; the amounts never, so the table scrolls only
// once everything else is at its least (60 + 50 + 360 = 470).
TEST_F(StickyHeaderTableTest, TheNameGivesWayFirstThenTheCodeAndTheAmountsNever)
{
    const TableColumnWidths widths{{0, TableColumnWidth::fixed(100, 60)}, {1, TableColumnWidth::flex(1, 50)},
                                   {2, TableColumnWidth::fixed(120)},     {3, TableColumnWidth::fixed(120)},
                                   {4, TableColumnWidth::fixed(120)}};
    EXPECT_EQ(StickyHeaderTable::fixedColumnsWidth(widths), 470);
    table.setModel(ledgerModel(3, 5, &table));
    table.setColumnWidths(widths);
    struct Case {
        int width, code, name;
        bool scrolls;
    };
    // With 360 for the amounts, 520 leaves 520 - 360 - 100 = 60 for the name. At 510 the name
    // reaches its reserve of 50, so at 490 the code pays the missing 20 and drops to 80. At 470
    // both are at their least, and 400 has to scroll.
    for (const Case &c : {Case{800, 100, 340, false}, Case{520, 100, 60, false}, Case{510, 100, 50, false},
                          Case{490, 80, 50, false}, Case{470, 60, 50, false}, Case{400, 60, 50, true}}) {
        SCOPED_TRACE(c.width);
        showAt(c.width, 400);
        QCoreApplication::processEvents();
        // The expected widths are worked out from the full width, so a frame or a vertical scroll
        // bar taking some of it must stop the test here.
        ASSERT_EQ(table.viewport()->width(), c.width);
        EXPECT_EQ(table.columnWidth(0), c.code);
        EXPECT_EQ(table.columnWidth(1), c.name);
        for (int amount = 2; amount < 5; ++amount)
            EXPECT_EQ(table.columnWidth(amount), 120);
        EXPECT_EQ(table.horizontalScrollBar()->maximum() > 0, c.scrolls);
    }
}

// An ID number of 200 that may narrow to 48 to spare a sideways scroll, but keeps 140 where the
// table scrolls all the same, beside figures of 300: it gives way while that makes the table fit
// (down to 300 + 48 = 348), and where nothing would, it keeps its 140 and the table scrolls.
TEST_F(StickyHeaderTableTest, AColumnThatKeepsAWidthWhenScrollingGivesWayOnlyWhereThatSparesTheScroll)
{
    const TableColumnWidths widths{{0, TableColumnWidth::whole(300)}, {1, TableColumnWidth::givingWayToFit(200, 48, 140)}};
    table.setModel(ledgerModel(3, 2, &table));
    table.setColumnWidths(widths);
    struct Case {
        int width, id;
        bool scrolls;
    };
    // At 600 the two columns take 300 + 200 and the rest stays empty, as neither of them grows. At
    // 400 the number gives way to 100, even below its 140, because that avoids the scroll. At 347
    // one pixel is missing even with 48, so it returns to 140 and the table becomes 440 wide.
    for (const Case &c : {Case{600, 200, false}, Case{500, 200, false}, Case{400, 100, false}, Case{348, 48, false},
                          Case{347, 140, true}, Case{300, 140, true}}) {
        SCOPED_TRACE(c.width);
        showAt(c.width, 300);
        QCoreApplication::processEvents();
        ASSERT_EQ(table.viewport()->width(), c.width);
        EXPECT_EQ(table.columnWidth(0), 300);
        EXPECT_EQ(table.columnWidth(1), c.id);
        EXPECT_EQ(table.horizontalScrollBar()->maximum() > 0, c.scrolls);
    }
}

// A name column of one share that may narrow to 50 to spare a sideways scroll, but keeps 100 where
// the table scrolls all the same, beside three figures of 120: it gives way while that makes the
// table fit (down to 360 + 50 = 410), and where nothing would, it keeps its 100 and the table scrolls.
TEST_F(StickyHeaderTableTest, ANameThatKeepsAWidthWhenScrollingGivesWayOnlyWhereThatSparesTheScroll)
{
    TableColumnWidths widths{{0, TableColumnWidth::flexGivingWayToFit(1, 50, 100)}};
    for (int c = 1; c < 4; ++c)
        widths.insert(c, TableColumnWidth::whole(120));
    table.setModel(ledgerModel(3, 4, &table));
    table.setColumnWidths(widths);
    struct Case {
        int width, name;
        bool scrolls;
    };
    // The figures take 360, so the name gets 240 of 600 and 50 of 410. At 409 its least width
    // would no longer help, so it jumps back up to 100 and the table scrolls at 460.
    for (const Case &c : {Case{600, 240, false}, Case{460, 100, false}, Case{410, 50, false}, Case{409, 100, true},
                          Case{300, 100, true}}) {
        SCOPED_TRACE(c.width);
        showAt(c.width, 300);
        QCoreApplication::processEvents();
        ASSERT_EQ(table.viewport()->width(), c.width);
        EXPECT_EQ(table.columnWidth(0), c.name);
        EXPECT_EQ(table.horizontalScrollBar()->maximum() > 0, c.scrolls);
    }
}

// A column of figures that the view's edge cuts is left blank, title and cells: "1800" of 1800.00
// reads as another amount. Scrolled wholly into view it shows whole, drawn anew rather than moved
// from where it was blank; a text column at the edge is cut as usual.
TEST_F(StickyHeaderTableTest, AFigureColumnShowsWholeOrNotAtAll)
{
    auto *model = new QStandardItemModel(3, 3, &table);
    model->setHorizontalHeaderLabels({QStringLiteral("会计科目名称"), QStringLiteral("本期借方"), QStringLiteral("专项小计")});
    for (int row = 0; row < 3; ++row) {
        model->setItem(row, 0, new QStandardItem(QStringLiteral("应付职工薪酬")));
        model->setItem(row, 1, new QStandardItem(QStringLiteral("1800.00")));
        model->setItem(row, 2, new QStandardItem(QStringLiteral("960.00")));
    }
    table.setModel(model);
    // 150 + 100 + 100 = 350 in a viewport of 300: the last column spans 250 to 350 and is cut, and
    // the scroll range is 50.
    table.setColumnWidths({{0, TableColumnWidth::fixed(150)}, {1, TableColumnWidth::whole(100)},
                           {2, TableColumnWidth::whole(100)}});
    showAt(300, 220);
    ASSERT_EQ(table.viewport()->width(), 300);
    const QList<int> figures{1, 2};
    // True only if both the cells and the title have something drawn, so its being false alone
    // would not tell which of them is blank; `cutFigures` is checked besides for figures shown in
    // part.
    const auto shown = [&](int column) {
        const QImage image = table_pixels::shownWindow(&table);
        return table_pixels::inked(image, table_pixels::columnArea(&table, table.viewport(), column, 3 * 36, &table))
            && table_pixels::inked(image, table_pixels::columnArea(&table, table.horizontalHeader()->viewport(), column,
                                                                   table.horizontalHeader()->height(), &table));
    };

    EXPECT_TRUE(shown(1));
    EXPECT_FALSE(shown(2)) << "cut at the right edge";
    EXPECT_EQ(table_pixels::cutFigures(&table, figures, &table), QStringList());

    QScrollBar *sideways = table.horizontalScrollBar();
    // Scrolls to 10, 30 and 50 in small steps, as a user would, so that already painted pixels can
    // be moved along. The last column ends at 340, then 320, and only at 50 does it fit exactly at
    // 300.
    for (const int step : {10, 20, 20}) {
        sideways->setValue(sideways->value() + step);
        EXPECT_EQ(table_pixels::cutFigures(&table, figures, &table), QStringList()) << sideways->value();
    }
    ASSERT_EQ(sideways->value(), sideways->maximum());
    EXPECT_TRUE(shown(2));
    // At the full scroll the name column runs from -50 to 100. It holds text, so its visible part
    // is still drawn.
    EXPECT_TRUE(shown(0)) << "a text column cut at the left edge";
    // `grab` paints the table afresh, so a strip left blank by the scrolling would make the two
    // pictures differ. Both are converted to one format because images of different formats do not
    // compare reliably.
    EXPECT_EQ(table_pixels::shownWindow(&table).convertToFormat(QImage::Format_RGB32),
              table.grab().toImage().convertToFormat(QImage::Format_RGB32))
        << "drawn partly where it was blank";
}

// A text the column cuts with "…" shows whole as the tooltip; one that fits shows none.
TEST_F(StickyHeaderTableTest, ACutTextShowsWholeAsTheTooltip)
{
    auto *model = new QStandardItemModel(2, 2, &table);
    const QString longName = QStringLiteral("中国工商银行股份有限公司杭州西湖支行基本存款账户");
    model->setItem(0, 0, new QStandardItem(longName));
    model->setItem(1, 0, new QStandardItem(QStringLiteral("现金")));
    table.setModel(model);
    table.setColumnWidths({{0, TableColumnWidth::fixed(90)}, {1, TableColumnWidth::flex()}});
    showAt(400, 200);

    // Sends the help event straight to the viewport, so the test needs neither a resting pointer
    // nor the tooltip delay.
    const auto tooltipAt = [&](int row) {
        const QRect cell = table.visualRect(model->index(row, 0));
        QHelpEvent help(QEvent::ToolTip, cell.center(), table.viewport()->mapToGlobal(cell.center()));
        QCoreApplication::sendEvent(table.viewport(), &help);
        return QToolTip::isVisible() ? QToolTip::text() : QString();
    };
    // The short text is asked first, while no tooltip is up yet; after the long one, a tooltip
    // still fading out could be taken for its own.
    EXPECT_EQ(tooltipAt(1), QString());
    EXPECT_EQ(tooltipAt(0), longName);
    // The tooltip is shared by the application and would otherwise still be visible to a following
    // test.
    QToolTip::hideText();
}

TEST_F(StickyHeaderTableTest, HeaderScrollsSidewaysWithTheRowsButStaysWhileTheyScrollDown)
{
    table.setModel(ledgerModel(300, 9, &table));
    table.setColumnWidths(ledgerColumns());
    table.setMinimumTableWidth(980);
    showAt(700, 360);
    // Taken before any scrolling, as the place the header must keep while the rows move.
    const QRect headerPlace = table.horizontalHeader()->geometry();

    table.horizontalScrollBar()->setValue(120);
    EXPECT_EQ(table.horizontalHeader()->offset(), 120);
    // The first column starts 120 pixels left of the viewport, the same amount as the header's
    // offset, so titles stay above their cells.
    EXPECT_EQ(table.columnViewportPosition(0), -120);

    table.verticalScrollBar()->setValue(table.verticalScrollBar()->maximum());
    EXPECT_EQ(table.horizontalHeader()->geometry(), headerPlace);
    EXPECT_TRUE(table.horizontalHeader()->isVisible());
    // The viewport's last pixel row belongs to row 299, the last of 300, so the header's height
    // hides nothing at the end of the scroll.
    EXPECT_EQ(table.rowAt(table.viewport()->height() - 1), 299);
    EXPECT_EQ(table.horizontalHeader()->offset(), 120);
}

TEST_F(StickyHeaderTableTest, BorderLineBetweenHeaderAndRowsIsDrawnOnce)
{
    // A strong red that the theme's own surfaces are unlikely to contain, so a match means a
    // border line.
    const QColor line(0xD0, 0x30, 0x30);
    table.setModel(ledgerModel(3, 3, &table));
    table.setBorder(TableBorder::all(line));
    showAt(480, 300);
    QCoreApplication::processEvents();

    const QImage image = table.grab().toImage();
    const int headerBottom = table.horizontalHeader()->geometry().bottom();
    // The middle of the first column keeps the samples away from the vertical lines.
    const int x = table.columnWidth(0) / 2;
    EXPECT_EQ(image.pixelColor(x, table.horizontalHeader()->y()), line);     // top line
    EXPECT_EQ(image.pixelColor(x, headerBottom), line);                      // header / rows
    EXPECT_NE(image.pixelColor(x, headerBottom + 1), line);                  // rows have no top line
    // The first row begins one pixel below the header, so adding a row height to the header's last
    // pixel lands on the last pixel of that row, where its lower line is.
    EXPECT_EQ(image.pixelColor(x, headerBottom + StickyHeaderTable::kDefaultRowHeight), line); // between rows
    // The vertical line takes the column's last pixel; 10 pixels down is well inside the first
    // row.
    EXPECT_EQ(image.pixelColor(table.columnWidth(0) - 1, headerBottom + 10), line);           // inside vertical
}

TEST_F(StickyHeaderTableTest, WithoutRowsOnlyTheBorderedHeaderIsDrawn)
{
    const QColor line(0x20, 0x60, 0xC0);
    table.setModel(ledgerModel(0, 3, &table));
    table.setBorder(TableBorder::all(line));
    showAt(480, 300);
    QCoreApplication::processEvents();

    const QImage image = table.grab().toImage();
    const int headerBottom = table.horizontalHeader()->geometry().bottom();
    EXPECT_TRUE(table.horizontalHeader()->isVisible());
    EXPECT_EQ(image.pixelColor(0, headerBottom / 2), line); // header's left line
    EXPECT_EQ(image.pixelColor(20, headerBottom), line);
    // Samples the left edge in steps of 7 pixels, where a body with rows would have its outer
    // line.
    for (int y = headerBottom + 1; y < image.height() - 1; y += 7)
        EXPECT_NE(image.pixelColor(0, y), line) << "a body line at " << y;
}

TEST(AmountColumnWidthTest, FitsTheWidestTrimmedAmountPlus24AndAtLeastTheMinimum)
{
    AppTheme::light().apply();
    // The result follows the widest entry, so adding the short "1.00" changes nothing against the
    // long amount alone.
    const double wide = measureAmountColumnWidth({QStringLiteral("1.00"), QStringLiteral("123,456,789.00")}, 13, 0);
    EXPECT_EQ(measureAmountColumnWidth({QStringLiteral("123,456,789.00")}, 13, 0), wide);
    EXPECT_GT(wide, measureAmountColumnWidth({QStringLiteral("1.00")}, 13, 0));
    // A minus sign and full-width brackets count towards the width like digits. The 24 is the room
    // added to the bare text.
    for (const QString &amount : {QStringLiteral("123,456,789.00"), QStringLiteral("-1,000.05"), QStringLiteral("（1,000.05）")})
        EXPECT_NEAR(measureAmountColumnWidth({amount}, 13, 0) - 24, QFontMetricsF(amountFont(13)).horizontalAdvance(amount), 0.01);
    EXPECT_EQ(measureAmountColumnWidth({QStringLiteral("  1,234.56  ")}, 13, 0),
              measureAmountColumnWidth({QStringLiteral("1,234.56")}, 13, 0));

    // Blank texts measure zero after trimming, which leaves just the added 24; the minimum of 96
    // then wins in the next check, as the larger of the two.
    EXPECT_EQ(measureAmountColumnWidth({QString(), QStringLiteral("   ")}, 13, 0), 24);
    EXPECT_EQ(measureAmountColumnWidth({QString(), QStringLiteral("   ")}, 13, 96), 96);
    EXPECT_EQ(measureAmountColumnWidth({QStringLiteral("1.00")}, 13, 120), 120);
    EXPECT_GT(measureAmountColumnWidth({QStringLiteral("123,456,789.00")}, 13, 0),
              measureAmountColumnWidth({QStringLiteral("123,456,789.00")}, 12, 0));
    // The convenience form wraps the measured width in a `whole` column, so amounts sized by it
    // are shown uncut or left blank.
    EXPECT_EQ(amountColumnWidthFor({QStringLiteral("1.00")}, 96), TableColumnWidth::whole(96));

    // The figures follow the user's text size as every text does, and so does their column.
    AppTheme::light(1.25).apply();
    // 13 × 1.25 = 16.25, which becomes 16 whole pixels.
    EXPECT_EQ(amountFont(13).pixelSize(), 16);
    // Only the text part scales, by 16/13, while the added 24 stays fixed. The tolerance of 3
    // allows for glyph widths that do not grow in exact proportion to the pixel size.
    EXPECT_NEAR(measureAmountColumnWidth({QStringLiteral("123,456,789.00")}, 13, 0) - 24, (wide - 24) * 16 / 13, 3);
    // The text scale is application-wide too; the check after it confirms that the normal size is
    // back for later tests.
    AppTheme::light().apply();
    EXPECT_EQ(amountFont(13).pixelSize(), 13);
}

} // namespace
