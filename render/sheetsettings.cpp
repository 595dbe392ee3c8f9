/*
 * Sets default sheet settings, compares them, and writes them to and reads them from an archive.
 * The two stream operators mirror each other: a packed header, the sort part, then the remaining
 * values, so a change to the order or the bits in one needs the same change in the other.
 */
#include "render/sheetsettings.h"

#include "foundation/archive.h"

namespace {

constexpr BYTE kImagesMask = 0x03;
constexpr BYTE kOrderedBit = 0x08;
constexpr BYTE kPageBreakShift = 4;
constexpr BYTE kPageBreakMask = 0x30;
constexpr BYTE kOrderFilterBit = 0x80;

bool SameKey(const CObjectsSort::Key& a, const CObjectsSort::Key& b)
{
    return a.Kind == b.Kind && a.Name == b.Name && a.Ascending == b.Ascending;
}

} // namespace

SheetSettings::SheetSettings()
{
    Keys[0].Kind = 1;
}

void SheetSettings::Reset()
{
    *this = SheetSettings();
}

bool SheetSettings::operator==(const SheetSettings& other) const
{
    // Keys are compared slot by slot, so the same keys in a different order make the settings
    // unequal.
    for (int i = 0; i < KeyCount; ++i)
        if (!SameKey(Keys[i], other.Keys[i]))
            return false;
    return Flag == other.Flag && Value == other.Value && Unmatched == other.Unmatched
        && Reserved == other.Reserved && Images == other.Images && PageBreak == other.PageBreak
        && OrderFilter == other.OrderFilter && Ordered == other.Ordered && OrderSet == other.OrderSet;
}

// u16 header: high byte version (2 when an order set is named), low byte packed flags
// (bits 0-1 Images, bit 3 Ordered, bits 4-5 PageBreak, bit 7 OrderFilter) | sort part |
// u32 Unmatched | byte Reserved | version 2: OrderSet text
Archive& operator<<(Archive& ar, const SheetSettings& settings)
{
    BYTE flags = BYTE(settings.Images & kImagesMask);
    flags |= BYTE((settings.PageBreak << kPageBreakShift) & kPageBreakMask);
    // Ordered means nothing without the filter, so it is only written with it.
    if (settings.OrderFilter)
        flags |= kOrderFilterBit | (settings.Ordered ? kOrderedBit : 0);
    const WORD version = settings.OrderSet.empty() ? 1 : 2;
    // With Images 1, PageBreak 2, both order flags set and no order set, flags are 0x01 | 0x20 |
    // 0x88 = 0xA9 and the header is 0x01A9.
    ar << WORD((version << 8) | flags);
    ar << static_cast<const CObjectsSort&>(settings);
    ar << DWORD(settings.Unmatched) << settings.Reserved;
    if (version == 2)
        ar << settings.OrderSet;
    return ar;
}

Archive& operator>>(Archive& ar, SheetSettings& settings)
{
    WORD header = 0;
    ar >> header;
    const int version = header >> 8;
    // Rejected before any setting is changed.
    if (version != 1 && version != 2)
        THROW_BAD_SCHEMA();
    const BYTE flags = BYTE(header & 0xFF);
    settings.Images = flags & kImagesMask;
    // Two bits can hold 3, which is replaced by a default here, as for PageBreak below.
    if (settings.Images == 3)
        settings.Images = SheetSettings::ImagesMain;
    settings.PageBreak = (flags & kPageBreakMask) >> kPageBreakShift;
    if (settings.PageBreak == 3)
        settings.PageBreak = SheetSettings::PageBreakNone;
    settings.OrderFilter = (flags & kOrderFilterBit) != 0;
    settings.Ordered = (flags & kOrderedBit) != 0;
    ar >> static_cast<CObjectsSort&>(settings);
    DWORD unmatched = 0;
    ar >> unmatched >> settings.Reserved;
    settings.Unmatched = LONG(unmatched);
    // Version 1 carries no order set, so a name left from earlier use of the object must go.
    settings.OrderSet.clear();
    if (version == 2)
        ar >> settings.OrderSet;
    return ar;
}
