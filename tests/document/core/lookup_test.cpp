// The subject lookup of both stores: one table of searches that both answer alike, the
// places where the stores answer differently (repeated answers, extras-stored fields, job
// and folder ids, order within a rank), and search texts that must match themselves only.

#include "document/core/documentfile.h"
#include "document/core/documentwkz.h"
#include "document/store/peopletypes.h"
#include "document/details/details.h"
#include "foundation/options.h"
#include "platform/profile.h"
#include "platform/variant.h"
#include "sqljobfixture.h"
#include "support/optionsscope.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

// The same searches run against a job-file store and an SQL store through one typed fixture. Each
// store has a small job class with the same calls (Start, SetItemFields, AddFolder, AddSubject,
// Store), so a test fills a job and searches it without knowing which store it has. Fill must set
// the subject fields before it adds subjects, and it records the ids that the answers are later
// checked against. Lookup creates a query, reads it until rank 0 and returns the matches, which
// Describe turns into text lines for comparison. Where the stores differ, a test branches on
// kSqlStore or belongs to a fixture of one store.
CStringW W(const char* text)
{
    return QString::fromUtf8(text).toStdU16String();
}

const CObjectID kIdField(u"11");
const CObjectID kLastField(u"12");
const CObjectID kFirstField(u"13");

// The recognised subject fields, each a column of every job unless extrasStored names it.
CDetailsFields LookupFields(const CObjectID& extrasStored = CObjectID())
{
    // The default argument, an empty id, equals none of the three field ids, so all of them are
    // then columns of every job.
    const auto scope = [&](const CObjectID& id) { return id == extrasStored ? DetailScopeJob : DetailScopeAllJobs; };
    CDetailsFields fields;
    fields.Add(CDetailsField(kIdField, QStringLiteral("StudentID"), DetailTypeText, DetailSpecialUnique,
                             scope(kIdField)));
    fields.Add(CDetailsField(kLastField, QStringLiteral("LastName"), DetailTypeText, DetailSpecialLastName,
                             scope(kLastField)));
    fields.Add(CDetailsField(kFirstField, QStringLiteral("FirstName"), DetailTypeText, DetailSpecialFirstName,
                             scope(kFirstField)));
    return fields;
}

// A job-file store with a new job open.
class WkzLookupJob {
public:
    static constexpr bool kSqlStore = false;

    void Start()
    {
        // The profile and the files path are turned to the temporary folder before a store exists,
        // so that the job is made with the test's settings. The factory in force is kept for the
        // destructor.
        m_profile = std::make_unique<ProfileFileOverride>(m_dir.filePath(QStringLiteral("profile.ini")));
        GetOptions().FilesPath = m_dir.path();
        m_previousFactory = CTheDocument::SetStoreFactory(CTheDocument::StoreJobFile, {});
        InstallJobFileStore();
        m_document = std::make_unique<CTheDocument>(CTheDocument::StoreJobFile);
        const CStringW file = m_dir.filePath(QStringLiteral("lookup.wkz")).toStdU16String();
        if (!m_document->NewFile(&file, 0, nullptr, false))
            throw std::runtime_error("no new job file");
    }
    ~WkzLookupJob()
    {
        // The document goes first, while the temporary folder and the settings it was opened with
        // are still in place.
        m_document.reset();
        // m_profile is the first thing Start sets and so tells whether Start ran; without it no
        // factory was taken over and there is none to put back.
        if (m_profile)
            CTheDocument::SetStoreFactory(CTheDocument::StoreJobFile, std::move(m_previousFactory));
    }

    CTheDocumentImpl& Store() { return m_document->Impl(); }

    void SetItemFields(const CDetailsFields& fields)
    {
        // Only the concrete store takes a whole details setup. The current one is copied and just
        // its item fields are replaced, so the rest of the setup stays as the new job had it.
        CTheDocumentWKZ& store = *qobject_cast<CTheDocumentWKZ*>(&m_document->Impl());
        CDetailsSetup setup = store.GetDetails().setup;
        setup.ItemFields = fields;
        store.SetDetailsSetup(setup);
    }
    CObjectID AddFolder(const QString& name)
    {
        return Store().AddFolder(CObjectID(), name.toStdU16String(), CDetailsValues());
    }
    CObjectID AddSubject(const QString& key, const CObjectID& folder, const CDetailsValues& values)
    {
        // The subject is created first and given the test's key afterwards, because the searches
        // and the checks go by keys known beforehand.
        const CObjectID item = Store().AddItemWithValues(folder, CStringW(), values);
        Store().SetItemKey(item, key.toStdU16String());
        return item;
    }

private:
    QTemporaryDir m_dir;
    std::unique_ptr<ProfileFileOverride> m_profile;
    testsupport::OptionsScope m_options;
    CTheDocument::StoreFactory m_previousFactory;
    std::unique_ptr<CTheDocument> m_document;
};

