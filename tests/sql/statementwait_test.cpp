// A statement the server holds past the answer limit (a row or the tables another session
// holds) is waited for behind the waiting window, never sent again; Cancel ends it on the
// server, and the user hears that it was not saved.

#include "sql/mysql.h"

#include "sqltest/testdatabase.h"

#include <QStringList>

#include <atomic>
#include <chrono>
#include <functional>
#include <mutex>
#include <optional>
#include <thread>

#include <gtest/gtest.h>

namespace {

using namespace std::chrono_literals;

// The answer limit of these cases: every hold outlasts it.
constexpr int kShortAnswerSeconds = 2;
constexpr auto kHold = 5s;

// The waiting window as a test sees it: the work runs on a thread of its own, the texts shown
// are kept, and Cancel is pressed once a text holds the words asked for.
class ScriptedWait {
public:
    explicit ScriptedWait(QString cancelOn = QString()) : m_cancelOn(std::move(cancelOn))
    {
        m_previous = sql::SetStatementWait([this](const std::function<QString()>& text, const std::function<void()>& work,
                                                  const std::function<void()>& cancelled) {
            ++m_shown;
            std::atomic<bool> done{false};
            std::thread worker([&] {
                work();
                done = true;
            });
            bool pressed = false;
            while (!done) {
                const QString now = text();
                {
                    const std::lock_guard<std::mutex> lock(m_mutex);
                    if (m_texts.isEmpty() || m_texts.last() != now)
                        m_texts << now;
                }
                if (!pressed && !m_cancelOn.isEmpty() && now.contains(m_cancelOn)) {
                    pressed = true;
                    cancelled();
                }
                std::this_thread::sleep_for(20ms);
            }
            worker.join();
        });
    }
    ~ScriptedWait() { sql::SetStatementWait(std::move(m_previous)); }

    int Shown() const { return m_shown; }
    QString Texts()
    {
        const std::lock_guard<std::mutex> lock(m_mutex);
        return m_texts.join(QStringLiteral("\n---\n"));
    }

private:
    QString m_cancelOn;
    sql::StatementWait m_previous;
    std::atomic<int> m_shown{0};
    std::mutex m_mutex;
    QStringList m_texts;
};

class StatementWaitTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        QUILLMAR_REQUIRE_MYSQL();
        m_db = std::make_unique<sqltest::TestDatabase>(QStringLiteral("wait"));
        sql::MySqlParams params = sqltest::Params(m_db->Name());
        params.answerSeconds = kShortAnswerSeconds;
        m_c = std::make_shared<sql::MySql>();
        sql::ConnectFailure failure;
        ASSERT_TRUE(m_c->Open(params, &failure)) << failure.details.toStdString();
        m_holder = m_db->Connect();
        ASSERT_TRUE(m_holder);
        m_db->Exec("INSERT INTO Settings (KeyName, IntegerValue) VALUES ('Rotation', 0)");
    }

    void TearDown() override
    {
        if (m_releaser.joinable())
            m_releaser.join();
    }

    // The holder lets go after the hold, on a thread of its own.
    void ReleaseLater(std::function<void(sql::MySql&)> release)
    {
        m_releaser = std::thread([this, release] {
            std::this_thread::sleep_for(kHold);
            release(*m_holder);
        });
    }

    // The holder holds the setting's row, and a moment later the server ends the tested
    // session, while its statement waits for that row.
    std::thread HoldTheRowAndEndTheSessionSoon()
    {
        m_holder->Begin();
        m_holder->Query("SELECT IntegerValue FROM Settings WHERE KeyName = 'Rotation' FOR UPDATE");
        const unsigned long session = m_c->GetThreadId();
        return std::thread([this, session] {
            std::this_thread::sleep_for(1500ms);
            m_db->Exec("KILL CONNECTION " + std::to_string(session));
        });
    }

    QString Cell(const CStringA& sql)
    {
        const QList<QStringList> rows = sqltest::QueryRows(m_db->Admin(), sql);
        return rows.isEmpty() ? QStringLiteral("(no row)") : rows.first().first();
    }

    std::unique_ptr<sqltest::TestDatabase> m_db;
    std::shared_ptr<sql::MySql> m_c;
    std::shared_ptr<sql::MySql> m_holder;
    std::thread m_releaser;
};

} // namespace

