/*
 * Checks the look of small decorative widgets by rendering them into images and reading single
 * pixels, along with their sizes and texts. The chip is tried for its tones, highlighted or not,
 * in both themes; the logo and the service card are checked for a loaded image and exact geometry.
 * The theme is applied before a widget is built, since colours and fonts depend on it.
 */
#include "widgets/status_chip.h"

#include "widgets/app_logo.h"
#include "widgets/app_theme.h"
#include "widgets/kefu_qr_card.h"
#include "widgets/rounded_image.h"

#include <QLabel>
#include <QTest>

#include <gtest/gtest.h>

namespace {

TEST(StatusChipTest, ToneDecidesTheLookAndOnlyNeutralHeedsHighlighted)
{
    for (const AppTheme &theme : {AppTheme::light(), AppTheme::dark()}) {
        theme.apply();
        const MacPalette &p = theme.palette;
        struct Case {
            StatusChipTone tone;
            bool highlighted;
            QColor fill;
            QColor text;
        };
        // Neutral uses palette colours and swaps them when highlighted; the positive and warning
        // fills are fixed colours that are the same in light and dark.
        const Case cases[] = {
            {StatusChipTone::neutral, true, p.textPrimary, theme.onPrimary()},
            {StatusChipTone::neutral, false, p.controlFill, p.textSecondary},
            {StatusChipTone::positive, true, QColor(0x1D, 0x7A, 0x46), Qt::white},
            {StatusChipTone::positive, false, QColor(0x1D, 0x7A, 0x46), Qt::white},
            {StatusChipTone::warning, true, QColor(0xB4, 0x53, 0x09), Qt::white},
            {StatusChipTone::warning, false, QColor(0xB4, 0x53, 0x09), Qt::white},
        };
        for (const Case &c : cases) {
            StatusChip chip(QStringLiteral("已结账"), c.tone, c.highlighted);
            chip.resize(chip.sizeHint());
            const QImage image = chip.grab().toImage();

            // Three pixels from the left lies inside the 8 pixel padding, so the sample hits the
            // fill and not a glyph.
            EXPECT_EQ(image.pixelColor(3, chip.height() / 2), c.fill);
            EXPECT_EQ(chip.textColor(), c.text);
            // 8 pixels either side of the label, 3 above and below.
            const QFontMetrics metrics(appFont(11, QFont::Medium));
            EXPECT_EQ(chip.sizeHint(), QSize(metrics.horizontalAdvance(chip.label()) + 16, metrics.height() + 6));
        }
    }
}

TEST(StatusChipTest, LogoAndServiceCardShowTheirImagesAtTheirSizes)
{
    AppTheme::light().apply();
    for (auto [size, radius] : {std::pair{72, 16.0}, std::pair{28, 7.0}}) {
        AppLogo logo(size, radius);
        EXPECT_TRUE(logo.hasImage());
        QImage image(logo.sizeHint(), QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        // Leaves out the window background, which `render` would otherwise paint by default and so
        // fill the transparent corner tested below.
        logo.render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
        EXPECT_EQ(logo.size(), QSize(size, size));
        EXPECT_EQ(image.pixelColor(0, 0).alpha(), 0); // the corner is clipped away
        EXPECT_EQ(image.pixelColor(size / 2, size / 2).alpha(), 255);
    }

    KefuQrCard card(112);
    card.show();
    // Lets the pending layout run so that the positions read below are final.
    QCoreApplication::processEvents();
    auto *code = card.findChild<RoundedImage *>();
    auto *caption = card.findChild<QLabel *>();
    ASSERT_TRUE(code && caption);
    EXPECT_TRUE(code->hasImage());
    EXPECT_EQ(code->size(), QSize(112, 112));
    EXPECT_EQ(caption->text(), QStringLiteral("扫码联系客服"));
    // QRect's `bottom()` is the last row inside the rectangle, so the first row below the image is
    // one more, and the gap is added to that.
    EXPECT_EQ(caption->y(), code->geometry().bottom() + 1 + KefuQrCard::kCaptionGap);
    // As small as its content.
    EXPECT_EQ(card.height(), caption->geometry().bottom() + 1);
}

} // namespace
