// The order-code dialog as the pages that book pre-orders open it for the open job, and the
// customer typed in it that becomes a customer of the job.

#include "document/orders/packages.h"
#include "document/ui/ordercodedlg.h"
#include "document/ui/ordercodeentry.h"
#include "support/jobofstore.h"
#include "support/printers.h"

#include <gtest/gtest.h>

namespace {

struct StartCase {
    const char* name;
    const char16_t* listName; // the job's price list's name; null for no list
    bool withPackage;
    bool sentToSql;
    int state;
};

class OrderCodeStart : public testing::TestWithParam<StartCase> {};

// A job file starts with the package only when its price list holds a package, or when its
// jobs go to a lab using SQL; a price list with a name but no package has none to start with.
TEST_P(OrderCodeStart, AJobFileStartsWithThePackageWhenItHasOne)
{
    const StartCase& c = GetParam();
    storetest::JobOfStore job(storetest::kJobFile, QStringLiteral("ordercodeentry"));
    GetOptions().JobSentToSQL = c.sentToSql;
    if (c.listName) {
        CPackages packages;
        packages.SetName(c.listName);
        if (c.withPackage)
            packages.AddPackage(u"B", u"Basic", COleCurrency(CY{50000}));
        job.Document().SetPackages(packages);
    }
    const std::unique_ptr<COrderCodeDlg> dialog = MakeOrderCodeDlg(job.Document(), nullptr);
    EXPECT_EQ(dialog->GetState(), c.state);
    EXPECT_EQ(dialog->noOfferNote(), nullptr);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, OrderCodeStart,
    testing::Values(StartCase{"NoPriceList", nullptr, false, false, COrderCodeDlg::PortraitLayout},
                    StartCase{"NamedListWithoutPackage", u"Spring", false, false, COrderCodeDlg::PortraitLayout},
                    StartCase{"ListWithAPackage", u"Spring", true, false, COrderCodeDlg::PackageCode},
                    StartCase{"SentToALabUsingSql", nullptr, false, true, COrderCodeDlg::PackageCode}),
    testsupport::CaseNameFromField(&StartCase::name));

TEST(OrderCodeStart, AnSqlJobOpensOnItsOffer)
{
    storetest::JobOfStore job(storetest::kSqlJob, QStringLiteral("ordercodeentry"));
    const std::unique_ptr<COrderCodeDlg> dialog = MakeOrderCodeDlg(job.Document(), nullptr);
    EXPECT_EQ(dialog->GetState(), COrderCodeDlg::PackageCode);
    // A new job has no offer, and the dialog says so.
    EXPECT_NE(dialog->noOfferNote(), nullptr);
}

} // namespace
