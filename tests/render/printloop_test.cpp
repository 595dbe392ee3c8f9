// Sheets of a job printed to a PDF file and read back with poppler: one PDF page per sheet
// page in the page's size and orientation, each subject's picture where the plate puts it;
// an abort between pages leaves whole pages, a failing page leaves no file; and the same
// through a queue of a private CUPS server when the test script started one.

#include "designbuilders.h"
#include "imaging/objects/effects.h"
#include "imaging/objects/kinds.h"
#include "render/printingdlg.h"
#include "render/printloop.h"
#include "render/sheetpageitems.h"
#include "sheetjob.h"
#include "support/answeringprompt.h"
#include "support/picturedprompts.h"
#include "support/testsupport.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QImage>
#include <QPageSize>
#include <QPrinter>
#include <QPrinterInfo>
#include <QProcess>
#include <QPushButton>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>

#include <gtest/gtest.h>

#include <stdexcept>

using namespace ovuImage;
using namespace sheettest;

namespace {

// The plate: 4 x 6 inches, the subject's picture in a hole over its middle.
constexpr double kHoleCx = 2, kHoleCy = 3, kHoleWidth = 3, kHoleHeight = 4;

// Centres the holder on (cx, cy), in inches from the plate's top left. With the defaults the hole
// spans 0.5 to 3.5 inches across and 1 to 5 inches down, leaving a white border that the tests
// sample to prove the picture stays inside. Passing other sizes means passing another centre too,
// since the defaults fit only the 4 x 6 plate.
ImageObjectPtr Plate(double width, double height, double cx = kHoleCx, double cy = kHoleCy, double holeWidth = kHoleWidth,
                     double holeHeight = kHoleHeight)
{
    ImageObjectPtr plate = Composite(width, height);
    ImageObjectPtr hole;
    CreateImageObject(KIND_IMAGE_HOLDER, &hole);
    Place(plate, hole, cx, cy, holeWidth, holeHeight);
    return plate;
}

// The design id must equal the one SetUp saves the plate under. No fixed page size is chosen, so
// the page takes its size from the plate: the 4 x 6 plate gives a 4 x 6 inch page, and the five
// subjects give five pages.
SheetDesignChoice OnePerPage()
{
    SheetDesignChoice choice;
    choice.PlateDesign = CObjectID(u"plate");
    choice.Arrangement.Units = UNITS_INCH;
    choice.Arrangement.Landscape = false;
    return choice;
}

// Takes inches and stores millimetres, the unit of paperMm: 4 x 6 inches becomes 101.6 x 152.4 mm.
// The paper id must be Custom for the size to be taken from paperMm instead of from a named
// format.
PrinterRecord Paper(double widthIn, double heightIn, int dpi = 100)
{
    PrinterRecord record;
    record.paperId = QPageSize::Custom;
    record.paperMm = QSizeF(widthIn * 25.4, heightIn * 25.4);
    record.resolution = dpi;
    return record;
}

// Sizes are in PDF points, 72 to the inch, so a 4 x 6 inch page reads as 288 x 432. The zeros
// remain distinguishable from any real document.
struct PdfInfo {
    int pages = 0;
    double width = 0;
    double height = 0;
};

// Runs poppler's pdfinfo and picks the values out of its text. A tool that is absent, slower than
// 30 seconds or unhappy with the file ends in an exception, which gtest reports as a failure of
// the running test. Text that does not match gives empty captures and so zeros, which the callers'
// comparisons then reject.
PdfInfo ReadPdfInfo(const QString& file)
{
    QProcess pdfinfo;
    pdfinfo.start(QStringLiteral("pdfinfo"), {file});
    if (!pdfinfo.waitForFinished(30000) || pdfinfo.exitCode() != 0)
        throw std::runtime_error("pdfinfo failed on " + file.toStdString());
    const QString out = QString::fromUtf8(pdfinfo.readAllStandardOutput());
    PdfInfo info;
    info.pages = QRegularExpression(QStringLiteral("Pages:\\s+(\\d+)")).match(out).captured(1).toInt();
    const QRegularExpressionMatch size =
        QRegularExpression(QStringLiteral("Page size:\\s+([\\d.]+) x ([\\d.]+) pts")).match(out);
    info.width = size.captured(1).toDouble();
    info.height = size.captured(2).toDouble();
    return info;
}

// The page rendered at 20 dots per inch.
QImage RenderPdfPage(const QString& file, int page, const QString& folder)
{
    // The page number is part of the prefix, so pages rendered into the same folder do not
    // overwrite each other.
    const QString prefix = QDir(folder).filePath(QStringLiteral("page%1").arg(page));
    QProcess pdftoppm;
    // Equal -f and -l values select one page, counted from 1. With -singlefile the tool writes
    // exactly prefix.png and adds no page number of its own, which is why the name can be rebuilt
    // below. At 20 dots per inch a 4 x 6 inch page becomes 80 x 120 pixels.
    pdftoppm.start(QStringLiteral("pdftoppm"), {QStringLiteral("-r"), QStringLiteral("20"), QStringLiteral("-f"),
                                                 QString::number(page), QStringLiteral("-l"), QString::number(page),
                                                 QStringLiteral("-singlefile"), QStringLiteral("-png"), file, prefix});
    if (!pdftoppm.waitForFinished(30000) || pdftoppm.exitCode() != 0)
        throw std::runtime_error("pdftoppm failed on " + file.toStdString());
    // An unreadable picture comes back as a null image, whose size is empty; callers that assert
    // the size first stop there before reading pixels.
    return QImage(prefix + QStringLiteral(".png"));
}

// Compares each channel by itself and lets it differ by up to 12 of 255, so small shifts from
// rendering and picture compression pass while a different subject's colour should not. The checks
// do not stop the test, so one run lists every wrong channel with its place.
void ExpectNear(const QColor& actual, const QColor& expected, const std::string& where)
{
    EXPECT_NEAR(actual.red(), expected.red(), 12) << where;
    EXPECT_NEAR(actual.green(), expected.green(), 12) << where;
    EXPECT_NEAR(actual.blue(), expected.blue(), 12) << where;
}

// Output format and file name are set before the record is applied, and all of it happens before
// painting begins, when a QPrinter still accepts its page layout. The caller owns the printer and
// must keep it alive through PrintPages.
std::unique_ptr<QPrinter> PdfPrinter(const QString& file, const PrinterRecord& record, int copies, bool landscape)
{
    auto printer = std::make_unique<QPrinter>(QPrinter::HighResolution);
    printer->setOutputFormat(QPrinter::PdfFormat);
    printer->setOutputFileName(file);
    ConfigurePrinter(*printer, record, copies, landscape);
    return printer;
}

// Clicks Abort of the printing dialog while the loop keeps the application alive after the
// page it is told.
class AbortingSheet final : public CSheetPageItems {
public:
    AbortingSheet(CTheDocument* document, CPrintingDlg* progress, int abortAfter)
        : CSheetPageItems(document, QStringLiteral("Proofs"), CItemsSet(true), OnePerPage(), SheetSettings()),
          m_progress(progress), m_abortAfter(abortAfter)
    {
    }
    // Indexes count from 0, so abortAfter 2 matches index 1, the second page. The zero timer does
    // not click here: it queues the click until events are next handled, by which time the page is
    // under way, and so the loop meets the abort between pages. The base call comes first so that
    // the page is really current.
    void SetCurrentPage(int index) override
    {
        CSheetPageItems::SetCurrentPage(index);
        if (index == m_abortAfter - 1)
            QTimer::singleShot(0, m_progress->abortButton(), &QPushButton::click);
    }

private:
    // Borrowed, not owned: the dialog has to outlive the sheet's use, so the test declares it
    // first.
    CPrintingDlg* m_progress;
    int m_abortAfter;
};

// A sheet whose third page cannot be drawn.
class FailingSheet final : public CSheetPageItems {
public:
    // Differs from an ordinary sheet only in Draw, so the page count and the first two pages are
    // as usual and the failure comes in the middle of a run.
    explicit FailingSheet(CTheDocument* document)
        : CSheetPageItems(document, QStringLiteral("Proofs"), CItemsSet(true), OnePerPage(), SheetSettings())
    {
    }
    void Draw(QPainter* painter, RenderDevice& device, int part, const PageDrawContext& context,
              const OvuFrame& pageFrame, const ObjectAttributes& placement, LONG options, int block) override
    {
        // Index 2 is the third page. Throwing before the base call means nothing of that page is
        // drawn, and the exception's text is what the test later looks for in the run's error.
        if (GetCurrentPage() == 2)
            throw std::runtime_error("The picture of the third subject is missing.");
        CSheetPageItems::Draw(painter, device, part, context, pageFrame, placement, options, block);
    }
};

// Gives each test a job of its own with five subjects. Subject n is added with number n, and
// ColourOf(n) is the colour its picture is expected to show, so a page's colour tells which
// subject was printed on it.
class PrintLoop : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_job = std::make_unique<SheetJob>(kJobFile);
        for (int n = 1; n <= 5; ++n)
            m_job->AddSubject(QStringLiteral("Subject %1").arg(n), QStringLiteral("C%1").arg(n), n);
        m_job->SaveDesign(QStringLiteral("plate"), DESIGN_PACK_PLATE_SIZED, QStringLiteral("Plate"), Plate(4, 6));
    }
    // Output goes into a temporary folder that is deleted with the fixture, so a file found there
    // was written by the same test.
    QString PdfPath(const QString& name) const { return QDir(m_out.path()).filePath(name); }

    std::unique_ptr<SheetJob> m_job;
    QTemporaryDir m_out;
    testsupport::AnsweringPrompt m_prompts;
};

} // namespace

