// The summary texts of an SQL job's orders: the options summary of an item, the grouping
// and counting of items by package code and summary, and the texts of one order and of one
// object's orders by pre-order set.

#include "document/core/documentsql.h"
#include "document/core/sqljobmaker.h"
#include "document/core/sqlpartcontext.h"
#include "document/orders/orderssql.h"
#include "document/orders/ordertextssql.h"
#include "sql/rows.h"
#include "sql/statementcache.h"
#include "sql/value.h"
#include "support/printers.h"

#include <gtest/gtest.h>

namespace {

struct SummaryCase {
    const char16_t* options;
    const char16_t* summary;
};

void PrintTo(const SummaryCase& c, std::ostream* out) { *out << testsupport::Quoted(c.options); }

class OptionsSummary : public ::testing::TestWithParam<SummaryCase> {};

TEST_P(OptionsSummary, JoinsTheSectionContentsUpToTheFirstUnclosedOne)
{
    EXPECT_EQ(GetOptionsSummary(GetParam().options), CStringW(GetParam().summary));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, OptionsSummary,
    ::testing::Values(SummaryCase{u"", u""}, SummaryCase{u"plain text", u""},
                      SummaryCase{u"<portrait>pose=2,view=L</portrait>", u"pose=2,view=L"},
                      SummaryCase{u"<portrait>pose=2</portrait><composite>subtype=x&comma;y</composite>",
                                  u"pose=2; subtype=x,y"},
                      // Text between sections is skipped; an empty section adds an empty part.
                      SummaryCase{u"a<group>g=1</group> b <image></image>", u"g=1; "},
                      // The first "<" without a ">", or an unclosed first section, gives nothing.
                      SummaryCase{u"<portrait pose=2", u""}, SummaryCase{u"<portrait>pose=2", u""},
                      SummaryCase{u"<>x</>", u""},
                      // A later unclosed section ends the summary there.
                      SummaryCase{u"<portrait>a=1</portrait><group>b=2</grp><image>c=3</image>", u"a=1"},
                      // Tags match exactly.
                      SummaryCase{u"<Portrait>a=1</portrait>", u""},
                      // The content runs to the first closing tag of the kind.
                      SummaryCase{u"<group>a<group>b</group>c</group>", u"a<group>b"}),
    testsupport::PrintedName());

class OrderTextsSqlTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        const std::string missing = SqlJobMaker::Missing();
        if (!missing.empty())
            GTEST_SKIP() << missing;
        maker = std::make_unique<SqlJobMaker>();
        context = std::make_unique<SqlPartContext>(maker->Database().Connect(), maker->Store().GetJobId(),
                                                 maker->Document().Impl());
        orders = std::make_unique<COrdersSql>(*context);
        texts = std::make_unique<COrderTextsSql>(*context, *orders);
        // Packages of the job's offer, as the offer part writes them.
        maker->Database().Exec("INSERT INTO Packages (PackageKey,Code,Name) VALUES ('KA','A','Alpha'),"
                               "('KB','B','Beta'),('KSB','b','Small beta')");
    }

    std::unique_ptr<SqlJobMaker> maker;
    std::unique_ptr<SqlPartContext> context;
    std::unique_ptr<COrdersSql> orders;
    std::unique_ptr<COrderTextsSql> texts;
};

struct FormatCase {
    const char* label;
    QList<COrderItemWithKey> items;
    const char16_t* text;
};

void PrintTo(const FormatCase& c, std::ostream* out) { *out << c.label; }

class FormatOrderItems : public OrderTextsSqlTest, public ::testing::WithParamInterface<FormatCase> {};

TEST_P(FormatOrderItems, CountsByCodeAndSummaryInTheirOrder)
{
    EXPECT_EQ(OrderItemsText(maker->Document().Impl(), GetParam().items), CStringW(GetParam().text));
}

const auto Item = [](const char16_t* key, const char16_t* options, int copies) {
    COrderItemWithKey entry;
    entry.item.PackageKey = key;
    entry.item.PackageOptions = options;
    entry.item.Copies = copies;
    entry.orderKey = u"ORDER";
    return entry;
};

INSTANTIATE_TEST_SUITE_P(
    Cases, FormatOrderItems,
    ::testing::Values(
        FormatCase{"no items", {}, u""},
        FormatCase{"copies add up", {Item(u"KA", u"", 2), Item(u"KA", u"", 3)}, u"[A] x 5"},
        FormatCase{"a total of one is not written", {Item(u"KA", u"", 1), Item(u"KA", u"", 0)}, u"[A]"},
        FormatCase{"no copies is written", {Item(u"KA", u"", 0)}, u"[A] x 0"},
        FormatCase{"summaries apart in their order",
                   {Item(u"KA", u"<portrait>pose=2</portrait>", 1), Item(u"KA", u"<portrait>pose=1</portrait>", 2),
                    Item(u"KA", u"", 1)},
                   u"[A] / [A] (pose=1) x 2 / [A] (pose=2)"},
        FormatCase{"by code not by item",
                   {Item(u"KSB", u"", 1), Item(u"KB", u"", 1), Item(u"KA", u"", 4)},
                   u"[A] x 4 / [B] / [b]"},
        FormatCase{"an unknown or missing package has no code",
                   {Item(u"NOPE", u"", 2), Item(u"", u"<image>pose=3</image>", 1)},
                   u"[] x 2 / [] (pose=3)"}),
    testsupport::CaseNameFromField(&FormatCase::label));

} // namespace

