// Damaged and truncated files are refused with a code: never a crash, never a hang.

#include "platform/storage/bytestreams.h"
#include "platform/storage/storageapi.h"

#include "storagetesting.h"

#include <QFile>
#include <QTemporaryDir>
#include <QtEndian>

#include <gtest/gtest.h>

using namespace storagetesting;

namespace {

// Opens bytes as a compound file and reads every stream: the open's code, then the walk's.
std::pair<HRESULT, HRESULT> openAndWalk(QByteArray bytes)
{
    // The by-value parameter is this call's own copy. CBytes_ILockBytes is given a pointer to it,
    // and root, being a local, is destroyed before the parameter.
    StoragePtr root;
    const HRESULT opened = StgOpenStorageOnILockBytes(std::make_shared<CBytes_ILockBytes>(&bytes),
                                                      STGM_READ | STGM_SHARE_DENY_WRITE, &root);
    // With no root there is nothing to walk, so the second code is a fixed S_OK. That is why cases
    // refused at the open list S_OK for their walk.
    if (FAILED(opened))
        return {opened, S_OK};
    Contents contents;
    return {opened, contentsOf(root.get(), &contents)};
}

// A file with "A" (300 bytes in mini sectors 0 to 4), "Big" (18 sectors from sector 0) and
// "Sub/Inner".
// Directory ids in name order: 0 root, 1 A, 2 Big, 3 Sub, 4 Inner; Big is the top of the
// root's tree.
QByteArray sampleFile()
{
    QByteArray bytes;
    StoragePtr root;
    EXPECT_EQ(StgCreateDocfileOnILockBytes(std::make_shared<CBytes_ILockBytes>(&bytes), CreateRW, &root), S_OK);
    // The 300 bytes fill four mini sectors of 64 and 44 bytes of a fifth. The 9000 bytes of "Big"
    // are above the 4096 cutoff and take 17 sectors of 512 and 296 bytes of an 18th. The damages
    // rely on these chains: they rewrite the links of mini sectors 1 and 2 and of sector 3.
    EXPECT_EQ(writeStream(root.get(), "A", pattern(2, 300)), S_OK);
    EXPECT_EQ(writeStream(root.get(), "Big", pattern(1, 9000)), S_OK);
    StoragePtr sub;
    EXPECT_EQ(root->CreateStorage("Sub", CreateRW, &sub), S_OK);
    EXPECT_EQ(writeStream(sub.get(), "Inner", "inner"), S_OK);
    // Both storages are released before the bytes are returned, the child ahead of its parent.
    // Nothing is committed by hand here, so the bytes count as finished only after this.
    sub.reset();
    root.reset();
    return bytes;
}

// Compound files are little-endian, so these helpers convert explicitly. The caller must pass an
// offset that leaves room for the whole value.
quint32 u32(const QByteArray& b, int at) { return qFromLittleEndian<quint32>(b.constData() + at); }
// The non-const data() detaches a shared QByteArray, so writing into a copy of the sample leaves
// the sample as it was.
void put16(QByteArray& b, int at, quint16 v) { qToLittleEndian<quint16>(v, b.data() + at); }
void put32(QByteArray& b, int at, quint32 v) { qToLittleEndian<quint32>(v, b.data() + at); }

// The header takes the first 512 bytes, so sector 0 starts at 512 and sector 3 at 2048. This holds
// for 512-byte sectors, the size the sample uses.
int sectorAt(quint32 sector) { return int(sector + 1) * 512; }
// Offset 48 of the header names the first directory sector. Four 128-byte entries fit in a sector,
// so id 4 is found 512 bytes on, which counts on the second directory sector lying right behind
// the first.
int entryAt(const QByteArray& b, int id) { return sectorAt(u32(b, 48)) + 128 * id; }
// Offset 76 is the first slot of the header's list of allocation table sectors. One such sector
// holds 128 links, so this is right for sectors 0 to 127, enough for the small sample.
int fatEntryAt(const QByteArray& b, quint32 sector) { return sectorAt(u32(b, 76)) + 4 * int(sector); }
// Offset 60 names the first sector of the mini table, whose links are also four bytes each, one
// for each 64-byte mini sector.
int miniFatEntryAt(const QByteArray& b, quint32 mini) { return sectorAt(u32(b, 60)) + 4 * int(mini); }

// A damage to the sample file, and the codes of its open and of the walk of its streams.
struct Case {
    const char* what;
    // Runs on a fresh copy of the sample, so a damage can count on the intact layout and never
    // sees the effect of another.
    std::function<void(QByteArray&)> damage;
    HRESULT open;
    HRESULT walk;
};

// Most faults in the header, the tables or the directory tree stop the open, while a fault in one
// stream's chain shows only when that stream is read. Linking sector 3 back to 1 makes the chain
// of "Big" 0, 1, 2, 3, 1 and so on: the open succeeds and the walk fails. A size cut from 300 to
// 100 still fits its chain, so both succeed. An empty buffer has a code of its own, unlike one cut
// to 300 bytes.
std::vector<Case> damages()
{
    // Offsets inside a 128-byte directory entry. Type is a single byte and is set by index; the
    // others are written as 32-bit values.
    constexpr int Left = 68, Right = 72, Child = 76, Start = 116, Size = 120, Type = 66;
    return {
        {"empty", [](QByteArray& b) { b.clear(); }, STG_E_FILEALREADYEXISTS, S_OK},
        {"signature", [](QByteArray& b) { b[0] = 'X'; }, STG_E_INVALIDHEADER, S_OK},
        {"cut inside the header", [](QByteArray& b) { b.truncate(300); }, STG_E_INVALIDHEADER, S_OK},
        {"major version", [](QByteArray& b) { put16(b, 26, 5); }, STG_E_INVALIDHEADER, S_OK},
        {"byte order", [](QByteArray& b) { put16(b, 28, 0xFEFF); }, STG_E_INVALIDHEADER, S_OK},
        {"sector size of version 4 in version 3", [](QByteArray& b) { put16(b, 30, 12); }, STG_E_INVALIDHEADER,
         S_OK},
        {"mini stream cutoff", [](QByteArray& b) { put32(b, 56, 8192); }, STG_E_INVALIDHEADER, S_OK},
        {"allocation table larger than the file", [](QByteArray& b) { put32(b, 44, 0x10000000); },
         STG_E_DOCFILECORRUPT, S_OK},
        {"allocation table past the end", [](QByteArray& b) { put32(b, 76, 0x00FFFFFF); }, STG_E_DOCFILECORRUPT,
         S_OK},
        {"directory past the end", [](QByteArray& b) { put32(b, 48, 100000); }, STG_E_DOCFILECORRUPT, S_OK},
        {"directory chain loops",
         [](QByteArray& b) { put32(b, fatEntryAt(b, u32(b, 48)), u32(b, 48)); }, STG_E_DOCFILECORRUPT, S_OK},
        {"cut at the end", [](QByteArray& b) { b.chop(600); }, STG_E_DOCFILECORRUPT, S_OK},
        {"root of another type", [](QByteArray& b) { b[entryAt(b, 0) + Type] = 1; }, STG_E_DOCFILECORRUPT, S_OK},
        {"sibling cycle", [](QByteArray& b) { put32(b, entryAt(b, 1) + Left, 2); }, STG_E_DOCFILECORRUPT, S_OK},
        {"storage its own child", [](QByteArray& b) { put32(b, entryAt(b, 3) + Child, 3); }, STG_E_DOCFILECORRUPT,
         S_OK},
        {"link past the directory", [](QByteArray& b) { put32(b, entryAt(b, 1) + Right, 999); },
         STG_E_DOCFILECORRUPT, S_OK},
        {"unused entry in the tree", [](QByteArray& b) { b[entryAt(b, 4) + Type] = 0; }, STG_E_DOCFILECORRUPT, S_OK},
        {"unknown entry type", [](QByteArray& b) { b[entryAt(b, 4) + Type] = 7; }, STG_E_DOCFILECORRUPT, S_OK},
        {"two names alike",
         [](QByteArray& b) {
             // "Sub" becomes "BIG".
             put16(b, entryAt(b, 3), 'B');
             // Names are stored as UTF-16, two bytes a letter. "Sub" and "BIG" have the same
             // length, so the entry's length field stays right and the clash with "Big" is the
             // only damage.
             put16(b, entryAt(b, 3) + 2, 'I');
             put16(b, entryAt(b, 3) + 4, 'G');
         },
         STG_E_DOCFILECORRUPT, S_OK},
        {"stream larger than the file", [](QByteArray& b) { put32(b, entryAt(b, 2) + Size, 0x7FFFFFFF); }, S_OK,
         STG_E_DOCFILECORRUPT},
        {"stream chain loops", [](QByteArray& b) { put32(b, fatEntryAt(b, 3), 1); }, S_OK, STG_E_DOCFILECORRUPT},
        {"stream chain ends early", [](QByteArray& b) { put32(b, fatEntryAt(b, 3), 0xFFFFFFFE); }, S_OK,
         STG_E_DOCFILECORRUPT},
        {"stream chain leaves the file", [](QByteArray& b) { put32(b, fatEntryAt(b, 3), 0x00FFFFFF); }, S_OK,
         STG_E_DOCFILECORRUPT},
        {"mini stream sector past the mini stream", [](QByteArray& b) { put32(b, entryAt(b, 1) + Start, 5000); },
         S_OK, STG_E_DOCFILECORRUPT},
        {"mini chain loops", [](QByteArray& b) { put32(b, miniFatEntryAt(b, 2), 1); }, S_OK, STG_E_DOCFILECORRUPT},
        {"mini chain ends early", [](QByteArray& b) { put32(b, miniFatEntryAt(b, 1), 0xFFFFFFFE); }, S_OK,
         STG_E_DOCFILECORRUPT},
        {"mini stream size past its chain", [](QByteArray& b) { put32(b, entryAt(b, 1) + Size, 400); }, S_OK,
         STG_E_DOCFILECORRUPT},
        {"mini stream size cut", [](QByteArray& b) { put32(b, entryAt(b, 1) + Size, 100); }, S_OK, S_OK},
        {"mini stream larger than the file", [](QByteArray& b) { put32(b, entryAt(b, 0) + Size, 0x7FFFFFFF); },
         STG_E_DOCFILECORRUPT, S_OK},
        {"mini table past the end", [](QByteArray& b) { put32(b, 60, 100000); }, STG_E_DOCFILECORRUPT, S_OK},
        {"no mini table", [](QByteArray& b) { put32(b, 60, 0xFFFFFFFE); }, S_OK, STG_E_DOCFILECORRUPT},
        {"second allocation table sector missing", [](QByteArray& b) { put32(b, 44, 2); }, STG_E_DOCFILECORRUPT,
         S_OK},
    };
}

} // namespace

