// The lab export's engine: its settings, the definitions of the shared "Exports" folder,
// and the standard and QVT writers run over a job file and an SQL job, compared with golden
// data files.

#include "document/details/details.h"
#include "document/details/detailsfields.h"
#include "document/store/ordercode.h"
#include "export/exportrun.h"
#include "export/exportsettings.h"
#include "export/exportto.h"
#include "export/exporttypes.h"
#include "export/exportwriter.h"
#include "export/standardexport.h"
#include "imaging/imagetools.h"
#include "imaging/keying.h"
#include "platform/profile.h"
#include "platform/shareddata.h"
#include "support/answeringprompt.h"
#include "support/colourpatch.h"
#include "support/greenscreen.h"
#include "support/jobofstore.h"
#include "support/testsupport.h"
#include "labjob.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QImageReader>
#include <QTemporaryDir>

#include <memory>

using namespace storetest;
using namespace exporttest;

namespace {

// Compares channel by channel and ignores alpha. JPEG is lossy, so an exact match would fail on
// sound files; a difference of 8 passes and 9 fails, so 30 against 38 is near and 30 against 39 is
// not.
bool NearColour(QRgb a, QRgb b)
{
    return std::abs(qRed(a) - qRed(b)) <= 8 && std::abs(qGreen(a) - qGreen(b)) <= 8 && std::abs(qBlue(a) - qBlue(b)) <= 8;
}

// Gives each settings test a profile file of its own in a temporary folder, so no test reads
// values stored by another test or by the user.
class ExportSettingsTest : public ::testing::Test {
protected:
    QTemporaryDir m_dir;
    // Must stay declared after m_dir: members are built in order of declaration and this one takes
    // its path from the folder. Destruction runs the other way, so the override ends before the
    // folder is removed.
    ProfileFileOverride m_profile{m_dir.filePath(QStringLiteral("profile.ini"))};
};

TEST_F(ExportSettingsTest, TheOlderPosesValueGivesWhatImagesAndIsRemovedOnSave)
{
    const struct {
        int poses; // -1: not stored
        // A stored 1 becomes WhatImages 1, a stored 0 becomes 0, and with no stored value the
        // result is 0 as well.
        int expected;
    } cases[] = {{1, 1}, {0, 0}, {-1, 0}};
    for (const auto& c : cases) {
        // The Save at the end of the previous pass filled this section. Without the deletion, Load
        // would find the newer entries beside the older one and the case would no longer stand for
        // an old profile.
        DeleteProfileSection(QStringLiteral("Export"));
        if (c.poses >= 0)
            WriteProfileInt(QStringLiteral("Export"), QStringLiteral("Poses"), c.poses);
        CExportSettings settings;
        settings.Load();
        EXPECT_EQ(settings.WhatImages, c.expected) << c.poses;
        // Nothing was stored for this setting in the section just emptied, so true is its default.
        EXPECT_TRUE(settings.DOSFilenames);
        settings.Save();
        // For the case that stored nothing this checks that Save does not create the older entry
        // either.
        EXPECT_FALSE(ProfileEntryExists(QStringLiteral("Export"), QStringLiteral("Poses")));
    }
}

TEST_F(ExportSettingsTest, ASchoolFieldIsStoredAsItsOnFlagAndName)
{
    CExportSettings settings;
    settings.SchoolFields[SchoolHomeRoom] = {true, QStringLiteral("Grade")};
    settings.Save();
    // One field is spread over two entries, with _On and _Name after a common stem. The fallback 0
    // differs from the expected 1, so a missing entry fails here instead of passing as a default.
    EXPECT_EQ(GetProfileInt(QStringLiteral("Export"), QStringLiteral("HomeRoomField_On"), 0), 1);
    EXPECT_EQ(GetProfileString(QStringLiteral("Export"), QStringLiteral("HomeRoomField_Name")), QStringLiteral("Grade"));
    // A second object is loaded so that the values compared have gone through the profile and are
    // not simply those still held by the first one.
    CExportSettings loaded;
    loaded.Load();
    EXPECT_TRUE(loaded.SchoolFields[SchoolHomeRoom].on);
    EXPECT_EQ(loaded.SchoolFields[SchoolHomeRoom].name, QStringLiteral("Grade"));
    // This member was never set before saving, so -1 has to survive the trip through Save and Load
    // unchanged.
    EXPECT_EQ(loaded.TypeCategory, -1);
}

// One definition file written from the text, parsed.
std::vector<ExportDefinition> Parse(const QString& xml, bool* ok = nullptr)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("d.xml"));
    QFile file(path);
    file.open(QIODevice::WriteOnly);
    file.write(xml.toUtf8());
    // QFile buffers what it writes, so the file is closed before the parser opens it by its path;
    // otherwise the parser could read it empty or cut short.
    file.close();
    std::vector<ExportDefinition> found;
    // The result of the read and the definitions found are kept apart: the vector is returned even
    // when the read fails, which lets a caller check that a rejected file yields nothing.
    const bool read = ParseExportDefinitions(path, found);
    if (ok)
        *ok = read;
    return found;
}

// Wraps the two pieces of markup in one complete export. The default text file has a single id
// column, so a case about images needs to give only its images; an empty string for textFile
// leaves that element out altogether.
QString Standard(const QString& images, const QString& textFile = QStringLiteral(
                                            "<TextFile filename='d.txt'><Add field='id'/></TextFile>"))
{
    return QStringLiteral("<OrvallineExport><Export category='C' product='P' folder='F'>%1%2</Export></OrvallineExport>")
        .arg(images, textFile);
}

