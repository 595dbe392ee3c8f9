/*
 * Turns the byte stream of capture programs into messages and packed bitmaps, and packed bitmaps
 * into images and back. ReadMessage cuts one message off the front of a growing buffer, and the
 * two writers build the same form through WriteMessage. ReadHeader does the checking for the
 * bitmap side: ReadBitmapLayout, BitmapRefusal and PackedBitmapOfBmpFile rest on it, and each adds
 * its own comparison with the bytes at hand. DecodeBitmap works only from an accepted layout, so
 * its loops need no bounds checks of their own. The functions share no state.
 */
#include "import/hotsourcehandover.h"

#include <QDir>
#include <QStandardPaths>
#include <QtEndian>

#include <unistd.h>

#include <cstring>

namespace hotsource {

namespace {

constexpr int kMaxNameLength = 32;
constexpr qint64 kInfoHeaderBytes = 40;
constexpr qint64 kFileHeaderBytes = 14;
constexpr int kPlain = 0;
constexpr int kBitFields = 3;
// As many entries as an 8-bit index can name; it also sizes the palette in DecodeBitmap.
constexpr int kMaxColours = 256;

quint16 U16(const uchar* p)
{
    return qFromLittleEndian<quint16>(p);
}

// Reads byte by byte in effect, so the address need not be aligned: behind a 14-byte file header
// the 32-bit fields are not.
quint32 U32(const uchar* p)
{
    return qFromLittleEndian<quint32>(p);
}

qint32 I32(const uchar* p)
{
    return qFromLittleEndian<qint32>(p);
}

// A mask's lowest bit and the largest value it holds; a mask whose bits do not stand
// together is refused.
struct Channel {
    int shift = 0;
    quint32 max = 0;
};

bool ChannelOf(quint32 mask, Channel* channel)
{
    // A channel without bits is allowed and gives 0 in every pixel; it must leave here, as the
    // search below would find no set bit to stop at.
    if (mask == 0) {
        *channel = Channel();
        return true;
    }
    int shift = 0;
    while (!(mask & (1u << shift)))
        ++shift;
    const quint32 value = mask >> shift;
    // A run of ones plus one shares no bit with itself: 0x7C00 gives shift 10 and value 31, and 31
    // & 32 is 0. Mask 5 gives 5 & 6 = 4 and is refused. A full 32-bit mask wraps to 0 and passes.
    if (value & (value + 1))
        return false;
    channel->shift = shift;
    channel->max = value;
    return true;
}

int Scaled(quint32 pixel, quint32 mask, const Channel& channel)
{
    if (channel.max == 0)
        return 0;
    // Stretches 0..max to 0..255, rounded to nearest: 16 of 31 gives (4080 + 15) / 31 = 132, and
    // 31 gives 255. The product is taken in 64 bits because a wide mask times 255 outgrows 32.
    return int((quint64((pixel & mask) >> channel.shift) * 255 + channel.max / 2) / channel.max);
}

// The header, masks and colour table of a packed bitmap, without looking at its rows.
bool ReadHeader(const uchar* data, qint64 size, BitmapLayout* out)
{
    if (!data || size < kInfoHeaderBytes)
        return false;
    const qint64 headerSize = U32(data);
    // The info header and its later versions; the old core header is not handed over.
    if (headerSize < kInfoHeaderBytes || headerSize > size)
        return false;
    BitmapLayout layout;
    layout.width = I32(data + 4);
    // Held in 64 bits so that negating the lowest 32-bit value below cannot overflow; the side
    // limit then refuses it.
    const qint64 height = I32(data + 8);
    layout.topDown = height < 0;
    layout.height = height < 0 ? -height : height;
    const int planes = U16(data + 12);
    layout.bits = U16(data + 14);
    layout.compression = int(U32(data + 16));
    const quint32 coloursUsed = U32(data + 32);
    // The sides are bounded before they are multiplied. The pixel limit still matters behind them:
    // 65535 by 65535 passes the side checks but is far over 2^28, while 16384 by 16384 just fits.
    if (planes != 1 || layout.width < 1 || layout.width > kMaxSide || layout.height < 1 || layout.height > kMaxSide ||
        layout.width * layout.height > kMaxPixels)
        return false;
    switch (layout.bits) {
    case 1:
    case 4:
    case 8:
    case 24:
        if (layout.compression != kPlain)
            return false;
        break;
    case 16:
    case 32:
        if (layout.compression != kPlain && layout.compression != kBitFields)
            return false;
        break;
    default:
        return false;
    }
    qint64 offset = headerSize;
    // With a 40-byte header the masks lie at 40 to 51 and the colour table starts at 52. With a
    // 108-byte header they are read at 40 as well, but inside it, and the table starts at 108.
    if (layout.compression == kBitFields) {
        // Behind a plain info header the three masks follow it; later headers hold them.
        const qint64 at = headerSize == kInfoHeaderBytes ? headerSize : kInfoHeaderBytes;
        if (headerSize == kInfoHeaderBytes)
            offset += 12;
        if (at + 12 > size)
            return false;
        for (int i = 0; i < 3; ++i)
            layout.masks[i] = U32(data + at + 4 * i);
        // Only the verdict counts here. DecodeBitmap works the channels out again and relies on
        // these masks having passed.
        Channel channel;
        for (quint32 mask : layout.masks)
            if (!ChannelOf(mask, &channel))
                return false;
    } else if (layout.bits == 16) {
        // Without masks of its own a 16-bit pixel has five bits for each colour, the top bit
        // unused.
        layout.masks[0] = 0x7C00;
        layout.masks[1] = 0x03E0;
        layout.masks[2] = 0x001F;
    } else if (layout.bits == 32) {
        layout.masks[0] = 0x00FF0000;
        layout.masks[1] = 0x0000FF00;
        layout.masks[2] = 0x000000FF;
    }
    // A 4-bit picture may name 16 colours at most. The check also keeps the conversion to int and
    // the table size below within range.
    if (coloursUsed > kMaxColours || (layout.bits <= 8 && coloursUsed > (1u << layout.bits)))
        return false;
    // A count of 0 means a full table up to 8 bits and none above. Deeper pictures may still carry
    // a table, which has to be stepped over to reach the rows.
    layout.colours = coloursUsed != 0 ? int(coloursUsed) : layout.bits <= 8 ? 1 << layout.bits : 0;
    layout.pixelOffset = offset + 4 * qint64(layout.colours);
    layout.rowBytes = BitmapRowBytes(layout.width, layout.bits);
    // Five by two pixels at 24 bits need 40 + 2 * 16 = 72 bytes. This is what the header claims;
    // comparing it with the bytes received is left to the callers, since a BMP file may keep its
    // rows elsewhere.
    layout.size = layout.pixelOffset + layout.rowBytes * layout.height;
    if (layout.size > kMaxBitmapBytes)
        return false;
    *out = layout;
    return true;
}

} // namespace

// A message: u8 name length (1 to 32), the name in ASCII, u32 payload length, the payload
// (little-endian throughout). "VantrelBitmapNo" carries an i32 image number, "VantrelBitmap"
// a packed bitmap. Each message is answered with one byte, 1 taken or 0 refused.
ReadResult ReadMessage(const char* data, qint64 size, Message* message, qint64* used)
{
    if (size < 1)
        return ReadResult::NeedMore;
    // Through uchar, as a plain char may be signed and would turn lengths from 128 up negative.
    const int nameLength = uchar(data[0]);
    if (nameLength < 1 || nameLength > kMaxNameLength)
        return ReadResult::Refused;
    if (size < 1 + nameLength)
        return ReadResult::NeedMore;
    const QByteArray name(data + 1, nameLength);
    Message::Kind kind;
    if (name == kBitmapNoMessage)
        kind = Message::BitmapNo;
    else if (name == kBitmapMessage)
        kind = Message::Bitmap;
    else
        return ReadResult::Refused;
    const qint64 header = 1 + nameLength + 4;
    if (size < header)
        return ReadResult::NeedMore;
    const qint64 length = U32(reinterpret_cast<const uchar*>(data) + 1 + nameLength);
    // Judged as soon as the length has arrived, so a wrong or oversized message is refused without
    // waiting for its payload. A number message is 1 + 15 + 4 + 4 = 24 bytes in all.
    if ((kind == Message::BitmapNo && length != 4) || (kind == Message::Bitmap && length > kMaxBitmapBytes))
        return ReadResult::Refused;
    if (size - header < length)
        return ReadResult::NeedMore;
    const uchar* payload = reinterpret_cast<const uchar*>(data) + header;
    message->kind = kind;
    message->number = kind == Message::BitmapNo ? I32(payload) : 0;
    // The payload is copied, so the caller may cut the message out of its buffer afterwards.
    message->bitmap = kind == Message::Bitmap ? QByteArray(data + header, int(length)) : QByteArray();
    *used = header + length;
    return ReadResult::Complete;
}

namespace {

// The length goes out as a single byte, and ReadMessage takes names of 1 to 32 characters only; a
// new message name has to keep to that.
QByteArray WriteMessage(const char* name, const QByteArray& payload)
{
    const int nameLength = int(std::strlen(name));
    QByteArray bytes;
    bytes.reserve(1 + nameLength + 4 + payload.size());
    bytes.append(char(nameLength));
    bytes.append(name, nameLength);
    uchar length[4];
    qToLittleEndian<quint32>(quint32(payload.size()), length);
    bytes.append(reinterpret_cast<const char*>(length), 4);
    bytes.append(payload);
    return bytes;
}

} // namespace

QByteArray WriteBitmapNoMessage(int number)
{
    uchar value[4];
    qToLittleEndian<qint32>(number, value);
    return WriteMessage(kBitmapNoMessage, QByteArray(reinterpret_cast<const char*>(value), 4));
}

QByteArray WriteBitmapMessage(const QByteArray& bitmap)
{
    return WriteMessage(kBitmapMessage, bitmap);
}

qint64 BitmapRowBytes(qint64 width, int bits)
{
    // Rounds the bits up to whole 32-bit words: 5 pixels of 24 bits are 120 bits, (120 + 31) / 32
    // = 4 words, so 16 bytes with one of padding.
    return (width * bits + 31) / 32 * 4;
}

bool ReadBitmapLayout(const uchar* data, qint64 size, BitmapLayout* layout)
{
    // Read into a local first, so a refusal leaves the caller's layout untouched. Bytes beyond the
    // bitmap are accepted; only missing ones refuse it.
    BitmapLayout read;
    if (!ReadHeader(data, size, &read) || read.size > size)
        return false;
    *layout = read;
    return true;
}

QString BitmapRefusal(const uchar* data, qint64 size)
{
    BitmapLayout layout;
    if (!ReadHeader(data, size, &layout))
        return QStringLiteral("cannot be read: it is no bitmap of a kind the hot source takes");
    // The same two tests as in ReadBitmapLayout, kept apart to tell an unusable header from
    // missing rows; a change to one function belongs in the other too.
    if (layout.size > size)
        return QStringLiteral("is damaged: it ends before its last row of pixels");
    return QString();
}

QImage DecodeBitmap(const uchar* data, qint64 size)
{
    BitmapLayout layout;
    if (!ReadBitmapLayout(data, size, &layout))
        return QImage();
    QImage image(int(layout.width), int(layout.height), QImage::Format_RGB32);
    if (image.isNull())
        return QImage();
    QRgb palette[kMaxColours];
    // The table ends where the rows begin, so counting back from there skips the header and masks
    // whatever their length. Each entry is blue, green, red and an unused byte.
    const uchar* table = data + layout.pixelOffset - 4 * qint64(layout.colours);
    // The whole array is filled, so an index taken from the pixels finds a defined colour even
    // when the table is short.
    for (int i = 0; i < kMaxColours; ++i) {
        // Indices past the table show black.
        palette[i] = i < layout.colours && layout.bits <= 8
                         ? qRgb(table[4 * i + 2], table[4 * i + 1], table[4 * i])
                         : qRgb(0, 0, 0);
    }
    Channel channels[3];
    for (int i = 0; i < 3; ++i)
        ChannelOf(layout.masks[i], &channels[i]);
    const int width = int(layout.width);
    for (qint64 row = 0; row < layout.height; ++row) {
        const uchar* source = data + layout.pixelOffset + row * layout.rowBytes;
        auto* target = reinterpret_cast<QRgb*>(image.scanLine(int(layout.topDown ? row : layout.height - 1 - row)));
        for (int x = 0; x < width; ++x) {
            switch (layout.bits) {
            case 1:
                // The leftmost pixel is the highest bit: x = 10 reads byte 1 shifted by 5.
                target[x] = palette[(source[x >> 3] >> (7 - (x & 7))) & 1];
                break;
            case 4:
                // Even x takes the high half of the byte, odd x the low half.
                target[x] = palette[(source[x >> 1] >> ((x & 1) ? 0 : 4)) & 0x0F];
                break;
            case 8:
                target[x] = palette[source[x]];
                break;
            case 24:
                target[x] = qRgb(source[3 * x + 2], source[3 * x + 1], source[3 * x]);
                break;
            default: {
                // Only 16 and 32 bits get here, as ReadHeader lets no other depth through. Bits
                // outside the three masks, such as an alpha byte, are ignored.
                const quint32 pixel = layout.bits == 16 ? U16(source + 2 * x) : U32(source + 4 * x);
                target[x] = qRgb(Scaled(pixel, layout.masks[0], channels[0]), Scaled(pixel, layout.masks[1], channels[1]),
                                 Scaled(pixel, layout.masks[2], channels[2]));
            }
            }
        }
    }
    return image;
}

QByteArray PackBitmap(const QImage& image)
{
    const QImage pixels = image.convertToFormat(QImage::Format_RGB32);
    const qint64 rowBytes = BitmapRowBytes(pixels.width(), 24);
    // The zero fill also supplies what is not written below: compression 0, no colour table, and
    // the padding at the end of each row. PollClipboard's bounds keep the size within an int: 2^28
    // pixels take about 805 million bytes.
    QByteArray bytes(int(kInfoHeaderBytes + rowBytes * pixels.height()), '\0');
    auto* out = reinterpret_cast<uchar*>(bytes.data());
    qToLittleEndian<quint32>(quint32(kInfoHeaderBytes), out);
    qToLittleEndian<qint32>(pixels.width(), out + 4);
    qToLittleEndian<qint32>(pixels.height(), out + 8);
    qToLittleEndian<quint16>(1, out + 12);
    qToLittleEndian<quint16>(24, out + 14);
    qToLittleEndian<quint32>(quint32(rowBytes * pixels.height()), out + 20);
    for (int y = 0; y < pixels.height(); ++y) {
        // The height was written positive, which means bottom-up, so the image's last line goes
        // first.
        uchar* row = out + kInfoHeaderBytes + (pixels.height() - 1 - y) * rowBytes;
        const auto* source = reinterpret_cast<const QRgb*>(pixels.constScanLine(y));
        for (int x = 0; x < pixels.width(); ++x) {
            row[3 * x] = uchar(qBlue(source[x]));
            row[3 * x + 1] = uchar(qGreen(source[x]));
            row[3 * x + 2] = uchar(qRed(source[x]));
        }
    }
    return bytes;
}

QByteArray PackedBitmapOfBmpFile(const QByteArray& file)
{
    const auto* data = reinterpret_cast<const uchar*>(file.constData());
    const qint64 size = file.size();
    if (size < kFileHeaderBytes || data[0] != 'B' || data[1] != 'M')
        return QByteArray();
    // Counted from the start of the file, whereas the layout counts from the info header; hence
    // the 14 bytes added to tableEnd.
    const qint64 pixels = U32(data + 10);
    BitmapLayout layout;
    if (!ReadHeader(data + kFileHeaderBytes, size - kFileHeaderBytes, &layout))
        return QByteArray();
    const qint64 tableEnd = kFileHeaderBytes + layout.pixelOffset;
    const qint64 rowsBytes = layout.size - layout.pixelOffset;
    // ReadHeader has not compared the rows with the file, so it is done here. The start is checked
    // against the size before the subtraction, and rows that begin inside the header or table are
    // refused.
    if (tableEnd > size || pixels < tableEnd || pixels > size || size - pixels < rowsBytes)
        return QByteArray();
    // The rows may stand apart from the colour table in the file; packed, they follow it.
    QByteArray packed = file.mid(int(kFileHeaderBytes), int(layout.pixelOffset));
    packed.append(file.constData() + pixels, int(rowsBytes));
    return packed;
}

QString DefaultServerName()
{
    QString folder = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    if (folder.isEmpty())
        folder = QDir::tempPath();
    // The user id keeps the names of several users apart when the fallback is a shared temporary
    // folder.
    return QDir(folder).filePath(QStringLiteral("quillmar-hotsource-%1").arg(getuid()));
}

} // namespace hotsource
