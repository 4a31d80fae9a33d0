#include "ui/statements/statement_table_model.h"

#include "widgets/app_theme.h"

void StatementTableModel::setContent(std::vector<StatementCell> header, std::vector<std::vector<StatementCell>> rows)
{
    beginResetModel();
    _header = std::move(header);
    _rows = std::move(rows);
    endResetModel();
}

int StatementTableModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(_rows.size());
}

int StatementTableModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(_header.size());
}

QVariant StatementTableModel::roleOf(const StatementCell &cell, int role)
{
    switch (role) {
    case Qt::DisplayRole: return cell.text;
    case Qt::FontRole: return cell.font;
    case Qt::ForegroundRole: return cell.muted ? QVariant(MacColors::of(nullptr).textTertiary) : QVariant();
    case Qt::TextAlignmentRole: return int(cell.alignment | Qt::AlignVCenter);
    default: return {};
    }
}

QVariant StatementTableModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || size_t(index.row()) >= _rows.size())
        return {};
    const auto &row = _rows[size_t(index.row())];
    return size_t(index.column()) < row.size() ? roleOf(row[size_t(index.column())], role) : QVariant();
}

QVariant StatementTableModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || section < 0 || size_t(section) >= _header.size())
        return {};
    return roleOf(_header[size_t(section)], role);
}
