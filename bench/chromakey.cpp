// Keying a green-screen portrait of 6 and 24 megapixels by a profile (matte and spill
// removal, on all cores) beside a plain per-pixel pass over the same picture on as many
// threads in the same run: the floor that any keyer touching every pixel pays.
//
// Two pairs: the keying of a picture in memory (Key) against that pass (Floor), and the
// user's path from the file on disk (KeyFromFile: the final picture of a keyed image read from
// a saved job, as a print or an export reads it, the picture file linked) against the same
// pass made from the file's bytes, read on every core (FloorFromFile). The engine's two ways
// from the file, against the same FloorFromFile: LoadKeyedFromFile reads the file and keys it
// at once (its matte handed out), ReadThenKeyFromFile reads it first and keys it after.
//
// The user's path hands out the keyed picture as a QImage: the engine's pixels are handed over,
// not copied, so the floor holds no third write for it; the matte is made and dropped.
//
// Counters: cpu_ms is the processor time of the whole process per keying (all threads), which
// a busy machine changes far less than the wall-clock time.

#include "document/core/document.h"
#include "document/core/documentwkz.h"
#include "document/store/chromakey.h"
#include "imaging/keyer.h"
#include "imaging/keying.h"
#include "imaging/ovuimage.h"
#include "imaging/picture.h"
#include "foundation/options.h"
#include "platform/profile.h"

#include "../tests/support/greenscreen.h"
#include "childprocess.h"
#include "ratioreporter.h"

#include <QApplication>
#include <QFile>
#include <QImage>
#include <QTemporaryDir>
#include <QtEndian>

#include <benchmark/benchmark.h>

#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <map>
#include <thread>
#include <vector>

