// The profile a picture file carries: written by Qt's JPEG and PNG writers and by hand into
// TIFF and multi-segment JPEG files, read back whole; damaged files give nothing and are never
// read outside their bytes.

#include "imaging/embeddedprofile.h"
#include "profilefiles.h"

#include <lcms2.h>

#include <QBuffer>
#include <QColorSpace>
#include <QElapsedTimer>
#include <QFile>
#include <QImage>
#include <QTemporaryDir>
#include <QtEndian>

#include <zlib.h>

#include <gtest/gtest.h>

using namespace profiletest;

namespace {

// A one-pixel RGB TIFF or BigTIFF, with the profile as tag 34675 when there is one.
QByteArray Tiff(const QByteArray& profile, bool bigEndian, bool bigTiff)
{
    struct Entry {
        quint16 tag, type;
        quint64 count, value;
    };
    QByteArray file;
    auto put = [&](quint64 value, int size) {
        for (int i = 0; i < size; ++i) {
            const int shift = bigEndian ? (size - 1 - i) * 8 : i * 8;
            file += char((value >> shift) & 0xFF);
        }
    };
    const int offsetSize = bigTiff ? 8 : 4;
    file += bigEndian ? "MM" : "II";
    put(bigTiff ? 43 : 42, 2);
    if (bigTiff) {
        put(8, 2);
        put(0, 2);
    }
    const quint64 pixels = quint64(file.size() + offsetSize);
    put(pixels + 4, offsetSize); // the directory follows the pixel and a pad
    file += QByteArray("\xDC\x1E\x28\x00", 4);
    std::vector<Entry> entries = {{256, 3, 1, 1},   {257, 3, 1, 1}, {258, 3, 3, 8}, {259, 3, 1, 1},
                                  {262, 3, 1, 2},   {273, 4, 1, pixels}, {277, 3, 1, 3}, {278, 3, 1, 1},
                                  {279, 4, 1, 3}};
    const int entrySize = bigTiff ? 20 : 12;
    const quint64 profileAt = pixels + 4 + (bigTiff ? 8 : 2) + (entries.size() + 1) * entrySize + offsetSize;
    if (!profile.isEmpty())
        entries.push_back({34675, 7, quint64(profile.size()), profileAt});
    // BitsPerSample 8,8,8 does not fit in four bytes: one 8 stands for all, as readers allow.
    entries[2].count = 1;
    put(entries.size(), bigTiff ? 8 : 2);
    for (const Entry& entry : entries) {
        put(entry.tag, 2);
        put(entry.type, 2);
        put(entry.count, offsetSize);
        // Short and long values sit at the start of the value field.
        const int valueSize = entry.type == 3 ? 2 : entry.type == 4 ? 4 : offsetSize;
        put(entry.value, valueSize);
        put(0, offsetSize - valueSize);
    }
    put(0, offsetSize);
    if (!profile.isEmpty()) {
        EXPECT_EQ(quint64(file.size()), profileAt);
        file += profile;
    }
    return file;
}

QByteArray Deflated(const QByteArray& bytes)
{
    uLongf size = compressBound(uLong(bytes.size()));
    QByteArray out(int(size), '\0');
    compress2(reinterpret_cast<Bytef*>(out.data()), &size, reinterpret_cast<const Bytef*>(bytes.constData()),
              uLong(bytes.size()), 9);
    out.resize(int(size));
    return out;
}

// A PNG chunk with its length and CRC.
QByteArray PngChunk(const char* type, const QByteArray& data)
{
    QByteArray chunk(4, '\0');
    qToBigEndian(quint32(data.size()), chunk.data());
    const QByteArray body = QByteArray(type, 4) + data;
    QByteArray crc(4, '\0');
    qToBigEndian(quint32(crc32(0, reinterpret_cast<const Bytef*>(body.constData()), uInt(body.size()))), crc.data());
    return chunk + body + crc;
}

// A PNG without a profile, with the chunk put in after IHDR.
QByteArray PngWith(const QByteArray& chunk)
{
    const QByteArray plain = Encode(RedPatch(QColorSpace()), "png");
    const int afterHeader = 8 + 8 + 13 + 4;
    return plain.left(afterHeader) + chunk + plain.mid(afterHeader);
}

} // namespace

TEST(EmbeddedProfile, ReadsTheProfileQtWritesIntoJpegAndPng)
{
    for (const auto space : {QColorSpace::DisplayP3, QColorSpace::AdobeRgb, QColorSpace::SRgb}) {
        const QByteArray profile = QColorSpace(space).iccProfile();
        ASSERT_FALSE(profile.isEmpty());
        for (const char* format : {"jpg", "png"}) {
            SCOPED_TRACE(format);
            EXPECT_EQ(EmbeddedProfileOfBytes(Encode(RedPatch(QColorSpace(space)), format)), profile);
        }
    }
}

TEST(EmbeddedProfile, PicturesWithoutAProfileAndOtherFilesGiveNothing)
{
    for (const char* format : {"jpg", "png", "bmp", "tif"})
        EXPECT_TRUE(EmbeddedProfileOfBytes(Encode(RedPatch(QColorSpace()), format)).isEmpty()) << format;
    EXPECT_TRUE(EmbeddedProfileOfBytes(QByteArray()).isEmpty());
    EXPECT_TRUE(EmbeddedProfileOfBytes(QByteArray("\xFF\xD8", 2)).isEmpty());
    EXPECT_TRUE(EmbeddedProfileOfFile(QStringLiteral("/nonexistent/picture.jpg")).isEmpty());
}

