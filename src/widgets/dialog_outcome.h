#pragma once

#include "util/async_latch.h"

#include <QDialog>
#include <QObject>

#include <memory>
#include <optional>

// What a window-modal dialog ended with, and a latch that opens once it has ended: when it
// finished, or when it went away with its window (then `value` stays empty).
template <class Value> struct DialogOutcome {
    AsyncLatch closed;
    std::optional<Value> value;
};

// Opens the dialog, fills the outcome from read(resultCode) when it finishes and deletes the dialog
// afterwards. Called from plain functions so that no lambda lives in a coroutine's frame.
template <class Value, class Read>
std::shared_ptr<DialogOutcome<Value>> openDialogForOutcome(QDialog *dialog, Read read)
{
    auto outcome = std::make_shared<DialogOutcome<Value>>();
    QObject::connect(dialog, &QDialog::finished, dialog, [outcome, dialog, read](int result) {
        outcome->value = read(result);
        if (!outcome->closed.isOpen())
            outcome->closed.open();
        dialog->deleteLater();
    });
    QObject::connect(dialog, &QObject::destroyed, [outcome] {
        if (!outcome->closed.isOpen())
            outcome->closed.open();
    });
    dialog->open();
    return outcome;
}
