#pragma once

#include <QString>

#include <cerrno>
#include <cstring>

// The cause of a failed file operation as the system gives it (an errno value), in the user's words.
namespace SystemErrorText {

// No room for the write: the disk or the user's quota is full. A size limit (EFBIG) is not: the disk
// has room, so it is told with the system's own reason.
inline bool isDiskFull(int code)
{
    return code == ENOSPC || code == EDQUOT;
}

// The user may not read or write the file or its folder.
inline bool isPermission(int code)
{
    return code == EACCES || code == EPERM;
}

inline const QString diskFullText = QStringLiteral("磁盘空间不足");

inline QString of(int code)
{
    return isDiskFull(code) ? diskFullText : QString::fromLocal8Bit(std::strerror(code));
}

// The cause of a failed file call: the system's (code, errno read right after the call) when a
// call of the system failed, otherwise the file layer's own words for a failure of its own.
inline QString ofFailedCall(int code, const QString &ownWords)
{
    return code != 0 ? of(code) : ownWords;
}

} // namespace SystemErrorText
