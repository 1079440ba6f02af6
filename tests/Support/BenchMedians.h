// A Google Benchmark reporter that prints as the console one does and keeps each benchmark's median
// (or its single run), so that a benchmark program can print its figures against their goals at
// the end. Header-only; the user links Google Benchmark and runs its own main.
#pragma once

#include <benchmark/benchmark.h>

#include <cmath>
#include <map>
#include <string>
#include <vector>

namespace TestSupport
{

class BenchMedians : public benchmark::ConsoleReporter
{
public:
    struct Figure
    {
        double nsPerIteration = NAN;
        double itemsPerSecond = NAN;
    };

    void ReportRuns(const std::vector<Run>& runs) override
    {
        benchmark::ConsoleReporter::ReportRuns(runs);
        for (const Run& run : runs)
        {
            if (run.error_occurred)
                continue;
            const bool median = run.run_type == Run::RT_Aggregate && run.aggregate_name == "median";
            if (run.run_type != Run::RT_Iteration && !median)
                continue;
            const std::string key = Key(run);
            // A median, once there is one, wins over the single runs it was made from.
            if (!median && m_fromMedian[key])
                continue;
            m_fromMedian[key] = median;
            Figure& figure = m_figures[key];
            figure.nsPerIteration =
                run.GetAdjustedRealTime() * 1e9 / benchmark::GetTimeUnitMultiplier(run.time_unit);
            const auto items = run.counters.find("items_per_second");
            figure.itemsPerSecond = items != run.counters.end() ? double(items->second) : NAN;
        }
    }

    // By the benchmark's name as registered with its arguments, and "/threads:N" when it ran on
    // more than one thread: "BM_Post/16", "BM_Own/threads:4". NaN figures when it did not run.
    Figure Get(const std::string& name) const
    {
        const auto found = m_figures.find(name);
        return found == m_figures.end() ? Figure() : found->second;
    }

    // "met" or "NOT MET", or "not run" when a figure is missing.
    static const char* Verdict(double value, double goal, bool atMost)
    {
        if (std::isnan(value))
            return "not run";
        return (atMost ? value <= goal : value >= goal) ? "met" : "NOT MET";
    }

private:
    static std::string Key(const Run& run)
    {
        std::string key = run.run_name.function_name;
        if (!run.run_name.args.empty())
            key += "/" + run.run_name.args;
        if (run.threads > 1)
            key += "/threads:" + std::to_string(run.threads);
        return key;
    }

    std::map<std::string, Figure> m_figures;
    std::map<std::string, bool> m_fromMedian;
};

} // namespace TestSupport