TEST(ExportDefinitions, WholeFilesAreReadOrRejected)
{
    // Two outcomes without a definition are told apart: a bad value rejects the whole file (false,
    // 0), while an export that lacks its text file or its columns is passed over in a file that
    // still reads well (true, 0). The large size 9001x9001 is refused although its 81 million
    // pixels are fewer than the 108 million of the accepted 9000x12000, so the two sizes are not
    // judged by one common pixel count.
    const struct {
        const char* name;
        QString xml;
        bool read;
        size_t definitions;
    } cases[] = {
        {"plain", Standard(QStringLiteral("<Images size='320x400'/>")), true, 1},
        {"version two", QStringLiteral("<OrvallineExport version='2'/>"), false, 0},
        {"size with zero", Standard(QStringLiteral("<Images size='0x400'/>")), false, 0},
        {"the largest lab print", Standard(QStringLiteral("<Images size='9000x12000'/>")), true, 1},
        {"size beyond any lab", Standard(QStringLiteral("<Images size='20000x20000'/>")), false, 0},
        {"large size beyond any lab", Standard(QStringLiteral("<Images size='320x400' size-large='9001x9001'/>")),
         false, 0},
        {"more digits than a number holds", Standard(QStringLiteral("<Images size='99999999999x2'/>")), false, 0},
        {"bits sixteen", Standard(QStringLiteral("<Images size='1x1' bits='16'/>")), false, 0},
        {"unknown reference", Standard(QStringLiteral("<Images size='1x1' reference='name'/>")), false, 0},
        {"unknown field", Standard(QStringLiteral("<Images size='1x1'/>"),
                                   QStringLiteral("<TextFile filename='d'><Add field='shoe'/></TextFile>")), false, 0},
        {"long delimiter", Standard(QStringLiteral("<Images size='1x1'/>"),
                                    QStringLiteral("<TextFile delimiter='ab' filename='d'><Add field='id'/></TextFile>")),
         false, 0},
        {"no text file", Standard(QStringLiteral("<Images size='1x1'/>"), QString()), true, 0},
        {"text file without columns", Standard(QStringLiteral("<Images size='1x1'/>"),
                                               QStringLiteral("<TextFile filename='d'/>")), true, 0},
        {"unknown subtype",
         QStringLiteral("<OrvallineExport><Export subtype='x'/></OrvallineExport>"), false, 0},
        {"not well-formed", QStringLiteral("<OrvallineExport><Export>"), false, 0},
        {"ruro without images", QStringLiteral("<OrvallineExport><Export-RURO/></OrvallineExport>"), true, 1},
    };
    // All cases share the same two checks, so the case name in the message is what tells which one
    // failed; the loop goes on after a failure.
    for (const auto& c : cases) {
        bool read = false;
        const std::vector<ExportDefinition> found = Parse(c.xml, &read);
        EXPECT_EQ(read, c.read) << c.name;
        EXPECT_EQ(found.size(), c.definitions) << c.name;
    }
}

TEST(ExportDefinitions, ValuesTakeTheirDefaultsAndAttributesTheirCase)
{
    // An element with no attributes and no children shows the defaults alone: 320 x 400 at 300
    // dpi, 24 bits, in format 10, which is JPEG.
    const std::vector<ExportDefinition> ruro = Parse(QStringLiteral("<OrvallineExport><Export-RURO/></OrvallineExport>"));
    ASSERT_EQ(ruro.size(), 1u);
    EXPECT_EQ(ruro[0].size, QSize(320, 400));
    EXPECT_EQ(ruro[0].dpi, 300);
    EXPECT_EQ(ruro[0].format, 10);
    EXPECT_EQ(ruro[0].bits, 24);

    // Mixed case is used on purpose. The element names and SIZE are accepted in any of these
    // spellings, and the blanks around the X do no harm, but DPI in capitals is not recognised, so
    // its 200 is dropped and the default of 72 stands.
    const std::vector<ExportDefinition> found = Parse(Standard(
        QStringLiteral("<images SIZE='320 X 400' DPI='200' dpi-large='0' format='gif'/>"),
        QStringLiteral("<TEXTFILE delimiter='tab' quoted='yes' filename='d'><Add field='firstname'/>"
                       "<Add field='LASTNAME'/><Add field='@Home Room'/></TEXTFILE>")));
    // The lines below index the first element, so a wrong count has to end the test here.
    ASSERT_EQ(found.size(), 1u);
    EXPECT_EQ(found[0].size, QSize(320, 400));
    EXPECT_EQ(found[0].dpi, 72) << "dpi is read by its exact name";
    EXPECT_EQ(found[0].format, 10) << "a format outside the table keeps JPEG";
    // Traced from the three Add elements: firstname gives f, LASTNAME gives l in spite of its
    // capitals, and the @ before a field's own name turns into =. The quoted attribute puts quotes
    // around the columns, and ^ joins them.
    EXPECT_EQ(found[0].columns, QStringLiteral("'f'^'l'^'=Home Room\t'"));
}