// Samples four points per page. At 20 pixels to the inch (40, 60) is the hole's centre at 2 x 3
// inches and the second point lies 0.7 inch from the left, just inside the hole's edge at 0.5.
// Pixel (5, 5) is 0.25 inch from the corner and (40, 115) is 5.75 inches down, both outside the
// hole.
TEST_F(PrintLoop, EverySheetPageBecomesAPdfPageWithItsPictureInPlace)
{
    CSheetPageItems sheet(&m_job->Document(), QStringLiteral("Proofs"), CItemsSet(true), OnePerPage(),
                          SheetSettings());
    ASSERT_EQ(sheet.GetPageCount(), 5);
    const QString file = PdfPath(QStringLiteral("sheets.pdf"));
    // Paper of the page's own size: the page covers it.
    auto printer = PdfPrinter(file, Paper(4, 6), 1, false);
    CPrintingDlg progress;
    const PrintRunResult result = PrintPages(*printer, sheet, &progress, true);
    EXPECT_TRUE(result.error.isEmpty()) << result.error.toStdString();
    EXPECT_EQ(result.pagesPrinted, 5);

    const PdfInfo info = ReadPdfInfo(file);
    EXPECT_EQ(info.pages, 5);
    EXPECT_NEAR(info.width, 4 * 72, 1);
    EXPECT_NEAR(info.height, 6 * 72, 1);
    for (int page = 1; page <= 5; ++page) {
        const QImage picture = RenderPdfPage(file, page, m_out.path());
        // Stops the test on a wrong size, since the pixel positions below hold only for an 80 x
        // 120 picture.
        ASSERT_EQ(picture.size(), QSize(80, 120)) << page;
        const std::string where = "page " + std::to_string(page);
        ExpectNear(picture.pixelColor(40, 60), ColourOf(page), where + " hole centre");
        ExpectNear(picture.pixelColor(int((kHoleCx - 1.3) * 20), 60), ColourOf(page), where + " hole left");
        ExpectNear(picture.pixelColor(5, 5), Qt::white, where + " outside the hole");
        ExpectNear(picture.pixelColor(40, 115), Qt::white, where + " below the hole");
    }
    // The run leaves the sheet on the last page it printed, so the dialog must be showing that
    // page's title.
    EXPECT_EQ(progress.pageText(), QString::fromStdU16String(sheet.GetPageTitle()));
}

