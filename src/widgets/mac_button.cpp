/*
 * Draws a push button by hand in four styles and runs one stored action on a click. The action and
 * the loading flag together decide whether it is enabled: setOnPressed and setLoading both go
 * through refreshEnabled, which gives up the focus before disabling and sets the cursor. Size
 * comes from the caption, the style and an optional fixed height. The colour methods read the
 * style, the destructive flag and the enabled state at paint time. While a non-plain button loads,
 * an endless animation repaints it and paintEvent draws its angle as a spinner.
 */
#include "widgets/mac_button.h"

#include "widgets/app_theme.h"

#include <QEvent>
#include <QFontMetricsF>
#include <QPainter>
#include <QVariantAnimation>

#include <cmath>

namespace {

constexpr int kMinimumWidth = 64;
constexpr double kRadius = 10;

QColor buttonWithAlpha(QColor color, double alpha)
{
    color.setAlphaF(alpha * color.alphaF());
    return color;
}

} // namespace

MacButton::MacButton(const QString &label, MacButtonStyle style, QWidget *parent) : QAbstractButton(parent), _style(style)
{
    setText(label);
    setAccessibleName(label);
    setAttribute(Qt::WA_Hover);
    setFocusPolicy(Qt::StrongFocus);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    // Connected once for good: the action is looked up at click time, so setOnPressed can swap it
    // without connecting again.
    connect(this, &QAbstractButton::clicked, this, [this] {
        if (_onPressed && !_loading)
            _onPressed();
    });
    _spin = new QVariantAnimation(this);
    _spin->setStartValue(0.0);
    _spin->setEndValue(360.0);
    _spin->setDuration(900);
    _spin->setLoopCount(-1);
    connect(_spin, &QVariantAnimation::valueChanged, this, qOverload<>(&QWidget::update));
    refreshEnabled();
}

void MacButton::setOnPressed(std::function<void()> action)
{
    _onPressed = std::move(action);
    refreshEnabled();
}

void MacButton::setDestructive(bool destructive)
{
    _destructive = destructive;
    update();
}

void MacButton::setLoading(bool loading)
{
    if (loading == _loading)
        return;
    _loading = loading;
    // A plain button keeps its caption while loading, so no animation runs to repaint it.
    if (showsSpinner())
        _spin->start();
    else
        _spin->stop();
    refreshEnabled();
    update();
}

void MacButton::setExpand(bool expand)
{
    setSizePolicy(expand ? QSizePolicy::Expanding : QSizePolicy::Fixed, QSizePolicy::Fixed);
}

void MacButton::setFixedButtonHeight(std::optional<int> height)
{
    _fixedHeight = height;
    updateGeometry();
}

void MacButton::refreshEnabled()
{
    const bool enabled = _onPressed && !_loading;
    // Must come before setEnabled(false), which would itself move the focus on to another control.
    if (!enabled)
        handFocusToParent();
    setEnabled(enabled);
    // Asks isEnabled() because a disabled parent keeps the button disabled even after
    // setEnabled(true).
    setCursor(isEnabled() ? Qt::PointingHandCursor : Qt::ArrowCursor);
}

// Asks the window for its focus widget rather than hasFocus(), which is false while the window is
// inactive.
void MacButton::handFocusToParent()
{
    // Disabled with the focus, the button would pass it on to the next control down the page, and a
    // scroll area around the page brings that control into view: the page jumps away from where the
    // user left it. Its parent takes the focus instead, which scrolls nothing.
    if (window()->focusWidget() == this && parentWidget())
        parentWidget()->setFocus(Qt::OtherFocusReason);
}

bool MacButton::showsSpinner() const
{
    return _loading && _style != MacButtonStyle::plain;
}

QFont MacButton::captionFont() const
{
    return appFont(14, _style == MacButtonStyle::primary ? QFont::DemiBold : QFont::Medium);
}

int MacButton::horizontalPadding() const
{
    if (_style == MacButtonStyle::plain)
        return 12;
    return _fixedHeight ? 14 : 18;
}

int MacButton::minimumHeight() const
{
    if (_fixedHeight)
        return *_fixedHeight;
    return _style == MacButtonStyle::surface ? 44 : 40;
}

QSize MacButton::sizeHint() const
{
    const QFontMetrics metrics(captionFont());
    // Rounded up: Latin captions have fractional advances, and a width rounded down elides them.
    const int textWidth = static_cast<int>(std::ceil(QFontMetricsF(captionFont()).horizontalAdvance(text())));
    // A caption 50.3 px wide counts as 51; with 18 of padding on each side the button is 87 wide,
    // while a caption of 20 gives 56 and is raised to 64.
    const int width = std::max(kMinimumWidth, textWidth + 2 * horizontalPadding());
    int height = std::max(minimumHeight(), metrics.height() + (_style == MacButtonStyle::plain ? 16 : 24));
    // A plain button only takes the height as its minimum; the others are exactly that high.
    if (_fixedHeight && _style != MacButtonStyle::plain)
        height = *_fixedHeight;
    return {width, height};
}

// An expanding button may shrink to this width; paintEvent then elides the caption.
QSize MacButton::minimumSizeHint() const
{
    return {kMinimumWidth, sizeHint().height()};
}

