// Detail fields, tag sets and the job's own values and tags of the SQL store, against the
// private server: the merge of definitions by scope and name, the save of a job's own
// definitions, tag sets in AsTags, job values in JobDetails columns and JobExtras rows, job
// tags, and what another workstation sees.

#include "document/store/documentevents.h"
#include "document/details/details.h"
#include "platform/oledatetime.h"
#include "platform/variant.h"
#include "detailfieldscontract.h"
#include "scripteddetailfields.h"
#include "../core/sqljobmaker.h"
#include "../core/sqljobfixture.h"
#include "support/testsupport.h"

#include <QStringList>

#include <stdexcept>
#include <string>

using sqljobtest::SqlJobTest;
using sqljobtest::SqlWorkstationsTest;

namespace detailstest {

// The SQL maker of the detail-fields contract: a new job whose setup the store reads from
// its Fields and AsTags rows.
class SqlDetailsMaker : public SqlJobMaker {
public:
    static constexpr bool kMarksTheJobModified = false;
    SqlDetailsMaker() : SqlJobMaker(StoreFieldSetup{}) {}
    // Reads the rows themselves through the admin connection instead of asking the store for its
    // list, so it shows what a save really wrote. Field set 3 holds the item fields, and Sequence
    // gives their order.
    std::string StoredItemFieldNames()
    {
        const std::unique_ptr<sql::Result> names = Database().Admin().Query(
            CStringA("SELECT GROUP_CONCAT(Name ORDER BY Sequence SEPARATOR ',') FROM Fields WHERE FieldSet=3 AND JobID=") +
            std::to_string(Store().GetJobId()).c_str());
        return sql::Result::GetSingleValue(names.get()).ToQString().toStdString();
    }
};

// Runs the shared contract tests with the SQL maker as their one type.
INSTANTIATE_TYPED_TEST_SUITE_P(Sql, DetailFieldsContract, ::testing::Types<SqlDetailsMaker>);

} // namespace detailstest

namespace {

// Puts a whole list into one string, in the form id:name/s scope/t type/k special, so that a
// single comparison covers count, order and attributes, and a failure prints the full list.
QString Describe(const CDetailsFields& fields)
{
    QStringList texts;
    for (int i = 0; i < fields.GetCount(); ++i) {
        const CDetailsField& f = fields.GetAt(i);
        // The two-string arg fills %1 and %2 in one pass and the numbers then fill %3 to %5 in
        // turn. A name containing a percent sign and a digit would upset the later steps, so the
        // test names avoid it.
        texts << QStringLiteral("%1:%2/s%3/t%4/k%5").arg(f.Id.toQString(), f.Name).arg(f.Scope).arg(f.Type).arg(
                     f.Special);
    }
    return texts.join(QLatin1Char(' '));
}

VARIANT Text(const char* text)
{
    return VariantFromQString(QString::fromUtf8(text));
}

class DetailsSqlTest : public SqlWorkstationsTest<> {
protected:
    void SetUp() override
    {
        SqlJobTest::SetUp();
        // Without a database the lines below would dereference a null pointer.
        if (!m_db)
            return;
        // The tests write these ids as the literals 1 and 2, so the rows must be the first ones in
        // their tables.
        m_db->Exec("INSERT INTO Seasons (SeasonKey) VALUES ('S1'),('S2')");
        m_db->Exec("INSERT INTO Workspaces (WorkspaceKey) VALUES ('W1')");
        OpenJob(u"Details");
        // The job id exists once the job is open; the SQL texts of the tests are built from it.
        m_job = Store(*m_document).GetJobId();
    }

    // A second store on the same job with caches of its own, so what the first one writes becomes
    // visible here on a first read or after a Refresh.
    CTheDocumentSQL& Other() { return Store(OtherDocument()); }

    CTheDocumentSQL& Sql() { return Store(*m_document); }
    std::string Job() const { return std::to_string(m_job); }

    // Inserts a definition and answers its id.
    CObjectID AddField(const std::string& scope, int fieldSet, int sequence, const char* name, int type = 0,
                       const char* special = "NULL")
    {
        // The scope is four SQL values in the column order season, workspace, account, job:
        // "1,NULL,NULL,NULL" means season 1. Scope, name and special are pasted in as they are, so
        // a name must not hold a single quote, and special takes "NULL" or a number as text.
        m_db->Exec("INSERT INTO Fields (SeasonID,WorkspaceID,AccountID,JobID,FieldSet,Sequence,Name,Type,Special) "
                   "VALUES (" +
                   scope + "," + std::to_string(fieldSet) + "," + std::to_string(sequence) + ",'" + name + "'," +
                   std::to_string(type) + "," + special + ")");
        // The server keeps LAST_INSERT_ID() per connection and overwrites it with the next insert,
        // so it has to be asked at once and on the connection that inserted.
        return CObjectID(QString::fromStdString(Single("SELECT LAST_INSERT_ID()")));
    }
    // The scope text for a definition that belongs to the opened job.
    std::string OwnScope() const { return "NULL,NULL,NULL," + Job(); }

    // The names of the events received since the last call, joined by spaces.
    std::string TakeEvents()
    {
        std::string names;
        for (const QString& name : m_events.Take())
            names += (names.empty() ? "" : " ") + name.toStdString();
        return names;
    }
    // Gives a typeid in the same spelling as the event log, so the two can be compared as text.
    static std::string Name(const std::type_info& type) { return EventLog::ClassName(type).toStdString(); }

    // Statements the store's own connection has sent so far.
    long long StatementsRun()
    {
        sql::Server& connection = *Sql().Connection();
        // Adds plain selects and executed prepared statements. Row 0, column 1 of the status
        // answer is the counter's value. The tests compare two readings for equality, so taking a
        // reading must not raise the sum itself.
        return sqltest::SelectsSent(connection) +
               sqltest::QueryRows(connection, "SHOW SESSION STATUS LIKE 'Com_stmt_execute'").value(0).value(1).toLongLong();
    }

