#pragma once

// The job file's index of its graphics: per graphic identifier its source (a full path, a
// bare file name, or empty for a graphic kept whole in the job).

#include "document/resources/resourcelist.h"

struct CGraphicListEntry {
    CStringW Source;
    CStringW Text;  // written empty by the program
    LONG Value = 0; // written 0 by the program
};

inline bool operator==(const CGraphicListEntry& a, const CGraphicListEntry& b)
{
    return a.Source == b.Source && a.Text == b.Text && a.Value == b.Value;
}

struct GraphicListTraits {
    using Entry = CGraphicListEntry;
    static constexpr const char* kSource = "graphics";
    static CStringW& Name(Entry& entry) { return entry.Source; }
    static const CStringW& Name(const Entry& entry) { return entry.Source; }
};

using CGraphicList = CResourceList<GraphicListTraits>;
