/*
 * Shows a message in a banner across the top of a window, one banner at a time for the whole
 * program. showTopToast() drops the banner still shown and puts a new one in a shared slot; the
 * new one slides down, waits for its timer, slides up and deletes itself. The slot is a QPointer,
 * so it turns null when a window is destroyed together with its banner.
 */
#include "widgets/top_toast.h"

#include "widgets/app_theme.h"
#include "widgets/drop_shadow.h"

#include <QEvent>
#include <QLabel>
#include <QPainter>
#include <QTimer>
#include <QVBoxLayout>
#include <QVariantAnimation>

namespace {

constexpr int kPaddingX = 16;
constexpr int kPaddingY = 14;

QPointer<TopToastBanner> &slot()
{
    static QPointer<TopToastBanner> banner;
    return banner;
}

} // namespace

TopToastTiming &topToastTiming()
{
    static TopToastTiming timing;
    return timing;
}

TopToastBanner *currentTopToast()
{
    return slot().data();
}

void showTopToast(QWidget *context, const QString &message)
{
    if (!context)
        return;
    QWidget *overlay = context->window();
    if (TopToastBanner *shown = slot().data()) {
        // The old banner lives on until the event loop deletes it, so it leaves the slot now and
        // no longer counts as current.
        slot().clear();
        shown->hide();
        shown->deleteLater();
    }
    slot() = new TopToastBanner(overlay, message);
}

TopToastBanner::TopToastBanner(QWidget *overlay, const QString &message) : QWidget(overlay)
{
    setObjectName(QStringLiteral("topToast"));
    setAttribute(Qt::WA_StyledBackground, false);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(kPaddingX, kPaddingY, kPaddingX, kPaddingY);
    _message = new QLabel(message, this);
    _message->setObjectName(QStringLiteral("topToastMessage"));
    _message->setAlignment(Qt::AlignCenter);
    _message->setWordWrap(true);
    _message->setTextFormat(Qt::PlainText);
    column->addWidget(_message);

    setDropShadow(this, 18, 3, 70);

    _slide = new QVariantAnimation(this);
    connect(_slide, &QVariantAnimation::valueChanged, this, [this](const QVariant &offset) {
        // The offset is the part of the height hidden above the window: 0.25 puts a banner 48
        // pixels high at y = -12.
        move(0, qRound(-height() * offset.toDouble()));
    });

    // The three seconds count from the moment the banner appears, not from the end of its slide.
    _timer = new QTimer(this);
    _timer->setSingleShot(true);
    connect(_timer, &QTimer::timeout, this, &TopToastBanner::dismiss);

    overlay->installEventFilter(this);
    // The height has to be settled first, because the start position just above the window is
    // worked out from it.
    layoutInOverlay();
    move(0, -height());
    show();
    raise();

    _slide->setDuration(topToastTiming().slideDownMs);
    _slide->setStartValue(1.0);
    _slide->setEndValue(0.0);
    _slide->setEasingCurve(QEasingCurve::OutCubic);
    _slide->start();
    _timer->start(topToastTiming().shownMs);
}

TopToastBanner::~TopToastBanner()
{
    if (parentWidget())
        parentWidget()->removeEventFilter(this);
}

QString TopToastBanner::message() const
{
    return _message->text();
}

void TopToastBanner::layoutInOverlay()
{
    const int width = parentWidget()->width();
    // A wrapped message needs more height in a narrow window, so the height is asked for at the
    // window's width.
    const int height = layout()->hasHeightForWidth() ? layout()->totalHeightForWidth(width) : sizeHint().height();
    resize(width, height);
}

void TopToastBanner::dismiss()
{
    _timer->stop();
    _dismissing = true;
    _slide->stop();
    _slide->setDuration(topToastTiming().slideUpMs);
    _slide->setStartValue(0.0);
    _slide->setEndValue(1.0);
    _slide->setEasingCurve(QEasingCurve::InCubic);
    // Connected here and not in the constructor, so the end of the slide down does not remove the
    // banner.
    connect(_slide, &QVariantAnimation::finished, this, &TopToastBanner::remove);
    _slide->start();
}

void TopToastBanner::remove()
{
    // A banner that was replaced must not empty the slot of its successor.
    if (slot() == this)
        slot().clear();
    hide();
    deleteLater();
}

void TopToastBanner::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.fillRect(rect(), AppTheme::inEffect().toastBackground());
}

bool TopToastBanner::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == parentWidget() && event->type() == QEvent::Resize) {
        // Keeps the banner where its slide has brought it, so a resize midway causes no jump.
        const int y = pos().y();
        layoutInOverlay();
        move(0, y);
    }
    return QWidget::eventFilter(watched, event);
}
