#include "csvtext.h"
#include "import/csvmodel.h"
#include "import/importobjects.h"
#include "import/importplan.h"
#include "import/textimport.h"
#include "controls/importsettingsholder.h"
#include "document/details/detailkinds.h"
#include "document/details/detailsvalues.h"
#include "foundation/localehelpers.h"
#include "foundation/explainederror.h"
#include "platform/oledatetime.h"
#include "platform/widetext.h"
#include "sql/mysql.h"
#include "sql/sql.h"
#include "support/answeringprompt.h"
#include "support/jobofstore.h"

#include <QFile>
#include <QTemporaryDir>

#include <atomic>
#include <chrono>
#include <thread>

#include <gtest/gtest.h>

namespace {

using importtest::ModelOf;

using M = ImportFileModel;
using storetest::StoreKind;

// Two families, two folders, one row with an
// extra folder and cells that do not convert.
const char* const kSample = "First,Last,ID,Paid,Proofed,Family,Folder,Extra,Label,Tag,Season,School\n"
                            "Ann,Lee,S1,\"12,50\",Yes,Lee,Room 1,,red,t2,Spring,Oak High\n"
                            "Bob,Lee,S2,3.25,No,Lee,Room 1,,blue,t1,,\n"
                            "Cid,Kay,S3,lots,maybe,Kay,Room 2,Gym,,,,\n";

class ImportSteps : public ::testing::TestWithParam<StoreKind> {
protected:
    void SetUp() override
    {
        if (GetParam().kind == CTheDocument::StoreSql && !sqltest::FindPrivateServer())
            GTEST_SKIP() << sqltest::NoServerMessage();
        m_job = std::make_unique<storetest::JobOfStore>(GetParam(), QStringLiteral("importsteps"));
        CDetailsFields subjects;
        subjects.Add(CDetailsField(CObjectID(), QStringLiteral("First"), DetailTypeText, DetailSpecialFirstName));
        subjects.Add(CDetailsField(CObjectID(), QStringLiteral("Last"), DetailTypeText, DetailSpecialLastName));
        subjects.Add(CDetailsField(CObjectID(), QStringLiteral("ID")));
        subjects.Add(CDetailsField(CObjectID(), QStringLiteral("Paid"), DetailTypeCurrency));
        subjects.Add(CDetailsField(CObjectID(), QStringLiteral("Proofed"), DetailTypeYesNo));
        subjects.Add(CDetailsField(CObjectID(), QStringLiteral("Born"), DetailTypeDate));
        subjects.Add(CDetailsField(CObjectID(), QStringLiteral("Size"), DetailTypeReal));
        subjects.Add(CDetailsField(CObjectID(), QStringLiteral("Count"), DetailTypeInteger));
        Document().SetItemDetailFields(subjects);
        CDetailsFields families;
        families.Add(CDetailsField(CObjectID(), QStringLiteral("FamilyID")));
        Document().SetFamilyDetailFields(families);
        CDetailsFields job;
        job.Add(CDetailsField(CObjectID(), QStringLiteral("Shoot"), DetailTypeDate));
        Document().SetFileDetailFields(job);
    }
    void TearDown() override { m_job.reset(); }

    CTheDocument& Document() { return m_job->Document(); }
    CObjectID SubjectField(const char* name)
    {
        return Document().GetItemDetailFields().GetByName(QString::fromLatin1(name)).Id;
    }

    static M::Mapping Field(int process, const CObjectID& id)
    {
        M::Mapping mapping;
        mapping.setProcess(process);
        mapping.setAsField(id);
        return mapping;
    }
    static M::Mapping Name(int process)
    {
        M::Mapping mapping;
        mapping.setProcess(process);
        mapping.setAsName();
        return mapping;
    }

    // A text of subjects with a header First,Last,ID, mapped as the wizard would: subjects
    // found by their ID.
    std::unique_ptr<ImportFileModel> FirstLastIdModel(const QString& text)
    {
        auto model = ModelOf(text);
        model->fileModel()->setHasHeader(true);
        model->setMapping(0, Field(M::SubjectData, SubjectField("First")));
        model->setMapping(1, Field(M::SubjectData, SubjectField("Last")));
        model->setMapping(2, Field(M::SubjectData, SubjectField("ID")));
        model->setUniqueColumn(3, 2);
        return model;
    }

    // The sample's columns mapped as the wizard would: subjects found by their ID.
    std::unique_ptr<ImportFileModel> SampleModel(const char* text = kSample)
    {
        auto model = ModelOf(QString::fromLatin1(text));
        model->setMapping(0, Field(M::SubjectData, SubjectField("First")));
        model->setMapping(1, Field(M::SubjectData, SubjectField("Last")));
        model->setMapping(2, Field(M::SubjectData, SubjectField("ID")));
        model->setMapping(3, Field(M::SubjectData, SubjectField("Paid")));
        model->setMapping(4, Field(M::SubjectData, SubjectField("Proofed")));
        model->setMapping(5, Name(M::FamilyData));
        model->setMapping(6, Name(M::FolderData));
        M::Mapping extra;
        extra.setFolderExtra();
        model->setMapping(7, extra);
        M::Mapping label;
        label.setSubjectLabel();
        model->setMapping(8, label);
        M::Mapping tag;
        tag.setFolderTag();
        model->setMapping(9, tag);
        M::Mapping jobTag;
        jobTag.setJobTag();
        model->setMapping(10, jobTag);
        M::Mapping school;
        school.setProcess(M::JobData);
        school.setAsNewField(QStringLiteral("School"), DetailTypeText);
        model->setMapping(11, school);
        model->setUniqueColumn(3, 2);
        return model;
    }

    void Import(const ImportFileModel& model, int policy)
    {
        DatabaseManager manager(&Document());
        ImportFile import(m_settings, manager);
        import.runImport(QString(), model, policy);
        m_problems = import.cellProblems();
        m_summary = import.summaryText();
    }

    CObjectID SubjectWithId(const QString& id)
    {
        for (const CObjectID& subject : Document().GetItems()) {
            if (VariantToQString(Document().GetItemDetailValue(subject, SubjectField("ID"))) == id)
                return subject;
        }
        return CObjectID();
    }
    QStringList FolderNames()
    {
        QStringList names;
        for (const CObjectID& folder : Document().GetFolders())
            names << AsQString(Document().GetFolderName(folder));
        names.sort();
        return names;
    }
    QStringList Tags(const std::set<CStringW>& tags)
    {
        QStringList list;
        for (const CStringW& tag : tags)
            list << AsQString(tag);
        return list;
    }
    CObjectID FolderNamed(const char* name)
    {
        for (const CObjectID& folder : Document().GetFolders()) {
            if (AsQString(Document().GetFolderName(folder)) == QLatin1String(name))
                return folder;
        }
        return CObjectID();
    }

