// Subjects made from 200 and from 800 unmatched portraits with face matching: every face
// detected, measured and compared. On all cores, beside the same on one thread in the same
// run; each run says the machine's load as it began and the cores it had the use of. The portraits are cut from the face-api
// sample photos (data/face-api, fetched by scripts/install-deps.sh), each mirrored and
// scaled a little differently.

#include "ratioreporter.h"

#include "document/core/document.h"
#include "document/core/documentwkz.h"
#include "document/details/detailsbulksettings.h"
#include "document/images/imagetypes.h"
#include "faces/detailsfromimages.h"
#include "faces/facesdlib.h"
#include "foundation/options.h"
#include "imaging/ovuimage.h"
#include "platform/profile.h"

#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QImage>
#include <QTemporaryDir>
#include <QThread>

#include <chrono>

#include <sys/resource.h>

namespace {

constexpr int kPortraits = 800;

QTemporaryDir& Folder()
{
    static QTemporaryDir folder;
    return folder;
}

// The portrait files, made once outside the timing.
const QStringList& Portraits()
{
    static QStringList files;
    if (!files.isEmpty())
        return files;
    const FacesPtr faces = FacesEngine::Create();
    QList<QImage> cuts;
    for (int sample = 1; sample <= 6; ++sample) {
        const QImage image(FacesEngine::ModelsFolder() + QStringLiteral("/demo/sample%1.jpg").arg(sample));
        for (const CImageFace& face : faces->analyseFaces(image, {0, 50.0})) {
            const QRect area(int((face.CaptureX - 1.5 * face.CaptureCX) * image.width()),
                             int((face.CaptureY - 1.2 * face.CaptureCY) * image.height()),
                             int(3 * face.CaptureCX * image.width()), int(3.2 * face.CaptureCY * image.height()));
            cuts << image.copy(area.intersected(image.rect()));
        }
    }
    for (int i = 0; i < kPortraits; ++i) {
        QImage portrait = cuts[i % cuts.size()];
        if ((i / cuts.size()) % 2 == 1)
            portrait = portrait.mirrored(true, false);
        const double scale = 0.8 + 0.05 * ((i / cuts.size()) % 5);
        portrait = portrait.scaled(portrait.size() * scale, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
        const QString file = Folder().filePath(QStringLiteral("portrait%1.jpg").arg(i, 3, 10, QLatin1Char('0')));
        portrait.save(file, "JPEG", 90);
        files << file;
    }
    return files;
}

// A job file of the first count portraits, made once outside the timing; each run opens a
// copy of it.
QString JobOfPortraits(int count)
{
    const QString path = Folder().filePath(QStringLiteral("portraits%1.wkz").arg(count));
    if (QFileInfo::exists(path))
        return path;
    CTheDocument document(CTheDocument::StoreJobFile);
    const CStringW job = path.toStdU16String();
    document.NewFile(&job, 0, nullptr, false);
    for (const QString& file : Portraits().mid(0, count)) {
        CNewImageInfo info;
        ovuImage::CreateImage(&info.Bitmap);
        info.Bitmap->LoadFile(file, 24);
        info.Path = QFileInfo(file).fileName().toStdU16String();
        document.AddImage(ImageTypeIndividual, -1, info, 0, nullptr);
    }
    document.SaveFile();
    document.CloseFile();
    return path;
}

// Processor seconds the process has used, on all its threads.
double ProcessorSeconds()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
           double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

// The one-minute load average of the machine.
double LoadAverage()
{
    QFile file(QStringLiteral("/proc/loadavg"));
    return file.open(QIODevice::ReadOnly) ? file.readAll().split(' ').value(0).toDouble() : -1;
}

void RunDetailsFromImages(benchmark::State& state, int threads)
{
    const QString job = JobOfPortraits(int(state.range(0)));
    FacesEngine::SetAnalysisThreads(threads);
    DetailsFromImagesSettings settings;
    settings.MatchFaces = true;
    SetDetailsFromImagesSettings(DetailsKindSubjects, settings);
    for (auto _ : state) {
        state.PauseTiming();
        const QString copy = Folder().filePath(QStringLiteral("job.wkz"));
        QFile::remove(copy);
        QFile::copy(job, copy);
        auto document = std::make_unique<CTheDocument>(CTheDocument::StoreJobFile);
        document->OpenFile(copy.toStdU16String(), 0);
        const QList<CObjectID> images = document->GetImagesOfType(ImageTypeIndividual);
        state.counters["load"] = LoadAverage();
        const double processor = ProcessorSeconds();
        const auto start = std::chrono::steady_clock::now();
        state.ResumeTiming();
        DetailsFromImagesManager(document->Impl()).CreateItemsFromImages(CObjectID(), images);
        state.PauseTiming();
        // Below the threads when other processes hold the cores.
        state.counters["coresUsed"] = (ProcessorSeconds() - processor) /
                                      std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        int faces = 0;
        for (const CObjectID& image : images)
            faces += document->GetImageFaces(image).size();
        state.counters["images"] = images.size();
        state.counters["subjects"] = document->GetItems().size();
        state.counters["faces"] = faces;
        document->CloseFile();
        document.reset();
        state.ResumeTiming();
    }
    FacesEngine::SetAnalysisThreads(0);
}

void allCores(benchmark::State& state)
{
    state.counters["threads"] = QThread::idealThreadCount();
    RunDetailsFromImages(state, 0);
}

void oneThread(benchmark::State& state)
{
    state.counters["threads"] = 1;
    RunDetailsFromImages(state, 1);
}

// Each size on all cores right before one thread, so that both meet much the same load.
BENCHMARK(allCores)->Arg(200)->Unit(benchmark::kSecond)->UseRealTime()->Iterations(1);
BENCHMARK(oneThread)->Arg(200)->Unit(benchmark::kSecond)->UseRealTime()->Iterations(1);
BENCHMARK(allCores)->Arg(800)->Unit(benchmark::kSecond)->UseRealTime()->Iterations(1);
BENCHMARK(oneThread)->Arg(800)->Unit(benchmark::kSecond)->UseRealTime()->Iterations(1);

} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication application(argc, argv);
    ProfileFileOverride profile(Folder().filePath(QStringLiteral("profile.ini")));
    GetOptions().FilesPath = Folder().path();
    InstallJobFileStore();
    SetFacesServiceMaker(&FacesEngine::Create);
    Portraits();
    return benchratio::RunAgainstReferences(argc, argv, {{"allCores", "oneThread"}});
}
