// Families, family sets, their folders and members in the SQL job, on the private server:
// what reaches the tables, what another workstation reads back, the events, the caches a
// failed write leaves alone, and the statements a walk over a whole job costs.

#include "document/store/matchtypes.h"
#include "document/store/peopleevents.h"
#include "document/store/peopletypes.h"
#include "document/details/details.h"
#include "document/people/createdstamp.h"
#include "document/people/familieslist.h"
#include "platform/variant.h"
#include "../core/sqljobfixture.h"

#include <QStringList>

#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

using sqljobtest::FieldedSqlStore;
using sqljobtest::SqlJobTest;
using sqljobtest::SqlWorkstationsTest;

namespace {

// The family fields: two columns of every job (a text and a date) and three extras (a text,
// a date and the identifying code). The ids are those the Fields rows of the fixture get.
const CObjectID kMotto(u"1");
const CObjectID kSince(u"2");
// This field and the two below are set up without the all-jobs scope, so their values go to rows
// of FamilyExtras and not to columns. The SQL checks spell these ids out: FieldID=3 is kPhone,
// FieldID=4 is kDay.
const CObjectID kPhone(u"3");
const CObjectID kDay(u"4");
const CObjectID kCode(u"5");

// Takes the bytes as UTF-8, so detail values can be written as plain literals in the tests.
VARIANT Text(const char* text)
{
    return VariantFromQString(QString::fromUtf8(text));
}

// Gives the id as text for splicing into SQL. It is put in without quotes, so it fits ids that are
// plain numbers, as those from LAST_INSERT_ID are.
std::string S(const CObjectID& id)
{
    return id.toQString().toStdString();
}

// Keeps the order of the ids, so comparing two such lists checks the order of an answer as well as
// its content.
QStringList Texts(const QList<CObjectID>& ids)
{
    QStringList texts;
    for (const CObjectID& id : ids)
        texts << id.toQString();
    return texts;
}

// The family events as "Class(id,...)" texts, in the order they came.
class FamilyEventLog : public EventSink {
public:
    // The event is turned into text while it is being delivered, so the log keeps no reference to
    // it after the call.
    long OnEvent(EventSource*, Event& event) override
    {
        names << Describe(event);
        return 0;
    }
    // Hands out what came since the last call and empties the log, so a check sees just the events
    // of the steps before it. Tests also call it and drop the result, to get rid of the events of
    // their preparation.
    QStringList Take()
    {
        const QStringList taken = names;
        names.clear();
        return taken;
    }
    QStringList names;

private:
    // Writes the name and the ids as in MoveFamilyEvent(7,,3). Ev below must build exactly the
    // same form, because sent and expected events are compared as texts.
    static QString Ids(const char* name, std::initializer_list<CObjectID> ids)
    {
        QStringList parts;
        for (const CObjectID& id : ids)
            parts << id.toQString();
        return QString::fromLatin1(name) + QLatin1Char('(') + parts.join(QLatin1Char(',')) + QLatin1Char(')');
    }
    // Tries the classes one after another and returns at the first that fits. A new event class
    // needs a line here before a test can tell it by name.
    static QString Describe(const Event& event)
    {
// For events with one id. The # makes the class name itself the text, so ONE(AddFamilyEvent) gives
// AddFamilyEvent(7) for family 7 and the name cannot drift from the class.
#define ONE(Class)                                                                           \
    if (auto* e = EventCast<Class>(event))                                                   \
        return Ids(#Class, {e->id});
// For events that name a folder besides the family: family 7 and folder 3 give
// FamilyFolderEvent(7,3), in this order.
#define TWO(Class)                                                                           \
    if (auto* e = EventCast<Class>(event))                                                   \
        return Ids(#Class, {e->id, e->folder});
// For events told by their class alone. The text has no brackets, as Ev gives it when called
// without ids.
#define NONE(Class)                                                                          \
    if (IsEvent<Class>(event))                                                               \
        return QStringLiteral(#Class);
        NONE(FamilyEvent)
        NONE(FolderEvent)
        ONE(AddFamilyEvent)
        ONE(RemoveFamilyEvent)
        ONE(ChangeFamilyEvent)
        ONE(RenameFamilyEvent)
        ONE(FamilyItemsEvent)
        ONE(FamilyTagsEvent)
        ONE(AddFamilySetEvent)
        ONE(RemoveFamilySetEvent)
        ONE(RenameFamilySetEvent)
        TWO(FamilyAddFolderEvent)
        TWO(FamilyRemoveFolderEvent)
        TWO(FamilyFolderEvent)
        if (auto* e = EventCast<MoveFamilyEvent>(event))
            return Ids("MoveFamilyEvent", {e->id, e->previous, e->next});
#undef ONE
#undef TWO
#undef NONE
        // An event of a class not listed above still leaves an entry, so a check of the whole list
        // fails on it instead of passing it over.
        return QStringLiteral("other");
    }
};

// The expected side of an event check, in the form that Describe writes. Ev("FamilyEvent") gives
// the bare name; Ev("MoveFamilyEvent", {a, b, c}) gives the name with three ids in brackets. Empty
// ids go through the same conversion on both sides, so they compare equal too.
QString Ev(const char* name, std::initializer_list<CObjectID> ids = {})
{
    if (ids.size() == 0)
        return QString::fromLatin1(name);
    QStringList parts;
    for (const CObjectID& id : ids)
        parts << id.toQString();
    return QString::fromLatin1(name) + QLatin1Char('(') + parts.join(QLatin1Char(',')) + QLatin1Char(')');
}

// The test's detail setup, and poses of images that the test gives, as the image store would.
class PosedSqlStore : public FieldedSqlStore {
public:
    // Takes the poses by reference and hands the rest on to the fielded store. The caller's map
    // must therefore exist for as long as this store is asked for poses.
    PosedSqlStore(std::shared_ptr<sql::Server> connection, CTheDocument* owner, const CDetailsSetup& setup,
                  const std::map<CObjectID, CPoseSet>& poses)
        : FieldedSqlStore(std::move(connection), owner, setup), m_poses(poses)
    {
    }
    // An image the test gave no poses answers an empty set. The lookup runs at each call, so it
    // sees what the test has put into the map up to then.
    CPoseSet GetImagePoses(const CObjectID& image) override
    {
        const auto found = m_poses.find(image);
        return found == m_poses.end() ? CPoseSet() : found->second;
    }

private:
    // A reference and not a copy: the pose test fills the map long after the job was opened, and a
    // copy made at opening would stay empty.
    const std::map<CObjectID, CPoseSet>& m_poses;
};

// Opens a job whose store knows the five family fields and takes its poses from m_poses. The tests
// write through Store(), look into the tables with Of and Single, and ask Other() for what a
// second workstation reads from the same database.
class SqlFamiliesTest : public SqlWorkstationsTest<FamilyEventLog> {
protected:
    // The order matters: the store factory, the field rows, the two columns and the setup must be
    // in place before the job is opened in the last steps.
    void SetUp() override
    {
        SqlJobTest::SetUp();
        // Without a database there is nothing to prepare, and each step below needs the connection
        // or a job on it.
        if (!m_db)
            return;
        // Documents opened from here on get a PosedSqlStore. The lambda reads m_nextConnection,
        // m_setup and m_poses of the fixture when a store is made, not now, so the setup may be
        // filled after this call.
        CTheDocument::SetStoreFactory(CTheDocument::StoreSql,
                                      {[this](CTheDocument* owner) {
                                           return QSharedPointer<CTheDocumentImpl>(
                                               new PosedSqlStore(m_nextConnection, owner, m_setup, m_poses));
                                       },
                                       &CTheDocumentSQL::staticMetaObject, [] { return true; }});
        // The constants kMotto to kCode rest on the order of these rows, which get the ids 1 to 5.
        // A row put in between would shift the ids after it. Type is 3 for the two date fields
        // here and 0 for the text fields.
        m_db->Exec("INSERT INTO Fields (FieldSet,Name,Type) VALUES (5,'Motto',0),(5,'Since',3),(5,'Phone',0),"
                   "(5,'Day',3),(5,'Code',0)");
        // Motto and Since have the all-jobs scope below, so they need real columns in
        // FamilyDetails. Since is asked for as DATETIME, to hold a date and not a text.
        sqljobtest::AddSiteDetailColumn(*m_db, "FamilyDetails", QStringLiteral("Motto"));
        sqljobtest::AddSiteDetailColumn(*m_db, "FamilyDetails", QStringLiteral("Since"), "DATETIME");
        // The setup has to agree with the Fields rows and the columns above in id, name and type,
        // as the store is given its fields from here.
        m_setup.FamilyFields.Add(
            CDetailsField(kMotto, QStringLiteral("Motto"), DetailTypeText, DetailSpecialNone, DetailScopeAllJobs));
        m_setup.FamilyFields.Add(
            CDetailsField(kSince, QStringLiteral("Since"), DetailTypeDate, DetailSpecialNone, DetailScopeAllJobs));
        m_setup.FamilyFields.Add(CDetailsField(kPhone, QStringLiteral("Phone")));
        m_setup.FamilyFields.Add(CDetailsField(kDay, QStringLiteral("Day"), DetailTypeDate));
        // The special kind Unique makes this the identifying field: its texts are what
        // FindFamiliesByIdText searches.
        m_setup.FamilyFields.Add(CDetailsField(kCode, QStringLiteral("Code"), DetailTypeText, DetailSpecialUnique));
        OpenJob(u"Families");
        // Kept as text because it is spliced into the INSERT statements of the tests.
        m_job = std::to_string(SqlJobTest::Store(*m_document).GetJobId());
    }

    CTheDocumentImpl& Store() { return m_document->Impl(); }
    // The same store by its own class, for what the general interface does not offer here, such as
    // InsertFamily, ResetCaches and People().
    CTheDocumentSQL& Sql() { return SqlJobTest::Store(*m_document); }

    // Rows made directly, as other parts of the program make them.
    CObjectID Row(const std::string& insert)
    {
        // LAST_INSERT_ID belongs to the connection, so the query has to follow the insert on the
        // same one with no other insert between. For an insert of several rows it would give the
        // first id, so one row is meant per call.
        m_db->Exec(insert.c_str());
        return CObjectID(QString::fromStdString(Single("SELECT LAST_INSERT_ID()")));
    }
    // The name is put between quotes as it stands, so it must not hold a quote. The row is made
    // past the store, which therefore sends no event for it.
    CObjectID NewFolder(const char* name)
    {
        return Row("INSERT INTO Folders (JobID,Name) VALUES (" + m_job + ",'" + name + "')");
    }
    CObjectID NewSubject()
    {
        // The job is the one column that is set; the tests need no more of a subject than its id.
        return Row("INSERT INTO Subjects (JobID) VALUES (" + m_job + ")");
    }

    // A column of the family's rows in a table, with a further condition when given.
    std::string Of(const CObjectID& family, const std::string& column, const std::string& table = "Families",
                   const std::string& also = "1")
    {
        // The default condition 1 is true for MySQL, so the statement stays well formed without a
        // further one: WHERE FamilyID=7 AND 1. The table may also be a join. The answer is one
        // value as text, with NULL given as the text NULL, so several rows have to be folded with
        // COUNT or GROUP_CONCAT.
        return Single(
            ("SELECT " + column + " FROM " + table + " WHERE FamilyID=" + S(family) + " AND " + also).c_str());
    }

    // Handed to the stores that the factory makes. One test swaps its family fields while the job
    // is open, to see when the store takes up the change.
    CDetailsSetup m_setup;
    // Empty unless a test fills it, so images have no poses by default.
    std::map<CObjectID, CPoseSet> m_poses;
    std::string m_job;
};

// Gives a family one value of each storage kind, text and date in a column and text and date in a
// row, then compares three views: the tables, the second workstation and the store that wrote.
TEST_F(SqlFamiliesTest, AnAddedFamilyIsStoredWithItsLinksAndValuesAndReadBackByAnotherWorkstation)
{
    const CObjectID folder = NewFolder("A");
    const CObjectID set = Store().AddFamilySet(u"2024");
    // Drops the event of the new set, so the next check holds just those of the family.
    m_events.Take();
    CDetailsValues values;
    values.SetValue(kMotto, Text("Be kind"));
    values.SetValue(kSince, VariantFromDate(45413.0)); // 2024-05-01
    values.SetValue(kPhone, Text("555"));
    // Dates count days from 1899-12-30, so this is one day after Since, 2024-05-02. With two
    // different days, a mix-up of the two date fields would show.
    values.SetValue(kDay, VariantFromDate(45414.0));
    const CObjectID family = Store().AddFamily(set, folder, u"Smith", values);
    // The event of the family itself comes first, the general ones after it. FolderEvent comes
    // because a folder was given; the family without one below sends none.
    EXPECT_EQ(m_events.Take(), QStringList({Ev("AddFamilyEvent", {family}), Ev("FamilyEvent"), Ev("FolderEvent")}));

    EXPECT_EQ(Of(family, "Name"), "Smith");
    // Key and global id are made by the store when the family is added, so only their lengths can
    // be foretold.
    EXPECT_EQ(Of(family, "LENGTH(FamilyKey)"), "8");
    EXPECT_EQ(Of(family, "LENGTH(FamilyGID)"), "22");
    EXPECT_EQ(Of(family, "FamilySetID"), S(set));
    EXPECT_EQ(Of(family, "FolderID"), S(folder));
    // The creator's name depends on the machine that runs the test, so the check asks just for the
    // @ in it.
    EXPECT_EQ(Of(family, "CreatedAt IS NOT NULL AND CreatedBy LIKE '%@%'"), "1");
    EXPECT_EQ(Of(family, "CONCAT(Motto,'/',DATE(Since))", "FamilyDetails"), "Be kind/2024-05-01");
    // A text goes to TextValue and leaves DateValue NULL; for the date in the next check it is the
    // other way round. CONCAT is NULL as soon as one part is, hence the IFNULL.
    EXPECT_EQ(Of(family, "CONCAT(TextValue,'/',IFNULL(DateValue,'-'))", "FamilyExtras", "FieldID=3"),
              "555/-");
    EXPECT_EQ(Of(family, "CONCAT(IFNULL(TextValue,'-'),'/',DATE(DateValue))", "FamilyExtras", "FieldID=4"),
              "-/2024-05-02");

    // The second workstation has its own store and caches, so its answers have to come from the
    // database.
    CTheDocumentImpl& other = Other();
    const CFamilyRecord record = other.GetFamilyRecord(family);
    EXPECT_EQ(record.Name, CStringW(u"Smith"));
    EXPECT_EQ(record.Key, Store().GetFamilyKey(family));
    EXPECT_EQ(record.Gid, Store().GetFamilyGID(family));
    EXPECT_EQ(other.GetFamilyGID(family), Store().GetFamilyGID(family));
    // A family added normally carries a stamp, and the next check wants the same moment from both
    // stores.
    EXPECT_FALSE(record.Created.Unstamped);
    EXPECT_EQ(record.Created.CreatedAt, Store().GetFamilyRecord(family).Created.CreatedAt);
    EXPECT_EQ(VariantToQString(record.Values.GetValue(kMotto)), QStringLiteral("Be kind"));
    EXPECT_EQ(VariantToQString(record.Values.GetValue(kPhone)), QStringLiteral("555"));
    EXPECT_EQ(record.Values.GetValue(kSince).dblVal, 45413.0);
    EXPECT_EQ(record.Values.GetValue(kDay).dblVal, 45414.0);
    EXPECT_EQ(other.GetFamilySetOfFamily(family), set);
    EXPECT_EQ(other.GetFamilyFolder(family), folder);
    EXPECT_EQ(other.FindFamilyByGID(Store().GetFamilyGID(family)), family);
    // The key is given in lower case on purpose: the lookup must find it without regard to case.
    EXPECT_EQ(other.FindFamilyByKey(QString::fromStdU16String(record.Key).toLower().toStdU16String()), family);
    EXPECT_TRUE(other.FamilyExists(family));
    EXPECT_FALSE(other.FamilyExists(CObjectID(u"999")));
    EXPECT_EQ(other.GetFamilyName(CObjectID(u"999")), CStringW()) << "no row: empty answers";

    // Without set and folder the row holds NULLs, and no folder event goes out.
    const CObjectID loose = Store().AddFamily(CObjectID(), CObjectID(), u"Doe", CDetailsValues());
    // Two events and not three, since there is no folder whose content changed.
    EXPECT_EQ(m_events.Take(), QStringList({Ev("AddFamilyEvent", {loose}), Ev("FamilyEvent")}));
    EXPECT_EQ(Of(loose, "CONCAT(IFNULL(FamilySetID,'NULL'),'/',IFNULL(FolderID,'NULL'))"), "NULL/NULL");
    EXPECT_EQ(Texts(Store().GetFamilies()), QStringList({family.toQString(), loose.toQString()}));
}

// InsertFamily takes a complete record, so key, stamp and label must arrive unchanged. Just the id
// is given anew, and the global id is derived when the record has none.
TEST_F(SqlFamiliesTest, InsertedRecordsKeepKeyStampAndGlobalIdOrDeriveTheGlobalIdByTheRule)
{
    // The expected value comes from the rule's own function. The test thus shows that the insert
    // follows the rule, not that the digest itself is right.
    const CStringA md5Gid = DeriveObjectGid(CStringA(), CObjectID(u"job-file-id"));
    struct Case {
        const char* name;
        CObjectID id;
        CStringA gid;
        CStringA expectedGid;
    };
    // The cases cover the three ways to a global id. The first record brings one, which wins over
    // its id. The second id has 22 characters (ten digits and twelve letters), the length of a
    // global id, and is taken over. The third has 11 and is replaced by its digest.
    const Case cases[] = {
        {"stored global id kept", CObjectID(u"x"), "AbCdEfGhIjKlMnOpQrStUv", "AbCdEfGhIjKlMnOpQrStUv"},
        {"22-character id is its own global id", CObjectID(u"0123456789abcdefghijkl"), "",
         "0123456789abcdefghijkl"},
        {"other ids give their digest", CObjectID(u"job-file-id"), "", md5Gid},
    };
    for (const Case& c : cases) {
        CFamilyRecord record;
        record.Id = c.id;
        record.Gid = c.gid;
        record.Key = u"KEEPKEY1";
        record.Name = u"N";
        record.Label = u"L";
        // A fixed moment in UTC. The table must show the same 03:04:05 below, so a shift to local
        // time on the way would be noticed.
        record.Created.Stamp(QDateTime(QDate(2020, 1, 2), QTime(3, 4, 5), Qt::UTC), QStringLiteral("ann@pc"));
        const CObjectID family = Sql().InsertFamily(record, CObjectID(), CObjectID());
        // The id of the record serves for the global id alone; the row gets a new one from the
        // database.
        EXPECT_NE(family, c.id) << c.name << ": the database gives the id";
        EXPECT_EQ(Of(family, "FamilyGID"), c.expectedGid) << c.name;
        EXPECT_EQ(Store().GetFamilyGID(family), c.expectedGid) << c.name;
        EXPECT_EQ(Of(family, "CONCAT(FamilyKey,'/',CreatedAt,'/',CreatedBy)"), "KEEPKEY1/2020-01-02 03:04:05/ann@pc")
            << c.name;
        const CFamilyRecord read = Other().GetFamilyRecord(family);
        EXPECT_EQ(read.Created.CreatedBy, QStringLiteral("ann@pc")) << c.name;
        EXPECT_EQ(read.Label, CStringW(u"L")) << c.name;
        // The cases share the key KEEPKEY1, so the row goes before the next case writes that key
        // again.
        m_db->Exec(("DELETE FROM Families WHERE FamilyID=" + S(family)).c_str());
    }
}

// Gives the family a row or link of each kind, fills the caches by asking, removes it and asks
// again. The second family, kept, shares set, folder and order, so a removal that takes too much
// would show as well.
TEST_F(SqlFamiliesTest, RemovingAFamilyDeletesItsOrderItemsAndEveryCachedLinkOfIt)
{
    const CObjectID folder = NewFolder("A");
    const CObjectID further = NewFolder("B");
    const CObjectID subject = NewSubject();
    const CObjectID set = Store().AddFamilySet(u"S");
    CDetailsValues values;
    values.SetValue(kCode, Text("F-1"));
    const CObjectID family = Store().AddFamily(set, folder, u"Smith", values);
    const CObjectID kept = Store().AddFamily(set, folder, u"Jones", CDetailsValues());
    Store().AddFamilyToFolder(family, further);
    Store().AddFamilyItem(family, subject);
    Store().SetFamilyLabel(family, u"SM");
    Store().SetFamilyTags(family, {u"t"});
    // One order with an item for each of the two families; just the item of the removed one may
    // go.
    const std::string order = sqljobtest::AddOrderRow(*m_db, m_job);
    m_db->Exec(("INSERT INTO OrderItems (OrderID,FamilyID) VALUES (" + order + "," + S(family) + "),(" + order + "," +
                S(kept) + ")")
                   .c_str());
    // Every cache of the family is filled before it goes.
    EXPECT_EQ(Store().FindFamiliesByLabel(u"sm").size(), 1);
    // The code was stored as F-1 and is asked for as f-1: this lookup ignores case too.
    EXPECT_EQ(Store().FindFamiliesByIdText(u"f-1").size(), 1);
    EXPECT_EQ(Store().GetFamiliesInSet(set).size(), 2);
    EXPECT_EQ(Store().GetFamiliesWithFolder(folder).size(), 2);
    EXPECT_EQ(Store().GetItemFamilies(subject).size(), 1);
    m_events.Take();

    Store().RemoveFamily(family);
    // No folder event goes out, although the family had a home folder and a further one.
    EXPECT_EQ(m_events.Take(), QStringList({Ev("RemoveFamilyEvent", {family}), Ev("FamilyEvent")}));
    // There is no condition on the family here, so the check covers the whole table: the item of
    // kept is the one row left.
    EXPECT_EQ(Single("SELECT GROUP_CONCAT(FamilyID) FROM OrderItems"), S(kept));
    // The first reader has its caches filled from above and must have cleaned them. The other is
    // first asked here and shows what the tables hold.
    for (CTheDocumentImpl* reader : {&Store(), &Other()}) {
        EXPECT_FALSE(reader->FamilyExists(family));
        EXPECT_EQ(Texts(reader->GetFamilies()), QStringList({kept.toQString()}));
        EXPECT_EQ(Texts(reader->GetFamiliesInSet(set)), QStringList({kept.toQString()}));
        EXPECT_EQ(Texts(reader->GetFamiliesWithFolder(folder)), QStringList({kept.toQString()}));
        EXPECT_TRUE(reader->GetItemFamilies(subject).isEmpty());
        EXPECT_FALSE(reader->IsItemInFamily(subject));
        EXPECT_TRUE(reader->FindFamiliesByLabel(u"SM").isEmpty());
        EXPECT_TRUE(reader->FindFamiliesByIdText(u"F-1").isEmpty());
        EXPECT_TRUE(reader->GetFamilyTags(family).empty());
        EXPECT_TRUE(reader->GetFamilyItems(family).isEmpty());
        EXPECT_EQ(reader->GetFamilySetOfFamily(family), CObjectID());
    }
}

TEST_F(SqlFamiliesTest, TagsAreBoundSoQuotesAndBackslashesDeleteNothingElse)
{
    const CObjectID f = Store().AddFamily(CObjectID(), CObjectID(), u"F", CDetailsValues());
    const CObjectID g = Store().AddFamily(CObjectID(), CObjectID(), u"G", CDetailsValues());
    Store().SetFamilyTags(g, {u"kept"});
    m_events.Take();

    // Each text would upset a statement put together from strings: the quote ends the literal, the
    // backslash at the end swallows the closing quote, and the third turns a condition on one tag
    // into one that is true for every row. The last tests letters beyond ASCII.
    Store().SetFamilyTags(f, {u"O'Brien", u"a\\", u"x') OR ('1'='1", u"Zoë"});
    EXPECT_EQ(m_events.Take(), QStringList({Ev("FamilyTagsEvent", {f}), Ev("FamilyEvent")}));
    // Takes away the third tag and adds A, so the awkward text has to be deleted as well as
    // inserted.
    Store().SetFamilyTags(f, {u"O'Brien", u"a\\", u"Zoë", u"A"});
    const std::set<CStringW> expected{u"A", u"O'Brien", u"Zoë", u"a\\"};
    EXPECT_EQ(Store().GetFamilyTags(f), expected);
    EXPECT_EQ(Other().GetFamilyTags(f), expected);
    // The tag of the other family is the witness: a delete that reaches too far would take it
    // along.
    EXPECT_EQ(Other().GetFamilyTags(g), std::set<CStringW>{u"kept"});

    // Unchanged tags still announce themselves.
    m_events.Take();
    // Compare the detail values, where writing an equal value sends nothing.
    Store().SetFamilyTags(f, expected);
    EXPECT_EQ(m_events.Take(), QStringList({Ev("FamilyTagsEvent", {f}), Ev("FamilyEvent")}));
    Store().SetFamilyTags(f, {});
    // Asks the whole table: with the tags of f gone, the one of g is left.
    EXPECT_EQ(Single("SELECT GROUP_CONCAT(Tag) FROM FamilyTags"), "kept");
    EXPECT_TRUE(Store().GetFamilyTags(f).empty());
    // An empty id gives an empty set of tags and no error.
    EXPECT_TRUE(Store().GetFamilyTags(CObjectID()).empty());
}

TEST_F(SqlFamiliesTest, LabelsAreFoundWithoutCaseAndPreferTheFamiliesOfTheFolder)
{
    const CObjectID a = NewFolder("A");
    const CObjectID b = NewFolder("B");
    const CObjectID inA = Store().AddFamily(CObjectID(), a, u"1", CDetailsValues());
    const CObjectID loose = Store().AddFamily(CObjectID(), CObjectID(), u"2", CDetailsValues());
    m_events.Take();
    // This question comes first so that the lookup already exists, without an answer for doe. The
    // two labels set next must still get into it.
    EXPECT_TRUE(Store().FindFamiliesByLabel(u"doe").isEmpty()) << "asked before anyone has it";
    Store().SetFamilyLabel(inA, u"Doe");
    Store().SetFamilyLabel(loose, u"DOE");
    // Each label change sends its own pair of events, in the order of the calls.
    EXPECT_EQ(m_events.Take(), QStringList({Ev("ChangeFamilyEvent", {inA}), Ev("FamilyEvent"),
                                            Ev("ChangeFamilyEvent", {loose}), Ev("FamilyEvent")}));

    for (CTheDocumentImpl* reader : {&Store(), &Other()}) {
        EXPECT_EQ(reader->FindFamiliesByLabel(u"dOe").size(), 2);
        // Both families have the label, but one of them lives in folder a, so it alone is the
        // answer.
        EXPECT_EQ(Texts(reader->FindFamiliesByLabelInFolder(a, u"doe")), QStringList({inA.toQString()}));
        EXPECT_EQ(reader->FindFamiliesByLabelInFolder(b, u"doe").size(), 2) << "none in the folder: all";
        // An empty label is no label: it finds nothing rather than the families without one.
        EXPECT_TRUE(reader->FindFamiliesByLabel(CStringW()).isEmpty());
    }

    // A new label replaces the old one, also in the lookup.
    Store().SetFamilyLabel(loose, u"Roe");
    EXPECT_EQ(Texts(Store().FindFamiliesByLabel(u"doe")), QStringList({inA.toQString()}));
    EXPECT_EQ(Texts(Store().FindFamiliesByLabel(u"ROE")), QStringList({loose.toQString()}));
    // An empty label deletes the row instead of storing an empty text, as the count of 0 shows.
    Store().SetFamilyLabel(loose, CStringW());
    EXPECT_EQ(Of(loose, "COUNT(*)", "FamilyLabels"), "0");
    EXPECT_EQ(Store().GetFamilyLabel(loose), CStringW());
}

TEST_F(SqlFamiliesTest, DetailValuesGoToTheirColumnOrRowAndEqualOrUnknownValuesChangeNothing)
{
    const CObjectID f = Store().AddFamily(CObjectID(), CObjectID(), u"F", CDetailsValues());
    m_events.Take();

    // There is no field 77 in the setup, so the value is dropped without an error and without an
    // event.
    Store().SetFamilyDetailValue(f, CObjectID(u"77"), Text("x"));
    Store().SetFamilyDetailValue(f, kMotto, Text("m"));
    Store().SetFamilyDetailValue(f, kMotto, Text("m"));
    Store().SetFamilyDetailValue(f, kPhone, Text("1"));
    Store().SetFamilyDetailValue(f, kDay, VariantFromR8(45413.0));
    // Five calls give three events: the unknown field and the second, equal motto change nothing.
    // No FamilyEvent follows here, unlike after a label or tag change.
    EXPECT_EQ(m_events.Take(), QStringList({Ev("ChangeFamilyEvent", {f}), Ev("ChangeFamilyEvent", {f}),
                                            Ev("ChangeFamilyEvent", {f})}));
    EXPECT_EQ(Of(f, "Motto", "FamilyDetails"), "m");
    EXPECT_EQ(Of(f, "DATE(DateValue)", "FamilyExtras", "FieldID=4"), "2024-05-01")
        << "a date field's number is stored as a date";
    // An empty value deletes the row in FamilyExtras; no row with an empty text or NULL is left
    // behind.
    Store().SetFamilyDetailValue(f, kPhone, VARIANT());
    EXPECT_EQ(Of(f, "COUNT(*)", "FamilyExtras", "FieldID=3"), "0");

    // The whole set replaces every value: what it lacks is cleared.
    CDetailsValues values;
    values.SetValue(kSince, VariantFromR8(36925.0)); // 2001-02-03
    values.SetValue(kPhone, Text("n"));
    Store().SetFamilyDetailValues(f, values);
    // The first event belongs to the phone cleared above, the second to the whole set, which sends
    // one event however many values it changes.
    EXPECT_EQ(m_events.Take(), QStringList({Ev("ChangeFamilyEvent", {f}), Ev("ChangeFamilyEvent", {f})}));
    EXPECT_EQ(Of(f, "CONCAT(IFNULL(Motto,'NULL'),'/',DATE(Since))", "FamilyDetails"), "NULL/2001-02-03");
    // Field 3 is back with its new value, while the row of field 4 is gone because the new set
    // lacks a day.
    EXPECT_EQ(Of(f, "GROUP_CONCAT(FieldID ORDER BY FieldID)", "FamilyExtras"), "3");
    CTheDocumentImpl& other = Other();
    EXPECT_EQ(VariantToQString(other.GetFamilyDetailValue(f, kPhone)), QStringLiteral("n"));
    EXPECT_EQ(other.GetFamilyDetailValue(f, kMotto).vt, VT_EMPTY);
    EXPECT_EQ(other.GetFamilyDetailValue(f, kDay).vt, VT_EMPTY);
    // Since and Phone. Cleared fields are not counted as empty values.
    EXPECT_EQ(other.GetFamilyDetailValues(f).GetCount(), 2);
}

// Lets the inserts into three tables fail, tries every kind of write that needs them, and then
// compares cache, events and tables with the state before.
TEST_F(SqlFamiliesTest, AFailedWriteLeavesCacheEventsAndDatabaseAsTheyWere)
{
    CDetailsValues before;
    before.SetValue(kMotto, Text("1"));
    before.SetValue(kPhone, Text("x"));
    const CObjectID f = Store().AddFamily(CObjectID(), CObjectID(), u"F", before);
    Store().SetFamilyTags(f, {u"t"});
    Store().SetFamilyLabel(f, u"old");
    EXPECT_EQ(Store().FindFamiliesByLabel(u"old").size(), 1);
    m_events.Take();
    // The triggers refuse inserts alone. Deletes and updates still succeed, so a write that first
    // deletes and then inserts would lose the old rows unless both are undone together.
    for (const char* table : {"FamilyExtras", "FamilyTags", "FamilyLabels"})
        m_db->Exec(std::string("CREATE TRIGGER refuse_") + table + " BEFORE INSERT ON " + table +
                   " FOR EACH ROW SIGNAL SQLSTATE '45000'");

    // The phone's row goes first and would be gone from the cache, had it been written alone.
    CDetailsValues after;
    after.SetValue(kMotto, Text("2"));
    // The day needs a new row in FamilyExtras, which the trigger refuses. By then the motto's
    // column or the phone's row may already have been changed, and that must be taken back.
    after.SetValue(kDay, VariantFromDate(45413.0));
    EXPECT_ANY_THROW(Store().SetFamilyDetailValues(f, after));
    EXPECT_ANY_THROW(Store().SetFamilyTags(f, {u"u"}));
    EXPECT_ANY_THROW(Store().SetFamilyLabel(f, u"new"));
    // The row in Families itself can be written; the value for the day is what fails. The count of
    // 1 at the end shows that the new family's row does not stay behind.
    EXPECT_ANY_THROW(Store().AddFamily(CObjectID(), CObjectID(), u"G", after));
    // Events may go out only once the write has held, so four failures leave the log empty.
    EXPECT_TRUE(m_events.Take().isEmpty());

    EXPECT_EQ(VariantToQString(Store().GetFamilyDetailValue(f, kMotto)), QStringLiteral("1"));
    EXPECT_EQ(VariantToQString(Store().GetFamilyDetailValue(f, kPhone)), QStringLiteral("x"));
    EXPECT_EQ(Store().GetFamilyDetailValue(f, kDay).vt, VT_EMPTY);
    // The family has one row in each table, so the join gives one row: the motto from the column
    // and the phone from the extras, both with their old values.
    EXPECT_EQ(Of(f, "CONCAT(Motto,'/',TextValue)", "FamilyDetails JOIN FamilyExtras USING (FamilyID)"), "1/x");
    EXPECT_EQ(Store().GetFamilyTags(f), std::set<CStringW>{u"t"});
    EXPECT_EQ(Of(f, "GROUP_CONCAT(Tag)", "FamilyTags"), "t");
    EXPECT_EQ(Store().GetFamilyLabel(f), CStringW(u"old"));
    EXPECT_EQ(Of(f, "GROUP_CONCAT(Label)", "FamilyLabels"), "old") << "the old label is not lost";
    EXPECT_EQ(Store().FindFamiliesByLabel(u"old").size(), 1);
    // The failed family must not appear in the cached list either.
    EXPECT_EQ(Texts(Store().GetFamilies()), QStringList({f.toQString()}));
    EXPECT_EQ(Single("SELECT COUNT(*) FROM Families"), "1");
}

TEST_F(SqlFamiliesTest, KeysAndNamesAreWrittenAndFoundOnlyInTheirJob)
{
    const CObjectID f = Store().AddFamily(CObjectID(), CObjectID(), u"A", CDetailsValues());
    m_events.Take();

    // A renewed key sends no event, while a key set by hand below sends two.
    const CStringW renewed = Store().RenewFamilyKey(f);
    EXPECT_TRUE(m_events.Take().isEmpty());
    EXPECT_EQ(Store().GetFamilyKey(f), renewed);
    EXPECT_EQ(Store().FindFamilyByKey(renewed), f);
    // Giving a family a key stores it, as in a job file.
    Store().SetFamilyKey(f, u"FAMK2345");
    Store().RenameFamily(f, u"B");
    EXPECT_EQ(m_events.Take(), QStringList({Ev("ChangeFamilyEvent", {f}), Ev("FamilyEvent"),
                                            Ev("RenameFamilyEvent", {f}), Ev("FamilyEvent")}));
    EXPECT_EQ(Of(f, "CONCAT(FamilyKey,'/',Name)"), "FAMK2345/B");
    CTheDocumentImpl& other = Other();
    EXPECT_EQ(other.GetFamilyName(f), CStringW(u"B"));
    // The family has a key, so the call returns it and makes no new one.
    EXPECT_EQ(other.GetOrCreateFamilyKey(f), CStringW(u"FAMK2345"));
    EXPECT_EQ(Sql().People().GetJobOf(CPeopleSql::Kind::Family, f), Sql().GetJobId());
    // Job 0 is the answer for a family that does not exist.
    EXPECT_EQ(Sql().People().GetJobOf(CPeopleSql::Kind::Family, CObjectID(u"999")), 0);

    // A family of another job is found by its key only across jobs.
    m_db->Exec("INSERT INTO Jobs (JobKey,Name) VALUES ('OTHERJOB','Other')");
    // Inside the statement LAST_INSERT_ID still means the new job, so the insert must follow the
    // one into Jobs directly. Row then reads the same function again and gets the id of the
    // family.
    const CObjectID foreign =
        Row("INSERT INTO Families (JobID,FamilyKey) VALUES (LAST_INSERT_ID(),'FOREIGN1')");
    EXPECT_EQ(Store().FindFamilyByKey(u"FOREIGN1"), CObjectID());
    // The search across jobs ignores case, like the one within the job.
    EXPECT_EQ(Sql().People().FindByKeyInAnyJob(CPeopleSql::Kind::Family, u"foreign1"), foreign);
    EXPECT_EQ(Sql().People().FindByKeyInAnyJob(CPeopleSql::Kind::Family, u"FAMK2345"), f);
    EXPECT_FALSE(Store().FamilyExists(foreign));
}

TEST_F(SqlFamiliesTest, FamilySetsAreStoredWithKeysAndTheirRemovalLeavesTheirFamiliesWithoutASet)
{
    const CObjectID set = Store().AddFamilySet(u"2024");
    // A set announces itself with one event; no general one follows, as it does for a family.
    EXPECT_EQ(m_events.Take(), QStringList({Ev("AddFamilySetEvent", {set})}));
    EXPECT_EQ(Single(("SELECT LENGTH(FamilySetKey) FROM FamilySets WHERE FamilySetID=" + S(set)).c_str()), "8");
    CFamilySetRecord record;
    record.Key = u"SETKEY01";
    record.Name = u"Given";
    // A record that brings its own key keeps it, while AddFamilySet above had one of 8 characters
    // made.
    const CObjectID given = Sql().InsertFamilySet(record);
    EXPECT_EQ(Store().GetFamilySetKey(given), CStringW(u"SETKEY01"));
    EXPECT_EQ(Store().FindFamilySetByKey(u"setkey01"), given);
    EXPECT_EQ(Texts(Store().GetFamilySets()), QStringList({set.toQString(), given.toQString()}));

    Store().RenameFamilySet(set, u"2025");
    const CStringW key = Store().RenewFamilySetKey(set);
    // The set inserted from a record is announced like any other. The renewed key sends nothing,
    // hence two events and not three.
    EXPECT_EQ(m_events.Take(), QStringList({Ev("AddFamilySetEvent", {given}), Ev("RenameFamilySetEvent", {set})}));
    EXPECT_EQ(Other().GetFamilySetName(set), CStringW(u"2025"));
    EXPECT_EQ(Other().FindFamilySetByKey(key), set);
    EXPECT_EQ(Store().GetFamilySetKey(set), key);

    // Asking for a set the job lacks answers empty and adds nothing to the list.
    EXPECT_EQ(Store().GetFamilySet(CObjectID(u"999")).Name, CStringW());
    // The rename of an unknown id must neither fail nor create a set, and the list stays at two.
    Store().RenameFamilySet(CObjectID(u"999"), u"ghost");
    EXPECT_EQ(Store().GetFamilySets().size(), 2);

    const CObjectID family = Store().AddFamily(set, CObjectID(), u"Smith", CDetailsValues());
    const CObjectID loose = Store().AddFamily(CObjectID(), CObjectID(), u"Doe", CDetailsValues());
    // The empty id asks for the families that are in no set.
    EXPECT_EQ(Texts(Store().GetFamiliesInSet(CObjectID())), QStringList({loose.toQString()}));
    EXPECT_EQ(Texts(Store().GetFamiliesInSet(set)), QStringList({family.toQString()}));
    m_events.Take();
    Store().RemoveFamilySet(set);
    // Just the set is announced: the family that loses its set gets no event of its own.
    EXPECT_EQ(m_events.Take(), QStringList({Ev("RemoveFamilySetEvent", {set})}));
    // The second workstation was asked for sets above, before the removal, so what it has cached
    // must be read again first.
    m_other->Refresh();
    for (CTheDocumentImpl* reader : {&Store(), &Other()}) {
        EXPECT_EQ(Texts(reader->GetFamilySets()), QStringList({given.toQString()}));
        EXPECT_EQ(reader->GetFamilySetOfFamily(family), CObjectID());
        // The family that was in the removed set takes its place by id, before loose, and is not
        // put at the end of the list.
        EXPECT_EQ(Texts(reader->GetFamiliesInSet(CObjectID())), QStringList({family.toQString(), loose.toQString()}));
        EXPECT_TRUE(reader->GetFamiliesInSet(set).isEmpty());
    }
}

// Set ids and family ids come from different tables and may be equal. A store that mixed up the
// two kinds in its caches would pass elsewhere and fail here.
TEST_F(SqlFamiliesTest, MovingAFamilyKeepsEverySetListExactAlsoWhenItsIdIsTheSetsId)
{
    const CObjectID set = Store().AddFamilySet(u"S");
    const CObjectID family = Store().AddFamily(CObjectID(), CObjectID(), u"F", CDetailsValues());
    // The rest proves nothing about equal ids unless this holds, so the test stops here otherwise.
    // It relies on both tables starting empty, with nothing inserted before.
    ASSERT_EQ(family, set) << "the first rows of both tables have the same id";
    // This question and the next fill the lists of both sides of the move, so the move has to
    // correct them and cannot leave it to a later read.
    EXPECT_EQ(Texts(Store().GetFamiliesInSet(CObjectID())), QStringList({family.toQString()}));
    EXPECT_TRUE(Store().GetFamiliesInSet(set).isEmpty());
    m_events.Take();

    Store().MoveFamily(family, set);
    // The event carries the family, the set it left and the set it entered. The empty id in the
    // middle means that it came from no set.
    EXPECT_EQ(m_events.Take(), QStringList({Ev("MoveFamilyEvent", {family, CObjectID(), set}), Ev("FamilyEvent")}));
    EXPECT_EQ(Of(family, "FamilySetID"), S(set));
    EXPECT_TRUE(Store().GetFamiliesInSet(CObjectID()).isEmpty());
    EXPECT_EQ(Texts(Store().GetFamiliesInSet(set)), QStringList({family.toQString()}));

    // A move to the set it is in does nothing and sends nothing. SetFamilyFolder is different: it
    // announces the same folder again.
    Store().MoveFamily(family, set);
    EXPECT_TRUE(m_events.Take().isEmpty());

    Store().MoveFamily(family, CObjectID());
    EXPECT_EQ(m_events.Take(), QStringList({Ev("MoveFamilyEvent", {family, set, CObjectID()}), Ev("FamilyEvent")}));
    EXPECT_EQ(Of(family, "FamilySetID"), "NULL");
    for (CTheDocumentImpl* reader : {&Store(), &Other()}) {
        EXPECT_EQ(Texts(reader->GetFamiliesInSet(CObjectID())), QStringList({family.toQString()}));
        EXPECT_TRUE(reader->GetFamiliesInSet(set).isEmpty());
        EXPECT_EQ(reader->GetFamilySetOfFamily(family), CObjectID());
    }
}

TEST_F(SqlFamiliesTest, MembersKeepTheirSortOrderAndOneResponsibleMemberAlsoAfterAReset)
{
    const CObjectID family = Store().AddFamily(CObjectID(), CObjectID(), u"F", CDetailsValues());
    const CObjectID ann = NewSubject();
    const CObjectID bob = NewSubject();
    const CObjectID stranger = NewSubject();
    Store().AddFamilyItem(family, ann);
    Store().AddFamilyItem(family, bob);
    Store().AddFamilyItem(family, bob);
    // The two events skipped are those of the new family. Adding bob twice sends its events twice,
    // but the count below shows one row for him.
    EXPECT_EQ(m_events.Take().mid(2), QStringList({Ev("FamilyItemsEvent", {family}), Ev("FamilyEvent"),
                                                   Ev("FamilyItemsEvent", {family}), Ev("FamilyEvent"),
                                                   Ev("FamilyItemsEvent", {family}), Ev("FamilyEvent")}));
    EXPECT_EQ(Of(family, "COUNT(*)", "FamilyMembers"), "2");

    Store().SetFamilyMemberInfo(family, ann, CFamilyMemberInfo{u"1", true});
    // Makes bob responsible after ann was. A family has one responsible member at most, so this
    // takes the flag from ann without naming her.
    Store().SetFamilyMemberInfo(family, bob, CFamilyMemberInfo{u"2", true});
    // The two events skipped are the pair from ann's change. The pair left is bob's, and ann's
    // loss of the flag adds none.
    EXPECT_EQ(m_events.Take().mid(2), QStringList({Ev("FamilyItemsEvent", {family}), Ev("FamilyEvent")}));
    // With ids 1 for ann and 2 for bob the text is 1:1:-,2:2:1. The dash stands for NULL, which is
    // how a member without the flag is stored, and the sort orders stay apart.
    EXPECT_EQ(Of(family, "GROUP_CONCAT(CONCAT(SubjectID,':',SortOrder,':',IFNULL(Responsibility,'-')) "
                         "ORDER BY SubjectID)",
                 "FamilyMembers"),
              S(ann) + ":1:-," + S(bob) + ":2:1");
    EXPECT_FALSE(Store().GetFamilyMemberInfo(family, ann).Responsible);
    EXPECT_TRUE(Store().GetFamilyMemberInfo(family, bob).Responsible);

    // Clearing the flag is stored, so the next reset does not bring it back.
    Store().SetFamilyMemberInfo(family, bob, CFamilyMemberInfo{u"2", false});
    // COUNT of a column skips NULLs, so 0 means that no member has a value there, not even a
    // stored 0.
    EXPECT_EQ(Of(family, "COUNT(Responsibility)", "FamilyMembers"), "0");
    // A subject that is no member gets no attributes.
    Store().SetFamilyMemberInfo(family, stranger, CFamilyMemberInfo{u"9", true});
    EXPECT_EQ(Of(family, "COUNT(Responsibility)", "FamilyMembers"), "0");
    // From here the store has to read the members again, so the loop checks what was written and
    // not what was remembered.
    Sql().ResetCaches();
    for (CTheDocumentImpl* reader : {&Store(), &Other()}) {
        EXPECT_FALSE(reader->GetFamilyMemberInfo(family, bob).Responsible);
        EXPECT_EQ(reader->GetFamilyMemberInfo(family, bob).SortOrder, CStringW(u"2"));
        // Asking about a subject that is no member gives empty attributes and no error.
        EXPECT_EQ(reader->GetFamilyMemberInfo(family, stranger).SortOrder, CStringW());
        EXPECT_FALSE(reader->GetFamilyMemberInfo(family, stranger).Responsible);
        EXPECT_EQ(Texts(reader->GetFamilyItems(family)), QStringList({ann.toQString(), bob.toQString()}));
        EXPECT_EQ(reader->GetItemFamily(ann), family);
    }

    m_events.Take();
    Store().RemoveFamilyItem(family, ann);
    EXPECT_EQ(m_events.Take(), QStringList({Ev("FamilyItemsEvent", {family}), Ev("FamilyEvent")}));
    EXPECT_EQ(Texts(Store().GetFamilyItems(family)), QStringList({bob.toQString()}));
    EXPECT_FALSE(Store().IsItemInFamily(ann));
    EXPECT_TRUE(Other().IsItemInFamily(bob));
}

TEST_F(SqlFamiliesTest, ASubjectsFamiliesInASetAreOrderedByNameThenIdAsText)
{
    const CObjectID set = Store().AddFamilySet(u"S");
    // The ids are chosen so that the two families named Same sort differently as numbers (9, 12)
    // and as texts (12, 9).
    m_db->Exec(("INSERT INTO Families (FamilyID,JobID,Name) VALUES (9," + m_job + ",'Same'),(12," + m_job +
                ",'Same'),(20," + m_job + ",'Alpha')")
                   .c_str());
    // The name comes before all the others, but this family is in a set. It must therefore stay
    // out of the answers for families without one.
    m_db->Exec(("INSERT INTO Families (FamilyID,JobID,FamilySetID,Name) VALUES (30," + m_job + "," + S(set) +
                ",'Aardvark')")
                   .c_str());
    const CObjectID subject = NewSubject();
    for (const char16_t* family : {u"9", u"12", u"20", u"30"})
        Store().AddFamilyItem(CObjectID(family), subject);
    // Alpha comes first by name. The two named Same are ordered by id as text, where 12 is before
    // 9 because 1 is before 9.
    EXPECT_EQ(Texts(Store().GetItemFamiliesInSet(subject, CObjectID())), QStringList({"20", "12", "9"}));
    EXPECT_EQ(Texts(Store().GetItemFamiliesInSet(subject, set)), QStringList({"30"}));
    // The first family of the list without a set. Aardvark would win by name alone, but it is in a
    // set.
    EXPECT_EQ(Store().GetItemFamily(subject), CObjectID(u"20"));
    // Without a set in question the order is by id as a number, so 9 comes before 12 again.
    EXPECT_EQ(Texts(Other().GetItemFamilies(subject)), QStringList({"9", "12", "20", "30"}));
}

TEST_F(SqlFamiliesTest, HomeAndFurtherFoldersSendTheirEventsAndMatchTheDatabase)
{
    const CObjectID f = NewFolder("F");
    const CObjectID g = NewFolder("G");
    const CObjectID family = Store().AddFamily(CObjectID(), CObjectID(), u"Smith", CDetailsValues());
    const CObjectID other = Store().AddFamily(CObjectID(), CObjectID(), u"Jones", CDetailsValues());
    // Fills the list of families without a folder and, in the next line, the empty list of f. The
    // change of home folder must then move the family between them.
    EXPECT_EQ(Store().GetFamiliesWithoutFolder().size(), 2);
    EXPECT_TRUE(Store().GetFamiliesWithFolder(f).isEmpty());
    m_events.Take();

    Store().SetFamilyFolder(family, f);
    Store().SetFamilyFolder(family, f);
    // Setting the folder it already has is announced again. No general event comes with it.
    EXPECT_EQ(m_events.Take(),
              QStringList({Ev("FamilyFolderEvent", {family, f}), Ev("FamilyFolderEvent", {family, f})}));
    EXPECT_EQ(Of(family, "FolderID"), S(f));
    EXPECT_EQ(Texts(Store().GetFamiliesWithFolder(f)), QStringList({family.toQString()}));
    EXPECT_EQ(Texts(Store().GetFamiliesWithoutFolder()), QStringList({other.toQString()}));
    // The home folder is no further folder, in the cache as in the database.
    EXPECT_FALSE(Store().IsFamilyInFolder(family, f));

    Store().AddFamilyToFolder(family, g);
    Store().AddFamilyToFolder(family, g);
    // An empty folder is no link: nothing is stored or sent.
    Store().AddFamilyToFolder(family, CObjectID());
    const QStringList added{Ev("FamilyAddFolderEvent", {family, g}), Ev("FamilyFolderEvent", {family, g}),
                            Ev("FamilyEvent"), Ev("FolderEvent")};
    EXPECT_EQ(m_events.Take(), added + added) << "a link that exists is announced again; no folder is none";
    // GROUP_CONCAT would show two entries if the second call had made a second row.
    EXPECT_EQ(Of(family, "GROUP_CONCAT(CONCAT(FolderID,':',Type))", "FamilyFolders"), S(g) + ":0");
    EXPECT_TRUE(Store().IsFamilyInFolder(family, g));
    EXPECT_EQ(Texts(Other().GetFamilyFolders(family)), QStringList({g.toQString()}));

    // Leaving the home folder as a further folder also clears the home folder, announced last.
    Store().AddFamilyToFolder(family, f);
    m_events.Take();
    // Here f is the home folder and a further folder at once, so one call has to undo both links.
    Store().RemoveFamilyFromFolder(family, f);
    EXPECT_EQ(m_events.Take(),
              QStringList({Ev("FamilyRemoveFolderEvent", {family, f}), Ev("FamilyFolderEvent", {family, f}),
                           Ev("FamilyEvent"), Ev("FolderEvent"), Ev("FamilyFolderEvent", {family, CObjectID()})}));
    Store().RemoveFamilyFromFolder(family, CObjectID());
    EXPECT_TRUE(m_events.Take().isEmpty());
    for (CTheDocumentImpl* reader : {&Store(), &Other()}) {
        EXPECT_FALSE(reader->IsFamilyInFolder(family, f));
        // The family is still in g. This question and the next are about the home folder alone, so
        // a further folder does not count.
        EXPECT_FALSE(reader->HasFamilyFolder(family));
        EXPECT_EQ(Texts(reader->GetFamiliesWithoutFolder()), QStringList({family.toQString(), other.toQString()}));
        EXPECT_TRUE(reader->GetFamiliesWithFolder(f).isEmpty());
    }
}

TEST_F(SqlFamiliesTest, ARemovedSubjectOrFolderLeavesTheFamilyCachesAsTheDatabase)
{
    const CObjectID folder = NewFolder("F");
    const CObjectID subject = NewSubject();
    const CObjectID kept = NewSubject();
    const CObjectID family = Store().AddFamily(CObjectID(), folder, u"Smith", CDetailsValues());
    // The folder is now home folder and further folder of the same family, so its removal has to
    // clear two kinds of links.
    Store().AddFamilyToFolder(family, folder);
    Store().AddFamilyItem(family, subject);
    Store().AddFamilyItem(family, kept);
    Store().SetFamilyMemberInfo(family, subject, CFamilyMemberInfo{u"1", true});
    // Every cache the removals touch is filled first.
    EXPECT_EQ(Store().GetFamilyItems(family).size(), 2);
    EXPECT_EQ(Store().GetItemFamilies(subject).size(), 1);
    EXPECT_EQ(Store().GetFamiliesWithFolder(folder).size(), 1);
    EXPECT_TRUE(Store().GetFamiliesWithoutFolder().isEmpty());
    EXPECT_TRUE(Store().IsFamilyInFolder(family, folder));

    Store().RemoveItem(subject);
    Store().RemoveFolder(folder);
    // Drops the second workstation, so that Other() opens the job anew and answers from the tables
    // as the removals left them.
    m_other.reset();
    for (CTheDocumentImpl* reader : {&Store(), &Other()}) {
        EXPECT_EQ(Texts(reader->GetFamilyItems(family)), QStringList({kept.toQString()}));
        EXPECT_TRUE(reader->GetItemFamilies(subject).isEmpty());
        // The subject was the responsible member; its attributes must go with the membership.
        EXPECT_FALSE(reader->GetFamilyMemberInfo(family, subject).Responsible);
        EXPECT_EQ(reader->GetFamilyFolder(family), CObjectID());
        EXPECT_TRUE(reader->GetFamiliesWithFolder(folder).isEmpty());
        // Without its home folder the family has to appear in a list that was cached as empty
        // above.
        EXPECT_EQ(Texts(reader->GetFamiliesWithoutFolder()), QStringList({family.toQString()}));
        EXPECT_FALSE(reader->IsFamilyInFolder(family, folder));
        EXPECT_TRUE(reader->GetFamilyFolders(family).isEmpty());
    }
}

TEST_F(SqlFamiliesTest, IdentifyingTextsFollowChangesAndAreReadAgainAfterEitherReset)
{
    CDetailsValues values;
    values.SetValue(kCode, Text("F-1"));
    const CObjectID family = Store().AddFamily(CObjectID(), CObjectID(), u"Smith", values);
    // The values still hold the code F-1, so the second family gets the same one. Identifying
    // texts need not be unique in the data, and the lookup gives both.
    values.SetValue(kPhone, Text("555"));
    const CObjectID twin = Store().AddFamily(CObjectID(), CObjectID(), u"Smyth", values);
    EXPECT_EQ(Texts(Store().FindFamiliesByIdText(u"f-1")), QStringList({family.toQString(), twin.toQString()}));
    Store().SetFamilyDetailValue(twin, kCode, Text("F-2"));
    EXPECT_EQ(Texts(Store().FindFamiliesByIdText(u"F-2")), QStringList({twin.toQString()}));

    // Another workstation's change shows after a refresh of the job.
    Other().SetFamilyDetailValue(family, kCode, Text("F-3"));
    // The change was made through another store, so this one still answers from its own index
    // until it is refreshed.
    EXPECT_EQ(Texts(Store().FindFamiliesByIdText(u"F-1")), QStringList({family.toQString()}));
    m_document->Refresh();
    EXPECT_TRUE(Store().FindFamiliesByIdText(u"F-1").isEmpty());
    EXPECT_EQ(Texts(Store().FindFamiliesByIdText(u"f-3")), QStringList({family.toQString()}));

    // A replaced field list is taken up once the index is reset.
    CDetailsFields fields;
    // In the new list the phone is the identifying field, and the code is no longer in it.
    fields.Add(CDetailsField(kPhone, QStringLiteral("Phone"), DetailTypeText, DetailSpecialUnique));
    m_setup.FamilyFields = fields;
    // The setup has changed but the index was built from the code field, so the phone is not found
    // yet.
    EXPECT_TRUE(Store().FindFamiliesByIdText(u"555").isEmpty());
    Sql().ResetFamilyIdIndex();
    // The twin was the one given a phone, and it is found by it without the job being opened
    // again.
    EXPECT_EQ(Texts(Store().FindFamiliesByIdText(u"555")), QStringList({twin.toQString()}));
}

TEST_F(SqlFamiliesTest, TwoWorkstationsSeeEachOthersFamiliesAfterARefreshAndLoseNone)
{
    CTheDocumentImpl& mine = Store();
    CTheDocumentImpl& theirs = Other();
    const CObjectID subject = NewSubject();
    const CObjectID set = mine.AddFamilySet(u"S");
    const CObjectID a = mine.AddFamily(set, CObjectID(), u"A", CDetailsValues());
    // These three questions make both stores cache their lists before the other side writes.
    EXPECT_EQ(mine.GetFamilies().size(), 1);
    EXPECT_EQ(theirs.GetFamilies().size(), 1);
    EXPECT_EQ(theirs.GetFamilySets().size(), 1);
    const CObjectID b = theirs.AddFamily(CObjectID(), CObjectID(), u"B", CDetailsValues());
    theirs.AddFamilyItem(b, subject);
    theirs.SetFamilyTags(a, {u"theirs"});
    mine.AddFamilyItem(a, subject);
    // This store has not listed b and renames it all the same: the write goes by the id and does
    // not depend on the cached list.
    mine.RenameFamily(b, u"B2");
    EXPECT_EQ(Texts(mine.GetFamilies()), QStringList({a.toQString()})) << "read before their family came";

    m_document->Refresh();
    m_other->Refresh();
    // Both stores must now agree on everything written from either side: the two members, the new
    // name and the tags.
    for (CTheDocumentImpl* reader : {&mine, &theirs}) {
        EXPECT_EQ(Texts(reader->GetFamilies()), QStringList({a.toQString(), b.toQString()}));
        EXPECT_EQ(Texts(reader->GetItemFamilies(subject)), QStringList({a.toQString(), b.toQString()}));
        EXPECT_EQ(reader->GetFamilyName(b), CStringW(u"B2"));
        EXPECT_EQ(reader->GetFamilyTags(a), std::set<CStringW>{u"theirs"});
        EXPECT_EQ(Texts(reader->GetFamiliesInSet(set)), QStringList({a.toQString()}));
    }
}

TEST_F(SqlFamiliesTest, MatchAnswersAndPosesComeFromTheFamilysImagesInMatchOrder)
{
    const CObjectID family = Store().AddFamily(CObjectID(), CObjectID(), u"Smith", CDetailsValues());
    const CObjectID plain = Store().AddFamily(CObjectID(), CObjectID(), u"Roe", CDetailsValues());
    const CObjectID bare = Store().AddFamily(CObjectID(), CObjectID(), u"Doe", CDetailsValues());
    sqljobtest::AddImageRows(*m_db, m_job, {1, 2, 3, 4, 5});
    // Three images for family, with image 2 marked as primary, and two for plain, with none
    // marked. The family bare gets no images.
    m_db->Exec(("INSERT INTO ImageMatches (ImageID,IsPrimary,FamilyID) VALUES (1,0," + S(family) + "),(2,1," +
                S(family) + "),(3,0," + S(family) + "),(4,0," + S(plain) + "),(5,0," + S(plain) + ")")
                   .c_str());
    // The other workstation opens the job with the primary image first.
    m_db->Exec(("UPDATE Jobs SET IsPrimaryImageFirst=1 WHERE JobID=" + m_job).c_str());
    struct Case {
        const char* name;
        CTheDocumentImpl* store;
        CObjectID family;
        const char16_t* primary;
        MatchStatus status;
    };
    // Store() was opened before the job's flag was set, Other() is first asked after it, so the
    // two give both match orders. A marked image wins in either; without one it is the last image,
    // 5, or with the flag the first, 4. The status holds 2 for three images with one marked and
    // for two with none.
    const Case cases[] = {
        {"primary marked", &Store(), family, u"2", MatchStatus{2, true, false}},
        {"primary marked, first", &Other(), family, u"2", MatchStatus{2, true, false}},
        {"none marked: the last", &Store(), plain, u"5", MatchStatus{2, false, false}},
        {"none marked, first: the first", &Other(), plain, u"4", MatchStatus{2, false, false}},
        {"no images", &Store(), bare, u"", MatchStatus()},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.store->GetFamilyPrimaryImage(c.family), CObjectID(c.primary)) << c.name;
        EXPECT_EQ(c.store->GetFamilyMatchStatus(c.family), c.status) << c.name;
        // Whether a family counts as photographed must follow from the same status, in each case.
        EXPECT_EQ(c.store->IsFamilyPhotographed(c.family), c.status.Count > 0) << c.name;
    }
    EXPECT_EQ(Texts(Store().GetFamilyMatchedImages(family)), QStringList({"1", "2", "3"}));

    // Poses: the union over the images in pose order, and the first image with a pose.
    m_poses[CObjectID(u"1")] = {u"2", u"b"};
    // B equals the b of image 1 without case, and 10 tests the order of numbers.
    m_poses[CObjectID(u"2")] = {u"10", u"B"};
    // 02 is the same pose as the 2 of image 1, because numbers are compared by value.
    m_poses[CObjectID(u"3")] = {u"02", u"Smile"};
    // Image 4 belongs to the other family, so 99 must not show up in the answers for this one.
    m_poses[CObjectID(u"4")] = {u"99"};
    const CPoseSet poses = Store().GetFamilyImagePoses(family);
    // Numbers come first and by value, so 2 is before 10, then the texts without regard to case.
    // Of equal poses the spelling of the first image stays: 2 and not 02, b and not B.
    EXPECT_EQ(std::vector<CStringW>(poses.begin(), poses.end()), (std::vector<CStringW>{u"2", u"10", u"b", u"Smile"}));
    // 002 finds image 1 through its 2, and B finds image 1 through its b, although image 2 has the
    // exact spelling: the first image in order wins. 99 finds none.
    const std::pair<const char16_t*, const char16_t*> withPose[] = {
        {u"002", u"1"}, {u"10", u"2"}, {u"B", u"1"}, {u"smile", u"3"}, {u"99", u""}};
    for (const auto& test : withPose)
        EXPECT_EQ(Store().GetFamilyImageWithPose(family, test.first), CObjectID(test.second))
            << QString::fromStdU16String(test.first).toStdString();
    EXPECT_TRUE(Store().GetFamilyImagePoses(bare).empty());

    Store().RemoveFamily(family);
    EXPECT_TRUE(Store().GetFamilyMatchedImages(family).isEmpty());
    EXPECT_FALSE(Store().IsFamilyPhotographed(family));
    // The three matches of the removed family are gone; the two of plain stay.
    EXPECT_EQ(Single("SELECT COUNT(*) FROM ImageMatches"), "2");
}

// The statements the store's connection has sent of the kinds a walk runs.
long StatementCount(CTheDocumentSQL& store)
{
    // Must be the connection of the store itself, because the session status counts what was sent
    // on that one connection.
    sql::Server& connection = *store.Connection();
    // Adds the plain selects and the runs of prepared statements, since a store may read in either
    // way. The status row holds the name first and the number second, hence value(1).
    return long(sqltest::SelectsSent(connection) +
                sqltest::QueryRows(connection, "SHOW SESSION STATUS LIKE 'Com_stmt_execute'").value(0).value(1).toLongLong());
}

// Runs the same walk over 50 and then 100 families and compares the statements sent. A read per
// family anywhere in the walk would add about 50 in the second round.
TEST_F(SqlFamiliesTest, WalkingEveryFamilyCostsTheSameStatementsForAnyNumberOfFamilies)
{
    const CObjectID set = Store().AddFamilySet(u"S");
    Store().AddFamilySet(u"T");
    const CObjectID folder = NewFolder("F");
    long counts[2] = {0, 0};
    // Goes on counting over both rounds, so the second adds 50 families to the first 50 and the
    // numbers in names and labels do not repeat.
    int added = 0;
    for (int round = 0; round < 2; ++round) {
        // 50 families, then 100: each with values of both kinds, a label, tags and members.
        const int total = round == 0 ? 50 : 100;
        for (; added < total; ++added) {
            const std::string n = std::to_string(added);
            // Written past any store. Families with an odd number go into the set, which is why
            // half of the total is expected in it at the end.
            const CObjectID family = Row("INSERT INTO Families (JobID,FamilySetID,FolderID,Name) VALUES (" + m_job +
                                         "," + (added % 2 ? S(set) : "NULL") + "," + S(folder) + ",'N" + n + "')");
            const std::string id = S(family);
            m_db->Exec(("INSERT INTO FamilyDetails (FamilyID,Motto) VALUES (" + id + ",'m" + n + "')").c_str());
            m_db->Exec(("INSERT INTO FamilyExtras (FamilyID,FieldID,TextValue) VALUES (" + id + ",3,'p" + n + "')")
                           .c_str());
            m_db->Exec(("INSERT INTO FamilyLabels (FamilyID,Label) VALUES (" + id + ",'L" + n + "')").c_str());
            m_db->Exec(("INSERT INTO FamilyTags (FamilyID,Tag) VALUES (" + id + ",'a'),(" + id + ",'b')").c_str());
            const CObjectID subject = NewSubject();
            m_db->Exec(("INSERT INTO FamilyMembers (FamilyID,SubjectID,SortOrder) VALUES (" + id + "," + S(subject) +
                        ",'1')")
                           .c_str());
        }
        // A new document in each round, so that the walk starts with empty caches and pays for all
        // that it reads.
        std::unique_ptr<CTheDocument> document = Open(m_db->Connect());
        CTheDocumentImpl& store = document->Impl();
        CTheDocumentSQL& sqlStore = SqlJobTest::Store(*document);
        // Taken after the job is open, so the cost of opening is not part of the comparison.
        const long before = StatementCount(sqlStore);
        for (const CObjectID& s : store.GetFamilySets())
            EXPECT_FALSE(store.GetFamilySet(s).Key.empty());
        const QList<CObjectID> families = store.GetFamilies();
        // Stops here if families are missing, since the counts of an incomplete walk would mean
        // nothing.
        ASSERT_EQ(families.size(), total);
        int members = 0;
        for (const CObjectID& family : families) {
            EXPECT_FALSE(store.GetFamilyRecord(family).Name.empty());
            // The answer is not checked here; the call is made because its cost belongs to the
            // walk.
            store.GetFamilySetOfFamily(family);
            EXPECT_EQ(store.GetFamilyFolder(family), folder);
            for (const CObjectID& subject : store.GetFamilyItems(family)) {
                EXPECT_EQ(store.GetFamilyMemberInfo(family, subject).SortOrder, CStringW(u"1"));
                // Asks the other way round, from the subject to its families, which must not cost
                // a statement per subject either.
                EXPECT_EQ(Texts(store.GetItemFamilies(subject)), QStringList({family.toQString()}));
                ++members;
            }
            EXPECT_EQ(store.GetFamilyTags(family).size(), 2u);
            // The labels differ from family to family. The size of 1 also shows that the whole
            // label is compared: L1 does not find L10.
            EXPECT_EQ(store.FindFamiliesByLabel(store.GetFamilyLabel(family)).size(), 1);
            EXPECT_FALSE(store.GetFamilyDetailValue(family, kPhone).vt == VT_EMPTY);
        }
        EXPECT_EQ(members, total);
        EXPECT_EQ(store.GetFamiliesInSet(set).size(), total / 2);
        EXPECT_EQ(store.GetFamiliesWithFolder(folder).size(), total);
        // Read right after the walk, before anything else can use this store's connection.
        counts[round] = StatementCount(sqlStore) - before;
    }
    // Equal counts mean that the data is read for the whole job at once and not family by family.
    EXPECT_EQ(counts[0], counts[1]) << counts[0] << " and " << counts[1] << " statements";
    // Guards the level as well, since two equal counts could both be high: fewer than 20
    // statements for 100 families.
    EXPECT_LT(counts[1], 20);
}

} // namespace
