// A delimited text file of 100,000 rows and 20 columns (words, numbers, dates and a quoted
// column holding the delimiter) sniffed and read into the import's table model, beside
// Python's csv module (/usr/bin/python3) sniffing a first window and reading every row of
// the same file. Each side reads the file from disk once; the script times its own work
// (without the interpreter's start) and the case reports that time.

#include "controls/importsettingsholder.h"
#include "import/csvmodel.h"
#include "import/textimport.h"
#include "pythonreference.h"
#include "ratioreporter.h"

#include <QCoreApplication>
#include <QFile>
#include <QRandomGenerator>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <chrono>

namespace {

constexpr int Rows = 100000;
constexpr int Columns = 20;

QTemporaryDir& Folder()
{
    static QTemporaryDir folder;
    return folder;
}

QString TextPath()
{
    static const QString path = [] {
        const QString file = Folder().filePath(QStringLiteral("pupils.csv"));
        QFile out(file);
        out.open(QIODevice::WriteOnly);
        QRandomGenerator random(63);
        QByteArray line;
        for (int c = 0; c < Columns; ++c)
            line += (c ? "," : "") + QByteArray("Column") + QByteArray::number(c);
        out.write(line + '\n');
        for (int r = 0; r < Rows; ++r) {
            line.clear();
            for (int c = 0; c < Columns; ++c) {
                if (c)
                    line += ',';
                switch (c % 5) {
                case 0: line += QByteArray::number(r * Columns + c); break;
                case 1: line += "Name" + QByteArray::number(random.bounded(100000)); break;
                case 2: line += "\"Class " + QByteArray::number(random.bounded(30)) + ", room " + QByteArray::number(random.bounded(9)) + '"'; break;
                case 3: line += QByteArray::number(random.bounded(1, 29)) + '/' + QByteArray::number(random.bounded(1, 13)) + "/2010"; break;
                default: line += QByteArray::number(random.bounded(1000) / 10.0); break;
                }
            }
            out.write(line + '\n');
        }
        return file;
    }();
    return path;
}

void ImportRead(benchmark::State& state)
{
    const QString path = TextPath();
    ImportSettingsHolder settings;
    ImportFile import(settings, {});
    std::int64_t rows = 0;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        const auto model = import.readFile(path, nullptr);
        if (!model || model->columnCount() != Columns) {
            state.SkipWithError("the file was not read");
            return;
        }
        rows += model->rowCount();
        state.SetIterationTime(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    }
    state.counters["Rows"] = benchmark::Counter(double(rows), benchmark::Counter::kIsRate);
}

void PythonCsvRead(benchmark::State& state)
{
    const char* script = R"(
import csv, io, sys, time
start = time.perf_counter()
with open(sys.argv[1], newline='', encoding='utf-8') as f:
    text = f.read()
sample = text[:text.rfind('\n', 0, 16384)]
sniffer = csv.Sniffer()
dialect = sniffer.sniff(sample)
header = sniffer.has_header(sample)
rows = list(csv.reader(io.StringIO(text), dialect))
if header:
    rows = rows[1:]
print(len(rows), sum(len(r) for r in rows), time.perf_counter() - start)
)";
    benchpython::TimeScript(state, script, TextPath());
}

BENCHMARK(ImportRead)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(5);
BENCHMARK(PythonCsvRead)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(5);

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    return benchratio::RunAgainstReferences(argc, argv, {{"ImportRead", "PythonCsvRead"}});
}
