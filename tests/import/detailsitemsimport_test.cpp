/*
 * Runs CSV texts through CDetailsItemsImport against a real job and checks what the document holds
 * afterwards. A test adjusts m_setup, may add subjects, folders or images beforehand, and then
 * calls Import, which writes the text to a temporary file and runs a new importer over it. The
 * results are read back through the fixture's lookup helpers, which ask the document again by ID
 * text or name, so they still work after the job is reopened. The parameterised tests run once for
 * a job file and once for an SQL job. The plain tests at the end cover the text parsing functions
 * and the name table without a job.
 */
#include "import/detailsitemsimport.h"

#include "document/core/document.h"
#include "document/groups/groupimages.h"
#include "document/groups/groupnames.h"
#include "document/images/imagetypes.h"
#include "foundation/colorcorrect.h"
#include "imaging/bitmapsources.h"
#include "imaging/orientedjpeg.h"
#include "platform/variant.h"
#include "platform/widetext.h"
#include "support/answeringprompt.h"
#include "support/jobofstore.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

using storetest::StoreKind;

// Sets the number alone and leaves the other members at their defaults. Numbers count from 1, so
// Col(3) is the ID column of the sample.
ImportColumn Col(int no)
{
    ImportColumn column;
    column.No = no;
    return column;
}

// Columns: 1 First, 2 Last, 3 ID, 4 Folder, 5 Family, 6 Label, 7 Image.
const char* const kSample = "First,Last,ID,Folder,Family,Label,Image\n"
                            "Ann,Lee,S1,Room 1,Lee,red,\n"
                            "Bob,Lee,S2,Room 1,Lee,,\n"
                            "\n"
                            "Cid,Kay,S3,Room 2,Kay,blue,\n";

// Holds a new job, a folder for files and a basic column mapping. Tests that need columns from 8
// on, such as cropping or group rows, map them themselves before calling Import.
class DetailsItemsImportTest : public ::testing::TestWithParam<StoreKind> {
protected:
    void SetUp() override
    {
        // The skip returns before m_job is made. GoogleTest still calls TearDown then, which is
        // harmless because resetting a null pointer does nothing.
        if (GetParam().kind == CTheDocument::StoreSql && !sqltest::FindPrivateServer())
            GTEST_SKIP() << sqltest::NoServerMessage();
        m_job = std::make_unique<storetest::JobOfStore>(GetParam(), QStringLiteral("detailsitemsimport"));
        m_job->SetNameFields({QStringLiteral("ID")});
        m_setup.FileType = 1;
        // Because of this the texts begin with a heading line, often just "head", whose content
        // plays no part in the mapping. Without that line the first subject would be lost.
        m_setup.SkipFirstLine = true;
        m_setup.SetImportFieldColumn(QStringLiteral("First"), Col(1));
        m_setup.SetImportFieldColumn(QStringLiteral("Last"), Col(2));
        m_setup.SetImportFieldColumn(QStringLiteral("ID"), Col(3));
        // Column 3 serves twice: it fills the ID detail, and it tells the importer which lines
        // belong to one item. ItemUniqueField below additionally lets it find subjects already in
        // the job, and one test clears only that.
        m_setup.FieldItem = Col(3);
        m_setup.ItemUniqueField = QStringLiteral("ID");
        m_setup.FieldFolder = Col(4);
        m_setup.FieldFamily = Col(5);
        m_setup.FieldLabel = Col(6);
        m_setup.FieldImage = Col(7);
        m_setup.ImportOrder = 0;
    }
    void TearDown() override { m_job.reset(); }

    CTheDocument& Document() { return m_job->Document(); }
    CObjectID Field(const char* name) { return Document().GetItemDetailFields().GetByName(QString::fromLatin1(name)).Id; }

    // Reads m_setup as it stands at the call, so settings must be changed before it. An ASSERT in
    // here leaves only this helper; the calling test runs on and fails at its own checks.
    void Import(const QString& text)
    {
        const QString path = m_files.filePath(QStringLiteral("import.csv"));
        QFile out(path);
        // Truncating matters because tests import several times under the same file name; a
        // shorter text would otherwise keep the tail of the longer one.
        ASSERT_TRUE(out.open(QIODevice::WriteOnly | QIODevice::Truncate));
        out.write(text.toUtf8());
        // Closing flushes the buffered text to disk before the file is opened again for reading.
        out.close();
        QFile in(path);
        ASSERT_TRUE(in.open(QIODevice::ReadOnly | QIODevice::Text));
        // The folder passed here is the one that holds the CSV, so a bare name in a line, such as
        // class.png, refers to a file written by WritePicture.
        CDetailsItemsImport import(Document(), m_setup, m_files.path(), CObjectID());
        import.Run(in);
    }

