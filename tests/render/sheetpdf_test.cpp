// Sheets of matched subjects printed to a PDF file through the print loop and read back by
// poppler and ZXing: one page per subject, each with its picture, its name as text and a
// barcode that reads as its code; a code the symbology cannot encode is named after the run.

#include "document/images/imagetypes.h"
#include "imaging/colormanagementsettings.h"
#include "imaging/icm/colorspace.h"
#include "imaging/icm/icmtransform.h"
#include "render/printloop.h"
#include "render/sheetpageitems.h"
#include "sheetjob.h"
#include "sheetplate.h"
#include "support/answeringprompt.h"
#include "support/colourpatch.h"

#include <QDir>
#include <QPageSize>
#include <QPrinter>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <stdexcept>

using namespace ovuImage;
using namespace sheettest;

namespace {

// Prints a job's matched subjects to a PDF and checks the pages by reading them back with outside
// tools. SheetJob holds the subjects, PrintProofs saves the plate and runs the print loop, and
// PageText and PageImage then turn one page of the finished file into text or pixels. Positions on
// a page are inches from the plate constants times kDpi, so raster and expectations must share
// that one resolution. Page n is compared with the n-th subject, which makes the order of the
// subjects part of each check. The colour management settings are shared by the whole process, and
// the test that changes them puts them back.
constexpr int kDpi = 150;
// The number of the standard colour space: the same value goes to the job as its profile and to
// ColorSpace::FromStandard for the expected colour, so the two must stay in step.
constexpr int kAdobeRgb = 2;

// Waits up to 30 seconds and throws when the program cannot start, runs too long or ends with a
// code other than 0. GoogleTest reports the exception as a failure of the running test, so callers
// need no check of their own.
QString Run(const QString& program, const QStringList& arguments)
{
    QProcess process;
    process.start(program, arguments);
    if (!process.waitForFinished(30000) || process.exitCode() != 0)
        throw std::runtime_error(program.toStdString() + " failed");
    return QString::fromUtf8(process.readAllStandardOutput());
}

// Pages count from 1. The same number as first and last page limits the output to that page, and
// the closing "-" sends the text to standard output, which is what Run returns.
QString PageText(const QString& file, int page)
{
    const QString n = QString::number(page);
    return Run(QStringLiteral("pdftotext"),
               {QStringLiteral("-f"), n, QStringLiteral("-l"), n, file, QStringLiteral("-")});
}

// Draws one page at kDpi, so an inch of paper is 150 pixels. With -singlefile pdftoppm adds no
// page number to the name, and the picture is exactly the prefix plus ".png"; the page number in
// the prefix keeps the pages of one folder apart.
QImage PageImage(const QString& file, int page, const QString& folder)
{
    const QString prefix = QDir(folder).filePath(QStringLiteral("subject%1").arg(page));
    const QString n = QString::number(page);
    Run(QStringLiteral("pdftoppm"), {QStringLiteral("-r"), QString::number(kDpi), QStringLiteral("-f"), n,
                                     QStringLiteral("-l"), n, QStringLiteral("-singlefile"), QStringLiteral("-png"),
                                     file, prefix});
    return QImage(prefix + QStringLiteral(".png"));
}

// The job's subjects printed as proofs of the portrait plate, a page each, on letter paper
// into the PDF file.
PrintRunResult PrintProofs(SheetJob& job, const QString& file)
{
    // The id given here is the one the choice below names as its plate, so the two strings must
    // match.
    job.SaveDesign(QStringLiteral("portrait"), DESIGN_PACK_PLATE_SIZED, QStringLiteral("Portrait"),
                   NameHoleCodePlate());
    SheetDesignChoice choice;
    choice.PlateDesign = CObjectID(u"portrait");
    choice.Arrangement.Units = UNITS_INCH;
    choice.Arrangement.Landscape = false;
    // The set made with true and nothing added stands for all subjects of the job: the tests
    // expect as many pages as they added subjects.
    CSheetPageItems sheet(&job.Document(), QStringLiteral("Proofs"), CItemsSet(true), choice, SheetSettings());
    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(file);
    PrinterRecord letter;
    letter.paperId = QPageSize::Letter;
    // Comes after the output format and file name are set, so that the record is applied to a
    // printer that already writes PDF.
    ConfigurePrinter(printer, letter, 1, false);
    // The result carries the error text, the number of pages and the refused barcodes; the callers
    // look at the error first, before they open the file.
    return PrintPages(printer, sheet, nullptr, true);
}

struct Subject {
    const char* name;
    const char* code;
};

class SheetPdf : public ::testing::TestWithParam<StoreKind> {
protected:
    // Made before each test body and destroyed after it, so it is in place while the job is built
    // and printed.
    testsupport::AnsweringPrompt m_prompts;
};

} // namespace

