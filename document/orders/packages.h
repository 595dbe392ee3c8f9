#pragma once

// A job's price list in the older package model: packages and loose components with their
// prices, and the prices of group items.

#include "platform/olecurrency.h"
#include "platform/wintypes.h"

#include <QList>

struct CPackageEntry {
    CStringW Code;
    CStringW Description;
    COleCurrency Price;
};

struct CComponentEntry {
    CStringW Code;
    COleCurrency Price;
};

struct CPackages {
    CStringW Name; // SQL jobs only: the offer's description
    QList<CPackageEntry> Packages;
    QList<CComponentEntry> Components;
    COleCurrency CompositeGroupPrice; // null when not set
    COleCurrency TraditionalGroupPrice;

    CPackages()
    {
        CompositeGroupPrice.SetStatus(COleCurrency::null);
        TraditionalGroupPrice.SetStatus(COleCurrency::null);
    }
};
