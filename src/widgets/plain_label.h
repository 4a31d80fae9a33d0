#pragma once

class QLabel;
class QString;
class QWidget;

// A label styled by its object name that shows its text as typed, never as rich text.
QLabel *plainLabel(const QString &text, const char *objectName, QWidget *parent = nullptr);

// The same, wrapping its text over several lines.
QLabel *wrappedLabel(const QString &text, const char *objectName, QWidget *parent = nullptr);
