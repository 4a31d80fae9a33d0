#pragma once

#include <QAbstractTableModel>
#include <QFont>
#include <QString>

#include <vector>

// One drawn cell of a statement table.
struct StatementCell {
    QString text;
    QFont font;
    Qt::Alignment alignment = Qt::AlignLeft;
    // Drawn in the palette's tertiary text colour (line numbers), taken when drawn so that it
    // follows the theme.
    bool muted = false;
};

// A statement laid out as cells: the rows under a bold header row on the control fill. The model
// only hands out what it was given.
class StatementTableModel : public QAbstractTableModel {
    Q_OBJECT
public:
    using QAbstractTableModel::QAbstractTableModel;

    void setContent(std::vector<StatementCell> header, std::vector<std::vector<StatementCell>> rows);

    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

private:
    static QVariant roleOf(const StatementCell &cell, int role);

    std::vector<StatementCell> _header;
    std::vector<std::vector<StatementCell>> _rows;
};
