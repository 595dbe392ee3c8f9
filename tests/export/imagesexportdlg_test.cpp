// "Export images" on a job file and an SQL job: the files it writes, their names and
// folders, progress and Stop, failures, list mode, and its setup dialog.

#include "document/details/details.h"
#include "export/exportedimage.h"
#include "export/imageexportsettings.h"
#include "export/imagesexportdlg.h"
#include "controls/flattab.h"
#include "controls/menulist.h"
#include "export/imagesexportsetupdlg.h"
#include "foundation/localehelpers.h"
#include "imaging/colormanagementsettings.h"
#include "imaging/icm/colorspace.h"
#include "imaging/icm/icmtransform.h"
#include "imaging/keying.h"
#include "imaging/ovuimage.h"
#include "platform/widetext.h"
#include "support/answeringprompt.h"
#include "support/colourpatch.h"
#include "support/greenscreen.h"
#include "support/jobofstore.h"
#include "support/screenshot.h"
#include "support/shown.h"
#include "labjob.h"

#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QDirIterator>
#include <QImageReader>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QRadioButton>
#include <QTabBar>
#include <QTest>
#include <QTimer>

#include <memory>

using namespace storetest;

namespace {

// Fill of the background picture in the keying test. It has to stay well over 12 per channel away
// from the subject's colour and the screen's, or finding it in a file would prove nothing.
constexpr QRgb kPlum = qRgb(150, 40, 110);

// Compares red, green and blue each on its own and leaves alpha out. The tolerance is inclusive:
// with 12, a red of 150 accepts 138 to 162.
bool Near(QRgb a, QRgb b, int tolerance)
{
    return std::abs(qRed(a) - qRed(b)) <= tolerance && std::abs(qGreen(a) - qGreen(b)) <= tolerance &&
           std::abs(qBlue(a) - qBlue(b)) <= tolerance;
}

// A job in one kind of store with helpers that fill it with subjects and pictures. The export
// settings are shared by the whole program, not held by the job, so they are reset when a job is
// built and again when it goes. A test changes them after its job exists and before the dialog
// runs.
class ExportJob : public JobOfStore {
public:
    explicit ExportJob(const StoreKind& store) : JobOfStore(store, QStringLiteral("imageexport"))
    {
        SetNameFields({QStringLiteral("Born")});
        GetImageExportSettings().Reset();
    }

    // Without this reset, a type, extension or naming rule set by one test would still be there
    // for whatever opens the settings next.
    ~ExportJob() override { GetImageExportSettings().Reset(); }

    CObjectID Field(const QString& name) { return m_document->GetItemDetailFields().GetByName(name).Id; }

    // Adds a new subject on each call, even when the name is already taken; the tests of colliding
    // names depend on that. The empty default folder leaves the subject outside any home folder.
    CObjectID AddSubject(const QString& first, const QString& last, const CObjectID& folder = CObjectID())
    {
        CDetailsValues values;
        values.SetValue(Field(QStringLiteral("First")), VariantFromQString(first));
        values.SetValue(Field(QStringLiteral("Last")), VariantFromQString(last));
        return m_document->AddItemWithValues(folder, CStringW(), values);
    }

    // A picture linked to a file of its own (or kept inside the job), matched to the subject
    // when one is given.
    CObjectID AddImage(const CObjectID& subject, QRgb colour = qRgb(200, 30, 30), bool linked = true)
    {
        // One flat colour, so a test can read it from any pixel, in a portrait size that shows at
        // once if a file was written with its sides swapped or scaled.
        QImage pixels(48, 64, QImage::Format_RGB32);
        pixels.fill(colour);
        return AddPicture(subject, pixels, linked);
    }

    // Saves the pixels as a file, loads that file into the new image and adds it to the job. A
    // kept picture takes the same way in and its file is written too; only the path is left out of
    // the info, so the job has no file to link to. Returns the new image's id, which the tests use
    // to switch it off, key it or find its file.
    CObjectID AddPicture(const CObjectID& subject, const QImage& pixels, bool linked = true)
    {
        // The counter rises before it is used and is padded to four digits, so the first picture
        // of a job is IMG_0001.png. Kept pictures use up a number as well. The tests of original
        // naming and of list mode expect exactly these names.
        const QString file = m_pictures.filePath(QStringLiteral("IMG_%1.png").arg(++m_count, 4, 10, QLatin1Char('0')));
        // PNG keeps the pixels exactly, so a colour difference found later comes from the export.
        // A failure throws because a gtest ASSERT cannot be used in a function that returns a
        // value.
        if (!pixels.save(file))
            throw std::runtime_error("no picture");
        CNewImageInfo info;
        ovuImage::CreateImage(&info.Bitmap);
        info.Bitmap->LoadFile(file, 24);
        if (linked)
            info.Path = file.toStdU16String();
        const CObjectID image = m_document->AddImage(ImageTypeIndividual, -1, info, linked ? 1 : 0, nullptr);
        // An empty subject leaves the image unmatched, which the tests of left-out pictures need.
        if (!subject.IsEmpty())
            m_document->MatchWithItem(m_document->GetImageMatchEntry(image), subject);
        return image;
    }

    // Only names the folder and does not create it, so files found in it after a run also show
    // that the export made the folder itself. One test relies on the path being free and puts a
    // plain file there.
    QString Out() const { return m_dir.filePath(QStringLiteral("out")); }

    // Every file below the export folder, relative, sorted.
    QStringList Written() const
    {
        // A folder that does not exist gives an empty list, so this can be compared even after a
        // run that wrote nothing. Empty folders do not show, as only files are listed.
        QStringList files;
        QDirIterator it(Out(), QDir::Files, QDirIterator::Subdirectories);
        while (it.hasNext())
            files << QDir(Out()).relativeFilePath(it.next());
        // The iterator promises no order, so the list is sorted to be comparable. The sort is case
        // sensitive: capitals come before small letters, which puts "doe, jane(2).jpg" after
        // "Smith, John.jpg".
        files.sort();
        return files;
    }

private:
    // The source files live apart from the export folder, so Written() does not count them as
    // exported.
    QTemporaryDir m_pictures;
    int m_count = 0;
};

// Runs each of its tests once per store kind, with a fresh job each time. A test fills the job,
// adjusts the shared settings, calls Run() and then compares the files on disk with what the
// dialog says.
class ImagesExport : public ::testing::TestWithParam<StoreKind> {
protected:
    void SetUp() override
    {
        // The skip leaves SetUp before a job exists. gtest then does not run the test body, so
        // Job() is not reached with a null pointer, and TearDown resets an empty pointer, which
        // does nothing.
        if (GetParam().kind == CTheDocument::StoreSql && !sqltest::FindPrivateServer())
            GTEST_SKIP() << sqltest::NoServerMessage();
        m_job = std::make_unique<ExportJob>(GetParam());
    }
    // The dialogs are locals of the test bodies and work on the job's document, so they are
    // already gone when the job is destroyed here.
    void TearDown() override { m_job.reset(); }

    // Refers to the job held at the moment of the call. A test that replaces m_job must not keep
    // an older reference.
    ExportJob& Job() { return *m_job; }
    CTheDocument& Document() { return m_job->Document(); }

    // Runs the dialog's export as Start does, into the job's export folder.
    std::unique_ptr<CImagesExportDlg> Run(const ImagesExportViewState& state = {})
    {
        // The click returns when the run is over, so callers can check files and texts straight
        // away. The dialog is handed back because its result, status and preview are what the
        // tests read. Changes to the shared settings must come before this call.
        auto dialog = std::make_unique<CImagesExportDlg>(Document(), state);
        dialog->PathEdit()->setText(Job().Out());
        QTest::mouseClick(dialog->StartButton(), Qt::LeftButton);
        return dialog;
    }

