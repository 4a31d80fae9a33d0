/*
 * Turns the bytes of an xlsx package into an XlsxReadSheet that tests can query by cell reference.
 * The needed XML parts are unpacked into memory first, then shared strings and styles are parsed
 * into lists whose positions are the indexes that cells use. The worksheet pass comes last because
 * it resolves those indexes, leaving each stored cell with its own text or number and formatting.
 * A missing required part ends the read with a runtime_error.
 */
#include "support/xlsx_reader.h"

#include <QXmlStreamReader>

#include <zip.h>

#include <memory>
#include <stdexcept>
#include <vector>

namespace {

// One cell format with its font already looked up, so a cell needs a single index to get
// everything.
struct Style {
    QString fontName;
    double fontSize = 0;
    bool bold = false;
    QString horizontal;
    QString vertical;
};

QByteArray readEntry(zip_t *archive, const char *name)
{
    zip_stat_t stat;
    if (zip_stat(archive, name, 0, &stat) != 0)
        throw std::runtime_error(std::string("missing part ") + name);
    std::unique_ptr<zip_file_t, decltype(&zip_fclose)> file(zip_fopen(archive, name, 0), zip_fclose);
    if (!file)
        throw std::runtime_error(std::string("unreadable part ") + name);
    // The buffer can start uninitialized because anything but a full read of the uncompressed size
    // throws, including the -1 that zip_fread returns on error.
    QByteArray data(qsizetype(stat.size), Qt::Uninitialized);
    if (zip_fread(file.get(), data.data(), stat.size) != zip_int64_t(stat.size))
        throw std::runtime_error(std::string("short part ") + name);
    return data;
}

std::map<QString, QByteArray> unzip(const QByteArray &bytes, const std::vector<const char *> &names)
{
    zip_error_t error;
    zip_error_init(&error);
    // The 0 means libzip neither copies nor frees the buffer, so bytes must outlive the archive.
    // The parts returned are copies and do not depend on it.
    zip_source_t *source = zip_source_buffer_create(bytes.constData(), bytes.size(), 0, &error);
    if (!source)
        throw std::runtime_error("no zip source");
    zip_t *archive = zip_open_from_source(source, ZIP_RDONLY, &error);
    if (!archive) {
        // Opening takes over the source only on success; after a failure it still has to be freed
        // here.
        zip_source_free(source);
        throw std::runtime_error("not a zip package");
    }
    // Closes the archive without writing anything, also when readEntry throws.
    std::unique_ptr<zip_t, decltype(&zip_discard)> closer(archive, zip_discard);
    std::map<QString, QByteArray> parts;
    for (const char *name : names)
        parts[QString::fromUtf8(name)] = readEntry(archive, name);
    return parts;
}

// The text of every <si>, joining its runs.
QStringList sharedStrings(const QByteArray &xml)
{
    QStringList strings;
    QXmlStreamReader reader(xml);
    // Collects the text of one si element. An element without text still adds an empty string,
    // which keeps the positions of later strings in step with the indexes in the cells.
    QString current;
    while (!reader.atEnd()) {
        reader.readNext();
        if (reader.isStartElement() && reader.name() == u"si")
            current.clear();
        else if (reader.isStartElement() && reader.name() == u"t")
            current += reader.readElementText();
        else if (reader.isEndElement() && reader.name() == u"si")
            strings << current;
    }
    return strings;
}

std::vector<Style> cellStyles(const QByteArray &xml)
{
    struct Font {
        QString name;
        double size = 0;
        bool bold = false;
    };
    std::vector<Font> fonts;
    std::vector<Style> styles;
    QXmlStreamReader reader(xml);
    // The two flags limit matching to the right section: a style sheet can also hold font elements
    // in differential formats and xf elements in cellStyleXfs, and counting those would shift the
    // indexes.
    bool inFonts = false;
    bool inCellXfs = false;
    while (!reader.atEnd()) {
        reader.readNext();
        const auto name = reader.name();
        if (reader.isEndElement()) {
            if (name == u"fonts")
                inFonts = false;
            if (name == u"cellXfs")
                inCellXfs = false;
            continue;
        }
        if (!reader.isStartElement())
            continue;
        const auto attributes = reader.attributes();
        if (name == u"fonts")
            inFonts = true;
        else if (name == u"cellXfs")
            inCellXfs = true;
        else if (inFonts && name == u"font")
            fonts.emplace_back();
        else if (inFonts && name == u"b")
            fonts.back().bold = true;
        else if (inFonts && name == u"sz")
            fonts.back().size = attributes.value(QLatin1String("val")).toDouble();
        else if (inFonts && name == u"name")
            fonts.back().name = attributes.value(QLatin1String("val")).toString();
        else if (inCellXfs && name == u"xf") {
            // Works in one pass because the fonts section precedes cellXfs. A missing fontId
            // converts to 0, the first font; an index past the end throws out_of_range.
            const Font &font = fonts.at(attributes.value(QLatin1String("fontId")).toUInt());
            styles.push_back({font.name, font.size, font.bold, {}, {}});
        } else if (inCellXfs && name == u"alignment") {
            // The alignment element is nested in its xf, so the style added last is the one it
            // belongs to.
            styles.back().horizontal = attributes.value(QLatin1String("horizontal")).toString();
            styles.back().vertical = attributes.value(QLatin1String("vertical")).toString();
        }
    }
    return styles;
}

// Names come in workbook order and cover all sheets, not just the one whose cells are read.
QStringList sheetNames(const QByteArray &xml)
{
    QStringList names;
    QXmlStreamReader reader(xml);
    while (!reader.atEnd()) {
        reader.readNext();
        if (reader.isStartElement() && reader.name() == u"sheet")
            names << reader.attributes().value(QLatin1String("name")).toString();
    }
    return names;
}

void readSheet(const QByteArray &xml, const QStringList &strings, const std::vector<Style> &styles,
               XlsxReadSheet &sheet)
{
    QXmlStreamReader reader(xml);
    while (!reader.atEnd()) {
        reader.readNext();
        if (!reader.isStartElement())
            continue;
        const auto attributes = reader.attributes();
        if (reader.name() == u"col") {
            // One col element covers an inclusive range of columns: min 2, max 4 and width 12
            // store 12 for columns 2, 3 and 4.
            const int first = attributes.value(QLatin1String("min")).toInt();
            const int last = attributes.value(QLatin1String("max")).toInt();
            for (int column = first; column <= last; ++column)
                sheet.columnWidths[column] = attributes.value(QLatin1String("width")).toDouble();
        } else if (reader.name() == u"row" && attributes.hasAttribute(QLatin1String("ht"))) {
            // Only rows that state a height get an entry.
            sheet.rowHeights[attributes.value(QLatin1String("r")).toInt()] =
                attributes.value(QLatin1String("ht")).toDouble();
        } else if (reader.name() == u"mergeCell") {
            sheet.merges << attributes.value(QLatin1String("ref")).toString();
        } else if (reader.name() == u"c") {
            const QString ref = attributes.value(QLatin1String("r")).toString();
            const QString type = attributes.value(QLatin1String("t")).toString();
            // A cell without an s attribute gets style 0; an index beyond the list throws
            // out_of_range.
            const Style &style = styles.at(attributes.value(QLatin1String("s")).toUInt());
            XlsxReadCell cell{false, {}, 0, style.fontName, style.fontSize, style.bold, style.horizontal,
                              style.vertical};
            bool hasValue = false;
            // Visits the children of this cell and stops at its end tag. Child elements are
            // included in the text because an inline string nests its text deeper. With type s, a
            // value of 3 takes the fourth shared string; with no type, 12.5 is stored as a number.
            while (reader.readNextStartElement()) {
                const QString value = reader.readElementText(QXmlStreamReader::IncludeChildElements);
                hasValue = true;
                if (type == u"s")
                    cell.text = strings.at(value.toInt());
                else if (type == u"inlineStr" || type == u"str")
                    cell.text = value;
                else {
                    cell.isNumber = true;
                    cell.number = value.toDouble();
                }
            }
            // A cell that carries only a style is left out, so cell() reports it as absent.
            if (hasValue)
                sheet.cells[ref] = cell;
        }
    }
}

// Skips the column letters: AB12 has its first digit at position 2, which gives row 12. A
// reference without digits gives 0.
int rowOf(const QString &ref)
{
    qsizetype digits = 0;
    while (digits < ref.size() && !ref[digits].isDigit())
        ++digits;
    return ref.mid(digits).toInt();
}

} // namespace