    ImportSettingsHolder m_settings;
    std::unique_ptr<storetest::JobOfStore> m_job;
    QList<ImportCellProblem> m_problems;
    QString m_summary;
};

TEST_P(ImportSteps, StoresTheSampleAndASecondImportAddsNothing)
{
    const auto model = SampleModel();
    Import(*model, KeepExisting);
    CTheDocument& document = Document();

    ASSERT_EQ(document.GetItems().size(), 3);
    EXPECT_EQ(document.GetFamilies().size(), 2);
    EXPECT_EQ(FolderNames(), QStringList({"Room 1", "Room 2"}));
    const CObjectID ann = SubjectWithId("S1"), bob = SubjectWithId("S2"), cid = SubjectWithId("S3");
    EXPECT_EQ(document.GetItemFamily(ann), document.GetItemFamily(bob));
    EXPECT_EQ(AsQString(document.GetFamilyName(document.GetItemFamily(ann))), "Lee");
    EXPECT_EQ(document.GetItemFolder(ann), FolderNamed("Room 1"));
    // The extra folder: no home folder, filed into the named folder.
    EXPECT_TRUE(document.GetItemFolder(cid).IsEmpty());
    EXPECT_TRUE(document.IsItemInFolder(cid, FolderNamed("Room 2")));

    const VARIANT paid = document.GetItemDetailValue(ann, SubjectField("Paid"));
    ASSERT_EQ(paid.vt, VT_CY);
    EXPECT_EQ(paid.cyVal.int64, 125000);
    const VARIANT proofed = document.GetItemDetailValue(bob, SubjectField("Proofed"));
    ASSERT_EQ(proofed.vt, VT_BOOL);
    EXPECT_EQ(proofed.boolVal, 0);
    // Objects this import made take their row's labels and tags even under "keep".
    EXPECT_EQ(AsQString(document.GetItemLabel(ann)), "red");
    EXPECT_EQ(Tags(document.GetFolderTags(FolderNamed("Room 1"))), QStringList({"t1", "t2"}));
    EXPECT_EQ(Tags(document.GetJobTags()), QStringList({"Spring"}));
    const CObjectID school = document.GetFileDetailFields().GetByName(QStringLiteral("School")).Id;
    EXPECT_EQ(VariantToQString(document.GetJobDetailValues().GetValue(school)), "Oak High");

    // Cells that give no value are reported, not stored as 0 or No.
    const QList<ImportCellProblem> expected = {{2, 3, "lots", DetailTypeCurrency}, {2, 4, "maybe", DetailTypeYesNo}};
    EXPECT_EQ(m_problems, expected);
    EXPECT_EQ(document.GetItemDetailValue(cid, SubjectField("Paid")).vt, VT_EMPTY);

    m_job->Reopen();
    Import(*SampleModel(), KeepExisting);
    EXPECT_EQ(Document().GetItems().size(), 3);
    EXPECT_EQ(Document().GetFamilies().size(), 2);
    EXPECT_EQ(FolderNames(), QStringList({"Room 1", "Room 2"}));
    EXPECT_EQ(Tags(Document().GetFolderTags(FolderNamed("Room 1"))), QStringList({"t1", "t2"}));
}

TEST_P(ImportSteps, NewSubjectsAroundRowsOfKnownSubjectsKeepTheFileOrder)
{
    CTheDocument& document = Document();
    CDetailsValues values;
    values.SetValue(SubjectField("ID"), VariantFromQString(QStringLiteral("S9")));
    values.SetValue(SubjectField("Last"), VariantFromQString(QStringLiteral("Old")));
    const CObjectID old = document.AddItemWithValues(CObjectID(), u"keep", values);

    // New subjects around a row of a subject the job had, which updates it, and a second row
    // of a subject the file made two rows before, which changes nothing.
    const auto model = SampleModel("First,Last,ID,Paid,Proofed,Family,Folder,Extra,Label,Tag,Season,School\n"
                                   "Ann,Lee,S1,1,Yes,Lee,Room 1,,red,,,\n"
                                   "Sam,Kay,S9,,,,,,,,,\n"
                                   "Bob,Lee,S2,2,No,Lee,Room 1,,blue,,,\n"
                                   "Ann,Lee-Ray,S1,3,,Lee,Room 1,,green,,,\n"
                                   "Cid,Kay,S3,,,Kay,Room 2,Gym,,,,\n");
    static_cast<CsvModel*>(model->fileModel())->setHasHeader(true);
    Import(*model, UpdateNonBlank);

    ASSERT_EQ(document.GetItems().size(), 4);
    const CObjectID ann = SubjectWithId("S1"), bob = SubjectWithId("S2"), cid = SubjectWithId("S3");
    EXPECT_EQ(SubjectWithId("S9"), old);
    EXPECT_EQ(VariantToQString(document.GetItemDetailValue(old, SubjectField("Last"))), "Kay");
    EXPECT_EQ(AsQString(document.GetItemLabel(old)), "keep");
    EXPECT_EQ(VariantToQString(document.GetItemDetailValue(ann, SubjectField("Last"))), "Lee");
    EXPECT_EQ(document.GetItemDetailValue(ann, SubjectField("Paid")).cyVal.int64, 10000);
    EXPECT_EQ(AsQString(document.GetItemLabel(ann)), "red");
    EXPECT_EQ(document.GetItemDetailValue(bob, SubjectField("Paid")).cyVal.int64, 20000);
    EXPECT_EQ(AsQString(document.GetItemLabel(bob)), "blue");
    EXPECT_EQ(document.GetItemFamily(ann), document.GetItemFamily(bob));
    EXPECT_EQ(AsQString(document.GetFamilyName(document.GetItemFamily(cid))), "Kay");
    EXPECT_EQ(document.GetItemFolder(bob), FolderNamed("Room 1"));
    EXPECT_TRUE(document.GetItemFolder(cid).IsEmpty());
    EXPECT_TRUE(document.IsItemInFolder(cid, FolderNamed("Room 2")));
}

TEST_P(ImportSteps, OnlyChangedFieldsAreWrittenBackAndKeepFillsBlankJobFields)
{
    CTheDocument& document = Document();
    CDetailsValues values;
    values.SetValue(SubjectField("ID"), VariantFromQString(QStringLiteral("S1")));
    values.SetValue(SubjectField("Last"), VariantFromQString(QStringLiteral("Old")));
    values.SetValue(SubjectField("Paid"), VariantFromCy(CY{75000}));
    values.SetValue(SubjectField("Proofed"), VariantFromBool(false));
    values.SetValue(SubjectField("Born"), VariantFromDate(COleDateTime(2012, 3, 4, 0, 0, 0).m_dt));
    const CObjectID ann = document.AddItemWithValues(CObjectID(), CStringW(), values);
    const CObjectID shoot = document.GetFileDetailFields().GetByName(QStringLiteral("Shoot")).Id;
    document.SetJobDetailValue(shoot, VariantFromDate(COleDateTime(2026, 9, 1, 0, 0, 0).m_dt));

    struct Case {
        int policy;
        const char* last;
    };
    for (const Case& c : {Case{UpdateNonBlank, "New"}, Case{ReplaceBlank, "New"}, Case{KeepExisting, "New"}}) {
        SCOPED_TRACE(c.policy);
        auto model = ModelOf(QStringLiteral("ID,Last,Shoot\nS1,New,2027-01-01\n"));
        model->setMapping(0, Field(M::SubjectData, SubjectField("ID")));
        model->setMapping(1, Field(M::SubjectData, SubjectField("Last")));
        model->setMapping(2, Field(M::JobData, shoot));
        model->setDateOrder(YMD);
        model->setUniqueColumn(3, 0);
        Import(*model, c.policy);
        EXPECT_EQ(document.GetItems().size(), 1);
        EXPECT_EQ(VariantToQString(document.GetItemDetailValue(ann, SubjectField("Last"))), c.last);
        const VARIANT paid = document.GetItemDetailValue(ann, SubjectField("Paid"));
        EXPECT_EQ(paid.vt, VT_CY);
        EXPECT_EQ(paid.cyVal.int64, 75000);
        const VARIANT proofed = document.GetItemDetailValue(ann, SubjectField("Proofed"));
        EXPECT_EQ(proofed.vt, VT_BOOL);
        EXPECT_EQ(proofed.boolVal, 0);
        EXPECT_EQ(document.GetItemDetailValue(ann, SubjectField("Born")).vt, VT_DATE);
    }
    // A non-blank job field survives replace-blank and keep, and update wrote it first.
    const VARIANT date = document.GetJobDetailValues().GetValue(shoot);
    ASSERT_EQ(date.vt, VT_DATE);
    EXPECT_EQ(date.date, COleDateTime(2027, 1, 1, 0, 0, 0).m_dt);
}

// A number cell of the file reads as the same text typed into the field's cell: "1.234" under
// German is a thousand and more both ways, "0.125" an eighth.
TEST_P(ImportSteps, NumberCellsReadAsTheSameTextTypedIntoTheGrid)
{
    ScopedUserLocale german(QLocale(QLocale::German, QLocale::Germany));
    CTheDocument& document = Document();
    auto model = ModelOf(QStringLiteral("ID,Size,Paid,Count\n"
                                        "S1,1.234,\"1.234,50 \u20ac\",1.234\n"
                                        "S2,0.125,\"0,125\",12\n"));
    model->fileModel()->setHasHeader(true);
    const char* const fields[] = {"ID", "Size", "Paid", "Count"};
    for (int column = 0; column < 4; ++column)
        model->setMapping(column, Field(M::SubjectData, SubjectField(fields[column])));
    model->setUniqueColumn(3, 0);
    Import(*model, UpdateNonBlank);
    EXPECT_TRUE(m_problems.isEmpty());

    const CObjectID typedSubject = document.AddItemWithValues(CObjectID(), CStringW(), CDetailsValues());
    const struct {
        const char* id;
        const char* field;
        const char16_t* text;
        double value;
    } cases[] = {{"S1", "Size", u"1.234", 1234},      {"S1", "Paid", u"1.234,50", 1234.5}, {"S1", "Count", u"1.234", 1234},
                 {"S2", "Size", u"0.125", 0.125},     {"S2", "Paid", u"0,125", 0.125},     {"S2", "Count", u"12", 12}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.id) + " " + c.field);
        const CObjectID field = SubjectField(c.field);
        const DetailFieldKind& kind = DetailKind(document.GetItemDetailFields().GetById(field).Type);
        document.SetItemDetailValue(typedSubject, field, DetailValueOfCell(kind, QVariant(QString::fromUtf16(c.text))));
        const VARIANT typed = document.GetItemDetailValue(typedSubject, field);
        const VARIANT imported = document.GetItemDetailValue(SubjectWithId(QString::fromLatin1(c.id)), field);
        ASSERT_EQ(imported.vt, typed.vt);
        const auto number = [](const VARIANT& v) {
            return v.vt == VT_CY ? double(v.cyVal.int64) / 10000 : v.vt == VT_I4 ? double(v.lVal) : v.dblVal;
        };
        EXPECT_DOUBLE_EQ(number(imported), c.value);
        EXPECT_DOUBLE_EQ(number(typed), c.value);
    }
}

