#pragma once

#include "util/local_file_dialogs.h"

class QFileDialog;

// The platform's file dialogs through QFileDialog (native where the platform has them),
// modal over the active window.
class QtLocalFileDialogs : public LocalFileDialogs {
public:
    QCoro::Task<QStringList> openFiles(QString confirmText, std::optional<LocalFileTypeGroup> group,
                                       bool allowMultiple) override;
    QCoro::Task<QString> openDirectory(QString confirmText) override;
    QCoro::Task<std::optional<QString>> saveFile(QString confirmText, LocalFileTypeGroup group,
                                                 QString suggestedName) override;

    // The name filter of a group, such as "Excel (*.xlsx)".
    static QString nameFilter(const LocalFileTypeGroup &group);
};
