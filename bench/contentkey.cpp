// The raster key of a 24-megapixel photograph as a background picked from a file gets it:
// the JPEG file read from disk into a picture, then CalcBitmapKey, every time; beside it the
// key alone on a picture loaded once, and the stream key. The reference in the same run:
// `md5sum` of the same pixels as raw rows (three bytes per pixel, blue, green, red, rows
// from the top: the bytes the key digests) in a file on disk. A spawned md5sum costs about
// a millisecond to start, far below the time it digests; the in-process MD5 over the same
// raw file read from disk is there to show that.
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

#include <string>
#include <vector>

#include <unistd.h>

namespace {

using benchphoto::kHeight;
using benchphoto::kWidth;
constexpr double kRawBytes = double(kWidth) * kHeight * 3;

struct Files {
    QTemporaryDir dir;
    QString jpeg;
    QString raw;
    bool ok = false;
};

bool MakeFiles(Files& f)
{
    if (!f.dir.isValid())
        return false;
    const QImage photo = benchphoto::PhotoLike();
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
    QByteArray row(kWidth * 3, Qt::Uninitialized);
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

const Files& TheFiles()
{
    static Files files;
    static const bool made = files.ok = MakeFiles(files);
    (void)made;
    return files;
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
    state.counters["cpu_ms"] = 1000 * cpuSeconds / double(state.iterations());
    state.counters["MB_per_s"] = benchmark::Counter(kRawBytes * double(state.iterations()) / 1e6,
                                                    benchmark::Counter::kIsRate);
}

template <class Work>
void InProcess(benchmark::State& state, Work&& work)
{
    if (!TheFiles().ok) {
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
    InProcess(state, [] {
        const CStringW key = CalcBitmapKey(LoadPicture(TheFiles().jpeg));
        benchmark::DoNotOptimize(key.data());
        return key.size() == 22;
    });
}

void KeyAlone(benchmark::State& state)
{
    const ovuImage::ImagePtr picture = TheFiles().ok ? LoadPicture(TheFiles().jpeg) : nullptr;
    InProcess(state, [&] {
        const CStringW key = CalcBitmapKey(picture);
        benchmark::DoNotOptimize(key.data());
        return key.size() == 22;
    });
}

void StreamKeyAlone(benchmark::State& state)
{
    const ovuImage::ImagePtr picture = TheFiles().ok ? LoadPicture(TheFiles().jpeg) : nullptr;
    InProcess(state, [&] {
        const CStringW key = CalcBitmapStreamKey(picture);
        benchmark::DoNotOptimize(key.data());
        return key.size() == 22;
    });
}

// The same MD5 code over the raw file read from disk in 1 MiB blocks.
void Md5OfRawFile(benchmark::State& state)
{
    InProcess(state, [] {
        QFile file(TheFiles().raw);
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


void Md5sumRaw(benchmark::State& state)
{
    if (!TheFiles().ok) {
        state.SkipWithError("no files");
        return;
    }
    const std::vector<std::string> args = {"md5sum", TheFiles().raw.toStdString()};
    double cpu = 0;
    benchchild::Run(args, QString(), cpu); // untimed: the file is in the page cache as it is for the others
    cpu = 0;
    for (auto _ : state) {
        if (!benchchild::Run(args, QString(), cpu)) {
            state.SkipWithError("md5sum failed");
            return;
        }
    }
    Counters(state, cpu);
}

BENCHMARK(Md5sumRaw)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2);
BENCHMARK(Md5OfRawFile)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2);
BENCHMARK(LoadAndKey)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2);
BENCHMARK(KeyAlone)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2);
BENCHMARK(StreamKeyAlone)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2);

} // namespace

int main(int argc, char** argv)
{
    return benchratio::RunAgainstReferences(argc, argv,
                                            {{"LoadAndKey", "Md5sumRaw"},
                                             {"KeyAlone", "Md5sumRaw"},
                                             {"StreamKeyAlone", "Md5sumRaw"},
                                             {"Md5OfRawFile", "Md5sumRaw"}});
}
