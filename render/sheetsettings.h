#pragma once

// Which subjects of an items set go on a sheet, in which order, with which images, and
// where a sheet starts a new page.

#include "document/people/objectssort.h"
#include "platform/wintypes.h"

class Archive;

struct SheetSettings : CItemsSort {
    enum : LONG { UnmatchedInclude = 0, UnmatchedIgnore = 1 };
    enum : LONG { ImagesMain = 0, ImagesAll = 1, ImagesWithPose = 2 };
    enum : LONG { PageBreakNone = 0, PageBreakSubject = 1, PageBreakFolder = 2 };

    SheetSettings();
    void Reset() override;

    LONG Unmatched = UnmatchedInclude;
    BYTE Reserved = 0;
    LONG Images = ImagesMain;
    LONG PageBreak = PageBreakNone;
    bool OrderFilter = false;
    bool Ordered = false;
    // A single TAB stands for the job's default pre-order set; empty means any order.
    CStringW OrderSet;

    bool operator==(const SheetSettings& other) const;
    bool operator!=(const SheetSettings& other) const { return !(*this == other); }
};

// The TAB that names the default pre-order set in OrderSet.
inline const CStringW kDefaultOrderSet = u"\t";

Archive& operator<<(Archive& ar, const SheetSettings& settings);
Archive& operator>>(Archive& ar, SheetSettings& settings);
