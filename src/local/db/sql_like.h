#pragma once

#include <QString>

// LIKE patterns that match a text literally: "%", "_" and "\" in it stand for themselves.
// Every pattern made here goes with "LIKE ? ESCAPE '\'".
namespace sql_like {

QString escaped(const QString &text);
// "%text%": the text anywhere.
QString contains(const QString &text);

} // namespace sql_like
