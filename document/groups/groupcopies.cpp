/*
 * Compares copies settings and moves them to and from an archive as a short record under a schema
 * word of its own.
 */
#include "document/groups/groupcopies.h"

#include "foundation/archive.h"

namespace {

constexpr const char* kSource = "groupcopies";
constexpr int kLineSchema = 44;
constexpr WORD kSchema = 0x0100;

} // namespace

bool operator==(const CGroupCopies& a, const CGroupCopies& b)
{
    return a.CopiesFrom == b.CopiesFrom && a.ExplicitCopies == b.ExplicitCopies && a.ExtraCopies == b.ExtraCopies
        && a.Reserved == b.Reserved;
}

// 00 01 | from | explicit | extra | reserved
Archive& operator<<(Archive& ar, const CGroupCopies& copies)
{
    ar.WriteSchema(kSchema);
    ar << copies.CopiesFrom << copies.ExplicitCopies << copies.ExtraCopies << copies.Reserved;
    return ar;
}

Archive& operator>>(Archive& ar, CGroupCopies& copies)
{
    // The high byte is the major version: 0x0100 and 0x0105 pass, 0x0200 throws. The same four
    // fields are read whatever the minor.
    if ((ar.ReadSchema() >> 8) != 1)
        throw Archive::BadSchema(kSource, kLineSchema);
    ar >> copies.CopiesFrom >> copies.ExplicitCopies >> copies.ExtraCopies >> copies.Reserved;
    return ar;
}
