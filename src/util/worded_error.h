#pragma once

#include <QString>

// An error of a layer above util that words its own failure for the screen (the database by the
// kind of failure). errorDisplayText reads it through this interface, so the wording needs no header
// of the layer that throws it.
class WordedError {
public:
    virtual ~WordedError() = default;

    // The sentence a screen shows after a prefix or on its message line.
    virtual QString displayText() const = 0;
};
