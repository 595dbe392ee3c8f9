// Texts a user may type, through every kind of text the SQL people and job stores write:
// names, labels, detail values in columns and in extras rows, relationships, tags, job
// values and notes, each written once on a new row and once over an existing one. Each
// comes back whole from the store that wrote it, after a refresh and from a second
// connection, and the subject lookup finds it as it is: never as a pattern, and never a
// text that only a careless comparison would take for it.

#include "sqljobfixture.h"

#include "document/details/details.h"
#include "document/store/peopletypes.h"
#include "platform/variant.h"
#include "support/testsupport.h"

#include <QString>

#include <ostream>
#include <set>

namespace {

using sqljobtest::FieldedSqlStore;
using sqljobtest::SqlJobTest;

struct AwkwardText {
    const char* name;
    QString text;
    // A text that the lookup of `text` would find as well if it read `text` as a pattern or
    // compared characters outside the Basic Multilingual Plane as one; empty: none.
    QString decoy;
};

void PrintTo(const AwkwardText& c, std::ostream* out)
{
    *out << c.name;
}

QString U(const char16_t* text)
{
    return QString::fromStdU16String(text);
}

// `count` characters: "ü" up to the last, which lies outside the Basic Multilingual Plane.
QString Characters(int count)
{
    return QString(count - 1, QChar(0x00FC)) + U(u"\U0001F600");
}

const AwkwardText kTexts[] = {
    {"Quotes", U(u"O'Brien \"the\" `quoted`"), QString()},
    {"Backslashes", U(u"C:\\new\\table"), U(u"C:newtable")},
    {"PatternCharacters", U(u"50%_off"), U(u"50 and xoff")},
    {"Injection", U(u"x'); DROP TABLE Subjects; --"), QString()},
    {"Emoji", U(u"\U0001F600 smile"), U(u"\U0001F601 smile")},
    {"CjkBeyondTheBasicPlane", U(u"\U00020000\U00020001\U00020002"), U(u"\U00020003\U00020004\U00020005")},
    {"Nul", QString::fromUtf16(u"nul\0inside", 10), QString()},
    {"Characters255", Characters(255), QString()},
    {"Characters256", Characters(256), QString()},
};

const CObjectID kLastName(u"1");
const CObjectID kSeason(u"2");

class AwkwardTextsTest : public SqlJobTest, public ::testing::WithParamInterface<AwkwardText> {
protected:
    void SetUp() override
    {
        SqlJobTest::SetUp();
        if (!m_db)
            return;
        // A site's fields for all jobs: a subject's last name and the job's season, columns
        // wide enough for any of the texts.
        m_db->Exec("INSERT INTO Fields (FieldID,FieldSet,Name,Type,Special) VALUES (1,3,'LastName',0,"
                   + std::to_string(DetailSpecialLastName) + "),(2,1,'Season',0,0)");
        sqljobtest::AddSiteDetailColumn(*m_db, "SubjectDetails", QStringLiteral("LastName"), "TEXT");
        sqljobtest::AddSiteDetailColumn(*m_db, "JobDetails", QStringLiteral("Season"), "TEXT");
        CTheDocument::SetStoreFactory(CTheDocument::StoreSql,
                                      {[this](CTheDocument* owner) {
                                           return QSharedPointer<CTheDocumentImpl>(
                                               new FieldedSqlStore(m_nextConnection, owner, m_setup));
                                       },
                                       &CTheDocumentSQL::staticMetaObject, [] { return true; }});
        m_document = MakeDocument();
        CStringW path = u"SQL:Awkward";
        ASSERT_TRUE(m_document->NewFile(&path, 0, nullptr, false));
        m_key = m_document->GetJobKey();

        // The job's own fields, kept in extras rows.
        const std::string job = std::to_string(Store(*m_document).GetJobId());
        m_db->Exec("INSERT INTO Fields (FieldID,JobID,FieldSet,Name,Type) VALUES (3," + job + ",3,'Nick',0),(4," + job
                   + ",1,'Motto',0)");
        m_setup.ItemFields.Add(CDetailsField(kLastName, QStringLiteral("LastName"), DetailTypeText,
                                             DetailSpecialLastName, DetailScopeAllJobs));
        m_setup.ItemFields.Add(CDetailsField(m_nick, QStringLiteral("Nick")));
        m_setup.FileFields.Add(
            CDetailsField(kSeason, QStringLiteral("Season"), DetailTypeText, DetailSpecialNone, DetailScopeAllJobs));
        m_setup.FileFields.Add(CDetailsField(m_motto, QStringLiteral("Motto")));
    }

    void TearDown() override
    {
        m_document.reset();
        SqlJobTest::TearDown();
    }

    std::unique_ptr<CTheDocument> OpenOnSecondConnection()
    {
        std::unique_ptr<CTheDocument> document = MakeDocument(m_db->Connect());
        EXPECT_TRUE(document->OpenFile(u"SQL:Awkward:" + m_key, 0));
        return document;
    }

    // The subjects that a lookup of the text lists, whatever the rank.
    static std::set<CObjectID> LookedUp(CTheDocumentImpl& store, const QString& text)
    {
        std::set<CObjectID> subjects;
        const QSharedPointer<LookupSubjectQuery> query = store.CreateLookupSubjectQuery(text.toStdU16String());
        for (LookupSubjectMatch match = query->Next(); match.rank != LookupSubjectMatch::RankNone;
             match = query->Next())
            subjects.insert(CObjectID(match.subject));
        return subjects;
    }

