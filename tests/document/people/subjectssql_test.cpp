// Subjects of an SQL job: the rows the store writes, what its caches answer (checked
// against a second workstation that reads the database afresh), the events, failed writes,
// and the number of statements a walk over a whole job costs.

#include "document/store/matchtypes.h"
#include "document/store/peopleevents.h"
#include "document/store/peopletypes.h"
#include "document/details/details.h"
#include "document/people/itemslist.h"
#include "foundation/systemhelpers.h"
#include "platform/variant.h"
#include "../core/sqljobfixture.h"

#include <QStringList>

#include <functional>
#include <map>
#include <string>

using sqljobtest::FieldedSqlStore;
using sqljobtest::SqlJobTest;
using sqljobtest::SqlWorkstationsTest;

namespace {

// The subject fields of these tests: the names and the shot day are columns of every job,
// the others rows of the extras.
const CObjectID kLast(u"1");
// These ids match the order in which SetUp inserts the Fields rows, from LastName as 1 to
// StudentID as 8. The SQL in the tests spells them out as numbers, with 3 for the nick name, 5 for
// the grade and 6 for the height, so neither list can be reordered alone.
const CObjectID kFirst(u"2");
const CObjectID kNick(u"3");
const CObjectID kBorn(u"4");
const CObjectID kGrade(u"5");
const CObjectID kHeight(u"6");
const CObjectID kShot(u"7");
// Left out of the fields that SetUp registers. A test that needs an id field adds it to m_setup
// itself, and adding by id value is refused until then.
const CObjectID kStudent(u"8");

// 2024-05-01 as an automation day number.
constexpr double kMayDay = 45413.0;

VARIANT Text(const char* text)
{
    return VariantFromQString(QString::fromUtf8(text));
}

// The poses of images come from the test, which counts the questions.
class PosedSqlStore : public FieldedSqlStore {
public:
    // The map and the counter are kept as references to the fixture's members, so poses that a
    // test enters after the job is open are seen by the store, and the test can read and reset the
    // count.
    PosedSqlStore(std::shared_ptr<sql::Server> connection, CTheDocument* owner, const CDetailsSetup& setup,
                  std::map<CObjectID, CPoseSet>& poses, int& asked)
        : FieldedSqlStore(std::move(connection), owner, setup), m_poses(poses), m_asked(asked)
    {
    }
    // Counts the question before answering it, so an image without poses counts too. The lookup
    // with [] adds an empty set for an unknown image, which is how images 13 and 22 of the match
    // test come to have no poses.
    CPoseSet GetImagePoses(const CObjectID& image) override
    {
        ++m_asked;
        return m_poses[image];
    }

private:
    std::map<CObjectID, CPoseSet>& m_poses;
    int& m_asked;
};

// Fixture with two views of one job. Store() is the workstation under test, whose caches live
// through the whole test, and Other() reads the same database afresh. Comparing both after a
// change shows whether the write reached the database and whether the caches followed it.
class SqlSubjectsTest : public SqlWorkstationsTest<> {
protected:
    // The order matters: the factory, the Fields rows, the extra columns and the field list must
    // all be in place before OpenJob, because the job is opened through the factory and works with
    // that setup.
    void SetUp() override
    {
        SqlJobTest::SetUp();
        if (!m_db)
            return;
        // The factory captures the fixture, so the stores it makes share m_setup, m_poses and
        // m_posesAsked. A field added to m_setup during a test therefore reaches a store that is
        // already open.
        CTheDocument::SetStoreFactory(CTheDocument::StoreSql,
                                      {[this](CTheDocument* owner) {
                                           return QSharedPointer<CTheDocumentImpl>(new PosedSqlStore(
                                               m_nextConnection, owner, m_setup, m_poses, m_posesAsked));
                                       },
                                       &CTheDocumentSQL::staticMetaObject, [] { return true; }});
        // The extras rows name their field in the Fields table.
        m_db->Exec("INSERT INTO Fields (FieldSet,Name,Type) VALUES (3,'LastName',0),(3,'FirstName',0),"
                   "(3,'Nick',0),(3,'Born',3),(3,'Grade',1),(3,'Height',0),(3,'Shot',3),(3,'StudentID',0)");
        // Fields with the scope of all jobs are stored as columns of SubjectDetails, so these
        // columns must exist before a value is written. StudentID gets its column here although
        // its field is registered later, by the tests that use it.
        for (const char* name : {"LastName", "FirstName", "StudentID"})
            sqljobtest::AddSiteDetailColumn(*m_db, "SubjectDetails", QString::fromLatin1(name));
        // The shot day is the one date kept in a column, while Born is a date kept in an extras
        // row. Between them the tests cover both ways a date is stored.
        sqljobtest::AddSiteDetailColumn(*m_db, "SubjectDetails", QStringLiteral("Shot"), "DATETIME");
        // A reference, so the fields go into m_setup itself. Those given DetailScopeAllJobs go to
        // columns, and the others (Nick, Born, Grade, Height) become SubjectExtras rows.
        CDetailsFields& fields = m_setup.ItemFields;
        fields.Add(CDetailsField(kLast, QStringLiteral("LastName"), DetailTypeText, DetailSpecialLastName,
                                 DetailScopeAllJobs));
        fields.Add(CDetailsField(kFirst, QStringLiteral("FirstName"), DetailTypeText, DetailSpecialFirstName,
                                 DetailScopeAllJobs));
        fields.Add(CDetailsField(kNick, QStringLiteral("Nick")));
        fields.Add(CDetailsField(kBorn, QStringLiteral("Born"), DetailTypeDate));
        fields.Add(CDetailsField(kGrade, QStringLiteral("Grade"), DetailTypeInteger));
        fields.Add(CDetailsField(kHeight, QStringLiteral("Height"), DetailTypeText, DetailSpecialHeight));
        fields.Add(CDetailsField(kShot, QStringLiteral("Shot"), DetailTypeDate, DetailSpecialNone,
                                 DetailScopeAllJobs));
        OpenJob(u"Subjects");
    }

    // The job as another workstation sees it: read afresh from the database on each call.
    CTheDocumentImpl& Other() { return OtherAfresh(); }

    // The open job through the general interface. It hides the base's Store(document), which is
    // why Sql() and the walk test call that one by its qualified name.
    CTheDocumentImpl& Store() { return m_document->Impl(); }
    // The same store as Store(), seen as its SQL class, for what the general interface is not used
    // for here: InsertItem, People(), GetJobId() and the connection.
    CTheDocumentSQL& Sql() { return SqlJobTest::Store(*m_document); }

    // The statements the work ran on the store's connection.
    long StatementsOf(const std::function<void()>& work)
    {
        // If the counter reads 10 here and the work runs 3 statements, the second reading gives
        // 14, its own query included, and 14 - 10 - 1 leaves 3.
        const long before = Questions();
        work();
        // The second count is itself a statement.
        return Questions() - before - 1;
    }

    // The server's count of statements for this session. It has to be asked on the store's own
    // connection, as statements of other sessions are not in it.
    long Questions()
    {
        const std::unique_ptr<sql::Result> result = Sql().Connection()->Query("SHOW SESSION STATUS LIKE 'Questions'");
        sql::Value value;
        // Column 0 holds the variable's name and column 1 its value. A failed reading gives -1,
        // and two of them make StatementsOf return -1, so a test that expects 0 statements still
        // fails.
        return result->Next() && result->GetColumn(1, value) ? value.ToQString().toLong() : -1;
    }

    // Keeps the order of the list, so comparing the texts checks the order of an answer as well as
    // its members.
    static QStringList Texts(const QList<CObjectID>& ids)
    {
        QStringList texts;
        for (const CObjectID& id : ids)
            texts << id.toQString();
        return texts;
    }

    // Lists the ids in the order of the set, whatever order they were added in.
    static QStringList Texts(const std::set<CObjectID>& ids)
    {
        return Texts(QList<CObjectID>(ids.begin(), ids.end()));
    }

    // Hands over the events logged since the last call. Tests also call it without using the
    // result, to drop the events of their preparations before the step they check.
    QStringList TakeEvents() { return m_events.Take(); }

    static QString Name(const std::type_info& type) { return EventLog::ClassName(type); }

    // The expected log as class names in order of arrival. One change logs several names, such as
    // AddItemEvent followed by ItemEvent, so both the number and the order of the names count.
    static QStringList Names(std::initializer_list<const std::type_info*> types)
    {
        QStringList names;
        for (const std::type_info* type : types)
            names << Name(*type);
        return names;
    }

    // Starts with a space so that it can be appended straight to a table name. The id goes in
    // unquoted, as a number.
    std::string Where(const CObjectID& subject) const
    {
        return " WHERE SubjectID=" + subject.toQString().toStdString();
    }

    // The select argument carries both column and table, as in "Label FROM SubjectLabels", and the
    // condition on the subject is appended. An SQL NULL comes back as the text NULL, so queries
    // that join texts guard against it with IFNULL.
    std::string Column(const char* select, const CObjectID& subject)
    {
        return Single((std::string("SELECT ") + select + Where(subject)).c_str());
    }

    // An empty parent id puts the folder at the top level of the job.
    CObjectID Folder(const char16_t* name) { return Store().AddFolder(CObjectID(), name, CDetailsValues()); }

