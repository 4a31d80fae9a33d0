#pragma once

#include <QCoroTask>
#include <QString>
#include <QStringList>

#include <optional>

// One file-type group of a file dialog. Dialogs that filter by MIME type or by uniform type
// identifier use those lists; the others filter by extension.
struct LocalFileTypeGroup {
    QString label;
    QStringList extensions; // lower case, without the dot
    QStringList mimeTypes;
    QStringList uniformTypeIdentifiers;
};

// The platform's open, folder and save dialogs. The screens provide the real ones through the
// service registry; tests provide dialogs that answer by themselves.
class LocalFileDialogs {
public:
    virtual ~LocalFileDialogs() = default;

    // The chosen paths in the dialog's order; empty when cancelled. Without a group every file
    // is offered. Throws when the dialog cannot be opened.
    virtual QCoro::Task<QStringList> openFiles(QString confirmText,
                                               std::optional<LocalFileTypeGroup> group,
                                               bool allowMultiple) = 0;

    // The chosen folder; empty when cancelled.
    virtual QCoro::Task<QString> openDirectory(QString confirmText) = 0;

    // The chosen save path, or none when cancelled.
    virtual QCoro::Task<std::optional<QString>> saveFile(QString confirmText, LocalFileTypeGroup group,
                                                         QString suggestedName) = 0;
};
