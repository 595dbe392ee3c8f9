#include "document/match/matchwkz.h"

#include "document/details/detailswkz.h"
#include "document/store/documentimpl.h"
#include "document/store/matchevents.h"
#include "document/store/wkzstorecontext.h"
#include "foundation/archive.h"
#include "foundation/myexception.h"

namespace {

constexpr WORD kTableStreamSchema = 0x0100;

} // namespace

// "@Table" of "@Match" in "@Details": u16 schema 0x0100 | the table record. A job file
// that has people but no table gets one entry for each of its individual images.
void CMatchWkz::Load()
{
    namespace N = DetailsStorageName;
    const StoragePtr& root = m_context.GetRootStorage();
    if (!StorageHasSubStorage(root.get(), N::Details()))
        return;
    const StoragePtr details = m_context.OpenStorage(root, N::Details(), false);
    if (StorageHasSubStorage(details.get(), N::Match())) {
        const StoragePtr match = m_context.OpenStorage(details, N::Match(), false);
        if (StorageHasStream(match.get(), N::Table())) {
            ArchiveStream ar(m_context.OpenStream(match, N::Table(), false));
            if ((ar.ReadSchema() >> 8) != 1)
                THROW_BAD_SCHEMA();
            ar >> m_table;
            return;
        }
    }
    BuildDefaultTable();
}

void CMatchWkz::Save()
{
    namespace N = DetailsStorageName;
    const StoragePtr details = m_context.OpenStorage(m_context.GetRootStorage(), N::Details(), true);
    const StoragePtr match = m_context.OpenStorage(details, N::Match(), true);
    ArchiveStream ar(m_context.OpenStream(match, N::Table(), true));
    ar.Seek(0, 0);
    ar.WriteSchema(kTableStreamSchema);
    ar << m_table;
    ar.Truncate();
}

void CMatchWkz::BuildDefaultTable()
{
    m_table.Clear();
    const int count = m_context.GetIndividualImageCount();
    for (int number = 1; number <= count; ++number) {
        MatchEntry entry;
        entry.key = NewGuidId();
        entry.imageNumber = number;
        m_table.Append(entry);
    }
    m_context.SetDirty();
}

QList<CObjectID> CMatchWkz::GetObjectMatches(const MatchObjectRef& object) const
{
    return m_table.GetObjectKeys(object);
}

QList<CObjectID> CMatchWkz::GetItemMatches(const CObjectID& item) const
{
    return GetObjectMatches({MatchType::Item, item});
}

QList<CObjectID> CMatchWkz::GetFamilyMatches(const CObjectID& family) const
{
    return GetObjectMatches({MatchType::Family, family});
}

QList<CObjectID> CMatchWkz::GetFolderMatches(const CObjectID& folder) const
{
    return GetObjectMatches({MatchType::Folder, folder});
}

void CMatchWkz::MatchChanged(const CObjectID& entry)
{
    m_context.FireEvent(MatchChangedEvent(entry));
    m_context.SetDirty();
}

void CMatchWkz::SetMatchPrimary(const CObjectID& entry, bool primary)
{
    const MatchEntry& target = m_table.GetEntry(entry);
    if (primary && target.IsMatched() && !target.objectId.IsEmpty()) {
        for (const CObjectID& other : GetObjectMatches({target.type, target.objectId})) {
            if (other == entry)
                continue;
            MatchEntry& sibling = m_table.GetEntry(other);
            if (!sibling.IsPrimary())
                continue;
            sibling.flags &= ~MatchFlag::Primary;
            MatchChanged(other);
        }
    }
    MatchEntry& changed = m_table.GetEntry(entry);
    if (changed.IsPrimary() == primary)
        return;
    if (primary)
        changed.flags |= MatchFlag::Primary;
    else
        changed.flags &= ~MatchFlag::Primary;
    MatchChanged(entry);
}

void CMatchWkz::ClearPrimaryImage(const MatchObjectRef& object)
{
    for (const CObjectID& entry : GetObjectMatches(object))
        SetMatchPrimary(entry, false);
}

// What the shared answers read

QList<CObjectID> CMatchWkz::GetObjectEntries(const MatchObjectRef& object)
{
    return GetObjectMatches(object);
}

MatchEntry CMatchWkz::GetEntry(const CObjectID& key)
{
    return m_table.GetEntry(key);
}

CObjectID CMatchWkz::GetImageByNumber(LONG number)
{
    return m_context.GetIndividualImageByNumber(int(number));
}

bool CMatchWkz::IsPrimaryImageFirst()
{
    return m_context.GetStore().IsPrimaryImageFirst();
}
