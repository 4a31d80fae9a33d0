/*
 * Asks a yes-or-no question in a ModalSheet and suspends the coroutine until the sheet has closed.
 * The result lives in a shared flag that only the confirming button sets; both buttons then
 * dismiss the sheet. Whatever else closes it leaves the flag untouched, so the caller resumes with
 * a refusal.
 */
#include "widgets/confirm_dialog.h"

#include "widgets/mac_button.h"
#include "widgets/modal_sheet.h"
#include "widgets/plain_label.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QVBoxLayout>

#include <memory>

namespace {

constexpr int kContentWidth = 360;

} // namespace

// The request is taken by value so that it lives in the coroutine's frame. Without a context there
// is nothing to show the question over, and the answer is false at once.
QCoro::Task<bool> showConfirmDialog(QWidget *context, ConfirmRequest request)
{
    if (!context)
        co_return false;
    auto *content = new QWidget;
    content->setObjectName(QStringLiteral("confirmDialog"));
    content->setFixedWidth(kContentWidth);
    auto *column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(12);
    column->addWidget(wrappedLabel(request.title, "dialogTitle", content));
    column->addWidget(wrappedLabel(request.text, "dialogBody", content));

    auto *actions = new QHBoxLayout;
    actions->setContentsMargins(0, 8, 0, 0);
    actions->setSpacing(8);
    actions->addStretch(1);
    auto *cancel = new MacButton(QStringLiteral("取消"), MacButtonStyle::secondary, content);
    auto *confirm = new MacButton(request.confirmLabel, MacButtonStyle::primary, content);
    confirm->setDestructive(request.destructive);
    actions->addWidget(cancel);
    actions->addWidget(confirm);
    column->addLayout(actions);

    // Starts as false, so a destructive action never runs unless it was confirmed.
    auto answer = std::make_shared<bool>(false);
    auto *sheet = new ModalSheet(context, content, true);
    QPointer<ModalSheet> guard(sheet);
    cancel->setOnPressed([guard] {
        if (guard)
            guard->dismiss();
    });
    // The flag is set before the sheet is dismissed, because the code after the wait reads it.
    confirm->setOnPressed([guard, answer] {
        *answer = true;
        if (guard)
            guard->dismiss();
    });
    AsyncLatch closed = sheet->whenClosed();
    co_await closed;
    co_return *answer;
}