// With a fixed page size the paper stays the printer's own, here 8 x 10 inches, and the page
// covers only part of it. The landscape flag turns the paper to 10 x 8, which is 720 x 576 points,
// or 200 x 160 pixels when rendered.
TEST_F(PrintLoop, APageOfAFixedSizeWiderThanHighPrintsLandscapeAtTheTopLeftOfThePaper)
{
    m_job->SaveDesign(QStringLiteral("wide"), DESIGN_PACK_PLATE_SIZED, QStringLiteral("Wide"), Plate(6, 4, 2, 2, 3, 3));
    SheetDesignChoice wide = OnePerPage();
    wide.PlateDesign = CObjectID(u"wide");
    wide.Arrangement.Landscape = true;
    wide.Arrangement.FixedPageSize = true;
    wide.Arrangement.PageWidth = 6;
    wide.Arrangement.PageHeight = 4;
    CSheetPageItems sheet(&m_job->Document(), QStringLiteral("Proofs"), CItemsSet(true), wide, SheetSettings());
    const TOvuSize frame = sheet.GetPageFrame();
    ASSERT_GT(frame.width, frame.height);
    const QString file = PdfPath(QStringLiteral("landscape.pdf"));
    // The orientation is taken from the page's frame, 6 wide by 4 high, and not from the paper
    // record, which stays upright.
    auto printer = PdfPrinter(file, Paper(8, 10), 1, frame.width > frame.height);
    const PrintRunResult result = PrintPages(*printer, sheet, nullptr, true);
    ASSERT_TRUE(result.error.isEmpty()) << result.error.toStdString();
    const PdfInfo info = ReadPdfInfo(file);
    EXPECT_EQ(info.pages, 5);
    EXPECT_NEAR(info.width, 10 * 72, 1);
    EXPECT_NEAR(info.height, 8 * 72, 1);
    const QImage picture = RenderPdfPage(file, 2, m_out.path());
    ASSERT_EQ(picture.size(), QSize(200, 160));
    // The page lies at the top left of the paper: its hole is at (2, 2) inches.
    ExpectNear(picture.pixelColor(40, 40), ColourOf(2), "hole of the second page");
    // Pixel 150 is 7.5 inches across, past the page's 6; below, pixel 130 is 6.5 inches down, past
    // its 4. Both are still on the paper.
    ExpectNear(picture.pixelColor(150, 40), Qt::white, "paper right of the page");
    ExpectNear(picture.pixelColor(40, 130), Qt::white, "paper below the page");
}

