#include "codepicture.h"
#include "importjob.h"
#include "noisystrip.h"
#include "threepagetiff.h"

#include "document/images/imageimport.h"
#include "document/images/imageprocessing.h"
#include "import/imagesimportoptions.h"
#include "imaging/orientedjpeg.h"
#include "imaging/bitmapsources.h"
#include "modes/images/imagesfromdiskdlg.h"
#include "platform/prompt.h"
#include "support/hostilepictures.h"
#include "support/screenshot.h"
#include "support/testsupport.h"

#include <QAbstractButton>
#include <QElapsedTimer>
#include <QFile>
#include <QPainter>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <exiv2/exiv2.hpp>

#include <gtest/gtest.h>

namespace {

using namespace importtest;

constexpr int kRunTimeout = 60000;

// A photo-like picture of the size, with the barcode's bars drawn into its pixels when
// there is one (Code 128, by libzint).
QImage Photo(int n, const QString& barcode, QSize size = QSize(640, 480))
{
    QImage pixels(size, QImage::Format_RGB32);
    pixels.fill(imagestest::ColourOf(n));
    if (barcode.isEmpty())
        return pixels;
    const QImage bars = importtest::CodeImage(barcode, BARCODE_CODE128, 2);
    QPainter painter(&pixels);
    painter.fillRect(QRect(QPoint(30, 30), bars.size() + QSize(40, 40)), Qt::white);
    painter.drawImage(QPoint(50, 50), bars);
    return pixels;
}

struct Exif {
    QString userComment;
    QString description;
    QString taken; // DateTimeOriginal, "yyyy:MM:dd hh:mm:ss"
};

// A JPEG file with the EXIF texts written by Exiv2.
void WriteJpeg(const QString& path, const QImage& pixels, const Exif& exif = {})
{
    if (!pixels.save(path, "JPEG", 95))
        throw std::runtime_error("no JPEG written");
    if (exif.userComment.isEmpty() && exif.description.isEmpty() && exif.taken.isEmpty())
        return;
    auto image = Exiv2::ImageFactory::open(QFile::encodeName(path).toStdString());
    image->readMetadata();
    Exiv2::ExifData& data = image->exifData();
    if (!exif.userComment.isEmpty())
        data["Exif.Photo.UserComment"] = "charset=Ascii " + exif.userComment.toStdString();
    if (!exif.description.isEmpty())
        data["Exif.Image.ImageDescription"] = exif.description.toStdString();
    if (!exif.taken.isEmpty())
        data["Exif.Photo.DateTimeOriginal"] = exif.taken.toStdString();
    image->writeMetadata();
}

class ImagesFromDiskTest : public ::testing::TestWithParam<StoreKind> {
protected:
    void SetUp() override
    {
        if (GetParam().kind == CTheDocument::StoreSql && !sqltest::FindPrivateServer())
            GTEST_SKIP() << sqltest::NoServerMessage();
        m_job = std::make_unique<ImportJob>(GetParam());
        ImagesImportOptions& options = GetImagesImportOptions();
        options.CreateSubject = false;
        options.MatchTessolux = false;
        options.UseExif = true;
        options.UseBarcode = false;
        options.BarcodeMode = 0;
        options.BarcodeLeadImport = true;
        options.BarcodeLeadImportOff = false;
        ImportGo() = true;
        ImagesFromDiskSettings& settings = GetImagesFromDiskSettings();
        settings.Reference = true;
        settings.KeepPath = true;
        settings.Order = 0;
        settings.Rotate = 0;
        settings.FlipHorizontal = false;
        settings.FlipVertical = false;
        settings.LUT.clear();
        GetImageImportSettings() = ImageImportSettings();
        m_dialog = std::make_unique<CImagesFromDiskDlg>(m_job->Document());
        m_dialog->show();
    }

    void TearDown() override
    {
        m_dialog.reset();
        m_job.reset();
        ImportGo() = true;
        GetImageImportSettings() = ImageImportSettings();
        GetImagesFromDiskSettings().Rotate = 0;
        GetImagesFromDiskSettings().FlipHorizontal = false;
    }

    QString File(const QString& name) const { return m_files.filePath(name); }

    // Runs the import, answering the boxes it shows in their order (a finished run ends with
    // its summary); the boxes shown are kept.
    void Run(std::initializer_list<int> answers = {IDOK})
    {
        ScriptedPrompts prompts;
        prompts.answer(answers);
        m_dialog->Start();
        ASSERT_TRUE(QTest::qWaitFor([&] { return !m_dialog->IsRunning(); }, kRunTimeout));
        m_asked = prompts.asked();
    }
    // The last box of the run: the summary of a finished run.
    QString Summary() const { return m_asked.empty() ? QString() : m_asked.back().text; }

    std::vector<CObjectID> Images() const
    {
        const QList<CObjectID> ids = m_job->Document().GetImagesOfType(ImageTypeIndividual);
        return std::vector<CObjectID>(ids.begin(), ids.end());
    }

    CObjectID ImageOfFile(const QString& name)
    {
        for (const CObjectID& image : Images()) {
            if (AsQString(m_job->Document().GetImageFileName(image, true)) == name)
                return image;
        }
        return CObjectID();
    }

