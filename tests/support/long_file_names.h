#pragma once

#include <QString>

// A name of exactly bytes bytes of UTF-8 ending in suffix: Chinese characters of three bytes, as
// long company and report names are, and Latin letters to make up the rest.
inline QString longFileName(qsizetype bytes, const QString &suffix)
{
    const qsizetype room = bytes - suffix.toUtf8().size();
    return QString(room / 3, QChar(0x62a5)) + QString(room % 3, u'a') + suffix; // 报
}
