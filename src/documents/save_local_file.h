#pragma once

#include <QByteArray>
#include <QCoroTask>
#include <QString>
#include <QStringList>

#include <optional>

// Asks for a save location (after yielding once to the event loop) and writes the bytes there,
// appending the first extension when the chosen path lacks it. A failed write leaves any file
// already at that path as it was. Returns the path written, or none when the user cancelled;
// throws UserError when the place cannot be created or written.
QCoro::Task<std::optional<QString>> saveLocalFile(QByteArray bytes, QStringList extensions, QString typeLabel,
                                                  QString suggestedName);