std::optional<XlsxReadCell> XlsxReadSheet::cell(const QString &ref) const
{
    const auto found = cells.find(ref);
    if (found == cells.end())
        return std::nullopt;
    return found->second;
}

// Empty for a numeric cell as well as an absent one; cell() tells the two apart.
QString XlsxReadSheet::text(const QString &ref) const
{
    const auto found = cells.find(ref);
    return found == cells.end() || found->second.isNumber ? QString() : found->second.text;
}

// Compares row numbers across all cells because references do not sort by row as text: A10 comes
// before A2. Rows without a stored value do not count, and an empty sheet gives 0.
int XlsxReadSheet::lastRow() const
{
    int last = 0;
    for (const auto &[ref, cell] : cells)
        last = std::max(last, rowOf(ref));
    return last;
}

XlsxReadSheet readFirstXlsxSheet(const QByteArray &bytes)
{
    const auto parts = unzip(bytes, {"xl/workbook.xml", "xl/worksheets/sheet1.xml", "xl/styles.xml"});
    QStringList strings;
    try {
        // Unpacked apart from the required parts, so that its absence leaves the string list empty
        // instead of failing the whole read.
        strings = sharedStrings(unzip(bytes, {"xl/sharedStrings.xml"}).at(QStringLiteral("xl/sharedStrings.xml")));
    } catch (const std::runtime_error &) {
        // A workbook without text cells has no shared strings.
    }
    XlsxReadSheet sheet;
    sheet.sheetNames = sheetNames(parts.at(QStringLiteral("xl/workbook.xml")));
    readSheet(parts.at(QStringLiteral("xl/worksheets/sheet1.xml")), strings,
              cellStyles(parts.at(QStringLiteral("xl/styles.xml"))), sheet);
    return sheet;
}
