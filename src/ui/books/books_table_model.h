#pragma once

#include <QAbstractTableModel>
#include <QString>

#include <vector>

// One cell of an account book table. The look is a few flags so that a year of a busy account
// (tens of thousands of rows) stays small; fonts and colours are taken when drawn, so they follow
// the theme.
struct BooksCell {
    enum class Weight : unsigned char { regular, semiBold, bold };
    enum class Align : unsigned char { left, center, right };

    QString text;
    Weight weight = Weight::regular;
    Align align = Align::left;
    bool mono = false;
    bool link = false; // underlined and clickable, in the primary text colour
};

struct BooksRow {
    std::vector<BooksCell> cells;
    double fill = 0; // how much of the control fill is behind the row: 0.55 on total rows
};

// The header, rows and tints of one account book table, handed out as given.
class BooksTableModel : public QAbstractTableModel {
    Q_OBJECT
public:
    using QAbstractTableModel::QAbstractTableModel;

    void setContent(QStringList header, std::vector<BooksRow> rows);
    const BooksCell &cellAt(int row, int column) const { return _rows[std::size_t(row)].cells[std::size_t(column)]; }
    const BooksRow &rowAt(int row) const { return _rows[std::size_t(row)]; }

    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

private:
    QStringList _header;
    std::vector<BooksRow> _rows;
};
