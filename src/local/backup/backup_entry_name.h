#pragma once

#include <QString>

#include <optional>

// Names inside a backup package (ZIP entries and the manifest's file paths) come from outside.
namespace BackupEntryName {

// The name with "/" separators and no empty or "." segments; none when it is empty, absolute,
// names a drive, contains ".." anywhere (even inside a name such as "a..b.pdf") or a control
// character, so that joined to a folder it can only lie inside that folder.
std::optional<QString> normalise(const QString &name);

} // namespace BackupEntryName
