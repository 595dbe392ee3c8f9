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
using benchchild::ProcessCpuSeconds;
using benchchild::Run;

using benchphoto::kHeight;
using benchphoto::kWidth;
using benchphoto::PhotoLike;
constexpr int kFiles = 200;
// The draft budget of an individual image without a preview setting.
constexpr DWORD kBudget = 65536;
const QSize kThumbnail(181, 121);

using Clock = std::chrono::steady_clock;



struct Files {
    QString folder;
    QStringList paths;
    QString list; // the paths, each ended by a NUL, for xargs -0
    bool ok = false;
};

// Runs the work for 0 .. count-1 on every core.
template <class Work>
void OnAllCores(int count, Work&& work)
{
    std::atomic<int> next{0};
    std::vector<std::thread> workers;
    for (int t = 0; t < Cores(); ++t)
        workers.emplace_back([&] {
            for (int i = next++; i < count; i = next++)
                work(i);
        });
    for (std::thread& w : workers)
        w.join();
}

bool MakeFiles(Files& f)
{
    f.folder = QDir::temp().filePath(QStringLiteral("quillmar-bench-thumbnails"));
    if (!QDir().mkpath(f.folder))
        return false;
    for (int i = 0; i < kFiles; ++i)
        f.paths << QDir(f.folder).filePath(QStringLiteral("photo%1.jpg").arg(i, 3, 10, QLatin1Char('0')));
    std::atomic<int> failures{0};
    OnAllCores(kFiles, [&](int i) {
        if (QFile::exists(f.paths[i]) && QImageReader(f.paths[i]).size() == QSize(kWidth, kHeight))
            return;
        // Written under another name first, so that a run stopped half-way leaves no part file.
        const QString part = f.paths[i] + QStringLiteral(".part");
        QImageWriter writer(part, "jpg");
        writer.setQuality(92);
        if (!writer.write(PhotoLike(std::uint32_t(i))) || !QFile::rename(part, f.paths[i]))
            ++failures;
    });
    if (failures)
        return false;
    QByteArray list;
    for (const QString& path : f.paths)
        list += path.toLocal8Bit() + '\0';
    f.list = QDir(f.folder).filePath(QStringLiteral("list"));
    QFile listFile(f.list);
    if (!listFile.open(QIODevice::WriteOnly) || listFile.write(list) != list.size())
        return false;
    listFile.close();
    sync(); // written back now, so that the disk is quiet while anything is timed
    return true;
}

const Files& TheFiles()
{
    static Files files;
    static const bool made = files.ok = MakeFiles(files);
    (void)made;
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

BENCHMARK(BM_Reference_Djpeg_Scale8_200Files_AllCores)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(1)
    ->Repetitions(7);
BENCHMARK(BM_Thumbnails_Scale8_200Files_AllCores)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(1)
    ->Repetitions(7);

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv); // Qt's image format plugins
    std::vector<char*> args(argv, argv + argc);
    char interleave[] = "--benchmark_enable_random_interleaving=true";
    args.insert(args.begin() + 1, interleave);
    int count = int(args.size());
    benchmark::Initialize(&count, args.data());
    if (benchmark::ReportUnrecognizedArguments(count, args.data()))
        return 1;
    if (!TheFiles().ok) {
        std::fprintf(stderr, "the picture files could not be made\n");
        return 1;
    }
    benchratio::RatioReporter reporter(
        std::vector<std::pair<std::string, std::string>>{{"BM_Thumbnails", "BM_Reference_Djpeg"}});
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return 0;
}
