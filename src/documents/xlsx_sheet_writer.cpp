/*
 * Builds a one-sheet workbook through libxlsxwriter and hands it back as bytes. The constructor
 * opens the workbook on a file in a temporary folder, the write methods fill cells and pass the
 * library's result codes through check, and finish closes the workbook, which is what writes the
 * file, and reads it back. The workbook owns the sheet and the cached formats, so those pointers
 * die with it and no write may follow finish.
 */
#include "documents/xlsx_sheet_writer.h"

#include "util/user_error.h"

#include <QFile>
#include <QTemporaryDir>

#include <xlsxwriter.h>

namespace {

[[noreturn]] void failed()
{
    throw UserError(QStringLiteral("生成 Excel 失败"));
}

uint8_t horizontal(XlsxCellStyle::Align align)
{
    switch (align) {
    case XlsxCellStyle::Align::center: return LXW_ALIGN_CENTER;
    case XlsxCellStyle::Align::right: return LXW_ALIGN_RIGHT;
    case XlsxCellStyle::Align::left: break;
    }
    return LXW_ALIGN_LEFT;
}

} // namespace

// The writer only writes to a file, so the workbook goes to a private temporary folder, which
// also holds the writer's own scratch files, and is read back from there.
XlsxSheetWriter::XlsxSheetWriter(const QString &sheetName)
    : _folder(std::make_unique<QTemporaryDir>())
{
    if (!_folder->isValid())
        failed();
    _path = _folder->filePath(QStringLiteral("book.xlsx"));
    const QByteArray path = QFile::encodeName(_path);
    QByteArray scratch = QFile::encodeName(_folder->path());
    lxw_workbook_options options{};
    options.tmpdir = scratch.data();
    _workbook = workbook_new_opt(path.constData(), &options);
    if (!_workbook)
        failed();
    const QByteArray name = sheetName.toUtf8();
    _sheet = workbook_add_worksheet(_workbook, name.constData());
    if (!_sheet)
        failed();
}

XlsxSheetWriter::~XlsxSheetWriter()
{
    // Closing is the writer's only way to free a workbook; the file goes with the folder.
    if (_workbook)
        workbook_close(_workbook);
}

QString XlsxSheetWriter::sheetNameFrom(const QString &title)
{
    // The limit is 31 characters, counted here in UTF-16 units. When the 31st unit is the first
    // half of a surrogate pair it is dropped too, which leaves 30 units and no broken character.
    QString name = title.left(31);
    if (!name.isEmpty() && name.back().isHighSurrogate())
        name.chop(1);
    return name;
}

void XlsxSheetWriter::check(int error) const
{
    if (error != LXW_NO_ERROR)
        failed();
}

lxw_format *XlsxSheetWriter::format(const XlsxCellStyle &style)
{
    // Cells of equal size, alignment and weight share one format object: a thousand left-aligned,
    // non-bold cells at 9 points add a single format to the workbook.
    auto found = _formats.find(style.key());
    if (found != _formats.end())
        return found->second;
    lxw_format *format = workbook_add_format(_workbook);
    if (!format)
        failed();
    format_set_font_name(format, "Arial");
    format_set_font_size(format, style.fontSize);
    format_set_align(format, horizontal(style.align));
    format_set_align(format, LXW_ALIGN_VERTICAL_CENTER);
    if (style.bold)
        format_set_bold(format);
    _formats.emplace(style.key(), format);
    return format;
}

void XlsxSheetWriter::setColumnWidths(const std::vector<double> &widths)
{
    // The position in the list is the column, so widths[0] sets column A; the unit is Excel's
    // character width, not points.
    for (size_t column = 0; column < widths.size(); ++column)
        check(worksheet_set_column(_sheet, lxw_col_t(column), lxw_col_t(column), widths[column], nullptr));
}

void XlsxSheetWriter::setRowHeight(int row, double height)
{
    check(worksheet_set_row(_sheet, lxw_row_t(row), height, nullptr));
}

void XlsxSheetWriter::writePlainText(int row, int column, const QString &text)
{
    const QByteArray utf8 = text.toUtf8();
    check(worksheet_write_string(_sheet, lxw_row_t(row), lxw_col_t(column), utf8.constData(), nullptr));
}

void XlsxSheetWriter::writeText(int row, int column, const QString &text, const XlsxCellStyle &style)
{
    const QByteArray utf8 = text.toUtf8();
    check(worksheet_write_string(_sheet, lxw_row_t(row), lxw_col_t(column), utf8.constData(), format(style)));
}

void XlsxSheetWriter::writeNumber(int row, int column, double value, const XlsxCellStyle &style)
{
    check(worksheet_write_number(_sheet, lxw_row_t(row), lxw_col_t(column), value, format(style)));
}

void XlsxSheetWriter::mergeText(int row, int firstColumn, int lastColumn, const QString &text,
                                const XlsxCellStyle &style)
{
    // The library refuses to merge a single cell, so lastColumn has to differ from firstColumn or
    // this throws.
    const QByteArray utf8 = text.toUtf8();
    check(worksheet_merge_range(_sheet, lxw_row_t(row), lxw_col_t(firstColumn), lxw_row_t(row),
                                lxw_col_t(lastColumn), utf8.constData(), format(style)));
}

QByteArray XlsxSheetWriter::finish()
{
    // The member is cleared before closing because workbook_close frees the workbook even when it
    // reports an error; the destructor then has nothing left to free twice. A second call finds
    // null and throws.
    lxw_workbook *workbook = std::exchange(_workbook, nullptr);
    if (!workbook || workbook_close(workbook) != LXW_NO_ERROR)
        failed();
    QFile file(_path);
    if (!file.open(QIODevice::ReadOnly))
        failed();
    const QByteArray bytes = file.readAll();
    // readAll gives an empty array on a read error, and a finished workbook has content, so empty
    // counts as failure.
    if (bytes.isEmpty())
        failed();
    return bytes;
}
