#pragma once

// Totals over an object's parsed pre-order codes: how often each template (item code) was
// ordered, and how often each product option. Both are left folds: start from an empty
// tally and pass each code with the tally so far, keeping what comes back.

#include "document/store/documentimpl.h"
#include "document/store/ordercode.h"

#include <QString>

// The template tally with the counts of the code's items of one kind added; codes compare
// with letter case.
COrderedTemplates AddTemplateCounts(COrderedTemplates tally, const COrderCode& code, int kind);
// The product-option tally with the counts of the code's items of one kind added under the
// empty option; item codes that differ only in letter case share the first one's entry.
COrderedProductOptions AddProductOptionCounts(COrderedProductOptions tally, const COrderCode& code, int kind);
// A tally of one entry: the empty option of the empty code with the count.
COrderedProductOptions MakeProductOptionTally(int count);

// The text as an unsigned decimal number taken as a 32-bit integer, as the C library's
// unsigned conversion in base 10 reads it (leading white space and a sign accepted); 0 for
// the empty text, for text left over after the number and for a value beyond 32 bits.
int ParseDecimalOrZero(const CStringW& text);

// The entry whose key equals the text without regard to letter case; made under the text
// when there is none, so a tally keeps the spelling that came first.
template <class Map>
typename Map::mapped_type& EntryIgnoringCase(Map& map, const CStringW& key)
{
    const QString wanted = QString::fromStdU16String(key);
    for (auto& entry : map)
        if (QString::fromStdU16String(entry.first).compare(wanted, Qt::CaseInsensitive) == 0)
            return entry.second;
    return map[key];
}