    QString Value(const CObjectID& subject, const char* field)
    {
        return VariantToQString(Document().GetItemDetailValue(subject, Field(field)));
    }
    // Goes through the whole list without stopping, so with a duplicate ID the last subject wins.
    // With no match the result is a default CObjectID.
    CObjectID Subject(const QString& id)
    {
        CObjectID found;
        for (const CObjectID& subject : Document().GetItems()) {
            if (Value(subject, "ID") == id)
                found = subject;
        }
        return found;
    }
    // Creates the subject directly, without the importer, to stand for one that was in the job
    // before. It gets no folder, and Last stays unset, which lets a test see that a line filled
    // it.
    CObjectID AddSubject(const QString& id, const QString& first, const QString& label = QString())
    {
        CDetailsValues values;
        values.SetValue(Field("ID"), VariantFromQString(id));
        values.SetValue(Field("First"), VariantFromQString(first));
        return Document().AddItemWithValues(CObjectID(), AsCString(label), values);
    }
    QStringList FolderNames()
    {
        QStringList names;
        for (const CObjectID& folder : Document().GetFolders())
            names << AsQString(Document().GetFolderName(folder));
        // Sorted so that a comparison does not depend on the order in which the store returns its
        // folders; IdsOf sorts for the same reason.
        names.sort();
        return names;
    }
    // Compares with case and returns the first match, so it cannot tell two folders of one name
    // apart. A test that needs both keeps the ids from AddFolder instead.
    CObjectID Folder(const QString& name)
    {
        for (const CObjectID& folder : Document().GetFolders())
            if (AsQString(Document().GetFolderName(folder)) == name)
                return folder;
        return CObjectID();
    }
    CObjectID Family(const QString& name)
    {
        for (const CObjectID& family : Document().GetFamiliesInSet(CObjectID()))
            if (AsQString(Document().GetFamilyName(family)) == name)
                return family;
        return CObjectID();
    }
    QStringList IdsOf(const QList<CObjectID>& subjects)
    {
        QStringList ids;
        for (const CObjectID& subject : subjects)
            ids << Value(subject, "ID");
        ids.sort();
        return ids;
    }
    // Individual images with file names IMG_1.jpg, IMG_2.jpg, ...
    QList<CObjectID> AddImages(int count)
    {
        // The list index is one less than the number in the file name and in a CSV line: image
        // number 1 is images[0].
        QList<CObjectID> images;
        for (int n = 1; n <= count; ++n) {
            CNewImageInfo info;
            // All images share this one picture, overwritten on each turn. What tells them apart
            // is info.Path, which is set after loading and then stored as the file name.
            const QString file = m_files.filePath(QStringLiteral("job picture.png"));
            Picture(Qt::gray).save(file);
            ovuImage::CreateImage(&info.Bitmap);
            info.Bitmap->LoadFile(file, 24);
            info.Path = AsCString(QStringLiteral("IMG_%1.jpg").arg(n));
            images << Document().AddImage(ImageTypeIndividual, -1, info, 0, nullptr);
            Document().SetImageFileNames(images.last(), info.Path, nullptr);
        }
        return images;
    }
    static QImage Picture(Qt::GlobalColor color)
    {
        // QImage leaves the pixels of a new picture uninitialised, so the fill is needed for a
        // defined colour.
        QImage picture(16, 12, QImage::Format_RGB32);
        picture.fill(color);
        return picture;
    }
    void WritePicture(const QString& name)
    {
        ASSERT_TRUE(Picture(Qt::blue).save(m_files.filePath(name)));
    }
    // Turns an image's match into one comparable text, such as "subject S1" or "family Lee". An
    // image without an entry and one whose entry has no target and no text both give "none", so
    // the tests need not care which of the two the store holds.
    QString MatchOf(const CObjectID& image)
    {
        if (!Document().HasImageMatchEntry(image))
            return QStringLiteral("none");
        const CObjectID entry = Document().GetImageMatchEntry(image);
        if (Document().IsMatchedToItem(entry))
            return QStringLiteral("subject ") + Value(Document().GetMatchItem(entry), "ID");
        if (Document().IsMatchedToFamily(entry))
            return QStringLiteral("family ") + AsQString(Document().GetFamilyName(Document().GetMatchFamily(entry)));
        if (Document().IsMatchedToFolder(entry))
            return QStringLiteral("folder ") + AsQString(Document().GetFolderName(Document().GetMatchFolder(entry)));
        const QString text = AsQString(Document().GetMatchText(entry));
        return text.isEmpty() ? QStringLiteral("none") : QStringLiteral("misc ") + text;
    }

    // Declared before m_job and therefore destroyed after it. The folder with its files is removed
    // when the fixture goes.
    QTemporaryDir m_files;
    DetailsImportSettings m_setup;
    std::unique_ptr<storetest::JobOfStore> m_job;
};

