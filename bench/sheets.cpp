// Sheets of portraits: the subjects of a job laid six to a page (3 across, 2 down, plates of
// 2.5 x 3.5 inches with 0.1 inch gaps and margins) at 300 dpi, each page built the way the
// sheets build it (the plate design copied and filled for each subject: the name text and
// the picture's holder, the picture decoded at the reduced scale that covers its place),
// drawn and saved as a JPEG file, the pages spread over all cores. Beside it in the same
// run, ImageMagick's `montage` makes the same pages from the same picture files with the
// same layout and labels, the pages spread over the cores the same way.
//
// The subjects are 600, 1200 and 2400 (100, 200 and 400 pages): the time grows linearly.
// The pictures (600 distinct JPEG files of 1800 x 2400, reused in turn by larger jobs) are
// made once into "quillmar-bench-sheets" in the temporary folder and kept for later runs;
// each page is saved there too.

#include "imaging/objects/kinds.h"
#include "imaging/objects/textkinds.h"
#include "platform/variant.h"
#include "platform/widetext.h"
#include "render/designfill.h"
#include "render/sheetlayout.h"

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

#include <atomic>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

using namespace ovuImage;

namespace {

constexpr int kDpi = 300;
constexpr int kPictures = 600;
constexpr int kPictureWidth = 1800, kPictureHeight = 2400;
constexpr double kPlateWidth = 2.5, kPlateHeight = 3.5, kGap = 0.1;
constexpr double kPictureShare = 0.86; // of the plate's height; the name below it
constexpr int kPerPage = 6;
constexpr int kQuality = 90;

struct Subject {
    QString name;
    QString picture;
};

QString Folder()
{
    return QDir::temp().filePath(QStringLiteral("quillmar-bench-sheets"));
}

const benchphoto::PhotoFiles& Pictures()
{
    static const benchphoto::PhotoFiles pictures = benchphoto::MakePhotoFiles(
        QStringLiteral("quillmar-bench-sheets"), kPictures, 0, QSize(kPictureWidth, kPictureHeight));
    return pictures;
}

std::vector<Subject> Subjects(int count)
{
    std::vector<Subject> subjects;
    for (int i = 0; i < count; ++i)
        subjects.push_back({QStringLiteral("Subject %1").arg(i + 1), Pictures().paths[i % kPictures]});
    return subjects;
}

SheetArrangement Arrangement()
{
    SheetArrangement a;
    a.Units = UNITS_INCH;
    a.Across = 3;
    a.Down = 2;
    a.Landscape = false;
    a.ColumnGap = a.RowGap = kGap;
    a.LeftMargin = a.TopMargin = kGap;
    return a;
}

ImageObjectPtr Make(LONG kind)
{
    ImageObjectPtr object;
    CreateImageObject(kind, &object);
    return object;
}

// The plate design: the subject's picture above its name.
ImageObjectPtr Plate()
{
    const ImageObjectPtr plate = Make(KIND_COMPOSITE);
    plate->SetFrame(TOvuSize{UNITS_INCH, kPlateWidth, kPlateHeight, 0});
    auto composite = std::dynamic_pointer_cast<IImageComposite>(plate);
    const ImageObjectPtr holder = Make(KIND_IMAGE_HOLDER);
    std::dynamic_pointer_cast<IImageHolder>(holder)->SetPlacement(HolderPlacement{FIT_FILL});
    const double pictureHeight = kPlateHeight * kPictureShare;
    const OvuFrame hole{UNITS_INCH, kPlateWidth / 2, pictureHeight / 2, kPlateWidth, pictureHeight, 0};
    composite->Insert(VARIANT(), QString(), &hole, nullptr, holder);
    const ImageObjectPtr text = Make(KIND_TEXT);
    std::dynamic_pointer_cast<ITextObject>(text)->SetText(QStringLiteral("@name"), -1);
    std::dynamic_pointer_cast<ITextObjectEx>(text)->SetAutoSize(true);
    const double textHeight = kPlateHeight - pictureHeight;
    const OvuFrame label{UNITS_INCH, kPlateWidth / 2, pictureHeight + textHeight / 2, kPlateWidth, textHeight * 0.8, 0};
    composite->Insert(VARIANT(), QString(), &label, nullptr, text);
    return plate;
}

// One subject's fields as the sheet answers them: its name, and its picture for a holder.
class SubjectSource : public CInfoSource {
public:
    SubjectSource(const Subject& subject, QSize place) : CInfoSource(nullptr), m_subject(subject), m_place(place) {}

