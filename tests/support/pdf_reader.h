#pragma once

#include <QByteArray>
#include <QFile>
#include <QMap>
#include <QProcess>
#include <QRegularExpression>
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

// Whether the file has been written to its end: a PDF ends with its trailer's %%EOF.
inline bool complete(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) && file.readAll().trimmed().endsWith("%%EOF");
}

// The bytes with the creation time blanked: two builds of the same sheets differ in nothing else.
inline QByteArray timeless(const QByteArray &pdf)
{
    static const QRegularExpression created(QStringLiteral("/CreationDate \\(D:[^)]*\\)"));
    return QString::fromLatin1(pdf).replace(created, QStringLiteral("/CreationDate (D:)")).toLatin1();
}

// The text of every page in reading order, as a reader copies it.
inline QString text(const QString &path)
{
    return QString::fromUtf8(runTool(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), path, QStringLiteral("-")}));
}

} // namespace pdf_reader
