// The raster key of a 6- and a 24-megapixel photograph as a background picked from a file
// gets it: the JPEG file read from disk into a picture, then CalcBitmapKey, every time;
// beside it the load alone, the key alone on a picture loaded once, and the stream key. The
// references in the same run: `md5sum` of the same pixels as raw rows (three bytes per
// pixel, blue, green, red, rows from the top: the bytes the key digests) in a file on disk;
// `djpeg` of the JPEG file alone; and `djpeg | md5sum`, the file decoded and its rows
// digested by two processes at once. The key is defined over the decoded rows, so the
// decode is part of its floor: the last is the fair reference of the user's path. A spawned
// md5sum costs about a millisecond to start, far below the time it digests; the in-process
// MD5 over the same raw file read from disk is there to show that.
//
// Counters: cpu_ms is processor time per key (for md5sum, the child's); MB_per_s is the
// raw pixel bytes over the time.

#include "document/resources/bitmapkey.h"
#include "foundation/md5.h"
#include "imaging/ovuimage.h"

#include "childprocess.h"
#include "photolike.h"
#include "ratioreporter.h"

#include <QFile>
#include <QImage>
#include <QImageWriter>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <map>
#include <string>
#include <vector>

#include <unistd.h>

namespace {

// 6 or 24 megapixels.
QSize SizeOf(const benchmark::State& state)
{
    return state.range(0) == 24 ? QSize(benchphoto::kWidth, benchphoto::kHeight) : QSize(3000, 2000);
}

struct Files {
    QTemporaryDir dir;
    QString jpeg;
    QString raw;
    bool ok = false;
};

bool MakeFiles(Files& f, QSize size)
{
    if (!f.dir.isValid())
        return false;
    const QImage photo = benchphoto::PhotoLike(0, size);
    f.jpeg = f.dir.filePath(QStringLiteral("photo.jpg"));
    QImageWriter writer(f.jpeg, "jpg");
    writer.setQuality(92);
    if (!writer.write(photo))
        return false;
    f.raw = f.dir.filePath(QStringLiteral("photo.bgr"));
    QFile raw(f.raw);
    if (!raw.open(QIODevice::WriteOnly))
        return false;
    // The rows of the picture the engine decodes from the JPEG file, not of the QImage
    // before it was compressed.
    const QImage decoded = QImage(f.jpeg).convertToFormat(QImage::Format_RGB32);
    QByteArray row(decoded.width() * 3, Qt::Uninitialized);
    for (int y = 0; y < decoded.height(); ++y) {
        const QRgb* line = reinterpret_cast<const QRgb*>(decoded.constScanLine(y));
        for (int x = 0; x < decoded.width(); ++x) {
            row[3 * x] = char(qBlue(line[x]));
            row[3 * x + 1] = char(qGreen(line[x]));
            row[3 * x + 2] = char(qRed(line[x]));
        }
        if (raw.write(row) != row.size())
            return false;
    }
    raw.close();
    sync(); // the disk is quiet while anything is timed
    return true;
}

const Files& FilesOf(const benchmark::State& state)
{
    static std::map<int, Files> files;
    const QSize size = SizeOf(state);
    Files& f = files[size.width()];
    if (f.jpeg.isEmpty())
        f.ok = MakeFiles(f, size);
    return f;
}


ovuImage::ImagePtr LoadPicture(const QString& path)
{
    ovuImage::ImagePtr picture;
    if (FAILED(ovuImage::CreateImage(&picture)) || FAILED(picture->LoadFile(path, 0)))
        return nullptr;
    return picture;
}

void Counters(benchmark::State& state, double cpuSeconds)
{
    const QSize size = SizeOf(state);
    const double rawBytes = double(size.width()) * size.height() * 3;
    state.counters["cpu_ms"] = 1000 * cpuSeconds / double(state.iterations());
    state.counters["MB_per_s"] = benchmark::Counter(rawBytes * double(state.iterations()) / 1e6,
                                                    benchmark::Counter::kIsRate);
}

template <class Work>
void InProcess(benchmark::State& state, Work&& work)
{
    if (!FilesOf(state).ok) {
        state.SkipWithError("no files");
        return;
    }
    work(); // untimed: the first round pays for starting up (Qt's plugins, the allocator's pools)
    const double cpuBefore = benchchild::ProcessCpuSeconds();
    for (auto _ : state)
        if (!work()) {
            state.SkipWithError("no key");
            return;
        }
    Counters(state, benchchild::ProcessCpuSeconds() - cpuBefore);
}

// The user's path: the file read into a picture, then its raster key.
void LoadAndKey(benchmark::State& state)
{
    const QString jpeg = FilesOf(state).jpeg;
    InProcess(state, [&] {
        const CStringW key = CalcBitmapKey(LoadPicture(jpeg));
        benchmark::DoNotOptimize(key.data());
        return key.size() == 22;
    });
}

void LoadAlone(benchmark::State& state)
{
    const QString jpeg = FilesOf(state).jpeg;
    InProcess(state, [&] { return LoadPicture(jpeg) != nullptr; });
}

void KeyAlone(benchmark::State& state)
{
    const ovuImage::ImagePtr picture = FilesOf(state).ok ? LoadPicture(FilesOf(state).jpeg) : nullptr;
    InProcess(state, [&] {
        const CStringW key = CalcBitmapKey(picture);
        benchmark::DoNotOptimize(key.data());
        return key.size() == 22;
    });
}

void StreamKeyAlone(benchmark::State& state)
{
    const ovuImage::ImagePtr picture = FilesOf(state).ok ? LoadPicture(FilesOf(state).jpeg) : nullptr;
    InProcess(state, [&] {
        const CStringW key = CalcBitmapStreamKey(picture);
        benchmark::DoNotOptimize(key.data());
        return key.size() == 22;
    });
}

// The same MD5 code over the raw file read from disk in 1 MiB blocks.
void Md5OfRawFile(benchmark::State& state)
{
    const QString raw = FilesOf(state).raw;
    InProcess(state, [&] {
        QFile file(raw);
        if (!file.open(QIODevice::ReadOnly))
            return false;
        CMD5 md5;
        QByteArray block(1 << 20, Qt::Uninitialized);
        qint64 read = 0;
        while ((read = file.read(block.data(), block.size())) > 0)
            md5.Update(block.constData(), std::size_t(read));
        unsigned char digest[16];
        md5.Final(digest);
        benchmark::DoNotOptimize(digest);
        return true;
    });
}


// A reference program on the files of the case's size; its processor time is the children's.
void Reference(benchmark::State& state, const std::vector<std::string>& args)
{
    if (!FilesOf(state).ok) {
        state.SkipWithError("no files");
        return;
    }
    double cpu = 0;
    benchchild::Run(args, QString(), cpu); // untimed: the file is in the page cache as it is for the others
    cpu = 0;
    for (auto _ : state) {
        if (!benchchild::Run(args, QString(), cpu)) {
            state.SkipWithError("the reference failed");
            return;
        }
    }
    Counters(state, cpu);
}

void Md5sumRaw(benchmark::State& state)
{
    Reference(state, {"md5sum", FilesOf(state).raw.toStdString()});
}

void Djpeg(benchmark::State& state)
{
    Reference(state, {"djpeg", "-outfile", "/dev/null", FilesOf(state).jpeg.toStdString()});
}

// The file decoded to rows of three bytes a pixel and those digested, as two processes in a
// pipe. The shell costs about a millisecond.
void DjpegMd5sum(benchmark::State& state)
{
    Reference(state, {"sh", "-c", "djpeg \"$0\" | md5sum", FilesOf(state).jpeg.toStdString()});
}

BENCHMARK(Md5sumRaw)->Arg(6)->Arg(24)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2);
BENCHMARK(Djpeg)->Arg(6)->Arg(24)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2);
BENCHMARK(DjpegMd5sum)->Arg(6)->Arg(24)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2);
BENCHMARK(Md5OfRawFile)->Arg(6)->Arg(24)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2);
BENCHMARK(LoadAlone)->Arg(6)->Arg(24)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2);
BENCHMARK(LoadAndKey)->Arg(6)->Arg(24)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2);
BENCHMARK(KeyAlone)->Arg(6)->Arg(24)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2);
BENCHMARK(StreamKeyAlone)->Arg(6)->Arg(24)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2);

} // namespace

int main(int argc, char** argv)
{
    return benchratio::RunAgainstReferences(argc, argv,
                                            {{"LoadAndKey", "DjpegMd5sum"},
                                             {"LoadAndKey", "Md5sumRaw"},
                                             {"LoadAlone", "Djpeg"},
                                             {"KeyAlone", "Md5sumRaw"},
                                             {"StreamKeyAlone", "Md5sumRaw"},
                                             {"Md5OfRawFile", "Md5sumRaw"}});
}
