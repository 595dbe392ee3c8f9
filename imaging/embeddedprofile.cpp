/*
 * Finds the ICC profile inside a JPEG, PNG or TIFF by walking the container's headers. The three
 * entry points wrap a file, bytes or a stream in a Source, and FromSource picks the parser by the
 * first eight bytes, not by a file name. The parsers see the input through bounds-checked reads at
 * offsets counted from the picture's start, and share no state. Whatever they gather passes
 * through CheckedProfile last, so a caller gets either a profile trimmed to its declared size or
 * an empty array.
 */
#include "imaging/embeddedprofile.h"

#include "platform/storage/storageapi.h"

#include <QFile>

#include <zlib.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <vector>

namespace {

// Reads ranges of a file or of bytes; a range that is not all there reads as nothing.
class Source {
public:
    virtual ~Source() = default;
    virtual qint64 Size() const = 0;
    virtual bool Read(qint64 offset, qint64 size, char* out) = 0;

    QByteArray ReadBytes(qint64 offset, qint64 size)
    {
        // Size is compared first and then subtracted rather than added to the offset, so a huge
        // offset from a damaged file cannot overflow the sum.
        if (offset < 0 || size < 0 || size > Size() || offset > Size() - size)
            return {};
        QByteArray bytes(int(size), Qt::Uninitialized);
        if (!Read(offset, size, bytes.data()))
            return {};
        return bytes;
    }
    // A size beyond the source makes the difference negative, which no accepted offset can
    // satisfy.
    bool Has(qint64 offset, qint64 size) const { return offset >= 0 && size >= 0 && offset <= Size() - size; }
};

class BytesSource final : public Source {
public:
    explicit BytesSource(const QByteArray& bytes) : m_bytes(bytes) {}
    qint64 Size() const override { return m_bytes.size(); }
    bool Read(qint64 offset, qint64 size, char* out) override
    {
        if (!Has(offset, size))
            return false;
        std::memcpy(out, m_bytes.constData() + offset, size_t(size));
        return true;
    }

private:
    // Only a reference is kept: the caller's array must outlive the source.
    const QByteArray& m_bytes;
};

// The headers sit at the file's start: its first bytes are read once and answer every range
// within them, so a JPEG's segments cost no system call each.
class FileSource final : public Source {
public:
    explicit FileSource(QFile& file) : m_file(file), m_size(file.size()) {}
    qint64 Size() const override { return m_size; }
    bool Read(qint64 offset, qint64 size, char* out) override
    {
        if (!Has(offset, size))
            return false;
        // The first read takes the head from the file's current position, so the file must be
        // handed over freshly opened, at position 0. The flag is set beforehand, so a failed read
        // is not tried again.
        if (!m_headRead) {
            m_headRead = true;
            m_head = m_file.read(std::min<qint64>(m_size, kHeadBytes));
        }
        // A range that reaches past the cached head, even by one byte, is read whole from the file
        // instead.
        if (offset + size <= m_head.size()) {
            std::memcpy(out, m_head.constData() + offset, size_t(size));
            return true;
        }
        return m_file.seek(offset) && m_file.read(out, size) == size;
    }

private:
    static constexpr qint64 kHeadBytes = 64 * 1024;
    QFile& m_file;
    qint64 m_size;
    QByteArray m_head;
    bool m_headRead = false;
};

// A stream from a position on; seeks leave it wherever the last read ended.
class StreamSource final : public Source {
public:
    StreamSource(IStream& stream, quint64 start) : m_stream(stream), m_start(start)
    {
        ULONGLONG end = 0;
        // If the seek fails or the stream ends before the start, the size stays 0 and every read
        // of at least one byte is refused.
        if (SUCCEEDED(stream.Seek(0, STREAM_SEEK_END, &end)) && end >= start)
            m_size = qint64(end - start);
    }
    qint64 Size() const override { return m_size; }
    bool Read(qint64 offset, qint64 size, char* out) override
    {
        // Each read seeks to an absolute position, so it does not matter where the previous one
        // left the stream.
        if (!Has(offset, size) || FAILED(m_stream.Seek(LONGLONG(m_start + quint64(offset)), STREAM_SEEK_SET, nullptr)))
            return false;
        ULONG got = 0;
        return SUCCEEDED(m_stream.Read(out, ULONG(size), &got)) && got == ULONG(size);
    }

private:
    IStream& m_stream;
    quint64 m_start;
    qint64 m_size = 0;
};

quint32 Be16(const uchar* p) { return quint32(p[0]) << 8 | p[1]; }
quint32 Be32(const uchar* p) { return quint32(p[0]) << 24 | quint32(p[1]) << 16 | quint32(p[2]) << 8 | p[3]; }

// ICC.1 header: the profile's size at 0, 'acsp' at 36, a tag count after the 128 bytes.
constexpr int kIccHeader = 128;
constexpr char kIccMagic[] = "acsp";

// A profile padded at its end (JPEG writers pad) is cut to its own size; one cut short is no
// profile.
QByteArray CheckedProfile(QByteArray bytes)
{
    // The 4 bytes beyond the header are the tag count, so 132 bytes is the least that can pass.
    // This check also makes the reads at 0 and 36 valid.
    if (bytes.size() < kIccHeader + 4 || std::memcmp(bytes.constData() + 36, kIccMagic, 4) != 0)
        return {};
    const quint32 declared = Be32(reinterpret_cast<const uchar*>(bytes.constData()));
    // A declared size of 3000 in 3002 bytes passes and loses the two padding bytes; in 2999 bytes
    // it is refused.
    if (declared < quint32(kIccHeader + 4) || declared > quint32(bytes.size()))
        return {};
    bytes.truncate(int(declared));
    return bytes;
}

// JPEG: markers up to the first scan; APP2 segments that start with "ICC_PROFILE\0", then a
// sequence number and a count, both from 1.
constexpr uchar kSoi = 0xD8, kEoi = 0xD9, kSos = 0xDA, kApp2 = 0xE2;
constexpr char kIccTag[] = "ICC_PROFILE"; // with its terminating zero: 12 bytes
constexpr int kIccTagSize = 12;

QByteArray FromJpeg(Source& source)
{
    // Indexed directly by sequence number, 1 to 255; slot 0 stays unused. Segments may therefore
    // arrive in any order.
    std::array<QByteArray, 256> chunks;
    std::array<bool, 256> seen{};
    int count = 0;
    // Starts behind the two bytes of the start marker, which FromSource has already checked.
    qint64 pos = 2;
    uchar head[4];
    for (;;) {
        // Leaving the loop is not failure in itself: the segments gathered so far still count if
        // the set proves complete below.
        if (!source.Read(pos, 2, reinterpret_cast<char*>(head)) || head[0] != 0xFF)
            break;
        if (head[1] == 0xFF) { // fill byte
            // Advances by one byte only, because the second 0xFF may itself be the start of the
            // marker.
            ++pos;
            continue;
        }
        const uchar marker = head[1];
        if (marker == kSos || marker == kEoi)
            break;
        // These markers stand alone, without a length field, so only their two bytes are skipped.
        if (marker == 0x01 || (marker >= 0xD0 && marker <= 0xD7)) {
            pos += 2;
            continue;
        }
        if (!source.Read(pos + 2, 2, reinterpret_cast<char*>(head + 2)))
            break;
        // The length includes its own two bytes but not the marker's, hence the minimum of 2 here
        // and the payload of length - 2 below.
        const qint64 length = Be16(head + 2);
        if (length < 2)
            break;
        if (marker == kApp2 && length >= 2 + kIccTagSize + 2) {
            QByteArray data = source.ReadBytes(pos + 4, length - 2);
            if (data.isEmpty())
                break;
            if (std::memcmp(data.constData(), kIccTag, kIccTagSize) == 0) {
                const int sequence = uchar(data[kIccTagSize]);
                const int total = uchar(data[kIccTagSize + 1]);
                // One inconsistent segment discards the whole profile, since there is no telling
                // which segment to believe. The first segment sets the count that the others must
                // repeat.
                if (total == 0 || sequence == 0 || sequence > total || (count && total != count) || seen[sequence])
                    return {};
                count = total;
                seen[sequence] = true;
                chunks[sequence] = data.mid(kIccTagSize + 2);
            }
        }
        pos += 2 + length;
    }
    if (!count)
        return {};
    QByteArray profile;
    for (int sequence = 1; sequence <= count; ++sequence) {
        // A gap in the sequence means a part is lost, and joining the rest would yield a corrupt
        // profile.
        if (!seen[sequence])
            return {};
        profile += chunks[sequence];
    }
    return CheckedProfile(std::move(profile));
}

// PNG: chunks of length, type, data and CRC up to the first IDAT; iCCP holds a name of 1 to
// 79 bytes, a zero, the compression method 0 and the zlib stream.
constexpr char kPngSignature[] = "\x89PNG\r\n\x1a\n";

// Inflates into a buffer that doubles from 64 KB up to kMaxEmbeddedProfile, as the stream does not
// tell its final size. Only a stream that reaches its end is answered; one cut short makes inflate
// report an error once its input runs out, which ends the loop with an empty result.
QByteArray Inflate(const char* data, qint64 size)
{
    z_stream stream{};
    if (inflateInit(&stream) != Z_OK)
        return {};
    QByteArray out;
    int result = Z_OK;
    stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data));
    stream.avail_in = uInt(size);
    while (result == Z_OK) {
        // With the buffer at its limit and the stream not ended, the profile is too large, so
        // growing stops here.
        if (out.size() >= kMaxEmbeddedProfile) {
            result = Z_MEM_ERROR;
            break;
        }
        const int grown = qMin(kMaxEmbeddedProfile, qMax(64 * 1024, out.size() * 2));
        const int done = out.size();
        out.resize(grown);
        stream.next_out = reinterpret_cast<Bytef*>(out.data() + done);
        stream.avail_out = uInt(grown - done);
        result = inflate(&stream, Z_NO_FLUSH);
        // total_out counts from the stream's start, so this trims the unused tail and sets where
        // the next round appends.
        out.resize(int(stream.total_out));
    }
    inflateEnd(&stream);
    return result == Z_STREAM_END ? out : QByteArray();
}

