// Exported images: camera-sized pictures (6000 x 4000, JPEG files) each loaded, cut to the
// centred 4 : 3 part and resampled to 2000 x 1500, sharpened (kernel 3, strength 50) and
// saved as JPEG files of quality 90, the way the image export composes and saves them
// (its worker's steps: ComposeExportImage and SaveExportImage), the pictures spread over
// all cores. Beside it in the same run, `vips` does the same to the same files (crop,
// resize, sharpen, jpegsave) with xargs -P over as many cores, one shell a picture.
//
// The export sharpens before it resamples, as its composition does; vips sharpens the
// resampled picture, which is the cheaper order for it.
//
// The pictures (QUILLMAR_BENCH_PICTURES of them, 1000 by default, distinct files of about
// 10 MB) are made once into "quillmar-bench-imageexport" in the temporary folder and kept
// for later runs; the exported files go to folders beside them.

#include "export/exportedimage.h"
#include "export/imageexportsettings.h"
#include "imaging/ovuimage.h"

#include "childprocess.h"
#include "photolike.h"
#include "ratioreporter.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>

#include <benchmark/benchmark.h>

#include <atomic>
#include <cstdio>
#include <string>

namespace {

constexpr int kOutWidth = 2000;
constexpr int kOutHeight = 1500;

int PictureCount()
{
    const int wanted = qEnvironmentVariableIntValue("QUILLMAR_BENCH_PICTURES");
    return wanted > 0 ? wanted : 1000;
}

const benchphoto::PhotoFiles& Pictures()
{
    static const benchphoto::PhotoFiles files =
        benchphoto::MakePhotoFiles(QStringLiteral("quillmar-bench-imageexport"), PictureCount());
    return files;
}

QString OutFolder(const char* kind)
{
    const QString folder = QDir(Pictures().folder).filePath(QString::fromLatin1(kind));
    QDir(folder).removeRecursively();
    QDir().mkpath(folder);
    return folder;
}

void BM_Export_ImagesToJpeg(benchmark::State& state)
{
    const benchphoto::PhotoFiles& pictures = Pictures();
    const int count = std::min(int(state.range(0)), int(pictures.paths.size()));
    ExportComposeOptions options;
    options.sameSize = false;
    options.width = kOutWidth;
    options.height = kOutHeight;
    options.dpi = 300;
    options.sharpen.On = true;
    options.sharpen.Kernel = 3;
    options.sharpen.Strength = 50;
    std::atomic<int> failed{0};
    for (auto _ : state) {
        state.PauseTiming();
        const QString out = OutFolder("export");
        state.ResumeTiming();
        benchchild::OnAllCores(count, [&](int i) {
            ovuImage::ImagePtr picture;
            if (FAILED(ovuImage::CreateImage(&picture)) || FAILED(picture->LoadFile(pictures.paths[i], 24))) {
                ++failed;
                return;
            }
            const ComposedExportImage composed = ComposeExportImage(picture, nullptr, nullptr, CCropScale(), options);
            if (!SaveExportImage(QDir(out).filePath(QStringLiteral("%1.jpg").arg(i)), composed, ExportTypeJpeg, 24))
                ++failed;
        });
    }
    if (failed)
        state.SkipWithError("a picture failed");
    state.counters["pictures"] = count;
}

void BM_Reference_Vips_ImagesToJpeg(benchmark::State& state)
{
    const benchphoto::PhotoFiles& pictures = Pictures();
    const int count = std::min(int(state.range(0)), int(pictures.paths.size()));
    QStringList paths = pictures.paths.mid(0, count);
    const QString list = QDir(pictures.folder).filePath(QStringLiteral("list-%1").arg(count));
    if (!benchchild::WriteFileList(paths, list)) {
        state.SkipWithError("no list");
        return;
    }
    // The centred 4 : 3 part of 6000 x 4000 is 5333 x 4000 from x 333.
    const QString scale = QString::number(double(kOutWidth) / 5333.0, 'f', 6);
    bool ok = true;
    for (auto _ : state) {
        state.PauseTiming();
        const QString out = OutFolder("vips");
        state.ResumeTiming();
        const QString script =
            QStringLiteral("f=\"$1\"; b=$(basename \"$f\" .jpg); t=\"%1/$b\"; "
                           "vips crop \"$f\" \"$t-c.v\" 333 0 5333 4000 && vips resize \"$t-c.v\" \"$t-r.v\" %2 && "
                           "vips sharpen \"$t-r.v\" \"$t.jpg[Q=90]\" && rm -f \"$t-c.v\" \"$t-r.v\"")
                .arg(out, scale);
        ok = benchchild::Spawn({"xargs", "-0", "-P", std::to_string(benchchild::Cores()), "-n", "1", "sh", "-c",
                                script.toStdString(), "sh"},
                               list)
                 .ok;
    }
    if (!ok)
        state.SkipWithError("vips failed");
    state.counters["pictures"] = count;
}

} // namespace

BENCHMARK(BM_Reference_Vips_ImagesToJpeg)->Arg(PictureCount())->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);
BENCHMARK(BM_Export_ImagesToJpeg)->Arg(PictureCount())->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv); // Qt's image format plugins
    if (!Pictures().ok) {
        std::fprintf(stderr, "the picture files could not be made\n");
        return 1;
    }
    return benchratio::RunAgainstReferences(argc, argv, {{"BM_Export", "BM_Reference_Vips"}});
}
