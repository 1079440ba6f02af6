// A Google Benchmark reporter that prints as the console one does and keeps each repetition's
// figures, so that a benchmark program can print its medians, their ranges and its verdicts against
// the goals at the end (bench/Support/Figures.h). A benchmark repeated prints only its aggregates
// (each repetition too with FW_BENCH_EVERY_RUN set). Header-only; the user links Google Benchmark
// and runs its own main, through Interleaved() so that the repetitions of all its benchmarks run in
// turn (a shuffled order) instead of each benchmark's back to back, and the load of the moment falls
// on all of them alike.
#pragma once

#include "bench/Support/Figures.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include <unistd.h>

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

    // In colour on a terminal only, so that a log file reads plainly.
    BenchMedians() : benchmark::ConsoleReporter(isatty(STDOUT_FILENO) ? OO_Defaults : OO_Tabular) {}

    bool ReportContext(const Context& context) override
    {
        std::printf("%s\n", BenchSupport::Machine().c_str());
        return benchmark::ConsoleReporter::ReportContext(context);
    }

    void ReportRuns(const std::vector<Run>& runs) override
    {
        std::vector<Run> shown;
        const bool everyRun = std::getenv("FW_BENCH_EVERY_RUN") != nullptr;
        for (const Run& run : runs)
        {
            if (run.run_type == Run::RT_Aggregate || everyRun || run.repetitions <= 1)
                shown.push_back(run);
            if (run.error_occurred || run.run_type != Run::RT_Iteration)
                continue;
            const std::string key = Key(run);
            if (!m_samples.count(key))
                m_order.push_back(key);
            Samples& samples = m_samples[key];
            const double multiplier = benchmark::GetTimeUnitMultiplier(run.time_unit);
            samples.realNs.push_back(run.GetAdjustedRealTime() * 1e9 / multiplier);
            samples.cpuNs.push_back(run.GetAdjustedCPUTime() * 1e9 / multiplier);
            for (const auto& [name, counter] : run.counters)
                samples.counters[name].push_back(double(counter));
        }
        if (!shown.empty())
            benchmark::ConsoleReporter::ReportRuns(shown);
    }

    // By the benchmark's name as registered with its arguments, and "/threads:N" when it ran on
    // more than one thread: "BM_Post/16", "BM_Own/threads:4". The medians of its repetitions; NaN
    // figures when it did not run.
    Figure Get(const std::string& name) const
    {
        Figure figure;
        figure.nsPerIteration = Time(name).median;
        figure.itemsPerSecond = Counter(name, "items_per_second").median;
        return figure;
    }

    // Wall time and CPU time (as the benchmark counts it: the thread's, or the process's with
    // MeasureProcessCPUTime) of one iteration in nanoseconds, and a counter, over the repetitions.
    BenchSupport::Summary Time(const std::string& name) const
    {
        const auto found = m_samples.find(name);
        return found == m_samples.end() ? BenchSupport::Summary()
                                        : BenchSupport::Summarise(found->second.realNs);
    }
    BenchSupport::Summary Cpu(const std::string& name) const
    {
        const auto found = m_samples.find(name);
        return found == m_samples.end() ? BenchSupport::Summary()
                                        : BenchSupport::Summarise(found->second.cpuNs);
    }
    BenchSupport::Summary Counter(const std::string& name, const std::string& counter) const
    {
        const auto found = m_samples.find(name);
        if (found == m_samples.end())
            return BenchSupport::Summary();
        const auto values = found->second.counters.find(counter);
        return values == found->second.counters.end() ? BenchSupport::Summary()
                                                      : BenchSupport::Summarise(values->second);
    }

    // "met" or "NOT MET", or "not run" when a figure is missing: a single value against its goal.
    // Prefer BenchSupport::Verdict on a Summary, which holds back where the session cannot tell.
    static const char* Verdict(double value, double goal, bool atMost)
    {
        if (std::isnan(value))
            return "not run";
        return (atMost ? value <= goal : value >= goal) ? "met" : "NOT MET";
    }

    // Runs the program's benchmarks as its command line asks, their repetitions in turn (and as
    // many as told), reporting here; false when an argument was not understood.
    bool RunAll(int argc, char** argv, int repetitions = 0)
    {
        std::vector<char*> args = Interleaved(argc, argv, repetitions);
        int count = int(args.size()) - 1;
        benchmark::Initialize(&count, args.data());
        if (benchmark::ReportUnrecognizedArguments(count, args.data()))
            return false;
        benchmark::RunSpecifiedBenchmarks(this);
        benchmark::Shutdown();
        return true;
    }

    // The program's arguments with random interleaving of the repetitions turned on ahead of them,
    // and as many repetitions of each benchmark when told (an argument that says otherwise still
    // wins, coming later). Keep the result alive while benchmark::Initialize uses it; its size less
    // one is the count to give it.
    static std::vector<char*> Interleaved(int argc, char** argv, int repetitions = 0)
    {
        static char flag[] = "--benchmark_enable_random_interleaving=true";
        static std::string repeat;
        std::vector<char*> args(argv, argv + argc);
        const auto at = args.begin() + (argc > 0 ? 1 : 0);
        if (repetitions > 0)
        {
            repeat = "--benchmark_repetitions=" + std::to_string(repetitions);
            args.insert(at, repeat.data());
        }
        args.insert(args.begin() + (argc > 0 ? 1 : 0), flag);
        args.push_back(nullptr);
        return args;
    }

    // Every benchmark's median wall and CPU time with their ranges, in the order they first reported.
    void PrintSummaries() const
    {
        std::printf("\n%s at the end; medians of the repetitions (ranges):\n",
                    BenchSupport::Machine().c_str());
        for (const std::string& name : m_order)
        {
            const BenchSupport::Summary wall = Time(name);
            const bool ms = wall.median >= 1e6;
            const double scale = ms ? 1e-6 : 1e-3;
            std::printf(
                "  %-50s %s %s, CPU %s (%zu)\n", name.c_str(),
                BenchSupport::Scaled(wall, scale).Text(ms ? "%.3f" : "%.2f").c_str(), ms ? "ms" : "us",
                BenchSupport::Scaled(Cpu(name), scale).Text(ms ? "%.3f" : "%.2f").c_str(), wall.count);
        }
    }

private:
    struct Samples
    {
        std::vector<double> realNs;
        std::vector<double> cpuNs;
        std::map<std::string, std::vector<double>> counters;
    };

    static std::string Key(const Run& run)
    {
        std::string key = run.run_name.function_name;
        if (!run.run_name.args.empty())
            key += "/" + run.run_name.args;
        if (run.threads > 1)
            key += "/threads:" + std::to_string(run.threads);
        return key;
    }

    std::map<std::string, Samples> m_samples;
    std::vector<std::string> m_order;
};

} // namespace TestSupport
