#pragma once

// How a merge brings an object's detail values, texts and tags onto an object that already
// exists. The mode is the merge setting "Different": 0 leave existing details, 1 replace
// all existing details, 2 only replace existing fields if blank, 3 update existing fields.

#include "document/details/detailsfields.h"
#include "document/details/detailsvalues.h"
#include "platform/wintypes.h"

enum DetailsMergeMode : int {
    DetailsMergeLeave = 0,
    DetailsMergeReplace = 1,
    DetailsMergeIfBlank = 2,
    DetailsMergeUpdate = 3,
};

// Mode 0: the target takes the source's map only when it holds no entry at all. Mode 1:
// it takes the source's map. Modes 2 and 3 walk the fields of the list in its order; a
// field is filled in a map when the map holds a value for it that is not VT_EMPTY (an
// empty text counts as filled): mode 2 copies a filled source value into a field the
// target has not filled, mode 3 copies every filled source value. Other modes change
// nothing. True when the target was given anything.
bool MergeDetailsValues(int mode, const CDetailsFields& fields, CDetailsValues& target,
                        const CDetailsValues& source);

// Mode 0 takes the source text when the target is empty; 1 always; 2 when the target is
// empty and the source is not; 3 when the source is not empty. True when the target text
// differs afterwards (compared with case).
bool MergeDetailsText(int mode, CStringW& target, const CStringW& source);

