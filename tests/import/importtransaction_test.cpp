/*
 * Runs the same tests on a job file and on an SQL job to check what RunInTransaction leaves behind
 * when its work returns and when it throws. Each test gets its own job from SetUp, adds folders
 * through Document() and compares the sorted names, also after Reopen, so that the stored state
 * counts and not only what the open document shows.
 */
#include "document/core/document.h"
#include "document/core/documenttransaction.h"
#include "platform/widetext.h"
#include "support/jobofstore.h"

#include <gtest/gtest.h>

#include <stdexcept>

namespace {

using storetest::StoreKind;

class ImportTransaction : public ::testing::TestWithParam<StoreKind> {
protected:
    void SetUp() override
    {
        // GTEST_SKIP returns from SetUp before m_job is set. The test body then doesn't run, but
        // TearDown still does, and resetting the null pointer there is harmless.
        if (GetParam().kind == CTheDocument::StoreSql && !sqltest::FindPrivateServer())
            GTEST_SKIP() << sqltest::NoServerMessage();
        m_job = std::make_unique<storetest::JobOfStore>(GetParam(), QStringLiteral("importtransaction"));
    }
    void TearDown() override { m_job.reset(); }

    CTheDocument& Document() { return m_job->Document(); }
    QStringList FolderNames()
    {
        QStringList names;
        for (const CObjectID& folder : Document().GetFolders())
            names << AsQString(Document().GetFolderName(folder));
        // Sorting keeps the expected lists independent of the order GetFolders returns.
        names.sort();
        return names;
    }

    std::unique_ptr<storetest::JobOfStore> m_job;
};

TEST_P(ImportTransaction, WorkThatReturnsIsKeptAfterReopening)
{
    RunInTransaction(Document(), [&] {
        Document().AddFolder(CObjectID(), u"Room 1", CDetailsValues());
        Document().AddFolder(CObjectID(), u"Room 2", CDetailsValues());
    });
    m_job->Reopen();
    EXPECT_EQ(FolderNames(), (QStringList{"Room 1", "Room 2"}));
}

// An SQL job takes back everything of the failed work, and the document no longer shows
// what its caches read meanwhile; a job file keeps what was done, as without a transaction.
TEST_P(ImportTransaction, AFailureUndoesTheWorkOfAnSqlJob)
{
    // Added outside the transaction, so this folder must survive the failure in both stores.
    Document().AddFolder(CObjectID(), u"Before", CDetailsValues());
    EXPECT_THROW(RunInTransaction(Document(), [&] {
        Document().AddFolder(CObjectID(), u"Room 1", CDetailsValues());
        ASSERT_EQ(FolderNames().size(), 2);
        throw std::runtime_error("a row fails");
    }),
                 std::runtime_error);
    const QStringList expected = m_job->IsSql() ? QStringList{"Before"} : QStringList{"Before", "Room 1"};
    EXPECT_EQ(FolderNames(), expected);
    m_job->Reopen();
    EXPECT_EQ(FolderNames(), expected);
}

INSTANTIATE_TEST_SUITE_P(Stores, ImportTransaction, ::testing::Values(storetest::kJobFile, storetest::kSqlJob),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
