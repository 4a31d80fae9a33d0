#pragma once

#include "util/user_error.h"

// The ledger is not in a state to do what was asked ("LocalLedger 未初始化" and the like).
class LedgerStateError : public UserError {
public:
    using UserError::UserError;
};

// A write that followed a server call found other books open than when the call began (or the
// books held for a switch, restore or clear): nothing was written.
class BooksSwitchedError : public UserError {
public:
    using UserError::UserError;
};

inline const QString &ledgerNotOpenMessage()
{
    static const QString message = QStringLiteral("LocalLedger 未初始化");
    return message;
}
