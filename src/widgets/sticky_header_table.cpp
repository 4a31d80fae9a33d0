/*
 * Lays out and paints a table whose columns share the view's width and whose lines are drawn by
 * its own code. Widths flow from setColumnWidths() through widthsInEffect() and
 * fixedColumnsWidth() into layoutColumns(), which runs again when the model's columns, the widths,
 * the minimum or the view's size change. The header and the cell delegate ask the table for the
 * vertical alignment and for isCutByTheEdge() as they paint. The free functions at the end measure
 * texts, so that a caller can work out widths before the layout.
 */
#include "widgets/sticky_header_table.h"

#include "widgets/app_theme.h"

#include <QFontMetricsF>
#include <QHeaderView>
#include <QHelpEvent>
#include <QPainter>
#include <QScrollBar>
#include <QStyledItemDelegate>
#include <QToolTip>

#include <array>
#include <cmath>

namespace {

constexpr int kContentColumnReserve = 80;
constexpr int kFlexColumnReserve = 160;
constexpr int kCellPaddingX = StickyHeaderTable::kCellPaddingX;

// Lines are drawn aliased on whole pixels: a horizontal line covers `width` pixel rows that end
// on row y (or start there, for a top line); vertical lines likewise.
void drawHorizontal(QPainter &painter, const TableBorderSide &side, int x1, int x2, int y, bool downwards)
{
    if (side.isNone())
        return;
    // A thin line never vanishes: a width of 0.4 rounds to 0 and still fills one row, while 1.5
    // fills two.
    const int rows = std::max(1, static_cast<int>(std::lround(side.width)));
    // Both ends belong to the line, hence the + 1. With y = 35 and two rows, the upward case fills
    // rows 34 and 35, the downward one 35 and 36.
    painter.fillRect(QRect(x1, downwards ? y : y - rows + 1, x2 - x1 + 1, rows), side.color);
}

void drawVertical(QPainter &painter, const TableBorderSide &side, int x, int y1, int y2, bool rightwards)
{
    if (side.isNone())
        return;
    const int columns = std::max(1, static_cast<int>(std::lround(side.width)));
    painter.fillRect(QRect(rightwards ? x : x - columns + 1, y1, columns, y2 - y1 + 1), side.color);
}

// Gives cells without a vertical alignment of their own the table's one.
class CellDelegate : public QStyledItemDelegate {
    static constexpr int kExtraPadding = kCellPaddingX - 3;

public:
    CellDelegate(StickyHeaderTable *table) : QStyledItemDelegate(table), _table(table) {}

    // Cells keep 8 pixels of air on either side (the style adds 3 of its own); a cell's
    // background still fills the whole cell.
    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        const QVariant fill = index.data(Qt::BackgroundRole);
        if (fill.canConvert<QBrush>())
            painter->fillRect(option.rect, fill.value<QBrush>());
        // The fill is painted before this return, so a column cut by the edge keeps its background
        // and loses its text alone.
        if (_table->isCutByTheEdge(index.column()))
            return;
        QStyleOptionViewItem padded(option);
        padded.rect = option.rect.adjusted(kExtraPadding, 0, -kExtraPadding, 0);
        QStyledItemDelegate::paint(painter, padded, index);
    }

    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        // Adds back the 2 * 5 pixels that paint() takes off, so a content column, sized through
        // sizeHintForColumn(), has room for its text.
        return QStyledItemDelegate::sizeHint(option, index) + QSize(2 * kExtraPadding, 0);
    }

    // A text cut with "…" shows whole as the cell's tooltip, unless the model gives one of its own.
    bool helpEvent(QHelpEvent *event, QAbstractItemView *view, const QStyleOptionViewItem &option,
                   const QModelIndex &index) override
    {
        if (event->type() != QEvent::ToolTip || index.data(Qt::ToolTipRole).isValid())
            return QStyledItemDelegate::helpEvent(event, view, option, index);
        QStyleOptionViewItem cell(option);
        initStyleOption(&cell, index);
        // The same room the painted text has: a cell of 100 pixels leaves 100 - 2 * 8 = 84, so a
        // text of 84 fits and one of 85 brings the tooltip.
        const int room = option.rect.width() - 2 * kCellPaddingX;
        if (cell.text.isEmpty() || cell.fontMetrics.horizontalAdvance(cell.text) <= room) {
            // Takes away the tooltip of a cut cell the mouse has just left.
            QToolTip::hideText();
            return false;
        }
        QToolTip::showText(event->globalPos(), cell.text, view, view->visualRect(index));
        return true;
    }

