#pragma once

#include "documents/voucher_print_forms.h"

#include <QFont>
#include <QFontMetricsF>
#include <QSizeF>

#include <vector>

class QPainter;

// The two faces of the printed voucher, found once per process. The PDF's text layer maps each
// glyph back to the lowest code point the font's cmap gives it; Noto CJK draws 日 and the Kangxi
// radical ⽇ with one glyph, so its PDFs read back as radicals. WenQuanYi Micro Hei maps its
// ideographs only from the unified block, and its bold is drawn by stroking the regular face.
struct VoucherFonts {
    static constexpr const char *kFamily = "WenQuanYi Micro Hei";

    QFont regular;
    QFont bold;

    // The regular and bold faces of the family through the font database; a look-up that fails
    // throws UserError "未找到可用的中文字体" and is tried again next time. Only the default
    // family's pair is kept.
    static VoucherFonts load(const QString &family = QString::fromLatin1(kFamily));
};

// One A4 sheet of voucher forms: two forms one above the other with a dashed cut line between.
// The same routine paints the PDF and the printer, so both get the same page.
class VoucherSheetPainter {
public:
    explicit VoucherSheetPainter(VoucherFonts fonts);

    // The painter's coordinates are points with (0, 0) at the paper's top left corner; paper is
    // the sheet's size in points. The lower form may be absent; the cut line is drawn anyway.
    void paintSheet(QPainter &painter, QSizeF paper, const VoucherForm &upper, const VoucherForm *lower) const;

    // How many sheets the forms fill, two to a sheet.
    static int sheetCount(std::size_t forms) { return int((forms + 1) / 2); }

private:
    struct Cell;
    struct Layout;

    Layout layOut(const VoucherForm &form, double width) const;
    void paintForm(QPainter &painter, const Layout &layout, QPointF origin, double width) const;
    Cell cell(const QString &text, const QFont &font, double width, Qt::Alignment align) const;
    void paintCell(QPainter &painter, const Cell &cell, const QRectF &box) const;
    const QFontMetricsF &metricsOf(const QFont &font) const;

    QFont _regular9;
    QFont _bold9;
    QFont _bold16;
    QFontMetricsF _regular9Metrics;
    QFontMetricsF _bold9Metrics;
    QFontMetricsF _bold16Metrics;
};
