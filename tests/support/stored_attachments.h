#pragma once

#include "local/attachment_store.h"

#include <QDirIterator>
#include <QStringList>

// Every file in the bound owner's attachments folder, sorted.
inline QStringList storedAttachmentFiles()
{
    QStringList files;
    QDirIterator it(AttachmentStore::rootPathForOwner(), QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext())
        files << it.next();
    files.sort();
    return files;
}
