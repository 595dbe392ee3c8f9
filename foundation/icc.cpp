#include "foundation/icc.h"

#include <QtEndian>

#include <cstring>

namespace icc {
namespace {

std::uint32_t be32(const std::uint8_t* p)
{
    return qFromBigEndian<std::uint32_t>(p);
}

std::uint16_t be16(const std::uint8_t* p)
{
    return qFromBigEndian<std::uint16_t>(p);
}

std::uint32_t host32(const std::uint8_t* p)
{
    std::uint32_t v;
    std::memcpy(&v, p, sizeof v);
    return v;
}

template <class T>
void toHostInPlace(std::uint8_t* p)
{
    const T v = qFromBigEndian<T>(p);
    std::memcpy(p, &v, sizeof v);
}

// The numeric fields of the header: sizes, versions, classes, the date, the signatures,
// flags, attributes, intent and illuminant.
void headerToHost(std::uint8_t* h)
{
    for (int at = 0; at <= 20; at += 4)
        toHostInPlace<std::uint32_t>(h + at);
    for (int at = 24; at <= 34; at += 2)
        toHostInPlace<std::uint16_t>(h + at);
    for (int at = 36; at <= 52; at += 4)
        toHostInPlace<std::uint32_t>(h + at);
    toHostInPlace<quint64>(h + 56);
    for (int at = 64; at <= 80; at += 4)
        toHostInPlace<std::uint32_t>(h + at);
}

constexpr std::uint32_t kTableOffset = kHeaderSize + 4;
constexpr std::uint32_t kTableEntrySize = 12;

} // namespace

int MemorySource::Read(std::uint32_t offset, std::uint32_t size, std::uint8_t* buffer, const std::uint8_t** data)
{
    if (std::uint64_t(offset) + size > m_size)
        return kOutOfRange;
    if (buffer) {
        if (size > 0)
            std::memcpy(buffer, m_bytes + offset, size);
        *data = buffer;
    } else {
        *data = m_bytes + offset;
    }
    return kOk;
}

int ReadWithBuffer(DataSource& source, std::uint32_t offset, const std::uint8_t** data, std::uint32_t size,
                   std::vector<std::uint8_t>& owned)
{
    *data = nullptr;
    int result = source.Read(offset, size, nullptr, data);
    if (result == kNeedBuffer) {
        owned.clear();
        owned.shrink_to_fit();
        owned.resize(size);
        *data = nullptr;
        result = source.Read(offset, size, owned.data(), data);
        if (result != kOk) {
            owned.clear();
            owned.shrink_to_fit();
        }
    }
    if (result != kOk)
        *data = nullptr;
    else if (!*data && size > 0)
        result = kOutOfRange; // a source that delivered nothing
    return result;
}

int ReadProfileTags(DataSource& source, unsigned flags, TagVisitor& visitor)
{
    std::uint8_t header[kHeaderSize];
    const std::uint8_t* delivered = nullptr;
    int result = source.Read(0, kHeaderSize, header, &delivered);
    if (result == kOutOfRange)
        return kNotAProfile;
    if (result != kOk)
        return result;
    if (!delivered)
        return kNotAProfile;
    if (delivered != header)
        std::memcpy(header, delivered, kHeaderSize);

    const std::uint32_t profileSize = be32(header);
    if (be32(header + 36) != Signature('a', 'c', 's', 'p'))
        return kNotAProfile;
    const bool hostOrder = flags & kHostOrder;
    if (hostOrder)
        headerToHost(header);

    result = visitor.OnHeader(header);
    if (result != kOk)
        return result;

    std::uint8_t countBytes[4];
    delivered = nullptr;
    result = source.Read(kHeaderSize, 4, countBytes, &delivered);
    if (result != kOk)
        return result;
    const std::uint32_t count = be32(delivered ? delivered : countBytes);
    if (count > kMaxTagCount)
        return kDamaged;
    if (count == 0)
        return kOk;

    std::vector<std::uint8_t> tableBuffer;
    const std::uint8_t* table = nullptr;
    result = ReadWithBuffer(source, kTableOffset, &table, count * kTableEntrySize, tableBuffer);
    if (result != kOk)
        return result;

    std::vector<std::uint8_t> tagBuffer;
    for (std::uint32_t i = 0; i < count; ++i) {
        const std::uint8_t* entry = table + i * kTableEntrySize;
        const std::uint32_t offset = be32(entry + 4);
        const std::uint32_t size = be32(entry + 8);
        if (offset >= profileSize || size > profileSize - offset || offset % 4 != 0 || size < 8)
            return kDamaged;
        const std::uint32_t signature = hostOrder ? be32(entry) : host32(entry);
        result = visitor.OnTag(signature, nullptr, size);
        if (result == kSkipTag)
            continue;
        if (result != kOk)
            return result;
        if (size > kMaxTagSize)
            return kDamaged;
        const std::uint8_t* data = nullptr;
        result = ReadWithBuffer(source, offset, &data, size, tagBuffer);
        if (result != kOk)
            return result;
        result = visitor.OnTag(signature, data, size);
        if (result != kOk && result != kSkipTag)
            return result;
    }
    return kOk;
}

// "desc" (textDescriptionType): the ASCII count and text, the Unicode language code, count
// and characters, then the script code (16 bits), the script count (8 bits) and its text.
int ReadTextTag(const std::uint8_t* data, std::uint32_t size, TextTag& text)
{
    text = TextTag();
    if (!data || size < 8)
        return kDamaged;
    const std::uint32_t type = be32(data);
    if (type == Signature('t', 'e', 'x', 't')) {
        std::uint32_t length = size - 8;
        if (length > 0 && data[size - 1] == 0)
            --length;
        text.ascii = reinterpret_cast<const char*>(data + 8);
        text.asciiLength = length;
        return kOk;
    }
    if (type != Signature('d', 'e', 's', 'c'))
        return kUnsupportedType;

    if (size <= 22)
        return kDamaged;
    const std::uint64_t asciiCount = be32(data + 8);
    if (asciiCount + 23 > size)
        return kDamaged;
    if (asciiCount != 0) {
        if (data[12 + asciiCount - 1] != 0)
            return kDamaged;
        text.ascii = reinterpret_cast<const char*>(data + 12);
        text.asciiLength = std::uint32_t(asciiCount - 1);
    }

    const std::uint64_t u = 12 + asciiCount;
    const std::uint32_t language = be32(data + u);
    const std::uint32_t unicodeCount = be32(data + u + 4);
    if (unicodeCount & 0x80000000u)
        return kDamaged;
    const std::uint64_t s = u + 8 + std::uint64_t(unicodeCount) * 2;
    if (s + 3 > size)
        return kDamaged;
    if (unicodeCount != 0) {
        const std::uint8_t* chars = data + u + 8;
        if (chars[(unicodeCount - 1) * 2] != 0 || chars[(unicodeCount - 1) * 2 + 1] != 0)
            return kDamaged;
        text.unicode.push_back(TextTag::Unicode{language, unicodeCount - 1, chars});
    }

    text.scriptCode = be16(data + s);
    const std::uint32_t scriptCount = data[s + 2];
    if (s + 3 + scriptCount > size)
        return kDamaged;
    text.scriptText = data + s + 3;
    text.scriptLength = scriptCount;
    if (scriptCount > 0 && text.scriptText[scriptCount - 1] == 0)
        --text.scriptLength;
    return kOk;
}

QString DecodeUnicodeText(const std::uint8_t* chars, std::uint32_t count)
{
    QString out;
    if (!chars || count == 0)
        return out;
    const auto hostAt = [chars](std::uint32_t i) {
        std::uint16_t v;
        std::memcpy(&v, chars + 2 * std::size_t(i), sizeof v);
        return v;
    };
    out.reserve(int(count));
    if (hostAt(0) == 0xFEFF) {
        for (std::uint32_t i = 1; i < count; ++i)
            out += QChar(hostAt(i));
        return out;
    }
    const std::uint32_t first = hostAt(0) == 0xFFFE ? 1 : 0;
    for (std::uint32_t i = first; i < count; ++i)
        out += QChar(be16(chars + 2 * std::size_t(i)));
    return out;
}

} // namespace icc
