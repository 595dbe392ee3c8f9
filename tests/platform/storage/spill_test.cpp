// Changes beyond the memory budget spill to a scratch file beside the job, which a commit
// completes as the next generation; reading costs system calls by the file's size.

#include "platform/storage/storageapi.h"
#include "platform/storage/streampages.h"

#include "storagetesting.h"
#include "support/testsupport.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QtEndian>

#include <gtest/gtest.h>

#include <fstream>
#include <set>

#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace storagetesting;

namespace {

// Two pages: a few streams of these tests already spill.
constexpr quint64 SmallBudget = 128 * 1024;

// Walks every chain of a version 3 file and answers the first fault: a sector used twice,
// a chain of the wrong length or through a free sector, tables not marked as such.
std::string sectorFault(const QByteArray& file)
{
    // Offsets are absolute. The header fills the first 512 bytes, so sector s starts at (s + 1) *
    // 512 and sector 0 at byte 512.
    auto u32 = [&](qint64 at) { return qFromLittleEndian<quint32>(file.constData() + at); };
    const qint64 sectorCount = (file.size() - 512) / 512;
    // Collects the sectors that hold the allocation table. The header has their count at 44 and
    // room for the first 109 numbers from 76 on.
    std::vector<quint32> fatList;
    for (quint32 i = 0; i < u32(44) && i < 109; ++i)
        fatList.push_back(u32(76 + 4 * i));
    // Further table sectors are listed in a chain of extra sectors, each with 127 numbers and, at
    // byte 508, the next sector of the chain. This is needed once the table has more than 109
    // sectors, which cover 109 * 128 = 13952 sectors or about 7 MB.
    for (quint32 d = u32(68); fatList.size() < u32(44); d = u32((d + 1) * 512 + 508))
        for (int k = 0; k < 127 && fatList.size() < u32(44); ++k)
            fatList.push_back(u32((d + 1) * 512 + 4 * k));
    // Joins the table sectors in list order, so that fat[s] is the sector after s. The entry for
    // sector 130, for example, is number 2 of the second table sector.
    std::vector<quint32> fat;
    for (quint32 s : fatList)
        for (int k = 0; k < 128; ++k)
            fat.push_back(u32((s + 1) * 512 + 4 * k));
    for (quint32 s : fatList)
        if (fat[s] != 0xFFFFFFFD)
            return QStringLiteral("allocation table sector %1 not marked").arg(s).toStdString();

    // Shared by all the walks, with -1 for a sector not yet claimed, so an overlap between two
    // different chains is found as well.
    std::vector<int> owner(size_t(sectorCount), -1);
    // Follows one chain and claims its sectors for who. A negative expected skips the length
    // check.
    auto walk = [&](quint32 first, qint64 expected, int who, QString* fault) {
        qint64 n = 0;
        for (quint32 s = first; s != 0xFFFFFFFE; s = fat[s]) {
            // A free sector's entry is 0xFFFFFFFF, which is not the end mark 0xFFFFFFFE, so a
            // chain that runs into one is caught here on its next step.
            if (qint64(s) >= sectorCount || s >= fat.size()) {
                *fault = QStringLiteral("chain %1 leaves the file").arg(who);
                return;
            }
            // This also stops a chain that loops back on itself, so the walk is bound to end.
            if (owner[s] >= 0) {
                *fault = QStringLiteral("sector %1 used by %2 and %3").arg(s).arg(owner[s]).arg(who);
                return;
            }
            owner[s] = who;
            ++n;
        }
        if (expected >= 0 && n != expected)
            *fault = QStringLiteral("chain %1 has %2 sectors, not %3").arg(who).arg(n).arg(expected);
    };
    QString fault;
    // The directory's length is not given in a version 3 header, hence -1. This walk must come
    // first: the loop below follows the same chain without range checks and relies on no fault
    // having been found.
    walk(u32(48), -1, 0, &fault);
    std::vector<quint32> dirSectors;
    for (quint32 s = u32(48); s != 0xFFFFFFFE && fault.isEmpty(); s = fat[s])
        dirSectors.push_back(s);
    int id = 0;
    // A directory sector holds four entries of 128 bytes, and id numbers them across sectors.
    // Entry 0 is the root, so a stream never shares the owner number 0 that the directory chain
    // uses.
    for (quint32 d : dirSectors) {
        for (int k = 0; k < 4 && fault.isEmpty(); ++k, ++id) {
            const qint64 e = qint64(d + 1) * 512 + 128 * k;
            // Type 5 is the root entry, whose chain holds the mini stream, and type 2 is a stream.
            // A stream below 4096 bytes lives inside the mini stream, so its start is no sector
            // number and it is not walked. Lengths round up: 9000 bytes need (9000 + 511) / 512 =
            // 18 sectors.
            const int type = quint8(file[int(e + 66)]);
            const quint32 start = u32(e + 116);
            const quint32 size = u32(e + 120);
            if (type == 5 && size > 0)
                walk(start, (size + 511) / 512, 1000000, &fault);
            else if (type == 2 && size >= 4096)
                walk(start, (size + 511) / 512, id, &fault);
        }
    }
    // Values from 0xFFFFFFFA up are marks and not sector numbers, so a file without a mini stream
    // table is skipped here.
    if (fault.isEmpty() && u32(60) < 0xFFFFFFFA)
        walk(u32(60), u32(64), 1000001, &fault);
    return fault.toStdString();
}

// Lists every file except job.wkz, hidden or not, so an empty list means that nothing at all was
// left beside the job.
QStringList hiddenFiles(const QString& folder)
{
    QStringList names = QDir(folder).entryList(QDir::Files | QDir::Hidden);
    names.removeAll(QStringLiteral("job.wkz"));
    return names;
}

// The file consists of pairs such as "syscr: 123", read as a word with its colon and a number. The
// result 0 means that the count could not be found, and the caller skips its test on that.
quint64 readCalls()
{
    std::ifstream io("/proc/self/io");
    std::string word;
    quint64 value = 0;
    while (io >> word >> value)
        if (word == "syscr:")
            return value;
    return 0;
}

class Spill : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The budget outlives the fixture, so the old value is kept for TearDown to put back.
        m_budget = cfb::pageBudget();
        cfb::setPageBudget(SmallBudget);
        m_path = m_dir.path() + QStringLiteral("/job.wkz");
    }
    void TearDown() override { cfb::setPageBudget(m_budget); }

    Contents contents(const QString& file) { return contentsOfFile(file); }

    QTemporaryDir m_dir;
    QString m_path;
    quint64 m_budget = 0;
};

