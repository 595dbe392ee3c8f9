/*
 * Checks DecodePlainPng, the short way for plain PNG files, against Qt's own PNG reader, which
 * serves as the reference. WrittenPng filters, compresses and frames an image by hand, so that
 * filters, window sizes and extra chunks can be chosen, and ExpectAsQtReads compares the two
 * decoders' results. Files the short way has to decline are also wrapped by FormOf and loaded by
 * LoadForm, to see that the picture then gets Qt's pixels or the load fails as invalid data. The
 * last test compares pictures loaded from a stream with the same ones loaded from a file.
 */
#include "picturehelpers.h"

#include "imaging/picture.h"
#include "imaging/pngdecoder.h"

#include <QtEndian>

#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>

#include <zlib.h>

using namespace ovuImage;
using namespace picturetest;

namespace {

// What loading a form must return when its pixels cannot be read or their size disagrees with its
// header.
const HRESULT E_BAD_DATA = HRESULT_FROM_WIN32(ERROR_INVALID_DATA);


// The reference for the whole file. A null image means that Qt refuses the bytes, and the tests
// branch on that.
QImage ReadByQtReader(const QByteArray& bytes)
{
    QByteArray copy = bytes;
    QBuffer buffer(&copy);
    buffer.open(QIODevice::ReadOnly);
    return QImageReader(&buffer, "png").read();
}

// Type and body are joined first because the checksum runs over both, while the length counts the
// body alone.
void AppendChunk(QByteArray& png, const char* type, const QByteArray& body)
{
    char length[4];
    qToBigEndian(quint32(body.size()), length);
    png.append(length, 4);
    const QByteArray typed = QByteArray(type, 4) + body;
    png.append(typed);
    char crc[4];
    qToBigEndian(quint32(crc32(0, reinterpret_cast<const Bytef*>(typed.constData()), uInt(typed.size()))), crc);
    png.append(crc, 4);
}

// PNG's Paeth predictor: of left (a), above (b) and above left (c) it picks the one nearest to a +
// b - c. For 10, 20 and 15 the estimate is 15, the distances are 5, 5 and 0, and c is chosen. Ties
// go to a, then b; a decoder follows the same order, so changing it here would write files that
// decode to other pixels.
int PaethOf(int a, int b, int c)
{
    const int p = a + b - c, pa = std::abs(p - a), pb = std::abs(p - b), pc = std::abs(p - c);
    return pa <= pb && pa <= pc ? a : pb <= pc ? b : c;
}

// The samples of a row of the image as a PNG file holds them.
QByteArray Samples(const QImage& image, int y, int channels)
{
    QByteArray row;
    for (int x = 0; x < image.width(); ++x) {
        // A grey row already holds one byte per pixel, so it is copied as it is.
        if (channels == 1) {
            row.append(char(image.constScanLine(y)[x]));
            continue;
        }
        // Valid only for the 32-bit formats. Taking the channels out one by one gives red, green,
        // blue whatever the byte order of the machine.
        const QRgb p = reinterpret_cast<const QRgb*>(image.constScanLine(y))[x];
        row.append(char(qRed(p))).append(char(qGreen(p))).append(char(qBlue(p)));
        if (channels == 4)
            row.append(char(qAlpha(p)));
    }
    return row;
}

// How WrittenPng departs from the plainest file. The defaults give filter 0 in every row, the full
// 32 KiB window and no chunk between header and pixels.
struct PngShape {
    // The answer goes into the file unchecked, so a test can also ask for a type that PNG does not
    // have.
    std::function<int(int)> filterOfRow = [](int) { return 0; };
    // The window is 2 to this power: 15 gives 32,768 bytes, 9 gives 512.
    int windowBits = 15;
    // Called when signature and header are written and the pixels are not; what it appends lands
    // between them.
    std::function<void(QByteArray& png)> beforePixels = [](QByteArray&) {};
};

// A PNG file of a grey, RGB32 or ARGB32 image written here, its rows filtered as the shape
// asks, so that every filter type can be made to occur.
QByteArray WrittenPng(const QImage& image, const PngShape& shape = {})
{
    const int channels = image.format() == QImage::Format_Grayscale8 ? 1 : image.hasAlphaChannel() ? 4 : 3;
    QByteArray header(13, '\0');
    qToBigEndian(quint32(image.width()), header.data());
    qToBigEndian(quint32(image.height()), header.data() + 4);
    // Eight bits a sample; the next byte is the colour type, 0 for grey, 2 for RGB, 6 for RGB with
    // alpha. The last three header bytes stay 0: compression, filter method and no interlacing.
    header[8] = 8;
    header[9] = char(channels == 1 ? 0 : channels == 3 ? 2 : 6);
    QByteArray filtered;
    // PNG treats the row above the first as zeros, so filters 2 to 4 work in row 0 too.
    QByteArray above(image.width() * channels, '\0');
    for (int y = 0; y < image.height(); ++y) {
        const QByteArray row = Samples(image, y, channels);
        const int filter = shape.filterOfRow(y);
        filtered.append(char(filter));
        for (int i = 0; i < row.size(); ++i) {
            // The neighbours are one whole pixel away, so red is predicted from red; left of the
            // first pixel they count as 0. They come from the unfiltered rows, which is what a
            // decoder has rebuilt by then.
            const int a = i >= channels ? uchar(row[i - channels]) : 0, b = uchar(above[i]),
                      c = i >= channels ? uchar(above[i - channels]) : 0;
            // An unknown type falls to a prediction of 0, so its row holds plain samples and only
            // the type byte is wrong.
            const int predicted = filter == 1 ? a : filter == 2 ? b : filter == 3 ? (a + b) / 2 : filter == 4 ? PaethOf(a, b, c) : 0;
            // The difference wraps at 256: 10 predicted as 20 is stored as 246, and a decoder gets
            // 246 + 20 = 266, which is 10 again.
            filtered.append(char(uchar(row[i]) - predicted));
        }
        above = row;
    }
    z_stream z{};
    EXPECT_EQ(deflateInit2(&z, 6, Z_DEFLATED, shape.windowBits, 8, Z_DEFAULT_STRATEGY), Z_OK);
    // deflateBound makes the buffer large enough for a single call, which is why the call below
    // must report the end of the stream.
    QByteArray compressed(int(deflateBound(&z, uLong(filtered.size()))), '\0');
    z.next_in = reinterpret_cast<Bytef*>(filtered.data());
    z.avail_in = uInt(filtered.size());
    z.next_out = reinterpret_cast<Bytef*>(compressed.data());
    z.avail_out = uInt(compressed.size());
    EXPECT_EQ(deflate(&z, Z_FINISH), Z_STREAM_END);
    compressed.resize(int(z.total_out));
    deflateEnd(&z);

    QByteArray png("\x89PNG\r\n\x1a\n", 8);
    AppendChunk(png, "IHDR", header);
    shape.beforePixels(png);
    // The pixels split over several chunks, as writers do.
    for (int at = 0; at < compressed.size(); at += 1000)
        AppendChunk(png, "IDAT", compressed.mid(at, 1000));
    AppendChunk(png, "IEND", QByteArray());
    return png;
}

// The short way's pixels must be Qt's reader's, in its format.
void ExpectAsQtReads(const QByteArray& png, const std::string& what)
{
    const QImage qt = ReadByQtReader(png);
    QImage mine;
    // A failure here leaves only this helper, so the calling test goes on to its next combination;
    // the text in what tells which one failed.
    ASSERT_TRUE(DecodePlainPng(png, qt.size(), &mine)) << what;
    EXPECT_EQ(mine.format(), qt.format()) << what;
    EXPECT_EQ(mine.size(), qt.size()) << what;
    EXPECT_TRUE(mine == qt) << what;
}

// A picture form holding the PNG file as its pixels.
QByteArray FormOf(const QByteArray& png, quint16 kind, QSize size)
{
    // The form's header takes 20 bytes, little-endian: the four letters, a 16-bit 1, the kind,
    // then width, height and byte count of the PNG in 32 bits each. The size comes from the caller
    // and not from the PNG, so that a test can make the two disagree.
    QByteArray form("OVIM", 4);
    char b[4];
    qToLittleEndian(quint16(1), b);
    form.append(b, 2);
    qToLittleEndian(kind, b);
    form.append(b, 2);
    for (quint32 v : {quint32(size.width()), quint32(size.height()), quint32(png.size())}) {
        qToLittleEndian(v, b);
        form.append(b, 4);
    }
    form.append(png);
    form.append(QByteArray(4, '\0'));
    return form;
}

// Returns the result unchecked, since some tests expect a refusal.
HRESULT LoadForm(const ImagePtr& picture, QByteArray form)
{
    CBytes_IStream stream(&form);
    return As<IImageExtended>(picture)->LoadFromStream(&stream, 0);
}

} // namespace