// For the wide case the width is 0.25 + 6 + 0.5 + 6 + 0.25 = 13 inches and the height 0.25 + 4 +
// 0.25 = 4.5. The second plate starts at 6.75 inches and its hole's centre lies 2 inches further
// in and 2.25 inches down: (8.75, 2.25) x 20 gives pixel (175, 45).
struct AutoSizeCase {
    const char* name;
    bool wide;       // two 6 x 4 plates across, 0.25 inch margins and a half inch between them
    double widthIn;  // the page the items make
    double heightIn;
    QPoint hole;     // a point in the first page's second item's (or only item's) hole, at 20 dpi
    int subject;     // whose picture is there
};
// gtest finds this overload by the argument's type and uses it to show a failing case by name;
// without it the struct would be printed as raw bytes.
void PrintTo(const AutoSizeCase& c, std::ostream* out) { *out << c.name; }

// Joins the job fixture with the case parameter, so SetUp has stored the five subjects and the
// upright plate before each case adds its own design.
class AutoSizedSheet : public PrintLoop, public ::testing::WithParamInterface<AutoSizeCase> {};

TEST_P(AutoSizedSheet, PrintsOnPaperOfThePagesSizeWhateverPaperThePrinterHad)
{
    const AutoSizeCase& c = GetParam();
    SheetDesignChoice choice = OnePerPage();
    if (c.wide) {
        m_job->SaveDesign(QStringLiteral("wide"), DESIGN_PACK_PLATE_SIZED, QStringLiteral("Wide"), Plate(6, 4, 2, 2, 3, 3));
        choice.PlateDesign = CObjectID(u"wide");
        choice.Arrangement.Landscape = true;
        choice.Arrangement.Across = 2;
        choice.Arrangement.LeftMargin = 0.25;
        choice.Arrangement.TopMargin = 0.25;
        choice.Arrangement.ColumnGap = 0.5;
    }
    CSheetPageItems sheet(&m_job->Document(), QStringLiteral("Proofs"), CItemsSet(true), choice, SheetSettings());
    // The premise of the test: a page with its own paper overrides the A4 given to the printer
    // below. If this were false, the size checks would be about something else.
    ASSERT_TRUE(sheet.IsOwnPaper());
    PrinterRecord a4;
    a4.paperId = QPageSize::A4;
    a4.resolution = 100;
    const QString file = PdfPath(QStringLiteral("auto.pdf"));
    const TOvuSize frame = sheet.GetPageFrame();
    auto printer = PdfPrinter(file, a4, 1, frame.width > frame.height);
    const PrintRunResult result = PrintPages(*printer, sheet, nullptr, true);
    ASSERT_TRUE(result.error.isEmpty()) << result.error.toStdString();

    const PdfInfo info = ReadPdfInfo(file);
    EXPECT_NEAR(info.width, c.widthIn * 72, 1);
    EXPECT_NEAR(info.height, c.heightIn * 72, 1);
    const QImage picture = RenderPdfPage(file, 1, m_out.path());
    ASSERT_EQ(picture.size(), QSize(int(c.widthIn * 20), int(c.heightIn * 20)));
    ExpectNear(picture.pixelColor(c.hole), ColourOf(c.subject), "the item's hole");
    ExpectNear(picture.pixelColor(2, 2), Qt::white, "the page's corner");
}