    // Shared with the open stores by reference; tests add fields to it while the job is open.
    CDetailsSetup m_setup;
    std::map<CObjectID, CPoseSet> m_poses;
    // Set back to 0 by a test just before the calls whose questions it wants to count.
    int m_posesAsked = 0;
};

// Writes through the store, checks the raw rows next, and then has a second workstation build the
// record from those rows. A value lost on writing and one lost on reading thus fail at different
// checks.
TEST_F(SqlSubjectsTest, AnAddedSubjectIsStoredWholeAndReadBackByAnotherWorkstation)
{
    CDetailsValues values;
    values.SetValue(kLast, Text("Doe"));
    values.SetValue(kNick, Text("JJ"));
    values.SetValue(kBorn, VariantFromR8(kMayDay)); // stored converted to a date
    values.SetValue(kGrade, VariantFromI4(7));
    values.SetValue(kShot, VariantFromR8(kMayDay));
    values.SetValue(kHeight, Text(" \t\r\n")); // blank: no row
    const CObjectID subject = Store().AddItemWithValues(CObjectID(), u"Jane", values);
    // With no home folder there is no FolderEvent; the insertion into a folder further down
    // expects one in addition.
    EXPECT_EQ(TakeEvents(), Names({&typeid(AddItemEvent), &typeid(ItemEvent)}));

    const std::string from = " FROM Subjects" + Where(subject);
    // The empty folder id is stored as NULL and not as 0 or an empty text.
    EXPECT_EQ(Single(("SELECT FolderID" + from).c_str()), "NULL");
    EXPECT_EQ(Single(("SELECT LENGTH(SubjectKey)" + from).c_str()), "8");
    EXPECT_EQ(Single(("SELECT LENGTH(SubjectGID)" + from).c_str()), "22");
    EXPECT_EQ(Single(("SELECT CreatedBy" + from).c_str()), GetUserAtComputer().toStdString());
    // Compared with the server's UTC clock, so a stamp in local time would fail wherever local
    // time is more than two minutes off UTC. The 120 seconds leave room for slow runs and for
    // clocks that differ a little.
    EXPECT_EQ(Single(("SELECT ABS(TIMESTAMPDIFF(SECOND,CreatedAt,UTC_TIMESTAMP()))<120" + from).c_str()), "1");
    EXPECT_EQ(Column("Label FROM SubjectLabels", subject), "Jane");
    // LastName and Shot have the scope of all jobs and so land in columns. The day number 45413
    // must arrive as the date 2024-05-01.
    EXPECT_EQ(Column("CONCAT(LastName,'/',DATE(Shot)) FROM SubjectDetails", subject), "Doe/2024-05-01");
    // Each extras row fills the value column of its field's type, and COALESCE picks the filled
    // one. The result ends with field 5: the blank height, field 6, left no row.
    EXPECT_EQ(Single("SELECT GROUP_CONCAT(CONCAT(FieldID,'=',COALESCE(TextValue,IntegerValue,DATE(DateValue))) "
                     "ORDER BY FieldID) FROM SubjectExtras"),
              "3=JJ,4=2024-05-01,5=7");

    // Kept in a reference because each call of Other() reads the database anew; the checks below
    // can share one reading.
    CTheDocumentImpl& other = Other();
    const CSubjectRecord record = other.GetItemRecord(subject);
    EXPECT_EQ(record.Key, Store().GetItemKey(subject));
    EXPECT_EQ(record.Gid, Store().GetItemGID(subject));
    EXPECT_EQ(record.Gid, Single(("SELECT SubjectGID" + from).c_str()));
    EXPECT_EQ(record.Label, CStringW(u"Jane"));
    EXPECT_FALSE(record.Created.Unstamped);
    // The stamp in the writer's cache must equal the one read from the database, or the two
    // workstations would disagree about the same subject.
    EXPECT_EQ(record.Created.CreatedAt, Store().GetItemRecord(subject).Created.CreatedAt);
    EXPECT_EQ(VariantToQString(record.Values.GetValue(kLast)), QStringLiteral("Doe"));
    EXPECT_EQ(VariantToQString(record.Values.GetValue(kNick)), QStringLiteral("JJ"));
    EXPECT_EQ(record.Values.GetValue(kGrade).lVal, 7);
    // Born comes from an extras row and Shot from a column, yet both must return as the automation
    // day number they were given as, not as a text or another date form.
    EXPECT_EQ(record.Values.GetValue(kBorn).dblVal, kMayDay);
    EXPECT_EQ(record.Values.GetValue(kShot).dblVal, kMayDay);
    EXPECT_FALSE(record.Values.HasValue(kHeight));
    EXPECT_EQ(other.FindItemByGID(record.Gid), subject);
    EXPECT_EQ(Texts(other.GetItems()), QStringList({subject.toQString()}));
    EXPECT_TRUE(other.GetItemFolder(subject).IsEmpty());
}

// Adding in bulk must give the same result as adding one by one, at a cost that does not grow with
// each subject. The danger is a shift: ids read back in a different order from the rows would give
// subjects their neighbours' values.
TEST_F(SqlSubjectsTest, SubjectsAddedAtOnceGoInAsFewStatementsAndAreReadBackEachWithItsOwnRow)
{
    const CObjectID folder = Folder(u"F");
    // Past one statement's rows, so that the ids of a later slice are read back too.
    constexpr int kCount = 1203;
    QList<NewItem> items;
    // The divisors 3, 4, 5 and 2 leave out different parts of different items, so neighbours
    // rarely have the same shape. Item 6 has no folder (6 % 3 = 0), the label L6, the last name
    // Last6, and no grade (6 % 2 = 0); item 0 has nothing but its nick name.
    for (int i = 0; i < kCount; ++i) {
        NewItem item;
        item.Folder = i % 3 ? folder : CObjectID();
        item.Label = i % 4 ? QStringLiteral("L%1").arg(i).toStdU16String() : CStringW();
        if (i % 5)
            item.Values.SetValue(kLast, VariantFromQString(QStringLiteral("Last%1").arg(i)));
        item.Values.SetValue(kNick, VariantFromQString(QStringLiteral("Nick%1").arg(i)));
        if (i % 2)
            item.Values.SetValue(kGrade, VariantFromI4(i));
        item.Values.SetValue(kHeight, Text(" ")); // blank: no row
        items.append(item);
    }
    // Drops the event of the new folder, so that the count below covers the added subjects alone.
    TakeEvents();
    QList<CObjectID> added;
    const long statements = StatementsOf([&] { added = Store().AddItemsWithValues(items); });
    // Stops the test here on a wrong size, because the loop below indexes the list of ids by item.
    ASSERT_EQ(added.size(), kCount);
    // One statement for each subject would already make 1203, so the limit of 40 holds only if the
    // rows go in and are read back in slices.
    EXPECT_LT(statements, 40);
    // Listeners are told of each subject singly, although the rows are written together.
    EXPECT_EQ(TakeEvents().count(Name(typeid(AddItemEvent))), kCount);
    EXPECT_EQ(Single("SELECT COUNT(*) FROM Subjects"), std::to_string(kCount));
    // Field 6 is the height, which was blank in each item.
    EXPECT_EQ(Single("SELECT COUNT(*) FROM SubjectExtras WHERE FieldID=6"), "0");

    CTheDocumentImpl& other = Other();
    for (int i = 0; i < kCount; ++i) {
        const CSubjectRecord record = other.GetItemRecord(added[i]);
        SCOPED_TRACE(i);
        EXPECT_EQ(record.Label, items[i].Label);
        EXPECT_EQ(VariantToQString(record.Values.GetValue(kNick)), QStringLiteral("Nick%1").arg(i));
        // Where i is divisible by 5 no last name was given, and the missing value reads as an
        // empty text. A shifted row would show the name of another item here.
        EXPECT_EQ(VariantToQString(record.Values.GetValue(kLast)), i % 5 ? QStringLiteral("Last%1").arg(i) : QString());
        EXPECT_EQ(record.Values.GetValue(kGrade).vt, i % 2 ? VT_I4 : VT_EMPTY);
        EXPECT_EQ(other.GetItemFolder(added[i]), items[i].Folder);
        EXPECT_EQ(record.Key, Store().GetItemKey(added[i]));
        EXPECT_EQ(record.Gid, Store().GetItemGID(added[i]));
        // Ends after the first bad item, as a shifted list would otherwise report failures for
        // over a thousand subjects. HasFailure also counts checks that failed before the loop.
        if (HasFailure())
            break;
    }
}

// The server refuses the batch once for a conflict, after its subjects went in: the batch is
// sent again whole, each subject once with its own label and values.
TEST_F(SqlSubjectsTest, SubjectsAddedAtOnceAndRefusedOnceForAConflictGoInOnceWithTheirValues)
{
    // The variable @refused belongs to the session and is not taken back by a rollback. The first
    // extras insert finds it NULL, sets it and fails with the server's deadlock error; the second
    // try finds it set and passes.
    m_db->Exec("CREATE TRIGGER refuse_once BEFORE INSERT ON SubjectExtras FOR EACH ROW "
               "IF @refused IS NULL THEN SET @refused = 1; "
               "SIGNAL SQLSTATE '40001' SET MYSQL_ERRNO = 1213, "
               "MESSAGE_TEXT = 'Deadlock found when trying to get lock; try restarting transaction'; END IF");
    QList<NewItem> items;
    for (int i = 0; i < 3; ++i) {
        NewItem item;
        item.Label = QStringLiteral("L%1").arg(i).toStdU16String();
        item.Values.SetValue(kNick, VariantFromQString(QStringLiteral("Nick%1").arg(i)));
        items.append(item);
    }
    const QList<CObjectID> added = Store().AddItemsWithValues(items);
    // Removed before the checks; its work is done once the second try has gone through.
    m_db->Exec("DROP TRIGGER refuse_once");
    ASSERT_EQ(added.size(), 3);
    // A first try that was not taken back would leave its subjects beside those of the second try,
    // making 6 instead of 3.
    EXPECT_EQ(Single("SELECT COUNT(*) FROM Subjects"), "3");
    EXPECT_EQ(Single("SELECT COUNT(*) FROM SubjectExtras"), "3");
    CTheDocumentImpl& other = Other();
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        const CSubjectRecord record = other.GetItemRecord(added[i]);
        EXPECT_EQ(record.Label, items[i].Label);
        EXPECT_EQ(VariantToQString(record.Values.GetValue(kNick)), QStringLiteral("Nick%1").arg(i));
    }
}

