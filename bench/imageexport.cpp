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
//
// The user's path, from the files on disk: a job file of 30 or 120 subjects, each with one
// linked 3000 x 2000 JPEG file, opened as the program opens it; then the lab export (a
// standard type of 800 x 1000 JPEG files and a data file, through its run window) and
// "Export images" (800 x 1000 JPEG files, through its dialog's Start). Beside them in the
// same run: the bare work that cannot be avoided, in this process with libjpeg-turbo on all
// cores (each file decoded at the DCT scale that covers the output, here 1/2, its centred
// 4 : 5 part encoded at quality 90), and `vipsthumbnail` (shrink on load, centre crop, save)
// with xargs -P over as many cores. The cases run at 1x and 4x the work to show that the
// ratio holds as the work grows.

#include "document/core/document.h"
#include "document/core/documentwkz.h"
#include "export/exportdlg.h"
#include "export/exportedimage.h"
#include "export/exportrun.h"
#include "export/exportsettings.h"
#include "export/exportto.h"
#include "export/exporttypes.h"
#include "export/exportwriter.h"
#include "export/imageexportsettings.h"
#include "export/imagesexportdlg.h"
#include "foundation/options.h"
#include "imaging/ovuimage.h"
#include "platform/profile.h"

#include "childprocess.h"
#include "photolike.h"
#include "ratioreporter.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <atomic>
#include <csetjmp>
#include <cstdio>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include <jpeglib.h>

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
    if (!pictures.ok) {
        state.SkipWithError("the picture files could not be made");
        return;
    }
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
    if (!pictures.ok) {
        state.SkipWithError("the picture files could not be made");
        return;
    }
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


// The user's path.

constexpr int kJobPictures = 120;
const QSize kJobPicture(3000, 2000);
const QSize kJobOut(800, 1000);

const benchphoto::PhotoFiles& JobPictures()
{
    static const benchphoto::PhotoFiles files =
        benchphoto::MakePhotoFiles(QStringLiteral("quillmar-bench-labexport"), kJobPictures, 0, kJobPicture);
    return files;
}

QTemporaryDir& Scratch()
{
    static QTemporaryDir folder;
    return folder;
}

// A job file of the first count pictures, each linked and matched to a subject of its own,
// made once outside the timing as the import makes it (a draft from the file kept inside).
QString JobFile(int count)
{
    static std::map<int, QString> files;
    QString& file = files[count];
    if (!file.isEmpty())
        return file;
    const QString path = Scratch().filePath(QStringLiteral("lab%1.wkz").arg(count));
    CTheDocument document(CTheDocument::StoreJobFile);
    const CStringW name = path.toStdU16String();
    document.NewFile(&name, 0, nullptr, false);
    for (int i = 0; i < count; ++i) {
        const QString picture = JobPictures().paths.at(i);
        CNewImageInfo info;
        std::shared_ptr<ovuImage::IImageExtended> extended;
        if (FAILED(ovuImage::CreateImage(&info.Bitmap)) || FAILED(ovuImage::QueryInterface(info.Bitmap, &extended)) ||
            FAILED(extended->LoadFileScaled(picture, 750, 750)))
            return QString();
        info.Path = picture.toStdU16String();
        const CObjectID image = document.AddImage(ImageTypeIndividual, -1, info, 1, nullptr);
        const CObjectID subject = document.AddItemWithValues(CObjectID(), CStringW(), CDetailsValues());
        document.MatchWithItem(document.GetImageMatchEntry(image), subject);
    }
    document.SaveFile();
    document.CloseFile();
    file = path;
    return file;
}

// The lab's definition: 800 x 1000 JPEG files numbered in order and a data file.
const CExportType& LabType()
{
    static std::unique_ptr<CExportType> type;
    if (!type) {
        const QString path = Scratch().filePath(QStringLiteral("lab.xml"));
        QFile xml(path);
        xml.open(QIODevice::WriteOnly);
        xml.write("<OrvallineExport><Export category='Labs' product='Portraits' folder='Lab'>"
                  "<Images size='800x1000' dpi='300' format='jpeg' reference='number' folder='Images'/>"
                  "<TextFile filename='data.txt'><Add field='sequence'/><Add field='image-filename'/></TextFile>"
                  "</Export></OrvallineExport>");
        xml.close();
        std::vector<ExportDefinition> definitions;
        if (ParseExportDefinitions(path, definitions) && !definitions.empty())
            type = std::make_unique<CExportType>(definitions.front());
    }
    return *type;
}

