// Subjects made from 200 unmatched portraits with face matching: every face detected,
// measured and compared. On all cores, beside the same on one thread in the same run. The
// portraits are cut from the face-api sample photos (data/face-api, fetched by
// scripts/install-deps.sh), each mirrored, scaled and lit a little differently.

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

#include <QFileInfo>
#include <QGuiApplication>
#include <QImage>
#include <QTemporaryDir>
#include <QThread>

namespace {

constexpr int kPortraits = 200;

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

void RunDetailsFromImages(benchmark::State& state, int threads)
{
    FacesEngine::SetAnalysisThreads(threads);
    DetailsFromImagesSettings settings;
    settings.MatchFaces = true;
    SetDetailsFromImagesSettings(DetailsKindSubjects, settings);
    for (auto _ : state) {
        state.PauseTiming();
        auto document = std::make_unique<CTheDocument>(CTheDocument::StoreJobFile);
        const CStringW path = Folder().filePath(QStringLiteral("job.wkz")).toStdU16String();
        QFile::remove(QString::fromStdU16String(path));
        document->NewFile(&path, 0, nullptr, false);
        QList<CObjectID> images;
        for (const QString& file : Portraits()) {
            CNewImageInfo info;
            ovuImage::CreateImage(&info.Bitmap);
            info.Bitmap->LoadFile(file, 24);
            info.Path = QFileInfo(file).fileName().toStdU16String();
            images << document->AddImage(ImageTypeIndividual, -1, info, 0, nullptr);
        }
        state.ResumeTiming();
        DetailsFromImagesManager(document->Impl()).CreateItemsFromImages(CObjectID(), images);
        state.PauseTiming();
        int faces = 0;
        for (const CObjectID& image : images)
            faces += document->GetImageFaces(image).size();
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

BENCHMARK(allCores)->Unit(benchmark::kSecond)->UseRealTime()->Iterations(1);
BENCHMARK(oneThread)->Unit(benchmark::kSecond)->UseRealTime()->Iterations(1);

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
