/*
 * Turns backslashes into "/" first, so that the checks below see one separator style, and tidies
 * with QDir::cleanPath only a name that has passed them.
 */
#include "local/backup/backup_entry_name.h"

#include <QDir>
#include <QRegularExpression>

std::optional<QString> BackupEntryName::normalise(const QString &name)
{
    QString slashed = name;
    slashed.replace(QLatin1Char('\\'), QLatin1Char('/'));
    if (slashed.isEmpty() || slashed.startsWith(QLatin1Char('/')) || slashed.contains(QStringLiteral("..")))
        return std::nullopt;
    static const QRegularExpression drive(QStringLiteral("^[A-Za-z]:"));
    if (drive.match(slashed).hasMatch())
        return std::nullopt;
    for (const QChar c : slashed)
        if (c.unicode() < 0x20 || c.unicode() == 0x7f)
            return std::nullopt;
    // "attachments//./a.pdf" becomes "attachments/a.pdf", and a trailing "/" is dropped; a name
    // that was only "." comes out as "." and is refused.
    const QString cleaned = QDir::cleanPath(slashed);
    if (cleaned.isEmpty() || cleaned == QLatin1String(".") || cleaned.startsWith(QLatin1Char('/')))
        return std::nullopt;
    return cleaned;
}
