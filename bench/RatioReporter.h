/*
 * Extends the console reporter: ReportRuns passes each batch through, then keeps each median
 * aggregate's time by function name, and Finalize, after the usual close, prints one line per
 * Ratio whose two medians were both recorded.
 */
#pragma once

// Prints, after the usual table, each measured median as a ratio of a floor
// measured in the same run.

#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

namespace quillet::bench {

struct Ratio {
    const char* what;
    std::string measured;
    std::string floor;
    double goal = 0; // 0: no goal, the ratio is only reported
};

class RatioReporter : public benchmark::ConsoleReporter {
public:
    explicit RatioReporter(std::vector<Ratio> ratios) : m_ratios(std::move(ratios)) {}

    void ReportRuns(const std::vector<Run>& runs) override
    {
        ConsoleReporter::ReportRuns(runs);
        // Only median aggregates are kept, so benchmarks without repetitions never appear in the
        // ratios.
        for (const Run& run : runs)
            if (run.run_type == Run::RT_Aggregate && run.aggregate_name == "median")
                m_median[run.run_name.function_name] = run.GetAdjustedRealTime();
    }

    void Finalize() override
    {
        ConsoleReporter::Finalize();
        for (const Ratio& r : m_ratios) {
            const auto m = m_median.find(r.measured);
            const auto f = m_median.find(r.floor);
            // A missing benchmark or a zero floor skips its line rather than dividing by zero.
            if (m == m_median.end() || f == m_median.end() || f->second <= 0)
                continue;
            // The microsecond figures assume nanosecond units: 1500 against 1000 prints 1.50x, 1.5
            // us against 1.0 us.
            std::printf("%s: %.2fx its floor (median %.1f us against %.1f us", r.what, m->second / f->second,
                        m->second / 1000.0, f->second / 1000.0);
            if (r.goal > 0)
                std::printf("; goal at most %.2fx", r.goal);
            std::printf(")\n");
        }
    }

private:
    std::vector<Ratio> m_ratios;
    std::map<std::string, double> m_median;
};

} // namespace quillet::bench