TEST_P(DetailsItemsImportTest, SampleCreatesSubjectsFoldersFamiliesAndAgainAddsNothing)
{
    // Round 0 creates everything, round 1 imports the same text into the filled job, and round 2
    // does so after reopening, when the subjects must be found from stored data. The same counts
    // in all rounds show that nothing was doubled.
    for (int round = 0; round < 3; ++round) {
        SCOPED_TRACE(round);
        if (round == 2)
            m_job->Reopen();
        Import(QString::fromLatin1(kSample));
        // Three, although the sample has four lines after its heading: the blank one makes no
        // subject.
        ASSERT_EQ(Document().GetItems().size(), 3);
        EXPECT_EQ(FolderNames(), (QStringList{"Room 1", "Room 2"}));
        EXPECT_EQ(Document().GetFamiliesInSet(CObjectID()).size(), 2);
        EXPECT_EQ(IdsOf(Document().GetFamilyItems(Family(QStringLiteral("Lee")))), (QStringList{"S1", "S2"}));
        EXPECT_EQ(IdsOf(Document().GetFamilyItems(Family(QStringLiteral("Kay")))), (QStringList{"S3"}));
        const CObjectID ann = Subject(QStringLiteral("S1"));
        EXPECT_EQ(Document().GetItemFolder(ann), Folder(QStringLiteral("Room 1")));
        EXPECT_EQ(Document().GetItemFolders(ann).size(), 1);
        EXPECT_EQ(Value(ann, "Last"), QStringLiteral("Lee"));
        EXPECT_EQ(AsQString(Document().GetItemLabel(ann)), QStringLiteral("red"));
        EXPECT_EQ(IdsOf(Document().GetFolderItems(Folder(QStringLiteral("Room 1")))), (QStringList{"S1", "S2"}));
    }
}

// What each rule for existing details does to a subject's value and label.
TEST_P(DetailsItemsImportTest, ExistingSubjectFollowsTheRuleForExistingDetails)
{
    struct Case {
        int different;
        const char* label;
        const char* first;
        const char* expectedLabel;
        const char* expectedFirst;
    };
    // Rules 0 and 2 leave the found subject alone. Rule 1 takes the line as it is, so an empty
    // label clears "old". Rule 3 takes only filled columns: "new" replaces "old", but empty texts
    // keep "old" and "Ann".
    const Case cases[] = {
        {0, "new", "Anna", "old", "Ann"},
        {1, "", "Anna", "", "Anna"},
        {2, "new", "Anna", "old", "Ann"},
        {3, "new", "Anna", "new", "Anna"},
        {3, "", "", "old", "Ann"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.different);
        for (const CObjectID& subject : Document().GetItems())
            Document().RemoveItem(subject);
        // A new subject for each case, after removing the earlier one, so that no case starts from
        // values the previous rule has changed.
        const CObjectID ann = AddSubject(QStringLiteral("S1"), QStringLiteral("Ann"), QStringLiteral("old"));
        m_setup.Different = c.different;
        Import(QStringLiteral("head\n%1,Lee,S1,,,%2,\n").arg(QLatin1String(c.first), QLatin1String(c.label)));
        ASSERT_EQ(Document().GetItems().size(), 1);
        EXPECT_EQ(AsQString(Document().GetItemLabel(ann)), QLatin1String(c.expectedLabel));
        EXPECT_EQ(Value(ann, "First"), QLatin1String(c.expectedFirst));
    }
}

TEST_P(DetailsItemsImportTest, UpdateMovesFoundSubjectToTheLinesFolder)
{
    const CObjectID room1 = Document().AddFolder(CObjectID(), u"Room 1", CDetailsValues());
    const CObjectID ann = AddSubject(QStringLiteral("S1"), QStringLiteral("Ann"));
    // A subject has one folder of its own and a separate list of memberships. Both are set to Room
    // 1, because the update has to change the first and also drop the old membership.
    Document().SetItemFolder(ann, room1);
    Document().AddItemToFolder(ann, room1);
    m_setup.Different = 3;
    Import(QStringLiteral("head\nAnn,Lee,S1,Room 2,,,\n"));
    const CObjectID room2 = Folder(QStringLiteral("Room 2"));
    EXPECT_EQ(Document().GetItemFolder(ann), room2);
    EXPECT_FALSE(Document().IsItemInFolder(ann, room1));
    EXPECT_EQ(Document().GetItems().size(), 1);
}

