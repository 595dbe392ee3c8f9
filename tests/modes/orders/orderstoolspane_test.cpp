// The "Orders Tools" pane on a job file and on an SQL job: finding subjects, families,
// folders, customers and orders as the user types, what a pick announces and asks of the
// current page, and how the fields follow the job.

#include "modes/orders/orderstoolspane.h"

#include "controls/menulist.h"
#include "controls/picklist.h"
#include "document/orders/customer.h"
#include "document/orders/packages.h"
#include "document/store/orderobject.h"
#include "platform/variant.h"
#include "support/jobofstore.h"
#include "support/menulistpick.h"
#include "support/screenshot.h"
#include "support/shown.h"

#include <QLineEdit>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

#include <memory>

namespace {

using storetest::StoreKind;

// The pane's picks as the Orders pages hear them.
class PickLog : public EventSink {
public:
    // Anything but a SelectOrderObjectEvent is passed over, so an empty list of picks means that
    // no pick was announced, whatever else the document sent.
    long OnEvent(EventSource*, Event& event) override
    {
        if (auto* picked = EventCast<SelectOrderObjectEvent>(event)) {
            // Every kind other than Subject and Family is logged as "folder ".
            const char* kind = picked->object.kind == COrderObject::Subject  ? "subject "
                               : picked->object.kind == COrderObject::Family ? "family "
                                                                             : "folder ";
            picks << QLatin1String(kind) + picked->object.key.toQString();
        }
        return 0;
    }
    QStringList picks;
};

// The current page as the pane reaches it: what was asked, and the answers it gives.
struct FakePage : COrdersActions {
    // Shared by FindObject and FindOrder, so the entries stand in the order of the calls.
    QStringList asked;
    // The answer FindOrder gives; a test sets it before pressing Return.
    bool orderFound = false;
    int results = 0;
    // Index of the result shown, counted from zero. With the starting values, -1 and no results, a
    // step forward gives 0, which is not below 0, so neither direction is possible.
    int result = -1;

    bool FindObject(const COrderObject& object) override
    {
        // A subject is written as "item " here and as "subject " in PickLog, so a failed
        // comparison shows which way the pick went. Any kind not named, such as the customer's,
        // falls through to "customer ".
        const char* kind = object.kind == COrderObject::Subject  ? "item "
                           : object.kind == COrderObject::Family ? "family "
                           : object.kind == COrderObject::Folder ? "folder "
                                                                 : "customer ";
        asked << QLatin1String(kind) + object.key.toQString();
        // An object is found each time, so only orders can miss on this page.
        return true;
    }
    bool FindOrder(const CStringW& text) override
    {
        asked << QStringLiteral("order ") + QString::fromStdU16String(text);
        return orderFound;
    }
    // With 2 results and result 0, step 1 gives 1 and is allowed, while step -1 gives -1 and is
    // refused.
    bool CanFindStep(int step) override { return result + step >= 0 && result + step < results; }
    // Moves without a range check, so CanFindStep has to be asked first.
    void FindStep(int step) override { result += step; }
};

// Each test runs once per store kind on a job of its own. Subjects and folders may be added before
// or after ShowPane, which decides whether the pane finds them on the job when it is made or has
// to learn of them while it is open.
class OrdersToolsPane : public ::testing::TestWithParam<StoreKind> {
protected:
    void SetUp() override
    {
        // The skip returns before m_job is made. The test body is then not run but TearDown still
        // is, so TearDown has to cope with a null job.
        if (GetParam().kind == CTheDocument::StoreSql && !sqltest::FindPrivateServer())
            GTEST_SKIP() << sqltest::NoServerMessage();
        m_job = std::make_unique<storetest::JobOfStore>(GetParam(), QStringLiteral("orderstools"));
        m_job->SetNameFields();
        Document().Subscribe(&m_log);
    }
    // The pane goes first, since it was made on the job's document. The log is then unsubscribed
    // while that document still exists, and the job goes last.
    void TearDown() override
    {
        m_pane.reset();
        if (m_job)
            Document().Unsubscribe(&m_log);
        m_job.reset();
    }

    // Usable only once SetUp has made the job; the reference ends with it.
    CTheDocument& Document() { return m_job->Document(); }

