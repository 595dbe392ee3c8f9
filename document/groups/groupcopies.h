#pragma once

// Where the number of copies of a group page comes from.

#include "platform/wintypes.h"

class Archive;

struct CGroupCopies {
    // The sources of CopiesFrom; any other value counts the explicit copies.
    enum Source : LONG { FromExplicitAndExtra = -1, FromNames = 0, FromFolder = 1, FromOrders = 2, FromExplicit = 3 };

    LONG CopiesFrom = 0;
    SHORT ExplicitCopies = 0;
    SHORT ExtraCopies = 0;
    LONG Reserved = 0; // kept by the job file only

    // All four fields 0, the value of new pages.
    bool IsEmpty() const { return CopiesFrom == 0 && ExplicitCopies == 0 && ExtraCopies == 0 && Reserved == 0; }
    void Clear() { *this = CGroupCopies(); }
};

bool operator==(const CGroupCopies& a, const CGroupCopies& b);
inline bool operator!=(const CGroupCopies& a, const CGroupCopies& b) { return !(a == b); }

// 00 01 | CopiesFrom (i32) | ExplicitCopies (i16) | ExtraCopies (i16) | reserved (i32): 14 bytes.
Archive& operator<<(Archive& ar, const CGroupCopies& copies);
// Major 1, any minor.
Archive& operator>>(Archive& ar, CGroupCopies& copies);
