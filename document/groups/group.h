#pragma once

// A group page: the record behind one group photo of a job, with its description, images,
// versions, names and copies setting. The records carry neither the page's id nor its
// folder: the stores keep both beside them.

#include "document/details/detailsvalues.h"
#include "document/groups/groupcopies.h"
#include "document/groups/groupimages.h"
#include "document/groups/groupnames.h"
#include "foundation/objectid.h"
#include "platform/wintypes.h"

#include <QList>

#include <map>

class Archive;

// The two texts the stores take and give together.
struct CGroupDescription {
    CStringW Description;
    CStringW SubType;
};

bool operator==(const CGroupDescription& a, const CGroupDescription& b);

struct CGroupVersion {
    CStringW Code;
    CStringW Description;
    CObjectID PageLayout; // may be empty
    CStringW NameFormat;
    bool ExcludeOnline = false; // not offered online
};

bool operator==(const CGroupVersion& a, const CGroupVersion& b);
inline bool operator!=(const CGroupVersion& a, const CGroupVersion& b) { return !(a == b); }

// The base layout (sequence 0) and the further versions (sequence s is the key at place
// s - 1 of the order). The base version's code and description are never stored.
struct CGroupVersions {
    CGroupVersion BaseVersion;
    QList<LONG> Order;                      // keys of the further versions in their order
    std::map<LONG, CGroupVersion> Versions; // further versions by key
    LONG NextKey = 0;                       // the last key given out

    // Key 0 is the base version; a key never given out gives an empty version.
    CGroupVersion GetVersion(LONG key) const;
    // Index 0 is sequence 1; an index outside the order gives an empty version.
    CGroupVersion GetVersionAt(int index) const;
    // Stores the version under NextKey + 1, appends that key to the order and answers it.
    LONG AddVersion(const CGroupVersion& version);
    int GetCount() const { return Order.size(); }
};

bool operator==(const CGroupVersions& a, const CGroupVersions& b);
inline bool operator!=(const CGroupVersions& a, const CGroupVersions& b) { return !(a == b); }

// A copy shares the names data and the detail values with the original; both copy
// themselves on their first change.
class CGroupPage {
public:
    CStringW Key;         // empty until a store gives one
    CStringW Description; // empty: the folder's name stands in
    CStringW SubType;
    QList<CGroupImage> Images;
    CGroupVersions Versions;
    CGroupNames Names;
    CGroupCopies Copies;
    LONG Reserved = 0;            // kept by the job file, not interpreted
    CDetailsValues DetailValues;  // kept by the job file; no operation reads it
};

// The lowest schema that holds the page: 0x500 with a description or subtype, 0x400 with
// further versions or the base exclude flag, 0x300 with a key, 0x200 with copies, else 0x100.
WORD GroupPageSchema(const CGroupPage& page);

// 0x100 to 0x300: schema | name format | images | names | page layout | reserved (i32) |
//   detail values | 0x200 up: copies | 0x300: key
// 0x400, 0x500: schema | 0x500: description, subtype | images | names | reserved |
//   detail values | base: name format, page layout, exclude (i32) | u32 count, per version:
//   code, description, name format, page layout, exclude (i32) | copies | key
Archive& operator<<(Archive& ar, const CGroupPage& page);
// Exactly the schema words 0x100 to 0x500. Further versions read from 0x400 up take the
// keys NextKey + 1, NextKey + 2 ...
Archive& operator>>(Archive& ar, CGroupPage& page);
