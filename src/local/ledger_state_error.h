#pragma once

#include "util/user_error.h"

// The ledger is not in a state to do what was asked ("LocalLedger 未初始化" and the like).
class LedgerStateError : public UserError {
public:
    using UserError::UserError;
};

inline const QString &ledgerNotOpenMessage()
{
    static const QString message = QStringLiteral("LocalLedger 未初始化");
    return message;
}
