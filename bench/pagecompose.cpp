// A printed page through the design objects: an 8 x 10 inch page at 300 dpi with six image
// holders filled from 24-megapixel JPEG files on disk (each decoded at the reduced scale
// that still covers its holder), a text block and a Code 128 barcode, drawn into a QImage
// and saved as a JPEG file. Beside it in the same run, ImageMagick's `convert` does the
// same work: decodes the six files, resizes each to cover its place, composites them on
// the white page, annotates the two text lines, composites the barcode (a PNG the engine
// drew once, since convert makes no barcodes) and saves the JPEG file.
//
// The JPEG files are distinct pictures, made once into "quillmar-bench-pagecompose" in the
// temporary folder and kept there for later runs.
//
// Without arguments both are timed here (Google Benchmark, repetitions interleaved at
// random) and the ratio printed. With "--engine-page OUT" or "--convert-page OUT" the
// program makes one page one way and exits, for timing whole processes from outside.
//
// Counters: cpu_ms is processor time per page (for convert, the child's).

#include "imaging/objects/kinds.h"
#include "imaging/objects/textkinds.h"

#include "childprocess.h"
#include "photolike.h"
#include "ratioreporter.h"

#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QImageReader>
#include <QImageWriter>
#include <QPainter>

#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include <unistd.h>

using namespace ovuImage;

