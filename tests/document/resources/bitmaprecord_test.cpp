// The bitmap record of job files (backgrounds, masks and graphics): its bytes, and that a
// record cut anywhere is never read as a picture.

#include "backgroundscontract.h"

#include "document/resources/bitmaprecord.h"
#include "document/store/documentruntime.h"
#include "foundation/archive.h"
#include "foundation/comerror.h"
#include "foundation/myexception.h"
#include "platform/storage/storageapi.h"
#include "support/testsupport.h"

#include <QTemporaryDir>

namespace backgroundtest {
namespace {

using testsupport::hex;

// A stream of a compound file in memory: what the record is written into in a job file.
class RecordStream {
public:
    RecordStream()
    {
        m_bytes = std::make_shared<CBytes_ILockBytes>(&m_file);
        EXPECT_EQ(StgCreateDocfileOnILockBytes(m_bytes, STGM_CREATE | STGM_READWRITE | STGM_SHARE_EXCLUSIVE, &m_root),
                  S_OK);
    }
    StreamPtr Fresh(const QString& name)
    {
        StreamPtr stream;
        // STGM_CREATE replaces a stream of the same name with an empty one, so a name can be used
        // again and nothing of a longer earlier record is left behind.
        EXPECT_EQ(m_root->CreateStream(name, STGM_CREATE | STGM_READWRITE | STGM_SHARE_EXCLUSIVE, &stream), S_OK);
        return stream;
    }
    static QByteArray Content(const StreamPtr& stream)
    {
        ArchiveStream ar(stream);
        // Origin 2 is the end of the stream, so the position returned is its size. Reading then
        // leaves the stream at its end.
        const LONG size = ar.Seek(0, 2);
        ar.Seek(0, 0);
        QByteArray bytes(size, '\0');
        ar.Read(bytes.data(), DWORD(size));
        return bytes;
    }
    StreamPtr Holding(const QString& name, const QByteArray& bytes)
    {
        const StreamPtr stream = Fresh(name);
        ArchiveStream ar(stream);
        ar.Write(bytes.constData(), DWORD(bytes.size()));
        ar.Seek(0, 0);
        return stream;
    }

private:
    // The lock bytes work on the array and the root on the lock bytes. Destruction runs the other
    // way, so the root is released while both still exist.
    QByteArray m_file;
    LockBytesPtr m_bytes;
    StoragePtr m_root;
};

// The record read from the start of the stream as the stores read it: the schema word
// first, then the body.
ovuImage::ImagePtr ReadRecord(const StreamPtr& stream, bool full)
{
    ArchiveStream ar(stream);
    // The stream may stand anywhere, for example at the end after Content.
    ar.Seek(0, 0);
    // The high byte is the major version: 0x0100 gives 1 and passes, as would a later minor
    // version such as 0x0101.
    if ((ar.ReadSchema() >> 8) != 1)
        throw Archive::BadSchema("test", __LINE__);
    return ReadBitmapRecordBody(ar, stream.get(), full, QStringLiteral("The stored picture of background \"a.jpg\""));
}

TEST(BitmapRecord, ARecordWithoutAPictureIsTheSchemaAndTwoZeroSizes)
{
    RecordStream file;
    const StreamPtr stream = file.Fresh(QStringLiteral("-x"));
    // A null picture is allowed, and the budget then plays no part. The record is 2 + 4 + 4 = 10
    // bytes.
    WriteBitmapRecord(stream, false, nullptr, 1000);
    EXPECT_EQ(RecordStream::Content(stream), hex("00 01 00 00 00 00 00 00 00 00"));
}

struct RecordCase {
    const char* name;
    bool previewOnly;
};

void PrintTo(const RecordCase& c, std::ostream* out) { *out << c.name; }

class BitmapRecords : public ::testing::TestWithParam<RecordCase> {};

TEST_P(BitmapRecords, HoldThePreviewWithinTheBudgetAndThePictureInTheEnginesForm)
{
    const RecordCase& c = GetParam();
    const QImage whole = Pattern(200, 100, 1);
    const ovuImage::ImagePtr picture = Picture(whole);
    RecordStream file;
    const StreamPtr stream = file.Fresh(QStringLiteral("-a"));
    // The picture takes 200 x 100 x 3 = 60000 bytes unpacked, three times the budget, so the
    // preview has to be smaller than the picture.
    WriteBitmapRecord(stream, c.previewOnly, picture, 20000);
    const QByteArray record = RecordStream::Content(stream);

    ASSERT_GE(record.size(), 10);
    EXPECT_EQ(record.left(2), hex("00 01"));
    const int previewSize = int(U32At(record, 2));
    ASSERT_LE(6 + previewSize + 4, record.size());
    const int fullSize = int(U32At(record, 6 + previewSize));
    EXPECT_EQ(10 + previewSize + fullSize, record.size());
    // A preview-only record still has the second size word, with the value zero.
    EXPECT_EQ(record.mid(10 + previewSize), c.previewOnly ? QByteArray() : StreamForm(picture));

    const QImage preview = ToQImage(ReadRecord(stream, false));
    EXPECT_TRUE(IsReducedFrom(preview, whole.size()));
    EXPECT_LE(preview.width() * preview.height() * 3, 20000);
    if (c.previewOnly)
        EXPECT_THROW(ReadRecord(stream, true), _com_error);
    else
        EXPECT_TRUE(SamePixels(ToQImage(ReadRecord(stream, true)), whole));
}

INSTANTIATE_TEST_SUITE_P(Forms, BitmapRecords,
                         ::testing::Values(RecordCase{"preview and picture", false},
                                           RecordCase{"preview only", true}));

// Cut inside a size word: EndOfFile; inside a picture: refused in words naming it. Reading the
// preview needs the record up to the preview's end, the picture all of it.
TEST(BitmapRecord, ARecordCutAnywhereIsNeverReadAsAPicture)
{
    const ovuImage::ImagePtr picture = Picture(Pattern(40, 30, 2));
    RecordStream file;
    const StreamPtr written = file.Fresh(QStringLiteral("-a"));
    // 40 x 30 x 3 = 3600 bytes against a budget of 1000, so the preview is a reduced picture and
    // the cuts fall into two different ones.
    WriteBitmapRecord(written, false, picture, 1000);
    const QByteArray record = RecordStream::Content(written);
    // The preview starts at byte 6, behind the schema word and its own size.
    const int previewEnd = 6 + int(U32At(record, 2));

    // Stops one byte short of the whole record, which is the only length that may be read in full.
    for (int length = 0; length < record.size(); ++length) {
        SCOPED_TRACE(length);
        const StreamPtr cut = file.Holding(QStringLiteral("-cut"), record.left(length));
        for (const bool full : {false, true}) {
            // A cut behind the preview leaves the preview complete, so reading it rightly succeeds
            // and only the full picture is tried.
            if (!full && length >= previewEnd)
                continue;
            // Stays false if ReadRecord returns at all, even with a null picture. Exceptions other
            // than the three caught here end the test as a failure.
            bool refused = false;
            try {
                ReadRecord(cut, full);
            } catch (const Archive::EndOfFile&) {
                refused = true;
            } catch (const _com_error&) {
                refused = true;
            } catch (const CMyException& e) {
                EXPECT_EQ(e.code, E_CANNOT_OPEN_IMAGE_FILE);
                // The message must begin with the description given to ReadBitmapRecordBody, so
                // that the user learns which picture is damaged.
                EXPECT_TRUE(QString::fromLocal8Bit(e.what()).startsWith(QStringLiteral("The stored picture of background \"a.jpg\" ")))
                    << e.what();
                refused = true;
            }
            EXPECT_TRUE(refused) << "full " << full;
        }
    }
}

TEST(BitmapRecord, ObjectStreamsAreNamedByADashAndTheIdentifier)
{
    // The identifier follows the dash unchanged, even when it holds a dash itself. The prefix
    // keeps these streams apart from "@List" and "@Links" in the same storage.
    EXPECT_EQ(ObjectStreamName(CObjectID(u"Ab-9")), QStringLiteral("-Ab-9"));
}

} // namespace
} // namespace backgroundtest
