// Keying a 24-megapixel green-screen portrait by a profile (matte and spill removal, on all
// cores) beside a plain per-pixel pass over the same picture on as many threads in the same
// run: the floor that any keyer touching every pixel pays. The goal is within 3 x the floor.

#include "imaging/keyer.h"
#include "imaging/keying.h"
#include "imaging/ovuimage.h"

#include "../tests/support/greenscreen.h"
#include "ratioreporter.h"

#include <QGuiApplication>
#include <QImage>

#include <benchmark/benchmark.h>

#include <thread>
#include <vector>

namespace {

const QImage& Screen()
{
    static const QImage pixels = testsupport::GreenScreen(QSize(6000, 4000)).pixels;
    return pixels;
}

const QByteArray& Profile()
{
    static const QByteArray profile = [] {
        ovuImage::KeyProfile computed = ovuImage::ComputeKeyProfile(Screen(), 0, 0);
        return ovuImage::FormatKeyProfile(computed);
    }();
    return profile;
}

ovuImage::ImagePtr Picture()
{
    ovuImage::ImagePtr picture;
    if (FAILED(ovuImage::CreateImage(&picture)))
        return nullptr;
    std::shared_ptr<ovuImage::IImageExtended> extended;
    if (FAILED(ovuImage::QueryInterface(picture, &extended)))
        return nullptr;
    static ovuImage::ImagePtr original;
    if (!original) {
        // The pixels reach the engine once, through a lossless file of their own.
        const QString file = QStringLiteral("/tmp/quillmar-bench-greenscreen.bmp");
        Screen().save(file);
        ovuImage::CreateImage(&original);
        if (FAILED(original->LoadFile(file, 0)))
            return nullptr;
    }
    return SUCCEEDED(picture->CopyFrom(original.get())) ? picture : nullptr;
}

void Key(benchmark::State& state)
{
    // The profile is computed once, outside the timing: the bench times the keying.
    const QByteArray profile = Profile();
    for (auto _ : state) {
        state.PauseTiming();
        ovuImage::ImagePtr picture = Picture();
        std::shared_ptr<ovuImage::IImageChromaProfile> keyer;
        if (!picture || FAILED(ovuImage::QueryInterface(picture, &keyer))) {
            state.SkipWithError("no picture");
            return;
        }
        state.ResumeTiming();
        if (FAILED(keyer->SetProfile(profile))) {
            state.SkipWithError("the profile was refused");
            return;
        }
    }
    state.counters["megapixels"] = 24;
}

// A new picture and a grey plane made from every pixel of the picture, in bands of rows on
// all cores: what any keyer that hands out a new keyed picture and its matte pays at least.
void Floor(benchmark::State& state)
{
    const QImage& source = Screen();
    const int height = source.height(), width = source.width();
    const int cores = int(std::max(1u, std::thread::hardware_concurrency()));
    for (auto _ : state) {
        QImage pixels(source.size(), source.format());
        QImage grey(source.size(), QImage::Format_Grayscale8);
        std::vector<const QRgb*> from(static_cast<std::size_t>(height));
        std::vector<QRgb*> rows(static_cast<std::size_t>(height));
        std::vector<uchar*> greyRows(static_cast<std::size_t>(height));
        for (int y = 0; y < height; ++y) {
            from[std::size_t(y)] = reinterpret_cast<const QRgb*>(source.constScanLine(y));
            rows[std::size_t(y)] = reinterpret_cast<QRgb*>(pixels.scanLine(y));
            greyRows[std::size_t(y)] = grey.scanLine(y);
        }
        std::vector<std::thread> threads;
        const int step = (height + cores - 1) / cores;
        for (int first = 0; first < height; first += step) {
            threads.emplace_back([&, first] {
                for (int y = first; y < std::min(height, first + step); ++y) {
                    const QRgb* in = from[std::size_t(y)];
                    QRgb* line = rows[std::size_t(y)];
                    uchar* g = greyRows[std::size_t(y)];
                    for (int x = 0; x < width; ++x) {
                        const QRgb p = in[x];
                        g[x] = uchar((qRed(p) * 77 + qGreen(p) * 150 + qBlue(p) * 29) >> 8);
                        line[x] = (p & 0xFF000000u) | (~p & 0x00FFFFFFu);
                    }
                }
            });
        }
        for (std::thread& t : threads)
            t.join();
        benchmark::DoNotOptimize(pixels.constBits());
        benchmark::DoNotOptimize(grey.constBits());
        benchmark::ClobberMemory();
    }
    state.counters["megapixels"] = 24;
}

BENCHMARK(Key)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);
BENCHMARK(Floor)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);

} // namespace

int main(int argc, char** argv)
{
    QGuiApplication app(argc, argv);
    return benchratio::RunAgainstReferences(argc, argv, {{"Key", "Floor"}});
}
