// Pictures are read with their metadata bounded: a PNG whose text chunks inflate far beyond
// its pixels is read without them, on every path that decodes a picture file, so a crafted
// file of a few hundred kilobytes costs what its pixels cost.

#include "imaging/maskpairing.h"
#include "imaging/picturereader.h"

#include "picturehelpers.h"
#include "support/printers.h"
#include "support/testsupport.h"

#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <zlib.h>

#include <functional>
#include <vector>

namespace {

using namespace picturetest;

// Frames data as a PNG chunk: length, type, data, checksum. The length counts the data alone,
// without the type, and both numbers are written high byte first, so 300 becomes 00 00 01 2C.
QByteArray Chunk(const char* type, const QByteArray& data)
{
    QByteArray chunk;
    const quint32 length = quint32(data.size());
    for (int shift = 24; shift >= 0; shift -= 8)
        chunk.append(char((length >> shift) & 0xFF));
    chunk.append(type, 4).append(data);
    // The checksum covers type and data but not the length, hence the start at offset 4 and the
    // count of 4 + data.size().
    const uLong crc = crc32(crc32(0, nullptr, 0), reinterpret_cast<const Bytef*>(chunk.constData() + 4), uInt(4 + data.size()));
    for (int shift = 24; shift >= 0; shift -= 8)
        chunk.append(char((crc >> shift) & 0xFF));
    return chunk;
}

// A zlib stream of that many letters: a few bytes for each megabyte.
QByteArray Deflated(int bytes)
{
    const QByteArray plain(bytes, 'A');
    // compressBound gives the worst case for the buffer. compress2 then sets size to what it
    // wrote, and the resize below cuts off the unused zeros, which would otherwise end up in the
    // chunk.
    uLongf size = compressBound(uLong(plain.size()));
    QByteArray packed(int(size), '\0');
    compress2(reinterpret_cast<Bytef*>(packed.data()), &size, reinterpret_cast<const Bytef*>(plain.constData()),
              uLong(plain.size()), 9);
    packed.resize(int(size));
    return packed;
}

// The first of the two zero bytes ends the keyword, the second names the compression method,
// deflate.
QByteArray ZText(const char* keyword, const QByteArray& deflated)
{
    return Chunk("zTXt", QByteArray(keyword) + QByteArray(2, '\0') + deflated);
}

// The pattern's PNG with the chunks after its header.
QByteArray PngWith(const std::vector<QByteArray>& chunks)
{
    QByteArray png = Encode(Pattern(4, 4));
    // The signature is 8 bytes; the header chunk has 12 bytes of length, type and checksum around
    // 13 of data. The new chunks thus go in at 33, before the pixels, where a reader meets them
    // first.
    const int afterHeader = 8 + 12 + 13;
    QByteArray extra;
    for (const QByteArray& chunk : chunks)
        extra += chunk;
    return png.insert(afterHeader, extra);
}

// The chunks come from a function, so the megabytes of text are built when a case runs and not
// when the tests are registered. leftOut is the answer expected from TextLeftOut; it also says
// that no text key may remain.
struct TextCase {
    const char* name;
    std::function<std::vector<QByteArray>()> chunks;
    bool leftOut;
};

class BoundedText : public testing::TestWithParam<TextCase> {};

TEST_P(BoundedText, TextBeyondTheBoundIsLeftOutAndThePixelsStay)
{
    const QByteArray png = PngWith(GetParam().chunks());
    QTemporaryDir dir;
    // The name's suffix does not decide: a PNG named as a JPEG is read as what it is.
    const QString path = dir.filePath("crafted.jpg");
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(png);
    // Closed by hand because the QFile lives on through the loop, where the reader opens the same
    // path.
    file.close();

    const QImage expected = Pattern(4, 4);
    // The reader has one constructor for a path and one for bytes; both have to reach the same
    // decision for the same file.
    for (const bool fromFile : {true, false}) {
        SCOPED_TRACE(fromFile ? "file" : "bytes");
        std::unique_ptr<ovuImage::BoundedImageReader> reader =
            fromFile ? std::make_unique<ovuImage::BoundedImageReader>(path)
                     : std::make_unique<ovuImage::BoundedImageReader>(png);
        (*reader)->setDecideFormatFromContent(true);
        // Asked before any pixels are read: the decision is already made then, and the size and
        // the pixels must still come out right after it.
        EXPECT_EQ(reader->TextLeftOut(), GetParam().leftOut);
        EXPECT_EQ((*reader)->size(), QSize(4, 4));
        const QImage read = (*reader)->read();
        EXPECT_EQ(read.convertToFormat(QImage::Format_RGB32), expected);
        qint64 text = 0;
        // Adds up the texts under all keys, since the bound holds for a picture's text as a whole
        // and not for each entry.
        for (const QString& key : read.textKeys())
            text += read.text(key).size();
        EXPECT_LE(text, ovuImage::kMaxPictureTextBytes);
        // All or nothing: once the text is over the bound no key is left, even a short one, while
        // text within it is kept.
        EXPECT_EQ(read.textKeys().isEmpty(), GetParam().leftOut);
    }
}

// The cases take the bound from both sides. A few hundred bytes of text are kept, while twelve
// comments of 100 KiB, 1,228,800 bytes together, are left out. Each of the three text chunk types
// appears on both sides.
INSTANTIATE_TEST_SUITE_P(
    Cases, BoundedText,
    testing::Values(
        TextCase{"ASmallComment", [] { return std::vector<QByteArray>{ZText("Comment", Deflated(100))}; }, false},
        TextCase{"SmallTextOfEachKind",
                 [] {
                     // The lengths are given because the literals contain zero bytes, at which a
                     // plain C string would end: 5 + 1 + 1 = 7 for the title, 3 + 5 + 4 = 12 for
                     // the XML.
                     return std::vector<QByteArray>{Chunk("tEXt", QByteArray("Title\0a", 7)), ZText("Comment", Deflated(500)),
                                                    Chunk("iTXt", QByteArray("XML\0\0\0\0\0<x/>", 12))};
                 },
                 false},
        TextCase{"OneCommentInflatingToEightMegabytes",
                 [] { return std::vector<QByteArray>{ZText("Comment", Deflated(8 << 20))}; }, true},
        TextCase{"ManyCommentsBeyondTheBoundTogether",
                 [] { return std::vector<QByteArray>(12, ZText("Comment", Deflated(100 << 10))); }, true},
        TextCase{"CompressedInternationalText",
                 [] {
                     // The keyword has 17 characters and 5 bytes follow it, 22 in all. The \1
                     // after the terminating zero flags the text as compressed; the last two zeros
                     // end an empty language and an empty translated keyword.
                     return std::vector<QByteArray>{
                         Chunk("iTXt", QByteArray("XML:com.adobe.xmp\0\1\0\0\0", 22) + Deflated(8 << 20))};
                 },
                 true},
        TextCase{"PlainTextOfTwoMegabytes",
                 [] { return std::vector<QByteArray>{Chunk("tEXt", "Comment" + QByteArray(1, '\0') + QByteArray(2 << 20, 'x'))}; },
                 true}),
    testsupport::CaseNameFromField(&TextCase::name));

TEST(BoundedText, OtherFilesAndDamagedChunksAreLeftToTheReader)
{
    // A JPEG, a PNG cut inside its text, a text chunk whose length runs past the end.
    QByteArray runsPast = PngWith({});
    // The length field reads 0x00200000, 2,097,152 bytes, in a file of far fewer.
    runsPast.insert(33, QByteArray("\x00\x20\x00\x00zTXt", 8));
    // Of the 60 bytes kept, 33 are signature and header, 8 the chunk's length and type, and 9 the
    // keyword with its two zeros, so only 10 bytes of the deflated text remain.
    const QByteArray cut = PngWith({ZText("Comment", Deflated(8 << 20))}).left(60);
    for (const QByteArray& bytes : {Encode(Pattern(4, 4), "jpg"), cut, runsPast}) {
        QByteArray copy = bytes;
        QBuffer buffer(&copy);
        QImageReader plain(&buffer);
        ovuImage::BoundedImageReader bounded(bytes);
        // Only success is compared: the bounded reader must read or refuse exactly where a plain
        // QImageReader does.
        EXPECT_EQ(bounded->read().isNull(), plain.read().isNull());
    }
}

// What Qt's reader would pay for this file: seconds and most of a gigabyte at each look.
QByteArray Crafted()
{
    // Deflated once and used 30 times: 30 × 7 MiB is 210 MiB of text once inflated, around a
    // picture of 4 by 4 pixels.
    const QByteArray chunk = ZText("Comment", Deflated(7 << 20));
    return PngWith(std::vector<QByteArray>(30, chunk));
}

// A way into the picture code. Each function gets the file both as a path and as bytes and uses
// the one its path takes.
struct PathCase {
    const char* name;
    // Decodes the file; answers the pixels it read, or a null image where the path hands
    // out none of its own.
    std::function<QImage(const QString& path, const QByteArray& bytes)> decode;
};

// Carries the parameter only; each case writes its own file.
class BoundedPath : public testing::TestWithParam<PathCase> {};

TEST_P(BoundedPath, CostsWhatThePixelsCost)
{
    const QByteArray png = Crafted();
    QTemporaryDir dir;
    const QString path = dir.filePath("crafted.png");
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(png);
    file.close();

    // Started after the file has been built and written, so the limit of one second is spent on
    // decoding alone.
    QElapsedTimer timer;
    timer.start();
    const QImage read = GetParam().decode(path, png);
    EXPECT_LT(timer.elapsed(), 1000) << "the text was inflated";
    // A path that returns pixels must also return the right ones, so that being quick by failing
    // does not count.
    if (!read.isNull()) {
        EXPECT_EQ(read.convertToFormat(QImage::Format_RGB32), Pattern(4, 4));
    }
}

QImage Pixels(const ovuImage::ImagePtr& picture)
{
    return BitmapToQImage(picture);
}

INSTANTIATE_TEST_SUITE_P(
    Paths, BoundedPath,
    testing::Values(
        PathCase{"EngineFile",
                 [](const QString& path, const QByteArray&) {
                     ovuImage::ImagePtr picture;
                     ovuImage::CreateImage(&picture);
                     EXPECT_EQ(picture->LoadFile(path, 0), S_OK);
                     return Pixels(picture);
                 }},
        PathCase{"EngineFileScaled",
                 [](const QString& path, const QByteArray&) {
                     ovuImage::ImagePtr picture;
                     ovuImage::CreateImage(&picture);
                     // The size asked for is the picture's own, 4 by 4, so the result can still be
                     // compared with the pattern pixel by pixel.
                     EXPECT_EQ(As<ovuImage::IImageExtended>(picture)->LoadFileScaled(path, 4, 4), S_OK);
                     return Pixels(picture);
                 }},
        PathCase{"EngineStream",
                 [](const QString&, const QByteArray& bytes) {
                     ovuImage::ImagePtr picture;
                     ovuImage::CreateImage(&picture);
                     QByteArray copy = bytes;
                     CBytes_IStream stream(&copy);
                     EXPECT_EQ(As<ovuImage::IImageExtended>(picture)->LoadEncodedFromStream(&stream, 0), S_OK);
                     return Pixels(picture);
                 }},
        PathCase{"MaskPairing",
                 [](const QString& path, const QByteArray&) {
                     // The value is checked only to see that the file was read; the null image
                     // returned next makes the test skip its pixel comparison.
                     EXPECT_GE(ReadMaskPairingValues(path).colourfulness, 0.0);
                     return QImage();
                 }},
        PathCase{"PictureBytes",
                 [](const QString&, const QByteArray& bytes) { return ovuImage::ReadPictureBytes(bytes); }}),
    testsupport::CaseNameFromField(&PathCase::name));

} // namespace
