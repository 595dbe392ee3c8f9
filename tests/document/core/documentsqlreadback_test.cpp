// A change of an SQL job whose session the server ends while the change waits for a row
// another workstation holds: whether it was saved is not known, so it is not sent again and
// the job closes; read back on a session that answers, the user hears what the database holds.

#include "document/core/documentsql.h"
#include "document/details/details.h"
#include "platform/variant.h"
#include "sql/mysql.h"
#include "sqljobfixture.h"

#include <chrono>
#include <optional>
#include <thread>

using sqljobtest::SqlJobTest;

namespace {

class ReadBackTest : public SqlJobTest {
protected:
    void SetUp() override
    {
        SqlJobTest::SetUp();
        if (IsSkipped())
            return;
        // The waiting window, run as the program runs it: the work on a thread of its own.
        m_previousWait = sql::SetStatementWait(
            [](const std::function<QString()>&, const std::function<void()>& work, const std::function<void()>&) {
                std::thread(work).join();
            });
        m_holder = m_db->Connect();
    }

    void TearDown() override
    {
        if (m_killer.joinable())
            m_killer.join();
        if (m_holder)
            sql::SetStatementWait(std::move(m_previousWait));
        SqlJobTest::TearDown();
    }

    // The server ends the session of the job's connection once its statement waits.
    void EndSessionSoon()
    {
        const unsigned long session = m_connection->GetThreadId();
        m_killer = std::thread([this, session] {
            std::this_thread::sleep_for(std::chrono::milliseconds(1500));
            m_db->Exec("KILL CONNECTION " + std::to_string(session));
        });
    }

    std::shared_ptr<sql::MySql> m_holder;
    sql::StatementWait m_previousWait;
    std::thread m_killer;
};

} // namespace

TEST_F(ReadBackTest, AnImagesRotationWhoseSessionEndedUnderItIsReadBackAndTheJobCloses)
{
    std::unique_ptr<CTheDocument> document = MakeDocument();
    CStringW path = u"SQL:Turned";
    ASSERT_TRUE(document->NewFile(&path, 0, nullptr, false));
    const std::string job = std::to_string(Store(*document).GetJobId());
    // The second image of the job: the Images mode numbers it 2.
    m_db->Exec("INSERT INTO Images (JobID,Type,Number,Name,Rotate) VALUES (" + job + ",-2,1,'first',0),(" + job
               + ",-2,2,'turned',0)");
    const std::string image = Single("SELECT MAX(ImageID) FROM Images");
    const CObjectID id(QString::fromStdString(image));
    document->Impl().SetImageRotation(id, 90);
    m_holder->Begin();
    m_holder->Query("SELECT Rotate FROM Images WHERE ImageID=" + image + " FOR UPDATE");
    EndSessionSoon();

    std::optional<sql::MySql::Error> cut;
    try {
        // The change is written before the job closes; its session ends meanwhile.
        document->CloseFile();
    } catch (const sql::MySql::Error& error) {
        cut = error;
    }
    m_killer.join();
    m_holder->Rollback();
    ASSERT_TRUE(cut) << "the job closed as if its change were written";
    EXPECT_TRUE(cut->IsOutcomeUnknown()) << cut->what();
    EXPECT_FALSE(document->IsOpen());
    const std::shared_ptr<sql::MySql> answering = m_db->Connect();
    ASSERT_TRUE(cut->ReadBackOn(*answering));
    const QString words = cut->UserText();
    EXPECT_TRUE(words.contains(QStringLiteral("Whether Rotate 90 for image 2 of the job \"Turned\" was saved is not "
                                              "known")))
        << words.toStdString();
    EXPECT_TRUE(words.endsWith(QStringLiteral("The database now holds Rotate 0 for image 2."))) << words.toStdString();
    EXPECT_FALSE(words.contains(QStringLiteral("not saved"))) << words.toStdString();
    // Let go, the row takes no write still waiting: none is sent again.
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    EXPECT_EQ(Single("SELECT Rotate FROM Images WHERE ImageID=" + image), "0");
}