TEST(DamagedFile, IsRefusedWithACode)
{
    const QByteArray sample = sampleFile();
    // The untouched sample has to pass first; otherwise a refusal below could come from the sample
    // and not from the damage.
    ASSERT_EQ(openAndWalk(sample), std::make_pair(S_OK, S_OK));
    for (const Case& c : damages()) {
        QByteArray bytes = sample;
        c.damage(bytes);
        EXPECT_EQ(openAndWalk(bytes), std::make_pair(c.open, c.walk)) << c.what;
    }
}

// The bytes of a stream below the root through a full open, or why they cannot be had.
HRESULT openAndRead(QByteArray bytes, const QString& name, QByteArray* stream)
{
    // Cleared up front, so that a failure before the resize leaves the result empty. After a
    // failed read it keeps its full size, so callers must look at the code before the bytes.
    stream->clear();
    StoragePtr root;
    HRESULT hr = StgOpenStorageOnILockBytes(std::make_shared<CBytes_ILockBytes>(&bytes),
                                            STGM_READ | STGM_SHARE_DENY_WRITE, &root);
    StreamPtr opened;
    // Each step runs only while hr is a success, so the code returned is that of the first step to
    // fail.
    if (SUCCEEDED(hr))
        hr = root->OpenStream(name, OpenR, &opened);
    STATSTG stat;
    if (SUCCEEDED(hr))
        hr = opened->Stat(&stat, STATFLAG_NONAME);
    if (FAILED(hr))
        return hr;
    stream->resize(int(stat.size));
    ULONG read = 0;
    hr = opened->Read(stream->data(), ULONG(stream->size()), &read);
    // A read may succeed and still deliver fewer bytes than Stat announced. That counts as a
    // failure here, since the stream was not had whole.
    if (SUCCEEDED(hr) && read != ULONG(stream->size()))
        hr = STG_E_READFAULT;
    return hr;
}

