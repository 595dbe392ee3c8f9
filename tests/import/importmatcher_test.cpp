/*
 * Runs imported images through ImportMatcher and checks what each is matched to, and which
 * subjects, folders, families and details the run leaves in the job. A test fills the fixture's
 * job, builds a matcher on its document and calls Start before the first image. Import adds a
 * picture, hands its key and codes to MatchAddedImage and keeps the outcome in m_outcome, and
 * MatchOf then reads the match back from the job as text. One matcher serves a whole test, so
 * later steps may depend on objects that earlier ones made. The tests are instantiated for a job
 * file and for an SQL job.
 */
#include "importjob.h"

#include "document/details/detailsbulksettings.h"
#include "import/importmatcher.h"

#include <gtest/gtest.h>

namespace {

using namespace importtest;

// Passed as ImportImage's fourth argument by Import; the tests that call ImportImage themselves
// pass 0 there.
constexpr int kLinked = 1;

class ImportMatcherTest : public ::testing::TestWithParam<StoreKind> {
protected:
    void SetUp() override
    {
        // Skipping here leaves m_job null, which is harmless because gtest doesn't run the test
        // body after a skip in SetUp.
        if (GetParam().kind == CTheDocument::StoreSql && !sqltest::FindPrivateServer())
            GTEST_SKIP() << sqltest::NoServerMessage();
        m_job = std::make_unique<ImportJob>(GetParam());
    }

    // A new image of the job, linked to its file as the import adds it, and matched as the
    // import matches it.
    CObjectID Import(ImportMatcher& matcher, const QString& key, const QStringList& codes = {},
                     ImportMatchOptions options = {})
    {
        // Counted before the image is added, so the first image of an empty job is IMG_1.jpg, and
        // one that follows nine others is IMG_10.jpg.
        const int number = m_job->Document().GetImageCount(ImageTypeIndividual) + 1;
        const CObjectID image = m_job->Document().ImportImage(
            0, imagestest::NumberedPicture(number), QStringLiteral("/photos/IMG_%1.jpg").arg(number).toStdU16String(),
            kLinked, nullptr);
        // Only key and codes are filled in. A test that needs hasBarcode or doNotMatch has to
        // build its own input and call the matcher directly.
        ImportMatchInput input;
        input.key = key;
        input.codes = codes;
        m_outcome = matcher.MatchAddedImage(image, input, options);
        return image;
    }