    std::unique_ptr<ExportJob> m_job;
};

TEST_P(ImagesExport, WithTheDefaultsEachImageIsNamedByItsSubjectAndNumberedWhenNamesMeet)
{
    // Smith is the only one of his name and gets no number. Ann's two pictures become (1) and (2).
    Job().AddImage(Job().AddSubject(QStringLiteral("John"), QStringLiteral("Smith")));
    const CObjectID ann = Job().AddSubject(QStringLiteral("Ann"), QStringLiteral("Brown"));
    Job().AddImage(ann);
    Job().AddImage(ann);
    Job().AddImage(Job().AddSubject(QStringLiteral("Jane"), QStringLiteral("Doe")));
    // Differs from the subject before only in case. The two names still count as the same, so they
    // are numbered (1) and (2), while each file keeps its own subject's spelling. This keeps them
    // apart on file systems that ignore case.
    Job().AddImage(Job().AddSubject(QStringLiteral("jane"), QStringLiteral("doe")));
    Job().AddImage(CObjectID()); // unmatched: not written, and said
    const auto dialog = Run();
    EXPECT_EQ(Job().Written(), (QStringList{"Brown, Ann(1).jpg", "Brown, Ann(2).jpg", "Doe, Jane(1).jpg",
                                            "Smith, John.jpg", "doe, jane(2).jpg"}));
    EXPECT_EQ(dialog->ResultText(), QStringLiteral("Finished, 5 exported.\nLeft out: 1 picture matched to no "
                                                   "subject, family or folder, which names the file (match them in "
                                                   "Match mode)."));
    // The total is 5 although the job holds 6 images: the unmatched one is left out of the count
    // and does not hold the progress below 100.
    EXPECT_EQ(dialog->StatusText(), QStringLiteral("Image 5 of 5"));
    EXPECT_EQ(dialog->RunProgress(), 100);
    const QImage written(QDir(Job().Out()).filePath(QStringLiteral("Smith, John.jpg")));
    EXPECT_EQ(written.size(), QSize(48, 64));
    // The file is a JPEG, which is lossy, so the red of 200 is only expected to within 6.
    EXPECT_NEAR(qRed(written.pixel(10, 10)), 200, 6);
}

TEST_P(ImagesExport, ACropPastThePicturesEdgeIsFilledWithTheKeyColourOrWhite)
{
    // The visible area moves half the picture to the left: the left half of the file lies
    // past the picture's edge.
    const CObjectID keyed = Job().AddImage(Job().AddSubject(QStringLiteral("Kim"), QStringLiteral("Keyed")));
    const CObjectID plain = Job().AddImage(Job().AddSubject(QStringLiteral("Pat"), QStringLiteral("Plain")));
    // A shift of -0.5 on a picture 48 wide is 24 columns. Columns 0 to 23 of the file therefore
    // lie outside the picture, and the picture starts at column 24.
    for (const CObjectID& image : {keyed, plain})
        Document().SetImageCropScale(image, CCropScale(-0.5, 0, 1), CObjectID());
    // Only one of the two images gets a key. Its profile gives the fill as hexadecimal 00C000,
    // which is the (0, 192, 0) expected below; the image without a key must fall back to white.
    ChromaKey key;
    key.Kind = 1;
    key.IsOn = true;
    key.Profile = "bg=00C000";
    Document().SetImageChromaKey(keyed, key);
    // PNG is lossless, which allows the exact pixel comparisons below. The type and the extension
    // are separate settings, so both are set.
    GetImageExportSettings().Type = ExportTypePng;
    GetImageExportSettings().FilenameExt = QStringLiteral("png");
    const auto dialog = Run();
    EXPECT_EQ(dialog->ResultText(), QStringLiteral("Finished, 2 exported"));
    const struct {
        const char* file;
        QRgb fill;
    } cases[] = {{"Keyed, Kim.png", qRgb(0, 192, 0)}, {"Plain, Pat.png", qRgb(255, 255, 255)}};
    for (const auto& c : cases) {
        const QImage written(QDir(Job().Out()).filePath(QString::fromUtf8(c.file)));
        ASSERT_EQ(written.size(), QSize(48, 64)) << c.file;
        // With the seam at column 24, columns 2 and 20 test the fill and columns 28 and 47 the
        // picture. Staying 4 columns clear of the seam keeps any blending there out of the test.
        EXPECT_EQ(written.pixel(2, 5), c.fill) << c.file;
        EXPECT_EQ(written.pixel(20, 60), c.fill) << c.file;
        EXPECT_EQ(written.pixel(28, 5), qRgb(200, 30, 30)) << c.file;
        EXPECT_EQ(written.pixel(47, 60), qRgb(200, 30, 30)) << c.file;
    }
}

// A green-screen portrait keyed by its profile, over a background of its own: where the key
// takes the screen out the file shows the background, whether it is made from the draft or
// from the final picture, from a file the image links to or from the job's own copy.
TEST_P(ImagesExport, AKeyedPictureShowsItsBackgroundWhereTheKeyTakesTheScreenOut)
{
    const testsupport::GreenScreen screen(QSize(120, 160));
    // The plum picture is smaller than the screen but has the same 3 : 4 shape, so it can cover
    // the whole frame without bare strips at the edges, where the points below are read.
    QImage plum(30, 40, QImage::Format_RGB32);
    plum.fill(kPlum);
    ovuImage::ImagePtr plumPicture;
    ASSERT_EQ(ovuImage::CreateImageFromPixels(plum, &plumPicture), S_OK);
    const CObjectID background = Document().AddBackground(plumPicture, u"plum.png", nullptr);
    ASSERT_FALSE(background.IsEmpty());
    ChromaKey key;
    key.Kind = 1;
    key.IsOn = true;
    // The key is worked out from the very pixels that are exported, so the test holds no
    // hand-typed screen colour that could drift from the drawn one.
    key.Profile = ovuImage::FormatKeyProfile(ovuImage::ComputeKeyProfile(screen.pixels, 0, 0)).toStdString();
    const struct {
        const char* name;
        bool linked;
    } pictures[] = {{"Linked", true}, {"Kept", false}};
    for (const auto& p : pictures) {
        const CObjectID image = Job().AddPicture(Job().AddSubject(QStringLiteral("Kim"), QString::fromUtf8(p.name)),
                                                 screen.pixels, p.linked);
        // The key, the background and the switch that turns the background on are three separate
        // settings. The composite needs all of them.
        Document().SetImageChromaKey(image, key);
        Document().SetImageBackground(image, background);
        Document().SetImageBackgroundOn(image, true);
    }
    GetImageExportSettings().Type = ExportTypePng;
    GetImageExportSettings().FilenameExt = QStringLiteral("png");
    for (const bool drafts : {true, false}) {
        SCOPED_TRACE(drafts ? "from the drafts" : "from the final pictures");
        GetImageExportSettings().UseDrafts = drafts;
        // Both passes write the same file names. Without clearing the folder, a file left from the
        // drafts could pass for one made from the final picture.
        QDir(Job().Out()).removeRecursively();
        testsupport::AnsweringPrompt prompt(IDIGNORE);
        const auto dialog = Run();
        // A question would mean a picture could not be read or written. The prompt answers Ignore
        // so that the run does not hang, and this line turns any such question into a failure.
        EXPECT_EQ(prompt.texts, QStringList());
        EXPECT_EQ(dialog->ResultText(), QStringLiteral("Finished, 2 exported"));
        for (const auto& p : pictures) {
            const QImage written(QDir(Job().Out()).filePath(QStringLiteral("%1, Kim.png").arg(QLatin1String(p.name))));
            ASSERT_EQ(written.size(), screen.size) << p.name;
            // One point each near the top left corner, the right edge and the bottom edge, all on
            // the screen. The point checked afterwards, (60, 80), is the centre of the 120 x 160
            // picture and lies on the subject.
            for (const QPoint& at : {QPoint(3, 3), QPoint(116, 80), QPoint(60, 157)})
                EXPECT_TRUE(Near(written.pixel(at), kPlum, 12))
                    << p.name << " screen at " << at.x() << ", " << at.y() << ": " << std::hex << written.pixel(at);
            EXPECT_TRUE(Near(written.pixel(60, 80), testsupport::GreenScreen::kSubject, 12)) << p.name;
        }
    }
}

// The preview is drawn now and then while a run goes; whatever was drawn last, the run ends
// with the last picture's.
TEST_P(ImagesExport, ARunOfManyPicturesEndsWithThePreviewOfTheLast)
{
    // Eleven reddish pictures and one blue one at the end. The padded numbers, Kid00 to Kid11,
    // keep the order of the names the same as the order in which the pictures were added.
    for (int n = 0; n < 12; ++n)
        Job().AddImage(Job().AddSubject(QStringLiteral("Kid%1").arg(n, 2, 10, QLatin1Char('0')), QStringLiteral("Lee")),
                       n == 11 ? qRgb(20, 40, 230) : qRgb(230, 40, 20));
    const auto dialog = Run();
    EXPECT_EQ(dialog->ResultText(), QStringLiteral("Finished, 12 exported"));
    const QRgb shown = exporttest::ColourManagedJob::MiddleOf(dialog->Preview()->pixmap(Qt::ReturnByValue));
    // The earlier pictures have red 230 and blue 20, so a preview left over from one of them fails
    // both checks. The wide limits leave room for scaling and JPEG-like losses.
    EXPECT_GT(qBlue(shown), 150) << std::hex << shown;
    EXPECT_LT(qRed(shown), 100) << std::hex << shown;
}

TEST_P(ImagesExport, ThePreviewShowsTheLastPictureThroughTheJobsColourSpace)
{
    const int grey = exporttest::ColourManagedJob::kGrey;
    Job().AddImage(Job().AddSubject(QStringLiteral("John"), QStringLiteral("Smith")), qRgb(grey, grey, grey));
    // Declared after the picture is added and before the run, so that colour management is in
    // place while the preview is drawn, and it outlives the dialog.
    const exporttest::ColourManagedJob managed(Document());
    const auto dialog = Run();
    EXPECT_EQ(dialog->ResultText(), QStringLiteral("Finished, 1 exported"));
    const QRgb shown = exporttest::ColourManagedJob::MiddleOf(dialog->Preview()->pixmap(Qt::ReturnByValue));
    // The preview must show the converted grey, while the file read below must still hold the
    // original one. Checking both tells a conversion for the screen from one that leaked into the
    // file.
    EXPECT_NEAR(qRed(shown), exporttest::ColourManagedJob::kGreyOnScreen, 2);
    EXPECT_NEAR(qGreen(shown), exporttest::ColourManagedJob::kGreyOnScreen, 2);
    // The file keeps the job's own colours.
    const QImage written(QDir(Job().Out()).filePath(QStringLiteral("Smith, John.jpg")));
    EXPECT_NEAR(qRed(written.pixel(10, 10)), grey, 3);
}

// The same red patch as a phone (Display P3), a camera (Adobe RGB) and in sRGB, linked and
// kept inside the job: every file written holds the patch in sRGB, as it was meant.
TEST_P(ImagesExport, PicturesInTheirOwnColourSpacesAreWrittenInSrgb)
{
    using namespace colourpatch;
    const struct {
        const char* first;
        QColorSpace::NamedColorSpace space;
        bool linked;
    } cases[] = {{"Phone", QColorSpace::DisplayP3, true},
                 {"Camera", QColorSpace::AdobeRgb, true},
                 {"Plain", QColorSpace::SRgb, true},
                 {"Kept", QColorSpace::DisplayP3, false}};
    // The subject's first name is the case's name, so each case can be found again by its file,
    // such as "Red, Phone.jpg".
    for (const auto& c : cases)
        Job().AddPicture(Job().AddSubject(QString::fromUtf8(c.first), QStringLiteral("Red")), PatchIn(c.space),
                         c.linked);
    const auto dialog = Run();
    EXPECT_EQ(dialog->ResultText(), QStringLiteral("Finished, 4 exported"));
    for (const auto& c : cases) {
        const QImage written(QDir(Job().Out()).filePath(QStringLiteral("Red, %1.jpg").arg(QString::fromUtf8(c.first))));
        ASSERT_FALSE(written.isNull()) << c.first;
        const QRgb patch = written.pixel(24, 32);
        // Printed for passing cases too, so the measured colours of each store and colour space
        // can be compared from the test log.
        std::printf("patch Export images %s %s %s: %s\n", GetParam().name, SpaceName(c.space),
                    c.linked ? "linked" : "kept", qPrintable(RgbText(patch)));
        EXPECT_TRUE(NearRgb(patch, kRed)) << c.first << " " << qPrintable(RgbText(patch));
    }
}

// With colour management on and the job's pictures in Adobe RGB, the phone's picture (Display
// P3, sRGB once loaded) shows in the run's preview as its own profile says, linked or kept in
// the job, and its file holds the patch in sRGB; the patch saved without a profile is shown
// through the job's space, and its file keeps the job's own colours.
TEST_P(ImagesExport, WithColourManagementOnAPictureOfItsOwnProfileIsShownAndWrittenInSrgb)
{
    using namespace colourpatch;
    QString error;
    // The expected preview colour is computed with the same transform class, from Adobe RGB to
    // sRGB, rather than typed in as a number.
    const auto fromJob =
        IcmTransform::Get(ColorSpace::FromStandard(exporttest::ColourManagedJob::kAdobeRgb), ColorSpace::SRgbDevice(),
                          CColorManagementSettings::RelativeColorimetric, &error);
    ASSERT_TRUE(fromJob) << error.toStdString();
    const QRgb throughJob = fromJob->Apply(QColor(kRed)).rgb();
    // Guards the test itself. The preview is later accepted within 4, so the job's space has to
    // move the red by more than 10, or a preview shown through the wrong profile could not be told
    // from the right one.
    ASSERT_FALSE(NearRgb(throughJob, kRed, 10)) << qPrintable(RgbText(throughJob));
    QImage plain = PatchIn(QColorSpace::SRgb);
    // Removes only the profile. The pixel values stay as they are, so nothing but the missing
    // profile sets this case apart from an sRGB picture.
    plain.setColorSpace(QColorSpace());
    const struct {
        const char* first;
        QImage pixels;
        bool linked;
        QRgb shown;
    } cases[] = {{"Phone", PatchIn(QColorSpace::DisplayP3), true, kRed},
                 {"Kept", PatchIn(QColorSpace::DisplayP3), false, kRed},
                 {"Plain", plain, true, throughJob}};
    for (const auto& c : cases) {
        // A job of its own for each case, so the single picture is also the last one previewed.
        // The new job is built before the old one is destroyed, and the old one's destructor
        // resets the shared settings once more; any change to the settings would have to come
        // after this line.
        m_job = std::make_unique<ExportJob>(GetParam());
        Job().AddPicture(Job().AddSubject(QString::fromUtf8(c.first), QStringLiteral("Red")), c.pixels, c.linked);
        const exporttest::ColourManagedJob managed(Document(), exporttest::ColourManagedJob::kAdobeRgb);
        const auto dialog = Run();
        EXPECT_EQ(dialog->ResultText(), QStringLiteral("Finished, 1 exported")) << c.first;
        const QRgb shown = exporttest::ColourManagedJob::MiddleOf(dialog->Preview()->pixmap(Qt::ReturnByValue));
        const QImage written(QDir(Job().Out()).filePath(QStringLiteral("Red, %1.jpg").arg(QString::fromUtf8(c.first))));
        ASSERT_FALSE(written.isNull()) << c.first;
        const QRgb patch = written.pixel(24, 32);
        std::printf("patch Export images, colour managed, Adobe RGB job, %s %s: preview %s (expected %s), file %s\n",
                    GetParam().name, c.first, qPrintable(RgbText(shown)), qPrintable(RgbText(c.shown)),
                    qPrintable(RgbText(patch)));
        // The preview and the file are checked separately because they differ for the picture
        // without a profile: its preview goes through the job's space and its file does not.
        EXPECT_TRUE(NearRgb(shown, c.shown, 4)) << c.first << " " << qPrintable(RgbText(shown));
        EXPECT_TRUE(NearRgb(patch, kRed)) << c.first << " " << qPrintable(RgbText(patch));
    }
}

TEST_P(ImagesExport, NamesAlreadyNumberedNeverTakeTheFileOfAnother)
{
    // Two one-image subjects and one two-image subject of one name.
    Job().AddImage(Job().AddSubject(QStringLiteral("John"), QStringLiteral("Smith")));
    Job().AddImage(Job().AddSubject(QStringLiteral("John"), QStringLiteral("Smith")));
    const CObjectID third = Job().AddSubject(QStringLiteral("John"), QStringLiteral("Smith"));
    Job().AddImage(third);
    Job().AddImage(third);
    const auto dialog = Run();
    // All four pictures want the name "Smith, John". Fewer than four files would mean that one was
    // written over another, even though the dialog counted both. The exact numbers are not part of
    // the rule, so only the count is checked.
    EXPECT_EQ(Job().Written().size(), 4) << Job().Written().join(QStringLiteral(" | ")).toStdString();
    EXPECT_EQ(dialog->ResultText(), QStringLiteral("Finished, 4 exported"));
}

// One way of setting up the names, with the files it must give for the same set of pictures.
struct NamingCase {
    const char* name;
    // A plain function pointer, so the lambdas given here can capture nothing and must do their
    // work through the settings passed in.
    void (*setup)(CImageExportSettings&);
    // Paths relative to the export folder, with forward slashes. They may stand in any order, as
    // the test sorts them before comparing.
    QStringList expected;
};

TEST_P(ImagesExport, TheSetupNamesTheFilesAndPlacesThemInHomeFolders)
{
    const CObjectID school = Document().AddFolder(CObjectID(), u"School", CDetailsValues());
    // The spaces around the name must not reach the disk; "Class 4A" is expected in the results.
    const CObjectID klass = Document().AddFolder(school, u" Class 4A ", CDetailsValues());
    // Taken literally, a folder of this name would lead out of the export folder. Each dot is
    // expected as an underscore, so the files land in "__".
    const CObjectID dots = Document().AddFolder(CObjectID(), u"..", CDetailsValues());
    const CObjectID john = Job().AddSubject(QStringLiteral("John"), QStringLiteral("Smith"), klass);
    // The slashes cannot stand in a file name and are expected as underscores: 12/05/2010 becomes
    // 12_05_2010.
    Document().SetItemDetailValue(john, Job().Field(QStringLiteral("Born")), VariantFromQString(QStringLiteral("12/05/2010")));
    Job().AddImage(john);
    Job().AddImage(Job().AddSubject(QStringLiteral("Eve"), QStringLiteral("Free")));
    Job().AddImage(Job().AddSubject(QStringLiteral("Max"), QStringLiteral("Dot"), dots));
    // No expected list below has a file for this one.
    Job().AddImage(CObjectID(), qRgb(1, 2, 3), false); // unmatched

    // Only Tree uses the whole chain of folders (School/Class 4A); the prefix and postfix take
    // just the nearest one. Eve has no folder: her file sits at the top of the tree, but carries
    // "_" where a folder name would be added.
    const NamingCase cases[] = {
        {"Tree", [](CImageExportSettings& s) { s.Folder = HomeFolderTree; },
         {"Free, Eve.jpg", "School/Class 4A/Smith, John.jpg", "__/Dot, Max.jpg"}},
        {"Prefix", [](CImageExportSettings& s) { s.Folder = HomeFolderPrefix; },
         {"Class 4A, Smith, John.jpg", "_, Free, Eve.jpg", "__, Dot, Max.jpg"}},
        {"Postfix", [](CImageExportSettings& s) { s.Folder = HomeFolderPostfix; },
         {"Dot, Max, __.jpg", "Free, Eve, _.jpg", "Smith, John, Class 4A.jpg"}},
        {"FieldNoExtension",
         [](CImageExportSettings& s) {
             // The field is called "Born", so it has to be found whatever the case. With the
             // extension cleared, the name must not end in a stray dot.
             s.OfKind(ImageKindSubject).Field = QStringLiteral("BORN");
             s.FilenameExt.clear();
         },
         // The two subjects without a birth date share the empty name.
         {"(1)", "(2)", "12_05_2010"}},
        {"PercentLiteral",
         [](CImageExportSettings& s) {
             // These texts look like placeholders of QString::arg and of printf. They must come
             // out letter by letter, so names cannot be built by using the user's text as a
             // format.
             s.OfKind(ImageKindSubject).FilenamePre = QStringLiteral("%1-");
             s.OfKind(ImageKindSubject).FilenamePost = QStringLiteral("-50%");
             s.FilenameExt = QStringLiteral("%s");
         },
         {"%1-Dot, Max-50%.%s", "%1-Free, Eve-50%.%s", "%1-Smith, John-50%.%s"}},
        {"Original",
         [](CImageExportSettings& s) { s.OfKind(ImageKindSubject).OriginalFilename = NamingOriginal; },
         {"IMG_0001.jpg", "IMG_0002.jpg", "IMG_0003.jpg"}},
    };
    for (const NamingCase& c : cases) {
        SCOPED_TRACE(c.name);
        QDir(Job().Out()).removeRecursively();
        // Each case starts from the defaults, so a prefix or extension set by the case before does
        // not carry over.
        GetImageExportSettings().Reset();
        c.setup(GetImageExportSettings());
        const auto dialog = Run();
        QStringList expected = c.expected;
        expected.sort();
        EXPECT_EQ(Job().Written(), expected);
    }
}

// A field whose value was built from several file names (faces grouped from pictures) names
// its file cleanly: no list left-overs, no doubled extension, never longer than a file name
// may be.
TEST_P(ImagesExport, ValuesMadeOfFileNamesGiveCleanFileNames)
{
    QStringList faces;
    for (int i = 1; i <= 40; ++i)
        faces << QStringLiteral("FACE_%1.jpg").arg(i, 3, 10, QLatin1Char('0'));
    // Forty names of 12 characters with commas between them make 519 characters. Cut to 255, the
    // list holds 19 whole names with their commas (247 characters) and ends in the middle of the
    // next, at "FACE_020". Adding ".jpg" would make 259, so the export has to shorten it.
    const QString longList = faces.join(QLatin1Char(',')).left(255);
    const struct {
        const char* value;
        // What the file must be called. Commas and spaces at the ends go, commas between names
        // stay, and a value that already ends in .jpg gets no second extension.
        QString written;
    } subjects[] = {
        {"sample5.jpg, ", QStringLiteral("sample5.jpg")},
        {" FACE_041.jpg,FACE_042.jpg,", QStringLiteral("FACE_041.jpg,FACE_042.jpg")},
        {nullptr, QString()}, // the long list, whose file name is checked below
    };
    const CObjectID born = Job().Field(QStringLiteral("Born"));
    for (const auto& subject : subjects) {
        // All three subjects share one name, which does not matter here because the files are
        // named by the Born field.
        const CObjectID id = Job().AddSubject(QStringLiteral("A"), QStringLiteral("B"));
        const QString value = subject.value ? QString::fromUtf8(subject.value) : longList;
        Document().SetItemDetailValue(id, born, VariantFromQString(value));
        Job().AddImage(id);
    }
    GetImageExportSettings().Reset();
    GetImageExportSettings().OfKind(ImageKindSubject).Field = QStringLiteral("Born");
    testsupport::AnsweringPrompt prompt(IDIGNORE); // a file that cannot be written is asked about
    const auto dialog = Run();
    EXPECT_TRUE(prompt.texts.isEmpty()) << prompt.texts.join(QLatin1Char('|')).toStdString();
    EXPECT_EQ(dialog->ResultText(), QStringLiteral("Finished, 3 exported"));
    const QStringList written = Job().Written();
    ASSERT_EQ(written.size(), 3);
    EXPECT_TRUE(written.contains(subjects[0].written)) << written.join(QLatin1Char('|')).toStdString();
    EXPECT_TRUE(written.contains(subjects[1].written)) << written.join(QLatin1Char('|')).toStdString();
    for (const QString& name : written) {
        // Counted in UTF-8 bytes, not characters, because common file systems on Linux limit a
        // name to 255 bytes.
        EXPECT_LE(name.toUtf8().size(), 255) << name.toStdString();
        // Picks out the long list: the other two names start with "sample5" and "FACE_041".
        // Shortening must leave room for the extension and must not stop just after a comma.
        if (name.startsWith(QLatin1String("FACE_001")))
            EXPECT_TRUE(name.endsWith(QLatin1String(".jpg")) && !name.endsWith(QLatin1String(",.jpg")))
                << name.toStdString();
    }
}

TEST_P(ImagesExport, AnImageKeptInsideTheJobIsNamedByItsNumberInOriginalNaming)
{
    const CObjectID eve = Job().AddSubject(QStringLiteral("Eve"), QStringLiteral("Free"));
    const CObjectID image = Job().AddImage(eve, qRgb(10, 200, 10), false);
    GetImageExportSettings().OfKind(ImageKindSubject).OriginalFilename = NamingOriginal;
    const auto dialog = Run();
    // A picture kept in the job has no file whose name could be used, so its number in the job
    // stands in square brackets instead. The number is asked from the document rather than
    // assumed.
    EXPECT_EQ(Job().Written(), QStringList{QStringLiteral("[%1].jpg").arg(Document().GetImageNumber(image))});
}

TEST_P(ImagesExport, StopEndsTheRunWithTheImagesWrittenSoFar)
{
    for (int n = 0; n < 6; ++n)
        Job().AddImage(Job().AddSubject(QStringLiteral("Kid%1").arg(n), QStringLiteral("Row")));
    auto dialog = std::make_unique<CImagesExportDlg>(Document(), ImagesExportViewState());
    dialog->PathEdit()->setText(Job().Out());
    bool stopWasEnabled = false;
    // Called during the run, with an index that counts from 0. Clicking Stop at index 1 therefore
    // stops after the second picture, and exactly two files are expected. The hook has to be set
    // before Start is clicked.
    dialog->SetAfterImageHook([&](int index) {
        if (index == 1) {
            stopWasEnabled = dialog->StopButton()->isEnabled();
            QTest::mouseClick(dialog->StopButton(), Qt::LeftButton);
        }
    });
    QTest::mouseClick(dialog->StartButton(), Qt::LeftButton);
    EXPECT_TRUE(stopWasEnabled);
    EXPECT_EQ(Job().Written().size(), 2);
    EXPECT_EQ(dialog->ResultText(), QStringLiteral("Stopped, 2 exported"));
    // After a stopped run the buttons are back in their idle state, so another run can be started
    // from the same dialog.
    EXPECT_FALSE(dialog->StopButton()->isEnabled());
    EXPECT_TRUE(dialog->StartButton()->isEnabled());
}

TEST_P(ImagesExport, AFailureThatEndsTheRunStillCountsEveryFileWritten)
{
    for (int n = 0; n < 5; ++n)
        Job().AddImage(Job().AddSubject(QStringLiteral("Kid%1").arg(n), QStringLiteral("Row")));
    GetImageExportSettings().Sharpen.On = true; // keeps the pictures busy a little longer
    testsupport::AnsweringPrompt prompt(IDOK);
    auto dialog = std::make_unique<CImagesExportDlg>(Document(), ImagesExportViewState());
    dialog->PathEdit()->setText(Job().Out());
    // The third picture has gone to be composed when the run fails.
    dialog->SetAfterImageHook([](int index) {
        // Index 2 is the third picture. Its file is still finished and counted, which makes 3,
        // while the last two pictures are not exported.
        if (index == 2)
            throw std::runtime_error("The job's store went away");
    });
    QTest::mouseClick(dialog->StartButton(), Qt::LeftButton);
    EXPECT_EQ(prompt.texts.filter(QStringLiteral("The job's store went away")).size(), 1) << prompt.texts.join('\n').toStdString();
    EXPECT_EQ(Job().Written().size(), 3);
    EXPECT_EQ(dialog->ResultText(), QStringLiteral("Ended by the failure shown, 3 exported"));
    // A run that ends in an exception must restore the buttons as well, or the dialog could not be
    // used again.
    EXPECT_TRUE(dialog->StartButton()->isEnabled());
}

TEST_P(ImagesExport, AFileThatCannotBeWrittenIsAskedAboutAndNotCounted)
{
    Job().AddImage(Job().AddSubject(QStringLiteral("John"), QStringLiteral("Smith")));
    Job().AddImage(Job().AddSubject(QStringLiteral("Ann"), QStringLiteral("Brown")));
    // A folder where the file should go.
    ASSERT_TRUE(QDir().mkpath(QDir(Job().Out()).filePath(QStringLiteral("Smith, John.jpg"))));
    {
        // Ignore passes over the blocked file and goes on, so Ann's picture is still written and
        // the blocked one is listed as left out.
        testsupport::AnsweringPrompt prompt(IDIGNORE);
        const auto dialog = Run();
        EXPECT_EQ(prompt.texts.filter(QStringLiteral("Unable to write file")).size(), 1) << prompt.texts.join('\n').toStdString();
        EXPECT_EQ(dialog->ResultText(),
                  QStringLiteral("Finished, 1 exported.\nLeft out: 1 file that could not be written."));
    }
    {
        // The blocking folder is still there, so the same question comes up again. Abort ends the
        // run as a stop, not as a finish.
        testsupport::AnsweringPrompt prompt(IDABORT);
        const auto dialog = Run();
        EXPECT_TRUE(dialog->ResultText().startsWith(QStringLiteral("Stopped, "))) << dialog->ResultText().toStdString();
    }
}

TEST_P(ImagesExport, AMissingPictureFileIsAskedAboutAndNotCounted)
{
    const CObjectID image = Job().AddImage(Job().AddSubject(QStringLiteral("John"), QStringLiteral("Smith")));
    Job().AddImage(Job().AddSubject(QStringLiteral("Ann"), QStringLiteral("Brown")));
    // The file is deleted after the picture was added, so the job still lists the image and the
    // failure shows only when the export reads it.
    ASSERT_TRUE(QFile::remove(AsQString(Document().GetLinkedImageFile(image))));
    testsupport::AnsweringPrompt prompt(IDIGNORE);
    const auto dialog = Run();
    EXPECT_EQ(prompt.texts.filter(QStringLiteral("bitmap image file")).size(), 1) << prompt.texts.join('\n').toStdString();
    EXPECT_EQ(Job().Written(), QStringList{"Brown, Ann.jpg"});
    EXPECT_EQ(dialog->ResultText(),
              QStringLiteral("Finished, 1 exported.\nLeft out: 1 picture whose file could not be read."));
}

TEST_P(ImagesExport, AbortForAMissingPictureFileWritesNoneOfThePicturesAfterIt)
{
    // The pictures after the missing one are read ahead on the workers; none of them may
    // reach its file once the user aborts.
    CObjectID missing;
    for (int n = 0; n < 6; ++n) {
        const CObjectID image = Job().AddImage(Job().AddSubject(QStringLiteral("Kid%1").arg(n), QStringLiteral("Row")));
        // The second picture is the missing one. The first has its turn before the question, so
        // exactly one file is expected after Abort, however far the later pictures had been read.
        if (n == 1)
            missing = image;
    }
    ASSERT_TRUE(QFile::remove(AsQString(Document().GetLinkedImageFile(missing))));
    testsupport::AnsweringPrompt prompt(IDABORT);
    const auto dialog = Run();
    EXPECT_EQ(prompt.texts.filter(QStringLiteral("bitmap image file")).size(), 1) << prompt.texts.join('\n').toStdString();
    EXPECT_EQ(Job().Written(), QStringList{"Row, Kid0.jpg"});
    EXPECT_EQ(dialog->ResultText(), QStringLiteral("Stopped, 1 exported"));
}

// Tests a function that needs no job, so it stands outside the fixture and runs once instead of
// once per store.
TEST(ExportDecodeBox, ThePictureIsDecodedJustLargeEnoughForTheCropAndTheFile)
{
    CCropScale trimmed;
    trimmed.HasTrim = true;
    trimmed.TrimX = 1;
    trimmed.TrimY = 1;
    CCropScale noArea;
    // A scale of zero would mean dividing by zero. The expected answer is the invalid size, which
    // falls back to decoding the whole picture.
    noArea.Scale = 0; // as a damaged record may hold it
    const struct {
        const char* name;
        QSize shown;
        CCropScale crop;
        // The size of the file to be written. An invalid one sets no target, so there is nothing
        // to limit the decoding to.
        QSize output;
        QSize box; // invalid: the whole picture
    } cases[] = {
        // 3 : 2 to 4 : 5: the rows decide (1000 of them), the width gets room.
        {"portrait of a landscape", QSize(150, 100), CCropScale(), QSize(800, 1000), QSize(1875, 1000)},
        {"same shape", QSize(300, 200), CCropScale(), QSize(600, 400), QSize(600, 400)},
        {"zoomed in twice", QSize(300, 200), CCropScale(0, 0, 0.5), QSize(600, 400), QSize(1200, 800)},
        // A square trim of 2 : 3 is 100 x 100 of 100 x 150; the file fills it.
        {"square trim", QSize(100, 150), trimmed, QSize(400, 400), QSize(400, 750)},
        {"no output size", QSize(300, 200), CCropScale(), QSize(), QSize()},
        {"no draft", QSize(), CCropScale(), QSize(600, 400), QSize()},
        {"crop of no area", QSize(300, 200), noArea, QSize(600, 400), QSize()},
    };
    // In the portrait case 1000 rows from 100 are ten times the draft, so 150 columns give 1500;
    // the expected 1875 is a quarter more. In the square trim 400 from 100 is four times, 150 rows
    // give 600, and 750 is again a quarter more. Only the side that is cut gets this room. A scale
    // of 0.5 shows half of each side, so 600 x 400 needs 1200 x 800.
    for (const auto& c : cases)
        EXPECT_EQ(ExportDecodeBox(c.shown, c.crop, c.output), c.box) << c.name;
}

TEST_P(ImagesExport, SelectedAndFilteredExportOnlyThoseImagesAndSkipImagesSwitchedOff)
{
    const CObjectID a = Job().AddImage(Job().AddSubject(QStringLiteral("A"), QStringLiteral("One")));
    const CObjectID b = Job().AddImage(Job().AddSubject(QStringLiteral("B"), QStringLiteral("Two")));
    const CObjectID c = Job().AddImage(Job().AddSubject(QStringLiteral("C"), QStringLiteral("Three")));
    // This image is also in the filtered set below, so the filtered run shows that being chosen
    // does not bring back an image that is turned off.
    Document().SetImageOff(c, true);
    ImagesExportViewState state;
    state.selected = {a};
    state.filtered = {b, c};
    {
        auto dialog = std::make_unique<CImagesExportDlg>(Document(), state);
        dialog->PathEdit()->setText(Job().Out());
        dialog->ChoiceButton(CImagesExportDlg::ChooseSelected)->click();
        QTest::mouseClick(dialog->StartButton(), Qt::LeftButton);
        EXPECT_EQ(Job().Written(), QStringList{"One, A.jpg"});
        // The same dialog runs a second time, so the choice has to be read afresh at each Start.
        // The folder is emptied first, or the file of the first run would still be listed.
        dialog->ChoiceButton(CImagesExportDlg::ChooseFiltered)->click();
        QDir(Job().Out()).removeRecursively();
        QTest::mouseClick(dialog->StartButton(), Qt::LeftButton);
        EXPECT_EQ(Job().Written(), QStringList{"Two, B.jpg"});
        dialog->reject();
    }
    // The last choice and the folder are kept in the shared settings even though the dialog was
    // closed by reject().
    EXPECT_TRUE(GetImageExportSettings().DoFiltered);
    EXPECT_EQ(GetImageExportSettings().Path, Job().Out());
}

// A run ends saying what it left out and why, whichever pictures were chosen: pictures that
// nothing names, pictures turned off.
TEST_P(ImagesExport, EveryRunEndsSayingWhatItLeftOutAndWhy)
{
    Job().AddImage(Job().AddSubject(QStringLiteral("A"), QStringLiteral("One")));
    Job().AddImage(Job().AddSubject(QStringLiteral("B"), QStringLiteral("Two")));
    const CObjectID off = Job().AddImage(Job().AddSubject(QStringLiteral("C"), QStringLiteral("Three")));
    Document().SetImageOff(off, true);
    const CObjectID unmatched = Job().AddImage(CObjectID());
    Job().AddImage(CObjectID());
    // The words both cases share. The number and "picture" or "pictures" stand before them, so the
    // cases also check singular and plural.
    const QString nothingNames = QStringLiteral("matched to no subject, family or folder, which names the file "
                                                "(match them in Match mode)");
    const struct {
        const char* name;
        int choice;
        QString said;
        QStringList written;
    } cases[] = {
        {"All", CImagesExportDlg::ChooseAll,
         QStringLiteral("Finished, 2 exported.\nLeft out: 2 pictures ") + nothingNames +
             QStringLiteral("; 1 picture turned off."),
         {"One, A.jpg", "Two, B.jpg"}},
        {"Selected", CImagesExportDlg::ChooseSelected,
         QStringLiteral("Finished, 0 exported.\nLeft out: 1 picture ") + nothingNames + QLatin1Char('.'),
         {}},
    };
    ImagesExportViewState state;
    // Only the second case uses the selection. There the other unmatched picture and the one
    // turned off must not be mentioned, because they were not chosen.
    state.selected = {unmatched};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QDir(Job().Out()).removeRecursively();
        CImagesExportDlg dialog(Document(), state);
        dialog.PathEdit()->setText(Job().Out());
        dialog.ChoiceButton(c.choice)->click();
        QTest::mouseClick(dialog.StartButton(), Qt::LeftButton);
        // A run that exports nothing still finishes and gives its reason, rather than ending
        // without a word.
        EXPECT_EQ(dialog.ResultText(), c.said);
        EXPECT_EQ(Job().Written(), c.written);
        dialog.reject();
    }
}