TEST(EmbeddedProfile, JoinsJpegSegmentsInTheirSequenceOrder)
{
    const QByteArray profile = BigProfile(70000);
    ASSERT_GT(profile.size(), 2 * 65519);
    const QByteArray jpeg = JpegWith(IccSegments(profile, 3, {2, 3, 1}));
    ASSERT_FALSE(QImage::fromData(jpeg).isNull());
    EXPECT_EQ(EmbeddedProfileOfBytes(jpeg), profile);
}

TEST(EmbeddedProfile, JpegSegmentsMissingRepeatedOrDisagreeingGiveNothing)
{
    const QByteArray profile = BigProfile(70000);
    EXPECT_TRUE(EmbeddedProfileOfBytes(JpegWith(IccSegments(profile, 3, {1, 3}))).isEmpty());
    EXPECT_TRUE(EmbeddedProfileOfBytes(JpegWith(IccSegments(profile, 3, {1, 2, 2, 3}))).isEmpty());
    EXPECT_TRUE(
        EmbeddedProfileOfBytes(JpegWith(IccSegments(profile, 3, {1, 2}) + IccSegments(profile, 3, {3}, 4))).isEmpty());
    EXPECT_TRUE(EmbeddedProfileOfBytes(JpegWith(IccSegments(profile, 3, {1, 2, 3}, 2))).isEmpty());
    // Bytes that are no ICC profile.
    EXPECT_TRUE(EmbeddedProfileOfBytes(JpegWith(IccSegments(QByteArray(400, 'x'), 1, {1}))).isEmpty());
}

TEST(EmbeddedProfile, ReadsTiffAndBigTiffInBothByteOrders)
{
    const QByteArray profile = QColorSpace(QColorSpace::DisplayP3).iccProfile();
    for (bool bigEndian : {false, true}) {
        for (bool bigTiff : {false, true}) {
            SCOPED_TRACE(testing::Message() << "big-endian " << bigEndian << ", BigTIFF " << bigTiff);
            const QByteArray tiff = Tiff(profile, bigEndian, bigTiff);
            if (!bigTiff) {
                const QImage read = QImage::fromData(tiff, "TIFF");
                ASSERT_FALSE(read.isNull());
                EXPECT_EQ(read.pixel(0, 0), qRgb(220, 30, 40));
            }
            EXPECT_EQ(EmbeddedProfileOfBytes(tiff), profile);
            EXPECT_TRUE(EmbeddedProfileOfBytes(Tiff(QByteArray(), bigEndian, bigTiff)).isEmpty());
        }
    }
}

// A file's first bytes are read once; segments within them, across their end and beyond it
// read as the same bytes in memory do, also where the file is cut inside a segment.
TEST(EmbeddedProfile, FileAndBytesAgree)
{
    QTemporaryDir dir;
    const QByteArray jpeg = JpegWith(IccSegments(BigProfile(70000), 3, {1, 2, 3}));
    const QByteArray tiff = Tiff(BigProfile(90000), false, false);
    const struct {
        const char* name;
        QByteArray bytes;
        bool hasProfile;
    } cases[] = {
        {"three segments", jpeg, true},
        {"cut in the second segment", jpeg.left(60000), false},
        {"cut in the third segment", jpeg.left(100000), false},
        {"png", Encode(RedPatch(QColorSpace(QColorSpace::DisplayP3)), "png"), true},
        {"tiff whose profile runs past the first bytes", tiff, true},
        {"tiff cut in its profile", tiff.left(80000), false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QString path = dir.filePath(QString::fromLatin1(c.name));
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(c.bytes);
        file.close();
        EXPECT_EQ(EmbeddedProfileOfFile(path), EmbeddedProfileOfBytes(c.bytes));
        EXPECT_EQ(!EmbeddedProfileOfFile(path).isEmpty(), c.hasProfile);
    }
}

TEST(EmbeddedProfile, PngProfileThatInflatesBeyondTheLimitGivesNothing)
{
    // Zeros inflate a thousandfold: a small chunk that would fill memory.
    const QByteArray bomb = Deflated(QByteArray(kMaxEmbeddedProfile + 1, '\0'));
    QElapsedTimer timer;
    timer.start();
    EXPECT_TRUE(EmbeddedProfileOfBytes(PngWith(PngChunk("iCCP", QByteArray("icc\0\0", 5) + bomb))).isEmpty());
    EXPECT_LT(timer.elapsed(), 2000);
    // A sound chunk put in by hand reads.
    const QByteArray profile = BigProfile(1000);
    EXPECT_EQ(EmbeddedProfileOfBytes(PngWith(PngChunk("iCCP", QByteArray("icc\0\0", 5) + Deflated(profile)))), profile);
}

// Every file cut short, and every byte of its headers changed, reads as a profile or as
// nothing (under the address sanitizer: never outside the bytes).
TEST(EmbeddedProfile, CutOrChangedFilesNeverReadOutsideTheirBytes)
{
    const QByteArray profile = QColorSpace(QColorSpace::DisplayP3).iccProfile();
    const QByteArray files[] = {JpegWith(IccSegments(profile, 2, {1, 2})),
                                Encode(RedPatch(QColorSpace(QColorSpace::DisplayP3)), "png"),
                                Tiff(profile, false, false), Tiff(profile, true, true)};
    for (const QByteArray& whole : files) {
        for (int size = 0; size < whole.size(); ++size) {
            const QByteArray read = EmbeddedProfileOfBytes(whole.left(size));
            EXPECT_TRUE(read.isEmpty() || read == profile) << size;
        }
        const int headers = qMin(whole.size(), 400);
        for (int at = 0; at < headers; ++at) {
            for (char value : {char(0x00), char(0xFF), char(0x7F)}) {
                QByteArray changed = whole;
                changed[at] = value;
                EmbeddedProfileOfBytes(changed);
            }
        }
    }
}
