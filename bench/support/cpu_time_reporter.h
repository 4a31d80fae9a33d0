#pragma once

#include <benchmark/benchmark.h>

#include <map>
#include <string>

// The console table, keeping each run's CPU time per iteration by name, so that a benchmark can
// print its ratios after the table.
class CpuTimeReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run> &runs) override
    {
        ConsoleReporter::ReportRuns(runs);
        for (const Run &run : runs)
            if (run.iterations > 0)
                _perIteration[run.benchmark_name()] = run.cpu_accumulated_time / double(run.iterations);
    }

    // 0 when no run of that name was reported.
    double perIteration(const std::string &name) const
    {
        const auto found = _perIteration.find(name);
        return found == _perIteration.end() ? 0.0 : found->second;
    }

private:
    std::map<std::string, double> _perIteration;
};