    int m_job = 0;
};

// ---------------------------------------------------------------------------------------
// Definitions

TEST_F(DetailsSqlTest, MergesTheDefinitionsThatApplyWithLaterScopesOverridingByNameWithoutCase)
{
    // Season and workspace definitions apply through the job's own row, so the job must belong to
    // both before the store reads its setup.
    m_db->Exec("UPDATE Jobs SET SeasonID=1,WorkspaceID=1 WHERE JobID=" + Job());
    const CObjectID name = AddField("NULL,NULL,NULL,NULL", 3, 1, "Name", 0, "1");
    AddField("NULL,NULL,NULL,NULL", 3, 2, "Grade", 1);
    AddField("NULL,NULL,NULL,NULL", 3, 3, "Room");
    const CObjectID odd = AddField("NULL,NULL,NULL,NULL", 3, 4, "Odd", 9, "42");
    // Hides the shared "Grade" although the capitals differ: the list below holds this id with
    // type 2, and the shared row is gone.
    const CObjectID grade = AddField("1,NULL,NULL,NULL", 3, 1, "grade", 2);
    const CObjectID home = AddField("NULL,1,NULL,NULL", 3, 1, "Home");
    const CObjectID room = AddField(OwnScope(), 3, 1, "ROOM", 3);
    // Asks for special kind 1, which "Name" already has, so it is read with kind 0.
    const CObjectID nick = AddField(OwnScope(), 3, 2, "Nick", 0, "1");
    // Neither this job's season nor its field set nor its job.
    AddField("2,NULL,NULL,NULL", 3, 1, "Other season");
    AddField("NULL,NULL,NULL,NULL", 2, 1, "Folder field");
    m_db->Exec("INSERT INTO Jobs (JobKey,Name) VALUES ('OTHERJOB','Other')");
    // LAST_INSERT_ID() stands for the job inserted one line earlier; another insert in between
    // would change its meaning.
    AddField("NULL,NULL,NULL,LAST_INSERT_ID()", 3, 1, "Other job");
    // AddField leaves Value alone, so it is set here to show that it is loaded along with the
    // definition.
    m_db->Exec("UPDATE Fields SET Value='v' WHERE FieldID=" + odd.toQString().toStdString());
    // The rows were written past the store, which has to read its setup afresh to see them.
    Reopen();

    // The scope digits are 0 for definitions made for all jobs, 1 for season or workspace and 2
    // for the job. An override takes the place of its own scope, not of the row it hides: "Room"
    // was third among the shared rows, while "ROOM" follows all of scope 0 and 1.
    const CDetailsFields& fields = Sql().GetDetailFieldSets().ItemFields;
    // A type outside 0 to 6 reads as text, a special kind outside 0 to 11 or already taken as none.
    EXPECT_EQ(Describe(fields),
              QStringLiteral("%1:Name/s0/t0/k1 %2:Odd/s0/t0/k0 %3:Home/s1/t0/k0 %4:grade/s1/t2/k0 %5:ROOM/s2/t3/k0 "
                             "%6:Nick/s2/t0/k0")
                  .arg(name.toQString(), odd.toQString(), home.toQString(), grade.toQString(), room.toQString(),
                       nick.toQString()));
    EXPECT_EQ(fields.GetById(odd).Value, QStringLiteral("v"));
    // The same scope with field set 2 ends up among the folder fields, which shows that the set is
    // told apart as well as the scope.
    EXPECT_EQ(Sql().GetDetailFieldSets().FolderFields.GetCount(), 1);
    EXPECT_EQ(Sql().GetDetailFieldSets().FileFields.GetCount(), 0);
}

TEST_F(DetailsSqlTest, SavingNumbersTheJobsDefinitionsAndLeavesSharedOnesAndOtherJobsAlone)
{
    m_db->Exec("UPDATE Jobs SET SeasonID=1 WHERE JobID=" + Job());
    const CObjectID all = AddField("NULL,NULL,NULL,NULL", 3, 7, "All");
    const CObjectID season = AddField("1,NULL,NULL,NULL", 3, 5, "Season");
    const CObjectID first = AddField(OwnScope(), 3, 1, "First");
    const CObjectID second = AddField(OwnScope(), 3, 2, "Second");
    const CObjectID gone = AddField(OwnScope(), 3, 3, "Gone");
    m_db->Exec("INSERT INTO Jobs (JobKey,Name) VALUES ('OTHERJOB','Other')");
    const CObjectID foreign = AddField("NULL,NULL,NULL,LAST_INSERT_ID()", 3, 1, "Foreign");
    Reopen();

    // A copy, because the save below reads the store's list again while the entries taken from
    // this one are still needed.
    CDetailsFields list = Sql().GetDetailFieldSets().ItemFields;
    // Two shared definitions and three of the job's own; "Foreign" belongs to another job and is
    // not among them.
    ASSERT_EQ(list.GetCount(), 5);
    // "Gone" is never added to this list, and a definition of the job that the saved list lacks is
    // deleted.
    CDetailsFields edited;
    // An empty id asks for a new row.
    edited.Add(CDetailsField(CObjectID(), QStringLiteral("New"), DetailTypeInteger, DetailSpecialEmail));
    CDetailsField renamed = list.GetById(first);
    renamed.Name = QStringLiteral("First renamed");
    edited.Add(renamed);
    edited.Add(list.GetById(second));
    edited.Add(list.GetById(all));
    // Editing a shared definition in the list must not reach its row, as other jobs use it too.
    CDetailsField shared = list.GetById(season);
    shared.Name = QStringLiteral("Season renamed");
    shared.Type = DetailTypeDate;
    edited.Add(shared);
    // Another job's definition, and an id that only begins like a row id, name no row of this job.
    CDetailsField other(foreign, QStringLiteral("Hijack"));
    edited.Add(other);
    // The id text starts with the digits of "First". Reading it as a number up to the first letter
    // would hit that row, so the whole text has to be a row id; otherwise the entry is stored as
    // new.
    CDetailsField guid(CObjectID(first.toQString() + QStringLiteral("Zq-GuidText")), QStringLiteral("From file"));
    edited.Add(guid);
    // Empties the log, so that the check after the save sees that save's events alone.
    TakeEvents();

    Sql().SetItemDetailFields(edited);

    EXPECT_EQ(TakeEvents(), Name(typeid(DetailItemsFieldsChangedEvent)));
    // Each part reads name=sequence/type/special, with a dash for NULL. The sequence follows the
    // place in the saved list, shared entries included: three entries that write no row of this
    // job stand between "Second" at 3 and "From file" at 6, and two numbers pass over them.
    EXPECT_EQ(Single("SELECT GROUP_CONCAT(CONCAT(Name,'=',Sequence,'/',Type,'/',IFNULL(Special,'-')) ORDER BY "
                     "Sequence) FROM Fields WHERE JobID=" +
                     Job()),
              "New=1/1/9,First renamed=2/0/-,Second=3/0/-,From file=6/0/-");
    // Left out of the saved list, so the row itself is gone.
    EXPECT_EQ(Single("SELECT COUNT(*) FROM Fields WHERE FieldID=" + gone.toQString().toStdString()), "0");
    EXPECT_EQ(Single("SELECT CONCAT(Name,'=',Sequence) FROM Fields WHERE FieldID=" + all.toQString().toStdString()),
              "All=7");
    // Neither the new name nor the new type of the shared definition was stored.
    EXPECT_EQ(Single("SELECT CONCAT(Name,'=',Sequence,'/',Type) FROM Fields WHERE FieldID=" +
                     season.toQString().toStdString()),
              "Season=5/0");
    EXPECT_EQ(Single("SELECT CONCAT(Name,'=',Sequence) FROM Fields WHERE FieldID=" + foreign.toQString().toStdString()),
              "Foreign=1");

    // The list is read again: the job's own in their new order after the shared ones.
    const CDetailsFields& reloaded = Sql().GetDetailFieldSets().ItemFields;
    // Scope ranks before sequence: "All" has sequence 7 and "Season" 5, yet "All" comes first.
    QStringList names;
    for (int i = 0; i < reloaded.GetCount(); ++i)
        names << reloaded.GetAt(i).Name;
    EXPECT_EQ(names.join(QLatin1Char(',')).toStdString(), "All,Season,New,First renamed,Second,From file");
    EXPECT_EQ(reloaded.GetByName(QStringLiteral("New")).Special, DetailSpecialEmail);
    // A rename keeps the row and its id. Stored values refer to a field by this id, so a delete
    // followed by an insert would cut them off.
    EXPECT_EQ(reloaded.GetByName(QStringLiteral("First renamed")).Id, first);
}

TEST_F(DetailsSqlTest, EachKindSavesItsOwnFieldSetAndFiresItsOwnEvent)
{
    using Setter = void (CTheDocumentSQL::*)(const CDetailsFields&);
    struct Case {
        Setter set;
        int fieldSet;
        CDetailsFields CDetailsSetup::*list;
        // A reference is enough, since the objects that typeid names live until the program ends.
        const std::type_info& event;
    };
    // The numbers are the FieldSet values: 1 file, 2 folder, 3 item, 4 image, 5 family. Each row
    // ties a setter to its set, to the list it fills and to the event it fires.
    const Case cases[] = {
        {&CTheDocumentSQL::SetFileDetailFields, 1, &CDetailsSetup::FileFields, typeid(DetailFileFieldsChangedEvent)},
        {&CTheDocumentSQL::SetFolderDetailFields, 2, &CDetailsSetup::FolderFields,
         typeid(DetailFoldersFieldsChangedEvent)},
        {&CTheDocumentSQL::SetItemDetailFields, 3, &CDetailsSetup::ItemFields, typeid(DetailItemsFieldsChangedEvent)},
        {&CTheDocumentSQL::SetImageDetailFields, 4, &CDetailsSetup::ImageFields,
         typeid(DetailImagesFieldsChangedEvent)},
        {&CTheDocumentSQL::SetFamilyDetailFields, 5, &CDetailsSetup::FamilyFields,
         typeid(DetailFamiliesFieldsChangedEvent)},
    };
    for (const Case& test : cases) {
        const QString name = QStringLiteral("Kind%1").arg(test.fieldSet);
        CDetailsFields fields;
        fields.Add(CDetailsField(CObjectID(), name));
        TakeEvents();
        (Sql().*test.set)(fields);
        EXPECT_EQ(TakeEvents(), Name(test.event)) << test.fieldSet;
        // Selects without a job filter, which works because this test's saves are the sole source
        // of rows, one for each field set.
        EXPECT_EQ(Single("SELECT Name FROM Fields WHERE FieldSet=" + std::to_string(test.fieldSet)),
                  name.toStdString());
        const CDetailsFields& read = Sql().GetDetailFieldSets().*test.list;
        ASSERT_EQ(read.GetCount(), 1) << test.fieldSet;
        EXPECT_EQ(read.GetAt(0).Name, name);
        // The definition went in without an id, so a filled one proves that the list was read back
        // from the database.
        EXPECT_FALSE(read.GetAt(0).Id.IsEmpty());
    }
}

TEST_F(DetailsSqlTest, AFailedSaveRollsBackAndLeavesTheSetupAndFiresNothing)
{
    const CObjectID first = AddField(OwnScope(), 3, 1, "First");
    Reopen();
    CDetailsFields edited;
    CDetailsField renamed = Sql().GetDetailFieldSets().ItemFields.GetById(first);
    renamed.Name = QStringLiteral("Renamed");
    // The valid rename stands before the entry that fails. Without a transaction it could already
    // be in the table when the long name is refused.
    edited.Add(renamed);
    // Longer than the Name column holds.
    edited.Add(CDetailsField(CObjectID(), QString(70, QLatin1Char('n'))));
    TakeEvents();

    EXPECT_ANY_THROW(Sql().SetItemDetailFields(edited));

    EXPECT_TRUE(TakeEvents().empty());
    // Name and sequence are both as before, so nothing of the half-done save remained.
    EXPECT_EQ(Single("SELECT CONCAT(Name,'=',Sequence) FROM Fields WHERE JobID=" + Job()), "First=1");
    EXPECT_EQ(Sql().GetDetailFieldSets().ItemFields.GetAt(0).Name, QStringLiteral("First"));
}

TEST_F(DetailsSqlTest, SavingRefusesAnyScopeButAJob)
{
    // A row that a wrongly accepted save of the empty list would delete; the count at the end
    // guards it.
    AddField(OwnScope(), 3, 1, "Kept");
    struct Case {
        int season, workspace, account, job;
        const char* message;
    };
    // A season or workspace is refused even with a valid job beside it. The third case lacks a job
    // as well and still gets the scope message, so the scope is checked before the job.
    const Case cases[] = {
        {1, 0, 0, m_job, "CTheDocumentSQL::SaveDetailFields() - season, workspace or account specified"},
        {0, 1, 0, m_job, "CTheDocumentSQL::SaveDetailFields() - season, workspace or account specified"},
        {0, 0, 1, 0, "CTheDocumentSQL::SaveDetailFields() - season, workspace or account specified"},
        {0, 0, 0, 0, "CTheDocumentSQL::SaveDetailFields() - job not specified"},
    };
    for (const Case& test : cases) {
        try {
            Sql().Details().SaveDetailFields(CDetailsFields(), 3, test.season, test.workspace, test.account, test.job);
            // Reached when nothing was thrown, which would otherwise pass unnoticed.
            ADD_FAILURE() << test.message;
        } catch (const std::invalid_argument& error) {
            EXPECT_STREQ(error.what(), test.message);
        }
    }
    EXPECT_EQ(Single("SELECT COUNT(*) FROM Fields"), "1");
}

// ---------------------------------------------------------------------------------------
// Tag sets

TEST_F(DetailsSqlTest, TagSetsKeepTheDefaultAsNullAndTheDefaultSetAsNoRow)
{
    CDetailsTagSet tags;
    tags[CDetailsTagSet::SlotUnique] = CDetailsTag(QStringLiteral("@ID"));
    // A flag of 1 marks the default, so the text beside it is not stored and the column becomes
    // NULL.
    tags[CDetailsTagSet::SlotMatchTable] = CDetailsTag(QStringLiteral("ignored"), 1);
    tags[CDetailsTagSet::SlotSort] = CDetailsTag(QStringLiteral("ignored"), 1);
    tags[CDetailsTagSet::SlotFriendly] = CDetailsTag(QStringLiteral("ignored"), 1);
    TakeEvents();
    Sql().SetItemTagSet(tags);

    EXPECT_TRUE(TakeEvents().empty());
    // CONCAT_WS skips NULL arguments, which would shift the remaining parts; IFNULL puts a dash in
    // their place, so each column keeps its position.
    EXPECT_EQ(Single("SELECT CONCAT_WS('|',Type,Code,IFNULL(CodeMatching,'-'),IFNULL(CodeSorting,'-'),"
                     "IFNULL(CodeFriendly,'-')) FROM AsTags WHERE JobID=" +
                     Job()),
              "3|@ID|-|-|-");
    EXPECT_EQ(Sql().GetDetailFieldSets().ItemTags, tags);

    // Read from the row, the single Code column fills both the identifying and the unique slot,
    // although the saved set named the unique one alone.
    const CDetailsTagSet& read = Other().GetDetailFieldSets().ItemTags;
    EXPECT_EQ(read[CDetailsTagSet::SlotIdentifying], CDetailsTag(QStringLiteral("@ID")));
    EXPECT_EQ(read[CDetailsTagSet::SlotUnique], CDetailsTag(QStringLiteral("@ID")));
    for (int slot = CDetailsTagSet::SlotMatchTable; slot <= CDetailsTagSet::SlotFriendly; ++slot)
        EXPECT_EQ(read[slot], CDetailsTag()) << slot;

    // An empty text with a clear flag is a text of its own, not the default.
    CDetailsTagSet emptyText;
    // Unique is marked as default and friendly gets an empty text, so that the two kinds of
    // "nothing" stand side by side in one row.
    emptyText[CDetailsTagSet::SlotUnique].flag = 1;
    emptyText[CDetailsTagSet::SlotFriendly] = CDetailsTag(QString());
    Sql().SetFamilyTagSet(emptyText);
    // The expected "-|" is a NULL Code shown as a dash, the separator, and a CodeFriendly that is
    // an empty string and not NULL.
    EXPECT_EQ(Single("SELECT CONCAT_WS('|',IFNULL(Code,'-'),IFNULL(CodeFriendly,'-')) FROM AsTags WHERE Type=5"),
              "-|");

    // A set made of defaults removes its row instead of storing NULLs, and the family row of type
    // 5 has to survive that.
    Sql().SetItemTagSet(CDetailsTagSet());
    EXPECT_EQ(Single("SELECT COUNT(*) FROM AsTags WHERE Type=3"), "0");
    EXPECT_EQ(Single("SELECT COUNT(*) FROM AsTags WHERE Type=5"), "1");
    // The other workstation read the old tags further up and keeps answering from them until it is
    // refreshed.
    Other().Refresh();
    EXPECT_EQ(Other().GetDetailFieldSets().ItemTags, CDetailsTagSet());
}

TEST_F(DetailsSqlTest, EachKindWritesItsOwnTagRowAndAFieldSaveRereadsTheKindsTags)
{
    using Setter = void (CTheDocumentSQL::*)(const CDetailsTagSet&);
    struct Case {
        Setter set;
        int type;
        CDetailsTagSet CDetailsSetup::*tags;
    };
    // File fields have no entry here; the types 2 to 5 match the field set numbers of the same
    // kinds.
    const Case cases[] = {
        {&CTheDocumentSQL::SetFolderTagSet, 2, &CDetailsSetup::FolderTags},
        {&CTheDocumentSQL::SetItemTagSet, 3, &CDetailsSetup::ItemTags},
        {&CTheDocumentSQL::SetImageTagSet, 4, &CDetailsSetup::ImageTags},
        {&CTheDocumentSQL::SetFamilyTagSet, 5, &CDetailsSetup::FamilyTags},
    };
    for (const Case& test : cases) {
        CDetailsTagSet tags;
        tags[CDetailsTagSet::SlotUnique] = CDetailsTag(QStringLiteral("u%1").arg(test.type));
        tags[CDetailsTagSet::SlotSort] = CDetailsTag(QStringLiteral("s%1").arg(test.type));
        (Sql().*test.set)(tags);
        // CONCAT yields NULL if one part is NULL, so this also shows that both columns were
        // filled: type 3 gives "u3s3".
        EXPECT_EQ(Single("SELECT CONCAT(Code,CodeSorting) FROM AsTags WHERE Type=" + std::to_string(test.type)),
                  QStringLiteral("u%1s%1").arg(test.type).toStdString());
        EXPECT_EQ(Sql().GetDetailFieldSets().*test.tags, tags);
    }
    EXPECT_EQ(Single("SELECT COUNT(*) FROM AsTags"), "4");

    // Another workstation changes the subject tags; saving the subject fields reads them again.
    m_db->Exec("UPDATE AsTags SET CodeMatching='m' WHERE Type=3");
    // Even an empty field list triggers the reread, and no Refresh is needed for the new matching
    // text to appear.
    Sql().SetItemDetailFields(CDetailsFields());
    EXPECT_EQ(Sql().GetDetailFieldSets().ItemTags[CDetailsTagSet::SlotMatchTable], CDetailsTag(QStringLiteral("m")));
}

TEST_F(DetailsSqlTest, TheTagSetForAllJobsIsTheRowWithoutJobOrScope)
{
    // This row has no job either but does have a season, so a search for "JobID IS NULL" alone
    // would take it for the row of all jobs.
    m_db->Exec("INSERT INTO AsTags (JobID,SeasonID,Type,Code) VALUES (NULL,1,3,'season')");
    CDetailsTagSet tags;
    tags[CDetailsTagSet::SlotUnique] = CDetailsTag(QStringLiteral("first"));
    // After the type come season, workspace, account and job; four zeros mean that the set applies
    // to all jobs.
    Sql().Details().SaveTagSet(tags, 3, 0, 0, 0, 0);
    tags[CDetailsTagSet::SlotUnique] = CDetailsTag(QStringLiteral("second"));
    Sql().Details().SaveTagSet(tags, 3, 0, 0, 0, 0);
    // A second row beside the first would show up as two codes joined by a comma.
    EXPECT_EQ(Single("SELECT GROUP_CONCAT(Code) FROM AsTags WHERE JobID IS NULL AND SeasonID IS NULL"), "second");

    CDetailsFields fields;
    CDetailsTagSet read;
    Sql().Details().LoadDetailFields(fields, &read, 3, 0, 0, 0, 0);
    EXPECT_EQ(read[CDetailsTagSet::SlotUnique], CDetailsTag(QStringLiteral("second")));

    // The default set deletes the row for all jobs, and the season's row must stay.
    Sql().Details().SaveTagSet(CDetailsTagSet(), 3, 0, 0, 0, 0);
    EXPECT_EQ(Single("SELECT GROUP_CONCAT(Code) FROM AsTags"), "season");
    // As with fields, a season is refused even when a job is given too.
    EXPECT_THROW(Sql().Details().SaveTagSet(tags, 3, 1, 0, 0, m_job), std::invalid_argument);
}

TEST_F(DetailsSqlTest, GlobalSetupHoldsOnlyWhatIsMadeForAllJobsAndIsReadOncePerProcess)
{
    m_db->Exec("UPDATE Jobs SET SeasonID=1 WHERE JobID=" + Job());
    AddField("NULL,NULL,NULL,NULL", 3, 1, "Everyone");
    AddField("1,NULL,NULL,NULL", 3, 1, "Season");
    AddField(OwnScope(), 3, 2, "Own");
    m_db->Exec("INSERT INTO AsTags (JobID,Type,Code) VALUES (NULL,3,'all')");
    m_db->Exec("INSERT INTO AsTags (JobID,SeasonID,Type,Code) VALUES (NULL,1,3,'season')");
    m_db->Exec("INSERT INTO AsTags (JobID,Type,Code) VALUES (" + Job() + ",3,'own')");
    Reopen();
    // The job's own setup sees all of it.
    EXPECT_EQ(Sql().GetDetailFieldSets().ItemFields.GetCount(), 3);
    // Three tag rows match this job, and the job's own one wins over those for the season and for
    // all jobs.
    EXPECT_EQ(Sql().GetDetailFieldSets().ItemTags[CDetailsTagSet::SlotUnique], CDetailsTag(QStringLiteral("own")));

    // The setup lives for the whole process: another test of this program may have read it
    // first, from its own database. What it holds is checked only when this call read it.
    const long long before = StatementsRun();
    const CDetailsSetup& global = Sql().Details().GetGlobalDetailsSetup();
    // More statements than before mean that the setup was read by this very call and therefore
    // from this test's database.
    const bool readHere = StatementsRun() > before;
    // Copies, not references: comparing the setup with itself after the changes below would prove
    // nothing.
    const CDetailsFields items = global.ItemFields;
    const CDetailsTagSet tags = global.ItemTags;
    if (readHere) {
        ASSERT_EQ(items.GetCount(), 1);
        EXPECT_EQ(items.GetAt(0).Name, QStringLiteral("Everyone"));
        EXPECT_EQ(items.GetAt(0).Scope, DetailScopeAllJobs);
        EXPECT_EQ(tags[CDetailsTagSet::SlotUnique], CDetailsTag(QStringLiteral("all")));
    }

    // Both changes would be visible in a second read, so the unchanged content below shows that
    // none took place.
    m_db->Exec("INSERT INTO Fields (FieldSet,Sequence,Name) VALUES (3,2,'Later')");
    m_db->Exec("UPDATE AsTags SET Code='changed' WHERE JobID IS NULL");
    const long long again = StatementsRun();
    const CDetailsSetup& second = Sql().Details().GetGlobalDetailsSetup();
    EXPECT_EQ(StatementsRun(), again);
    EXPECT_EQ(&second, &global);
    EXPECT_TRUE(second.ItemFields.IsEqual(items));
    EXPECT_EQ(second.ItemTags, tags);
    // The other workstation's store hands out the same object, so the setup is not kept per store.
    EXPECT_EQ(&Other().Details().GetGlobalDetailsSetup(), &global);
}

// ---------------------------------------------------------------------------------------
// Field splits

TEST_F(DetailsSqlTest, SplitsTakeTheFieldsWithValuesOrAllOfThemByScope)
{
    // A definition made for all jobs is stored as a column; the workspace's and the job's own go
    // to extras rows. The three fields cover both ways.
    const CObjectID column = AddField("NULL,NULL,NULL,NULL", 3, 1, "Column");
    const CObjectID shared = AddField("NULL,1,NULL,NULL", 3, 1, "Shared");
    m_db->Exec("UPDATE Jobs SET WorkspaceID=1 WHERE JobID=" + Job());
    const CObjectID own = AddField(OwnScope(), 3, 1, "Own");
    Reopen();

    CDetailsValues values;
    values.SetValue(own, Text("x"));
    // With false, fields without a value are left out: "Own" alone has one, which gives no column
    // and one extra.
    const CFieldStorageSplit some = Sql().Details().SplitFields(CDetailsSql::FieldSetSubjects, values, false);
    EXPECT_EQ(some.GetColumnCount(), 0);
    ASSERT_EQ(some.GetExtraCount(), 1);
    EXPECT_EQ(some.GetExtraField(0).Id, own);
    EXPECT_EQ(VariantToQString(some.GetExtraValue(0)), QStringLiteral("x"));
    EXPECT_THROW(some.GetColumnField(0), std::out_of_range);
    EXPECT_THROW(some.GetExtraValue(1), std::out_of_range);

    // With true, the fields come along whether or not they have a value, and a missing value is an
    // empty variant.
    const CFieldStorageSplit all = Sql().Details().SplitFields(CDetailsSql::FieldSetSubjects, values, true);
    ASSERT_EQ(all.GetColumnCount(), 1);
    EXPECT_EQ(all.GetColumnField(0).Id, column);
    EXPECT_EQ(all.GetColumnValue(0).vt, VT_EMPTY);
    ASSERT_EQ(all.GetExtraCount(), 2);
    // Extras keep the order of the merged list, workspace before job.
    EXPECT_EQ(all.GetExtraField(0).Id, shared);
    EXPECT_EQ(all.GetExtraField(1).Id, own);

    // The remaining sets have no definitions here, so even asking for all fields gives nothing.
    EXPECT_EQ(Sql().Details().SplitFields(CDetailsSql::FieldSetFolders, values, true).GetExtraCount(), 0);
    EXPECT_EQ(Sql().Details().SplitFields(CDetailsSql::FieldSetFamilies, values, true).GetColumnCount(), 0);
    EXPECT_EQ(Sql().Details().SplitFields(CDetailsSql::FieldSetImages, values, true).GetExtraCount(), 0);
}

// ---------------------------------------------------------------------------------------
// Job values and tags

// The job fields of these tests: two made for all jobs (columns of JobDetails), four of the
// job's own (rows of JobExtras).
class JobValuesTest : public DetailsSqlTest {
protected:
    void SetUp() override
    {
        DetailsSqlTest::SetUp();
        // The return in the base SetUp ends that function alone, so the check is needed again
        // here.
        if (!m_db)
            return;
        // A field made for all jobs needs a real column of its name in JobDetails. The backtick in
        // this one shows whether the store quotes column names properly.
        sqljobtest::AddSiteDetailColumn(*m_db, "JobDetails", QStringLiteral("Photo`grapher"));
        sqljobtest::AddSiteDetailColumn(*m_db, "JobDetails", QStringLiteral("Shot"), "DATETIME");
        m_photographer = AddField("NULL,NULL,NULL,NULL", 1, 1, "Photo`grapher");
        m_shot = AddField("NULL,NULL,NULL,NULL", 1, 2, "Shot", DetailTypeDate);
        m_motto = AddField(OwnScope(), 1, 1, "Motto");
        m_ratio = AddField(OwnScope(), 1, 2, "Ratio", DetailTypeReal);
        m_due = AddField(OwnScope(), 1, 3, "Due", DetailTypeDate);
        m_count = AddField(OwnScope(), 1, 4, "Count", DetailTypeInteger);
        // The store read its setup before these definitions existed, so the job is opened again.
        Reopen();
    }

