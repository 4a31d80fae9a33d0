/*
 * Puts a search icon at the front of a text field and redraws it when the style changes.
 */
#include "widgets/search_field.h"

#include "widgets/app_theme.h"
#include "widgets/mac_icons.h"

#include <QAction>
#include <QEvent>
#include <QLineEdit>

SearchField::SearchField(const QString &hint, QWidget *parent) : MacTextField(parent)
{
    setHint(hint);
    // Added without a picture; drawIcon supplies it and needs the action to exist.
    _icon = lineEdit()->addAction(QIcon(), QLineEdit::LeadingPosition);
    drawIcon();
}

void SearchField::changeEvent(QEvent *event)
{
    MacTextField::changeEvent(event);
    if (event->type() == QEvent::StyleChange) // the icon is drawn in the palette of its time
        drawIcon();
}

void SearchField::drawIcon()
{
    _icon->setIcon(QIcon(mac_icons::pixmap(MacIcon::magnifyingGlass, 16, MacColors::of(this).textTertiary, 2)));
}
