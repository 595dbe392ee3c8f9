// The offer and products of an SQL job: the rows the store writes and reads, its caches,
// and the prices the server gives.

#include "offercontract.h"
#include "ordersstoremakers.h"

#include "document/core/documentsql.h"

namespace offertest {
namespace {

// Adds direct access to the tables, so that a test can compare the store's answers with the rows
// behind them. Rows gives one text for each row, its fields joined by '|' and NULL spelled out.
// Exec changes rows without the store's knowledge, so a test that needs the new values from
// remembered look-ups must reset the caches or reopen.
class OfferSql : public OfferContract<SqlOfferStoreMaker> {
protected:
    SqlOfferStoreMaker& Maker() { return *m_maker; }
    std::string Job() { return std::to_string(m_maker->Store().GetJobId()); }
    std::vector<std::string> Rows(const CStringA& query) { return m_maker->Rows(query); }
    std::string Single(const CStringA& query) { return m_maker->Single(query); }
    void Exec(const CStringA& query) { m_maker->Database().Exec(query); }
    std::string PackageId(const char* key) { return Single(CStringA("SELECT PackageID FROM Packages WHERE PackageKey='") + key + "'"); }
};

using Strings = std::vector<std::string>;

// Reordered takes the packages from the old places 2, 0 and 1, so PK-C comes first, and Sequence
// must follow this order and not the keys. The offer's own JobID stays NULL: the job points to the
// offer through Jobs.OfferID. Four lines refer to three product rows, as PK-C and PK-A share
// P-8X10.
TEST_F(OfferSql, TheOfferIsWrittenAsRowsInItsOrder)
{
    ASSERT_TRUE(Store().SetOffer(Reordered(SampleOffer(), {2, 0, 1}), COfferScope{}));
    const std::string offer = Single("SELECT OfferID FROM Offers WHERE OfferKey='OFFER-SPRING'");
    EXPECT_EQ(Single(CStringA("SELECT OfferID FROM Jobs WHERE JobID=") + Job().c_str()), offer);
    EXPECT_EQ(Rows("SELECT OfferKey,Code,Description,Currency,JobID,SeasonID FROM Offers"),
              Strings{"OFFER-SPRING|SPR24|Spring pictures 2024|EUR|NULL|NULL"});
    EXPECT_EQ(Rows("SELECT PackageKey,Sequence,IFNULL(OldType,'-'),Code,Name FROM Packages ORDER BY Sequence"),
              (Strings{"PK-C|0|-|C|Digital", "PK-A|1|-|A|Classic", "PK-B|2|-|B|Empty box"}));
    // Lines: a zero target or DPI is NULL, zero copies are 0.
    EXPECT_EQ(Rows("SELECT pk.PackageKey,pp.Sequence,pr.ProductKey,pp.Target,pp.Copies,pp.DigitalDPI FROM "
                   "PackageProducts pp JOIN Packages pk USING (PackageID) JOIN Products pr USING (ProductID) "
                   "ORDER BY pk.Sequence,pp.Sequence"),
              (Strings{"PK-C|0|P-DIG|1|0|300", "PK-C|1|P-8X10|NULL|1|NULL", "PK-A|0|P-8X10|NULL|2|NULL",
                       "PK-A|1|P-WAL|5|1|NULL"}));
    // Products: no code; zero numbers are NULL.
    EXPECT_EQ(Rows("SELECT ProductKey,Code,Description,Type,UserType,SubType,VersionCode,Target,TemplateKey,"
                   "Specialize FROM Products ORDER BY ProductKey"),
              (Strings{"P-8X10|NULL|8x10 print|3|12|matte|v2|7|TPL-P-8X10|crop=tight",
                       "P-DIG|NULL|Digital file \xc3\xa9t\xc3\xa9|9|65535|matte|v2|2|TPL-P-DIG|crop=tight",
                       "P-WAL|NULL|Wallets, 8 per sheet|4|NULL|matte|v2|NULL|TPL-P-WAL|crop=tight"}));
}

// PK-A stands before PK-C in the offer, so its line for P-8X10 settles the row, and the different
// text in PK-C is dropped without an error. An edit to a shared product counts only in the first
// line that holds it.
TEST_F(OfferSql, AProductHeldByTwoPackagesIsWrittenOnceFromItsFirstLine)
{
    COffer offer = SampleOffer();
    // The second line of the product differs: it is not written.
    offer.Packages[2].Products[1].Product.Description = W("changed later");
    ASSERT_TRUE(Store().SetOffer(offer, COfferScope{}));
    EXPECT_EQ(Single("SELECT Description FROM Products WHERE ProductKey='P-8X10'"), "8x10 print");
    EXPECT_EQ(Single("SELECT COUNT(*) FROM Products"), "3");
}

// Copies run from 1 to 5 so that the lines can be told apart. After the cut, the rows with
// sequence 3 and 4 must be gone; left behind, they would come back as a fourth and fifth line at
// the next read from the server.
TEST_F(OfferSql, APackageShrunkFromFiveLinesToThreeKeepsThree)
{
    QVector<COfferProduct> lines;
    for (int i = 0; i < 5; ++i)
        lines.append(Line(Product(("P" + std::to_string(i)).c_str(), "p", 1, 1, 1), 0, WORD(i + 1), 0));
    COffer offer;
    offer.Present = true;
    offer.Key = W("O5");
    offer.AddPackage(Package("PK5", "5", "five", lines));
    ASSERT_TRUE(Store().SetOffer(offer, COfferScope{}));
    offer.Packages[0].Products.resize(3);
    ASSERT_TRUE(Store().SetOffer(offer, COfferScope{}));
    EXPECT_EQ(Rows("SELECT Sequence,Copies FROM PackageProducts ORDER BY Sequence"), (Strings{"0|1", "1|2", "2|3"}));
    EXPECT_EQ(Store().GetOffer(), offer);
}

// Places 2 and 1 leave out PK-A. Its row loses offer and sequence but keeps its PackageID, and a
// later write that holds the key again takes up the same row, so whatever refers to that id stays
// valid.
TEST_F(OfferSql, APackageTheOfferNoLongerHoldsLeavesItButKeepsItsRow)
{
    const COffer offer = SampleOffer();
    ASSERT_TRUE(Store().SetOffer(offer, COfferScope{}));
    const std::string dropped = PackageId("PK-A");
    ASSERT_TRUE(Store().SetOffer(Reordered(offer, {2, 1}), COfferScope{}));

    // Orders that name the package still find it; the offer does not hold it.
    EXPECT_EQ(Rows("SELECT PackageID,IFNULL(OfferID,'none'),IFNULL(Sequence,'none') FROM Packages WHERE "
                   "PackageKey='PK-A'"),
              Strings{dropped + "|none|none"});
    // Without the reset the title could come from memory; now it has to come from the row that was
    // kept.
    Maker().Store().ResetCaches();
    EXPECT_EQ(Store().GetPackageTitle(W("PK-A")), W("A: Classic"));
    EXPECT_EQ(Store().GetOffer().Packages.size(), 2);

    // Taken back, it is the same row in its new place.
    ASSERT_TRUE(Store().SetOffer(Reordered(offer, {0, 2, 1}), COfferScope{}));
    EXPECT_EQ(PackageId("PK-A"), dropped);
    EXPECT_EQ(Store().GetOffer(), Reordered(offer, {0, 2, 1}));
}

// FALL and ACME have rows and are stored as ids. The workspace NOWHERE has none and the currency
// XQQ is not known either, so both become NULL, and the write still succeeds.
TEST_F(OfferSql, TheScopeAndTheCurrencyAreStoredWhenTheServerKnowsThem)
{
    Exec("INSERT INTO Seasons (SeasonKey) VALUES ('FALL')");
    Exec("INSERT INTO Accounts (AccountKey) VALUES ('ACME')");
    COffer offer = SampleOffer();
    offer.Currency = W("XQQ");
    ASSERT_TRUE(Store().SetOffer(offer, COfferScope{W("FALL"), W("NOWHERE"), W("ACME")}));
    // The plain joins drop an offer whose season or account is missing, so getting a row at all
    // shows that both ids are set.
    EXPECT_EQ(Rows("SELECT s.SeasonKey,IFNULL(o.WorkspaceID,'NULL'),a.AccountKey,IFNULL(o.Currency,'NULL') FROM Offers o "
                   "JOIN Seasons s USING (SeasonID) JOIN Accounts a USING (AccountID)"),
              Strings{"FALL|NULL|ACME|NULL"});
    EXPECT_EQ(Store().GetOffer().Currency, CStringW());
}

// A write of an offer is all or nothing. The bad key sits in the last package, so rows of the
// earlier ones may already have been sent when the server refuses it; these must be taken back
// too, along with the job's link to the offer.
TEST_F(OfferSql, AFailedOfferWriteLeavesNothing)
{
    COffer offer = SampleOffer();
    // A key longer than the column: the server refuses the third package's line.
    offer.Packages[2].Products[0].Product.Key = CStringW(300, u'k');
    EXPECT_THROW(Store().SetOffer(offer, COfferScope{}), std::exception);
    for (const char* table : {"Offers", "Packages", "PackageProducts", "Products"})
        EXPECT_EQ(Single(CStringA("SELECT COUNT(*) FROM ") + table), "0") << table;
    EXPECT_EQ(Single(CStringA("SELECT IFNULL(OfferID,'none') FROM Jobs WHERE JobID=") + Job().c_str()), "none");
    // The refused offer must not stay in the store's memory either.
    EXPECT_FALSE(Store().GetOffer().Present);
}

// An existing row takes the new description and type but keeps its code and target: the incoming
// target 1 gives way to the stored 9. A new row has nothing to keep, so it takes target 4, while
// its type 0 becomes NULL.
TEST_F(OfferSql, WritingProductsKeepsTheCodeAndTargetOfAnExistingRow)
{
    Exec("INSERT INTO Products (ProductKey,Code,Description,Target) VALUES ('P-OLD','OLD-CODE','old',9)");
    Store().SetProducts({Product("P-OLD", "renamed", 5, 2, 1), Product("P-NEW", "new", 0, 0, 4)});
    EXPECT_EQ(Rows("SELECT ProductKey,Code,Description,IFNULL(Type,'NULL'),Target FROM Products ORDER BY ProductID"),
              (Strings{"P-OLD|OLD-CODE|renamed|5|9", "P-NEW|NULL|new|NULL|4"}));
    EXPECT_EQ(Store().GetProduct(W("P-OLD")).Code, W("OLD-CODE"));
    EXPECT_EQ(Store().GetProduct(CStringW()), CProduct());
}

// SetProducts fills the Products table but does not tie the products to the job; GetProducts lists
// what the job's order items use. A product used twice is listed twice, and an item without a
// component gives an empty product, so three components and one bare item make four entries.
TEST_F(OfferSql, TheJobsProductsAreThoseItsOrdersUse)
{
    Store().SetProducts({Product("P-A", "a", 1, 0, 0), Product("P-B", "b", 2, 0, 0)});
    const std::string order = sqljobtest::AddOrderRow(Maker().Database(), Job());
    // Three components (one of them of A again) and an item without one.
    Exec(CStringA("INSERT INTO OrderItems (OrderID) VALUES (") + order.c_str() + ")");
    // Has to be read before the next insert, which would change LAST_INSERT_ID. The components
    // below belong to this first item.
    const std::string item = Single("SELECT LAST_INSERT_ID()");
    Exec(CStringA("INSERT INTO OrderItems (OrderID) VALUES (") + order.c_str() + ")");
    for (const char* key : {"P-B", "P-A", "P-A"})
        Exec(CStringA("INSERT INTO OrderComponents (OrderItemID,ProductID) VALUES (") + item.c_str() +
             ",(SELECT ProductID FROM Products WHERE ProductKey='" + key + "'))");

    QStringList keys;
    for (const CProduct& product : Store().GetProducts())
        keys << QString::fromStdU16String(product.Key);
    keys.sort(); // rows come in the server's order
    EXPECT_EQ(keys, (QStringList{"", "P-A", "P-A", "P-B"}));
}

// The first calls fill the store's memory, then Exec changes the rows directly. The old answers
// stay until ResetCaches, so code that must see other users' changes has to reset first.
TEST_F(OfferSql, LookUpsAreRememberedUntilTheCachesAreReset)
{
    ASSERT_TRUE(Store().SetOffer(SampleOffer(), COfferScope{}));
    EXPECT_EQ(Store().GetPackageTitle(W("PK-B")), W("B: Empty box"));
    EXPECT_EQ(Store().GetOfferDescription(W("OFFER-SPRING")), W("Spring pictures 2024"));
    // An unknown package has an empty title here, where a job file answers with the key.
    EXPECT_EQ(Store().GetPackageTitle(W("PK-NONE")), CStringW());
    EXPECT_EQ(Store().GetOffer().Description, W("Spring pictures 2024"));

    // Another workstation changes the rows.
    Exec("UPDATE Packages SET Name='Renamed' WHERE PackageKey='PK-B'");
    Exec("UPDATE Offers SET Description='Changed'");
    // The name was not asked for before the update, yet the old one is given: it comes from what
    // earlier calls left in memory.
    EXPECT_EQ(Store().GetPackageName(W("PK-B")), W("Empty box"));
    EXPECT_EQ(Store().GetOfferDescription(W("OFFER-SPRING")), W("Spring pictures 2024"));
    EXPECT_EQ(Store().GetOffer().Description, W("Spring pictures 2024"));

    Maker().Store().ResetCaches();
    EXPECT_EQ(Store().GetPackageTitle(W("PK-B")), W("B: Renamed"));
    EXPECT_EQ(Store().GetOfferDescription(W("OFFER-SPRING")), W("Changed"));
    EXPECT_EQ(Store().GetOffer().Description, W("Changed"));
}

// Whether there is an offer depends on the job's OfferID alone: the row in Offers is still there
// after the link is cleared. Reopening is needed because the store remembers the offer it was
// given.
TEST_F(OfferSql, AJobWithoutAnOfferAnswersAnAbsentOne)
{
    ASSERT_TRUE(Store().SetOffer(SampleOffer(), COfferScope{}));
    Exec(CStringA("UPDATE Jobs SET OfferID=NULL WHERE JobID=") + Job().c_str());
    m_maker->Reopen();
    EXPECT_FALSE(Store().GetOffer().Present);
    // An offer without packages is present.
    COffer bare;
    bare.Present = true;
    bare.Key = W("BARE");
    ASSERT_TRUE(Store().SetOffer(bare, COfferScope{}));
    EXPECT_EQ(Store().GetOffer(), bare);
}

// Sell prices come from the server's DECIMAL column to the currency without a double
// between them: every ten-thousandth stays.
TEST_F(OfferSql, SellPricesComeExactlyFromTheServer)
{
    ASSERT_TRUE(Store().SetOffer(SampleOffer(), COfferScope{}));
    const std::string a = PackageId("PK-A");
    const std::string b = PackageId("PK-B");
    // PK-B gets a row with a NULL price and PK-C no row at all; both must come out as a valid
    // zero, not as a currency with an invalid status.
    Exec(CStringA("INSERT INTO PackagePrices (PackageID,Quantity,Price) VALUES (") + a.c_str() + ",1,12.3456),(" +
         a.c_str() + ",10,98765432109.8765),(" + b.c_str() + ",1,NULL)");
    struct Case {
        const char* key;
        int quantity;
        long long tenThousandths;
    };
    // The highest step not above the quantity sets the price of one copy, and the result covers
    // all copies. Nine copies take step 1 and cost 9 * 12.3456 = 111.1104; ten take step 10 and
    // cost 987654321098.7650. Quantity 0 is priced like one copy.
    const Case cases[] = {
        {"PK-A", 1, 123456},          {"PK-A", 9, 9 * 123456}, {"PK-A", 10, 9876543210987650LL},
        {"PK-A", 0, 123456},          {"PK-B", 1, 0},         {"PK-C", 1, 0},
        {"PK-NONE", 1, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.key) + " x" + std::to_string(c.quantity));
        const COleCurrency price = Store().GetPackageSellPrice(W(c.key), c.quantity);
        EXPECT_EQ(price.GetStatus(), COleCurrency::valid);
        EXPECT_EQ(price.m_cur.int64, c.tenThousandths);
    }

    // The job's price list prices the package where it has a price.
    Exec("INSERT INTO PriceLists (PriceListKey) VALUES ('LIST')");
    // The list's only step is 5, at one ten-thousandth a copy. Six copies reach it and cost 6
    // units; four do not, so the package's own step 1 applies and gives 493824.
    Exec(CStringA("INSERT INTO PriceListPrices (PriceListID,PackageID,Quantity,Price) VALUES "
                  "((SELECT PriceListID FROM PriceLists),") + a.c_str() + ",5,0.0001)");
    // No reset follows, so the store must see the job's new price list at once.
    Exec(CStringA("UPDATE Jobs SET PriceListID=(SELECT PriceListID FROM PriceLists) WHERE JobID=") + Job().c_str());
    // The price of that many copies: each at the price of its quantity step.
    EXPECT_EQ(Store().GetPackageSellPrice(W("PK-A"), 6).m_cur.int64, 6);
    EXPECT_EQ(Store().GetPackageSellPrice(W("PK-A"), 4).m_cur.int64, 4 * 123456);
}

} // namespace
} // namespace offertest
