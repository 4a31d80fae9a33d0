/*
 * Finds and operates a dialog by what it shows. The sheet is looked up by object name under the
 * window, then its fields and buttons by exact caption, and the input itself goes through
 * screen_input. The look-ups answer nullptr on a miss, which fill and press turn into a fatal test
 * failure.
 */
#pragma once

#include "widgets/mac_button.h"
#include "widgets/mac_text_field.h"

#include "support/screen_input.h"

#include <QTest>
#include <QWidget>

#include <gtest/gtest.h>

// What a user does in a dialog drawn as a sheet over the window: find it, fill its fields by their
// captions and press its buttons by their captions.
namespace sheet_input {

inline QWidget *visibleSheet(QWidget *window, const QString &objectName)
{
    for (QWidget *content : window->findChildren<QWidget *>(objectName)) {
        if (content->isVisible())
            return content;
    }
    return nullptr;
}

inline QWidget *waitSheet(QWidget *window, const QString &objectName)
{
    QWidget *sheet = nullptr;
    // The predicate keeps its last look-up in sheet, so a timeout returns nullptr with a non-fatal
    // failure and the caller runs on.
    if (!QTest::qWaitFor([&] { return (sheet = visibleSheet(window, objectName)) != nullptr; }, 5000))
        ADD_FAILURE() << "no sheet " << objectName.toStdString();
    return sheet;
}

inline MacTextField *field(QWidget *sheet, const QString &label)
{
    for (MacTextField *field : sheet->findChildren<MacTextField *>()) {
        if (field->label() == label)
            return field;
    }
    return nullptr;
}

inline void fill(QWidget *sheet, const QString &label, const QString &text)
{
    MacTextField *found = field(sheet, label);
    ASSERT_TRUE(found) << label.toStdString();
    screen_input::typeInto(found->lineEdit(), text);
}

inline MacButton *button(QWidget *sheet, const QString &text)
{
    for (MacButton *button : sheet->findChildren<MacButton *>()) {
        // Visibility is not looked at here; a hidden match fails later, in screen_input::click.
        if (button->text() == text)
            return button;
    }
    return nullptr;
}

inline void press(QWidget *sheet, const QString &text)
{
    MacButton *found = button(sheet, text);
    ASSERT_TRUE(found) << text.toStdString();
    screen_input::click(found);
}

} // namespace sheet_input
