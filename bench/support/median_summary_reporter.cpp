/*
 * Passes every run on to the console reporter and, for each benchmark function, keeps one value
 * per repetition to print its median afterwards. ReportRuns must see all runs before PrintSummary
 * is called, and RunWithSummary keeps that order. The two subclasses decide which value a run
 * gives (real time or a rate counter) and how its line reads.
 */
#include "bench/support/median_summary_reporter.h"

#include <algorithm>
#include <cstdio>
#include <iostream>

void MedianSummaryReporter::ReportRuns(const std::vector<Run>& runs)
{
    ConsoleReporter::ReportRuns(runs);
    for (const Run& run : runs) {
        // Only iteration runs count; the aggregate rows that repetitions add (mean, median,
        // stddev) would otherwise enter the median.
        if (run.run_type != Run::RT_Iteration) {
            continue;
        }
        double value = 0.0;
        std::string unit;
        if (!Measure(run, &value, &unit)) {
            continue;
        }
        // Runs are grouped by function name, and the unit of the last run seen for a name is the
        // one printed.
        const std::string key = run.run_name.function_name;
        values_[key].push_back(value);
        units_[key] = unit;
        // order_ keeps first-seen order, which the maps lose by sorting their keys.
        if (std::find(order_.begin(), order_.end(), key) == order_.end()) {
            order_.push_back(key);
        }
    }
}

void MedianSummaryReporter::PrintSummary()
{
    // The console table goes through std::cout and PrintLine through printf; flushing first keeps
    // the summary below the table.
    std::cout << std::flush;
    for (const std::string& key : order_) {
        std::vector<double> v = values_[key];
        std::sort(v.begin(), v.end());
        // An even count averages the middle two: 1, 2, 3, 9 gives (2 + 3) / 2 = 2.5; five values
        // take v[2]. A key in order_ always has at least one value.
        const double median = v.size() % 2 ? v[v.size() / 2] : (v[v.size() / 2 - 1] + v[v.size() / 2]) / 2;
        PrintLine(key, median, units_[key]);
    }
}

bool FrameTimeReporter::Measure(const Run& run, double* value, std::string* unit) const
{
    *value = run.GetAdjustedRealTime();
    *unit = benchmark::GetTimeUnitString(run.time_unit);
    return true;
}

void FrameTimeReporter::PrintLine(const std::string& name, double median, const std::string& unit) const
{
    std::printf("%s frame: %.0f %s\n", name.c_str(), median, unit.c_str());
}

bool RateReporter::Measure(const Run& run, double* value, std::string* unit) const
{
    // Mpix/s is tried before Mtri/s; a run with neither is left out of the summary.
    for (const char* name : {"Mpix/s", "Mtri/s"}) {
        const auto found = run.counters.find(name);
        if (found == run.counters.end()) {
            continue;
        }
        *value = found->second.value;
        *unit = name;
        return true;
    }
    return false;
}

void RateReporter::PrintLine(const std::string& name, double median, const std::string& unit) const
{
    std::printf("%s: %.1f %s\n", name.c_str(), median, unit.c_str());
}

int RunWithSummary(int argc, char** argv, MedianSummaryReporter& reporter)
{
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks(&reporter);
    reporter.PrintSummary();
    benchmark::Shutdown();
    return 0;
}