QByteArray FromPng(Source& source)
{
    qint64 pos = 8;
    uchar head[8];
    while (source.Read(pos, 8, reinterpret_cast<char*>(head))) {
        const quint32 length = Be32(head);
        // PNG limits a chunk length to 2^31 - 1.
        if (length > 0x7FFFFFFFu)
            return {};
        const char* type = reinterpret_cast<const char*>(head + 4);
        // The profile has to come before the pixel data, so the walk can stop here without reading
        // through the picture.
        if (std::memcmp(type, "IDAT", 4) == 0 || std::memcmp(type, "IEND", 4) == 0)
            return {};
        if (std::memcmp(type, "iCCP", 4) == 0) {
            // Deflate shrinks at most about a thousandfold: more input than that is no profile.
            if (length > quint32(kMaxEmbeddedProfile))
                return {};
            const QByteArray data = source.ReadBytes(pos + 8, length);
            const int zero = data.indexOf('\0');
            // A missing zero gives -1 and fails the first test, as does an empty read. The size
            // test comes before the method byte is touched.
            if (zero < 1 || zero > 79 || zero + 2 > data.size() || data[zero + 1] != 0)
                return {};
            // Skips the name, its zero and the method byte: with a name of 3 bytes the zlib stream
            // starts at byte 5.
            return CheckedProfile(Inflate(data.constData() + zero + 2, data.size() - zero - 2));
        }
        // The 12 bytes are length, type and CRC. A first chunk of 13 data bytes at 8 puts the next
        // one at 33.
        pos += 12 + qint64(length);
    }
    return {};
}

