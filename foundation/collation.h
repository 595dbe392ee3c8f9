#pragma once

// The one order of texts that every list a user sees is sorted by: the user's locale's
// collation without regard to case. Lookups that only need names equal but for case (an
// index of labels, a set of codes) compare by code instead; they are not lists to read.

#include "platform/wintypes.h"

#include <QString>

// Compares two texts as the user's locale collates them, without regard to case: negative,
// 0 or positive. The "C" locale has no collation of its own and collates by the
// language-neutral order, so letters with accents sort beside their base letters.
int CollateNoCase(const QString& a, const QString& b);
int CollateNoCase(const CStringW& a, const CStringW& b);

// The same as a less-than, for sorts and sorted inserts.
inline bool CollatesBefore(const QString& a, const QString& b)
{
    return CollateNoCase(a, b) < 0;
}