// The lambda turns the case name into the test's suffix, so names must be unique and made of
// letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(Arrangements, AutoSizedSheet,
                         ::testing::Values(AutoSizeCase{"OnePortraitItem", false, 4, 6, QPoint(40, 60), 1},
                                           AutoSizeCase{"TwoLandscapeItemsAcross", true, 13, 4.5, QPoint(175, 45), 2}),
                         [](const auto& info) { return std::string(info.param.name); });

// Aborting is a third outcome beside success and failure: the two finished pages count and their
// file is kept, unlike after a failing page. Reading page 2 back shows that the click did not cut
// it short.
TEST_F(PrintLoop, AbortAfterTheSecondOfFivePagesLeavesTwoWholePages)
{
    CPrintingDlg progress;
    AbortingSheet sheet(&m_job->Document(), &progress, 2);
    ASSERT_EQ(sheet.GetPageCount(), 5);
    const QString file = PdfPath(QStringLiteral("aborted.pdf"));
    auto printer = PdfPrinter(file, Paper(4, 6), 1, false);
    const PrintRunResult result = PrintPages(*printer, sheet, &progress, true);
    EXPECT_TRUE(result.aborted);
    EXPECT_FALSE(result.failed);
    EXPECT_EQ(result.pagesPrinted, 2);
    EXPECT_FALSE(progress.abortButton()->isEnabled()) << "a second press is impossible";
    EXPECT_EQ(ReadPdfInfo(file).pages, 2);
    ExpectNear(RenderPdfPage(file, 2, m_out.path()).pixelColor(40, 60), ColourOf(2), "the second page is whole");
}