// The error here is no conflict, so sending the batch again cannot help: the call must throw, and
// the item that was in order must not stay behind either, in the database or in the cache.
TEST_F(SqlSubjectsTest, SubjectsAddedAtOnceGoInWholeOrNotAtAll)
{
    CTheDocumentImpl& store = Store();
    // A subject from before the failed call, to show that the failure takes back the batch and
    // nothing more.
    const CObjectID kept = store.AddItemWithValues(CObjectID(), u"Kept", CDetailsValues());
    TakeEvents();
    // Refuses one particular label, so the first item of the batch is acceptable and the second
    // makes it fail.
    m_db->Exec("CREATE TRIGGER refuse_label BEFORE INSERT ON SubjectLabels FOR EACH ROW "
               "IF NEW.Label='Refused' THEN SIGNAL SQLSTATE '45000'; END IF");
    CDetailsValues values;
    values.SetValue(kNick, Text("n"));
    EXPECT_ANY_THROW(store.AddItemsWithValues({{CObjectID(), u"Fine", values}, {CObjectID(), u"Refused", values}}));
    EXPECT_TRUE(TakeEvents().isEmpty());
    EXPECT_EQ(Single("SELECT COUNT(*) FROM Subjects"), "1");
    EXPECT_EQ(Single("SELECT COUNT(*) FROM SubjectExtras"), "0");
    // The store's own list must not name the subjects of the failed batch, nor may its label
    // lookup find the acceptable one.
    EXPECT_EQ(Texts(store.GetItems()), QStringList({kept.toQString()}));
    EXPECT_TRUE(store.FindItemsByLabel(u"Fine").isEmpty());
}

// InsertItem takes a ready record, where adding makes up a new one. Identity and stamp given in
// the record must be stored as they are instead of being generated.
TEST_F(SqlSubjectsTest, AnInsertedRecordKeepsItsKeyGlobalIdAndStamp)
{
    const CObjectID folder = Folder(u"F");
    TakeEvents();
    CSubjectRecord given;
    // Key and global id have the lengths the store itself produces, 8 and 22 characters.
    given.Key = u"KEYABCDE";
    given.Gid = "AbCdEfGhIjKlMnOpQrStUv";
    given.Created.Stamp(QDateTime(QDate(2020, 1, 2), QTime(3, 4, 5), Qt::UTC), QStringLiteral("ann@desk"));
    given.Label = u"Given";
    const CObjectID subject = Sql().InsertItem(given, folder);
    // The new subject has a home folder, whose contents change with it, hence the FolderEvent at
    // the end.
    EXPECT_EQ(TakeEvents(), Names({&typeid(AddItemEvent), &typeid(ItemEvent), &typeid(FolderEvent)}));
    // CONCAT_WS skips NULL, so a column left unset would shorten the text and fail the comparison.
    // The time must read 03:04:05 as given, without a shift to another time zone.
    EXPECT_EQ(Column("CONCAT_WS('|',SubjectKey,SubjectGID,CreatedAt,CreatedBy,FolderID) FROM Subjects", subject),
              "KEYABCDE|AbCdEfGhIjKlMnOpQrStUv|2020-01-02 03:04:05|ann@desk|" + folder.toQString().toStdString());

    // A record with a 22-character id and no global id gets the id as its global id.
    CSubjectRecord merged;
    merged.Id = u"0123456789abcdefghijkl";
    // The returned id is that of the new row. The id in the record serves just as the global id.
    const CObjectID second = Sql().InsertItem(merged, CObjectID());
    EXPECT_EQ(Column("SubjectGID FROM Subjects", second), "0123456789abcdefghijkl");

    // Asks the store that wrote the records and then a fresh reader, so the cache entry made on
    // insertion is held against the stored rows.
    for (CTheDocumentImpl* reader : {&Store(), &Other()}) {
        EXPECT_EQ(reader->GetItemKey(subject), CStringW(u"KEYABCDE"));
        EXPECT_EQ(reader->GetItemRecord(subject).Created.CreatedAt, given.Created.CreatedAt);
        EXPECT_EQ(reader->GetItemFolder(subject), folder);
        EXPECT_EQ(Texts(reader->GetFolderItems(folder)), QStringList({subject.toQString()}));
        // The home folder belongs to the folder set although the subject was never added to it as
        // a further folder.
        EXPECT_EQ(Texts(reader->GetItemFolderSet(subject)), QStringList({folder.toQString()}));
        EXPECT_EQ(Texts(reader->GetItemsWithoutFolder()), QStringList({second.toQString()}));
        EXPECT_EQ(reader->GetItemGID(second), CStringA("0123456789abcdefghijkl"));
    }
}

// The id value can be stored only where a field is marked DetailSpecialUnique. Without one the
// call returns an empty id before it reaches the database and announces nothing.
TEST_F(SqlSubjectsTest, AddingByIdValueNeedsAnIdField)
{
    long statements = 0;
    CObjectID none;
    statements = StatementsOf([&] { none = Store().AddItemWithId(CObjectID(), Text("S1"), u"x"); });
    EXPECT_TRUE(none.IsEmpty());
    EXPECT_EQ(statements, 0);
    EXPECT_TRUE(TakeEvents().isEmpty());

    // Added while the job is open; the next call must already see it, as the store works on the
    // fixture's setup itself.
    m_setup.ItemFields.Add(CDetailsField(kStudent, QStringLiteral("StudentID"), DetailTypeText, DetailSpecialUnique,
                                         DetailScopeAllJobs));
    const CObjectID subject = Store().AddItemWithId(CObjectID(), Text("S1"), u"Label");
    ASSERT_FALSE(subject.IsEmpty());
    EXPECT_EQ(Column("StudentID FROM SubjectDetails", subject), "S1");
    EXPECT_EQ(VariantToQString(Other().GetItemDetailValue(subject, kStudent)), QStringLiteral("S1"));
    EXPECT_EQ(Other().GetItemLabel(subject), CStringW(u"Label"));
}

// Covers three things: writes that change nothing cost no statement and no event, single values
// find their column or row, and a whole set replaces what was there.
TEST_F(SqlSubjectsTest, DetailValuesGoToTheirColumnOrRowAndAnUnchangedValueRunsNothing)
{
    CTheDocumentImpl& store = Store();
    const CObjectID subject = store.AddItemWithValues(CObjectID(), CStringW(), CDetailsValues());
    // Gives the case "the value already stored" something to match.
    store.SetItemDetailValue(subject, kNick, Text("a"));
    TakeEvents();

    struct Case {
        const char* what;
        CObjectID field;
        // A VARIANT() holds no value (VT_EMPTY). Setting it clears a field, and where the field is
        // empty already it changes nothing.
        VARIANT value;
    };
    const Case unchanged[] = {
        {"a field the list does not have", CObjectID(u"99"), Text("x")},
        {"the value already stored", kNick, Text("a")},
        {"no value where there is none", kGrade, VARIANT()},
    };
    for (const Case& test : unchanged) {
        // No statements means that the store compares with its cached record; it may not ask the
        // database what the old value was.
        EXPECT_EQ(StatementsOf([&] { store.SetItemDetailValue(subject, test.field, test.value); }), 0) << test.what;
        EXPECT_TRUE(TakeEvents().isEmpty()) << test.what;
    }

    store.SetItemDetailValue(subject, kLast, Text("Roe"));
    store.SetItemDetailValue(subject, kShot, VariantFromR8(kMayDay));
    store.SetItemDetailValue(subject, kBorn, VariantFromR8(kMayDay));
    store.SetItemDetailValue(subject, kNick, VARIANT());
    // Four changes with two events each. The last one clears the nick name and is announced like
    // the others.
    EXPECT_EQ(TakeEvents().size(), 8);
    EXPECT_EQ(Column("CONCAT(LastName,'/',DATE(Shot)) FROM SubjectDetails", subject), "Roe/2024-05-01");
    // The cleared nick name has lost its row instead of keeping one with an empty value, which
    // leaves the birth date, field 4, alone.
    EXPECT_EQ(Single("SELECT GROUP_CONCAT(CONCAT(FieldID,'=',DATE(DateValue))) FROM SubjectExtras"), "4=2024-05-01");

    // The whole set replaces every value: what it lacks is cleared in column and row alike.
    CDetailsValues values;
    // The set names neither the last name nor the birth date, so the one must be emptied in its
    // column and the other must lose its row.
    values.SetValue(kNick, Text("n"));
    values.SetValue(kShot, VariantFromR8(kMayDay + 1));
    store.SetItemDetailValues(subject, values);
    // Replacing the whole set is one change with one pair of events, however many values differ.
    EXPECT_EQ(TakeEvents(), Names({&typeid(ChangeItemEvent), &typeid(ItemEvent)}));
    // CONCAT with a NULL part is NULL as a whole, so IFNULL makes the cleared last name visible as
    // a dash. Day 45414 is 2024-05-02.
    EXPECT_EQ(Column("CONCAT(IFNULL(LastName,'-'),'/',DATE(Shot)) FROM SubjectDetails", subject), "-/2024-05-02");
    EXPECT_EQ(Single("SELECT GROUP_CONCAT(CONCAT(FieldID,'=',TextValue)) FROM SubjectExtras"), "3=n");
    const CDetailsValues read = Other().GetItemDetailValues(subject);
    EXPECT_EQ(read.GetCount(), 2);
    EXPECT_EQ(VariantToQString(read.GetValue(kNick)), QStringLiteral("n"));
    EXPECT_EQ(read.GetValue(kShot).dblVal, kMayDay + 1);
    EXPECT_EQ(VariantToQString(store.GetItemDetailValue(subject, kNick)), QStringLiteral("n"));
    EXPECT_EQ(store.GetItemDetailValue(subject, kLast).vt, VT_EMPTY);

    // A column field added to the list since is written in its own column.
    m_setup.ItemFields.Add(CDetailsField(kStudent, QStringLiteral("StudentID"), DetailTypeText, DetailSpecialUnique,
                                         DetailScopeAllJobs));
    // The subject's SubjectDetails row dates from before this field was known, so this also checks
    // that columns are chosen by the current field list.
    values.SetValue(kStudent, Text("s9"));
    store.SetItemDetailValues(subject, values);
    // A single value written after the set: the last name comes back, while the shot day and the
    // id in the same row stay as they are.
    store.SetItemDetailValue(subject, kLast, Text("Poe"));
    EXPECT_EQ(Column("CONCAT(LastName,'/',DATE(Shot),'/',StudentID) FROM SubjectDetails", subject),
              "Poe/2024-05-02/s9");
}

