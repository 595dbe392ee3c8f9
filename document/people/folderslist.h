#pragma once

// Folders in the job file: the folder records with their indexes (the tree and the
// memberships are link tables of the store), and the folder's online flags with the short
// texts shown beside a folder.

#include "document/details/details.h"
#include "document/details/detailsvalues.h"
#include "document/people/createdstamp.h"
#include "document/people/familieslist.h"
#include "document/people/orderedlist.h"
#include "foundation/objectid.h"
#include "platform/wintypes.h"

#include <QString>

#include <map>

class Archive;

// What a folder is excluded from online.
enum : DWORD {
    ExcludeOnlineSubjectList = 0x01,
    ExcludeOnlineFamilyList = 0x02,
    ExcludeOnlineFolderList = 0x04,
    ExcludeOnlineImages = 0x10,
    ExcludeOnlineEverything = 0xFF, // the whole low byte
    ExcludeOnlineSubfolders = 0x100,
};

// For what a present switch is shown online.
enum : DWORD {
    PresentOnlineSelf = 0x01,
    PresentOnlineContents = 0x02,
};

class CFolderRecord {
public:
    CObjectID Id;
    CreatedStamp Created;
    // A cache, never stored in the job file (DeriveObjectGid).
    CStringA Gid;
    CStringW Key;
    CStringW Name;
    // Tag codes joined by tab characters.
    CStringW Tags;
    CDetailsValues Values;
    // Fields and values of this one folder, carried and stored as a whole.
    CDetailsFieldsValues FieldsValues;
    // Not stored in the job file: a folder read from one has both 0.
    DWORD ExcludeOnline = 0;
    DWORD PresentOnline = 0;
};

// schema 0x100..0x300 | id | Name | values | fields and values | 0x200+: Key, Tags |
// 0x300: the stamp. Writes 0x300 when stamped, else 0x200 with a key or tags, else 0x100.
Archive& operator<<(Archive& ar, const CFolderRecord& record);
// Reads into the record as given (callers pass a new one); the record comes out stamped.
Archive& operator>>(Archive& ar, CFolderRecord& record);

// "-Everything" when the whole low byte is set, else "-I/Subject", "-I/Family",
// "-I/Folder", "-Images" for their bits joined by blanks; then " *" for the subfolders bit.
QString FormatExcludeOnline(DWORD excludeOnline);
// "+Self", "+Contents" for their bits, joined by a blank.
QString FormatPresentOnline(DWORD presentOnline);

// Walks in insertion order (ListOrderInsertion) and by name (ListOrderName, with case).
class CFoldersList : public COrderedList<CFolderRecord, ListWalk::Insertion, ListWalk::Name> {
public:
    CFolderRecord& GetFolder(const CObjectID& id) { return GetRecord(id); }
    const CFolderRecord& GetFolder(const CObjectID& id) const { return GetRecord(id); }
};

// Schema 0x100, u32 count, then every record in insertion order.
Archive& operator<<(Archive& ar, const CFoldersList& list);
// Replaces the list; a major other than 1 raises Archive::BadSchema. A record whose id an
// earlier record of the stream holds is kept under a new id.
Archive& operator>>(Archive& ar, CFoldersList& list);
