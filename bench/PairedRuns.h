#pragma once
// Side-by-side timing for the benchmarks' goals: two kinds of work measured in
// pairs, the order alternating from pair to pair so that neither side always
// runs on a warmer or a busier machine, repeated, and reported as medians.
// The figure set against the goal is the median of the pairs' own ratios.

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <string>
#include <utility>
#include <vector>

namespace bench {

class PairedRuns {
public:
    // What is compared: the figure is ours / reference, or reference / ours when higherIsBetter
    // (a throughput ratio).
    PairedRuns(std::string title, std::string ours, std::string reference)
        : title_(std::move(title)), ours_(std::move(ours)), reference_(std::move(reference)) {}

    // Each work is a callable returning its own duration in seconds.
    template <typename Ours, typename Reference> void Run(int pairs, Ours&& ours, Reference&& reference) {
        for (int i = 0; i < pairs; ++i) {
            double a = 0, b = 0;
            if (i % 2 == 0) {
                a = ours();
                b = reference();
            } else {
                b = reference();
                a = ours();
            }
            Add(a, b);
        }
    }

    void Add(double ours, double reference) {
        oursTimes_.push_back(ours);
        referenceTimes_.push_back(reference);
    }

    double MedianRatio(bool higherIsBetter = false) const {
        std::vector<double> ratios;
        for (size_t i = 0; i < oursTimes_.size(); ++i)
            ratios.push_back(higherIsBetter ? referenceTimes_[i] / oursTimes_[i]
                                            : oursTimes_[i] / referenceTimes_[i]);
        return Median(ratios);
    }

    // Prints both medians, the figure, its goal (at most `goal`, or at least it when higherIsBetter),
    // and whether it was met.
    void Print(const char* figure, double goal, bool higherIsBetter = false) const {
        const double ratio = MedianRatio(higherIsBetter);
        const bool met = higherIsBetter ? ratio >= goal : ratio <= goal;
        std::printf("%s (medians of %zu alternating pairs)\n", title_.c_str(), oursTimes_.size());
        std::printf("  %-52s %9.2f ms\n", ours_.c_str(), 1000 * Median(oursTimes_));
        std::printf("  %-52s %9.2f ms\n", reference_.c_str(), 1000 * Median(referenceTimes_));
        std::printf("  %-52s %9.2fx  (goal %s %.2fx) %s\n", figure, ratio, higherIsBetter ? ">=" : "<=", goal,
                    met ? "met" : "MISSED");
        std::fflush(stdout);
    }

    static double Median(std::vector<double> values) {
        if (values.empty())
            return 0;
        std::sort(values.begin(), values.end());
        const size_t n = values.size();
        return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
    }

    // The wall time of one call.
    template <typename Work> static double Seconds(Work&& work) {
        const auto start = std::chrono::steady_clock::now();
        work();
        return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    }

private:
    std::string title_, ours_, reference_;
    std::vector<double> oursTimes_, referenceTimes_;
};

} // namespace bench
