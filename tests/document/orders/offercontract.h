/*
 * Checks that a store gives back the offer and products it was given, at once and after the job is
 * reopened. Small builders make products, lines and packages, and SampleOffer puts them together
 * into the offer that most tests set, reorder or cut down. The fixture creates a fresh maker for
 * each test and subscribes an event counter to its document, so that tests can also check that
 * setting offers and products sends no events. A suite file includes this header and instantiates
 * the tests with its maker, which must offer Missing, Document and Reopen.
 */
#pragma once

// The contract of the offer and product operations of the store interface, as one typed
// suite that both stores run (makers in ordersstoremakers.h):
//
//   INSTANTIATE_TYPED_TEST_SUITE_P(JobFile, OfferContract, ::testing::Types<offertest::WkzOfferStoreMaker>);
//
// It uses only behaviour both stores share: products carry no code (the database keeps the
// code it has, and writes none), a product key stands for the same product wherever it
// is used, and the offer's currency is a real currency code.

#include "document/core/document.h"
#include "document/orders/offer.h"
#include "document/store/documentimpl.h"
#include "foundation/event.h"
#include "platform/olecurrency.h"

#include <gtest/gtest.h>

#include <memory>
#include <ostream>
#include <string>

// Readable records in assertion failures.
inline void PrintTo(const CProduct& product, std::ostream* out)
{
    *out << "product " << QString::fromStdU16String(product.Key).toStdString() << " \""
         << QString::fromStdU16String(product.Description).toStdString() << "\" type " << product.Type << " target "
         << product.Target;
}

// googletest finds these printers by the record's namespace, so they stay outside offertest. Only
// keys and copies are shown, as in "offer OFFER-SPRING [ PK-B() ]"; two offers that differ in
// another field print alike.
inline void PrintTo(const COffer& offer, std::ostream* out)
{
    if (!offer.Present) {
        *out << "no offer";
        return;
    }
    *out << "offer " << QString::fromStdU16String(offer.Key).toStdString() << " [";
    for (const COfferPackage& package : offer.Packages) {
        *out << ' ' << QString::fromStdU16String(package.Key).toStdString() << '(';
        for (const COfferProduct& line : package.Products)
            *out << QString::fromStdU16String(line.Product.Key).toStdString() << 'x' << line.Copies << ' ';
        *out << ')';
    }
    *out << " ]";
}

namespace offertest {

// The text is taken as UTF-8, so a byte pair such as \xc3\xa9 becomes one UTF-16 character.
inline CStringW W(const char* text)
{
    return QString::fromUtf8(text).toStdU16String();
}

// The fields without a parameter get fixed texts, and the template key follows from the key:
// "P-WAL" gives "TPL-P-WAL". Two products made with the same arguments are therefore equal.
inline CProduct Product(const char* key, const char* description, LONG type, WORD userType, LONG target)
{
    CProduct product;
    product.Key = W(key);
    product.Description = W(description);
    product.Type = type;
    product.UserType = userType;
    product.SubType = W("matte");
    product.VersionCode = W("v2");
    product.Target = target;
    product.TemplateKey = W("TPL-") + W(key);
    product.Specialize = W("crop=tight");
    return product;
}

// The three numbers are all of type WORD, so the compiler does not notice a swap: Line(print, 0,
// 2, 0) means target 0, two copies and no DPI. The line's target is separate from the product's
// own.
inline COfferProduct Line(const CProduct& product, WORD target, WORD copies, WORD dpi)
{
    return COfferProduct{product, target, copies, dpi};
}

inline COfferPackage Package(const char* key, const char* code, const char* name, QVector<COfferProduct> lines)
{
    return COfferPackage{W(key), W(code), W(name), lines};
}

// An offer of three packages; the middle one holds no product, the first and the last
// share a product.
inline COffer SampleOffer()
{
    // This product stands in two packages with the same content, as a product key must mean one
    // product throughout. The digital product has 65535, the largest WORD, as its user type, and a
    // line with zero copies.
    const CProduct print = Product("P-8X10", "8x10 print", 3, 12, 7);
    const CProduct wallets = Product("P-WAL", "Wallets, 8 per sheet", 4, 0, 0);
    const CProduct digital = Product("P-DIG", "Digital file \xc3\xa9t\xc3\xa9", 9, 65535, 2);
    COffer offer;
    offer.Present = true;
    offer.Key = W("OFFER-SPRING");
    offer.Code = W("SPR24");
    offer.Description = W("Spring pictures 2024");
    offer.Currency = W("EUR");
    offer.AddPackage(Package("PK-A", "A", "Classic", {Line(print, 0, 2, 0), Line(wallets, 5, 1, 0)}));
    offer.AddPackage(Package("PK-B", "B", "Empty box", {}));
    offer.AddPackage(Package("PK-C", "C", "Digital", {Line(digital, 1, 0, 300), Line(print, 0, 1, 0)}));
    return offer;
}

// The numbers are indexes into the given offer and must be in range; an index left out drops its
// package. {2, 0, 1} gives PK-C, PK-A, PK-B, and {1} gives PK-B alone. The other fields of the
// offer are kept.
inline COffer Reordered(const COffer& offer, std::initializer_list<int> order)
{
    COffer result = offer;
    result.Packages.clear();
    for (int i : order)
        result.AddPackage(offer.Packages[i]);
    return result;
}

// Counts every event the document sends.
class AnyEventCount : public EventSink {
public:
    long OnEvent(EventSource*, Event&) override
    {
        ++count;
        return 0;
    }
    int count = 0;
};

template <class Maker>
class OfferContract : public ::testing::Test {
protected:
    void SetUp() override
    {
        // A maker that lacks something it needs says so in a text. The test is then skipped before
        // a maker is created, and its body does not run.
        const std::string missing = Maker::Missing();
        if (!missing.empty())
            GTEST_SKIP() << missing;
        m_maker = std::make_unique<Maker>();
        Document().Subscribe(&events);
    }