namespace {

// 6 or 24 megapixels.
QSize SizeOf(const benchmark::State& state)
{
    return state.range(0) == 24 ? QSize(6000, 4000) : QSize(3000, 2000);
}

const QImage& Screen(QSize size)
{
    static std::map<int, QImage> screens;
    QImage& pixels = screens[size.width()];
    if (pixels.isNull())
        pixels = testsupport::GreenScreen(size).pixels;
    return pixels;
}

QByteArray Profile(QSize size)
{
    return ovuImage::FormatKeyProfile(ovuImage::ComputeKeyProfile(Screen(size), 0, 0));
}

// The screen as a lossless file on disk, written once.
QString ScreenFile(QSize size)
{
    static std::map<int, QString> files;
    QString& file = files[size.width()];
    if (file.isEmpty()) {
        file = QStringLiteral("/tmp/quillmar-bench-greenscreen-%1.bmp").arg(size.width());
        Screen(size).save(file);
    }
    return file;
}

// The engine's picture of the screen; the pixels reach it once, through a lossless file.
ovuImage::ImagePtr Original(QSize size)
{
    static std::map<int, ovuImage::ImagePtr> originals;
    ovuImage::ImagePtr& original = originals[size.width()];
    if (!original) {
        const QString file = ScreenFile(size);
        ovuImage::CreateImage(&original);
        if (FAILED(original->LoadFile(file, 0)))
            original.reset();
    }
    return original;
}

ovuImage::ImagePtr Picture(const ovuImage::ImagePtr& original)
{
    ovuImage::ImagePtr picture;
    if (!original || FAILED(ovuImage::CreateImage(&picture)))
        return nullptr;
    return SUCCEEDED(picture->CopyFrom(original.get())) ? picture : nullptr;
}

void Counters(benchmark::State& state, double cpuSeconds)
{
    state.counters["megapixels"] = double(state.range(0));
    state.counters["cpu_ms"] = 1000 * cpuSeconds / double(state.iterations());
}

void Key(benchmark::State& state)
{
    // The profile is computed once, outside the timing: the bench times the keying.
    const QByteArray profile = Profile(SizeOf(state));
    const ovuImage::ImagePtr original = Original(SizeOf(state));
    const double cpuBefore = benchchild::ProcessCpuSeconds();
    for (auto _ : state) {
        state.PauseTiming();
        ovuImage::ImagePtr picture = Picture(original);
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
    Counters(state, benchchild::ProcessCpuSeconds() - cpuBefore);
}

// One row of the floor, built with the keyer's own vectorising options and processor versions,
// so that the floor is as fast as this compiler makes a pass over every pixel.
#pragma GCC push_options
#pragma GCC optimize("tree-vectorize", "vect-cost-model=dynamic")
__attribute__((target_clones("arch=x86-64-v4", "avx2", "default"), noinline)) void
FloorRow(const QRgb* __restrict in, QRgb* __restrict line, uchar* __restrict grey, int width)
{
    for (int x = 0; x < width; ++x) {
        const QRgb p = in[x];
        grey[x] = uchar((qRed(p) * 77 + qGreen(p) * 150 + qBlue(p) * 29) >> 8);
        line[x] = (p & 0xFF000000u) | (~p & 0x00FFFFFFu);
    }
}
// The same from a row of a 24-bit BMP file (blue, green, red).
__attribute__((target_clones("arch=x86-64-v4", "avx2", "default"), noinline)) void
FloorRowBgr(const uchar* __restrict in, QRgb* __restrict line, uchar* __restrict grey, int width)
{
    for (int x = 0; x < width; ++x) {
        const int b = in[3 * x], g = in[3 * x + 1], r = in[3 * x + 2];
        grey[x] = uchar((r * 77 + g * 150 + b * 29) >> 8);
        line[x] = 0xFF000000u | QRgb(255 - r) << 16 | QRgb(255 - g) << 8 | QRgb(255 - b);
    }
}
#pragma GCC pop_options

// Runs work(first, end) over as many bands of rows as there are cores, each on a thread.
template <class F>
void OnAllCores(int height, F&& work)
{
    const int cores = int(std::max(1u, std::thread::hardware_concurrency()));
    const int step = (height + cores - 1) / cores;
    std::vector<std::thread> threads;
    for (int first = 0; first < height; first += step)
        threads.emplace_back([&work, first, step, height] { work(first, std::min(height, first + step)); });
    for (std::thread& t : threads)
        t.join();
}

// A new picture and a grey plane made from every pixel of the picture, in bands of rows on
// all cores: what any keyer that hands out a new keyed picture and its matte pays at least.
void FloorPass(const QImage& source)
{
    const int height = source.height(), width = source.width();
    {
        // Made as the engine makes its new pictures.
        QImage pixels = ovuImage::NewPixels(source.size(), source.format());
        QImage grey = ovuImage::NewPixels(source.size(), QImage::Format_Grayscale8);
        std::vector<const QRgb*> from(static_cast<std::size_t>(height));
        std::vector<QRgb*> rows(static_cast<std::size_t>(height));
        std::vector<uchar*> greyRows(static_cast<std::size_t>(height));
        for (int y = 0; y < height; ++y) {
            from[std::size_t(y)] = reinterpret_cast<const QRgb*>(source.constScanLine(y));
            rows[std::size_t(y)] = reinterpret_cast<QRgb*>(pixels.scanLine(y));
            greyRows[std::size_t(y)] = grey.scanLine(y);
        }
        OnAllCores(height, [&](int first, int end) {
            for (int y = first; y < end; ++y)
                FloorRow(from[std::size_t(y)], rows[std::size_t(y)], greyRows[std::size_t(y)], width);
        });
        benchmark::DoNotOptimize(pixels.constBits());
        benchmark::DoNotOptimize(grey.constBits());
        benchmark::ClobberMemory();
    }
}

void Floor(benchmark::State& state)
{
    const QImage& source = Screen(SizeOf(state));
    const double cpuBefore = benchchild::ProcessCpuSeconds();
    for (auto _ : state)
        FloorPass(source);
    Counters(state, benchchild::ProcessCpuSeconds() - cpuBefore);
}

// The floor of the path from the file: a new picture and grey plane as FloorPass makes them,
// each pixel written once from the file's bytes, which every core reads for its band of
// rows a chunk at a time. The bench wrote the file: 24 bits, the bottom row first.
bool FloorPassFromFile(const QString& file, QSize size)
{
    QFile in(file);
    char head[54];
    if (!in.open(QIODevice::ReadOnly) || pread(in.handle(), head, sizeof head, 0) != qint64(sizeof head))
        return false;
    const qint64 firstRow = qFromLittleEndian<quint32>(head + 10);
    const int width = size.width(), height = size.height();
    const qint64 stride = (qint64(width) * 3 + 3) / 4 * 4;
    const int chunkRows = int(std::max<qint64>(1, (qint64(256) << 10) / stride));
    QImage pixels = ovuImage::NewPixels(size, QImage::Format_RGB32);
    QImage grey = ovuImage::NewPixels(size, QImage::Format_Grayscale8);
    uchar* const bits = pixels.bits();
    uchar* const greyBits = grey.bits();
    const qsizetype bytesPerLine = pixels.bytesPerLine(), greyBytesPerLine = grey.bytesPerLine();
    std::atomic<bool> failed{false};
    OnAllCores(height, [&](int first, int end) {
        std::vector<uchar> chunk;
        for (int top = first; top < end; top += chunkRows) {
            const int count = std::min(chunkRows, end - top);
            const qint64 lowest = qint64(height) - top - count;
            const qint64 length = count * stride;
            chunk.resize(std::size_t(length));
            if (pread(in.handle(), chunk.data(), std::size_t(length), off_t(firstRow + lowest * stride)) != length) {
                failed = true;
                return;
            }
            for (int i = 0; i < count; ++i)
                FloorRowBgr(chunk.data() + (count - 1 - i) * stride,
                            reinterpret_cast<QRgb*>(bits + qsizetype(top + i) * bytesPerLine),
                            greyBits + qsizetype(top + i) * greyBytesPerLine, width);
        }
    });
    benchmark::DoNotOptimize(pixels.constBits());
    benchmark::DoNotOptimize(grey.constBits());
    benchmark::ClobberMemory();
    return !failed;
}

void FloorFromFile(benchmark::State& state)
{
    const QSize size = SizeOf(state);
    const QString file = ScreenFile(size);
    const double cpuBefore = benchchild::ProcessCpuSeconds();
    for (auto _ : state) {
        if (!FloorPassFromFile(file, size)) {
            state.SkipWithError("the picture file does not read");
            return;
        }
    }
    Counters(state, benchchild::ProcessCpuSeconds() - cpuBefore);
}

// A picture keyed by the profile from its file: read and keyed at once, or read first and
// keyed after.
HRESULT LoadKeyed(const ovuImage::ImagePtr& picture, const QString& file, const QByteArray& profile, bool atOnce)
{
    if (atOnce) {
        std::shared_ptr<ovuImage::IImageKeyedFile> keyedFile;
        HRESULT hr = ovuImage::QueryInterface(picture, &keyedFile);
        return FAILED(hr) ? hr : keyedFile->LoadFileKeyed(file, profile);
    }
    std::shared_ptr<ovuImage::IImageChromaProfile> keyer;
    HRESULT hr = picture->LoadFile(file, 0);
    if (SUCCEEDED(hr))
        hr = ovuImage::QueryInterface(picture, &keyer);
    return FAILED(hr) ? hr : keyer->SetProfile(profile);
}

// What a keying of a picture costs from its file: read, keyed and its matte handed out.
void TimeKeyingFromFile(benchmark::State& state, bool atOnce)
{
    const QByteArray profile = Profile(SizeOf(state));
    const QString file = ScreenFile(SizeOf(state));
    const double cpuBefore = benchchild::ProcessCpuSeconds();
    for (auto _ : state) {
        ovuImage::ImagePtr picture;
        std::shared_ptr<ovuImage::IImageRawBitmap> raw;
        ovuImage::ImagePtr matte;
        if (FAILED(ovuImage::CreateImage(&picture)) || FAILED(ovuImage::QueryInterface(picture, &raw)) ||
            FAILED(LoadKeyed(picture, file, profile, atOnce)) || FAILED(raw->GetMatte(&matte))) {
            state.SkipWithError("the picture file does not load keyed");
            return;
        }
        benchmark::DoNotOptimize(matte.get());
    }
    Counters(state, benchchild::ProcessCpuSeconds() - cpuBefore);
}

// The picture file read and keyed at once.
void LoadKeyedFromFile(benchmark::State& state)
{
    TimeKeyingFromFile(state, true);
}

// The same in two steps, as a caller that reads the picture first and keys it after pays:
// the file read into the picture's pixels, then those pixels keyed where they lie.
void ReadThenKeyFromFile(benchmark::State& state)
{
    TimeKeyingFromFile(state, false);
}

// A job file holding the screen's picture file linked, keyed by its profile, saved once
// outside the timing as the program saves it; the image's key, to find it in the job again.
struct KeyedJob {
    QString path;
    CStringW imageKey;
};

const KeyedJob& JobOf(QSize size)
{
    static QTemporaryDir folder;
    static std::map<int, KeyedJob> jobs;
    KeyedJob& job = jobs[size.width()];
    if (!job.path.isEmpty())
        return job;
    const QString file = ScreenFile(size);
    const QString path = folder.filePath(QStringLiteral("keyed%1.wkz").arg(size.width()));
    CTheDocument document(CTheDocument::StoreJobFile);
    const CStringW name = path.toStdU16String();
    document.NewFile(&name, 0, nullptr, false);
    CNewImageInfo info;
    std::shared_ptr<ovuImage::IImageExtended> extended;
    if (FAILED(ovuImage::CreateImage(&info.Bitmap)) || FAILED(ovuImage::QueryInterface(info.Bitmap, &extended)) ||
        FAILED(extended->LoadFileScaled(file, 750, 750)))
        return job;
    info.Path = file.toStdU16String();
    const CObjectID image = document.AddImage(ImageTypeIndividual, -1, info, 1, nullptr);
    ChromaKey key;
    key.Kind = 1;
    key.IsOn = true;
    key.Profile = Profile(size).toStdString();
    document.SetImageChromaKey(image, key);
    job.imageKey = document.GetImageKey(image);
    document.SaveFile();
    document.CloseFile();
    job.path = path;
    return job;
}

// The user's path: the job opened outside the timing, then each time the final picture of
// the keyed image read for a cell of the picture's own size, as a print or an export of it
// at full size reads it: the reader the store hands out, run, its picture handed out.
void KeyFromFile(benchmark::State& state)
{
    const QSize size = SizeOf(state);
    const KeyedJob& job = JobOf(size);
    CTheDocument document(CTheDocument::StoreJobFile);
    if (job.path.isEmpty() || !document.OpenFile(job.path.toStdU16String(), 0)) {
        state.SkipWithError("no job");
        return;
    }
    const CObjectID image = document.FindImageByKey(job.imageKey);
    const double cpuBefore = benchchild::ProcessCpuSeconds();
    for (auto _ : state) {
        const CFinalPictureReader reader = document.GetFinalPictureReader(image);
        const QImage picture = reader ? reader(size) : QImage();
        if (picture.size() != size) {
            state.SkipWithError("the final picture was not read");
            break;
        }
        benchmark::DoNotOptimize(picture.constBits());
    }
    Counters(state, benchchild::ProcessCpuSeconds() - cpuBefore);
    document.CloseFile();
}

// Many short repetitions of each case, interleaved with those of its reference: a machine
// whose load changes from second to second weighs on both alike, and the medians are compared.
void Repeated(benchmark::internal::Benchmark* b)
{
    b->Arg(6)->Arg(24)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(0.25)->Repetitions(15);
}

BENCHMARK(Key)->Apply(Repeated);
BENCHMARK(Floor)->Apply(Repeated);
BENCHMARK(KeyFromFile)->Apply(Repeated);
BENCHMARK(FloorFromFile)->Apply(Repeated);
BENCHMARK(LoadKeyedFromFile)->Apply(Repeated);
BENCHMARK(ReadThenKeyFromFile)->Apply(Repeated);

} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    // The run's own settings and files, so that the user's neither shape nor take the run.
    QTemporaryDir scratch;
    ProfileFileOverride settings(scratch.filePath(QStringLiteral("profile.ini")));
    GetOptions().FilesPath = scratch.path();
    InstallJobFileStore();
    // "Key" pairs KeyFromFile with FloorFromFile by its name; the second pair, with the pass alone.
    return benchratio::RunAgainstReferences(
        argc, argv, {{"Key", "Floor"}, {"KeyFromFile", "Floor"}, {"LoadKeyed", "Floor"}, {"ReadThenKey", "Floor"}},
        true);
}
