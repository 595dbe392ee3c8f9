/*
 * Checks how field names such as "jobname" or "@folder" are answered, first for a job as a whole
 * and then for one subject in it. The DocumentInfoTest fixture fills a fake store with canned
 * answers and asks the document through GetValue or ExpandFields. ItemInfoTest adds subjects,
 * folders and a family on top and asks through CItemInfoSource, whose lookups go from the subject
 * outwards to the job. The constructors set up the shared store, and a test may change it before
 * it asks. Expected dates, times and prices are made with the application's own formatting
 * functions, so the texts do not depend on the locale.
 */
#include "document/core/document.h"
#include "document/people/objectinfosource.h"
#include "foundation/localehelpers.h"
#include "platform/olecurrency.h"
#include "platform/oledatetime.h"
#include "infostore.h"

#include <gtest/gtest.h>

#include <ctime>

namespace {

// A value of another type becomes a marker with its type number, so a wrong type shows up in the
// failure message and bstrVal is not read from a variant that holds something else.
QString textOf(const VARIANT& value)
{
    return value.vt == VT_BSTR ? BstrToQString(value.bstrVal) : QStringLiteral("<type %1>").arg(value.vt);
}

CDetailsFields fieldList(std::initializer_list<CDetailsField> fields)
{
    CDetailsFields list;
    for (const CDetailsField& field : fields)
        list.Add(field);
    return list;
}

// The first part of each entry is a field id such as "J1", not the field's name; fieldList gives
// the same ids their names.
CDetailsValues valuesOf(std::initializer_list<std::pair<const char16_t*, QString>> entries)
{
    CDetailsValues values;
    for (const auto& entry : entries)
        values.SetValue(CObjectID(entry.first), VariantFromQString(entry.second));
    return values;
}

// The job "Spring" with a season field and a detail field named like a date field.
class DocumentInfoTest : public ::testing::Test {
protected:
    DocumentInfoTest()
    {
        // J2 is called "date" on purpose: its value "not a date" would show up if a detail field
        // were asked before the built-in date field.
        store().detailsSetup.FileFields = fieldList({{u"J1", "Season"}, {u"J2", "date"}});
        store().jobValues = valuesOf({{u"J1", "Spring"}, {u"J2", "not a date"}});
        // Answers are stored under the name of the store method. Setting the same name again
        // replaces the answer, which FileFields uses to turn this into an untitled job.
        store().SetAnswer("GetPathName", CStringW(u"/jobs/Spring 2026.wkz"));
        store().SetAnswer("GetJobName", CStringW(u"Spring"));
    }

    InfoStore& store() { return *m_job.store; }
    CTheDocument& document() { return *m_job.document; }

    // The answer as text, or "-" when the document does not answer.
    QString ask(const CStringW* object, const CStringW& field, int mode = 0)
    {
        VARIANT value;
        // The return value is kept apart from the text: "-" means the field was not answered,
        // while an answered but empty field gives "".
        if (!document().GetValue(object, field, 0, value, mode))
            return QStringLiteral("-");
        return textOf(value);
    }
    // The null object stands for a field written without an object in front, as in "@date" rather
    // than "@file:date".
    QString ask(const CStringW& field) { return ask(nullptr, field); }