TEST_P(SheetPdf, EveryMatchedSubjectGetsAPageWithItsPictureNameAndBarcode)
{
    // The names are in alphabetical order and are added in that order, so page n belongs to
    // subject n whether the sheet sorts by name or keeps the order of adding.
    const Subject subjects[] = {{"Ann Lee", "S-1042"}, {"Bob Ray", "S-2077"}, {"Cy Tam", "T-31"}};
    SheetJob job(GetParam());
    for (int n = 1; n <= 3; ++n)
        job.AddSubject(QString::fromLatin1(subjects[n - 1].name), QString::fromLatin1(subjects[n - 1].code), n);
    // Holds the PDF and the page pictures and deletes them when it goes out of scope, so it must
    // outlive the last PageImage call.
    QTemporaryDir out;
    const QString file = QDir(out.path()).filePath(QStringLiteral("subjects.pdf"));
    const PrintRunResult result = PrintProofs(job, file);
    // A failed print ends the test here, before the tools are started on a file that may not
    // exist.
    ASSERT_TRUE(result.error.isEmpty()) << result.error.toStdString();
    ASSERT_EQ(result.pagesPrinted, 3);
    EXPECT_TRUE(result.refusedBarcodes.isEmpty());

    for (int page = 1; page <= 3; ++page) {
        const Subject& subject = subjects[page - 1];
        SCOPED_TRACE(subject.name);
        EXPECT_TRUE(PageText(file, page).contains(QString::fromLatin1(subject.name)));
        const QImage picture = PageImage(file, page, out.path());
        // The page has the plate's size, 4 x 6 inches or 600 x 900 pixels at 150 dpi, although the
        // printer record asks for letter paper, which would give 1275 x 1650. The positions below
        // count from the page's corner and hold only for this size.
        ASSERT_EQ(picture.size(), QSize(4 * kDpi, 6 * kDpi));
        // The middle of the hole: column 2 x 150 = 300 and about row (1.2 + 1.5) x 150 = 405. The
        // subject was added with number n, and ColourOf(n) is the colour its picture must show
        // there, give or take 10 levels a channel.
        const QColor hole = picture.pixelColor(2 * kDpi, int((kHoleTop + kHoleHeight / 2) * kDpi));
        EXPECT_NEAR(hole.red(), ColourOf(page).red(), 10);
        EXPECT_NEAR(hole.green(), ColourOf(page).green(), 10);
        EXPECT_NEAR(hole.blue(), ColourOf(page).blue(), 10);
        // The strip starts 10 pixels above the barcode's frame, at row 665, and is about 200 rows
        // high. It takes the full page width because the frame is only 3.6 inches wide, and the
        // reader needs the blank margins on both sides.
        const QImage code = picture.copy(0, int(kCodeTop * kDpi) - 10, 4 * kDpi, int(kCodeHeight * kDpi) + 20);
        EXPECT_EQ(ReadBarcode(code), QString::fromLatin1(subject.code));
    }
}

