/*
 * A button that shows a month and opens a picker when clicked. The stored period feeds the label,
 * the accessible name, the width and the picker's starting value. A pick does not alter the field:
 * pick() only emits changed(), and the new month appears once setPeriod() is called with it.
 */
#include "ui/statements/month_picker_field.h"

#include "util/period_util.h"
#include "widgets/app_theme.h"
#include "widgets/mac_icons.h"
#include "widgets/year_month_period_dialog.h"

#include <QPainter>
#include <QPointer>

namespace {
constexpr int kHeight = 32;
constexpr int kPaddingX = 10;
constexpr int kIconSize = 14;
constexpr int kArrowSize = 10;
constexpr int kGap = 8;
constexpr double kTextSize = 13;
} // namespace

MonthPickerField::MonthPickerField(const QString &period, QWidget *parent)
    : QAbstractButton(parent), _period(period)
{
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::TabFocus);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    setAccessibleName(shownText());
    connect(this, &QAbstractButton::clicked, this, [this] { pick(); });
}

void MonthPickerField::setPeriod(const QString &period)
{
    _period = period;
    setAccessibleName(shownText());
    // The width depends on the label and the size policy is fixed, so without this a longer label
    // would be squeezed into the old width.
    updateGeometry();
    update();
}

QString MonthPickerField::shownText() const
{
    return PeriodUtil::monthLabel(_period);
}

QSize MonthPickerField::sizeHint() const
{
    const QFontMetrics metrics(appFont(kTextSize, QFont::Medium));
    // A label 60 px wide gives 20 + 14 + 8 + 60 + 8 + 10 = 120.
    return {2 * kPaddingX + kIconSize + kGap + metrics.horizontalAdvance(shownText()) + kGap + kArrowSize, kHeight};
}

void MonthPickerField::paintEvent(QPaintEvent *)
{
    const MacPalette &colors = MacColors::of(this);
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(colors.separator, 1));
    painter.setBrush(colors.surface);
    // The half-pixel inset centres the 1 px outline on whole pixels, which keeps it sharp and
    // inside the widget.
    painter.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 8, 8);

    double x = kPaddingX;
    mac_icons::paint(painter, MacIcon::calendar, QRectF(x, (height() - kIconSize) / 2.0, kIconSize, kIconSize),
                     colors.textSecondary);
    x += kIconSize + kGap;
    // Placed from the right edge, with the text filling the space between: at 120 px wide the
    // arrow starts at 100 and the text at 32, leaving 100 - 8 - 32 = 60.
    const QRectF arrow(width() - kPaddingX - kArrowSize, (height() - kArrowSize) / 2.0, kArrowSize, kArrowSize);
    painter.setFont(appFont(kTextSize, QFont::Medium));
    painter.setPen(colors.textPrimary);
    painter.drawText(QRectF(x, 0, arrow.left() - kGap - x, height()), Qt::AlignVCenter | Qt::AlignLeft, shownText());
    mac_icons::paint(painter, MacIcon::chevronDown, arrow, colors.textTertiary);
}

QCoro::Task<> MonthPickerField::pick()
{
    // The field may be destroyed while the picker is open; the result is then dropped. A picker
    // that returns no value emits nothing either.
    QPointer<MonthPickerField> self(this);
    const QString title = QStringLiteral("选择年月");
    const QString initial = _period;
    auto picking = showYearMonthPeriodPicker(this, title, initial);
    const std::optional<QString> picked = co_await picking;
    if (self && picked)
        Q_EMIT self->changed(*picked);
}