TEST_P(DetailsItemsImportTest, TwoFoldersOfOneNameAreAmbiguous)
{
    const CObjectID a = Document().AddFolder(CObjectID(), u"5A", CDetailsValues());
    const CObjectID b = Document().AddFolder(CObjectID(), u"5A", CDetailsValues());
    // The two lines differ only in case. "5a" equals neither folder exactly and gives Ann nothing.
    // "5A" equals both, so Bob becomes a member of both but gets no folder of his own, as there is
    // no single one to choose. No third folder is made in either case.
    Import(QStringLiteral("head\nAnn,Lee,S1,5a,,,\nBob,Lee,S2,5A,,,\n"));
    const CObjectID ann = Subject(QStringLiteral("S1"));
    const CObjectID bob = Subject(QStringLiteral("S2"));
    EXPECT_TRUE(Document().GetItemFolder(ann).IsEmpty());
    EXPECT_TRUE(Document().GetItemFolders(ann).isEmpty());
    EXPECT_TRUE(Document().GetItemFolder(bob).IsEmpty());
    EXPECT_TRUE(Document().IsItemInFolder(bob, a));
    EXPECT_TRUE(Document().IsItemInFolder(bob, b));
    EXPECT_EQ(Document().GetFolders().size(), 2);
}

// A line that finds two subjects updates both but hands neither to its later steps.
TEST_P(DetailsItemsImportTest, ALineFindingTwoSubjectsUpdatesBothAndGoesNoFurther)
{
    const QList<CObjectID> images = AddImages(1);
    const CObjectID first = AddSubject(QStringLiteral("S1"), QStringLiteral("Ann"));
    const CObjectID second = AddSubject(QStringLiteral("S1"), QStringLiteral("Amy"));
    m_setup.Different = 3;
    m_setup.FieldFolder2 = Col(8);
    m_setup.ItemMatchImage = true;
    m_setup.MatchBy = 1;
    m_setup.MatchImage = 0;
    // The line offers work for later steps: image 1 in column 7 and a second folder, Extra, in
    // column 8. Last arrives in both subjects, while the image and the folder memberships must
    // stay untouched.
    Import(QStringLiteral("head\n,Lee,S1,,,,1,Extra\n"));
    EXPECT_EQ(Document().GetItems().size(), 2);
    for (const CObjectID& subject : {first, second}) {
        EXPECT_EQ(Value(subject, "Last"), QStringLiteral("Lee"));
        EXPECT_TRUE(Document().GetItemFolders(subject).isEmpty());
    }
    EXPECT_EQ(MatchOf(images[0]), QStringLiteral("none"));
}

TEST_P(DetailsItemsImportTest, WithoutUniqueFieldTwoLinesOfOneItemMakeOneSubject)
{
    AddSubject(QStringLiteral("S1"), QStringLiteral("Old"));
    m_setup.ItemUniqueField.clear();
    m_setup.Different = 3;
    // The second line still finds the subject made by the first through the item column, and rule
    // 3 then turns Ann into Anna.
    Import(QStringLiteral("head\nAnn,Lee,S1,,,,\nAnna,Lee,S1,,,,\n"));
    // The existing S1 is not searched; the two lines make one new subject.
    ASSERT_EQ(Document().GetItems().size(), 2);
    QStringList firsts;
    for (const CObjectID& subject : Document().GetItems())
        firsts << Value(subject, "First");
    firsts.sort();
    EXPECT_EQ(firsts, (QStringList{"Anna", "Old"}));
}

