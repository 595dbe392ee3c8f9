/*
 * Tests what happens when several openers meet on one storage file: which share modes can coexist,
 * how long a lock lasts, and which permissions the file has afterwards. The fixture gives its
 * tests a new file whose stream S holds "first", and they open that path again and again, from
 * this process or from a child. A child passes its verdict back as a return value, with 0 for the
 * expected outcome. The umask test works without the fixture, in a folder of its own.
 */
#include "platform/storage/filemode.h"
#include "platform/storage/storageapi.h"

#include "storagetesting.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <sys/stat.h>

using namespace storagetesting;

namespace {

// A conflict can come from either side: the new opener's access may be denied by the holder, or
// the holder's access by the new opener's share mode. Both directions must fit for an open to
// succeed.
constexpr DWORD ReadDenyWrite = STGM_READ | STGM_SHARE_DENY_WRITE;
constexpr DWORD ReadDenyNone = STGM_READ | STGM_SHARE_DENY_NONE;
constexpr DWORD Exclusive = STGM_READWRITE | STGM_SHARE_EXCLUSIVE;

class Sharing : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        m_path = m_dir.path() + QStringLiteral("/shared.wkz");
        // This handle is local, so it is released when SetUp returns and a test starts with nobody
        // holding the file.
        StoragePtr root;
        ASSERT_EQ(StgCreateDocfile(m_path, CreateRW, &root), S_OK);
        ASSERT_EQ(writeStream(root.get(), "S", "first"), S_OK);
    }

    QTemporaryDir m_dir;
    QString m_path;
};

} // namespace

TEST_F(Sharing, SecondOpenersMeetTheShareModesOfTheFirst)
{
    // The first open is kept while the second is tried, and their order is part of the case.
    struct Case {
        DWORD first;
        DWORD second;
        HRESULT expected;
    };
    const Case cases[] = {
        {JobRW, JobRW, STG_E_LOCKVIOLATION},
        {JobRW, ReadDenyWrite, STG_E_LOCKVIOLATION},  // it denies what the first does
        {JobRW, ReadDenyNone, S_OK},
        {JobRW, Exclusive, STG_E_LOCKVIOLATION},
        {ReadDenyWrite, ReadDenyWrite, S_OK},
        {ReadDenyWrite, JobRW, STG_E_LOCKVIOLATION},
        {ReadDenyNone, JobRW, S_OK},
        {Exclusive, ReadDenyNone, STG_E_LOCKVIOLATION},
        {STGM_READ | STGM_SHARE_EXCLUSIVE, ReadDenyWrite, STG_E_LOCKVIOLATION},
    };
    for (const Case& c : cases) {
        // Declared inside the loop so that both handles are gone before the next pair; a lock
        // carried over would spoil that row.
        StoragePtr first;
        StoragePtr second;
        ASSERT_EQ(StgOpenStorage(m_path, c.first, &first), S_OK);
        EXPECT_EQ(StgOpenStorage(m_path, c.second, &second), c.expected)
            << std::hex << c.first << " then " << c.second;
        // Create over a held file is a writer too.
        if (c.expected == STG_E_LOCKVIOLATION && (c.second & STGM_READWRITE)) {
            // STGM_READ is zero, so the mask test lets through just the rows whose second opener
            // asks to write.
            EXPECT_EQ(StgCreateDocfile(m_path, CreateRW, &second), STG_E_LOCKVIOLATION);
        }
    }
}