    const CObjectID m_nick{u"3"};
    const CObjectID m_motto{u"4"};
    CDetailsSetup m_setup;
    std::unique_ptr<CTheDocument> m_document;
    CStringW m_key;
};

QString Q(const CStringW& text)
{
    return QString::fromStdU16String(text);
}

TEST_P(AwkwardTextsTest, ComeBackWholeAndAreFoundAsTheyAre)
{
    const QString text = GetParam().text;
    const CStringW w = text.toStdU16String();
    CTheDocumentImpl& store = m_document->Impl();

    // Each kind of text once on a new row, once over an existing one.
    const CObjectID folder = store.AddFolder(CObjectID(), w, CDetailsValues());
    const CObjectID renamedFolder = store.AddFolder(CObjectID(), u"plain", CDetailsValues());
    store.RenameFolder(renamedFolder, w);
    CDetailsValues values;
    values.SetValue(kLastName, VariantFromQString(text));
    values.SetValue(m_nick, VariantFromQString(text));
    const CObjectID added = store.AddItemWithValues(folder, w, values);
    const CObjectID changed = store.AddItemWithValues(folder, u"plain", CDetailsValues());
    store.SetItemLabel(changed, w);
    store.SetItemDetailValue(changed, kLastName, VariantFromQString(text));
    store.SetItemDetailValue(changed, m_nick, VariantFromQString(text));
    store.SetItemRelationship(added, renamedFolder, w);
    const CObjectID set = store.AddFamilySet(w);
    const CObjectID renamedSet = store.AddFamilySet(u"plain");
    store.RenameFamilySet(renamedSet, w);
    const CObjectID family = store.AddFamily(set, folder, w, CDetailsValues());
    const CObjectID renamedFamily = store.AddFamily(renamedSet, CObjectID(), u"plain", CDetailsValues());
    store.RenameFamily(renamedFamily, w);
    store.SetFamilyLabel(family, w);
    store.SetFolderTags(folder, {w, u"plain"});
    store.SetFamilyTags(family, {w});
    store.SetJobTags({w});
    store.SetJobDetailValue(kSeason, VariantFromQString(text));
    store.SetJobDetailValue(m_motto, VariantFromQString(text));
    store.SetJobNotes(w);
    ASSERT_FALSE(added.IsEmpty() || changed.IsEmpty() || family.IsEmpty() || set.IsEmpty());

    CObjectID decoy;
    if (!GetParam().decoy.isEmpty()) {
        const CStringW other = GetParam().decoy.toStdU16String();
        CDetailsValues decoyValues;
        decoyValues.SetValue(kLastName, VariantFromQString(GetParam().decoy));
        decoy = store.AddItemWithValues(store.AddFolder(CObjectID(), other, CDetailsValues()), other, decoyValues);
    }

    const auto check = [&](CTheDocumentImpl& s) {
        for (const CObjectID& f : {folder, renamedFolder})
            EXPECT_EQ(Q(s.GetFolderName(f)), text);
        for (const CObjectID& subject : {added, changed}) {
            EXPECT_EQ(Q(s.GetItemLabel(subject)), text);
            EXPECT_EQ(VariantToQString(s.GetItemDetailValue(subject, kLastName)), text);
            EXPECT_EQ(VariantToQString(s.GetItemDetailValue(subject, m_nick)), text);
        }
        EXPECT_EQ(Q(s.GetItemRelationship(added, renamedFolder)), text);
        const QList<CObjectID> labelled = s.FindItemsByLabel(w);
        EXPECT_EQ(std::set<CObjectID>(labelled.begin(), labelled.end()), (std::set<CObjectID>{added, changed}));
        for (const CObjectID& s2 : {set, renamedSet})
            EXPECT_EQ(Q(s.GetFamilySetName(s2)), text);
        for (const CObjectID& f : {family, renamedFamily})
            EXPECT_EQ(Q(s.GetFamilyName(f)), text);
        EXPECT_EQ(Q(s.GetFamilyLabel(family)), text);
        EXPECT_EQ(s.GetFolderTags(folder), (std::set<CStringW>{w, u"plain"}));
        EXPECT_EQ(s.GetFamilyTags(family), std::set<CStringW>{w});
        EXPECT_EQ(s.GetJobTags(), std::set<CStringW>{w});
        const CDetailsValues job = s.GetJobDetailValues();
        EXPECT_EQ(VariantToQString(job.GetValue(kSeason)), text);
        EXPECT_EQ(VariantToQString(job.GetValue(m_motto)), text);
        EXPECT_EQ(Q(s.GetJobNotes()), text);
        // By last name and by folder name; the decoy by neither.
        EXPECT_EQ(LookedUp(s, text), (std::set<CObjectID>{added, changed}));
    };
    {
        SCOPED_TRACE("as written");
        check(store);
    }
    {
        SCOPED_TRACE("after a refresh");
        m_document->Refresh();
        check(m_document->Impl());
    }
    {
        SCOPED_TRACE("from a second connection");
        const std::unique_ptr<CTheDocument> second = OpenOnSecondConnection();
        check(second->Impl());
        if (!decoy.IsEmpty()) {
            EXPECT_EQ(LookedUp(second->Impl(), GetParam().decoy), std::set<CObjectID>{decoy});
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Texts, AwkwardTextsTest, ::testing::ValuesIn(kTexts),
                         [](const ::testing::TestParamInfo<AwkwardText>& info) {
                             return std::string(info.param.name);
                         });

} // namespace
