// Thumbnails of 200 24-megapixel JPEG files on disk through the SQL store's own reading
// path for a linked image's draft (ReadPictureFileForBudget: Qt's reader asked for the
// budget's size, which decodes a JPEG at its DCT scale), on every core, beside
// `xargs -P<cores> djpeg -scale 1/8` on the same files in the same run.
//
// The files are distinct pictures, made once into "quillmar-bench-thumbnails" in the
// temporary folder and kept there for later runs. Repetitions of the cases are interleaved
// at random, so that the other load of a shared machine falls on both alike; the ratio is
// of the medians.
//
// Counters: per_file_ms is wall time per file over all cores, cpu_ms processor time per
// file; width and height are the thumbnail's.

#include "document/images/imagepicturessql.h"
#include "childprocess.h"
#include "ratioreporter.h"

#include <QCoreApplication>
#include "photolike.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QImageReader>
#include <QImageWriter>
#include <QStringList>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <string>
#include <thread>
#include <vector>

namespace {

using benchchild::Cores;
using benchchild::OnAllCores;
using benchchild::ProcessCpuSeconds;
using benchchild::Run;

constexpr int kFiles = 200;
// The draft budget of an individual image without a preview setting.
constexpr DWORD kBudget = 65536;
const QSize kThumbnail(181, 121);

using Clock = std::chrono::steady_clock;

const benchphoto::PhotoFiles& TheFiles()
{
    static const benchphoto::PhotoFiles files = benchphoto::MakePhotoFiles(QStringLiteral("quillmar-bench-thumbnails"), kFiles);
    return files;
}

double Seconds(Clock::duration d)
{
    return std::chrono::duration<double>(d).count();
}

void Counters(benchmark::State& state, double wall, double cpu)
{
    const double iterations = double(state.iterations());
    state.counters["per_file_ms"] = 1000 * wall / iterations / kFiles;
    state.counters["cpu_ms"] = 1000 * cpu / iterations / kFiles;
}

void BM_Reference_Djpeg_Scale8_200Files_AllCores(benchmark::State& state)
{
    if (!TheFiles().ok) {
        state.SkipWithError("no files");
        return;
    }
    const std::vector<std::string> args = {"xargs", "-0", "-n1", "-P" + std::to_string(Cores()),
                                           "djpeg", "-scale", "1/8"};
    double cpu = 0;
    const Clock::time_point start = Clock::now();
    for (auto _ : state) {
        if (!Run(args, TheFiles().list, cpu)) {
            state.SkipWithError("xargs djpeg failed");
            return;
        }
    }
    Counters(state, Seconds(Clock::now() - start), cpu);
}

void BM_Thumbnails_Scale8_200Files_AllCores(benchmark::State& state)
{
    if (!TheFiles().ok) {
        state.SkipWithError("no files");
        return;
    }
    const QStringList& paths = TheFiles().paths;
    std::atomic<int> failures{0};
    double cpu = 0;
    const Clock::time_point start = Clock::now();
    for (auto _ : state) {
        const double before = ProcessCpuSeconds();
        OnAllCores(kFiles, [&](int i) {
            if (ReadPictureFileForBudget(paths[i], kBudget).size() != kThumbnail)
                ++failures;
        });
        cpu += ProcessCpuSeconds() - before;
    }
    if (failures) {
        state.SkipWithError("thumbnails did not come out at their size");
        return;
    }
    Counters(state, Seconds(Clock::now() - start), cpu);
    state.counters["width"] = kThumbnail.width();
    state.counters["height"] = kThumbnail.height();
}

} // namespace

BENCHMARK(BM_Reference_Djpeg_Scale8_200Files_AllCores)->Apply(benchratio::WholeRuns<7>);
BENCHMARK(BM_Thumbnails_Scale8_200Files_AllCores)->Apply(benchratio::WholeRuns<7>);

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv); // Qt's image format plugins
    if (!TheFiles().ok) {
        std::fprintf(stderr, "the picture files could not be made\n");
        return 1;
    }
    return benchratio::RunAgainstReferences(argc, argv, {{"BM_Thumbnails", "BM_Reference_Djpeg"}}, true);
}
