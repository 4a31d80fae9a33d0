/*
 * Exports in one coroutine: bytes are built first, then saved, and anything thrown on the way ends
 * in a toast.
 */
#include "widgets/workbook_save.h"

#include "documents/save_local_file.h"
#include "util/error_wording.h"
#include "widgets/top_toast.h"

#include <QPointer>
#include <QWidget>

QCoro::Task<> saveWorkbook(QWidget *screen, std::function<QByteArray()> build, QString fileName)
{
    // The screen can be destroyed while the save is awaited; this pointer then turns null, and
    // both toast paths check it.
    QPointer<QWidget> self(screen);
    try {
        const QByteArray bytes = build();
        const QStringList extensions = {QStringLiteral("xlsx")};
        const QString typeLabel = QStringLiteral("Excel");
        auto saving = saveLocalFile(bytes, extensions, typeLabel, fileName);
        const std::optional<QString> path = co_await saving;
        if (!path || !self)
            co_return;
        showTopToast(self, QStringLiteral("已导出到 ") + *path);
    } catch (...) {
        if (self)
            showTopToast(self, QStringLiteral("导出失败：") + errorDisplayText(std::current_exception()));
    }
}
