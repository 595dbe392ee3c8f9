// Statements of the program's own thread that the server holds for more than a moment (a
// row or a table another session holds, a backup's read lock, a busy server): they run on a
// thread of the session while the waiting window says what they wait for. A second session
// asks the server about the first, so that a server still working on the statement is told
// apart from one that stopped answering: only the second is given up, after the answer
// limit. Cancel ends the statement on the server (KILL QUERY), so that its outcome is known.

#include "sql/mysqlsession.h"

#include "sql/statement.h"

#include <errmsg.h>
#include <ma_pvio.h>

#include <QCoreApplication>
#include <QThread>

#include <sys/socket.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

namespace sql {

namespace {

using Clock = std::chrono::steady_clock;

// How long the second session waits to connect when it asks about the first.
constexpr int kAskConnectSeconds = 3;

StatementWait& InstalledWait()
{
    static StatementWait wait;
    return wait;
}

std::atomic<int> waitsInProgress{0};

bool OnProgramThread()
{
    const QCoreApplication* app = QCoreApplication::instance();
    return app && QThread::currentThread() == app->thread();
}

QString Seconds(qint64 seconds)
{
    return seconds == 1 ? QStringLiteral("1 second") : QStringLiteral("%1 seconds").arg(seconds);
}

// What a session's statement waits for, from its state in the server's process list and
// whether its transaction waits for a row lock.
QString WaitWords(const QString& state, bool rowLockWait)
{
    if (rowLockWait)
        return QStringLiteral("it waits for a row another session holds (another workstation changing it, say)");
    const QString lower = state.toLower();
    if (lower.contains(QLatin1String("global read lock")) || lower.contains(QLatin1String("commit lock"))
        || lower.contains(QLatin1String("backup lock")))
        return QStringLiteral("another session holds all tables locked for reading (a backup, say)");
    if (lower.contains(QLatin1String("metadata lock")) || lower.contains(QLatin1String("table level lock"))
        || lower.contains(QLatin1String("table flush")) || lower.contains(QLatin1String("waiting for table")))
        return QStringLiteral("it waits for a table another session holds locked or is changing");
    if (lower.contains(QLatin1String("certification")) || lower.contains(QLatin1String("wsrep")))
        return QStringLiteral("the server waits for the other servers of its cluster");
    if (lower.isEmpty())
        return QStringLiteral("the server is still working on it");
    return QStringLiteral("the server is still working on it (%1)").arg(state);
}

} // namespace

StatementWait SetStatementWait(StatementWait wait)
{
    std::swap(InstalledWait(), wait);
    return wait;
}

bool StatementWaitInProgress()
{
    return waitsInProgress > 0;
}

// One thread per session, started with the first statement it runs: the library's calls of a
// statement run there while the program's thread waits, drawing its windows.
class StatementCaller {
public:
    StatementCaller() : m_thread([this] { Loop(); }) {}

    ~StatementCaller()
    {
        {
            const std::lock_guard<std::mutex> lock(m_mutex);
            m_stop = true;
        }
        m_changed.notify_all();
        m_thread.join();
    }

    StatementCaller(const StatementCaller&) = delete;
    StatementCaller& operator=(const StatementCaller&) = delete;

    void Start(const std::function<int()>& call)
    {
        {
            const std::lock_guard<std::mutex> lock(m_mutex);
            m_call = call;
            m_done = false;
            m_pending = true;
        }
        m_changed.notify_all();
    }

    // Whether the call ended within the time; a nudge ends the wait early.
    bool WaitFor(std::chrono::milliseconds time)
    {
        SpinWhile([this] { return !m_done; });
        std::unique_lock<std::mutex> lock(m_mutex);
        m_changed.wait_for(lock, time, [this] { return m_done.load() || m_nudged; });
        m_nudged = false;
        return m_done;
    }

    int Wait()
    {
        SpinWhile([this] { return !m_done; });
        std::unique_lock<std::mutex> lock(m_mutex);
        m_changed.wait(lock, [this] { return m_done.load(); });
        return m_answer;
    }

    // Wakes WaitFor early (the user cancelled).
    void Nudge()
    {
        {
            const std::lock_guard<std::mutex> lock(m_mutex);
            m_nudged = true;
        }
        m_changed.notify_all();
    }

private:
    // Most statements are answered within a fraction of a millisecond, and a change is often
    // followed by the next statement at once: a short spin spares both threads the sleep and
    // the wake-up of a condition variable, which cost as much as a statement's round trip.
    template <class Still>
    static void SpinWhile(Still still)
    {
        const auto until = std::chrono::steady_clock::now() + kSpin;
        while (still() && std::chrono::steady_clock::now() < until) {
#if defined(__x86_64__) || defined(__i386__)
            __builtin_ia32_pause();
#endif
        }
    }

