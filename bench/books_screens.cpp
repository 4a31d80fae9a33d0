// The account book screens on the realistic books of 100,000 vouchers for a year
// (ORVANE_BENCH_VOUCHERS sets another size), against the
// floor of the bare SQLite aggregate in the same run: what each screen computes and lays out for
// the year (the ledger's read, the filter, the table's cells and its amount width), and the three
// workbooks built from the rows a screen holds. Ratios and peak memory are printed last.
#include "local/books/detail_ledger.h"
#include "local/books/general_ledger.h"
#include "local/books/subject_balance_table.h"
#include "local/chart/chart_of_accounts.h"
#include "local/db/sqlite_database.h"
#include "support/bench_ledger.h"
#include "ui/books/books_filters.h"
#include "ui/books/books_table_view.h"
#include "ui/books/books_tables.h"
#include "theme/app_theme_preference.h"
#include "widgets/app_theme.h"
#include "util/period_util.h"
#include "documents/report_excel_export.h"

#include <QApplication>

#include <benchmark/benchmark.h>

#include <malloc.h>

namespace {

const QStringList screenYear = PeriodUtil::monthsOfYear(2024);
// The bank deposits with all their accounts: the busiest code of the books.
const QString busiestCode = QStringLiteral("1002");

void Floor(benchmark::State &state)
{
    runFloor(state, benchLedgerOf(int(state.range(0))));
}

// The book size: ORVANE_BENCH_VOUCHERS when set, else the usual 100,000.
int screenVouchers()
{
    return benchVouchers(100000);
}

// The ledger books screen opening a year on the general ledger: subjects, the book, the filter
// (none set) and the table with its amount width.
void LedgerBooksGeneralYear(benchmark::State &state)
{
    BenchLedger &b = benchLedgerOf(int(state.range(0)));
    std::size_t rows = 0;
    for (auto _ : state) {
        const std::vector<LedgerSubject> subjects = ChartOfAccounts::listSubjects(*b.db, b.books.taxId);
        const std::vector<GeneralLedgerRow> book = generalLedgerSheet(*b.db, screenYear, b.books.taxId);
        const std::vector<GeneralLedgerRow> shown = filterGeneralLedgerRows(book, std::nullopt, QString());
        const BooksTable table = layoutGeneralLedger(shown);
        benchmark::DoNotOptimize(subjects.size());
        rows = std::size_t(table.rows->rowCount());
    }
    state.counters["rows"] = double(rows);
}

// The detail ledger of the busiest code for the year, with the growth of the peak memory while the
// screen holds what it shows (the rows and the table over them).
void LedgerBooksDetailYear(benchmark::State &state)
{
    BenchLedger &b = benchLedgerOf(int(state.range(0)));
    std::size_t rows = 0;
    // The memory freed by an earlier run of this benchmark goes back first, so it does not hide the growth.
    malloc_trim(0);
    const double growth = peakGrowthMb([&] {
        for (auto _ : state) {
            const std::vector<LedgerSubject> subjects = ChartOfAccounts::listSubjects(*b.db, b.books.taxId);
            const BooksTable table = layoutDetailLedger(std::make_shared<const DetailLedgerRows>(
                detailLedger(*b.db, busiestCode, screenYear, b.books.taxId)));
            benchmark::DoNotOptimize(subjects.size());
            rows = std::size_t(table.rows->rowCount());
        }
    });
    state.counters["rows"] = double(rows);
    state.counters["peak_growth_MB"] = growth;
}

// The detail ledger of the busiest code for the year read twice, one after the other, as a user
// opening it again does: the growth of the peak memory above the open books after the first read and
// after both (the memory the first gave back should serve the second).
void DetailLedgerYearOpenedTwice(benchmark::State &state)
{
    BenchLedger &b = benchLedgerOf(int(state.range(0)));
    malloc_trim(0);
    double first = 0;
    const double both = peakGrowthMb([&] {
        for (auto _ : state) {
            const long before = residentKb();
            benchmark::DoNotOptimize(detailLedger(*b.db, busiestCode, screenYear, b.books.taxId).size());
            first = double(peakResidentKb() - before) / 1024.0;
            benchmark::DoNotOptimize(detailLedger(*b.db, busiestCode, screenYear, b.books.taxId).size());
        }
    });
    state.counters["first_peak_growth_MB"] = first;
    state.counters["peak_growth_MB"] = both;
}

void SubjectBalanceScreenYear(benchmark::State &state)
{
    BenchLedger &b = benchLedgerOf(int(state.range(0)));
    for (auto _ : state) {
        const std::vector<SubjectBalanceRow> rows = subjectBalanceSheet(*b.db, screenYear, b.books.taxId);
        const BooksTable table = layoutSubjectBalance(filterSubjectBalanceRows(rows, std::nullopt, QString()));
        benchmark::DoNotOptimize(table.rows->rowCount());
    }
}

// Where a screen's time goes: the subjects alone, and the tables laid out from rows already read.
void SubjectsList(benchmark::State &state)
{
    BenchLedger &b = benchLedgerOf(int(state.range(0)));
    for (auto _ : state)
        benchmark::DoNotOptimize(ChartOfAccounts::listSubjects(*b.db, b.books.taxId));
}

void GeneralLedgerLayoutOnly(benchmark::State &state)
{
    BenchLedger &b = benchLedgerOf(int(state.range(0)));
    const std::vector<GeneralLedgerRow> rows = generalLedgerSheet(*b.db, screenYear, b.books.taxId);
    for (auto _ : state)
        benchmark::DoNotOptimize(layoutGeneralLedger(filterGeneralLedgerRows(rows, std::nullopt, QString())).rows->rowCount());
}

// The general ledger at the largest text, where the names measure widest: laid out alone, and laid
// out and filled into the screen's table.
void GeneralLedgerLayoutLargestText(benchmark::State &state)
{
    BenchLedger &b = benchLedgerOf(int(state.range(0)));
    const std::vector<GeneralLedgerRow> rows = generalLedgerSheet(*b.db, screenYear, b.books.taxId);
    AppTheme::light(textScaleFactor(AppFontScale::xLarge)).apply();
    for (auto _ : state)
        benchmark::DoNotOptimize(layoutGeneralLedger(rows).rows->rowCount());
    AppTheme::light().apply();
    state.counters["rows"] = double(rows.size());
}

void GeneralLedgerTableFilledLargestText(benchmark::State &state)
{
    BenchLedger &b = benchLedgerOf(int(state.range(0)));
    const std::vector<GeneralLedgerRow> rows = generalLedgerSheet(*b.db, screenYear, b.books.taxId);
    AppTheme::light(textScaleFactor(AppFontScale::xLarge)).apply();
    BooksTableView table;
    table.resize(1024, 700);
    for (auto _ : state) {
        table.showTable(layoutGeneralLedger(rows));
        benchmark::DoNotOptimize(table.columnWidth(1));
    }
    AppTheme::light().apply();
}

void DetailLedgerLayoutOnly(benchmark::State &state)
{
    BenchLedger &b = benchLedgerOf(int(state.range(0)));
    const auto rows = std::make_shared<const DetailLedgerRows>(
        detailLedger(*b.db, busiestCode, screenYear, b.books.taxId));
    for (auto _ : state)
        benchmark::DoNotOptimize(layoutDetailLedger(rows).rows->rowCount());
}

// The workbooks from the rows the screens hold.
void DetailLedgerWorkbookYear(benchmark::State &state)
{
    BenchLedger &b = benchLedgerOf(int(state.range(0)));
    const DetailLedgerRows rows = detailLedger(*b.db, busiestCode, screenYear, b.books.taxId);
    for (auto _ : state)
        benchmark::DoNotOptimize(buildDetailLedgerExcel(QStringLiteral("某公司"), QStringLiteral("2024-01 至 2024-12"),
                                                        rows, QStringLiteral("1002 银行存款")));
    state.counters["rows"] = double(rows.size());
}

void GeneralLedgerWorkbookYear(benchmark::State &state)
{
    BenchLedger &b = benchLedgerOf(int(state.range(0)));
    const std::vector<GeneralLedgerRow> rows = generalLedgerSheet(*b.db, screenYear, b.books.taxId);
    for (auto _ : state)
        benchmark::DoNotOptimize(buildGeneralLedgerExcel(QStringLiteral("某公司"), QStringLiteral("2024-01 至 2024-12"), rows));
    state.counters["rows"] = double(rows.size());
}

void SubjectBalanceWorkbookYear(benchmark::State &state)
{
    BenchLedger &b = benchLedgerOf(int(state.range(0)));
    const std::vector<SubjectBalanceRow> rows = subjectBalanceSheet(*b.db, screenYear, b.books.taxId);
    for (auto _ : state)
        benchmark::DoNotOptimize(buildSubjectBalanceExcel(QStringLiteral("某公司"), QStringLiteral("2024-01 至 2024-12"), rows));
    state.counters["rows"] = double(rows.size());
}

void screenSizes(benchmark::internal::Benchmark *b)
{
    b->Arg(screenVouchers())->Unit(benchmark::kMillisecond);
}

BENCHMARK(Floor)->Apply(screenSizes);
BENCHMARK(LedgerBooksGeneralYear)->Apply(screenSizes);
BENCHMARK(LedgerBooksDetailYear)->Apply(screenSizes);
BENCHMARK(DetailLedgerYearOpenedTwice)->Apply(screenSizes)->Iterations(1);
BENCHMARK(SubjectBalanceScreenYear)->Apply(screenSizes);
BENCHMARK(SubjectsList)->Apply(screenSizes);
BENCHMARK(GeneralLedgerLayoutOnly)->Apply(screenSizes);
BENCHMARK(DetailLedgerLayoutOnly)->Apply(screenSizes);
BENCHMARK(GeneralLedgerLayoutLargestText)->Apply(screenSizes);
BENCHMARK(GeneralLedgerTableFilledLargestText)->Apply(screenSizes);
BENCHMARK(DetailLedgerWorkbookYear)->Apply(screenSizes);
BENCHMARK(GeneralLedgerWorkbookYear)->Apply(screenSizes);
BENCHMARK(SubjectBalanceWorkbookYear)->Apply(screenSizes);

} // namespace

int main(int argc, char **argv)
{
    // The tables measure their amounts in the program's fonts, which need an application.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    return runBenchmarksAgainstFloor(argc, argv, {std::to_string(screenVouchers())});
}
