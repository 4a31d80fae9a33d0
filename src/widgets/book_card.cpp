/*
 * Keeps three pages, spinner, notice and table, in one QStackedWidget and switches between them.
 * The stack's current page is the only record of the state: the show methods set it and shows()
 * reads it back. A new card starts on the spinner, because the page added first becomes the
 * current one.
 */
#include "widgets/book_card.h"

#include "widgets/circular_spinner.h"

#include <QLabel>
#include <QStackedWidget>
#include <QVBoxLayout>

BookCard::BookCard(QWidget *table, const char *noticeName, QWidget *parent)
    : QFrame(parent), _stack(new QStackedWidget), _spinnerPage(new QWidget), _table(table)
{
    setProperty("macCard", true);
    auto *column = new QVBoxLayout(this);
    // The margin of one pixel leaves the frame's border uncovered by the pages.
    column->setContentsMargins(1, 1, 1, 1);
    auto *spinnerColumn = new QVBoxLayout(_spinnerPage);
    spinnerColumn->addWidget(new CircularSpinner(28, 2), 0, Qt::AlignCenter);
    _notice = new QLabel;
    _notice->setObjectName(QString::fromLatin1(noticeName));
    _notice->setAlignment(Qt::AlignCenter);
    _stack->addWidget(_spinnerPage);
    _stack->addWidget(_notice);
    _stack->addWidget(_table);
    column->addWidget(_stack);
}

void BookCard::showSpinner()
{
    _stack->setCurrentWidget(_spinnerPage);
}

void BookCard::showNotice(const QString &text)
{
    // The text is set before the page is raised, so an old notice never appears.
    _notice->setText(text);
    _stack->setCurrentWidget(_notice);
}

void BookCard::showTable()
{
    _stack->setCurrentWidget(_table);
}

BookCard::Shows BookCard::shows() const
{
    if (_stack->currentWidget() == _table)
        return Shows::table;
    return _stack->currentWidget() == _notice ? Shows::notice : Shows::spinner;
}
