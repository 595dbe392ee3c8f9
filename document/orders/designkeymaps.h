#pragma once

// The layout and item keys of the job's designs, resolved to design names when pre-orders
// become orders. A key resolves only when exactly one design carries it.

#include "platform/wintypes.h"

#include <map>

// Keys compare without regard to letter case.
struct CaseBlindLess {
    bool operator()(const CStringW& a, const CStringW& b) const;
};

// Design key (or, for a design without a key, its name) to design name; several designs
// may share a key.
using DesignKeyMap = std::multimap<CStringW, CStringW, CaseBlindLess>;

// The single value under the key, letter case aside; empty when none or several.
CStringW FindUniqueByKey(const DesignKeyMap& map, const CStringW& key);

struct DesignKeyMaps {
    DesignKeyMap layouts; // the pack layouts: the first design set
    DesignKeyMap items;   // the second design set

    CStringW FindLayout(const CStringW& key) const { return FindUniqueByKey(layouts, key); }
    CStringW FindItem(const CStringW& key) const { return FindUniqueByKey(items, key); }
};