// A subject's detail value whose commit waits behind a backup's commit lock when the server
// ends its session: whether it was saved is not known, so nothing is sent again; read back on
// a session that answers, the user hears what the database holds. A field kept in a column of
// the details table and one kept in a row of its own alike.
struct DetailField {
    const char* name;
    const char* field;
    DetailFieldScope scope;
};

class DetailReadBackTest : public ReadBackTest, public ::testing::WithParamInterface<DetailField> {};

TEST_P(DetailReadBackTest, ASubjectsValueWhoseCommitWasCutIsReadBack)
{
    const DetailField& kind = GetParam();
    const std::string name = kind.field;
    m_db->Exec("INSERT INTO Fields (FieldSet,Name,Type) VALUES (3,'" + name + "',0)");
    if (kind.scope == DetailScopeAllJobs)
        sqljobtest::AddSiteDetailColumn(*m_db, "SubjectDetails", QString::fromLatin1(kind.field));
    const std::string fieldId = Single("SELECT FieldID FROM Fields WHERE Name='" + name + "'");
    const CObjectID field(QString::fromStdString(fieldId));
    CDetailsSetup setup;
    setup.ItemFields.Add(
        CDetailsField(field, QString::fromLatin1(kind.field), DetailTypeText, DetailSpecialNone, kind.scope));
    UseFieldSetup(setup);
    std::unique_ptr<CTheDocument> document = MakeDocument();
    CStringW path = u"SQL:Values";
    ASSERT_TRUE(document->NewFile(&path, 0, nullptr, false));
    CTheDocumentImpl& store = document->Impl();
    const CObjectID subject = store.AddItemWithValues(CObjectID(), u"Ann", CDetailsValues());
    store.SetItemDetailValue(subject, field, VariantFromQString(QStringLiteral("Annie")));

    m_holder->Query("BACKUP STAGE START");
    m_holder->Query("BACKUP STAGE BLOCK_COMMIT");
    EndSessionSoon();
    std::optional<sql::MySql::Error> cut;
    try {
        store.SetItemDetailValue(subject, field, VariantFromQString(QStringLiteral("Anna")));
    } catch (const sql::MySql::Error& error) {
        cut = error;
    }
    m_killer.join();
    m_holder->Query("BACKUP STAGE END");
    ASSERT_TRUE(cut) << "the change went through as if its commit were answered";
    EXPECT_TRUE(cut->IsOutcomeUnknown()) << cut->what();
    const std::shared_ptr<sql::MySql> answering = m_db->Connect();
    ASSERT_TRUE(cut->ReadBackOn(*answering));
    const QString words = cut->UserText();
    const QString quoted = QStringLiteral("\"%1\"").arg(QString::fromLatin1(kind.field));
    EXPECT_TRUE(words.contains(QStringLiteral("Whether the value \"Anna\" of %1").arg(quoted))) << words.toStdString();
    EXPECT_TRUE(words.endsWith(QStringLiteral("The database now holds \"Annie\" for %1.").arg(quoted)))
        << words.toStdString();
    const std::string stored =
        kind.scope == DetailScopeAllJobs
            ? Single("SELECT " + name + " FROM SubjectDetails")
            : Single("SELECT TextValue FROM SubjectExtras WHERE FieldID=" + fieldId);
    EXPECT_EQ(stored, "Annie");
}

const DetailField kDetailFields[] = {
    {"InAColumn", "Nick", DetailScopeAllJobs},
    {"InARowOfItsOwn", "Note", DetailScopeJob},
};

INSTANTIATE_TEST_SUITE_P(Fields, DetailReadBackTest, ::testing::ValuesIn(kDetailFields),
                         [](const auto& info) { return std::string(info.param.name); });