TEST_P(ImagesExport, ListModeCopiesTheOriginalFilesAndTellsWhetherEveryOneWasCopied)
{
    const CObjectID eve = Job().AddSubject(QStringLiteral("Eve"), QStringLiteral("Free"));
    const CObjectID linked = Job().AddImage(eve);
    const CObjectID inside = Job().AddImage(eve, qRgb(0, 0, 0), false);
    {
        // The constructor that takes a list of ids puts the dialog in list mode. Originals are
        // copied as they are, so the setup is disabled and the copy box is already ticked.
        CImagesExportDlg dialog(Document(), QList<CObjectID>{linked});
        dialog.PathEdit()->setText(Job().Out());
        EXPECT_FALSE(dialog.SetupButton()->isEnabled());
        EXPECT_TRUE(dialog.CopyOriginalsBox()->isChecked());
        QTest::mouseClick(dialog.StartButton(), Qt::LeftButton);
        EXPECT_TRUE(dialog.IsListComplete());
        // The copy keeps its own name and its .png extension, whatever the naming settings and the
        // export type say.
        EXPECT_EQ(Job().Written(), QStringList{"IMG_0001.png"});
        dialog.reject();
    }
    EXPECT_EQ(GetImageExportSettings().PathEdit, Job().Out());
    testsupport::AnsweringPrompt prompt(IDYES);
    // The second picture has no file of its own, so the dialog asks whether to go on and the
    // prompt says yes. The copy from the first run is still in the folder, and the linked picture
    // counts as exported again.
    CImagesExportDlg dialog(Document(), QList<CObjectID>{linked, inside});
    dialog.PathEdit()->setText(Job().Out());
    QTest::mouseClick(dialog.StartButton(), Qt::LeftButton);
    EXPECT_EQ(prompt.texts.filter(QStringLiteral("is not referenced. Continue?")).size(), 1);
    // Finishing is not enough: with one picture of the list not copied, the caller must be told
    // that the list is incomplete.
    EXPECT_FALSE(dialog.IsListComplete());
    EXPECT_EQ(dialog.ResultText(),
              QStringLiteral("Finished, 1 exported.\nLeft out: 1 picture kept in the job with no original file to copy."));
}

