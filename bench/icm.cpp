// Converting a 24-megapixel picture through the program's cached colour transform (looked
// up per picture, as every draw does), beside LittleCMS's cmsDoTransform called directly on
// the same pixels with the same profiles, intent and flags. Both start each run from the
// same pristine pixels, copied outside the timing.

#include "imaging/icm/colorspace.h"
#include "imaging/icm/icmtransform.h"
#include "ratioreporter.h"

#include <lcms2.h>

#include <QImage>

#include <benchmark/benchmark.h>

#include <cstring>

namespace {

constexpr int kWidth = 6000;
constexpr int kHeight = 4000;

// Detail in every pixel, some of it half transparent.
const QImage& Pristine()
{
    static const QImage image = [] {
        QImage made(kWidth, kHeight, QImage::Format_ARGB32);
        for (int y = 0; y < kHeight; ++y) {
            auto* line = reinterpret_cast<QRgb*>(made.scanLine(y));
            for (int x = 0; x < kWidth; ++x)
                line[x] = qRgba((x * 7 + y * 3) & 0xFF, (x * y) & 0xFF, (x ^ y) & 0xFF, (x / 64) % 2 ? 255 : 128);
        }
        return made;
    }();
    return image;
}

void Refill(QImage& image)
{
    std::memcpy(image.bits(), Pristine().constBits(), std::size_t(image.sizeInBytes()));
}

void ProgramTransform(benchmark::State& state)
{
    const ColorSpacePtr source = ColorSpace::FromStandard(2);
    const ColorSpacePtr device = ColorSpace::SRgbDevice();
    QImage image = Pristine().copy();
    for (auto _ : state) {
        state.PauseTiming();
        Refill(image);
        state.ResumeTiming();
        IcmTransform::Get(source, device, 0)->Apply(image);
        benchmark::DoNotOptimize(image.constBits());
    }
    state.counters["megapixels"] = double(kWidth) * kHeight / 1e6;
}

void DirectCmsDoTransform(benchmark::State& state)
{
    const ColorSpacePtr source = ColorSpace::FromStandard(2);
    const ColorSpacePtr device = ColorSpace::SRgbDevice();
    cmsHTRANSFORM transform = cmsCreateTransform(source->Handle(), TYPE_BGRA_8, device->Handle(), TYPE_BGRA_8,
                                                 INTENT_PERCEPTUAL, cmsFLAGS_COPY_ALPHA);
    QImage image = Pristine().copy();
    for (auto _ : state) {
        state.PauseTiming();
        Refill(image);
        state.ResumeTiming();
        cmsDoTransform(transform, image.bits(), image.bits(), cmsUInt32Number(kWidth) * kHeight);
        benchmark::DoNotOptimize(image.constBits());
    }
    cmsDeleteTransform(transform);
    state.counters["megapixels"] = double(kWidth) * kHeight / 1e6;
}

BENCHMARK(ProgramTransform)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);
BENCHMARK(DirectCmsDoTransform)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);

} // namespace

int main(int argc, char** argv)
{
    return benchratio::RunAgainstReferences(argc, argv, {{"ProgramTransform", "DirectCmsDoTransform"}});
}
