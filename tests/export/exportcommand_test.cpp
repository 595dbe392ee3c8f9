// "Export ..." as a new user meets it, through the document's command on a job file and an
// SQL job: the export types a lab's definition file gives, read once per run from the shared
// "Exports" folder, and a small job exported by the lab's type and by "Export images" with
// one crop.

#include "document/core/document.h"
#include "export/exportcommand.h"
#include "export/exportrun.h"
#include "export/exportto.h"
#include "export/exportwizard.h"
#include "export/exportwriter.h"
#include "export/imageexportsettings.h"
#include "export/imagesexportdlg.h"
#include "labjob.h"
#include "platform/profile.h"
#include "platform/shareddata.h"
#include "support/answeringprompt.h"
#include "support/screenshot.h"

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QFileInfo>
#include <QImageReader>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTest>
#include <QTimer>

using namespace exporttest;

namespace {

// Drives the "Export ..." command and the calls beneath it against real files in temporary
// folders. The plain tests check how definition files are read into a list that is kept until
// ForgetExportCategoriesForTests drops it. The parameterised tests repeat each scenario on both
// kinds of job store, answer the modal wizard from a queued timer, and then compare the message,
// the file list and the pixels written. The type list, the command handler, the profile and the
// image export settings are shared beyond a single test, so the guards and the fixture reset what
// they touch. The shared folder must be set before anything asks for the types, because the first
// request fixes the answer.
constexpr int kExportCommand = 32829;

// Points the shared data folder at a folder of the test's own.
void UseSharedFolder(const QString& folder)
{
    // This goes through the profile, so the plain tests create their ProfileFileOverride first;
    // the entry then lands in the test's own file.
    WriteProfileString(QString::fromLatin1(kSharedDataFolderSection), QString::fromLatin1(kSharedDataFolderEntry),
                       folder);
}

// The definition file a lab sends its customers.
const char kLabFile[] = "southlab.xml";

// Puts the lab's file into the Exports folder of the shared folder, as the lab's user does.
void PlaceLabFile(const QString& shared)
{
    // A failed ASSERT only leaves this helper, so callers wrap the call in ASSERT_NO_FATAL_FAILURE
    // to stop as well. QFile::copy refuses an existing target, so a second call on the same folder
    // fails.
    const QString folder = QDir(shared).filePath(QStringLiteral("Exports"));
    ASSERT_TRUE(QDir().mkpath(folder));
    ASSERT_TRUE(QFile::copy(DataDir() + QLatin1Char('/') + QLatin1String(kLabFile),
                            QDir(folder).filePath(QLatin1String(kLabFile))));
}

// Each test starts as a fresh run of the program and leaves none of its types behind.
class FreshRun {
public:
    // Forgetting at both ends covers a list left by an earlier test and the one this test reads.
    FreshRun() { ForgetExportCategoriesForTests(); }
    ~FreshRun() { ForgetExportCategoriesForTests(); }
    // A copy would drop the type list when it was destroyed, in the middle of the test that still
    // relies on it.
    FreshRun(const FreshRun&) = delete;
    FreshRun& operator=(const FreshRun&) = delete;
};

TEST(ExportTypesOfARun, AreReadOnceSoAFileAddedLaterIsNotOfferedInTheSameRun)
{
    // Declared first and so destroyed last: the profile override and the run guard are gone before
    // the folder is deleted.
    QTemporaryDir dir;
    ProfileFileOverride profile(dir.filePath(QStringLiteral("profile.ini")));
    const FreshRun run;
    const QString shared = dir.filePath(QStringLiteral("shared"));
    UseSharedFolder(shared);
    ASSERT_NO_FATAL_FAILURE(PlaceLabFile(shared));
    const QString folder = dir.filePath(QStringLiteral("shared/Exports"));
    EXPECT_EQ(ExportDefinitionsFolder(), folder);

    // Held by reference so that its address can be compared with a later call's.
    const std::vector<CExportCategory>& categories = GetExportCategories();
    // An ASSERT, because the table below indexes both categories.
    ASSERT_EQ(categories.size(), 2u);
    // Each row gives the position in the list, then the name and kind expected there, so the order
    // of the types is checked too.
    const struct {
        size_t category, type;
        const char* name;
        CExportType::Kind kind;
    } lab[] = {
        {0, 0, "Portraits (South Lab) - 1000 x 1250 JPEG", CExportType::Standard},
        {0, 1, "Pre-orders (South Lab) - 1000 x 1250 JPEG", CExportType::Qvt},
        {1, 0, "Yearbook CD (South Lab)", CExportType::Yearbook},
        {1, 1, "SIMPLEPHOTO CD (South Lab)", CExportType::SimplePhoto},
    };
    EXPECT_EQ(categories[0].name, QStringLiteral("Lab"));
    EXPECT_EQ(categories[1].name, QStringLiteral("Yearbook"));
    for (const auto& t : lab) {
        // Ends the test before the next line could index past the end of a shorter list.
        ASSERT_LT(t.type, categories[t.category].types.size()) << t.name;
        EXPECT_EQ(categories[t.category].types[t.type]->GetName(), QString::fromUtf8(t.name));
        EXPECT_EQ(categories[t.category].types[t.type]->GetKind(), t.kind) << t.name;
    }
    EXPECT_EQ(categories[0].types[0]->Size(), QSize(1000, 1250));
    EXPECT_TRUE(categories[1].types[0]->HasLargerSize());

    // Another lab's file arrives, the lab's own goes and the shared folder moves: this run
    // keeps what it read, and the folder it names is the one it read.
    ASSERT_TRUE(QFile::copy(DataDir() + QStringLiteral("/Exports/northlab.xml"), folder + QStringLiteral("/northlab.xml")));
    ASSERT_TRUE(QFile::remove(folder + QLatin1Char('/') + QLatin1String(kLabFile)));
    UseSharedFolder(dir.filePath(QStringLiteral("elsewhere")));
    // The same address shows that the second call handed out the stored list and did not build
    // another from the changed folder.
    const std::vector<CExportCategory>& again = GetExportCategories();
    EXPECT_EQ(&again, &categories);
    ASSERT_EQ(again.size(), 2u);
    EXPECT_EQ(again[0].name, QStringLiteral("Lab"));
    EXPECT_EQ(again[0].types.size(), 2u);
    EXPECT_EQ(ExportDefinitionsFolder(), folder);

    // The next run offers the folder as it is then.
    ForgetExportCategoriesForTests();
    // The folder now holds only northlab.xml, so one category, "Labs", replaces the earlier two.
    UseSharedFolder(shared);
    ASSERT_EQ(GetExportCategories().size(), 1u);
    EXPECT_EQ(GetExportCategories()[0].name, QStringLiteral("Labs"));
}

TEST(ExportTypesOfARun, AFileAskingForPicturesNoLabPrintsIsRefusedWithItsNameAndSize)
{
    QTemporaryDir dir;
    ProfileFileOverride profile(dir.filePath(QStringLiteral("profile.ini")));
    const FreshRun run;
    UseSharedFolder(dir.path());
    ASSERT_NO_FATAL_FAILURE(PlaceLabFile(dir.path()));
    // The Exports folder already exists here because PlaceLabFile made it, which lets the file be
    // created beside the lab's own.
    const QString huge = dir.filePath(QStringLiteral("Exports/poster.xml"));
    QFile file(huge);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    // Apart from its size of 20000 x 20000 the definition has a category, product, folder and text
    // file, so the message can be tied to the size.
    file.write("<OrvallineExport><Export category='Posters' product='Wall' folder='W'>"
               "<Images size='20000 x 20000'/><TextFile filename='d.txt'><Add field='id'/></TextFile>"
               "</Export></OrvallineExport>");
    // Closing flushes the text to disk before the types are read.
    file.close();

    // Has to exist before the first read, since the refusal is reported during that call.
    testsupport::AnsweringPrompt prompt;
    const std::vector<CExportCategory>& categories = GetExportCategories();
    // Checked before front() is used, which needs at least one text.
    ASSERT_EQ(prompt.texts.size(), 1);
    const QString said = prompt.texts.front();
    EXPECT_TRUE(said.contains(QDir::toNativeSeparators(huge))) << said.toStdString();
    EXPECT_TRUE(said.contains(QStringLiteral("20000 x 20000 pixels"))) << said.toStdString();
    ASSERT_EQ(categories.size(), 2u) << "the lab's own file is offered";
    for (const CExportCategory& category : categories)
        EXPECT_NE(category.name, QStringLiteral("Posters"));
    // The second call is served from the stored list, so the refused file is not read again and
    // the count stays at 1.
    GetExportCategories();
    EXPECT_EQ(prompt.texts.size(), 1) << "said once a run";
}

TEST(ExportTypesOfARun, AMissingFolderGivesNoTypesAndIsLeftAlone)
{
    QTemporaryDir dir;
    ProfileFileOverride profile(dir.filePath(QStringLiteral("profile.ini")));
    const FreshRun run;
    UseSharedFolder(dir.path());
    // Reading must cope with the absent folder, and the next check shows that it does not create
    // one.
    EXPECT_TRUE(GetExportCategories().empty());
    EXPECT_FALSE(QFileInfo::exists(dir.filePath(QStringLiteral("Exports"))));
}

// The quadrants a crop of the test picture shows: top left, top right, bottom left, bottom
// right.
const QRgb kQuadrants[4] = {qRgb(220, 30, 30), qRgb(30, 200, 30), qRgb(30, 30, 220), qRgb(230, 220, 20)};
// Differs from each quadrant colour by more than 90 in some channel, so a stray grey pixel cannot
// pass for a quadrant.
const QRgb kOutside = qRgb(128, 128, 128);

// 800 x 600, grey but for the region x 400 to 800, y 150 to 450, which is four quadrants
// meeting at (600, 300): what the crop below shows.
QImage CropPicture()
{
    QImage pixels(800, 600, QImage::Format_RGB32);
    pixels.fill(kOutside);
    // The row adds 0 or 2 and the column 0 or 1 to the index: (599, 299) gives 0, top left, and
    // (600, 300) gives 3, bottom right.
    for (int y = 150; y < 450; ++y)
        for (int x = 400; x < 800; ++x)
            pixels.setPixel(x, y, kQuadrants[(y >= 300 ? 2 : 0) + (x >= 600 ? 1 : 0)]);
    return pixels;
}

// Moved a quarter to the right, shown at half the size: the right half's middle.
CCropScale TheCrop()
{
    // On the 800 x 600 picture the centre moves from x 400 by 0.25 * 800 to 600, and half the size
    // is 400 x 300, which gives x 400 to 800 and y 150 to 450.
    return CCropScale(0.25, 0, 0.5);
}

// The margin of 40 a channel absorbs JPEG loss and scaling. Red (220, 30, 30) against the outside
// grey of 128 is off by 92 in the first channel and fails.
bool Near(QRgb a, QRgb b)
{
    return std::abs(qRed(a) - qRed(b)) <= 40 && std::abs(qGreen(a) - qGreen(b)) <= 40 &&
           std::abs(qBlue(a) - qBlue(b)) <= 40;
}

// The centred part of the crop fills the file: each quadrant's colour around the middle of
// its quarter and in its corner, no grey from outside the crop.
void ExpectTheCrop(const QString& path, const QSize& size)
{
    // The reader is kept in a variable so that a failed read can report its error text.
    QImageReader reader(path);
    const QImage image = reader.read();
    ASSERT_FALSE(image.isNull()) << path.toStdString() << ": " << reader.errorString().toStdString();
    ASSERT_EQ(image.size(), size) << path.toStdString();
    const int w = size.width(), h = size.height();
    // Rows follow the order of kQuadrants. At 1000 x 1250 the first row probes (250, 312) and (3,
    // 3). The shape 4:5 takes the middle 240 x 300 of the 400 x 300 crop, so the four colours
    // still meet in the centre and the corners stay inside the crop.
    const QPoint probes[4][2] = {
        {{w / 4, h / 4}, {3, 3}},
        {{3 * w / 4, h / 4}, {w - 4, 3}},
        {{w / 4, 3 * h / 4}, {3, h - 4}},
        {{3 * w / 4, 3 * h / 4}, {w - 4, h - 4}},
    };
    for (int q = 0; q < 4; ++q)
        for (const QPoint& p : probes[q])
            EXPECT_TRUE(Near(image.pixel(p), kQuadrants[q]))
                << path.toStdString() << " at " << p.x() << "," << p.y() << ": " << std::hex << image.pixel(p);
}

// Runs each scenario once per store kind with a job, a shared folder and a type list of its own.
class ExportCommand : public ::testing::TestWithParam<StoreKind> {
protected:
    void SetUp() override
    {
        // GTEST_SKIP returns from SetUp and the test body is not run, but TearDown still is.
        if (GetParam().kind == CTheDocument::StoreSql && !sqltest::FindPrivateServer())
            GTEST_SKIP() << sqltest::NoServerMessage();
        m_job = std::make_unique<LabJob>(GetParam());
        UseSharedFolder(m_shared.path());
        // Registers the handler that OnCommand reaches in RunCommand; TearDown replaces it with an
        // empty one.
        InstallExportCommands({});
        // These settings outlive a test, so they are reset before and after; the "Export images"
        // part changes size and file type.
        GetImageExportSettings().Reset();
    }
    // Also runs after a skipped SetUp, when m_job is still null; resetting a null pointer does
    // nothing.
    void TearDown() override
    {
        CTheDocument::SetCommandHandler(kExportCommand, {});
        GetImageExportSettings().Reset();
        m_job.reset();
    }

