#include "document/core/objectssort.h"

#include "foundation/archive.h"

namespace {

const WORD kSortSchema = 0x0100;
const WORD kKeySchema = 0x0100;

} // namespace

CObjectsSort::~CObjectsSort() = default;

void CObjectsSort::Reset()
{
    Flag = true;
    Value = 0;
    for (Key& key : Keys)
        key = Key();
}

// schema 0x0100 | flag byte | i32 value | i32 reserved (0) | 4 keys:
//   schema 0x0100 | i32 kind | kind > 0: name text, ascending byte
Archive& operator<<(Archive& ar, const CObjectsSort& sort)
{
    ar.WriteSchema(kSortSchema);
    ar << BYTE(sort.Flag ? 1 : 0) << sort.Value << LONG(0);
    for (const CObjectsSort::Key& key : sort.Keys) {
        ar.WriteSchema(kKeySchema);
        ar << key.Kind;
        if (key.Kind > 0)
            ar << key.Name << BYTE(key.Ascending ? 1 : 0);
    }
    return ar;
}

Archive& operator>>(Archive& ar, CObjectsSort& sort)
{
    if (ar.ReadSchema() >> 8 != kSortSchema >> 8)
        THROW_BAD_SCHEMA();
    BYTE flag = 0;
    ar >> flag;
    sort.Flag = flag != 0;
    LONG reserved = 0;
    ar >> sort.Value >> reserved;
    for (CObjectsSort::Key& key : sort.Keys) {
        if (ar.ReadSchema() >> 8 != kKeySchema >> 8)
            THROW_BAD_SCHEMA();
        ar >> key.Kind;
        if (key.Kind > 0) {
            BYTE ascending = 0;
            ar >> key.Name >> ascending;
            key.Ascending = ascending != 0;
        }
    }
    return ar;
}