// The shared SQL job fixture, run inside another test's fixture.
class SqlJobHost : public sqljobtest::SqlJobTest {
public:
    // GoogleTest does not run this object, as it is only a member of the job class; its set-up and
    // tear-down therefore have to be called by hand, once each and in this order.
    void Start() { SetUp(); }
    void Stop() { TearDown(); }
    bool HasServer() const { return m_db != nullptr; }
    using SqlJobTest::MakeDocument;
    using SqlJobTest::Single;
    using SqlJobTest::Store;
    using SqlJobTest::m_db;
    using SqlJobTest::m_nextConnection;

private:
    // The test body is pure virtual in the GoogleTest base class; without this empty one the host
    // could not be created as a member.
    void TestBody() override {}
};

// An SQL store on a new job whose subjects the test writes as rows; the store's subject
// field list is the test's own.
class SqlLookupJob {
public:
    static constexpr bool kSqlStore = true;

    void Start()
    {
        m_host.Start();
        // Without a server nothing below can work. The document stays null, which the destructor
        // copes with, since resetting an empty pointer does nothing.
        if (!m_host.HasServer())
            return;
        // All three columns are added whatever fields a test later chooses, because the field list
        // changes after Start but the table does not.
        const CDetailsFields columns = LookupFields();
        for (int i = 0; i < columns.GetCount(); ++i)
            sqljobtest::AddSiteDetailColumn(*m_host.m_db, "SubjectDetails", columns.GetAt(i).Name);
        // Every store made by this factory gets the setup of this object, also the one of a
        // document without a job. The lambda keeps a pointer to this object, so it must not be
        // used after the object is gone.
        const auto makeStore = [this](CTheDocument* owner) {
            return QSharedPointer<CTheDocumentImpl>(
                new sqljobtest::FieldedSqlStore(m_host.m_nextConnection, owner, m_setup));
        };
        // The factory has to be in place before the document is made, or its store would not be
        // one that uses the test's field list.
        CTheDocument::SetStoreFactory(CTheDocument::StoreSql,
                                      {makeStore, &CTheDocumentSQL::staticMetaObject, [] { return true; }});
        m_document = m_host.MakeDocument();
        CStringW path = u"SQL:Lookup";
        if (!m_document->NewFile(&path, 0, nullptr, false))
            throw std::runtime_error("no new SQL job");
        m_job = SqlStore().GetJobId();
    }
    ~SqlLookupJob()
    {
        // The document is released before the host is stopped, since its store works on a
        // connection that came from the host.
        m_document.reset();
        m_host.Stop();
    }

    CTheDocumentImpl& Store() { return m_document->Impl(); }
    CTheDocumentSQL& SqlStore() { return SqlJobHost::Store(*m_document); }
    int Job() const { return m_job; }
    SqlJobHost& Host() { return m_host; }
    // A document of the same database whose store has no job open.
    std::unique_ptr<CTheDocument> DocumentWithoutJob() { return m_host.MakeDocument(); }

    // This changes only the list held here. Tests call it when the job is already open and expect
    // the next query of that store to go by the new fields.
    void SetItemFields(const CDetailsFields& fields) { m_setup.ItemFields = fields; }
    CObjectID AddFolder(const QString& name) { return AddFolderOfJob(m_job, name); }
    CObjectID AddSubject(const QString& key, const CObjectID& folder, const CDetailsValues& values)
    {
        return AddSubjectOfJob(m_job, key, folder, values);
    }