TEST_P(ImportSteps, FamiliesAreFoundByTheKeyColumnsValue)
{
    CTheDocument& document = Document();
    const CObjectID familyId = document.GetFamilyDetailFields().GetByName(QStringLiteral("FamilyID")).Id;
    CDetailsValues first, second;
    first.SetValue(familyId, VariantFromQString(QStringLiteral("F1")));
    second.SetValue(familyId, VariantFromQString(QStringLiteral("F2")));
    document.AddFamily(CObjectID(), CObjectID(), u"Lee", first);
    const CObjectID lee2 = document.AddFamily(CObjectID(), CObjectID(), u"Lee", second);

    auto model = ModelOf(QStringLiteral("Family,FamilyID,Label\nLee,f2,blue\nLee,F3,green\n"));
    model->setMapping(0, Name(M::FamilyData));
    model->setMapping(1, Field(M::FamilyData, familyId));
    M::Mapping label;
    label.setFamilyLabel();
    model->setMapping(2, label);
    model->setUniqueColumn(4, 1);
    Import(*model, UpdateNonBlank);

    EXPECT_EQ(document.GetFamilies().size(), 3);
    EXPECT_EQ(AsQString(document.GetFamilyLabel(lee2)), "blue");
}

TEST_P(ImportSteps, RowsWithAnEmptyKeyCellFindTheirFamilyAndFolderByName)
{
    CTheDocument& document = Document();
    CDetailsFields folders;
    folders.Add(CDetailsField(CObjectID(), QStringLiteral("FolderID")));
    document.SetFolderDetailFields(folders);
    const CObjectID familyId = document.GetFamilyDetailFields().GetByName(QStringLiteral("FamilyID")).Id;
    const CObjectID folderId = document.GetFolderDetailFields().GetByName(QStringLiteral("FolderID")).Id;
    document.AddFamily(CObjectID(), CObjectID(), u"Lee", CDetailsValues());

    auto model = ModelOf(QStringLiteral("Family,FamilyID,Folder,FolderID\n"
                                        "Lee,,Room 1,\nKay,K1,Room 2,R2\nPym,,Room 3,\n"));
    model->fileModel()->setHasHeader(true);
    model->setMapping(0, Name(M::FamilyData));
    model->setMapping(1, Field(M::FamilyData, familyId));
    model->setMapping(2, Name(M::FolderData));
    model->setMapping(3, Field(M::FolderData, folderId));
    model->setUniqueColumn(4, 1);
    model->setUniqueColumn(2, 3);
    const auto familyNames = [&] {
        QStringList names;
        for (const CObjectID& family : document.GetFamilies())
            names << AsQString(document.GetFamilyName(family));
        names.sort();
        return names;
    };

    Import(*model, UpdateNonBlank);
    const QStringList expectedFamilies{"Kay", "Lee", "Pym"};
    const QStringList expectedFolders{"Room 1", "Room 2", "Room 3"};
    EXPECT_EQ(familyNames(), expectedFamilies);
    EXPECT_EQ(FolderNames(), expectedFolders);
    Import(*model, UpdateNonBlank);
    EXPECT_EQ(familyNames(), expectedFamilies);
    EXPECT_EQ(FolderNames(), expectedFolders);
}