// Two pages go through before the third throws, yet the count is 0, because the file is removed
// and nothing of the run remains. The exception does not leave PrintPages; its text arrives in the
// result's error.
TEST_F(PrintLoop, APageThatFailsLeavesNoDocumentAndItsMessage)
{
    FailingSheet sheet(&m_job->Document());
    const QString file = PdfPath(QStringLiteral("failed.pdf"));
    auto printer = PdfPrinter(file, Paper(4, 6), 1, false);
    const PrintRunResult result = PrintPages(*printer, sheet, nullptr, true);
    EXPECT_TRUE(result.failed);
    EXPECT_EQ(result.pagesPrinted, 0);
    EXPECT_TRUE(result.error.contains(QStringLiteral("third subject"))) << result.error.toStdString();
    EXPECT_FALSE(QFileInfo::exists(file));
}

// Passing false as the last argument of PrintPages prints just the page the sheet stands on. Index
// 3 is the fourth page, hence the colour of subject 4 on the PDF's only page.
TEST_F(PrintLoop, TheCurrentPageAlonePrintsOnce)
{
    CSheetPageItems sheet(&m_job->Document(), QStringLiteral("Proofs"), CItemsSet(true), OnePerPage(),
                          SheetSettings());
    sheet.SetCurrentPage(3);
    sheet.PrepareAll();
    const QString file = PdfPath(QStringLiteral("current.pdf"));
    auto printer = PdfPrinter(file, Paper(4, 6), 0, false);
    EXPECT_EQ(printer->copyCount(), 1) << "no copies asked for prints one";
    const PrintRunResult result = PrintPages(*printer, sheet, nullptr, false);
    ASSERT_TRUE(result.error.isEmpty()) << result.error.toStdString();
    EXPECT_EQ(ReadPdfInfo(file).pages, 1);
    ExpectNear(RenderPdfPage(file, 1, m_out.path()).pixelColor(40, 60), ColourOf(4), "the fourth subject");
}

// A mask whose stored picture is damaged is left out: its picture prints unmasked, and the
// words at the end of the run say which image's mask and what is wrong with it.
TEST_F(PrintLoop, AMaskLeftOutAsDamagedIsSaidAtTheEndAndItsPicturePrintsUnmasked)
{
    CTheDocument& document = m_job->Document();
    // The second image, index 1, belongs to the second subject, so its picture is the one on PDF
    // page 2.
    const CObjectID image = document.GetImagesOfType(ImageTypeIndividual)[1];
    QImage grey(300, 400, QImage::Format_Grayscale8);
    grey.fill(255);
    ImagePtr maskPicture;
    ASSERT_EQ(CreateImage(&maskPicture), S_OK);
    const QString maskFile = QDir(m_job->Folder()).filePath(QStringLiteral("oval.png"));
    ASSERT_TRUE(grey.save(maskFile));
    ASSERT_EQ(maskPicture->LoadFile(maskFile, 0), S_OK);
    const CObjectID mask = document.AddMask(maskPicture, u"oval.png");
    document.SetImageMask(image, mask);
    document.SetImageMaskOn(image, true);
    // The path is kept before closing, as both the damage and the reopening need it. The order
    // matters: the mask must be saved, the file closed while its record is damaged, and then
    // opened again so that the mask is read from the damaged record.
    const CStringW job = document.GetPathName();
    ASSERT_TRUE(document.SaveFile());
    ASSERT_TRUE(document.CloseFile());
    testsupport::damageBitmapRecord(QString::fromStdU16String(job),
                                    {QStringLiteral("@Masks"), QLatin1Char('-') + mask.toQString()}, 0,
                                    testsupport::Damaged::Both);
    ASSERT_TRUE(document.OpenFile(job, 0));

    CSheetPageItems sheet(&document, QStringLiteral("Proofs"), CItemsSet(true), OnePerPage(), SheetSettings());
    const QString file = PdfPath(QStringLiteral("unmasked.pdf"));
    auto printer = PdfPrinter(file, Paper(4, 6), 1, false);
    const PrintRunResult result = PrintPages(*printer, sheet, nullptr, true);
    EXPECT_EQ(result.pagesPrinted, 5);
    ASSERT_EQ(result.leftOutMasks.size(), 1) << result.leftOutMasks.join(QLatin1Char('\n')).toStdString();
    // The text ends at the colon and is compared as a beginning, which leaves the detailed reason
    // after it free to vary.
    const QString expected = QStringLiteral("Left out the mask of image %1: the stored picture of mask \"oval.png\" is "
                                            "damaged: ")
                                 .arg(document.GetImageNumber(image));
    EXPECT_TRUE(result.leftOutMasks[0].startsWith(expected)) << result.leftOutMasks[0].toStdString();
    // With one mask left out the run's message is exactly that one line.
    EXPECT_EQ(result.Message(), result.leftOutMasks[0]);
    {
        // The box the print dialog shows with the words.
        testsupport::PicturedPrompts box(QStringLiteral("print-left-out-mask"));
        // The helper lives only in this inner block, so it is gone before the page is checked.
        AfxMessageBox(result.Message(), MB_ICONWARNING);
    }
    ExpectNear(RenderPdfPage(file, 2, m_out.path()).pixelColor(40, 60), ColourOf(2), "the second picture, unmasked");
}

