#include "ui/books/books_table_view.h"

#include "ui/books/books_table_model.h"
#include "ui/books/books_tables.h"
#include "widgets/app_theme.h"

#include <QEvent>

BooksTableView::BooksTableView(QWidget *parent) : StickyHeaderTable(parent), _model(new BooksTableModel(this))
{
    setModel(_model);
    setCellVerticalAlignment(Qt::AlignVCenter);
    applyBorder();
}

void BooksTableView::showTable(BooksTable table)
{
    _amountWidth = table.amountWidth;
    setColumnWidths(table.widths);
    _model->setContent(std::move(table.header), std::move(table.rows));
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