    // Makes the pane, gives it the page, activates and shows it, then handles the pending events
    // so that the widgets are on screen before keys are sent. A second call would replace the pane
    // and end the reference returned earlier.
    COrdersToolsDlg& ShowPane()
    {
        m_pane = std::make_unique<COrdersToolsDlg>(Document(), &m_appEvents);
        // The pane works on m_page itself: a test may change the page's answers later and the pane
        // meets the new ones.
        m_pane->SetActions(m_page);
        // An inactive pane gives no answer to command updates, so the command tests need this.
        m_pane->SetActive(true);
        m_pane->show();
        QCoreApplication::processEvents();
        return *m_pane;
    }

    // Adds a subject with only a first and a last name and returns its id. The ids of the two
    // fields are looked up by name in the job, so the fields First and Last must exist.
    CObjectID AddSubject(const QString& first, const QString& last)
    {
        const CDetailsFields fields = Document().GetItemDetailFields();
        CDetailsValues values;
        values.SetValue(fields.GetByName(QStringLiteral("First")).Id, VariantFromQString(first));
        values.SetValue(fields.GetByName(QStringLiteral("Last")).Id, VariantFromQString(last));
        return Document().AddItemWithValues(CObjectID(), CStringW(), values);
    }

    // Types into the field as the user does, the earlier text replaced.
    void TypeInto(QLineEdit* edit, const QString& text)
    {
        edit->setFocus();
        // One Backspace removes the whole selection. The characters then arrive as single keys, so
        // for "arc" the field passes through "a" and "ar" first.
        edit->selectAll();
        QTest::keyClick(edit, Qt::Key_Backspace);
        QTest::keyClicks(edit, text);
    }

    // The texts of the rows from top to bottom, whether or not the list is visible. The row saying
    // that nothing was found counts as an entry too.
    static QStringList Entries(const CPickList* list)
    {
        QStringList entries;
        for (int i = 0; i < list->GetCount(); ++i)
            entries << list->item(i)->text();
        return entries;
    }