    InfoDocument m_job;
};

// The short date of today plus days, before and after the question, so a question asked
// across midnight still matches one of them.
std::pair<QString, QString> dateAround(double days, const std::function<QString()>& question, QString* answer)
{
    const QString before = FormatShortDate(COleDateTime(std::time(nullptr)) + COleDateTimeSpan(days));
    *answer = question();
    const QString after = FormatShortDate(COleDateTime(std::time(nullptr)) + COleDateTimeSpan(days));
    return {before, after};
}

TEST_F(DocumentInfoTest, DateFieldsCountDaysFromToday)
{
    struct Case {
        const char16_t* field;
        double days;
    };
    // The number in parentheses is added to today in days and may be negative. Text that is not a
    // number counts as 0, so "date(abc)" is today, and upper case makes no difference.
    for (const Case& c : {Case{u"date", 0}, Case{u"DATE(1)", 1}, Case{u"date(-7)", -7}, Case{u"date(abc)", 0}}) {
        QString answer;
        const auto expected = dateAround(c.days, [&] { return ask(c.field); }, &answer);
        EXPECT_TRUE(answer == expected.first || answer == expected.second)
            << QString::fromStdU16String(c.field).toStdString() << ": " << answer.toStdString();
    }
}

TEST_F(DocumentInfoTest, TimeFieldCountsSeconds)
{
    // A COleDateTimeSpan counts in days, so 3600 seconds are passed as 3600 / 86400, which is 1/24
    // of a day or one hour. The time is taken on both sides of the question in case the clock
    // moves on in between.
    const QString before = FormatTime(COleDateTime(std::time(nullptr)) + COleDateTimeSpan(3600.0 / 86400.0));
    const QString answer = ask(u"time(3600)");
    const QString after = FormatTime(COleDateTime(std::time(nullptr)) + COleDateTimeSpan(3600.0 / 86400.0));
    EXPECT_TRUE(answer == before || answer == after) << answer.toStdString();
}

TEST_F(DocumentInfoTest, ObjectsOfTheDateAndFileFields)
{
    // "*" and an empty object name leave the date field answered, but "FILE" does not. The file
    // fields are the other way round: they accept "FILE" in any case and refuse "*". An object the
    // document does not know, here "folder", gets no answer even for the job's own Season field.
    const CStringW star = u"*", none, file = u"FILE", other = u"folder";
    EXPECT_EQ(ask(&star, u"date"), ask(u"date"));
    EXPECT_EQ(ask(&none, u"date"), ask(u"date"));
    EXPECT_EQ(ask(&file, u"date"), "-");
    EXPECT_EQ(ask(&file, u"jobname"), "Spring");
    EXPECT_EQ(ask(&star, u"jobname"), "-");
    EXPECT_EQ(ask(&other, u"jobname"), "-");
    EXPECT_EQ(ask(&other, u"Season"), "-");
}

TEST_F(DocumentInfoTest, FileFields)
{
    // Names are matched without regard to case, and each file field answers with and without "job"
    // in front. The filename fields give the last part of the path, the pathfilename fields all of
    // it.
    EXPECT_EQ(ask(u"filename"), "Spring 2026.wkz");
    EXPECT_EQ(ask(u"JobFileName"), "Spring 2026.wkz");
    EXPECT_EQ(ask(u"jobname"), "Spring");
    EXPECT_EQ(ask(u"pathfilename"), "/jobs/Spring 2026.wkz");
    EXPECT_EQ(ask(u"jobpathfilename"), "/jobs/Spring 2026.wkz");

    store().SetAnswer("GetPathName", CStringW());
    EXPECT_EQ(ask(u"jobfilename"), ""); // an untitled job: answered, empty
}

TEST_F(DocumentInfoTest, JobDetailValuesComeAfterTheDateAndFileFields)
{
    // The lower-case name still finds the detail field "Season".
    EXPECT_EQ(ask(u"season"), "Spring");
    EXPECT_NE(ask(u"date"), "not a date");
    EXPECT_EQ(ask(u"unknown"), "-");
}

TEST_F(DocumentInfoTest, ObjectModeAnswersNoDateOrFileField)
{
    // With mode 1 even fields that need nothing but the clock or the path stay unanswered.
    EXPECT_EQ(ask(nullptr, u"date", 1), "-");
    EXPECT_EQ(ask(nullptr, u"filename", 1), "-");
}

TEST_F(DocumentInfoTest, UnansweredFieldsLeaveTheValue)
{
    // The variant starts with a recognisable number, so the test can tell an untouched value from
    // one that was cleared. Callers may therefore put a default in before they ask.
    VARIANT value = VariantFromI4(42);
    EXPECT_FALSE(document().GetValue(nullptr, u"unknown", 0, value, 0));
    EXPECT_EQ(value.vt, VT_I4);
    EXPECT_EQ(value.lVal, 42);
}

TEST_F(DocumentInfoTest, DocumentSourceExpandsTemplates)
{
    // "@@" gives a single "@", a field name ends at the closing parenthesis, and "@file:filename"
    // names the object before the colon.
    EXPECT_EQ(document().ExpandFields(u"@jobname (@Season) @@ @file:filename"), u"Spring (Spring) @ Spring 2026.wkz");
}

TEST(DocumentInfo, DocumentWithoutStoreAnswersNothing)
{
    QTemporaryDir dir;
    // Declared between the directory and the document, so at the end the document goes first, then
    // the override, and the directory with the profile is removed last.
    ProfileFileOverride profile(dir.filePath(QStringLiteral("profile.ini")));
    CTheDocument document(CTheDocument::StoreNone);
    VARIANT value;
    EXPECT_FALSE(document.GetValue(nullptr, u"date", 0, value, 0));
    // In a template an unanswered field is replaced by nothing; the brackets show that the text
    // around it is kept.
    EXPECT_EQ(document.ExpandFields(u"[@date]"), u"[]");
}

// Subjects

class ItemInfoTest : public DocumentInfoTest {
protected:
    ItemInfoTest()
    {
        CDetailsSetup& setup = store().detailsSetup;
        // Two names clash deliberately: I3 is literally called "firstname" beside the special
        // first name field I1, and I4 is called "folder" like the computed folder field. The tests
        // on quoted names and on missing folders depend on them.
        setup.ItemFields = fieldList({{u"I1", "First Name", DetailTypeText, DetailSpecialFirstName},
                                      {u"I2", "Last Name", DetailTypeText, DetailSpecialLastName},
                                      {u"I3", "firstname"},
                                      {u"I4", "folder"},
                                      {u"I5", "Nick"}});
        setup.FolderFields = fieldList({{u"D1", "Teacher"}, {u"D2", "Motto"}, {u"D3", "Room"}});
        // "Room" is both a folder field and a family field, but only the family gets a value for
        // it below.
        setup.FamilyFields = fieldList({{u"A1", "Street"}, {u"A2", "Room"}});

        InfoStore::Item ann;
        ann.folder = u"F1";
        ann.family = u"FA";
        ann.primaryImage = u"IM1";
        ann.first = u"Ann";
        ann.last = u"Smith";
        ann.key = u"KEY1";
        ann.height = u"150";
        ann.values = valuesOf({{u"I1", "Ann"}, {u"I2", "Smith"}, {u"I3", "literal"}, {u"I5", "Annie"}});
        store().items[u"S1"] = ann;

        // Bob has no folder, family or image and an empty first name, so he covers the cases where
        // a computed field has nothing to show.
        InfoStore::Item bob;
        bob.first = u"";
        bob.last = u"Brown";
        bob.values = valuesOf({{u"I4", "folder detail"}});
        store().items[u"S2"] = bob;

        // F1 lies inside F0. Both have a Teacher, so the nearer folder can be seen to win, while
        // only F0 has a Motto, which must be found by going up.
        store().folders[u"F1"] = {u"Class 1A", u"F0", valuesOf({{u"D1", "Ms Lee"}})};
        store().folders[u"F0"] = {u"School", CObjectID(), valuesOf({{u"D1", "Mr Top"}, {u"D2", "Learn"}})};
        store().families[u"FA"] = {u"Smiths", valuesOf({{u"A1", "Main St"}, {u"A2", "family room"}})};
        store().imageNumbers[u"IM1"] = 7;
        // Entered as B, A although the expected text is "A; B", so the order of entry is not what
        // is shown.
        store().imagePoses[u"IM1"] = CPoseSet{u"B", u"A"};
        // Three digits, so the padded image number 7 becomes "007".
        store().imageCount = 120;
        store().SetAnswer("GetFolderKey", CStringW(u"FKEY"));
        store().SetAnswer("GetJobKey", CStringW(u"JOBKEY"));
    }

