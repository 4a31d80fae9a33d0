#include "ui/books/books_table_view.h"

#include "ui/books/books_table_model.h"
#include "ui/books/books_tables.h"
#include "widgets/app_theme.h"

#include <QEvent>
#include <QScrollBar>

BooksTableView::BooksTableView(QWidget *parent) : StickyHeaderTable(parent), _model(new BooksTableModel(this))
{
    setModel(_model);
    setCellVerticalAlignment(Qt::AlignVCenter);
    applyBorder();
}

void BooksTableView::showTable(BooksTable table)
{
    // Another book starts at its first column: scrolled where the last one was, its dates or codes,
    // which show whole or not at all, could lie cut by the edge and blank.
    const bool anotherBook = table.header != _model->header();
    _amountWidth = table.amountWidth;
    setColumnWidths(table.widths);
    _model->setContent(std::move(table.header), std::move(table.rows));
    if (anotherBook)
        horizontalScrollBar()->setValue(0);
}

void BooksTableView::applyBorder()
{
    setBorder(TableBorder::all(MacColors::of(this).separator));
}

void BooksTableView::changeEvent(QEvent *event)
{
    StickyHeaderTable::changeEvent(event);
    if (event->type() == QEvent::StyleChange)
        applyBorder();
}