TEST_P(ImagesExport, AnExportFolderThatCannotBeMadeIsReported)
{
    Job().AddImage(Job().AddSubject(QStringLiteral("John"), QStringLiteral("Smith")));
    QFile blocker(Job().Out());
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly)); // a file where the folder should be
    blocker.close();
    testsupport::AnsweringPrompt prompt(IDOK);
    auto dialog = std::make_unique<CImagesExportDlg>(Document(), ImagesExportViewState());
    // The folder asked for lies below a plain file, so no file system can create it.
    dialog->PathEdit()->setText(Job().Out() + QStringLiteral("/sub"));
    QTest::mouseClick(dialog->StartButton(), Qt::LeftButton);
    EXPECT_EQ(prompt.texts.filter(QStringLiteral("Unable to create directory")).size(), 1);
    // The run does not start, so there is no result text, not even a count of zero.
    EXPECT_EQ(dialog->ResultText(), QString());
}

// The kinds are the pages of the flat tab control: a click on a tab shows that kind's page,
// holding the naming controls with that kind's values.
TEST_P(ImagesExport, TheSetupShowsEachKindOnItsOwnFlatTabPage)
{
    CImageExportSettings& settings = GetImageExportSettings();
    // A different prefix for each kind, so the text in the box shows whose values are loaded.
    settings.OfKind(ImageKindSubject).FilenamePre = QStringLiteral("s-");
    settings.OfKind(ImageKindFamily).FilenamePre = QStringLiteral("f-");
    settings.OfKind(ImageKindFolder).FilenamePre = QStringLiteral("d-");
    CImagesExportSetupDlg setup(Document());
    // Needed for the checks below, since isVisible() is false for everything in a window that was
    // not shown.
    setup.show();
    CMyTabCtrl* tabs = setup.KindTabs();
    ASSERT_NE(tabs, nullptr);
    EXPECT_EQ(setup.findChildren<CMyTabCtrl*>().size(), 1);
    ASSERT_EQ(tabs->count(), 3);
    const struct {
        int tab;
        const char* title;
        const char* prefix;
    } cases[] = {{1, "Families", "f-"}, {2, "Folders", "d-"}, {0, "Subjects", "s-"}, {2, "Folders", "d-"}};
    // Starts away from the first tab, so the first click already has to change the page. Folders
    // comes up twice to show that its values survive a visit to another kind.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.title);
        QTabBar* bar = tabs->tabBar();
        QTest::mouseClick(bar, Qt::LeftButton, {}, bar->tabRect(c.tab).center());
        EXPECT_EQ(tabs->currentIndex(), c.tab);
        EXPECT_EQ(tabs->tabText(c.tab), QString::fromLatin1(c.title));
        QWidget* page = tabs->widget(c.tab);
        EXPECT_TRUE(page->isVisible());
        // The naming controls must sit inside the page on show. Visible controls that still
        // belonged to another page would not satisfy this.
        EXPECT_TRUE(page->isAncestorOf(setup.NamingControls()));
        EXPECT_TRUE(setup.PrefixEdit()->isVisible());
        EXPECT_EQ(setup.PrefixEdit()->text(), QString::fromLatin1(c.prefix));
        for (int other = 0; other < tabs->count(); ++other) {
            if (other != c.tab) {
                EXPECT_FALSE(tabs->widget(other)->isVisible()) << other;
            }
        }
    }
}

