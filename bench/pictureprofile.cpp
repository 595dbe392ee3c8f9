// What a picture's own colour profile costs a load: a camera-sized JPEG (6000 x 4000,
// quality 92) without a profile and the same picture carrying Display P3's, loaded whole and
// reduced to an eighth (as thumbnails and drafts are), beside the look at the file's headers
// alone, which is all a picture without a profile pays more than before.
//
// Counters: lookup_pct is the header look's time as a share of the load it was part of. On a
// busy machine compare the CPU columns.
//
// Storing a phone's picture (4032 x 3024, Display P3, sRGB and marked once loaded): an SQL job
// keeps it as a JPEG file with sRGB's profile (Picture::SaveFile as WriteImageToSink calls
// it, quality 90), beside the reference, Qt's writer given the same pixels and profile, which
// wrote them before the engine's encoder embedded the profile itself; and imported whole
// (read, then stored) both ways. A job file keeps the engine's own form, which the encoder does
// not write; it is timed for the size of that store's share.

#include "imaging/embeddedprofile.h"
#include "imaging/icm/pictureprofile.h"
#include "imaging/ovuimage.h"
#include "imaging/picture.h"
#include "platform/storage/bytestreams.h"

#include "photolike.h"

#include <QColorSpace>
#include <QImageWriter>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <chrono>

namespace {

struct Files {
    QTemporaryDir dir;
    QString plain, p3;
    bool ok = false;
};

const Files& TheFiles()
{
    static Files files;
    static const bool made = [] {
        QImage photo = benchphoto::PhotoLike();
        files.plain = files.dir.filePath(QStringLiteral("plain.jpg"));
        files.p3 = files.dir.filePath(QStringLiteral("p3.jpg"));
        QImageWriter plain(files.plain, "jpg");
        plain.setQuality(92);
        bool ok = plain.write(photo);
        photo.setColorSpace(QColorSpace(QColorSpace::DisplayP3));
        QImageWriter p3(files.p3, "jpg");
        p3.setQuality(92);
        ok = ok && p3.write(photo);
        files.ok = ok;
        return ok;
    }();
    (void)made;
    return files;
}

double LookupSeconds(const QString& path)
{
    const auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < 20; ++i)
        benchmark::DoNotOptimize(EmbeddedProfileOfFile(path));
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count() / 20;
}

void Load(benchmark::State& state, const QString& path, bool reduced)
{
    if (!TheFiles().ok) {
        state.SkipWithError("the pictures were not made");
        return;
    }
    for (auto _ : state) {
        ovuImage::ImagePtr picture;
        ovuImage::CreateImage(&picture);
        auto extended = std::dynamic_pointer_cast<ovuImage::IImageExtended>(picture);
        const HRESULT hr = reduced ? extended->LoadFileReduced(path, [](const QSize& full) { return full / 8; })
                                   : picture->LoadFile(path, 0);
        if (hr != S_OK)
            state.SkipWithError("the load failed");
    }
    // As a rate over the run's time: the look's share of one load.
    state.counters["lookup_pct"] = benchmark::Counter(LookupSeconds(path) * 100.0 * double(state.iterations()),
                                                      benchmark::Counter::kIsRate);
}

struct Phone {
    QTemporaryDir dir;
    QString p3, out;
    bool ok = false;
};

const Phone& ThePhone()
{
    static Phone phone;
    static const bool made = [] {
        QImage photo = benchphoto::PhotoLike(1, QSize(4032, 3024));
        photo.setColorSpace(QColorSpace(QColorSpace::DisplayP3));
        phone.p3 = phone.dir.filePath(QStringLiteral("phone.jpg"));
        phone.out = phone.dir.filePath(QStringLiteral("stored.jpg"));
        QImageWriter writer(phone.p3, "jpg");
        writer.setQuality(92);
        phone.ok = writer.write(photo);
        return phone.ok;
    }();
    (void)made;
    return phone;
}

constexpr int kStoreQuality = 90;

ovuImage::ImagePtr LoadedPhone()
{
    ovuImage::ImagePtr picture;
    ovuImage::CreateImage(&picture);
    if (!ThePhone().ok || picture->LoadFile(ThePhone().p3, 0) != S_OK)
        return nullptr;
    return picture;
}

