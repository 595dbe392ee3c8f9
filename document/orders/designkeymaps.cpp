/*
 * Resolves a design key through a multimap search that ignores letter case, giving the same empty
 * answer for a missing key and for one several designs share.
 */
#include "document/orders/designkeymaps.h"

#include <QString>

#include <iterator>

bool CaseBlindLess::operator()(const CStringW& a, const CStringW& b) const
{
    return QString::compare(QString::fromStdU16String(a), QString::fromStdU16String(b), Qt::CaseInsensitive) < 0;
}

CStringW FindUniqueByKey(const DesignKeyMap& map, const CStringW& key)
{
    const auto range = map.equal_range(key);
    if (range.first == range.second || std::next(range.first) != range.second)
        return CStringW();
    return range.first->second;
}
