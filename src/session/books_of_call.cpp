/*
 * Remembers the open books and the chosen company's tax id, and compares both again before an
 * answer is written.
 */
#include "session/books_of_call.h"

#include "session/app_session.h"

BooksOfCall::BooksOfCall(LocalLedger &ledger, const AppSession *session)
    : _ledger(&ledger), _session(session), _books(ledger.openBooks()),
      _taxId(session ? session->currentTaxId() : std::nullopt)
{
}

AttachmentWrite BooksOfCall::beginWrite() const
{
    AttachmentWrite writing = _ledger->beginWriteAfterCall(_books);
    // Throwing here destroys writing, which ends the hold.
    if (_session && _session->currentTaxId() != _taxId)
        throw BooksSwitchedError(companySwitchedText);
    return writing;
}
