/*
 * Supplies the baseline that benchmarks are compared with, and the memory readings printed beside
 * them. The baseline is one SQL aggregate over a company's vouchers. The reporter keeps one CPU
 * time per benchmark name while runs are reported, and printRatios then divides those times by the
 * floor's of the same size. Memory figures come from Linux's /proc.
 */
#include "support/floor.h"

#include "local/db/sqlite_database.h"

#include <QFile>

#include <cstdio>

// Amounts are stored as text, so the query strips thousands commas before the cast: '1,234.50'
// counts as 1234.5. Only the first and last month are used, as an inclusive range, so the list
// must be in order and not empty.
double floorAggregate(SqliteDatabase &db, const QString &taxId, const QStringList &months)
{
    SqlStatement statement = db.prepare(QStringLiteral(
        "SELECT e.class_id,"
        " SUM(CASE WHEN e.class_side = 0 THEN CAST(TRIM(REPLACE(e.amount, ',', '')) AS REAL) ELSE 0 END),"
        " SUM(CASE WHEN e.class_side <> 0 THEN CAST(TRIM(REPLACE(e.amount, ',', '')) AS REAL) ELSE 0 END)"
        " FROM local_vouchers v JOIN local_voucher_entries e ON e.voucher_id = v.id"
        " WHERE v.tax_id = ? AND v.voided = 0 AND v.period BETWEEN ? AND ? GROUP BY e.class_id"));
    statement.bind({taxId, months.first(), months.last()});
    double total = 0;
    while (statement.next())
        total += statement.real(1) - statement.real(2);
    return total;
}

namespace {

// The name a run's ratio is printed under: without the "/repeats:N" and "/process_time" that
// repeated runs and runs timed over all threads carry after their size.
std::string floorRatioName(const std::string &runName)
{
    // When a suffix is absent, rfind gives npos and substr keeps the whole name.
    std::string plain = runName.substr(0, runName.rfind("/process_time"));
    return plain.substr(0, plain.rfind("/repeats:"));
}

} // namespace

void FloorRatioReporter::ReportRuns(const std::vector<Run> &runs)
{
    for (const Run &run : runs) {
        // A run that stopped with an error has no time to compare.
        if (run.error_occurred)
            continue;
        const std::string name = floorRatioName(run.run_name.str());
        // Without a median the last repetition's time stands; once a median is stored, single runs
        // no longer replace it. Times are in each benchmark's own unit, so a benchmark and its
        // floor must share one.
        if (run.run_type == Run::RT_Iteration && !_medians.count(name))
            _times[name] = run.GetAdjustedCPUTime();
        if (run.run_type == Run::RT_Aggregate && run.aggregate_name == "median") {
            _medians.insert(name);
            _times[name] = run.GetAdjustedCPUTime();
        }
    }
    ConsoleReporter::ReportRuns(runs);
}

void FloorRatioReporter::printRatios(const std::vector<std::string> &sizes) const
{
    std::printf("\nratio to the floor (same run)\n");
    for (const std::string &size : sizes) {
        const auto floor = _times.find("Floor/" + size);
        if (floor == _times.end())
            continue;
        // The slash keeps size 1000 from matching a name that ends in /21000 or in 21000.
        const std::string suffix = "/" + size;
        for (const auto &[name, time] : _times) {
            if (name.size() > suffix.size() && name.compare(name.size() - suffix.size(), std::string::npos, suffix) == 0
                && name.rfind("Floor", 0) != 0)
                std::printf("  %-40s %6.3f x\n", name.c_str(), time / floor->second);
        }
    }
}

namespace {

long statusFieldKb(const QByteArray &field)
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    // A line such as "VmRSS:   2048 kB" yields 2048; a missing field yields -1.
    for (const QByteArray &line : status.readAll().split('\n'))
        if (line.startsWith(field))
            return line.mid(field.size()).trimmed().split(' ').first().toLong();
    return -1;
}

} // namespace

long peakResidentKb()
{
    return statusFieldKb("VmHWM:");
}

long residentKb()
{
    return statusFieldKb("VmRSS:");
}

void resetPeakResident()
{
    // Writing 5 here makes the kernel lower VmHWM to the current resident size. If the file can't
    // be opened, the earlier peak stays.
    QFile clear(QStringLiteral("/proc/self/clear_refs"));
    if (clear.open(QIODevice::WriteOnly))
        clear.write("5");
}