// The row is held past the answer limit, then let go: the statement waits, on its own session,
// and is carried out once; the window said what it waited for.
TEST_F(StatementWaitTest, AnUpdateWaitingForAHeldRowWaitsPastTheLimitAndIsCarriedOutOnce)
{
    ScriptedWait wait;
    m_holder->Begin();
    m_holder->Query("SELECT IntegerValue FROM Settings WHERE KeyName = 'Rotation' FOR UPDATE");
    ReleaseLater([](sql::MySql& holder) { holder.Rollback(); });
    const unsigned long session = m_c->GetThreadId();

    const auto began = std::chrono::steady_clock::now();
    const std::unique_ptr<sql::PreparedStmt> update =
        m_c->Prepare("UPDATE Settings SET IntegerValue = IntegerValue + 90 WHERE KeyName = ?");
    update->Bind(0, sql::Value(CStringW(u"Rotation")));
    const std::unique_ptr<sql::Result> result = update->Execute();
    const auto waited = std::chrono::steady_clock::now() - began;

    EXPECT_EQ(result->GetAffectedRows(), 1);
    EXPECT_GE(waited, std::chrono::seconds(kShortAnswerSeconds + 1));
    EXPECT_EQ(Cell("SELECT IntegerValue FROM Settings WHERE KeyName = 'Rotation'"), QStringLiteral("90"));
    EXPECT_EQ(m_c->GetThreadId(), session);
    EXPECT_EQ(wait.Shown(), 1);
    EXPECT_TRUE(wait.Texts().contains(QStringLiteral("a row another session holds"))) << wait.Texts().toStdString();
}

// A backup's global read lock held past the limit: the row added goes in once it is let go,
// one row and not two.
TEST_F(StatementWaitTest, AnInsertWaitingForAGlobalReadLockIsCarriedOutOnce)
{
    ScriptedWait wait;
    m_holder->Query("FLUSH TABLES WITH READ LOCK");
    ReleaseLater([](sql::MySql& holder) { holder.Query("UNLOCK TABLES"); });

    m_c->Query("INSERT INTO Settings (KeyName, IntegerValue) VALUES ('Added', 1)");

    EXPECT_EQ(Cell("SELECT COUNT(*) FROM Settings WHERE KeyName = 'Added'"), QStringLiteral("1"));
    EXPECT_TRUE(wait.Texts().contains(QStringLiteral("locked for reading (a backup, say)"))) << wait.Texts().toStdString();
}

// Cancel ends the statement on the server: it is not carried out, even after the row is let
// go, the user hears so with what it waited for, and the session goes on.
TEST_F(StatementWaitTest, CancelEndsTheWaitingStatementOnTheServerAndTheUserHearsItWasNotSaved)
{
    ScriptedWait wait(QStringLiteral("a row another session holds"));
    m_holder->Begin();
    m_holder->Query("SELECT IntegerValue FROM Settings WHERE KeyName = 'Rotation' FOR UPDATE");
    const unsigned long session = m_c->GetThreadId();

    try {
        m_c->Query("UPDATE Settings SET IntegerValue = 90 WHERE KeyName = 'Rotation'");
        ADD_FAILURE() << "the cancelled statement raised nothing";
    } catch (const sql::MySql::Error& error) {
        EXPECT_TRUE(error.IsCancelled()) << error.what();
        EXPECT_FALSE(error.IsConnectionLost());
        const QString words = error.UserText();
        EXPECT_TRUE(words.contains(QStringLiteral("was cancelled while it waited"))) << words.toStdString();
        EXPECT_TRUE(words.contains(QStringLiteral("a row another session holds"))) << words.toStdString();
        EXPECT_TRUE(words.contains(QStringLiteral("not saved"))) << words.toStdString();
    }
    m_holder->Rollback();

    EXPECT_EQ(Cell("SELECT IntegerValue FROM Settings WHERE KeyName = 'Rotation'"), QStringLiteral("0"));
    EXPECT_EQ(m_c->GetThreadId(), session);
    EXPECT_EQ(m_c->Query("SELECT 1")->HasResultSet(), true);
}

