/*
 * Shows one month between two step buttons and turns clicks into changed() signals. The steps and
 * the dialog only report a month; the display moves when the owner answers with setPeriod(). The
 * text given is kept as it came, and shownPeriod() derives the month to display and to step from.
 * The middle button paints itself, so its size hint and its painting have to agree on font, icon
 * sizes and gaps.
 */
#include "widgets/month_period_picker.h"

#include "util/period_util.h"
#include "widgets/app_theme.h"
#include "widgets/mac_icon_button.h"
#include "widgets/year_month_period_dialog.h"

#include <QAbstractButton>
#include <QHBoxLayout>
#include <QPainter>
#include <QPointer>

namespace {

// The box in the middle: calendar, "2024年3月" and a down chevron on the surface colour.
class MonthButton : public QAbstractButton {
public:
    static constexpr int kHeight = 32;
    static constexpr int kPaddingX = 10;
    static constexpr int kGap = 6;

    explicit MonthButton(QWidget *parent) : QAbstractButton(parent)
    {
        setCursor(Qt::PointingHandCursor);
        // Tab reaches the button but a click does not focus it, so the darker focus outline marks
        // keyboard use.
        setFocusPolicy(Qt::TabFocus);
        // Makes Qt repaint when the pointer enters or leaves, which the hover fill in paintEvent()
        // relies on.
        setAttribute(Qt::WA_Hover);
        setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    }

    QSize sizeHint() const override
    {
        const int textWidth = QFontMetrics(appFont(14, QFont::DemiBold)).horizontalAdvance(text());
        // Padding, calendar, gap, text, gap, chevron: a text 80 pixels wide gives 20 + 14 + 6 + 80
        // + 6 + 12 = 138. The fixed size policy makes this the real width, so a change here needs
        // the same change in paintEvent().
        return {kPaddingX * 2 + 14 + kGap + textWidth + kGap + 12, kHeight};
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        const MacPalette &colors = MacColors::of(this);
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(QPen(hasFocus() ? colors.textPrimary : colors.separator, 1));
        painter.setBrush(underMouse() || isDown() ? lerpColor(colors.surface, colors.controlFill, 0.5)
                                                  : colors.surface);
        // The half-pixel inset centres the one-pixel pen on whole pixels and keeps it inside the
        // widget.
        painter.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 8, 8);

        double x = kPaddingX;
        mac_icons::paint(painter, MacIcon::calendar, QRectF(x, (height() - 14) / 2.0, 14, 14), colors.textSecondary);
        x += 14 + kGap;
        const QFont font = appFont(14, QFont::DemiBold);
        const int textWidth = QFontMetrics(font).horizontalAdvance(text());
        painter.setFont(font);
        painter.setPen(colors.textPrimary);
        painter.drawText(QRectF(x, 0, textWidth, height()), Qt::AlignVCenter | Qt::AlignLeft, text());
        x += textWidth + kGap;
        mac_icons::paint(painter, MacIcon::chevronDown, QRectF(x, (height() - 12) / 2.0, 12, 12), colors.textTertiary);
    }
};

MacIconButton *stepButton(MacIcon icon, const QString &toolTip, QWidget *parent)
{
    auto *button = new MacIconButton(icon, 14, toolTip, parent);
    button->setMinimumSide(28);
    return button;
}

} // namespace

MonthPeriodPicker::MonthPeriodPicker(QWidget *parent) : QWidget(parent)
{
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(4);
    _previous = stepButton(MacIcon::chevronLeft, QStringLiteral("上一月"), this);
    _month = new MonthButton(this);
    _next = stepButton(MacIcon::chevronRight, QStringLiteral("下一月"), this);
    row->addWidget(_previous);
    row->addWidget(_month);
    row->addWidget(_next);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);

    connect(_previous, &QAbstractButton::clicked, this, [this] { shift(-1); });
    connect(_next, &QAbstractButton::clicked, this, [this] { shift(1); });
    // A QCoro task starts at once and runs on when the returned object is dropped, so nothing has
    // to hold it.
    connect(_month, &QAbstractButton::clicked, this, [this] { pick(); });
    // Gives the button a label, the current month, before the owner has set anything.
    setPeriod(QString());
}

void MonthPeriodPicker::setPeriod(const QString &period)
{
    _period = period;
    _month->setText(PeriodUtil::monthLabel(shownPeriod()));
    _month->setAccessibleName(_month->text());
    // A new label can change the button's width, so the layout has to ask for the size hint again.
    _month->updateGeometry();
    _month->update();
}

QString MonthPeriodPicker::shownPeriod() const
{
    const QString normalized = PeriodUtil::normalize(_period);
    return normalized.isEmpty() ? PeriodUtil::currentMonth() : normalized;
}

void MonthPeriodPicker::shift(int months)
{
    // Nothing is stored here: until the owner calls setPeriod(), a second click reports the same
    // month again. With no period set, a step back reports the month before the current one.
    Q_EMIT changed(PeriodUtil::shift(shownPeriod(), months));
}

QCoro::Task<> MonthPeriodPicker::pick()
{
    // The picker can be destroyed while the dialog is open, so after the wait only this guarded
    // pointer may be used, not the members directly. Without a choice nothing is emitted.
    QPointer<MonthPeriodPicker> self(this);
    auto dialog = showYearMonthPeriodPicker(this, _pickerTitle, _period);
    const std::optional<QString> chosen = co_await dialog;
    if (self && chosen)
        Q_EMIT self->changed(*chosen);
}
