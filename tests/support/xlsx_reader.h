#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <map>
#include <optional>

// What a spreadsheet program would read of the first sheet of an .xlsx file: the package is
// unzipped and its workbook, sheet, shared-string and style parts are parsed.
struct XlsxReadCell {
    bool isNumber = false;
    QString text;      // the shared or inline string of a text cell
    double number = 0; // the value of a number cell
    QString fontName;
    double fontSize = 0;
    bool bold = false;
    QString horizontal; // "left", "center", "right" or empty
    QString vertical;   // "center" or empty
};

struct XlsxReadSheet {
    QStringList sheetNames;               // every sheet of the workbook, in order
    std::map<QString, XlsxReadCell> cells; // by reference, "A1"
    QStringList merges;                   // "A1:H1"
    std::map<int, double> columnWidths;   // by column number from 1, as stored
    std::map<int, double> rowHeights;     // by row number from 1, only rows given a height

    // The cell at the reference, or none when the sheet has no value there.
    std::optional<XlsxReadCell> cell(const QString &ref) const;
    // The text of a text cell, or empty text.
    QString text(const QString &ref) const;
    // The highest row number that holds a cell with a value.
    int lastRow() const;
};

// Throws std::runtime_error when the bytes are no readable workbook.
XlsxReadSheet readFirstXlsxSheet(const QByteArray &bytes);
