// Opening a job file of 10,000 individual images and listing every record, from the file on
// disk, beside reading the same "@List" stream's bytes through the compound file without
// parsing them. Two files, with small and with large pictures, show that opening decodes no
// picture: its time and memory do not follow the pictures' size.

#include "ratioreporter.h"

#include "document/core/document.h"
#include "document/core/documentfile.h"
#include "document/core/documentwkz.h"
#include "document/images/imagerecord.h"
#include "foundation/options.h"
#include "platform/profile.h"
#include "platform/storage/bytestreams.h"
#include "platform/storage/storageapi.h"

#include <QBuffer>
#include <QGuiApplication>
#include <QImage>
#include <QTemporaryDir>

#include <sys/resource.h>

#include <map>
#include <memory>

namespace {

constexpr int kImages = 10000;

// Made on the first call and removed with its contents when the program exits. The job files and
// the profile share it, so one built file can serve both benchmarks.
QTemporaryDir& Folder()
{
    static QTemporaryDir folder;
    return folder;
}

// The picture goes through PNG bytes in memory, because the image object is filled by loading an
// encoded stream, not from the QImage's pixels.
ovuImage::ImagePtr Picture(int width, int height)
{
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(QColor(90, 140, 200));
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "png");
    ovuImage::ImagePtr picture;
    ovuImage::CreateImage(&picture);
    CBytes_IStream stream(&bytes);
    std::dynamic_pointer_cast<ovuImage::IImageExtended>(picture)->LoadFromStream(&stream, 0);
    return picture;
}

// The job file of the pictures' side, built once outside the timing.
QString JobFile(int side)
{
    static std::map<int, QString> files;
    // An empty string marks a side not yet built. The reference stays valid because a std::map
    // never moves its elements.
    auto& file = files[side];
    if (!file.isEmpty())
        return file;
    file = Folder().filePath(QStringLiteral("images%1.wkz").arg(side));
    CTheDocument document(CTheDocument::StoreJobFile);
    const CStringW path = file.toStdU16String();
    document.NewFile(&path, 0, nullptr, false);
    CNewImageInfo info;
    // One picture serves every record, and only the path changes in the loop. Side 16 gives 16 x
    // 12 pixels, side 320 gives 320 x 240.
    info.Bitmap = Picture(side, side * 3 / 4);
    for (int i = 0; i < kImages; ++i) {
        info.Path = QStringLiteral("IMG_%1.jpg").arg(i).toStdU16String();
        document.Impl().AddImage(ImageTypeIndividual, -1, info, 0, nullptr);
    }
    document.SaveFile();
    document.CloseFile();
    return file;
}

double PeakMegabytes()
{
    // On Linux ru_maxrss is in kilobytes and is the highest value the whole process has reached,
    // so it never falls: 204800 gives 200.
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return double(usage.ru_maxrss) / 1024.0;
}

void openAndList(benchmark::State& state)
{
    // Called before the loop, so that building the file is not timed.
    const QString file = JobFile(int(state.range(0)));
    for (auto _ : state) {
        CTheDocument document(CTheDocument::StoreJobFile);
        document.OpenFile(file.toStdU16String(), 0);
        CTheDocumentImpl& store = document.Impl();
        qint64 numbers = 0;
        for (const CObjectID& image : store.GetImagesOfType(ImageTypeIndividual))
            numbers += store.GetImageRecord(image).Number;
        // The records are expected to be numbered from 1 to kImages, which add up to 10000 * 10001
        // / 2 = 50,005,000. Any other sum marks the run as failed.
        if (numbers != qint64(kImages) * (kImages + 1) / 2)
            state.SkipWithError("records missing");
        document.CloseFile();
    }
    state.counters["peakMB"] = PeakMegabytes();
}

void readListBytes(benchmark::State& state)
{
    const QString file = JobFile(int(state.range(0)));
    for (auto _ : state) {
        // Declared inside the loop, so each iteration opens the file, the storage and the stream
        // anew, as openAndList opens its document anew.
        StoragePtr root;
        StgOpenStorage(file, STGM_TRANSACTED | STGM_SHARE_DENY_WRITE | STGM_READ, &root);
        StoragePtr images;
        root->OpenStorage(QStringLiteral("@Images-Individual"), STGM_READ | STGM_SHARE_EXCLUSIVE, &images);
        StreamPtr list;
        images->OpenStream(QStringLiteral("@List"), STGM_READ | STGM_SHARE_EXCLUSIVE, &list);
        QByteArray bytes(1 << 16, Qt::Uninitialized);
        ULONG read = 0;
        qint64 total = 0;
        // A read may bring less than the 64 KB asked for, so the count returned is added; a
        // failure or zero bytes ends the loop.
        while (SUCCEEDED(list->Read(bytes.data(), ULONG(bytes.size()), &read)) && read > 0)
            total += read;
        // Keeps the compiler from dropping the otherwise unused sum.
        benchmark::DoNotOptimize(total);
    }
    state.counters["peakMB"] = PeakMegabytes();
}

// The arguments are picture sides, the same for both benchmarks so that their runs correspond.
// Real time also counts waiting for the disk.
BENCHMARK(openAndList)->Arg(16)->Arg(320)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);
BENCHMARK(readListBytes)->Arg(16)->Arg(320)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);

} // namespace

int main(int argc, char** argv)
{
    // Must precede the application object, which picks its platform plugin when constructed.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication application(argc, argv);
    ProfileFileOverride profile(Folder().filePath(QStringLiteral("profile.ini")));
    GetOptions().FilesPath = Folder().path();
    InstallJobFileStore();
    return benchratio::RunAgainstReferences(argc, argv, {{"openAndList", "readListBytes"}});
}