    bool GetValue(const CStringW*, const CStringW& field, int, VARIANT& value, int mode) override
    {
        if (mode == ModeValue && AsQString(field).compare(QLatin1String("name"), Qt::CaseInsensitive) == 0) {
            value = VariantFromQString(m_subject.name);
            return true;
        }
        if (mode != ModeObject || !field.empty())
            return false;
        ImagePtr picture;
        CreateImage(&picture);
        auto extended = std::dynamic_pointer_cast<IImageExtended>(picture);
        const QSize place = m_place;
        const SizeChooser cover = [place](const QSize& full) {
            return full.scaled(place, Qt::KeepAspectRatioByExpanding);
        };
        if (!extended || FAILED(extended->LoadFileReduced(m_subject.picture, cover)))
            return false;
        const ImageObjectPtr frame = Make(KIND_BITMAP_FRAME);
        std::dynamic_pointer_cast<IBitmapFrame>(frame)->SetImage(picture);
        value.vt = VT_UNKNOWN;
        value.punkVal = frame;
        return true;
    }

private:
    const Subject& m_subject;
    QSize m_place;
};

int Pixels(double inches)
{
    return int(std::lround(inches * kDpi));
}

// One page the sheets' way: the page composite with each subject's filled plate copy in
// its block, drawn on white and saved.
bool EnginePage(const ImageObjectPtr& plate, const std::vector<Subject>& subjects, int pageIndex, const QString& out)
{
    const SheetArrangement a = Arrangement();
    const TOvuSize plateSize{UNITS_INCH, kPlateWidth, kPlateHeight, 0};
    const TOvuSize pageSize = PlainPageSize(a, &plateSize);
    const QVector<OvuFrame> blocks = PlainPageBlocks(a, pageSize.width, plateSize, SheetFront);
    const ImageObjectPtr page = Make(KIND_COMPOSITE);
    page->SetFrame(pageSize);
    auto composite = std::dynamic_pointer_cast<IImageComposite>(page);
    const QSize place(Pixels(kPlateWidth), Pixels(kPlateHeight * kPictureShare));
    for (int b = 0; b < blocks.size(); ++b) {
        const int s = pageIndex * kPerPage + b;
        if (s >= int(subjects.size()))
            break;
        ImageObjectPtr design;
        plate->Clone(&design);
        SubjectSource source(subjects[size_t(s)], place);
        FillDesignObject(design, source, false, 0);
        const ObjectAttributes attributes{1, blocks[b]};
        composite->Insert(VARIANT(), QString(), &blocks[b], &attributes, design);
    }
    QImage image(Pixels(pageSize.width), Pixels(pageSize.height), QImage::Format_RGB32);
    image.fill(Qt::white);
    {
        QPainter painter(&image);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        const OvuFrame logical{UNITS_INCH, pageSize.width / 2, pageSize.height / 2, pageSize.width, pageSize.height, 0};
        TOvuMapping mapping;
        SetMapping(&mapping, logical, image.rect());
        if (FAILED(page->Draw(&painter, mapping, logical, ObjectAttributes{1, logical}, DRAW_NO_PLACEHOLDERS)))
            return false;
    }
    QImageWriter writer(out, "jpg");
    writer.setQuality(kQuality);
    return writer.write(image);
}

std::vector<std::string> MontageArguments(const std::vector<Subject>& subjects, int pageIndex, const QString& out)
{
    std::vector<std::string> args{"montage", "-limit", "thread", "1", "-pointsize", "20"};
    for (int b = 0; b < kPerPage; ++b) {
        const int s = pageIndex * kPerPage + b;
        if (s >= int(subjects.size()))
            break;
        args.push_back("-label");
        args.push_back(subjects[size_t(s)].name.toStdString());
        // Decoded at the reduced scale that still covers the place, as the engine does.
        args.push_back("-define");
        args.push_back("jpeg:size=" + std::to_string(Pixels(kPlateWidth)) + "x" +
                       std::to_string(Pixels(kPlateHeight * kPictureShare)));
        args.push_back(subjects[size_t(s)].picture.toStdString());
    }
    args.insert(args.end(), {"-tile", "3x2", "-geometry",
                             std::to_string(Pixels(kPlateWidth)) + "x" + std::to_string(Pixels(kPlateHeight * kPictureShare)) +
                                 "+" + std::to_string(Pixels(kGap / 2)) + "+" + std::to_string(Pixels(kGap / 2)),
                             "-quality", std::to_string(kQuality), out.toStdString()});
    return args;
}


QString Out(const char* kind, int page)
{
    return QDir(Folder()).filePath(QStringLiteral("%1-%2.jpg").arg(QLatin1String(kind)).arg(page, 4, 10, QLatin1Char('0')));
}

void BM_Engine_SheetsOfSixPortraits(benchmark::State& state)
{
    const std::vector<Subject> subjects = Subjects(int(state.range(0)));
    const int pages = int((subjects.size() + kPerPage - 1) / kPerPage);
    std::atomic<int> failed{0};
    for (auto _ : state) {
        benchchild::OnAllCores(pages, [&](int p) {
            // Each worker copies the plate for itself: design objects are never shared between threads.
            thread_local const ImageObjectPtr plate = Plate();
            if (!EnginePage(plate, subjects, p, Out("engine", p)))
                ++failed;
        });
    }
    if (failed)
        state.SkipWithError("a page failed");
    state.counters["pages"] = pages;
    state.counters["ms_per_page"] = benchmark::Counter(double(pages) * state.iterations() / 1000.0,
                                                       benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

void BM_Reference_Montage_SheetsOfSixPortraits(benchmark::State& state)
{
    const std::vector<Subject> subjects = Subjects(int(state.range(0)));
    const int pages = int((subjects.size() + kPerPage - 1) / kPerPage);
    std::atomic<int> failed{0};
    for (auto _ : state) {
        benchchild::OnAllCores(pages, [&](int p) {
            if (!benchchild::Spawn(MontageArguments(subjects, p, Out("montage", p))).ok)
                ++failed;
        });
    }
    if (failed)
        state.SkipWithError("montage failed");
    state.counters["pages"] = pages;
    state.counters["ms_per_page"] = benchmark::Counter(double(pages) * state.iterations() / 1000.0,
                                                       benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

} // namespace

BENCHMARK(BM_Reference_Montage_SheetsOfSixPortraits)
    ->Arg(600)->Arg(1200)->Arg(2400)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);
BENCHMARK(BM_Engine_SheetsOfSixPortraits)
    ->Arg(600)->Arg(1200)->Arg(2400)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv); // fonts for the names, Qt's image format plugins
    RegisterTextAndBarcodeKinds();
    if (!Pictures().ok) {
        std::fprintf(stderr, "the picture files could not be made\n");
        return 1;
    }
    return benchratio::RunAgainstReferences(argc, argv, {{"BM_Engine", "BM_Reference_Montage"}});
}
