// JPEG files of every kind of data the engine's readers meet made into a picture through the
// engine's load, at an eighth of their size (where the entropy data is cut into chunks on all
// cores) and whole, beside libjpeg alone decoding the same file at the same scale into the
// same pixel form, beside the engine's one decoder on the file's bytes already in memory, and
// beside `djpeg` as a process. The patterns: one flat colour and a checkerboard of single pixels
// (every block alike: guessed starts in the data never meet the true decoding), noise (the
// most bytes a pixel), a photograph-like picture, the same written progressive and with a
// restart marker every row of MCUs, and bands of one colour between bands of faint shading
// (guessed starts in them step in late); each small, at 4032 x 3024 (a phone's) and, for the
// first, the checkerboard and the photograph, at 6000 x 4000.
//
// Each iteration times the four in turn; the counters are minimums over the iterations (the
// machine is shared: the least is the time the work needs). x_libjpeg is the load's over
// libjpeg's, x_decoder over the one decoder's, x_djpeg over djpeg's; x_libjpeg_median is the
// median of the iterations' own ratios.

#include "imaging/jpegdecoder.h"
#include "imaging/ovuimage.h"

#include "childprocess.h"
#include "photolike.h"

#include <QFile>
#include <QImage>
#include <QImageWriter>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdint>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include <jpeglib.h>

namespace {

using Clock = std::chrono::steady_clock;

enum Pattern { Flat, Checkerboard, Noise, PhotoLike, Progressive, Restarts, Bands };
const char* const kPatternNames[] = {"flat", "checkerboard", "noise", "photo-like", "progressive", "restarts", "bands"};

constexpr std::size_t kDjpegRuns = 20;

const QSize kSizes[] = {QSize(640, 480), QSize(4032, 3024), QSize(6000, 4000)};

QImage Pixels(Pattern pattern, QSize size)
{
    if (pattern == PhotoLike || pattern == Progressive || pattern == Restarts)
        return benchphoto::PhotoLike(0, size);
    QImage image(size, QImage::Format_RGB32);
    if (pattern == Flat) {
        image.fill(qRgb(96, 140, 200));
        return image;
    }
    std::uint32_t state = 7;
    for (int y = 0; y < size.height(); ++y) {
        auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < size.width(); ++x) {
            if (pattern == Checkerboard) {
                line[x] = (x + y) % 2 ? qRgb(20, 20, 20) : qRgb(235, 235, 235);
                continue;
            }
            if (pattern == Bands) {
                if (y / 128 % 2 == 0) {
                    line[x] = qRgb(250, 250, 250);
                    continue;
                }
                state = state * 1103515245u + 12345u;
                const int grain = int(state >> 29) - 3;
                line[x] = qRgb(qBound(0, x * 255 / size.width() + grain, 255),
                               qBound(0, y * 200 / size.height() + grain, 255),
                               qBound(0, (x + y) / 8 % 256 + grain, 255));
                continue;
            }
            state = state * 1664525u + 1013904223u;
            line[x] = 0xFF000000u | (state >> 8);
        }
    }
    return image;
}

// The file of the pattern at the size, written once (quality 90, as Qt writes it; the
// restart markers put in by jpegtran).
QString FileOf(Pattern pattern, QSize size)
{
    static QTemporaryDir dir;
    static std::map<std::pair<int, int>, QString> files;
    const std::pair<int, int> key(int(pattern), size.width());
    auto found = files.find(key);
    if (found != files.end())
        return found->second;
    const QString stem =
        dir.filePath(QStringLiteral("%1-%2x%3").arg(kPatternNames[pattern]).arg(size.width()).arg(size.height()));
    const QString path = stem + QStringLiteral(".jpg");
    const QString written = pattern == Restarts ? stem + QStringLiteral("-plain.jpg") : path;
    QImageWriter writer(written, "jpeg");
    writer.setQuality(90);
    writer.setProgressiveScanWrite(pattern == Progressive);
    if (!dir.isValid() || !writer.write(Pixels(pattern, size)))
        return files[key] = QString();
    if (pattern == Restarts &&
        !benchchild::Spawn({"jpegtran", "-restart", "1", "-outfile", path.toStdString(), written.toStdString()}).ok)
        return files[key] = QString();
    return files[key] = path;
}

template <class Work>
double Seconds(Work&& work)
{
    const Clock::time_point start = Clock::now();
    if (!work())
        return -1;
    return std::chrono::duration<double>(Clock::now() - start).count();
}

// The engine's load of the file, at the scale.
bool Load(const QString& path, int denominator)
{
    const ovuImage::SizeChooser chooser = [denominator](const QSize& full) { return full / denominator; };
    ovuImage::ImagePtr picture;
    std::shared_ptr<ovuImage::IImageExtended> extended;
    if (FAILED(ovuImage::CreateImage(&picture)) || FAILED(ovuImage::QueryInterface(picture, &extended)))
        return false;
    return SUCCEEDED(denominator == 1 ? extended->LoadFile(path, 0) : extended->LoadFileReduced(path, chooser));
}

// The engine's one decoder on the file's bytes, read before.
bool Decoder(const QByteArray& bytes, int denominator)
{
    const ovuImage::SizeChooser chooser = [denominator](const QSize& full) { return full / denominator; };
    ovuImage::JpegMemoryBytes memory(bytes);
    QImage pixels;
    return ovuImage::DecodeJpeg(memory, denominator == 1 ? nullptr : &chooser, &pixels) ==
           ovuImage::JpegOutcome::Decoded;
}