    CStringW expand(const CObjectID& item, const CStringW& text)
    {
        // A new source for each text, because a source remembers what it has loaded; this way
        // changes made to the store between two calls are seen.
        CItemInfoSource source(&document(), item);
        return source.ExpandFields(text);
    }
};

TEST_F(ItemInfoTest, ComputedFields)
{
    struct Case {
        const char16_t* text;
        const char16_t* expected;
    };
    const Case cases[] = {
        {u"@folder", u"Class 1A"},
        {u"@Family", u"Smiths"},
        {u"@imageno", u"7"},
        {u"@imageno0", u"007"},
        {u"@pose", u"A; B"},
        {u"@retouch", u"0"},
        {u"@key/@subjectkey", u"KEY1/KEY1"},
        {u"@folderkey @jobkey", u"FKEY JOBKEY"},
        {u"@height", u"150"},
        {u"@name", u"Ann Smith"},
        {u"@nick", u"Annie"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(QString::fromStdU16String(expand(u"S1", c.text)), QString::fromStdU16String(c.expected))
            << QString::fromStdU16String(c.text).toStdString();
}

TEST_F(ItemInfoTest, ImageNumberPaddingFollowsTheImageCount)
{
    // The padded number is as wide as the image count: 9 images need one digit and 10 need two, so
    // 7 becomes "07". A count of 0 adds no padding.
    store().imageCount = 9;
    EXPECT_EQ(expand(u"S1", u"@imageno0"), u"7");
    store().imageCount = 10;
    EXPECT_EQ(expand(u"S1", u"@imageno0"), u"07");
    store().imageCount = 0;
    EXPECT_EQ(expand(u"S1", u"@imageno0"), u"7");
}

TEST_F(ItemInfoTest, QuotedNamesAreTakenLiterally)
{
    // Without quotes the name means the subject's first name, although a detail field has exactly
    // this name. The quotes lead to that field.
    EXPECT_EQ(expand(u"S1", u"@firstname"), u"Ann");
    EXPECT_EQ(expand(u"S1", u"@\"firstname\""), u"literal");
}

TEST_F(ItemInfoTest, ValueChainRunsFromSubjectThroughFoldersFamilyAndJob)
{
    EXPECT_EQ(expand(u"S1", u"@Teacher"), u"Ms Lee"); // own folder before its parent
    EXPECT_EQ(expand(u"S1", u"@Motto"), u"Learn");    // from the parent folder
    // Neither F1 nor F0 has a value for its Room field, so the search goes on to the family
    // instead of stopping at the name.
    EXPECT_EQ(expand(u"S1", u"@Room"), u"family room");
    EXPECT_EQ(expand(u"S1", u"@Season"), u"Spring");
    EXPECT_EQ(expand(u"S1", u"@jobname"), u"Spring"); // the document's own fields last
    EXPECT_EQ(expand(u"S1", u"[@unknown]"), u"[]");
}

TEST_F(ItemInfoTest, ObjectsNameTheirOwnValuesOnly)
{
    // With "folder:" in front only the subject's own folder counts: Motto, which a plain "@Motto"
    // finds in the parent, stays empty here.
    EXPECT_EQ(expand(u"S1", u"@folder:Teacher|@folder:Motto"), u"Ms Lee|");
    EXPECT_EQ(expand(u"S1", u"@family:Street"), u"Main St");
    // For a subject, "file:" reaches the job's detail values but not the document's computed
    // fields, so "@file:jobname" is empty although "@jobname" is answered.
    EXPECT_EQ(expand(u"S1", u"@file:Season|@file:Teacher|@file:jobname"), u"Spring||");
    // Nick is the subject's own field, yet an unknown object name in front leaves it unanswered.
    EXPECT_EQ(expand(u"S1", u"@other:Nick"), u"");
}

TEST_F(ItemInfoTest, FolderFieldOfASubjectWithoutFolderFallsToTheDetailField)
{
    EXPECT_EQ(expand(u"S2", u"@folder"), u"folder detail");
    // With an empty first name the last name stands alone, without a leading space.
    EXPECT_EQ(expand(u"S2", u"@name"), u"Brown");
    EXPECT_EQ(expand(u"S2", u"[@imageno][@pose]"), u"[][]");
}

TEST_F(ItemInfoTest, SubjectsNotInTheJobAnswerOnlyJobFields)
{
    // S9 is not in the store, so Nick is empty, but the job's values still come through. With an
    // empty id even those are left out.
    EXPECT_EQ(expand(u"S9", u"@Season/@Nick/@jobname"), u"Spring//Spring");
    EXPECT_EQ(expand(CObjectID(), u"[@Season]"), u"[]");
}

TEST_F(ItemInfoTest, CreationStamp)
{
    // A reference into the store, so the stamp set below is what the next lookup reads.
    InfoStore::Item& ann = store().items[u"S1"];
    EXPECT_EQ(expand(u"S1", u"[@createdat][@createdby]"), u"[][]"); // unstamped

    const QDateTime at(QDate(2024, 3, 5), QTime(12, 0), Qt::UTC);
    ann.record.Created.Stamp(at, QStringLiteral("ann@desk"));
    // The stamp is made in UTC but shown as a local date, so the expected text is converted in the
    // same way.
    const QString date = FormatShortDate(COleDateTime(at.toLocalTime()));
    EXPECT_EQ(QString::fromStdU16String(expand(u"S1", u"@createdat|@createdby")), date + "|ann@desk");
}

TEST_F(ItemInfoTest, OrderFields)
{
    store().SetAnswer("HasPreOrder", true);
    // COleCurrency takes its fraction in ten-thousandths, so this is 12.50.
    store().SetAnswer("GetPreOrderPrice", COleCurrency(12, 5000));
    store().SetAnswer("GetObjectHasPaid", true);
    store().SetAnswer("GetObjectPaymentComment", CStringW(u"cash"));
    store().SetAnswer("IsObjectRetouchPending", true);
    const QString price = FormatCurrency(COleCurrency(12, 5000));
    EXPECT_EQ(QString::fromStdU16String(expand(u"S1", u"@ordercost|@orderscost|@orderpaid|@ordercomment|@retouch")),
              price + "|" + price + "|1|cash|1");

    // The price and the paid mark are still set in the store, but without a pre-order neither is
    // shown.
    store().SetAnswer("HasPreOrder", false);
    EXPECT_EQ(expand(u"S1", u"[@ordercost][@orderpaid]"), u"[][]");

    store().sqlJob = true;
    store().SetAnswer("GetObjectOrdersText", CStringW(u"A.2"));
    EXPECT_EQ(expand(u"S1", u"@order"), u"A.2");
}

TEST_F(ItemInfoTest, PairsAreLoadedOnceAndFoldersWalkedOnlyWhenNeeded)
{
    // One source is kept for both texts, unlike in expand(), because the counts are about what it
    // remembers between lookups.
    CItemInfoSource source(&document(), u"S1");
    source.ExpandFields(u"@Nick @Nick");
    EXPECT_EQ(store().folderValueReads, 1); // the own folder's pair, at the first lookup
    source.ExpandFields(u"@Motto");
    EXPECT_EQ(store().folderValueReads, 2); // the parent folder, read for this field
}

TEST_F(ItemInfoTest, FolderLoopEndsTheWalk)
{
    // F1 and F0 are now each other's parent. An unknown field has to be looked for in every
    // folder, so the walk would not end if it did not notice a folder it had already visited.
    store().folders[u"F0"].parent = u"F1";
    EXPECT_EQ(expand(u"S1", u"[@nothing]"), u"[]");
}

TEST_F(ItemInfoTest, GivenImageReplacesThePrimaryImage)
{
    store().imageNumbers[u"IM2"] = 12;
    // The primary image IM1 would give 7, so the 12 can only come from the image passed here.
    CItemInfoSource source(&document(), u"S1", u"IM2");
    EXPECT_EQ(source.ExpandFields(u"@imageno"), u"12");
}

} // namespace