protected:
    void initStyleOption(QStyleOptionViewItem *option, const QModelIndex &index) const override
    {
        QStyledItemDelegate::initStyleOption(option, index);
        // A vertical flag already set wins. A model that gives AlignRight alone ends with
        // AlignRight | AlignVCenter under the table's default.
        if (!(option->displayAlignment & Qt::AlignVertical_Mask))
            option->displayAlignment |= _table->cellVerticalAlignment();
    }

private:
    StickyHeaderTable *_table;
};

// The header row: drawn here so that its lines are exactly the header part of the table border.
class StickyHeader : public QHeaderView {
public:
    StickyHeader(StickyHeaderTable *table) : QHeaderView(Qt::Horizontal, table), _table(table)
    {
        setSectionResizeMode(QHeaderView::Fixed);
        // The table sets every width itself; the style's minimum would widen narrow columns past
        // the table's width.
        setMinimumSectionSize(0);
        setSectionsClickable(false);
        setHighlightSections(false);
        setStretchLastSection(false);
    }

    QSize sizeHint() const override
    {
        QSize hint = QHeaderView::sizeHint();
        // Section -1 makes headerFont() pass over the model, so the height follows the default
        // header font and a section's own font has no say in it.
        hint.setHeight(QFontMetrics(headerFont(-1)).height() + 18);
        return hint;
    }

protected:
    QSize sectionSizeFromContents(int logicalIndex) const override
    {
        const QString text = model() ? model()->headerData(logicalIndex, orientation()).toString() : QString();
        // layoutColumns() gets this through sectionSizeHint() for content columns, so the title is
        // measured in the font and with the padding that paintSection() uses.
        return {QFontMetrics(headerFont(logicalIndex)).horizontalAdvance(text) + 2 * kCellPaddingX, sizeHint().height()};
    }

    void paintSection(QPainter *painter, const QRect &rect, int logicalIndex) const override
    {
        if (!model())
            return;
        const MacPalette &colors = MacColors::of(this);
        const QVariant fill = model()->headerData(logicalIndex, orientation(), Qt::BackgroundRole);
        painter->fillRect(rect, fill.isValid() ? fill.value<QBrush>() : QBrush(colors.controlFill));

        const QVariant ink = model()->headerData(logicalIndex, orientation(), Qt::ForegroundRole);
        painter->setPen(ink.isValid() ? ink.value<QBrush>().color() : colors.textSecondary);
        const QFont font = headerFont(logicalIndex);
        painter->setFont(font);
        const QVariant align = model()->headerData(logicalIndex, orientation(), Qt::TextAlignmentRole);
        Qt::Alignment alignment = align.isValid() ? Qt::Alignment(align.toInt()) : Qt::AlignLeft;
        if (!(alignment & Qt::AlignVertical_Mask))
            alignment |= _table->cellVerticalAlignment();
        // A column narrowed past its title cuts the title with "…" as it does its cells.
        const QRect textRect = rect.adjusted(kCellPaddingX, 0, -kCellPaddingX, 0);
        const QString whole = model()->headerData(logicalIndex, orientation()).toString();
        const QString title = QFontMetrics(font).elidedText(whole, Qt::ElideRight, textRect.width());
        if (!_table->isCutByTheEdge(logicalIndex))
            painter->drawText(textRect, alignment, title);

        if (!_table->border())
            return;
        const TableBorder &border = *_table->border();
        const int visual = visualIndex(logicalIndex);
        const bool first = visual == 0;
        const bool last = visual == count() - 1 - hiddenSectionCount();
        // The top line is drawn by the header alone; the table's paintEvent() starts at the rows
        // and closes them with the bottom line.
        drawHorizontal(*painter, border.top, rect.left(), rect.right(), rect.top(), true);
        // The line between header and rows is the inside horizontal line, drawn once, here.
        drawHorizontal(*painter, border.horizontalInside, rect.left(), rect.right(), rect.bottom(), false);
        if (first)
            drawVertical(*painter, border.left, rect.left(), rect.top(), rect.bottom(), true);
        // A section draws the line on its right, and just the first one adds a line on its left,
        // so neighbours don't double the line between them.
        drawVertical(*painter, last ? border.right : border.verticalInside, rect.right(), rect.top(), rect.bottom(), false);
    }

private:
    QFont headerFont(int logicalIndex) const
    {
        // A negative index asks for the default font, and so does a section whose model gives
        // none.
        if (model() && logicalIndex >= 0) {
            const QVariant font = model()->headerData(logicalIndex, orientation(), Qt::FontRole);
            if (font.isValid())
                return font.value<QFont>();
        }
        return appFont(13, QFont::DemiBold);
    }