// The job a session starts from: a regular stream, a small one and a storage.
const Contents& committedJob()
{
    // Keys are paths from the root. A trailing slash marks a storage, which has no bytes of its
    // own but still counts as an entry.
    static const Contents job = {
        {"Big", pattern(1, 300000)},
        {"Small", pattern(2, 100)},
        {"Sub/", QByteArray()},
        {"Sub/Inner", pattern(3, 9000)},
    };
    return job;
}

// Can be called again on the same path, replacing the job there. Nothing is committed explicitly;
// the job is complete once root is released on return.
void makeJob(const QString& path)
{
    StoragePtr root;
    ASSERT_EQ(StgCreateDocfile(path, CreateRW, &root), S_OK);
    ASSERT_EQ(writeStream(root.get(), "Big", committedJob().at("Big")), S_OK);
    ASSERT_EQ(writeStream(root.get(), "Small", committedJob().at("Small")), S_OK);
    StoragePtr sub;
    ASSERT_EQ(root->CreateStorage("Sub", CreateRW, &sub), S_OK);
    ASSERT_EQ(writeStream(sub.get(), "Inner", committedJob().at("Sub/Inner")), S_OK);
}

// New streams well beyond the budget, of one to three pages.
void writeNewStreams(IStorage* root, Contents* expected)
{
    for (int i = 0; i < 20; ++i) {
        const QString name = QStringLiteral("N%1").arg(i);
        // Sizes run from 30000 to 30000 + 19 * 7919 = 180461 bytes, about 2.1 MB in total against
        // a budget of 128 KiB. Content and names depend on i alone, so a second call writes the
        // same streams again.
        const QByteArray bytes = pattern(100 + i, 30000 + i * 7919);
        ASSERT_EQ(writeStream(root, name, bytes), S_OK);
        (*expected)[name] = bytes;
    }
}