// Triggers make five kinds of write fail on the server. Afterwards the database, the caches of the
// writing store and a fresh reader must all show the state from before, and no event may have gone
// out.
TEST_F(SqlSubjectsTest, AFailedWriteLeavesCacheAndDatabaseAlikeAndAnnouncesNothing)
{
    CTheDocumentImpl& store = Store();
    CDetailsValues before;
    before.SetValue(kLast, Text("Old"));
    before.SetValue(kNick, Text("x"));
    const CObjectID subject = store.AddItemWithValues(CObjectID(), u"Keep", before);
    const HeightSettings heights{u'A', u"120", u'B', u"150"};
    store.SetHeightSettings(heights);
    const std::string order = sqljobtest::AddOrderRow(*m_db, std::to_string(Sql().GetJobId()));
    // An order item of the subject. Removing a subject takes its order items along, so a failed
    // removal has to give this one back.
    m_db->Exec(("INSERT INTO OrderItems (OrderID,SubjectID) VALUES (" + order + "," +
                subject.toQString().toStdString() + ")")
                   .c_str());
    // Loads the label lookup before the failures, so that the later search tests a cached list and
    // not one read afterwards. The different case also shows the match to be case-blind.
    EXPECT_EQ(Texts(store.FindItemsByLabel(u"keep")), QStringList({subject.toQString()}));
    TakeEvents();
    // The grade is written after the nick name: a failure there must take the nick name back too.
    m_db->Exec("CREATE TRIGGER refuse_extra BEFORE INSERT ON SubjectExtras FOR EACH ROW "
               "IF NEW.FieldID=5 THEN SIGNAL SQLSTATE '45000'; END IF");
    // Refuses label inserts for any text, and so stops both the change of a label and the addition
    // of a labelled subject.
    m_db->Exec("CREATE TRIGGER refuse_label BEFORE INSERT ON SubjectLabels FOR EACH ROW SIGNAL SQLSTATE '45000'");
    m_db->Exec("CREATE TRIGGER refuse_delete BEFORE DELETE ON Subjects FOR EACH ROW SIGNAL SQLSTATE '45000'");
    // Refuses just the second height, one of four settings. The call must keep the others from
    // changing too, which the check of IndicatorCode1 below makes visible.
    m_db->Exec("CREATE TRIGGER refuse_height BEFORE INSERT ON JobSettings FOR EACH ROW "
               "IF NEW.KeyName='IndicatorHeight2' THEN SIGNAL SQLSTATE '45000'; END IF");

    CDetailsValues after;
    after.SetValue(kLast, Text("New"));
    after.SetValue(kNick, Text("y"));
    after.SetValue(kGrade, VariantFromI4(9));
    // The last name, the nick name and the grade go to different places. With the grade refused,
    // the new last name in its column and the new nick name in its row must both be undone.
    EXPECT_ANY_THROW(store.SetItemDetailValues(subject, after));
    EXPECT_ANY_THROW(store.SetItemLabel(subject, u"Changed"));
    EXPECT_ANY_THROW(store.AddItemWithValues(CObjectID(), u"New", after));
    EXPECT_ANY_THROW(store.SetHeightSettings(HeightSettings{u'C', u"1", u'D', u"2"}));
    EXPECT_ANY_THROW(store.RemoveItem(subject));
    // Events may go out only after a write has succeeded; a listener told earlier would show a
    // change that does not exist.
    EXPECT_TRUE(TakeEvents().isEmpty());

    EXPECT_EQ(Column("LastName FROM SubjectDetails", subject), "Old");
    EXPECT_EQ(Column("Label FROM SubjectLabels", subject), "Keep");
    // The subject whose addition failed has left no row, and the one whose removal failed still
    // has its own.
    EXPECT_EQ(Single("SELECT COUNT(*) FROM Subjects"), "1");
    EXPECT_EQ(Single("SELECT COUNT(*) FROM OrderItems"), "1");
    EXPECT_EQ(Single("SELECT TextValue FROM JobSettings WHERE KeyName='IndicatorCode1'"), "A");
    // The store must not keep values it put in its cache for a write that then failed; the fresh
    // reader shows the state it should agree with.
    for (CTheDocumentImpl* reader : {&store, &Other()}) {
        EXPECT_EQ(VariantToQString(reader->GetItemDetailValue(subject, kLast)), QStringLiteral("Old"));
        EXPECT_EQ(VariantToQString(reader->GetItemDetailValue(subject, kNick)), QStringLiteral("x"));
        EXPECT_EQ(reader->GetItemDetailValue(subject, kGrade).vt, VT_EMPTY);
        EXPECT_EQ(reader->GetItemLabel(subject), CStringW(u"Keep"));
        EXPECT_EQ(Texts(reader->FindItemsByLabel(u"Keep")), QStringList({subject.toQString()}));
        EXPECT_EQ(Texts(reader->GetItems()), QStringList({subject.toQString()}));
        EXPECT_TRUE(reader->ItemExists(subject));
        EXPECT_TRUE(reader->GetHeightSettings() == heights);
    }
}

// Keys are looked up without regard to case. The store's own lookup stays within the open job,
// while People() can search across jobs.
TEST_F(SqlSubjectsTest, KeysAreStoredAndFoundInTheOpenJobOnly)
{
    CTheDocumentImpl& store = Store();
    const CObjectID subject = store.AddItemWithValues(CObjectID(), CStringW(), CDetailsValues());
    const CStringW first = store.GetItemKey(subject);
    TakeEvents();

    const CStringW renewed = store.RenewItemKey(subject);
    // Renewing a key is silent, unlike SetItemKey below, which announces a changed subject.
    EXPECT_TRUE(TakeEvents().isEmpty());
    EXPECT_NE(renewed, first);
    EXPECT_EQ(store.GetItemKey(subject), renewed);
    EXPECT_EQ(store.FindItemByKey(QString::fromStdU16String(renewed).toLower().toStdU16String()), subject);
    // The lookup by key must drop the old key with the change, or the subject would be found under
    // both.
    EXPECT_TRUE(store.FindItemByKey(first).IsEmpty());

    // Giving a subject a key of the caller's stores it, as a job file would.
    store.SetItemKey(subject, u"GIVEN234");
    EXPECT_EQ(TakeEvents(), Names({&typeid(ChangeItemEvent), &typeid(ItemEvent)}));
    EXPECT_EQ(Column("SubjectKey FROM Subjects", subject), "GIVEN234");
    EXPECT_EQ(Other().GetItemKey(subject), CStringW(u"GIVEN234"));
    EXPECT_EQ(store.FindItemByKey(u"GIVEN234"), subject);

    // A subject of another job with the same key is found only across jobs.
    m_db->Exec("INSERT INTO Jobs (JobKey,Name) VALUES ('JOBOTHER','Other')");
    // Inserted by plain SQL, as the store writes subjects into its own job only. The job id comes
    // from the job made just before.
    m_db->Exec("INSERT INTO Subjects (JobID,SubjectKey) SELECT JobID,'SHARED22' FROM Jobs WHERE JobKey='JOBOTHER'");
    const CObjectID foreign(
        QString::fromStdString(Single("SELECT SubjectID FROM Subjects WHERE SubjectKey='SHARED22'")));
    EXPECT_TRUE(store.FindItemByKey(u"SHARED22").IsEmpty());
    // Asked in lower case, so the search across jobs ignores case as the one in the open job does.
    EXPECT_EQ(Sql().People().FindByKeyInAnyJob(CPeopleSql::Kind::Subject, u"shared22"), foreign);
    EXPECT_NE(Sql().People().GetJobOf(CPeopleSql::Kind::Subject, foreign), Sql().GetJobId());
    EXPECT_EQ(Sql().People().GetJobOf(CPeopleSql::Kind::Subject, subject), Sql().GetJobId());
    // For a subject that does not exist the job is 0, so 0 can stand for "no such subject".
    EXPECT_EQ(Sql().People().GetJobOf(CPeopleSql::Kind::Subject, CObjectID(u"999")), 0);
    EXPECT_FALSE(store.ItemExists(foreign));
    EXPECT_TRUE(store.FindItemByGID(Other().GetItemGID(foreign)).IsEmpty());
}

