/*
 * Holds a price list: packages with descriptions, components, and two group prices. Copying and
 * reading from an archive both go through AddPackage and AddComponent, so the rule that a code
 * occurs once, whatever its case, holds for them as well. One list serves the whole program as the
 * default; it is loaded from the profile on first use and written back after an edit or import.
 */
#include "document/orders/packages.h"

#include "document/store/documentdialogs.h"
#include "document/store/programwide.h"
#include "foundation/archive.h"
#include "foundation/myexception.h"
#include "platform/profile.h"

#include <QByteArray>

namespace {

constexpr WORD kPackagesSchema = 0x0100;
constexpr int kProfileGranularity = 4000;
const char* const kSource = "packages";

// The lines the failures carry: callers and logs tell the raise sites apart by them.
constexpr int kDuplicatePackageLine = 114;
constexpr int kNoPackageDescriptionLine = 127;
constexpr int kNoPackagePriceLine = 137;
constexpr int kDuplicateComponentLine = 163;
constexpr int kNoComponentPriceLine = 176;
constexpr int kBadSchemaLine = 283;

const QString kGeneralSection = QStringLiteral("General");
const QString kPackagesEntry = QStringLiteral("Packages");

// Codes compare without regard to case.
QString Key(const CStringW& code)
{
    return QString::fromStdU16String(code).toCaseFolded();
}

[[noreturn]] void InvalidArgument(int line)
{
    throw CMyException(E_INVALIDARG, "E_INVALIDARG", kSource, line);
}

// Null means that no price is set, which is not the same as a price of 0: IsEmpty and the stored
// form keep the two apart.
COleCurrency NullPrice()
{
    COleCurrency price;
    price.SetStatus(COleCurrency::null);
    return price;
}

// u8 present | i64 amount when present
void WritePrice(Archive& ar, const COleCurrency& price)
{
    // A price in any state other than valid is stored as absent and so reads back as null.
    if (price.GetStatus() != COleCurrency::valid) {
        ar << BYTE(0);
        return;
    }
    ar << BYTE(1) << LONGLONG(price.m_cur.int64);
}

COleCurrency ReadPrice(Archive& ar)
{
    BYTE present = 0;
    ar >> present;
    if (!present)
        return NullPrice();
    LONGLONG amount = 0;
    ar >> amount;
    return COleCurrency(CY{amount});
}

} // namespace

CPackages::CPackages() : m_compositeGroupPrice(NullPrice()), m_traditionalGroupPrice(NullPrice()) {}

CPackages::CPackages(const CPackages& other) : CPackages()
{
    *this = other;
    m_name = other.m_name;
}

CPackages& CPackages::operator=(const CPackages& other)
{
    // Without this test, assigning a list to itself would empty it through Clear before anything
    // was copied.
    if (this == &other)
        return *this;
    Clear();
    for (int i = 0; i < other.m_packages.codes.size(); ++i)
        AddPackage(other.m_packages.codes[i], other.m_descriptions[i], other.m_packages.prices[i]);
    for (int i = 0; i < other.m_components.codes.size(); ++i)
        AddComponent(other.m_components.codes[i], other.m_components.prices[i]);
    m_compositeGroupPrice = other.m_compositeGroupPrice;
    m_traditionalGroupPrice = other.m_traditionalGroupPrice;
    return *this;
}

void CPackages::Clear()
{
    m_packages.Clear();
    m_descriptions.clear();
    m_components.Clear();
    m_compositeGroupPrice = NullPrice();
    m_traditionalGroupPrice = NullPrice();
}

bool CPackages::PriceList::Has(const CStringW& code) const { return index.contains(Key(code)); }

// After "AB1" a code "ab1" is refused, as both fold to the same key. The test comes before any
// change, so a refused code leaves codes, prices and index in step; the index stores the place the
// code is about to take.
void CPackages::PriceList::Add(const CStringW& code, const COleCurrency& price, int duplicateLine)
{
    const QString key = Key(code);
    if (index.contains(key))
        InvalidArgument(duplicateLine);
    index.insert(key, codes.size());
    codes.append(code);
    prices.append(price);
}

// The position is good for codes and prices and, for packages, for the descriptions too. A missing
// code raises E_INVALIDARG with the line the caller passes.
int CPackages::PriceList::PositionOf(const CStringW& code, int missingLine) const
{
    const auto found = index.constFind(Key(code));
    if (found == index.constEnd())
        InvalidArgument(missingLine);
    return *found;
}

void CPackages::PriceList::Clear()
{
    codes.clear();
    prices.clear();
    index.clear();
}

void CPackages::AddPackage(const CStringW& code, const CStringW& description, const COleCurrency& price)
{
    // Has to come before the description is appended: if the code is a duplicate, this raises and
    // the descriptions still match the packages one to one.
    m_packages.Add(code, price, kDuplicatePackageLine);
    m_descriptions.append(description);
}

void CPackages::AddComponent(const CStringW& code, const COleCurrency& price)
{
    m_components.Add(code, price, kDuplicateComponentLine);
}

bool CPackages::HasPackage(const CStringW& code) const { return m_packages.Has(code); }
bool CPackages::HasComponent(const CStringW& code) const { return m_components.Has(code); }

CStringW CPackages::GetPackageDescription(const CStringW& code) const
{
    return m_descriptions[m_packages.PositionOf(code, kNoPackageDescriptionLine)];
}

COleCurrency CPackages::GetPackagePrice(const CStringW& code) const
{
    return m_packages.prices[m_packages.PositionOf(code, kNoPackagePriceLine)];
}