TEST(PngDecoding, ThePngFilesQtWritesDecodeAsQtReadsThem)
{
    // 3 formats, 6 sizes and 2 kinds of content make 36 files. The sizes include a single pixel, a
    // long row and a narrow column; filters and chunks are those Qt's writer chooses.
    for (QImage::Format format : {QImage::Format_Grayscale8, QImage::Format_RGB32, QImage::Format_ARGB32})
        for (QSize size : {QSize(1, 1), QSize(3, 2), QSize(17, 3), QSize(160, 120), QSize(1001, 7), QSize(5, 300)})
            for (bool noise : {true, false})
                ExpectAsQtReads(Encode(NoiseOrShades(size, format, noise)), "format " + std::to_string(format) + ", " +
                                                                         std::to_string(size.width()) + "x" +
                                                                         std::to_string(size.height()) +
                                                                         (noise ? " noise" : " smooth"));
}

TEST(PngDecoding, EveryFilterTypeDecodesAsQtReadsIt)
{
    // Five functions keep one type for the whole image. The last mixes them: rows 0 to 4 get 1, 4,
    // 2, 0, 3, so an image of five rows has each type once and the types follow one another.
    const std::function<int(int)> filters[] = {[](int) { return 0; }, [](int) { return 1; }, [](int) { return 2; },
                                               [](int) { return 3; }, [](int) { return 4; },
                                               [](int y) { return (y * 3 + 1) % 5; }};
    for (QImage::Format format : {QImage::Format_Grayscale8, QImage::Format_RGB32, QImage::Format_ARGB32})
        for (QSize size : {QSize(1, 1), QSize(2, 5), QSize(37, 11)})
            for (bool noise : {true, false})
                for (int f = 0; f < int(std::size(filters)); ++f) {
                    PngShape shape;
                    shape.filterOfRow = filters[f];
                    ExpectAsQtReads(WrittenPng(NoiseOrShades(size, format, noise), shape),
                                    "format " + std::to_string(format) + ", filters " + std::to_string(f) + ", " +
                                        std::to_string(size.width()) + "x" + std::to_string(size.height()));
                }
}

