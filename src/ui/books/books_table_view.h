#pragma once

#include "widgets/sticky_header_table.h"

struct BooksTable;
class BooksTableModel;

// The table of an account book screen: a StickyHeaderTable over a BooksTableModel with lines
// around and between all cells in the separator colour of the theme in effect.
class BooksTableView : public StickyHeaderTable {
    Q_OBJECT
public:
    explicit BooksTableView(QWidget *parent = nullptr);

    void showTable(BooksTable table);
    BooksTableModel *booksModel() const { return _model; }
    // The width the six amount columns share.
    TableColumnWidth amountWidth() const { return _amountWidth; }

protected:
    void changeEvent(QEvent *event) override;

private:
    void applyBorder();

    BooksTableModel *_model;
    TableColumnWidth _amountWidth;
};