// Each step runs only if the one before succeeded, so the caller gets the first failure.
HRESULT writeAt(IStorage* storage, const QString& name, quint64 at, const QByteArray& bytes)
{
    StreamPtr stream;
    HRESULT hr = storage->OpenStream(name, OpenRW, &stream);
    if (SUCCEEDED(hr))
        hr = stream->Seek(LONGLONG(at), STREAM_SEEK_SET, nullptr);
    if (SUCCEEDED(hr))
        hr = stream->Write(bytes.constData(), ULONG(bytes.size()), nullptr);
    return hr;
}

HRESULT resize(IStorage* storage, const QString& name, quint64 size)
{
    StreamPtr stream;
    HRESULT hr = storage->OpenStream(name, OpenRW, &stream);
    return SUCCEEDED(hr) ? stream->SetSize(size) : hr;
}

// The same change to a byte array.
void changeAt(QByteArray& bytes, int at, const QByteArray& change)
{
    // Writing "x" at 400000 into 85433 bytes first pads with zeros to 400001 and then replaces the
    // last byte, matching a stream written past its end.
    if (bytes.size() < at + change.size())
        bytes.append(QByteArray(at + change.size() - bytes.size(), '\0'));
    bytes.replace(at, change.size(), change);
}

void resizeTo(QByteArray& bytes, int size)
{
    const int old = bytes.size();
    // QByteArray::resize leaves added bytes uninitialised, so the new part is zeroed to match what
    // growing a stream must give.
    bytes.resize(size);
    if (size > old)
        std::fill(bytes.begin() + old, bytes.end(), '\0');
}

} // namespace

TEST_F(Spill, ChangesBeyondTheBudgetGoToAnOwnerOnlyScratchFileThatGoesWithTheJob)
{
    makeJob(m_path);
    StoragePtr root;
    ASSERT_EQ(StgOpenStorage(m_path, JobRW, &root), S_OK);
    Contents expected = committedJob();
    writeNewStreams(root.get(), &expected);

    const QStringList scratch = hiddenFiles(m_dir.path());
    ASSERT_EQ(scratch.size(), 1);
    EXPECT_TRUE(scratch[0].startsWith(QStringLiteral(".job.wkz.~"))) << scratch[0].toStdString();
    const QFileInfo info(m_dir.path() + QLatin1Char('/') + scratch[0]);
    // Spilled bytes are job content, so neither group nor others may get access to the scratch
    // file, whatever the umask is.
    EXPECT_EQ(info.permissions() & (QFile::ReadGroup | QFile::WriteGroup | QFile::ReadOther | QFile::WriteOther),
              QFile::Permissions());
    // About 2.1 MB was written and only 128 KiB may stay in memory, so this is a loose lower
    // bound.
    EXPECT_GE(info.size(), qint64(500000));
    // Spilled bytes read back before the commit, and others still see the old job.
    Contents before;
    ASSERT_EQ(contentsOf(root.get(), &before), S_OK);
    EXPECT_EQ(before, expected);
    EXPECT_EQ(contents(m_path), committedJob());

    // A revert gives the room back; a release takes the file with it.
    ASSERT_EQ(root->Revert(), S_OK);
    EXPECT_LE(QFileInfo(info.filePath()).size(), qint64(512));
    // Writes the same names and bytes as before the revert, so expected needs no reset.
    writeNewStreams(root.get(), &expected);
    EXPECT_EQ(hiddenFiles(m_dir.path()).size(), 1);
    root.reset();
    EXPECT_EQ(hiddenFiles(m_dir.path()), QStringList());
    EXPECT_EQ(contents(m_path), committedJob());

    // Committed, the scratch file is the job; the next spill starts a new one, and
    // whatever was not committed goes when the job is released.
    ASSERT_EQ(StgOpenStorage(m_path, JobRW, &root), S_OK);
    writeNewStreams(root.get(), &expected);
    ASSERT_EQ(root->Commit(STGC_DEFAULT), S_OK);
    EXPECT_EQ(hiddenFiles(m_dir.path()), QStringList());
    EXPECT_EQ(sectorFault(fileBytes(m_path)), "");
    // 20 * 40000 = 800000 bytes exceed the budget again. They are never committed, which is why
    // expected is left alone and still describes the job at the end.
    for (int i = 0; i < 20; ++i)
        ASSERT_EQ(writeStream(root.get(), QStringLiteral("N%1").arg(i), pattern(i, 40000)), S_OK);
    EXPECT_EQ(hiddenFiles(m_dir.path()).size(), 1);
    root.reset();
    EXPECT_EQ(hiddenFiles(m_dir.path()), QStringList());
    EXPECT_EQ(contents(m_path), expected);
}

