#pragma once

// The console report, then each case against its reference in the same run: the time
// ratio, and the ratio of every counter both report (medians when runs are repeated); and
// the main of a bench that times its cases so. The report opens with the conditions it ran
// under (cores, load, how the program was built) and ends with the load again: a figure
// means little without them.

#include <benchmark/benchmark.h>

#include <cstdio>
#include <fstream>
#include <functional>
#include <map>
#include <ostream>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#ifndef QUILLMAR_BENCH_BUILD
#define QUILLMAR_BENCH_BUILD "unknown"
#endif

namespace benchratio {

// The system's load averages over 1, 5 and 15 minutes, as /proc/loadavg gives them.
inline std::string LoadAverages()
{
    std::ifstream in("/proc/loadavg");
    std::string one, five, fifteen;
    if (!(in >> one >> five >> fifteen))
        return "unknown";
    return one + " " + five + " " + fifteen;
}

class RatioReporter : public benchmark::ConsoleReporter {
public:
    // Pairs of benchmark-name prefixes: a case and its reference; the rest of the names
    // (arguments) must match.
    explicit RatioReporter(std::vector<std::pair<std::string, std::string>> pairs) : m_pairs(std::move(pairs)) {}

    void ReportRuns(const std::vector<Run>& runs) override
    {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& run : runs) {
            if (run.error_occurred || (run.run_type == Run::RT_Aggregate && run.aggregate_name != "median"))
                continue;
            Measure& m = m_measures[run.run_name.str()];
            m.time = run.GetAdjustedRealTime();
            for (const auto& [name, counter] : run.counters)
                m.counters[name] = double(counter);
        }
    }

    void Finalize() override
    {
        ConsoleReporter::Finalize();
        auto& out = GetOutputStream();
        out << "\nLoad average at the end (1, 5, 15 min): " << LoadAverages() << '\n';
        out << "\nAgainst the reference of the same run:\n";
        for (const auto& [name, measure] : m_measures) {
            for (const auto& [kind, referenceKind] : m_pairs) {
                if (name.compare(0, kind.size(), kind) != 0)
                    continue;
                const std::string reference = referenceKind + name.substr(kind.size());
                const auto found = m_measures.find(reference);
                if (found == m_measures.end() || found->second.time <= 0)
                    continue;
                const Measure& ref = found->second;
                char line[512];
                // The reference's own case name: a prefix pair can reach more than one.
                const std::string referenceCase = reference.substr(0, reference.find('/'));
                std::snprintf(line, sizeof line, "%s: %.1f vs %.1f (%s) = %.2f x", name.c_str(), measure.time,
                              ref.time, referenceCase.c_str(), measure.time / ref.time);
                out << line;
                for (const auto& [counter, value] : measure.counters) {
                    const auto other = ref.counters.find(counter);
                    if (other == ref.counters.end())
                        continue;
                    std::snprintf(line, sizeof line, "; %s %.4g vs %.4g", counter.c_str(), value, other->second);
                    out << line;
                }
                out << '\n';
            }
        }
    }

private:
    struct Measure {
        double time = 0;
        std::map<std::string, double> counters;
    };
    std::vector<std::pair<std::string, std::string>> m_pairs;
    std::map<std::string, Measure> m_measures;
};

// For a case timed as a whole (one iteration a run, in wall-clock milliseconds), repeated.
template <int Repetitions>
void WholeRuns(benchmark::internal::Benchmark* b)
{
    b->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1)->Repetitions(Repetitions);
}

// Runs the registered cases and reports each against its reference. Interleaved, the
// repetitions of case and reference alternate, so that a change in the machine's load falls
// on both alike. `conditions` adds what else the figures depend on (a server's settings),
// as lines of "what: how", asked once the arguments are read.
inline int RunAgainstReferences(int argc, char** argv, std::vector<std::pair<std::string, std::string>> pairs,
                                bool interleave = false,
                                const std::function<std::vector<std::pair<std::string, std::string>>()>& conditions = {})
{
    std::vector<char*> args(argv, argv + argc);
    char interleaveFlag[] = "--benchmark_enable_random_interleaving=true";
    if (interleave)
        args.insert(args.begin() + 1, interleaveFlag);
    int count = int(args.size());
    benchmark::Initialize(&count, args.data());
    if (benchmark::ReportUnrecognizedArguments(count, args.data()))
        return 1;
    benchmark::AddCustomContext("Cores", std::to_string(std::thread::hardware_concurrency()));
    benchmark::AddCustomContext("Load average at the start (1, 5, 15 min)", LoadAverages());
    benchmark::AddCustomContext("Program built", QUILLMAR_BENCH_BUILD);
    if (conditions)
        for (const auto& [what, how] : conditions())
            benchmark::AddCustomContext(what, how);
    RatioReporter reporter(std::move(pairs));
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return 0;
}

} // namespace benchratio
