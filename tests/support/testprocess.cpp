#include "testprocess.h"

#include "platform/profile.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <csignal>
#include <cstring>
#include <memory>
#include <thread>
#include <unistd.h>

namespace testsupport {

namespace {

// The case running now, kept where a signal handler can read it without allocating.
char runningCase[512];
std::atomic<long long> caseStartedMs{0};
std::atomic<long long> caseSerial{0};

// A case running longer than this is named while ctest can still show it (ctest kills a
// shard that outlives its time limit without a word about the case).
constexpr long long kSlowCaseMs = 120'000;

long long NowMs()
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

void WriteLine(const char* prefix)
{
    const ssize_t ignored1 = write(STDERR_FILENO, prefix, std::strlen(prefix));
    const ssize_t ignored2 = write(STDERR_FILENO, runningCase, std::strlen(runningCase));
    const ssize_t ignored3 = write(STDERR_FILENO, "\n", 1);
    (void)ignored1, (void)ignored2, (void)ignored3;
}

void OnFatalSignal(int signal)
{
    if (runningCase[0] != '\0')
        WriteLine("\n[  CRASHED ] ");
    std::signal(signal, SIG_DFL);
    std::raise(signal);
}

class CaseGuard : public ::testing::EmptyTestEventListener {
public:
    CaseGuard()
    {
        for (int signal : {SIGSEGV, SIGABRT, SIGBUS, SIGFPE, SIGILL, SIGTERM})
            std::signal(signal, OnFatalSignal);
        std::thread([] { WatchSlowCases(); }).detach();
    }

    void OnTestStart(const ::testing::TestInfo& info) override
    {
        std::snprintf(runningCase, sizeof runningCase, "%s.%s", info.test_suite_name(), info.name());
        m_profile.reset();
        m_profile = std::make_unique<ProfileFileOverride>(
            m_folder.filePath(QStringLiteral("profile-%1.ini").arg(caseSerial.load())));
        caseStartedMs = NowMs();
        ++caseSerial;
    }

    void OnTestEnd(const ::testing::TestInfo&) override
    {
        caseStartedMs = 0;
        m_profile.reset();
        runningCase[0] = '\0';
    }

    // gtest never deletes its listeners, so the folder goes here.
    void OnTestProgramEnd(const ::testing::UnitTest&) override { m_folder.remove(); }

private:
    static void WatchSlowCases()
    {
        long long named = -1;
        for (;;) {
            std::this_thread::sleep_for(std::chrono::seconds(1));
            const long long started = caseStartedMs;
            const long long serial = caseSerial;
            if (started != 0 && serial != named && NowMs() - started > kSlowCaseMs) {
                named = serial;
                WriteLine("\n[ STILL RUNNING after 120 s ] ");
            }
        }
    }

    QTemporaryDir m_folder;
    std::unique_ptr<ProfileFileOverride> m_profile;
};

} // namespace

void PrepareTestProcess()
{
    ::testing::UnitTest::GetInstance()->listeners().Append(new CaseGuard);
}

} // namespace testsupport