// The flag has no place in the database. Another workstation does not see it, a refresh loses it,
// and loading the job must not overwrite it in the meantime.
TEST_F(SqlSubjectsTest, TheFlagLivesOnlyInTheCachedRecordOfTheNewSubject)
{
    CTheDocumentImpl& store = Store();
    const CObjectID flagged = store.AddItemWithFlags(CObjectID(), true);
    const CObjectID plain = store.AddItemWithFlags(CObjectID(), false);
    TakeEvents();
    // Reading the whole job keeps what only the cache knows.
    EXPECT_EQ(store.GetItemLabel(plain), CStringW());
    EXPECT_TRUE(store.GetItemFlags(flagged));
    EXPECT_FALSE(store.GetItemFlags(plain));
    EXPECT_FALSE(store.GetItemFlags(CObjectID(u"999")));

    // No statement runs, but the change is announced as for a stored value, so that listeners can
    // follow it.
    EXPECT_EQ(StatementsOf([&] { store.SetItemFlags(plain, true); }), 0);
    EXPECT_EQ(TakeEvents(), Names({&typeid(ChangeItemEvent), &typeid(ItemEvent)}));
    EXPECT_FALSE(Other().GetItemFlags(flagged));
    // A refresh drops the cached records, and the flag goes with them because nothing can bring it
    // back.
    m_document->Refresh();
    EXPECT_FALSE(store.GetItemFlags(flagged));
}

// The first search may load the labels; later ones must be answered from the cache, which
// therefore has to follow each change of a label.
TEST_F(SqlSubjectsTest, LabelsAreFoundWithoutCaseAndFollowTheirChanges)
{
    CTheDocumentImpl& store = Store();
    const CObjectID a = store.AddItemWithValues(CObjectID(), u"Smith", CDetailsValues());
    const CObjectID b = store.AddItemWithValues(CObjectID(), u"SMITH", CDetailsValues());
    const CObjectID c = store.AddItemWithValues(CObjectID(), u"Jones", CDetailsValues());
    TakeEvents();

    // An empty text is no search: it finds nothing and does not go to the database.
    EXPECT_EQ(StatementsOf([&] { EXPECT_TRUE(store.FindItemsByLabel(CStringW()).isEmpty()); }), 0);
    EXPECT_EQ(Texts(store.FindItemsByLabel(u"smith")), QStringList({a.toQString(), b.toQString()}));
    // The same label in yet another case. The lookup filled by the search before answers it
    // without a statement.
    EXPECT_EQ(StatementsOf([&] {
                  EXPECT_EQ(Texts(store.FindItemsByLabel(u"sMiTh")), QStringList({a.toQString(), b.toQString()}));
              }),
              0);

    store.SetItemLabel(a, u"Jones");
    EXPECT_EQ(TakeEvents(), Names({&typeid(ChangeItemEvent), &typeid(ItemEvent)}));
    store.SetItemLabel(b, CStringW());
    // An empty label is stored as no row at all, just as a blank detail value is.
    EXPECT_EQ(Single("SELECT COUNT(*) FROM SubjectLabels" + Where(b)), "0");
    // The new label has replaced the old one; a second row would leave the subject with two
    // labels.
    EXPECT_EQ(Single("SELECT COUNT(*) FROM SubjectLabels" + Where(a)), "1");
    for (CTheDocumentImpl* reader : {&store, &Other()}) {
        EXPECT_TRUE(reader->FindItemsByLabel(u"Smith").isEmpty());
        // The subject a comes first although it took this label later than c had it: the answer
        // follows the subjects, not the time of the change.
        EXPECT_EQ(Texts(reader->FindItemsByLabel(u"JONES")), QStringList({a.toQString(), c.toQString()}));
        EXPECT_EQ(reader->GetItemLabel(a), CStringW(u"Jones"));
        EXPECT_EQ(reader->GetItemLabel(b), CStringW());
    }
}

// Sort names and id texts are derived from detail values. When a value changes or its subject
// goes, the derived entries must change with it.
TEST_F(SqlSubjectsTest, SortNamesAndIdentifyingTextsFollowTheValuesAndForgetARemovedSubject)
{
    m_setup.ItemFields.Add(CDetailsField(kStudent, QStringLiteral("StudentID"), DetailTypeText, DetailSpecialUnique,
                                         DetailScopeAllJobs));
    CTheDocumentImpl& store = Store();
    CDetailsValues values;
    values.SetValue(kLast, Text("Smith-Jones"));
    values.SetValue(kFirst, Text("Mary Ann"));
    values.SetValue(kStudent, Text("ab12"));
    const CObjectID subject = store.AddItemWithValues(CObjectID(), CStringW(), values);
    // Differs from the first subject's id in case alone, so a search must return both.
    const CObjectID twin = store.AddItemWithId(CObjectID(), Text("AB12"), CStringW());

    // Spaces and hyphens are dropped from the names, and each name is followed by a tab:
    // "Smith-Jones" and "Mary Ann" give "SmithJones", tab, "MaryAnn", tab. The next change shows
    // that a full stop is dropped as well.
    EXPECT_EQ(store.GetItemSortName(subject), CStringW(u"SmithJones\tMaryAnn\t"));
    EXPECT_EQ(Texts(store.FindItemByIdText(u"AB12")), QStringList({subject.toQString(), twin.toQString()}));

    store.SetItemDetailValue(subject, kLast, Text("O.Neil"));
    store.SetItemDetailValue(twin, kStudent, Text("cd34"));
    EXPECT_EQ(store.GetItemSortName(subject), CStringW(u"ONeil\tMaryAnn\t"));
    // The twin has moved on to another id text and must no longer be found under the old one.
    EXPECT_EQ(Texts(store.FindItemByIdText(u"ab12")), QStringList({subject.toQString()}));
    EXPECT_EQ(Texts(store.FindItemByIdText(u"CD34")), QStringList({twin.toQString()}));

    store.RemoveItem(subject);
    EXPECT_TRUE(store.FindItemByIdText(u"ab12").isEmpty());
    // A removed subject has two empty names, each still followed by its tab.
    EXPECT_EQ(store.GetItemSortName(subject), CStringW(u"\t\t"));
}

// A subject can be named in many lists: home folder, further folder, related folder, label, folder
// set and order. A removal has to reach each of them, while a second subject in the same home with
// the same label must stay.
TEST_F(SqlSubjectsTest, ARemovedSubjectTakesItsOrderItemsAndLeavesEveryList)
{
    CTheDocumentImpl& store = Store();
    const CObjectID home = Folder(u"Home");
    const CObjectID further = Folder(u"Further");
    const CObjectID related = Folder(u"Related");
    const CObjectID subject = store.AddItemWithValues(home, u"Gone", CDetailsValues());
    const CObjectID stays = store.AddItemWithValues(home, u"Gone", CDetailsValues());
    store.AddItemToFolder(subject, further);
    store.SetItemRelationship(subject, related, u"Teacher");
    const std::string order = sqljobtest::AddOrderRow(*m_db, std::to_string(Sql().GetJobId()));
    // Both subjects are in one order, so the check can tell removing the subject's items from
    // removing the whole order.
    m_db->Exec(("INSERT INTO OrderItems (OrderID,SubjectID) VALUES (" + order + "," +
                subject.toQString().toStdString() + "),(" + order + "," + stays.toQString().toStdString() + ")")
                   .c_str());
    // Every list that names the subject is loaded first.
    for (const CObjectID& folder : {home, further, related}) {
        store.GetFolderItems(folder);
        store.GetItemsWithFolder(folder);
        store.GetFolderRelatedItems(folder);
    }
    // These three load the lists kept by label and by subject, after the loop above has loaded
    // those kept by folder. A list that was not loaded would be read fresh later and prove
    // nothing.
    store.FindItemsByLabel(u"gone");
    store.GetItemRelationships(subject);
    store.GetItemFolderSet(subject);
    TakeEvents();

    store.RemoveItem(subject);
    EXPECT_EQ(TakeEvents(), Names({&typeid(RemoveItemEvent), &typeid(ItemEvent), &typeid(FolderEvent)}));
    // Lists the subjects of the remaining order items: the other subject's item alone is left.
    EXPECT_EQ(Single("SELECT GROUP_CONCAT(SubjectID) FROM OrderItems"), stays.toQString().toStdString());
    for (CTheDocumentImpl* reader : {&store, &Other()}) {
        EXPECT_FALSE(reader->ItemExists(subject));
        EXPECT_EQ(Texts(reader->GetItems()), QStringList({stays.toQString()}));
        EXPECT_EQ(Texts(reader->GetFolderItems(home)), QStringList({stays.toQString()}));
        EXPECT_EQ(Texts(reader->GetItemsWithFolder(home)), QStringList({stays.toQString()}));
        EXPECT_TRUE(reader->GetFolderItems(further).isEmpty());
        EXPECT_TRUE(reader->GetFolderRelatedItems(related).isEmpty());
        EXPECT_FALSE(reader->HasItemRelationship(subject, related));
        EXPECT_TRUE(reader->GetItemFolderSet(subject).isEmpty());
        EXPECT_TRUE(reader->GetItemFolder(subject).IsEmpty());
        EXPECT_EQ(Texts(reader->FindItemsByLabel(u"Gone")), QStringList({stays.toQString()}));
    }
}