// A family name too long for the job database fails the import of an SQL job, which the
// server then takes back whole: no cell of a row it took back is reported.
TEST_P(ImportSteps, AFailedImportReportsNoCellOfTheRowsTakenBack)
{
    CTheDocument& document = Document();
    const CObjectID shoot = document.GetFileDetailFields().GetByName(QStringLiteral("Shoot")).Id;
    auto model = ModelOf(QStringLiteral("ID,Shoot,Family\nS1,someday,Lee\nS2,,%1\n").arg(QString(600, u'x')));
    model->fileModel()->setHasHeader(true);
    model->setMapping(0, Field(M::SubjectData, SubjectField("ID")));
    model->setMapping(1, Field(M::JobData, shoot));
    model->setMapping(2, Name(M::FamilyData));

    DatabaseManager manager(&Document());
    ImportFile import(m_settings, manager);
    if (m_job->IsSql()) {
        EXPECT_ANY_THROW(import.runImport(QString(), *model, UpdateNonBlank));
        EXPECT_TRUE(import.cellProblems().isEmpty());
        EXPECT_FALSE(import.summaryText().contains(QStringLiteral("could not be read")));
        EXPECT_EQ(import.tally().families.added, 0);
        EXPECT_TRUE(document.GetFamilies().isEmpty());
    } else {
        import.runImport(QString(), *model, UpdateNonBlank);
        ASSERT_EQ(import.cellProblems().size(), 1);
        EXPECT_EQ(import.cellProblems().first().text, QStringLiteral("someday"));
        EXPECT_EQ(document.GetFamilies().size(), 2);
    }
}

// The server refuses the import's transaction once for a conflict (as it does when another
// workstation's write deadlocks with it) when the first rows of the table go in: the
// subjects, after the families and folders; or their values, sent to the server while the
// import goes on. The import runs again from the start, and the run again finds nothing of
// the run taken back and writes every row once.
class ImportRunAgain : public ImportSteps {
protected:
    void ImportRefusedOnceAt(const char* table)
    {
        sqltest::TestDatabase& db = m_job->Database();
        db.Exec(CStringA("CREATE TRIGGER refuse_first_rows BEFORE INSERT ON ") + table +
                " FOR EACH ROW IF @refused IS NULL THEN SET @refused = 1; "
                "SIGNAL SQLSTATE '40001' SET MYSQL_ERRNO = 1213, "
                "MESSAGE_TEXT = 'Deadlock found when trying to get lock; try restarting transaction'; END IF");
        DatabaseManager manager(&Document());
        ImportFile import(m_settings, manager);
        import.runImport(QString(), *SampleModel(), KeepExisting);
        db.Exec("DROP TRIGGER refuse_first_rows");
        // The refusal was met: rows of the table went in after it.
        const std::unique_ptr<sql::Result> rows = db.Admin().Query(CStringA("SELECT COUNT(*) FROM ") + table);
        ASSERT_TRUE(rows && rows->Next());
        sql::Value count;
        rows->GetColumn(0, count);
        EXPECT_GT(count.ToInt(), 0);

        EXPECT_EQ(import.tally().subjectsAdded, 3);
        EXPECT_EQ(import.tally().families.added, 2);
        EXPECT_EQ(import.cellProblems().size(), 2);
        m_job->Reopen();
        CTheDocument& document = Document();
        ASSERT_EQ(document.GetItems().size(), 3);
        EXPECT_EQ(document.GetFamilies().size(), 2);
        EXPECT_EQ(FolderNames(), QStringList({"Room 1", "Room 2"}));
        const CObjectID ann = SubjectWithId("S1"), bob = SubjectWithId("S2"), cid = SubjectWithId("S3");
        EXPECT_EQ(AsQString(document.GetFamilyName(document.GetItemFamily(ann))), "Lee");
        EXPECT_EQ(document.GetItemFamily(ann), document.GetItemFamily(bob));
        EXPECT_EQ(document.GetItemFolder(ann), FolderNamed("Room 1"));
        EXPECT_TRUE(document.IsItemInFolder(cid, FolderNamed("Room 2")));
        EXPECT_EQ(VariantToQString(document.GetItemDetailValue(bob, SubjectField("First"))), "Bob");
    }
};

TEST_P(ImportRunAgain, AfterAConflictOverTheSubjectsStoresEveryRowOnce)
{
    ImportRefusedOnceAt("Subjects");
}

TEST_P(ImportRunAgain, AfterAConflictOverValuesSentAheadStoresEveryRowOnce)
{
    ImportRefusedOnceAt("SubjectExtras");
}

// A job file runs the import once.
INSTANTIATE_TEST_SUITE_P(Stores, ImportRunAgain, ::testing::Values(storetest::kSqlJob),
                         [](const auto& info) { return std::string(info.param.name); });

// The details of many subjects go to the server while the next subjects are read and made;
// the server refuses one of those statements, in a batch in the middle or in the last one
// (after which no further batch is sent). The import stops with the server's refusal in
// words, and the job keeps nothing of it: no subject, no value, and none of the
// statements sent after the refused one.
// What only an SQL job's server does: the rows sent to it while the next are read, the
// session it ends. A job file stores its values as the rows are read and has no session.
class ImportStepsOnServer : public ImportSteps {
protected:
    // The job's subjects and subject values as its database holds them.
    int StoredRows(const char* table)
    {
        const std::unique_ptr<sql::Result> rows =
            m_job->Database().Admin().Query(CStringA("SELECT COUNT(*) FROM ") + table);
        return int(sql::Result::GetSingleValue(rows.get()).ToInt());
    }
};

TEST_P(ImportStepsOnServer, AValueTheServerRefusesWhileTheNextRowsAreMadeLeavesNothingOfTheImport)
{
    sqltest::TestDatabase& db = m_job->Database();
    QString text = QStringLiteral("First,Last,ID\n");
    for (int i = 0; i < 5000; ++i)
        text += QStringLiteral("F%1,L%1,S%1\n").arg(i);
    auto model = FirstLastIdModel(text);

    for (const char* refused : {"S2900", "S4999"}) {
        SCOPED_TRACE(refused);
        db.Exec(CStringA("CREATE TRIGGER refuse_one_value BEFORE INSERT ON SubjectExtras FOR EACH ROW "
                         "IF NEW.TextValue = '") +
                refused + "' THEN SIGNAL SQLSTATE '45000' SET MESSAGE_TEXT = 'this value is refused'; END IF");
        DatabaseManager manager(&Document());
        ImportFile import(m_settings, manager);
        QString words;
        try {
            import.runImport(QString(), *model, KeepExisting);
            ADD_FAILURE() << "the refused value went unnoticed";
        } catch (const ExplainedError& error) {
            words = error.UserText();
        }
        db.Exec("DROP TRIGGER refuse_one_value");
        EXPECT_EQ(words, QStringLiteral("The job database could not carry out the operation, so what it was to "
                                        "change was not saved. The database's answer is under Details."));
        EXPECT_EQ(import.tally().subjectsAdded, 0);
        EXPECT_TRUE(Document().GetItems().isEmpty());
        m_job->Reopen();
        EXPECT_TRUE(Document().GetItems().isEmpty());
        std::unique_ptr<sql::Result> extras = db.Admin().Query("SELECT COUNT(*) FROM SubjectExtras");
        ASSERT_TRUE(extras && extras->Next());
        sql::Value count;
        extras->GetColumn(0, count);
        EXPECT_EQ(count.ToInt(), 0);
    }
}

