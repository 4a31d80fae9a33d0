/*
 * Draws a three-quarter arc whose starting angle a timer moves on. The timer runs only between the
 * show and hide events, so a hidden spinner causes no repaints. A tick just changes the angle and
 * requests an update; the colour is looked up anew at each paint and so follows the theme.
 */
#include "widgets/circular_spinner.h"

#include "widgets/app_theme.h"

#include <QPainter>
#include <QTimer>

CircularSpinner::CircularSpinner(int diameter, qreal strokeWidth, QWidget *parent)
    : QWidget(parent), _diameter(diameter), _strokeWidth(strokeWidth), _timer(new QTimer(this))
{
    setFixedSize(diameter, diameter);
    _timer->setInterval(16);
    connect(_timer, &QTimer::timeout, this, [this] {
        // 360 / 6 = 60 ticks of 16 ms make a turn in about 960 ms.
        _angle = (_angle + 6) % 360;
        update();
    });
}

QSize CircularSpinner::sizeHint() const
{
    return {_diameter, _diameter};
}

void CircularSpinner::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPen pen(MacColors::of(this).textPrimary, _strokeWidth);
    pen.setCapStyle(Qt::RoundCap);
    painter.setPen(pen);
    // The pen straddles the arc's line, so half its width plus one spare pixel is kept free: a
    // stroke of 2 in a 36-pixel widget gives a 32-pixel box.
    const qreal inset = _strokeWidth / 2 + 1;
    const QRectF box = QRectF(rect()).adjusted(inset, inset, -inset, -inset);
    // Qt counts sixteenths of a degree, counter-clockwise from three o'clock.
    painter.drawArc(box, -_angle * 16, 270 * 16);
}

void CircularSpinner::showEvent(QShowEvent *)
{
    _timer->start();
}

void CircularSpinner::hideEvent(QHideEvent *)
{
    _timer->stop();
}