TEST(ExportDefinitions, TheSharedFolderGivesCategoriesByNameWithTheirTypes)
{
    QTemporaryDir dir;
    // The override has to stand before the next statement, which would otherwise write the shared
    // folder's path into the profile in normal use.
    ProfileFileOverride profile(dir.filePath(QStringLiteral("profile.ini")));
    // Points the shared data folder at the temporary folder, so SharedDataFolder() below leads to
    // the copies made here.
    WriteProfileString(QString::fromLatin1(kSharedDataFolderSection), QString::fromLatin1(kSharedDataFolderEntry),
                       dir.path());
    QDir().mkpath(dir.filePath(QStringLiteral("Exports")));
    // The sample definitions are copied, so the reading works on a folder laid out like the real
    // one and the data files themselves stay untouched.
    for (const QString& name : QDir(DataDir() + QStringLiteral("/Exports")).entryList(QDir::Files))
        QFile::copy(DataDir() + QStringLiteral("/Exports/") + name, dir.filePath(QStringLiteral("Exports/") + name));
    const std::vector<CExportCategory> categories =
        ReadExportCategories(QDir(SharedDataFolder()).filePath(QStringLiteral("Exports")));
    // The categories are expected in name order, Labs before Yearbooks, and the indexes used below
    // rely on that.
    ASSERT_EQ(categories.size(), 2u);
    EXPECT_EQ(categories[0].name, QStringLiteral("Labs"));
    ASSERT_EQ(categories[0].types.size(), 2u) << "the two files' cases are one category; the incomplete one is left out";
    EXPECT_EQ(categories[0].types[0]->GetName(), QStringLiteral("Portraits (North Lab) - by id"));
    EXPECT_EQ(categories[0].types[0]->GetKind(), CExportType::Standard);
    EXPECT_TRUE(categories[0].types[0]->UsesGroupingPage());
    EXPECT_EQ(categories[0].types[1]->GetKind(), CExportType::Qvt);
    EXPECT_TRUE(categories[0].types[1]->RowPerOrder());
    EXPECT_EQ(categories[1].name, QStringLiteral("Yearbooks"));
    EXPECT_EQ(categories[1].types[0]->GetKind(), CExportType::Yearbook);
    EXPECT_EQ(categories[1].types[0]->GetName(), QStringLiteral("CD (Ruro)"));
}

// Runs its tests once for each kind of store. Every test gets a fresh job from SetUp, so the
// subjects, images and written files of one test are not seen by the next.
class LabExport : public ::testing::TestWithParam<StoreKind> {
protected:
    void SetUp() override
    {
        // The SQL store needs a private server. Without one the test is skipped: the macro returns
        // from SetUp, so no job is made and the test body does not run.
        if (GetParam().kind == CTheDocument::StoreSql && !sqltest::FindPrivateServer())
            GTEST_SKIP() << sqltest::NoServerMessage();
        m_job = std::make_unique<LabJob>(GetParam());
    }
    // Also runs after a skipped SetUp, when the pointer is still null; reset does nothing then.
    void TearDown() override { m_job.reset(); }

    // Valid only once SetUp has made the job, as it dereferences the pointer without a check.
    LabJob& Job() { return *m_job; }
    std::unique_ptr<LabJob> m_job;
};

// Four subjects cover the naming of the files. Ann and Bob share the id 1001, so one of them gets
// 1001(2).jpg; Cid has no id and gets 0001.jpg; Dee has no image and gets no file.
TEST_P(LabExport, TheStandardExportWritesItsImagesAndDataFileByTheDefinition)
{
    const CObjectID ann = Job().AddSubject(QStringLiteral("Ann"), QStringLiteral("Lee"), QStringLiteral("1001"),
                                           QStringLiteral("5"));
    Job().AddImage(ann);
    Job().AddImage(Job().AddSubject(QStringLiteral("Bob"), QStringLiteral("Ray"), QStringLiteral("1001")));
    Job().AddImage(Job().AddSubject(QStringLiteral("Cid"), QStringLiteral("Sun"), QString()));
    Job().AddSubject(QStringLiteral("Dee"), QStringLiteral("Fox"), QStringLiteral("7")); // no image: left out

    const std::shared_ptr<CExportType> type = Job().SampleType(0);
    CExport exportObject(&Job().Document());
    // The order of the arguments is last name, then first name.
    exportObject.SetNameFields(Job().Field(QStringLiteral("Last")), Job().Field(QStringLiteral("First")));
    exportObject.idField = Job().Field(QStringLiteral("ID"));
    std::unique_ptr<CExportTo> writer = CreateExportWriter(*type, exportObject);
    // The factory's result is checked before it is dereferenced in the call below.
    ASSERT_TRUE(writer);
    bool stop = false;
    EXPECT_TRUE(RunExportWriter(Job().Document(), *writer, ExportRunView(), stop));

    // The full list is compared, so an extra file fails the test just as a missing one does. The
    // bracket in 1001(2).jpg sorts before the dot in 1001.jpg, which explains the order.
    EXPECT_EQ(Job().Written(), (QStringList{"Lab/Images/0001.jpg", "Lab/Images/1001(2).jpg", "Lab/Images/1001.jpg",
                                            "Lab/data.txt"}));
    EXPECT_EQ(ReadAll(Job().Out() + QStringLiteral("/Lab/data.txt")),
              ReadAll(DataDir() + QStringLiteral("/golden/standard-data.txt")));
    // The reader gets the size from the file's header, with no need to decode the whole picture.
    QImageReader reader(Job().Out() + QStringLiteral("/Lab/Images/1001.jpg"));
    EXPECT_EQ(reader.size(), QSize(320, 400));
}

