// Saving a whole file as an export does: a small one (a voucher PDF) and a large one (a big
// workbook), new and over the file saved before. Each save is synced, so the disk sets the pace.
#include "util/whole_file.h"

#include <QFile>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

namespace {

constexpr qsizetype smallFile = 4 * 1024;
constexpr qsizetype largeFile = 32 * 1024 * 1024;

void BM_SaveOverTheFileBefore(benchmark::State &state)
{
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("报表.xlsx"));
    const QByteArray bytes(state.range(0), 'x');
    for (auto _ : state)
        writeWholeFile(path, bytes);
    state.SetBytesProcessed(state.iterations() * bytes.size());
}
BENCHMARK(BM_SaveOverTheFileBefore)->Arg(smallFile)->Arg(largeFile)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_SaveNewFile(benchmark::State &state)
{
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("报表.xlsx"));
    const QByteArray bytes(state.range(0), 'x');
    for (auto _ : state) {
        writeWholeFile(path, bytes);
        state.PauseTiming();
        QFile::remove(path);
        state.ResumeTiming();
    }
    state.SetBytesProcessed(state.iterations() * bytes.size());
}
BENCHMARK(BM_SaveNewFile)->Arg(smallFile)->Arg(largeFile)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

BENCHMARK_MAIN();