// The session lost while the server writes a batch of new subjects: the import stops, and
// the loss is told as any statement's lost session is (the program then connects again).
TEST_P(ImportStepsOnServer, ASessionLostWhileABatchIsWrittenIsToldAsLost)
{
    sqltest::TestDatabase& db = m_job->Database();
    db.Exec("CREATE TRIGGER wait_on_one_value BEFORE INSERT ON SubjectExtras FOR EACH ROW "
            "IF NEW.TextValue = 'S2900' THEN SET @waited = SLEEP(30); END IF");
    QString text = QStringLiteral("First,Last,ID\n");
    for (int i = 0; i < 5000; ++i)
        text += QStringLiteral("F%1,L%1,S%1\n").arg(i);
    auto model = FirstLastIdModel(text);

    static std::atomic<int> lost{0};
    lost = 0;
    sql::SetStatementLossHook([](const sql::MySql&, const sql::MySql::Error& failure) {
        if (failure.IsConnectionLost())
            ++lost;
    });
    // Ends the session whose statement waits in the trigger, from a connection of its own.
    std::atomic<bool> killed{false};
    std::thread killer([&db, &killed] {
        const std::shared_ptr<sql::MySql> own = db.Connect();
        for (int tries = 0; own && tries < 400 && !killed; ++tries) {
            const std::unique_ptr<sql::Result> row = own->Query(
                "SELECT ID FROM information_schema.PROCESSLIST WHERE STATE='User sleep' AND "
                "INFO LIKE 'SET @waited%'");
            sql::Value id;
            if (row && row->Next() && row->GetColumn(0, &id)) {
                own->Query("KILL CONNECTION " + std::to_string(id.ToInt64()));
                killed = true;
            } else {
                std::this_thread::sleep_for(std::chrono::milliseconds(50));
            }
        }
    });
    DatabaseManager manager(&Document());
    ImportFile import(m_settings, manager);
    bool raised = false;
    try {
        import.runImport(QString(), *model, KeepExisting);
    } catch (const ExplainedError&) {
        raised = true;
    }
    killer.join();
    sql::SetStatementLossHook(nullptr);
    db.Exec("DROP TRIGGER wait_on_one_value");
    ASSERT_TRUE(killed) << "the batch's statement was never seen waiting";
    EXPECT_TRUE(raised) << "the lost session went unnoticed";
    EXPECT_GE(lost.load(), 1) << "the lost session was not told";
    EXPECT_EQ(import.tally().subjectsAdded, 0);
    // The server took back what the lost session wrote: nothing of the import is stored.
    EXPECT_EQ(StoredRows("Subjects"), 0);
    EXPECT_EQ(StoredRows("SubjectExtras"), 0);
    m_job->Reopen();
    EXPECT_TRUE(Document().GetItems().isEmpty());
}

INSTANTIATE_TEST_SUITE_P(Stores, ImportStepsOnServer, ::testing::Values(storetest::kSqlJob),
                         [](const ::testing::TestParamInfo<StoreKind>& info) { return std::string(info.param.name); });

// New subjects go to an SQL job's server in batches while the next rows are read: a row
// naming a subject of a batch still being written is merged into it, never added again.
TEST_P(ImportSteps, ARowNamingASubjectOfABatchStillBeingWrittenIsMergedIntoIt)
{
    QString text = QStringLiteral("First,Last,ID\n");
    for (int i = 0; i < 600; ++i)
        text += QStringLiteral("F%1,L%1,S%1\n").arg(i);
    text += QStringLiteral("Again,Again,S3\n");
    for (int i = 600; i < 700; ++i)
        text += QStringLiteral("F%1,L%1,S%1\n").arg(i);
    auto model = FirstLastIdModel(text);
    Import(*model, UpdateNonBlank);

    EXPECT_TRUE(m_summary.contains(QStringLiteral("Subjects: 700 added, 0 updated, 0 left as they were, "
                                                  "1 merged into an earlier row")))
        << m_summary.toStdString();
    EXPECT_TRUE(m_summary.contains(QStringLiteral("Row 601 (id S3): merged into row 4"))) << m_summary.toStdString();
    EXPECT_EQ(Document().GetItems().size(), 700);
    EXPECT_EQ(VariantToQString(Document().GetItemDetailValue(SubjectWithId(QStringLiteral("S3")), SubjectField("First"))),
              QStringLiteral("F3"));
    m_job->Reopen();
    EXPECT_EQ(Document().GetItems().size(), 700);
}

TEST_P(ImportSteps, AFamilyWithARowOfItsOwnTakesItsLabelFromThatRowOnly)
{
    auto model = ModelOf(QStringLiteral("Last,First,Family,Label\nLee,Ann,Lee,from Ann\nfamily,,Lee,own\n"
                                        "Kay,Cid,Kay,first\nKay,Dan,Kay,second\n"));
    model->setMapping(0, Field(M::SubjectData, SubjectField("Last")));
    model->setMapping(1, Field(M::SubjectData, SubjectField("First")));
    model->setMapping(2, Name(M::FamilyData));
    M::Mapping label;
    label.setFamilyLabel();
    model->setMapping(3, label);
    Import(*model, KeepExisting);

    QMap<QString, QString> labels;
    for (const CObjectID& family : Document().GetFamilies())
        labels.insert(AsQString(Document().GetFamilyName(family)), AsQString(Document().GetFamilyLabel(family)));
    // Without a row of its own a family takes the labels of its subjects' rows one after the
    // other; made by this import, it takes them even under "keep".
    EXPECT_EQ(labels, (QMap<QString, QString>{{"Lee", "own"}, {"Kay", "second"}}));
    EXPECT_EQ(Document().GetItems().size(), 3);
}

// A job file takes no pictures from a text file: a file with an image or background column
// stops with a message before anything is stored, where an SQL job imports its rows.
// Rows naming a subject an earlier row brought in are merged into that row as before, and
// the summary names each of them; the rows it counts add up to the rows read.
TEST_P(ImportSteps, EveryRowReadIsAccountedForAndMergedRowsAreNamed)
{
    CTheDocument& document = Document();
    CDetailsValues values;
    values.SetValue(SubjectField("ID"), VariantFromQString(QStringLiteral("S9")));
    const CObjectID old = document.AddItemWithValues(CObjectID(), u"", values);
    auto model = ModelOf(QString::fromUtf8("First,Last,ID\n"
                                           "Zoë,Ångström,S1\n"
                                           "Σοφία,Παπαδοπούλου,S9\n"
                                           "Юрий,Иванов,S1\n"
                                           ",,\n"
                                           "美咲,山田,S9\n"
                                           "Åsa,Öberg,S2\n"));
    for (int column = 0; column < 3; ++column)
        model->setMapping(column, Field(M::SubjectData, SubjectField(column == 0 ? "First" : column == 1 ? "Last" : "ID")));
    model->setUniqueColumn(3, 2);
    Import(*model, UpdateNonBlank);

    EXPECT_EQ(m_summary, QString::fromUtf8("The file was imported.\n\n"
                                           "Rows read: 6 (6 subject rows)\n"
                                           "Subjects: 2 added, 1 updated, 0 left as they were, 2 merged into an earlier row, "
                                           "1 row without subject data\n"
                                           "Families: 0 added, 0 updated, 0 left as they were\n"
                                           "Folders: 0 added, 0 updated, 0 left as they were\n\n"
                                           "These rows name a subject an earlier row already brought in; their own cells "
                                           "were not imported:\n\n"
                                           "Row 3 (id S1): merged into row 1; not taken: First \"Юрий\", "
                                           "Last \"Иванов\"\n"
                                           "Row 5 (id S9): merged into row 2; not taken: First \"美咲\", Last \"山田\""));
    // The merge itself is unchanged: the first row of a subject gives its values.
    ASSERT_EQ(document.GetItems().size(), 3);
    const CObjectID zoe = SubjectWithId(QStringLiteral("S1"));
    EXPECT_EQ(VariantToQString(document.GetItemDetailValue(zoe, SubjectField("First"))), QString::fromUtf8("Zoë"));
    EXPECT_EQ(VariantToQString(document.GetItemDetailValue(old, SubjectField("Last"))),
              QString::fromUtf8("Παπαδοπούλου"));
    EXPECT_EQ(VariantToQString(document.GetItemDetailValue(SubjectWithId(QStringLiteral("S2")), SubjectField("Last"))),
              QString::fromUtf8("Öberg"));
}

