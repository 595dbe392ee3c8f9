// A design file killed in the middle of a save is the old design or the new one, whole.

#include "designer/designfile.h"

#include "designtesting.h"

#include <QDir>
#include <QProcess>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QThread>

#include <gtest/gtest.h>

#include <csignal>

using namespace designtesting;

namespace {

// The save number the file holds, checked against its content.
int CheckWhole(const QString& file)
{
    const auto design = OpenDesign(CDesignSource::FromFile(file), false, true);
    EXPECT_TRUE(design);
    if (!design)
        return -1;
    const int n = QString::fromStdU16String(design->m_description).section(' ', 1).toInt();
    LONG count = -1;
    design->GetObject(true)->GetCount(&count);
    EXPECT_EQ(count, n == 0 ? 1 : n % 5 + 1) << "save " << n << " is not whole";
    return n;
}

TEST(DesignSaveKill, AKilledSaveLeavesTheOldOrTheNewDesign)
{
    QTemporaryDir dir;
    const QString file = dir.filePath("killed.pit");
    {
        auto design = SavedDesign(file);
        design->m_description = u"save 0";
        ASSERT_TRUE(design->Save());
    }
    QRandomGenerator random(47);
    int last = 0;
    int advanced = 0;
    for (int round = 0; round < 25; ++round) {
        QProcess saver;
        saver.start(QStringLiteral(DESIGNSAVER), {file});
        ASSERT_TRUE(saver.waitForStarted());
        // Kill at a random moment once it has saved at least once.
        ASSERT_TRUE(saver.waitForReadyRead(20000)) << saver.readAllStandardError().toStdString();
        QThread::usleep(random.bounded(1, 40000));
        ::kill(pid_t(saver.processId()), SIGKILL);
        saver.waitForFinished();
        const int n = CheckWhole(file);
        ASSERT_GE(n, last) << "a save went backwards";
        advanced += n > last;
        last = n;
    }
    EXPECT_GT(advanced, 0);
    // Nothing but the design is left beside it once it is next opened for writing.
    OpenDesign(CDesignSource::FromFile(file), true, true)->Save();
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{"killed.pit"});
}

} // namespace
