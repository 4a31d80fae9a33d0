#pragma once

#include "util/local_file_dialogs.h"
#include "util/service_registry.h"

#include <QList>

#include <stdexcept>

// File dialogs that answer as the test tells them and remember what they were asked. While one
// exists it is the registered LocalFileDialogs.
class FakeLocalFileDialogs : public LocalFileDialogs {
public:
    struct OpenRequest {
        QString confirmText;
        std::optional<LocalFileTypeGroup> group;
        bool allowMultiple;
    };
    struct SaveRequest {
        QString confirmText;
        LocalFileTypeGroup group;
        QString suggestedName;
    };

    // Answers of the open dialog; a dialog asked with a type group throws when refuseTypeGroups
    // is set, and every open dialog throws when refuseToOpen is set.
    QStringList chosenFiles;
    bool refuseTypeGroups = false;
    bool refuseToOpen = false;
    QString chosenDirectory;
    std::optional<QString> chosenSavePath;
    // When set, the save dialog answers with the suggested name inside this folder, as a user who
    // only picks the folder would.
    QString saveFolder;

    QList<OpenRequest> openRequests;
    QStringList directoryRequests;
    QList<SaveRequest> saveRequests;

    FakeLocalFileDialogs() { services().provide<LocalFileDialogs>(this); }
    ~FakeLocalFileDialogs() override { services().remove<LocalFileDialogs>(); }

    QCoro::Task<QStringList> openFiles(QString confirmText, std::optional<LocalFileTypeGroup> group,
                                       bool allowMultiple) override
    {
        openRequests.append({confirmText, group, allowMultiple});
        if (refuseToOpen || (group && refuseTypeGroups))
            throw std::runtime_error("the dialog cannot be opened");
        co_return chosenFiles;
    }

    QCoro::Task<QString> openDirectory(QString confirmText) override
    {
        directoryRequests.append(confirmText);
        co_return chosenDirectory;
    }

    QCoro::Task<std::optional<QString>> saveFile(QString confirmText, LocalFileTypeGroup group,
                                                 QString suggestedName) override
    {
        saveRequests.append({confirmText, group, suggestedName});
        if (!saveFolder.isEmpty())
            co_return saveFolder + u'/' + suggestedName;
        co_return chosenSavePath;
    }
};
