#pragma once

#include <QAbstractTableModel>
#include <QString>

#include <memory>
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

// The rows of an account book table. A long book makes its cells when they are asked for from the
// rows its screen holds anyway, so a year of a busy account is not held a second time as texts.
class BooksRowSource {
public:
    virtual ~BooksRowSource() = default;
    virtual int rowCount() const = 0;
    // The cell at a row and column within the table, blank past the row's cells.
    virtual BooksCell cell(int row, int column) const = 0;
    virtual double fill(int row) const = 0;
};

// Rows whose cells are made beforehand: the short books.
class BooksCellRows : public BooksRowSource {
public:
    explicit BooksCellRows(std::vector<BooksRow> rows) : _rows(std::move(rows)) {}
    int rowCount() const override { return int(_rows.size()); }
    BooksCell cell(int row, int column) const override;
    double fill(int row) const override { return _rows[std::size_t(row)].fill; }

private:
    std::vector<BooksRow> _rows;
};

// The header, rows and tints of one account book table, handed out as given.
class BooksTableModel : public QAbstractTableModel {
    Q_OBJECT
public:
    using QAbstractTableModel::QAbstractTableModel;

    void setContent(QStringList header, std::shared_ptr<const BooksRowSource> rows);
    BooksCell cellAt(int row, int column) const { return _rows->cell(row, column); }
    const QStringList &header() const { return _header; }

    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

private:
    QStringList _header;
    std::shared_ptr<const BooksRowSource> _rows = std::make_shared<BooksCellRows>(std::vector<BooksRow>{});
};
