#pragma once

#include <QString>
#include <QStringList>

// The plain tests by which statement lines pick subjects: a name contains a word anywhere, a code
// begins with a prefix. Empty words and prefixes match nothing.
inline bool containsAny(const QString &text, const QStringList &words)
{
    for (const QString &word : words)
        if (!word.isEmpty() && text.contains(word))
            return true;
    return false;
}

inline bool startsWithAny(const QString &code, const QStringList &prefixes)
{
    for (const QString &prefix : prefixes)
        if (!prefix.isEmpty() && code.startsWith(prefix))
            return true;
    return false;
}
