#pragma once

#include <QCoroTask>
#include <QString>

class QWidget;

// A modal confirmation over the context's window: a title, one text, "取消" and the confirming verb.
// True only for the confirming button; "取消", a click beside the card or the window going away
// answer false.
struct ConfirmRequest {
    QString title;
    QString text;
    QString confirmLabel;
    bool destructive = false;
};

QCoro::Task<bool> showConfirmDialog(QWidget *context, ConfirmRequest request);
