/*
 * Covers the parent widget with a tinted layer that swallows input for as long as it is visible.
 * Showing it refits it to the parent, raises it above its siblings and takes the focus, which is
 * what routes keys to event(). There the input events end; everything else goes on to QWidget. An
 * event filter on the parent keeps the size in step while the layer exists.
 */
#include "widgets/busy_overlay.h"

#include "widgets/app_theme.h"
#include "widgets/circular_spinner.h"
#include "widgets/drop_shadow.h"

#include <QEvent>
#include <QFrame>
#include <QGridLayout>
#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>

// The parent must not be null: it is dereferenced here and again on every show.
BusyOverlay::BusyOverlay(const QString &text, QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("busyOverlay"));
    setAttribute(Qt::WA_NoSystemBackground);
    setFocusPolicy(Qt::StrongFocus);

    auto *card = new QFrame;
    card->setProperty("macCard", true);
    auto *cardLayout = new QVBoxLayout(card);
    cardLayout->setContentsMargins(28, 22, 28, 22);
    cardLayout->setSpacing(12);
    cardLayout->addWidget(new CircularSpinner(28, 2), 0, Qt::AlignHCenter);
    _label = new QLabel(text);
    _label->setAlignment(Qt::AlignCenter);
    cardLayout->addWidget(_label);
    setDropShadow(card, 24, 6, 50);

    auto *center = new QGridLayout(this);
    center->addWidget(card, 0, 0, Qt::AlignCenter);

    // A child gets no event when its parent is resized, hence the filter; no layout of the parent
    // needs to know this layer.
    parent->installEventFilter(this);
    setGeometry(parent->rect());
    hide();
}

QString BusyOverlay::text() const
{
    return _label->text();
}

void BusyOverlay::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.fillRect(rect(), AppTheme::inEffect().isDark() ? QColor(0, 0, 0, 110) : QColor(255, 255, 255, 150));
}

void BusyOverlay::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    setGeometry(parentWidget()->rect());
    // Siblings created after the layer would otherwise lie above it and stay clickable.
    raise();
    // Keys typed while it is shown land here, not in a field underneath.
    setFocus();
}

bool BusyOverlay::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == parentWidget() && event->type() == QEvent::Resize)
        setGeometry(parentWidget()->rect());
    return QWidget::eventFilter(watched, event);
}

bool BusyOverlay::event(QEvent *event)
{
    switch (event->type()) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::Wheel:
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
    // Accepting the override makes Qt deliver the key as an ordinary key press, so window
    // shortcuts do not fire behind the layer.
    case QEvent::ShortcutOverride:
        event->accept();
        return true;
    default:
        return QWidget::event(event);
    }
}

bool BusyOverlay::focusNextPrevChild(bool)
{
    return false; // Tab stays on the layer
}