    StickyHeaderTable *_table;
};

} // namespace

TableBorder TableBorder::all(const QColor &color, double width)
{
    const TableBorderSide side{color, width};
    return {side, side, side, side, side, side};
}

StickyHeaderTable::StickyHeaderTable(QWidget *parent) : QTableView(parent)
{
    setHorizontalHeader(new StickyHeader(this));
    // A view does not take ownership of its delegate; having the table as its parent gets it
    // deleted.
    setItemDelegate(new CellDelegate(this));
    verticalHeader()->hide();
    verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    verticalHeader()->setDefaultSectionSize(kDefaultRowHeight);
    // The style's grid would add lines of its own to those that paintEvent() draws from the
    // border.
    setShowGrid(false);
    setFrameShape(QFrame::NoFrame);
    setSelectionMode(QAbstractItemView::NoSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setFocusPolicy(Qt::NoFocus);
    setWordWrap(false);
    // Scrolling by pixels can stop with a column partly past the left edge, which is why
    // isCutByTheEdge() tests that side as well as the right one.
    setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
    setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
}

void StickyHeaderTable::setModel(QAbstractItemModel *model)
{
    if (QAbstractItemModel *old = this->model())
        disconnect(old, nullptr, this, nullptr);
    QTableView::setModel(model);
    if (model) {
        // Connected after the base class has made its own connections, so the view and its header
        // have taken in the change before the columns are laid out. Changed cell data alone is not
        // among these signals: content columns keep their width until the next layout.
        connect(model, &QAbstractItemModel::columnsInserted, this, &StickyHeaderTable::layoutColumns);
        connect(model, &QAbstractItemModel::columnsRemoved, this, &StickyHeaderTable::layoutColumns);
        connect(model, &QAbstractItemModel::modelReset, this, &StickyHeaderTable::layoutColumns);
        connect(model, &QAbstractItemModel::layoutChanged, this, &StickyHeaderTable::layoutColumns);
    }
    layoutColumns();
}

void StickyHeaderTable::setColumnWidths(const TableColumnWidths &widths)
{
    _columnWidths = widths;
    layoutColumns();
}

void StickyHeaderTable::setBorder(std::optional<TableBorder> border)
{
    _border = std::move(border);
    // Lines are painted over the cells and take no room, so a repaint of rows and header is enough
    // and no layout is needed.
    viewport()->update();
    horizontalHeader()->viewport()->update();
}

void StickyHeaderTable::setMinimumTableWidth(int width)
{
    _minimumTableWidth = width;
    layoutColumns();
}

void StickyHeaderTable::setCellVerticalAlignment(Qt::Alignment alignment)
{
    // Horizontal flags are dropped here, because the delegate and the header combine this value
    // with the alignment a cell or title already has.
    _verticalAlignment = alignment & Qt::AlignVertical_Mask;
    viewport()->update();
}

int StickyHeaderTable::fixedColumnsWidth(const TableColumnWidths &widths)
{
    // For example fixed(120), fixed(200, 90), flex() and content() need 120 + 90 + 160 + 80 = 450
    // pixels.
    double total = 0;
    for (const TableColumnWidth &width : widths) {
        switch (width.kind) {
        case TableColumnWidth::Kind::fixed:
            // A least width larger than the column itself counts for no more than the column.
            total += width.reserve > 0 ? std::min(width.reserve, width.value) : width.value;
            break;
        case TableColumnWidth::Kind::flex:
            total += width.reserve > 0 ? width.reserve : kFlexColumnReserve;
            break;
        case TableColumnWidth::Kind::content:
            total += kContentColumnReserve;
            break;
        }
    }
    // Rounded up, so that a fraction of a pixel still counts as needed room.
    return static_cast<int>(std::ceil(total));
}

TableColumnWidths StickyHeaderTable::widthsInEffect(const TableColumnWidths &widths, int available)
{
    // Say fixed(120), givingWayToFit(200, 90, 150), flex() and content() need 450. In 500 pixels
    // they are returned as they are; in 400 the table has to scroll, and the second column's
    // reserve rises from 90 to 150.
    if (available >= fixedColumnsWidth(widths))
        return widths;
    // The table scrolls whatever the columns give: those that keep a width when it scrolls do.
    TableColumnWidths kept = widths;
    for (TableColumnWidth &width : kept) {
        // A fixed column without a reserve is left out, since giving it one would let it narrow. A
        // whole() column passes the test, but its reserve is already its width and its
        // leastWhenScrolling is 0, so nothing changes.
        const bool givesWay = width.kind == TableColumnWidth::Kind::flex
            || (width.kind == TableColumnWidth::Kind::fixed && width.reserve > 0);
        if (givesWay)
            width.reserve = std::max(width.reserve, width.leastWhenScrolling);
    }
    return kept;
}

void StickyHeaderTable::layoutColumns()
{
    if (!model())
        return;
    const int columns = model()->columnCount();
    // The viewport excludes a vertical scroll bar that takes up space; when one comes or goes, the
    // viewport's resize leads back here through resizeEvent().
    const int available = viewport()->width();
    const TableColumnWidths columnWidths = widthsInEffect(_columnWidths, available);
    // With a minimum of 600 and columns that need 450, a view of 800 gives a table of 800, and a
    // view of 400 gives one of 600 that scrolls sideways.
    _tableWidth = std::max({available, _minimumTableWidth, fixedColumnsWidth(columnWidths)});

    std::vector<double> widths(columns, 0);
    double used = 0;
    double shares = 0;
    double flexReserves = 0;
    double canGive = 0; // how much the fixed columns with a least width can narrow
    // The first pass gathers what the columns ask for; the second can settle widths only once
    // these sums are complete.
    for (int column = 0; column < columns; ++column) {
        const TableColumnWidth width = columnWidths.value(column, TableColumnWidth::flex());
        if (width.kind == TableColumnWidth::Kind::fixed) {
            widths[column] = width.value;
            if (width.reserve > 0)
                canGive += std::max(0.0, width.value - width.reserve);
        } else if (width.kind == TableColumnWidth::Kind::content) {
            // The wider of cells and title, so neither is cut.
            widths[column] = std::max(sizeHintForColumn(column), horizontalHeader()->sectionSizeHint(column));
        } else {
            // A flex column adds 0 to `used`, so what is left over afterwards is the width the
            // flex columns share.
            shares += width.value;
            flexReserves += width.reserve > 0 ? width.reserve : kFlexColumnReserve;
        }
        used += widths[column];
    }
    // In a table of 1000 with 400 used, 600 are left over, and flex columns of shares 2 and 1 get
    // 400 and 200.
    const double leftover = std::max(0.0, _tableWidth - used);
    // Short of room: the flex columns are down to their reserve, and the fixed columns that may
    // give way share the rest of the shortfall by how much each can give.
    const double shortBy = std::max(0.0, used + flexReserves - _tableWidth);
    const bool shortOfRoom = shortBy > 0;
    // Take fixed columns of 500 (least 300) and 200 (least 100) and a flex column of reserve 160
    // in 800 pixels. The shortfall is 700 + 160 - 800 = 60 and the fixed columns can give 200 +
    // 100 = 300, so each gives a fifth of its part: 460 + 180 + 160 = 800. The cap at 1 keeps a
    // column from going below its least.
    const double giveShare = canGive > 0 ? std::min(1.0, shortBy / canGive) : 0;
    // Whole pixels: the last flex column takes what rounding left, so the columns fill the table.
    int placed = 0;
    int lastFlex = -1;
    for (int column = 0; column < columns; ++column) {
        const TableColumnWidth width = columnWidths.value(column, TableColumnWidth::flex());
        // The test on shares keeps the division below from dividing by zero when the flex columns
        // all have a share of 0.
        if (width.kind == TableColumnWidth::Kind::flex && shares > 0) {
            const double reserve = width.reserve > 0 ? width.reserve : kFlexColumnReserve;
            widths[column] = shortOfRoom ? reserve : leftover * width.value / shares;
            lastFlex = column;
        } else if (width.kind == TableColumnWidth::Kind::fixed && width.reserve > 0) {
            widths[column] -= std::max(0.0, width.value - width.reserve) * giveShare;
        }
        // Rounding down keeps the flex columns from passing the width they share: 1000 pixels over
        // three equal shares give 333 each, and the pixel left makes the last one 334.
        const int pixels = static_cast<int>(std::floor(widths[column]));
        setColumnWidth(column, pixels);
        placed += pixels;
    }
    // Without a flex column nothing takes up the spare width, and the table ends before the view's
    // right edge.
    if (lastFlex >= 0 && placed < _tableWidth)
        setColumnWidth(lastFlex, columnWidth(lastFlex) + (_tableWidth - placed));
    // Content columns were counted at 80 pixels each but take their real width, so the columns can
    // add up to more than planned.
    _tableWidth = std::max(_tableWidth, placed);
}

bool StickyHeaderTable::isCutByTheEdge(int column) const
{
    // A column missing from the map yields a default TableColumnWidth, whose wholeOnly is false.
    if (!_columnWidths.value(column).wholeOnly)
        return false;
    const int left = columnViewportPosition(column);
    // In a view of 800 pixels a column at 750 that is 60 wide reaches 810 and is cut; one that
    // ends at exactly 800 is not.
    return left < 0 || left + columnWidth(column) > viewport()->width();
}

void StickyHeaderTable::scrollContentsBy(int dx, int dy)
{
    QTableView::scrollContentsBy(dx, dy);
    // What was scrolled in place was drawn where the edge cut other columns than now.
    if (dx != 0) {
        // Scrolling up or down moves no column across an edge, so it needs no full repaint.
        viewport()->update();
        horizontalHeader()->viewport()->update();
    }
}

void StickyHeaderTable::resizeEvent(QResizeEvent *event)
{
    QTableView::resizeEvent(event);
    layoutColumns();
}

void StickyHeaderTable::paintEvent(QPaintEvent *event)
{
    // The cells come first, as their backgrounds fill the whole cell and would cover the lines.
    QTableView::paintEvent(event);
    if (!_border || !model() || model()->rowCount() == 0 || model()->columnCount() == 0)
        return;
    const TableBorder &border = *_border;
    QPainter painter(viewport());
    const int rows = model()->rowCount();
    const int columns = model()->columnCount();
    // rowAt() gives -1 where no row lies, and max() turns that into the first row.
    const int firstRow = std::max(0, rowAt(0));
    int lastRow = rowAt(viewport()->height() - 1);
    // The rows end above the bottom of the view, so the model's last row is the last one visible.
    if (lastRow < 0)
        lastRow = rows - 1;
    const int left = columnViewportPosition(0);
    // The - 1 gives the last pixel inside the column, so the right line lies within the table and
    // not beside it.
    const int right = columnViewportPosition(columns - 1) + columnWidth(columns - 1) - 1;
    const int top = rowViewportPosition(firstRow);
    const int bottom = rowViewportPosition(lastRow) + rowHeight(lastRow) - 1;

    for (int row = firstRow; row <= lastRow; ++row) {
        const int y = rowViewportPosition(row) + rowHeight(row) - 1;
        // The bottom line belongs to the model's last row; the lowest row in view gets an inside
        // line while more rows follow it.
        drawHorizontal(painter, row == rows - 1 ? border.bottom : border.horizontalInside, left, right, y, false);
    }
    // Stops before the last column, whose right side takes border.right.
    for (int column = 0; column < columns - 1; ++column) {
        const int x = columnViewportPosition(column) + columnWidth(column) - 1;
        drawVertical(painter, border.verticalInside, x, top, bottom, false);
    }
    drawVertical(painter, border.left, left, top, bottom, true);
    drawVertical(painter, border.right, right, top, bottom, false);
}

QFont amountFont(double fontSize)
{
    return AppTheme::inEffect().monospaceFont(fontSize, QFont::Bold);
}

// Screens measure every amount of a table on each redraw, often hundreds of thousands: plain
// ASCII texts add up cached advances of their characters (the monospace font has no kerning),
// anything else is laid out in full.
double widestAmountText(const QStringList &texts, double fontSize)
{
    const QFontMetricsF metrics(amountFont(fontSize));
    std::array<double, 128> advances;
    // -1 marks a character not measured yet, as a real advance may be 0.
    advances.fill(-1);
    double widest = 0;
    for (const QString &text : texts) {
        const QStringView trimmed = QStringView(text).trimmed();
        if (trimmed.isEmpty())
            continue;
        double width = 0;
        for (const QChar c : trimmed) {
            const char16_t code = c.unicode();
            if (code < 0x20 || code > 0x7E) {
                // Replaces the sum gathered so far with the width of the whole text. The range
                // test also keeps `code` inside the 128 entries of the array.
                width = metrics.horizontalAdvance(trimmed.toString());
                break;
            }
            double &advance = advances[code];
            if (advance < 0)
                advance = metrics.horizontalAdvance(c);
            width += advance;
        }
        widest = std::max(widest, width);
    }
    // Stays 0 when the list is empty or holds blank texts alone.
    return widest;
}

double measureAmountColumnWidth(const QStringList &texts, double fontSize, double minWidth)
{
    // The cells' padding takes 2 * 8 = 16 of the 24 pixels and 8 stay spare. A widest text of 70
    // gives 94, or 110 where minWidth is 110.
    return std::max(widestAmountText(texts, fontSize) + 24, minWidth);
}

double wholeTextColumnWidth(const QStringList &texts, const QFont &font)
{
    const QFontMetricsF metrics(font);
    double widest = 0;
    for (const QString &text : texts)
        widest = std::max(widest, metrics.horizontalAdvance(text));
    // Rounded up because layoutColumns() rounds down: a text of 70.3 becomes 71, and 87 with the
    // padding.
    return std::ceil(widest) + 2 * kCellPaddingX;
}

TableColumnWidth amountColumnWidthFor(const QStringList &texts, double minWidth, double fontSize)
{
    // whole() makes the width its own reserve, so the column has nothing to give when
    // layoutColumns() is short of room.
    return TableColumnWidth::whole(measureAmountColumnWidth(texts, fontSize, minWidth));
}