TEST_F(Spill, ChangesToSpilledAndCommittedBytesCommitIntoASoundFile)
{
    struct Case {
        // Each case makes one change twice, on the storage through change and on the plain map
        // through expect; the two results must then agree.
        const char* what;
        std::function<HRESULT(IStorage*)> change;
        std::function<void(Contents&)> expect;
    };
    // Offsets are picked against the 64 KiB pages: 70000 falls in the second page of N10, and a
    // write of 5000 bytes at 131070 starts two bytes before a page boundary and crosses it. The
    // 100-byte sizes lie below the 4096 bytes at which a stream gets sectors of its own.
    const Case cases[] = {
        {"overwrite inside a spilled page", [](IStorage* r) { return writeAt(r, "N10", 70000, "changed"); },
         [](Contents& c) { changeAt(c["N10"], 70000, "changed"); }},
        {"overwrite inside the committed file",
         [](IStorage* r) { return writeAt(r, "Big", 131070, pattern(9, 5000)); },
         [](Contents& c) { changeAt(c["Big"], 131070, pattern(9, 5000)); }},
        {"shrink into a spilled page", [](IStorage* r) { return resize(r, "N5", 30001); },
         [](Contents& c) { resizeTo(c["N5"], 30001); }},
        {"shrink then grow gives zeros",
         [](IStorage* r) {
             // Bytes 5000 to 199999 must read as zeros afterwards, although the committed file
             // still has old content for that range.
             const HRESULT hr = resize(r, "Big", 5000);
             return FAILED(hr) ? hr : resize(r, "Big", 200000);
         },
         [](Contents& c) {
             resizeTo(c["Big"], 5000);
             resizeTo(c["Big"], 200000);
         }},
        {"write past the end leaves a gap of zeros", [](IStorage* r) { return writeAt(r, "N7", 400000, "x"); },
         [](Contents& c) { changeAt(c["N7"], 400000, "x"); }},
        {"small grows into a regular stream", [](IStorage* r) { return writeAt(r, "Small", 100, pattern(4, 9000)); },
         [](Contents& c) { changeAt(c["Small"], 100, pattern(4, 9000)); }},
        {"regular shrinks into the mini stream", [](IStorage* r) { return resize(r, "N9", 100); },
         [](Contents& c) { resizeTo(c["N9"], 100); }},
        {"a copy shares spilled pages, then one of them changes",
         [](IStorage* r) {
             StoragePtr sub;
             HRESULT hr = r->OpenStorage("Sub", OpenRW, &sub);
             if (SUCCEEDED(hr))
                 hr = r->MoveElementTo("N12", sub.get(), "Copy", STGMOVE_COPY);
             // Changing the source after the copy shows whether the shared pages are separated on
             // write; the copy must not see "original".
             if (SUCCEEDED(hr))
                 hr = writeAt(r, "N12", 10, "original");
             return hr;
         },
         [](Contents& c) {
             // The copy is taken before N12 changes; the other order would expect the change in
             // both streams.
             c["Sub/Copy"] = c["N12"];
             changeAt(c["N12"], 10, "original");
         }},
        {"a moved stream keeps its pages",
         [](IStorage* r) {
             StoragePtr sub;
             HRESULT hr = r->OpenStorage("Sub", OpenRW, &sub);
             return SUCCEEDED(hr) ? r->MoveElementTo("N4", sub.get(), "Moved", STGMOVE_MOVE) : hr;
         },
         [](Contents& c) {
             c["Sub/Moved"] = c["N4"];
             c.erase("N4");
         }},
        {"destroyed and made again",
         [](IStorage* r) {
             const HRESULT hr = r->DestroyElement("N6");
             // The new stream has 70000 bytes where the old one had 77514, so a leftover tail or
             // stale page would show.
             return FAILED(hr) ? hr : writeStream(r, "N6", pattern(6, 70000));
         },
         [](Contents& c) { c["N6"] = pattern(6, 70000); }},
    };
    for (const Case& c : cases) {
        // Starts from a new job, because the previous case committed its changes to this path.
        makeJob(m_path);
        Contents expected = committedJob();
        {
            StoragePtr root;
            ASSERT_EQ(StgOpenStorage(m_path, JobRW, &root), S_OK);
            writeNewStreams(root.get(), &expected);
            ASSERT_EQ(c.change(root.get()), S_OK) << c.what;
            c.expect(expected);
            Contents before;
            // Compared before the commit too, which separates a wrong view of pending changes from
            // a wrong commit.
            ASSERT_EQ(contentsOf(root.get(), &before), S_OK);
            EXPECT_EQ(before, expected) << c.what;
            ASSERT_EQ(root->Commit(STGC_DEFAULT), S_OK) << c.what;
            EXPECT_EQ(sectorFault(fileBytes(m_path)), "") << c.what;
            EXPECT_EQ(contents(m_path), expected) << c.what;
            // Committed bytes changed again, spilled again, read back.
            ASSERT_EQ(writeAt(root.get(), "N1", 3, "after"), S_OK);
            changeAt(expected["N1"], 3, "after");
            // Rewrites N0 to N19 in both the storage and expected, so a stream that a case moved
            // away exists again: N4 then stands beside Sub/Moved.
            writeNewStreams(root.get(), &expected);
            ASSERT_EQ(root->Commit(STGC_DEFAULT), S_OK) << c.what;
        }
        EXPECT_EQ(sectorFault(fileBytes(m_path)), "") << c.what;
        EXPECT_EQ(contents(m_path), expected) << c.what;
        QByteArray listing;
        // A script outside the library reads the file as well. It has to print one line per
        // element, storages included, for the count to match.
        ASSERT_EQ(run(python(), {dataFile("olefile_dump.py"), m_path}, &listing), 0) << c.what;
        EXPECT_EQ(QString::fromUtf8(listing).split(QLatin1Char('\n'), Qt::SkipEmptyParts).size(),
                  int(expected.size()))
            << c.what;
        EXPECT_EQ(hiddenFiles(m_dir.path()), QStringList()) << c.what;
    }
}

