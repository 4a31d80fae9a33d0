// The backup package of realistic books of 100,000 vouchers with 200 MB of stored attachments: its
// export and its restore, the database alone and with the attachments. The database part of each is
// held against the floor (the year's debit and credit per code) taken in the same run on the same
// file; the peak memory after the database-only runs and after the runs with the attachments shows
// that memory stays flat however large the attachments are.
#include "local/attachment_store.h"
#include "local/backup/local_data_backup.h"
#include "local/db/ledger_schema.h"
#include "local/db/sqlite_database.h"
#include "local/local_ledger.h"
#include "support/floor.h"
#include "support/realistic_books.h"
#include "util/local_file_dialogs.h"
#include "util/period_util.h"
#include "util/service_registry.h"

#include <QCoreApplication>
#include <QCoroTask>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <cstdio>
#include <memory>

namespace {

constexpr int backupBenchVouchers = 100000;
constexpr int booksOwner = 1;
// An owner without any attachments folder: the export and restore of the database alone.
constexpr int bareOwner = 2;
constexpr int attachmentFiles = 200;
constexpr qint64 attachmentFileBytes = qint64(1) << 20;

// Answers the save dialog with a fixed path.
class BenchSaveDialog : public LocalFileDialogs {
public:
    QString path;
    QCoro::Task<QStringList> openFiles(QString, std::optional<LocalFileTypeGroup>, bool) override { co_return {}; }
    QCoro::Task<QString> openDirectory(QString) override { co_return {}; }
    QCoro::Task<std::optional<QString>> saveFile(QString, LocalFileTypeGroup, QString) override { co_return path; }
};

struct BackupBenchBooks {
    QTemporaryDir out;
    std::unique_ptr<LocalLedger> ledger;
    std::unique_ptr<SqliteDatabase> db;
    RealisticBooks books;
    BenchSaveDialog dialog;

    static std::unique_ptr<BackupBenchBooks> &made()
    {
        static std::unique_ptr<BackupBenchBooks> books;
        return books;
    }

    static BackupBenchBooks &shared()
    {
        if (!made()) {
            made() = std::make_unique<BackupBenchBooks>();
            made()->build();
        }
        return *made();
    }

    void build()
    {
        services().provide<LocalFileDialogs>(&dialog);
        books.vouchers = backupBenchVouchers;
        ledger = std::make_unique<LocalLedger>(QStandardPaths::writableLocation(QStandardPaths::AppDataLocation));
        QCoro::waitFor(ledger->bindOwner(booksOwner));
        auto writing = ledger->withDb([books = books](SqliteDatabase &db) { return books.writeInto(db); });
        QCoro::waitFor(std::move(writing));
        QCoro::waitFor(ledger->checkpointWal());
        db = openLedgerDatabase(ledger->databaseFilePath());

        // Incompressible files, as scanned receipts and PDFs are, in a folder per month.
        AttachmentStore::setCurrentOwnerUid(booksOwner);
        QByteArray bytes(attachmentFileBytes, Qt::Uninitialized);
        for (int i = 0; i < attachmentFiles; ++i) {
            QRandomGenerator(quint32(i)).fillRange(reinterpret_cast<quint32 *>(bytes.data()), bytes.size() / 4);
            const QString path = QDir(AttachmentStore::rootPathForOwner())
                                     .filePath(QStringLiteral("%1/bank_receipts_2024-%2/r%3.pdf")
                                                   .arg(books.taxId)
                                                   .arg(i % 12 + 1, 2, 10, QLatin1Char('0'))
                                                   .arg(i));
            QDir().mkpath(QFileInfo(path).absolutePath());
            QFile file(path);
            if (file.open(QIODevice::WriteOnly))
                file.write(bytes);
        }
    }

