#pragma once

#include <QString>

// The outcome of a posting import and of a month or year close. A refusal is such a result with
// created false, never an error.
struct ImportPostingResult {
    bool created = false; // records were created
    qint64 voucherId = 0; // the voucher the outcome refers to (row id), 0 when none
    QString postingId;    // empty for a close
    QString message;      // the finished sentence for the user
    qint64 count = 1;     // the vouchers an import created; 1 for every other outcome

    bool operator==(const ImportPostingResult &) const = default;
};