int FilesIn(const QString& folder)
{
    int count = 0;
    for (const QFileInfo& entry : QDir(folder).entryInfoList(QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot))
        count += entry.isDir() ? FilesIn(entry.filePath()) : 1;
    return count;
}

// Each run: the settings made for an empty output folder outside the timing, then the job
// file opened as the program opens it and the export run on it; false from the run, or a
// folder without every file, fails the case.
template <class Prepare, class Export>
void TimeExportFromJob(benchmark::State& state, const char* kind, Prepare&& prepare, Export&& run)
{
    const int count = int(state.range(0));
    const QString job = JobFile(count);
    if (job.isEmpty() || !JobPictures().ok) {
        state.SkipWithError("no job");
        return;
    }
    bool ok = true;
    for (auto _ : state) {
        state.PauseTiming();
        const QString out = OutFolder(kind);
        prepare(out);
        state.ResumeTiming();
        CTheDocument document(CTheDocument::StoreJobFile);
        document.OpenFile(job.toStdU16String(), 0);
        ok = run(document, out, count) && ok;
        document.CloseFile();
    }
    if (!ok)
        state.SkipWithError("the export did not write every picture");
    state.counters["pictures"] = count;
}

void BM_LabExport(benchmark::State& state)
{
    TimeExportFromJob(
        state, "lab",
        [](const QString& out) {
            GetExportSettings() = CExportSettings();
            GetExportSettings().Path = out;
        },
        [](CTheDocument& document, const QString& out, int count) {
            CExport exportObject(&document);
            const std::unique_ptr<CExportTo> writer = CreateExportWriter(LabType(), exportObject);
            CExportDlg window(document, *writer, ExportRunView());
            window.exec();
            // The pictures and the data file.
            return window.Completed() && FilesIn(out) == count + 1;
        });
}

void BM_ImagesExport(benchmark::State& state)
{
    TimeExportFromJob(
        state, "images",
        [](const QString&) {
            CImageExportSettings& settings = GetImageExportSettings();
            settings.Reset();
            settings.SameSize = false;
            settings.SizeX = kJobOut.width();
            settings.SizeY = kJobOut.height();
            settings.DPI = 300;
            settings.Type = ExportTypeJpeg;
        },
        [](CTheDocument& document, const QString& out, int count) {
            CImagesExportDlg dialog(document, ImagesExportViewState());
            dialog.PathEdit()->setText(out);
            dialog.OnStart();
            return dialog.ResultText() == QStringLiteral("Finished, %1 exported").arg(count);
        });
}

struct JpegFailure {
    jpeg_error_mgr manager;
    std::jmp_buf back;
};

void LeaveJpeg(j_common_ptr info)
{
    std::longjmp(reinterpret_cast<JpegFailure*>(info->err)->back, 1);
}

// The bare work of one picture: decoded at the DCT scale that covers the output's centred
// part, that part encoded at quality 90.
bool BareJpeg(const QString& in, const QString& out)
{
    FILE* source = std::fopen(QFile::encodeName(in).constData(), "rb");
    if (!source)
        return false;
    FILE* target = std::fopen(QFile::encodeName(out).constData(), "wb");
    if (!target) {
        std::fclose(source);
        return false;
    }
    jpeg_decompress_struct decode{};
    jpeg_compress_struct encode{};
    JpegFailure failure{};
    decode.err = jpeg_std_error(&failure.manager);
    encode.err = decode.err;
    failure.manager.error_exit = LeaveJpeg;
    std::vector<JSAMPLE> pixels;
    bool ok = false;
    if (setjmp(failure.back) == 0) {
        jpeg_create_decompress(&decode);
        jpeg_create_compress(&encode);
        jpeg_stdio_src(&decode, source);
        jpeg_read_header(&decode, TRUE);
        // The centred part of the output's shape, and the smallest scale that covers it.
        const QSize whole = kJobOut.scaled(QSize(int(decode.image_width), int(decode.image_height)), Qt::KeepAspectRatio);
        unsigned denominator = 8;
        while (denominator > 1 && int(whole.height() / denominator) < kJobOut.height())
            denominator /= 2;
        decode.scale_num = 1;
        decode.scale_denom = denominator;
        decode.out_color_space = JCS_RGB;
        jpeg_start_decompress(&decode);
        const size_t stride = size_t(decode.output_width) * 3;
        pixels.resize(stride * decode.output_height);
        while (decode.output_scanline < decode.output_height) {
            JSAMPROW row = pixels.data() + stride * decode.output_scanline;
            jpeg_read_scanlines(&decode, &row, 1);
        }
        jpeg_finish_decompress(&decode);
        const int width = std::min(kJobOut.width(), int(decode.output_width));
        const int height = std::min(kJobOut.height(), int(decode.output_height));
        const size_t left = size_t(int(decode.output_width) - width) / 2 * 3;
        const size_t top = size_t(int(decode.output_height) - height) / 2;
        jpeg_stdio_dest(&encode, target);
        encode.image_width = JDIMENSION(width);
        encode.image_height = JDIMENSION(height);
        encode.input_components = 3;
        encode.in_color_space = JCS_RGB;
        jpeg_set_defaults(&encode);
        jpeg_set_quality(&encode, 90, TRUE);
        jpeg_start_compress(&encode, TRUE);
        while (encode.next_scanline < encode.image_height) {
            JSAMPROW row = pixels.data() + stride * (top + encode.next_scanline) + left;
            jpeg_write_scanlines(&encode, &row, 1);
        }
        jpeg_finish_compress(&encode);
        ok = true;
    }
    jpeg_destroy_decompress(&decode);
    jpeg_destroy_compress(&encode);
    std::fclose(source);
    return std::fclose(target) == 0 && ok;
}

