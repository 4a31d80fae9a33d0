#pragma once

#include "util/ordered_json_map.h"

#include <QCoroTask>
#include <QString>
#include <QStringList>

#include <optional>

class QObject;

// What an agent step may ask of the user: the window shows the dialog modally over `context`
// and answers when it closes. A dialog that goes away unanswered (its window closed, the
// context destroyed) answers as if the user cancelled. The engine knows only this interface; the
// window provides the dialogs.
class AgentDialogHost {
public:
    virtual ~AgentDialogHost() = default;

    // The typed answer, trimmed; none when the user cancelled. companyName: the company whose job
    // asks, named in the dialog.
    virtual QCoro::Task<std::optional<QString>> askQuestion(QObject *context, QString companyName,
                                                            QString question) = 0;
    // True only when the user confirmed; false when the user cancelled.
    virtual QCoro::Task<bool> confirm(QObject *context, QString title, QString body, QStringList facts) = 0;
    // The confirmed invoice arguments; none when the user cancelled. `prefill` holds the form's
    // starting values under the keys of the answer.
    virtual QCoro::Task<std::optional<OrderedJsonMap>> invoiceForm(QObject *context, QString sellerName,
                                                                   OrderedJsonMap prefill) = 0;
};
