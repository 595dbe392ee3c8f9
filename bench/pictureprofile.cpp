// What a picture's own colour profile costs a load: a camera-sized JPEG (6000 x 4000,
// quality 92) without a profile and the same picture carrying Display P3's, loaded whole and
// reduced to an eighth (as thumbnails and drafts are), beside the look at the file's headers
// alone, which is all a picture without a profile pays more than before.
//
// Counters: lookup_pct is the header look's time as a share of the load it was part of. On a
// busy machine compare the CPU columns.

#include "imaging/embeddedprofile.h"
#include "imaging/ovuimage.h"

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

BENCHMARK_MAIN();