TEST_P(DetailsItemsImportTest, LinesMatchImagesAndSetTheirSettings)
{
    const QList<CObjectID> images = AddImages(5);
    m_setup.ItemMatchImage = true;
    m_setup.MatchBy = 1;
    m_setup.MatchImage = 0;
    m_setup.ImportCropping = true;
    m_setup.FieldCropping = Col(8);
    m_setup.ImportCorrections = true;
    m_setup.FieldCorrections = Col(9);
    m_setup.ImportPose = true;
    m_setup.FieldPose = Col(10);
    m_setup.ImportRetouch = true;
    m_setup.FieldRetouch = Col(11);
    m_setup.ImportPrimary = true;
    m_setup.FieldPrimary = Col(12);
    // The bracketed words stand in the Last column. [family] with the family Lee matches image 2
    // to that family, but without a family name image 3 just keeps the text. [board] with a folder
    // matches image 5 to Room 1.
    Import(QStringLiteral("head\n"
                          "Ann,Lee,S1,Room 1,Lee,,1,X+12Y-5S110,I10 C-30 R90 G0 B0 S5,A; B,YES,\n"
                          "Ann,Lee,S1,Room 1,Lee,,4,12 5,,,maybe,p\n"
                          ",[family],,,Lee,,2\n"
                          ",[family],,,,,3\n"
                          ",[board],,Room 1,,,5\n"));
    EXPECT_EQ(MatchOf(images[0]), QStringLiteral("subject S1"));
    EXPECT_EQ(MatchOf(images[3]), QStringLiteral("subject S1"));
    EXPECT_EQ(MatchOf(images[1]), QStringLiteral("family Lee"));
    EXPECT_EQ(MatchOf(images[2]), QStringLiteral("misc [family]"));
    EXPECT_EQ(MatchOf(images[4]), QStringLiteral("folder Room 1"));

    // The numbers are percentages and Y changes its sign: X+12Y-5S110 gives 0.12, 0.05 and 1.1. In
    // "12 5" the third number is missing, so the scale stays 1.0 while the 5 becomes -0.05.
    const CCropScale crop = Document().GetImageCropScale(images[0], CObjectID());
    EXPECT_DOUBLE_EQ(crop.CropX, 0.12);
    EXPECT_DOUBLE_EQ(crop.CropY, 0.05);
    EXPECT_DOUBLE_EQ(crop.Scale, 1.1);
    const CCropScale second = Document().GetImageCropScale(images[3], CObjectID());
    EXPECT_DOUBLE_EQ(second.CropY, -0.05);
    EXPECT_DOUBLE_EQ(second.Scale, 1.0);

    // Out-of-range numbers are cut to a limit: 90 arrives as 40 and -30 as -20, while 10 and 5
    // pass unchanged.
    const CColorCorrect correction = Document().GetImageColorCorrection(images[0]);
    EXPECT_EQ(correction, CColorCorrect(40, 0, 0, 10, -20, 5));

    const CPoseSet poses = Document().GetImagePoses(images[0]);
    EXPECT_EQ(poses, (CPoseSet{u"A", u"B"}));

    // YES set the flag; "maybe" on the later line left it.
    const CObjectID ann = Subject(QStringLiteral("S1"));
    EXPECT_TRUE(Document().IsObjectRetouchPending(COrderObject(COrderObject::Subject, ann)));

    // Only the line with a primary column gives the subject its primary image.
    EXPECT_TRUE(Document().IsMatchPrimary(Document().GetImageMatchEntry(images[3])));
    EXPECT_FALSE(Document().IsMatchPrimary(Document().GetImageMatchEntry(images[0])));
}

TEST_P(DetailsItemsImportTest, MatchByOrderCountsEveryLineOfTheFile)
{
    const QList<CObjectID> images = AddImages(4);
    m_setup.ItemMatchImage = true;
    m_setup.MatchBy = 0;
    Import(QStringLiteral("head\nAnn,Lee,S1,,,,\n\nBob,Lee,S2,,,,\n"));
    EXPECT_EQ(MatchOf(images[0]), QStringLiteral("none"));
    EXPECT_EQ(MatchOf(images[1]), QStringLiteral("subject S1"));
    EXPECT_EQ(MatchOf(images[2]), QStringLiteral("none"));
    EXPECT_EQ(MatchOf(images[3]), QStringLiteral("subject S2"));
}

TEST_P(DetailsItemsImportTest, SequenceCodesMatchEachNewCodeToTheNextImage)
{
    const QList<CObjectID> images = AddImages(3);
    m_setup.ItemMatchImage = true;
    m_setup.MatchBy = 1;
    m_setup.MatchImage = 2;
    // Only a change of code moves on to the next image. Ann's A takes the first image; Bob repeats
    // A and neither gets an image nor takes over Ann's; Cid's B takes the second.
    Import(QStringLiteral("head\nAnn,Lee,S1,,,,A\nBob,Lee,S2,,,,A\nCid,Kay,S3,,,,B\n"));
    EXPECT_EQ(MatchOf(images[0]), QStringLiteral("subject S1"));
    EXPECT_EQ(MatchOf(images[1]), QStringLiteral("subject S3"));
    EXPECT_EQ(MatchOf(images[2]), QStringLiteral("none"));
}

TEST_P(DetailsItemsImportTest, ImageFilesAreAddedOnceAndMissingOnesAsked)
{
    WritePicture(QStringLiteral("ann.png"));
    m_setup.ItemMatchImage = true;
    m_setup.MatchBy = 1;
    m_setup.MatchImage = 3;
    const QString text = QStringLiteral("head\nAnn,Lee,S1,,,,ann.png\nBob,Lee,S2,,,,gone.png\n");
    {
        testsupport::AnsweringPrompt ignore(IDIGNORE);
        Import(text);
        // Only the missing file raises a question. Ignoring it skips the image but not the line,
        // so Bob is still among the two subjects counted below.
        EXPECT_EQ(ignore.texts, QStringList{QStringLiteral("Cannot find bitmap image file gone.png")});
    }
    ASSERT_EQ(Document().GetImageCount(ImageTypeIndividual), 1);
    const CObjectID image = Document().GetImageByNumber(1, ImageTypeIndividual);
    EXPECT_EQ(MatchOf(image), QStringLiteral("subject S1"));
    EXPECT_EQ(Document().GetItems().size(), 2);
    {
        // The second time the image is found in the job by its file name.
        testsupport::AnsweringPrompt ignore(IDIGNORE);
        Import(text);
    }
    EXPECT_EQ(Document().GetImageCount(ImageTypeIndividual), 1);
    EXPECT_EQ(Document().GetItems().size(), 2);
}