TEST_F(Spill, AScratchFileOfAKilledProcessGoesAtTheNextOpenForWriting)
{
    makeJob(m_path);
    int ready[2];
    ASSERT_EQ(::pipe(ready), 0);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    // The child leaves through _exit or the signal and never releases root, so no destructor gets
    // a chance to remove the scratch file.
    if (child == 0) {
        ::close(ready[0]);
        StoragePtr root;
        Contents ignored;
        if (FAILED(StgOpenStorage(m_path, JobRW, &root)))
            ::_exit(2);
        writeNewStreams(root.get(), &ignored);
        (void)::write(ready[1], "r", 1);
        ::pause();
        ::_exit(0);
    }
    ::close(ready[1]);
    char signal = 0;
    // Waits until the child has spilled. The parent has closed its own write end, so if the child
    // dies early this returns 0 and the test fails instead of hanging.
    ASSERT_EQ(::read(ready[0], &signal, 1), 1);
    ::close(ready[0]);
    ::kill(child, SIGKILL);
    // Once the child is reaped its locks are gone too, so the opens below cannot collide with it.
    ASSERT_EQ(::waitpid(child, nullptr, 0), child);
    EXPECT_EQ(hiddenFiles(m_dir.path()).size(), 1);

    // A reader leaves it; the next writer removes it.
    StoragePtr root;
    ASSERT_EQ(StgOpenStorage(m_path, STGM_READ | STGM_SHARE_DENY_WRITE, &root), S_OK);
    EXPECT_EQ(hiddenFiles(m_dir.path()).size(), 1);
    root.reset();
    ASSERT_EQ(StgOpenStorage(m_path, JobRW, &root), S_OK);
    EXPECT_EQ(hiddenFiles(m_dir.path()), QStringList());
    Contents read;
    ASSERT_EQ(contentsOf(root.get(), &read), S_OK);
    EXPECT_EQ(read, committedJob());
}

