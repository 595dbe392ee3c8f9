#pragma once

// A Python script as the reference of a bench: run on the file once per iteration, it prints
// "<rows> <cells> <seconds>" and its own timing of the work is the iteration's time, so that
// starting the interpreter does not count.

#include <QProcess>
#include <QString>
#include <QStringList>

#include <benchmark/benchmark.h>

#include <cstdint>

namespace benchpython {

inline void TimeScript(benchmark::State& state, const char* script, const QString& file)
{
    std::int64_t rows = 0;
    for (auto _ : state) {
        QProcess python;
        python.start(QStringLiteral("/usr/bin/python3"), {QStringLiteral("-c"), QString::fromLatin1(script), file});
        if (!python.waitForFinished(600000) || python.exitCode() != 0) {
            state.SkipWithError("python3 failed");
            return;
        }
        const QStringList answer = QString::fromLatin1(python.readAllStandardOutput()).split(QLatin1Char(' '));
        rows += answer.value(0).toLongLong();
        state.SetIterationTime(answer.value(2).toDouble());
    }
    state.counters["Rows"] = benchmark::Counter(double(rows), benchmark::Counter::kIsRate);
}

} // namespace benchpython