// A phone's picture a line names comes in upright by its orientation tag.
TEST_P(DetailsItemsImportTest, AnImageFileComesInUprightByItsOrientationTag)
{
    const QString path = m_files.filePath(QStringLiteral("ann.jpg"));
    orientedjpeg::WriteJpeg(path, orientedjpeg::Quarters(), 6);
    m_setup.ItemMatchImage = true;
    m_setup.MatchBy = 1;
    m_setup.MatchImage = 3;
    Import(QStringLiteral("head\nAnn,Lee,S1,,,,ann.jpg\n"));
    ASSERT_EQ(Document().GetImageCount(ImageTypeIndividual), 1);
    const CObjectID image = Document().GetImageByNumber(1, ImageTypeIndividual);
    const QImage upright = orientedjpeg::Upright(path);
    // Thumbnail and final picture are fetched by separate calls, so both are compared; turning
    // only one of them would leave the job showing the picture in two ways.
    EXPECT_TRUE(orientedjpeg::ShowsAs(Document().Impl().GetThumbnailImage(image, true), upright));
    EXPECT_TRUE(orientedjpeg::ShowsAs(BitmapToQImage(Document().Impl().GetFinalBitmap(image)), upright));
}

// Names that leave the import folder, absolute or with "..", are used only when the user
// allows the folder they reach; the question is asked once per folder. Refused first, then
// allowed, each from a folder of its own.
TEST_P(DetailsItemsImportTest, NamesOutsideTheImportFolderAreAskedAbout)
{
    const QList<CObjectID> images = AddImages(1);
    m_setup.ItemMatchImage = true;
    m_setup.MatchBy = 1;
    m_setup.ImportMask = true;
    m_setup.FieldMask = Col(8);
    m_setup.ImportBackground = true;
    m_setup.FieldBackground = Col(9);
    // Both passes use the same job image. Refusal has to come first, because its check expects an
    // empty mask and background, and the allowed pass fills them.
    for (const int answer : {IDNO, IDYES}) {
        SCOPED_TRACE(answer == IDYES ? "allowed" : "refused");
        QTemporaryDir outside;
        // The expected question contains this path literally, so links in the temporary path are
        // resolved first.
        const QString folder = QDir(outside.path()).canonicalPath();
        for (const char* name : {"mask.png", "backdrop.png", "picture.png"})
            ASSERT_TRUE(Picture(Qt::red).save(QDir(folder).filePath(QLatin1String(name))));
        // Going up one level and down again works because both temporary folders are made side by
        // side in the system's temporary directory.
        const QString climbing = QStringLiteral("../%1/").arg(QFileInfo(folder).fileName());
        const auto question = [&](const char* name) {
            return QStringLiteral("The file '%1/%2' lies outside the folder of the imported file.\n\n"
                                  "Use files from the folder '%1' for this import?")
                .arg(folder, QLatin1String(name));
        };

        // The job's image by number, with an absolute mask name and a climbing background name.
        m_setup.MatchImage = 0;
        {
            testsupport::AnsweringPrompt prompt(answer);
            Import(QStringLiteral("head\nAnn,Lee,S1,,,,1,%1/mask.png,%2backdrop.png\n").arg(folder, climbing));
            // Mask and background lie in the same folder, so one question, raised by the mask,
            // settles both names.
            EXPECT_EQ(prompt.texts, QStringList{question("mask.png")});
        }
        EXPECT_EQ(Document().GetImageMaskId(images[0]).IsEmpty(), answer == IDNO);
        EXPECT_EQ(Document().GetImageBackgroundId(images[0]).IsEmpty(), answer == IDNO);

        // An image file named with "..".
        m_setup.MatchImage = 3;
        {
            testsupport::AnsweringPrompt prompt(answer);
            Import(QStringLiteral("head\nBob,Lee,S2,,,,%1picture.png,,\n").arg(climbing));
            // The same folder is asked about again even after a yes, since an answer holds for one
            // import only. After a no the file counts as missing, which raises the second message.
            QStringList expected{question("picture.png")};
            if (answer == IDNO)
                expected << QStringLiteral("Cannot find bitmap image file %1picture.png").arg(climbing);
            EXPECT_EQ(prompt.texts, expected);
        }
        // The refused pass leaves the one image from AddImages; the allowed pass adds picture.png
        // as the second.
        EXPECT_EQ(Document().GetImageCount(ImageTypeIndividual), answer == IDYES ? 2 : 1);
    }
}