// The indicators are two pairs of code and height, stored as up to four JobSettings rows of the
// open job.
TEST_F(SqlSubjectsTest, HeightIndicatorsAreJobSettingsReadAgainAfterEachChange)
{
    CTheDocumentImpl& store = Store();
    EXPECT_TRUE(store.GetHeightSettings() == HeightSettings());
    store.SetHeightSettings(HeightSettings{u'A', u"120", u'B', u"150"});
    EXPECT_EQ(TakeEvents(), Names({&typeid(HeightSettingsChangeEvent)}));
    // The code 0 means none. Its row must go, not stay with the old B, and the query below finds
    // three rows instead of four.
    store.SetHeightSettings(HeightSettings{u'A', u"121", 0, u"150"});
    EXPECT_EQ(Single("SELECT GROUP_CONCAT(CONCAT(KeyName,'=',TextValue) ORDER BY KeyName) FROM JobSettings "
                     "WHERE KeyName LIKE 'Indicator%'"),
              "IndicatorCode1=A,IndicatorHeight1=121,IndicatorHeight2=150");
    // Changed behind the store's back. Nothing has read the settings since the last
    // SetHeightSettings, so the next reading must fetch them and find 130, not the 150 that was
    // written.
    m_db->Exec("UPDATE JobSettings SET TextValue='130' WHERE KeyName='IndicatorHeight2'");
    const HeightSettings read = store.GetHeightSettings();
    EXPECT_TRUE(read == (HeightSettings{u'A', u"121", 0, u"130"}));
    EXPECT_TRUE(Other().GetHeightSettings() == read);

    // A subject's height is its height field's value.
    const CObjectID subject = store.AddItemWithValues(CObjectID(), CStringW(), CDetailsValues());
    // Goes to the field marked DetailSpecialHeight, field 6 here, and is kept as the text it was
    // given.
    EXPECT_TRUE(store.SetItemHeight(subject, u"B+2"));
    EXPECT_EQ(Other().GetItemHeight(subject), CStringW(u"B+2"));
    EXPECT_EQ(Single("SELECT TextValue FROM SubjectExtras WHERE FieldID=6"), "B+2");
}

// Home and further folders: the cached answers are compared with a fresh read after every
// change.
class SqlSubjectFoldersTest : public SqlSubjectsTest {
protected:
    // What the store answers about the subject and the folders, as text.
    QStringList Answers(CTheDocumentImpl& reader, const CObjectID& subject, const QList<CObjectID>& folders)
    {
        // Puts the answers that depend on folders into one list of labelled texts, so that one
        // comparison covers them and a failure names the answer that differs. Orders are compared
        // too.
        QStringList answers;
        answers << "home " + reader.GetItemFolder(subject).toQString();
        answers << "set " + Texts(reader.GetItemFolderSet(subject)).join(',');
        answers << "further " + Texts(reader.GetItemFolders(subject)).join(',');
        answers << "homeless " + Texts(reader.GetItemsWithoutFolder()).join(',');
        for (const CObjectID& folder : folders) {
            answers << "in " + folder.toQString() + " " + (reader.IsItemInFolder(subject, folder) ? "yes" : "no");
            answers << "members " + Texts(reader.GetFolderItems(folder)).join(',');
            answers << "at home " + Texts(reader.GetItemsWithFolder(folder)).join(',');
        }
        return answers;
    }

    // Loads every list the answers read, so that the change must keep them in step.
    void ExpectCachesAsDatabase(const CObjectID& subject, const QList<CObjectID>& folders, const char* step)
    {
        // The first call for a subject loads the store's lists. Later calls find them loaded, so
        // they compare what the store made of its caches during the change with what a fresh
        // reader finds in the database.
        EXPECT_EQ(Answers(Store(), subject, folders), Answers(Other(), subject, folders)) << step;
    }
};

// IsItemInFolder and the folder set count the home folder, but GetItemFolders lists the further
// folders alone, and removing a membership does not touch the home.
TEST_F(SqlSubjectFoldersTest, TheHomeFolderCountsAsAFolderButIsNoMembership)
{
    CTheDocumentImpl& store = Store();
    const CObjectID f = Folder(u"F");
    const CObjectID g = Folder(u"G");
    const CObjectID subject = store.AddItemWithValues(f, CStringW(), CDetailsValues());
    const QList<CObjectID> folders{f, g};
    ExpectCachesAsDatabase(subject, folders, "inserted");
    TakeEvents();

    // An empty folder id names no folder, so there is nothing to store and nothing to announce.
    EXPECT_EQ(StatementsOf([&] { store.AddItemToFolder(subject, CObjectID()); }), 0);
    EXPECT_TRUE(TakeEvents().isEmpty());
    store.AddItemToFolder(subject, g);
    // Added a second time on purpose: the folder must still be listed once. Only the first four
    // events are compared, which leaves open what the repetition announces.
    store.AddItemToFolder(subject, g);
    EXPECT_EQ(TakeEvents().mid(0, 4), Names({&typeid(ItemAddFolderEvent), &typeid(ItemFolderEvent),
                                             &typeid(ItemEvent), &typeid(FolderEvent)}));
    EXPECT_EQ(Texts(store.GetItemFolders(subject)), QStringList({g.toQString()}));
    EXPECT_EQ(Texts(store.GetItemFolderSet(subject)), QStringList({f.toQString(), g.toQString()}));
    EXPECT_TRUE(store.IsItemInFolder(subject, f));
    ExpectCachesAsDatabase(subject, folders, "added to a further folder");

    // Removing the membership of the home folder leaves the home folder in place.
    store.RemoveItemFromFolder(subject, f);
    EXPECT_EQ(TakeEvents(), Names({&typeid(ItemRemoveFolderEvent), &typeid(ItemFolderEvent), &typeid(ItemEvent),
                                   &typeid(FolderEvent)}));
    // The home is stored in the subject's own row, which the removal leaves alone, so the subject
    // still counts as being in this folder.
    EXPECT_TRUE(store.IsItemInFolder(subject, f));
    ExpectCachesAsDatabase(subject, folders, "home membership removed");
    store.RemoveItemFromFolder(subject, g);
    EXPECT_FALSE(store.IsItemInFolder(subject, g));
    ExpectCachesAsDatabase(subject, folders, "further folder removed");
}

// A move changes the home. The subject leaves the old folder's members unless a membership of its
// own keeps it there, and the cached member lists have to make that distinction.
TEST_F(SqlSubjectFoldersTest, AMovedSubjectLeavesItsOldHomeUnlessItIsAlsoAFurtherFolder)
{
    struct Case {
        const char* what;
        bool oldHomeAlsoFurther;
        bool toNoFolder;
    };
    const Case cases[] = {
        {"old home only", false, false},
        {"old home also further", true, false},
        {"to no folder", false, true},
        {"to no folder, old home also further", true, true},
    };
    CTheDocumentImpl& store = Store();
    const CObjectID f = Folder(u"F");
    const CObjectID g = Folder(u"G");
    const QList<CObjectID> folders{f, g};
    for (const Case& test : cases) {
        const CObjectID subject = store.AddItemWithValues(f, CStringW(), CDetailsValues());
        // Makes the home folder a further folder too, a second and independent reason to be among
        // its members.
        if (test.oldHomeAlsoFurther)
            store.AddItemToFolder(subject, f);
        ExpectCachesAsDatabase(subject, folders, test.what);
        TakeEvents();

        const CObjectID to = test.toNoFolder ? CObjectID() : g;
        store.SetItemFolder(subject, to);
        // A move announces this one event, without the ItemEvent and FolderEvent that come with a
        // membership.
        EXPECT_EQ(TakeEvents(), Names({&typeid(ItemFolderEvent)})) << test.what;
        EXPECT_EQ(Column("IFNULL(FolderID,'NULL') FROM Subjects", subject),
                  test.toNoFolder ? std::string("NULL") : g.toQString().toStdString());
        // After the move the old home can hold the subject only through the separate membership.
        EXPECT_EQ(store.IsItemInFolder(subject, f), test.oldHomeAlsoFurther) << test.what;
        EXPECT_EQ(store.HasItemFolder(subject), !test.toNoFolder) << test.what;
        ExpectCachesAsDatabase(subject, folders, test.what);
        // Clears the folders for the next case, whose member lists would otherwise still name this
        // subject.
        store.RemoveItem(subject);
    }
}

// Removing a folder reaches three kinds of link: the home of one subject, and the membership and
// relationship of another. The subjects themselves stay.
TEST_F(SqlSubjectFoldersTest, ARemovedFolderLeavesTheSubjectsCaches)
{
    CTheDocumentImpl& store = Store();
    const CObjectID f = Folder(u"F");
    const CObjectID g = Folder(u"G");
    const CObjectID atHome = store.AddItemWithValues(f, CStringW(), CDetailsValues());
    const CObjectID member = store.AddItemWithValues(g, CStringW(), CDetailsValues());
    store.AddItemToFolder(member, f);
    store.SetItemRelationship(member, f, u"Coach");
    // Loads the lists of both subjects while the folder exists, so that the removal has cached
    // entries to clear.
    for (const CObjectID& subject : {atHome, member}) {
        ExpectCachesAsDatabase(subject, {f, g}, "before");
        store.GetItemRelationships(subject);
    }
    store.GetFolderRelatedItems(f);

    store.RemoveFolder(f);
    for (const CObjectID& subject : {atHome, member}) {
        // The removed folder is left out of the comparison and checked by the line that follows.
        ExpectCachesAsDatabase(subject, {g}, "after");
        EXPECT_FALSE(store.IsItemInFolder(subject, f));
        EXPECT_TRUE(store.GetItemRelationships(subject).isEmpty());
    }
    // The subject has lost its home and must now appear among those without a folder. The other
    // one is at home in the remaining folder and must not.
    EXPECT_TRUE(store.GetItemFolder(atHome).IsEmpty());
    EXPECT_EQ(Texts(store.GetItemsWithoutFolder()), QStringList({atHome.toQString()}));
    EXPECT_FALSE(store.HasItemRelationship(member, f));
}

