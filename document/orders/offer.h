#pragma once

// The catalogue of a job: its products and its offer of packages.

#include "platform/wintypes.h"

#include <QList>
#include <QVector>

#include <map>

struct CProduct {
    CStringW Key;
    CStringW Code;
    CStringW Description;
    LONG Type = 0;
    WORD UserType = 0;
    CStringW SubType;
    CStringW VersionCode;
    LONG Target = 0;
    CStringW TemplateKey;
    CStringW Specialize;
};

// One line of a package: a product and what the package holds of it.
struct COfferProduct {
    CProduct Product;
    WORD Target = 0;
    WORD Copies = 0;
    WORD DigitalDPI = 0;
};

struct COfferPackage {
    CStringW Key;
    CStringW Code;
    CStringW Name;
    QVector<COfferProduct> Products;
};

// The job's offer; absent when the job has none.
struct COffer {
    bool Present = false;
    CStringW Key;
    CStringW Code;
    CStringW Description;
    CStringW Currency;
    QVector<COfferPackage> Packages;
    bool IndexStale = false;
    std::map<CStringW, int> CodeIndex; // package code, without case, to its position
};

// Where an SQL offer is stored: season, workspace and account keys (empty: none).
struct COfferScope {
    CStringW SeasonKey;
    CStringW WorkspaceKey;
    CStringW AccountKey;
};