// A whole read is refused exactly where an open for reading with the same sharing is, and
// leaves no lock behind.
TEST_F(Sharing, AWholeReadMeetsTheShareModesOfAnOpen)
{
    struct Case {
        // 0 means that nobody holds the file, and the loop then skips the first open.
        DWORD held;
        HRESULT expected;
    };
    const Case cases[] = {
        {0, S_OK},
        {ReadDenyWrite, S_OK},
        {ReadDenyNone, S_OK},
        {JobRW, STG_E_LOCKVIOLATION},
        {Exclusive, STG_E_LOCKVIOLATION},
    };
    QByteArray whole;
    {
        // Read with plain QFile while no storage is open, which gives an expected value
        // independent of the code under test.
        QFile file(m_path);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        whole = file.readAll();
    }
    for (const Case& c : cases) {
        SCOPED_TRACE(c.held);
        StoragePtr held;
        if (c.held != 0) {
            ASSERT_EQ(StgOpenStorage(m_path, c.held, &held), S_OK);
        }
        StoragePtr opened;
        ASSERT_EQ(StgOpenStorage(m_path, ReadDenyWrite, &opened), c.expected);
        // Released first, so that the whole read below meets the holder's lock alone and not this
        // one.
        opened.reset();
        // Starts non-empty to show that a refused read clears the buffer instead of leaving old
        // bytes in it.
        QByteArray bytes("left over");
        ASSERT_EQ(StgReadFileShared(m_path, ReadDenyWrite, quint64(whole.size()), &bytes), c.expected);
        EXPECT_EQ(bytes, c.expected == S_OK ? whole : QByteArray());
        // With the holder gone, a lock left by the read would be the only thing able to refuse the
        // writer below.
        held.reset();
        StoragePtr writer;
        EXPECT_EQ(StgOpenStorage(m_path, JobRW, &writer), S_OK) << "the read keeps no lock";
    }
    QByteArray bytes;
    // The limit is inclusive: the file's exact size was accepted above, while one byte less gives
    // S_FALSE and no bytes.
    EXPECT_EQ(StgReadFileShared(m_path, ReadDenyWrite, quint64(whole.size() - 1), &bytes), S_FALSE);
    EXPECT_TRUE(bytes.isEmpty());
    // The stamp is the opened file's, whole read or too large; a missing file leaves it unset.
    struct stat status;
    ASSERT_EQ(::stat(QFile::encodeName(m_path).constData(), &status), 0);
    // Nanoseconds since the epoch, so 2 s and 5 ns become 2000000005. The cast comes before the
    // multiplication to keep it in 64 bits.
    const qint64 modified = qint64(status.st_mtim.tv_sec) * 1000000000 + status.st_mtim.tv_nsec;
    // The smaller limit ends in S_FALSE, which SUCCEEDED accepts, so the stamp is checked for both
    // outcomes.
    for (const quint64 limit : {quint64(whole.size()), quint64(whole.size() - 1)}) {
        StgFileStamp stamp;
        ASSERT_TRUE(SUCCEEDED(StgReadFileShared(m_path, ReadDenyWrite, limit, &bytes, &stamp)));
        EXPECT_EQ(stamp.size, whole.size());
        EXPECT_EQ(stamp.modified, modified);
    }
    StgFileStamp none;
    EXPECT_EQ(StgReadFileShared(m_dir.filePath(QStringLiteral("none.wkz")), ReadDenyWrite, 1 << 20, &bytes, &none),
              STG_E_FILENOTFOUND);
    EXPECT_EQ(none.size, -1);
    // A whole read takes no write access: the mode itself is refused, although the file exists and
    // is free.
    EXPECT_EQ(StgReadFileShared(m_path, JobRW, 1 << 20, &bytes), STG_E_INVALIDFLAG);
}

TEST_F(Sharing, TheLockHoldsAcrossCommitsAndBetweenProcesses)
{
    StoragePtr writer;
    ASSERT_EQ(StgOpenStorage(m_path, JobRW, &writer), S_OK);
    StoragePtr reader;
    ASSERT_EQ(StgOpenStorage(m_path, ReadDenyNone, &reader), S_OK);
    for (int i = 0; i < 3; ++i) {
        ASSERT_EQ(writeStream(writer.get(), "S", QByteArray::number(i)), S_OK);
        ASSERT_EQ(writer->Commit(STGC_DEFAULT), S_OK);
        // The file on the path is a new one after every commit, and still held.
        StoragePtr other;
        EXPECT_EQ(StgOpenStorage(m_path, JobRW, &other), STG_E_LOCKVIOLATION);
        // The child tries the open from a process of its own, so the refusal has to hold beyond
        // this process.
        const int childResult = runInChild([this] {
            StoragePtr root;
            return StgOpenStorage(m_path, JobRW, &root) == STG_E_LOCKVIOLATION ? 0 : 1;
        });
        EXPECT_EQ(childResult, 0);
        // Denying nothing, this reader can join the writer, and because it opens after the commit
        // it sees this round's number.
        ASSERT_EQ(StgOpenStorage(m_path, ReadDenyNone, &other), S_OK);
        EXPECT_EQ(readStream(other.get(), "S"), QByteArray::number(i));
    }
    // A reader that opened before the commits keeps the file it opened.
    EXPECT_EQ(readStream(reader.get(), "S"), QByteArray("first"));

    // The early reader is still open, but it denies nothing, so the child's success depends on the
    // writer's lock being gone.
    writer.reset();
    const int childResult = runInChild([this] {
        StoragePtr root;
        return StgOpenStorage(m_path, JobRW, &root) == S_OK ? 0 : 1;
    });
    EXPECT_EQ(childResult, 0);
}

