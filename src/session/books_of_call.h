#pragma once

#include "local/local_ledger.h"

#include <QString>

#include <optional>

class AppSession;

// The books a server call began with: the signed-in user's books as the ledger has them open and,
// for work on the company chosen on screen, that company. Taken before the call; after it, the
// writes of its answer begin with beginWrite, so that they land only in those books.
class BooksOfCall {
public:
    // With a session, the company chosen on it counts too.
    explicit BooksOfCall(LocalLedger &ledger, const AppSession *session = nullptr);

    // Kept until the writes are done: a switch, restore or clear asked for meanwhile waits until it
    // goes. Fails with BooksSwitchedError, before anything is written, when the books are held or
    // other books or another company were opened since the call began.
    AttachmentWrite beginWrite() const;

    static inline const QString companySwitchedText =
        QStringLiteral("当前企业在等待服务器期间已切换，结果未写入本地账簿，请切回原企业后重试");

private:
    LocalLedger *_ledger;
    const AppSession *_session;
    LocalLedger::OpenBooks _books;
    std::optional<QString> _taxId;
};