TEST_P(DetailsItemsImportTest, AbortEndsTheLinesButNotTheClosingSteps)
{
    m_setup.ItemMatchImage = true;
    m_setup.MatchBy = 1;
    m_setup.MatchImage = 3;
    m_setup.FormGroup = 2;
    m_setup.FieldGroupRow = Col(8);
    m_setup.FieldGroupRowPosition = Col(9);
    testsupport::AnsweringPrompt abort(IDABORT);
    Import(QStringLiteral("head\nAnn,Lee,S1,Room 1,,,gone.png,1,1\nBob,Lee,S2,Room 1,,,,1,2\n"));
    EXPECT_EQ(abort.texts.size(), 1);
    // Ann was stored before her image failed; Bob's line was never read.
    EXPECT_EQ(IdsOf(Document().GetItems()), QStringList{"S1"});
    // The group page is built after the lines have been read. That it exists with one name shows
    // this step also ran after the abort, using Ann's placement alone.
    const CObjectID room = Folder(QStringLiteral("Room 1"));
    ASSERT_TRUE(Document().FolderHasGroup(room));
    EXPECT_EQ(Document().GetGroupNames(Document().GetFolderGroup(room)).GetNameCount(0), 1);
}

TEST_P(DetailsItemsImportTest, GroupLinesAndPlacementsFillTheGroupPage)
{
    WritePicture(QStringLiteral("class.png"));
    const CObjectID gym = Document().AddFolder(CObjectID(), u"Gym", CDetailsValues());
    m_setup.FormGroup = 2;
    m_setup.FormGroupNamed = true;
    m_setup.FormGroupRowNames = true;
    m_setup.FieldGroupRow = Col(8);
    m_setup.FieldGroupRowPosition = Col(9);
    m_setup.FieldGroupNamed = Col(10);
    m_setup.FieldGroupRowName = Col(11);
    Import(QStringLiteral("head\n"
                          ",[group],,Room 1,,,class.png\n"
                          "Ann,Lee,S1,Room 1,,,,2,3,,\n"
                          "Bob,Lee,S2,Room 1,,,,1,1,,Front\n"
                          "Cid,Kay,S3,Room 1,,,,0,4,,\n"
                          "Dan,Kay,S4,Room 2,,,,1,1,gym,\n"));
    const CObjectID room = Folder(QStringLiteral("Room 1"));
    ASSERT_TRUE(Document().FolderHasGroup(room));
    const CObjectID page = Document().GetFolderGroup(room);
    const QList<CGroupImage> images = Document().GetGroupImages(page);
    ASSERT_EQ(images.size(), 1);
    EXPECT_EQ(Document().GetImageCount(ImageTypeGroup), 1);

    const CGroupNames names = Document().GetGroupNames(page);
    // The rows come out as 2, 1 and 0. Position 3 in row 2 puts Ann at index 2 with blanks before
    // her. Row 0 becomes "No Row", where Cid's position 4 is not used and he stands at index 0. A
    // row name replaces the default "Row n".
    ASSERT_EQ(names.GetRowCount(), 3);
    EXPECT_EQ(AsQString(names.GetRow(0).description), QStringLiteral("Row 2"));
    ASSERT_EQ(names.GetNameCount(0), 3);
    EXPECT_EQ(names.GetName(0, 0).type, CGroupNamePosition::Blank);
    EXPECT_EQ(names.GetName(0, 2).subjectId, Subject(QStringLiteral("S1")));
    EXPECT_EQ(AsQString(names.GetRow(1).description), QStringLiteral("Front"));
    EXPECT_EQ(names.GetName(1, 0).subjectId, Subject(QStringLiteral("S2")));
    EXPECT_EQ(AsQString(names.GetRow(2).description), QStringLiteral("No Row"));
    EXPECT_EQ(names.GetName(2, 0).subjectId, Subject(QStringLiteral("S3")));

    // Dan's line names the group folder Gym: his own folder stays, Gym adds a membership.
    const CObjectID dan = Subject(QStringLiteral("S4"));
    EXPECT_EQ(Document().GetItemFolder(dan), Folder(QStringLiteral("Room 2")));
    EXPECT_TRUE(Document().IsItemInFolder(dan, gym));
    // The line says "gym" and the folder is called Gym, so the group folder is found without
    // regard to case.
    EXPECT_EQ(Document().GetGroupNames(Document().GetFolderGroup(gym)).GetName(0, 0).subjectId, dan);

    // Again: the page keeps its image and the names come out the same.
    Import(QStringLiteral("head\n,[group],,Room 1,,,class.png\n"));
    EXPECT_EQ(Document().GetImageCount(ImageTypeGroup), 1);
    EXPECT_EQ(Document().GetGroupImages(page).size(), 1);
}

