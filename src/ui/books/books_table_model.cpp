/*
 * Answers Qt's table queries from a header and a shared row source, turning each cell's flags into
 * fonts, alignment and brushes on request. New content replaces header and rows together inside a
 * model reset. Cells are fetched from the source only for the roles that need them, since a source
 * may build them on demand.
 */
#include "ui/books/books_table_model.h"

#include "widgets/app_theme.h"
#include "widgets/sticky_header_table.h"

#include <QBrush>

BooksCell BooksCellRows::cell(int row, int column) const
{
    // The row must lie within rowCount, as it is not checked here; a column past the row's cells
    // gives a blank cell.
    const std::vector<BooksCell> &cells = _rows[std::size_t(row)].cells;
    return column < int(cells.size()) ? cells[std::size_t(column)] : BooksCell{};
}

void BooksTableModel::setContent(QStringList header, std::shared_ptr<const BooksRowSource> rows)
{
    beginResetModel();
    _header = std::move(header);
    _rows = std::move(rows);
    endResetModel();
}

int BooksTableModel::rowCount(const QModelIndex &parent) const
{
    // The cells have no children, so a valid parent has no rows; Qt expects this of a table model.
    return parent.isValid() ? 0 : _rows->rowCount();
}

int BooksTableModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(_header.size());
}

QVariant BooksTableModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= _rows->rowCount() || index.column() >= _header.size())
        return {};
    // Answered before any cell is fetched, because the tint belongs to the whole row.
    if (role == Qt::BackgroundRole) {
        const double fill = _rows->fill(index.row());
        if (fill <= 0)
            return {};
        QColor color = MacColors::of(nullptr).controlFill;
        // The fill scales the theme colour's own opacity: 0.55 over an alpha of 0.8 gives 0.44,
        // and 1 leaves the colour as it is.
        color.setAlphaF(color.alphaF() * fill);
        return QBrush(color);
    }
    // Turns away the other roles before the cell is made.
    if (role != Qt::DisplayRole && role != Qt::FontRole && role != Qt::TextAlignmentRole && role != Qt::ForegroundRole)
        return {};
    const BooksCell cell = _rows->cell(index.row(), index.column());
    switch (role) {
    case Qt::DisplayRole:
        return cell.text.isEmpty() ? QVariant() : QVariant(cell.text);
    case Qt::FontRole: {
        // Indexed by BooksCell::Weight, so the order must follow that enum: regular, semiBold,
        // bold.
        static constexpr QFont::Weight weights[] = {QFont::Normal, QFont::DemiBold, QFont::Bold};
        QFont font = cell.mono ? amountFont(13) : appFont(13);
        // A link is always semi-bold, whatever weight its cell carries.
        font.setWeight(cell.link ? QFont::DemiBold : weights[int(cell.weight)]);
        font.setUnderline(cell.link);
        return font;
    }
    case Qt::TextAlignmentRole: {
        const Qt::Alignment horizontal = cell.align == BooksCell::Align::right ? Qt::AlignRight
            : cell.align == BooksCell::Align::center                           ? Qt::AlignHCenter
                                                                               : Qt::AlignLeft;
        return int(horizontal | Qt::AlignVCenter);
    }
    case Qt::ForegroundRole:
        return QBrush(MacColors::of(nullptr).textPrimary);
    default: return {};
    }
}

QVariant BooksTableModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    // Only the column header has content; the rows have no titles.
    if (orientation != Qt::Horizontal || section < 0 || section >= _header.size())
        return {};
    switch (role) {
    case Qt::DisplayRole: return _header[section];
    case Qt::FontRole: return appFont(13, QFont::Bold);
    case Qt::BackgroundRole: return QBrush(MacColors::of(nullptr).controlFill);
    case Qt::ForegroundRole: return QBrush(MacColors::of(nullptr).textPrimary);
    case Qt::TextAlignmentRole: return int(Qt::AlignCenter);
    default: return {};
    }
}
