/*
 * Draws a vertical wheel of text rows and turns wheel notches, drags, clicks and keys into the
 * choice of one row. Everything rests on one fractional position counted in rows: painting places
 * the rows around it, and the current index is the whole number nearest to it. Each change goes
 * through setPosition, either directly while dragging or from the values of the settling
 * animation. Code that sets the position itself stops that animation first, or its next value
 * would overwrite the change.
 */
#include "widgets/wheel_picker.h"

#include "widgets/app_theme.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QVariantAnimation>
#include <QWheelEvent>

#include <cmath>

namespace {
// A press that moves less than this is a click on a row, not a drag.
constexpr double kDragThreshold = 4;
// One notch of a mouse wheel in eighths of a degree.
constexpr int kWheelNotch = 120;
} // namespace

WheelPicker::WheelPicker(const QStringList &rows, QWidget *parent) : QWidget(parent), _rows(rows)
{
    setFocusPolicy(Qt::StrongFocus);
    setCursor(Qt::PointingHandCursor);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    _settle = new QVariantAnimation(this);
    _settle->setDuration(kSettleMs);
    _settle->setEasingCurve(QEasingCurve::OutCubic);
    connect(_settle, &QVariantAnimation::valueChanged, this,
            [this](const QVariant &value) { setPosition(value.toDouble()); });
}

// Jumps without animation; an index out of range lands on the nearest end, and a changed index is
// signalled just as for user input.
void WheelPicker::setCurrentIndex(int index)
{
    _settle->stop();
    setPosition(clampedPosition(index));
}

QSize WheelPicker::sizeHint() const
{
    return {120, kRowHeight * 5};
}

double WheelPicker::clampedPosition(double position) const
{
    // With no rows the upper bound would be -1, below the lower one, which std::clamp does not
    // allow; raised to 0, it gives position 0.
    return std::clamp(position, 0.0, std::max(0.0, double(_rows.size() - 1)));
}

void WheelPicker::setPosition(double position)
{
    _position = clampedPosition(position);
    const int index = _rows.isEmpty() ? 0 : int(std::lround(_position));
    update();
    // Signals only when the nearest row changes: moving from 2.4 to 2.6 reports 3 once, moving on
    // to 2.9 reports nothing.
    if (index != _current) {
        _current = index;
        Q_EMIT currentIndexChanged(index);
    }
}

void WheelPicker::settleAt(int index)
{
    // Starting a running animation does nothing, so it must stop before it can run afresh from the
    // present position.
    _settle->stop();
    _settle->setStartValue(_position);
    _settle->setEndValue(clampedPosition(index));
    _settle->start();
}

int WheelPicker::rowAt(double y) const
{
    // At position 3, a point 1.25 rows below the middle gives 4.25, so row 4. The result may lie
    // outside the list; settleAt clamps it.
    return int(std::lround(_position + (y - height() / 2.0) / kRowHeight));
}

void WheelPicker::paintEvent(QPaintEvent *)
{
    const MacPalette &colors = MacColors::of(this);
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);

    const double middle = height() / 2.0;
    const QRectF band(4, middle - kRowHeight / 2.0, width() - 8, kRowHeight);
    painter.setPen(Qt::NoPen);
    painter.setBrush(colors.controlFill);
    painter.drawRoundedRect(band, 8, 8);

    painter.setFont(appFont(16));
    const int first = std::max(0, int(std::floor(_position - middle / kRowHeight)) - 1);
    const int last = std::min(int(_rows.size()) - 1, int(std::ceil(_position + middle / kRowHeight)) + 1);
    for (int i = first; i <= last; ++i) {
        const double distance = i - _position;
        const QRectF row(0, middle + distance * kRowHeight - kRowHeight / 2.0, width(), kRowHeight);
        // Opacity is 0.7 one row from the middle, 0.4 two rows away and 0.2 from three on.
        QColor ink = colors.textPrimary;
        // Rows fade as they turn away from the middle, as on a real wheel.
        ink.setAlphaF(std::clamp(1.0 - std::abs(distance) * 0.3, 0.2, 1.0));
        painter.setPen(ink);
        painter.drawText(row, Qt::AlignCenter, _rows.at(i));
    }
}

void WheelPicker::wheelEvent(QWheelEvent *event)
{
    // Small deltas add up until they make a notch: three of 50 give one step and leave 30.
    _wheelRemainder += event->angleDelta().y();
    const int steps = _wheelRemainder / kWheelNotch;
    if (steps != 0) {
        _wheelRemainder -= steps * kWheelNotch;
        // During a spin, steps count from its target, so quick notches add up instead of
        // restarting from the row passing by.
        const int target =
            (_settle->state() == QAbstractAnimation::Running ? _settle->endValue().toInt() : _current) - steps;
        settleAt(target);
    }
    event->accept();
}

void WheelPicker::mousePressEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton)
        return QWidget::mousePressEvent(event);
    _settle->stop();
    _pressed = true;
    _dragged = false;
    _pressY = event->position().y();
    _pressPosition = _position;
    event->accept();
}

void WheelPicker::mouseMoveEvent(QMouseEvent *event)
{
    if (!_pressed)
        return QWidget::mouseMoveEvent(event);
    const double moved = event->position().y() - _pressY;
    // Once set, this holds until the next press, so a drag that returns to its start does not end
    // as a click.
    if (std::abs(moved) >= kDragThreshold)
        _dragged = true;
    if (_dragged)
        setPosition(_pressPosition - moved / kRowHeight);
    event->accept();
}

void WheelPicker::mouseReleaseEvent(QMouseEvent *event)
{
    if (!_pressed || event->button() != Qt::LeftButton)
        return QWidget::mouseReleaseEvent(event);
    _pressed = false;
    settleAt(_dragged ? int(std::lround(_position)) : rowAt(event->position().y()));
    event->accept();
}

void WheelPicker::keyPressEvent(QKeyEvent *event)
{
    switch (event->key()) {
    case Qt::Key_Up:
        settleAt(_current - 1);
        break;
    case Qt::Key_Down:
        settleAt(_current + 1);
        break;
    case Qt::Key_PageUp:
        settleAt(_current - 5);
        break;
    case Qt::Key_PageDown:
        settleAt(_current + 5);
        break;
    case Qt::Key_Home:
        settleAt(0);
        break;
    case Qt::Key_End:
        // An empty list gives -1 here, which settleAt clamps to 0.
        settleAt(int(_rows.size()) - 1);
        break;
    default:
        return QWidget::keyPressEvent(event);
    }
    event->accept();
}
