#pragma once

// A job's price list in the older package model: packages and loose components with their
// prices, and the prices of group items. Codes are unique within each list, compared
// without regard to case; a code may be a package and a component at once.

#include "platform/olecurrency.h"
#include "platform/wintypes.h"

#include <QHash>
#include <QString>
#include <QVector>

class Archive;
class QWidget;

// Declared as a struct where the store interface names it.
struct CPackages {
public:
    // A place in one of the two lists: valid while it points at an entry; its text is the
    // entry's code. Entries are never removed one by one, so a position stays good until
    // the list is cleared or replaced.
    class CListPos {
    public:
        CListPos() = default;
        bool IsValid() const { return m_codes && m_index >= 0 && m_index < m_codes->size(); }
        const CStringW& GetString() const { return (*m_codes)[m_index]; }

    private:
        friend struct CPackages;
        CListPos(const QVector<CStringW>* codes, int index) : m_codes(codes), m_index(index) {}
        const QVector<CStringW>* m_codes = nullptr;
        int m_index = -1;
    };

    CPackages();
    CPackages(const CPackages& other);
    // Takes the other's packages, components and group prices; the name stays.
    CPackages& operator=(const CPackages& other);

    // Empties both lists and nulls both group prices; the name stays.
    void Clear();

    // A code already in the list raises CMyException E_INVALIDARG and changes nothing.
    void AddPackage(const CStringW& code, const CStringW& description, const COleCurrency& price);
    void AddComponent(const CStringW& code, const COleCurrency& price);

    bool HasPackage(const CStringW& code) const;
    bool HasComponent(const CStringW& code) const;
    // An absent code raises CMyException E_INVALIDARG.
    CStringW GetPackageDescription(const CStringW& code) const;
    COleCurrency GetPackagePrice(const CStringW& code) const;
    COleCurrency GetComponentPrice(const CStringW& code) const;

    COleCurrency GetCompositeGroupPrice() const { return m_compositeGroupPrice; }
    void SetCompositeGroupPrice(const COleCurrency& price) { m_compositeGroupPrice = price; }
    COleCurrency GetTraditionalGroupPrice() const { return m_traditionalGroupPrice; }
    void SetTraditionalGroupPrice(const COleCurrency& price) { m_traditionalGroupPrice = price; }

    // SQL jobs only: the offer's description. Never stored with the price list.
    const CStringW& GetName() const { return m_name; }
    void SetName(const CStringW& name) { m_name = name; }

    // Walks in the order the entries were added.
    CListPos FirstPackage() const { return CListPos(&m_packages.codes, 0); }
    CListPos NextPackage(const CListPos& pos) const { return CListPos(&m_packages.codes, pos.m_index + 1); }
    CListPos FirstComponent() const { return CListPos(&m_components.codes, 0); }
    CListPos NextComponent(const CListPos& pos) const { return CListPos(&m_components.codes, pos.m_index + 1); }
    int GetPackageCount() const { return m_packages.codes.size(); }
    int GetComponentCount() const { return m_components.codes.size(); }

    // A name alone makes the price list not empty.
    bool IsEmpty() const;

    // The packages dialog, modal over the parent; true when the user closed it with OK.
    bool Edit(QWidget* parent);

    // The price list in the program's profile ("General", "Packages"). LoadDefaults leaves
    // the list as it is when there is no value and answers false when the value does not
    // read (the list then holds what was read before the failure); SaveDefaults answers
    // false when the list did not serialise.
    bool LoadDefaults();
    bool SaveDefaults() const;

private:
    // One of the two lists: codes and prices by position, and each code's position by its
    // case-folded key.
    struct PriceList {
        QVector<CStringW> codes;
        QVector<COleCurrency> prices;
        QHash<QString, int> index;

        bool Has(const CStringW& code) const;
        // A code already in the list raises E_INVALIDARG naming the line.
        void Add(const CStringW& code, const COleCurrency& price, int duplicateLine);
        // The code's position; an absent code raises E_INVALIDARG naming the line.
        int PositionOf(const CStringW& code, int missingLine) const;
        void Clear();
    };

    CStringW m_name;
    PriceList m_packages;
    QVector<CStringW> m_descriptions; // by package position
    PriceList m_components;
    COleCurrency m_compositeGroupPrice;
    COleCurrency m_traditionalGroupPrice;
};

// u16 schema 0x0100 | u32 package count | per package: code, description, price |
// u32 component count | per component: code, price | composite group price |
// traditional group price. A price is u8 present (1 when valid) and, when present, the
// 64-bit amount; an absent price reads back null. The name is not stored.
Archive& operator<<(Archive& ar, const CPackages& packages);
Archive& operator>>(Archive& ar, CPackages& packages);

// What a package line of an order code costs: the package's price for each copy, so "A.3"
// costs three times A; a line stored with no copies counts one, as the order code reads
// it. A null price counts as 0. The pre-order prices and the order statistics both use
// this rule; on the job database the server's PackageSellPrice applies the same.
int PackageLineCopies(int copies);
COleCurrency PackageLinePrice(const COleCurrency& price, int copies);

// The program's default price list, read from the profile on first use.
CPackages& GetDefaultPackages();
// Edits the default price list in the packages dialog; saved when the user accepts.
bool EditDefaultPackages(QWidget* parent);
// The default price list becomes a copy of the given one and is saved.
bool ImportDefaultPackages(const CPackages& packages);