    ScriptedPrompts m_noPrompts; // a box nobody expects fails the test
    std::vector<ScriptedPrompts::Asked> m_asked;
    QTemporaryDir m_files;
    std::unique_ptr<ImportJob> m_job;
    std::unique_ptr<CImagesFromDiskDlg> m_dialog;
};

TEST_P(ImagesFromDiskTest, AFolderOfPhotosIsAddedAndMatchedByBarcodeExifAndName)
{
    CTheDocument& document = m_job->Document();
    const CObjectID ann = m_job->AddSubject(QStringLiteral("A100"));
    m_job->AddSubject(QStringLiteral("B200"));
    m_job->AddSubject(QStringLiteral("C300"));
    const COrderObject annRef(COrderObject::Subject, ann);
    ImagesImportOptions& options = GetImagesImportOptions();
    options.UseBarcode = true;
    options.BarcodeMode = 1;
    options.MatchTessolux = true;

    WriteJpeg(File(QStringLiteral("IMG_0001.jpg")), Photo(1, QString()),
              {QStringLiteral("A100,/%O/PA(2);/%R"), QString(), QString()});
    WriteJpeg(File(QStringLiteral("IMG_0002.jpg")), Photo(2, QStringLiteral("B200")));
    WriteJpeg(File(QStringLiteral("IMG_0003.jpg")), Photo(3, QString()),
              {QString(), QStringLiteral("Auxiliary=C300(Jones),/%DTeacher%Smith"), QString()});
    WriteJpeg(File(QStringLiteral("Pic(A100)_0004.jpg")), Photo(4, QString()));
    QFile notes(File(QStringLiteral("notes.txt")));
    ASSERT_TRUE(notes.open(QIODevice::WriteOnly));
    notes.write("not a picture");
    notes.close();

    m_dialog->AddFolder(m_files.path());
    ASSERT_EQ(m_dialog->GetRowCount(), 5);
    Run();

    EXPECT_EQ(m_dialog->GetPreviousResultText(), QStringLiteral("Finished, 4 imported"));
    EXPECT_FALSE(m_dialog->isVisible());
    // The window goes; the one box left says what came in, how it was matched, what not, and
    // which file was left out and why.
    ASSERT_EQ(m_asked.size(), 1u);
    EXPECT_EQ(Summary(), QStringLiteral("4 pictures came in.\n"
                                        "Matched: 3 (1 by barcode, 2 by metadata (EXIF)).\n"
                                        "Not matched: 1.\n"
                                        "Barcodes that could not be read: 3; those pictures came in without a barcode.\n"
                                        "1 picture carried an id in a barcode.\n"
                                        "2 pictures carried an id in their metadata (EXIF).\n"
                                        "1 file could not be read and was left out:\n") +
                             File(QStringLiteral("notes.txt")) +
                             QStringLiteral(": it cannot be read: it is no picture file of a kind the program reads."));
    ASSERT_EQ(Images().size(), 4u);
    EXPECT_EQ(m_job->MatchOf(ImageOfFile(QStringLiteral("IMG_0001.jpg"))), QStringLiteral("subject A100"));
    EXPECT_EQ(m_job->MatchOf(ImageOfFile(QStringLiteral("IMG_0002.jpg"))), QStringLiteral("subject B200"));
    EXPECT_EQ(m_job->MatchOf(ImageOfFile(QStringLiteral("IMG_0003.jpg"))), QStringLiteral("subject C300"));
    EXPECT_EQ(m_job->MatchOf(ImageOfFile(QStringLiteral("Pic(A100)_0004.jpg"))), QStringLiteral("none"));
    if (GetParam().kind == CTheDocument::StoreJobFile) {
        EXPECT_EQ(AsQString(document.GetOrderCode(annRef, u"")), QStringLiteral("/PA///PA"));
    }
    EXPECT_TRUE(document.IsObjectRetouchPending(annRef));
    const QList<CObjectID> c300 = m_job->SubjectsWithId(QStringLiteral("C300"));
    ASSERT_EQ(c300.size(), 1);
    EXPECT_EQ(m_job->Value(c300.first(), "Teacher"), QStringLiteral("Smith"));
    // The linked images keep their whole paths.
    EXPECT_EQ(AsQString(document.GetImagePath(ImageOfFile(QStringLiteral("IMG_0002.jpg")))),
              File(QStringLiteral("IMG_0002.jpg")));

    // The file that is no picture stays listed, red and unchecked.
    ASSERT_EQ(m_dialog->GetRowCount(), 1);
    EXPECT_EQ(m_dialog->GetRowPath(0), File(QStringLiteral("notes.txt")));
    EXPECT_TRUE(m_dialog->IsRowFailed(0));
    EXPECT_FALSE(m_dialog->IsRowChecked(0));

    // Found again by a later session.
    m_job->Reopen();
    EXPECT_EQ(document.GetImageCount(ImageTypeIndividual), 4);
    EXPECT_EQ(m_job->MatchOf(ImageOfFile(QStringLiteral("IMG_0002.jpg"))), QStringLiteral("subject B200"));
}

// A name the job has is matched; a name it has not makes a subject only when subjects are
// to be created, else its pictures come in unmatched.
TEST_P(ImagesFromDiskTest, TheTessoluxNameMatchesWhenNoOtherKeyIsThere)
{
    m_job->AddSubject(QStringLiteral("12345"));
    GetImagesImportOptions().MatchTessolux = true;
    for (const bool create : {false, true}) {
        GetImagesImportOptions().CreateSubject = create;
        const QString run = create ? QStringLiteral("on-") : QStringLiteral("off-");
        const int subjects = m_job->Document().GetItems().size();
        WriteJpeg(File(run + QStringLiteral("abc(12345).jpg")), Photo(1, QString()));
        WriteJpeg(File(run + QStringLiteral("def(999).jpg")), Photo(2, QString()));
        WriteJpeg(File(run + QStringLiteral("ghi(999).jpg")), Photo(3, QString()));
        m_dialog->AddFolder(m_files.path());
        Run();
        if (create)
            EXPECT_TRUE(Summary().contains(QStringLiteral("\nNot matched: 0."))) << Summary().toStdString();
        else
            EXPECT_EQ(Summary(), QStringLiteral("3 pictures came in.\nMatched: 1 (1 by file name).\nNot matched: 2.\n"
                                                "3 pictures carried an id in their file name; 2 of them name no "
                                                "subject: 999."));
        const QString made = create ? QStringLiteral("subject 999") : QStringLiteral("none");
        EXPECT_EQ(m_job->MatchOf(ImageOfFile(run + QStringLiteral("abc(12345).jpg"))), QStringLiteral("subject 12345"));
        EXPECT_EQ(m_job->MatchOf(ImageOfFile(run + QStringLiteral("def(999).jpg"))), made);
        EXPECT_EQ(m_job->MatchOf(ImageOfFile(run + QStringLiteral("ghi(999).jpg"))), made);
        EXPECT_EQ(m_job->SubjectsWithId(QStringLiteral("999")).size(), create ? 1 : 0);
        EXPECT_EQ(m_job->Document().GetItems().size(), subjects + (create ? 1 : 0)) << create;
    }
}

TEST_P(ImagesFromDiskTest, LeadImagesWithABarcodeMatchTheImagesAfterThem)
{
    m_job->AddSubject(QStringLiteral("S1"));
    m_job->AddSubject(QStringLiteral("S2"));
    ImagesImportOptions& options = GetImagesImportOptions();
    options.UseBarcode = true;
    options.BarcodeMode = 0;
    options.BarcodeLeadImport = false;
    WriteJpeg(File(QStringLiteral("p1.jpg")), Photo(1, QStringLiteral("S1")));
    WriteJpeg(File(QStringLiteral("p2.jpg")), Photo(2, QString()));
    WriteJpeg(File(QStringLiteral("p3.jpg")), Photo(3, QString()));
    WriteJpeg(File(QStringLiteral("p4.jpg")), Photo(4, QStringLiteral("S2")));
    WriteJpeg(File(QStringLiteral("p5.jpg")), Photo(5, QString()));
    m_dialog->AddFolder(m_files.path());
    Run();
    EXPECT_EQ(m_dialog->GetPreviousResultText(), QStringLiteral("Finished, 3 imported"));
    EXPECT_EQ(Summary(), QStringLiteral("3 pictures came in.\n"
                                        "Matched: 3 (3 by barcode).\n"
                                        "1 of them went to a subject that had a picture already.\n"
                                        "Not matched: 0.\n"
                                        "Lead pictures read for their barcode and not added: 2.\n"
                                        "3 pictures carried an id in a barcode."));
    EXPECT_TRUE(ImageOfFile(QStringLiteral("p1.jpg")).IsEmpty());
    EXPECT_TRUE(ImageOfFile(QStringLiteral("p4.jpg")).IsEmpty());
    EXPECT_EQ(m_job->MatchOf(ImageOfFile(QStringLiteral("p2.jpg"))), QStringLiteral("subject S1"));
    EXPECT_EQ(m_job->MatchOf(ImageOfFile(QStringLiteral("p3.jpg"))), QStringLiteral("subject S1"));
    EXPECT_EQ(m_job->MatchOf(ImageOfFile(QStringLiteral("p5.jpg"))), QStringLiteral("subject S2"));
}

// A picture on which the barcode reader fails comes in without a barcode; the run goes on
// and its end says how many there were.
TEST_P(ImagesFromDiskTest, APictureWhoseBarcodeCannotBeReadComesInWithoutOne)
{
    m_job->AddSubject(QStringLiteral("S1"));
    ImagesImportOptions& options = GetImagesImportOptions();
    options.UseBarcode = true;
    options.BarcodeMode = 1;
    WriteJpeg(File(QStringLiteral("p1.jpg")), Photo(1, QStringLiteral("S1")));
    ASSERT_TRUE(importtest::NoisyStrip().save(File(QStringLiteral("p2.png"))));
    WriteJpeg(File(QStringLiteral("p3.jpg")), Photo(3, QStringLiteral("S1")));
    m_dialog->AddFolder(m_files.path());
    Run();
    EXPECT_EQ(m_dialog->GetPreviousResultText(), QStringLiteral("Finished, 3 imported"));
    EXPECT_EQ(m_job->MatchOf(ImageOfFile(QStringLiteral("p1.jpg"))), QStringLiteral("subject S1"));
    EXPECT_EQ(m_job->MatchOf(ImageOfFile(QStringLiteral("p2.png"))), QStringLiteral("none"));
    EXPECT_EQ(m_job->MatchOf(ImageOfFile(QStringLiteral("p3.jpg"))), QStringLiteral("subject S1"));
    ASSERT_EQ(m_asked.size(), 1u);
    EXPECT_EQ(Summary(), QStringLiteral("3 pictures came in.\n"
                                        "Matched: 2 (2 by barcode).\n"
                                        "1 of them went to a subject that had a picture already.\n"
                                        "Not matched: 1.\n"
                                        "Barcodes that could not be read: 1; those pictures came in without a barcode.\n"
                                        "2 pictures carried an id in a barcode."));
}

// A mask as shot beside a picture: black on the left half, white on the right.
QImage HalfMask(QSize size = QSize(640, 480))
{
    QImage mask(size, QImage::Format_Grayscale8);
    mask.fill(Qt::white);
    QPainter(&mask).fillRect(QRect(0, 0, size.width() / 2, size.height()), Qt::black);
    return mask;
}

// The picture's mask, as its job keeps it: black left, white right.
::testing::AssertionResult HasHalfMask(CTheDocument& document, const CObjectID& image)
{
    const ovuImage::ImagePtr data = document.Impl().GetImageData(image);
    ovuImage::ImagePtr mask;
    if (!data || FAILED(data->GetMaskImage(&mask)) || !mask)
        return ::testing::AssertionFailure() << "no mask";
    const QImage pixels = BitmapToQImage(mask);
    const int y = pixels.height() / 2;
    if (qGray(pixels.pixel(pixels.width() / 4, y)) > 32 || qGray(pixels.pixel(pixels.width() * 3 / 4, y)) < 224)
        return ::testing::AssertionFailure() << "another mask";
    return ::testing::AssertionSuccess();
}

// Colour pictures each followed by its mask, shot at the same second, and a last picture
// without one: the pairs come in as pictures with masks, the last stays listed.
TEST_P(ImagesFromDiskTest, PicturesComeInWithTheMaskFilesShotWithThem)
{
    CTheDocument& document = m_job->Document();
    WriteJpeg(File(QStringLiteral("shot01.jpg")), Photo(1, QString()), {QString(), QString(), QStringLiteral("2026:05:04 10:00:00")});
    ASSERT_TRUE(HalfMask().save(File(QStringLiteral("shot02.png"))));
    WriteJpeg(File(QStringLiteral("shot03.jpg")), Photo(2, QString()), {QString(), QString(), QStringLiteral("2026:05:04 10:00:05")});
    ASSERT_TRUE(HalfMask().save(File(QStringLiteral("shot04.png"))));
    WriteJpeg(File(QStringLiteral("shot05.jpg")), Photo(3, QString()), {QString(), QString(), QStringLiteral("2026:05:04 10:00:09")});

    auto* useMasks = m_dialog->findChild<QAbstractButton*>(QString::number(CImagesFromDiskDlg::IdUseMasks));
    ASSERT_TRUE(useMasks && useMasks->isEnabled());
    useMasks->click();
    ASSERT_TRUE(GetImagesImportOptions().UseMasks);
    m_dialog->AddFolder(m_files.path());
    ASSERT_EQ(m_dialog->GetRowCount(), 5);
    Run();
    GetImagesImportOptions().UseMasks = false;

    EXPECT_EQ(m_dialog->GetPreviousResultText(), QStringLiteral("Finished, 2 imported"));
    ASSERT_EQ(m_dialog->GetRowCount(), 1);
    EXPECT_EQ(m_dialog->GetRowPath(0), File(QStringLiteral("shot05.jpg")));
    EXPECT_FALSE(m_dialog->IsRowFailed(0));
    for (const bool reopened : {false, true}) {
        SCOPED_TRACE(reopened ? "reopened" : "as imported");
        if (reopened)
            m_job->Reopen();
        ASSERT_EQ(Images().size(), 2u);
        const CObjectID first = ImageOfFile(QStringLiteral("shot01.jpg"));
        const CObjectID second = ImageOfFile(QStringLiteral("shot03.jpg"));
        ASSERT_FALSE(first.IsEmpty() || second.IsEmpty());
        EXPECT_EQ(AsQString(document.Impl().GetImageFileNames(first, true).second), QStringLiteral("shot02.png"));
        EXPECT_EQ(AsQString(document.Impl().GetImageFileNames(second, true).second), QStringLiteral("shot04.png"));
        EXPECT_TRUE(HasHalfMask(document, first));
        EXPECT_TRUE(HasHalfMask(document, second));
    }
}

// Of a file of several pages the largest comes in: 300 x 400 (green) of 200 x 100 (red),
// 300 x 400 and 400 x 300 (blue, as large, later).
TEST_P(ImagesFromDiskTest, AFileOfSeveralPagesComesInAtItsLargestPage)
{
    GetImagesFromDiskSettings().Reference = false;
    QTemporaryDir scratch;
    ASSERT_TRUE(WriteThreePageTiff(File(QStringLiteral("pages.tif")), scratch.path())) << "ImageMagick made no TIFF file";

    m_dialog->AddFolder(m_files.path());
    Run();
    EXPECT_EQ(m_dialog->GetPreviousResultText(), QStringLiteral("Finished, 1 imported"));
    m_job->Reopen();
    ASSERT_EQ(Images().size(), 1u);
    CTheDocumentImpl& store = m_job->Document().Impl();
    const bool sqlJob = GetParam().kind == CTheDocument::StoreSql;
    // The SQL job keeps the file linked and a draft of what was imported, in the page's
    // proportions; the job file the picture itself.
    const QImage kept = BitmapToQImage(sqlJob ? store.GetDraftBitmap(Images().front(), 0) : store.GetImageData(Images().front()));
    if (sqlJob) {
        EXPECT_LE(kept.width(), 300);
        EXPECT_LE(std::abs(kept.width() * 4 - kept.height() * 3), 4) << kept.width() << "x" << kept.height();
    } else {
        EXPECT_EQ(kept.size(), QSize(300, 400));
    }
    // The draft is kept as a JPEG picture: its green is near enough.
    const QRgb middle = kept.pixel(kept.width() / 2, kept.height() / 2);
    EXPECT_TRUE(qGreen(middle) > 240 && qRed(middle) < 16 && qBlue(middle) < 16) << std::hex << middle;
}

// Names differing only in letter case are two files, and both come in.
TEST_P(ImagesFromDiskTest, FilesNamedAlikeButForLetterCaseAreBothImported)
{
    WriteJpeg(File(QStringLiteral("shot.jpg")), Photo(1, QString()));
    WriteJpeg(File(QStringLiteral("SHOT.jpg")), Photo(2, QString()));
    m_dialog->AddFolder(m_files.path());
    ASSERT_EQ(m_dialog->GetRowCount(), 2);
    EXPECT_EQ(QSet<QString>({m_dialog->GetRowPath(0), m_dialog->GetRowPath(1)}),
              QSet<QString>({File(QStringLiteral("shot.jpg")), File(QStringLiteral("SHOT.jpg"))}));
    // Listing the folder again keeps one row per file.
    m_dialog->AddFolder(m_files.path());
    ASSERT_EQ(m_dialog->GetRowCount(), 2);
    Run();
    EXPECT_EQ(m_dialog->GetPreviousResultText(), QStringLiteral("Finished, 2 imported"));
    m_job->Reopen();
    ASSERT_EQ(Images().size(), 2u);
    const CObjectID lower = ImageOfFile(QStringLiteral("shot.jpg"));
    const CObjectID upper = ImageOfFile(QStringLiteral("SHOT.jpg"));
    ASSERT_FALSE(lower.IsEmpty() || upper.IsEmpty());
    EXPECT_NE(lower, upper);
    const QImage first = m_job->Document().Impl().GetOriginalImageScaled(lower, 1.0, false);
    const QImage second = m_job->Document().Impl().GetOriginalImageScaled(upper, 1.0, false);
    ASSERT_FALSE(first.isNull() || second.isNull());
    EXPECT_NE(first.pixel(5, 5), second.pixel(5, 5)) << "each image reads its own file";
}

// A linked file of several pages is read again at the page the import took, by every
// reader of the store: the view's pictures, prints and exports alike.
TEST_P(ImagesFromDiskTest, ALinkedFileOfSeveralPagesIsReadAtItsLargestPageEverywhere)
{
    GetImagesFromDiskSettings().Reference = true;
    QTemporaryDir scratch;
    ASSERT_TRUE(WriteThreePageTiff(File(QStringLiteral("pages.tif")), scratch.path())) << "ImageMagick made no TIFF file";
    m_dialog->AddFolder(m_files.path());
    Run();
    EXPECT_EQ(m_dialog->GetPreviousResultText(), QStringLiteral("Finished, 1 imported"));
    m_job->Reopen();
    ASSERT_EQ(Images().size(), 1u);
    const CObjectID image = Images().front();
    CTheDocumentImpl& store = m_job->Document().Impl();
    ASSERT_EQ(AsQString(m_job->Document().GetImagePath(image)), File(QStringLiteral("pages.tif")));

    const std::pair<const char*, QImage> reads[] = {
        {"final", BitmapToQImage(store.GetFinalBitmap(image))},
        {"data", BitmapToQImage(store.GetImageData(image))},
        {"original", store.GetOriginalImageScaled(image, 1.0, false)},
        {"half", store.GetOriginalImageScaled(image, 0.5, true)},
        {"largest", store.GetLargestCachedImage(image, true)},
        {"thumbnail", store.GetThumbnailImage(image, true)},
    };
    for (const auto& read : reads) {
        const QImage& pixels = read.second;
        ASSERT_FALSE(pixels.isNull()) << read.first;
        // 300 x 400 green; the first page is 200 x 100 red, the last 400 x 300 blue.
        EXPECT_LE(std::abs(pixels.width() * 4 - pixels.height() * 3), 4)
            << read.first << " " << pixels.width() << "x" << pixels.height();
        const QRgb middle = pixels.pixel(pixels.width() / 2, pixels.height() / 2);
        EXPECT_TRUE(qGreen(middle) > 240 && qRed(middle) < 16 && qBlue(middle) < 16)
            << read.first << " " << std::hex << middle;
    }
    EXPECT_EQ(BitmapToQImage(store.GetFinalBitmap(image)).size(), QSize(300, 400));
}

// Files that are no sound picture are left out without a question, and the run's end names
// each with what is wrong; a long list is whole in the box's details.
TEST_P(ImagesFromDiskTest, FilesThatCannotBeReadAreNamedWithWhyAtTheEnd)
{
    const auto seed = [](const char* name) {
        QFile file(testsupport::sourceDir() + QStringLiteral("/fuzz/corpus/") + QLatin1String(name));
        EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << name;
        return file.readAll();
    };
    const auto write = [&](const QString& name, const QByteArray& bytes) {
        QFile file(File(name));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
    };
    WriteJpeg(File(QStringLiteral("1.jpg")), Photo(1, QString()));
    write(QStringLiteral("2.bmp"), seed("bmpfiles/crash-v4-header-claiming-16384-square-and-no-rows"));
    write(QStringLiteral("3.png"), seed("pngfiles/slow-text-chunk-of-44-bytes-claiming-gigabytes"));
    write(QStringLiteral("4.jpg"), QByteArray());
    m_dialog->AddFolder(m_files.path());
    QElapsedTimer timer;
    timer.start();
    Run({IDOK});
    EXPECT_LT(timer.elapsed(), 20000);
    ASSERT_EQ(m_asked.size(), 1u);
    EXPECT_EQ(m_asked[0].style & MB_ICONMASK, MB_ICONWARNING);
    const QString damaged = QStringLiteral(": it is damaged: it ends before its last row of pixels.");
    EXPECT_TRUE(Summary().endsWith(QStringLiteral("\n3 files could not be read and were left out:\n") +
                                   File(QStringLiteral("2.bmp")) + damaged + QLatin1Char('\n') +
                                   File(QStringLiteral("3.png")) + damaged + QLatin1Char('\n') +
                                   File(QStringLiteral("4.jpg")) + QStringLiteral(": it is empty.")))
        << Summary().toStdString();
    EXPECT_TRUE(m_asked[0].details.isEmpty());
    EXPECT_EQ(m_job->Document().GetImageCount(ImageTypeIndividual), 1);
    ASSERT_EQ(m_dialog->GetRowCount(), 3);
    for (int row = 0; row < 3; ++row)
        EXPECT_TRUE(m_dialog->IsRowFailed(row)) << row;

    // Twelve of them: ten named in the box, all twelve in its details.
    m_dialog->show();
    for (int n = 10; n < 22; ++n)
        write(QStringLiteral("%1.bmp").arg(n), seed("bmpfiles/crash-palette-rows-cut-short"));
    m_dialog->AddFolder(m_files.path());
    Run({IDOK});
    ASSERT_EQ(m_asked.size(), 1u);
    EXPECT_TRUE(Summary().contains(QStringLiteral("15 files could not be read and were left out:\n")));
    // 1.jpg is in the list again, so it comes in again and the box says so last.
    EXPECT_TRUE(Summary().endsWith(QStringLiteral("\nand 5 more (see the details).\n"
                                                  "1 file the job had already came in again: 1.jpg")))
        << Summary().toStdString();
    EXPECT_EQ(Summary().count(QStringLiteral(": it is ")), 10);
    EXPECT_EQ(m_asked[0].details.count(QStringLiteral(": it is ")), 15);
    EXPECT_TRUE(m_asked[0].details.contains(File(QStringLiteral("21.bmp")) + damaged)) << m_asked[0].details.toStdString();
}

// Ids read from file names that name no subject are counted and named; files that are no
// pictures are named with the reason they were left out; files the job has already are
// said when they come in again.
TEST_P(ImagesFromDiskTest, TheSummarySaysWhatTheIdsNamedAndWhichFilesWereLeftOut)
{
    m_job->AddSubject(QStringLiteral("S1"));
    GetImagesImportOptions().MatchTessolux = true;
    WriteJpeg(File(QStringLiteral("a(3001).jpg")), Photo(1, QString()));
    WriteJpeg(File(QStringLiteral("b(3002).jpg")), Photo(2, QString()));
    WriteJpeg(File(QStringLiteral("c(3001).jpg")), Photo(3, QString()));
    WriteJpeg(File(QStringLiteral("d(S1).jpg")), Photo(4, QString()));
    QFile(File(QStringLiteral("empty.jpg"))).open(QIODevice::WriteOnly);
    QFile notes(File(QStringLiteral("notes.jpg")));
    ASSERT_TRUE(notes.open(QIODevice::WriteOnly));
    notes.write("Bring the blue backdrop on Saturday.\n");
    notes.close();
    m_dialog->AddFolder(m_files.path());
    Run();
    QStringList lines = Summary().split(QLatin1Char('\n'));
    ASSERT_EQ(lines.size(), 7) << Summary().toStdString();
    EXPECT_EQ(lines.mid(0, 5), QStringList({"4 pictures came in.", "Matched: 1 (1 by file name).", "Not matched: 3.",
                                            "4 pictures carried an id in their file name; 3 of them name no subject: "
                                            "3001, 3002.",
                                            "2 files could not be read and were left out:"}));
    EXPECT_TRUE(lines[5].startsWith(File(QStringLiteral("empty.jpg")) + QStringLiteral(": "))) << lines[5].toStdString();
    EXPECT_TRUE(lines[6].startsWith(File(QStringLiteral("notes.jpg")) + QStringLiteral(": "))) << lines[6].toStdString();

    // The same pictures again: each comes in again, and the summary says so.
    m_dialog->AddFolder(m_files.path());
    Run();
    lines = Summary().split(QLatin1Char('\n'));
    EXPECT_EQ(lines.last(),
              QStringLiteral("4 files the job had already came in again: d(S1).jpg, a(3001).jpg, c(3001).jpg, b(3002).jpg"))
        << Summary().toStdString();
    EXPECT_EQ(Images().size(), 8u);
}

// Barcodes that name no subject: counted, the first ten named; with file-name matching on
// and no unique field in the job, the summary says so and where it is set.
TEST_P(ImagesFromDiskTest, BarcodesNamingNoSubjectAndAJobWithoutAUniqueFieldAreSaid)
{
    CDetailsFields fields;
    fields.Add(CDetailsField(CObjectID(), QStringLiteral("Teacher")));
    m_job->Document().SetItemDetailFields(fields);
    ImagesImportOptions& options = GetImagesImportOptions();
    options.UseBarcode = true;
    options.BarcodeMode = 1;
    options.MatchTessolux = true;
    for (int i = 1; i <= 12; ++i)
        WriteJpeg(File(QStringLiteral("IMG_%1.jpg").arg(i, 4, 10, QLatin1Char('0'))), Photo(i, QString::number(3000 + i)));
    m_dialog->AddFolder(m_files.path());
    Run();
    EXPECT_EQ(Summary(), QStringLiteral("12 pictures came in.\n"
                                        "Matched: 0.\n"
                                        "Not matched: 12.\n"
                                        "12 pictures carried an id in a barcode; 12 of them name no subject: 3001, 3002, "
                                        "3003, 3004, 3005, 3006, 3007, 3008, 3009, 3010 and 2 more.\n"
                                        "The job's subjects have no unique field, so an id read from a picture or its "
                                        "file name finds no subject by it. The unique field is set in File > Fields ..., "
                                        "page \"Subject Fields\", column \"Special\"."));
}

// Files that claim more than they hold are left out without a question, at once, and the run's
// end names each with the true reason; the one whose last chunk runs past the end comes in.
TEST_P(ImagesFromDiskTest, FilesThatClaimMoreThanTheyHoldAreNamedWithTheTrueReason)
{
    const std::vector<hostiletest::HostileFile> hostile = hostiletest::HostileFiles();
    for (const hostiletest::HostileFile& file : hostile) {
        QFile out(File(QString::fromStdString(file.name)));
        ASSERT_TRUE(out.open(QIODevice::WriteOnly));
        out.write(file.bytes());
    }
    m_dialog->AddFolder(m_files.path());
    QElapsedTimer timer;
    timer.start();
    Run({IDOK});
    EXPECT_LT(timer.elapsed(), 20000);
    ASSERT_EQ(m_asked.size(), 1u);
    const int refused = int(std::count_if(hostile.begin(), hostile.end(), [](const auto& f) { return !f.reason.empty(); }));
    EXPECT_TRUE(Summary().contains(QStringLiteral("\n%1 files could not be read and were left out:\n").arg(refused)))
        << Summary().toStdString();
    for (const hostiletest::HostileFile& file : hostile) {
        if (file.reason.empty())
            continue;
        const QString line = File(QString::fromStdString(file.name)) + QStringLiteral(": ") +
                             QString::fromStdString(file.reason) + QLatin1Char('.');
        EXPECT_TRUE(Summary().contains(line)) << line.toStdString() << "\n" << Summary().toStdString();
    }
    EXPECT_EQ(m_job->Document().GetImageCount(ImageTypeIndividual), int(hostile.size()) - refused);
}

// The ways the stores give an image's picture: the Images list's thumbnail, the draft of Match
// mode and the large view, the final picture that prints, and the reader that exports.
std::vector<std::pair<const char*, QImage>> ShownPictures(CTheDocumentImpl& store, const CObjectID& image)
{
    const CFinalPictureReader reader = store.GetFinalPictureReader(image);
    return {
        {"thumbnail", store.GetThumbnailImage(image, true)},
        {"draft", BitmapToQImage(store.GetDraftBitmap(image, 0))},
        {"largest", store.GetLargestCachedImage(image, true)},
        {"final", BitmapToQImage(store.GetFinalBitmap(image))},
        {"export", reader ? reader(QSize(200, 200)) : QImage()},
    };
}

// Phone pictures held every way, stored sideways with their orientation tag, come in
// upright in every picture the job gives of them, kept in the job or linked, and after the
// job is opened again; the summary counts those the tag turned.
TEST_P(ImagesFromDiskTest, PicturesComeInUprightByTheirOrientationTag)
{
    for (const bool linked : {true, false}) {
        if (!linked && GetParam().kind == CTheDocument::StoreSql)
            continue; // an SQL job links every picture
        GetImagesFromDiskSettings().Reference = linked;
        QTemporaryDir folder;
        // 0: no tag at all; a third in Display P3, as phones write them.
        for (int value = 0; value <= 8; ++value)
            orientedjpeg::WriteJpeg(folder.filePath(QStringLiteral("IMG_%1%2.jpg").arg(linked).arg(value)),
                                    orientedjpeg::Quarters(QSize(96, 64), value * 3), value, value % 3 == 1);
        m_dialog->AddFolder(folder.path());
        Run();
        EXPECT_EQ(Summary(), QStringLiteral("9 pictures came in.\n"
                                            "Matched: 0.\n"
                                            "Not matched: 9.\n"
                                            "No picture carried an id, and file names are read for one only with "
                                            "\"Match to subjects as per Tessolux naming - xxx(subject-id).ext\" on.\n"
                                            "7 pictures were turned upright by their orientation tag (EXIF).\n"
                                            "3 pictures brought their own colour profile."));
        for (const bool reopened : {false, true}) {
            if (reopened)
                m_job->Reopen();
            for (int value = 0; value <= 8; ++value) {
                const QString name = QStringLiteral("IMG_%1%2.jpg").arg(linked).arg(value);
                // A picture kept in the job file keeps its file name without the folder.
                const QList<CObjectID> found =
                    m_job->Document().FindImageByFileName(AsCString(name), ImageTypeIndividual);
                ASSERT_EQ(found.size(), 1) << name.toStdString();
                const CObjectID image = found.first();
                const QImage upright = orientedjpeg::Upright(folder.filePath(name));
                const auto shownWays = ShownPictures(m_job->Document().Impl(), image);
                for (const auto& [way, shown] : shownWays) {
                    EXPECT_TRUE(orientedjpeg::ShowsAs(shown, upright))
                        << "tag " << value << ", " << way << (linked ? ", linked" : ", kept")
                        << (reopened ? ", reopened" : "");
                    // Every way shows a picture with its own profile in the same colours: none
                    // skips its conversion to sRGB (which shifts the yellow's blue by 40 and more).
                    const QList<QColor> first = orientedjpeg::QuarterColours(shownWays.front().second);
                    const QList<QColor> here = orientedjpeg::QuarterColours(shown);
                    for (int q = 0; q < 4 && here.size() == 4 && first.size() == 4; ++q)
                        EXPECT_LE(std::abs(here[q].blue() - first[q].blue()), 16)
                            << "tag " << value << ", " << way << " against " << shownWays.front().first
                            << ", quarter " << q << (linked ? ", linked" : ", kept") << (reopened ? ", reopened" : "");
                }
            }
        }
    }
}

// The import's own turn and mirror are done after the tag's: each picture shows as the
// upright one turned by the import.
TEST_P(ImagesFromDiskTest, TheImportsTurnIsAddedOnTopOfTheTag)
{
    ImagesFromDiskSettings& settings = GetImagesFromDiskSettings();
    for (const auto& [rotate, mirror] : {std::pair<int, bool>{1, false}, {3, true}}) {
        settings.Rotate = rotate;
        settings.FlipHorizontal = mirror;
        CImageProcessing import;
        import.Rotate = rotate;
        import.FlipHorizontal = mirror;
        QTemporaryDir folder;
        for (int value = 1; value <= 8; ++value)
            orientedjpeg::WriteJpeg(folder.filePath(QStringLiteral("R%1_%2.jpg").arg(rotate).arg(value)),
                                    orientedjpeg::Quarters(), value);
        m_dialog->AddFolder(folder.path());
        Run();
        for (int value = 1; value <= 8; ++value) {
            const QString name = QStringLiteral("R%1_%2.jpg").arg(rotate).arg(value);
            const QImage expected = ApplyOrientationToQImage(orientedjpeg::Upright(folder.filePath(name)), import, 1);
            for (const auto& [way, shown] : ShownPictures(m_job->Document().Impl(), ImageOfFile(name)))
                EXPECT_TRUE(orientedjpeg::ShowsAs(shown, expected))
                    << "tag " << value << ", turn " << rotate << (mirror ? " mirrored, " : ", ") << way;
        }
    }
}

// A picture that came in before keeps its settings when the same file comes in again: only
// the new image takes the tag's turn.
TEST_P(ImagesFromDiskTest, APictureAlreadyInTheJobKeepsItsSettings)
{
    const QString path = File(QStringLiteral("portrait.jpg"));
    orientedjpeg::WriteJpeg(path, orientedjpeg::Quarters(), 6);
    CTheDocument& document = m_job->Document();
    const int linked = 1;
    const CObjectID before = document.ImportImage(0, LoadImportPicture(path, 0), AsCString(path), linked, nullptr);
    ASSERT_FALSE(before.IsEmpty());
    m_dialog->AddFolder(m_files.path());
    Run();
    ASSERT_EQ(Images().size(), 2u);
    m_job->Reopen();
    const QImage stored = orientedjpeg::Stored(path);
    EXPECT_EQ(document.GetImageRotation(before), 0);
    EXPECT_TRUE(orientedjpeg::ShowsAs(document.Impl().GetThumbnailImage(before, true), stored));
    const CObjectID after = Images().back();
    EXPECT_TRUE(orientedjpeg::ShowsAs(document.Impl().GetThumbnailImage(after, true), orientedjpeg::Upright(path)));
}

// Placed by the import panel to replace the image at the running position, a tagged picture
// comes in upright in the replaced image's place.
TEST_P(ImagesFromDiskTest, AReplacingPictureComesInUpright)
{
    if (GetParam().kind == CTheDocument::StoreSql)
        GetImagesFromDiskSettings().Reference = true;
    const QString first = File(QStringLiteral("first.jpg"));
    orientedjpeg::WriteJpeg(first, orientedjpeg::Quarters(QSize(96, 64), 40), 0);
    m_dialog->AddFolder(m_files.path());
    Run();
    ASSERT_EQ(Images().size(), 1u);
    GetImageImportSettings().placement = ImageImportSettings::Replace;
    GetImageImportSettings().position = 0;
    QTemporaryDir folder;
    const QString retake = folder.filePath(QStringLiteral("retake.jpg"));
    orientedjpeg::WriteJpeg(retake, orientedjpeg::Quarters(), 8);
    m_dialog->AddFolder(folder.path());
    Run();
    ASSERT_EQ(Images().size(), 1u);
    m_job->Reopen();
    const CObjectID image = Images().front();
    EXPECT_EQ(AsQString(m_job->Document().GetImageFileName(image, true)), QStringLiteral("retake.jpg"));
    for (const auto& [way, shown] : ShownPictures(m_job->Document().Impl(), image))
        EXPECT_TRUE(orientedjpeg::ShowsAs(shown, orientedjpeg::Upright(retake))) << way;
}

// Retakes for subjects that have a picture are counted, so the summary agrees with what a
// primary-only export passes over; a name without the id form of the naming set is said.
TEST_P(ImagesFromDiskTest, TheSummaryCountsRetakesAndSaysWhenNoFileNameHadAnId)
{
    for (const char* id : {"7001", "7002", "7003", "7004"})
        m_job->AddSubject(QString::fromLatin1(id));
    GetImagesImportOptions().MatchTessolux = true;
    for (const char* name : {"a(7001).jpg", "a(7002).jpg", "a(7003).jpg"})
        WriteJpeg(File(QString::fromLatin1(name)), Photo(1, QString()));
    m_dialog->AddFolder(m_files.path());
    Run();
    EXPECT_EQ(Summary(), QStringLiteral("3 pictures came in.\nMatched: 3 (3 by file name).\nNot matched: 0.\n"
                                        "3 pictures carried an id in their file name."));

    QTemporaryDir retakes;
    for (const char* name : {"b(7001).jpg", "b(7002).jpg", "b(7004).jpg", "c(7001).jpg"})
        WriteJpeg(retakes.filePath(QString::fromLatin1(name)), Photo(2, QString()));
    m_dialog->AddFolder(retakes.path());
    Run();
    EXPECT_EQ(Summary(), QStringLiteral("4 pictures came in.\nMatched: 4 (4 by file name).\n"
                                        "3 of them went to subjects that had a picture already.\nNot matched: 0.\n"
                                        "4 pictures carried an id in their file name."));
    // What an export of the primary pictures passes over.
    int passedOver = 0;
    for (const CObjectID& subject : m_job->Document().GetItems())
        passedOver += std::max(0, int(m_job->Document().GetItemMatchedImages(subject).size()) - 1);
    EXPECT_EQ(passedOver, 3);

    QTemporaryDir plain;
    WriteJpeg(plain.filePath(QStringLiteral("7003.jpg")), Photo(3, QString()));
    m_dialog->AddFolder(plain.path());
    Run();
    EXPECT_EQ(Summary(), QStringLiteral("1 picture came in.\nMatched: 0.\nNot matched: 1.\n"
                                        "No file name had an id in the form of the naming set, \"Match to subjects as "
                                        "per Tessolux naming - xxx(subject-id).ext\": a file named \"xxx(7001).jpg\" "
                                        "goes to the subject whose id is 7001."));
}

INSTANTIATE_TEST_SUITE_P(Stores, ImagesFromDiskTest, ::testing::Values(kJobFile, kSqlJob),
                         [](const ::testing::TestParamInfo<StoreKind>& info) { return std::string(info.param.name); });

class ImagesFromDiskRunTest : public ImagesFromDiskTest {};

TEST_P(ImagesFromDiskRunTest, AMissingFileAsksAbortRetryOrIgnore)
{
    WriteJpeg(File(QStringLiteral("2.jpg")), Photo(2, QString()));
    m_dialog->AddFiles({{m_files.path() + QLatin1Char('/'), QStringLiteral("1.jpg"), 1},
                        {m_files.path() + QLatin1Char('/'), QStringLiteral("2.jpg"), 2}});
    Run({IDIGNORE, IDOK});
    ASSERT_EQ(m_asked.size(), 2u);
    EXPECT_EQ(m_asked[0].text, QStringLiteral("Unable to read file ") + File(QStringLiteral("1.jpg")));
    EXPECT_EQ(m_asked[0].style & MB_TYPEMASK, MB_ABORTRETRYIGNORE);
    EXPECT_TRUE(Summary().startsWith(QStringLiteral("1 picture came in.\n"))) << Summary().toStdString();
    EXPECT_EQ(m_dialog->GetPreviousResultText(), QStringLiteral("Finished, 1 imported"));
    ASSERT_EQ(m_dialog->GetRowCount(), 1);
    EXPECT_TRUE(m_dialog->IsRowFailed(0));
    EXPECT_FALSE(m_dialog->IsRowChecked(0));

    // Abort ends the run before the files after it.
    m_dialog->show();
    WriteJpeg(File(QStringLiteral("3.jpg")), Photo(3, QString()));
    m_dialog->AddFiles({{m_files.path() + QLatin1Char('/'), QStringLiteral("1.jpg"), 1},
                        {m_files.path() + QLatin1Char('/'), QStringLiteral("3.jpg"), 3}});
    ASSERT_EQ(m_dialog->GetRowCount(), 2);
    EXPECT_TRUE(m_dialog->IsRowChecked(0));
    // A stopped run stays in its window, which says so; no summary box.
    Run({IDRETRY, IDABORT});
    EXPECT_EQ(m_asked.size(), 2u);
    EXPECT_EQ(m_dialog->GetPreviousResultText(), QStringLiteral("Stopped, 0 imported"));
    EXPECT_TRUE(m_dialog->isVisible());
    EXPECT_EQ(m_job->Document().GetImageCount(ImageTypeIndividual), 1);
    EXPECT_EQ(m_dialog->GetRowCount(), 2);
}

TEST_P(ImagesFromDiskRunTest, StoppingWhilePausedDropsTheHeldImage)
{
    WriteJpeg(File(QStringLiteral("1.jpg")), Photo(1, QString()));
    WriteJpeg(File(QStringLiteral("2.jpg")), Photo(2, QString()));
    m_dialog->AddFolder(m_files.path());
    m_dialog->findChild<QAbstractButton*>(QString::number(CImagesFromDiskDlg::IdPause))->click();
    ASSERT_FALSE(ImportGo());
    m_dialog->Start();
    // The first image arrives and is held: its row leaves the list, nothing is added.
    ASSERT_TRUE(QTest::qWaitFor([&] { return m_dialog->GetRowCount() == 1; }, kRunTimeout));
    QTest::qWait(200);
    EXPECT_TRUE(m_dialog->IsRunning());
    EXPECT_EQ(m_job->Document().GetImageCount(ImageTypeIndividual), 0);
    m_dialog->Stop();
    EXPECT_FALSE(m_dialog->IsRunning());
    EXPECT_EQ(m_dialog->GetPreviousResultText(), QStringLiteral("Stopped, 0 imported"));
    m_dialog->findChild<QAbstractButton*>(QString::number(CImagesFromDiskDlg::IdPause))->click();
    EXPECT_TRUE(ImportGo());
    QCoreApplication::processEvents();
    EXPECT_EQ(m_job->Document().GetImageCount(ImageTypeIndividual), 0);
}

TEST_P(ImagesFromDiskRunTest, ReleasingThePauseAddsTheHeldImage)
{
    WriteJpeg(File(QStringLiteral("1.jpg")), Photo(1, QString()));
    m_dialog->AddFolder(m_files.path());
    m_dialog->findChild<QAbstractButton*>(QString::number(CImagesFromDiskDlg::IdPause))->click();
    ScriptedPrompts summary;
    summary.answer(IDOK);
    m_dialog->Start();
    ASSERT_TRUE(QTest::qWaitFor([&] { return m_dialog->GetRowCount() == 0; }, kRunTimeout));
    EXPECT_EQ(m_job->Document().GetImageCount(ImageTypeIndividual), 0);
    m_dialog->findChild<QAbstractButton*>(QString::number(CImagesFromDiskDlg::IdPause))->click();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !m_dialog->IsRunning(); }, kRunTimeout));
    EXPECT_EQ(m_dialog->GetPreviousResultText(), QStringLiteral("Finished, 1 imported"));
    EXPECT_EQ(m_job->Document().GetImageCount(ImageTypeIndividual), 1);
}

