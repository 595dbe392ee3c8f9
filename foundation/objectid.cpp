#include "foundation/objectid.h"

#include "foundation/archive.h"

#include <QHashFunctions>

namespace {

const WORD kObjectIdSchema = 0x0100;

// The white space the C library skips before a number.
bool isLeadingSpace(char16_t c)
{
    return c == u' ' || (c >= u'\t' && c <= u'\r');
}

} // namespace

CObjectID::CObjectID(const QString& text)
    : m_text(reinterpret_cast<const char16_t*>(text.utf16()), std::size_t(text.size()))
{
    Classify();
}

QString CObjectID::toQString() const
{
    return QString::fromUtf16(m_text.data(), int(m_text.size()));
}

bool CObjectID::ParseNumeric(const char16_t* text, std::size_t length, DWORD* value)
{
    if (length == 0 || length > 10)
        return false;
    std::size_t i = 0;
    while (i < length && isLeadingSpace(text[i]))
        ++i;
    bool negative = false;
    if (i < length && (text[i] == u'+' || text[i] == u'-')) {
        negative = text[i] == u'-';
        ++i;
    }
    if (i == length)
        return false; // no digit: nothing converted
    std::uint64_t magnitude = 0;
    for (; i < length; ++i) {
        const char16_t c = text[i];
        if (c < u'0' || c > u'9')
            return false; // not all of the text is the number
        magnitude = magnitude * 10 + std::uint64_t(c - u'0');
    }
    if (magnitude > 0xFFFFFFFFull)
        return false; // overflow is reported, so the text is not numeric
    DWORD v = DWORD(magnitude);
    if (negative)
        v = DWORD(0u - v);
    if (value)
        *value = v;
    return true;
}

uint qHash(const CObjectID& id, uint seed) noexcept
{
    return qHashBits(id.text().data(), id.text().size() * sizeof(char16_t), seed);
}

// Schema word 0x0100 (major 1), then the wide text: "1234" is 00 01 04 31 32 33 34.
Archive& operator<<(Archive& ar, const CObjectID& id)
{
    ar.WriteSchema(kObjectIdSchema);
    return ar << id.text();
}

Archive& operator>>(Archive& ar, CObjectID& id)
{
    if (ar.ReadSchema() >> 8 != kObjectIdSchema >> 8)
        THROW_BAD_SCHEMA();
    CStringW text;
    ar >> text;
    id = CObjectID(std::move(text));
    return ar;
}