// A stream read straight from the bytes is had exactly where a full open and read have it,
// with the same bytes; wherever they fail, it gives nothing.
TEST(DamagedFile, OneStreamIsReadFromTheBytesOnlyWhereAnOpenReadsIt)
{
    const QByteArray sample = sampleFile();
    std::vector<Case> cases = damages();
    // The two readers are compared with each other, so the codes in the case play no part in this
    // test.
    cases.push_back({"intact", [](QByteArray&) {}, S_OK, S_OK});
    int read = 0;
    for (const Case& c : cases) {
        QByteArray bytes = sample;
        c.damage(bytes);
        // "a" must find "A" without regard to case, "Sub" is a storage and not a stream, and
        // "Missing" has no entry at all.
        for (const QString name : {"A", "a", "Big", "Sub", "Missing"}) {
            SCOPED_TRACE(std::string(c.what) + ", " + name.toStdString());
            QByteArray expected, got;
            const HRESULT full = openAndRead(bytes, name, &expected);
            const HRESULT direct = StgReadRootStream(bytes, name, &got);
            // The direct read does not pass on the reason: whatever code the full open gives on
            // failure, S_FALSE is expected.
            EXPECT_EQ(direct, SUCCEEDED(full) ? S_OK : S_FALSE) << std::hex << full;
            EXPECT_EQ(got, SUCCEEDED(full) ? expected : QByteArray());
            // The intact file and the one whose size is cut account for at most three reads each,
            // "A", "a" and "Big". A total above six therefore needs a file with one stream damaged
            // and another still readable.
            read += direct == S_OK;
        }
    }
    // Damage elsewhere in a file leaves its other streams to be read.
    EXPECT_GT(read, 2 * 3);
    // The loop only compares two readers, which could be wrong in the same way, so one result is
    // also checked against the known pattern.
    QByteArray got;
    EXPECT_EQ(StgReadRootStream(sample, QStringLiteral("A"), &got), S_OK);
    EXPECT_EQ(got, pattern(2, 300));

    // Letters beyond ASCII are told apart without case as an open tells them.
    QByteArray other;
    {
        StoragePtr root;
        ASSERT_EQ(StgCreateDocfileOnILockBytes(std::make_shared<CBytes_ILockBytes>(&other), CreateRW, &root), S_OK);
        ASSERT_EQ(writeStream(root.get(), QString::fromUtf8("Äpfel"), "apples"), S_OK);
    }
    // The result variable is not reset between turns, so a miss has to clear what the previous
    // name found. "ÄpfelX" must stay last, because the check after the loop expects an empty
    // result.
    for (const char* name : {"äPFEL", "Äpfel", "Apfel", "ÄpfelX"}) {
        SCOPED_TRACE(name);
        QByteArray expected;
        const HRESULT full = openAndRead(other, QString::fromUtf8(name), &expected);
        EXPECT_EQ(StgReadRootStream(other, QString::fromUtf8(name), &got), SUCCEEDED(full) ? S_OK : S_FALSE);
        EXPECT_EQ(got, expected);
    }
    EXPECT_EQ(got, QByteArray());
    EXPECT_EQ(StgReadRootStream(other, QString::fromUtf8("äpfel"), &got), S_OK);
    EXPECT_EQ(got, QByteArray("apples"));
}