TEST_P(ImagesExport, TheSetupStoresItsChoicesOnOkAndKeepsEachKindsOwn)
{
    CImageExportSettings& settings = GetImageExportSettings();
    // The settings start with values the setup cannot show. It has to fall back to JPEG, to
    // "[name]" and to original naming instead of opening with nothing chosen.
    settings.Type = 5;                                             // no such type
    settings.OfKind(ImageKindFamily).Field = QStringLiteral("NOPE"); // no such field
    settings.OfKind(ImageKindFolder).OriginalFilename = 9;
    CImagesExportSetupDlg setup(Document());
    EXPECT_EQ(setup.TypeList()->currentText(), QStringLiteral("JPEG (JPG)"));
    setup.NamingGroup()->button(1)->click();
    // Typed key by key in capitals; the box is expected to hold small letters, and so are the
    // settings after OK.
    QTest::keyClicks(setup.PrefixEdit(), QStringLiteral("PRE-"));
    // Changing the tab puts away what was typed for the subjects and loads the families, whose
    // prefix is empty. Going back must bring "pre-" up again, before anything was accepted.
    setup.KindTabs()->setCurrentIndex(1);
    EXPECT_EQ(setup.PrefixEdit()->text(), QString());
    EXPECT_EQ(setup.FieldList()->GetCurText(), QStringLiteral("[name]"));
    setup.KindTabs()->setCurrentIndex(0);
    EXPECT_EQ(setup.PrefixEdit()->text(), QStringLiteral("pre-"));
    setup.ExtensionEdit()->clear();
    QTest::keyClicks(setup.ExtensionEdit(), QStringLiteral("PNG"));
    setup.TypeList()->setCurrentIndex(1);
    setup.accept();
    EXPECT_EQ(settings.OfKind(ImageKindSubject).FilenamePre, QStringLiteral("pre-"));
    EXPECT_EQ(settings.FilenameExt, QStringLiteral("png"));
    EXPECT_EQ(settings.Type, ExportTypePng);
    // The unknown field is not written back: it was shown as "[name]", which is stored as an empty
    // string.
    EXPECT_EQ(settings.OfKind(ImageKindFamily).Field, QString());
    EXPECT_EQ(settings.OfKind(ImageKindFolder).OriginalFilename, NamingOriginal);
}