QColor MacButton::fillColor() const
{
    const AppTheme &theme = AppTheme::inEffect();
    const MacPalette &colors = theme.palette;
    switch (_style) {
    case MacButtonStyle::primary: {
        const QColor fill = _destructive ? colors.danger : colors.textPrimary;
        return isEnabled() ? fill : buttonWithAlpha(fill, 0.38);
    }
    case MacButtonStyle::secondary:
    case MacButtonStyle::surface:
        return colors.surface;
    case MacButtonStyle::plain:
        break;
    }
    return Qt::transparent;
}

// A disabled primary button keeps its caption colour, as fillColor already fades the fill behind
// it; the other styles have no fading fill and change the caption instead.
QColor MacButton::captionColor() const
{
    const AppTheme &theme = AppTheme::inEffect();
    if (_style == MacButtonStyle::primary)
        return _destructive ? QColor(Qt::white) : theme.onPrimary();
    if (!isEnabled())
        return theme.palette.textTertiary;
    return _destructive ? theme.palette.danger : theme.palette.textPrimary;
}

// Leaves out the enabled state: a loading button is disabled by refreshEnabled, and captionColor
// would give a non-primary one the disabled colour.
QColor MacButton::spinnerColor() const
{
    const AppTheme &theme = AppTheme::inEffect();
    if (_style == MacButtonStyle::primary)
        return _destructive ? QColor(Qt::white) : theme.onPrimary();
    return _destructive ? theme.palette.danger : theme.palette.textPrimary;
}

void MacButton::paintEvent(QPaintEvent *)
{
    const MacPalette &colors = MacColors::of(this);
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // Half a pixel in, so a 1 px pen centred on the edge covers whole pixels and is not clipped.
    const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);

    painter.setPen(Qt::NoPen);
    painter.setBrush(fillColor());
    if (_style == MacButtonStyle::secondary)
        painter.setPen(QPen(isEnabled() ? colors.outline : colors.separator, 1));
    else if (_style == MacButtonStyle::surface)
        painter.setPen(QPen(colors.separator, 1));
    painter.drawRoundedRect(box, kRadius, kRadius);

    // Hover and press wash over the fill.
    if (isEnabled() && (underMouse() || isDown())) {
        QColor wash;
        if (_style == MacButtonStyle::primary)
            wash = buttonWithAlpha(AppTheme::inEffect().onPrimary(), isDown() ? 0.16 : 0.08);
        else if (_style == MacButtonStyle::surface)
            wash = buttonWithAlpha(colors.controlFill, isDown() ? 0.7 : 0.35);
        else
            wash = buttonWithAlpha(colors.textPrimary, isDown() ? 0.1 : 0.05);
        painter.setPen(Qt::NoPen);
        painter.setBrush(wash);
        painter.drawRoundedRect(box, kRadius, kRadius);
    }
    if (hasFocus() && window()->testAttribute(Qt::WA_KeyboardFocusChange)) {
        painter.setPen(QPen(buttonWithAlpha(colors.textTertiary, 0.8), 2));
        painter.setBrush(Qt::NoBrush);
        // The 2 px pen is centred one pixel in, so its outer edge meets the box's edge, and the
        // radius drops by one to stay concentric.
        painter.drawRoundedRect(box.adjusted(1, 1, -1, -1), kRadius - 1, kRadius - 1);
    }

    if (showsSpinner()) {
        const QRectF spinner(width() / 2.0 - kSpinnerSize / 2.0, height() / 2.0 - kSpinnerSize / 2.0, kSpinnerSize,
                             kSpinnerSize);
        paintSpinner(painter, spinner);
        return;
    }
    painter.setFont(captionFont());
    painter.setPen(captionColor());
    const QRect textBox = rect().adjusted(horizontalPadding(), 0, -horizontalPadding(), 0);
    painter.drawText(textBox, Qt::AlignCenter | Qt::TextSingleLine,
                     painter.fontMetrics().elidedText(text(), Qt::ElideRight, textBox.width()));
}

void MacButton::paintSpinner(QPainter &painter, const QRectF &box) const
{
    const QRectF ring = box.adjusted(1, 1, -1, -1);
    painter.setBrush(Qt::NoBrush);
    painter.setPen(QPen(buttonWithAlpha(spinnerColor(), 0.25), 2));
    painter.drawEllipse(ring);
    painter.setPen(QPen(spinnerColor(), 2, Qt::SolidLine, Qt::RoundCap));
    // Arc angles count sixteenths of a degree, positive being counter-clockwise from three
    // o'clock. The value is negated to turn clockwise: 0 starts the arc at twelve o'clock, 90 at
    // three, and from there it spans 100 degrees clockwise.
    const int start = static_cast<int>(-_spin->currentValue().toDouble() * 16);
    painter.drawArc(ring, start + 90 * 16, -100 * 16);
}

void MacButton::changeEvent(QEvent *event)
{
    QAbstractButton::changeEvent(event);
    if (event->type() == QEvent::StyleChange || event->type() == QEvent::FontChange)
        updateGeometry();
}