// The folder and the extension are dropped and the program's name is appended. Only the path's
// text is used, so no such job file has to exist.
TEST(PrintDocument, IsNamedAfterTheJobAndTheProgram)
{
    EXPECT_EQ(PrintDocumentName(QStringLiteral("/jobs/Spring 2026.wkz")), QStringLiteral("Spring 2026 - Quillmar"));
}

// Through a real queue: the test script starts a private cupsd with a PDF queue and names it.
TEST_F(PrintLoop, ThroughACupsQueueThePdfHasEveryPage)
{
    // Both values come from the environment: the queue to print to and the folder where it puts
    // its files. Without them, or when the queue is not listed, the test is skipped and not
    // failed, so the suite also runs on machines without CUPS.
    const QString queue = qEnvironmentVariable("QUILLMAR_TEST_CUPS_QUEUE");
    const QString out = qEnvironmentVariable("QUILLMAR_TEST_CUPS_OUT");
    if (queue.isEmpty() || out.isEmpty())
        GTEST_SKIP() << "no private CUPS server: scripts/cups-private.sh did not start one (is the cups package "
                        "installed?)";
    if (QPrinterInfo::printerInfo(queue).isNull())
        GTEST_SKIP() << "the private CUPS server does not list the queue " << queue.toStdString();
    CSheetPageItems sheet(&m_job->Document(), QStringLiteral("Proofs"), CItemsSet(true), OnePerPage(),
                          SheetSettings());
    // Starts from the queue's own defaults and replaces only paper and resolution, so the
    // remaining values suit the queue.
    std::optional<PrinterRecord> record = PrinterRecord::Defaults(queue);
    ASSERT_TRUE(record);
    record->paperId = QPageSize::Custom;
    record->paperMm = QSizeF(4 * 25.4, 6 * 25.4);
    record->resolution = 100;
    std::unique_ptr<QPrinter> printer = OpenPrinter(queue, *record, 1, false);
    ASSERT_NE(printer, nullptr);
    // The queue names its file after the job's title.
    const QString title = QStringLiteral("quillmarprinttest%1").arg(QCoreApplication::applicationPid());
    // The process id keeps files of different runs apart in the output folder. The name must be
    // set before printing starts, as QPrinter ignores it afterwards.
    printer->setDocName(title);
    const PrintRunResult result = PrintPages(*printer, sheet, nullptr, true);
    ASSERT_TRUE(result.error.isEmpty()) << result.error.toStdString();
    EXPECT_EQ(result.pagesPrinted, 5);

    QString written;
    QElapsedTimer waited;
    waited.start();
    // PrintPages returns once the job is handed over, and the queue writes the file later. The
    // folder is therefore looked at every 200 ms for up to 60 seconds, and a file still empty
    // counts as not there yet.
    while (written.isEmpty() && waited.elapsed() < 60000) {
        const QStringList found = QDir(out).entryList({title + QStringLiteral("*.pdf")}, QDir::Files);
        if (!found.isEmpty() && QFileInfo(QDir(out).filePath(found.first())).size() > 0)
            written = QDir(out).filePath(found.first());
        else
            QThread::msleep(200);
    }
    ASSERT_FALSE(written.isEmpty()) << "the queue wrote no PDF into " << out.toStdString();
    // The backend writes through a spool file and renames: once there, the file is whole.
    QThread::msleep(300);
    const PdfInfo info = ReadPdfInfo(written);
    // Deleted as soon as it is read and before the checks, so a failed check leaves no file behind
    // in the shared folder.
    QFile::remove(written);
    EXPECT_EQ(info.pages, 5);
    EXPECT_NEAR(info.width, 4 * 72, 2);
    EXPECT_NEAR(info.height, 6 * 72, 2);
}