// A relationship can be looked up from the subject or from the folder. Once either side is loaded,
// changes must keep it right without another reading.
TEST_F(SqlSubjectFoldersTest, RelationshipsAreAnsweredFromWhicheverSideIsLoaded)
{
    CTheDocumentImpl& store = Store();
    const CObjectID f = Folder(u"F");
    const CObjectID g = Folder(u"G");
    const CObjectID subject = store.AddItemWithValues(CObjectID(), CStringW(), CDetailsValues());
    // Membership and relationship of one folder are two rows.
    store.AddItemToFolder(subject, f);
    TakeEvents();

    store.AddItemRelationship(subject, f);
    EXPECT_EQ(TakeEvents(), Names({&typeid(ItemAddRelationshipEvent), &typeid(ItemRelationshipEvent),
                                   &typeid(ItemEvent), &typeid(FolderEvent)}));
    store.SetItemRelationship(subject, f, u"Teacher");
    EXPECT_EQ(TakeEvents(), Names({&typeid(ItemSetRelationshipEvent), &typeid(ItemRelationshipEvent),
                                   &typeid(ItemEvent), &typeid(FolderEvent)}));
    // One row for the membership and one for the relationship. Setting the text has changed the
    // existing relationship and not added a third row.
    EXPECT_EQ(Single("SELECT COUNT(*) FROM SubjectFolders" + Where(subject)), "2");
    EXPECT_EQ(Texts(store.GetItemRelationships(subject)), QStringList({f.toQString()}));
    // The subject's relationships were loaded just before, so the text and even the absence of one
    // for the other folder are known without a statement.
    EXPECT_EQ(StatementsOf([&] {
                  EXPECT_EQ(Texts(store.GetItemRelationships(subject)), QStringList({f.toQString()}));
                  EXPECT_EQ(store.GetItemRelationship(subject, f), CStringW(u"Teacher"));
                  EXPECT_EQ(store.GetItemRelationship(subject, g), CStringW());
                  EXPECT_FALSE(store.HasItemRelationship(subject, g));
              }),
              0);
    // Sets a relationship that was not added first; the call creates it and puts it in the loaded
    // list.
    store.SetItemRelationship(subject, g, u"Coach");
    EXPECT_EQ(StatementsOf([&] { EXPECT_EQ(store.GetItemRelationship(subject, g), CStringW(u"Coach")); }), 0);
    EXPECT_EQ(Texts(store.GetItemRelationshipFolders(subject)), QStringList({f.toQString(), g.toQString()}));
    // Read from the folder's side by another workstation, while the writer answered from the
    // subject's side.
    EXPECT_EQ(Texts(Other().GetFolderRelatedItems(g)), QStringList({subject.toQString()}));
    EXPECT_TRUE(Other().IsItemInFolder(subject, f));
    TakeEvents();

    store.RemoveItemRelationship(subject, f);
    EXPECT_EQ(TakeEvents(), Names({&typeid(ItemRemoveRelationshipEvent), &typeid(ItemFolderEvent),
                                   &typeid(ItemEvent), &typeid(FolderEvent)}));
    EXPECT_FALSE(store.HasItemRelationship(subject, f));
    // The folder's membership is a row of its own and outlives the relationship.
    EXPECT_TRUE(store.IsItemInFolder(subject, f));
    // Loads the folder's side, so that removing the subject's relationships has to clear this list
    // as well.
    store.GetFolderRelatedItems(g);
    store.RemoveItemRelationships(subject);
    EXPECT_EQ(TakeEvents(), Names({&typeid(ItemRemoveRelationshipEvent), &typeid(ItemFolderEvent),
                                   &typeid(ItemEvent), &typeid(FolderEvent)}));
    for (CTheDocumentImpl* reader : {&store, &Other()}) {
        EXPECT_TRUE(reader->GetItemRelationships(subject).isEmpty());
        EXPECT_TRUE(reader->GetFolderRelatedItems(g).isEmpty());
        EXPECT_FALSE(reader->HasItemRelationship(subject, g));
        EXPECT_TRUE(reader->IsItemInFolder(subject, f));
    }
}

// The search goes through three steps and stops at the first that finds something: relationships
// in the folder with that text, then labels of subjects at home there, then labels in the whole
// job.
TEST_F(SqlSubjectFoldersTest, TextInAFolderPrefersRelationshipsThenLabelsAtHomeThenAnyLabel)
{
    CTheDocumentImpl& store = Store();
    const CObjectID f = Folder(u"F");
    const CObjectID g = Folder(u"G");
    const CObjectID teacher = store.AddItemWithValues(g, u"Other", CDetailsValues());
    const CObjectID atHome = store.AddItemWithValues(f, u"Brown", CDetailsValues());
    const CObjectID elsewhere = store.AddItemWithValues(g, u"Brown", CDetailsValues());
    const CObjectID grey = store.AddItemWithValues(g, u"Grey", CDetailsValues());
    store.SetItemRelationship(teacher, f, u"Brown");

    struct Case {
        const char16_t* text;
        CObjectID folder;
        QStringList expected;
    };
    // "Brown" in the first folder finds the related subject alone, though another at home there
    // has that label. In the second folder no relationship matches, so the label at home decides.
    // "Grey" is at home elsewhere and turns up in the last step.
    const Case cases[] = {
        {u"bROWN", f, {teacher.toQString()}},
        {u"brown", g, {elsewhere.toQString()}},
        {u"grey", f, {grey.toQString()}},
        {u"nobody", f, {}},
    };
    for (const Case& test : cases)
        for (CTheDocumentImpl* reader : {&store, &Other()})
            EXPECT_EQ(Texts(reader->FindItemsInFolderByText(test.folder, test.text)), test.expected)
                << QString::fromStdU16String(test.text).toStdString();
    // Without the relationship the search goes on to the labels at home, and the subject with the
    // same label in the other folder stays out.
    store.RemoveItemRelationships(teacher);
    EXPECT_EQ(Texts(store.FindItemsInFolderByText(f, u"Brown")), QStringList({atHome.toQString()}));
}

// Photographed or not, match status, primary image and poses are all derived from the ImageMatches
// rows. The third subject has no images and covers the empty answers.
TEST_F(SqlSubjectFoldersTest, MatchAnswersComeFromTheImagesMatchedToTheSubject)
{
    CTheDocumentImpl& store = Store();
    const CObjectID f = Folder(u"F");
    const CObjectID g = Folder(u"G");
    const CObjectID a = store.AddItemWithValues(f, CStringW(), CDetailsValues());
    const CObjectID b = store.AddItemWithValues(g, CStringW(), CDetailsValues());
    const CObjectID c = store.AddItemWithValues(CObjectID(), CStringW(), CDetailsValues());
    store.AddItemToFolder(c, g);
    const std::string sa = a.toQString().toStdString();
    const std::string sb = b.toQString().toStdString();
    sqljobtest::AddImageRows(*m_db, std::to_string(Sql().GetJobId()), {11, 12, 13, 21, 22});
    // The first subject has three images, of which 12 is marked primary; the second has two,
    // neither of them marked.
    m_db->Exec(("INSERT INTO ImageMatches (ImageID,IsPrimary,SubjectID) VALUES (11,0," + sa + "),(12,1," + sa +
                "),(13,0," + sa + "),(21,0," + sb + "),(22,0," + sb + ")")
                   .c_str());
    m_poses[CObjectID(u"11")] = {u"1", u"2"};
    m_poses[CObjectID(u"12")] = {u"02", u"Smile"};
    m_poses[CObjectID(u"21")] = {u"smile"};

    struct Case {
        CObjectID subject;
        bool photographed;
        // The first number leaves out the primary image and the second tells whether there is one:
        // images 11 and 13 with primary 12 give 2 and true, images 21 and 22 give 2 and false.
        MatchStatus status;
        // With no image marked primary, a job setting decides whether the last or the first one
        // stands in: 22 or 21 for the second subject. A marked image wins either way, so the first
        // subject has 12 in both.
        const char16_t* primaryLast;
        const char16_t* primaryFirst;
        QStringList images;
    };
    const Case cases[] = {
        {a, true, {2, true, false}, u"12", u"12", {"11", "12", "13"}},
        {b, true, {2, false, false}, u"22", u"21", {"21", "22"}},
        {c, false, {0, false, false}, u"", u"", {}},
    };
    // The store under test was opened before this change and goes on choosing the last image; the
    // reader opened next finds the setting and chooses the first.
    m_db->Exec("UPDATE Jobs SET IsPrimaryImageFirst=1");
    CTheDocumentImpl& primaryFirst = Other();
    for (const Case& test : cases) {
        const std::string what = test.subject.toQString().toStdString();
        EXPECT_EQ(store.IsItemPhotographed(test.subject), test.photographed) << what;
        EXPECT_TRUE(store.GetItemMatchStatus(test.subject) == test.status) << what;
        EXPECT_EQ(store.GetItemPrimaryImage(test.subject), CObjectID(test.primaryLast)) << what;
        EXPECT_EQ(primaryFirst.GetItemPrimaryImage(test.subject), CObjectID(test.primaryFirst)) << what;
        EXPECT_EQ(Texts(store.GetItemMatchedImages(test.subject)), test.images) << what;
    }
    store.ClearItemPrimaryImage(a);
    // Image 12 stays the primary image after the call.
    EXPECT_EQ(store.GetItemPrimaryImage(a), CObjectID(u"12"));

    // Poses are told apart as pose names are: "2" and "02" are one pose.
    EXPECT_EQ(store.GetItemImagePoses(a), (CPoseSet{u"1", u"2", u"Smile"}));
    EXPECT_EQ(store.GetItemImageWithPose(a, u"SMILE"), CObjectID(u"12"));
    // Both 11 and 12 have this pose under different spellings; the first of the subject's images
    // that has it is returned.
    EXPECT_EQ(store.GetItemImageWithPose(a, u"002"), CObjectID(u"11"));
    EXPECT_TRUE(store.GetItemImageWithPose(a, u"3").IsEmpty());
    m_posesAsked = 0;
    EXPECT_TRUE(store.GetItemImagePoses(c).empty());
    EXPECT_TRUE(store.GetItemImageWithPose(c, u"1").IsEmpty());
    EXPECT_EQ(m_posesAsked, 0) << "a subject without images asks for no poses";

    // Each selection goes by the four lists passed to GetUnphotographedItems. The expected texts
    // are the selected subjects and, among them, those without an image.
    struct Selection {
        const char* what;
        QList<CObjectID> folders, excludedFolders, subjects, excludedSubjects;
        QStringList selected, unphotographed;
    };
    // An empty folder id selects the whole job, and a folder brings those at home in it as well as
    // its further members. Unknown folders and subjects are passed over. In the last row the first
    // subject is both named and in an excluded folder, and the exclusion wins.
    const Selection selections[] = {
        {"every subject", {CObjectID()}, {}, {}, {}, {a.toQString(), b.toQString(), c.toQString()}, {c.toQString()}},
        {"a folder with its members", {g}, {}, {}, {}, {b.toQString(), c.toQString()}, {c.toQString()}},
        {"a folder that does not exist", {CObjectID(u"999")}, {}, {a, CObjectID(u"998")}, {}, {a.toQString()}, {}},
        {"exclusions win", {CObjectID()}, {f}, {a}, {c}, {b.toQString()}, {}},
    };
    for (const Selection& test : selections) {
        const UnphotographedItems result =
            store.GetUnphotographedItems(test.folders, test.excludedFolders, test.subjects, test.excludedSubjects);
        EXPECT_EQ(Texts(result.Items), test.selected) << test.what;
        EXPECT_EQ(Texts(result.Unphotographed), test.unphotographed) << test.what;
    }
}

