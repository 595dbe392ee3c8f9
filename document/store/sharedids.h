#pragma once

// Identifier texts that stand for more than one object, compared by value. The empty
// identifier (CObjectID's default) names no object; it is also the root of the folder tree
// and the entry for subjects in no folder.

#include "platform/wintypes.h"

// Passed instead of one pre-order set's id when an object's order codes, order summary or
// order description are wanted for every set. The orders filter's "every order set" text
// (OrdersFilterAllText) is the same, so the filter hands its set on as it is.
inline const CStringW kAllPreOrderSets = u"*";

// What the reports show for a folder or a set they cannot name.
inline const CStringW kUnnamedInReports = u"?";