TEST_P(ImagesFromDiskRunTest, ClosingTheJobStopsTheRun)
{
    for (int n = 1; n <= 3; ++n)
        WriteJpeg(File(QStringLiteral("%1.jpg").arg(n)), Photo(n, QString()));
    m_dialog->AddFolder(m_files.path());
    ImportGo() = false; // holds the first image, so the run is still going when the job closes
    m_dialog->Start();
    ASSERT_TRUE(QTest::qWaitFor([&] { return m_dialog->GetRowCount() == 2; }, kRunTimeout));
    ASSERT_TRUE(m_job->Document().CloseFile());
    EXPECT_FALSE(m_dialog->IsRunning());
    EXPECT_EQ(m_dialog->GetPreviousResultText(), QStringLiteral("Stopped, 0 imported"));
    EXPECT_FALSE(m_dialog->findChild<QAbstractButton*>(QString::number(CImagesFromDiskDlg::IdStart))->isEnabled());
}

TEST_P(ImagesFromDiskRunTest, OnlyCheckedRowsAreImportedAndAFileListedTwiceKeepsOneRow)
{
    WriteJpeg(File(QStringLiteral("img1.jpg")), Photo(1, QString()));
    WriteJpeg(File(QStringLiteral("img2.jpg")), Photo(2, QString()));
    m_dialog->AddFolder(m_files.path());
    m_dialog->SetRowChecked(0, false);
    // The same file by another way of writing its path takes the row, its number and
    // spelling, and checks it.
    m_dialog->AddFiles({{m_files.path() + QStringLiteral("/./"), QStringLiteral("img1.jpg"), 7}});
    ASSERT_EQ(m_dialog->GetRowCount(), 2);
    EXPECT_EQ(m_dialog->GetRowNumber(0), 7);
    EXPECT_EQ(m_dialog->GetRowPath(0), m_files.path() + QStringLiteral("/./img1.jpg"));
    EXPECT_TRUE(m_dialog->IsRowChecked(0));
    m_dialog->AddFiles({{m_files.path() + QLatin1Char('/'), QStringLiteral("img1.jpg"), 1}});
    ASSERT_EQ(m_dialog->GetRowCount(), 2);
    m_dialog->SetRowChecked(1, false);
    Run();
    EXPECT_EQ(m_dialog->GetPreviousResultText(), QStringLiteral("Finished, 1 imported"));
    ASSERT_EQ(m_dialog->GetRowCount(), 1);
    EXPECT_EQ(m_dialog->GetRowPath(0), File(QStringLiteral("img2.jpg")));
    EXPECT_FALSE(m_dialog->IsRowFailed(0));

    // Nothing checked: the run finishes at once.
    m_dialog->show();
    m_dialog->SetRowChecked(0, false);
    Run();
    EXPECT_EQ(m_dialog->GetPreviousResultText(), QStringLiteral("Finished, 0 imported"));
    EXPECT_FALSE(m_dialog->isVisible());
}

