#include "document/core/documentsql.h"
#include "document/store/busyindicator.h"
#include "foundation/explainederror.h"
#include "platform/clock.h"
#include "platform/prompt.h"
#include "sqljobfixture.h"

#include <QTest>

#include <chrono>
#include <optional>
#include <stdexcept>
#include <thread>

using sqljobtest::SqlJobTest;

namespace {

// The flush runs on the tick clock: each test moves a manual clock and runs the pass the
// timer would run, so nothing waits on real time.
class DeferredFlushTest : public ::testing::Test {
protected:
    DeferredFlushTest() : m_scopedClock(m_clock) {}

    // A store without a connection: its queued writes are the test's own.
    std::unique_ptr<CTheDocumentSQL> MakeStore() { return std::make_unique<CTheDocumentSQL>(nullptr, nullptr); }

    ManualTickClock m_clock{1000};
    ScopedTickClock m_scopedClock;
    std::vector<std::string> m_written;
};

TEST_F(DeferredFlushTest, TheFirstWriteWaitsFor100MsAfterTheLastChange)
{
    auto store = MakeStore();
    store->QueueImageChange(CObjectID(u"1"), [this] { m_written.push_back("1a"); });
    m_clock.Advance(50);
    store->QueueImageChange(CObjectID(u"1"), [this] { m_written.push_back("1b"); });
    m_clock.Advance(99);
    CTheDocumentSQL::RunDeferredFlush();
    EXPECT_TRUE(m_written.empty());
    EXPECT_TRUE(CTheDocumentSQL::IsFlushScheduled(store.get()));
    m_clock.Advance(1);
    CTheDocumentSQL::RunDeferredFlush();
    EXPECT_EQ(m_written, (std::vector<std::string>{"1a", "1b"}));
    EXPECT_FALSE(CTheDocumentSQL::IsFlushScheduled(store.get()));
    EXPECT_FALSE(store->HasPendingChanges());
}

TEST_F(DeferredFlushTest, EachPassWritesTheMatchesThenOneImageUntilNothingIsLeft)
{
    auto store = MakeStore();
    bool deferringWhileWriting = true;
    store->QueueImageChange(CObjectID(u"2"), [&] {
        m_written.push_back("image 2");
        deferringWhileWriting = store->IsDeferringImageChanges();
    });
    store->QueueImageChange(CObjectID(u"1"), [this] { m_written.push_back("image 1"); });
    store->QueueMatchChange([this] { m_written.push_back("match a"); });
    store->QueueMatchChange([this] { m_written.push_back("match b"); });

    m_clock.Advance(100);
    CTheDocumentSQL::RunDeferredFlush();
    EXPECT_EQ(m_written, (std::vector<std::string>{"match a", "match b", "image 1"}));
    EXPECT_TRUE(CTheDocumentSQL::IsFlushScheduled(store.get()));

    // The next pass is due 10 ms later.
    m_clock.Advance(9);
    CTheDocumentSQL::RunDeferredFlush();
    EXPECT_EQ(m_written.size(), 3u);
    m_clock.Advance(1);
    CTheDocumentSQL::RunDeferredFlush();
    EXPECT_EQ(m_written.back(), "image 2");
    EXPECT_FALSE(deferringWhileWriting);
    EXPECT_TRUE(store->IsDeferringImageChanges());
    EXPECT_FALSE(CTheDocumentSQL::IsFlushScheduled(store.get()));
}

TEST_F(DeferredFlushTest, ADestroyedStoreWritesItsQueueAndLeavesTheSet)
{
    auto store = MakeStore();
    const CTheDocumentSQL* address = store.get();
    store->QueueImageChange(CObjectID(u"1"), [this] { m_written.push_back("image 1"); });
    store->QueueMatchChange([this] { m_written.push_back("match"); });
    store.reset();
    EXPECT_EQ(m_written, (std::vector<std::string>{"match", "image 1"}));
    EXPECT_FALSE(CTheDocumentSQL::IsFlushScheduled(address));
    m_clock.Advance(1000);
    CTheDocumentSQL::RunDeferredFlush(); // reaches no store
    EXPECT_EQ(m_written.size(), 2u);
}

TEST_F(DeferredFlushTest, AFailingWriteIsReportedOnceAndStaysQueued)
{
    auto store = MakeStore();
    bool fail = true;
    store->QueueImageChange(CObjectID(u"1"), [&] {
        if (fail)
            throw std::runtime_error("server gone");
        m_written.push_back("image 1");
    });
    {
        ScriptedPrompts prompts;
        prompts.answer(IDOK);
        m_clock.Advance(100);
        CTheDocumentSQL::RunDeferredFlush();
        ASSERT_EQ(prompts.asked().size(), 1u);
        EXPECT_EQ(prompts.asked()[0].text, QStringLiteral("server gone"));
    }
    EXPECT_FALSE(CTheDocumentSQL::IsFlushScheduled(store.get()));
    EXPECT_TRUE(store->HasPendingChanges());
    fail = false;
    CTheDocumentSQL::FlushDeferredChanges(store.get());
    EXPECT_EQ(m_written, std::vector<std::string>{"image 1"});
}

TEST(DeferredFlushTimer, RunsTheFlushFromTheEventLoop)
{
    std::vector<std::string> written;
    CTheDocumentSQL store(nullptr, nullptr);
    store.QueueMatchChange([&written] { written.push_back("match"); });
    EXPECT_TRUE(written.empty());
    EXPECT_TRUE(QTest::qWaitFor([&written] { return !written.empty(); }, 5000));
    EXPECT_FALSE(CTheDocumentSQL::IsFlushScheduled(&store));
}

// How a close was refused: the words for the user and the error's own text.
struct Refusal {
    QString words;
    QString what;
};

// Closes the job, which must refuse with words for the user; none when it closed or said
// nothing a user reads.
std::optional<Refusal> RefusedClose(CTheDocument& document)
{
    try {
        document.CloseFile();
    } catch (const std::exception& error) {
        const auto* explained = dynamic_cast<const ExplainedError*>(&error);
        if (!explained) {
            ADD_FAILURE() << "refused without words for the user: " << error.what();
            return std::nullopt;
        }
        return Refusal{explained->UserText(), QString::fromUtf8(error.what())};
    }
    ADD_FAILURE() << "the job closed without its waiting change";
    return std::nullopt;
}

// Two workstations on one job: the changes one commits are seen by the other after a
// refresh, and every deferred write of one is in the database once it closes.
TEST_F(SqlJobTest, TwoWorkstationsSeeEachOthersChangesAndNoDeferredWriteIsLost)
{
    m_db->Exec("INSERT INTO Seasons (SeasonKey,Code,Description) VALUES ('s1','S1','First'),('s2','S2','Second')");
    auto first = MakeDocument();
    CStringW path = u"SQL:Shared";
    NewJobParameters parameters;
    parameters[u"Season"] = VariantFromI4(1);
    ASSERT_TRUE(first->NewFile(&path, 0, &parameters, false));
    const int job = Store(*first).GetJobId();
    for (int i = 0; i < 20; ++i)
        m_db->Exec("INSERT INTO Images (JobID,Type,Number,Name) VALUES (" + std::to_string(job) + ",-2," +
                   std::to_string(i + 1) + ",'old')");

    auto second = MakeDocument(m_db->Connect());
    ASSERT_TRUE(second->OpenFile(u"SQL::" + first->GetJobKey(), 9));
    VARIANT season;
    ASSERT_TRUE(second->GetFileInfo(u"season", season, 0));
    EXPECT_EQ(VariantToQString(season), QStringLiteral("First"));

    // The first workstation moves the job to another season; the second reads it after a
    // refresh of its own row.
    m_db->Exec("UPDATE Seasons SET Description='First (renamed)' WHERE SeasonID=1");
    ASSERT_TRUE(second->GetFileInfo(u"season", season, 0));
    EXPECT_EQ(VariantToQString(season), QStringLiteral("First"));
    second->Refresh();
    ASSERT_TRUE(second->GetFileInfo(u"season", season, 0));
    EXPECT_EQ(VariantToQString(season), QStringLiteral("First (renamed)"));

    // Queued image writes of the first workstation, through its own connection.
    CTheDocumentSQL& store = Store(*first);
    for (int image = 1; image <= 20; ++image) {
        store.QueueImageChange(CObjectID(QString::number(image)), [&store, image] {
            const std::shared_ptr<sql::PreparedStmt> update =
                store.Statements().Prepare("UPDATE Images SET Name=? WHERE ImageID=?", 2);
            update->Bind(0, sql::Value(u"new"));
            update->Bind(1, sql::Value(std::int32_t(image)));
            update->Execute();
        });
    }
    EXPECT_EQ(Single("SELECT COUNT(*) FROM Images WHERE Name='new'"), "0");
    EXPECT_TRUE(first->CloseFile());
    EXPECT_EQ(Single("SELECT COUNT(*) FROM Images WHERE Name='new'"), "20");
    EXPECT_FALSE(CTheDocumentSQL::IsFlushScheduled(&store));

    // And after a refresh: written first, not dropped.
    ASSERT_TRUE(first->OpenFile(u"SQL::" + second->GetJobKey(), 9));
    Store(*first).QueueMatchChange([this] { m_db->Exec("UPDATE Images SET Name='refreshed' WHERE ImageID=1"); });
    first->Refresh();
    EXPECT_EQ(Single("SELECT Name FROM Images WHERE ImageID=1"), "refreshed");
}

// Closing a job whose waiting changes meet a row another workstation holds too long: the job
// stays open with them and the user hears why; once the row is free, the close writes them.
TEST_F(SqlJobTest, AJobWhoseWaitingChangesCannotBeWrittenYetStaysOpenWithThem)
{
    auto document = MakeDocument();
    CStringW path = u"SQL:Held";
    ASSERT_TRUE(document->NewFile(&path, 0, nullptr, false));
    const std::string job = std::to_string(Store(*document).GetJobId());
    m_db->Exec("INSERT INTO Images (JobID,Type,Number,Name) VALUES (" + job + ",-2,1,'old')");
    const std::string image = Single("SELECT MAX(ImageID) FROM Images");

    // Another workstation holds the image's row in a transaction of its own; this one waits a
    // second for a locked row instead of the server's usual fifty.
    const std::shared_ptr<sql::MySql> other = m_db->Connect();
    other->Begin();
    other->Query("SELECT Name FROM Images WHERE ImageID=" + image + " FOR UPDATE");
    m_connection->Query("SET SESSION innodb_lock_wait_timeout=1");

    CTheDocumentSQL& store = Store(*document);
    store.QueueImageChange(CObjectID(QString::fromStdString(image)), [&store, image] {
        store.Statements().Prepare("UPDATE Images SET Name='new' WHERE ImageID=" + image, 0)->Execute();
    });
    const std::optional<Refusal> refused = RefusedClose(*document);
    ASSERT_TRUE(refused);
    const QString& words = refused->words;
    EXPECT_TRUE(words.startsWith(QStringLiteral("The job \"Held\" was not closed"))) << words.toStdString();
    EXPECT_TRUE(words.contains(QStringLiteral("The changes are kept and the job stays open"))) << words.toStdString();
    EXPECT_TRUE(refused->what.contains(QStringLiteral("(1205)"))) << refused->what.toStdString();
    EXPECT_TRUE(document->IsOpen());
    EXPECT_TRUE(store.HasPendingChanges());
    EXPECT_EQ(Single("SELECT Name FROM Images WHERE ImageID=" + image), "old");

    other->Rollback();
    EXPECT_TRUE(document->CloseFile());
    EXPECT_FALSE(document->IsOpen());
    EXPECT_EQ(Single("SELECT Name FROM Images WHERE ImageID=" + image), "new");
}

// A job closed while the server holds its writes longer than the answer limit. The limit is
// short here; the close waits behind the waiting window (run here as RunWhileBusy runs it,
// pressing Cancel once a text holds the words given), its one session kept.
class HeldCloseTest : public SqlJobTest {
protected:
    static constexpr int kShortAnswerSeconds = 2;