    void Loop()
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        for (;;) {
            m_changed.wait(lock, [this] { return m_stop.load() || bool(m_call); });
            if (m_stop)
                return;
            const std::function<int()> call = std::exchange(m_call, nullptr);
            m_pending = false;
            lock.unlock();
            const int answer = call();
            lock.lock();
            m_answer = answer;
            m_done = true;
            m_changed.notify_all();
            lock.unlock();
            SpinWhile([this] { return !m_pending && !m_stop; });
            lock.lock();
        }
    }

    static constexpr std::chrono::microseconds kSpin{200};
    std::mutex m_mutex;
    std::condition_variable m_changed;
    std::function<int()> m_call;
    // Read without the lock by the spins; the lock still orders what the caller reads after.
    std::atomic<bool> m_done{true};
    std::atomic<bool> m_pending{false};
    bool m_nudged = false;
    std::atomic<bool> m_stop{false};
    int m_answer = 0;
    std::thread m_thread;
};

namespace {

// The watch of one late statement, run on the waiting window's thread; shared with the
// window's text and Cancel.
struct Watch {
    MySqlParams params;
    QString serverName;
    unsigned long threadId = 0;
    my_socket socket = MARIADB_INVALID_SOCKET;
    Clock::time_point sent;

    std::mutex mutex;
    QString text;        // what the window shows
    QString waitedFor;   // what the server last said the statement waited for, in words
    std::atomic<bool> cancel{false};
    bool cut = false;
    bool silent = false; // cut for the server's silence, not for a session the server ended

    // The words are the server's answer, or (answered false) the program's own of its silence.
    void SetText(const QString& words, qint64 waited, bool answered = true)
    {
        const std::lock_guard<std::mutex> lock(mutex);
        if (answered)
            waitedFor = words;
        text = QStringLiteral("Waiting for the database server \"%1\" (%2):\n%3.\n\nCancel stops the statement on "
                              "the server;\nwhat it was to change is then not saved.")
                   .arg(serverName, Seconds(waited), words);
    }

    QString Text()
    {
        const std::lock_guard<std::mutex> lock(mutex);
        return text;
    }

    // The session is given up: its socket is shut, so that the waiting call fails as a lost
    // connection.
    void Cut(bool forSilence = true)
    {
        if (!cut && socket != MARIADB_INVALID_SOCKET)
            ::shutdown(socket, SHUT_RDWR);
        if (!cut)
            silent = forSilence;
        cut = true;
    }

    // What the statement waits for, in words; a null text when the session is no longer on
    // the server; nullopt when the server did not answer.
    std::optional<QString> Ask(MySql& asker)
    {
        try {
            if (!asker.IsOpen()) {
                MySqlParams own = params;
                // Short: a silent server is asked again soon, and its silence counted meanwhile.
                own.connectSeconds = std::max(1, std::min({params.connectSeconds, params.answerSeconds, kAskConnectSeconds}));
                if (!asker.Open(own, nullptr))
                    return std::nullopt;
            }
            const std::unique_ptr<sql::PreparedStmt> processes =
                asker.Prepare("SELECT STATE FROM information_schema.PROCESSLIST WHERE ID = ?");
            processes->Bind(0, Value(std::int64_t(threadId)));
            const std::unique_ptr<Result> row = processes->Execute();
            if (!row->Next())
                return QString();
            Value state;
            row->GetColumn(0, &state);
            bool rowLockWait = false;
            try {
                const std::unique_ptr<sql::PreparedStmt> transactions = asker.Prepare(
                    "SELECT trx_state FROM information_schema.INNODB_TRX WHERE trx_mysql_thread_id = ?");
                transactions->Bind(0, Value(std::int64_t(threadId)));
                const std::unique_ptr<Result> trx = transactions->Execute();
                Value trxState;
                rowLockWait = trx->Next() && trx->GetColumn(0, &trxState)
                    && QString::fromStdU16String(trxState.ToCString()) == QLatin1String("LOCK WAIT");
            } catch (const MySql::Error& error) {
                // A user without the PROCESS right does not see the transactions: the state
                // alone says what it can.
                if (error.IsConnectionLost())
                    throw;
            }
            return WaitWords(QString::fromStdU16String(state.ToCString()), rowLockWait);
        } catch (const MySql::Error&) {
            asker.Close();
            return std::nullopt;
        }
    }

