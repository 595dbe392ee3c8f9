// The price list of SQL jobs: the contract, and the rows it is kept in.

#include "packagescontract.h"

#include "document/orders/packagessql.h"
#include "foundation/myexception.h"
#include "sql/sql.h"

namespace packagestest {

// Adds the four contract tests for SQL jobs. They skip themselves when
// SqlPackagesStoreMaker::Missing() gives a reason.
INSTANTIATE_TYPED_TEST_SUITE_P(Sql, PackagesContract, SqlPackagesStoreMaker);

namespace {

// Looks at the price list from two sides: Store() writes and loads it, while Db() reads and
// changes the rows directly, so what the store wrote is not judged by its own loading code.
class PackagesSqlJob : public ::testing::Test {
protected:
    void SetUp() override
    {
        const std::string missing = SqlPackagesStoreMaker::Missing();
        if (!missing.empty())
            GTEST_SKIP() << missing;
        // Built only after the check above, so that no job is opened where the database cannot be
        // used.
        maker = std::make_unique<SqlPackagesStoreMaker>();
        log.Attach(maker->Document());
    }

    CTheDocumentSQL& Store() { return maker->Store(); }
    sqltest::TestDatabase& Db() { return maker->Database(); }
    CStringA Job() { return CStringA(std::to_string(Store().GetJobId())); }

    // The rows of a query on the admin connection, cells joined by "|", NULL as "NULL".
    QStringList Rows(const CStringA& query)
    {
        QStringList rows;
        const std::unique_ptr<sql::Result> result = Db().Admin().Query(query);
        while (result->Next()) {
            QStringList cells;
            for (unsigned i = 0; i < result->GetColumnCount(); ++i) {
                // GetColumn answers false for a NULL cell, which is how NULL is told from an empty
                // text.
                sql::Value cell;
                cells << (result->GetColumn(i, cell) ? cell.ToQString() : QStringLiteral("NULL"));
            }
            rows << cells.join(QLatin1Char('|'));
        }
        return rows;
    }
    QStringList PriceListRows()
    {
        // The offer is found by its own JobID, so this shows the offer that belongs to the job and
        // not a scoped one that Jobs.OfferID points to. The LEFT JOIN keeps a package that has no
        // price row; its price then shows as NULL.
        return Rows("SELECT Sequence,OldType,Code,Name,Price FROM Packages LEFT JOIN PackagePrices USING (PackageID) "
                    "WHERE OfferID=(SELECT OfferID FROM Offers WHERE JobID=" + Job() + ") ORDER BY Sequence");
    }
    // A scoped offer, as the portal's offers are, made the job's offer; its id.
    CStringA AddScopedOffer(const char* description)
    {
        // The offer gets no JobID; only Jobs.OfferID ties it to the job. That is what sets it
        // apart from the offer the store makes for a job itself.
        Db().Exec(CStringA("INSERT INTO Offers (OfferKey,Description) VALUES ('scoped','") + description + "')");
        // The id has to be read before the UPDATE, because the last insert id belongs to the most
        // recent statement of the connection.
        const CStringA offer = CStringA(std::to_string(Db().Admin().GetLastInsertId()));
        Db().Exec("UPDATE Jobs SET OfferID=" + offer + " WHERE JobID=" + Job());
        return offer;
    }
    // A package row of an offer with its price for one copy (NULL: none).
    void AddPackageRow(const CStringA& offer, int sequence, const char* oldType, const char* code, const char* name,
                       const char* price)
    {
        // oldType, code, name and price go into the statement as they are, so a text brings its
        // own quotes, as in "'P'", and NULL is written bare. The key joins offer and sequence:
        // offer 7 with sequence 0 gives 'k7-0', which differs for each row of an offer.
        const CStringA seq = CStringA(std::to_string(sequence));
        Db().Exec("INSERT INTO Packages (OfferID,PackageKey,Sequence,OldType,Code,Name) VALUES (" + offer + ",'k" + offer
                  + "-" + seq + "'," + seq + "," + oldType + "," + code + "," + name + ")");
        // LAST_INSERT_ID() is the package inserted just above, so no other insert may come between
        // the two statements.
        Db().Exec("INSERT INTO PackagePrices (PackageID,Quantity,Price) VALUES (LAST_INSERT_ID(),1," + CStringA(price)
                  + ")");
    }

