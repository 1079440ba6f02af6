// What every benchmark prints with its figures: the median of its repetitions with their range, an
// interval the median lies in with 95% confidence, a verdict that only speaks when that interval
// lies wholly on one side of the goal, and the machine's processors and load. Header-only, for the
// plain benchmark programs and, through tests/Support/BenchMedians.h, the Google Benchmark ones.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

#include <sched.h>
#include <unistd.h>

namespace BenchSupport
{

struct Summary
{
    size_t count = 0;
    double median = NAN;
    double low = NAN;  // the least value
    double high = NAN; // the greatest
    // The median lies between these with at least 95% confidence (order statistics of the sorted
    // values, by the binomial distribution; no assumption on how the values spread). Under six
    // values no such pair exists: the whole range then stands for it.
    double intervalLow = NAN;
    double intervalHigh = NAN;

    bool Empty() const { return count == 0; }
    // "median (low-high)" with the given printf format for each number.
    std::string Text(const char* format = "%.2f") const
    {
        if (Empty())
            return "not run";
        char text[160];
        const std::string pattern = std::string(format) + " (" + format + "-" + format + ")";
        std::snprintf(text, sizeof text, pattern.c_str(), median, low, high);
        return text;
    }
    // "low-high" of the 95% interval.
    std::string IntervalText(const char* format = "%.2f") const
    {
        if (Empty())
            return "none";
        char text[96];
        const std::string pattern = std::string(format) + "-" + format;
        std::snprintf(text, sizeof text, pattern.c_str(), intervalLow, intervalHigh);
        return text;
    }
};

// How many of the lowest (and of the highest) sorted values lie outside the median's 95% interval:
// the interval runs from the k-th to the (n+1-k)-th value for the largest k with
// P(Binomial(n, 1/2) <= k - 1) <= 2.5%, so k - 1 lie outside (none under six values).
inline size_t OutsideTheInterval(size_t n)
{
    size_t k = 0;
    double tail = 0.0;                      // P(X <= k - 1)
    double term = std::pow(0.5, double(n)); // P(X = k)
    while (k < n / 2 && tail + term <= 0.025)
    {
        tail += term;
        term = term * double(n - k) / double(k + 1);
        ++k;
    }
    return k > 0 ? k - 1 : 0;
}

inline Summary Summarise(std::vector<double> values)
{
    Summary s;
    values.erase(std::remove_if(values.begin(), values.end(), [](double v) { return std::isnan(v); }),
                 values.end());
    if (values.empty())
        return s;
    std::sort(values.begin(), values.end());
    const size_t n = values.size();
    s.count = n;
    s.median = n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2.0;
    s.low = values.front();
    s.high = values.back();
    const size_t k = OutsideTheInterval(n);
    s.intervalLow = values[k];
    s.intervalHigh = values[n - 1 - k];
    return s;
}

// The same figures in another unit.
inline Summary Scaled(Summary s, double factor)
{
    for (double* v : {&s.median, &s.low, &s.high, &s.intervalLow, &s.intervalHigh})
        *v *= factor;
    if (factor < 0)
    {
        std::swap(s.low, s.high);
        std::swap(s.intervalLow, s.intervalHigh);
    }
    return s;
}

// The quotient of two summaries taken in the same session: the medians' ratio, and an interval
// from the two intervals' far ends (wider than either, so a verdict from it is a cautious one).
inline Summary Ratio(const Summary& a, const Summary& b)
{
    Summary r;
    if (a.Empty() || b.Empty())
        return r;
    r.count = std::min(a.count, b.count);
    r.median = a.median / b.median;
    r.low = a.low / b.high;
    r.high = a.high / b.low;
    r.intervalLow = a.intervalLow / b.intervalHigh;
    r.intervalHigh = a.intervalHigh / b.intervalLow;
    return r;
}

// "met" or "NOT MET" only when the median's whole 95% interval lies on one side of the goal, so
// that the noise of the session cannot turn it; otherwise it says the session cannot tell.
inline std::string Verdict(const Summary& s, double goal, bool atMost)
{
    if (s.Empty())
        return "not run";
    const bool allMeet = atMost ? s.intervalHigh <= goal : s.intervalLow >= goal;
    const bool noneMeet = atMost ? s.intervalLow > goal : s.intervalHigh < goal;
    if (allMeet)
        return "met";
    if (noneMeet)
        return "NOT MET";
    char text[160];
    std::snprintf(text, sizeof text, "undecided (median %s, but its 95%% interval %.3g-%.3g holds the goal)",
                  (atMost ? s.median <= goal : s.median >= goal) ? "meets it" : "misses it", s.intervalLow,
                  s.intervalHigh);
    return text;
}

// "8 processors (8 usable), load average 3.10 2.80 2.50" now.
inline std::string Machine()
{
    double load[3] = {NAN, NAN, NAN};
    getloadavg(load, 3);
    cpu_set_t set;
    CPU_ZERO(&set);
    const int usable = sched_getaffinity(0, sizeof set, &set) == 0 ? CPU_COUNT(&set) : -1;
    char text[160];
    std::snprintf(text, sizeof text, "%ld processors (%d usable), load average %.2f %.2f %.2f",
                  sysconf(_SC_NPROCESSORS_ONLN), usable, load[0], load[1], load[2]);
    return text;
}

} // namespace BenchSupport