void BM_Reference_Bare(benchmark::State& state)
{
    const int count = int(state.range(0));
    if (!JobPictures().ok) {
        state.SkipWithError("no pictures");
        return;
    }
    std::atomic<int> failed{0};
    for (auto _ : state) {
        state.PauseTiming();
        const QString out = OutFolder("bare");
        state.ResumeTiming();
        benchchild::OnAllCores(count, [&](int i) {
            if (!BareJpeg(JobPictures().paths.at(i), QDir(out).filePath(QStringLiteral("%1.jpg").arg(i))))
                ++failed;
        });
    }
    if (failed)
        state.SkipWithError("a picture failed");
    state.counters["pictures"] = count;
}

void BM_Reference_Vipsthumbnail(benchmark::State& state)
{
    const int count = int(state.range(0));
    const QString list = QDir(Scratch().path()).filePath(QStringLiteral("list-%1").arg(count));
    if (!JobPictures().ok || !benchchild::WriteFileList(JobPictures().paths.mid(0, count), list)) {
        state.SkipWithError("no pictures");
        return;
    }
    bool ok = true;
    for (auto _ : state) {
        state.PauseTiming();
        const QString out = OutFolder("vipsthumbnail");
        state.ResumeTiming();
        ok = benchchild::Spawn({"xargs", "-0", "-P", std::to_string(benchchild::Cores()), "-n", "1", "vipsthumbnail",
                                "--size", "800x1000", "--smartcrop", "centre", "-o",
                                (out + QStringLiteral("/%s.jpg[Q=90]")).toStdString()},
                               list)
                 .ok &&
             ok;
    }
    if (!ok)
        state.SkipWithError("vipsthumbnail failed");
    state.counters["pictures"] = count;
}

BENCHMARK(BM_Reference_Bare)->Arg(30)->Arg(120)->Apply(benchratio::WholeRuns<3>);
BENCHMARK(BM_Reference_Vipsthumbnail)->Arg(30)->Arg(120)->Apply(benchratio::WholeRuns<3>);
BENCHMARK(BM_LabExport)->Arg(30)->Arg(120)->Apply(benchratio::WholeRuns<3>);
BENCHMARK(BM_ImagesExport)->Arg(30)->Arg(120)->Apply(benchratio::WholeRuns<3>);

} // namespace

BENCHMARK(BM_Reference_Vips_ImagesToJpeg)->Arg(PictureCount())->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);
BENCHMARK(BM_Export_ImagesToJpeg)->Arg(PictureCount())->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv); // Qt's image format plugins; the export windows
    // The run's own settings and files, so that the user's neither shape nor take the run.
    ProfileFileOverride profile(Scratch().filePath(QStringLiteral("profile.ini")));
    GetOptions().FilesPath = Scratch().path();
    InstallJobFileStore();
    return benchratio::RunAgainstReferences(argc, argv,
                                            {{"BM_Export", "BM_Reference_Vips"},
                                             {"BM_LabExport", "BM_Reference_Bare"},
                                             {"BM_LabExport", "BM_Reference_Vipsthumbnail"},
                                             {"BM_ImagesExport", "BM_Reference_Bare"},
                                             {"BM_ImagesExport", "BM_Reference_Vipsthumbnail"}});
}