// A small window suffices for as many bytes as it spans; the density is read past.
TEST(PngDecoding, SmallWindowsAndTheDensityChunkDecode)
{
    PngShape shape;
    shape.filterOfRow = [](int y) { return y % 5; };
    shape.windowBits = 9;
    // The length 9 is given because the literal contains zero bytes.
    shape.beforePixels = [](QByteArray& png) { AppendChunk(png, "pHYs", QByteArray("\0\0\x0e\xc4\0\0\x0e\xc4\x01", 9)); };
    ExpectAsQtReads(WrittenPng(NoiseOrShades({10, 10}, QImage::Format_Grayscale8, true), shape), "grey in a 512-byte window");
    // Rows larger than the window are left to Qt's reader, which checks every distance.
    QImage unused;
    // With filter bytes the rows make 40 × (1 + 40 × 3) = 4840 bytes against a window of 512. The
    // grey image above has 10 × 11 = 110 bytes and fits.
    EXPECT_FALSE(DecodePlainPng(WrittenPng(NoiseOrShades({40, 40}, QImage::Format_RGB32, true), shape), {}, &unused));
}

// A pixel stream padded with empty blocks, in chunks of 1 MB and in one chunk longer than
// libpng's limit for a chunk, which it only warns about.
TEST(PngDecoding, LongPixelStreamsDecodeAsQtReadsThem)
{
    QByteArray stream("\x78\x01", 2);
    // A stored deflate block that is not the last: a zero byte, the length 0, and the length's
    // complement. It adds 5 bytes to the stream and nothing to the output.
    const QByteArray empty("\x00\x00\x00\xff\xff", 5);
    // 2 + 1,700,000 × 5 + 5 + 20 + 4 = 8,500,031 bytes, so the reserved space is enough and the
    // loop never reallocates.
    stream.reserve(8500040);
    for (int i = 0; i < 1700000; ++i)
        stream.append(empty);
    // Four rows of a filter byte 0 and four grey samples, 20 bytes in all.
    QByteArray rows;
    for (int y = 0; y < 4; ++y)
        rows.append('\0').append("\x10\x40\x80\xf0", 4);
    // The final stored block: 0x0014 is the 20 bytes of the rows, low byte first, and 0xffeb its
    // complement. A change to the rows has to be carried into both.
    stream.append("\x01\x14\x00\xeb\xff", 5).append(rows);
    char adler[4];
    // The checksum covers the output alone, so the empty blocks do not enter it. It is stored high
    // byte first, unlike the block lengths.
    qToBigEndian(quint32(adler32(1, reinterpret_cast<const Bytef*>(rows.constData()), uInt(rows.size()))), adler);
    stream.append(adler, 4);

    // The 25 bytes after the signature are the header chunk of a grey 4 by 4 image, taken from a
    // file made only for that.
    const QByteArray header = WrittenPng(NoiseOrShades({4, 4}, QImage::Format_Grayscale8, false)).mid(8, 25);
    for (int chunk : {1 << 20, int(stream.size())}) {
        QByteArray png = QByteArray("\x89PNG\r\n\x1a\n", 8) + header;
        for (int at = 0; at < stream.size(); at += chunk)
            AppendChunk(png, "IDAT", stream.mid(at, chunk));
        AppendChunk(png, "IEND", QByteArray());
        // Makes sure that there is a reference; against a null image the comparison would say
        // nothing about the pixels.
        ASSERT_FALSE(ReadByQtReader(png).isNull());
        ExpectAsQtReads(png, "chunks of " + std::to_string(chunk) + " bytes");
    }
}