// A mask whose stored picture is damaged is left out: the picture is written unmasked and
// the run says which image's mask was left out and what is wrong with it.
TEST_P(LabExport, AMaskLeftOutAsDamagedIsSaidByTheRunAndThePictureIsWritten)
{
    const CObjectID image =
        Job().AddImage(Job().AddSubject(QStringLiteral("Ann"), QStringLiteral("Lee"), QStringLiteral("1001")));
    QTemporaryDir folder;
    const QString maskFile = folder.filePath(QStringLiteral("oval.png"));
    // The mask starts as a valid, evenly filled picture, so damage to its stored form is the only
    // thing that can be wrong with it.
    QImage grey(320, 400, QImage::Format_Grayscale8);
    grey.fill(255);
    ASSERT_TRUE(grey.save(maskFile));
    ovuImage::ImagePtr maskPicture;
    ASSERT_EQ(ovuImage::CreateImage(&maskPicture), S_OK);
    ASSERT_EQ(maskPicture->LoadFile(maskFile, 0), S_OK);
    CTheDocument& document = Job().Document();
    const CObjectID mask = document.AddMask(maskPicture, u"oval.png");
    // Choosing the mask and switching it on are separate steps; both are needed for the export to
    // have a mask to apply.
    document.SetImageMask(image, mask);
    document.SetImageMaskOn(image, true);
    // The damage comes after the mask has been stored and given to the image, so the export is the
    // first to meet it.
    Job().DamageStoredMask(mask);

    CExport exportObject(&document);
    exportObject.SetNameFields(Job().Field(QStringLiteral("Last")), Job().Field(QStringLiteral("First")));
    exportObject.idField = Job().Field(QStringLiteral("ID"));
    const std::shared_ptr<CExportType> type = Job().SampleType(0);
    std::unique_ptr<CExportTo> writer = CreateExportWriter(*type, exportObject);
    QStringList said;
    ExportRunHooks hooks;
    // The lambda holds a reference to the list, so the list has to outlive the run.
    hooks.maskLeftOut = [&](const QString& leftOut) { said << leftOut; };
    bool stop = false;
    // A mask that is left out does not make the run fail: it still returns true, and the hook is
    // the way to learn of it.
    EXPECT_TRUE(RunExportWriter(document, *writer, ExportRunView(), stop, hooks));
    EXPECT_TRUE(Job().Written().contains(QStringLiteral("Lab/Images/1001.jpg"))) << Job().Written().join(' ').toStdString();
    // The message has to come exactly once, and the next check reads the first element.
    ASSERT_EQ(said.size(), 1) << said.join(QLatin1Char('\n')).toStdString();
    // Only the beginning is compared. What follows the colon describes the damage itself and is
    // left open here.
    EXPECT_TRUE(said[0].startsWith(QStringLiteral("Left out the mask of image %1: the stored picture of mask \"oval.png\" "
                                                  "is damaged: ")
                                       .arg(document.GetImageNumber(image))))
        << said[0].toStdString();
}

TEST_P(LabExport, TheQvtExportGivesSubjectsWithoutImageTheirRowAndNeverLeavesTheExportPath)
{
    Job().AddImage(Job().AddSubject(QStringLiteral("Ann"), QStringLiteral("Lee"), QStringLiteral("1")));
    // Dee has no image. The standard export would leave her out, but this type has to write a row
    // for her.
    Job().AddSubject(QStringLiteral("Dee"), QStringLiteral("Fox"), QStringLiteral("2"));
    const std::shared_ptr<CExportType> type = Job().SampleType(1);
    CExport exportObject(&Job().Document());
    exportObject.SetNameFields(Job().Field(QStringLiteral("Last")), Job().Field(QStringLiteral("First")));
    // A subfolder that tries to climb out, on top of the definition's own paths that do the same.
    exportObject.subfolder = QStringLiteral("..");
    std::unique_ptr<CExportTo> writer = CreateExportWriter(*type, exportObject);
    bool stop = false;
    EXPECT_TRUE(RunExportWriter(Job().Document(), *writer, ExportRunView(), stop));
    // The definition's "..\..\escape", "../pics" and "../orders.csv" and the subfolder ".."
    // stay below the export path.
    EXPECT_EQ(Job().Written(), (QStringList{"__/__/__/escape/__/orders.csv", "__/__/__/escape/__/pics/0001.png"}));
    EXPECT_EQ(ReadAll(Job().Out() + QStringLiteral("/__/__/__/escape/__/orders.csv")),
              ReadAll(DataDir() + QStringLiteral("/golden/qvt-orders.csv")));
}

// The standard writer derives 1001.jpg from the id, and a folder already holds that name, so the
// file cannot be created.
TEST_P(LabExport, AnImageThatCannotBeWrittenLeavesTheRunNotCompleted)
{
    Job().AddImage(Job().AddSubject(QStringLiteral("Ann"), QStringLiteral("Lee"), QStringLiteral("1001")));
    const std::shared_ptr<CExportType> type = Job().SampleType(0);
    CExport exportObject(&Job().Document());
    exportObject.SetNameFields(Job().Field(QStringLiteral("Last")), Job().Field(QStringLiteral("First")));
    exportObject.idField = Job().Field(QStringLiteral("ID"));
    // A folder where the image file should go.
    ASSERT_TRUE(QDir().mkpath(Job().Out() + QStringLiteral("/Lab/Images/1001.jpg")));
    std::unique_ptr<CExportTo> writer = CreateExportWriter(*type, exportObject);
    bool stop = false;
    EXPECT_FALSE(RunExportWriter(Job().Document(), *writer, ExportRunView(), stop));
    // The false result comes from the failed image alone; stop stays false, so a caller can tell a
    // failure from a run that was stopped.
    EXPECT_FALSE(stop);
}

