// The import from disk of 500 JPEG files of 24 megapixels into a new job file, drafts and
// thumbnails made, through the import window and its worker (reading ahead on every core),
// beside `vipsthumbnail` making thumbnails of the draft's size from the same files with
// `xargs -P<cores>` in the same run.
//
// The files are distinct pictures, made once into "quillmar-bench-imagesimport" in the
// temporary folder and kept there for later runs. Repetitions are interleaved at random, so
// that the other load of a shared machine falls on both alike; the ratio is of the medians.
//
// Counters: per_file_ms is wall time per file, cpu_ms processor time per file (the
// reference's with its children's).

#include "document/core/document.h"
#include "document/core/documentwkz.h"
#include "foundation/options.h"
#include "foundation/pathhelpers.h"
#include "import/imagesimportoptions.h"
#include "platform/profile.h"
#include "modes/images/imagesfromdiskdlg.h"
#include "photolike.h"
#include "childprocess.h"
#include "ratioreporter.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QImageReader>
#include <QImageWriter>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <atomic>
#include <chrono>
#include <cmath>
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
using Clock = std::chrono::steady_clock;

constexpr int kFiles = 500;


struct Files {
    QString folder;
    QStringList paths;
    QString list; // the paths, each ended by a NUL, for xargs -0
    bool ok = false;
};

bool MakeFiles(Files& f)
{
    f.folder = QDir::temp().filePath(QStringLiteral("quillmar-bench-imagesimport"));
    if (!QDir().mkpath(f.folder))
        return false;
    for (int i = 0; i < kFiles; ++i)
        f.paths << QDir(f.folder).filePath(QStringLiteral("photo%1.jpg").arg(i, 3, 10, QLatin1Char('0')));
    std::atomic<int> next{0};
    std::atomic<int> failures{0};
    std::vector<std::thread> workers;
    for (int t = 0; t < Cores(); ++t) {
        workers.emplace_back([&] {
            for (int i = next++; i < kFiles; i = next++) {
                if (QFile::exists(f.paths[i]) && QImageReader(f.paths[i]).size() == QSize(kWidth, kHeight))
                    continue;
                const QString part = f.paths[i] + QStringLiteral(".part");
                QImageWriter writer(part, "jpg");
                writer.setQuality(92);
                if (!writer.write(PhotoLike(std::uint32_t(i))) || !QFile::rename(part, f.paths[i]))
                    ++failures;
            }
        });
    }
    for (std::thread& w : workers)
        w.join();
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
    sync();
    return true;
}

const Files& TheFiles()
{
    static Files files;
    static const bool made = files.ok = MakeFiles(files);
    (void)made;
    return files;
}




void Counters(benchmark::State& state, double wall, double cpu)
{
    const double iterations = double(state.iterations());
    state.counters["per_file_ms"] = 1000 * wall / iterations / kFiles;
    state.counters["cpu_ms"] = 1000 * cpu / iterations / kFiles;
}

// The size of the job file's draft of a picture of the files' size.
QSize DraftSize()
{
    const double budget = double(GetOptions().DefaultDraftSize);
    const double factor = std::sqrt(budget / (double(kWidth) * kHeight * 3));
    return QSize(int(kWidth * factor), int(kHeight * factor));
}

void BM_Reference_Vipsthumbnail_500Files_AllCores(benchmark::State& state)
{
    if (!TheFiles().ok) {
        state.SkipWithError("no files");
        return;
    }
    const QString out = QDir::temp().filePath(QStringLiteral("quillmar-bench-imagesimport-vips"));
    QDir().mkpath(out);
    const QSize draft = DraftSize();
    const std::vector<std::string> args = {
        "xargs", "-0", "-n16", "-P" + std::to_string(Cores()), "vipsthumbnail", "-s",
        std::to_string(draft.width()) + "x" + std::to_string(draft.height()), "-o",
        QDir(out).filePath(QStringLiteral("%s.jpg")).toStdString()};
    double cpu = 0;
    const Clock::time_point start = Clock::now();
    for (auto _ : state) {
        if (!Run(args, TheFiles().list, cpu)) {
            state.SkipWithError("xargs vipsthumbnail failed");
            return;
        }
    }
    Counters(state, std::chrono::duration<double>(Clock::now() - start).count(), cpu);
}

void BM_Import_500Files_AllCores(benchmark::State& state)
{
    if (!TheFiles().ok) {
        state.SkipWithError("no files");
        return;
    }
    double wall = 0;
    double cpu = 0;
    for (auto _ : state) {
        state.PauseTiming();
        QTemporaryDir dir;
        auto job = std::make_unique<CTheDocument>(CTheDocument::StoreJobFile);
        CStringW path = dir.filePath(QStringLiteral("job.wkz")).toStdU16String();
        if (!job->NewFile(&path, 0, nullptr, false)) {
            state.SkipWithError("no job file");
            return;
        }
        CImagesFromDiskDlg dialog(*job);
        std::vector<ListedFile> files;
        for (const QString& path : TheFiles().paths)
            files.push_back({TheFiles().folder + QLatin1Char('/'), GetPathFileName(path), FileNumberOfName(GetPathFileName(path))});
        dialog.AddFiles(files);
        state.ResumeTiming();
        const double before = ProcessCpuSeconds();
        const Clock::time_point start = Clock::now();
        dialog.Start();
        while (dialog.IsRunning())
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
        wall += std::chrono::duration<double>(Clock::now() - start).count();
        cpu += ProcessCpuSeconds() - before;
        if (job->GetImageCount(ImageTypeIndividual) != kFiles) {
            state.SkipWithError("not every file was imported");
            return;
        }
        state.PauseTiming();
        dialog.close();
        job.reset();
        state.ResumeTiming();
    }
    Counters(state, wall, cpu);
}

} // namespace

BENCHMARK(BM_Reference_Vipsthumbnail_500Files_AllCores)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(1)
    ->Repetitions(3);
BENCHMARK(BM_Import_500Files_AllCores)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(1)
    ->Repetitions(3);

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QTemporaryDir profileDir;
    ProfileFileOverride profile(profileDir.filePath(QStringLiteral("profile.ini")));
    InstallJobFileStore();
    GetImagesImportOptions().UseExif = true;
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
        std::vector<std::pair<std::string, std::string>>{{"BM_Import", "BM_Reference_Vipsthumbnail"}});
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return 0;
}
