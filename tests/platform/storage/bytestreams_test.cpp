#include "platform/storage/bytestreams.h"

#include <QCryptographicHash>

#include <gtest/gtest.h>

TEST(BytesLockBytes, ReadsUpToTheEndAndNothingPastIt)
{
    QByteArray bytes("abcdef");
    CBytes_ILockBytes lockBytes(&bytes);
    char buffer[8] = {};
    ULONG got = 99;
    EXPECT_EQ(lockBytes.ReadAt(4, buffer, 8, &got), S_OK);
    EXPECT_EQ(got, 2u);
    EXPECT_EQ(QByteArray(buffer, 2), QByteArray("ef"));
    EXPECT_EQ(lockBytes.ReadAt(6, buffer, 8, &got), S_OK);
    EXPECT_EQ(got, 0u);
    EXPECT_EQ(lockBytes.ReadAt(1000, buffer, 8, &got), S_OK);
    EXPECT_EQ(got, 0u);
    // An offset past 4 GB does not wrap onto the start of the array.
    EXPECT_EQ(lockBytes.ReadAt(0x100000001ull, buffer, 8, &got), S_OK);
    EXPECT_EQ(got, 0u);
}

TEST(BytesLockBytes, WritePastTheEndGrowsTheCallersArrayAndDetachesIt)
{
    QByteArray bytes("abc");
    const QByteArray shared = bytes;
    CBytes_ILockBytes lockBytes(&bytes);
    ULONG written = 0;
    EXPECT_EQ(lockBytes.WriteAt(5, "XY", 2, &written), S_OK);
    EXPECT_EQ(written, 2u);
    EXPECT_EQ(bytes.size(), 7);
    EXPECT_EQ(bytes.left(3), QByteArray("abc"));
    EXPECT_EQ(bytes.mid(5), QByteArray("XY"));
    EXPECT_EQ(shared, QByteArray("abc"));
}

TEST(BytesLockBytes, SetSizeStatFlushAndSizesTheArrayCannotHold)
{
    QByteArray bytes;
    CBytes_ILockBytes lockBytes(&bytes);
    STATSTG stat;
    stat.name = QStringLiteral("x");
    stat.size = 77;
    EXPECT_EQ(lockBytes.Stat(&stat, STATFLAG_DEFAULT), S_OK);
    EXPECT_EQ(stat.type, DWORD(STGTY_LOCKBYTES));
    EXPECT_EQ(stat.size, 0u);
    EXPECT_TRUE(stat.name.isEmpty());
    EXPECT_EQ(lockBytes.SetSize(10), S_OK);
    EXPECT_EQ(bytes.size(), 10);
    EXPECT_EQ(lockBytes.Flush(), S_OK);
    // 4 GB + 3 is not cut to 3 bytes.
    EXPECT_EQ(lockBytes.SetSize(0x100000003ull), E_OUTOFMEMORY);
    EXPECT_EQ(bytes.size(), 10);
    ULONG written = 1;
    EXPECT_EQ(lockBytes.WriteAt(0xFFFFFFFFull, "a", 1, &written), E_OUTOFMEMORY);
    EXPECT_EQ(written, 0u);
}

TEST(BytesStream, SeekStaysWithinTheArray)
{
    QByteArray bytes("0123456789");
    CBytes_IStream stream(&bytes);
    struct Case {
        LONGLONG move;
        DWORD origin;
        HRESULT result;
        ULONGLONG position;
    };
    const Case cases[] = {
        {10, STREAM_SEEK_SET, S_OK, 10},        // exactly the end is allowed
        {11, STREAM_SEEK_SET, STG_E_INVALIDPOINTER, 10},
        {-3, STREAM_SEEK_CUR, S_OK, 7},
        {-8, STREAM_SEEK_CUR, STG_E_INVALIDPOINTER, 7},  // wraps in 32 bits: far past the end
        {-10, STREAM_SEEK_END, S_OK, 0},
        {1, STREAM_SEEK_END, STG_E_INVALIDPOINTER, 0},
        {0x100000002ll, STREAM_SEEK_SET, S_OK, 2},  // the low 32 bits of the move
        {0, 3, STG_E_INVALIDFUNCTION, 2},
    };
    for (const Case& c : cases) {
        ULONGLONG position = 12345;
        EXPECT_EQ(stream.Seek(c.move, c.origin, &position), c.result) << c.move << " from " << c.origin;
        ULONGLONG now = 0;
        ASSERT_EQ(stream.Seek(0, STREAM_SEEK_CUR, &now), S_OK);
        EXPECT_EQ(now, c.position);
        if (c.result == S_OK) {
            EXPECT_EQ(position, c.position);
        }
    }
}

TEST(BytesStream, WriteAtTheEndGrowsAndReadAtTheEndGivesNothing)
{
    CBytes_IStream stream;
    ULONG count = 0;
    EXPECT_EQ(stream.Write("hello", 5, &count), S_OK);
    EXPECT_EQ(count, 5u);
    char buffer[8];
    EXPECT_EQ(stream.Read(buffer, 8, &count), S_OK);
    EXPECT_EQ(count, 0u);
    ASSERT_EQ(stream.Seek(1, STREAM_SEEK_SET, nullptr), S_OK);
    EXPECT_EQ(stream.Write("EYYY", 4, &count), S_OK);
    ASSERT_EQ(stream.Seek(0, STREAM_SEEK_SET, nullptr), S_OK);
    EXPECT_EQ(stream.Read(buffer, 8, &count), S_OK);
    EXPECT_EQ(QByteArray(buffer, int(count)), QByteArray("hEYYY"));
}

TEST(BytesStream, OnlyReadWriteAndSeekAreImplemented)
{
    QByteArray bytes("abc");
    CBytes_IStream stream(&bytes);
    STATSTG stat;
    EXPECT_EQ(stream.SetSize(100), S_OK);
    EXPECT_EQ(bytes.size(), 3);
    EXPECT_EQ(stream.CopyTo(&stream, 1, nullptr, nullptr), E_NOTIMPL);
    EXPECT_EQ(stream.Commit(STGC_DEFAULT), E_NOTIMPL);
    EXPECT_EQ(stream.Revert(), E_NOTIMPL);
    EXPECT_EQ(stream.Stat(&stat, STATFLAG_DEFAULT), E_NOTIMPL);
}

TEST(BytesStream, Md5StreamDigestsEverythingWritten)
{
    CMD5_IStream stream;
    EXPECT_EQ(stream.Write("The quick brown fox", 19, nullptr), S_OK);
    EXPECT_EQ(stream.Write(" jumps", 6, nullptr), S_OK);
    EXPECT_EQ(stream.GetDigest(),
              QCryptographicHash::hash("The quick brown fox jumps", QCryptographicHash::Md5));
    EXPECT_EQ(stream.GetDigest().size(), 16);
}
