#pragma once

#include "widgets/sticky_header_table.h"

#include <QCoreApplication>
#include <QFontMetrics>
#include <QHeaderView>
#include <QImage>
#include <QPixmap>
#include <QScreen>
#include <QString>
#include <QStringList>
#include <QWidget>

// What a StickyHeaderTable shows of a column, read from the pixels its window holds: what was
// drawn, including what a sideways scroll moved in place without drawing it anew.
namespace table_pixels {

inline QImage shownWindow(QWidget *window)
{
    QCoreApplication::processEvents();
    return window->screen()->grabWindow(window->winId()).toImage();
}

// Whether any pixel of the area differs from its first one: something is drawn there.
inline bool inked(const QImage &image, const QRect &area)
{
    const QRect inside = area.intersected(image.rect());
    if (inside.isEmpty())
        return false;
    const QRgb first = image.pixel(inside.topLeft());
    for (int y = inside.top(); y <= inside.bottom(); ++y)
        for (int x = inside.left(); x <= inside.right(); ++x)
            if (image.pixel(x, y) != first)
                return true;
    return false;
}

// Where the column lies across `surface` (the rows' viewport or the header's), in the window's
// coordinates, clipped to the surface and clear of 1-pixel lines around it.
inline QRect columnArea(StickyHeaderTable *table, QWidget *surface, int column, int height, QWidget *window)
{
    const QRect whole(table->columnViewportPosition(column), 0, table->columnWidth(column), height);
    const QRect shown = whole.intersected(surface->rect()).adjusted(1, 1, -2, -2);
    return shown.translated(surface->mapTo(window, QPoint()));
}

// The faults in how the table shows the columns of figures: a title or a cell cut by the view's
// edge with something drawn in its visible part, or a cell in view narrower than its text.
inline QStringList cutFigures(StickyHeaderTable *table, const QList<int> &columns, QWidget *window)
{
    QStringList faults;
    const QImage image = shownWindow(window);
    QWidget *rows = table->viewport();
    QHeaderView *header = table->horizontalHeader();
    const int rowsHeight = table->model()->rowCount() * table->rowHeight(0);
    for (int column : columns) {
        const QString title = table->model()->headerData(column, Qt::Horizontal).toString();
        const int left = table->columnViewportPosition(column);
        const int right = left + table->columnWidth(column);
        if (right <= 0 || left >= rows->width())
            continue; // out of view
        if (left >= 0 && right <= rows->width()) {
            for (int row = 0; row < table->model()->rowCount(); ++row) {
                const QModelIndex cell = table->model()->index(row, column);
                const QString text = cell.data().toString();
                const int textWidth = QFontMetrics(cell.data(Qt::FontRole).value<QFont>()).horizontalAdvance(text);
                if (textWidth > table->columnWidth(column) - 2 * StickyHeaderTable::kCellPaddingX)
                    faults << title + QStringLiteral(" cuts ") + text;
            }
            continue;
        }
        if (inked(image, columnArea(table, header->viewport(), column, header->height(), window)))
            faults << title + QStringLiteral(": part of the title at the edge");
        for (int row = 0; row < table->model()->rowCount(); ++row) {
            const QRect cell = columnArea(table, rows, column, rowsHeight, window)
                                   .intersected(QRect(0, rows->mapTo(window, QPoint(0, table->rowViewportPosition(row))).y(),
                                                      window->width(), table->rowHeight(row) - 2));
            if (inked(image, cell))
                faults << title + QStringLiteral(": part of row %1 at the edge").arg(row);
        }
    }
    return faults;
}

} // namespace table_pixels
