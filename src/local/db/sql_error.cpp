/*
 * Turns a SQLite result code, its extended form and the system's errno into the Chinese sentence
 * shown to the user. sentence picks the more telling code, lets wordedCode replace it when errno
 * shows a full disk or missing rights, and has userText word the result.
 */
#include "local/db/sql_error.h"

#include "util/system_error_text.h"

#include <sqlite3.h>

QString SqlError::userText(int code, const QString &detail)
{
    QString head;
    // The low byte is the primary code, so extended codes share its sentence: SQLITE_IOERR_READ is
    // 266, and 266 & 0xff is 10, SQLITE_IOERR.
    switch (code & 0xff) {
    case SQLITE_BUSY:
    case SQLITE_LOCKED: head = QStringLiteral("本地账簿正被其他程序占用，请稍后重试"); break;
    case SQLITE_READONLY: head = QStringLiteral("本地账簿文件为只读，无法保存"); break;
    case SQLITE_FULL: head = QStringLiteral("磁盘空间不足，本地账簿无法保存"); break;
    case SQLITE_CORRUPT:
    case SQLITE_NOTADB: head = QStringLiteral("本地账簿文件已损坏"); break;
    case SQLITE_PERM: head = QStringLiteral("无法读写本地账簿文件，请检查文件及所在文件夹的权限"); break;
    case SQLITE_CANTOPEN: head = QStringLiteral("无法打开本地账簿文件"); break;
    case SQLITE_IOERR:
        // An I/O error other than these two, a bare SQLITE_IOERR included, is worded as a failed
        // write.
        head = code == SQLITE_IOERR_READ || code == SQLITE_IOERR_SHORT_READ ? QStringLiteral("本地账簿读取失败")
                                                                            : QStringLiteral("本地账簿写入失败");
        break;
    case SQLITE_CONSTRAINT: head = QStringLiteral("数据与已有记录冲突，未能保存"); break;
    default: head = QStringLiteral("本地账簿操作失败"); break;
    }
    return detail.isEmpty() ? head : head + QStringLiteral("（") + detail + QStringLiteral("）");
}

int SqlError::wordedCode(int code, int systemErrno)
{
    const int primary = code & 0xff;
    if (primary != SQLITE_IOERR && primary != SQLITE_CANTOPEN)
        return code;
    if (SystemErrorText::isDiskFull(systemErrno))
        return SQLITE_FULL;
    if (SystemErrorText::isPermission(systemErrno))
        return SQLITE_PERM;
    return code;
}

QString SqlError::sentence(int code, int extendedCode, int systemErrno, const QString &detail)
{
    // The extended code tells a failed read from a failed write.
    const int worded = wordedCode((extendedCode & 0xff) == code ? extendedCode : code, systemErrno);
    const int primary = worded & 0xff;
    // Once wordedCode has made it a full disk or a permission failure, the sentence already gives
    // the reason, so errno is not added.
    const bool systemReason = systemErrno != 0 && (primary == SQLITE_IOERR || primary == SQLITE_CANTOPEN);
    if (!systemReason)
        return userText(worded, detail);
    const QString head = userText(worded, QString()) + QStringLiteral("（") + SystemErrorText::of(systemErrno) + QStringLiteral("）");
    return detail.isEmpty() ? head : head + QStringLiteral("（") + detail + QStringLiteral("）");
}
