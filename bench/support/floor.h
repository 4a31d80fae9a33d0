#pragma once

#include <benchmark/benchmark.h>

#include <QString>
#include <QStringList>

#include <map>
#include <set>
#include <string>
#include <vector>

class SqliteDatabase;

// The floor every books benchmark is held against: the bare SQLite aggregate of debit and credit
// per code over the company's live vouchers of the months, each amount read as the books read it
// (every "," removed, trimmed). Returns the net of all codes.
double floorAggregate(SqliteDatabase &db, const QString &taxId, const QStringList &months);

// Keeps each run's time so that the ratios to "Floor/<size>" of the same run can be printed once
// every benchmark has run. Ratios use CPU time: on a shared, loaded machine wall time mostly
// measures the waiting.
class FloorRatioReporter : public benchmark::ConsoleReporter {
public:
    // With repetitions the median stands for the benchmark; otherwise its one run.
    void ReportRuns(const std::vector<Run> &runs) override;
    // "name/<size>" against "Floor/<size>" for each of the sizes.
    void printRatios(const std::vector<std::string> &sizes) const;

private:
    std::map<std::string, double> _times;
    std::set<std::string> _medians;
};

// The peak resident memory of the process in kB, -1 when unknown.
long peakResidentKb();
// The resident memory now; and a fresh start for the peak, so that it measures one step alone.
long residentKb();
void resetPeakResident();
