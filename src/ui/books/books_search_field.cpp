#include "ui/books/books_search_field.h"

#include "widgets/app_theme.h"
#include "widgets/mac_icons.h"

#include <QAction>
#include <QEvent>
#include <QLineEdit>

BooksSearchField::BooksSearchField(QWidget *parent) : MacTextField(parent)
{
    setHint(QStringLiteral("搜索科目编码 / 名称 / 金额"));
    _icon = lineEdit()->addAction(QIcon(), QLineEdit::LeadingPosition);
    _icon->setIcon(QIcon(mac_icons::pixmap(MacIcon::magnifyingGlass, 16, MacColors::of(this).textTertiary, 2)));
}

void BooksSearchField::changeEvent(QEvent *event)
{
    MacTextField::changeEvent(event);
    if (event->type() == QEvent::StyleChange) // the icon is drawn in the palette of its time
        _icon->setIcon(QIcon(mac_icons::pixmap(MacIcon::magnifyingGlass, 16, MacColors::of(this).textTertiary, 2)));
}