    void SetUp() override
    {
        SqlJobTest::SetUp();
        if (IsSkipped())
            return;
        sql::MySqlParams params = sqltest::Params(m_db->Name());
        params.answerSeconds = kShortAnswerSeconds;
        m_short = std::make_shared<sql::MySql>();
        ASSERT_TRUE(m_short->Open(params, nullptr));
        m_previousWait = sql::SetStatementWait([this](const std::function<QString()>& text,
                                                      const std::function<void()>& work,
                                                      const std::function<void()>& cancelled) {
            RunWhileBusy(
                [&] {
                    const QString now = text();
                    if (!m_texts.contains(now))
                        m_texts << now;
                    if (!m_cancelOn.isEmpty() && now.contains(m_cancelOn) && !std::exchange(m_pressed, true))
                        cancelled();
                    return now;
                },
                work, {}, OnCancel::WaitForWork);
        });
        m_other = m_db->Connect();
    }

    void TearDown() override
    {
        if (m_releaser.joinable())
            m_releaser.join();
        sql::SetStatementWait(std::move(m_previousWait));
        SqlJobTest::TearDown();
    }

    // A job on the short connection with one image whose new name waits to be written; the
    // image's id.
    std::string JobWithWaitingChange(std::unique_ptr<CTheDocument>& document)
    {
        document = MakeDocument(m_short);
        CStringW path = u"SQL:Held";
        EXPECT_TRUE(document->NewFile(&path, 0, nullptr, false));
        const std::string job = std::to_string(Store(*document).GetJobId());
        m_db->Exec("INSERT INTO Images (JobID,Type,Number,Name) VALUES (" + job + ",-2,1,'old')");
        const std::string image = Single("SELECT MAX(ImageID) FROM Images");
        CTheDocumentSQL& store = Store(*document);
        store.QueueImageChange(CObjectID(QString::fromStdString(image)), [&store, image] {
            store.Statements().Prepare("UPDATE Images SET Name='new' WHERE ImageID=" + image, 0)->Execute();
        });
        return image;
    }

