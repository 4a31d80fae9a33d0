#include "widgets/elided_label.h"
#include "widgets/elided_lines_label.h"

#include "widgets/app_theme.h"

#include <QApplication>
#include <QFontMetrics>
#include <QHelpEvent>
#include <QTest>
#include <QToolTip>

#include <gtest/gtest.h>

namespace {

// A label given the width it asks for shows its whole text: widths of Latin text are fractions of a
// pixel, and a hint rounded down once cut "Qinghe Trade" to "Qinghe Tra…" in a row with room to spare.
TEST(ElidedLabelTest, AtItsSizeHintTheWholeTextShowsAndNarrowerItElides)
{
    AppTheme::light().apply();
    const QString texts[] = {QStringLiteral("Qinghe Trade"), QStringLiteral("杭州青禾贸易有限公司"),
                             QStringLiteral("Illicit fill 1.5"), QStringLiteral("WWW Mmm 0.01")};
    for (const double size : {12.0, 13.0, 14.0, 15.0})
        for (const QFont::Weight weight : {QFont::Normal, QFont::DemiBold})
            for (const QString &text : texts) {
                SCOPED_TRACE(text.toStdString() + " " + std::to_string(size) + " " + std::to_string(int(weight)));
                ElidedLabel label(text, size, weight);
                label.resize(label.sizeHint());
                EXPECT_FALSE(label.isElided());
                label.resize(label.sizeHint().width() / 2, label.sizeHint().height());
                EXPECT_TRUE(label.isElided());
            }
}

// A kept tail (a count after a company's name) shows whole while it fits: the text before it gives
// way first; narrower than the tail alone, the whole text is cut from its end as usual.
TEST(ElidedLabelTest, AKeptTailShowsWholeAndWhatComesBeforeItGivesWay)
{
    AppTheme::light().apply();
    const QString name = QStringLiteral("杭州青禾商贸有限公司");
    const QString counts = QStringLiteral(" · 2024-05 · 共 12 张");
    ElidedLabel label(QString(), 13, QFont::Normal);
    label.setText(name + counts, counts.size());
    EXPECT_EQ(label.text(), QString(name + counts));
    label.resize(label.sizeHint());
    EXPECT_EQ(label.shownText(), QString(name + counts));
    const int tailWidth = QFontMetrics(appFont(13)).horizontalAdvance(counts);
    for (const int width : {tailWidth + 60, tailWidth + 20, tailWidth + 1}) {
        SCOPED_TRACE(width);
        label.resize(width, label.sizeHint().height());
        EXPECT_TRUE(label.isElided());
        EXPECT_TRUE(label.shownText().endsWith(counts)) << label.shownText().toStdString();
        EXPECT_LE(QFontMetrics(appFont(13)).horizontalAdvance(label.shownText()), width);
    }
    label.resize(tailWidth / 2, label.sizeHint().height());
    EXPECT_TRUE(label.shownText().startsWith(name.left(1))) << label.shownText().toStdString();
    EXPECT_TRUE(label.shownText().endsWith(QStringLiteral("…")));
}

// A cut text shows whole in the tooltip; a whole one brings none; a tooltip of the label's own is
// the one shown.
TEST(ElidedLabelTest, ACutTextShowsWholeInItsTooltip)
{
    AppTheme::light().apply();
    const QString text = QStringLiteral("金额一致；对方单位相同；摘要含“代发工资”");
    const struct {
        bool cut;
        QString own;
        QString shown;
    } cases[] = {{true, {}, text}, {false, {}, {}}, {true, QStringLiteral("匹配原因"), QStringLiteral("匹配原因")}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.shown.toStdString());
        ElidedLabel label(text, 12, QFont::Normal);
        label.setToolTip(c.own);
        label.resize(c.cut ? label.sizeHint().width() / 2 : label.sizeHint().width(), label.sizeHint().height());
        label.show();
        ASSERT_EQ(label.isElided(), c.cut);
        QToolTip::hideText();
        ASSERT_TRUE(QTest::qWaitFor([] { return !QToolTip::isVisible(); }, 2000));
        const QPoint at = label.rect().center();
        QHelpEvent hover(QEvent::ToolTip, at, label.mapToGlobal(at));
        QApplication::sendEvent(&label, &hover);
        EXPECT_EQ(QToolTip::isVisible(), !c.shown.isEmpty());
        if (!c.shown.isEmpty()) {
            EXPECT_EQ(QToolTip::text(), c.shown);
        }
    }
}

// A stored file's path has no spaces: it breaks anywhere, takes at most two lines and, when it
// runs on, ends its second line in "…" instead of stopping mid-name.
TEST(ElidedLabelTest, APathTakesAtMostTwoLinesAndEndsInAnEllipsisWhenItRunsOn)
{
    AppTheme::light().apply();
    const QString path = QStringLiteral("/home/kuaiji/.local/share/orvane/attachments/91330100MA2H3X7Q1K/2024-05/"
                                        "办公用品发票_杭州青禾贸易有限公司_第0001号.pdf");
    ElidedLinesLabel label(path, 2);
    label.show();
    const int lineSpacing = label.fontMetrics().lineSpacing();
    struct Case {
        int width;
        int lines;
        bool elided;
    } cases[] = {{2000, 1, false}, {label.fontMetrics().horizontalAdvance(path) * 2 / 3, 2, false}, {160, 2, true}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.width);
        label.resize(c.width, label.heightForWidth(c.width));
        const QStringList shown = label.text().split(u'\n');
        EXPECT_EQ(shown.size(), c.lines);
        EXPECT_EQ(label.isElided(), c.elided);
        EXPECT_EQ(label.height(), c.lines * lineSpacing);
        for (const QString &line : shown)
            EXPECT_LE(label.fontMetrics().horizontalAdvance(line), c.width) << line.toStdString();
        if (c.elided) {
            EXPECT_TRUE(shown.last().endsWith(QChar(0x2026)));
            EXPECT_TRUE(path.startsWith(shown.first()));
        } else {
            EXPECT_EQ(shown.join(QString()), path);
        }
    }
}

} // namespace
