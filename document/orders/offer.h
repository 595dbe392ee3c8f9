#pragma once

// The catalogue of a job: its products and its offer of packages.

#include "document/store/packageinfo.h"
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

class Archive;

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
    std::map<CStringW, int> CodeIndex; // package code, case-folded, to its position

    // Every way of filling an offer appends through here, so the code index is rebuilt on
    // the next look-up.
    void AddPackage(const COfferPackage& package);
    // The position of the first package with the code (letter case aside); -1 when none
    // has it. A package without a code is never found.
    int FindPackageIndex(const CStringW& code);
    // That package, or an empty one.
    COfferPackage GetPackage(const CStringW& code);
};

// Where an SQL offer is stored: season, workspace and account keys (empty: none).
struct COfferScope {
    CStringW SeasonKey;
    CStringW WorkspaceKey;
    CStringW AccountKey;
};

// The byte forms of the job file's root streams "@Products" and "@Offer". A product body
// carries no schema word of its own; the list and the offer check theirs and raise
// Archive::BadSchema for a major version other than 1. The readers do not roll back.
Archive& operator<<(Archive& ar, const CProduct& product);
Archive& operator>>(Archive& ar, CProduct& product);
Archive& operator<<(Archive& ar, const QList<CProduct>& products);
Archive& operator>>(Archive& ar, QList<CProduct>& products);
Archive& operator<<(Archive& ar, const COffer& offer);
Archive& operator>>(Archive& ar, COffer& offer);

// Record equality, for the stores' tests and the merge: every stored field, the code
// index aside.
bool operator==(const CProduct& a, const CProduct& b);
bool operator==(const COfferProduct& a, const COfferProduct& b);
bool operator==(const COfferPackage& a, const COfferPackage& b);
bool operator==(const COffer& a, const COffer& b);
inline bool operator!=(const CProduct& a, const CProduct& b) { return !(a == b); }
inline bool operator!=(const COfferProduct& a, const COfferProduct& b) { return !(a == b); }
inline bool operator!=(const COfferPackage& a, const COfferPackage& b) { return !(a == b); }
inline bool operator!=(const COffer& a, const COffer& b) { return !(a == b); }