    std::shared_ptr<sql::MySql> m_short;
    std::shared_ptr<sql::MySql> m_other;
    sql::StatementWait m_previousWait;
    QStringList m_texts;
    QString m_cancelOn;
    bool m_pressed = false;
    std::thread m_releaser;
};

// A backup's global read lock held past the limit, then let go: the close waits, says what
// for, and writes the change once; the job closes with it.
TEST_F(HeldCloseTest, AJobClosedDuringABackupsReadLockWaitsAndWritesItsChanges)
{
    std::unique_ptr<CTheDocument> document;
    const std::string image = JobWithWaitingChange(document);
    const unsigned long session = m_short->GetThreadId();
    m_other->Query("FLUSH TABLES WITH READ LOCK");
    m_releaser = std::thread([this] {
        std::this_thread::sleep_for(std::chrono::seconds(kShortAnswerSeconds + 3));
        m_other->Query("UNLOCK TABLES");
    });

    EXPECT_TRUE(document->CloseFile());

    EXPECT_FALSE(document->IsOpen());
    EXPECT_EQ(Single("SELECT Name FROM Images WHERE ImageID=" + image), "new");
    EXPECT_EQ(m_short->GetThreadId(), session);
    EXPECT_TRUE(m_texts.join('\n').contains(QStringLiteral("locked for reading (a backup, say)")))
        << m_texts.join('\n').toStdString();
}

// Cancel while the close waits for a row another workstation holds: the server ends the
// write, so it is known not to be carried out; the job stays open with its change, and the
// user hears why. The row let go, the close writes it.
TEST_F(HeldCloseTest, ACloseCancelledWhileARowIsHeldKeepsTheJobOpenWithItsChanges)
{
    std::unique_ptr<CTheDocument> document;
    const std::string image = JobWithWaitingChange(document);
    m_other->Begin();
    m_other->Query("SELECT Name FROM Images WHERE ImageID=" + image + " FOR UPDATE");
    m_cancelOn = QStringLiteral("a row another session holds");

    const std::optional<Refusal> refused = RefusedClose(*document);
    ASSERT_TRUE(refused);
    const QString& words = refused->words;
    EXPECT_TRUE(words.startsWith(QStringLiteral("The job \"Held\" was not closed"))) << words.toStdString();
    EXPECT_TRUE(words.contains(QStringLiteral("was cancelled while it waited"))) << words.toStdString();
    EXPECT_TRUE(words.contains(QStringLiteral("not saved"))) << words.toStdString();
    EXPECT_TRUE(m_pressed);
    EXPECT_TRUE(document->IsOpen());
    EXPECT_TRUE(Store(*document).HasPendingChanges());
    m_other->Rollback();
    // Let go, the row would take a write still waiting: none is.
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    EXPECT_EQ(Single("SELECT Name FROM Images WHERE ImageID=" + image), "old");

    m_cancelOn.clear();
    EXPECT_TRUE(document->CloseFile());
    EXPECT_EQ(Single("SELECT Name FROM Images WHERE ImageID=" + image), "new");
}

} // namespace