TEST_P(LabExport, TheQvtExportGivesASubjectARowForEachOfItsPreOrders)
{
    const CObjectID ann = Job().AddSubject(QStringLiteral("Ann"), QStringLiteral("Lee"), QStringLiteral("1"));
    Job().AddImage(ann);
    // Dee has neither a picture nor an order and still gets one row, with both columns empty. Her
    // row is number 1, since Fox comes before Lee although Ann was added first.
    Job().AddSubject(QStringLiteral("Dee"), QStringLiteral("Fox"), QStringLiteral("2"));
    // Each pass adds a separate pre-order with a single line, so Ann has two orders and not one
    // order with two packages.
    for (const char16_t* package : {u"A", u"B"}) {
        COrderCodeLine line;
        line.packageCode = package;
        COrderCode code;
        code.Add(line);
        Job().Document().AddPreOrderItem(COrderObject(COrderObject::Subject, ann), code, CStringW(), CObjectID());
    }
    CExport exportObject(&Job().Document());
    exportObject.SetNameFields(Job().Field(QStringLiteral("Last")), Job().Field(QStringLiteral("First")));
    const std::shared_ptr<CExportType> type = Job().SampleType(1);
    std::unique_ptr<CExportTo> writer = CreateExportWriter(*type, exportObject);
    bool stop = false;
    EXPECT_TRUE(RunExportWriter(Job().Document(), *writer, ExportRunView(), stop));
    // Both rows of the subject name its one picture and count it as one subject.
    EXPECT_EQ(ReadAll(Job().Out() + QStringLiteral("/__/__/escape/__/orders.csv")),
              QByteArray("1,Dee Fox,,\r\n2,Ann Lee,A,0001.png\r\n2,Ann Lee,B,0001.png\r\n"));
}

TEST_P(LabExport, ACropPastThePicturesEdgeIsFilledWithTheKeyColourOrWhite)
{
    // The visible area moves half the picture to the right: in the file's centred 4:5 part
    // (320 x 400 of the 480 x 600 in the middle), the left half shows the picture and the
    // right half lies past its edge.
    const struct {
        const char* name;
        bool keyOn;
        // 1 marks a key that works by a profile and 0 a key by colour, as the case names show.
        DWORD kind;
        QRgb fill;
    } cases[] = {
        {"no key", false, 1, qRgb(255, 255, 255)},
        {"profile key", true, 1, qRgb(0, 192, 0)},
        {"colour key", true, 0, qRgb(255, 255, 255)},
    };
    for (const auto& c : cases) {
        const CObjectID subject = Job().AddSubject(QStringLiteral("Ann"), QStringLiteral("Lee"), QStringLiteral("1"));
        const CObjectID image = Job().AddImage(subject);
        Job().Document().SetImageCropScale(image, CCropScale(0.5, 0, 1), CObjectID());
        ChromaKey key;
        key.Kind = c.kind;
        key.IsOn = c.keyOn;
        // The same profile text is set in all three cases, and its background 00C000 is 0, 192, 0
        // in decimal. Only the case with the key on and of the profile kind may use it; the other
        // two have to fall back to white.
        key.Profile = "bg=00C000";
        Job().Document().SetImageChromaKey(image, key);

        CExport exportObject(&Job().Document());
        exportObject.SetNameFields(Job().Field(QStringLiteral("Last")), Job().Field(QStringLiteral("First")));
        exportObject.idField = Job().Field(QStringLiteral("ID"));
        // Each case writes below a folder of its own, as all of them produce a file called 1.jpg.
        exportObject.subfolder = QString::fromUtf8(c.name);
        const std::shared_ptr<CExportType> type = Job().SampleType(0);
        std::unique_ptr<CExportTo> writer = CreateExportWriter(*type, exportObject);
        bool stop = false;
        EXPECT_TRUE(RunExportWriter(Job().Document(), *writer, ExportRunView(), stop)) << c.name;
        // The next case adds a subject with the same id. If this one stayed, both would be
        // exported and compete for the name 1.jpg.
        Job().Document().RemoveItem(subject);

        const QImage written(Job().Out() + QLatin1Char('/') + exportObject.subfolder + QStringLiteral("/Lab/Images/1.jpg"));
        ASSERT_EQ(written.size(), QSize(320, 400)) << c.name;
        // Half of 320 columns puts the picture's edge at column 160. The points at 5 and 150 lie
        // on the picture side and those at 170 and 315 on the fill side, at least 10 columns from
        // the edge, where scaling and JPEG mix the two colours.
        for (const QPoint& at : {QPoint(5, 200), QPoint(150, 10)})
            EXPECT_TRUE(NearColour(written.pixel(at), qRgb(30, 120, 200))) << c.name << " picture at " << at.x();
        for (const QPoint& at : {QPoint(170, 10), QPoint(315, 390)})
            EXPECT_TRUE(NearColour(written.pixel(at), c.fill))
                << c.name << " fill at " << at.x() << ": " << std::hex << written.pixel(at);
    }
}

