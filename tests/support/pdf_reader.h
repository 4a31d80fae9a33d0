#pragma once

#include <QByteArray>
#include <QMap>
#include <QProcess>
#include <QString>
#include <QStringList>

// Reads a PDF back with poppler's tools, as a person opening the file would see it.
namespace pdf_reader {

inline QByteArray runTool(const QString &program, const QStringList &arguments)
{
    QProcess process;
    process.start(program, arguments);
    if (!process.waitForFinished(60000) || process.exitCode() != 0)
        return {};
    return process.readAllStandardOutput();
}

// pdfinfo's fields: "Title", "Pages", "Page size" ...
inline QMap<QString, QString> info(const QString &path)
{
    QMap<QString, QString> fields;
    for (const QString &line : QString::fromUtf8(runTool(QStringLiteral("pdfinfo"), {path})).split(u'\n')) {
        const qsizetype colon = line.indexOf(u':');
        if (colon > 0)
            fields.insert(line.left(colon), line.mid(colon + 1).trimmed());
    }
    return fields;
}

// The text of every page in reading order. A font's map may give a radical's code point for an
// ideograph drawn with the same glyph (⽇ for 日, ⻆ for 角, ⻘ for 青); those are folded back.
inline QString text(const QString &path)
{
    const QString read =
        QString::fromUtf8(runTool(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), path, QStringLiteral("-")}));
    QString folded;
    for (const QChar c : read) {
        if (c.unicode() >= 0x2F00 && c.unicode() <= 0x2FDF) // Kangxi radicals: their ideographs
            folded += QString(c).normalized(QString::NormalizationForm_KC);
        else if (c.unicode() == 0x2EC6) // these radicals have no decomposition: ⻆ 角, ⻘ 青
            folded += QChar(0x89D2);
        else if (c.unicode() == 0x2ED8)
            folded += QChar(0x9752);
        else
            folded += c;
    }
    return folded;
}

} // namespace pdf_reader