    CObjectID AddFolderOfJob(int job, const QString& name)
    {
        // The job is a parameter so that a test can also give folders to a job other than the open
        // one.
        Run("INSERT INTO Folders (JobID,Name) VALUES (?,?)", {sql::Value(job), sql::Value(name)});
        return LastId();
    }
    // The row of the subject, its detail row with the column fields and an extras row for
    // every other field that has a value.
    CObjectID AddSubjectOfJob(int job, const QString& key, const CObjectID& folder, const CDetailsValues& values)
    {
        // A subject without a home folder comes with an empty folder id, hence TextOrNull in place
        // of a plain value.
        Run("INSERT INTO Subjects (JobID,SubjectKey,FolderID) VALUES (?,?,?)",
            {sql::Value(job), sql::Value(key), sql::Value::TextOrNull(folder.text())});
        // The id is read before the next insert, as LAST_INSERT_ID() would then no longer be
        // certain to name the subject.
        const CObjectID subject = LastId();
        // The detail row must exist before the loop: an UPDATE that finds no row changes nothing
        // and reports no error, so the values would be lost silently.
        Run("INSERT INTO SubjectDetails (SubjectID) VALUES (?)", {sql::Value(subject.text())});
        // Only fields in the current list are written. A value for a field that the list lacks is
        // dropped, as happens to the first name in the test without that field.
        for (int i = 0; i < m_setup.ItemFields.GetCount(); ++i) {
            const CDetailsField& field = m_setup.ItemFields.GetAt(i);
            if (!values.HasValue(field.Id))
                continue;
            const sql::Value value(values.GetValue(field.Id));
            if (field.Scope == DetailScopeAllJobs) {
                // A placeholder can stand for a value but not for a column name, so the name is
                // quoted as an identifier and put into the text, while the value and the id are
                // bound.
                Run("UPDATE SubjectDetails SET " + m_host.m_db->Admin().QuoteIdentifier(field.Name.toStdU16String()) +
                        "=? WHERE SubjectID=?",
                    {value, sql::Value(subject.text())});
            } else {
                // The field's row belongs to the job and is shared by its subjects; IGNORE lets
                // the second subject with the same field pass where a plain insert would fail on
                // the duplicate.
                Run("INSERT IGNORE INTO Fields (FieldID,JobID,FieldSet,Name,Type) VALUES (?,?,3,?,0)",
                    {sql::Value(field.Id.text()), sql::Value(job), sql::Value(field.Name)});
                Run("INSERT INTO SubjectExtras (SubjectID,FieldID,TextValue) VALUES (?,?,?)",
                    {sql::Value(subject.text()), sql::Value(field.Id.text()), value});
            }
        }
        return subject;
    }

private:
    void Run(const CStringA& statement, const std::vector<sql::Value>& values)
    {
        // Values are bound by position from 0, so their order in the list must be that of the
        // question marks in the statement.
        const std::unique_ptr<sql::PreparedStmt> prepared = m_host.m_db->Admin().Prepare(statement);
        for (std::size_t i = 0; i < values.size(); ++i)
            prepared->Bind(unsigned(i), values[i]);
        prepared->Execute();
    }
    // MySQL keeps this number per connection and for the latest insert, so it has to be read right
    // after the insert it belongs to, over the same connection.
    CObjectID LastId() { return CObjectID(W(m_host.Single("SELECT LAST_INSERT_ID()").c_str())); }

    SqlJobHost m_host;
    CDetailsSetup m_setup;
    std::unique_ptr<CTheDocument> m_document;
    int m_job = 0;
};

// The subjects of the searches: key, identifying text, last name, first name, home folder.
struct SubjectRow {
    const char* key;
    const char* idText;
    const char* lastName;
    const char* firstName;
    const char* folder; // nullptr: none
};

// The rows are chosen to collide. Smith John and Johnson Smitty answer the same two words in
// opposite order; Ann, Annex and ANNA0001 share a beginning in three different attributes; the
// underscore, percent sign, backslash, quote and semicolon all have a meaning in SQL or its
// patterns. An empty text means that the subject has no value for that field.
const SubjectRow kSubjects[] = {
    {"ANNA0001", "1001", "Smith", "John", "Blue Room"},
    {"KEY00002", "2002", "Johnson", "Smitty", "Annex"},
    {"KEY00003", "AB_1", "O'Brien", "Ann", nullptr},
    {"KEY00004", "10%x", "Back\\Slash", "Zed", nullptr},
    {"KEY00005", "", "Zulu", "a;b", nullptr},
};

// "rank key idText lastName firstName folderName" of one match.
std::string Describe(const LookupSubjectMatch& match)
{
    // The five texts go in with one arg call, which replaces them in a single pass, so a percent
    // sign in a value such as "10%x" is not read as a place marker. An empty text in the middle
    // leaves two blanks, as in "1 KEY00005  Zulu a;b"; trimmed removes only those at the ends, as
    // when there is no folder.
    return QStringLiteral("%1 %2 %3 %4 %5 %6")
        .arg(match.rank)
        .arg(match.key, match.idText, match.lastName, match.firstName, match.folderName)
        .trimmed()
        .toStdString();
}

