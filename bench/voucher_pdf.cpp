// The PDF of a month's vouchers, as a bookkeeper prints December of a company with 100,000 vouchers
// a year (about 8,300 vouchers, 4,000 A4 sheets): the month read with its lines, every voucher split
// into forms and painted two to a sheet. Held against the floor of the books' benchmark, run in the
// same program; the ratio and the peak memory are printed last.
#include "local/db/sqlite_database.h"
#include "local/vouchers/voucher_reads.h"
#include "support/bench_ledger.h"
#include "documents/voucher_print.h"

#include <QGuiApplication>

namespace {

void Floor(benchmark::State &state)
{
    runFloor(state, benchLedgerOf(100000));
}

void VoucherPdfDecember(benchmark::State &state)
{
    BenchLedger &b = benchLedgerOf(100000);
    const QStringList december{QStringLiteral("2024-12")};
    std::size_t vouchers = 0;
    qsizetype bytes = 0;
    for (auto _ : state) {
        std::vector<LocalVoucher> month = Vouchers::listVouchers(*b.db, b.books.taxId, QString(), std::nullopt, december);
        vouchers = month.size();
        auto building = buildVoucherPdfBytes(std::move(month), QStringLiteral("杭州青禾贸易有限公司"), QStringLiteral("李会计"));
        bytes = QCoro::waitFor(building).size();
    }
    state.counters["vouchers"] = double(vouchers);
    state.counters["pdf_MB"] = double(bytes) / (1024.0 * 1024.0);
}

BENCHMARK(Floor)->Arg(100000)->Unit(benchmark::kMillisecond);
BENCHMARK(VoucherPdfDecember)->Arg(100000)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    // Fonts need a GUI application; no screen is needed.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    return runBenchmarksAgainstFloor(argc, argv, {"100000"});
}