// TIFF: a byte order mark, 42 (BigTIFF: 43 with 8-byte offsets), the first directory's
// offset; a directory is a count and entries of tag, type, count and value or offset.
constexpr quint16 kIccTiffTag = 34675;
constexpr quint16 kTiffByte = 1, kTiffUndefined = 7;

QByteArray FromTiff(Source& source)
{
    uchar header[16];
    if (!source.Read(0, 8, reinterpret_cast<char*>(header)))
        return {};
    // One letter is enough, because FromSource has checked that both bytes agree.
    const bool little = header[0] == 'I';
    auto u16 = [little](const uchar* p) { return quint16(little ? p[0] | p[1] << 8 : p[0] << 8 | p[1]); };
    auto u32 = [little](const uchar* p) {
        return little ? quint32(p[0]) | quint32(p[1]) << 8 | quint32(p[2]) << 16 | quint32(p[3]) << 24 : Be32(p);
    };
    auto u64 = [&](const uchar* p) {
        return little ? quint64(u32(p)) | quint64(u32(p + 4)) << 32 : quint64(u32(p)) << 32 | u32(p + 4);
    };
    const quint16 version = u16(header + 2);
    const bool big = version == 43;
    if (!big && version != 42)
        return {};
    quint64 directory = 0;
    if (big) {
        // BigTIFF states its offset size in bytes 4 and 5, and only 8 is handled; the directory's
        // offset follows at byte 8.
        if (!source.Read(8, 8, reinterpret_cast<char*>(header + 8)) || u16(header + 4) != 8)
            return {};
        directory = u64(header + 8);
    } else {
        directory = u32(header + 4);
    }
    const int countSize = big ? 8 : 2, entrySize = big ? 20 : 12;
    uchar countBytes[8];
    // The comparison is made unsigned before the cast, so a 64-bit offset too large for qint64
    // cannot turn negative.
    if (directory > quint64(source.Size()) || !source.Read(qint64(directory), countSize, reinterpret_cast<char*>(countBytes)))
        return {};
    const quint64 entries = big ? u64(countBytes) : u16(countBytes);
    // The count is capped before multiplying so that a 64-bit value cannot overflow the product;
    // counts above 0xFFFF are then refused. The table read below thus stays under 1.4 MB.
    if (!source.Has(qint64(directory) + countSize, qint64(qMin<quint64>(entries, 0xFFFF)) * entrySize) || entries > 0xFFFF)
        return {};
    const QByteArray table = source.ReadBytes(qint64(directory) + countSize, qint64(entries) * entrySize);
    for (quint64 i = 0; i < entries; ++i) {
        const uchar* entry = reinterpret_cast<const uchar*>(table.constData()) + i * entrySize;
        if (u16(entry) != kIccTiffTag)
            continue;
        const quint16 type = u16(entry + 2);
        // Both accepted types are one byte wide, so the entry's count is also the size in bytes.
        const quint64 size = big ? u64(entry + 4) : u32(entry + 4);
        // The field can be read as an offset without further tests: values are stored in the entry
        // itself only up to 4 bytes (8 in BigTIFF), and sizes under 128 are refused below.
        const quint64 offset = big ? u64(entry + 12) : u32(entry + 8);
        if ((type != kTiffByte && type != kTiffUndefined) || size > quint64(kMaxEmbeddedProfile)
            || size < quint64(kIccHeader))
            return {};
        if (offset > quint64(source.Size()))
            return {};
        return CheckedProfile(source.ReadBytes(qint64(offset), qint64(size)));
    }
    return {};
}

