#include "widgets/voucher_entries_table.h"

#include "widgets/app_theme.h"

#include <QApplication>
#include <QFontMetricsF>
#include <QHelpEvent>
#include <QImage>
#include <QToolTip>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

namespace {

// The eleven cells written as one text, "." for an empty cell.
QString cells(const QStringList &digits)
{
    QString out;
    for (const QString &digit : digits)
        out += digit.isEmpty() ? QStringLiteral(".") : digit;
    return out;
}

LocalVoucherEntry line(int side, const QString &amount, const QString &code = QStringLiteral("1001"))
{
    return LocalVoucherEntry{.classId = code, .className = QStringLiteral("库存现金"), .classSide = side,
                             .amount = amount};
}

TEST(VoucherEntriesTableTest, AmountToDigitsWritesCentsFromTheRight)
{
    struct Case {
        const char *amount;
        const char *cells; // 亿千百十万千百十元角分
    };
    const Case cases[] = {
        {"1,234.56", ".....123456"},
        {"￥ 100", "......10000"},
        {"¥100", "......10000"},
        {"1250.5", ".....125050"},
        {"0", "........000"},
        {"0.00", "........000"},
        {"0.004", "........000"},
        {"0.005", "..........1"},
        {"0.05", "..........5"},
        {"-88.8", ".......8880"},
        {"+3", "........300"},
        {"1e3", ".....100000"},
        {" 12.3\t", ".......1230"},
        {"", "..........."},
        {"abc", "..........."},
        {"12a", "..........."},
        {"1.2.3", "..........."},
        {"inf", "..........."},
        {"nan", "..........."},
        {"1e400", "..........."},
        {"1000000000", "99999999999"},
        {"999999999.99", "99999999999"},
        {"999999999.98", "99999999998"},
        {"12345678.9", ".1234567890"},
    };
    for (const Case &c : cases) {
        const QStringList digits = VoucherEntriesTable::amountToDigits(QString::fromUtf8(c.amount));
        EXPECT_EQ(digits.size(), 11) << c.amount;
        EXPECT_EQ(cells(digits), QString::fromUtf8(c.cells)) << c.amount;
    }
}

TEST(VoucherEntriesTableTest, UnitLabelsRunFromYiToFen)
{
    EXPECT_EQ(VoucherEntriesTable::unitLabels().join(QString()), QStringLiteral("亿千百十万千百十元角分"));
}

TEST(VoucherEntriesTableTest, TotalsKeepSignsAndSkipUnreadableText)
{
    VoucherEntriesTable table({line(0, QStringLiteral("100.00")), line(1, QStringLiteral("100")),
                               line(1, QStringLiteral("-20")), line(1, QStringLiteral("n/a")),
                               line(0, QStringLiteral("￥1,000"))},
                              false);
    EXPECT_EQ(table.debitTotalText(), QStringLiteral("1100.00"));
    EXPECT_EQ(table.creditTotalText(), QStringLiteral("80.00"));

    VoucherEntriesTable empty({}, false);
    EXPECT_EQ(empty.debitTotalText(), QStringLiteral("0.00"));
    EXPECT_EQ(cells(VoucherEntriesTable::amountToDigits(empty.creditTotalText())), QStringLiteral("........000"));
}

TEST(VoucherEntriesTableTest, WidthsFollowTheSummaryColumnAndRowsSetTheHeight)
{
    VoucherEntriesTable plain({line(0, QStringLiteral("1")), line(1, QStringLiteral("1"))}, false);
    VoucherEntriesTable withResume({}, true);
    EXPECT_EQ(plain.sizeHint().width(), 596);
    EXPECT_EQ(withResume.sizeHint().width(), 756);
    // Narrower, the text gives way first, then the digit cells down to 14 px, then the text again.
    EXPECT_EQ(VoucherEntriesTable::minimumTableWidth(false), 160 + 2 * 154);
    EXPECT_EQ(VoucherEntriesTable::minimumTableWidth(true), 300 + 2 * 154);
    EXPECT_EQ(plain.minimumSizeHint().width(), 120 + 2 * 154);
    EXPECT_EQ(withResume.minimumSizeHint().width(), 260 + 2 * 154);
    // Header, unit strip, two lines and the totals; the hint as tall as the table at its least.
    EXPECT_EQ(plain.heightForWidth(160 + 2 * 154), 34 + 22 + 3 * 34);
    EXPECT_EQ(plain.sizeHint().height(), plain.heightForWidth(plain.minimumSizeHint().width()));
    EXPECT_EQ(withResume.sizeHint().height(), 34 + 22 + 34);
}

// Whether any pixel of the box differs from the fill colour.
bool inked(const QImage &image, const QRect &box, const QColor &fill)
{
    for (int y = box.top(); y <= box.bottom(); ++y) {
        for (int x = box.left(); x <= box.right(); ++x) {
            if (image.pixelColor(x, y) != fill)
                return true;
        }
    }
    return false;
}

TEST(VoucherEntriesTableTest, CreditLineLeavesTheDebitStripEmptyAndIsIndented)
{
    AppTheme::light().apply();
    const MacPalette &colors = MacPalette::light();
    VoucherEntriesTable table({line(0, QStringLiteral("5")), line(1, QStringLiteral("5"))}, false);
    table.resize(800, table.sizeHint().height());
    const QImage image = table.grab().toImage();

    const int debitLeft = 800 - 2 * 198;
    const int creditLeft = 800 - 198;
    const qreal cell = 198.0 / 11;
    auto cellBox = [&](int left, int k, int row) {
        const int top = 34 + 22 + 34 * row;
        return QRect(int(left + cell * k) + 3, top + 4, int(cell) - 6, 34 - 8);
    };
    // 元 (cell 9) of the debit line's debit strip holds "5"; its credit strip is empty, not zeros.
    EXPECT_TRUE(inked(image, cellBox(debitLeft, 8, 0), colors.surface));
    EXPECT_FALSE(inked(image, cellBox(creditLeft, 8, 0), colors.surface));
    EXPECT_FALSE(inked(image, cellBox(creditLeft, 10, 0), colors.surface));
    EXPECT_TRUE(inked(image, cellBox(creditLeft, 8, 1), colors.surface));
    EXPECT_FALSE(inked(image, cellBox(debitLeft, 8, 1), colors.surface));

    // The credit line's subject starts further right than the debit line's.
    auto firstInkX = [&](int row) {
        const int top = 34 + 22 + 34 * row;
        for (int x = 1; x < debitLeft; ++x) {
            if (inked(image, QRect(x, top + 4, 1, 34 - 8), colors.surface))
                return x;
        }
        return -1;
    };
    EXPECT_GE(firstInkX(1) - firstInkX(0), 18);
}

LocalVoucherEntry subject(int side, const char *code, const char *name)
{
    return LocalVoucherEntry{.classId = QString::fromUtf8(code), .className = QString::fromUtf8(name), .classSide = side,
                             .amount = QStringLiteral("3200.00")};
}

// At its narrowest a subject that does not fit on one line puts its name under its code and cuts
// the name inside its upper levels, never in the last; a last level too long for that takes lines of
// its own, broken where the column ends; wide enough, code and name share one line.
TEST(VoucherEntriesTableTest, ASubjectKeepsItsCodeAndTheLastLevelOfItsNameWhole)
{
    struct Case {
        int side;
        const char *code;
        const char *name;
        int width;
        const char *shown; // the lines joined by "|"
        bool cut;
    };
    const int narrowest = VoucherEntriesTable::minimumTableWidth(false);
    const Case cases[] = {
        {0, "1001", "库存现金", narrowest, "1001  库存现金", false},
        {0, "6602003", "管理费用-办公费", narrowest, "6602003|管理费用-办公费", false},
        {1, "6602003", "管理费用-办公费", narrowest, "6602003|管理费用-办公费", false},
        {1, "2211003", "应付职工薪酬-社保（企业部分）", narrowest, "2211003|…-社保（企业部分）", true},
        {0, "2211003", "应付职工薪酬-社保（企业部分）", narrowest, "2211003|应…-社保（企业部分）", true},
        {0, "100201", "中国工商银行股份有限公司杭州西湖支行基本存款账户", narrowest, "100201|中国工商银行股份有限公|司杭州西湖支行基本存款|账户", false},
        {1, "100201", "银行存款-中国工商银行股份有限公司杭州西湖支行", narrowest, "100201|银行存款|-中国工商银行股份有|限公司杭州西湖支行", false},
        {1, "2211003", "应付职工薪酬-社保（企业部分）", 1000, "2211003  应付职工薪酬-社保（企业部分）", false},
    };
    for (const Case &c : cases) {
        VoucherEntriesTable table({subject(c.side, c.code, c.name)}, false);
        table.resize(c.width, table.heightForWidth(c.width));
        const VoucherEntriesTable::ShownSubject shown = table.shownSubject(0);
        EXPECT_EQ(shown.lines.join(u'|'), QString::fromUtf8(c.shown)) << c.name << " at " << c.width;
        EXPECT_EQ(shown.cut, c.cut) << c.name << " at " << c.width;
        // A second line makes its row taller than a digit strip, and every further line taller still.
        EXPECT_EQ(table.heightForWidth(c.width) > 34 + 22 + 2 * 34, shown.lines.size() >= 2) << c.name;
        const qreal lineHeight = std::ceil(QFontMetricsF(appFont(13)).lineSpacing());
        EXPECT_GE(table.heightForWidth(c.width), 34 + 22 + 34 + shown.lines.size() * lineHeight) << c.name;
    }
}

// A last level broken over lines breaks where Chinese text may: no line holds a closing bracket or
// other punctuation alone, at any width the table takes and at every text scale, and every
// character of the last level still shows.
TEST(VoucherEntriesTableTest, ALastLevelOverLinesLeavesNoPunctuationAlone)
{
    const char *const names[] = {"应付职工薪酬-社保（企业部分）", "其他应付款-代扣代缴（个人部分），待付",
                                 "应交税费-应交增值税（销项税额）"};
    for (const double scale : {0.9, 1.0, 1.12, 1.25}) {
        AppTheme::light(scale).apply();
        for (const char *name : names) {
            const QString whole = QString::fromUtf8(name);
            for (const int side : {0, 1}) {
                VoucherEntriesTable table({subject(side, "2211003", name)}, true);
                for (int width = table.leastTableWidth(); width <= VoucherEntriesTable::fullTableWidth(true); ++width) {
                    table.resize(width, table.heightForWidth(width));
                    const QStringList lines = table.shownSubject(0).lines;
                    const QString where = lines.join(u'|') + QStringLiteral(" at %1, scale %2").arg(width).arg(scale);
                    for (const QString &text : lines)
                        EXPECT_FALSE(std::all_of(text.begin(), text.end(), [](QChar c) { return c.isPunct(); }))
                            << where.toStdString();
                    const QString lastLevel = whole.mid(whole.lastIndexOf(u'-'));
                    EXPECT_TRUE(lines.mid(1).join(QString()).endsWith(lastLevel) || lines.first().endsWith(lastLevel))
                        << where.toStdString();
                }
            }
        }
    }
    AppTheme::light().apply();
}

TEST(VoucherEntriesTableTest, ACutSubjectIsWholeInItsTooltip)
{
    VoucherEntriesTable table({subject(0, "1001", "库存现金"), subject(1, "2211003", "应付职工薪酬-社保（企业部分）")}, false);
    const int width = VoucherEntriesTable::minimumTableWidth(false);
    table.resize(width, table.heightForWidth(width));
    table.show();
    auto tooltipAt = [&](QPoint at) {
        QHelpEvent help(QEvent::ToolTip, at, table.mapToGlobal(at));
        QApplication::sendEvent(&table, &help);
        return QToolTip::isVisible() ? QToolTip::text() : QString();
    };
    const int secondLine = 34 + 22 + 34 + 10;
    // Shown whole, or not a subject: no tooltip.
    EXPECT_EQ(tooltipAt({60, 34 + 22 + 17}), QString());
    EXPECT_EQ(tooltipAt({width - 20, secondLine}), QString());
    EXPECT_EQ(tooltipAt({60, secondLine}), QStringLiteral("2211003  应付职工薪酬-社保（企业部分）"));
    QToolTip::hideText();
}

} // namespace
