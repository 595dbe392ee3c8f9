/*
 * Keeps one set id for the whole process, default-constructed until a caller stores another.
 */
#include "document/orders/ordersfilter.h"

namespace {

CObjectID& ChosenSet()
{
    static CObjectID set;
    return set;
}

} // namespace

namespace OrdersFilter {

CObjectID GetChosenSet() { return ChosenSet(); }

void SetChosenSet(const CObjectID& set) { ChosenSet() = set; }

} // namespace OrdersFilter
