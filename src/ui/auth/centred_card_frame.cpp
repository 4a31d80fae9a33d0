/*
 * Lays a page out as a fixed top strip above a scroll area, with the card held in the middle of
 * the canvas by stretches on its four sides.
 */
#include "ui/auth/centred_card_frame.h"

#include "theme/window_chrome.h"
#include "widgets/window_theme_channel_lookup.h"

#include <QHBoxLayout>
#include <QScrollArea>
#include <QVBoxLayout>

namespace {

constexpr int kTopStripHeight = 28;

// Stands where a title bar would be, so a double click there zooms as one on the title bar does.
class ZoomStrip : public QWidget {
public:
    explicit ZoomStrip(QWidget *parent) : QWidget(parent) { setFixedHeight(kTopStripHeight); }

protected:
    void mouseDoubleClickEvent(QMouseEvent *) override { WindowChrome::toggleZoom(windowThemeChannel()); }
};

} // namespace

QScrollArea *layOutCentredCard(QWidget *page, QWidget *card, const QString &scrollName)
{
    auto *column = new QVBoxLayout(page);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(new ZoomStrip(page));

    auto *scroll = new QScrollArea(page);
    scroll->setObjectName(scrollName);
    scroll->setFrameShape(QFrame::NoFrame);
    // The canvas grows with the viewport; otherwise the stretches would have no spare room to
    // share.
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto *canvas = new QWidget(scroll);
    auto *centre = new QVBoxLayout(canvas);
    centre->setContentsMargins(24, 0, 24, 24);
    auto *row = new QHBoxLayout;
    row->addStretch(1);
    // With stretch 100 against 1 and 1 the card gets nearly the whole width, until its maximum
    // width leaves the rest to the sides.
    row->addWidget(card, 100);
    row->addStretch(1);
    centre->addStretch(1);
    centre->addLayout(row);
    centre->addStretch(1);
    scroll->setWidget(canvas);
    // Comes after setWidget, which turns the canvas's background filling on.
    scroll->viewport()->setAutoFillBackground(false);
    canvas->setAutoFillBackground(false);
    column->addWidget(scroll, 1);
    return scroll;
}