// Answers as the tests write them: one described match per line.
using Lines = std::vector<std::string>;

template <class Job>
class LookupTest : public ::testing::Test {
protected:
    // Without a server the SQL job skips the test from here.
    void SetUp() override { m_job.Start(); }

    // The job's subject fields, then the folders and subjects of the rows.
    void Fill(const CDetailsFields& fields, std::initializer_list<SubjectRow> rows)
    {
        // The fields come before the subjects because the SQL job writes just those values whose
        // field is in the list at that moment.
        m_job.SetItemFields(fields);
        for (const SubjectRow& row : rows) {
            CObjectID folder;
            if (row.folder) {
                const QString name = QString::fromUtf8(row.folder);
                // Subjects that name the same folder share one; adding it again would make a
                // second folder of that name.
                if (!m_folders.count(name))
                    m_folders[name] = m_job.AddFolder(name);
                folder = m_folders[name];
            }
            CDetailsValues values;
            const std::pair<CObjectID, const char*> texts[] = {
                {kIdField, row.idText}, {kLastField, row.lastName}, {kFirstField, row.firstName}};
            // Empty texts are left out altogether, so the subject has no value there rather than
            // an empty one.
            for (const auto& text : texts)
                if (*text.second)
                    values.SetValue(text.first, VariantFromQString(QString::fromUtf8(text.second)));
            const QString key = QString::fromUtf8(row.key);
            // Both maps are filled for each subject. One without a folder is entered with an empty
            // id, which is also what its match has to carry.
            m_subjects[key] = m_job.AddSubject(key, folder, values);
            m_folderOf[key] = folder;
        }
    }
    void FillAll() { Fill(LookupFields(), {kSubjects[0], kSubjects[1], kSubjects[2], kSubjects[3], kSubjects[4]}); }

    // Every match of the query in the order given, then checks that the end stays the end.
    std::vector<LookupSubjectMatch> ReadAll(LookupSubjectQuery& query)
    {
        std::vector<LookupSubjectMatch> matches;
        // Rank 0 marks the end and is not a match, so it is tested before the match is kept.
        for (LookupSubjectMatch match = query.Next(); match.rank != 0; match = query.Next())
            matches.push_back(match);
        // Two more calls show that a finished query neither starts over nor hands out leftovers of
        // its last match.
        for (int i = 0; i < 2; ++i) {
            const LookupSubjectMatch end = query.Next();
            EXPECT_EQ(end.rank, 0);
            EXPECT_TRUE(end.subject.empty() && end.key.isEmpty() && end.folderName.isEmpty());
        }
        return matches;
    }

    std::vector<LookupSubjectMatch> Lookup(const char* text)
    {
        // A missing query is reported as a failure of its own; returned as an empty list it would
        // look like a search without matches, which many cases expect.
        const QSharedPointer<LookupSubjectQuery> query = m_job.Store().CreateLookupSubjectQuery(W(text));
        if (!query) {
            ADD_FAILURE() << "no query";
            return {};
        }
        return ReadAll(*query);
    }

    // The matches described, in the order they came; each match's subject is checked against
    // the subject of its key.
    Lines Answers(const std::vector<LookupSubjectMatch>& matches)
    {
        Lines answers;
        for (const LookupSubjectMatch& match : matches) {
            // An unknown key makes operator[] add an empty id, so a match with an unexpected key
            // but a real subject fails here.
            EXPECT_EQ(CObjectID(match.subject), m_subjects[match.key]) << match.key.toStdString();
            answers.push_back(Describe(match));
        }
        return answers;
    }

    Job m_job;
    std::map<QString, CObjectID> m_folders;
    std::map<QString, CObjectID> m_subjects;
    std::map<QString, CObjectID> m_folderOf;
};

using LookupStores = ::testing::Types<WkzLookupJob, SqlLookupJob>;
class LookupStoreNames {
public:
    template <class T>
    static std::string GetName(int)
    {
        // The name becomes part of the test's name, so a failure shows which store it came from.
        return T::kSqlStore ? "Sql" : "JobFile";
    }
};
TYPED_TEST_SUITE(LookupTest, LookupStores, LookupStoreNames);