// libjpeg alone: the file read through its own source, decoded at the scale into pixels of
// the form the engine makes (32-bit, the fourth byte 0xFF), in memory kept from run to run
// (the engine keeps its pixels' memory mapped too: a page first touched costs much on a
// virtual machine). The bench's files are whole: an error of libjpeg ends the process.
bool Libjpeg(const QString& path, int denominator)
{
    static std::vector<JSAMPLE> pixels;
    FILE* file = std::fopen(QFile::encodeName(path).constData(), "rb");
    if (!file)
        return false;
    jpeg_decompress_struct info;
    jpeg_error_mgr errors;
    info.err = jpeg_std_error(&errors);
    jpeg_create_decompress(&info);
    jpeg_stdio_src(&info, file);
    jpeg_read_header(&info, TRUE);
    info.scale_num = 1;
    info.scale_denom = unsigned(denominator);
#if Q_BYTE_ORDER == Q_LITTLE_ENDIAN
    info.out_color_space = JCS_EXT_BGRA;
#else
    info.out_color_space = JCS_EXT_ARGB;
#endif
    jpeg_start_decompress(&info);
    const std::size_t stride = 4 * std::size_t(info.output_width);
    if (pixels.size() < stride * info.output_height)
        pixels.resize(stride * info.output_height);
    JSAMPROW rows[16];
    while (info.output_scanline < info.output_height) {
        const JDIMENSION count = std::min<JDIMENSION>(16, info.output_height - info.output_scanline);
        for (JDIMENSION i = 0; i < count; ++i)
            rows[i] = pixels.data() + stride * (info.output_scanline + i);
        jpeg_read_scanlines(&info, rows, count);
    }
    jpeg_finish_decompress(&info);
    jpeg_destroy_decompress(&info);
    std::fclose(file);
    return true;
}

bool Djpeg(const QString& path, int denominator)
{
    return benchchild::Spawn({"djpeg", "-scale", "1/" + std::to_string(denominator), path.toStdString()}).ok;
}

double Least(const std::vector<double>& times)
{
    return *std::min_element(times.begin(), times.end());
}

// The load timed; libjpeg, the one decoder and djpeg in the same loop, for the ratios.
void BM_LoadBesideLibjpeg(benchmark::State& state)
{
    const auto pattern = Pattern(state.range(0));
    const QSize size = kSizes[state.range(1)];
    const int denominator = int(state.range(2));
    const QString path = FileOf(pattern, size);
    if (path.isEmpty()) {
        state.SkipWithError("no file");
        return;
    }
    state.SetLabel(std::string(kPatternNames[pattern]) + " " + std::to_string(size.width()) + "x" +
                   std::to_string(size.height()) + " 1/" + std::to_string(denominator) + ", " +
                   std::to_string(QFile(path).size() / 1024) + " KB");
    QFile file(path);
    const QByteArray bytes = file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    std::vector<double> load, libjpeg, decoder, djpeg, ratios;
    Libjpeg(path, denominator);
    for (auto _ : state) {
        const double l = Seconds([&] { return Load(path, denominator); });
        const double j = Seconds([&] { return Libjpeg(path, denominator); });
        const double o = Seconds([&] { return Decoder(bytes, denominator); });
        // A process costs milliseconds to start: djpeg's least of its first runs is enough.
        const double d = djpeg.size() < kDjpegRuns ? Seconds([&] { return Djpeg(path, denominator); }) : djpeg[0];
        if (l < 0 || j < 0 || o < 0 || d < 0) {
            state.SkipWithError("a decode failed");
            return;
        }
        state.SetIterationTime(l);
        load.push_back(l);
        libjpeg.push_back(j);
        decoder.push_back(o);
        djpeg.push_back(d);
        ratios.push_back(l / j);
    }
    std::nth_element(ratios.begin(), ratios.begin() + std::ptrdiff_t(ratios.size() / 2), ratios.end());
    state.counters["load_ms"] = 1000 * Least(load);
    state.counters["libjpeg_ms"] = 1000 * Least(libjpeg);
    state.counters["djpeg_ms"] = 1000 * Least(djpeg);
    state.counters["x_libjpeg"] = Least(load) / Least(libjpeg);
    state.counters["x_libjpeg_median"] = ratios[ratios.size() / 2];
    state.counters["x_decoder"] = Least(load) / Least(decoder);
    state.counters["x_djpeg"] = Least(load) / Least(djpeg);
}

void Cases(benchmark::internal::Benchmark* bench)
{
    for (int size = 0; size < 2; ++size)
        for (int denominator : {8, 1})
            for (int pattern = Flat; pattern <= Bands; ++pattern)
                bench->Args({pattern, size, denominator});
    for (int pattern : {Flat, Checkerboard, PhotoLike})
        bench->Args({pattern, 2, 8});
}

} // namespace

BENCHMARK(BM_LoadBesideLibjpeg)
    ->ArgNames({"pattern", "size", "scale"})
    ->Apply(Cases)
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->MinTime(1);

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    benchmark::AddCustomContext("build", QUILLMAR_BENCH_BUILD);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