namespace {

// One page showing a design's root object, on paper of its own size.
class DesignOnlyPage final : public CPage {
public:
    explicit DesignOnlyPage(ImageObjectPtr root) : CPage(nullptr), m_root(std::move(root)) {}
    TOvuSize GetPageFrame() override
    {
        TOvuSize size;
        // EXPECT is needed here because gtest's ASSERT macros return without a value and do not
        // compile in a function that returns one.
        EXPECT_EQ(m_root->GetFrame(&size), S_OK);
        return size;
    }
    bool IsOwnPaper() override { return true; }
    ImageObjectPtr GetPageObject(int) override { return m_root; }

private:
    ImageObjectPtr m_root;
};

} // namespace

TEST_F(PrintLoop, APrintedDesignKeepsItsEffectsAndLeavesOutTheOutlinesOfEmptyHolders)
{
    // A red fill with a hard black shadow 0.3 inch right and down, and an empty holder.
    const ImageObjectPtr root = sheettest::Composite(4, 6);
    ImageObjectPtr fill;
    ASSERT_EQ(CreateImageObject(KIND_FILL, &fill), S_OK);
    // Colours hold red in the lowest byte, blue in the third, so 0x0000FF is red and matches
    // Qt::red below.
    std::dynamic_pointer_cast<IFillObject>(fill)->SetColors(0x0000FF, 0x0000FF);
    ASSERT_EQ(sheettest::AddHardShadow(fill), S_OK);
    // The fill covers 0.75 to 2.25 inches across and 1 to 2 down. Its shadow, moved by 0.3, covers
    // 1.05 to 2.55 and 1.3 to 2.3, so the point (2.4, 2.15) lies on the shadow but off the fill.
    sheettest::Place(root, fill, 1.5, 1.5, 1.5, 1);
    ImageObjectPtr holder;
    ASSERT_EQ(CreateImageObject(KIND_IMAGE_HOLDER, &holder), S_OK);
    sheettest::Place(root, holder, 2, 4.5, 2, 1);

    const QString file = PdfPath(QStringLiteral("effects.pdf"));
    auto printer = PdfPrinter(file, Paper(4, 6), 1, false);
    DesignOnlyPage page(root);
    const PrintRunResult result = PrintPages(*printer, page, nullptr, true);
    ASSERT_TRUE(result.error.isEmpty()) << result.error.toStdString();
    ASSERT_EQ(result.pagesPrinted, 1);

    const QImage picture = RenderPdfPage(file, 1, m_out.path());
    ASSERT_EQ(picture.size(), QSize(80, 120));
    // Takes inches and returns the pixel at 20 per inch, so the points below can be read against
    // the positions given to Place.
    const auto at = [&](double x, double y) { return picture.pixelColor(int(x * 20), int(y * 20)); };
    ExpectNear(at(1.5, 1.5), Qt::red, "the fill");
    ExpectNear(at(2.4, 2.15), Qt::black, "the fill's shadow");
    ExpectNear(at(2, 4.5), Qt::white, "inside the empty holder");
}