TEST_P(DetailsItemsImportTest, ALineNamingItsGroupFolderPlacesAFoundSubjectUnchanged)
{
    const CObjectID ann = AddSubject(QStringLiteral("S1"), QStringLiteral("Ann"), QStringLiteral("old"));
    m_setup.Different = 3;
    m_setup.FormGroup = 2;
    m_setup.FormGroupNamed = true;
    m_setup.FieldGroupRow = Col(8);
    m_setup.FieldGroupRowPosition = Col(9);
    m_setup.FieldGroupNamed = Col(10);
    // The line differs from the stored subject in first name, label, folder and family, and rule 3
    // would normally take these over. Naming the group folder Choir limits the line to placing the
    // subject: position 2 becomes index 1 on Choir's page.
    Import(QStringLiteral("head\nAnna,Lee,S1,Room 1,Lee,new,,1,2,Choir\n"));
    EXPECT_EQ(Value(ann, "First"), QStringLiteral("Ann"));
    EXPECT_EQ(AsQString(Document().GetItemLabel(ann)), QStringLiteral("old"));
    EXPECT_TRUE(Document().GetItemFolder(ann).IsEmpty());
    EXPECT_TRUE(Document().GetFamilyItems(Family(QStringLiteral("Lee"))).isEmpty());
    const CObjectID choir = Folder(QStringLiteral("Choir"));
    EXPECT_TRUE(Document().IsItemInFolder(ann, choir));
    EXPECT_EQ(Document().GetGroupNames(Document().GetFolderGroup(choir)).GetName(0, 1).subjectId, ann);
}

// The lambda adds the store's name to the test names. GoogleTest needs these suffixes to be unique
// and made of letters, digits or underscores.
INSTANTIATE_TEST_SUITE_P(Stores, DetailsItemsImportTest, ::testing::Values(storetest::kJobFile, storetest::kSqlJob),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(DetailsImportTexts, NumbersInTexts)
{
    struct Case {
        const char* text;
        QList<int> numbers;
    };
    // Letters and blanks separate numbers and a sign belongs to the number after it, yet "1-2"
    // gives only the 1. A text without numbers gives an empty list.
    const Case cases[] = {
        {"X+12Y-5S110", {12, -5, 110}},
        {"12 5", {12, 5}},
        {"I10 C-30 R90", {10, -30, 90}},
        {"abc", {}},
        {"1-2", {1}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ReadImportNumbers(QString::fromLatin1(c.text), 6), c.numbers) << c.text;
    // The second argument is an upper limit: the fourth number is dropped.
    EXPECT_EQ(ReadImportNumbers(QStringLiteral("1 2 3 4"), 3), (QList<int>{1, 2, 3}));
}

TEST(DetailsImportTexts, FileNumbersAndRetouchFlags)
{
    // The digits of the file name are joined across the letters between them: 0042 and 7 give 427.
    // Digits in the folder part do not count, so pics2/face.jpg gives 0.
    EXPECT_EQ(NumberFromFileName(QStringLiteral("/pics/IMG_0042b7.jpg")), 427);
    EXPECT_EQ(NumberFromFileName(QStringLiteral("/pics2/face.jpg")), 0);
    for (const char* yes : {"yes", "YES", "1"})
        EXPECT_EQ(ParseRetouchFlag(QString::fromLatin1(yes)), 1) << yes;
    for (const char* no : {"No", "0"})
        EXPECT_EQ(ParseRetouchFlag(QString::fromLatin1(no)), 0) << no;
    // -1 means the text is neither a yes nor a no. The import then leaves the flag as it is, as
    // the "maybe" line in the image test shows.
    for (const char* other : {"", "y", "2", "maybe"})
        EXPECT_EQ(ParseRetouchFlag(QString::fromLatin1(other)), -1) << other;
}

TEST(DetailsImportTexts, NameTableCountsWithoutCaseAndTakesTheExactRun)
{
    DetailsImportNameTable table;
    table.Add(QStringLiteral("Blue"), CObjectID(u"1"));
    table.Add(QStringLiteral("BLUE"), CObjectID(u"2"));
    table.Add(QStringLiteral("Red"), CObjectID(u"3"));
    // Count and First ignore case, so "blue" counts both spellings. Exact compares with case and
    // starts from the first entry of that run: "Blue" gives its one id, while "BLUE", which is not
    // the first, gives an empty list.
    EXPECT_EQ(table.Count(QStringLiteral("blue")), 2);
    EXPECT_EQ(table.Exact(QStringLiteral("Blue")), QList<CObjectID>{CObjectID(u"1")});
    EXPECT_TRUE(table.Exact(QStringLiteral("BLUE")).isEmpty());
    EXPECT_EQ(table.First(QStringLiteral("red")), CObjectID(u"3"));
}

} // namespace