    LabJob& Job() { return *m_job; }

    // Runs "Export ..." with the wizard answered by the function once it shows.
    // What the command said after the run.
    QStringList RunCommand(std::function<void(CExportWizard&)> answer)
    {
        // Installed before the command starts, so that it collects what the command says at any
        // point of the run.
        testsupport::AnsweringPrompt prompt;
        bool answered = false;
        // Queued before the blocking call below: the timer fires inside the wizard's modal loop.
        // Capturing by reference works because this function does not return until that loop has
        // ended.
        QTimer::singleShot(0, [&] {
            auto* wizard = qobject_cast<CExportWizard*>(QApplication::activeModalWidget());
            // Leaves answered false, which the check after the command reports.
            if (!wizard)
                return;
            answered = true;
            answer(*wizard);
        });
        // Returns once the wizard is closed, so the answer has to end it with reject or Finish.
        EXPECT_TRUE(Job().Document().OnCommand(kExportCommand, nullptr));
        EXPECT_TRUE(answered) << "the wizard was not shown";
        return prompt.texts;
    }

    std::unique_ptr<LabJob> m_job;
    QTemporaryDir m_shared;
    // As a member it forgets the types before SetUp runs and again after TearDown.
    const FreshRun m_run;
};

// Compares the whole text and gives the first match, or -1 when there is none.
int RowOf(const QListWidget& list, const QString& text)
{
    for (int row = 0; row < list.count(); ++row)
        if (list.item(row)->text() == text)
            return row;
    return -1;
}

TEST_P(ExportCommand, WithoutTypesTheWizardSaysWhereTheyComeFromAndALabFileAddedLaterWaitsForARestart)
{
    const QString folder = m_shared.filePath(QStringLiteral("Exports"));
    ASSERT_TRUE(QDir().mkpath(folder));
    // Shared by the first two runs, which must look the same although the lab's file arrives
    // between them.
    const auto expectNoTypes = [&](CExportWizard& wizard) {
        auto* what = qobject_cast<CExportWhatPpg*>(wizard.currentPage());
        ASSERT_TRUE(what);
        EXPECT_EQ(what->CategoryBox()->count(), 0);
        EXPECT_EQ(what->TypeList()->count(), 0);
        const QString hint = what->SourceLabel()->text();
        EXPECT_TRUE(hint.startsWith(QStringLiteral("No export types were found in the folder %1.").arg(folder)))
            << hint.toStdString();
        EXPECT_TRUE(hint.contains(QStringLiteral("labs and yearbook publishers supply"))) << hint.toStdString();
        EXPECT_TRUE(hint.contains(QStringLiteral("restart the program"))) << hint.toStdString();
        EXPECT_FALSE(wizard.button(QWizard::NextButton)->isEnabled());
    };
    RunCommand([&](CExportWizard& wizard) {
        expectNoTypes(wizard);
        // Limited to one store kind, so that the two parameter runs do not both write the picture.
        if (!testsupport::ScreenshotFolder().isEmpty() && GetParam().kind == CTheDocument::StoreJobFile)
            testsupport::SaveScreenshot(wizard, QStringLiteral("exportwizard-notypes"));
        wizard.reject();
    });

    // The lab's file arrives while the program runs: offered from the next run on.
    ASSERT_NO_FATAL_FAILURE(PlaceLabFile(m_shared.path()));
    RunCommand([&](CExportWizard& wizard) {
        expectNoTypes(wizard);
        wizard.reject();
    });
    // Stands in for a restart: the stored list is dropped and the next wizard reads the folder
    // again.
    ForgetExportCategoriesForTests();
    RunCommand([&](CExportWizard& wizard) {
        auto* what = qobject_cast<CExportWhatPpg*>(wizard.currentPage());
        ASSERT_TRUE(what);
        EXPECT_EQ(what->CategoryBox()->count(), 2);
        EXPECT_EQ(what->SourceLabel()->text(),
                  QStringLiteral("Export types come from the definition files in the folder %1.").arg(folder));
        wizard.reject();
    });
    // All three wizards were rejected, so no export may have left a file.
    EXPECT_TRUE(Job().Written().isEmpty());
}

TEST_P(ExportCommand, ANewUserExportsASmallJobByTheLabsTypeAndAsImagesWithItsCrop)
{
    ASSERT_NO_FATAL_FAILURE(PlaceLabFile(m_shared.path()));
    const CObjectID ann = Job().AddSubject(QStringLiteral("Ann"), QStringLiteral("Lee"), QStringLiteral("1001"));
    const CObjectID image = Job().AddImage(ann, CropPicture());
    // Only Ann's picture gets a crop; Bob's is there to make up the counts and the second line of
    // data.txt.
    Job().Document().SetImageCropScale(image, TheCrop(), CObjectID());
    Job().AddImage(Job().AddSubject(QStringLiteral("Bob"), QStringLiteral("Ray"), QStringLiteral("1002")));

    const QString out = Job().Out();
    const QStringList said = RunCommand([&](CExportWizard& wizard) {
        auto* what = qobject_cast<CExportWhatPpg*>(wizard.currentPage());
        ASSERT_TRUE(what);
        // The category comes first, because the type list shows the types of the chosen category.
        what->CategoryBox()->setCurrentIndex(what->CategoryBox()->findText(QStringLiteral("Lab")));
        what->TypeList()->setCurrentRow(
            RowOf(*what->TypeList(), QStringLiteral("Portraits (South Lab) - 1000 x 1250 JPEG")));
        // Walks by Next, however many pages this type visits, and picks the ID field on the name
        // page on the way.
        while (wizard.currentId() != CExportWizard::PagePaths) {
            if (auto* names = qobject_cast<CExportNameIDPpg*>(wizard.currentPage()))
                names->IdList()->setCurrentRow(RowOf(*names->IdList(), QStringLiteral("ID")));
            const int before = wizard.currentId();
            wizard.button(QWizard::NextButton)->click();
            // Ends the loop when a page refuses to go on; otherwise it would click Next for ever.
            ASSERT_NE(wizard.currentId(), before) << "the wizard stays on page " << before;
        }
        auto* paths = qobject_cast<CExportPathsPpg*>(wizard.currentPage());
        paths->PathEdit()->setText(out);
        paths->FolderEdit()->setText(QStringLiteral("Run"));
        wizard.button(QWizard::FinishButton)->click();
    });
    EXPECT_EQ(said, QStringList{QStringLiteral("The export finished: 2 of 2 chosen subjects exported, 2 pictures written.\n") +
                                QDir::toNativeSeparators(out + QStringLiteral("/Run"))});
    EXPECT_EQ(Job().Written(),
              (QStringList{"Run/Lab/Images/0001.jpg", "Run/Lab/Images/0002.jpg", "Run/Lab/data.txt"}));
    // One tab-separated line per subject, ending in CR LF; the second column repeats the picture's
    // file name from the Images folder.
    EXPECT_EQ(ReadAll(out + QStringLiteral("/Run/Lab/data.txt")),
              QByteArray("1\t0001.jpg\t1001\tLee\tAnn\tClass 1\r\n2\t0002.jpg\t1002\tRay\tBob\tClass 1\r\n"));
    ExpectTheCrop(out + QStringLiteral("/Run/Lab/Images/0001.jpg"), QSize(1000, 1250));

    // "Export images" at a size whose shape the crop's centred part already has.
    CImageExportSettings& settings = GetImageExportSettings();
    // With SameSize off the pictures are scaled to SizeX by SizeY. The 3:4 shape takes the middle
    // 225 x 300 of the crop.
    settings.SameSize = false;
    settings.SizeX = 450;
    settings.SizeY = 600;
    settings.Type = ExportTypePng;
    settings.FilenameExt = QStringLiteral("png");
    const QString pictures = out + QStringLiteral("/Pictures");
    const FreedMemoryScribbled scribbled;
    CImagesExportDlg dialog(Job().Document(), ImagesExportViewState());
    dialog.PathEdit()->setText(pictures);
    QTest::mouseClick(dialog.StartButton(), Qt::LeftButton);
    // Here the files are named after the subject's last and first name, unlike the numbered files
    // of the lab's type.
    EXPECT_EQ(QDir(pictures).entryList(QDir::Files), (QStringList{"Lee, Ann.png", "Ray, Bob.png"}));
    ExpectTheCrop(pictures + QStringLiteral("/Lee, Ann.png"), QSize(450, 600));
}

// Goes below the wizard and calls the writers directly, so every type in the file is exercised
// with the same one-subject job.
TEST_P(ExportCommand, EveryTypeOfTheLabsFileWritesItsPicturesAtItsSize)
{
    ASSERT_NO_FATAL_FAILURE(PlaceLabFile(m_shared.path()));
    Job().AddImage(Job().AddSubject(QStringLiteral("Ann"), QStringLiteral("Lee"), QStringLiteral("1001"),
                                    QStringLiteral("5")));
    const std::vector<CExportCategory>& categories = GetExportCategories();
    size_t types = 0;
    for (size_t c = 0; c < categories.size(); ++c) {
        for (size_t t = 0; t < categories[c].types.size(); ++t) {
            const CExportType& type = *categories[c].types[t];
            ++types;
            SCOPED_TRACE(type.GetName().toStdString());
            CExport exportObject(&Job().Document());
            // Sets by hand the name and ID fields that the wizard's name page would otherwise
            // store.
            exportObject.SetNameFields(Job().Field(QStringLiteral("Last")), Job().Field(QStringLiteral("First")));
            exportObject.idField = Job().Field(QStringLiteral("ID"));
            // Gives each type its own folder, such as "1-0" for the first type of the second
            // category, so the filter below finds only that type's pictures.
            exportObject.subfolder = QStringLiteral("%1-%2").arg(c).arg(t);
            std::unique_ptr<CExportTo> writer = CreateExportWriter(type, exportObject);
            bool stop = false;
            EXPECT_TRUE(RunExportWriter(Job().Document(), *writer, ExportRunView(), stop));
            const QStringList pictures = Job().Written().filter(exportObject.subfolder + QLatin1Char('/'))
                                             .filter(QStringLiteral(".jpg"), Qt::CaseInsensitive);
            // Guards pictures[0] on the next line as well as checking the count.
            ASSERT_EQ(pictures.size(), 1) << pictures.join(QLatin1Char(' ')).toStdString();
            // The reader gets the size without the test having to decode the whole picture.
            EXPECT_EQ(QImageReader(Job().Out() + QLatin1Char('/') + pictures[0]).size(), type.Size());
        }
    }
    // Keeps the test from passing with an empty or shortened list, when the loops would check too
    // little.
    EXPECT_EQ(types, 4u) << "the lab's file gives four types";
}

// The store's name becomes the suffix of each test's name, so a failure shows which store it came
// from.
INSTANTIATE_TEST_SUITE_P(Stores, ExportCommand, ::testing::Values(kJobFile, kSqlJob),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
