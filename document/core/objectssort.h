#pragma once

// Sort specifications of job-object lists: up to four keys, each naming a field and a
// direction. The lists, views and reports that use a sort order give its flag, value
// and key kinds their meaning; here they are only kept, copied and stored.

#include "platform/wintypes.h"

class Archive;

class CObjectsSort {
public:
    struct Key {
        // 0 or less: not in use. For subject lists 1 is a subject field and 2 a folder
        // field; from 256 up the key goes to the caller's comparison as number kind - 256.
        LONG Kind = 0;
        // Free for the users of the key; not stored.
        LONG Number = 0;
        CStringW Name;
        bool Ascending = true;
    };
    static constexpr int KeyCount = 4;

    CObjectsSort() = default;
    virtual ~CObjectsSort();
    CObjectsSort(const CObjectsSort&) = default;
    CObjectsSort& operator=(const CObjectsSort&) = default;

    // Every field back to its default.
    virtual void Reset();

    bool Flag = true;
    LONG Value = 0;
    Key Keys[KeyCount];
};

// The sort of subject lists.
class CItemsSort : public CObjectsSort {};

// The sort of family lists.
class CFamiliesSort : public CObjectsSort {};

Archive& operator<<(Archive& ar, const CObjectsSort& sort);
// Reads into an existing sort order: a key not in use keeps its name and direction.
Archive& operator>>(Archive& ar, CObjectsSort& sort);
