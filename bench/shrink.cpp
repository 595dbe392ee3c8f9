// Shrinking a 24-megapixel picture to a 1 MiB budget, as the stores do for drafts.

#include "document/store/documentruntime.h"
#include "imaging/ovuimage.h"
#include "platform/storage/bytestreams.h"

#include <QBuffer>
#include <QImage>

#include <benchmark/benchmark.h>

namespace {

constexpr DWORD kBudget = 1048576;

// 6000 x 4000 with detail in every pixel: a patterned picture enlarged smoothly.
ovuImage::ImagePtr TwentyFourMegapixels()
{
    // A tenth of the final width and height. The masks wrap each channel into 0 to 255: x = 100, y
    // = 50 gives red 850 & 0xFF = 82, green 136 and blue 86.
    QImage image(600, 400, QImage::Format_RGB32);
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            image.setPixel(x, y, qRgb((x * 7 + y * 3) & 0xFF, (x * y) & 0xFF, (x ^ y) & 0xFF));
    QByteArray png;
    // The pattern passes through PNG bytes in memory to become an ImagePtr; the byte array must
    // outlive the buffer and the stream that point to it.
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "png");
    CBytes_IStream stream(&png);
    ovuImage::ImagePtr picture = LoadImageFromStream(&stream);
    if (!picture || FAILED(picture->Resample(6000, 4000, 24)))
        return nullptr;
    return picture;
}

const ovuImage::ImagePtr& Picture()
{
    // Built once and shared by both benches; a null from a failed build is kept too.
    static const ovuImage::ImagePtr picture = TwentyFourMegapixels();
    return picture;
}

void Shrink(benchmark::State& state, bool resizeDraftOnly)
{
    // This first use builds the picture outside the timed loop.
    if (!Picture()) {
        state.SkipWithError("no picture");
        return;
    }
    SetResizeDraftOnly(resizeDraftOnly);
    LONG width = 0, height = 0;
    for (auto _ : state) {
        ovuImage::ImagePtr small = ShrinkBitmapRgb24(Picture(), kBudget, false);
        benchmark::DoNotOptimize(small);
        if (!small) {
            state.SkipWithError("shrinking failed");
            // Leaving by break, not return, still reaches the reset below, so the setting does not
            // carry over into the next bench.
            break;
        }
        small->GetWidth(&width);
        small->GetHeight(&height);
    }
    SetResizeDraftOnly(false);
    // 724 x 482 for 6000 x 4000.
    state.counters["width"] = width;
    // At 3 bytes a pixel, 724 x 482 takes 1,046,904 bytes, just within the budget of 1,048,576.
    state.counters["height"] = height;
}

void BM_ShrinkRgb24_24MP_1MiB(benchmark::State& state)
{
    Shrink(state, false);
}

void BM_ShrinkRgb24_24MP_1MiB_ResizeDraftOnly(benchmark::State& state)
{
    Shrink(state, true);
}

} // namespace

BENCHMARK(BM_ShrinkRgb24_24MP_1MiB)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ShrinkRgb24_24MP_1MiB_ResizeDraftOnly)->Unit(benchmark::kMillisecond);