// The ranks seen here are 1 for the key, 2 for the identifying text, 3 for the last name, 4 for
// the first name, 5 and 6 for two words matching both names, and 7 for the home folder. For "ann"
// that gives ANNA0001 by key, KEY00003 by the first name Ann and KEY00002 by the folder Annex.
TYPED_TEST(LookupTest, AnswersEachSearchByTheFirstAttributeThatStartsWithIt)
{
    this->FillAll();
    struct Case {
        const char* text;
        Lines answers; // in rank order; within a rank as the test lists them
    };
    // "blue r" has two words and still finds the folder "Blue Room", so the whole text is compared
    // too and not just its words. "smi xx" finds nothing because both words must match. "A_" and
    // "%n" would find several rows if the characters acted as patterns: "A_" would fit "Ann", and
    // "%n" would fit "John".
    const Case cases[] = {
        {"ann",
         {"1 ANNA0001 1001 Smith John Blue Room", "4 KEY00003 AB_1 O'Brien Ann",
          "7 KEY00002 2002 Johnson Smitty Annex"}},
        {"ANN",
         {"1 ANNA0001 1001 Smith John Blue Room", "4 KEY00003 AB_1 O'Brien Ann",
          "7 KEY00002 2002 Johnson Smitty Annex"}},
        {"key0000", {"1 KEY00002 2002 Johnson Smitty Annex", "1 KEY00003 AB_1 O'Brien Ann",
                     "1 KEY00004 10%x Back\\Slash Zed", "1 KEY00005  Zulu a;b"}},
        {"jo", {"3 KEY00002 2002 Johnson Smitty Annex", "4 ANNA0001 1001 Smith John Blue Room"}},
        {"SMITH", {"3 ANNA0001 1001 Smith John Blue Room"}},
        {"smitty", {"4 KEY00002 2002 Johnson Smitty Annex"}},
        {"10", {"2 ANNA0001 1001 Smith John Blue Room", "2 KEY00004 10%x Back\\Slash Zed"}},
        {"blue r", {"7 ANNA0001 1001 Smith John Blue Room"}},
        // Two words: last name then first name is rank 5, the other way round rank 6.
        {"smi jo", {"5 ANNA0001 1001 Smith John Blue Room", "6 KEY00002 2002 Johnson Smitty Annex"}},
        {"john smi", {"5 KEY00002 2002 Johnson Smitty Annex", "6 ANNA0001 1001 Smith John Blue Room"}},
        {" smi  jo ", {"5 ANNA0001 1001 Smith John Blue Room", "6 KEY00002 2002 Johnson Smitty Annex"}},
        {"smi xx", {}},
        // Quotes, semicolons and the pattern characters match only themselves.
        {"O'B", {"3 KEY00003 AB_1 O'Brien Ann"}},
        {"a;b", {"4 KEY00005  Zulu a;b"}},
        {"10%", {"2 KEY00004 10%x Back\\Slash Zed"}},
        {"AB_", {"2 KEY00003 AB_1 O'Brien Ann"}},
        {"A_", {}},
        {"%n", {}},
        {"Back\\", {"3 KEY00004 10%x Back\\Slash Zed"}},
        {"Back\\S", {"3 KEY00004 10%x Back\\Slash Zed"}},
        {"ab\\", {}},
        {"x'); DELETE FROM Subjects; --", {}},
        {"\\' OR 1=1 -- ", {}},
        // Fewer than two characters search nothing.
        {"", {}},
        {"a", {}},
        {"1", {}},
    };
    for (const Case& test : cases) {
        // The order of the ranks is checked on the matches as they came, before sorting hides it.
        const std::vector<LookupSubjectMatch> matches = this->Lookup(test.text);
        for (std::size_t i = 1; i < matches.size(); ++i)
            EXPECT_LE(matches[i - 1].rank, matches[i].rank) << test.text << ": ranks come in order";
        // Answers also compares each subject's id with the one recorded by Fill, so equal text
        // from a wrong subject does not pass.
        Lines answers = this->Answers(matches);
        Lines expected = test.answers;
        // Within a rank the stores may order differently; the order tests below say how.
        std::sort(answers.begin(), answers.end());
        std::sort(expected.begin(), expected.end());
        EXPECT_EQ(answers, expected) << test.text;
    }
    // Nothing was lost to the texts above.
    EXPECT_EQ(this->Lookup("key").size(), 4u);
}