// The server ends the writing session while its statement waits for a held row: the answer
// is cut, so whether the write was carried out is not known and it is not sent again. Once a
// session answers, the value the write was to set is read back, and the user hears what the
// database holds: the old value, since the server ended the statement with its session.
TEST_F(StatementWaitTest, AWriteWhoseSessionEndedUnderItIsReadBackAndTheUserHearsWhatTheDatabaseHolds)
{
    ScriptedWait wait;
    std::thread killer = HoldTheRowAndEndTheSessionSoon();
    const auto readBack = [](sql::Server& connection) {
        const std::unique_ptr<sql::Result> rows =
            connection.Query("SELECT IntegerValue FROM Settings WHERE KeyName = 'Rotation'");
        return QStringLiteral("Rotate %1 for the setting").arg(sql::Result::GetSingleValue(rows.get()).ToQString());
    };

    std::optional<sql::MySql::Error> cut;
    try {
        const sql::WritingScope writing(QStringLiteral("Rotate 90 for the setting"), readBack);
        m_c->Query("UPDATE Settings SET IntegerValue = 90 WHERE KeyName = 'Rotation'");
    } catch (const sql::MySql::Error& error) {
        cut = error;
    }
    killer.join();
    m_holder->Rollback();
    ASSERT_TRUE(cut) << "the statement of the ended session raised nothing";
    EXPECT_TRUE(cut->IsOutcomeUnknown()) << cut->what();
    EXPECT_FALSE(m_c->MayOpenAnew()) << "a new session would send the write again";
    const QString before = cut->UserText();
    EXPECT_FALSE(before.contains(QStringLiteral("not saved"))) << before.toStdString();
    EXPECT_TRUE(before.contains(QStringLiteral("Open the job again once the server answers"))) << before.toStdString();

    const std::shared_ptr<sql::MySql> answering = m_db->Connect();
    ASSERT_TRUE(cut->ReadBackOn(*answering));
    const QString words = cut->UserText();
    EXPECT_TRUE(words.contains(QStringLiteral("was lost while a change was on its way"))) << words.toStdString();
    EXPECT_TRUE(words.contains(QStringLiteral("Whether Rotate 90 for the setting was saved is not known")))
        << words.toStdString();
    EXPECT_TRUE(words.endsWith(QStringLiteral("The database now holds Rotate 0 for the setting."))) << words.toStdString();
    EXPECT_EQ(Cell("SELECT IntegerValue FROM Settings WHERE KeyName = 'Rotation'"), QStringLiteral("0"));
}

// A statement whose session ends under it with a known outcome: a read changed nothing, and a
// write inside a transaction went with the transaction. Nothing is at stake, so the next
// statement opens a new session.
struct KnownOutcome {
    const char* name;
    bool inTransaction;
    const char* statement;
};

class StatementWaitKnownOutcome : public StatementWaitTest, public ::testing::WithParamInterface<KnownOutcome> {};

TEST_P(StatementWaitKnownOutcome, LeavesANewSessionFreeAndSaysNothingUnknown)
{
    ScriptedWait wait;
    const unsigned long session = m_c->GetThreadId();
    std::thread killer = HoldTheRowAndEndTheSessionSoon();
    try {
        if (GetParam().inTransaction)
            m_c->Begin();
        m_c->Query(GetParam().statement);
        ADD_FAILURE() << "the statement of the ended session raised nothing";
    } catch (const sql::MySql::Error& error) {
        EXPECT_FALSE(error.IsOutcomeUnknown()) << error.what();
        EXPECT_TRUE(error.IsConnectionLost()) << error.what();
    }
    killer.join();
    m_holder->Rollback();
    if (GetParam().inTransaction)
        m_c->Rollback();
    EXPECT_TRUE(m_c->MayOpenAnew());
    EXPECT_EQ(m_c->Query("SELECT 1")->HasResultSet(), true);
    EXPECT_NE(m_c->GetThreadId(), session);
    EXPECT_EQ(Cell("SELECT IntegerValue FROM Settings WHERE KeyName = 'Rotation'"), QStringLiteral("0"));
}

const KnownOutcome kKnownOutcomes[] = {
    {"ARead", false, "SELECT IntegerValue FROM Settings WHERE KeyName = 'Rotation' FOR UPDATE"},
    {"AWriteInsideATransaction", true, "UPDATE Settings SET IntegerValue = 90 WHERE KeyName = 'Rotation'"},
};
INSTANTIATE_TEST_SUITE_P(Cases, StatementWaitKnownOutcome, ::testing::ValuesIn(kKnownOutcomes),
                         [](const auto& info) { return std::string(info.param.name); });
