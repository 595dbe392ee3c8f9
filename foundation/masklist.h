#pragma once

// The masks of a job file: one entry per mask image, under an identifier derived from the
// image's content, with the short code by which users and templates pick it. Also the
// user's mask settings.

#include "foundation/objectid.h"
#include "platform/wintypes.h"

#include <QString>

#include <map>

class Archive;

struct CMaskEntry {
    CStringW Code;
    CStringW Text; // written empty by the job-file store
    LONG Number = 0; // written 0 by the job-file store
};

class CMaskList {
public:
    using Map = std::map<CObjectID, CMaskEntry>;

    // A place in a walk in identifier order; valid while it stands on an entry. Adding
    // or removing other masks leaves it standing; removing its own mask ends its use.
    class Position {
    public:
        bool IsValid() const { return m_valid; }

    private:
        friend class CMaskList;
        bool m_valid = false;
        Map::const_iterator m_node{};
    };

    // Adds the mask or replaces its entry.
    void Set(const CObjectID& id, const CMaskEntry& entry);
    // A missing identifier raises CMyException E_INVALIDARG.
    const CMaskEntry& Get(const CObjectID& id) const;
    // A missing identifier raises CMyException E_INVALIDARG and changes nothing.
    void Remove(const CObjectID& id);
    bool Contains(const CObjectID& id) const { return m_masks.count(id) != 0; }
    int GetCount() const { return int(m_masks.size()); }
    void Clear();

    Position GetFirst() const;
    Position GetNext(const Position& position) const;
    // An invalid position raises CMyException E_HANDLE.
    void GetAt(const Position& position, CObjectID& id, CMaskEntry& entry) const;

    bool IsChanged() const { return m_changed; }
    void SetChanged(bool changed) { m_changed = changed; }

    const Map& Masks() const { return m_masks; }

private:
    friend Archive& operator>>(Archive& ar, CMaskList& list);

    bool m_changed = false;
    Map m_masks;
};

// Schema 0x0100, u32 count, then per mask in identifier order: the identifier, schema
// 0x0100, code, text, i32 number, u32 reserved (0).
Archive& operator<<(Archive& ar, const CMaskList& list);
// Replaces the list and marks it changed; a major version other than 1 (of the list or of
// a record) raises Archive::BadSchema.
Archive& operator>>(Archive& ar, CMaskList& list);

// The user's mask settings, section "Masks" of the profile.
struct MaskSettings {
    QString Path;          // the folder offered when picking a mask file
    bool Reference = true;
    bool KeepPath = true;
    QString FromField;     // the detail field last used to take masks from
};

// The program's one settings object, created with its defaults on first use.
MaskSettings& GetMaskSettings();
void LoadMaskSettings();
void SaveMaskSettings();