namespace {

// Orders of a subject as processing and downloading leave them: two made from pre-orders of
// the default set and of "Fall", one online order, and one of the second source group,
// which the object's summary never reads.
class ObjectOrdersTextTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        const std::string missing = SqlJobMaker::Missing();
        if (!missing.empty())
            GTEST_SKIP() << missing;
        maker = std::make_unique<SqlJobMaker>();
        const COrderObject folder(COrderObject::Folder,
                                  Store().AddFolder(CObjectID(), u"Class 1", CDetailsValues()));
        subject = COrderObject(COrderObject::Subject, Store().AddItemWithValues(folder.key, u"Ann", CDetailsValues()));
        const std::string s = subject.key.toQString().toStdString();
        const std::string a = Insert("INSERT INTO Packages (PackageKey,Code,Name) VALUES ('KA','A','Alpha')");
        const std::string b = Insert("INSERT INTO Packages (PackageKey,Code,Name) VALUES ('KB','B','Beta')");
        fall = Insert("INSERT INTO PreOrderSets (JobID,Name) VALUES (" + Job() + ",'Fall')");
        const std::string inDefault = Insert("INSERT INTO PreOrders (SubjectID,Processed) VALUES (" + s + ",1)");
        const std::string inFall =
            Insert("INSERT INTO PreOrders (SubjectID,PreOrderSetID,Processed) VALUES (" + s + "," + fall + ",1)");
        Item(Order("MADE1", 0), s, inDefault, a, "<portrait>pose=1</portrait>", 2);
        Item(Order("MADE1", 0), s, inDefault, b, "", 1);
        Item(Order("MADE2", 0), s, inFall, b, "", 3);
        Item(Order("ONLINE", 1), s, "NULL", a, "<portrait>pose=1</portrait>", 1);
        Item(Order("STUDIO", 3), s, "NULL", a, "", 5);
    }

    CTheDocumentImpl& Store() { return maker->Document().Impl(); }
    std::string Job() { return std::to_string(maker->Store().GetJobId()); }
    std::string Insert(const std::string& statement)
    {
        maker->Database().Exec(statement);
        return std::to_string(maker->Database().Admin().GetLastInsertId());
    }
    // The order of the key, made when the job has none.
    std::string Order(const std::string& key, int source)
    {
        return Insert("INSERT INTO Orders (OrderKey,JobID,Source) VALUES ('" + key + "'," + Job() + "," +
                      std::to_string(source) + ") ON DUPLICATE KEY UPDATE OrderID=LAST_INSERT_ID(OrderID)");
    }
    void Item(const std::string& order, const std::string& subjectId, const std::string& preOrder,
              const std::string& package, const std::string& options, int copies)
    {
        Insert("INSERT INTO OrderItems (OrderID,OrderItemKey,SubjectID,PreOrderID,PackageID,PackageOptions,Copies) "
               "VALUES (" + order + ",RandomUserKey()," + subjectId + "," + preOrder + "," + package + ",'" +
               options + "'," + std::to_string(copies) + ")");
    }
    CStringW Set(const std::string& id) { return QString::fromStdString(id).toStdU16String(); }

    std::unique_ptr<SqlJobMaker> maker;
    COrderObject subject;
    std::string fall;
};

TEST_F(ObjectOrdersTextTest, AnObjectsTextCountsTheItemsOfItsOrdersOfTheSet)
{
    EXPECT_EQ(Store().GetObjectOrdersText(subject, u"*"), u"[A] (pose=1) x 3 / [B] x 4");
    EXPECT_EQ(Store().GetObjectOrdersText(subject, CStringW()), u"[A] (pose=1) x 3 / [B]");
    EXPECT_EQ(Store().GetObjectOrdersText(subject, Set(fall)), u"[B] x 3");
    EXPECT_EQ(Store().GetObjectOrdersText(subject, u"424242"), u"");
    const COrderObject nobody(COrderObject::Subject, CObjectID(QStringLiteral("424242")));
    EXPECT_EQ(Store().GetObjectOrdersText(nobody, u"*"), u"");
}

TEST_F(ObjectOrdersTextTest, AnOrdersTextCountsItsItems)
{
    EXPECT_EQ(Store().GetOrderText(u"MADE1"), u"[A] (pose=1) x 2 / [B]");
    EXPECT_EQ(Store().GetOrderText(u"STUDIO"), u"[A] x 5");
}

// A stale cache that still lacks the key after its reload refuses it; a loaded one answers
// with the empty order.
TEST_F(ObjectOrdersTextTest, AnOrderTheJobDoesNotHave)
{
    EXPECT_THROW(Store().GetOrderText(u"NO SUCH ORDER"), std::invalid_argument);
    EXPECT_EQ(Store().GetOrderText(u"ONLINE"), u"[A] (pose=1)");
    EXPECT_EQ(Store().GetOrderText(u"NO SUCH ORDER"), u"");
}

} // namespace