// A size as a German user types it: "1.500" groups thousands; text that is no whole number
// keeps the setup open and names the box.
TEST_P(ImagesExport, TheSetupReadsATypedSizeAsAGermanUserMeantIt)
{
    const ScopedUserLocale german(QLocale(QLocale::German, QLocale::Germany));
    const struct {
        const char* typed;
        int width; // 0: refused
    } cases[] = {{"1.500", 1500}, {"640", 640}, {"1,5", 0}, {"abc", 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.typed);
        // A value that none of the cases types, so an unchanged setting can be told from one that
        // was taken over.
        GetImageExportSettings().SizeX = 320;
        CImagesExportSetupDlg setup(Document());
        setup.WidthEdit()->setText(QString::fromLatin1(c.typed));
        testsupport::AnsweringPrompt prompt;
        setup.accept();
        // German writes the decimal sign as a comma, so "1,5" is one and a half and is refused,
        // while the dot in "1.500" only groups digits.
        if (c.width) {
            EXPECT_EQ(setup.result(), QDialog::Accepted);
            EXPECT_EQ(GetImageExportSettings().SizeX, c.width);
            EXPECT_TRUE(prompt.texts.isEmpty());
        } else {
            EXPECT_NE(setup.result(), QDialog::Accepted);
            EXPECT_EQ(GetImageExportSettings().SizeX, 320) << "nothing taken";
            ASSERT_EQ(prompt.texts.size(), 1);
            EXPECT_TRUE(prompt.texts[0].startsWith(QStringLiteral("\"%1\" in \"Width\" is not a whole number")
                                                       .arg(QString::fromLatin1(c.typed))))
                << prompt.texts[0].toStdString();
        }
    }
}