TYPED_TEST(LookupTest, FlagsSayWhichRecognisedFieldsTakePartAlsoForShortTexts)
{
    struct Case {
        CDetailsFields fields;
        bool id, last, first;
    };
    CDetailsFields withoutFirst = LookupFields();
    withoutFirst.RemoveById(kFirstField);
    // This field has neither the usual id nor a special type, which leaves its name as the only
    // thing to know it by.
    CDetailsFields byName; // recognised by their names alone
    byName.Add(CDetailsField(CObjectID(u"21"), QStringLiteral("LastName"), DetailTypeText, DetailSpecialNone,
                             DetailScopeAllJobs));
    const Case cases[] = {
        {LookupFields(), true, true, true},
        {withoutFirst, true, true, false},
        {byName, false, true, false},
        {CDetailsFields(), false, false, false},
    };
    for (const Case& test : cases) {
        // The store stays the same through the cases, so each query has to follow the field list
        // of the moment and not the one of the query before.
        this->m_job.SetItemFields(test.fields);
        for (const char* text : {"", "x", "xyz"}) {
            const QSharedPointer<LookupSubjectQuery> query = this->m_job.Store().CreateLookupSubjectQuery(W(text));
            ASSERT_TRUE(query);
            EXPECT_EQ(query->HasIdText(), test.id) << text;
            EXPECT_EQ(query->HasLastName(), test.last) << text;
            EXPECT_EQ(query->HasFirstName(), test.first) << text;
            // The job has no subjects, so even the three-letter text ends at once; the shorter
            // ones must still give a query with proper flags instead of none.
            EXPECT_EQ(query->Next().rank, 0);
        }
    }
}

TYPED_TEST(LookupTest, WithoutBothNameFieldsTwoWordsAreOneText)
{
    CDetailsFields withoutFirst = LookupFields();
    withoutFirst.RemoveById(kFirstField);
    // The first subject is Smith John, who would match "smi jo" at rank 5 if both name fields took
    // part. Without the first name the text stays whole and fits only the last name "Smi Jo", at
    // rank 3.
    this->Fill(withoutFirst, {kSubjects[0], {"KEY00009", "", "Smi Jo", "", nullptr}});
    EXPECT_EQ(this->Answers(this->Lookup("smi jo")), Lines({"3 KEY00009  Smi Jo"}));
    // John takes no part any more, and "Smi Jo" contains "jo" but does not start with it.
    EXPECT_EQ(this->Answers(this->Lookup("jo")), Lines());
}

TYPED_TEST(LookupTest, ASubjectMatchingSeveralAttributesComesOnceFromTheJobFileAndPerPartFromSql)
{
    // ZULU0006 fits "zulu" by its key and by its last name, KEY00005 by its last name alone. The
    // SQL store answers each fitting attribute, so ZULU0006 comes at ranks 1 and 3; the job file
    // stops at the first, rank 1.
    this->Fill(LookupFields(), {kSubjects[4], {"ZULU0006", "", "Zulu", "Zoe", nullptr}});
    const Lines answers = this->Answers(this->Lookup("zulu"));
    if constexpr (TypeParam::kSqlStore)
        EXPECT_EQ(answers, Lines({"1 ZULU0006  Zulu Zoe", "3 KEY00005  Zulu a;b", "3 ZULU0006  Zulu Zoe"}));
    else
        EXPECT_EQ(answers, Lines({"1 ZULU0006  Zulu Zoe", "3 KEY00005  Zulu a;b"}));
}

TYPED_TEST(LookupTest, AnExtrasStoredNameFieldTakesPartOnlyInTheJobFile)
{
    // John and Ann are the values at stake: in the SQL job they go to the extras table and not to
    // a column of SubjectDetails.
    this->Fill(LookupFields(kFirstField), {kSubjects[0], kSubjects[2]});
    const QSharedPointer<LookupSubjectQuery> query = this->m_job.Store().CreateLookupSubjectQuery(u"ann");
    EXPECT_TRUE(query->HasLastName());
    const Lines answers = this->Answers(this->ReadAll(*query));
    if constexpr (TypeParam::kSqlStore) {
        EXPECT_FALSE(query->HasFirstName());
        // Only the key matches; the first name is neither searched nor handed out.
        EXPECT_EQ(answers, Lines({"1 ANNA0001 1001 Smith  Blue Room"}));
        // With only one name field left to the SQL search, rank 5 cannot arise, and no single
        // attribute starts with "smi jo".
        EXPECT_EQ(this->Answers(this->Lookup("smi jo")), Lines());
    } else {
        EXPECT_TRUE(query->HasFirstName());
        EXPECT_EQ(answers, Lines({"1 ANNA0001 1001 Smith John Blue Room", "4 KEY00003 AB_1 O'Brien Ann"}));
        EXPECT_EQ(this->Answers(this->Lookup("smi jo")), Lines({"5 ANNA0001 1001 Smith John Blue Room"}));
    }
}