// A families-only file in which two families carry one id: the second is merged into the
// first as before, and the summary counts every family row and names the merged one with
// the details the family did not take. A second import counts as updated only the family
// whose row changed a value.
TEST_P(ImportSteps, FamilyRowsUnderOneIdAreAllCountedAndTheMergedOneNamed)
{
    CTheDocument& document = Document();
    const CObjectID familyId = document.GetFamilyDetailFields().GetByName(QStringLiteral("FamilyID")).Id;
    const auto import = [&](const char* text, int policy) {
        auto model = ModelOf(QString::fromUtf8(text));
        static_cast<CsvModel*>(model->fileModel())->setHasHeader(true);
        model->setMapping(0, Field(M::FamilyData, familyId));
        model->setMapping(1, Name(M::FamilyData));
        for (int column : {2, 3}) {
            M::Mapping added;
            added.setProcess(M::FamilyData);
            added.setAsNewField(model->headerData(column, Qt::Horizontal).toString(), DetailTypeText);
            model->setMapping(column, added);
        }
        model->setUniqueColumn(4, 0);
        model->setRowRule(M::FamilyRule, M::Always, -1, QString());
        Import(*model, policy);
    };
    const char* const families = "FamilyID,Family,Phone,E-mail\n"
                                 "F1,Meier,0451 111,meier@example.de\n"
                                 "F2,Hansen,0451 222,hansen@example.de\n"
                                 "F1,Ødegård,0451 333,odegard@example.dk\n"
                                 "F2,Hansen,0451 222,hansen@example.de\n"
                                 ",,,\n";
    import(families, UpdateNonBlank);
    const QString named = QString::fromUtf8(
        "These rows name a family an earlier row already brought in, with other details; the family kept those of "
        "the earlier row:\n\n"
        "Row 3 (F1, Ødegård): merged into row 1 (Meier); not taken: Family \"Ødegård\", Phone \"0451 333\", "
        "E-mail \"odegard@example.dk\"");
    const QString note = QStringLiteral(
        "Column 1 (FamilyID) identifies the families of this file, but the job's families have no unique field. "
        "Make \"FamilyID\" the unique field in File > Fields ..., page \"Family Fields\", column \"Special\".");
    EXPECT_EQ(m_summary, QStringLiteral("The file was imported.\n\n"
                                        "Rows read: 5 (5 family rows)\n"
                                        "Subjects: 0 added, 0 updated, 0 left as they were\n"
                                        "Families: 2 added, 0 updated, 0 left as they were, 1 row merged into an "
                                        "earlier row, 1 family row the same as an earlier row, 1 family row naming "
                                        "none\n"
                                        "Folders: 0 added, 0 updated, 0 left as they were\n\n") +
                             named + QStringLiteral("\n\n") + note);
    // The merge itself is as it was: the first row of an id gives the family.
    ASSERT_EQ(document.GetFamilies().size(), 2);
    QStringList names;
    for (const CObjectID& family : document.GetFamilies())
        names << AsQString(document.GetFamilyName(family));
    names.sort();
    EXPECT_EQ(names, QStringList({"Hansen", "Meier"}));

    // Again, with Hansen's phone changed: only Hansen is updated.
    import("FamilyID,Family,Phone,E-mail\n"
           "F1,Meier,0451 111,meier@example.de\n"
           "F2,Hansen,0451 999,hansen@example.de\n",
           UpdateNonBlank);
    EXPECT_TRUE(m_summary.contains(QStringLiteral("\nFamilies: 0 added, 1 updated, 1 left as they were\n")))
        << m_summary.toStdString();
}

// A found subject, family or folder counts as updated only when its row changed a value;
// the rows that change nothing leave them as they were.
TEST_P(ImportSteps, UpdatedCountsOnlyRowsThatChangedAValue)
{
    Import(*SampleModel(), UpdateNonBlank);
    Import(*SampleModel(), UpdateNonBlank);
    EXPECT_TRUE(m_summary.contains(QStringLiteral("Subjects: 0 added, 0 updated, 3 left as they were\n"
                                                  "Families: 0 added, 0 updated, 2 left as they were\n"
                                                  "Folders: 0 added, 0 updated, 2 left as they were")))
        << m_summary.toStdString();
    QString changed = QString::fromLatin1(kSample);
    changed.replace(QStringLiteral("Bob,Lee,S2,3.25"), QStringLiteral("Bob,Lee,S2,4.75"));
    Import(*SampleModel(changed.toLatin1().constData()), UpdateNonBlank);
    EXPECT_TRUE(m_summary.contains(QStringLiteral("Subjects: 0 added, 1 updated, 2 left as they were\n")))
        << m_summary.toStdString();
    EXPECT_EQ(Document().GetItemDetailValue(SubjectWithId("S2"), SubjectField("Paid")).cyVal.int64, 47500);
}

