/*
 * Measures and paints voucher forms, two to a sheet with a dashed cut line between them. Each form
 * is first laid out, which breaks its texts into lines and fixes the row heights, and is then
 * painted from that result, so its full height is known in time to centre it in its half of the
 * paper. Fonts and their metrics are made once for each sheet painter. All lengths are in points,
 * so the painter must come in scaled to one unit per point.
 */
#include "documents/voucher_print_page.h"

#include "util/amount.h"
#include "util/user_error.h"

#include <QFontDatabase>
#include <QFontMetricsF>
#include <QHash>
#include <QPainter>
#include <QTextLayout>

#include <array>
#include <optional>

namespace voucher_print_page_detail {

// Sizes in points.
constexpr double kMarginX = 28;
constexpr double kMarginY = 20;
// The gap lies both above and below the cut line's own strip.
constexpr double kCutGap = 4;
constexpr double kCutHeight = 0.8;
constexpr double kTitleBand = 22;
constexpr double kRule = 0.8;
constexpr double kPadding = 4;
constexpr double kHeaderRowHeight = 22;
// Row heights are minimums: a row grows when the wrapped text of a cell needs more.
constexpr double kEntryRowHeight = 28;
constexpr int kMaxCellLines = 3;
// Shares, not points; they add up to 12. At a table width of 539 the first column gets 539 * 3.2 /
// 12, about 143.7.
constexpr std::array<double, 4> kColumnShares = {3.2, 4.2, 2.3, 2.3};
constexpr std::array<double, 3> kHeadShares = {5, 4, 3};

const QColor kHeaderFill = QColor(238, 238, 238);
const QColor kCutColour = QColor(117, 117, 117);

std::array<double, 4> columnWidths(double width)
{
    double shares = 0;
    for (double share : kColumnShares)
        shares += share;
    std::array<double, 4> widths{};
    for (std::size_t i = 0; i < widths.size(); ++i)
        widths[i] = width * kColumnShares[i] / shares;
    return widths;
}

QString amountCell(const std::optional<double> &amount)
{
    return amount && *amount != 0 ? twoDecimalText(*amount) : QString();
}

QFont sized(QFont font, int pixels)
{
    // Pixel sizes are points here: the painter is scaled so that one unit is one point.
    font.setPixelSize(pixels);
    // Unhinted glyphs are not fitted to a pixel grid, which would be far too coarse at one pixel
    // per point.
    font.setHintingPreference(QFont::PreferNoHinting);
    return font;
}

} // namespace voucher_print_page_detail

VoucherFonts VoucherFonts::load(const QString &family)
{
    // Only a successful load of the default family is kept. A failed one throws before this is
    // set, so a later call looks for the font again.
    static std::optional<VoucherFonts> kept;
    const bool isDefault = family == QLatin1String(kFamily);
    if (isDefault && kept)
        return *kept;
    if (!QFontDatabase::families().contains(family))
        throw UserError(QStringLiteral("未找到可用的中文字体"));
    const QStringList styles = QFontDatabase::styles(family);
    VoucherFonts fonts;
    fonts.regular = QFontDatabase::font(family, QStringLiteral("Regular"), 9);
    fonts.regular.setFamily(family);
    fonts.bold = fonts.regular;
    if (styles.contains(QStringLiteral("Bold")))
        fonts.bold = QFontDatabase::font(family, QStringLiteral("Bold"), 9);
    // Set even when the family has no Bold style: the copy of the regular font then still asks for
    // bold weight.
    fonts.bold.setWeight(QFont::Bold);
    if (isDefault)
        kept = fonts;
    return fonts;
}

// A cell's text broken into at most three lines that fit its width.
struct VoucherSheetPainter::Cell {
    // Empty for an empty text, which makes the text height 0 and leaves the row at its minimum.
    QStringList lines;
    // Points at one of the sheet painter's own font members, so a cell must not outlive the
    // painter that made it.
    const QFont *font = nullptr;
    Qt::Alignment align = Qt::AlignLeft;
    double lineHeight = 0;
    double ascent = 0;

    double textHeight() const { return lines.size() * lineHeight; }
};

// Everything measured for one form before painting. The rows and their heights are filled together
// and share one index.
struct VoucherSheetPainter::Layout {
    QString attachments;
    std::array<Cell, 3> head;
    std::vector<std::array<Cell, 4>> rows; // header, five entry rows, total
    std::vector<double> rowHeights;
    std::array<QString, 5> signatures;
    double headHeight = 0;
    double signatureHeight = 0;