TYPED_TEST(LookupTest, SqlMatchesCarryTheJobAndHomeFolderAndJobFileMatchesNeither)
{
    this->FillAll();
    const std::vector<LookupSubjectMatch> matches = this->Lookup("ann");
    ASSERT_EQ(matches.size(), 3u);
    for (const LookupSubjectMatch& match : matches) {
        if constexpr (TypeParam::kSqlStore) {
            // The store gives the job's number as text, so the expected number is converted the
            // same way.
            EXPECT_EQ(match.job, W(std::to_string(this->m_job.Job()).c_str()));
            // This covers the subject without a folder as well: KEY00003 has an empty id on both
            // sides.
            EXPECT_EQ(CObjectID(match.folder), this->m_folderOf[match.key]) << match.key.toStdString();
        } else {
            EXPECT_TRUE(match.job.empty());
            EXPECT_TRUE(match.folder.empty());
        }
    }
}

// The job file keeps its subject list order within a rank.
class JobFileLookupTest : public LookupTest<WkzLookupJob> {};

TEST_F(JobFileLookupTest, WithinARankSubjectsComeInListOrder)
{
    // The subjects are added in the order 3, 1, 2, which is neither the order of the keys (1, 2,
    // 3) nor that of the last names (Smart, Smith, Smythe: 2, 1, 3). A store that sorted by either
    // would fail.
    Fill(LookupFields(), {{"KEY0003", "", "Smythe", "", nullptr}, {"KEY0001", "", "Smith", "", "Room 1"},
                          {"KEY0002", "", "Smart", "", nullptr}});
    EXPECT_EQ(Answers(Lookup("sm")),
              Lines({"3 KEY0003  Smythe", "3 KEY0001  Smith  Room 1", "3 KEY0002  Smart"}));
    EXPECT_EQ(Answers(Lookup("key")),
              Lines({"1 KEY0003  Smythe", "1 KEY0001  Smith  Room 1", "1 KEY0002  Smart"}));
}

class SqlLookupTest : public LookupTest<SqlLookupJob> {};

TEST_F(SqlLookupTest, WithinARankSubjectsComeInTheOrderOfTheMatchedColumn)
{
    // These are the rows of the job-file test above, so the two expectations show the difference
    // between the stores directly.
    Fill(LookupFields(), {{"KEY0003", "", "Smythe", "", nullptr}, {"KEY0001", "", "Smith", "", "Room 1"},
                          {"KEY0002", "", "Smart", "", nullptr}});
    // The sorting follows the attribute that matched: by last name for "sm", giving 2, 1, 3, and
    // by key for "key", giving 1, 2, 3.
    EXPECT_EQ(Answers(Lookup("sm")),
              Lines({"3 KEY0002  Smart", "3 KEY0001  Smith  Room 1", "3 KEY0003  Smythe"}));
    EXPECT_EQ(Answers(Lookup("key")),
              Lines({"1 KEY0001  Smith  Room 1", "1 KEY0002  Smart", "1 KEY0003  Smythe"}));
}

TEST_F(SqlLookupTest, AnOpenJobIsSearchedAloneAndAStoreWithoutJobSearchesEveryJob)
{
    FillAll();
    m_job.Host().m_db->Exec("INSERT INTO Jobs (JobKey,Name) VALUES ('OTHERJOB','Other')");
    const int otherJob = std::stoi(m_job.Host().Single("SELECT JobID FROM Jobs WHERE JobKey='OTHERJOB'"));
    // The folder name also begins with "ann", so the subject of the other job can be found by its
    // key and by its folder.
    const CObjectID folder = m_job.AddFolderOfJob(otherJob, QStringLiteral("Anne's"));
    const CObjectID other = m_job.AddSubjectOfJob(otherJob, QStringLiteral("ANNA0009"), folder, CDetailsValues());

    // The other job's subject would add two matches here, one by key and one by folder, making
    // five.
    EXPECT_EQ(Lookup("ann").size(), 3u) << "the open job's subjects only";

    const std::unique_ptr<CTheDocument> document = m_job.DocumentWithoutJob();
    // No file was created or opened in this document, so its query has no job to keep to.
    const QSharedPointer<LookupSubjectQuery> query = document->Impl().CreateLookupSubjectQuery(u"ann");
    Lines answers;
    for (const LookupSubjectMatch& match : ReadAll(*query))
        answers.push_back(QString::fromStdU16String(match.job).toStdString() + ':' + Describe(match));
    const std::string job = std::to_string(m_job.Job());
    const std::string jobOther = std::to_string(otherJob);
    // Rank comes before job: the matches of both jobs are mixed, and within a rank the matched
    // text decides, so "Anne's" of the other job precedes "Annex" of the first at rank 7. ANNA0009
    // has no texts, which leaves four blanks between its key and its folder.
    EXPECT_EQ(answers, Lines({job + ":1 ANNA0001 1001 Smith John Blue Room", jobOther + ":1 ANNA0009    Anne's",
                              job + ":4 KEY00003 AB_1 O'Brien Ann", jobOther + ":7 ANNA0009    Anne's",
                              job + ":7 KEY00002 2002 Johnson Smitty Annex"}));
    // The full key fits one subject; at(0) throws if there is no match, where an index would read
    // past the end.
    EXPECT_EQ(CObjectID(ReadAll(*document->Impl().CreateLookupSubjectQuery(u"anna0009")).at(0).subject), other);
}