INSTANTIATE_TEST_SUITE_P(JobFile, ImagesFromDiskRunTest, ::testing::Values(kJobFile),
                         [](const ::testing::TestParamInfo<StoreKind>& info) { return std::string(info.param.name); });

TEST(ImagesFromDiskScreenshot, ListedFilesWithAFailedOne)
{
    ImportJob job(kJobFile);
    CImagesFromDiskDlg dialog(job.Document());
    dialog.resize(900, 640);
    dialog.show();
    QTemporaryDir files;
    std::vector<ListedFile> listed;
    for (int n = 1; n <= 12; ++n)
        listed.push_back({files.path() + QStringLiteral("/Class 4B/"), QStringLiteral("IMG_%1.jpg").arg(n, 4, 10, QLatin1Char('0')), n});
    dialog.AddFiles(listed);
    dialog.SetRowChecked(3, false);
    {
        ScriptedPrompts prompts;
        prompts.answer(IDABORT);
        dialog.Start();
        ASSERT_TRUE(QTest::qWaitFor([&] { return !dialog.IsRunning(); }, kRunTimeout));
    }
    testsupport::SaveScreenshot(dialog, QStringLiteral("imagesfromdisk"));
}

// With mask files on, pictures and their masks listed in shooting order.
TEST(ImagesFromDiskScreenshot, PicturesListedWithTheirMasks)
{
    ImportJob job(kJobFile);
    const bool usedMasks = GetImagesImportOptions().UseMasks;
    GetImagesImportOptions().UseMasks = true;
    CImagesFromDiskDlg dialog(job.Document());
    dialog.resize(900, 640);
    dialog.show();
    std::vector<ListedFile> listed;
    for (int n = 1; n <= 8; ++n)
        listed.push_back({QStringLiteral("/photos/Class 4B/"),
                          QString::fromLatin1(n % 2 ? "IMG_%1.jpg" : "IMG_%1_mask.png").arg(n, 4, 10, QLatin1Char('0')), n});
    dialog.AddFiles(listed);
    auto* useMasks = dialog.findChild<QAbstractButton*>(QString::number(CImagesFromDiskDlg::IdUseMasks));
    ASSERT_TRUE(useMasks);
    EXPECT_TRUE(useMasks->isChecked());
    EXPECT_TRUE(useMasks->isEnabled());
    testsupport::SaveScreenshot(dialog, QStringLiteral("imagesfromdisk-masks"));
    GetImagesImportOptions().UseMasks = usedMasks;
}

} // namespace

namespace {

TEST(ImportFromDiskCommand, F3ShowsAndHidesTheWindowWithACheckMark)
{
    importtest::ImportJob job(importtest::kJobFile);
    job.ShowView(3, 2);
    CImagesFrame& frame = job.Frame();
    constexpr int kImportFromDisk = 33001;
    EXPECT_EQ(frame.OnUpdateCommand(kImportFromDisk), std::optional<bool>(true));
    EXPECT_FALSE(frame.IsCommandChecked(kImportFromDisk));
    EXPECT_TRUE(frame.OnCommand(kImportFromDisk));
    CImagesFromDiskDlg& dialog = frame.GetImportFromDiskDlg();
    EXPECT_TRUE(dialog.isVisible());
    EXPECT_TRUE(frame.IsCommandChecked(kImportFromDisk));
    EXPECT_TRUE(frame.OnCommand(kImportFromDisk));
    EXPECT_FALSE(dialog.isVisible());
    EXPECT_EQ(&frame.GetImportFromDiskDlg(), &dialog);
}

} // namespace
