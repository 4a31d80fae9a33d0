#include "widgets/modal_sheet.h"

#include "widgets/mac_button.h"

#include <QApplication>
#include <QDialog>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPointer>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include <vector>

namespace {

struct SheetButton {
    const char *label;
    MacButtonStyle style;
    bool destructive = false;
};

// Return and Enter press a dialog's one primary button, and only when it destroys nothing: a key
// pressed out of habit must not delete, and of two primaries neither is the obvious one. Each
// dialog is shown as a plain card and as a dialog hosted in a sheet, the key typed where the
// focus is (a field of the dialog when it has one), as a user would.
TEST(ModalSheetTest, ReturnPressesTheOnePrimaryButtonOnlyWhenItIsSafe)
{
    const struct {
        const char *name;
        std::vector<SheetButton> buttons;
        QString pressed; // the caption Return presses, empty for none
    } dialogs[] = {
        {"one safe primary", {{"取消", MacButtonStyle::secondary}, {"保存", MacButtonStyle::primary}}, QStringLiteral("保存")},
        {"one destructive primary",
         {{"取消", MacButtonStyle::secondary}, {"确认清空", MacButtonStyle::primary, true}},
         QString()},
        {"two primaries", {{"取消", MacButtonStyle::secondary}, {"导出", MacButtonStyle::primary}, {"恢复", MacButtonStyle::primary}},
         QString()},
    };
    QWidget window;
    window.resize(800, 600);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));

    for (const auto &dialog : dialogs) {
        for (const bool hosted : {false, true}) {
            for (const Qt::Key key : {Qt::Key_Return, Qt::Key_Enter}) {
                SCOPED_TRACE(testing::Message() << dialog.name << (hosted ? ", hosted dialog" : ", card")
                                                << (key == Qt::Key_Return ? ", Return" : ", Enter"));
                QStringList pressed;
                QWidget *content = hosted ? new QDialog(&window) : new QWidget;
                auto *column = new QVBoxLayout(content);
                QLineEdit *field = hosted ? new QLineEdit(content) : nullptr;
                if (field)
                    column->addWidget(field);
                auto *row = new QHBoxLayout;
                column->addLayout(row);
                for (const SheetButton &spec : dialog.buttons) {
                    auto *button = new MacButton(QString::fromUtf8(spec.label), spec.style, content);
                    button->setDestructive(spec.destructive);
                    button->setOnPressed([&pressed, button] { pressed << button->text(); });
                    row->addWidget(button);
                }
                if (field)
                    field->setFocus();
                QPointer<ModalSheet> sheet =
                    hosted ? ModalSheet::hostDialog(static_cast<QDialog *>(content)) : new ModalSheet(&window, content, true);
                ASSERT_TRUE(QTest::qWaitFor([&] { return content->isVisible(); }, 2000));
                QWidget *focus = QApplication::focusWidget();
                ASSERT_TRUE(focus && (focus == sheet || sheet->isAncestorOf(focus)));
                if (hosted) {
                    EXPECT_EQ(focus, field);
                }

                QTest::keyClick(focus, key, key == Qt::Key_Enter ? Qt::KeypadModifier : Qt::NoModifier);
                EXPECT_EQ(pressed, dialog.pressed.isEmpty() ? QStringList() : QStringList{dialog.pressed});
                EXPECT_EQ(sheet->defaultButton() ? sheet->defaultButton()->text() : QString(), dialog.pressed);
                // The sheet stays: nothing but the buttons here closes it.
                EXPECT_TRUE(sheet->isVisible());
                sheet->dismiss();
                ASSERT_TRUE(QTest::qWaitFor([&] { return sheet.isNull(); }, 2000));
            }
        }
    }
}

} // namespace