// A green-screen portrait keyed by its profile, over a background of its own: where the key
// takes the screen out the lab's file shows the background, made from the draft or from the
// final picture.
TEST_P(LabExport, AKeyedPictureShowsItsBackgroundWhereTheKeyTakesTheScreenOut)
{
    const QRgb plum = qRgb(150, 40, 110);
    // At 40 x 50 the background has the same 4 : 5 shape as the 320 x 400 file, and being one flat
    // colour it looks the same at any scale.
    QImage plumPixels(40, 50, QImage::Format_RGB32);
    plumPixels.fill(plum);
    ovuImage::ImagePtr plumPicture;
    ASSERT_EQ(ovuImage::CreateImageFromPixels(plumPixels, &plumPicture), S_OK);
    const CObjectID background = Job().Document().AddBackground(plumPicture, u"plum.png", nullptr);
    ASSERT_FALSE(background.IsEmpty());
    const testsupport::GreenScreen screen(QSize(480, 600));
    ChromaKey key;
    key.Kind = 1;
    key.IsOn = true;
    // The profile is computed from the very picture that is keyed, so it fits this screen's green
    // and needs no fixed numbers here.
    key.Profile = ovuImage::FormatKeyProfile(ovuImage::ComputeKeyProfile(screen.pixels, 0, 0)).toStdString();
    const CObjectID subject = Job().AddSubject(QStringLiteral("Ann"), QStringLiteral("Lee"), QStringLiteral("1"));
    const CObjectID image = Job().AddImage(subject, screen.pixels);
    Job().Document().SetImageChromaKey(image, key);
    Job().Document().SetImageBackground(image, background);
    Job().Document().SetImageBackgroundOn(image, true);

    for (const bool drafts : {true, false}) {
        SCOPED_TRACE(drafts ? "from the draft" : "from the final picture");
        // The choice is made in the shared export settings and is not part of the CExport, so it
        // is set before the writer is made and run.
        GetExportSettings().UseDrafts = drafts;
        CExport exportObject(&Job().Document());
        exportObject.SetNameFields(Job().Field(QStringLiteral("Last")), Job().Field(QStringLiteral("First")));
        exportObject.idField = Job().Field(QStringLiteral("ID"));
        exportObject.subfolder = drafts ? QStringLiteral("drafts") : QStringLiteral("final");
        const std::shared_ptr<CExportType> type = Job().SampleType(0);
        std::unique_ptr<CExportTo> writer = CreateExportWriter(*type, exportObject);
        // Answers a question that might come up, so that the run cannot hang on it; the check
        // after the run then demands that none was asked.
        testsupport::AnsweringPrompt prompt(IDIGNORE);
        bool stop = false;
        EXPECT_TRUE(RunExportWriter(Job().Document(), *writer, ExportRunView(), stop));
        EXPECT_EQ(prompt.texts, QStringList());
        const QImage written(Job().Out() + QLatin1Char('/') + exportObject.subfolder + QStringLiteral("/Lab/Images/1.jpg"));
        ASSERT_EQ(written.size(), QSize(320, 400));
        // The points lie near the top left corner, the right edge and the bottom edge, where the
        // screen was, while the centre checked afterwards has to keep the subject's own colour.
        for (const QPoint& at : {QPoint(5, 5), QPoint(314, 200), QPoint(160, 394)})
            EXPECT_TRUE(NearColour(written.pixel(at), plum))
                << "screen at " << at.x() << ", " << at.y() << ": " << std::hex << written.pixel(at);
        EXPECT_TRUE(NearColour(written.pixel(160, 200), testsupport::GreenScreen::kSubject))
            << std::hex << written.pixel(160, 200);
    }
}

// A picture linked to a JPEG file of its own, of the size and colour, as the import links it.
CObjectID AddLinkedJpeg(LabJob& job, const CObjectID& subject, const QString& file, const QSize& size,
                        QRgb colour = qRgb(30, 120, 200))
{
    QImage pixels(size, QImage::Format_RGB32);
    pixels.fill(colour);
    EXPECT_TRUE(pixels.save(file, "jpeg", 95));
    CNewImageInfo info;
    // The document receives a draft at an eighth of the size, 300 x 225 for a picture of 2400 x
    // 1800, while the path below links the full picture.
    ovuImage::CreateImageFromPixels(pixels.scaled(size / 8), &info.Bitmap);
    info.Path = file.toStdU16String();
    const CObjectID image = job.Document().AddImage(ImageTypeIndividual, -1, info, 1, nullptr);
    // AddImage is not told whose picture it is; this call ties the image to the subject through
    // the image's match entry.
    job.Document().MatchWithItem(job.Document().GetImageMatchEntry(image), subject);
    return image;
}

// The standard writer, noting the size of every picture it is handed.
class NotingWriter : public StandardExportTo {
public:
    using StandardExportTo::StandardExportTo;
    // Notes the size and then passes the arguments on unchanged, so the files come out as the
    // standard writer makes them.
    bool ExportItem(const CObjectID& subject, const ovuImage::ImagePtr& image, const ovuImage::ImagePtr& mask,
                    const ovuImage::ImagePtr& background, const CCropScale& crop, const ChromaKey& key) override
    {
        LONG width = 0, height = 0;
        // The picture may be null, and such an item is noted as 0 x 0, which keeps one entry for
        // each call.
        if (image) {
            image->GetWidth(&width);
            image->GetHeight(&height);
        }
        sizes << QSize(int(width), int(height));
        return StandardExportTo::ExportItem(subject, image, mask, background, crop, key);
    }
    QList<QSize> sizes;
};

