#include "widgets/elided_label.h"

#include "widgets/app_theme.h"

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

} // namespace
