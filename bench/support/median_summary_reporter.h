// Console output as usual, then one line per benchmark with the median of its repetitions, in
// the order the benchmarks ran: the lines the benchmark script collects.
#pragma once

#include <benchmark/benchmark.h>

#include <map>
#include <string>
#include <vector>

class MedianSummaryReporter : public benchmark::ConsoleReporter {
public:
    // Plain text: the summary lines must read exactly as printed, with no colour codes.
    MedianSummaryReporter() : ConsoleReporter(OO_Tabular) {}

    void ReportRuns(const std::vector<Run>& runs) override;
    void PrintSummary();

protected:
    // One repetition's value and its unit; false when the run adds nothing to the summary.
    virtual bool Measure(const Run& run, double* value, std::string* unit) const = 0;
    virtual void PrintLine(const std::string& name, double median, const std::string& unit) const = 0;

private:
    std::map<std::string, std::vector<double>> values_;
    std::map<std::string, std::string> units_;
    std::vector<std::string> order_;
};

// "NAME frame: N us" from the real time per iteration, in the benchmark's own unit.
class FrameTimeReporter : public MedianSummaryReporter {
protected:
    bool Measure(const Run& run, double* value, std::string* unit) const override;
    void PrintLine(const std::string& name, double median, const std::string& unit) const override;
};

// "NAME: N.N UNIT" from the run's "Mpix/s" or "Mtri/s" counter.
class RateReporter : public MedianSummaryReporter {
protected:
    bool Measure(const Run& run, double* value, std::string* unit) const override;
    void PrintLine(const std::string& name, double median, const std::string& unit) const override;
};

// Initialises Google Benchmark from the command line, runs the chosen benchmarks through the
// reporter and prints its summary; the value for main to return.
int RunWithSummary(int argc, char** argv, MedianSummaryReporter& reporter);
