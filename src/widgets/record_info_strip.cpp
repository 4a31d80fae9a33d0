/*
 * Lays out a card in one row: an icon, a text that takes the spare width, and the widgets added
 * after it.
 */
#include "widgets/record_info_strip.h"

#include "widgets/app_theme.h"
#include "widgets/mac_icons.h"
#include "widgets/plain_label.h"

#include <QHBoxLayout>
#include <QLabel>

RecordInfoStrip::RecordInfoStrip(MacIcon icon, const char *textStyle, QWidget *parent) : QFrame(parent)
{
    setProperty("macCard", true);
    _row = new QHBoxLayout(this);
    _row->setContentsMargins(14, 8, 14, 8);
    _row->setSpacing(8);
    auto *mark = new QLabel(this);
    // Rendered once, in the palette and pixel ratio in effect at construction.
    mark->setPixmap(mac_icons::pixmap(icon, 16, MacColors::of(this).textSecondary, devicePixelRatioF()));
    _text = wrappedLabel(QString(), textStyle, this);
    _row->addWidget(mark, 0, Qt::AlignVCenter);
    _row->addWidget(_text, 1);
}

void RecordInfoStrip::setText(const QString &text)
{
    _text->setText(text);
}

void RecordInfoStrip::addTrailing(QWidget *widget)
{
    // The strip becomes the owner; later widgets line up after earlier ones.
    widget->setParent(this);
    _row->addWidget(widget, 0, Qt::AlignVCenter);
}