// Clicks the menu list and picks the item of that text from the menu it opens.
void Pick(CMenuList& list, const QString& text)
{
    bool shown = false;
    // Queued before the click because an open menu can keep the click from returning until it
    // closes. The timer then fires while the menu is up and makes the choice from inside.
    QTimer::singleShot(0, [&] {
        auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        if (!menu)
            return;
        shown = true;
        for (QAction* action : menu->actions())
            if (action->text() == text)
                menu->setActiveAction(action);
        // Return triggers the action made active above and closes the menu, which lets the click
        // below return.
        QTest::keyClick(menu, Qt::Key_Return);
    });
    QTest::mouseClick(&list, Qt::LeftButton, Qt::NoModifier, QPoint(5, 5));
    // Gives the timer its turn if the click returned without waiting. The lambda holds local
    // variables by reference, so it has to run before this function ends.
    QApplication::processEvents();
    EXPECT_TRUE(shown) << "no menu for " << text.toStdString();
}

TEST_P(ImagesExport, TheSetupsFieldAndKernelAreMenuListsExchangedByValue)
{
    CImageExportSettings& settings = GetImageExportSettings();
    // The stored name is in small letters, the list shows the field as "Last", and OK stores
    // "LAST". The field is matched without regard to case and written back in capitals.
    settings.OfKind(ImageKindSubject).Field = QStringLiteral("last");
    settings.OfKind(ImageKindSubject).OriginalFilename = NamingField;
    settings.Sharpen.On = true;
    settings.Sharpen.Kernel = 7;
    CImagesExportSetupDlg setup(Document());
    setup.show();
    CMenuList* field = setup.FieldList();
    // At least "[name]" and the First and Last fields.
    ASSERT_GE(field->GetCount(), 3);
    EXPECT_EQ(field->GetItemText(0), QStringLiteral("[name]"));
    EXPECT_EQ(field->GetCurText(), QStringLiteral("Last")) << "found by its name in upper case";
    EXPECT_EQ(setup.KernelList()->GetCurText(), QStringLiteral("7"));
    Pick(*setup.KernelList(), QStringLiteral("5"));
    setup.accept();
    EXPECT_EQ(settings.OfKind(ImageKindSubject).Field, QStringLiteral("LAST"));
    EXPECT_EQ(settings.Sharpen.Kernel, 5);

    // A second setup, built from what the first one stored, changes the field back. This checks
    // the way from a named field to the empty string.
    CImagesExportSetupDlg again(Document());
    again.show();
    Pick(*again.FieldList(), QStringLiteral("[name]"));
    again.accept();
    EXPECT_EQ(settings.OfKind(ImageKindSubject).Field, QString()) << "[name] names images by the owner's name";
}