// The column ticked as identifying the subjects: mapped to a new field of a job whose
// subjects have no unique field, it makes that field the unique one; otherwise the end of
// the import says how the column stands to the job's unique field and where it is set.
TEST_P(ImportSteps, TheColumnThatIdentifiesSubjectsMakesTheUniqueFieldOrSaysWhy)
{
    struct Case {
        const char* what;
        bool jobHasId;  // the job's subjects have a field "ID", found as their unique field
        bool newField;  // the column goes to a new field "Member no.", else to "Last"
        const char* note;
        bool madeUnique;
    };
    const Case cases[] = {
        {"NewFieldBecomesUnique", false, true,
         "The new field \"Member no.\" is the unique field of the subjects: ids in picture file names and "
         "barcodes find subjects by it.",
         true},
        {"NewFieldBesideAnId", true, true,
         "Column 1 (Member no.) identifies the subjects of this file, but the job's subjects are identified by "
         "their field \"ID\": ids in picture file names and barcodes find subjects by \"ID\". To find them by "
         "\"Member no.\", make it the unique field in File > Fields ..., page \"Subject Fields\", column "
         "\"Special\".",
         false},
        {"ExistingFieldWithoutAnId", false, false,
         "Column 1 (Member no.) identifies the subjects of this file, but the job's subjects have no unique field: "
         "ids in picture file names and barcodes find no subject by it. Make \"Last\" the unique field in File > "
         "Fields ..., page \"Subject Fields\", column \"Special\".",
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CDetailsFields subjects;
        subjects.Add(CDetailsField(CObjectID(), QStringLiteral("First"), DetailTypeText, DetailSpecialFirstName));
        subjects.Add(CDetailsField(CObjectID(), QStringLiteral("Last"), DetailTypeText, DetailSpecialLastName));
        if (c.jobHasId)
            subjects.Add(CDetailsField(CObjectID(), QStringLiteral("ID")));
        Document().SetItemDetailFields(subjects);
        auto model = ModelOf(QStringLiteral("Member no.,First\nM1,Ann\nM2,Bob\n"));
        static_cast<CsvModel*>(model->fileModel())->setHasHeader(true);
        M::Mapping key;
        key.setProcess(M::SubjectData);
        if (c.newField)
            key.setAsNewField(QStringLiteral("Member no."), DetailTypeText);
        else
            key.setAsField(SubjectField("Last"));
        model->setMapping(0, key);
        model->setMapping(1, Field(M::SubjectData, SubjectField("First")));
        model->setUniqueColumn(3, 0);
        Import(*model, KeepExisting);
        EXPECT_TRUE(m_summary.endsWith(QStringLiteral("\n\n") + QString::fromUtf8(c.note))) << m_summary.toStdString();
        const CDetailsFields after = Document().GetItemDetailFields();
        EXPECT_EQ(after.HasName(QStringLiteral("Member no.")) &&
                      after.GetByName(QStringLiteral("Member no.")).Special == DetailSpecialUnique,
                  c.madeUnique);
        // The id file names and barcodes are looked up by.
        if (c.madeUnique) {
            EXPECT_EQ(Document().FindItemByIdText(u"M2").size(), 1);
        }
    }
}

// A semicolon file with a byte-order mark, as spreadsheets save it: a quote that does not
// close, a note of 50,000 characters and a date no calendar has. Every row comes in once,
// the value holds no stray quote, and the summary names the cells.
TEST_P(ImportSteps, AFileWithAQuoteThatDoesNotCloseAndALongCellGivesItsRowsOnly)
{
    const QString note(50000, QLatin1Char('n'));
    QByteArray bytes = "\xEF\xBB\xBFID;First;Last;Born\r\n"
                       "S1;Ann;Lee;24.12.2010\r\n"
                       "S2;\"Bob;Kay;30.02.2011\r\n";
    bytes += "S3;" + note.toLatin1() + ";Berg;01.01.2012\r\n";
    bytes += "S4;Dan;Ode;02.02.2012\r\n";
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("club.csv"));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
    file.close();

    DatabaseManager manager(&Document());
    ImportFile import(m_settings, manager);
    const std::shared_ptr<ImportFileModel> model = import.readFile(path, nullptr);
    ASSERT_TRUE(model);
    static_cast<CsvModel*>(model->fileModel())->setHasHeader(true);
    ASSERT_EQ(model->headerData(0, Qt::Horizontal).toString(), QStringLiteral("ID"));
    const char* const fields[] = {"ID", "First", "Last", "Born"};
    for (int column = 0; column < 4; ++column)
        model->setMapping(column, Field(M::SubjectData, SubjectField(fields[column])));
    model->setUniqueColumn(3, 0);
    model->setDateOrder(DMY);
    import.runImport(folder.path(), *model, KeepExisting);

    EXPECT_EQ(import.summaryText(),
              QStringLiteral("The file was imported.\n\n"
                             "Rows read: 4 (4 subject rows)\n"
                             "Subjects: 4 added, 0 updated, 0 left as they were\n"
                             "Families: 0 added, 0 updated, 0 left as they were\n"
                             "Folders: 0 added, 0 updated, 0 left as they were\n\n"
                             "These cells could not be read as values of their fields and were not imported; the "
                             "rest of their rows was:\n\n"
                             "Row 2, column 4 (Born): \"30.02.2011\" is not a date\n\n"
                             "In these cells a quote opens and does not close; each was read up to the next "
                             "separator or the end of its line, without the quote:\n\n"
                             "Row 2, column 2 (First)"));
    ASSERT_EQ(Document().GetItems().size(), 4);
    EXPECT_EQ(VariantToQString(Document().GetItemDetailValue(SubjectWithId("S2"), SubjectField("First"))), "Bob");
    EXPECT_EQ(VariantToQString(Document().GetItemDetailValue(SubjectWithId("S3"), SubjectField("First"))), note);
    EXPECT_EQ(Document().GetItemDetailValue(SubjectWithId("S2"), SubjectField("Born")).vt, VT_EMPTY);
    const VARIANT born = Document().GetItemDetailValue(SubjectWithId("S1"), SubjectField("Born"));
    ASSERT_EQ(born.vt, VT_DATE);
    EXPECT_EQ(born.date, COleDateTime(2010, 12, 24, 0, 0, 0).m_dt);
}

// A column given a kind of data but nothing to put its cells in is left out, and the
// summary names it and says why; the rest of the file comes in.
TEST_P(ImportSteps, AColumnMappedToNothingIsLeftOutAndNamed)
{
    auto model = FirstLastIdModel(QStringLiteral("First,Last,ID,Note,Grade,Box\n"
                                                 "Ann,Lee,S1,shy,3,A4\n"));
    M::Mapping note;
    note.setProcess(M::SubjectData);
    model->setMapping(3, note);
    model->setMapping(4, Field(M::SubjectData, CObjectID()));
    M::Mapping box;
    box.setProcess(M::Order);
    model->setMapping(5, box);
    const int fields = Document().GetItemDetailFields().GetCount();
    Import(*model, KeepExisting);
    EXPECT_EQ(m_summary.toStdString(),
              "The file was imported.\n\n"
              "Rows read: 1 (1 subject row)\n"
              "Subjects: 1 added, 0 updated, 0 left as they were\n"
              "Families: 0 added, 0 updated, 0 left as they were\n"
              "Folders: 0 added, 0 updated, 0 left as they were\n\n"
              "These columns were not imported: the wizard gives each a kind of data, but nothing to put its cells "
              "in:\n\n"
              "Column 4 (Note): \"Subject data\", with nothing chosen on its page\n"
              "Column 5 (Grade): \"Subject data\", with no field of the job chosen\n"
              "Column 6 (Box): \"Order\", with nothing chosen on its page");
    EXPECT_EQ(Document().GetItemDetailFields().GetCount(), fields);
    const CObjectID ann = SubjectWithId(QStringLiteral("S1"));
    ASSERT_FALSE(ann.IsEmpty());
    EXPECT_EQ(VariantToQString(Document().GetItemDetailValue(ann, SubjectField("Last"))), "Lee");
    EXPECT_FALSE(Document().ItemHasOrders(ann));
}

