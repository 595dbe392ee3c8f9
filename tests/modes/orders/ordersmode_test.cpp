// The Orders mode on a job file and on an SQL job: the order entry at the counter, the
// scans that fail, the rows of the orders page and their sort, finds and their next and
// previous steps, the pages of the view, the text page and the frame's pending subject.

#include "ordersjob.h"

#include "document/orders/customer.h"
#include "document/orders/orderevents.h"
#include "document/orders/ordersfilter.h"
#include "document/store/barcodeevents.h"
#include "document/store/documentevents.h"
#include "document/store/selectevents.h"
#include "foundation/options.h"
#include "modes/orders/ordersevents.h"
#include "modes/orders/ordersfilterdlg.h"
#include "platform/profile.h"
#include "platform/prompt.h"
#include "support/answeringprompt.h"
#include "support/scripteddialogs.h"
#include "support/screenshot.h"

#include <QAbstractButton>
#include <QMenu>
#include <QToolBar>
#include <QTabBar>

using namespace orderstest;

namespace {

// Grid cells hold QString while keys and display names in the document are CStringW, so the checks
// convert through UTF-16 here before comparing the two.
QString Q(const CStringW& text)
{
    return QString::fromStdU16String(text);
}

// Runs its tests once for each store kind passed to INSTANTIATE_TEST_SUITE_P below. Options, the
// chosen order set and code definitions are reached through static or global calls and outlive a
// test, so a test that changes one puts it back itself.
class OrdersMode : public OrdersJobTest {
protected:
    CGridCtrl& Grid() { return Job().Orders().Grid(); }
    // Row 0 is the column header, so a grid without orders gives 0 here. While a subject is being
    // entered, the last row is the bottom one of its entry.
    int LastRow() { return Grid().GetRowCount() - 1; }
    // Scans arrive on the application's event source, while a picked subject arrives on the
    // document's. A test needs both routes to enter an order: Pick opens the entry, then Scan adds
    // lines to it.
    void Scan(const char16_t* code) { Job().AppEvents().FireEvent(BCOrderEvent(code)); }
    void Pick(const CObjectID& subject)
    {
        Document().FireEvent(SelectOrderObjectEvent({COrderObject::Subject, subject}));
    }
};

// Follows one entry from start to finish: picking Ann opens it, the scans collect in EntryCode,
// and picking Ben closes it. The document is asked for the pre-order only after that second pick,
// because that is what stores the lines.
TEST_P(OrdersMode, TwoScannedCodesBecomeOnePreOrderItemWhenTheNextSubjectIsPicked)
{
    const CObjectID ann = Job().AddSubject(QStringLiteral("Ann"), QStringLiteral("Archer"));
    const CObjectID ben = Job().AddSubject(QStringLiteral("Ben"), QStringLiteral("Baker"));
    Job().ShowFrame();
    testsupport::AnsweringPrompt prompt;

    Pick(ann);
    ASSERT_EQ(Job().Orders().EntryObject(), COrderObject(COrderObject::Subject, ann));
    // Column 1 of a heading ends in " #" and the order key. An entry has no key yet, so nothing
    // follows the "#".
    EXPECT_EQ(Grid().GetItemText(LastRow(), 1), QStringLiteral(" #"));
    EXPECT_EQ(Grid().GetItemText(LastRow(), 2), Q(Document().GetItemDisplayName(ann)));
    Scan(u"B");
    Scan(u"C.2");
    EXPECT_TRUE(prompt.texts.isEmpty()) << prompt.texts.join(QLatin1Char('\n')).toStdString();
    ASSERT_EQ(Job().Orders().EntryCode().GetCount(), 2);
    // A line below the heading shows ".." in the name column instead of repeating the subject. Its
    // copies come from the code's suffix: "C.2" is package C with 2 copies, shown as " x2".
    EXPECT_EQ(Grid().GetItemText(LastRow(), 2), QStringLiteral(".."));
    EXPECT_TRUE(Grid().GetItemText(LastRow(), 1).endsWith(QStringLiteral(" x2")))
        << Grid().GetItemText(LastRow(), 1).toStdString();

    Pick(ben);

    // The empty customer key and empty set ID ask for the pre-order filed under the subject alone.
    // No order set was chosen in the filter, so that is where the lines went.
    const CPreOrder stored = Document().GetPreOrder(COrderObject(COrderObject::Subject, ann), CStringW(), CObjectID());
    ASSERT_EQ(stored.size(), 1) << "one pre-order item";
    // Both scans are lines of a single COrderCode, in the order scanned: B at 0, C at 1. Reading
    // first() is only valid because the size was asserted above.
    const COrderCode& code = stored.first();
    ASSERT_EQ(code.GetCount(), 2);
    EXPECT_EQ(code.GetAt(0).packageCode, CStringW(u"B"));
    EXPECT_EQ(code.GetAt(1).packageCode, CStringW(u"C"));
    EXPECT_EQ(code.GetAt(1).copies, 2);
    EXPECT_EQ(Job().Orders().EntryObject(), COrderObject(COrderObject::Subject, ben));
    EXPECT_EQ(Grid().GetItemText(LastRow(), 1), QStringLiteral(" #")) << "Ben's empty heading at the bottom";
    EXPECT_EQ(Grid().GetItemText(LastRow(), 2), Q(Document().GetItemDisplayName(ben)));
    if (Job().IsSql()) {
        // The SQL store turns the set's pre-orders into orders; the refill lists the one.
        ASSERT_EQ(Job().Orders().ShownOrders().size(), 1u);
        const COrder& order = Job().Orders().ShownOrders().begin()->second;
        EXPECT_EQ(order.Object, COrderObject(COrderObject::Subject, ann));
        EXPECT_EQ(order.GetSourceGroup(), 0);
        // Row 1 is the heading of the new order, above Ben's entry at the bottom, so its parsed
        // key must match the order held by the page.
        EXPECT_EQ(Job().Orders().ParseRowKey(1).orderKey, order.OrderKey);
        EXPECT_EQ(Grid().GetItemText(1, 2), Q(Document().GetItemDisplayName(ann)));
    } else {
        // A job file keeps pre-orders as they are: nothing is processed into an order.
        EXPECT_TRUE(Job().Orders().ShownOrders().empty());
    }
}

// A job without an offer takes the codes at the counter and keeps them as the pre-order: an
// SQL job says it cannot make them into orders and makes none; once the job has the
// packages, processing makes the order as before. A job file never processes.
TEST_P(OrdersMode, WithoutAnOfferTheCodesEnteredStayThePreOrderUntilTheJobHasThePackage)
{
    // Replaces the job made by the fixture with one that lacks packages. This has to come before
    // any subject is added or the frame is shown, since those belong to the job being replaced.
    m_job = std::make_unique<OrdersJob>(GetParam(), false);
    ASSERT_FALSE(Document().GetOffer().Present);
    const CObjectID ann = Job().AddSubject(QStringLiteral("Ann"), QStringLiteral("Archer"));
    const CObjectID ben = Job().AddSubject(QStringLiteral("Ben"), QStringLiteral("Baker"));
    const COrderObject annObject(COrderObject::Subject, ann);
    Job().ShowFrame();
    testsupport::AnsweringPrompt prompt;

    Pick(ann);
    Scan(u"B.2");
    // Entering the code raises no message even in a job without an offer. The refusal comes later,
    // when picking Ben stores the entry and the SQL job tries to process it.
    EXPECT_TRUE(prompt.texts.isEmpty()) << prompt.texts.join('|').toStdString();
    Pick(ben);

    // The message names the package code alone, "B", although "B.2" was scanned. It is expected
    // exactly once, and a job file expects an empty list because it processes nothing.
    const QStringList refused = {QStringLiteral("Can't process order: B\n\nThe job has no offer: the pre-orders stay "
                                                "unprocessed, with their codes, until it has one.")};
    EXPECT_EQ(prompt.texts, Job().IsSql() ? refused : QStringList());
    EXPECT_TRUE(Job().Orders().ShownOrders().empty());
    // The refusal must not cost the customer's entry: the line is still there with code B and 2
    // copies, ready to be processed later.
    QList<COrderCodeLine> lines = Document().GetPreOrderLines(annObject, CStringW(), CObjectID());
    ASSERT_EQ(lines.size(), 1);
    EXPECT_EQ(lines.first().packageCode, CStringW(u"B"));
    EXPECT_EQ(lines.first().copies, 2);

    // Drops the refusal already checked, so the emptiness check further down sees only messages
    // raised by the second attempt.
    prompt.texts.clear();
    Job().GivePackages();
    // Only the SQL job has to show an offer after it is given packages. For a job file the second
    // half of the condition is true, so the assertion passes whatever GetOffer returns.
    ASSERT_TRUE(Document().GetOffer().Present || !Job().IsSql());
    Document().ProcessPendingPreOrders(true);
    EXPECT_TRUE(prompt.texts.isEmpty()) << prompt.texts.join('|').toStdString();
    if (Job().IsSql()) {
        // The order carries over what was typed before the packages existed: code B and 2 copies,
        // for the same subject.
        ASSERT_EQ(Job().Orders().ShownOrders().size(), 1u);
        const COrder& order = Job().Orders().ShownOrders().begin()->second;
        EXPECT_EQ(order.Object, annObject);
        ASSERT_EQ(order.Items.size(), 1);
        EXPECT_EQ(order.Items.first().PackageCode, CStringW(u"B"));
        EXPECT_EQ(order.Items.first().Copies, 2);
    } else {
        EXPECT_TRUE(Job().Orders().ShownOrders().empty());
    }
    // Processing does not use up the pre-order. Its one line stays in both stores, beside the
    // order that the SQL job has made from it.
    EXPECT_EQ(Document().GetPreOrderLines(annObject, CStringW(), CObjectID()).size(), 1);
}

// An entry without lines leaves no trace. The count of 2 is the column header plus Ben's heading,
// so Ann's heading must have been removed and not left above it.
TEST_P(OrdersMode, PickingAnotherSubjectWithoutLinesStoresNothing)
{
    const CObjectID ann = Job().AddSubject(QStringLiteral("Ann"), QStringLiteral("Archer"));
    const CObjectID ben = Job().AddSubject(QStringLiteral("Ben"), QStringLiteral("Baker"));
    Job().ShowFrame();
    Pick(ann);
    Pick(ben);
    EXPECT_FALSE(Document().HasPreOrder(COrderObject(COrderObject::Subject, ann), CStringW()));
    EXPECT_EQ(Grid().GetRowCount(), 2) << "only Ben's heading";
}

TEST_P(OrdersMode, LeavingThePageStoresTheLinesInTheFiltersSet)
{
    const CObjectID ann = Job().AddSubject(QStringLiteral("Ann"), QStringLiteral("Archer"));
    const CObjectID fall = Document().AddOrderSet(u"Fall");
    // The set is chosen before the frame is shown and the subject picked, so the whole entry is
    // made with "Fall" as the filter's set.
    OrdersFilter::SetChosenSet(fall);
    Job().ShowFrame();
    Pick(ann);
    Scan(u"B");
    // Changing to another page ends the entry and stores its lines, just as picking another
    // subject does.
    Job().View().SelectPage(COrdersView::TextPage);
    // Clears the static choice for later tests. It must come after the page change, so that "Fall"
    // is still chosen while the lines are being stored, and before the checks, which name the set
    // themselves.
    OrdersFilter::SetChosenSet(CObjectID());
    EXPECT_EQ(Document().GetPreOrder(COrderObject(COrderObject::Subject, ann), CStringW(), fall).size(), 1);
    // An entry row of -1 means that no entry is open on the page.
    EXPECT_EQ(Job().Orders().EntryRow(), -1);
}

// One scan that must be refused. The code is both what is scanned and what the message has to
// quote, and checkPreOrders is the value given to the option before the scan.
struct FailedScan {
    const char* name;
    const char16_t* code;
    bool checkPreOrders;
    bool sqlOnly; // a job file has no offer to check package codes against
};

// A scan fails with a message and leaves the line entered before it alone.
TEST_P(OrdersMode, ScansThatAddNoLineFailWithTheCode)
{
    // The first three codes are refused with checking off, so they fail on their form alone. "Z"
    // has the form of a package code like "B" and fails only because checking is on and the job
    // offers just B and C.
    const FailedScan cases[] = {
        {"text that does not parse", u"B/X1", false, false},
        {"an amendment adds no line", u"+/P2", false, false},
        {"a definition adds no line", u"$P2x", false, false},
        {"a package the job lacks while codes are checked", u"Z", true, true},
    };
    const CObjectID ann = Job().AddSubject(QStringLiteral("Ann"), QStringLiteral("Archer"));
    Job().ShowFrame();
    for (const FailedScan& scan : cases) {
        SCOPED_TRACE(scan.name);
        if (scan.sqlOnly && !Job().IsSql())
            continue;
        GetOptions().CheckPreOrders = scan.checkPreOrders;
        // Picking Ann again starts a fresh entry in each round. Otherwise the lines of former
        // rounds would add up and the count of 1 expected below would fail from the second round
        // on.
        Pick(ann);
        Scan(u"B");
        const int rows = Grid().GetRowCount();
        // Made after the good scan of "B" and destroyed at the end of the round, so it holds the
        // messages of the failing scan only.
        testsupport::AnsweringPrompt prompt;

        Scan(scan.code);

        EXPECT_EQ(prompt.texts, QStringList{QStringLiteral("Can't process order: ") + Q(scan.code)});
        // The "B" line is still the only one, and the grid has neither gained a row for the
        // refused code nor lost one.
        EXPECT_EQ(Job().Orders().EntryCode().GetCount(), 1);
        EXPECT_EQ(Grid().GetRowCount(), rows);
    }
    // Both the option and the code definitions are shared by the process. One of the cases scans a
    // definition, so the table is cleared too, to keep it from changing how codes are read in
    // later tests.
    GetOptions().CheckPreOrders = false;
    COrderCode::ClearDefinitions();
}

// Without a picked subject there is no entry to add to. The scan is dropped without a prompt, and
// the grid keeps nothing but its header row.
TEST_P(OrdersMode, AScanWithoutASubjectOnlyBeeps)
{
    Job().ShowFrame();
    testsupport::AnsweringPrompt prompt;
    Scan(u"B");
    EXPECT_TRUE(prompt.texts.isEmpty());
    EXPECT_EQ(Grid().GetRowCount(), 1);
}

// With the text page current, a picked subject opens the selection row there, as the last row, and
// the orders page keeps an empty entry object. Turning to the orders page then takes that row away
// again.
TEST_P(OrdersMode, ScansReachOnlyTheActivePage)
{
    const CObjectID ann = Job().AddSubject(QStringLiteral("Ann"), QStringLiteral("Archer"));
    Job().ShowFrame(COrdersView::TextPage);
    Pick(ann);
    EXPECT_EQ(Job().Orders().EntryObject().kind, COrderObject::None);
    EXPECT_EQ(Job().Texts().EntryRow(), Job().Texts().Grid().GetRowCount() - 1) << "the text page shows it";
    Job().View().SelectPage(COrdersView::OrdersPage);
    EXPECT_EQ(Job().Texts().EntryRow(), -1) << "leaving the page removes the selection row";
}

TEST_P(OrdersMode, DeletingSeveralRowsKeepsTheOrdersOfProtectedSources)
{
    // Builds the keys "S1" to "S4", one for each source number from 1 to 4. The orders have no
    // subject or customer, so the source is what decides whether one may be deleted.
    for (LONG source = 1; source <= 4; ++source)
        Document().AddOrder(MakeOrder(CStringW(u"S") + char16_t(u'0' + source), source, QDate(2026, 5, 4),
                                      COrderObject()));
    Job().ShowFrame();
    ASSERT_EQ(Job().Orders().ShownOrders().size(), 4u);
    // The first selected row may be any of them: the check holds for every row selected.
    for (int row = 1; row < Grid().GetRowCount(); ++row)
        Grid().SetRowSelected(row, true);
    // Answers yes to each prompt. The first text is the question whether to delete, and the second
    // is the notice about the orders that were kept.
    testsupport::AnsweringPrompt yes(IDYES);
    EXPECT_TRUE(Job().Frame().OnCommand(EditCommand::Delete));
    QList<LONG> sources;
    for (const CStringW& key : Document().GetOrders())
        sources << Document().GetOrder(key).Source;
    // The result is compared by source, in sorted order, so the test depends neither on the order
    // in which the document lists its orders nor on the keys it gives them.
    std::sort(sources.begin(), sources.end());
    EXPECT_EQ(sources, (QList<LONG>{2, 4}));
    // The notice counts orders, not rows. Four orders with one item each make 8 selected rows, and
    // the two protected orders cover 4 of them, yet the text says 2. Using value(1) gives an empty
    // string when the notice is missing, so the check fails instead of reading past the list.
    EXPECT_EQ(yes.texts.value(1), QStringLiteral("2 order(s) of a protected source were not deleted."));
}

// GoogleTest applies this to the whole suite, including the TEST_P that stands further down. The
// store's name becomes part of the test name, so it must be unique and made of letters, digits and
// underscores.
INSTANTIATE_TEST_SUITE_P(Stores, OrdersMode, ::testing::Values(kJobFile, kSqlJob),
                         [](const auto& info) { return std::string(info.param.name); });

// ---- the rows of the orders page, on job files, whose store keeps orders as given ------------

class OrdersPageRows : public ::testing::Test {
protected:
    OrdersPageRows() : m_job(kJobFile) {}
    // The sort and filter options are global, so they go back to their defaults even when an
    // assertion ends a test early. This body runs before m_job is destroyed, while the frame may
    // still be shown.
    ~OrdersPageRows() override
    {
        GetOptions().OrdersSort = 0;
        GetOptions().OrdersSortDescending = false;
        GetOptions().OrdersFilter = 0;
    }

