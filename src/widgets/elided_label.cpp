/*
 * Paints one line of text, shortened with an ellipsis when the widget is too narrow, optionally
 * keeping the last characters whole. The full text is stored, and shownText() works out the
 * visible form from the current width and theme font whenever it is asked. Painting and isElided()
 * both use it, so the tooltip appears exactly when the text is cut. Setters that alter the text's
 * width also call updateGeometry(), so layouts ask for the size hint again.
 */
#include "widgets/elided_label.h"

#include "widgets/app_theme.h"

#include <QEvent>
#include <QHelpEvent>
#include <QPainter>
#include <QToolTip>

#include <algorithm>
#include <cmath>

ElidedLabel::ElidedLabel(const QString &text, double fontSize, QFont::Weight weight, QWidget *parent)
    : QWidget(parent), _text(text), _fontSize(fontSize), _weight(weight)
{
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setAccessibleName(text);
}

// Also drops a tail kept by an earlier call.
void ElidedLabel::setText(const QString &text)
{
    setText(text, 0);
}

void ElidedLabel::setText(const QString &text, qsizetype keptTail)
{
    if (text == _text && keptTail == _keptTail)
        return;
    _text = text;
    // Clamped to the text's length, so that a tail of 10 on a text of 4 characters keeps 4 and
    // shownText() never takes a negative count from the left.
    _keptTail = std::clamp<qsizetype>(keptTail, 0, text.size());
    setAccessibleName(text);
    updateGeometry();
    update();
}

void ElidedLabel::setTone(Tone tone)
{
    _tone = tone;
    update();
}

void ElidedLabel::setWeight(QFont::Weight weight)
{
    _weight = weight;
    updateGeometry();
    update();
}

void ElidedLabel::setAlignment(Qt::Alignment alignment)
{
    _alignment = alignment;
    update();
}

QFont ElidedLabel::currentFont() const
{
    return appFont(_fontSize, _weight);
}

bool ElidedLabel::isElided() const
{
    return shownText() != _text;
}

// The tail's width is set aside first and only the head is elided into the rest. With "report.pdf"
// and a tail of 4, a width of 100 and a tail 24 wide leave 76 for "report", giving something like
// "rep….pdf".
QString ElidedLabel::shownText() const
{
    const QFontMetrics metrics(currentFont());
    const QString tail = _text.right(_keptTail);
    const int tailWidth = metrics.horizontalAdvance(tail);
    // A tail that fills the whole width leaves no room for a head, so the text is elided as one
    // piece.
    if (_keptTail == 0 || tailWidth >= width())
        return metrics.elidedText(_text, Qt::ElideRight, width());
    return metrics.elidedText(_text.left(_text.size() - _keptTail), Qt::ElideRight, width() - tailWidth) + tail;
}

QSize ElidedLabel::sizeHint() const
{
    // The fractional width, rounded up: given its rounded advance alone, a text would be elided.
    const QFontMetricsF metrics(currentFont());
    return {int(std::ceil(metrics.horizontalAdvance(_text))) + 1, int(std::ceil(metrics.height()))};
}

QSize ElidedLabel::minimumSizeHint() const
{
    // A minimum width of 0 lets a layout squeeze the label, which then elides instead of widening
    // the window.
    return {0, QFontMetrics(currentFont()).height()};
}

bool ElidedLabel::event(QEvent *event)
{
    // A tooltip set on the widget takes precedence; the full text is offered only when none is set
    // and part of it is hidden.
    if (event->type() == QEvent::ToolTip && toolTip().isEmpty() && isElided()) {
        QToolTip::showText(static_cast<QHelpEvent *>(event)->globalPos(), _text, this);
        return true;
    }
    return QWidget::event(event);
}

void ElidedLabel::paintEvent(QPaintEvent *)
{
    const MacPalette &colors = MacColors::of(this);
    QPainter painter(this);
    painter.setRenderHint(QPainter::TextAntialiasing);
    const QFont font = currentFont();
    painter.setFont(font);
    painter.setPen(_tone == Tone::primary     ? colors.textPrimary
                   : _tone == Tone::secondary ? colors.textSecondary
                                              : colors.textTertiary);
    painter.drawText(rect(), int(_alignment), shownText());
}

void ElidedLabel::changeEvent(QEvent *event)
{
    // A new theme may bring a new text scale.
    if (event->type() == QEvent::StyleChange || event->type() == QEvent::FontChange)
        updateGeometry();
    QWidget::changeEvent(event);
}
