// A save killed at any moment leaves either the previous or the new complete file, however
// much of it had spilled to a scratch file.

#include "platform/storage/storageapi.h"
#include "platform/storage/streampages.h"

#include "storagetesting.h"

#include <QDir>
#include <QElapsedTimer>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <random>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace storagetesting;

namespace {

// What the file holds after generation g was saved: a mix of mini and regular streams,
// one of more than a page, and a storage whose number of streams changes.
Contents generation(int g)
{
    Contents contents;
    contents["Generation"] = QByteArray::number(g);
    contents["Pages"] = pattern(g * 100 + 99, 70000 + g % 1000);
    for (int i = 0; i < 12; ++i)
        contents[QStringLiteral("S%1").arg(i)] = pattern(g * 100 + i, (g * 37 + i * 1013) % 12000);
    contents["Images/"] = QByteArray();
    for (int i = 0; i < 3 + g % 5; ++i)
        contents[QStringLiteral("Images/-Img%1").arg(i)] = pattern(g * 100 + 50 + i, 20000 + g % 7);
    return contents;
}

HRESULT save(const QString& path, int g)
{
    StoragePtr root;
    HRESULT hr = StgOpenStorage(path, JobRW, &root);
    if (FAILED(hr))
        return hr;
    root->DestroyElement("Images");
    StoragePtr images;
    hr = root->CreateStorage("Images", CreateRW, &images);
    for (const auto& [name, bytes] : generation(g)) {
        if (FAILED(hr))
            return hr;
        if (name.endsWith(QLatin1Char('/')))
            continue;
        hr = name.startsWith(QLatin1String("Images/")) ? writeStream(images.get(), name.mid(7), bytes)
                                                       : writeStream(root.get(), name, bytes);
    }
    return SUCCEEDED(hr) ? root->Commit(STGC_DEFAULT) : hr;
}

// The generation the file holds, or -1 when it is not exactly one generation's content.
int generationOf(const QString& path)
{
    StoragePtr root;
    if (FAILED(StgOpenStorage(path, STGM_READ | STGM_SHARE_DENY_WRITE, &root)))
        return -1;
    Contents contents;
    if (FAILED(contentsOf(root.get(), &contents)))
        return -1;
    bool ok = false;
    const int g = contents["Generation"].toInt(&ok);
    return ok && contents == generation(g) ? g : -1;
}

struct Budget {
    const char* name;
    quint64 bytes;
};

void PrintTo(const Budget& budget, std::ostream* out)
{
    *out << budget.name;
}

class CrashSafety : public ::testing::TestWithParam<Budget> {
protected:
    void SetUp() override
    {
        m_budget = cfb::pageBudget();
        cfb::setPageBudget(GetParam().bytes);
    }
    void TearDown() override { cfb::setPageBudget(m_budget); }

    quint64 m_budget = 0;
};

} // namespace

TEST_P(CrashSafety, ASaveKilledAtAnyMomentLeavesTheOldOrTheNewFile)
{
    QTemporaryDir dir;
    const QString path = dir.path() + QStringLiteral("/job.wkz");
    {
        StoragePtr root;
        ASSERT_EQ(StgCreateDocfile(path, CreateRW, &root), S_OK);
    }
    // Kills fall anywhere within about three saves.
    QElapsedTimer timer;
    timer.start();
    for (int g = 0; g < 3; ++g)
        ASSERT_EQ(save(path, g), S_OK);
    const int window = std::max<int>(3000, int(timer.nsecsElapsed() / 1000));

    std::mt19937 random(20240229);
    std::uniform_int_distribution<int> delayUs(0, window);
    int last = 2;
    int newer = 0;
    int halfWritten = 0;
    // At least forty kills, and more while the kills have not yet hit both cases often enough:
    // where a kill lands depends on how busy the machine is.
    for (int point = 0; point < 40 || (point < 400 && (newer < 3 || halfWritten < 3)); ++point) {
        int ready[2];
        ASSERT_EQ(::pipe(ready), 0);
        const int first = (point + 1) * 1000;
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            // A fresh child is slow at first; the kill clock starts once it has saved.
            ::close(ready[0]);
            if (FAILED(save(path, first)))
                ::_exit(2);
            (void)::write(ready[1], "r", 1);
            for (int g = first + 1;; ++g)
                if (FAILED(save(path, g)))
                    ::_exit(2);
        }
        ::close(ready[1]);
        char signal = 0;
        const bool started = ::read(ready[0], &signal, 1) == 1;
        ::close(ready[0]);
        if (started)
            ::usleep(useconds_t(delayUs(random)));
        ::kill(child, SIGKILL);
        int status = 0;
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        ASSERT_TRUE(started && WIFSIGNALED(status)) << "the saving child failed at point " << point;

        halfWritten += QDir(dir.path()).entryList(QDir::Files | QDir::Hidden).size() > 1;
        const int g = generationOf(path);
        ASSERT_GE(g, 0) << "not one complete generation after the kill at point " << point;
        // The generation the child saved before the kill clock started, or a later one.
        EXPECT_GE(g, first) << "at point " << point;
        EXPECT_GT(g, last) << "at point " << point;
        newer += g > first;
        last = g;
    }
    // Some kills came after further saves, some in the middle of writing a new file.
    EXPECT_GE(newer, 3);
    EXPECT_GE(halfWritten, 3);

    // The next save sweeps away the half-written files of the killed ones.
    ASSERT_EQ(save(path, 1), S_OK);
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{"job.wkz"});
}

// A generation is about 300 KB: its whole pages go to the scratch file either way, the
// rest stays in memory under the usual budget and spills from a small one.
INSTANTIATE_TEST_SUITE_P(Budgets, CrashSafety,
                         ::testing::Values(Budget{"UsualBudget", cfb::pageBudget()}, Budget{"SmallBudget", 16 * 1024}),
                         [](const ::testing::TestParamInfo<Budget>& info) { return std::string(info.param.name); });