    // Declared before the maker so that it outlives the document; the log, declared last, goes
    // first and leaves a document that still exists.
    ScriptedPackagesDialog dialog;
    std::unique_ptr<SqlPackagesStoreMaker> maker;
    PackagesEventLog log;
};

CPackages TwoPackagesAComponentAndACompositePrice()
{
    CPackages packages;
    packages.AddPackage(u"A", u"Basic", Amount(125000));
    // The negative price checks the sign together with the largest number of digits used here:
    // -99999999999.9999.
    packages.AddPackage(u"B", u"Big", Amount(-999999999999999LL));
    packages.AddComponent(u"C1", Amount(1));
    packages.SetCompositeGroupPrice(Amount(200000));
    return packages;
}

} // namespace

TEST_F(PackagesSqlJob, EntriesAreNumberedPackagesComponentsThenGroupPricesAndLaterRowsGo)
{
    CPackages longer = TwoPackagesAComponentAndACompositePrice();
    longer.AddComponent(u"C2", Amount(2));
    longer.AddComponent(u"C3", Amount(3));
    longer.SetTraditionalGroupPrice(Amount(4));
    Store().SetPackages(longer);
    // Two packages, three components and two group prices make seven rows, numbered 0 to 6.
    EXPECT_EQ(PriceListRows().size(), 7);
    // Only the rows 0 to 3 are compared, since the shorter list has four entries.
    const QStringList keysBefore =
        Rows("SELECT PackageKey FROM Packages WHERE Sequence<4 AND OfferID=(SELECT OfferID FROM Offers WHERE JobID=" + Job()
             + ") ORDER BY Sequence");

    Store().SetPackages(TwoPackagesAComponentAndACompositePrice());
    // Row 3 held component C2 before and now holds the composite price, yet its key stays: rows
    // are reused by sequence number, not by content. The second cell is OldType: 0 for a package,
    // 1 for a component, 2 for the composite price. Group prices have neither code nor name.
    EXPECT_EQ(PriceListRows(), QStringList({"0|0|A|Basic|12.5000", "1|0|B|Big|-99999999999.9999", "2|1|C1|NULL|0.0001",
                                            "3|2|NULL|NULL|20.0000"}));
    // Rows that stay keep their keys; the job is set to its own offer.
    EXPECT_EQ(Rows("SELECT PackageKey FROM Packages WHERE OfferID=(SELECT OfferID FROM Offers WHERE JobID=" + Job()
                   + ") ORDER BY Sequence"),
              keysBefore);
    const QStringList ownOffer = Rows("SELECT OfferID FROM Offers WHERE JobID=" + Job());
    ASSERT_EQ(ownOffer.size(), 1);
    EXPECT_EQ(Rows("SELECT OfferID FROM Jobs WHERE JobID=" + Job()), ownOffer);
    EXPECT_EQ(QString::number(Store().GetOfferId()), ownOffer[0]);
}

TEST_F(PackagesSqlJob, AnEmptyPriceListDeletesTheJobsOwnOffer)
{
    // The job needs an offer of its own first, or there would be nothing for the empty list to
    // delete.
    Store().SetPackages(TwoPackagesAComponentAndACompositePrice());
    ASSERT_EQ(Rows("SELECT COUNT(*) FROM Offers WHERE JobID=" + Job()), QStringList({"1"}));
    Store().SetPackages(CPackages());
    EXPECT_EQ(Rows("SELECT COUNT(*) FROM Offers WHERE JobID=" + Job()), QStringList({"0"}));
    EXPECT_EQ(Rows("SELECT COUNT(*) FROM Packages WHERE OldType IS NOT NULL"), QStringList({"0"}));
    // The statement leaves the job's row alone; the schema lets go of the deleted offer.
    EXPECT_EQ(Rows("SELECT OfferID FROM Jobs WHERE JobID=" + Job()), QStringList({"NULL"}));
    EXPECT_EQ(Store().GetOfferId(), 0);
}

TEST_F(PackagesSqlJob, AnOfferWithoutPackagesNamesThePriceListAndAddsNoPackage)
{
    AddScopedOffer("Spring");
    // The offer was put into the database behind the store's back, so a list it already holds must
    // be dropped before GetPackages loads again.
    Store().ResetCaches();
    CPackages& packages = Store().GetPackages();
    EXPECT_EQ(packages.GetName(), u"Spring");
    EXPECT_EQ(packages.GetPackageCount(), 0);
    EXPECT_EQ(Describe(packages), Describe(CPackages()));
    EXPECT_FALSE(packages.IsEmpty()); // the name
}

TEST_F(PackagesSqlJob, PackagesOfANewerOfferLoadOncePerCodeWithTheirPriceForOneCopy)
{
    const CStringA offer = AddScopedOffer("Newer");
    // OldType NULL marks a package of a newer offer. 'p' repeats 'P' without regard to case and is
    // passed over, so the first row wins. Q has no name and gets an empty description. Types 1 and
    // 3 become a component and the traditional price, and the row of type 9 is ignored.
    AddPackageRow(offer, 0, "NULL", "'P'", "'Portrait'", "15.5");
    AddPackageRow(offer, 1, "NULL", "'p'", "'Again'", "99");
    AddPackageRow(offer, 2, "NULL", "'Q'", "NULL", "NULL");
    AddPackageRow(offer, 3, "1", "'X'", "NULL", "0.0001");
    AddPackageRow(offer, 4, "3", "NULL", "NULL", "7");
    AddPackageRow(offer, 5, "9", "'unknown'", "NULL", "1");
    Store().ResetCaches();
    EXPECT_EQ(Describe(Store().GetPackages()),
              QStringList({"package P|Portrait|15.5", "package Q||0", "component X|0.0001", "composite null",
                           "traditional 7"}));
    EXPECT_EQ(Store().GetPackages().GetPackagePrice(u"Q"), Amount(0)); // a NULL price is a valid zero
}

TEST_F(PackagesSqlJob, TwoPriceListPackagesWithOneCodeFailTheLoadWhichKeepsWhatItRead)
{
    const CStringA offer = AddScopedOffer("Broken");
    // With OldType 0 a repeated code is an error, unlike the rows of type NULL, where the later
    // one is passed over.
    AddPackageRow(offer, 0, "0", "'A'", "'First'", "1");
    AddPackageRow(offer, 1, "0", "'a'", "'Second'", "2");
    Store().ResetCaches();
    try {
        Store().GetPackages();
        FAIL() << "a duplicate code loaded";
    } catch (const CMyException& e) {
        EXPECT_EQ(e.code, E_INVALIDARG);
    }
    // The second call does not load again: it returns the list as the failed load left it, with
    // the first package in it.
    EXPECT_EQ(Describe(Store().GetPackages()), QStringList({"package A|First|1", "composite null", "traditional null"}));
}

TEST_F(PackagesSqlJob, AFailedWriteRollsBackAndTheAcceptedEditIsNotAnnounced)
{
    Store().SetPackages(TwoPackagesAComponentAndACompositePrice());
    const QStringList before = PriceListRows();
    // Dropped only after the first list has been written. The edited list has five entries for
    // four existing rows, so writing it needs a new row, and without the function the write fails.
    Db().Exec("DROP FUNCTION RandomUserKey");
    dialog.edit = [](CPackages& packages) {
        packages.AddComponent(u"new", Amount(5));
        return true;
    };
    EXPECT_ANY_THROW(Store().EditPackages(nullptr));
    EXPECT_EQ(log.changes, 0);
    EXPECT_TRUE(Store().GetPackages().HasComponent(u"new")); // the edited content stays
    // The rows match the earlier ones although the list in memory has moved on: the failed write
    // is undone in the database only.
    EXPECT_EQ(PriceListRows(), before);
}

TEST_F(PackagesSqlJob, TheDocumentLeavesTheCommandToJobFiles)
{
    CTheDocument& document = maker->Document();
    EXPECT_FALSE(*document.UpdateCommand(34401));
    EXPECT_FALSE(document.OnUpdatePackages());
    document.OnPackagesCommand(nullptr);
    EXPECT_FALSE(document.OnCommand(34401, nullptr));
    // The document declines here even though its store can edit, as the contract tests show. The
    // scripted dialog would answer false as well, so the count of zero is what proves that it was
    // not asked.
    EXPECT_FALSE(document.EditPackages(nullptr));
    EXPECT_EQ(dialog.shown, 0);
}

} // namespace packagestest