// The same red patch as a phone (Display P3), a camera (Adobe RGB) and in sRGB: each printed
// page shows the patch in sRGB.
TEST_P(SheetPdf, PicturesInTheirOwnColourSpacesPrintInSrgb)
{
    using namespace colourpatch;
    const QColorSpace::NamedColorSpace spaces[] = {QColorSpace::DisplayP3, QColorSpace::AdobeRgb, QColorSpace::SRgb};
    SheetJob job(GetParam());
    // The number leads each name, so pages sorted by name still follow the spaces array. A picture
    // of 300 x 400 has the 3:4 shape of the 2.25 x 3 inch hole and can fill it without being cut.
    for (int n = 1; n <= 3; ++n)
        job.AddSubject(QStringLiteral("%1 %2").arg(n).arg(QString::fromLatin1(SpaceName(spaces[n - 1]))),
                       QStringLiteral("S-%1").arg(n), n, CObjectID(),
                       QSize(300, 400), PatchIn(spaces[n - 1], QSize(300, 400)));
    QTemporaryDir out;
    const QString file = QDir(out.path()).filePath(QStringLiteral("patches.pdf"));
    const PrintRunResult result = PrintProofs(job, file);
    ASSERT_TRUE(result.error.isEmpty()) << result.error.toStdString();
    ASSERT_EQ(result.pagesPrinted, 3);
    for (int page = 1; page <= 3; ++page) {
        const QImage picture = PageImage(file, page, out.path());
        const QRgb patch = picture.pixel(2 * kDpi, int((kHoleTop + kHoleHeight / 2) * kDpi));
        // Written to the log for passing runs too, so the measured colour can be compared between
        // stores and spaces.
        std::printf("patch printed sheet %s %s: %s\n", GetParam().name, SpaceName(spaces[page - 1]),
                    qPrintable(RgbText(patch)));
        EXPECT_TRUE(NearRgb(patch, kRed, 6)) << SpaceName(spaces[page - 1]) << " " << qPrintable(RgbText(patch));
    }
}

// With colour management on and the job's pictures in Adobe RGB, the phone's picture (Display
// P3, already sRGB once loaded) prints as its own profile says, not converted a second time as
// Adobe RGB; the same patch saved without a profile still goes through the job's space.
TEST_P(SheetPdf, WithColourManagementOnAPictureOfItsOwnProfilePrintsInSrgb)
{
    using namespace colourpatch;
    // A copy of the settings as they were; the getter returns the shared object itself, which the
    // lines below change in place.
    const CColorManagementSettings saved = GetColorManagementSettings();
    // Puts the settings back from its destructor, so this also happens when an ASSERT returns
    // early. It is declared before the job and is therefore destroyed after it, with the job
    // living under the changed settings to its end.
    struct Restore {
        CColorManagementSettings settings;
        ~Restore() { GetColorManagementSettings() = settings; }
    } restore{saved};
    GetColorManagementSettings().enabled = true;
    // Must be the same intent as in the transform that computes the expected colour further down,
    // or the two results could differ by rounding of the gamut alone.
    GetColorManagementSettings().intent = CColorManagementSettings::RelativeColorimetric;

    QImage plain = PatchIn(QColorSpace::SRgb, QSize(300, 400));
    // Drops only the tag: the pixel numbers stay as they are, so nothing but the job's own profile
    // says how to read them.
    plain.setColorSpace(QColorSpace());
    const struct {
        const char* name;
        QImage pixels;
    } pictures[] = {{"Display P3", PatchIn(QColorSpace::DisplayP3, QSize(300, 400))}, {"no profile", plain}};
    SheetJob job(GetParam());
    // Asserted because without the job's profile the untagged picture would have no Adobe RGB to
    // pass through, and the second expected colour would mean nothing.
    ASSERT_TRUE(job.Document().SetColorProfileID(kAdobeRgb, ImageTypeIndividual));
    for (int n = 1; n <= 2; ++n)
        job.AddSubject(QStringLiteral("%1 Patch").arg(n), QStringLiteral("S-%1").arg(n), n, CObjectID(),
                       QSize(300, 400), pictures[n - 1].pixels);
    QTemporaryDir out;
    const QString file = QDir(out.path()).filePath(QStringLiteral("managed.pdf"));
    const PrintRunResult result = PrintProofs(job, file);
    ASSERT_TRUE(result.error.isEmpty()) << result.error.toStdString();
    ASSERT_EQ(result.pagesPrinted, 2);

    // The print queue has no profile of its own: it prints sRGB.
    QString error;
    const auto fromJob = IcmTransform::Get(ColorSpace::FromStandard(kAdobeRgb), ColorSpace::SRgbDevice(),
                                           CColorManagementSettings::RelativeColorimetric, &error);
    ASSERT_TRUE(fromJob) << error.toStdString();
    const QRgb throughJob = fromJob->Apply(QColor(kRed)).rgb();
    // Guards the test itself: the conversion has to move red by more than 10, wider than the 6
    // allowed below. Otherwise a page that skipped the conversion, or went through it twice, could
    // pass for the right one.
    ASSERT_FALSE(NearRgb(throughJob, kRed, 10)) << qPrintable(RgbText(throughJob));
    // In the order of the pictures array: the tagged picture keeps red, the untagged one takes the
    // converted colour.
    const QRgb expected[] = {kRed, throughJob};
    for (int page = 1; page <= 2; ++page) {
        const QRgb patch = PageImage(file, page, out.path()).pixel(2 * kDpi, int((kHoleTop + kHoleHeight / 2) * kDpi));
        std::printf("patch printed, colour managed, Adobe RGB job, %s %s: %s (expected %s)\n", GetParam().name,
                    pictures[page - 1].name, qPrintable(RgbText(patch)), qPrintable(RgbText(expected[page - 1])));
        EXPECT_TRUE(NearRgb(patch, expected[page - 1], 6))
            << pictures[page - 1].name << " " << qPrintable(RgbText(patch));
    }
}

