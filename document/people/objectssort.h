#pragma once

// Sort specifications of job-object lists: up to four keys, each naming a field and a
// direction. The lists, views and reports that use a sort order give its flag, value
// and key kinds their meaning; here they are only kept, copied and stored.

#include "foundation/objectid.h"
#include "platform/wintypes.h"

#include <QList>

#include <array>
#include <functional>

class Archive;
class CDetailsFields;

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

// The comparison a caller adds for keys of kind 256 and more.
class CObjectsComparer {
public:
    virtual ~CObjectsComparer();
    // Negative, 0 or positive as a comes before, with or after b under the key; number is
    // the key's kind - 256.
    virtual int Compare(const CObjectID& a, const CObjectID& b, LONG number, const CStringW& name) = 0;
};

// A key of a subject or family sort resolved against the job's fields once per sort: the
// field it names, or one of the pseudo names (the reserved names "{label}", "{sort}", ...,
// taken exactly as written), or neither.
struct CPreparedSortKey {
    CObjectID Field;
    CStringW Pseudo;
    LONG Type = 0;
};
using CPreparedSortKeys = std::array<CPreparedSortKey, CObjectsSort::KeyCount>;

// Kind 1 looks the name up in the object's own fields, then among the pseudo names; kind 2
// in the folder fields; other kinds resolve to nothing.
CPreparedSortKeys PrepareSortKeys(const CObjectsSort& sort, const CDetailsFields& ownFields,
                                  const CDetailsFields& folderFields);

// Sorts in place by Shell sort with the gaps n/2, n/4 ... 1, swapping neighbours while
// compare answers more than 0. Not stable: the order of equal ids is not kept.
void ShellSort(QList<CObjectID>& ids, const std::function<int(const CObjectID&, const CObjectID&)>& compare);

// N + "/" + a + "/" + b + "/" + c: N is the number of a's leading decimal digits (0 when
// it does not fit 32 bits) right-aligned in 10 blanks, "_" for an empty a and "?" when a
// does not begin with a digit. Sort texts so made order by number first.
CStringW MakeSortKey(const CStringW& a, const CStringW& b, const CStringW& c);
