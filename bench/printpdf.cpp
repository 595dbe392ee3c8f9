// Printing sheet pages to a PDF file through the print loop: 100, 200 and 400 pages of 4 x 6
// inches on 4 x 6 inch paper at 300 dpi, each page a portrait picture (1200 x 1800 pixels,
// a different one for each of eight pages in turn) in a hole over a light fill, drawn at its
// place on the paper as the printer device draws it. The time per page is reported; it
// stays flat as the pages double (linear growth). Qt's PDF writer keeps a picture it has
// written once, so the file holds the eight pictures once each and the pages refer to them.

#include "imaging/imagetools.h"
#include "imaging/objects/kinds.h"
#include "render/page.h"
#include "render/printloop.h"

#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QPageSize>
#include <QPainter>
#include <QPrinter>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

using namespace ovuImage;

namespace {

constexpr double kWidth = 4, kHeight = 6;
constexpr int kPictures = 8;

ImageObjectPtr Make(LONG kind)
{
    ImageObjectPtr object;
    CreateImageObject(kind, &object);
    return object;
}

QImage Portrait(int n)
{
    QImage pixels(1200, 1800, QImage::Format_RGB32);
    for (int y = 0; y < pixels.height(); ++y) {
        auto* line = reinterpret_cast<QRgb*>(pixels.scanLine(y));
        for (int x = 0; x < pixels.width(); ++x)
            line[x] = qRgb((x * 255 / 1200 + n * 31) % 256, (y * 255 / 1800) % 256, int(128 + 100 * std::sin((x + y + n * 97) / 90.0)));
    }
    return pixels;
}

// Pages without a job behind them: a fill and a picture each.
class PortraitPages final : public CPage {
public:
    explicit PortraitPages(int count) : CPage(nullptr), m_count(count)
    {
        for (int n = 0; n < kPictures; ++n) {
            const ImageObjectPtr page = Make(KIND_COMPOSITE);
            page->SetFrame(TOvuSize{UNITS_INCH, kWidth, kHeight, 0});
            auto composite = std::dynamic_pointer_cast<IImageComposite>(page);
            const ImageObjectPtr fill = Make(KIND_FILL);
            std::dynamic_pointer_cast<IFillObject>(fill)->SetColors(0xF0E8E0, 0xF0E8E0);
            const OvuFrame whole{UNITS_INCH, kWidth / 2, kHeight / 2, kWidth, kHeight, 0};
            composite->Insert(VARIANT(), QString(), &whole, nullptr, fill);
            ImagePtr picture;
            CreateImageFromPixels(Portrait(n), &picture);
            const ImageObjectPtr frame = Make(KIND_BITMAP_FRAME);
            std::dynamic_pointer_cast<IBitmapFrame>(frame)->SetImage(picture);
            const OvuFrame hole{UNITS_INCH, kWidth / 2, 2.6, 3.4, 4.6, 0};
            composite->Insert(VARIANT(), QString(), &hole, nullptr, frame);
            m_objects.push_back(page);
        }
    }
    int GetPageCount() override { return m_count; }
    int GetCurrentPage() override { return m_current; }
    void SetCurrentPage(int index) override { m_current = index; }
    TOvuSize GetPageFrame() override { return TOvuSize{UNITS_INCH, kWidth, kHeight, 0}; }
    ImageObjectPtr GetPageObject(int) override { return m_objects[size_t(m_current % kPictures)]; }

private:
    int m_count;
    int m_current = 0;
    std::vector<ImageObjectPtr> m_objects;
};

void BM_PrintPagesToPdf(benchmark::State& state)
{
    const int pages = int(state.range(0));
    QTemporaryDir folder;
    // QUILLMAR_BENCH_KEEP names a folder to keep the last PDF in, to look at.
    const QString keep = qEnvironmentVariable("QUILLMAR_BENCH_KEEP");
    const QString file = QDir(keep.isEmpty() ? folder.path() : keep).filePath(QStringLiteral("pages.pdf"));
    PortraitPages sheet(pages);
    PrinterRecord paper;
    paper.paperId = QPageSize::Custom;
    paper.paperMm = QSizeF(kWidth * 25.4, kHeight * 25.4);
    paper.resolution = 300;
    for (auto _ : state) {
        QPrinter printer(QPrinter::HighResolution);
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(file);
        ConfigurePrinter(printer, paper, 1, false);
        const PrintRunResult result = PrintPages(printer, sheet, nullptr, true);
        if (result.pagesPrinted != pages)
            state.SkipWithError("not every page was printed");
    }
    state.counters["pages"] = pages;
    state.counters["ms_per_page"] = benchmark::Counter(double(pages) * state.iterations() / 1000.0,
                                                       benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    state.counters["MB_per_page"] = double(QFile(file).size()) / pages / 1e6;
    state.SetComplexityN(pages);
}

} // namespace

BENCHMARK(BM_PrintPagesToPdf)
    ->Arg(100)->Arg(200)->Arg(400)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1)
    ->Complexity(benchmark::oN);

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