    std::string Extra(const CObjectID& field, const char* column = "CONCAT_WS('|',IFNULL(TextValue,'-'),"
                                                                   "IFNULL(IntegerValue,'-'),IFNULL(FloatValue,'-'),"
                                                                   "IFNULL(DateValue,'-'))")
    {
        // By default answers the four typed columns as text|integer|float|date with a dash for
        // NULL, which also shows that the unused ones stayed empty. A caller can pass another
        // expression, such as COUNT(*).
        return Single(CStringA("SELECT ") + column + " FROM JobExtras WHERE JobID=" + Job() +
                      " AND FieldID=" + field.toQString().toStdString());
    }

    // The locale's text of 5 March 2024, which the date conversion reads back.
    static VARIANT DateText()
    {
        return VariantFromQString(VariantToDisplayText(VariantFromDate(COleDateTime(2024, 3, 5, 0, 0, 0).m_dt)));
    }

    CObjectID m_photographer, m_shot, m_motto, m_ratio, m_due, m_count;
};

TEST_F(JobValuesTest, OneValueGoesToItsColumnOrItsExtrasRowInTheColumnOfItsType)
{
    CTheDocumentSQL& store = Sql();
    TakeEvents();
    store.SetJobDetailValue(m_photographer, Text("Ann"));
    store.SetJobDetailValue(m_shot, DateText());
    store.SetJobDetailValue(m_motto, Text("Smile"));
    // The field's type decides, not the variant's: the text "2.5" belongs to a real field and
    // lands in FloatValue as a number.
    store.SetJobDetailValue(m_ratio, Text("2.5"));
    store.SetJobDetailValue(m_due, DateText());
    store.SetJobDetailValue(m_count, VariantFromI4(12));
    EXPECT_TRUE(TakeEvents().empty());

    // Inside a quoted identifier a backtick is written twice, so this names the column
    // Photo`grapher.
    EXPECT_EQ(Single("SELECT CONCAT_WS('|',`Photo``grapher`,Shot) FROM JobDetails WHERE JobID=" + Job()),
              "Ann|2024-03-05 00:00:00");
    EXPECT_EQ(Extra(m_motto), "Smile|-|-|-");
    EXPECT_EQ(Extra(m_ratio), "-|-|2.5|-");
    EXPECT_EQ(Extra(m_due), "-|-|-|2024-03-05 00:00:00");
    EXPECT_EQ(Extra(m_count), "-|12|-|-");
    EXPECT_EQ(VariantToQString(store.GetJobDetailValues().GetValue(m_motto)), QStringLiteral("Smile"));

    // Read back by another workstation: dates as dates, numbers as numbers.
    const CDetailsValues read = Other().GetJobDetailValues();
    EXPECT_EQ(read.GetCount(), 6);
    EXPECT_EQ(VariantToQString(read.GetValue(m_photographer)), QStringLiteral("Ann"));
    EXPECT_EQ(COleDateTime(read.GetValue(m_shot)).GetDay(), 5);
    EXPECT_EQ(COleDateTime(read.GetValue(m_due)).GetMonth(), 3);
    // Reads the union member directly, without conversion, so the value must really have come back
    // as a double; the same goes for lVal below.
    EXPECT_DOUBLE_EQ(read.GetValue(m_ratio).dblVal, 2.5);
    EXPECT_EQ(read.GetValue(m_count).lVal, 12);

    // Written again: still one row per job and field.
    store.SetJobDetailValue(m_motto, Text("Laugh"));
    EXPECT_EQ(Single("SELECT COUNT(*) FROM JobExtras WHERE JobID=" + Job()), "4");
    EXPECT_EQ(Extra(m_motto), "Laugh|-|-|-");

    // Empty: the extras row goes, the column becomes NULL; both leave the cached values.
    store.SetJobDetailValue(m_motto, VARIANT());
    store.SetJobDetailValue(m_photographer, VARIANT());
    EXPECT_EQ(Extra(m_motto, "COUNT(*)"), "0");
    // Single answers the word NULL for an SQL NULL. The JobDetails row itself stays, as it also
    // holds the other column.
    EXPECT_EQ(Single("SELECT `Photo``grapher` FROM JobDetails WHERE JobID=" + Job()), "NULL");
    EXPECT_FALSE(store.GetJobDetailValues().HasValue(m_motto));
    EXPECT_FALSE(store.GetJobDetailValues().HasValue(m_photographer));
}

TEST_F(JobValuesTest, AnUnchangedValueOrAFieldThatIsNotAJobFieldWritesNothing)
{
    CTheDocumentSQL& store = Sql();
    store.SetJobDetailValue(m_motto, Text("Smile"));
    // Behind the store's back: an equal value is not written again.
    m_db->Exec("UPDATE JobExtras SET TextValue='changed'");
    store.SetJobDetailValue(m_motto, Text("Smile"));
    EXPECT_EQ(Extra(m_motto, "TextValue"), "changed");

    // Field set 3 belongs to subjects, so this id exists in Fields but not among the job's fields.
    const CObjectID subjectField = AddField(OwnScope(), 3, 1, "Subject field");
    const long long before = StatementsRun();
    store.SetJobDetailValue(subjectField, Text("x"));
    store.SetJobDetailValue(CObjectID(u"999"), Text("x"));
    // The refusal comes from the setup already in memory: not even a lookup is sent.
    EXPECT_EQ(StatementsRun(), before);
    EXPECT_FALSE(store.GetJobDetailValues().HasValue(subjectField));
    EXPECT_FALSE(store.GetJobDetailValues().HasValue(CObjectID(u"999")));
    EXPECT_EQ(Single("SELECT COUNT(*) FROM JobExtras"), "1");
}

TEST_F(JobValuesTest, AllValuesRewriteTheColumnsAndDropOmittedExtras)
{
    CTheDocumentSQL& store = Sql();
    CDetailsValues first;
    first.SetValue(m_photographer, Text("Ann"));
    first.SetValue(m_shot, DateText());
    first.SetValue(m_motto, Text("Smile"));
    // Ratio and motto are the job's own and make the two extras rows counted below; the other two
    // values go to columns.
    first.SetValue(m_ratio, VariantFromR8(1.5));
    TakeEvents();
    store.SetJobDetailValues(first);
    // Writing the whole set fires one event, whereas writing a single value fires none.
    EXPECT_EQ(TakeEvents(), Name(typeid(ChangeFileEvent)));
    EXPECT_EQ(Single("SELECT CONCAT_WS('|',`Photo``grapher`,Shot) FROM JobDetails WHERE JobID=" + Job()),
              "Ann|2024-03-05 00:00:00");
    EXPECT_EQ(Single("SELECT COUNT(*) FROM JobExtras WHERE JobID=" + Job()), "2");

    // Leaves out the photographer, motto and ratio. The saved set is complete, so what it lacks is
    // cleared and not kept.
    CDetailsValues second;
    second.SetValue(m_shot, DateText());
    second.SetValue(m_count, VariantFromI4(3));
    store.SetJobDetailValues(second);
    EXPECT_EQ(Single("SELECT CONCAT_WS('|',IFNULL(`Photo``grapher`,'-'),Shot) FROM JobDetails WHERE JobID=" + Job()),
              "-|2024-03-05 00:00:00");
    EXPECT_EQ(Single("SELECT GROUP_CONCAT(FieldID) FROM JobExtras WHERE JobID=" + Job()),
              m_count.toQString().toStdString());
    EXPECT_EQ(store.GetJobDetailValues().GetCount(), 2);

    // Another workstation sees the second set after its reset.
    Other().Refresh();
    const CDetailsValues read = Other().GetJobDetailValues();
    EXPECT_EQ(read.GetCount(), 2);
    EXPECT_EQ(read.GetValue(m_count).lVal, 3);
}

TEST_F(JobValuesTest, AFailedWriteOfAllValuesRollsBackTheDatabaseAndTheCache)
{
    CTheDocumentSQL& store = Sql();
    // Puts one value into both the table and the cache, so that the rollback has something to
    // return to.
    store.SetJobDetailValue(m_motto, Text("Before"));
    CDetailsValues values;
    values.SetValue(m_photographer, Text("Ann"));
    values.SetValue(m_motto, Text("After"));
    // Not an integer: the server refuses it after the motto was written.
    values.SetValue(m_count, Text("many"));
    TakeEvents();

    EXPECT_ANY_THROW(store.SetJobDetailValues(values));

    EXPECT_TRUE(TakeEvents().empty());
    EXPECT_EQ(Extra(m_motto, "TextValue"), "Before");
    // The motto is an extras value, so JobDetails had no row before, and the photographer's must
    // have been undone with the rest.
    EXPECT_EQ(Single("SELECT COUNT(*) FROM JobDetails WHERE JobID=" + Job()), "0");
    // The cache must go back as well; otherwise a later write of "After" would look unchanged and
    // be skipped.
    EXPECT_EQ(VariantToQString(store.GetJobDetailValues().GetValue(m_motto)), QStringLiteral("Before"));
    EXPECT_FALSE(store.GetJobDetailValues().HasValue(m_photographer));
}

TEST_F(JobValuesTest, ReadingIgnoresEmptyRowsColumnFieldRowsAndUnknownFields)
{
    // A row whose value columns are all NULL counts as no value.
    m_db->Exec("INSERT INTO JobExtras (JobID,FieldID) VALUES (" + Job() + "," + m_motto.toQString().toStdString() +
               ")");
    // The photographer is stored as a column, so this row must lose to the column's text.
    m_db->Exec("INSERT INTO JobExtras (JobID,FieldID,TextValue) VALUES (" + Job() + "," +
               m_photographer.toQString().toStdString() + ",'row')");
    const CObjectID subjectField = AddField(OwnScope(), 3, 1, "Subject field");
    m_db->Exec("INSERT INTO JobExtras (JobID,FieldID,TextValue) VALUES (" + Job() + "," +
               subjectField.toQString().toStdString() + ",'x')");
    m_db->Exec("INSERT INTO JobExtras (JobID,FieldID,IntegerValue,TextValue) VALUES (" + Job() + "," +
               m_count.toQString().toStdString() + ",7,NULL)");
    m_db->Exec("INSERT INTO JobDetails (JobID,`Photo``grapher`) VALUES (" + Job() + ",'column')");
    // The table takes one row per job and field, so the second row for the count field is refused.
    EXPECT_ANY_THROW(m_db->Exec("INSERT INTO JobExtras (JobID,FieldID,TextValue) VALUES (" + Job() + "," +
                                m_count.toQString().toStdString() + ",'twice')"));

    const CDetailsValues read = Sql().GetJobDetailValues();
    // Of four extras rows the count's is the one that is read; the second value comes from the
    // JobDetails column.
    EXPECT_EQ(read.GetCount(), 2);
    EXPECT_EQ(VariantToQString(read.GetValue(m_photographer)), QStringLiteral("column"));
    EXPECT_EQ(read.GetValue(m_count).lVal, 7);
}

TEST_F(JobValuesTest, AColumnNameTheServerCannotTakeIsRefusedBeforeAnyStatement)
{
    // Longer than a column name may be; only a setup of the test's own can hold it.
    CDetailsSetup setup;
    // MySQL allows 64 characters in a column name, and the field below has 65. Its scope makes it
    // a column field.
    const CObjectID tooLong(u"77");
    setup.FileFields.Add(CDetailsField(tooLong, QString(65, QLatin1Char('n')), DetailTypeText, DetailSpecialNone,
                                       DetailScopeAllJobs));
    // The lambda keeps a reference to setup, which must outlive the document; it does, being
    // declared before it and so destroyed after it.
    CTheDocument::SetStoreFactory(CTheDocument::StoreSql,
                                  {[this, &setup](CTheDocument* owner) {
                                       return QSharedPointer<CTheDocumentImpl>(
                                           new sqljobtest::FieldedSqlStore(m_nextConnection, owner, setup));
                                   },
                                   &CTheDocumentSQL::staticMetaObject, [] { return true; }});
    std::unique_ptr<CTheDocument> document = Open(m_db->Connect());
    CTheDocumentSQL& store = Store(*document);
    // Reading fails as well as writing, since the read has to name the column too.
    EXPECT_ANY_THROW(store.GetJobDetailValues());
    EXPECT_ANY_THROW(store.SetJobDetailValue(tooLong, Text("x")));
    CDetailsValues values;
    values.SetValue(tooLong, Text("x"));
    EXPECT_ANY_THROW(store.SetJobDetailValues(values));
    EXPECT_EQ(Single("SELECT COUNT(*) FROM JobDetails"), "0");
}

TEST_F(DetailsSqlTest, JobTagsReplaceTheJobsTagsAndSurviveQuotes)
{
    m_db->Exec("INSERT INTO Jobs (JobKey,Name) VALUES ('OTHERJOB','Other')");
    // The first row goes to the job inserted just before and must be untouched at the end; the
    // second gives this job a tag that the next write has to remove.
    m_db->Exec("INSERT INTO JobTags (JobID,Tag) VALUES (LAST_INSERT_ID(),'kept'),(" + Job() + ",'old')");
    CTheDocumentSQL& store = Sql();
    EXPECT_EQ(store.GetJobTags(), std::set<CStringW>({u"old"}));

    // Holds what could break an SQL text: a quote, a backslash before a quote, and a text that
    // would close the literal and the list. "A" and "a" must both survive as separate tags.
    const std::set<CStringW> tags = {u"A", u"B", u"O'Brien", u"back\\'slash", u"x') OR ('1'='1", u"a"};
    TakeEvents();
    store.SetJobTags(tags);
    EXPECT_TRUE(TakeEvents().empty());
    // The order is by character code, capitals before small letters, which is why "a" comes after
    // "O'Brien".
    EXPECT_EQ(Single("SELECT GROUP_CONCAT(Tag ORDER BY Tag SEPARATOR '|') FROM JobTags WHERE JobID=" + Job()),
              "A|B|O'Brien|a|back\\'slash|x') OR ('1'='1");
    EXPECT_EQ(store.GetJobTags(), tags);

    store.SetJobTags({u"O'Brien"});
    EXPECT_EQ(Single("SELECT GROUP_CONCAT(Tag) FROM JobTags WHERE JobID=" + Job()), "O'Brien");

    // The cached set handed back is taken as it is.
    store.SetJobTags(store.GetJobTags());
    EXPECT_EQ(store.GetJobTags(), std::set<CStringW>({u"O'Brien"}));

    // An empty set clears the job's tags, and the other job's "kept" stays.
    store.SetJobTags({});
    EXPECT_EQ(Single("SELECT COUNT(*) FROM JobTags WHERE JobID=" + Job()), "0");
    EXPECT_TRUE(store.GetJobTags().empty());
    EXPECT_EQ(Single("SELECT GROUP_CONCAT(Tag) FROM JobTags"), "kept");
}

TEST_F(DetailsSqlTest, AFailedTagWriteRollsBackAndKeepsTheCachedTags)
{
    CTheDocumentSQL& store = Sql();
    // Gives the job a known tag, in the table and in the cache, to fall back on.
    store.SetJobTags({u"one"});
    // Longer than a tag may be: refused after "a" was inserted.
    EXPECT_ANY_THROW(store.SetJobTags({u"a", CStringW(600, u'x')}));
    EXPECT_EQ(Single("SELECT GROUP_CONCAT(Tag) FROM JobTags WHERE JobID=" + Job()), "one");
    EXPECT_EQ(store.GetJobTags(), std::set<CStringW>({u"one"}));
}

// ---------------------------------------------------------------------------------------
// Caching and workstations

TEST_F(JobValuesTest, TheSetupValuesAndTagsAreReadOnceAfterEachReset)
{
    CTheDocumentSQL& store = Sql();
    // Fills the caches first, so that the loop measures repeated reads and not the first one.
    store.GetDetailFieldSets();
    store.GetJobDetailValues();
    const long long before = StatementsRun();
    for (int i = 0; i < 50; ++i) {
        store.GetDetailFieldSets();
        store.GetJobDetailValues();
        // The tags are asked for here for the first time in this test and still cost no statement,
        // so they were loaded along with earlier data.
        store.GetJobTags();
        store.Details().SplitFields(CDetailsSql::FieldSetSubjects, CDetailsValues(), true);
    }
    EXPECT_EQ(StatementsRun(), before);

    // Drops the caches, and the next read must go to the server again; otherwise changes by others
    // would never show.
    store.Refresh();
    store.GetJobDetailValues();
    EXPECT_GT(StatementsRun(), before);
}

TEST_F(JobValuesTest, TwoWorkstationsSeeEachOthersChangesAfterARefreshAndKeepBoth)
{
    CTheDocumentSQL& mine = Sql();
    CTheDocumentSQL& theirs = Other();
    // These reads matter: they fill the other store's caches before the changes, so that it can be
    // seen to answer from old data.
    EXPECT_TRUE(theirs.GetJobDetailValues().IsEmpty());
    EXPECT_EQ(theirs.GetDetailFieldSets().FolderFields.GetCount(), 0);

    mine.SetJobDetailValue(m_motto, Text("Mine"));
    mine.SetJobTags({u"mine"});
    CDetailsFields folders;
    folders.Add(CDetailsField(CObjectID(), QStringLiteral("Room")));
    mine.SetFolderDetailFields(folders);
    CDetailsTagSet tags;
    tags[CDetailsTagSet::SlotUnique] = CDetailsTag(QStringLiteral("@Room"));
    mine.SetFolderTagSet(tags);

    // Until its reset the other workstation answers from what it read.
    EXPECT_TRUE(theirs.GetJobDetailValues().IsEmpty());
    // Written while this store does not yet know the motto. One value touches its own row alone,
    // so neither write wipes out the other.
    theirs.SetJobDetailValue(m_ratio, VariantFromR8(0.5));

    theirs.Refresh();
    EXPECT_EQ(VariantToQString(theirs.GetJobDetailValues().GetValue(m_motto)), QStringLiteral("Mine"));
    EXPECT_DOUBLE_EQ(theirs.GetJobDetailValues().GetValue(m_ratio).dblVal, 0.5);
    EXPECT_EQ(theirs.GetJobTags(), std::set<CStringW>({u"mine"}));
    ASSERT_EQ(theirs.GetDetailFieldSets().FolderFields.GetCount(), 1);
    EXPECT_EQ(theirs.GetDetailFieldSets().FolderFields.GetAt(0).Name, QStringLiteral("Room"));
    // Read back, the unique tag's text is the identifying tag's too.
    EXPECT_EQ(theirs.GetDetailFieldSets().FolderTags[CDetailsTagSet::SlotIdentifying], tags[CDetailsTagSet::SlotUnique]);
    EXPECT_EQ(theirs.GetDetailFieldSets().FolderTags[CDetailsTagSet::SlotUnique], tags[CDetailsTagSet::SlotUnique]);

    // This side has its own motto and lacks the ratio until it reads again; then both values are
    // there.
    mine.Refresh();
    EXPECT_EQ(mine.GetJobDetailValues().GetCount(), 2);
}

// ---------------------------------------------------------------------------------------
// The detail-fields edit

TEST_F(DetailsSqlTest, AFailingListEndsTheEditKeepingWhatWasStoredBeforeIt)
{
    ScriptedDetailFieldsDialog dialog;
    // Stands in for the user: it changes the setup handed to it and returns true to accept the
    // edit.
    dialog.edit = [](CDetailsSetup& setup) {
        setup.FileFields.Add(CDetailsField(CObjectID(), QStringLiteral("School")));
        // Longer than the Name column holds.
        setup.ItemFields.Add(CDetailsField(CObjectID(), QString(70, QLatin1Char('n'))));
        // Valid on its own, but its turn comes after the failing item list, so it must not be
        // stored.
        setup.ItemTags[CDetailsTagSet::SlotUnique] = CDetailsTag(QStringLiteral("@School"));
        return true;
    };
    TakeEvents();
    EXPECT_ANY_THROW(m_document->OnDetailsFields());

    // One event, from the file fields: their save had finished before the item fields failed.
    EXPECT_EQ(TakeEvents(), Name(typeid(DetailFileFieldsChangedEvent))) << "no tag or summary event";
    // The lists are saved one by one and not as a single transaction, so the failure undoes its
    // own list and leaves "School" stored.
    EXPECT_EQ(Single("SELECT GROUP_CONCAT(Name) FROM Fields WHERE JobID=" + Job()), "School");
    EXPECT_EQ(Sql().GetDetailFieldSets().FileFields.GetCount(), 1);
    EXPECT_EQ(Sql().GetDetailFieldSets().ItemTags, CDetailsTagSet()) << "the tags after the failure stay";
}

} // namespace
