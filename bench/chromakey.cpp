// Keying a green-screen portrait of 6 and 24 megapixels by a profile (matte and spill
// removal, on all cores) beside a plain per-pixel pass over the same picture on as many
// threads in the same run: the floor that any keyer touching every pixel pays.
//
// Two pairs: the keying of a picture in memory (Key) against that pass (Floor), and the
// user's path from the file on disk (KeyFromFile: the final picture of a keyed image read from
// a saved job, as a print or an export reads it, the picture file linked) against the least
// any reader of the file pays (FloorFromFile): a new picture allocated as the program
// allocates its pictures, each pixel written into it once from the file's bytes, which every
// core reads for its band of rows (a BMP file), or which libjpeg-turbo decodes into it on
// every core, a decoder for each band of rows (a JPEG file). The engine's two ways from the file,
// against the same FloorFromFile: LoadKeyedFromFile reads the file and keys it at once (its
// matte handed out), ReadThenKeyFromFile reads it first and keys it after. The file cases run
// on a 24-bit BMP file (0) and a JPEG file of quality 92 (1) of the same picture.
//
// The user's path hands out the keyed picture as a QImage with its matte as alpha: the floor
// writes no more than that picture.
//
// Counters: cpu_ms is the processor time of the whole process per keying (all threads), which
// a busy machine changes far less than the wall-clock time.
//
//     build-bench/bench/bench_chromakey
//     build-bench/bench/bench_chromakey --benchmark_filter='FromFile'

#include "document/core/document.h"
#include "document/core/documentwkz.h"
#include "document/store/chromakey.h"
#include "imaging/jpegdecoder.h"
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
#include <QSemaphore>
#include <QTemporaryDir>
#include <QThreadPool>
#include <QtEndian>

#include <benchmark/benchmark.h>

#include <unistd.h>

#include <csetjmp>
#include <cstdio> // jpeglib.h needs FILE and size_t first

#include <jpeglib.h>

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

// The kinds of picture file the file cases read.
enum FileKind { Bmp = 0, Jpeg = 1 };

FileKind KindOf(const benchmark::State& state)
{
    return state.range(1) == Jpeg ? Jpeg : Bmp;
}

// The screen as a file on disk, written once: a lossless BMP file or a JPEG file.
QString ScreenFile(QSize size, FileKind kind = Bmp)
{
    static std::map<std::pair<int, int>, QString> files;
    QString& file = files[{size.width(), int(kind)}];
    if (file.isEmpty()) {
        file = QStringLiteral("/tmp/quillmar-bench-greenscreen-%1.%2")
                   .arg(size.width())
                   .arg(kind == Jpeg ? QStringLiteral("jpg") : QStringLiteral("bmp"));
        if (kind == Jpeg)
            Screen(size).save(file, "jpg", 92);
        else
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
// A row of a 24-bit BMP file (blue, green, red) made into pixels, each written once.
__attribute__((target_clones("arch=x86-64-v4", "avx2", "default"), noinline)) void
FloorRowFromBgr(const uchar* __restrict in, QRgb* __restrict line, int width)
{
    for (int x = 0; x < width; ++x)
        line[x] = 0xFF000000u | QRgb(in[3 * x + 2]) << 16 | QRgb(in[3 * x + 1]) << 8 | QRgb(in[3 * x]);
}
#pragma GCC pop_options

// Runs work(0) .. work(count - 1), the first on this thread, the others on the threads of
// Qt's pool, which stay from one picture to the next (as the engine's bands do).
template <class F>
void OnPoolThreads(int count, F&& work)
{
    QSemaphore done;
    for (int at = 1; at < count; ++at)
        QThreadPool::globalInstance()->start([&work, &done, at] {
            work(at);
            done.release();
        });
    if (count > 0)
        work(0);
    done.acquire(std::max(0, count - 1));
}

// Runs work(first, end) over as many bands of rows as there are cores, each on a thread of the pool.
template <class F>
void OnAllCores(int height, F&& work)
{
    const int cores = int(std::max(1u, std::thread::hardware_concurrency()));
    const int step = (height + cores - 1) / cores;
    OnPoolThreads((height + step - 1) / step,
                  [&work, step, height](int band) { work(band * step, std::min(height, (band + 1) * step)); });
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

// The floor of the path from a BMP file: a new picture allocated as the engine allocates
// its pictures, each pixel written into it once from the file's bytes, which every core reads
// for its band of rows a chunk at a time. The bench wrote the file: 24 bits, the bottom row
// first.
bool FloorPassFromBmp(const QString& file, QSize size)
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
    uchar* const bits = pixels.bits();
    const qsizetype bytesPerLine = pixels.bytesPerLine();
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
                FloorRowFromBgr(chunk.data() + (count - 1 - i) * stride,
                                reinterpret_cast<QRgb*>(bits + qsizetype(top + i) * bytesPerLine), width);
        }
    });
    benchmark::DoNotOptimize(pixels.constBits());
    benchmark::ClobberMemory();
    return !failed;
}

struct JpegFailure {
    jpeg_error_mgr manager;
    std::jmp_buf jump;
};

// One decoder of a JPEG file in memory, its failures caught.
class FloorDecoder {
public:
    explicit FloorDecoder(const QByteArray& bytes)
    {
        m_info.err = jpeg_std_error(&m_failure.manager);
        m_failure.manager.error_exit = [](j_common_ptr common) {
            std::longjmp(reinterpret_cast<JpegFailure*>(common->err)->jump, 1);
        };
        jpeg_create_decompress(&m_info);
        jpeg_mem_src(&m_info, reinterpret_cast<const unsigned char*>(bytes.constData()),
                     static_cast<unsigned long>(bytes.size()));
    }
    ~FloorDecoder() { jpeg_destroy_decompress(&m_info); }
    FloorDecoder(const FloorDecoder&) = delete;
    FloorDecoder& operator=(const FloorDecoder&) = delete;

