// 24-megapixel JPEG files whose entropy data repeats (one flat colour; a checkerboard of
// single pixels, every block alike) made into a picture at an eighth of their size through
// the engine's load, which cuts the data into chunks on all cores, beside libjpeg's own
// decode of the same file at the same scale through the engine's one decoder, and beside
// `djpeg -scale 1/8` as a process; a photograph-like file of the same size for comparison.
//
// Counters: x_libjpeg is the load's time over the one decoder's in the same run (the fault it
// watches: chunks whose guessed starts never meet the true decoding); x_djpeg over djpeg's.

#include "imaging/jpegdecoder.h"
#include "imaging/ovuimage.h"

#include "childprocess.h"
#include "photolike.h"

#include <QFile>
#include <QImage>
#include <QImageWriter>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <chrono>
#include <map>
#include <string>

namespace {

using Clock = std::chrono::steady_clock;

constexpr int kWidth = 6000;
constexpr int kHeight = 4000;

enum Pattern { Flat, Checkerboard, PhotoLike };

QImage Pixels(Pattern pattern)
{
    if (pattern == PhotoLike)
        return benchphoto::PhotoLike(0, QSize(kWidth, kHeight));
    QImage image(kWidth, kHeight, QImage::Format_RGB32);
    if (pattern == Flat) {
        image.fill(qRgb(96, 140, 200));
        return image;
    }
    for (int y = 0; y < kHeight; ++y) {
        auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < kWidth; ++x)
            line[x] = (x + y) % 2 ? qRgb(20, 20, 20) : qRgb(235, 235, 235);
    }
    return image;
}

// The file of the pattern, written once.
QString FileOf(Pattern pattern)
{
    static QTemporaryDir dir;
    static std::map<Pattern, QString> files;
    auto found = files.find(pattern);
    if (found != files.end())
        return found->second;
    const QString path = dir.filePath(QStringLiteral("pattern%1.jpg").arg(int(pattern)));
    QImageWriter writer(path, "jpeg");
    writer.setQuality(90);
    if (!dir.isValid() || !writer.write(Pixels(pattern)))
        return files[pattern] = QString();
    return files[pattern] = path;
}

const ovuImage::SizeChooser kEighth = [](const QSize& full) { return full / 8; };

double LibjpegSeconds(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return -1;
    const QByteArray bytes = file.readAll();
    const Clock::time_point start = Clock::now();
    ovuImage::JpegMemoryBytes memory(bytes);
    QImage pixels;
    if (ovuImage::DecodeJpeg(memory, &kEighth, &pixels) != ovuImage::JpegOutcome::Decoded)
        return -1;
    return std::chrono::duration<double>(Clock::now() - start).count();
}

double LoadSeconds(const QString& path)
{
    const Clock::time_point start = Clock::now();
    ovuImage::ImagePtr picture;
    std::shared_ptr<ovuImage::IImageExtended> extended;
    if (FAILED(ovuImage::CreateImage(&picture)) || FAILED(ovuImage::QueryInterface(picture, &extended)) ||
        FAILED(extended->LoadFileReduced(path, kEighth)))
        return -1;
    return std::chrono::duration<double>(Clock::now() - start).count();
}

double DjpegSeconds(const QString& path)
{
    const Clock::time_point start = Clock::now();
    if (!benchchild::Spawn({"djpeg", "-scale", "1/8", path.toStdString()}).ok)
        return -1;
    return std::chrono::duration<double>(Clock::now() - start).count();
}

// The load timed; the one decoder and djpeg in the same loop, for the ratios.
void BM_LoadReducedBesideLibjpeg(benchmark::State& state)
{
    const QString path = FileOf(Pattern(state.range(0)));
    if (path.isEmpty()) {
        state.SkipWithError("no file");
        return;
    }
    double load = 0, libjpeg = 0, djpeg = 0;
    int runs = 0;
    for (auto _ : state) {
        const double l = LoadSeconds(path), j = LibjpegSeconds(path), d = DjpegSeconds(path);
        if (l < 0 || j < 0 || d < 0) {
            state.SkipWithError("a decode failed");
            return;
        }
        state.SetIterationTime(l);
        load += l;
        libjpeg += j;
        djpeg += d;
        ++runs;
    }
    state.counters["libjpeg_ms"] = 1000 * libjpeg / runs;
    state.counters["djpeg_ms"] = 1000 * djpeg / runs;
    state.counters["x_libjpeg"] = load / libjpeg;
    state.counters["x_djpeg"] = load / djpeg;
}

} // namespace

BENCHMARK(BM_LoadReducedBesideLibjpeg)
    ->ArgName("pattern")
    ->Arg(Flat)
    ->Arg(Checkerboard)
    ->Arg(PhotoLike)
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->MinTime(2);

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    benchmark::AddCustomContext("build", QUILLMAR_BENCH_BUILD);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