// Reading a whole job costs the same few statements however many subjects it has.
TEST_F(SqlSubjectsTest, WalkingEverySubjectRunsAFixedNumberOfStatements)
{
    // Two folders of the one job. The first has the smaller id, so MIN(FolderID) below picks it
    // for homes and MAX(FolderID) the second for further folders.
    m_db->Exec("INSERT INTO Folders (JobID,FolderKey,Name) SELECT JobID,'FOLDERAA','A' FROM Jobs");
    m_db->Exec("INSERT INTO Folders (JobID,FolderKey,Name) SELECT JobID,'FOLDERBB','B' FROM Jobs");
    long counts[2] = {};
    int total = 0;
    // The same walk over 50 and then 100 subjects: a statement run for each subject would make the
    // two counts differ.
    for (int round = 0; round < 2; ++round) {
        // 50 subjects, then 50 more: every other one at home in a folder, with a label,
        // detail values in a column and a row, and every third also in a further folder.
        for (int i = 0; i < 50; ++i, ++total) {
            const std::string n = std::to_string(total);
            m_db->Exec(("INSERT INTO Subjects (JobID,SubjectKey,FolderID) SELECT JobID,'K" + n + "'," +
                        (total % 2 ? "(SELECT MIN(FolderID) FROM Folders)" : "NULL") + " FROM Jobs")
                           .c_str());
            // Keeps the new subject's id, since the inserts that follow may change
            // LAST_INSERT_ID().
            m_db->Exec("SET @s=LAST_INSERT_ID()");
            m_db->Exec(("INSERT INTO SubjectLabels (SubjectID,Label) VALUES (@s,'L" + n + "')").c_str());
            m_db->Exec(("INSERT INTO SubjectDetails (SubjectID,LastName) VALUES (@s,'N" + n + "')").c_str());
            m_db->Exec(("INSERT INTO SubjectExtras (SubjectID,FieldID,TextValue) VALUES (@s,3,'x" + n + "')").c_str());
            if (total % 3 == 0)
                m_db->Exec("INSERT INTO SubjectFolders (SubjectID,FolderID,Type) "
                           "SELECT @s,MAX(FolderID),0 FROM Folders");
        }
        // A newly opened job in each round, so that the walk starts with empty caches and the
        // loading is counted.
        std::unique_ptr<CTheDocument> document = Open();
        CTheDocumentImpl& store = document->Impl();
        CTheDocumentSQL& sql = SqlJobTest::Store(*document);
        // Does what the fixture's Questions() does, but on the connection of the job opened in
        // this round.
        auto questions = [&] {
            const std::unique_ptr<sql::Result> result =
                sql.Connection()->Query("SHOW SESSION STATUS LIKE 'Questions'");
            sql::Value value;
            return result->Next() && result->GetColumn(1, value) ? value.ToQString().toLong() : -1L;
        };
        const long before = questions();
        int seen = 0;
        int filed = 0;
        for (const CObjectID& subject : store.GetItems()) {
            const CSubjectRecord record = store.GetItemRecord(subject);
            // Gives one point for the key if both the record and the lookup have it. With the
            // label and two detail values each subject makes 4, so values that were not loaded
            // show in the sum.
            seen += record.Key.empty() || store.GetItemKey(subject).empty() ? 0 : 1;
            seen += store.GetItemLabel(subject).empty() ? 0 : 1;
            seen += store.GetItemDetailValues(subject).GetCount();
            filed += store.GetItemFolder(subject).IsEmpty() ? 0 : 1;
            // The folder set names the home folder again, next to the further one. For 50 subjects
            // that makes 25 homes counted twice and 17 further folders, 67 in all.
            filed += store.GetItemFolderSet(subject).size();
        }
        // Includes the second query of the counter itself, so the limit of 8 below leaves 7
        // statements for the walk.
        counts[round] = questions() - before;
        EXPECT_EQ(seen, total * 4) << "key, label and two values of every subject";
        EXPECT_EQ(filed, total / 2 * 2 + (total + 2) / 3) << "home folders count twice";
    }
    EXPECT_EQ(counts[0], counts[1]) << counts[0] << " statements for 50 subjects";
    EXPECT_LE(counts[0], 8);
}

// Each workstation answers from its own caches until it is refreshed, and after the refresh both
// give the same answers.
TEST_F(SqlSubjectsTest, TwoWorkstationsSeeEachOthersSubjectsAfterARefresh)
{
    // Given a connection of its own, so that the two jobs share nothing but the database.
    std::unique_ptr<CTheDocument> second = Open(m_db->Connect());
    CTheDocumentImpl& a = Store();
    CTheDocumentImpl& b = second->Impl();
    const CObjectID f = Folder(u"F");
    // Loads both lists while they are empty. Without that, the checks before the refresh would
    // read the database and see the other's subject.
    EXPECT_TRUE(a.GetItems().isEmpty());
    EXPECT_TRUE(b.GetItems().isEmpty());
    const CObjectID mine = a.AddItemWithValues(CObjectID(), u"Mine", CDetailsValues());
    const CObjectID theirs = b.AddItemWithValues(CObjectID(), u"Theirs", CDetailsValues());
    b.SetItemDetailValue(theirs, kNick, Text("t"));
    // The label of a subject that is not in this workstation's list can still be read by its id.
    // The text is cached by that, which the check after the renaming relies on.
    EXPECT_EQ(b.GetItemLabel(mine), CStringW(u"Mine"));

    a.SetItemLabel(mine, u"Renamed");
    a.SetItemFolder(mine, f);
    EXPECT_EQ(Texts(a.GetItems()), QStringList({mine.toQString()})) << "cached until a refresh";
    EXPECT_EQ(Texts(b.GetItems()), QStringList({theirs.toQString()}));
    // The renaming is in the database already, but this workstation keeps the label it has read.
    EXPECT_EQ(b.GetItemLabel(mine), CStringW(u"Mine"));

    // Each job drops its own caches, so both need the call: the first has not seen the other's
    // subject, the second neither the new name nor the move.
    m_document->Refresh();
    second->Refresh();
    for (CTheDocumentImpl* reader : {&a, &b}) {
        EXPECT_EQ(Texts(reader->GetItems()), QStringList({mine.toQString(), theirs.toQString()}));
        EXPECT_EQ(reader->GetItemLabel(mine), CStringW(u"Renamed"));
        EXPECT_EQ(reader->GetItemFolder(mine), f);
        EXPECT_EQ(Texts(reader->GetFolderItems(f)), QStringList({mine.toQString()}));
        EXPECT_EQ(VariantToQString(reader->GetItemDetailValue(theirs, kNick)), QStringLiteral("t"));
        EXPECT_EQ(Texts(reader->FindItemsByLabel(u"theirs")), QStringList({theirs.toQString()}));
    }
}

} // namespace
