#pragma once

#include "widgets/mac_button.h"
#include "widgets/modal_sheet.h"
#include "widgets/top_toast.h"

#include <QBoxLayout>
#include <QCoroTask>
#include <QPointer>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

// A form in a sheet over the context's window, ended by its two buttons at the foot or by Escape,
// which does what "取消" does: "取消" answers none, the save button answers what `read` takes from
// the form. Either closes the sheet, except a save that `refuse` has a reason against: that reason
// shows over the form, which stays open with everything typed.
// Call it into a named task and await that: GCC destroys temporaries of a co_await expression twice.
template <typename Answer>
QCoro::Task<std::optional<Answer>> runFormSheet(QWidget *context, QWidget *content, QBoxLayout *column,
                                                QString saveLabel, std::function<Answer()> read,
                                                std::function<std::optional<QString>(const Answer &)> refuse = {})
{
    auto *actions = new QHBoxLayout;
    actions->setContentsMargins(0, 6, 0, 0);
    actions->setSpacing(8);
    actions->addStretch(1);
    auto *cancel = new MacButton(QStringLiteral("取消"), MacButtonStyle::secondary, content);
    auto *save = new MacButton(saveLabel, MacButtonStyle::primary, content);
    actions->addWidget(cancel);
    actions->addWidget(save);
    column->addLayout(actions);

    auto *sheet = new ModalSheet(context, content, false);
    sheet->setClosesOnEscape(true);
    QPointer<ModalSheet> guard(sheet);
    auto outcome = std::make_shared<std::optional<Answer>>();
    cancel->setOnPressed([guard] {
        if (guard)
            guard->dismiss();
    });
    save->setOnPressed([guard, outcome, read, refuse, content] {
        Answer answer = read();
        if (refuse) {
            if (const std::optional<QString> reason = refuse(answer)) {
                showTopToast(content, *reason);
                return;
            }
        }
        *outcome = std::move(answer);
        if (guard)
            guard->dismiss();
    });
    AsyncLatch closed = sheet->whenClosed();
    co_await closed;
    co_return *outcome;
}