COleCurrency CPackages::GetComponentPrice(const CStringW& code) const
{
    return m_components.prices[m_components.PositionOf(code, kNoComponentPriceLine)];
}

// A group price of 0 counts as content; only null prices count as empty. A name alone also makes
// the list not empty.
bool CPackages::IsEmpty() const
{
    return m_name.empty() && m_packages.codes.isEmpty() && m_components.codes.isEmpty()
           && m_compositeGroupPrice.GetStatus() == COleCurrency::null
           && m_traditionalGroupPrice.GetStatus() == COleCurrency::null;
}

bool CPackages::Edit(QWidget* parent)
{
    return GetDocumentDialogs().EditPackages(*this, parent);
}

Archive& operator<<(Archive& ar, const CPackages& packages)
{
    // The reader takes the fields in exactly this order: packages, components, then the composite
    // and the traditional group price. The name is not written.
    ar.WriteSchema(kPackagesSchema);
    ar << DWORD(packages.GetPackageCount());
    for (auto pos = packages.FirstPackage(); pos.IsValid(); pos = packages.NextPackage(pos)) {
        ar << pos.GetString() << packages.GetPackageDescription(pos.GetString());
        WritePrice(ar, packages.GetPackagePrice(pos.GetString()));
    }
    ar << DWORD(packages.GetComponentCount());
    for (auto pos = packages.FirstComponent(); pos.IsValid(); pos = packages.NextComponent(pos)) {
        ar << pos.GetString();
        WritePrice(ar, packages.GetComponentPrice(pos.GetString()));
    }
    WritePrice(ar, packages.GetCompositeGroupPrice());
    WritePrice(ar, packages.GetTraditionalGroupPrice());
    return ar;
}

// A duplicate code ends the read with the add's failure; what was read stays.
Archive& operator>>(Archive& ar, CPackages& packages)
{
    if ((ar.ReadSchema() >> 8) != 1)
        throw Archive::BadSchema(kSource, kBadSchemaLine);
    // Cleared only once the schema has passed, so a refused one leaves the list untouched. The
    // name survives, as Clear does not reset it.
    packages.Clear();
    DWORD count = 0;
    ar >> count;
    for (DWORD i = 0; i < count; ++i) {
        CStringW code, description;
        ar >> code >> description;
        // Code and description are read in a statement of their own, because C++ does not fix the
        // order in which arguments are evaluated.
        packages.AddPackage(code, description, ReadPrice(ar));
    }
    ar >> count;
    for (DWORD i = 0; i < count; ++i) {
        CStringW code;
        ar >> code;
        packages.AddComponent(code, ReadPrice(ar));
    }
    packages.SetCompositeGroupPrice(ReadPrice(ar));
    packages.SetTraditionalGroupPrice(ReadPrice(ar));
    return ar;
}

bool CPackages::LoadDefaults()
{
    const std::optional<QByteArray> stored = GetProfileBinary(kGeneralSection, kPackagesEntry);
    // A missing or empty value counts as success and leaves the list as it is.
    if (!stored || stored->isEmpty())
        return true;
    QByteArray bytes = *stored;
    try {
        ArchiveMemory ar(bytes.data(), bytes.size());
        ar >> *this;
    } catch (...) {
        return false; // a damaged value leaves what was read; the caller only learns it failed
    }
    return true;
}

// Nothing is stored when the list does not serialise: a cut value would not read back.
bool CPackages::SaveDefaults() const
{
    ArchiveMemory ar(kProfileGranularity);
    try {
        ar << *this;
    } catch (const std::exception&) {
        return false; // reported by the result
    }
    WriteProfileBinary(kGeneralSection, kPackagesEntry,
                       QByteArray(reinterpret_cast<const char*>(ar.GetBuffer()), int(ar.GetSize())));
    return true;
}

// Returns the shared list itself, so changes through the reference are seen by every user. The
// loaded flag is set even when LoadDefaults returns false, so a damaged value is not read again;
// only an exception leaves the load to be repeated.
CPackages& GetDefaultPackages()
{
    ProgramWide<CPackages>& defaults = ProgramWideOf<CPackages>();
    if (!defaults.loaded) {
        try {
            defaults.value.LoadDefaults();
            defaults.loaded = true;
        } catch (...) {
            // tried again on the next use; the program goes on with what was read
        }
    }
    return defaults.value;
}

bool EditDefaultPackages(QWidget* parent)
{
    CPackages& defaults = GetDefaultPackages();
    if (!defaults.Edit(parent))
        return false;
    // The result reports the edit, not the outcome of this save.
    defaults.SaveDefaults();
    return true;
}

bool ImportDefaultPackages(const CPackages& packages)
{
    CPackages& defaults = GetDefaultPackages();
    // The default list keeps its own name, as the assignment does not copy it. The new prices
    // apply in memory even if the save below fails.
    defaults = packages;
    return defaults.SaveDefaults();
}

int PackageLineCopies(int copies)
{
    // A count of 0 stands for one copy; other counts pass unchanged.
    return copies == 0 ? 1 : copies;
}

COleCurrency PackageLinePrice(const COleCurrency& price, int copies)
{
    // A line without a valid price costs 0 and not null, so the result is a valid amount. A price
    // of 2.50 gives 7.50 for 3 copies and 2.50 for 0 copies.
    if (price.GetStatus() != COleCurrency::valid)
        return COleCurrency(0, 0);
    return price * long(PackageLineCopies(copies));
}