TEST_P(LabExport, APictureIsDecodedOnlyAsLargeAsItsFileNeeds)
{
    // 2400 x 1800 to 320 x 400: the centred 4 : 5 part is 1440 x 1800, so a picture of 400
    // rows covers the file, and the decoder's quarter (600 x 450) is the smallest that does.
    QTemporaryDir pictures;
    const CObjectID ann = Job().AddSubject(QStringLiteral("Ann"), QStringLiteral("Lee"), QStringLiteral("1"));
    AddLinkedJpeg(Job(), ann, pictures.filePath(QStringLiteral("ann.jpg")), QSize(2400, 1800));
    CExport exportObject(&Job().Document());
    exportObject.SetNameFields(Job().Field(QStringLiteral("Last")), Job().Field(QStringLiteral("First")));
    exportObject.idField = Job().Field(QStringLiteral("ID"));
    const std::shared_ptr<CExportType> type = Job().SampleType(0);
    // Built directly and not by CreateExportWriter, because the run has to go through the override
    // that notes the sizes.
    NotingWriter writer(*type, exportObject);
    bool stop = false;
    EXPECT_TRUE(RunExportWriter(Job().Document(), writer, ExportRunView(), stop));
    ASSERT_EQ(writer.sizes.size(), 1);
    // The bounds single out the quarter: 1800 / 4 gives 450 rows, an eighth would give 225 and be
    // too small for the file, and a half would give 900, more than is needed.
    EXPECT_GE(writer.sizes[0].height(), 400);
    EXPECT_LE(writer.sizes[0].height(), 450) << writer.sizes[0].width() << " x " << writer.sizes[0].height();
    const QImage written(Job().Out() + QStringLiteral("/Lab/Images/1.jpg"));
    ASSERT_EQ(written.size(), QSize(320, 400));
    EXPECT_TRUE(NearColour(written.pixel(160, 200), qRgb(30, 120, 200)));
}

// The same red patch as a phone (Display P3), a camera (Adobe RGB) and in sRGB, each a JPEG
// file linked as the import links it (its draft made by the engine): the lab's files hold
// the patch in sRGB.
TEST_P(LabExport, PicturesInTheirOwnColourSpacesAreWrittenInSrgb)
{
    using namespace colourpatch;
    QTemporaryDir pictures;
    const QColorSpace::NamedColorSpace spaces[] = {QColorSpace::DisplayP3, QColorSpace::AdobeRgb, QColorSpace::SRgb};
    for (int i = 0; i < 3; ++i) {
        // The ids 1 to 3 become the names of the written files, which is how the loop at the end
        // finds the picture for each colour space.
        const CObjectID subject = Job().AddSubject(QStringLiteral("S%1").arg(i), QStringLiteral("Red"), QString::number(i + 1));
        const QString file = pictures.filePath(QStringLiteral("%1.jpg").arg(i));
        ASSERT_TRUE(PatchIn(spaces[i], QSize(640, 800)).save(file, "jpeg", 95));
        CNewImageInfo info;
        ovuImage::CreateImage(&info.Bitmap);
        // The draft is read back from the saved file by the engine and not scaled from the pixels
        // in memory, so the engine's own handling of the colour space is part of what is checked.
        ASSERT_EQ(info.Bitmap->LoadFile(file, 24), S_OK);
        info.Bitmap->Resample(80, 100, 24);
        info.Path = file.toStdU16String();
        const CObjectID image = Job().Document().AddImage(ImageTypeIndividual, -1, info, 1, nullptr);
        Job().Document().MatchWithItem(Job().Document().GetImageMatchEntry(image), subject);
    }
    CExport exportObject(&Job().Document());
    exportObject.SetNameFields(Job().Field(QStringLiteral("Last")), Job().Field(QStringLiteral("First")));
    exportObject.idField = Job().Field(QStringLiteral("ID"));
    const std::shared_ptr<CExportType> type = Job().SampleType(0);
    std::unique_ptr<CExportTo> writer = CreateExportWriter(*type, exportObject);
    ASSERT_TRUE(writer);
    bool stop = false;
    EXPECT_TRUE(RunExportWriter(Job().Document(), *writer, ExportRunView(), stop));
    for (int i = 0; i < 3; ++i) {
        const QImage written(Job().Out() + QStringLiteral("/Lab/Images/%1.jpg").arg(i + 1));
        ASSERT_FALSE(written.isNull()) << SpaceName(spaces[i]);
        // The middle of the picture is well away from its edges, where compression and scaling
        // could alter the colour.
        const QRgb patch = written.pixel(written.width() / 2, written.height() / 2);
        // Prints the measured colour even when the check passes, so a drift within the tolerance
        // can be seen in the log.
        std::printf("patch lab export %s %s: %s\n", GetParam().name, SpaceName(spaces[i]), qPrintable(RgbText(patch)));
        EXPECT_TRUE(NearRgb(patch, kRed)) << SpaceName(spaces[i]) << " " << qPrintable(RgbText(patch));
    }
}