// Read from a file, only where its tables lead, a stream is had exactly where it is had from
// the file's bytes; a file refused or too large for the read gives nothing, as the whole read does.
TEST(DamagedFile, OneStreamIsReadFromAFileOnlyWhereItIsReadFromItsBytes)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("sample.cfb"));
    // Truncating keeps the tail of a longer earlier case out of a shorter one. The QFile closes as
    // the lambda returns, so the bytes are flushed before the file is read.
    const auto write = [&path](const QByteArray& bytes) {
        QFile out(path);
        return out.open(QIODevice::WriteOnly | QIODevice::Truncate) && out.write(bytes) == bytes.size();
    };
    const QByteArray sample = sampleFile();
    // The tables lie past the first read, so the read goes back for them.
    ASSERT_GT(sample.size(), 2 * 4096);
    std::vector<Case> cases = damages();
    cases.push_back({"intact", [](QByteArray&) {}, S_OK, S_OK});
    // Only the damage matters in this case; its two codes are not looked at, as the expected
    // result comes from reading the same bytes in memory.
    cases.push_back({"cut short", [](QByteArray& b) { b.chop(700); }, S_OK, S_OK});
    for (const Case& c : cases) {
        QByteArray bytes = sample;
        c.damage(bytes);
        ASSERT_TRUE(write(bytes));
        for (const QString name : {"A", "a", "Big", "Sub", "Missing"}) {
            SCOPED_TRACE(std::string(c.what) + ", " + name.toStdString());
            QByteArray expected, got;
            const HRESULT direct = StgReadRootStream(bytes, name, &expected);
            StgFileStamp stamp;
            // The limit of 1 MiB is far above the sample's size, so it does not affect these
            // cases; the limit itself is tested after the loop.
            EXPECT_EQ(StgReadRootStreamShared(path, STGM_READ | STGM_SHARE_DENY_WRITE, 1 << 20, name, &got, &stamp),
                      direct);
            EXPECT_EQ(got, expected);
            // The stamp carries the size of the file only when the stream was had. After a miss
            // its size is -1.
            EXPECT_EQ(stamp.size, direct == S_OK ? bytes.size() : -1);
        }
    }
    ASSERT_TRUE(write(sample));
    QByteArray got;
    // The limit is inclusive: a file of exactly that size is read, and one byte less gives S_FALSE
    // and clears the bytes left from this call.
    EXPECT_EQ(StgReadRootStreamShared(path, STGM_READ | STGM_SHARE_DENY_WRITE, quint64(sample.size()), "Big", &got),
              S_OK);
    EXPECT_EQ(got, pattern(1, 9000));
    EXPECT_EQ(StgReadRootStreamShared(path, STGM_READ | STGM_SHARE_DENY_WRITE, quint64(sample.size() - 1), "Big",
                                      &got),
              S_FALSE);
    EXPECT_EQ(got, QByteArray());
    // A file that is not there and a mode asking for write access are reported as errors, unlike
    // the S_FALSE for a stream that cannot be had.
    EXPECT_EQ(StgReadRootStreamShared(dir.filePath(QStringLiteral("none.cfb")), STGM_READ | STGM_SHARE_DENY_WRITE,
                                      1 << 20, "Big", &got),
              STG_E_FILENOTFOUND);
    EXPECT_EQ(StgReadRootStreamShared(path, STGM_READWRITE | STGM_SHARE_DENY_WRITE, 1 << 20, "Big", &got),
              STG_E_INVALIDFLAG);
    // An opener that denies reading keeps the read out, as it keeps out a whole read.
    StoragePtr held;
    // This handle must stay open over both reads below. The whole read supplies the expected code,
    // so the test does not fix which error a sharing conflict gives.
    ASSERT_EQ(StgOpenStorage(path, STGM_READ | STGM_SHARE_EXCLUSIVE, &held), S_OK);
    QByteArray whole;
    const HRESULT wholeRead = StgReadFileShared(path, STGM_READ | STGM_SHARE_DENY_WRITE, 1 << 20, &whole);
    EXPECT_TRUE(FAILED(wholeRead));
    EXPECT_EQ(StgReadRootStreamShared(path, STGM_READ | STGM_SHARE_DENY_WRITE, 1 << 20, "Big", &got), wholeRead);
}

