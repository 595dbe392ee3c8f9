// Damaged and truncated files are refused with a code: never a crash, never a hang.

#include "platform/storage/bytestreams.h"
#include "platform/storage/storageapi.h"

#include "storagetesting.h"

#include <QTemporaryDir>
#include <QtEndian>

#include <gtest/gtest.h>

using namespace storagetesting;

namespace {

// Opens bytes as a compound file and reads every stream: the open's code, then the walk's.
std::pair<HRESULT, HRESULT> openAndWalk(QByteArray bytes)
{
    StoragePtr root;
    const HRESULT opened = StgOpenStorageOnILockBytes(std::make_shared<CBytes_ILockBytes>(&bytes),
                                                      STGM_READ | STGM_SHARE_DENY_WRITE, &root);
    if (FAILED(opened))
        return {opened, S_OK};
    Contents contents;
    return {opened, contentsOf(root.get(), &contents)};
}

// A file with "A" (mini stream), "Big" (18 sectors from sector 0) and "Sub/Inner".
// Directory ids in name order: 0 root, 1 A, 2 Big, 3 Sub, 4 Inner; Big is the top of the
// root's tree.
QByteArray sampleFile()
{
    QByteArray bytes;
    StoragePtr root;
    EXPECT_EQ(StgCreateDocfileOnILockBytes(std::make_shared<CBytes_ILockBytes>(&bytes), CreateRW, &root), S_OK);
    EXPECT_EQ(writeStream(root.get(), "A", "alpha"), S_OK);
    EXPECT_EQ(writeStream(root.get(), "Big", pattern(1, 9000)), S_OK);
    StoragePtr sub;
    EXPECT_EQ(root->CreateStorage("Sub", CreateRW, &sub), S_OK);
    EXPECT_EQ(writeStream(sub.get(), "Inner", "inner"), S_OK);
    sub.reset();
    root.reset();
    return bytes;
}

quint32 u32(const QByteArray& b, int at) { return qFromLittleEndian<quint32>(b.constData() + at); }
void put16(QByteArray& b, int at, quint16 v) { qToLittleEndian<quint16>(v, b.data() + at); }
void put32(QByteArray& b, int at, quint32 v) { qToLittleEndian<quint32>(v, b.data() + at); }

int sectorAt(quint32 sector) { return int(sector + 1) * 512; }
int entryAt(const QByteArray& b, int id) { return sectorAt(u32(b, 48)) + 128 * id; }
int fatEntryAt(const QByteArray& b, quint32 sector) { return sectorAt(u32(b, 76)) + 4 * int(sector); }

} // namespace

TEST(DamagedFile, IsRefusedWithACode)
{
    const QByteArray sample = sampleFile();
    ASSERT_EQ(openAndWalk(sample), std::make_pair(S_OK, S_OK));
    constexpr int Left = 68, Right = 72, Child = 76, Start = 116, Size = 120, Type = 66;

    struct Case {
        const char* what;
        std::function<void(QByteArray&)> damage;
        HRESULT open;
        HRESULT walk;
    };
    const Case cases[] = {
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
    };
    for (const Case& c : cases) {
        QByteArray bytes = sample;
        c.damage(bytes);
        EXPECT_EQ(openAndWalk(bytes), std::make_pair(c.open, c.walk)) << c.what;
    }
}

TEST(DamagedFile, NestingIsBoundedWhenMadeSoThatWhatIsMadeCanBeRead)
{
    QByteArray bytes;
    auto lockBytes = std::make_shared<CBytes_ILockBytes>(&bytes);
    int depth = 0;
    {
        StoragePtr root;
        ASSERT_EQ(StgCreateDocfileOnILockBytes(lockBytes, CreateRW, &root), S_OK);
        std::vector<StoragePtr> chain{root};
        HRESULT hr = S_OK;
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
        ASSERT_EQ(writeStream(chain.back().get(), "Leaf", "leaf"), S_OK);
    }
    StoragePtr root;
    ASSERT_EQ(StgOpenStorageOnILockBytes(lockBytes, STGM_READ, &root), S_OK);
    Contents contents;
    ASSERT_EQ(contentsOf(root.get(), &contents), S_OK);
    EXPECT_EQ(contents.size(), size_t(depth) + 1);
}
