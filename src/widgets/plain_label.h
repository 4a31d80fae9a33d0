#pragma once

#include <optional>

class QLabel;
class QString;
class QWidget;

// A label styled by its object name that shows its text as typed, never as rich text.
QLabel *plainLabel(const QString &text, const char *objectName, QWidget *parent = nullptr);

// The same, wrapping its text over several lines.
QLabel *wrappedLabel(const QString &text, const char *objectName, QWidget *parent = nullptr);

// Shows the text where there is one and hides the label where there is none.
void showTextIfAny(QLabel *label, const std::optional<QString> &text);