QByteArray FromSource(Source& source)
{
    char magic[8];
    // Anything shorter than 8 bytes is no picture of the three kinds and ends here.
    if (!source.Read(0, 8, magic))
        return {};
    const auto* m = reinterpret_cast<const uchar*>(magic);
    if (m[0] == 0xFF && m[1] == kSoi)
        return FromJpeg(source);
    if (std::memcmp(magic, kPngSignature, 8) == 0)
        return FromPng(source);
    if ((m[0] == 'I' && m[1] == 'I') || (m[0] == 'M' && m[1] == 'M'))
        return FromTiff(source);
    return {};
}

} // namespace

QByteArray EmbeddedProfileOfFile(const QString& path)
{
    QFile file(path);
    // Qt's own buffering is switched off because FileSource keeps the head of the file itself.
    if (!file.open(QIODevice::ReadOnly | QIODevice::Unbuffered))
        return {};
    FileSource source(file);
    return FromSource(source);
}

QByteArray EmbeddedProfileOfBytes(const QByteArray& bytes)
{
    BytesSource source(bytes);
    return FromSource(source);
}

QByteArray EmbeddedProfileOfStream(IStream& stream, quint64 start)
{
    // The stream is only borrowed for the call, and offsets within the picture count from `start`,
    // so a picture embedded in a larger stream parses like a file.
    StreamSource source(stream, start);
    return FromSource(source);
}
