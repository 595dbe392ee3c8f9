#pragma once

// Named relationships between subjects and folders (a staff member related to a class as
// its teacher): one text per (subject, folder) pair, looked up from either side. The
// job-file store keeps all relationships of a job in one table.

#include "foundation/objectid.h"
#include "platform/wintypes.h"

#include <QList>

#include <map>
#include <optional>

class Archive;

class CItemRelationships {
public:
    using ItemTexts = std::map<CObjectID, CStringW>;
    using ByFolder = std::map<CObjectID, ItemTexts>;
    using ByItem = std::multimap<CObjectID, CObjectID>;

    // An existing pair keeps its text when none is given; a new pair gets the text, or an
    // empty one.
    void Set(const CObjectID& item, const CObjectID& folder,
             const std::optional<CStringW>& text = std::nullopt);
    bool Has(const CObjectID& item, const CObjectID& folder) const;
    // Raises CMyException E_INVALIDARG when the pair does not exist.
    const CStringW& GetText(const CObjectID& item, const CObjectID& folder) const;
    // The folder's subjects in identifier order.
    QList<CObjectID> GetItems(const CObjectID& folder) const;
    // The subject's folders, one per relationship, in the order they were related.
    QList<CObjectID> GetFolders(const CObjectID& item) const;
    // The subject of every relationship, one entry per relationship, in identifier order.
    QList<CObjectID> GetItemPerLink() const;

    void Remove(const CObjectID& item, const CObjectID& folder);
    // Removes every pair of the folder; the folder keeps an empty entry.
    void RemoveFolder(const CObjectID& folder);
    void RemoveItem(const CObjectID& item);
    void Clear();
    // True when no folder has an entry, not even an empty one.
    bool IsEmpty() const { return m_byFolder.empty(); }

    const ByFolder& Folders() const { return m_byFolder; }

private:
    friend Archive& operator>>(Archive& ar, CItemRelationships& relationships);

    ByFolder m_byFolder;
    ByItem m_byItem;
};

// Schema 0x0100, u32 folder count, then per folder in identifier order: the folder, u32
// subject count, and per subject in identifier order the subject and its wide text.
Archive& operator<<(Archive& ar, const CItemRelationships& relationships);
// Replaces the table; a major version other than 1 raises Archive::BadSchema.
Archive& operator>>(Archive& ar, CItemRelationships& relationships);