TEST_P(LabExport, AMissingPictureFileIsAskedAboutInItsTurnAndAbortWritesNothingAfterIt)
{
    // Six subjects, the third one's file gone: the pictures around it are made ahead, yet
    // the files and rows are those of the walk one subject after another.
    const struct {
        const char* name;
        // The reply to the question about the missing file. Ignore lets the run go on and
        // complete, with an empty file name in row 3; abort ends it with the files and rows of
        // subjects 1 and 2 only.
        int answer;
        bool completed;
        QStringList images;
        QByteArray rows;
    } cases[] = {
        {"ignore", IDIGNORE, true, {"1.jpg", "2.jpg", "4.jpg", "5.jpg", "6.jpg"},
         "1,1.jpg\r\n2,2.jpg\r\n3,\r\n4,4.jpg\r\n5,5.jpg\r\n6,6.jpg\r\n"},
        {"abort", IDABORT, false, {"1.jpg", "2.jpg"}, "1,1.jpg\r\n2,2.jpg\r\n"},
    };
    for (const auto& c : cases) {
        QTemporaryDir pictures;
        QList<CObjectID> subjects;
        for (int n = 1; n <= 6; ++n) {
            const CObjectID subject =
                Job().AddSubject(QStringLiteral("Kid%1").arg(n), QStringLiteral("Row"), QString::number(n));
            subjects << subject;
            const QString file = pictures.filePath(QStringLiteral("%1.jpg").arg(n));
            // Red rises by 20 from one subject to the next, more than the tolerance of 8, so a
            // picture written under a neighbour's name is noticed.
            AddLinkedJpeg(Job(), subject, file, QSize(640, 800), qRgb(20 * n, 100, 100));
            // The file is removed only after it has been linked, so the document still refers to
            // it and the run finds out that it is gone.
            if (n == 3)
                ASSERT_TRUE(QFile::remove(file));
        }
        // A definition of its own is needed because the rows must name the image file beside the
        // id; that shows which subject got which picture.
        const QString definition = QDir(pictures.path()).filePath(QStringLiteral("d.xml"));
        QFile xml(definition);
        ASSERT_TRUE(xml.open(QIODevice::WriteOnly));
        xml.write("<OrvallineExport><Export category='C' product='P' folder='Lab'>"
                  "<Images size='320x400' reference='id' folder='Images'/>"
                  "<TextFile filename='d.txt'><Add field='id'/><Add field='image-filename'/></TextFile>"
                  "</Export></OrvallineExport>");
        xml.close();
        std::vector<ExportDefinition> definitions;
        ASSERT_TRUE(ParseExportDefinitions(definition, definitions));
        const CExportType type(definitions.at(0));
        CExport exportObject(&Job().Document());
        exportObject.SetNameFields(Job().Field(QStringLiteral("Last")), Job().Field(QStringLiteral("First")));
        exportObject.idField = Job().Field(QStringLiteral("ID"));
        exportObject.subfolder = QString::fromUtf8(c.name);
        std::unique_ptr<CExportTo> writer = CreateExportWriter(type, exportObject);
        testsupport::AnsweringPrompt prompt(c.answer);
        bool stop = false;
        EXPECT_EQ(RunExportWriter(Job().Document(), *writer, ExportRunView(), stop), c.completed) << c.name;
        // One missing file has to raise exactly one question, even though pictures are prepared
        // ahead of the walk.
        EXPECT_EQ(prompt.texts.size(), 1) << c.name << ": " << prompt.texts.join('\n').toStdString();
        // value(0) gives an empty string when the list is empty, so a missing question fails the
        // check and does not index out of range.
        EXPECT_TRUE(prompt.texts.value(0).startsWith(QStringLiteral("Cannot find bitmap image file"))) << c.name;
        const QString lab = Job().Out() + QLatin1Char('/') + exportObject.subfolder + QStringLiteral("/Lab/");
        EXPECT_EQ(QDir(lab + QStringLiteral("Images")).entryList(QDir::Files, QDir::Name), c.images) << c.name;
        // After an abort the data file still exists and holds the rows of the subjects handled
        // before the question.
        EXPECT_EQ(ReadAll(lab + QStringLiteral("d.txt")), c.rows) << c.name;
        for (int n = 1; n <= 6; ++n) {
            const QImage written(lab + QStringLiteral("Images/%1.jpg").arg(n));
            // A file that was not written loads as a null image and is passed over here; which
            // files must exist was settled by the list compared above.
            if (!written.isNull())
                EXPECT_TRUE(NearColour(written.pixel(160, 200), qRgb(20 * n, 100, 100))) << c.name << " " << n;
        }
        // Clears the job for the next case, which adds the ids 1 to 6 again.
        for (const CObjectID& subject : subjects)
            Job().Document().RemoveItem(subject);
    }
}

// Refuses to begin and counts the later calls, to show what the run still does with such a writer.
class RefusingWriter : public CExportTo {
public:
    using CExportTo::CExportTo;
    bool Begin() override { return false; }
    void End(bool) override { ++ended; }
    bool ExportItem(const CObjectID&, const ovuImage::ImagePtr&, const ovuImage::ImagePtr&, const ovuImage::ImagePtr&,
                    const CCropScale&, const ChromaKey&) override
    {
        ++items;
        return true;
    }
    int ended = 0;
    int items = 0;
};

TEST_P(LabExport, AWriterThatCannotBeginEndsTheRunBeforeAnySubject)
{
    // The job holds a subject with an image, so the count of 0 items comes from the refusal and
    // not from an empty job.
    Job().AddImage(Job().AddSubject(QStringLiteral("Ann"), QStringLiteral("Lee"), QStringLiteral("1")));
    CExport exportObject(&Job().Document());
    RefusingWriter writer(exportObject);
    bool stop = false;
    EXPECT_FALSE(RunExportWriter(Job().Document(), writer, ExportRunView(), stop));
    // End is not called after a failed Begin, so a writer has to give back in Begin itself
    // whatever it had opened before it failed.
    EXPECT_EQ(writer.ended, 0);
    EXPECT_EQ(writer.items, 0);
}

// The store's name is appended to each test's name, so a failure shows which store it came from.
// The framework accepts only letters, digits and underscores there, and the names have to differ.
INSTANTIATE_TEST_SUITE_P(Stores, LabExport, ::testing::Values(kJobFile, kSqlJob),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
