// "Export ..." as a new user meets it, through the document's command on a job file and an
// SQL job: the export types that come with the program, the folder they are read from, and
// a small job exported by the lab type and by "Export images" with one crop.

#include "document/core/document.h"
#include "export/exportcommand.h"
#include "export/exportrun.h"
#include "export/exportto.h"
#include "export/exportwizard.h"
#include "export/imageexportsettings.h"
#include "export/imagesexportdlg.h"
#include "labjob.h"
#include "platform/profile.h"
#include "platform/shareddata.h"
#include "support/screenshot.h"

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QImageReader>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTest>
#include <QTimer>

using namespace exporttest;

namespace {

constexpr int kExportCommand = 32829;

// Points the shared data folder at a folder of the test's own.
void UseSharedFolder(const QString& folder)
{
    WriteProfileString(QString::fromLatin1(kSharedDataFolderSection), QString::fromLatin1(kSharedDataFolderEntry),
                       folder);
}

TEST(ShippedExportTypes, AFolderNotThereYetIsGivenThemAndEachCallReadsTheFolderAfresh)
{
    QTemporaryDir dir;
    ProfileFileOverride profile(dir.filePath(QStringLiteral("profile.ini")));
    UseSharedFolder(dir.filePath(QStringLiteral("shared")));
    const QString folder = dir.filePath(QStringLiteral("shared/Exports"));
    EXPECT_EQ(ExportDefinitionsFolder(), folder);

    std::vector<CExportCategory> categories = GetExportCategories();
    ASSERT_EQ(categories.size(), 2u);
    const struct {
        size_t category, type;
        const char* name;
        CExportType::Kind kind;
    } shipped[] = {
        {0, 0, "Portraits (Orvalline) - 1000 x 1250 JPEG", CExportType::Standard},
        {0, 1, "Pre-orders (Orvalline) - 1000 x 1250 JPEG", CExportType::Qvt},
        {1, 0, "Yearbook CD (Orvalline)", CExportType::Yearbook},
        {1, 1, "SIMPLEPHOTO CD (Orvalline)", CExportType::SimplePhoto},
    };
    EXPECT_EQ(categories[0].name, QStringLiteral("Lab"));
    EXPECT_EQ(categories[1].name, QStringLiteral("Yearbook"));
    for (const auto& s : shipped) {
        ASSERT_LT(s.type, categories[s.category].types.size()) << s.name;
        EXPECT_EQ(categories[s.category].types[s.type]->GetName(), QString::fromUtf8(s.name));
        EXPECT_EQ(categories[s.category].types[s.type]->GetKind(), s.kind) << s.name;
    }
    EXPECT_EQ(categories[0].types[0]->Size(), QSize(1000, 1250));
    EXPECT_TRUE(categories[1].types[0]->HasLargerSize());
    // The copy is the user's to change.
    QFile copy(folder + QStringLiteral("/Orvalline.xml"));
    EXPECT_TRUE(copy.open(QIODevice::ReadWrite));
    copy.close();

    // A lab's file added while the program runs is offered at once.
    ASSERT_TRUE(QFile::copy(DataDir() + QStringLiteral("/Exports/northlab.xml"), folder + QStringLiteral("/northlab.xml")));
    categories = GetExportCategories();
    ASSERT_EQ(categories.size(), 3u);
    EXPECT_EQ(categories[1].name, QStringLiteral("Labs"));

    // A folder the user emptied stays empty.
    ASSERT_TRUE(QFile::remove(folder + QStringLiteral("/Orvalline.xml")));
    ASSERT_TRUE(QFile::remove(folder + QStringLiteral("/northlab.xml")));
    EXPECT_TRUE(GetExportCategories().empty());
    EXPECT_TRUE(QDir(folder).entryList(QDir::Files).isEmpty());
}

// The quadrants a crop of the test picture shows: top left, top right, bottom left, bottom
// right.
const QRgb kQuadrants[4] = {qRgb(220, 30, 30), qRgb(30, 200, 30), qRgb(30, 30, 220), qRgb(230, 220, 20)};
const QRgb kOutside = qRgb(128, 128, 128);

// 800 x 600, grey but for the region x 400 to 800, y 150 to 450, which is four quadrants
// meeting at (600, 300): what the crop below shows.
QImage CropPicture()
{
    QImage pixels(800, 600, QImage::Format_RGB32);
    pixels.fill(kOutside);
    for (int y = 150; y < 450; ++y)
        for (int x = 400; x < 800; ++x)
            pixels.setPixel(x, y, kQuadrants[(y >= 300 ? 2 : 0) + (x >= 600 ? 1 : 0)]);
    return pixels;
}

// Moved a quarter to the right, shown at half the size: the right half's middle.
CCropScale TheCrop()
{
    return CCropScale(0.25, 0, 0.5);
}

bool Near(QRgb a, QRgb b)
{
    return std::abs(qRed(a) - qRed(b)) <= 40 && std::abs(qGreen(a) - qGreen(b)) <= 40 &&
           std::abs(qBlue(a) - qBlue(b)) <= 40;
}

// The centred part of the crop fills the file: each quadrant's colour around the middle of
// its quarter and in its corner, no grey from outside the crop.
void ExpectTheCrop(const QString& path, const QSize& size)
{
    QImageReader reader(path);
    const QImage image = reader.read();
    ASSERT_FALSE(image.isNull()) << path.toStdString() << ": " << reader.errorString().toStdString();
    ASSERT_EQ(image.size(), size) << path.toStdString();
    const int w = size.width(), h = size.height();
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

class ExportCommand : public ::testing::TestWithParam<StoreKind> {
protected:
    void SetUp() override
    {
        if (GetParam().kind == CTheDocument::StoreSql && !sqltest::FindPrivateServer())
            GTEST_SKIP() << sqltest::NoServerMessage();
        m_job = std::make_unique<LabJob>(GetParam());
        UseSharedFolder(m_shared.path());
        InstallExportCommands({});
        GetImageExportSettings().Reset();
    }
    void TearDown() override
    {
        CTheDocument::SetCommandHandler(kExportCommand, {});
        GetImageExportSettings().Reset();
        m_job.reset();
    }

    LabJob& Job() { return *m_job; }

    // Runs "Export ..." with the wizard answered by the function once it shows.
    void RunCommand(std::function<void(CExportWizard&)> answer)
    {
        bool answered = false;
        QTimer::singleShot(0, [&] {
            auto* wizard = qobject_cast<CExportWizard*>(QApplication::activeModalWidget());
            if (!wizard)
                return;
            answered = true;
            answer(*wizard);
        });
        EXPECT_TRUE(Job().Document().OnCommand(kExportCommand, nullptr));
        EXPECT_TRUE(answered) << "the wizard was not shown";
    }

    std::unique_ptr<LabJob> m_job;
    QTemporaryDir m_shared;
};

int RowOf(const QListWidget& list, const QString& text)
{
    for (int row = 0; row < list.count(); ++row)
        if (list.item(row)->text() == text)
            return row;
    return -1;
}

TEST_P(ExportCommand, WithoutTypesTheWizardSaysWhereTheyComeFromAndReadsTheFolderEachTimeItOpens)
{
    const QString folder = m_shared.filePath(QStringLiteral("Exports"));
    ASSERT_TRUE(QDir().mkpath(folder));
    RunCommand([&](CExportWizard& wizard) {
        auto* what = qobject_cast<CExportWhatPpg*>(wizard.currentPage());
        ASSERT_TRUE(what);
        EXPECT_EQ(what->CategoryBox()->count(), 0);
        EXPECT_TRUE(what->SourceLabel()->text().startsWith(QStringLiteral("No export types were found.")));
        EXPECT_TRUE(what->SourceLabel()->text().contains(folder)) << what->SourceLabel()->text().toStdString();
        EXPECT_FALSE(wizard.button(QWizard::NextButton)->isEnabled());
        if (!testsupport::ScreenshotFolder().isEmpty() && GetParam().kind == CTheDocument::StoreJobFile)
            testsupport::SaveScreenshot(wizard, QStringLiteral("exportwizard-notypes"));
        wizard.reject();
    });

    ASSERT_TRUE(QFile::copy(DataDir() + QStringLiteral("/Exports/northlab.xml"), folder + QStringLiteral("/northlab.xml")));
    RunCommand([&](CExportWizard& wizard) {
        auto* what = qobject_cast<CExportWhatPpg*>(wizard.currentPage());
        ASSERT_TRUE(what);
        EXPECT_EQ(what->CategoryBox()->count(), 1);
        EXPECT_EQ(what->SourceLabel()->text(),
                  QStringLiteral("Export types come from the definition files in the folder %1.").arg(folder));
        wizard.reject();
    });
    EXPECT_TRUE(Job().Written().isEmpty());
}

TEST_P(ExportCommand, ANewUserExportsASmallJobByTheShippedLabTypeAndAsImagesWithItsCrop)
{
    const CObjectID ann = Job().AddSubject(QStringLiteral("Ann"), QStringLiteral("Lee"), QStringLiteral("1001"));
    const CObjectID image = Job().AddImage(ann, CropPicture());
    Job().Document().SetImageCropScale(image, TheCrop(), CObjectID());
    Job().AddImage(Job().AddSubject(QStringLiteral("Bob"), QStringLiteral("Ray"), QStringLiteral("1002")));

    const QString out = Job().Out();
    RunCommand([&](CExportWizard& wizard) {
        auto* what = qobject_cast<CExportWhatPpg*>(wizard.currentPage());
        ASSERT_TRUE(what);
        what->CategoryBox()->setCurrentIndex(what->CategoryBox()->findText(QStringLiteral("Lab")));
        what->TypeList()->setCurrentRow(
            RowOf(*what->TypeList(), QStringLiteral("Portraits (Orvalline) - 1000 x 1250 JPEG")));
        while (wizard.currentId() != CExportWizard::PagePaths) {
            if (auto* names = qobject_cast<CExportNameIDPpg*>(wizard.currentPage()))
                names->IdList()->setCurrentRow(RowOf(*names->IdList(), QStringLiteral("ID")));
            const int before = wizard.currentId();
            wizard.button(QWizard::NextButton)->click();
            ASSERT_NE(wizard.currentId(), before) << "the wizard stays on page " << before;
        }
        auto* paths = qobject_cast<CExportPathsPpg*>(wizard.currentPage());
        paths->PathEdit()->setText(out);
        paths->FolderEdit()->setText(QStringLiteral("Run"));
        wizard.button(QWizard::FinishButton)->click();
    });
    EXPECT_EQ(Job().Written(),
              (QStringList{"Run/Lab/Images/0001.jpg", "Run/Lab/Images/0002.jpg", "Run/Lab/data.txt"}));
    EXPECT_EQ(ReadAll(out + QStringLiteral("/Run/Lab/data.txt")),
              QByteArray("1\t0001.jpg\t1001\tLee\tAnn\tClass 1\r\n2\t0002.jpg\t1002\tRay\tBob\tClass 1\r\n"));
    ExpectTheCrop(out + QStringLiteral("/Run/Lab/Images/0001.jpg"), QSize(1000, 1250));

    // "Export images" at a size whose shape the crop's centred part already has.
    CImageExportSettings& settings = GetImageExportSettings();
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
    EXPECT_EQ(QDir(pictures).entryList(QDir::Files), (QStringList{"Lee, Ann.png", "Ray, Bob.png"}));
    ExpectTheCrop(pictures + QStringLiteral("/Lee, Ann.png"), QSize(450, 600));
}

TEST_P(ExportCommand, EveryShippedTypeWritesItsPicturesAtItsSize)
{
    Job().AddImage(Job().AddSubject(QStringLiteral("Ann"), QStringLiteral("Lee"), QStringLiteral("1001"),
                                    QStringLiteral("5")));
    const std::vector<CExportCategory> categories = GetExportCategories();
    for (size_t c = 0; c < categories.size(); ++c) {
        for (size_t t = 0; t < categories[c].types.size(); ++t) {
            const CExportType& type = *categories[c].types[t];
            SCOPED_TRACE(type.GetName().toStdString());
            CExport exportObject(&Job().Document());
            exportObject.SetNameFields(Job().Field(QStringLiteral("Last")), Job().Field(QStringLiteral("First")));
            exportObject.idField = Job().Field(QStringLiteral("ID"));
            exportObject.subfolder = QStringLiteral("%1-%2").arg(c).arg(t);
            std::unique_ptr<CExportTo> writer = type.CreateWriter(exportObject);
            bool stop = false;
            EXPECT_TRUE(RunExportWriter(Job().Document(), *writer, ExportRunView(), stop));
            const QStringList pictures = Job().Written().filter(exportObject.subfolder + QLatin1Char('/'))
                                             .filter(QStringLiteral(".jpg"), Qt::CaseInsensitive);
            ASSERT_EQ(pictures.size(), 1) << pictures.join(QLatin1Char(' ')).toStdString();
            EXPECT_EQ(QImageReader(Job().Out() + QLatin1Char('/') + pictures[0]).size(), type.Size());
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Stores, ExportCommand, ::testing::Values(kJobFile, kSqlJob),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
