/*
 * Serialises a job's products and its offer, compares them field by field, and finds packages by
 * code through an index built on demand. Writers and readers mirror each other value for value, so
 * a change to one needs the same change in the other. The product list and the offer share one
 * product body, and the schema word in front of it is written by the record around it. Reading an
 * offer goes through AddPackage, which leaves the index to be rebuilt at the first look-up.
 */
#include "document/orders/offer.h"

#include "foundation/archive.h"

#include <QString>

namespace {

constexpr WORD kSchema = 0x0100;
// Where the readers report a bad schema word: the record's source name and line.
constexpr const char* kSource = "offer";
constexpr int kProductListLine = 61;
constexpr int kProductEntryLine = 69;
constexpr int kOfferLine = 117;
constexpr int kPackageLine = 134;
constexpr int kOfferProductLine = 145;

void CheckSchema(Archive& ar, int line)
{
    // Only the high byte is compared: 0x0105 passes, 0x0200 throws.
    if ((ar.ReadSchema() >> 8) != 1)
        throw Archive::BadSchema(kSource, line);
}

CStringW Folded(const CStringW& text)
{
    return QString::fromStdU16String(text).toCaseFolded().toStdU16String();
}

// The job file keeps type and target 16 bits wide: the low half, sign-extended on reading.
SHORT Low16(LONG value)
{
    // 70000 (0x11170) is stored as 0x1170 and reads back as 4464, while -1 survives as 0xFFFF.
    return SHORT(WORD(DWORD(value) & 0xFFFF));
}

WORD ReadWord(Archive& ar)
{
    WORD value = 0;
    ar >> value;
    return value;
}

} // namespace

void COffer::AddPackage(const COfferPackage& package)
{
    Packages.append(package);
    IndexStale = true;
}

int COffer::FindPackageIndex(const CStringW& code)
{
    // The index holds positions, not copies, so code that changes Packages directly must set
    // IndexStale before the next look-up.
    if (IndexStale) {
        CodeIndex.clear();
        for (int i = 0; i < Packages.size(); ++i)
            if (!Packages[i].Code.empty())
                CodeIndex.emplace(Folded(Packages[i].Code), i); // the first keeps its place
        IndexStale = false;
    }
    const auto found = CodeIndex.find(Folded(code));
    return found == CodeIndex.end() ? -1 : found->second;
}

COfferPackage COffer::GetPackage(const CStringW& code)
{
    const int index = FindPackageIndex(code);
    // The result is a copy, so editing it leaves the offer as it was.
    return index < 0 ? COfferPackage() : Packages[index];
}

// Product body: key, code, description | i16 type | u16 user type | subtype, version code
// | i16 target | template key, specialize
Archive& operator<<(Archive& ar, const CProduct& product)
{
    ar << product.Key << product.Code << product.Description << Low16(product.Type) << product.UserType
       << product.SubType << product.VersionCode << Low16(product.Target) << product.TemplateKey
       << product.Specialize;
    return ar;
}

Archive& operator>>(Archive& ar, CProduct& product)
{
    // Signed 16-bit locals match the two bytes Low16 wrote, and assigning them to the LONG fields
    // extends the sign.
    SHORT type = 0;
    SHORT target = 0;
    ar >> product.Key >> product.Code >> product.Description >> type >> product.UserType >> product.SubType >>
        product.VersionCode >> target >> product.TemplateKey >> product.Specialize;
    product.Type = type;
    product.Target = target;
    return ar;
}

// "@Products": u16 schema 0x0100 | u32 count | per product: u16 schema 0x0100, the body
Archive& operator<<(Archive& ar, const QList<CProduct>& products)
{
    ar.WriteSchema(kSchema);
    ar << DWORD(products.size());
    for (const CProduct& product : products) {
        ar.WriteSchema(kSchema);
        ar << product;
    }
    return ar;
}