namespace {

constexpr int kDpi = 300;
constexpr double kPageWidth = 8, kPageHeight = 10;
constexpr int kPhotos = 6;
constexpr int kQuality = 90;
// The holders: two across, three down, in inches from the page's top-left corner.
constexpr double kHolderWidth = 3.6, kHolderHeight = 2.7, kMargin = 0.25, kGapX = 0.3, kGapY = 0.2;
constexpr double kTextTop = 8.9, kTextWidth = 4.8, kTextHeight = 0.9;
constexpr double kBarcodeLeft = 5.3, kBarcodeWidth = 2.45, kBarcodeHeight = 0.85;
const char* const kLines[] = {"Spring 2026 - Maple Hill Elementary", "Anna Lee, Class 4b"};
const char* const kBarcodeText = "P-1042-0007";
const char* const kFont = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";

struct Files {
    QString folder;
    QStringList photos;
    QString barcode; // the engine's barcode as a PNG, for convert
    bool ok = false;
};

QRectF HolderRect(int i)
{
    const int column = i % 2, row = i / 2;
    return QRectF(kMargin + column * (kHolderWidth + kGapX), kMargin + row * (kHolderHeight + kGapY), kHolderWidth,
                  kHolderHeight);
}

QRectF BarcodeRect()
{
    return QRectF(kBarcodeLeft, kTextTop, kBarcodeWidth, kBarcodeHeight);
}

int Pixels(double inches)
{
    return int(std::lround(inches * kDpi));
}

OvuFrame InchFrame(const QRectF& r)
{
    return OvuFrame{UNITS_INCH, r.center().x(), r.center().y(), r.width(), r.height(), 0};
}

template <class I>
std::shared_ptr<I> As(const ImageObjectPtr& object)
{
    std::shared_ptr<I> result;
    QueryInterface(object, &result);
    return result;
}

ImageObjectPtr Make(LONG kind)
{
    ImageObjectPtr object;
    CreateImageObject(kind, &object);
    return object;
}

ImageObjectPtr Barcode()
{
    const ImageObjectPtr barcode = Make(KIND_BARCODE);
    As<IBarcodeObject>(barcode)->SetSymbology(BARCODE_SYMBOLOGY_CODE128);
    As<IBarcodeObject>(barcode)->SetText(QString::fromLatin1(kBarcodeText));
    return barcode;
}

// The page from the files: every picture decoded here, at the smallest JPEG scale that
// still covers its holder.
HRESULT EnginePage(const Files& files, const QString& out)
{
    const ImageObjectPtr root = Make(KIND_COMPOSITE);
    root->SetFrame(TOvuSize{UNITS_INCH, kPageWidth, kPageHeight, 0});
    auto page = As<IImageComposite>(root);
    for (int i = 0; i < kPhotos; ++i) {
        const QSize place(Pixels(kHolderWidth), Pixels(kHolderHeight));
        ImagePtr picture;
        CreateImage(&picture);
        const SizeChooser cover = [place](const QSize& full) {
            return full.scaled(place, Qt::KeepAspectRatioByExpanding);
        };
        std::shared_ptr<IImageExtended> extended;
        QueryInterface(picture, &extended);
        const HRESULT hr = extended ? extended->LoadFileReduced(files.photos[i], cover) : E_NOINTERFACE;
        if (FAILED(hr))
            return hr;
        const ImageObjectPtr frame = Make(KIND_BITMAP_FRAME);
        As<IBitmapFrame>(frame)->SetImage(picture);
        const ImageObjectPtr holder = Make(KIND_IMAGE_HOLDER);
        As<IImageHolder>(holder)->SetPlacement(HolderPlacement{FIT_FILL});
        As<IImageHolder>(holder)->SetContent(frame);
        const OvuFrame where = InchFrame(HolderRect(i));
        page->Insert(VARIANT(), QStringLiteral("photo%1").arg(i + 1), &where, nullptr, holder);
    }
    const ImageObjectPtr text = Make(KIND_TEXT);
    As<ITextObject>(text)->SetText(QStringLiteral("%1\r%2").arg(QLatin1String(kLines[0]), QLatin1String(kLines[1])), -1);
    const OvuFrame textFrame = InchFrame(QRectF(kMargin, kTextTop, kTextWidth, kTextHeight));
    page->Insert(VARIANT(), QStringLiteral("caption"), &textFrame, nullptr, text);
    const OvuFrame barcodeFrame = InchFrame(BarcodeRect());
    page->Insert(VARIANT(), QStringLiteral("barcode"), &barcodeFrame, nullptr, Barcode());

    QImage image(Pixels(kPageWidth), Pixels(kPageHeight), QImage::Format_RGB32);
    image.fill(Qt::white);
    const OvuFrame logical{UNITS_INCH, kPageWidth / 2, kPageHeight / 2, kPageWidth, kPageHeight, 0};
    TOvuMapping mapping;
    SetMapping(&mapping, logical, image.rect());
    {
        QPainter painter(&image);
        const HRESULT hr = root->Draw(&painter, mapping, logical, ObjectAttributes{1, logical}, DRAW_NO_PLACEHOLDERS);
        if (FAILED(hr))
            return hr;
    }
    image.setDotsPerMeterX(int(std::lround(kDpi / 0.0254)));
    image.setDotsPerMeterY(int(std::lround(kDpi / 0.0254)));
    QImageWriter writer(out, "jpg");
    writer.setQuality(kQuality);
    return writer.write(image) ? S_OK : STG_E_WRITEFAULT;
}

std::vector<std::string> ConvertArguments(const Files& files, const QString& out)
{
    std::vector<std::string> args = {"convert", "-size",
                                     std::to_string(Pixels(kPageWidth)) + "x" + std::to_string(Pixels(kPageHeight)),
                                     "xc:white"};
    auto at = [](const QRectF& r) { return "+" + std::to_string(Pixels(r.left())) + "+" + std::to_string(Pixels(r.top())); };
    for (int i = 0; i < kPhotos; ++i) {
        const std::string place = std::to_string(Pixels(kHolderWidth)) + "x" + std::to_string(Pixels(kHolderHeight));
        args.insert(args.end(), {"(", files.photos[i].toStdString(), "-resize", place + "^", "-gravity", "center",
                                 "-extent", place, ")", "-gravity", "NorthWest", "-geometry", at(HolderRect(i)),
                                 "-composite"});
    }
    const int pointSize = 64;
    args.insert(args.end(), {"-font", kFont, "-pointsize", std::to_string(pointSize), "-fill", "black"});
    for (int line = 0; line < 2; ++line)
        args.insert(args.end(), {"-annotate",
                                 "+" + std::to_string(Pixels(kMargin)) + "+" +
                                     std::to_string(Pixels(kTextTop) + (line + 1) * pointSize * 5 / 4),
                                 kLines[line]});
    args.insert(args.end(), {files.barcode.toStdString(), "-geometry", at(BarcodeRect()), "-composite", "-quality",
                             std::to_string(kQuality), out.toStdString()});
    return args;
}

bool MakeFiles(Files& f)
{
    const benchphoto::PhotoFiles photos = benchphoto::MakePhotoFiles(QStringLiteral("quillmar-bench-pagecompose"), kPhotos, 7);
    if (!photos.ok)
        return false;
    f.folder = photos.folder;
    f.photos = photos.paths;
    f.barcode = QDir(f.folder).filePath(QStringLiteral("barcode.png"));
    if (QFile::exists(f.barcode))
        return true;
    QImage barcode(Pixels(kBarcodeWidth), Pixels(kBarcodeHeight), QImage::Format_RGB32);
    barcode.fill(Qt::white);
    const OvuFrame logical{UNITS_INCH, kBarcodeWidth / 2, kBarcodeHeight / 2, kBarcodeWidth, kBarcodeHeight, 0};
    TOvuMapping mapping;
    SetMapping(&mapping, logical, barcode.rect());
    {
        QPainter painter(&barcode);
        if (FAILED(Barcode()->Draw(&painter, mapping, logical, ObjectAttributes{1, logical}, 0)))
            return false;
    }
    if (!barcode.save(f.barcode, "png"))
        return false;
    sync(); // written back now, so that the disk is quiet while anything is timed
    return true;
}

const Files& TheFiles()
{
    static Files files;
    static const bool made = files.ok = MakeFiles(files);
    (void)made;
    return files;
}

QString OutPath(const char* name)
{
    return QDir(TheFiles().folder).filePath(QString::fromLatin1(name));
}

void BM_Reference_Convert_Page8x10At300Dpi_SixPhotos(benchmark::State& state)
{
    const std::vector<std::string> args = ConvertArguments(TheFiles(), OutPath("convert-page.jpg"));
    double cpu = 0;
    for (auto _ : state) {
        if (!benchchild::Run(args, QString(), cpu)) {
            state.SkipWithError("convert failed");
            return;
        }
    }
    state.counters["cpu_ms"] = 1000 * cpu / double(state.iterations());
}

void BM_Engine_Page8x10At300Dpi_SixPhotos(benchmark::State& state)
{
    const QString out = OutPath("engine-page.jpg");
    const double cpuStart = benchchild::ProcessCpuSeconds();
    for (auto _ : state) {
        if (FAILED(EnginePage(TheFiles(), out))) {
            state.SkipWithError("the engine's page failed");
            return;
        }
    }
    state.counters["cpu_ms"] = 1000 * (benchchild::ProcessCpuSeconds() - cpuStart) / double(state.iterations());
}

} // namespace

BENCHMARK(BM_Reference_Convert_Page8x10At300Dpi_SixPhotos)->Apply(benchratio::WholeRuns<5>);
BENCHMARK(BM_Engine_Page8x10At300Dpi_SixPhotos)->Apply(benchratio::WholeRuns<5>);

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv); // fonts for the text, Qt's image format plugins
    if (!TheFiles().ok) {
        std::fprintf(stderr, "the picture files could not be made\n");
        return 1;
    }
    if (argc == 3 && std::strcmp(argv[1], "--engine-page") == 0)
        return FAILED(EnginePage(TheFiles(), QString::fromLocal8Bit(argv[2]))) ? 1 : 0;
    if (argc == 3 && std::strcmp(argv[1], "--convert-page") == 0) {
        double cpu = 0;
        return benchchild::Run(ConvertArguments(TheFiles(), QString::fromLocal8Bit(argv[2])), QString(), cpu) ? 0 : 1;
    }
    return benchratio::RunAgainstReferences(argc, argv, {{"BM_Engine", "BM_Reference_Convert"}}, true);
}