    CTheDocument& Document() { return m_maker->Document(); }
    CTheDocumentImpl& Store() { return m_maker->Document().Impl(); }
    void Reopen() { m_maker->Reopen(); }

    std::unique_ptr<Maker> m_maker;
    AnyEventCount events; // leaves the document before the maker goes
};

TYPED_TEST_SUITE_P(OfferContract);

// Asking an empty job is not a failure: unknown keys give default values, and the price is a valid
// zero, not a null currency. In these tests the fixture's members need this->, because the base
// class depends on the maker type.
TYPED_TEST_P(OfferContract, ANewJobHasNoOfferAndNoProducts)
{
    EXPECT_FALSE(this->Store().GetOffer().Present);
    EXPECT_EQ(this->Store().GetOffer(), COffer());
    EXPECT_TRUE(this->Store().GetProducts().isEmpty());
    EXPECT_EQ(this->Store().GetProduct(W("P-8X10")), CProduct());
    EXPECT_EQ(this->Store().GetOfferDescription(CStringW()), CStringW());
    const COleCurrency price = this->Store().GetPackageSellPrice(W("PK-A"), 1);
    EXPECT_EQ(price.GetStatus(), COleCurrency::valid);
    EXPECT_EQ(price.m_cur.int64, 0);
}

TYPED_TEST_P(OfferContract, TheOfferSetComesBackWithItsPackagesAndLinesInOrder)
{
    const COffer offer = SampleOffer();
    EXPECT_TRUE(this->Store().SetOffer(offer, COfferScope{}));
    const COffer read = this->Store().GetOffer();
    EXPECT_EQ(read, offer);
    ASSERT_EQ(read.Packages.size(), 3);
    EXPECT_TRUE(read.Packages[1].Products.isEmpty());
    EXPECT_EQ(read.Packages[2].Products[0].DigitalDPI, 300);

    // The code index of what comes back answers look-ups by code.
    COffer found = read;
    // The code was stored as "C", so the look-up by code ignores case.
    EXPECT_EQ(found.FindPackageIndex(W("c")), 2);
    EXPECT_EQ(found.GetPackage(W("b")).Name, W("Empty box"));
    EXPECT_EQ(this->events.count, 0);
}

// Each SetOffer meets what the one before it left in the store, so the test shows that an offer is
// replaced and not merged. The last step brings back the two packages dropped before it, with PK-A
// now holding only its first line.
TYPED_TEST_P(OfferContract, SettingTheOfferAgainReordersAndDropsPackages)
{
    const COffer offer = SampleOffer();
    ASSERT_TRUE(this->Store().SetOffer(offer, COfferScope{}));

    const COffer reversed = Reordered(offer, {2, 0, 1});
    ASSERT_TRUE(this->Store().SetOffer(reversed, COfferScope{}));
    EXPECT_EQ(this->Store().GetOffer(), reversed);

    // A package the offer no longer holds does not come back with it.
    COffer shrunk = Reordered(offer, {1});
    shrunk.Description = W("Spring, reduced");
    ASSERT_TRUE(this->Store().SetOffer(shrunk, COfferScope{}));
    EXPECT_EQ(this->Store().GetOffer(), shrunk);

    // A package's lines shrink with it.
    COffer fewerLines = offer;
    fewerLines.Packages[0].Products.removeLast();
    ASSERT_TRUE(this->Store().SetOffer(fewerLines, COfferScope{}));
    EXPECT_EQ(this->Store().GetOffer(), fewerLines);
}

TYPED_TEST_P(OfferContract, PackagesAreLookedUpByKey)
{
    // The changed order sets a package's sequence apart from its place in SampleOffer: PK-C is now
    // 0 and PK-A is 1. The title is the code and the name joined by ": ".
    ASSERT_TRUE(this->Store().SetOffer(Reordered(SampleOffer(), {2, 0, 1}), COfferScope{}));
    struct Case {
        const char* key;
        const char* code;
        const char* name;
        const char* title;
        int sequence;
    };
    const Case cases[] = {
        {"PK-C", "C", "Digital", "C: Digital", 0},
        {"PK-A", "A", "Classic", "A: Classic", 1},
        {"PK-B", "B", "Empty box", "B: Empty box", 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.key);
        EXPECT_EQ(this->Store().GetPackageCode(W(c.key)), W(c.code));
        EXPECT_EQ(this->Store().GetPackageName(W(c.key)), W(c.name));
        EXPECT_EQ(this->Store().GetPackageTitle(W(c.key)), W(c.title));
        EXPECT_EQ(this->Store().GetPackageSequence(W(c.key)), c.sequence);
    }
    EXPECT_EQ(this->Store().GetPackageCode(W("PK-NONE")), CStringW());
    // An unknown key gives 0, the same as the first package, so the sequence alone does not tell
    // whether a package exists.
    EXPECT_EQ(this->Store().GetPackageSequence(W("PK-NONE")), 0);
    EXPECT_EQ(this->Store().GetOfferDescription(W("OFFER-SPRING")), W("Spring pictures 2024"));
    EXPECT_EQ(this->Store().GetPackageSellPrice(W("PK-A"), 3), COleCurrency());
}

TYPED_TEST_P(OfferContract, ProductsSetAreFoundByKey)
{
    // The type -2 and the user type 65535 check that a store keeps the sign of the one and the
    // full range of the other.
    const QList<CProduct> products = {Product("P-8X10", "8x10 print", 3, 12, 7),
                                      Product("P-WAL", "Wallets", -2, 65535, 0)};
    this->Store().SetProducts(products);
    EXPECT_EQ(this->Store().GetProduct(W("P-WAL")), products[1]);
    EXPECT_EQ(this->Store().GetProduct(W("P-8X10")), products[0]);
    EXPECT_EQ(this->Store().GetProduct(W("P-NONE")), CProduct());
    EXPECT_EQ(this->events.count, 0);
}

TYPED_TEST_P(OfferContract, EverythingComesBackWhenTheJobIsOpenedAgain)
{
    const COffer offer = SampleOffer();
    ASSERT_TRUE(this->Store().SetOffer(offer, COfferScope{}));
    // This product is in none of the offer's packages. Setting it after the offer must leave the
    // offer as it was, which the comparison after reopening confirms.
    const QList<CProduct> products = {Product("P-ALB", "Album", 12, 1, 3)};
    this->Store().SetProducts(products);
    // Answers remembered before must not stand in for what the job holds.
    EXPECT_EQ(this->Store().GetPackageTitle(W("PK-B")), W("B: Empty box"));

    this->Reopen();

    EXPECT_EQ(this->Store().GetOffer(), offer);
    EXPECT_EQ(this->Store().GetProduct(W("P-ALB")), products[0]);
    EXPECT_EQ(this->Store().GetPackageTitle(W("PK-C")), W("C: Digital"));
    EXPECT_EQ(this->Store().GetPackageSequence(W("PK-B")), 1);
    EXPECT_EQ(this->Store().GetOfferDescription(W("OFFER-SPRING")), W("Spring pictures 2024"));
}

// A test missing from this list makes googletest report an error, so a new TYPED_TEST_P has to be
// added here as well.
REGISTER_TYPED_TEST_SUITE_P(OfferContract, ANewJobHasNoOfferAndNoProducts,
                            TheOfferSetComesBackWithItsPackagesAndLinesInOrder,
                            SettingTheOfferAgainReordersAndDropsPackages, PackagesAreLookedUpByKey,
                            ProductsSetAreFoundByKey, EverythingComesBackWhenTheJobIsOpenedAgain);

} // namespace offertest
