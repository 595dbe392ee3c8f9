#include "imaging/picturereader.h"

#include "imaging/pixelbuffers.h"

#include <QFile>
#include <QFileInfo>
#include <QtEndian>
#include <QtPlugin>

#include <zlib.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <new>

// BMP and PNG files are read by the engine's readers wherever a picture is read
// (checkedreaders.cpp); registered here, where every picture from outside passes.
Q_IMPORT_PLUGIN(CheckedReaders)

namespace ovuImage {

namespace {

constexpr char kPngSignature[] = "\x89PNG\r\n\x1a\n";
constexpr qint64 kSignatureBytes = 8;
// Length and type before a chunk's data, its check after.
constexpr qint64 kChunkHeadBytes = 8;
constexpr qint64 kChunkFrameBytes = 12;
constexpr quint32 kMaxChunkLength = 0x7FFFFFFF;
// What deflate adds to stored data at most, besides the stream's head: a compressed text
// longer than its bound and this inflates beyond the bound.
constexpr qint64 kDeflateSlack = 1024;

bool IsTextChunk(const char* type)
{
    return std::memcmp(type, "tEXt", 4) == 0 || std::memcmp(type, "zTXt", 4) == 0 || std::memcmp(type, "iTXt", 4) == 0;
}

// How many bytes the zlib stream inflates to, counted up to one past the limit.
qint64 InflatedBytes(const char* data, qint64 size, qint64 limit)
{
    // On the heap, not kept by each thread: every thread the program makes would map and
    // clear a buffer of this size as it starts.
    constexpr uInt kScratch = 65536;
    const std::unique_ptr<unsigned char[]> scratch(new (std::nothrow) unsigned char[kScratch]);
    z_stream z;
    std::memset(&z, 0, sizeof z);
    if (!scratch || inflateInit(&z) != Z_OK)
        return limit + 1;
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data));
    z.avail_in = uInt(size);
    qint64 total = 0;
    int status = Z_OK;
    while (status == Z_OK && total <= limit) {
        z.next_out = scratch.get();
        z.avail_out = kScratch;
        status = inflate(&z, Z_NO_FLUSH);
        total += qint64(kScratch - z.avail_out);
    }
    inflateEnd(&z);
    return total;
}

// The text a chunk's data holds once inflated, counted up to one past the limit. A chunk
// too damaged to hold text counts as its bytes, as the reader would skip it.
qint64 ChunkTextBytes(const char* type, const QByteArray& data, qint64 limit)
{
    const int keywordEnd = data.indexOf('\0');
    if (std::memcmp(type, "tEXt", 4) == 0 || keywordEnd < 0)
        return data.size();
    if (std::memcmp(type, "zTXt", 4) == 0) {
        const int start = keywordEnd + 2;
        if (start > data.size())
            return data.size();
        return start + InflatedBytes(data.constData() + start, data.size() - start, limit);
    }
    // iTXt: keyword, compression flag and method, language, translated keyword, text.
    const int flag = keywordEnd + 1;
    const int language = data.indexOf('\0', flag + 2);
    const int translated = language < 0 ? -1 : data.indexOf('\0', language + 1);
    if (flag + 1 >= data.size() || translated < 0 || data.at(flag) == 0)
        return data.size();
    const int start = translated + 1;
    return start + InflatedBytes(data.constData() + start, data.size() - start, limit);
}

// The PNG's bytes up to the chunk that runs past the end of the file, which no reader sees;
// with `dropTexts`, every text chunk left out too.
QByteArray WithinFile(const QByteArray& png, bool dropTexts)
{
    QByteArray out = png.left(int(kSignatureBytes));
    qint64 at = kSignatureBytes;
    while (at + kChunkHeadBytes <= png.size()) {
        const char* head = png.constData() + at;
        const qint64 end = at + kChunkFrameBytes + qFromBigEndian<quint32>(head);
        if (end > png.size())
            break;
        if (!dropTexts || !IsTextChunk(head + 4))
            out += png.mid(int(at), int(end - at));
        at = end;
    }
    return out;
}

} // namespace

QByteArray BoundedPng(QIODevice& device, bool* textsLeftOut)
{
    *textsLeftOut = false;
    if (!device.seek(0) || device.read(kSignatureBytes) != QByteArray(kPngSignature, int(kSignatureBytes)))
        return QByteArray();
    const qint64 size = device.size();
    qint64 at = kSignatureBytes;
    qint64 text = 0;
    bool over = false, pastTheEnd = false;
    char head[kChunkHeadBytes];
    while (!over && device.seek(at) && device.read(head, kChunkHeadBytes) == kChunkHeadBytes) {
        const quint32 length = qFromBigEndian<quint32>(head);
        if (at + kChunkFrameBytes + qint64(length) > size) {
            pastTheEnd = true;
            break;
        }
        if (length > kMaxChunkLength || std::memcmp(head + 4, "IEND", 4) == 0)
            break;
        if (IsTextChunk(head + 4)) {
            const qint64 left = kMaxPictureTextBytes - text;
            if (qint64(length) > left + kDeflateSlack) {
                over = true;
                break;
            }
            const QByteArray data = device.read(length);
            text += ChunkTextBytes(head + 4, data, left);
            over = text > kMaxPictureTextBytes;
        }
        at += kChunkFrameBytes + length;
    }
    if ((!over && !pastTheEnd) || !device.seek(0))
        return QByteArray();
    *textsLeftOut = over;
    return WithinFile(device.readAll(), over);
}

