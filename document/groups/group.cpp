/*
 * Stores a group page as an archive record and manages the keys of its versions. GroupPageSchema
 * picks the schema word from the page's content, and that word selects one of two field orders,
 * which the writer and the reader must follow alike. The order list, not the map, decides the
 * sequence in which versions are written. Their keys are not written, so the reader gives out new
 * ones through AddVersion.
 */
#include "document/groups/group.h"

#include "foundation/archive.h"

namespace {

constexpr const char* kSource = "group";
constexpr int kLineSchema = 149;

// The operators compare these words with < and >=, so their numeric order matters as well as their
// values.
constexpr WORD kSchemaPlain = 0x0100;
constexpr WORD kSchemaCopies = 0x0200;
constexpr WORD kSchemaKey = 0x0300;
constexpr WORD kSchemaVersions = 0x0400;
constexpr WORD kSchemaDescription = 0x0500;

// Bit 0 of the stored flag word.
constexpr LONG kExcludeOnlineBit = 1;

void WriteVersionFields(Archive& ar, const CGroupVersion& version)
{
    ar << version.NameFormat << version.PageLayout << LONG(version.ExcludeOnline ? 1 : 0);
}

void ReadVersionFields(Archive& ar, CGroupVersion& version)
{
    LONG flags = 0;
    ar >> version.NameFormat >> version.PageLayout >> flags;
    // Only bit 0 counts: a stored 3 reads as true and a 2 as false. Writing the version again
    // stores plain 1 or 0.
    version.ExcludeOnline = (flags & kExcludeOnlineBit) != 0;
}

} // namespace

bool operator==(const CGroupDescription& a, const CGroupDescription& b)
{
    return a.Description == b.Description && a.SubType == b.SubType;
}

bool operator==(const CGroupVersion& a, const CGroupVersion& b)
{
    return a.Code == b.Code && a.Description == b.Description && a.PageLayout == b.PageLayout
        && a.NameFormat == b.NameFormat && a.ExcludeOnline == b.ExcludeOnline;
}

bool operator==(const CGroupVersions& a, const CGroupVersions& b)
{
    // Keys count too: the same two versions under keys 1, 2 and under 3, 4 are unequal.
    return a.BaseVersion == b.BaseVersion && a.Order == b.Order && a.Versions == b.Versions
        && a.NextKey == b.NextKey;
}

CGroupVersion CGroupVersions::GetVersion(LONG key) const
{
    if (key == 0)
        return BaseVersion;
    const auto found = Versions.find(key);
    return found == Versions.end() ? CGroupVersion() : found->second;
}

CGroupVersion CGroupVersions::GetVersionAt(int index) const
{
    if (index < 0 || index >= Order.size())
        return CGroupVersion();
    return GetVersion(Order.at(index));
}

LONG CGroupVersions::AddVersion(const CGroupVersion& version)
{
    // The first key is 1, since 0 stands for the base version. NextKey only grows here, so a key
    // once given out is not given to another version.
    const LONG key = NextKey + 1;
    Versions[key] = version;
    Order.append(key);
    NextKey = key;
    return key;
}

WORD GroupPageSchema(const CGroupPage& page)
{
    // Tested from the highest schema down, because a higher one also carries the fields of those
    // below. A page with both a key and copies gets 0x0300, which holds both; testing copies first
    // would lose the key.
    if (!page.Description.empty() || !page.SubType.empty())
        return kSchemaDescription;
    if (!page.Versions.Order.isEmpty() || page.Versions.BaseVersion.ExcludeOnline)
        return kSchemaVersions;
    if (!page.Key.empty())
        return kSchemaKey;
    if (!page.Copies.IsEmpty())
        return kSchemaCopies;
    return kSchemaPlain;
}

Archive& operator<<(Archive& ar, const CGroupPage& page)
{
    const WORD schema = GroupPageSchema(page);
    ar.WriteSchema(schema);
    if (schema < kSchemaVersions) {
        // name format | images | names | page layout | reserved | details | copies | key
        ar << page.Versions.BaseVersion.NameFormat << page.Images << page.Names;
        ar << page.Versions.BaseVersion.PageLayout << page.Reserved << page.DetailValues;
        // Under 0x0300 the copies are written even when they are empty, since the key follows
        // them.
        if (schema >= kSchemaCopies)
            ar << page.Copies;
        if (schema == kSchemaKey)
            ar << page.Key;
        return ar;
    }
    // description, subtype | images | names | reserved | details | base | versions | copies | key
    if (schema == kSchemaDescription)
        ar << page.Description << page.SubType;
    ar << page.Images << page.Names << page.Reserved << page.DetailValues;
    WriteVersionFields(ar, page.Versions.BaseVersion);
    // The count comes from the order, as the loop does. A key without a map entry is written as an
    // empty version, so count and entries still agree.
    ar << DWORD(page.Versions.Order.size());
    for (const LONG key : page.Versions.Order) {
        const CGroupVersion version = page.Versions.GetVersion(key);
        ar << version.Code << version.Description;
        WriteVersionFields(ar, version);
    }
    ar << page.Copies << page.Key;
    return ar;
}

Archive& operator>>(Archive& ar, CGroupPage& page)
{
    const WORD schema = ar.ReadSchema();
    // Matched exactly, minor byte included, because the word decides which fields follow.
    if (schema != kSchemaPlain && schema != kSchemaCopies && schema != kSchemaKey && schema != kSchemaVersions
        && schema != kSchemaDescription)
        throw Archive::BadSchema(kSource, kLineSchema);
    CGroupVersions& versions = page.Versions;
    // Fields the schema lacks keep what the page held, such as the key or the further versions,
    // and images are appended. A page read into should therefore be a new one.
    if (schema < kSchemaVersions) {
        ar >> versions.BaseVersion.NameFormat >> page.Images >> page.Names;
        ar >> versions.BaseVersion.PageLayout >> page.Reserved >> page.DetailValues;
        if (schema >= kSchemaCopies)
            ar >> page.Copies;
        if (schema == kSchemaKey)
            ar >> page.Key;
        return ar;
    }
    if (schema == kSchemaDescription)
        ar >> page.Description >> page.SubType;
    ar >> page.Images >> page.Names >> page.Reserved >> page.DetailValues;
    // The record holds no code or description for the base version, so the reset leaves both
    // empty.
    versions.BaseVersion = CGroupVersion();
    ReadVersionFields(ar, versions.BaseVersion);
    // NextKey is not reset: if it stands at 2, the first version read gets key 3.
    versions.Order.clear();
    versions.Versions.clear();
    DWORD count = 0;
    ar >> count;
    for (DWORD i = 0; i < count; ++i) {
        CGroupVersion version;
        ar >> version.Code >> version.Description;
        ReadVersionFields(ar, version);
        versions.AddVersion(version);
    }
    ar >> page.Copies >> page.Key;
    return ar;
}