    CTheDocument& Document() { return m_job.Document(); }
    CGridCtrl& Grid() { return m_job.Orders().Grid(); }
    // The order keys in the sequence shown, taken from heading rows only. A row index of -1 marks
    // a heading and 0 the first item below it. An open entry counts as a heading with an empty
    // key, so it appears as "" at the end.
    QStringList Headings()
    {
        QStringList keys;
        for (int row = 1; row < Grid().GetRowCount(); ++row) {
            const auto key = m_job.Orders().ParseRowKey(row);
            if (key.index == -1)
                keys << Q(key.orderKey);
        }
        return keys;
    }

    OrdersJob m_job;
};

// Five orders cover the ways column 2 is filled. An order of source 0 shows its customer if it has
// one, otherwise its subject, with the set in brackets. The online order W1 puts the customer key
// in front of the name.
TEST_F(OrdersPageRows, DescriptionsNameTheSubjectTheCustomerOrTheSet)
{
    const CObjectID ann = m_job.AddSubject(QStringLiteral("Ann"), QStringLiteral("Archer"));
    CCustomerRecord bea;
    bea.CustomerKey = u"K7";
    bea.Username = u"bea";
    bea.Lastname = u"Baker";
    bea.Firstname = u"Bea";
    Document().AddCustomer(bea, false);
    // Has the same name as the first customer but a user name of the form "Subject#12". Its order
    // W2 must show an empty description, although a last and first name are there to print.
    CCustomerRecord standing = bea;
    standing.CustomerKey = u"K8";
    standing.Username = u"Subject#12";
    Document().AddCustomer(standing, false);
    const CObjectID fall = Document().AddOrderSet(u"Fall");
    const QDate day(2026, 5, 4);
    COrder inSet = MakeOrder(u"P2", 0, day, COrderObject(COrderObject::Subject, ann));
    inSet.PreOrderSetID = fall;
    inSet.Items.first().Copies = 3;
    Document().AddOrder(MakeOrder(u"P1", 0, day, COrderObject(COrderObject::Subject, ann)));
    Document().AddOrder(inSet);
    Document().AddOrder(MakeOrder(u"W1", 1, day, COrderObject(), u"K7"));
    Document().AddOrder(MakeOrder(u"W2", 2, day, COrderObject(), u"K8"));
    // Has both a subject and a customer. The expected text "Baker, Bea" shows that the customer
    // wins, and that a source 0 order leaves out the key that W1 shows as "K7: ".
    Document().AddOrder(MakeOrder(u"B1", 0, day, COrderObject(COrderObject::Subject, ann), u"K7"));
    // Sort 1 is by order key, which fixes the sequence B1, P1, P2, W1, W2 whatever the order of
    // adding.
    GetOptions().OrdersSort = 1;
    m_job.ShowFrame();

    const QString annName = Q(Document().GetItemDisplayName(ann));
    struct Expected {
        const char16_t* key;
        QString description;
        int icon;
    };
    // In these cases the icon number equals the order's source: 0 for B1, P1 and P2, 1 for W1 and
    // 2 for W2.
    const Expected expected[] = {
        {u"B1", QStringLiteral("Baker, Bea"), 0},
        {u"P1", annName, 0},
        {u"P2", annName + QStringLiteral(" [Fall]"), 0},
        {u"W1", QStringLiteral("K7: Baker, Bea"), 1},
        {u"W2", QString(), 2},
    };
    // Must be an ASSERT: the searches below step through the rows until they meet a key and have
    // no other end, so a missing order would send them past the last row.
    ASSERT_EQ(Headings(), (QStringList{"B1", "P1", "P2", "W1", "W2"}));
    for (const Expected& order : expected) {
        SCOPED_TRACE(Q(order.key).toStdString());
        int row = 1;
        while (m_job.Orders().ParseRowKey(row).orderKey != order.key)
            ++row;
        EXPECT_EQ(Grid().GetItemText(row, 2), order.description);
        EXPECT_TRUE(Grid().GetItemText(row, 1).endsWith(QStringLiteral(" #") + Q(order.key)));
        EXPECT_EQ(Grid().GetCell(row, 1)->image, order.icon);
        EXPECT_TRUE(Grid().GetItemFont(row, 1).bold());
        EXPECT_EQ(m_job.Orders().ParseRowKey(row + 1).index, 0) << "its item follows";
    }
    int p2 = 1;
    while (m_job.Orders().ParseRowKey(p2).orderKey != u"P2")
        ++p2;
    // The item line joins package code, name and copies. P2 was given 3 copies, hence "B: Basic
    // x3".
    EXPECT_EQ(Grid().GetItemText(p2 + 1, 1), QStringLiteral("B: Basic x3"));
}

// Without a name template a subject shows as the values of all its fields; the template set
// in File > Fields names it in every row at once, the one being entered too.
TEST_F(OrdersPageRows, RowsNameTheirSubjectsByTheNameTemplateOnceItIsSet)
{
    const CObjectID ann = m_job.AddSubject(QStringLiteral("Ann"), QStringLiteral("Archer"));
    const CObjectID ben = m_job.AddSubject(QStringLiteral("Ben"), QStringLiteral("Baker"));
    const QDate day(2026, 5, 4);
    Document().AddOrder(MakeOrder(u"P1", 0, day, COrderObject(COrderObject::Subject, ann)));
    m_job.ShowFrame();
    // Opens an entry for Ben next to Ann's stored order, so the name change can be checked on both
    // kinds of heading.
    Document().FireEvent(SelectOrderObjectEvent({COrderObject::Subject, ben}));
    const int entry = Grid().GetRowCount() - 1;
    // The empty key at the end is the heading of the entry. Its row number was taken just above as
    // the last row.
    ASSERT_EQ(Headings(), (QStringList{"P1", ""}));
    EXPECT_EQ(Grid().GetItemText(1, 2), QStringLiteral("Ann, Archer"));
    EXPECT_EQ(Grid().GetItemText(entry, 2), QStringLiteral("Ben, Baker"));

    {
        // Stands in for the user in the fields dialog and supplies the template. It has to exist
        // while the command runs, and the braces end it straight afterwards.
        testsupport::SubjectNameTemplate dialog(QStringLiteral("@First @Last"));
        ASSERT_TRUE(Document().OnCommand(WindowCommand::DetailFields, nullptr));
    }
    ASSERT_EQ(Headings(), (QStringList{"P1", ""}));
    EXPECT_EQ(Grid().GetItemText(1, 2), QStringLiteral("Ann Archer"));
    // The last row is looked up again instead of reusing the earlier number, since the rows may
    // have been rebuilt when the names changed.
    EXPECT_EQ(Grid().GetItemText(Grid().GetRowCount() - 1, 2), QStringLiteral("Ben Baker"));
    EXPECT_EQ(m_job.Orders().EntryObject(), COrderObject(COrderObject::Subject, ben)) << "the entry goes on";
}

// Online orders W1 and W2 stand beside paper orders P1 and P2. P2 is a day later than the others,
// and only W2 belongs to Young, so date, key and customer each give a different sequence.
TEST_F(OrdersPageRows, SortingByCustomerDescendingKeepsPaperOrdersFirstAndHeadingsAboveItems)
{
    CCustomerRecord customer;
    for (const char16_t* name : {u"Adams", u"Young"}) {
        customer.CustomerKey = name;
        customer.Username = name;
        customer.Lastname = name;
        Document().AddCustomer(customer, false);
    }
    const QDate day(2026, 5, 4);
    Document().AddOrder(MakeOrder(u"W1", 1, day, COrderObject(), u"Adams"));
    Document().AddOrder(MakeOrder(u"W2", 1, day, COrderObject(), u"Young"));
    Document().AddOrder(MakeOrder(u"P1", 0, day, COrderObject(), u"Adams"));
    Document().AddOrder(MakeOrder(u"P2", 0, day.addDays(1), COrderObject(), u"Adams"));
    m_job.ShowFrame();

    struct Case {
        const char* name;
        int sort;
        bool descending;
        QStringList order;
    };
    // Under the customer sort, descending reverses each group but not the groups themselves: P1,
    // P2, W1, W2 becomes P2, P1, W2, W1. P1 and P2 share the customer Adams, so the order between
    // equals is reversed as well. The key sort has no such groups, and descending puts W2 first.
    const Case cases[] = {
        {"date", 0, false, {"P1", "W1", "W2", "P2"}},
        {"key descending", 1, true, {"W2", "W1", "P2", "P1"}},
        {"customer", 2, false, {"P1", "P2", "W1", "W2"}},
        {"customer descending", 2, true, {"P2", "P1", "W2", "W1"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        GetOptions().OrdersSort = c.sort;
        GetOptions().OrdersSortDescending = c.descending;
        // Changing the options alone does not tell the page; the event does, so it has to follow
        // both assignments.
        Document().FireEvent(OrdersSortEvent());
        EXPECT_EQ(Headings(), c.order);
        // Steps by two because each order here has one item: headings stand in the odd rows and
        // the item of the same order directly below.
        for (int row = 1; row < Grid().GetRowCount(); row += 2) {
            EXPECT_EQ(m_job.Orders().ParseRowKey(row).index, -1);
            EXPECT_EQ(m_job.Orders().ParseRowKey(row + 1).orderKey, m_job.Orders().ParseRowKey(row).orderKey);
        }
    }
}

TEST_F(OrdersPageRows, ARefillRebuildsOnlyTheOrdersThatChanged)
{
    const QDate day(2026, 5, 4);
    Document().AddOrder(MakeOrder(u"A1", 1, day, COrderObject()));
    Document().AddOrder(MakeOrder(u"A2", 1, day, COrderObject()));
    m_job.ShowFrame();
    // Leaves a find result at position 0, which the rest of the test uses to tell whether the rows
    // were rebuilt.
    ASSERT_TRUE(m_job.Orders().FindOrder(u"A2"));

    // Makes the page refill although the orders are the same as before. Were the rows rebuilt
    // anyway, the position would fall back to -1.
    Document().FireEvent(ProcessOrdersEndEvent());
    EXPECT_EQ(m_job.Orders().FindPosition(), 0) << "nothing changed: the find result stays";

    // Find results are row numbers, and taking an order out can shift the rows behind them. The
    // result is therefore dropped, not kept pointing at other rows. Three rows remain: the header,
    // A2 and its item.
    Document().RemoveOrder(u"A1");
    EXPECT_EQ(Headings(), QStringList{"A2"});
    EXPECT_EQ(m_job.Orders().FindPosition(), -1);
    EXPECT_EQ(Grid().GetRowCount(), 3);
}

// The orders to put in the job, the text typed into the find, and how many orders it must hit.
struct FindCase {
    const char* name;
    QStringList keys;
    const char16_t* typed;
    int found;
};

TEST_F(OrdersPageRows, AnOrderFindTakesTheKeysThatBeginWithTheTextExactly)
{
    // The search goes through the sorted keys and ends at the first that does not begin with the
    // text exactly. "AB" takes AB1 and stops at ab2, giving 1. "ab" meets AB0 first and stops
    // there, so ab1 behind it is not found and the result is 0.
    const FindCase cases[] = {
        {"three of four", {"ab1", "ab2", "ab3", "zz"}, u"ab", 3},
        {"letter case counts", {"AB1", "ab2"}, u"AB", 1},
        {"a key in other case first stops the search", {"AB0", "ab1"}, u"ab", 0},
        {"nothing", {"ab1"}, u"x", 0},
    };
    m_job.ShowFrame();
    for (const FindCase& c : cases) {
        SCOPED_TRACE(c.name);
        // The cases share one job and frame, so the orders of the former case have to go before
        // the next are added.
        for (const CStringW& key : Document().GetOrders())
            Document().RemoveOrder(key);
        for (const QString& key : c.keys)
            Document().AddOrder(MakeOrder(key.toStdU16String(), 1, QDate(2026, 5, 4), COrderObject()));
        // The return value says only whether anything was found; the number of hits is the size of
        // the find result.
        EXPECT_EQ(m_job.Orders().FindOrder(c.typed), c.found > 0);
        EXPECT_EQ(int(m_job.Orders().FindResult().size()), c.found);
    }
}

TEST_F(OrdersPageRows, NextAndPreviousWalkTheFoundRows)
{
    for (const char16_t* key : {u"ab1", u"ab2", u"ab3"})
        Document().AddOrder(MakeOrder(key, 1, QDate(2026, 5, 4), COrderObject()));
    m_job.ShowFrame();
    COrdersView& view = m_job.View();
    // A find starts on its first hit, so there is no step back yet. With three hits, two steps
    // forward reach position 2, the last.
    ASSERT_TRUE(view.FindOrder(u"ab"));
    EXPECT_FALSE(view.CanFindStep(-1));
    EXPECT_TRUE(view.CanFindStep(+1));
    view.FindStep(+1);
    view.FindStep(+1);
    EXPECT_FALSE(view.CanFindStep(+1));
    const int third = m_job.Orders().FindResult().at(2);
    EXPECT_TRUE(Grid().IsRowSelected(third));
    // Asks for a selected row after the third hit. None may follow, because a step moves the
    // selection and does not add to it.
    EXPECT_EQ(Grid().GetNextSelectedRow(third), -1) << "only the row found";
    // A step beyond the last hit does nothing: the position stays at 2 and does not wrap round to
    // 0.
    view.FindStep(+1);
    EXPECT_EQ(m_job.Orders().FindPosition(), 2);
    view.FindStep(-1);
    EXPECT_TRUE(Grid().IsRowSelected(m_job.Orders().FindResult().at(1)));
    EXPECT_FALSE(Grid().IsRowSelected(third));

    // Stepping depends on the view being active, but FindOrder does not, so a find can still be
    // sent to the page while the mode is away.
    m_job.Frame().Deactivate();
    EXPECT_FALSE(view.CanFindStep(-1)) << "an inactive view finds nothing";
    EXPECT_TRUE(view.FindOrder(u"ab")) << "order finds still reach the orders page";
}

// Sources 0, 1 and 3 may be deleted, 2 and 4 may not. The keys S0 to S4 carry the source number,
// so each order can be found again by its own.
TEST_F(OrdersPageRows, DeleteIsEnabledForPaperOrdersAndTheOddSources)
{
    const std::pair<LONG, bool> cases[] = {{0, true}, {1, true}, {2, false}, {3, true}, {4, false}};
    for (const auto& [source, enabled] : cases)
        Document().AddOrder(MakeOrder(CStringW(u"S") + char16_t(u'0' + source), source, QDate(2026, 5, 4),
                                      COrderObject()));
    GetOptions().OrdersSort = 1;
    m_job.ShowFrame();
    for (const auto& [source, enabled] : cases) {
        SCOPED_TRACE(source);
        // The find selects the order's row, and the state of the Delete command is then asked for
        // that selection.
        ASSERT_TRUE(m_job.Orders().FindOrder(CStringW(u"S") + char16_t(u'0' + source)));
        // Compared as an optional, so that an empty answer, meaning the frame does not know the
        // command, fails the test even where false is expected.
        EXPECT_EQ(m_job.Frame().OnUpdateCommand(EditCommand::Delete), std::optional<bool>(enabled));
    }
}

TEST_F(OrdersPageRows, DeletingAnOnlineOrderAsksAndRemovesIt)
{
    Document().AddOrder(MakeOrder(u"W1", 1, QDate(2026, 5, 4), COrderObject()));
    Document().AddOrder(MakeOrder(u"W3", 3, QDate(2026, 5, 4), COrderObject()));
    m_job.ShowFrame();
    ASSERT_TRUE(m_job.Orders().FindOrder(u"W1"));
    // With heading and item both selected, W1 must still count as one order. W3 is left unselected
    // to show that deleting stops at the selection.
    Grid().SetRowSelected(m_job.Orders().FindResult().front() + 1, true); // its item row adds nothing
    {
        // The block ends the refusing prompt before the agreeing one is made. A refusal leaves the
        // orders and the selection as they were, so the second Delete below acts on W1 without
        // another find.
        testsupport::AnsweringPrompt no(IDNO);
        EXPECT_TRUE(m_job.Frame().OnCommand(EditCommand::Delete));
        EXPECT_EQ(no.texts, QStringList{QStringLiteral("Are you sure you want to delete these order(s)?")});
    }
    EXPECT_EQ(Document().GetOrders().size(), 2);
    testsupport::AnsweringPrompt yes(IDYES);
    EXPECT_TRUE(m_job.Frame().OnCommand(EditCommand::Delete));
    EXPECT_EQ(Document().GetOrders(), QList<CStringW>{u"W3"});
    EXPECT_EQ(Headings(), QStringList{"W3"});
}

TEST_F(OrdersPageRows, ClosingTheJobEmptiesTheGridEvenWhileThePageIsHidden)
{
    Document().AddOrder(MakeOrder(u"W1", 1, QDate(2026, 5, 4), COrderObject()));
    m_job.ShowFrame(COrdersView::TextPage);
    // The orders page fills its grid even while the text page is in front: the header, the heading
    // of W1 and its item make 3 rows.
    ASSERT_EQ(Grid().GetRowCount(), 3);
    ASSERT_TRUE(Document().CloseFile());
    // Only the header row is left. Rows that survived the closing would carry keys of orders the
    // document no longer has.
    EXPECT_EQ(Grid().GetRowCount(), 1);
    EXPECT_TRUE(m_job.Orders().ShownOrders().empty());
}

TEST_P(OrdersMode, UnprocessAndReprocessNeedAnSqlJobAndAFilterOfPreOrders)
{
    // Filters 0 to 2 include pre-orders and 3 and 4 do not. In a job file both commands are
    // disabled for all five, so the flag counts only in an SQL job.
    const std::pair<int, bool> filters[] = {{0, true}, {1, true}, {2, true}, {3, false}, {4, false}};
    Job().ShowFrame();
    for (const auto& [filter, withPreOrders] : filters) {
        SCOPED_TRACE(filter);
        // No filter event is sent, so the frame has to read the option each time it is asked for a
        // command's state.
        GetOptions().OrdersFilter = filter;
        const bool enabled = withPreOrders && Job().IsSql();
        EXPECT_EQ(Job().Frame().OnUpdateCommand(OrderCommand::UnprocessRawOrders), std::optional<bool>(enabled));
        EXPECT_EQ(Job().Frame().OnUpdateCommand(OrderCommand::Reprocess), std::optional<bool>(enabled));
    }
    GetOptions().OrdersFilter = 0;
}

// ---- the view and its filter bar -------------------------------------------------------------

TEST(OrdersView, AStoredPageNumberThatNamesNoPageShowsTheFirstPage)
{
    // The numbers 7 and -1 lie outside the pages on either side and fall back to PaperOrdersPage.
    // The third case shows that a valid number is kept.
    const std::pair<int, int> cases[] = {{7, COrdersView::PaperOrdersPage},
                                         {-1, COrdersView::PaperOrdersPage},
                                         {COrdersView::TextPage, COrdersView::TextPage}};
    OrdersJob job(kJobFile);
    for (const auto& [stored, shown] : cases) {
        SCOPED_TRACE(stored);
        // Written before the view is made, because the view chooses its starting page from the
        // profile while it is constructed.
        WriteProfileInt(QStringLiteral("Orders Frame"), QStringLiteral("View"), stored);
        // Lives for one round only. Its destructor stores the page again, and the next round
        // overwrites that value.
        COrdersView view(job.Document(), nullptr);
        EXPECT_EQ(view.GetCurrentPage(), shown);
        EXPECT_EQ(view.Tabs().currentIndex(), shown);
        EXPECT_TRUE(view.Page(shown)->isVisibleTo(&view));
    }
    // The default of -5 matches no page, so a missing profile entry could not pass for the
    // expected one.
    EXPECT_EQ(GetProfileInt(QStringLiteral("Orders Frame"), QStringLiteral("View"), -5), COrdersView::TextPage)
        << "the view keeps its page when it goes";
}

TEST(OrdersView, TheFilterBarFollowsThePageAndTheJobsOrderSets)
{
    OrdersJob job(kJobFile);
    COrdersFrame& frame = job.ShowFrame(COrdersView::OrdersPage);
    COrdersFilterDlg& bar = frame.View().FilterBar();
    EXPECT_TRUE(bar.Button(COrdersFilterDlg::IdAll)->isEnabled());
    // This button does not apply to the orders page, while the set button depends on whether the
    // job's store supports order sets at all.
    EXPECT_FALSE(bar.Button(COrdersFilterDlg::IdShowCompleted)->isEnabled());
    EXPECT_EQ(bar.Button(COrdersFilterDlg::IdFromSet)->isEnabled(), job.Document().SupportsOrderSets());

    // Only the sort event goes out for a sort button, only the filter event for a filter.
    struct Counter : EventSink {
        // Each event is tested against both types, and the bool result is added as 0 or 1.
        // Returning 0 leaves the event to the other listeners.
        int filters = 0, sorts = 0;
        long OnEvent(EventSource*, Event& event) override
        {
            filters += IsEvent<OrdersFilterEvent>(event);
            sorts += IsEvent<OrdersSortEvent>(event);
            return 0;
        }
    } counter;
    // Subscribed only after the frame is up, so events sent while it was being built are not
    // counted.
    job.Document().Subscribe(&counter);
    bar.Button(COrdersFilterDlg::IdDescending)->click();
    EXPECT_EQ(counter.sorts, 1);
    EXPECT_EQ(counter.filters, 0);
    EXPECT_TRUE(GetOptions().OrdersSortDescending);
    bar.Button(COrdersFilterDlg::IdOnline)->click();
    EXPECT_EQ(counter.filters, 1);
    EXPECT_EQ(GetOptions().OrdersFilter, OrdersFilter::FirstDownloads);
    // The counter is declared after the job and so is destroyed first. Left subscribed, the
    // document would hold a pointer to a dead object while the job is torn down.
    job.Document().Unsubscribe(&counter);
    GetOptions().OrdersFilter = 0;
    GetOptions().OrdersSortDescending = false;
}

// ---- the text page ---------------------------------------------------------------------------

class OrderTexts : public OrdersJobTest {};

TEST_P(OrderTexts, OnlyOrdersWithTextsAreListedAndOnlyTheSqlStoreTakesEdits)
{
    COrder withText = MakeOrder(u"T1", 1, QDate(2026, 5, 4), COrderObject());
    // Links the item to the offered package by its key, which MakeOrder leaves empty.
    withText.Items.first().PackageKey = Document().GetOffer().GetPackage(u"B").Key; // none in a job file
    // Added as "Name", then "class", but listed the other way round: the texts are sorted without
    // regard to letter case. By character code the capital N would come before the small c.
    withText.Items.first().Texts.emplace(u"Name", u"Ann");
    withText.Items.first().Texts.emplace(u"class", u"3b");
    Document().AddOrder(withText);
    Document().AddOrder(MakeOrder(u"T2", 1, QDate(2026, 5, 4), COrderObject()));
    Job().ShowFrame(COrdersView::TextPage);
    CGridCtrl& grid = Job().Texts().Grid();

    // Four rows are the column header, the heading of T1 and one row for each text. T2 has no
    // texts and gets no row, not even a heading.
    ASSERT_EQ(grid.GetRowCount(), 4) << "the heading of T1 and its two texts";
    // ColumnTexts starts at row 1, the heading of T1, and mid(1) drops it. What remains are rows 2
    // and 3, with package and text name in column 1 and the value in column 2.
    EXPECT_EQ(ColumnTexts(grid, 1).mid(1), (QStringList{"B: Basic | class", "B: Basic | Name"}));
    EXPECT_EQ(ColumnTexts(grid, 2).mid(1), (QStringList{"3b", "Ann"}));
    EXPECT_TRUE(grid.IsItemReadOnly(2, 1));
    // Only the SQL store keeps what is typed; a job file shows its texts read-only.
    ASSERT_EQ(grid.IsItemReadOnly(3, 2), !Job().IsSql());
    if (!Job().IsSql())
        return;
    // Plays the end of an edit closed with Return, in the cell of the "Name" text: row 3, column
    // 2. The mask says that the text field counts, and textIsNull is cleared to mark it as given.
    GridItem typed;
    typed.row = 3;
    typed.column = 2;
    typed.mask = GVIF_TEXT;
    typed.text = QStringLiteral("Anna");
    typed.textIsNull = false;
    typed.param = kEndKeyReturn;
    grid.OnEndInPlaceEdit(typed);
    // The order is read back from the document, not the grid, to show that the edit was stored.
    // Its key comes from the heading row, so the test does not rely on the store keeping "T1".
    const COrder stored = Document().GetOrder(Job().Texts().ParseRowKey(1).orderKey);
    ASSERT_EQ(stored.Items.size(), 1);
    EXPECT_EQ(stored.Items.first().Texts.at(u"Name"), CStringW(u"Anna"));
}

INSTANTIATE_TEST_SUITE_P(Stores, OrderTexts, ::testing::Values(kJobFile, kSqlJob),
                         [](const auto& info) { return std::string(info.param.name); });

// ---- the frame -------------------------------------------------------------------------------

TEST(OrdersFrame, ASubjectSelectedWhileTheModeIsAwayIsFoundWhenItComesBack)
{
    OrdersJob job(kJobFile);
    const CObjectID ann = job.AddSubject(QStringLiteral("Ann"), QStringLiteral("Archer"));
    const CObjectID ben = job.AddSubject(QStringLiteral("Ben"), QStringLiteral("Baker"));
    COrder order = MakeOrder(u"P1", 1, QDate(2026, 5, 4), COrderObject());
    // The order itself names no subject; only its item is aimed at Ben. A find for Ben must
    // therefore look at the items' targets, not just the order's object.
    order.Items.first().TargetKind = COrderItem::TargetSubject;
    order.Items.first().TargetKey = job.Document().GetItemKey(ben);
    job.Document().AddOrder(order);
    COrdersFrame& frame = job.ShowFrame();
    // From here on selected subjects cannot be shown, so the frame keeps one for later instead of
    // searching at once.
    frame.Deactivate();

    job.Document().FireEvent(ItemSelectEvent(ann, 3));
    job.Document().FireEvent(ItemSelectEvent(ben, 3));
    job.Document().FireEvent(ItemSelectEvent(ann, 1)); // mode 1 never reaches the view
    EXPECT_EQ(frame.PendingSubject(), ben) << "the second replaces the first";
    // Coming back runs the find for the remembered subject and then forgets it, so a further
    // activation would not repeat it. One row of P1 is found, through its item for Ben.
    frame.Activate();
    EXPECT_TRUE(frame.PendingSubject().IsEmpty());
    ASSERT_EQ(job.Orders().FindResult().size(), 1u);
    EXPECT_EQ(job.Orders().ParseRowKey(job.Orders().FindResult().front()).orderKey, CStringW(u"P1"));

    frame.Deactivate();
    job.Document().FireEvent(ItemSelectEvent(ann, 3));
    // Sent while a subject is pending again. Its ID belongs to the job being closed and would mean
    // nothing in the next one.
    job.Document().FireEvent(FileClosingEvent());
    EXPECT_TRUE(frame.PendingSubject().IsEmpty()) << "closing the job leaves nothing to find";
}

TEST(OrdersFrame, AScannedSubjectStartsAnOrderOnlyWhileTheModeIsCurrent)
{
    OrdersJob job(kJobFile);
    CDetailsFields fields = job.Document().GetItemDetailFields();
    // The scanned code is matched against a field marked unique, which the usual "First" and
    // "Last" fields are not, so the job needs one more field.
    fields.Add(CDetailsField(CObjectID(), QStringLiteral("ID"), DetailTypeText, DetailSpecialUnique));
    job.Document().SetItemDetailFields(fields);
    CDetailsValues values;
    // The field was added with an empty ID, so its ID is looked up by name after the fields have
    // been set in the document.
    values.SetValue(job.Document().GetItemDetailFields().GetByName(QStringLiteral("ID")).Id,
                    VariantFromQString(QStringLiteral("A-1")));
    const CObjectID ann = job.Document().AddItemWithValues(CObjectID(), CStringW(), values);
    COrdersFrame& frame = job.ShowFrame();

    job.AppEvents().FireEvent(BCSubjectEvent(u"A-1"));
    EXPECT_EQ(job.Orders().EntryObject(), COrderObject(COrderObject::Subject, ann));
    // Taken with Ann's entry open, so that the unknown code "Z-9" can be shown to add no row and
    // to leave her entry in place.
    const int rows = job.Orders().Grid().GetRowCount();
    job.AppEvents().FireEvent(BCSubjectEvent(u"Z-9"));
    EXPECT_EQ(job.Orders().EntryObject(), COrderObject(COrderObject::Subject, ann)) << "an unknown code only beeps";
    EXPECT_EQ(job.Orders().Grid().GetRowCount(), rows);

    // Unlike a subject selected in the document, a scanned one is not kept for later: while the
    // mode is away the scan neither starts an entry nor sets a pending subject.
    frame.Deactivate();
    EXPECT_EQ(job.Orders().EntryObject().kind, COrderObject::None) << "leaving the mode ends the entry";
    job.AppEvents().FireEvent(BCSubjectEvent(u"A-1"));
    EXPECT_EQ(job.Orders().EntryObject().kind, COrderObject::None);
    EXPECT_TRUE(frame.PendingSubject().IsEmpty());
}

// ---- pictures --------------------------------------------------------------------------------

TEST(OrdersScreenshot, Pages)
{
    // Sets up a paper order with 2 copies and an online order with a text, so that each of the two
    // pictures has something to show.
    OrdersJob job(kJobFile);
    const CObjectID ann = job.AddSubject(QStringLiteral("Ann"), QStringLiteral("Archer"));
    COrder paper = MakeOrder(u"1001", 0, QDate(2026, 5, 4), COrderObject(COrderObject::Subject, ann));
    paper.Items.first().Copies = 2;
    job.Document().AddOrder(paper);
    COrder online = MakeOrder(u"2001", 1, QDate(2026, 5, 6), COrderObject());
    online.Items.first().Texts.emplace(u"Name", u"Ann Archer");
    job.Document().AddOrder(online);
    COrdersFrame& frame = job.ShowFrame(COrdersView::OrdersPage, QSize(1240, 520));
    // Opens an entry for Ann and gives it one line, so the picture of the orders page includes an
    // order in the making. Both events must come before the picture is taken.
    job.Document().FireEvent(SelectOrderObjectEvent({COrderObject::Subject, ann}));
    job.AppEvents().FireEvent(BCOrderEvent(u"C.2"));
    testsupport::SaveScreenshot(frame, QStringLiteral("orders-page"));
    frame.View().SelectPage(COrdersView::TextPage);
    testsupport::SaveScreenshot(frame, QStringLiteral("orders-text-page"));
    // The header, the heading of order 2001 and its one text. Order 1001 has no texts and is not
    // listed.
    EXPECT_EQ(job.Texts().Grid().GetRowCount(), 3);
}

} // namespace

// The portal's order commands: the two downloads on the Orders popup, the export of
// downloaded orders on the tool bar only, which asks the document's own handler.
TEST(OrdersFrame, CarriesThePortalsOrderCommandsAndRunsTheExportThroughTheDocument)
{
    OrdersJob job(kJobFile);
    COrdersFrame& frame = job.ShowFrame(COrdersView::OrdersPage);
    QWidget owner;
    QStringList texts;
    for (QMenu* menu : frame.CreateMenus(&owner)) {
        for (QAction* action : menu->actions()) {
            // Commands are recognised by the number in the action's data, so the check covers the
            // menu they sit in, their wording and their order.
            if (action->data().toInt() == 35405 || action->data().toInt() == 35424)
                texts << menu->title() + QLatin1Char('/') + action->text();
        }
    }
    EXPECT_EQ(texts, (QStringList{QStringLiteral("&Orders/&Download online orders"),
                                  QStringLiteral("&Orders/Download online &poses")}));

    QAction* exportButton = nullptr;
    for (QAction* action : frame.GetToolBar()->actions()) {
        if (action->data().toInt() == 35406)
            exportButton = action;
    }
    // Stops the test here if the button is missing, because the lines below use the pointer.
    ASSERT_NE(exportButton, nullptr);
    // The button's state is brought up to date by this call, so it comes before each check of
    // isEnabled.
    frame.UpdateToolBar();
    EXPECT_FALSE(exportButton->isEnabled()) << "grey while nobody handles it";

    int runs = 0;
    // Handlers are registered for the class, not for one document. This one refers to the local
    // counter, so it has to be removed before the test ends.
    CTheDocument::SetCommandHandler(35406, [&runs](CTheDocument&, QWidget*) { ++runs; });
    frame.UpdateToolBar();
    EXPECT_TRUE(exportButton->isEnabled());
    exportButton->trigger();
    EXPECT_EQ(runs, 1);
    // The handler is still registered at this point, so the button can turn grey only because the
    // job is closed.
    job.Document().CloseFile();
    frame.UpdateToolBar();
    EXPECT_FALSE(exportButton->isEnabled()) << "only with a job open";
    CTheDocument::SetCommandHandler(35406, nullptr);
}
