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
using benchphoto::kHeight;
using benchphoto::kWidth;
using benchchild::ProcessCpuSeconds;
using benchchild::Run;

using Clock = std::chrono::steady_clock;

constexpr int kFiles = 500;

const benchphoto::PhotoFiles& TheFiles()
{
    static const benchphoto::PhotoFiles files = benchphoto::MakePhotoFiles(QStringLiteral("quillmar-bench-imagesimport"), kFiles);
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

BENCHMARK(BM_Reference_Vipsthumbnail_500Files_AllCores)->Apply(benchratio::WholeRuns<3>);
BENCHMARK(BM_Import_500Files_AllCores)->Apply(benchratio::WholeRuns<3>);

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QTemporaryDir profileDir;
    ProfileFileOverride profile(profileDir.filePath(QStringLiteral("profile.ini")));
    InstallJobFileStore();
    GetImagesImportOptions().UseExif = true;
    if (!TheFiles().ok) {
        std::fprintf(stderr, "the picture files could not be made\n");
        return 1;
    }
    return benchratio::RunAgainstReferences(argc, argv, {{"BM_Import", "BM_Reference_Vipsthumbnail"}}, true);
}