TEST(DamagedFile, NestingIsBoundedWhenMadeSoThatWhatIsMadeCanBeRead)
{
    QByteArray bytes;
    // The same lock bytes serve the writer and the later reader. They point at bytes, which is
    // therefore declared first and outlives them.
    auto lockBytes = std::make_shared<CBytes_ILockBytes>(&bytes);
    int depth = 0;
    {
        StoragePtr root;
        ASSERT_EQ(StgCreateDocfileOnILockBytes(lockBytes, CreateRW, &root), S_OK);
        // Keeps every storage on the way down open while deeper ones are made inside it.
        std::vector<StoragePtr> chain{root};
        HRESULT hr = S_OK;
        // The cap ends the loop if nesting is never refused; hr is then still S_OK and the check
        // below fails.
        while (depth < 5000) {
            StoragePtr next;
            hr = chain.back()->CreateStorage("D", CreateRW, &next);
            if (FAILED(hr))
                break;
            chain.push_back(next);
            ++depth;
        }
        EXPECT_EQ(hr, STG_E_INVALIDFUNCTION);
        EXPECT_GE(depth, 1000);
        // The last storage in the chain is the deepest one accepted, so the leaf tests reading at
        // the very limit.
        ASSERT_EQ(writeStream(chain.back().get(), "Leaf", "leaf"), S_OK);
    }
    StoragePtr root;
    ASSERT_EQ(StgOpenStorageOnILockBytes(lockBytes, STGM_READ, &root), S_OK);
    Contents contents;
    ASSERT_EQ(contentsOf(root.get(), &contents), S_OK);
    // Each nested storage adds one entry ending in a slash and the leaf adds one more: a depth of
    // 1000 would give 1001.
    EXPECT_EQ(contents.size(), size_t(depth) + 1);
}