    std::unique_ptr<ImportJob> m_job;
    ImportMatcher::Outcome m_outcome = ImportMatcher::NotMatched;
};

TEST_P(ImportMatcherTest, KeysResolveToSubjectsFamiliesAndFoldersAsTheirPrefixSays)
{
    CTheDocument& document = m_job->Document();
    const CObjectID ann = m_job->AddSubject(QStringLiteral("123"));
    const CObjectID bob = m_job->AddSubject(QStringLiteral("200"));
    // This subject can be reached by its ID 200 and by its key KBOB. MatchOf gives "subject 200"
    // for both, so the table names the way in only by the key it passes.
    document.SetItemKey(bob, u"KBOB");
    // Two subjects share this ID on purpose, so that looking it up is ambiguous.
    m_job->AddSubject(QStringLiteral("dup"));
    m_job->AddSubject(QStringLiteral("dup"));
    document.AddFolder(CObjectID(), u"Gym", CDetailsValues());
    const CObjectID hall = document.AddFolder(CObjectID(), u"Hall", CDetailsValues());
    document.SetFolderKey(hall, u"KHALL");
    document.AddFamily(CObjectID(), CObjectID(), u"Smith", CDetailsValues());
    document.AddFamily(CObjectID(), CObjectID(), u"Smith", CDetailsValues());
    const CObjectID lee = document.AddFamily(CObjectID(), CObjectID(), u"Lee", CDetailsValues());
    document.SetFamilyKey(lee, u"KLEE");
    // Taken before the matcher runs, so the check for one more subject at the end covers the whole
    // table: 555 is the only key that may add one.
    const int subjects = document.GetItems().size();

    ImportMatcher matcher(document);
    matcher.Start();
    struct Step {
        const char* key;
        const char* match;
        bool create = false; // "CreateSubject"
    };
    // The order matters, since the steps share one matcher and one job. "555" finds nothing at
    // first, then makes a subject when create is set, and is then found with create off again.
    const Step steps[] = {
        {"123", "subject 123"},           // identifying text
        {"KBOB", "subject 200"},          // subject key
        {"/%s123", "subject 123"},        // prefixes without case
        {"/%KKBOB", "subject 200"},       // a key that is no family's or folder's
        {"/%KKLEE", "family Lee"},        // a family key first
        {"/%KKHALL", "folder Hall"},      // then a folder key
        {"555", "none"},                  // no subject is made when none are to be
        {"555", "subject 555", true},     // created with the key as its ID
        {"555", "subject 555"},           // and reused in the run
        {"dup", "none"},                  // two subjects have it
        {"/%FGym", "folder Gym"},         // a folder by its name
        {"/%FAnnex", "folder Annex"},     // created
        {"/%FAnnex", "folder Annex"},     // and reused
        {"/%HSmith", "none"},             // two families have the name: none is taken, none made
        {"/%HBrown", "family Brown"},     // created
        {"/%HBrown", "family Brown"},
        {"", "none"},
    };
    for (const Step& step : steps) {
        const CObjectID image = Import(matcher, QString::fromUtf8(step.key), {}, {step.create, 0});
        EXPECT_EQ(m_job->MatchOf(image), QString::fromUtf8(step.match)) << step.key;
    }
    // The key 555 was matched twice but must have made one subject.
    EXPECT_EQ(m_job->SubjectsWithId(QStringLiteral("555")).size(), 1);
    EXPECT_EQ(document.GetItems().size(), subjects + 1);
    int smiths = 0;
    int browns = 0;
    for (const CObjectID& family : document.GetFamilies()) {
        // Each comparison adds 0 or 1, so the sums count the families with that name. Two Smiths
        // mean that the ambiguous name made no third, and one Brown that the second step reused
        // the first step's family.
        smiths += document.GetFamilyName(family) == u"Smith";
        browns += document.GetFamilyName(family) == u"Brown";
    }
    EXPECT_EQ(smiths, 2);
    EXPECT_EQ(browns, 1);
    // Comparing with the whole list also shows that "/%s123" found the existing subject and made
    // no second one with the ID 123.
    EXPECT_EQ(m_job->SubjectsWithId(QStringLiteral("123")), QList<CObjectID>{ann});
}

TEST_P(ImportMatcherTest, AnAmbiguousFolderNameMatchesNone)
{
    CTheDocument& document = m_job->Document();
    document.AddFolder(CObjectID(), u"Gym", CDetailsValues());
    document.AddFolder(CObjectID(), u"Gym", CDetailsValues());
    ImportMatcher matcher(document);
    matcher.Start();
    EXPECT_EQ(m_job->MatchOf(Import(matcher, QStringLiteral("/%FGym"))), QStringLiteral("none"));
    // Still two: an ambiguous name must not be treated like an unknown one, which would create a
    // folder, as "/%FAnnex" does in the test above.
    EXPECT_EQ(document.GetFolders().size(), 2);
}

TEST_P(ImportMatcherTest, CodesSetDetailsPreOrdersAndTheRetouchMark)
{
    CTheDocument& document = m_job->Document();
    const CObjectID ann = m_job->AddSubject(QStringLiteral("777"));
    const COrderObject annRef(COrderObject::Subject, ann);
    ImportMatcher matcher(document);
    matcher.Start();

    // The key picks the subject and the codes act on it. The number in parentheses is how often
    // the item is ordered: PA(2) gives two PA items, while PB(0) and PC(-1) give none, so the
    // order code read below is "/PA///PA". "/%R" sets the retouch mark.
    Import(matcher, QStringLiteral("777"), QStringList{"/%DTeacher%Smith", "/%O/PA(2)", "/%O/PB(0)", "/%O/PC(-1)", "/%R", "/%X"});
    // The SQL job reads order codes against its offer; the job file takes them as items.
    const bool items = GetParam().kind == CTheDocument::StoreJobFile;
    EXPECT_EQ(m_job->Value(ann, "Teacher"), QStringLiteral("Smith"));
    if (items)
        EXPECT_EQ(AsQString(document.GetOrderCode(annRef, u"")), QStringLiteral("/PA///PA"));
    EXPECT_TRUE(document.IsObjectRetouchPending(annRef));

    // Codes run in order. The bare "/%O" removes the two PA items first, then PD(25) is held to
    // 10, so 10 lines remain; without the removal there would be more. "/%r-" takes the retouch
    // mark off again, in lower case.
    Import(matcher, QStringLiteral("777"), QStringList{"/%O", "/%O/PD(25)", "/%r-"});
    if (items)
        EXPECT_EQ(document.GetPreOrder(annRef, u"", CObjectID()).size(), 10);
    EXPECT_FALSE(document.IsObjectRetouchPending(annRef));
    // A bare "/%O" with nothing after it must leave no pre-orders, and this holds for both stores.
    Import(matcher, QStringLiteral("777"), QStringList{"/%O"});
    EXPECT_TRUE(document.GetPreOrder(annRef, u"", CObjectID()).isEmpty());
}

TEST_P(ImportMatcherTest, CodesApplyEvenWhenTheImageIsNotMatched)
{
    CTheDocument& document = m_job->Document();
    const CObjectID ann = m_job->AddSubject(QStringLiteral("9"));
    ImportMatcher matcher(document);
    matcher.Start();
    ImportMatchInput input;
    input.key = QStringLiteral("9");
    input.codes = QStringList{QStringLiteral("/%DTeacher%Jones")};
    // With doNotMatch set the key still finds the subject that the codes apply to, but the image
    // itself stays unmatched.
    input.doNotMatch = true;
    const CObjectID image = document.ImportImage(0, imagestest::NumberedPicture(1), u"lead.jpg", 0, nullptr);
    EXPECT_EQ(matcher.MatchAddedImage(image, input, {}), ImportMatcher::NotMatched);
    EXPECT_EQ(m_job->MatchOf(image), QStringLiteral("none"));
    EXPECT_EQ(m_job->Value(ann, "Teacher"), QStringLiteral("Jones"));
}

TEST_P(ImportMatcherTest, UnmatchedImagesMakeSubjectsWhenAsked)
{
    CTheDocument& document = m_job->Document();
    DetailsFromImagesSettings settings;
    // The two field names differ in case from those read back below, yet the values must land in
    // Number and Teacher.
    settings.UseImageNo = true;
    settings.ImageNoField = QStringLiteral("NUMBER");
    settings.UseImageFilename = true;
    settings.ImageFilenameField = QStringLiteral("teacher");
    SetDetailsFromImagesSettings(DetailsKindSubjects, settings);
    // Nine images come first, so the one imported below is the tenth and its image number is 10.
    for (int n = 0; n < 9; ++n)
        document.ImportImage(0, imagestest::NumberedPicture(n), u"before.jpg", 0, nullptr);
    ImportMatcher matcher(document);
    matcher.Start();

    const CObjectID image = Import(matcher, QString(), {}, {true, 0});
    EXPECT_EQ(m_outcome, ImportMatcher::MatchedToNewSubject);
    // Stops the test here if no subject was made, since first() on an empty list is not allowed.
    ASSERT_EQ(document.GetItems().size(), 1);
    const CObjectID made = document.GetItems().first();
    EXPECT_EQ(m_job->Value(made, "Number"), QStringLiteral("10"));
    EXPECT_EQ(m_job->Value(made, "Teacher"), QStringLiteral("IMG_10.jpg"));
    EXPECT_EQ(document.GetMatchItem(document.GetImageMatchEntry(image)), made);

    // Only images with a barcode make subjects in barcode mode 2; a barcode nobody has
    // makes a subject with it as the ID.
    Import(matcher, QString(), {}, {true, 2});
    EXPECT_EQ(m_outcome, ImportMatcher::NotMatched);
    EXPECT_EQ(document.GetItems().size(), 1);
    ImportMatchInput input;
    input.key = QStringLiteral("888");
    input.hasBarcode = true;
    const CObjectID coded = document.ImportImage(0, imagestest::NumberedPicture(12), u"c.jpg", 0, nullptr);
    // The subject 888 is made by this call, yet the outcome is MatchedByKey; MatchedToNewSubject
    // is what the image without a key got above.
    EXPECT_EQ(matcher.MatchAddedImage(coded, input, {true, 2}), ImportMatcher::MatchedByKey);
    EXPECT_EQ(m_job->MatchOf(coded), QStringLiteral("subject 888"));
}

// The lambda puts the store's name into each test's name, so a failure shows which store it came
// from.
INSTANTIATE_TEST_SUITE_P(Stores, ImportMatcherTest, ::testing::Values(kJobFile, kSqlJob),
                         [](const ::testing::TestParamInfo<StoreKind>& info) { return std::string(info.param.name); });

} // namespace