// What the short way does not decode exactly as Qt's reader does, it leaves to it; broken
// files are refused as they always were.
TEST(PngDecoding, OtherAndBrokenFilesAreLeftToQtsReader)
{
    const QImage colour = NoiseOrShades({20, 12}, QImage::Format_RGB32, false);
    const QByteArray good = WrittenPng(colour);
    // The search finds the chunk's type; the chunk itself starts 4 bytes earlier, with its length.
    // The offsets below count from there.
    const int idat = good.indexOf("IDAT") - 4;
    ASSERT_GT(idat, 0);

    QImage texted = colour;
    texted.setText(QStringLiteral("Title"), QStringLiteral("x"));
    PngShape gamma;
    gamma.beforePixels = [](QByteArray& png) { AppendChunk(png, "gAMA", QByteArray("\0\0\xb1\x8f", 4)); };
    PngShape transparent;
    transparent.beforePixels = [](QByteArray& png) { AppendChunk(png, "tRNS", QByteArray("\0\x10\0\x20\0\x30", 6)); };
    QByteArray interlaced = good.left(8);
    // The 13 data bytes follow 8 of signature and 8 of length and type. The last is the interlace
    // method; only the header changes, and AppendChunk gives it a fitting checksum.
    QByteArray header = good.mid(16, 13);
    header[12] = 1;
    AppendChunk(interlaced, "IHDR", header);
    interlaced += good.mid(8 + 25);
    QByteArray badCrc = good;
    // Past the 8 bytes of length and type this is the third data byte. Its chunk's checksum is
    // left as it was and no longer fits.
    badCrc[idat + 10] = char(badCrc[idat + 10] ^ 0x01);
    QByteArray badAdler = good;
    {
        // The last byte of the pixels' checksum changed and the chunk's own sum made right.
        const int lastIdat = good.lastIndexOf("IDAT") - 4;
        const quint32 length = qFromBigEndian<quint32>(good.constData() + lastIdat);
        badAdler = good.left(lastIdat);
        QByteArray body = good.mid(lastIdat + 8, int(length));
        body[body.size() - 1] = char(body[body.size() - 1] ^ 0x01);
        AppendChunk(badAdler, "IDAT", body);
        AppendChunk(badAdler, "IEND", QByteArray());
    }
    PngShape badFilter;
    // Row 5 of the 12 carries the unknown type, so sound rows come before and after it.
    badFilter.filterOfRow = [](int y) { return y == 5 ? 5 : 0; };

    const struct {
        const char* what;
        QByteArray png;
    } cases[] = {
        {"palette", Encode(colour.convertToFormat(QImage::Format_Indexed8))},
        {"16-bit grey", Encode(colour.convertToFormat(QImage::Format_Grayscale16))},
        {"16-bit colour", Encode(colour.convertToFormat(QImage::Format_RGBA64))},
        {"texts", Encode(texted)},
        {"gamma", WrittenPng(colour, gamma)},
        {"transparency colour", WrittenPng(colour, transparent)},
        {"interlaced", interlaced},
        {"cut short in the pixels", good.left(idat + 30)},
        {"without its end", good.left(good.size() - 12)},
        {"bytes after the end", good + "x"},
        {"bad chunk checksum", badCrc},
        {"bad pixel checksum", badAdler},
        {"unknown filter type", WrittenPng(colour, badFilter)},
        {"no PNG", QByteArray("GIF89a")},
        {"wider than libpng reads", WrittenPng(NoiseOrShades({1000001, 1}, QImage::Format_Grayscale8, false))},
    };
    // Takes the last entry of the table, so the wide image has to stay there.
    EXPECT_TRUE(ReadByQtReader(cases[std::size(cases) - 1].png).isNull()) << "Qt's reader refuses the widest";
    for (const auto& c : cases) {
        QImage pixels;
        EXPECT_FALSE(DecodePlainPng(c.png, {}, &pixels)) << c.what;
        // A refusal must leave the output untouched, even when the fault appears only after some
        // rows.
        EXPECT_TRUE(pixels.isNull()) << c.what;
        // In a picture form: Qt's reader's pixels, or the refusal there always was.
        const QImage qt = ReadByQtReader(c.png);
        const bool grey = qt.format() == QImage::Format_Grayscale8 || qt.format() == QImage::Format_Grayscale16;
        // The kind written into the form has to suit the pixels: 2 with alpha, 3 for grey of
        // either depth, 1 otherwise. A null image ends up as 1, and its load is refused anyway.
        const quint16 kind = qt.hasAlphaChannel() ? 2 : grey ? 3 : 1;
        ImagePtr picture = NewPicture();
        const HRESULT hr = LoadForm(picture, FormOf(c.png, kind, colour.size()));
        if (qt.isNull()) {
            EXPECT_EQ(hr, E_BAD_DATA) << c.what;
        } else {
            EXPECT_EQ(hr, S_OK) << c.what;
            // Both sides go through a picture and back, so changes of format made on that way
            // cancel out.
            EXPECT_EQ(BitmapToQImage(picture), BitmapToQImage(Make(qt))) << c.what;
        }
    }

    // Another size than the form's header gives is refused before any pixels are made.
    QImage pixels;
    // The image is 20 by 12, so one row more is refused, and the same bytes with the right size
    // decode. The forms below repeat this with one column more.
    EXPECT_FALSE(DecodePlainPng(good, QSize(20, 13), &pixels));
    EXPECT_TRUE(DecodePlainPng(good, QSize(20, 12), &pixels));
    EXPECT_EQ(LoadForm(NewPicture(), FormOf(good, 1, QSize(21, 12))), E_BAD_DATA);
    EXPECT_EQ(LoadForm(NewPicture(), FormOf(good, 1, QSize(20, 12))), S_OK);
}

