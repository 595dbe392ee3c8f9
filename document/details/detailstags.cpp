#include "document/details/detailstags.h"

#include "foundation/archive.h"

namespace {

constexpr WORD kTagSetSchema = 0x0100;
constexpr WORD kTagSchema = 0x0100;

} // namespace

bool CDetailsTag::operator==(const CDetailsTag& other) const
{
    return flag == other.flag && (flag != 0 || text == other.text);
}

bool CDetailsTagSet::operator==(const CDetailsTagSet& other) const
{
    for (int slot = 0; slot < SlotCount; ++slot) {
        if (tags[slot] != other.tags[slot])
            return false;
    }
    return true;
}

// Tag: 00 01 | flag byte | text
Archive& operator<<(Archive& ar, const CDetailsTag& tag)
{
    ar.WriteSchema(kTagSchema);
    return ar << tag.flag << tag.text;
}

Archive& operator>>(Archive& ar, CDetailsTag& tag)
{
    if ((ar.ReadSchema() >> 8) != 1)
        THROW_BAD_SCHEMA();
    return ar >> tag.flag >> tag.text;
}

// Set: 00 01 | tags of slots 0 to 3 (the friendly text of slot 4 is not kept)
Archive& operator<<(Archive& ar, const CDetailsTagSet& tags)
{
    ar.WriteSchema(kTagSetSchema);
    for (int slot = 0; slot < CDetailsTagSet::StoredSlotCount; ++slot)
        ar << tags.tags[slot];
    return ar;
}

Archive& operator>>(Archive& ar, CDetailsTagSet& tags)
{
    if ((ar.ReadSchema() >> 8) != 1)
        THROW_BAD_SCHEMA();
    for (int slot = 0; slot < CDetailsTagSet::StoredSlotCount; ++slot) {
        CDetailsTag tag;
        ar >> tag;
        tags.tags[slot] = tag;
    }
    return ar;
}
