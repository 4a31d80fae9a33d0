// The PDF of a month's vouchers, as a bookkeeper prints December of a company with 100,000 vouchers
// a year (about 8,300 vouchers, 4,000 A4 sheets): the month read with its lines, every voucher split
// into forms and painted two to a sheet. Held against the floor of the books' benchmark, run in the
// same program; the ratio and the peak memory are printed last.
#include "local/db/ledger_schema.h"
#include "local/db/sqlite_database.h"
#include "local/vouchers/voucher_reads.h"
#include "support/floor.h"
#include "support/realistic_books.h"
#include "util/period_util.h"
#include "util/voucher_print.h"

#include <QGuiApplication>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <cstdio>
#include <memory>

namespace {

struct PdfBenchBooks {
    QTemporaryDir dir;
    std::unique_ptr<SqliteDatabase> db;
    RealisticBooks books;

    PdfBenchBooks()
    {
        db = openLedgerDatabase(dir.filePath(QStringLiteral("bench.db")));
        books.vouchers = 100000;
        books.writeInto(*db);
    }

    static PdfBenchBooks &shared()
    {
        static PdfBenchBooks made;
        return made;
    }
};

void Floor(benchmark::State &state)
{
    PdfBenchBooks &b = PdfBenchBooks::shared();
    const QStringList months = PeriodUtil::monthsOfYear(b.books.year);
    for (auto _ : state)
        benchmark::DoNotOptimize(floorAggregate(*b.db, b.books.taxId, months));
}

void VoucherPdfDecember(benchmark::State &state)
{
    PdfBenchBooks &b = PdfBenchBooks::shared();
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
    benchmark::Initialize(&argc, argv);
    FloorRatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    reporter.printRatios({"100000"});
    std::printf("peak memory: %.1f MB\n", double(peakResidentKb()) / 1024.0);
    benchmark::Shutdown();
    return 0;
}