// Plain PNG files in a stream take the same way into a picture; a file is read by Qt's reader.
TEST(PngDecoding, PngFilesInStreamsLoadAsQtReadsThem)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    PngShape shape;
    // Rows 0 to 4 get the types 3, 0, 2, 4, 1, so the nine rows contain every type.
    shape.filterOfRow = [](int y) { return (y * 2 + 3) % 5; };
    for (QImage::Format format : {QImage::Format_Grayscale8, QImage::Format_RGB32, QImage::Format_ARGB32}) {
        QByteArray png = WrittenPng(NoiseOrShades({23, 9}, format, true), shape);
        const QString path = dir.filePath(QStringLiteral("in.png"));
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(png);
        file.close();
        ImagePtr fromFile = NewPicture();
        ASSERT_EQ(fromFile->LoadFile(path, 0), S_OK);

        ImagePtr fromStream = NewPicture();
        CBytes_IStream stream(&png);
        ASSERT_EQ(As<IImageExtended>(fromStream)->LoadFromStream(&stream, 0), S_OK) << format;
        // Compares the saved forms of both pictures and so more than their pixels: whatever the
        // form records has to agree as well.
        EXPECT_EQ(Form(fromStream), Form(fromFile)) << format;
        bool transparent = false;
        fromStream->HasTransparency(&transparent);
        // Of the three formats only ARGB32 has an alpha channel; the other two must not be
        // reported as transparent.
        EXPECT_EQ(transparent, format == QImage::Format_ARGB32) << format;
    }
}
