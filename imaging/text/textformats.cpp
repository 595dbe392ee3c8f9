/*
 * Merges and compares the format records. A write goes through the Apply functions, which touch
 * just the members named by the source's mask and leave the target's own mask and size field
 * alone. A read goes through SameCharMembers, which answers in the same mask bits, or through
 * SameBytes for whole records.
 */
#include "imaging/text/textformats.h"

#include <algorithm>
#include <cstring>

namespace ovuImage {

namespace {

// Pairs the two numberings, which differ: bold is 0x2 in the mask but 0x1 in the effects.
struct EffectBit {
    DWORD mask;
    DWORD effect;
};
constexpr EffectBit kEffects[] = {
    {CFM_BOLD, CFE_BOLD}, {CFM_ITALIC, CFE_ITALIC}, {CFM_UNDERLINE, CFE_UNDERLINE}, {CFM_STRIKEOUT, CFE_STRIKEOUT}};

} // namespace

QString TextCharFormat::Face() const
{
    return QString::fromUtf16(faceName);
}

void TextCharFormat::SetFace(const QString& face)
{
    // Clearing the whole array first keeps the tail of a longer old name from making equal faces
    // compare unequal.
    std::fill(std::begin(faceName), std::end(faceName), u'\0');
    const QString cut = face.left(31);
    std::copy_n(reinterpret_cast<const char16_t*>(cut.utf16()), cut.size(), faceName);
    faceDetail = 0;
}

TextCharFormat DefaultCharFormat()
{
    TextCharFormat format;
    format.mask = CFM_FULL | CFM_CODEPAGE | CFM_FLAGS;
    format.size = 1.0;
    format.opacity = 255;
    format.SetFace(QStringLiteral("Times New Roman"));
    return format;
}

TextParaFormat DefaultParaFormat()
{
    TextParaFormat format;
    format.mask = PFM_ALIGNMENT;
    return format;
}

void ApplyCharFormat(TextCharFormat& target, const TextCharFormat& source)
{
    const DWORD mask = source.mask;
    if (mask & CFM_SIZE)
        target.size = source.size;
    for (const EffectBit& bit : kEffects) {
        // Effects 0x3 with a source that names only bold and has it off become 0x2, so italic
        // survives.
        if (mask & bit.mask)
            target.effects = (target.effects & ~bit.effect) | (source.effects & bit.effect);
    }
    if (mask & CFM_COLOR)
        target.color = source.color;
    if (mask & CFM_CODEPAGE)
        target.codePage = source.codePage;
    if (mask & CFM_FACE) {
        std::copy(std::begin(source.faceName), std::end(source.faceName), target.faceName);
        // The source may come without a terminator, and Face() reads up to one.
        target.faceName[31] = u'\0';
        target.faceDetail = source.faceDetail;
    }
    if (mask & CFM_FLAGS)
        target.flags = source.flags;
    if (mask & CFM_OPACITY)
        target.opacity = std::min<USHORT>(source.opacity, 255);
}

void ApplyParaFormat(TextParaFormat& target, const TextParaFormat& source)
{
    // An alignment beyond PFA_RIGHT is ignored and the old one stays.
    if ((source.mask & PFM_ALIGNMENT) && source.alignment <= PFA_RIGHT)
        target.alignment = source.alignment;
}

DWORD SameCharMembers(const TextCharFormat& a, const TextCharFormat& b, DWORD mask)
{
    DWORD same = 0;
    if (a.size == b.size)
        same |= CFM_SIZE;
    for (const EffectBit& bit : kEffects) {
        if ((a.effects & bit.effect) == (b.effects & bit.effect))
            same |= bit.mask;
    }
    if (a.color == b.color)
        same |= CFM_COLOR;
    if (a.codePage == b.codePage)
        same |= CFM_CODEPAGE;
    // Compares the full array, including units behind the terminator.
    if (std::equal(std::begin(a.faceName), std::end(a.faceName), b.faceName))
        same |= CFM_FACE;
    if (a.flags == b.flags)
        same |= CFM_FLAGS;
    if (a.opacity == b.opacity)
        same |= CFM_OPACITY;
    return same & mask;
}

bool SameBytes(const TextCharFormat& a, const TextCharFormat& b)
{
    // The members fill the 96 bytes without padding, so no undefined bytes take part.
    return std::memcmp(&a, &b, sizeof(TextCharFormat)) == 0;
}

} // namespace ovuImage