    // Members are destroyed in reverse order, so the pane, declared last, goes before the page,
    // the log and the event source it was given. Keep it last.
    std::unique_ptr<storetest::JobOfStore> m_job;
    EventSource m_appEvents;
    PickLog m_log;
    FakePage m_page;
    std::unique_ptr<COrdersToolsDlg> m_pane;
};

TEST_P(OrdersToolsPane, ALastNamePrefixFindsTheSubjectAndEnterPicksIt)
{
    // "Arch" is shared by Archer and Archibald and not by Baker, so the length of the typed prefix
    // decides between two matches and one.
    const CObjectID ann = AddSubject(QStringLiteral("Ann"), QStringLiteral("Archer"));
    const CObjectID bo = AddSubject(QStringLiteral("Bo"), QStringLiteral("Archibald"));
    AddSubject(QStringLiteral("Cid"), QStringLiteral("Baker"));
    COrdersToolsDlg& pane = ShowPane();
    QLineEdit* subject = pane.Edit(COrdersToolsDlg::Subjects);
    CPickList* picks = pane.PickList(COrdersToolsDlg::Subjects);

    // Typed in lower case: the case of the letters does not matter to the search.
    TypeInto(subject, QStringLiteral("arc"));
    EXPECT_EQ(Entries(picks).size(), 2);
    EXPECT_EQ(picks->GetCurSel(), -1) << "several matches: none is chosen for the user";
    QTest::keyClick(subject, Qt::Key_Return);
    EXPECT_EQ(pane.GetBeeps(), 1);
    EXPECT_TRUE(m_log.picks.isEmpty());

    // The fifth letter parts the two names: "archE" fits Archer, while Archibald goes on with an
    // i.
    TypeInto(subject, QStringLiteral("archE"));
    ASSERT_EQ(Entries(picks).size(), 1);
    EXPECT_EQ(picks->GetCurSel(), 0) << "a single match is preselected";
    QTest::keyClick(subject, Qt::Key_Return);
    // One Return does both: the pick is announced through the document, which the log hears, and
    // the current page is asked to find the same subject.
    EXPECT_EQ(m_log.picks, QStringList({QStringLiteral("subject ") + ann.toQString()}));
    EXPECT_EQ(m_page.asked, QStringList({QStringLiteral("item ") + ann.toQString()}));
    // The field keeps the text as typed, not the full name, and selects it so that the next key
    // replaces it.
    EXPECT_EQ(subject->selectedText(), "archE");
    EXPECT_FALSE(picks->isVisible());

    // Up and Down move through the list; Escape hides it.
    TypeInto(subject, QStringLiteral("ARCHI"));
    ASSERT_EQ(Entries(picks).size(), 1);
    // Back to two matches, so nothing is chosen. The first Down goes from -1 to row 0 and the
    // second to row 1.
    TypeInto(subject, QStringLiteral("Arch"));
    QTest::keyClick(subject, Qt::Key_Down);
    QTest::keyClick(subject, Qt::Key_Down);
    EXPECT_EQ(picks->GetCurSel(), 1);
    QTest::keyClick(subject, Qt::Key_Up);
    EXPECT_EQ(picks->GetCurSel(), 0);
    // The list opens on a timer, so the events have to run for longer than its delay before
    // visibility is checked.
    QTest::qWait(300);
    EXPECT_TRUE(picks->isVisible()) << "the list drops down after a moment";
    QTest::keyClick(subject, Qt::Key_Escape);
    EXPECT_FALSE(picks->isVisible());
    // Archibald is needed only as the second match; his id is not compared.
    Q_UNUSED(bo)
}

TEST_P(OrdersToolsPane, TheSubjectIndexFollowsTheJobAndTheFieldsFollowItsOpening)
{
    COrdersToolsDlg& pane = ShowPane();
    EXPECT_TRUE(pane.IsJobOpen()) << "made on an open job";
    TypeInto(pane.Edit(COrdersToolsDlg::Subjects), QStringLiteral("Dal"));
    // Without a match the list is not empty: it holds one row that quotes the typed text.
    EXPECT_EQ(Entries(pane.PickList(COrdersToolsDlg::Subjects)), QStringList{QStringLiteral("No subject has \"Dal\"")});
    // Added after the pane has already searched, so the index has to take in the new subject
    // before the same text is typed again.
    AddSubject(QStringLiteral("Dan"), QStringLiteral("Dale"));
    TypeInto(pane.Edit(COrdersToolsDlg::Subjects), QStringLiteral("Dal"));
    EXPECT_EQ(Entries(pane.PickList(COrdersToolsDlg::Subjects)).size(), 1);

    // Copied before closing, because the same job is opened again from it further down.
    const CStringW path = Document().GetPathName();
    // Only a job file is saved before it is closed; the SQL job goes on to closing without this
    // step.
    if (!m_job->IsSql()) {
        ASSERT_TRUE(Document().SaveFile());
    }
    ASSERT_TRUE(Document().CloseFile());
    EXPECT_FALSE(pane.IsJobOpen());
    EXPECT_FALSE(pane.Edit(COrdersToolsDlg::Subjects)->isEnabled());
    EXPECT_FALSE(pane.OrderEdit()->isEnabled());
    // Closing the job empties the via list; opening it fills the list again and selects "[name]".
    EXPECT_EQ(pane.ViaList(COrdersToolsDlg::Subjects)->GetCount(), 0);
    // The answer has three values: true for enabled, false for disabled, and no value when the
    // pane leaves the command to others.
    EXPECT_EQ(pane.OnUpdateCommand(OrderCommand::FindSubject), std::optional<bool>(false));
    ASSERT_TRUE(Document().OpenFile(path, 0));
    EXPECT_TRUE(pane.Edit(COrdersToolsDlg::Subjects)->isEnabled());
    EXPECT_EQ(pane.ViaList(COrdersToolsDlg::Subjects)->GetCurText(), "[name]");
    EXPECT_EQ(pane.OnUpdateCommand(OrderCommand::FindSubject), std::optional<bool>(true));
    pane.SetActive(false);
    EXPECT_EQ(pane.OnUpdateCommand(OrderCommand::FindSubject), std::nullopt) << "left to others while inactive";
}

TEST_P(OrdersToolsPane, AFolderDetailFieldChosenInItsViaListIndexesItsValues)
{
    // The fields are read, extended and set as a whole, so the ones already in the job are kept.
    CDetailsFields fields = Document().GetFolderDetailFields();
    fields.Add(CDetailsField(CObjectID(), QStringLiteral("Room")));
    Document().SetFolderDetailFields(fields);
    // The field was added with an empty id, so its id is read back from the document before a
    // value is stored under it.
    const CObjectID room = Document().GetFolderDetailFields().GetByName(QStringLiteral("Room")).Id;
    CDetailsValues r12;
    r12.SetValue(room, VariantFromQString(QStringLiteral("R12")));
    const CObjectID first = Document().AddFolder(CObjectID(), u"Class 1", r12);
    // This folder has no value for Room. It shows that an index by field leaves out folders whose
    // field is empty.
    Document().AddFolder(CObjectID(), u"Class 2", CDetailsValues());
    COrdersToolsDlg& pane = ShowPane();
    QLineEdit* folder = pane.Edit(COrdersToolsDlg::Folders);

    TypeInto(folder, QStringLiteral("class"));
    EXPECT_EQ(Entries(pane.PickList(COrdersToolsDlg::Folders)).size(), 2);
    PickMenuListText(pane.ViaList(COrdersToolsDlg::Folders), QStringLiteral("Room"));
    // The same text that found both folders by name finds none now, since it is compared with the
    // room "R12" and not with "Class 1".
    TypeInto(folder, QStringLiteral("class"));
    EXPECT_EQ(Entries(pane.PickList(COrdersToolsDlg::Folders)), QStringList{QStringLiteral("No folder has \"class\"")});
    TypeInto(folder, QStringLiteral("r"));
    ASSERT_EQ(Entries(pane.PickList(COrdersToolsDlg::Folders)).size(), 1) << "a folder without a room is left out";
    QTest::keyClick(folder, Qt::Key_Return);
    EXPECT_EQ(m_log.picks, QStringList({QStringLiteral("folder ") + first.toQString()}));
    EXPECT_TRUE(m_page.asked.isEmpty()) << "a folder is announced, not found";

    // A change of the folder fields keeps the chosen field while it exists.
    fields = Document().GetFolderDetailFields();
    // A new field makes the via list change while Room is chosen; the choice has to survive that.
    fields.Add(CDetailsField(CObjectID(), QStringLiteral("Teacher")));
    Document().SetFolderDetailFields(fields);
    EXPECT_EQ(pane.ViaList(COrdersToolsDlg::Folders)->GetCurText(), "Room");
    // Holds all the folder fields but Room. Each is fetched again from the document by its name,
    // so that it carries the id the document holds and not that of the local copy.
    CDetailsFields withoutRoom;
    for (int i = 0; i < fields.GetCount(); ++i)
        if (fields.GetAt(i).Name != QStringLiteral("Room"))
            withoutRoom.Add(Document().GetFolderDetailFields().GetByName(fields.GetAt(i).Name));
    Document().SetFolderDetailFields(withoutRoom);
    // With its field gone the choice falls back to the name, and "class" finds both folders again.
    EXPECT_EQ(pane.ViaList(COrdersToolsDlg::Folders)->GetCurText(), "[name]");
    TypeInto(folder, QStringLiteral("class"));
    EXPECT_EQ(Entries(pane.PickList(COrdersToolsDlg::Folders)).size(), 2);
}

TEST_P(OrdersToolsPane, FamiliesAreFoundAndEnterWithoutAChoiceBeeps)
{
    const CObjectID berg = Document().AddFamily(CObjectID(), CObjectID(), u"Berg", CDetailsValues());
    COrdersToolsDlg& pane = ShowPane();
    QLineEdit* family = pane.Edit(COrdersToolsDlg::Families);
    // No family matches, so Return has no choice to pick and beeps.
    TypeInto(family, QStringLiteral("x"));
    QTest::keyClick(family, Qt::Key_Return);
    EXPECT_EQ(pane.GetBeeps(), 1);

    // Added while the pane is open; "berg" then fits both families, although it is the whole name
    // of one of them.
    const CObjectID bergman = Document().AddFamily(CObjectID(), CObjectID(), u"Bergman", CDetailsValues());
    TypeInto(family, QStringLiteral("berg"));
    EXPECT_EQ(Entries(pane.PickList(COrdersToolsDlg::Families)).size(), 2) << "a family added later is found";
    // One more letter leaves Bergman alone. A single match is preselected, so Return picks it
    // without an arrow key.
    TypeInto(family, QStringLiteral("bergm"));
    QTest::keyClick(family, Qt::Key_Return);
    EXPECT_EQ(m_log.picks, QStringList({QStringLiteral("family ") + bergman.toQString()}));
    EXPECT_EQ(m_page.asked, QStringList({QStringLiteral("family ") + bergman.toQString()}));
    Q_UNUSED(berg)
}

TEST_P(OrdersToolsPane, CustomersAreFoundByTheDocumentsSearch)
{
    if (!m_job->IsSql())
        GTEST_SKIP() << "a job file's customer search finds nobody";
    CCustomerRecord record;
    record.CustomerKey = u"K1";
    record.Lastname = u"Lindqvist";
    record.Firstname = u"Maja";
    const CObjectID maja = Document().AddCustomer(record, true);
    // The search lists the customers who ordered in the job.
    CPackages packages;
    // CY counts in ten-thousandths, so 50000 is a price of 5.00.
    packages.AddPackage(u"B", u"Basic", COleCurrency(CY{50000}));
    Document().SetPackages(packages);
    const CObjectID ann = AddSubject(QStringLiteral("Ann"), QStringLiteral("Archer"));
    // The steps build on each other: the package code, the subject and the customer exist first,
    // the pre-order joins them, and processing it makes Maja a customer with an order in the job.
    Document().AddPreOrderFromCode(COrderObject(COrderObject::Subject, ann), u"B", maja.text(), CObjectID());
    Document().ProcessPreOrders(u"*");
    COrdersToolsDlg& pane = ShowPane();
    TypeInto(pane.CustomerEdit(), QStringLiteral("Lindqvist"));
    // A customer's row is the customer key, then the last and the first name.
    ASSERT_EQ(Entries(pane.CustomerPickList()), QStringList({"K1: Lindqvist, Maja"}));
    QTest::keyClick(pane.CustomerEdit(), Qt::Key_Return);
    EXPECT_EQ(m_page.asked, QStringList({QStringLiteral("customer ") + maja.toQString()}));
}

TEST_P(OrdersToolsPane, OrderKeysAreTypedInUpperCaseAndAMissBeeps)
{
    COrdersToolsDlg& pane = ShowPane();
    QLineEdit* order = pane.OrderEdit();
    order->setFocus();
    // Return on an empty field beeps without asking the page.
    QTest::keyClick(order, Qt::Key_Return);
    EXPECT_EQ(pane.GetBeeps(), 1) << "an empty text finds nothing";
    EXPECT_TRUE(m_page.asked.isEmpty());

    QTest::keyClicks(order, QStringLiteral("ab1"));
    EXPECT_EQ(order->text(), "AB1");
    // The page answers that it has no such order, which gives the second beep.
    QTest::keyClick(order, Qt::Key_Return);
    EXPECT_EQ(pane.GetBeeps(), 2);
    EXPECT_EQ(order->selectedText(), "AB1") << "kept selected for correction";
    m_page.orderFound = true;
    // The text is still in the field, so Return asks for the same key again. This time it is found
    // and the count of beeps stays at 2.
    QTest::keyClick(order, Qt::Key_Return);
    EXPECT_EQ(pane.GetBeeps(), 2);
    EXPECT_EQ(m_page.asked, QStringList({"order AB1", "order AB1"}));

    // Takes the page away from the pane; the field itself can still be used.
    pane.ClearActions();
    QTest::keyClick(order, Qt::Key_Return);
    EXPECT_EQ(pane.GetBeeps(), 2) << "without a page there is nothing to miss";
}

TEST_P(OrdersToolsPane, TheStepButtonsFollowThePagesFindResults)
{
    COrdersToolsDlg& pane = ShowPane();
    EXPECT_FALSE(pane.NextButton()->isEnabled());
    EXPECT_FALSE(pane.PreviousButton()->isEnabled());
    m_page.results = 2;
    m_page.result = 0;
    // The page does not tell the pane when its results change, so the buttons keep their old state
    // until this call.
    pane.UpdateButtons();
    EXPECT_TRUE(pane.NextButton()->isEnabled());
    EXPECT_FALSE(pane.PreviousButton()->isEnabled());
    // The click moves the result from 0 to 1 and the pane refreshes both buttons by itself: a step
    // to 2 is outside the two results, a step back to 0 is allowed.
    QTest::mouseClick(pane.NextButton(), Qt::LeftButton);
    EXPECT_EQ(m_page.result, 1);
    EXPECT_FALSE(pane.NextButton()->isEnabled());
    EXPECT_TRUE(pane.PreviousButton()->isEnabled());
    // The command takes the same way as the button and moves the result from 1 back to 0; true
    // means that the pane handled it.
    EXPECT_TRUE(pane.OnCommand(OrderCommand::FindPrevious));
    EXPECT_EQ(m_page.result, 0);
    pane.ClearActions();
    // The pane is still active, so without a page it answers that the command is disabled instead
    // of leaving it to others.
    EXPECT_EQ(pane.OnUpdateCommand(OrderCommand::FindNext), std::optional<bool>(false));
}

TEST_P(OrdersToolsPane, Screenshot)
{
    AddSubject(QStringLiteral("Ann"), QStringLiteral("Archer"));
    AddSubject(QStringLiteral("Bo"), QStringLiteral("Archibald"));
    COrdersToolsDlg& pane = ShowPane();
    // The smallest height allowed, so the checks below show that all the controls fit even then.
    pane.resize(pane.width(), pane.minimumHeight());
    TypeInto(pane.Edit(COrdersToolsDlg::Subjects), QStringLiteral("arc"));
    // Long enough for the list to drop down, as it has to be open for the row checks and the
    // second picture.
    QTest::qWait(300);
    EXPECT_EQ(pane.windowTitle(), "Orders Tools");
    testsupport::ExpectTextsFit(pane);
    testsupport::ExpectShownTexts(pane, {QStringLiteral("Find subject"), QStringLiteral("Find family"),
                                         QStringLiteral("Find folder"), QStringLiteral("Find customer"),
                                         QStringLiteral("Find order"), QStringLiteral("via"), QStringLiteral("subject"),
                                         QStringLiteral("family"), QStringLiteral("folder"), QStringLiteral("arc")});
    for (QWidget* control : {static_cast<QWidget*>(pane.CustomerEdit()), static_cast<QWidget*>(pane.OrderEdit()),
                             static_cast<QWidget*>(pane.NextButton()), static_cast<QWidget*>(pane.PreviousButton())})
        EXPECT_TRUE(testsupport::ShownWhole(control));
    EXPECT_FALSE(pane.NextButton()->isEnabled()) << "nothing found yet";
    EXPECT_FALSE(pane.PreviousButton()->isEnabled());
    // The two subjects that match, each shown whole, in a list under the subject field.
    CPickList& picks = *pane.PickList(COrdersToolsDlg::Subjects);
    EXPECT_TRUE(picks.isVisible());
    ASSERT_EQ(Entries(&picks).size(), 2);
    // A row counts as whole when its rectangle lies inside the viewport and its text is no wider
    // than the row.
    for (int entry = 0; entry < 2; ++entry) {
        const QRect line = picks.visualItemRect(picks.item(entry));
        EXPECT_TRUE(picks.viewport()->rect().contains(line)) << entry;
        EXPECT_LE(picks.fontMetrics().horizontalAdvance(picks.item(entry)->text()), line.width()) << entry;
    }
    const QWidget* subject = pane.Edit(COrdersToolsDlg::Subjects);
    // Both heights are compared in screen coordinates: the top of the list has to meet the bottom
    // edge of the field.
    EXPECT_EQ(picks.mapToGlobal(QPoint(0, 0)).y(), subject->mapToGlobal(QPoint(0, subject->height())).y());
    // The store's name is part of the file name, so the two runs do not overwrite each other's
    // pictures.
    testsupport::SaveScreenshot(pane, QStringLiteral("orderstools-") + QLatin1String(GetParam().name));
    testsupport::SaveScreenshot(*pane.PickList(COrdersToolsDlg::Subjects),
                                QStringLiteral("orderstools-picks-") + QLatin1String(GetParam().name));
}

// The store's name ends each test's name, so it may hold only letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(Stores, OrdersToolsPane, ::testing::Values(storetest::kJobFile, storetest::kSqlJob),
                         [](const ::testing::TestParamInfo<StoreKind>& info) { return std::string(info.param.name); });

} // namespace
