// The offer and products of a job file: the root streams as other compound-file readers
// see them, and the answers only a job file gives.

#include "offercontract.h"
#include "ordersstoremakers.h"

#include "foundation/archive.h"
#include "platform/storage/storageapi.h"
#include "support/testsupport.h"

#include <QRegularExpression>

namespace offertest {
namespace {

// Looks at the file from outside as well as through the store. The listing reads the file on disk,
// so the tests save and close the document before they ask for Streams().
class OfferJobFile : public OfferContract<WkzOfferStoreMaker> {
protected:
    QStringList Listing() { return testsupport::olefileListing(QString::fromStdU16String(m_maker->Path())); }
    // ASSERT_TRUE needs a void function, and a failure leaves only this helper, not the test that
    // called it.
    void SaveAndClose()
    {
        ASSERT_TRUE(Document().SaveFile());
        ASSERT_TRUE(Document().CloseFile());
    }
    // The streams' lines of the listing: "name<TAB>size<TAB>first bytes".
    QStringList Streams()
    {
        // The tab after the name keeps out streams whose names merely begin the same way.
        return Listing().filter(QRegularExpression(QStringLiteral("^@(Offer|Products)\t")));
    }
};

// Gives what the listing should show for a freshly written value: at most the first 8 bytes as
// lower-case hex, and the full length through size, which must not be null.
template <class T>
QString WrittenHead(const T& value, int* size)
{
    ArchiveMemory ar(64);
    ar << value;
    *size = int(ar.GetSize());
    return QByteArray(reinterpret_cast<const char*>(ar.GetBuffer()), qMin(8, *size)).toHex();
}

// Both streams exist although nothing was set: schema and absent word make 4 bytes, schema and a
// zero count make 6.
TEST_F(OfferJobFile, ANewJobWritesAnAbsentOfferAndAnEmptyProductList)
{
    SaveAndClose();
    EXPECT_EQ(Streams(), (QStringList{QStringLiteral("@Offer\t4\t00010000"), QStringLiteral("@Products\t6\t000100000000")}));
}

TEST_F(OfferJobFile, AShorterOfferOrListLeavesNothingOfTheLongerOneBehind)
{
    Store().SetOffer(SampleOffer(), COfferScope{});
    Store().SetProducts({Product("P-1", "one", 1, 1, 1), Product("P-2", "two", 2, 2, 2)});
    // Puts the longer streams into the file; without this save the second one would have nothing
    // to shorten.
    ASSERT_TRUE(Document().SaveFile());

    COffer small;
    small.Present = true;
    small.Key = W("S");
    small.AddPackage(Package("PK", "X", "x", {}));
    const QList<CProduct> one = {Product("P-3", "three", 3, 3, 3)};
    Store().SetOffer(small, COfferScope{});
    Store().SetProducts(one);
    SaveAndClose();

    // The listing compares only size and head. The small offer takes 26 bytes, 13 for its head and
    // 13 for its package, so a rest of the longer one would show in the size. The full contents
    // are compared after the file is opened again.
    int offerSize = 0;
    int productsSize = 0;
    const QString offerHead = WrittenHead(small, &offerSize);
    const QString productsHead = WrittenHead(one, &productsSize);
    EXPECT_EQ(Streams(), (QStringList{QStringLiteral("@Offer\t%1\t%2").arg(offerSize).arg(offerHead),
                                      QStringLiteral("@Products\t%1\t%2").arg(productsSize).arg(productsHead)}));
    ASSERT_TRUE(Document().OpenFile(m_maker->Path(), 0));
    EXPECT_EQ(Store().GetOffer(), small);
    EXPECT_EQ(Store().GetProducts(), one);
}

TEST_F(OfferJobFile, AFileWithoutTheStreamsOpensWithoutOfferAndProducts)
{
    Store().SetOffer(SampleOffer(), COfferScope{});
    Store().SetProducts({Product("P-1", "one", 1, 1, 1)});
    SaveAndClose();
    {
        // Opened for exclusive use, so the block must end and release it before the document opens
        // the same path.
        StoragePtr root;
        ASSERT_EQ(StgOpenStorage(QString::fromStdU16String(m_maker->Path()), STGM_SHARE_EXCLUSIVE | STGM_READWRITE,
                                 &root),
                  S_OK);
        ASSERT_EQ(root->DestroyElement(QStringLiteral("@Offer")), S_OK);
        ASSERT_EQ(root->DestroyElement(QStringLiteral("@Products")), S_OK);
        ASSERT_EQ(root->Commit(STGC_DEFAULT), S_OK);
    }
    ASSERT_TRUE(Document().OpenFile(m_maker->Path(), 0));
    EXPECT_EQ(Store().GetOffer(), COffer());
    EXPECT_TRUE(Store().GetProducts().isEmpty());
    EXPECT_EQ(Store().GetPackageTitle(W("PK-A")), W("Package #PK-A"));
}

// Product keys are compared with their letter case, unlike package codes in an offer: Pk and PK
// are two products and pk is none. Where a key repeats, the first product answers, though the list
// keeps both.
TEST_F(OfferJobFile, TheProductListKeepsOrderAndRepeatsAndFindsKeysExactly)
{
    const QList<CProduct> products = {Product("Pk", "first", 1, 0, 0), Product("PK", "upper", 2, 0, 0),
                                      Product("Pk", "repeat", 3, 0, 0)};
    Store().SetProducts(products);
    EXPECT_EQ(Store().GetProducts(), products);
    EXPECT_EQ(Store().GetProduct(W("Pk")).Description, W("first"));
    EXPECT_EQ(Store().GetProduct(W("PK")).Description, W("upper"));
    EXPECT_EQ(Store().GetProduct(W("pk")), CProduct());
    m_maker->Reopen();
    EXPECT_EQ(Store().GetProducts(), products);
}

TEST_F(OfferJobFile, LookUpsAnswerFromTheJobsOwnOffer)
{
    COffer offer = SampleOffer();
    offer.AddPackage(Package("PK-A", "A2", "Again", {})); // a later package with the same key wins
    Store().SetOffer(offer, COfferScope{});
    EXPECT_EQ(Store().GetPackageTitle(W("PK-A")), W("A2: Again"));
    // The sample's packages hold places 0 to 2, so the added one stands at 3.
    EXPECT_EQ(Store().GetPackageSequence(W("PK-A")), 3);
    // An unknown key shows itself.
    EXPECT_EQ(Store().GetPackageTitle(W("ZZ9")), W("Package #ZZ9"));
    EXPECT_EQ(Store().GetPackageName(W("ZZ9")), CStringW());
    // 0 is also the place of the first package, so this answer alone does not tell that a key is
    // unknown.
    EXPECT_EQ(Store().GetPackageSequence(W("ZZ9")), 0);
    // One offer: its description whatever key is asked.
    EXPECT_EQ(Store().GetOfferDescription(W("another offer")), W("Spring pictures 2024"));
    // No prices in a job file.
    EXPECT_EQ(Store().GetPackageSellPrice(W("PK-A"), 1), COleCurrency());
}

TEST_F(OfferJobFile, SettingTheOfferOrProductsDoesNotMarkTheJobModified)
{
    ASSERT_TRUE(Document().SaveFile());
    ASSERT_FALSE(Store().IsModified());
    // Saving may have raised events of its own; only those of the two setters are to be counted.
    events.count = 0;
    Store().SetOffer(SampleOffer(), COfferScope{});
    Store().SetProducts({Product("P-1", "one", 1, 1, 1)});
    EXPECT_FALSE(Store().IsModified());
    EXPECT_EQ(events.count, 0);
}

// The product's type and target are cut to 16 bits and sign-extended, while the line's own target
// is unsigned and keeps 65535. Reopening takes the values through the file, and the product in the
// line and the one in the list must be cut alike.
TEST_F(OfferJobFile, NumbersOutsideSixteenBitsComeBackCut)
{
    CProduct wide = Product("W", "wide", 40000, 65535, 70000);
    COffer offer;
    offer.Present = true;
    offer.AddPackage(Package("PK", "X", "x", {COfferProduct{wide, 65535, 65535, 65535}}));
    Store().SetOffer(offer, COfferScope{});
    Store().SetProducts({wide});
    m_maker->Reopen();

    // With value(0) an empty list gives a default entry, so a lost package or product shows up as
    // wrong numbers and not as an access out of range.
    const COfferProduct line = Store().GetOffer().Packages.value(0).Products.value(0);
    const CProduct listed = Store().GetProducts().value(0);
    for (const CProduct& product : {line.Product, listed}) {
        EXPECT_EQ(product.Type, -25536);
        EXPECT_EQ(product.Target, 4464);
        EXPECT_EQ(product.UserType, 65535);
    }
    EXPECT_EQ(line.Target, 65535);
    EXPECT_EQ(line.Copies, 65535);
    EXPECT_EQ(line.DigitalDPI, 65535);
}

} // namespace
} // namespace offertest