    double tableHeight() const
    {
        double height = 0;
        for (double row : rowHeights)
            height += row;
        return height;
    }
    double height() const
    {
        // The spacings 6, 4 and 8 are the same ones paintForm steps down by. Change them in both
        // places, or the centring no longer matches what is painted.
        return voucher_print_page_detail::kTitleBand + 6 + headHeight + 4 + tableHeight() + 8 + signatureHeight;
    }
};

VoucherSheetPainter::VoucherSheetPainter(VoucherFonts fonts)
    : _regular9(voucher_print_page_detail::sized(fonts.regular, 9)),
      _bold9(voucher_print_page_detail::sized(fonts.bold, 9)),
      _bold16(voucher_print_page_detail::sized(fonts.bold, 16)),
      _regular9Metrics(_regular9),
      _bold9Metrics(_bold9),
      _bold16Metrics(_bold16)
{
}

const QFontMetricsF &VoucherSheetPainter::metricsOf(const QFont &font) const
{
    // Fonts are told apart by address, not by value. A copy of the bold font would fall through to
    // the regular metrics, so callers have to pass the members themselves.
    if (&font == &_bold9)
        return _bold9Metrics;
    return &font == &_bold16 ? _bold16Metrics : _regular9Metrics;
}

VoucherSheetPainter::Cell VoucherSheetPainter::cell(const QString &text, const QFont &font, double width,
                                                    Qt::Alignment align) const
{
    const QFontMetricsF &metrics = metricsOf(font);
    Cell made;
    made.font = &font;
    made.align = align;
    made.lineHeight = metrics.height();
    made.ascent = metrics.ascent();
    if (text.isEmpty())
        return made;
    // At least one point, so that wrapping never works with a zero or negative width.
    const double room = std::max(1.0, width - 2 * voucher_print_page_detail::kPadding);
    // The usual short text needs no text layout at all.
    if (!text.contains(u'\n') && metrics.horizontalAdvance(text) <= room) {
        made.lines << text;
        return made;
    }
    QTextLayout layout(text, font);
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(option);
    layout.beginLayout();
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        line.setLineWidth(room);
        // With two lines made, the line just created is the third; it serves only to tell where
        // the remaining text starts.
        if (made.lines.size() == voucher_print_page_detail::kMaxCellLines - 1) {
            // The last line that fits takes the rest, cut with an ellipsis when it is too long.
            made.lines << metrics.elidedText(text.mid(line.textStart()).simplified(), Qt::ElideRight, room);
            break;
        }
        made.lines << text.mid(line.textStart(), line.textLength()).trimmed();
    }
    layout.endLayout();
    return made;
}

VoucherSheetPainter::Layout VoucherSheetPainter::layOut(const VoucherForm &form, double width) const
{
    namespace d = voucher_print_page_detail;
    Layout layout;
    layout.attachments = QStringLiteral("附单据数：") + QString::number(form.attachmentCount);

    double shares = 0;
    for (double share : d::kHeadShares)
        shares += share;
    // The order of these texts matches the shares and alignments, which are read with the same
    // index.
    const QString headTexts[] = {QStringLiteral("单位：") + form.companyName, QStringLiteral("日期：") + form.date,
                                 QStringLiteral("凭证号：") + form.displayNo()};
    const Qt::Alignment headAligns[] = {Qt::AlignLeft, Qt::AlignHCenter, Qt::AlignRight};
    const QFontMetricsF &regular = _regular9Metrics;
    for (std::size_t i = 0; i < 3; ++i) {
        const double part = width * d::kHeadShares[i] / shares;
        Cell &head = layout.head[i];
        head.font = &_regular9;
        head.align = headAligns[i];
        head.lineHeight = regular.height();
        head.ascent = regular.ascent();
        // One line at most; the company name is the part that may run long.
        head.lines << regular.elidedText(headTexts[i], Qt::ElideRight, part);
    }
    layout.headHeight = regular.height();
    layout.signatureHeight = regular.height();

    const std::array<double, 4> columns = d::columnWidths(width);
    // Adds one table row: every cell is wrapped to its column, and the tallest sets the height. If
    // a line were 12 high, three would need 36 + 2 * 4 = 44, more than the minimum of 28.
    const auto row = [&](const std::array<QString, 4> &texts, const QFont &font, std::array<Qt::Alignment, 4> aligns,
                         double minimum) {
        std::array<Cell, 4> cells;
        double height = minimum;
        for (std::size_t i = 0; i < 4; ++i) {
            cells[i] = cell(texts[i], font, columns[i], aligns[i]);
            height = std::max(height, cells[i].textHeight() + 2 * d::kPadding);
        }
        layout.rows.push_back(std::move(cells));
        layout.rowHeights.push_back(height);
    };
    const Qt::Alignment left = Qt::AlignLeft;
    const Qt::Alignment right = Qt::AlignRight;
    const Qt::Alignment centre = Qt::AlignHCenter;
    row({QStringLiteral("摘要"), QStringLiteral("科目"), QStringLiteral("借方金额"), QStringLiteral("贷方金额")}, _bold9,
        {centre, centre, centre, centre}, d::kHeaderRowHeight);
    // Always five entry rows, blank ones included, so every table has seven rows with the header
    // and the total.
    for (int i = 0; i < VoucherForm::kRows; ++i) {
        if (std::size_t(i) < form.rows.size()) {
            const VoucherPrintRow &line = form.rows[std::size_t(i)];
            row({line.summary, line.subject, d::amountCell(line.debit), d::amountCell(line.credit)}, _regular9,
                {left, left, right, right}, d::kEntryRowHeight);
        } else {
            row({}, _regular9, {left, left, right, right}, d::kEntryRowHeight);
        }
    }
    // The words share the first column's width with their label and may wrap to three lines, so
    // this row can grow too.
    row({QStringLiteral("合计：") + form.amountInWords, QString(), twoDecimalTextOrBlank(form.debitTotal),
         twoDecimalTextOrBlank(form.creditTotal)},
        _bold9, {left, left, right, right}, d::kEntryRowHeight);

    layout.signatures = {QStringLiteral("主管："), QStringLiteral("记账："), QStringLiteral("审核："),
                         QStringLiteral("出纳："), QStringLiteral("制单：") + form.preparer};
    return layout;
}

