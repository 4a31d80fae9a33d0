#include "widgets/sheet_scroll_area.h"

#include <QEvent>
#include <QScrollBar>

#include <algorithm>

namespace {

// The least of the body a short window still shows.
constexpr int kShortestBody = 120;

} // namespace

SheetScrollArea::SheetScrollArea(QWidget *body, QWidget *parent) : QScrollArea(parent)
{
    setObjectName(QStringLiteral("sheetScroll"));
    setFrameShape(QFrame::NoFrame);
    setWidgetResizable(true);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    viewport()->setAutoFillBackground(false);
    body->setObjectName(QStringLiteral("sheetScrollBody"));
    body->setAutoFillBackground(false);
    setWidget(body);
}

QSize SheetScrollArea::sizeHint() const
{
    // A body of fixed width says so through its minimum and maximum, not its hint.
    const QSize body = widget() ? widget()->sizeHint().expandedTo(widget()->minimumSize()).boundedTo(widget()->maximumSize())
                                : QSize();
    return {body.width() + verticalScrollBar()->sizeHint().width() + 4, body.height()};
}

QSize SheetScrollArea::minimumSizeHint() const
{
    const QSize whole = sizeHint();
    return {whole.width(), std::min(whole.height(), kShortestBody)};
}

bool SheetScrollArea::eventFilter(QObject *watched, QEvent *event)
{
    // A body that grows (a line added) asks the sheet for more room.
    if (watched == widget() && event->type() == QEvent::LayoutRequest)
        updateGeometry();
    return QScrollArea::eventFilter(watched, event);
}
