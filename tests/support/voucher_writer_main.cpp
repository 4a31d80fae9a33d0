// Saves manual vouchers into a ledger file without end, printing each new id once it is
// committed, until it is killed. The crash test kills it in the middle of a save.
#include "local/db/ledger_schema.h"
#include "local/db/sqlite_database.h"
#include "local/vouchers/voucher_writes.h"

#include <cstdio>

int main(int argc, char **argv)
{
    if (argc < 3) {
        std::fprintf(stderr, "usage: %s <ledger file> <lines per voucher>\n", argv[0]);
        return 2;
    }
    const auto db = openLedgerDatabase(QString::fromLocal8Bit(argv[1]));
    const int lineCount = std::max(2, std::atoi(argv[2]));
    std::vector<LocalVoucherEntry> lines;
    for (int i = 0; i < lineCount - 1; ++i)
        lines.push_back({.classId = QStringLiteral("5602"), .className = QStringLiteral("管理费用"), .classSide = 0,
                         .amount = QStringLiteral("1,000.25")});
    lines.push_back({.classId = QStringLiteral("1002"), .className = QStringLiteral("银行存款"), .classSide = 1,
                     .amount = QString::number(1000.25 * (lineCount - 1), 'f', 2)});
    for (;;) {
        const qint64 id = Vouchers::createManualVoucher(*db, QStringLiteral("2024-03-15"), lines, QStringLiteral("写入"),
                                                        QStringLiteral("2024-03"), QStringLiteral("批量"),
                                                        QStringLiteral("CRASH"));
        std::printf("%lld\n", static_cast<long long>(id));
        std::fflush(stdout);
    }
}