BoundedImageReader::BoundedImageReader(const QString& path)
{
    // Pipes and devices are left to Qt's reader alone: opening one here would wait for its
    // writer, and what a look here read would be gone.
    QFile file(path);
    if (QFileInfo(path).isFile() && file.open(QIODevice::ReadOnly) && !file.isSequential()) {
        const QByteArray bounded = BoundedPng(file, &m_leftOut);
        if (!bounded.isNull()) {
            UseBytes(bounded, "png");
            return;
        }
        QImageReader probe;
        if (file.seek(0))
            probe.setDevice(&file);
        if (LeaveUnread(probe, file.size()))
            return;
    }
    m_reader.setFileName(path);
}

BoundedImageReader::BoundedImageReader(const QByteArray& bytes, const QByteArray& format)
{
    QByteArray copy = bytes;
    QBuffer probe(&copy);
    probe.open(QIODevice::ReadOnly);
    const QByteArray bounded = BoundedPng(probe, &m_leftOut);
    UseBytes(bounded.isNull() ? bytes : bounded, format);
    if (bounded.isNull() && probe.seek(0)) {
        QImageReader sizes(&probe, format);
        LeaveUnread(sizes, bytes.size());
    }
}

namespace {

// The size of the picture the reader would make: a GIF file's is its screen's, which its
// reader does not tell before it reads the first image.
QSize PictureSize(QImageReader& probe)
{
    if (probe.format() != "gif" || !probe.device())
        return probe.size();
    const QByteArray head = probe.device()->peek(10);
    if (head.size() < 10)
        return QSize();
    const QSize screen(qFromLittleEndian<quint16>(head.constData() + 6), qFromLittleEndian<quint16>(head.constData() + 8));
    return screen.isEmpty() ? QSize() : screen;
}

} // namespace

bool BoundedImageReader::LeaveUnread(QImageReader& probe, qint64 fileBytes)
{
    const QSize size = PictureSize(probe);
    m_tooLarge = size.isValid() && qint64(size.width()) * size.height() > kMaxPicturePixels;
    m_tooShort = !m_tooLarge && !FileCanHoldPicture(probe.format(), size, fileBytes);
    if (!m_tooLarge && !m_tooShort)
        return false;
    m_claimed = size;
    m_reader.setDevice(nullptr);
    m_buffer.close();
    m_bytes.clear();
    m_buffer.setBuffer(&m_bytes);
    m_buffer.open(QIODevice::ReadOnly);
    m_reader.setDevice(&m_buffer);
    return true;
}

QImage ReadPictureBytes(const QByteArray& bytes)
{
    BoundedImageReader bounded(bytes);
    return bounded->read();
}

bool FileCanHoldPicture(const QByteArray& format, QSize size, qint64 fileBytes)
{
    if (!size.isValid() || fileBytes < 0)
        return true;
    const double pixels = double(size.width()) * size.height();
    // The most pixels a byte of the file codes, by what its coding can do at best.
    double perByte = double(1 << 17);
    if (format == "gif")
        perByte = 4096.0 * 8 / 12; // a code of 12 bits makes 4,096 pixels at most
    else if (format == "png")
        perByte = 258.0 * 8 / 2 * 8; // a match of two bits makes 258 bytes of 1-bit pixels
    else if (format == "tif" || format == "tiff")
        perByte = 8.0 * size.width(); // a fax-coded row as its reference row takes a bit
    else if (format == "pbm" || format == "pgm" || format == "ppm" || format == "xbm" || format == "wbmp")
        perByte = 8;
    else if (format == "xpm")
        perByte = 1;
    else if (format == "tga")
        perByte = 128; // a run of 128 pixels takes two bytes at least
    return pixels <= double(fileBytes) * perByte;
}

void BoundedImageReader::UseBytes(const QByteArray& bytes, const QByteArray& format)
{
    m_bytes = bytes;
    m_buffer.setBuffer(&m_bytes);
    m_buffer.open(QIODevice::ReadOnly);
    m_reader.setDevice(&m_buffer);
    if (!format.isEmpty())
        m_reader.setFormat(format);
}

} // namespace ovuImage