// How an SQL job stores it.
bool StoreSql(const ovuImage::ImagePtr& picture)
{
    return picture->SaveFile(ThePhone().out, ovuImage::FILETYPE_JPEG, 24, kStoreQuality + 1) == S_OK;
}

// The same pixels and profile through Qt's writer.
bool StoreByQt(const ovuImage::ImagePtr& picture)
{
    QImage pixels = dynamic_cast<const ovuImage::Picture&>(*picture).Pixels().convertToFormat(QImage::Format_RGB32);
    pixels.setColorSpace(QColorSpace::SRgb);
    QImageWriter writer(ThePhone().out, "jpg");
    writer.setQuality(kStoreQuality);
    return writer.write(pixels);
}

bool StoreJobFile(const ovuImage::ImagePtr& picture)
{
    QByteArray bytes;
    CBytes_IStream stream(&bytes);
    return std::dynamic_pointer_cast<ovuImage::IImageExtended>(picture)->SaveToStream(&stream, 0) == S_OK;
}

void Store(benchmark::State& state, bool (*store)(const ovuImage::ImagePtr&), bool marked = true)
{
    const ovuImage::ImagePtr picture = LoadedPhone();
    if (!picture || !IsSrgbFromOwnProfile(picture)) {
        state.SkipWithError("the phone's picture was not loaded as sRGB");
        return;
    }
    MarkSrgbFromOwnProfile(picture, marked);
    for (auto _ : state) {
        if (!store(picture))
            state.SkipWithError("the store failed");
    }
    if (marked && EmbeddedProfileOfFile(ThePhone().out) != SrgbPictureProfile() && store != StoreJobFile)
        state.SkipWithError("the file does not carry sRGB's profile");
}

void Import(benchmark::State& state, bool (*store)(const ovuImage::ImagePtr&))
{
    for (auto _ : state) {
        const ovuImage::ImagePtr picture = LoadedPhone();
        if (!picture || !store(picture))
            state.SkipWithError("the import failed");
    }
}

void BM_Reference_StoreP3_QtWriter(benchmark::State& state) { Store(state, StoreByQt); }
void BM_StoreP3_SqlJob(benchmark::State& state) { Store(state, StoreSql); }
void BM_StoreP3_SqlJob_Unmarked(benchmark::State& state) { Store(state, StoreSql, false); }
void BM_StoreP3_JobFile(benchmark::State& state) { Store(state, StoreJobFile); }
void BM_Reference_ImportP3_QtWriter(benchmark::State& state) { Import(state, StoreByQt); }
void BM_ImportP3_SqlJob(benchmark::State& state) { Import(state, StoreSql); }
void BM_ImportP3_JobFile(benchmark::State& state) { Import(state, StoreJobFile); }

void BM_NoProfile_Reduced(benchmark::State& state) { Load(state, TheFiles().plain, true); }
void BM_NoProfile_Whole(benchmark::State& state) { Load(state, TheFiles().plain, false); }
void BM_DisplayP3_Reduced(benchmark::State& state) { Load(state, TheFiles().p3, true); }
void BM_DisplayP3_Whole(benchmark::State& state) { Load(state, TheFiles().p3, false); }

void BM_HeaderLookup_NoProfile(benchmark::State& state)
{
    if (!TheFiles().ok) {
        state.SkipWithError("the pictures were not made");
        return;
    }
    for (auto _ : state)
        benchmark::DoNotOptimize(EmbeddedProfileOfFile(TheFiles().plain));
}

} // namespace

BENCHMARK(BM_HeaderLookup_NoProfile)->Unit(benchmark::kMicrosecond)->UseRealTime();
BENCHMARK(BM_NoProfile_Reduced)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2);
BENCHMARK(BM_DisplayP3_Reduced)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2);
BENCHMARK(BM_NoProfile_Whole)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2);
BENCHMARK(BM_DisplayP3_Whole)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2);

BENCHMARK(BM_Reference_StoreP3_QtWriter)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(3);
BENCHMARK(BM_StoreP3_SqlJob)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(3);
BENCHMARK(BM_StoreP3_SqlJob_Unmarked)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(3);
BENCHMARK(BM_StoreP3_JobFile)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(3);
BENCHMARK(BM_Reference_ImportP3_QtWriter)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(3);
BENCHMARK(BM_ImportP3_SqlJob)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(3);
BENCHMARK(BM_ImportP3_JobFile)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(3);

BENCHMARK_MAIN();
