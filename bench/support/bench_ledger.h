#pragma once

#include "support/floor.h"
#include "support/realistic_books.h"

#include <benchmark/benchmark.h>

#include <QTemporaryDir>

#include <memory>
#include <string>
#include <vector>

class SqliteDatabase;

// A ledger file in a temporary folder holding one set of realistic books, written once and shared
// by the benchmarks of one program.
struct BenchLedger {
    QTemporaryDir dir;
    std::unique_ptr<SqliteDatabase> db;
    RealisticBooks books;

    explicit BenchLedger(RealisticBooks written);
    ~BenchLedger();
};

// The default realistic books of this many vouchers, written on first use and kept for the run.
BenchLedger &benchLedgerOf(int vouchers);

// The book size of a benchmark program: ORVANE_BENCH_VOUCHERS when set (a million is run by hand
// that way), else the usual size CI runs.
int benchVouchers(int usual);

// Where the written books are kept across runs: ORVANE_BENCH_BOOKS_DIR when set (books of a
// million vouchers take minutes to write), else a temporary folder of this run. A kept file is
// named after every setting of the books, so other books never reuse it.
QString benchBooksFile(const QTemporaryDir &runDir, const RealisticBooks &books);

// How far the process's resident memory rises in MB while fn runs, above what it held before
// (the peak is reset first, so that writing the books earlier does not hide it).
template <class F> double peakGrowthMb(F &&fn);

// The floor over the year of these books, as the body of the program's "Floor" benchmark.
void runFloor(benchmark::State &state, BenchLedger &ledger);
void runFloor(benchmark::State &state, SqliteDatabase &db, const RealisticBooks &books);

// Runs the benchmarks named on the command line, then prints the ratios to the floor for the
// sizes and the peak memory.
int runBenchmarksAgainstFloor(int argc, char **argv, const std::vector<std::string> &sizes);

template <class F> double peakGrowthMb(F &&fn)
{
    resetPeakResident();
    const long before = residentKb();
    fn();
    return double(peakResidentKb() - before) / 1024.0;
}
