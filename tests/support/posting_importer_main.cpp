// Imports posting tasks into a ledger file without end, printing each posting id once its import
// has returned, until it is killed. The posting crash test kills it in the middle of an import.
#include "local/db/ledger_schema.h"
#include "local/db/sqlite_database.h"
#include "local/posting/posting_import.h"

#include "support/posting_crash_task.h"

#include <cstdio>

int main(int argc, char **argv)
{
    if (argc < 3) {
        std::fprintf(stderr, "usage: %s <ledger file> <posting id prefix>\n", argv[0]);
        return 2;
    }
    const auto db = openLedgerDatabase(QString::fromLocal8Bit(argv[1]));
    const QString prefix = QString::fromLocal8Bit(argv[2]);
    for (int i = 0;; ++i) {
        const QString postingId = prefix + QString::number(i);
        PostingImport::syncPostingTask(*db, postingCrashTask(postingId), std::nullopt, QStringLiteral("2024-03"));
        std::printf("%s\n", postingId.toUtf8().constData());
        std::fflush(stdout);
    }
}
