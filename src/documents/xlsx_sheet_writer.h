#pragma once

#include <QByteArray>
#include <QString>

#include <map>
#include <memory>
#include <tuple>
#include <vector>

struct lxw_workbook;
struct lxw_worksheet;
struct lxw_format;
class QTemporaryDir;

// The look of one cell: always Arial and vertically centred, with this size, alignment and weight.
struct XlsxCellStyle {
    enum class Align { left, center, right };

    double fontSize = 9;
    Align align = Align::left;
    bool bold = false;

    auto key() const { return std::tuple(fontSize, align, bold); }
};

// A workbook with exactly one sheet, written cell by cell and encoded once. Rows and columns
// count from 0. Any failure of the writer ends as UserError "生成 Excel 失败".
class XlsxSheetWriter {
public:
    explicit XlsxSheetWriter(const QString &sheetName);
    ~XlsxSheetWriter();
    XlsxSheetWriter(const XlsxSheetWriter &) = delete;
    XlsxSheetWriter &operator=(const XlsxSheetWriter &) = delete;

    // Excel refuses longer sheet names.
    static QString sheetNameFrom(const QString &title);

    void setColumnWidths(const std::vector<double> &widths);
    // In points.
    void setRowHeight(int row, double height);
    void writeText(int row, int column, const QString &text, const XlsxCellStyle &style);
    // A text cell without any style of its own, for the plain sheets.
    void writePlainText(int row, int column, const QString &text);
    void writeNumber(int row, int column, double value, const XlsxCellStyle &style);
    void mergeText(int row, int firstColumn, int lastColumn, const QString &text, const XlsxCellStyle &style);

    // The encoded workbook; the writer cannot be used afterwards.
    QByteArray finish();

private:
    lxw_format *format(const XlsxCellStyle &style);
    void check(int error) const;

    std::unique_ptr<QTemporaryDir> _folder;
    QString _path;
    lxw_workbook *_workbook = nullptr;
    lxw_worksheet *_sheet = nullptr;
    std::map<decltype(XlsxCellStyle().key()), lxw_format *> _formats;
};
