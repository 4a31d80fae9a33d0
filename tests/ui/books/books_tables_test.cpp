#include "ui/books/books_tables.h"

#include "widgets/app_theme.h"

#include <QFontMetricsF>

#include <gtest/gtest.h>

#include <cmath>

namespace {

constexpr int kGeneralName = 1;
constexpr int kDetailSummary = 2;
constexpr int kBalanceName = 2;

// A text of n characters, CJK ("中") or Latin ("w").
QString repeated(QChar character, int n)
{
    return QString(n, character);
}

// What a giving-way text column keeps of itself where the table scrolls sideways anyway: its
// widest text measured one by one, up to twelve CJK characters, and its title whole at least, each
// with the cells' air.
double expectedWhenScrolling(const QString &title, const QStringList &texts, const QFont &font)
{
    const QFontMetricsF metrics(font);
    const double limit = metrics.horizontalAdvance(repeated(QChar(0x4E2D), 12));
    double widest = 0;
    for (const QString &text : texts)
        widest = std::max(widest, std::min(limit, metrics.horizontalAdvance(text)));
    const double air = 2 * StickyHeaderTable::kCellPaddingX;
    return std::max(std::ceil(widest) + air, wholeTextColumnWidth({title}, appFont(13, QFont::Bold)));
}

// Rows of one code, one a name.
template <class Row> std::vector<Row> rowsNamed(const QStringList &names, QString Row::*name)
{
    std::vector<Row> rows;
    for (const QString &text : names) {
        Row row;
        row.classId = QStringLiteral("1002");
        row.*name = text;
        rows.push_back(row);
    }
    return rows;
}

BooksTable generalLedgerOf(const QStringList &names)
{
    return layoutGeneralLedger(rowsNamed(names, &GeneralLedgerRow::className));
}

BooksTable subjectBalanceOf(const QStringList &names)
{
    return layoutSubjectBalance(rowsNamed(names, &SubjectBalanceRow::name));
}

BooksTable detailLedgerOf(const QStringList &summaries)
{
    std::vector<DetailLedgerRow> rows;
    for (const QString &summary : summaries) {
        DetailLedgerRow row;
        row.date = QStringLiteral("2024-03-15");
        row.voucherNo = QStringLiteral("记-1");
        row.resume = summary;
        rows.push_back(row);
    }
    return layoutDetailLedger(std::make_shared<const DetailLedgerRows>(rows));
}

class BooksTablesTest : public ::testing::TestWithParam<double> {
protected:
    void SetUp() override { AppTheme::light(GetParam()).apply(); }
    void TearDown() override { AppTheme::light().apply(); }
};

} // namespace

// Where an account book scrolls sideways anyway, its names and summaries keep their texts' width:
// never more than twelve characters' worth, never less than their title whole. Names repeat on a
// general ledger's rows, in runs and far apart, and the widest may come last, after many others:
// the width is that of every text measured.
TEST_P(BooksTablesTest, TextColumnsTakeTheirTextsWidthUpToTwelveCharactersWhereTheTableScrolls)
{
    const QString forty = repeated(QChar(0x6458), 40);
    const QStringList varied = {QStringLiteral("银行存款"), QStringLiteral("银行存款"), QStringLiteral("工行"),
                                QStringLiteral("银行存款"), QStringLiteral("Wage payable"), QStringLiteral("工行"),
                                QStringLiteral("应交税费-应交增值税"), QStringLiteral("工行"),
                                QStringLiteral("应交税费-应交增值税（销"), QStringLiteral("银行存款")};
    const QStringList wideLatinLast = {QStringLiteral("iiiiiiiiiiiiiiiiiiii"), QStringLiteral("工行"),
                                       QStringLiteral("iiiiiiiiiiiiiiiiiiii"), repeated(u'W', 11)};
    QStringList sixtyWidestLast;
    for (int n = 1; n < 60; ++n)
        sixtyWidestLast << QStringLiteral("客户%1").arg(n);
    sixtyWidestLast << QStringLiteral("应付账款-华东建材");
    const struct {
        const char *name;
        BooksTable table;
        int column;
        QStringList texts;
        QFont font;
    } cases[] = {
        {"a summary of forty characters", detailLedgerOf({QStringLiteral("付房租"), forty}), kDetailSummary,
         {QStringLiteral("付房租"), forty}, appFont(13)},
        {"names of two characters", generalLedgerOf({QStringLiteral("工行"), QStringLiteral("农行")}), kGeneralName,
         {QStringLiteral("工行"), QStringLiteral("农行")}, appFont(13, QFont::DemiBold)},
        {"repeated names, the widest late", generalLedgerOf(varied), kGeneralName, varied, appFont(13, QFont::DemiBold)},
        {"narrow Latin names, the widest last", generalLedgerOf(wideLatinLast), kGeneralName, wideLatinLast,
         appFont(13, QFont::DemiBold)},
        {"a name of forty characters", generalLedgerOf({QStringLiteral("工行"), forty, QStringLiteral("农行")}),
         kGeneralName, {forty}, appFont(13, QFont::DemiBold)},
        {"a balance name of forty characters", subjectBalanceOf({QStringLiteral("工行"), forty}), kBalanceName,
         {QStringLiteral("工行"), forty}, appFont(13)},
        {"balance names of two characters", subjectBalanceOf({QStringLiteral("工行"), QStringLiteral("农行")}),
         kBalanceName, {QStringLiteral("工行"), QStringLiteral("农行")}, appFont(13)},
        {"sixty distinct names, the widest last", generalLedgerOf(sixtyWidestLast), kGeneralName, sixtyWidestLast,
         appFont(13, QFont::DemiBold)},
        {"sixty distinct summaries, the widest last", detailLedgerOf(sixtyWidestLast), kDetailSummary,
         sixtyWidestLast, appFont(13)},
        {"sixty distinct balance names, the widest last", subjectBalanceOf(sixtyWidestLast), kBalanceName,
         sixtyWidestLast, appFont(13)},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const QString title = c.table.header[c.column];
        const double kept = c.table.widths.value(c.column).leastWhenScrolling;
        EXPECT_EQ(kept, expectedWhenScrolling(title, c.texts, c.font));
        EXPECT_LE(kept, std::ceil(QFontMetricsF(c.font).horizontalAdvance(repeated(QChar(0x4E2D), 12)))
                            + 2 * StickyHeaderTable::kCellPaddingX);
        EXPECT_GE(kept, wholeTextColumnWidth({title}, appFont(13, QFont::Bold)));
    }
}

INSTANTIATE_TEST_SUITE_P(TextScales, BooksTablesTest, ::testing::Values(1.0, 1.25));