// A row of a subject the job had keeps the subject in its own folder; a row naming another
// folder is named with both folders, one filing into an extra folder is not.
TEST_P(ImportSteps, ARowNamingAnotherFolderLeavesTheSubjectWhereItIsAndSaysSo)
{
    CTheDocument& document = Document();
    const CObjectID room1 = document.AddFolder(CObjectID(), u"Room 1", CDetailsValues());
    const CObjectID room2 = document.AddFolder(CObjectID(), u"Room 2", CDetailsValues());
    const auto add = [&](const char* id, const CObjectID& folder) {
        CDetailsValues values;
        values.SetValue(SubjectField("ID"), VariantFromQString(QLatin1String(id)));
        return document.AddItemWithValues(folder, u"", values);
    };
    const CObjectID s1 = add("S1", room1), s2 = add("S2", CObjectID()), s3 = add("S3", room2), s4 = add("S4", room2);
    const auto model = SampleModel("First,Last,ID,Paid,Proofed,Family,Folder,Extra,Label,Tag,Season,School\n"
                                   "Ann,Lee,S1,,,,Room 2,,,,,\n"
                                   "Bob,Lee,S2,,,,Room 1,,,,,\n"
                                   "Cid,Kay,S3,,,,Room 1,Gym,,,,\n"
                                   "Dan,Ode,S4,,,,Room 2,,,,,\n");
    static_cast<CsvModel*>(model->fileModel())->setHasHeader(true);
    Import(*model, UpdateNonBlank);
    EXPECT_TRUE(m_summary.contains(
        QStringLiteral("\n\nThese rows name another folder than the one their subject is in; the subjects stayed in "
                       "their folders:\n\n"
                       "Row 1 (id S1): in \"Room 1\"; the row names \"Room 2\"\n"
                       "Row 2 (id S2): in no folder; the row names \"Room 1\"")))
        << m_summary.toStdString();
    EXPECT_FALSE(m_summary.contains(QStringLiteral("(id S3)"))) << m_summary.toStdString();
    EXPECT_FALSE(m_summary.contains(QStringLiteral("(id S4)"))) << m_summary.toStdString();
    EXPECT_EQ(document.GetItemFolder(s1), room1);
    EXPECT_TRUE(document.GetItemFolder(s2).IsEmpty());
    EXPECT_EQ(document.GetItemFolder(s3), room2);
    EXPECT_TRUE(document.IsItemInFolder(s3, room1));
    EXPECT_EQ(document.GetItemFolder(s4), room2);
}

// When rows find the job's subjects by their id, the subjects no row names are counted and
// the first ten named, each with its id, name and folder; without an id column nothing is
// looked up and nothing is said.
TEST_P(ImportSteps, SubjectsOfTheJobThatNoRowNamesAreCountedAndTheFirstTenNamed)
{
    struct Case {
        const char* what;
        int left;
        bool idColumn;
        const char* heading;
    };
    const Case cases[] = {
        {"One", 1, true, "1 subject of the job is not in this file and was left as it was:"},
        {"Ten", 10, true, "10 subjects of the job are not in this file and were left as they were:"},
        {"Twelve", 12, true, "12 subjects of the job are not in this file and were left as they were; the first 10:"},
        {"NoIdColumn", 3, false, nullptr},
    };
    CTheDocument& document = Document();
    const CObjectID room = document.AddFolder(CObjectID(), u"Room 1", CDetailsValues());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        for (const CObjectID& subject : document.GetItems())
            document.RemoveItem(subject);
        for (int i = 0; i <= c.left; ++i) {
            CDetailsValues values;
            values.SetValue(SubjectField("ID"), VariantFromQString(QStringLiteral("S%1").arg(i, 2, 10, QLatin1Char('0'))));
            values.SetValue(SubjectField("First"), VariantFromQString(QStringLiteral("Kid")));
            values.SetValue(SubjectField("Last"), VariantFromQString(QStringLiteral("N%1").arg(i)));
            document.AddItemWithValues(i % 2 == 0 ? room : CObjectID(), u"", values);
        }
        auto model = FirstLastIdModel(QStringLiteral("First,Last,ID\nKid,N0,S00\n"));
        if (!c.idColumn)
            model->setUniqueColumn(3, -1);
        Import(*model, UpdateNonBlank);
        if (!c.heading) {
            EXPECT_FALSE(m_summary.contains(QStringLiteral("not in this file"))) << m_summary.toStdString();
            continue;
        }
        QStringList lines;
        for (const CObjectID& subject : document.GetItems()) {
            const QString id = VariantToQString(document.GetItemDetailValue(subject, SubjectField("ID")));
            if (id == QLatin1String("S00") || lines.size() == 10)
                continue;
            const CObjectID folder = document.GetItemFolder(subject);
            lines << QStringLiteral("%1, Kid N%2, %3")
                         .arg(id, QString::number(id.mid(1).toInt()),
                              folder.IsEmpty() ? QStringLiteral("in no folder")
                                               : QStringLiteral("in \"%1\"").arg(AsQString(document.GetFolderName(folder))));
        }
        if (c.left > 10)
            lines << QStringLiteral("... and %1 more").arg(c.left - 10);
        EXPECT_TRUE(m_summary.endsWith(QStringLiteral("\n\n") + QLatin1String(c.heading) + QStringLiteral("\n\n") +
                                       lines.join(QLatin1Char('\n'))))
            << m_summary.toStdString();
    }
}

// A column mapped to a new field without a name stops the import before anything is
// stored: such a field would take the cells of every column so mapped.
TEST_P(ImportSteps, ANewFieldWithoutANameStopsTheImport)
{
    auto model = ModelOf(QStringLiteral("ID,Name\nS1,Ann\n"));
    static_cast<CsvModel*>(model->fileModel())->setHasHeader(true);
    for (int column = 0; column < 2; ++column) {
        M::Mapping blank;
        blank.setProcess(M::SubjectData);
        blank.setAsNewField(QString(), DetailTypeText);
        model->setMapping(column, blank);
    }
    const int fields = Document().GetItemDetailFields().GetCount();
    testsupport::AnsweringPrompt prompt;
    Import(*model, KeepExisting);
    ASSERT_EQ(prompt.texts.size(), 1);
    EXPECT_EQ(prompt.texts[0].toStdString(), "Type a name for the new fields of columns 1 (ID), 2 (Name).");
    EXPECT_EQ(Document().GetItemDetailFields().GetCount(), fields);
    EXPECT_TRUE(Document().GetItems().isEmpty());
}

TEST_P(ImportSteps, ImageColumnsOnAJobFileStopWithAMessage)
{
    for (const bool background : {false, true}) {
        SCOPED_TRACE(background);
        auto model = ModelOf(QStringLiteral("ID,Picture\nS1,s1.jpg\nS2,s2.jpg\n"));
        model->setMapping(0, Field(M::SubjectData, SubjectField("ID")));
        M::Mapping picture;
        if (background)
            picture.setImageBackground();
        else
            picture.setImageFilename();
        model->setMapping(1, picture);
        model->setUniqueColumn(3, 0);
        testsupport::AnsweringPrompt prompt;
        Import(*model, 3);
        if (GetParam().kind == CTheDocument::StoreJobFile) {
            ASSERT_EQ(prompt.texts.size(), 1);
            EXPECT_TRUE(prompt.texts.first().startsWith(QStringLiteral("Images and backgrounds can be imported")));
            EXPECT_TRUE(Document().GetItems().isEmpty());
        } else {
            EXPECT_FALSE(prompt.texts.join(QString()).contains(QStringLiteral("SQL job only")));
            EXPECT_FALSE(SubjectWithId(QStringLiteral("S1")).IsEmpty());
            EXPECT_FALSE(SubjectWithId(QStringLiteral("S2")).IsEmpty());
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Stores, ImportSteps, ::testing::Values(storetest::kJobFile, storetest::kSqlJob),
                         [](const ::testing::TestParamInfo<StoreKind>& info) { return std::string(info.param.name); });

} // namespace
