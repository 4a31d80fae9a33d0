#pragma once

#include "util/async_latch.h"
#include "widgets/modal_sheet.h"

#include <QDialog>
#include <QObject>
#include <QPointer>

#include <memory>
#include <optional>

// What a modal dialog ended with, and a latch that opens once it has ended: when it
// finished, or when it went away with its window (then `value` stays empty).
template <class Value> struct DialogOutcome {
    AsyncLatch closed;
    std::optional<Value> value;
};

// Opens the dialog as a sheet over its parent's window (or as a window of its own when it has no
// parent), fills the outcome from read(resultCode) when it finishes and then closes the sheet,
// which deletes the dialog. Called from plain functions so that no lambda lives in a coroutine's
// frame.
template <class Value, class Read>
std::shared_ptr<DialogOutcome<Value>> openDialogForOutcome(QDialog *dialog, Read read)
{
    auto outcome = std::make_shared<DialogOutcome<Value>>();
    QPointer<ModalSheet> sheet = dialog->parentWidget() ? ModalSheet::hostDialog(dialog) : nullptr;
    QObject::connect(dialog, &QDialog::finished, dialog, [outcome, dialog, sheet, read](int result) {
        outcome->value = read(result);
        if (!outcome->closed.isOpen())
            outcome->closed.open();
        if (sheet)
            sheet->dismiss();
        else
            dialog->deleteLater();
    });
    QObject::connect(dialog, &QObject::destroyed, [outcome] {
        if (!outcome->closed.isOpen())
            outcome->closed.open();
    });
    if (!sheet)
        dialog->open();
    return outcome;
}