void VoucherSheetPainter::paintCell(QPainter &painter, const Cell &cell, const QRectF &box) const
{
    if (cell.lines.isEmpty())
        return;
    namespace d = voucher_print_page_detail;
    const QFontMetricsF &metrics = metricsOf(*cell.font);
    painter.setFont(*cell.font);
    // Takes off the same padding that cell() left out when it wrapped the text, so the lines fit
    // the inner box.
    const QRectF inner = box.adjusted(d::kPadding, d::kPadding, -d::kPadding, -d::kPadding);
    // The block of lines is centred vertically as a whole.
    double top = inner.center().y() - cell.textHeight() / 2;
    for (const QString &line : cell.lines) {
        double x = inner.left();
        if (cell.align & (Qt::AlignRight | Qt::AlignHCenter)) {
            const double advance = metrics.horizontalAdvance(line);
            x = cell.align & Qt::AlignRight ? inner.right() - advance : inner.center().x() - advance / 2;
        }
        // drawText takes the baseline, so the ascent is added to the top of the line.
        painter.drawText(QPointF(x, top + cell.ascent), line);
        top += cell.lineHeight;
    }
}

void VoucherSheetPainter::paintForm(QPainter &painter, const Layout &layout, QPointF origin, double width) const
{
    namespace d = voucher_print_page_detail;
    double y = origin.y();
    const double x = origin.x();

    // Title band: the title centred, the attachment count at its right end.
    paintCell(painter, cell(QStringLiteral("记账凭证"), _bold16, width + 2 * d::kPadding, Qt::AlignHCenter),
              QRectF(x - d::kPadding, y - d::kPadding, width + 2 * d::kPadding, d::kTitleBand + 2 * d::kPadding));
    // Built by hand instead of through cell(), so this text is neither wrapped nor cut. It shares
    // the title's box and is set against its right edge.
    Cell attachments;
    attachments.lines << layout.attachments;
    attachments.font = &_regular9;
    attachments.align = Qt::AlignRight;
    attachments.lineHeight = _regular9Metrics.height();
    attachments.ascent = _regular9Metrics.ascent();
    paintCell(painter, attachments,
              QRectF(x - d::kPadding, y - d::kPadding, width + 2 * d::kPadding, d::kTitleBand + 2 * d::kPadding));
    y += d::kTitleBand + 6;

    double shares = 0;
    for (double share : d::kHeadShares)
        shares += share;
    double partX = x;
    for (std::size_t i = 0; i < 3; ++i) {
        const double part = width * d::kHeadShares[i] / shares;
        // The box is enlarged by the padding that paintCell takes off again, so the text gets the
        // full part it was shortened to in layOut.
        paintCell(painter, layout.head[i],
                  QRectF(partX - d::kPadding, y - d::kPadding, part + 2 * d::kPadding, layout.headHeight + 2 * d::kPadding));
        partX += part;
    }
    y += layout.headHeight + 4;

    // The table: the header's fill, the texts, then every rule over them.
    const std::array<double, 4> columns = d::columnWidths(width);
    const double tableTop = y;
    const double tableHeight = layout.tableHeight();
    painter.fillRect(QRectF(x, y, width, layout.rowHeights.front()), d::kHeaderFill);
    // Painting walks the stored heights, and y ends at the bottom of the table.
    for (std::size_t r = 0; r < layout.rows.size(); ++r) {
        double cellX = x;
        for (std::size_t c = 0; c < 4; ++c) {
            paintCell(painter, layout.rows[r][c], QRectF(cellX, y, columns[c], layout.rowHeights[r]));
            cellX += columns[c];
        }
        y += layout.rowHeights[r];
    }
    painter.setPen(QPen(Qt::black, d::kRule));
    painter.setBrush(Qt::NoBrush);
    double ruleY = tableTop;
    // One rule more than there are rows, for the closing edge: seven rows take eight rules. The
    // columns below work the same way, with five rules for four.
    for (std::size_t r = 0; r <= layout.rowHeights.size(); ++r) {
        painter.drawLine(QPointF(x, ruleY), QPointF(x + width, ruleY));
        if (r < layout.rowHeights.size())
            ruleY += layout.rowHeights[r];
    }
    double ruleX = x;
    for (std::size_t c = 0; c <= columns.size(); ++c) {
        painter.drawLine(QPointF(ruleX, tableTop), QPointF(ruleX, tableTop + tableHeight));
        if (c < columns.size())
            ruleX += columns[c];
    }
    y += 8;

    // The signature fields, spread with equal gaps from the left edge to the right.
    const QFontMetricsF &regular = _regular9Metrics;
    double used = 0;
    for (const QString &text : layout.signatures)
        used += regular.horizontalAdvance(text);
    // Five fields leave four gaps: if the texts take 300 of 539, each gap is 239 / 4 = 59.75. The
    // lower bound of 0 keeps long texts from being pushed into each other.
    const double gap = std::max(0.0, (width - used) / double(layout.signatures.size() - 1));
    painter.setFont(_regular9);
    double signatureX = x;
    for (const QString &text : layout.signatures) {
        painter.drawText(QPointF(signatureX, y + regular.ascent()), text);
        signatureX += regular.horizontalAdvance(text) + gap;
    }
}