    bool Kill(MySql& asker)
    {
        try {
            if (!asker.IsOpen() && !asker.Open(params, nullptr))
                return false;
            // The id is the server's own number of the session, not a text from outside.
            asker.Query("KILL QUERY " + std::to_string(threadId));
            return true;
        } catch (const MySql::Error&) {
            asker.Close();
            return false;
        }
    }

    void Run(StatementCaller& caller)
    {
        MySql asker;
        Clock::time_point lastAnswer = sent;
        bool killed = false;
        SetText(QStringLiteral("the server is still working on it"), 0, false);
        while (!caller.WaitFor(std::chrono::milliseconds(kStatementAskEveryMs))) {
            if (cut)
                continue;
            if (cancel && !killed) {
                killed = Kill(asker);
                // A server that does not take the kill either is given up at once: the user
                // stopped waiting for it.
                if (!killed) {
                    Cut();
                    continue;
                }
            }
            const std::optional<QString> words = Ask(asker);
            const Clock::time_point now = Clock::now();
            const qint64 waited = std::chrono::duration_cast<std::chrono::seconds>(now - sent).count();
            if (words && words->isNull()) {
                // The server ended the session: its answer will not come. Whether a write was
                // carried out before is not known either; the lost session says so.
                Cut(false);
            } else if (words) {
                lastAnswer = now;
                // Once killed, the statement is ending: what it waited for stays as it was.
                if (!killed)
                    SetText(*words, waited);
            } else {
                const qint64 silent = std::chrono::duration_cast<std::chrono::seconds>(now - lastAnswer).count();
                SetText(QStringLiteral("the server has not answered for %1; it is given up after %2")
                            .arg(Seconds(silent), Seconds(params.answerSeconds)),
                        waited, false);
                if (silent >= params.answerSeconds)
                    Cut();
            }
        }
    }
};

} // namespace

int MySql::Session::Watched(const std::function<int()>& call, bool outcomeAtStake)
{
    waitedFor.clear();
    writeOut = false;
    const StatementWait wait = InstalledWait();
    if (!wait || !handle || !handle->net.pvio || !owner || !OnProgramThread() || (ahead && ahead->OnWorker()))
        return call();
    if (watching)
        // A timer of the waiting window's event loop reached a session whose statement is
        // still out: the session cannot take another one.
        throw MakeError(CR_COMMANDS_OUT_OF_SYNC, "The session is still waiting for the answer to another statement");
    if (!caller)
        caller = std::make_shared<StatementCaller>();

    // The library's own limit would end the session while the server still works on the
    // statement; the watch decides instead, and only a silent server is given up.
    MARIADB_PVIO* pvio = handle->net.pvio;
    const int readTimeout = pvio->timeout[PVIO_READ_TIMEOUT];
    pvio->timeout[PVIO_READ_TIMEOUT] = -1;

    auto watch = std::make_shared<Watch>();
    watch->params = owner->Params();
    watch->serverName = serverName;
    watch->threadId = MariaDb().thread_id(handle);
    watch->socket = MariaDb().get_socket(handle);
    watch->sent = Clock::now();

    caller->Start(call);
    struct Waiting {
        Session& session;
        explicit Waiting(Session& s) : session(s) {}
        ~Waiting()
        {
            // Whatever the window did, the call is over before the session is used again.
            session.caller->Wait();
            session.watching = false;
        }
    };
    if (!caller->WaitFor(std::chrono::milliseconds(kStatementMomentMs))) {
        watching = true;
        writeOut = outcomeAtStake;
        const Waiting waiting(*this);
        struct Counted {
            Counted() { ++waitsInProgress; }
            ~Counted() { --waitsInProgress; }
        } counted;
        const std::shared_ptr<StatementCaller> running = caller;
        wait([watch] { return watch->Text(); },
             [watch, running] { watch->Run(*running); },
             [watch, running] {
                 watch->cancel = true;
                 running->Nudge();
             });
    }
    const int answer = caller->Wait();
    if (handle->net.pvio)
        handle->net.pvio->timeout[PVIO_READ_TIMEOUT] = readTimeout;
    if (answer == 0)
        writeOut = false;
    if (watch->cut && watch->silent) {
        cutUnanswered = true;
        cutSilent = true;
        cutWrite = MySql::CutWrite{WritingScope::Current(), WritingScope::CurrentReadBack()};
    }
    {
        const std::lock_guard<std::mutex> lock(watch->mutex);
        waitedFor = watch->waitedFor;
    }
    return answer;
}

} // namespace sql
