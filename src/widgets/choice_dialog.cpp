/*
 * Builds a question card, shows it in a ModalSheet and suspends the coroutine until that sheet has
 * closed. A choice button writes its key into a shared answer and then dismisses the sheet; the
 * cancel button only dismisses it. Every way of closing therefore ends at the same wait, and an
 * answer nobody wrote stays empty.
 */
#include "widgets/choice_dialog.h"

#include "widgets/mac_button.h"
#include "widgets/modal_sheet.h"
#include "widgets/plain_label.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QVBoxLayout>

#include <memory>

// The strings and the list are taken by value because the coroutine's frame must own them across
// the suspension. An empty list leaves only the cancel button.
QCoro::Task<std::optional<QString>> showChoiceDialog(QWidget *context, QString title, QString text,
                                                     QList<DialogChoice> choices)
{
    if (!context)
        co_return std::nullopt;
    auto *content = new QWidget;
    content->setObjectName(QStringLiteral("choiceDialog"));
    content->setFixedWidth(400);
    auto *column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(12);
    column->addWidget(wrappedLabel(title, "dialogTitle", content));
    column->addWidget(wrappedLabel(text, "dialogBody", content));

    auto *actions = new QHBoxLayout;
    actions->setContentsMargins(0, 8, 0, 0);
    actions->setSpacing(8);
    actions->addStretch(1);
    auto *cancel = new MacButton(QStringLiteral("取消"), MacButtonStyle::secondary, content);
    actions->addWidget(cancel);
    QList<MacButton *> buttons;
    for (qsizetype i = 0; i < choices.size(); ++i) {
        // The last choice is the one the dialog leads to; the others stand beside it outlined.
        const bool last = i == choices.size() - 1;
        // With two choices, index 0 becomes secondary and index 1 primary.
        buttons << new MacButton(choices[i].label, last ? MacButtonStyle::primary : MacButtonStyle::secondary, content);
        actions->addWidget(buttons.last());
    }
    column->addLayout(actions);

    // The content is complete before the sheet shows it.
    auto answer = std::make_shared<std::optional<QString>>();
    auto *sheet = new ModalSheet(context, content, true);
    // The sheet may be gone when a button fires, so the handlers reach it through a pointer that
    // turns null with it.
    QPointer<ModalSheet> guard(sheet);
    cancel->setOnPressed([guard] {
        if (guard)
            guard->dismiss();
    });
    for (qsizetype i = 0; i < choices.size(); ++i) {
        const QString key = choices[i].key;
        // The answer is shared with the handlers, so it stays valid whichever goes first, the
        // buttons or this frame. It must be written before dismiss(), which leads to the waiting
        // code reading it.
        buttons[i]->setOnPressed([guard, answer, key] {
            *answer = key;
            if (guard)
                guard->dismiss();
        });
    }
    AsyncLatch closed = sheet->whenClosed();
    co_await closed;
    co_return *answer;
}
