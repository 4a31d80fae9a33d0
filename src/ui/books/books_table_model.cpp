#include "ui/books/books_table_model.h"

#include "widgets/app_theme.h"
#include "widgets/sticky_header_table.h"

#include <QBrush>

void BooksTableModel::setContent(QStringList header, std::vector<BooksRow> rows)
{
    beginResetModel();
    _header = std::move(header);
    _rows = std::move(rows);
    endResetModel();
}

int BooksTableModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(_rows.size());
}

int BooksTableModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(_header.size());
}

QVariant BooksTableModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= int(_rows.size()))
        return {};
    const BooksRow &row = _rows[std::size_t(index.row())];
    if (index.column() >= int(row.cells.size()))
        return {};
    const BooksCell &cell = row.cells[std::size_t(index.column())];
    switch (role) {
    case Qt::DisplayRole:
        return cell.text.isEmpty() ? QVariant() : QVariant(cell.text);
    case Qt::FontRole: {
        static constexpr QFont::Weight weights[] = {QFont::Normal, QFont::DemiBold, QFont::Bold};
        QFont font = cell.mono ? amountFont(13) : appFont(13);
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
    case Qt::BackgroundRole: {
        if (row.fill <= 0)
            return {};
        QColor fill = MacColors::of(nullptr).controlFill;
        fill.setAlphaF(fill.alphaF() * row.fill);
        return QBrush(fill);
    }
    default: return {};
    }
}

QVariant BooksTableModel::headerData(int section, Qt::Orientation orientation, int role) const
{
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
