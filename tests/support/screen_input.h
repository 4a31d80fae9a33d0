#pragma once

#include "widgets/top_toast.h"

#include <QAbstractButton>
#include <QCoreApplication>
#include <QInputMethodEvent>
#include <QLineEdit>
#include <QTest>

#include <gtest/gtest.h>

// What a user does to any screen: press a button, type into a field, read the top toast.
namespace screen_input {

inline void click(QAbstractButton *button)
{
    ASSERT_TRUE(button);
    ASSERT_TRUE(button->isVisible()) << button->text().toStdString();
    ASSERT_TRUE(button->isEnabled()) << button->text().toStdString();
    QTest::mouseClick(button, Qt::LeftButton);
}

// Replaces the field's text: key presses for what a keyboard types directly, Chinese as an input
// method's commit, as it arrives from the user's keyboard.
inline void typeInto(QLineEdit *edit, const QString &text)
{
    edit->selectAll();
    QTest::keyClick(edit, Qt::Key_Backspace);
    bool ascii = true;
    for (QChar c : text)
        ascii = ascii && c.unicode() < 0x80;
    if (ascii) {
        QTest::keyClicks(edit, text);
        return;
    }
    QInputMethodEvent commit;
    commit.setCommitString(text);
    QCoreApplication::sendEvent(edit, &commit);
}

// The message of the banner on screen, empty when there is none.
inline QString toastText()
{
    TopToastBanner *banner = currentTopToast();
    return banner ? banner->message() : QString();
}

inline bool waitToast(const QString &message)
{
    const bool shown = QTest::qWaitFor([&] { return toastText() == message; }, 5000);
    if (!shown)
        ADD_FAILURE() << "toast " << message.toStdString() << " not shown; shown: " << toastText().toStdString();
    return shown;
}

} // namespace screen_input
