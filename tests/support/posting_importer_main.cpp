// Imports posting tasks into a ledger file until it is killed. Two ways:
//   <ledger file> <posting id prefix>: tasks without end, printing each posting id once its import
//     has returned; the posting crash test kills it in the middle of an import.
//   <ledger file> <posting id> <kind> <commits>: the one task of that kind (posting_crash_task.h),
//     killing itself (SIGKILL) right after the given number of its write transactions committed,
//     or printing "done" when the import committed fewer.
#include "local/db/ledger_schema.h"
#include "local/db/sqlite_database.h"
#include "local/posting/posting_import.h"

#include "support/posting_crash_task.h"

#include <sqlite3.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>

namespace {

int commitsBeforeKill = 0; // 0: never
bool wroteSinceCommit = false;

// After each statement: a statement that wrote, followed by the connection back in autocommit, is
// one committed transaction.
int afterStatement(unsigned, void *, void *statement, void *)
{
    auto *stmt = static_cast<sqlite3_stmt *>(statement);
    if (!sqlite3_stmt_readonly(stmt))
        wroteSinceCommit = true;
    if (wroteSinceCommit && sqlite3_get_autocommit(sqlite3_db_handle(stmt))) {
        wroteSinceCommit = false;
        if (commitsBeforeKill > 0 && --commitsBeforeKill == 0)
            std::raise(SIGKILL);
    }
    return 0;
}

int watchCommits(sqlite3 *db, char **, const sqlite3_api_routines *)
{
    sqlite3_trace_v2(db, SQLITE_TRACE_PROFILE, afterStatement, nullptr);
    return SQLITE_OK;
}

} // namespace

int main(int argc, char **argv)
{
    if (argc != 3 && argc != 5) {
        std::fprintf(stderr, "usage: %s <ledger file> <posting id prefix> | <ledger file> <posting id> <kind> <commits>\n",
                     argv[0]);
        return 2;
    }
    sqlite3_auto_extension(reinterpret_cast<void (*)()>(watchCommits));
    const auto db = openLedgerDatabase(QString::fromLocal8Bit(argv[1]));
    if (argc == 5) {
        commitsBeforeKill = std::atoi(argv[4]);
        const PostingTaskDetail task = postingCrashTaskOfKind(QString::fromLocal8Bit(argv[3]), QString::fromLocal8Bit(argv[2]));
        PostingImport::syncPostingTask(*db, task, std::nullopt, QStringLiteral("2024-03"));
        std::printf("done\n");
        return 0;
    }
    const QString prefix = QString::fromLocal8Bit(argv[2]);
    for (int i = 0;; ++i) {
        const QString postingId = prefix + QString::number(i);
        PostingImport::syncPostingTask(*db, postingCrashTask(postingId), std::nullopt, QStringLiteral("2024-03"));
        std::printf("%s\n", postingId.toUtf8().constData());
        std::fflush(stdout);
    }
}