TEST_F(Sharing, OpeningForWritingWhatTheUserMayNotWriteIsDenied)
{
    // Root may write anything, so the opens run as an ordinary user.
    ASSERT_EQ(::chmod(QFile::encodeName(m_dir.path()).constData(), 0755), 0);
    // The 0755 above lets another user reach the file, since QTemporaryDir creates its folder for
    // the owner alone; 0444 then removes write access for everybody.
    ASSERT_EQ(::chmod(QFile::encodeName(m_path).constData(), 0444), 0);
    const QByteArray path = QFile::encodeName(m_path);
    // The return value names the step that failed: 1 for the write open, 2 for the read-only
    // fallback, 3 for the content.
    const int childResult = runInChild(
        [&] {
            StoragePtr root;
            if (StgOpenStorage(m_path, JobRW, &root) != STG_E_ACCESSDENIED)
                return 1;
            // The job file's fallback.
            if (StgOpenStorage(m_path, STGM_TRANSACTED | STGM_SHARE_DENY_WRITE | STGM_READ, &root) != S_OK)
                return 2;
            return readStream(root.get(), "S") == "first" ? 0 : 3;
        },
        true);
    EXPECT_EQ(childResult, 0);

    // A writable file in a folder the user may not write cannot be replaced at commit either.
    ASSERT_EQ(::chmod(path.constData(), 0666), 0);
    ASSERT_EQ(::chmod(QFile::encodeName(m_dir.path()).constData(), 0555), 0);
    const int folderResult = runInChild(
        [&] {
            StoragePtr root;
            return StgOpenStorage(m_path, JobRW, &root) == STG_E_ACCESSDENIED ? 0 : 1;
        },
        true);
    ::chmod(QFile::encodeName(m_dir.path()).constData(), 0755);
    EXPECT_EQ(folderResult, 0);
}

TEST_F(Sharing, CommitKeepsTheFilesPermissions)
{
    const QByteArray path = QFile::encodeName(m_path);
    // A commit puts a new file on the path, so the mode has to be carried over. 0640 differs from
    // the 0644 that a umask of 022 would give.
    ASSERT_EQ(::chmod(path.constData(), 0640), 0);
    StoragePtr root;
    ASSERT_EQ(StgOpenStorage(m_path, JobRW, &root), S_OK);
    ASSERT_EQ(writeStream(root.get(), "S", "second"), S_OK);
    ASSERT_EQ(root->Commit(STGC_DEFAULT), S_OK);
    struct stat st;
    ASSERT_EQ(::stat(path.constData(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0640u);
}

// A new file's permissions come from the umask; a private file handed on takes the same.
TEST(NewFileMode, NewFilesAndFilesHandedOnFollowTheUmask)
{
    QTemporaryDir dir;
    // umask can be read only by setting it, and it applies to the whole process, hence the saved
    // value that is put back at the end.
    const mode_t previous = ::umask(022);
    for (const mode_t mask : {mode_t(022), mode_t(027), mode_t(077), mode_t(002)}) {
        SCOPED_TRACE(testing::Message() << "umask " << std::oct << mask);
        ::umask(mask);
        // The mask is formatted in decimal, so 022 gives made18.wkz; the names stay distinct for
        // the four masks.
        const QString made = dir.filePath(QStringLiteral("made%1.wkz").arg(mask));
        StoragePtr root;
        ASSERT_EQ(StgCreateDocfile(made, STGM_CREATE | STGM_SHARE_EXCLUSIVE | STGM_READWRITE, &root), S_OK);
        root.reset();
        const QString handed = dir.filePath(QStringLiteral("handed%1.wkz").arg(mask));
        QFile file(handed);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        // Begins as 0600, so for masks other than 077 the call below really has to widen the mode.
        ASSERT_TRUE(file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner));
        file.close();
        EXPECT_EQ(StgSetNewFileMode(handed), S_OK);
        for (const QString& path : {made, handed}) {
            struct stat st;
            ASSERT_EQ(::stat(QFile::encodeName(path).constData(), &st), 0);
            // For umask 027 this is 0666 & ~027 = 0640. The 07777 drops the file type bits that
            // st_mode also carries.
            EXPECT_EQ(st.st_mode & 07777, 0666u & ~mask) << path.toStdString();
        }
        // The mask is read, not changed.
        EXPECT_EQ(::umask(mask), mask);
    }
    ::umask(previous);
    EXPECT_EQ(StgSetNewFileMode(dir.filePath(QStringLiteral("missing.wkz"))), STG_E_FILENOTFOUND);
}