TEST_P(ImagesExport, ScreenshotOfTheDialogAfterARunAndOfItsSetup)
{
    // The dialogs look the same for either store, so one set of screenshots is enough.
    if (GetParam().kind != CTheDocument::StoreJobFile)
        GTEST_SKIP() << "one set of pictures";
    Job().AddImage(Job().AddSubject(QStringLiteral("John"), QStringLiteral("Smith")), qRgb(40, 90, 200));
    auto dialog = std::make_unique<CImagesExportDlg>(Document(), ImagesExportViewState());
    dialog->PathEdit()->setText(Job().Out());
    dialog->show();
    QTest::mouseClick(dialog->StartButton(), Qt::LeftButton);
    EXPECT_EQ(dialog->windowTitle(), "Export images");
    testsupport::ExpectTextsFit(*dialog);
    testsupport::ExpectShownTexts(*dialog, {QStringLiteral("&Path:"), QStringLiteral("B&rowse..."), QStringLiteral("&All"),
                                            QStringLiteral("S&elected"), QStringLiteral("&Filtered"),
                                            QStringLiteral("Copy &original image files (unadorned, same filename)"),
                                            QStringLiteral("Use &internal (thumbnail) images"), QStringLiteral("Export with:"),
                                            QStringLiteral("&Mask"), QStringLiteral("&Background"), QStringLiteral("Set&up..."),
                                            QStringLiteral("Export Status"), QStringLiteral("Last Image"), QStringLiteral("&Start"),
                                            QStringLiteral("S&top"), QStringLiteral("Exit"), Job().Out()});
    // The box may exist, but it must not be on show. Searching by its text finds it wherever it
    // sits in the dialog.
    for (const QCheckBox* box : dialog->findChildren<QCheckBox*>())
        EXPECT_FALSE(box->text() == "I&nclude off" && box->isVisible()) << "never shown";
    // Idle again after the run, which says what it did.
    EXPECT_TRUE(dialog->StartButton()->isEnabled());
    EXPECT_FALSE(dialog->StopButton()->isEnabled());
    EXPECT_EQ(dialog->ResultText(), "Finished, 1 exported");
    EXPECT_EQ(dialog->StatusText(), "Image 1 of 1");
    // The last image is shown under "Last Image": its blue at the preview's centre.
    const QImage picture = dialog->grab().toImage();
    // Read from a grab of the whole dialog, so this tests what the user sees at that place and not
    // only the pixmap the preview holds.
    const QColor shown = testsupport::ColourInPicture(picture, *dialog, *dialog->Preview(), dialog->Preview()->rect().center());
    EXPECT_NEAR(shown.red(), 40, 12);
    EXPECT_NEAR(shown.green(), 90, 12);
    EXPECT_NEAR(shown.blue(), 200, 12);
    testsupport::SaveScreenshot(*dialog, QStringLiteral("imagesexportdlg"));

    // The setup is a child of the dialog but lives on the stack. Being declared later, it is
    // destroyed first and leaves its parent; the other way round the parent would try to delete
    // it.
    CImagesExportSetupDlg setup(Document(), dialog.get());
    setup.show();
    EXPECT_EQ(setup.windowTitle(), "Images Export Setup");
    testsupport::ExpectTextsFit(setup);
    testsupport::ExpectShownTexts(setup, {QStringLiteral("Home folder names"), QStringLiteral("Don't us&e"),
                                          QStringLiteral("Use to &make directories"), QStringLiteral("P&refix filename"),
                                          QStringLiteral("Postf&ix filename"), QStringLiteral("Filename extention:"),
                                          QStringLiteral("Subjects"), QStringLiteral("Families"), QStringLiteral("Folders"),
                                          QStringLiteral("&Prefix:"), QStringLiteral("P&ostfix:"), QStringLiteral("origi&nal"),
                                          QStringLiteral("field"), QStringLiteral("text"), QStringLiteral("&Field:"),
                                          QStringLiteral("&Text:"), QStringLiteral("T&ype:"), QStringLiteral("&24-bit"),
                                          QStringLiteral("&8-bit"), QStringLiteral("&Same size"),
                                          QStringLiteral("To width x height of:"), QStringLiteral("&DPI:"),
                                          QStringLiteral("Color transparency"), QStringLiteral("Apply &LUT"),
                                          QStringLiteral("S&harpen"), QStringLiteral("&Kernel"), QStringLiteral("Stren&gth"),
                                          QStringLiteral("OK"), QStringLiteral("Cancel")});
    EXPECT_EQ(setup.KindTabs()->currentIndex(), 0) << "opened on the subjects";
    testsupport::SaveScreenshot(setup, QStringLiteral("imagesexportsetupdlg"));
}

// Runs the fixture's tests for the job file and for the SQL job. The store's name becomes part of
// the test's name, so it may hold only letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(Stores, ImagesExport, ::testing::Values(kJobFile, kSqlJob),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