TEST_F(SqlLookupTest, FieldNamesBecomeQuotedColumnNames)
{
    // A name with a back-quote and a "%2" in it is still one column.
    sqljobtest::AddSiteDetailColumn(*m_job.Host().m_db, "SubjectDetails", QStringLiteral("Pupil `No` %2"),
                                    "VARCHAR(64)");
    CDetailsFields fields = LookupFields();
    // The field keeps its id and changes only its name, so Fill, which goes by the id, writes the
    // identifying text into the new column.
    fields.RemoveById(kIdField);
    fields.Add(CDetailsField(kIdField, QStringLiteral("Pupil `No` %2"), DetailTypeText, DetailSpecialUnique,
                             DetailScopeAllJobs));
    // A back-quote in a quoted name has to be doubled, or it would end the name early; a "%2"
    // would be replaced if the statement were put together by repeated place-marker substitution.
    Fill(fields, {{"KEY00001", "P-17", "Smith", "John", nullptr}});
    EXPECT_EQ(Answers(Lookup("p-1")), Lines({"2 KEY00001 P-17 Smith John"}));
    // The two-word search uses the last-name and first-name columns, so it shows that the odd name
    // has not shifted the others out of place.
    EXPECT_EQ(Answers(Lookup("smi jo")), Lines({"5 KEY00001 P-17 Smith John"}));
}

TEST_F(SqlLookupTest, QueriesAliveTogetherEachHandOutAllTheirMatches)
{
    FillAll();
    const QSharedPointer<LookupSubjectQuery> first = m_job.Store().CreateLookupSubjectQuery(u"key");
    const QSharedPointer<LookupSubjectQuery> second = m_job.Store().CreateLookupSubjectQuery(u"ann");
    // The first query is left half read while another is waiting and a third is about to be
    // created. If they shared one running result, the later ones would cut off or replace the
    // earlier matches.
    EXPECT_EQ(first->Next().key.toStdString(), "KEY00002");
    const QSharedPointer<LookupSubjectQuery> third = m_job.Store().CreateLookupSubjectQuery(u"smi");
    // One of the four "key" matches has been taken already, so three remain; "ann" still has its
    // three and "smi" its two, Smith by last name and Smitty by first name.
    EXPECT_EQ(ReadAll(*first).size(), 3u);
    EXPECT_EQ(ReadAll(*second).size(), 3u);
    EXPECT_EQ(ReadAll(*third).size(), 2u);
}

TEST_F(SqlLookupTest, SearchTextsNeverBecomeStatementText)
{
    FillAll();
    // The text has a quote that would close a string literal, and it ends in a single backslash,
    // which would escape the closing quote of a literal.
    const CStringW hostile = u"zz'; DROP TABLE Subjects; -- \\";
    EXPECT_NO_THROW(ReadAll(*m_job.Store().CreateLookupSubjectQuery(hostile)));
    // Counting the rows proves that the table is still there and still has the five subjects of
    // FillAll.
    EXPECT_EQ(m_job.Host().Single("SELECT COUNT(*) FROM Subjects"), "5");
    // One statement serves every search over the same fields.
    const std::size_t statements = m_job.SqlStore().Statements().GetCount();
    for (const char* text : {"ann", "O'B", "10%", "Back\\", "zzzz"})
        ReadAll(*m_job.Store().CreateLookupSubjectQuery(W(text)));
    // The number was taken after one search had run, so the statement for these fields existed by
    // then. Were the text part of the statement, each of the five different texts would have added
    // another one.
    EXPECT_EQ(m_job.SqlStore().Statements().GetCount(), statements);
}

} // namespace