// Runs each SheetPdf test once for a job file and once for an SQL job. The store's name becomes
// the end of the test name, so it must be unique and made of letters, digits or underscores.
INSTANTIATE_TEST_SUITE_P(Stores, SheetPdf, ::testing::Values(kJobFile, kSqlJob),
                         [](const auto& info) { return std::string(info.param.name); });

// Code 39 has capitals, digits and a few signs such as "-", but no underscore, so "S-1042" can be
// encoded and "T_31" cannot. The refusal must leave the page count and the error text as in a good
// run and show up only in the list of refused barcodes.
TEST(SheetPdfBarcodes, TextsCode39CannotEncodeAreNamedWithTheirPageAfterThePrint)
{
    testsupport::AnsweringPrompt prompts;
    SheetJob job(kJobFile);
    job.AddSubject(QStringLiteral("Ann Lee"), QStringLiteral("S-1042"), 1);
    job.AddSubject(QStringLiteral("Cy Tam"), QStringLiteral("T_31"), 2);
    job.SaveDesign(QStringLiteral("portrait"), DESIGN_PACK_PLATE_SIZED, QStringLiteral("Portrait"),
                   NameHoleCodePlate(BARCODE_SYMBOLOGY_CODE39));
    SheetDesignChoice choice;
    choice.PlateDesign = CObjectID(u"portrait");
    choice.Arrangement.Units = UNITS_INCH;
    CSheetPageItems sheet(&job.Document(), QStringLiteral("Proofs"), CItemsSet(true), choice, SheetSettings());

    QTemporaryDir out;
    const QString file = QDir(out.path()).filePath(QStringLiteral("codes.pdf"));
    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(file);
    const PrintRunResult result = PrintPages(printer, sheet, nullptr, true);
    EXPECT_EQ(result.pagesPrinted, 2) << "a blank barcode does not stop the run";
    EXPECT_TRUE(result.error.isEmpty());
    // Asserted because the lines below take entry 0.
    ASSERT_EQ(result.refusedBarcodes.size(), 1);
    EXPECT_TRUE(result.refusedBarcodes[0].startsWith(QStringLiteral("Page 2 (Cy Tam")))
        << result.refusedBarcodes[0].toStdString();
    EXPECT_TRUE(result.refusedBarcodes[0].contains(QStringLiteral("\"T_31\": ")));
    // The message is a heading line followed by the entries; with a single refusal it ends with
    // that entry.
    const QString message = result.Message();
    EXPECT_TRUE(message.startsWith(
        QStringLiteral("These barcodes were left blank because their text cannot be encoded:\n")));
    EXPECT_TRUE(message.endsWith(result.refusedBarcodes[0]));

    // The whole page is searched, since this test sets no paper and checks no page size. The
    // format must be named because ReadBarcode looks for Code 128 by default.
    EXPECT_EQ(ReadBarcode(PageImage(file, 1, out.path()), ZXing::BarcodeFormat::Code39), QStringLiteral("S-1042"));
    EXPECT_TRUE(ReadBarcode(PageImage(file, 2, out.path()), ZXing::BarcodeFormat::Code39).isEmpty());
}