    QString packagePath(bool withAttachments) const
    {
        return out.filePath(withAttachments ? QStringLiteral("with_attachments.obak") : QStringLiteral("database.obak"));
    }
};

void Floor(benchmark::State &state)
{
    BackupBenchBooks &b = BackupBenchBooks::shared();
    const QStringList months = PeriodUtil::monthsOfYear(b.books.year);
    for (auto _ : state)
        benchmark::DoNotOptimize(floorAggregate(*b.db, b.books.taxId, months));
}

void exportPackage(benchmark::State &state, bool withAttachments)
{
    BackupBenchBooks &b = BackupBenchBooks::shared();
    AttachmentStore::setCurrentOwnerUid(withAttachments ? booksOwner : bareOwner);
    b.dialog.path = b.packagePath(withAttachments);
    qint64 packageBytes = 0;
    for (auto _ : state) {
        LocalDataBackup backup(*b.ledger);
        const std::optional<QString> written = QCoro::waitFor(backup.exportBackup(std::nullopt, std::nullopt));
        packageBytes = written ? QFileInfo(*written).size() : 0;
    }
    state.counters["packageMB"] = double(packageBytes) / double(1 << 20);
    state.counters["booksMB"] = double(QFileInfo(b.ledger->databaseFilePath()).size()) / double(1 << 20);
    state.counters["peakMB"] = double(peakResidentKb()) / 1024.0;
    AttachmentStore::setCurrentOwnerUid(booksOwner);
}

void restorePackage(benchmark::State &state, bool withAttachments)
{
    BackupBenchBooks &b = BackupBenchBooks::shared();
    AttachmentStore::setCurrentOwnerUid(withAttachments ? booksOwner : bareOwner);
    const QString package = b.packagePath(withAttachments);
    const long openBooksKb = residentKb();
    resetPeakResident();
    for (auto _ : state) {
        LocalDataBackup backup(*b.ledger);
        benchmark::DoNotOptimize(QCoro::waitFor(backup.restoreBackup(package)));
    }
    // What the restores needed above the open books, apart from the books' making.
    state.counters["restorePeakMB"] = double(peakResidentKb() - openBooksKb) / 1024.0;
    state.counters["peakMB"] = double(peakResidentKb()) / 1024.0;
    AttachmentStore::setCurrentOwnerUid(booksOwner);
}

void ExportDatabase(benchmark::State &state) { exportPackage(state, false); }
void ExportWithAttachments(benchmark::State &state) { exportPackage(state, true); }
void RestoreDatabase(benchmark::State &state) { restorePackage(state, false); }
void RestoreWithAttachments(benchmark::State &state) { restorePackage(state, true); }

void size(benchmark::internal::Benchmark *b)
{
    b->Arg(backupBenchVouchers)->Unit(benchmark::kMillisecond);
}

// The work runs on the ledger's worker and the backup's file thread: CPU time of the whole process.
void processSize(benchmark::internal::Benchmark *b)
{
    size(b);
    b->MeasureProcessCPUTime();
}

// The database-only runs come first, so that the peak memory they leave can be compared.
BENCHMARK(Floor)->Apply(size);
BENCHMARK(ExportDatabase)->Apply(processSize);
BENCHMARK(RestoreDatabase)->Apply(processSize);
BENCHMARK(ExportWithAttachments)->Apply(processSize);
BENCHMARK(RestoreWithAttachments)->Apply(processSize);

} // namespace

int main(int argc, char **argv)
{
    // Books, attachments and packages live in a folder of their own, removed at the end.
    QTemporaryDir home;
    qputenv("XDG_DATA_HOME", home.path().toUtf8());
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    FloorRatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    reporter.printRatios({std::to_string(backupBenchVouchers)});
    std::printf("peak memory: %.1f MB\n", double(peakResidentKb()) / 1024.0);
    // The books close, and give up their lock, while their folder still exists.
    BackupBenchBooks::made().reset();
    services().remove<LocalFileDialogs>();
    benchmark::Shutdown();
    return 0;
}
