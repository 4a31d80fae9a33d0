#pragma once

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

// The floor over the year of these books, as the body of the program's "Floor" benchmark.
void runFloor(benchmark::State &state, BenchLedger &ledger);
void runFloor(benchmark::State &state, SqliteDatabase &db, const RealisticBooks &books);

// Runs the benchmarks named on the command line, then prints the ratios to the floor for the
// sizes and the peak memory.
int runBenchmarksAgainstFloor(int argc, char **argv, const std::vector<std::string> &sizes);