TEST_F(Spill, ReadingManySmallRecordsCostsSystemCallsByTheFileSize)
{
    if (readCalls() == 0)
        GTEST_SKIP() << "no read counts in /proc/self/io";
    Contents expected;
    {
        StoragePtr root;
        ASSERT_EQ(StgCreateDocfile(m_path, CreateRW, &root), S_OK);
        expected["List"] = pattern(1, 400000);
        ASSERT_EQ(writeStream(root.get(), "List", expected["List"]), S_OK);
        for (int i = 0; i < 500; ++i) {
            const QString name = QStringLiteral("R%1").arg(i);
            // Records have 40 to 239 bytes, far below 4096, so they share the mini stream, while
            // List is a regular stream.
            expected[name] = pattern(i, 40 + i % 200);
            ASSERT_EQ(writeStream(root.get(), name, expected[name]), S_OK);
        }
    }
    const quint64 fileSize = quint64(QFileInfo(m_path).size());
    // Taken before the open, so the calls spent on opening count towards the limit.
    const quint64 before = readCalls();
    StoragePtr root;
    ASSERT_EQ(StgOpenStorage(m_path, STGM_READ | STGM_SHARE_DENY_WRITE, &root), S_OK);
    // As records are read: a few bytes at a time.
    Contents read;
    for (const auto& [name, bytes] : expected) {
        StreamPtr stream;
        ASSERT_EQ(root->OpenStream(name, OpenR, &stream), S_OK);
        QByteArray got(bytes.size(), '\0');
        // The last step may be shorter: a record of 42 bytes ends with a read of 2 at offset 40.
        for (int at = 0; at < got.size(); at += 4) {
            ULONG n = 0;
            ASSERT_EQ(stream->Read(got.data() + at, ULONG(std::min(4, got.size() - at)), &n), S_OK);
        }
        read[name] = got;
    }
    // For a file of 500000 bytes the limit is 500000 / 65536 + 16 = 23 calls, so small reads must
    // be served from larger blocks already in memory.
    const quint64 calls = readCalls() - before;
    EXPECT_EQ(read, expected);
    // About 100,000 reads of a 500 KB file.
    EXPECT_LE(calls, fileSize / 65536 + 16) << fileSize << " bytes";
}

TEST_F(Spill, ACopyIntoAnotherJobOutlivesItsSourceAndLeavesNothingBesideIt)
{
    makeJob(m_path);
    QTemporaryDir otherDir;
    const QString other = otherDir.path() + QStringLiteral("/other.wkz");
    StoragePtr target;
    // Transacted, so the copied content stays pending in the target until its Commit, after the
    // source has gone.
    ASSERT_EQ(StgCreateDocfile(other, CreateRW | STGM_TRANSACTED, &target), S_OK);
    Contents expected = committedJob();
    {
        StoragePtr source;
        ASSERT_EQ(StgOpenStorage(m_path, JobRW, &source), S_OK);
        writeNewStreams(source.get(), &expected);
        // Copies the source as its opener sees it, pending changes included. The source is then
        // released without a commit, so its own file must still equal committedJob at the end.
        ASSERT_EQ(source->CopyTo(target.get()), S_OK);
    }
    // The scratch file's name must be gone already, even though the target still has to read the
    // bytes that were spilled there.
    EXPECT_EQ(hiddenFiles(m_dir.path()), QStringList());
    // The target reads and commits the source's spilled changes; nothing spills beside
    // the released source meanwhile.
    Contents read;
    ASSERT_EQ(contentsOf(target.get(), &read), S_OK);
    EXPECT_EQ(read, expected);
    EXPECT_EQ(hiddenFiles(m_dir.path()), QStringList());
    ASSERT_EQ(target->Commit(STGC_DEFAULT), S_OK);
    // Released before the check by path, so what is compared is the finished file and not the open
    // storage.
    target.reset();
    EXPECT_EQ(hiddenFiles(m_dir.path()), QStringList());
    EXPECT_EQ(contents(other), expected);
    EXPECT_EQ(contents(m_path), committedJob());
}