    // The rows of MCUs one band starts at; zero when the file does not read.
    int RowsPerBand()
    {
        if (setjmp(m_failure.jump))
            return 0;
        jpeg_read_header(&m_info, TRUE);
        return m_info.max_v_samp_factor * DCTSIZE;
    }

    // Rows first .. end - 1 straight into the pixels, the entropy data before them passed over.
    bool Band(uchar* bits, qsizetype bytesPerLine, QSize size, int first, int end)
    {
        if (setjmp(m_failure.jump))
            return false;
        jpeg_read_header(&m_info, TRUE);
        m_info.out_color_space = JCS_EXT_BGRA;
        jpeg_start_decompress(&m_info);
        if (int(m_info.output_width) != size.width() || int(m_info.output_height) != size.height())
            return false;
        if (first > 0)
            jpeg_skip_scanlines(&m_info, JDIMENSION(first));
        while (int(m_info.output_scanline) < end) {
            JSAMPROW rows[16];
            const int at = int(m_info.output_scanline);
            const int count = std::min(16, end - at);
            for (int i = 0; i < count; ++i)
                rows[i] = bits + qsizetype(at + i) * bytesPerLine;
            jpeg_read_scanlines(&m_info, rows, JDIMENSION(count));
        }
        if (end == size.height())
            jpeg_finish_decompress(&m_info);
        return true;
    }

private:
    jpeg_decompress_struct m_info{};
    JpegFailure m_failure{};
};

// The floor of the path from a JPEG file: its bytes read, then decoded by libjpeg-turbo
// straight into a new picture allocated as the engine allocates its pictures, each pixel
// written once, by a decoder on every core for its band of rows of MCUs (each passes over the
// entropy data up to its band, which only one core can decode from the start), on the threads
// of Qt's pool, which stay from one picture to the next.
bool FloorPassFromJpeg(const QString& file, QSize size)
{
    QFile in(file);
    if (!in.open(QIODevice::ReadOnly))
        return false;
    const QByteArray bytes = in.readAll();
    const int rowsPerBand = FloorDecoder(bytes).RowsPerBand();
    if (rowsPerBand <= 0)
        return false;
    QImage pixels = ovuImage::NewPixels(size, QImage::Format_RGB32);
    uchar* const bits = pixels.bits();
    const qsizetype bytesPerLine = pixels.bytesPerLine();
    // The engine's plan of the bands: the later ones smaller, by what passing over the data
    // before them costs, so that all end about at once.
    const std::vector<int> starts = ovuImage::JpegBandStarts(
        (size.height() + rowsPerBand - 1) / rowsPerBand, qint64(size.width()) * size.height(), bytes.size(),
        int(std::max(1u, std::thread::hardware_concurrency())));
    std::atomic<bool> failed{false};
    OnPoolThreads(int(starts.size()) - 1, [&](int at) {
        FloorDecoder decoder(bytes);
        const std::size_t band = std::size_t(at);
        if (!decoder.Band(bits, bytesPerLine, size, starts[band] * rowsPerBand,
                          std::min(size.height(), starts[band + 1] * rowsPerBand)))
            failed = true;
    });
    benchmark::DoNotOptimize(pixels.constBits());
    benchmark::ClobberMemory();
    return !failed;
}

void FloorFromFile(benchmark::State& state)
{
    const QSize size = SizeOf(state);
    const FileKind kind = KindOf(state);
    const QString file = ScreenFile(size, kind);
    const double cpuBefore = benchchild::ProcessCpuSeconds();
    for (auto _ : state) {
        if (!(kind == Jpeg ? FloorPassFromJpeg(file, size) : FloorPassFromBmp(file, size))) {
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
    const QString file = ScreenFile(SizeOf(state), KindOf(state));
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

const KeyedJob& JobOf(QSize size, FileKind kind)
{
    static QTemporaryDir folder;
    static std::map<std::pair<int, int>, KeyedJob> jobs;
    KeyedJob& job = jobs[{size.width(), int(kind)}];
    if (!job.path.isEmpty())
        return job;
    const QString file = ScreenFile(size, kind);
    const QString path = folder.filePath(QStringLiteral("keyed%1-%2.wkz").arg(size.width()).arg(int(kind)));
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
    const KeyedJob& job = JobOf(size, KindOf(state));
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
    b->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(0.25)->Repetitions(15);
}

// The pictures in memory at each size; the files of each kind at each size.
void InMemory(benchmark::internal::Benchmark* b)
{
    b->Arg(6)->Arg(24)->Apply(Repeated);
}

void FromFiles(benchmark::internal::Benchmark* b)
{
    b->ArgNames({"MP", "jpeg"})->Args({6, Bmp})->Args({24, Bmp})->Args({6, Jpeg})->Args({24, Jpeg})->Apply(Repeated);
}

BENCHMARK(Key)->Apply(InMemory);
BENCHMARK(Floor)->Apply(InMemory);
BENCHMARK(KeyFromFile)->Apply(FromFiles);
BENCHMARK(FloorFromFile)->Apply(FromFiles);
BENCHMARK(LoadKeyedFromFile)->Apply(FromFiles);
BENCHMARK(ReadThenKeyFromFile)->Apply(FromFiles);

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