Archive& operator>>(Archive& ar, QList<CProduct>& products)
{
    // Cleared before the schema check, so a bad first word leaves the list empty; a bad word at a
    // later entry leaves the products read before it.
    products.clear();
    CheckSchema(ar, kProductListLine);
    DWORD count = 0;
    ar >> count;
    for (DWORD i = 0; i < count; ++i) {
        CheckSchema(ar, kProductEntryLine);
        CProduct product;
        ar >> product;
        products.append(product);
    }
    return ar;
}

// "@Offer": u16 schema 0x0100 | u16 present (0: nothing follows) | key, code,
// description, currency | u32 package count | per package: u16 schema 0x0100, key, code,
// name, u32 product count | per product: u16 schema 0x0100, the body, u16 target,
// u32 copies, u32 digital DPI
Archive& operator<<(Archive& ar, const COffer& offer)
{
    ar.WriteSchema(kSchema);
    ar << WORD(offer.Present ? 1 : 0);
    if (!offer.Present)
        return ar;
    ar << offer.Key << offer.Code << offer.Description << offer.Currency;
    ar << DWORD(offer.Packages.size());
    for (const COfferPackage& package : offer.Packages) {
        ar.WriteSchema(kSchema);
        ar << package.Key << package.Code << package.Name;
        ar << DWORD(package.Products.size());
        for (const COfferProduct& line : package.Products) {
            ar.WriteSchema(kSchema);
            ar << line.Product << line.Target << DWORD(line.Copies) << DWORD(line.DigitalDPI);
        }
    }
    return ar;
}

Archive& operator>>(Archive& ar, COffer& offer)
{
    CheckSchema(ar, kOfferLine);
    // Reset after the check, so a bad first word leaves the caller's offer untouched, while a zero
    // presence word leaves it blank.
    offer = COffer();
    if (ReadWord(ar) == 0)
        return ar;
    COffer read;
    read.Present = true;
    ar >> read.Key >> read.Code >> read.Description >> read.Currency;
    // The head is handed over before the packages: a bad schema word at the third package leaves
    // the head and the first two.
    offer = read;
    DWORD packages = 0;
    ar >> packages;
    for (DWORD i = 0; i < packages; ++i) {
        CheckSchema(ar, kPackageLine);
        COfferPackage package;
        ar >> package.Key >> package.Code >> package.Name;
        DWORD products = 0;
        ar >> products;
        for (DWORD j = 0; j < products; ++j) {
            CheckSchema(ar, kOfferProductLine);
            COfferProduct line;
            ar >> line.Product;
            DWORD copies = 0;
            DWORD dpi = 0;
            ar >> line.Target >> copies >> dpi;
            // Stored as 32 bits but held as 16, so 65537 would read as 1. The writer cannot
            // produce that, since its own fields are WORDs.
            line.Copies = WORD(copies);
            line.DigitalDPI = WORD(dpi);
            package.Products.append(line);
        }
        offer.AddPackage(package);
    }
    return ar;
}

bool operator==(const CProduct& a, const CProduct& b)
{
    return a.Key == b.Key && a.Code == b.Code && a.Description == b.Description && a.Type == b.Type &&
           a.UserType == b.UserType && a.SubType == b.SubType && a.VersionCode == b.VersionCode &&
           a.Target == b.Target && a.TemplateKey == b.TemplateKey && a.Specialize == b.Specialize;
}

bool operator==(const COfferProduct& a, const COfferProduct& b)
{
    return a.Product == b.Product && a.Target == b.Target && a.Copies == b.Copies && a.DigitalDPI == b.DigitalDPI;
}

bool operator==(const COfferPackage& a, const COfferPackage& b)
{
    return a.Key == b.Key && a.Code == b.Code && a.Name == b.Name && a.Products == b.Products;
}

bool operator==(const COffer& a, const COffer& b)
{
    // IndexStale and CodeIndex are left out, so a look-up on one of two equal offers does not make
    // them differ.
    return a.Present == b.Present && a.Key == b.Key && a.Code == b.Code && a.Description == b.Description &&
           a.Currency == b.Currency && a.Packages == b.Packages;
}