void VoucherSheetPainter::paintSheet(QPainter &painter, QSizeF paper, const VoucherForm &upper,
                                     const VoucherForm *lower) const
{
    namespace d = voucher_print_page_detail;
    // The same painter goes on to the next sheet, so the pen, brush, font and hints changed here
    // are put back at the end.
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);
    const double width = paper.width() - 2 * d::kMarginX;
    // The height of one form's half. On paper 842 high it is (842 - 40 - 8.8) / 2 = 396.6.
    const double half = (paper.height() - 2 * d::kMarginY - (2 * d::kCutGap + d::kCutHeight)) / 2;
    painter.setPen(Qt::black);

    const auto paintCentred = [&](const VoucherForm &form, double top) {
        const Layout layout = layOut(form, width);
        // A form taller than its half starts at the top of it instead of moving up beyond it. A
        // height of 300 gives (396.6 - 300) / 2 = 48.3.
        const double offset = std::max(0.0, (half - layout.height()) / 2);
        // Needed for the lower form, which would otherwise be written with the grey dashed pen of
        // the cut line.
        painter.setPen(Qt::black);
        paintForm(painter, layout, QPointF(d::kMarginX, top + offset), width);
    };
    paintCentred(upper, d::kMarginY);

    QPen cut(d::kCutColour, 0.7);
    // Other cap styles would lengthen each dash and narrow the gaps.
    cut.setCapStyle(Qt::FlatCap);
    // Dash lengths are given in pen widths: 3 pt on, 3 pt off.
    cut.setDashPattern({3 / 0.7, 3 / 0.7});
    painter.setPen(cut);
    // The middle of the strip: 20 + 396.6 + 4 + 0.4 = 421, exactly half of 842, so both halves are
    // equal after cutting.
    const double cutY = d::kMarginY + half + d::kCutGap + d::kCutHeight / 2;
    painter.drawLine(QPointF(d::kMarginX, cutY), QPointF(paper.width() - d::kMarginX, cutY));

    // The lower half starts at 20 + 396.6 + 8 + 0.8 = 425.4 and ends at 822, the bottom margin.
    // Without a lower form it stays blank, while the cut line is drawn all the same.
    if (lower)
        paintCentred(*lower, d::kMarginY + half + 2 * d::kCutGap + d::kCutHeight);
    painter.restore();
}
