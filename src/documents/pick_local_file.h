#pragma once

#include "util/local_file_dialogs.h"
#include "documents/picked_local_file.h"

#include <QCoroTask>
#include <QList>

#include <optional>

// The chosen folder (none when the user cancelled) and its supported documents, sorted by path.
struct PickedLocalDirectory {
    std::optional<QString> directoryPath;
    QList<PickedLocalFile> files;
};

// Images and documents that can be handed to the server as source documents.
const LocalFileTypeGroup &financialDocumentsGroup();

// True when the base name's extension (a leading dot does not start one) is a supported
// image or document kind, in any case.
bool isSupportedPostingFileName(const QString &nameOrPath);

// These open the dialogs of the registered LocalFileDialogs after yielding once to the event loop,
// and throw UserError with the text to show.
QCoro::Task<std::optional<PickedLocalFile>> pickLocalFile(QString confirmText);
QCoro::Task<QList<PickedLocalFile>> pickLocalFiles(QString confirmText, bool allowMultiple = true);
QCoro::Task<PickedLocalDirectory> pickLocalDirectoryFiles();
