#pragma once

#include <QColor>
#include <QMap>
#include <QStringList>
#include <QTableView>

#include <algorithm>
#include <optional>

// How wide a column of a StickyHeaderTable is: a fixed number of pixels, a share of the width
// left over by the other columns, or as wide as its content.
struct TableColumnWidth {
    enum class Kind { fixed, flex, content };
    Kind kind = Kind::flex;
    double value = 1;
    // A column's least width when the table is short of room: flex columns give way first, down to
    // this (0 keeps the table's usual reserve), then the fixed columns that have one (0 keeps the
    // width), their text cut with "…" and whole in the tooltip.
    double reserve = 0;
    // Figures and codes, where a part reads as another value ("1800" of 1800.00): the column never
    // narrows, and where the view's edge would cut it its cells and title are left blank.
    bool wholeOnly = false;
    // A column that gives way keeps at least this where the table scrolls sideways all the same:
    // narrowing it then would cut its text and spare no scroll.
    double leastWhenScrolling = 0;

    static TableColumnWidth fixed(double width, double least = 0) { return {Kind::fixed, width, least}; }
    // Gives way down to `least` where that lets the table fit, else down to `leastWhenScrolling`.
    static TableColumnWidth givingWayToFit(double width, double least, double leastWhenScrolling)
    {
        return {Kind::fixed, width, least, false, std::min(width, leastWhenScrolling)};
    }
    static TableColumnWidth whole(double width) { return {Kind::fixed, width, width, true}; }
    static TableColumnWidth flex(double share = 1, double reserve = 0) { return {Kind::flex, share, reserve}; }
    // A share that gives way down to `reserve` where that lets the table fit, else down to
    // `leastWhenScrolling`.
    static TableColumnWidth flexGivingWayToFit(double share, double reserve, double leastWhenScrolling)
    {
        return {Kind::flex, share, reserve, false, std::max(reserve, leastWhenScrolling)};
    }
    static TableColumnWidth content() { return {Kind::content, 0}; }
    bool operator==(const TableColumnWidth &other) const = default;
};
// Column index → width; a column not in the map takes one share of the leftover width.
using TableColumnWidths = QMap<int, TableColumnWidth>;

// One line of a table's border; a width of 0 draws nothing.
struct TableBorderSide {
    QColor color;
    double width = 0;
    bool isNone() const { return width <= 0 || !color.isValid(); }
};

struct TableBorder {
    TableBorderSide top, right, bottom, left, horizontalInside, verticalInside;
    static TableBorder all(const QColor &color, double width = 1);
};

// The grid for long tabular data: the header row stays put while the rows scroll vertically,
// and header and rows scroll together horizontally when the table is wider than its space.
// Cells, their colours and fonts come from the model (display, foreground, background, font and
// alignment roles); the table adds only the column widths and the border.
class StickyHeaderTable : public QTableView {
    Q_OBJECT
public:
    static constexpr int kDefaultRowHeight = 36;
    // The air either side of a cell's text.
    static constexpr int kCellPaddingX = 8;

    explicit StickyHeaderTable(QWidget *parent = nullptr);

    void setModel(QAbstractItemModel *model) override;
    void setColumnWidths(const TableColumnWidths &widths);
    // Without a border neither header nor rows have lines.
    void setBorder(std::optional<TableBorder> border);
    const std::optional<TableBorder> &border() const { return _border; }
    // The table is never narrower than this; narrower space scrolls.
    void setMinimumTableWidth(int width);
    // For cells whose model gives no vertical alignment.
    void setCellVerticalAlignment(Qt::Alignment alignment);
    Qt::Alignment cellVerticalAlignment() const { return _verticalAlignment; }

    // The width all columns add up to after the last layout.
    int tableWidth() const { return _tableWidth; }
    // Whether the column shows whole only and the view's edge cuts it where it lies now.
    bool isCutByTheEdge(int column) const;
    // The smallest width the columns need: fixed columns their width or their least, flex columns
    // their reserve or else 160 each whatever their share, content columns 80 each.
    static int fixedColumnsWidth(const TableColumnWidths &widths);
    // The widths the columns take in `available` pixels: as given where the table fits with every
    // column at its least; else with the columns that keep a width when the table scrolls at it.
    static TableColumnWidths widthsInEffect(const TableColumnWidths &widths, int available);

protected:
    void resizeEvent(QResizeEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void scrollContentsBy(int dx, int dy) override;

private:
    void layoutColumns();

    TableColumnWidths _columnWidths;
    std::optional<TableBorder> _border;
    int _minimumTableWidth = 0;
    int _tableWidth = 0;
    Qt::Alignment _verticalAlignment = Qt::AlignVCenter;
};

// The font of amounts in tables: bold monospace at fontSize times the user's text scale, as every
// other text of the program; columns sized by measureAmountColumnWidth fit it.
QFont amountFont(double fontSize = 13);
// The width in pixels of the widest of the amount texts on one line in amountFont(fontSize).
// Blank texts are skipped.
double widestAmountText(const QStringList &texts, double fontSize);
// That width plus 24, and at least minWidth.
double measureAmountColumnWidth(const QStringList &texts, double fontSize, double minWidth);
// The least width of a column whose texts must show whole in the given font: the widest text and
// the cells' air, in whole pixels.
double wholeTextColumnWidth(const QStringList &texts, const QFont &font);
// The same as a column width shown whole only, for every money column of a table.
TableColumnWidth amountColumnWidthFor(const QStringList &texts, double minWidth, double fontSize = 13);
