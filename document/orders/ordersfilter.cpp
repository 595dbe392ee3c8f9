#include "document/orders/ordersfilter.h"

#include "platform/profile.h"

namespace {

QString Section() { return QStringLiteral("Settings"); }
QString Entry() { return QStringLiteral("OrdersFilter"); }

CObjectID& ChosenSet()
{
    static CObjectID set;
    return set;
}

} // namespace

namespace OrdersFilter {

int GetMode()
{
    const int mode = GetProfileInt(Section(), Entry(), Every);
    return mode >= Every && mode <= SecondDownloads ? mode : Every;
}

void SetMode(int mode) { WriteProfileInt(Section(), Entry(), mode); }

CObjectID GetChosenSet() { return ChosenSet(); }

void SetChosenSet(const CObjectID& set) { ChosenSet() = set; }

} // namespace OrdersFilter
