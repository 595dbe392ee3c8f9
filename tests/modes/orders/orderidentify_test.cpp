// The order-item identification dialog on a job file and on an SQL job: decisions that stay
// after reopening, the proposals, the finder's literal matching, Create and its carrying of
// the new entity, the first use, the orders page's command and pictures of both.

#include "ordersjob.h"

#include "document/details/detailsfields.h"
#include "document/details/detailsvalues.h"
#include "document/orders/orderidentify.h"
#include "modes/orders/orderidentifydlg.h"
#include "platform/prompt.h"
#include "platform/variant.h"
#include "resources/qtresources.h"
#include "support/answeringprompt.h"
#include "support/screenshot.h"

#include <QCheckBox>
#include <QGuiApplication>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QSettings>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <map>

using namespace orderstest;

namespace {

// CStringW holds UTF-16, so the text goes over to Qt without loss.
QString Q(const CStringW& text)
{
    return QString::fromStdU16String(text);
}

// Reads the literal as UTF-8; it must not be null, since the tests use "" for an absent value.
CStringW W(const char* text)
{
    return QString::fromUtf8(text).toStdU16String();
}

using Identification = std::shared_ptr<const COrderItemIdentifiyObject>;

// The order is last name, first name, id, folder, extra text. Parts left out become empty strings,
// which is not the same as a null Identification: that one stands for an item with nothing
// supplied at all.
Identification Subject(const char* last, const char* first, const char* id = "", const char* folder = "",
                       const char* extra = "")
{
    return std::make_shared<COrderItemIdentifiySubject>(W(last), W(first), W(id), W(folder), W(extra));
}

Identification Folder(const char* name)
{
    return std::make_shared<COrderItemIdentifiyFolder>(W(name), u"", u"", u"");
}

// Runs the dialog against the job of OrdersJobTest. A test adds subjects and orders first, then
// calls Open(), since the dialog is filled there. It selects rows by item key, calls the dialog's
// actions, and checks both the table and what the document stored. Dialog() dereferences m_dialog,
// so it may be used only between Open(), or a direct creation, and Close().
class IdentifyDialog : public OrdersJobTest {
protected:
    void SetUp() override
    {
        OrdersJobTest::SetUp();
        // A skip raised in the base SetUp() only returns from that function. Without this check
        // the lines below would go on to use a job that was not set up.
        if (IsSkipped())
            return;
        InitQtResources();
        // The dialog's settings go to a folder of the test's own.
        QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, m_settings.path());
        // Clears what an earlier dialog stored, so each test begins as at first use. The first-use
        // test depends on this.
        QSettings().remove(QStringLiteral("OrdersItemsIdentify"));
        CDetailsFields fields;
        // AddSubject() looks these three fields up by name, so a name changed here has to change
        // there too.
        fields.Add(CDetailsField(CObjectID(), QStringLiteral("First"), DetailTypeText, DetailSpecialFirstName));
        fields.Add(CDetailsField(CObjectID(), QStringLiteral("Last"), DetailTypeText, DetailSpecialLastName));
        fields.Add(CDetailsField(CObjectID(), QStringLiteral("Student ID"), DetailTypeText, DetailSpecialUnique));
        Document().SetItemDetailFields(fields);
    }
    void TearDown() override
    {
        // The dialog was built on the document, so it goes before the base class takes the job
        // down.
        m_dialog.reset();
        OrdersJobTest::TearDown();
    }

    CObjectID AddFolder(const char* name) { return Document().AddFolder(CObjectID(), W(name), CDetailsValues()); }
    CObjectID AddSubject(const char* last, const char* first, const char* id, const CObjectID& folder = CObjectID())
    {
        // The ids are taken from the document's own fields, because SetUp() handed the fields over
        // with empty ids.
        const CDetailsFields fields = Document().GetItemDetailFields();
        CDetailsValues values;
        values.SetValue(fields.GetByName(QStringLiteral("Last")).Id, VariantFromQString(QString::fromUtf8(last)));
        values.SetValue(fields.GetByName(QStringLiteral("First")).Id, VariantFromQString(QString::fromUtf8(first)));
        values.SetValue(fields.GetByName(QStringLiteral("Student ID")).Id, VariantFromQString(QString::fromUtf8(id)));
        return Document().AddItemWithValues(folder, CStringW(), values);
    }

    // A downloaded order of one item per identification, made the minutes after 9:00 that
    // its number says; a null identification gives an item with only a contact e-mail.
    void AddOnlineOrder(const char* key, int minute, const std::vector<Identification>& identifications)
    {
        const QDate day(2026, 5, 4);
        // The minute goes straight into QTime and must lie between 0 and 59; beyond that the time
        // is invalid. Giving each order another minute keeps their times distinct.
        COrder order(1, QDateTime(day, QTime(9, minute)), day, W(key), CStringW(), COrderObject());
        for (std::size_t i = 0; i < identifications.size(); ++i) {
            // Item keys count from 1 while the stored list counts from 0: the first item of "W1"
            // is "W1-1" and is read back with StoredItem("W1", 0).
            const CStringW itemKey = W(key) + u"-" + CStringW(QString::number(i + 1).toStdU16String());
            COrderItem item(itemKey, W(key), COrderItem::TargetNone, CStringW(), CStringW(), u"B", u"Basic",
                            CStringW(), CStringW(), 1, COleCurrency(), CObjectID());
            item.Identification = identifications[i];
            // 0 is the undecided status; the tests below read back 1 after a confirmation and 2
            // after a deferral.
            item.IdentifyStatus = 0;
            if (!identifications[i])
                item.ContactEmail = u"parent@example.com";
            order.Items.append(item);
        }
        Document().AddOrder(order);
    }

    // The dialog on the job, filled, with every kind shown and its posted work done.
    OrdersItemsIdentifyDlg& Open()
    {
        // Creating a new dialog destroys one still held. It gets no owner and is not shown here,
        // so the tests drive it without a modal loop.
        m_dialog = std::make_unique<OrdersItemsIdentifyDlg>(Document(), nullptr);
        m_dialog->resize(1100, 560);
        m_dialog->FillItems();
        // At first use Folder is the one kind checked, which would filter out the subject rows
        // most tests work on. With no kind checked the filter does not restrict by kind.
        m_dialog->KindBox(COrderObject::Folder).setChecked(false);
        // Called directly so that the filter is applied even when setChecked() changed nothing, as
        // in a test's second Open(), where the box comes back the way it was left.
        m_dialog->refilterItems();
        Settle();
        return *m_dialog;
    }
    void Close() { m_dialog.reset(); }
    // Runs the posted proposal and find steps until none is left.
    void Settle()
    {
        // Delivers only events posted to the dialog itself. The dialog must exist: a null receiver
        // would deliver the posted events of every object. The fixed number of passes ends the
        // loop even if some step kept posting another, so a longer chain of steps would need a
        // higher number.
        for (int i = 0; i < 500; ++i)
            QCoreApplication::sendPostedEvents(m_dialog.get());
    }
    OrdersItemsIdentifyDlg& Dialog() { return *m_dialog; }

    int RowOf(const char* itemKey)
    {
        // Hidden rows are looked at too, so a row that a filter or the search hides is still
        // found. A sort or a refill can move rows, which is why tests ask by key.
        for (int row = 0; row < Dialog().ItemsTable().rowCount(); ++row)
            if (Dialog().RowItemKey(row) == W(itemKey))
                return row;
        // This does not stop the test; the caller goes on with row -1, so errors that follow this
        // message are usually its result.
        ADD_FAILURE() << "no row for " << itemKey;
        return -1;
    }
    void Select(std::initializer_list<const char*> itemKeys)
    {
        // As a click selects: the row becomes current and, with the others, selected.
        QTableWidget& table = Dialog().ItemsTable();
        // The first key replaces the old selection and the later ones add to it. With several keys
        // the last one ends up as the current row.
        bool first = true;
        for (const char* key : itemKeys) {
            table.setCurrentCell(RowOf(key), OrdersItemsIdentifyDlg::ColIdentified,
                                 (first ? QItemSelectionModel::ClearAndSelect : QItemSelectionModel::Select) |
                                     QItemSelectionModel::Rows);
            first = false;
        }
        // Selecting a row starts a search with that row's data in posted steps, so the found table
        // is right only after this.
        Settle();
    }
    QStringList Found()
    {
        // Texts come in table order, and the callers compare them in that order.
        QStringList texts;
        for (int row = 0; row < Dialog().FoundTable().rowCount(); ++row)
            texts << Dialog().FoundTable().item(row, 0)->text();
        return texts;
    }
    // The stored status and target of an item, as the document reads it.
    COrderItem StoredItem(const char* orderKey, int index)
    {
        // The order is fetched again on each call, so this shows what was stored and not what the
        // table displays. An index out of range gives a default-built item rather than a crash.
        return Document().GetOrder(W(orderKey)).Items.value(index);
    }

    QTemporaryDir m_settings;
    // Declared after m_settings and so destroyed before it, should TearDown() not have released it
    // already.
    std::unique_ptr<OrdersItemsIdentifyDlg> m_dialog;
};

// Takes one row through each decision, confirm, defer and void, then reopens the job. Rows of the
// first dialog cannot vouch for the second: everything checked after Reopen() had to come from the
// store.
TEST_P(IdentifyDialog, AnOnlineItemIdentifiedStaysIdentifiedAfterReopening)
{
    const CObjectID ann = AddSubject("Archer", "Ann", "1001");
    AddSubject("Baker", "Ben", "1002");
    AddOnlineOrder("W1", 0, {Subject("Archer", "Ann"), Subject("Baker", "Ben"), Subject("Nobody", "Known")});

    Open();
    ASSERT_EQ(Dialog().ItemsTable().rowCount(), 3);
    const int row = RowOf("W1-1");
    // Confirming takes over the proposal, so without one the rest of the test would have nothing
    // to confirm.
    ASSERT_TRUE(Dialog().RowSuggested(row));
    EXPECT_EQ(Dialog().RowReference(row), COrderObject(COrderObject::Subject, ann));
    EXPECT_EQ(Dialog().RowIcon(row), QStringLiteral("IdentifySuggested"));
    Select({"W1-1"});
    Dialog().confirm();
    EXPECT_EQ(Dialog().RowState(row), OrdersItemsIdentifyDlg::StateIdentified);
    EXPECT_EQ(Dialog().RowIcon(row), QStringLiteral("IdentifyIdentified"));
    Select({"W1-2"});
    Dialog().defer();
    Select({"W1-3"});
    Dialog().voided();
    Close();

    // The dialog is closed before this because it works on the document being reopened.
    Job().Reopen();
    const COrderItem stored = StoredItem("W1", 0);
    EXPECT_EQ(stored.IdentifyStatus, 1);
    EXPECT_EQ(stored.TargetKind, COrderItem::TargetSubject);
    // An item keeps its target as a kind and a key, not as an object id, so the key is resolved
    // before comparing.
    EXPECT_EQ(Document().FindItemByKey(stored.TargetKey), ann);

    Open();
    const int again = RowOf("W1-1");
    EXPECT_EQ(Dialog().RowState(again), OrdersItemsIdentifyDlg::StateIdentified);
    EXPECT_FALSE(Dialog().RowSuggested(again));
    EXPECT_EQ(Dialog().RowReference(again), COrderObject(COrderObject::Subject, ann));
    // The icon tells when the decision was made: a row decided in the open dialog has
    // IdentifyIdentified, one that was already decided when the dialog opened has
    // IdentifyCompleted. The state is the same for both.
    EXPECT_EQ(Dialog().RowIcon(again), QStringLiteral("IdentifyCompleted"));
    EXPECT_EQ(Dialog().ItemsTable().item(again, OrdersItemsIdentifyDlg::ColIdentified)->text(),
              Q(Document().GetObjectDisplayName(COrderObject(COrderObject::Subject, ann))));
    // The deferred row got its proposal again, shown as unidentified; the voided one has none.
    const int deferred = RowOf("W1-2");
    EXPECT_TRUE(Dialog().RowSuggested(deferred));
    EXPECT_EQ(Dialog().RowState(deferred), OrdersItemsIdentifyDlg::StateUnidentified);
    EXPECT_EQ(StoredItem("W1", 1).IdentifyStatus, 2) << "a proposal is not stored";
    EXPECT_EQ(Dialog().RowState(RowOf("W1-3")), OrdersItemsIdentifyDlg::StateVoided);
    EXPECT_EQ(Dialog().RowIcon(RowOf("W1-3")), QStringLiteral("IdentifyVoided"));
}

// One row of the proposal table. The name doubles as the order key, so it must be unique, and
// expected must be "" or a key of the entities map, since at() throws on an unknown one.
struct SuggestionCase {
    const char* name;
    Identification supplied;
    const char* expected;       // the proposed entity's name, "" for none
    bool jobFileFindsIt = true; // a job file searches subjects only
};

// Each case is an order with a single item, so the proposals do not affect each other. The
// subjects are picked to collide: two Bakers with different first names, and two named Cy Cole who
// differ only in their ids.
TEST_P(IdentifyDialog, ProposesAnEntityOnlyWhenAPatternMatchesExactlyOne)
{
    const CObjectID class1 = AddFolder("Class 1");
    const CObjectID class2 = AddFolder("Class 2");
    std::map<std::string, COrderObject> entities = {
        {"Ann", COrderObject(COrderObject::Subject, AddSubject("Archer", "Ann", "1001", class1))},
        {"Ben", COrderObject(COrderObject::Subject, AddSubject("Baker", "Ben", "1002", class1))},
        {"Bea", COrderObject(COrderObject::Subject, AddSubject("Baker", "Bea", "1003", class2))},
        {"Cy 1004", COrderObject(COrderObject::Subject, AddSubject("Cole", "Cy", "1004", class1))},
        {"Cy 1005", COrderObject(COrderObject::Subject, AddSubject("Cole", "Cy", "1005", class1))},
        {"Class 2", COrderObject(COrderObject::Folder, class2)},
    };
    // Wrong parts are given up as long as the rest leads to one entity: Ann Archer with id 9999
    // and Class 9 is still found by her name. "Baker" alone fits Ben and Bea, so nothing is
    // proposed. Cy Cole fits 1004 and 1005 until the id 1005 decides. "Class" begins the names of
    // both folders and equals neither.
    const SuggestionCase cases[] = {
        {"AllSupplied", Subject("Archer", "Ann", "1001", "Class 1"), "Ann"},
        {"NamesSwapped", Subject("Ann", "Archer"), "Ann"},
        {"WrongFolderRightId", Subject("Baker", "Bea", "1003", "Class 9"), "Bea"},
        {"WrongIdRightFolder", Subject("Baker", "Ben", "9999", "Class 1"), "Ben"},
        {"WrongIdAndFolder", Subject("Archer", "Ann", "9999", "Class 9"), "Ann"},
        {"WrongIdNoFolder", Subject("Archer", "Ann", "9999"), "Ann"},
        {"SpacesAround", Subject("  Archer ", " Ann"), "Ann"},
        {"TwoWithTheName", Subject("Baker", ""), ""},
        {"TwinsWithoutId", Subject("Cole", "Cy"), ""},
        {"TwinsToldApartById", Subject("Cole", "Cy", "1005"), "Cy 1005"},
        {"Unknown", Subject("Zeta", "Zoe"), ""},
        {"FolderByName", Folder("Class 2"), "Class 2", false},
        {"FolderNameOfTwo", Folder("Class"), ""},
        {"NothingSupplied", nullptr, ""},
    };
    // Fourteen cases take the minutes 0 to 13, well within the hour AddOnlineOrder() allows.
    int minute = 0;
    for (const SuggestionCase& c : cases)
        AddOnlineOrder(c.name, minute++, {c.supplied});

    Open();
    for (const SuggestionCase& c : cases) {
        SCOPED_TRACE(c.name);
        const int row = RowOf((std::string(c.name) + "-1").c_str());
        // The first character of expected tells whether a proposal is due, as "" starts with the
        // terminator. FolderByName therefore expects Class 2 on SQL and no proposal on a job file.
        const bool expected = *c.expected && (Job().IsSql() || c.jobFileFindsIt);
        ASSERT_EQ(Dialog().RowSuggested(row), expected);
        if (expected) {
            EXPECT_EQ(Dialog().RowReference(row), entities.at(c.expected));
            // A proposal by itself decides nothing: the row has a reference and still counts as
            // unidentified.
            EXPECT_EQ(Dialog().RowState(row), OrdersItemsIdentifyDlg::StateUnidentified);
        }
    }
}

// The found names are compared as a list, so their order counts as well as their number.
struct FindCase {
    const char* typed;
    QStringList found; // last names
};

// Percent and underscore are wildcards in an SQL LIKE pattern, and a quote ends an SQL string.
// Typed into the finder they have to stand for themselves, on both kinds of store.
TEST_P(IdentifyDialog, TheFindersTypedTextMatchesOnlyItselfWithPercentUnderscoreAndQuotes)
{
    AddSubject("Sm_th", "Bo", "1");
    AddSubject("Smith", "Anna", "2");
    AddSubject("O'Hara", "Cy", "3");
    AddSubject("100% Lee", "Di", "4");
    AddSubject("1000 Lee", "Ed", "5");
    AddOnlineOrder("W1", 0, {Subject("Sm_th", "")});
    Open();
    Select({"W1-1"});
    EXPECT_EQ(Dialog().CurrentFindPage(), OrdersItemsIdentifyDlg::PageSubject);
    // The finder takes its page and criteria from the selected row; criterion 0 is the last name.
    EXPECT_EQ(Dialog().CriterionEdit(0).text(), QStringLiteral("Sm_th"));
    // With the underscore as a wildcard, Smith would be found too and the size would be 2.
    EXPECT_EQ(Found().size(), 1);
    EXPECT_TRUE(Found().value(0).startsWith(QStringLiteral("Sm_th, Bo (1)"))) << "the row's own search";

    // Text matches from the start of the last name, whatever the letter case: "sm" finds Sm_th and
    // Smith. "S_" finds nothing, since no name begins with those two characters, and "%th" finds
    // nothing although two names end in "th". "100%" must leave out "1000 Lee".
    const FindCase cases[] = {
        {"sm", {"Sm_th", "Smith"}},
        {"Sm_", {"Sm_th"}},
        {"S_", {}},
        {"%", {}},
        {"%th", {}},
        {"100%", {"100% Lee"}},
        {"O'", {"O'Hara"}},
        {"O'H", {"O'Hara"}},
    };
    for (const FindCase& c : cases) {
        SCOPED_TRACE(c.typed);
        QLineEdit& edit = Dialog().CriterionEdit(0);
        // keyClicks() inserts at the cursor, so the text of the previous case has to go first.
        edit.clear();
        QTest::keyClicks(&edit, QString::fromUtf8(c.typed));
        Settle();
        EXPECT_TRUE(Dialog().CriterionBox(0).isChecked());
        // Keeps the part before the first comma: "Sm_th, Bo (1)" becomes "Sm_th".
        QStringList lastNames;
        for (const QString& text : Found())
            lastNames << text.section(QLatin1Char(','), 0, 0);
        EXPECT_EQ(lastNames, c.found);
    }
}

// The signature is made from the supplied data. W1-1 and W1-2 agree in all of it; W1-3 differs in
// letter case and W2-1 in the extra text. W2-2 and W2-3 have no data, and W2-4 has a subject whose
// fields are all empty.
TEST_P(IdentifyDialog, CreateCarriesTheNewEntityOnlyToRowsOfAnEqualNonEmptySignature)
{
    AddOnlineOrder("W1", 0, {Subject("Doe", "Jane"), Subject("Doe", "Jane"), Subject("doe", "jane")});
    AddOnlineOrder("W2", 1, {Subject("Doe", "Jane", "", "", "twins"), nullptr, nullptr, Subject("", "")});
    // Later checks count from here, so each create() must show up as exactly one more subject or
    // none.
    const int subjectsBefore = Document().GetItems().size();
    Open();

    Select({"W1-1"});
    Dialog().create();
    // Two rows are served by one new subject: the count rises by 1, not by 2.
    ASSERT_EQ(Document().GetItems().size(), subjectsBefore + 1);
    const COrderObject jane = Dialog().RowReference(RowOf("W1-1"));
    EXPECT_EQ(jane.kind, COrderObject::Subject);
    EXPECT_EQ(Q(Document().GetItemLastName(jane.key)), QStringLiteral("Doe"));
    EXPECT_EQ(Q(Document().GetItemFirstName(jane.key)), QStringLiteral("Jane"));
    EXPECT_EQ(Dialog().RowState(RowOf("W1-1")), OrdersItemsIdentifyDlg::StateIdentified);
    EXPECT_EQ(Dialog().RowState(RowOf("W1-2")), OrdersItemsIdentifyDlg::StateIdentified) << "equal signature";
    EXPECT_EQ(Dialog().RowReference(RowOf("W1-2")), jane);
    EXPECT_NE(Dialog().RowState(RowOf("W1-3")), OrdersItemsIdentifyDlg::StateIdentified) << "another letter case";
    EXPECT_NE(Dialog().RowState(RowOf("W2-1")), OrdersItemsIdentifyDlg::StateIdentified) << "another extra text";
    // The carried decision is stored as well, not just shown in the table.
    EXPECT_EQ(StoredItem("W1", 1).IdentifyStatus, 1);
    EXPECT_EQ(StoredItem("W1", 2).IdentifyStatus, 0);

    // Nothing supplied: nothing to create from.
    Select({"W2-2"});
    // A null identification has no names to build from, so the call changes neither the subjects
    // nor the row.
    Dialog().create();
    EXPECT_EQ(Document().GetItems().size(), subjectsBefore + 1);
    EXPECT_NE(Dialog().RowState(RowOf("W2-2")), OrdersItemsIdentifyDlg::StateIdentified);

    // A subject with empty fields has the empty signature that every row without supplied
    // data shares: its new subject goes to that row alone.
    Select({"W2-4"});
    Dialog().create();
    // Unlike the null case above, a supplied but empty subject does create one, which brings the
    // total to two.
    EXPECT_EQ(Document().GetItems().size(), subjectsBefore + 2);
    EXPECT_EQ(Dialog().RowState(RowOf("W2-4")), OrdersItemsIdentifyDlg::StateIdentified);
    EXPECT_NE(Dialog().RowState(RowOf("W2-2")), OrdersItemsIdentifyDlg::StateIdentified);
    EXPECT_NE(Dialog().RowState(RowOf("W2-3")), OrdersItemsIdentifyDlg::StateIdentified);
    // Indexes 1 and 2 are W2-2 and W2-3, the rows that share the empty signature.
    EXPECT_EQ(StoredItem("W2", 1).IdentifyStatus, 0);
    EXPECT_EQ(StoredItem("W2", 2).IdentifyStatus, 0);
}

// All three rows start with a proposal. One is deferred and one hidden by the search, which
// separates the two reasons for which Confirm All might pass over a row.
TEST_P(IdentifyDialog, ConfirmAllTakesHiddenRowsAndLeavesDeferredOnes)
{
    const CObjectID ann = AddSubject("Archer", "Ann", "1001");
    AddSubject("Baker", "Ben", "1002");
    const CObjectID cy = AddSubject("Cole", "Cy", "1003");
    AddOnlineOrder("W1", 0, {Subject("Archer", "Ann"), Subject("Baker", "Ben"), Subject("Cole", "Cy")});
    Open();
    Select({"W1-2"});
    // Deferring takes the row out of Confirm All for as long as this dialog is open, though its
    // proposal remains visible.
    Dialog().defer();
    EXPECT_EQ(Dialog().ItemsTable().item(RowOf("W1-2"), OrdersItemsIdentifyDlg::ColIdentified)->text(),
              Q(Document().GetObjectDisplayName(Dialog().RowReference(RowOf("W1-2")))))
        << "a deferred row keeps its proposal's text";
    // The search hides the last row; Confirm All takes it all the same.
    QTest::keyClicks(&Dialog().SearchEdit(), QStringLiteral("archer"));
    // If the row were still visible, its confirmation at the end would prove nothing about hidden
    // rows.
    ASSERT_TRUE(Dialog().ItemsTable().isRowHidden(RowOf("W1-3")));
    {
        // The block ends this prompt's life before the one that answers yes is set up.
        testsupport::AnsweringPrompt no(IDNO);
        Dialog().confirmAll();
        EXPECT_EQ(no.texts, QStringList({"Are you sure you want to confirm all?"}));
        // Answering no leaves even the visible row with a proposal undecided.
        EXPECT_EQ(Dialog().RowState(RowOf("W1-1")), OrdersItemsIdentifyDlg::StateUnidentified);
    }
    testsupport::AnsweringPrompt yes(IDYES);
    Dialog().confirmAll();
    EXPECT_EQ(StoredItem("W1", 0).IdentifyStatus, 1);
    EXPECT_EQ(Document().FindItemByKey(StoredItem("W1", 0).TargetKey), ann);
    // Status 2 is still there, so the proposal shown in the deferred row was not confirmed.
    EXPECT_EQ(StoredItem("W1", 1).IdentifyStatus, 2) << "deferred while open";
    EXPECT_EQ(StoredItem("W1", 2).IdentifyStatus, 1);
    EXPECT_EQ(Document().FindItemByKey(StoredItem("W1", 2).TargetKey), cy);
}

// The row's proposal is Ann while the finder is made to show Abe, so it becomes clear which of the
// two each key acts on.
TEST_P(IdentifyDialog, EnterAcceptAndUnidentifyWithAFoundEntityOtherThanTheProposal)
{
    const CObjectID ann = AddSubject("Archer", "Ann", "1001");
    const CObjectID abe = AddSubject("Abbot", "Abe", "1002");
    AddOnlineOrder("W1", 0, {Subject("Archer", "Ann")});
    Open();
    Select({"W1-1"});
    const int row = RowOf("W1-1");
    ASSERT_EQ(Dialog().RowReference(row), COrderObject(COrderObject::Subject, ann));
    // The first name no longer restricts; the last name typed finds another subject.
    Dialog().CriterionBox(1).setChecked(false);
    QLineEdit& last = Dialog().CriterionEdit(0);
    last.clear();
    QTest::keyClicks(&last, QStringLiteral("Abb"));
    Settle();
    // Both keys below work with the current found row, so the test stops here if there is none.
    ASSERT_EQ(Dialog().FoundTable().currentRow(), 0) << "the only one found is current";

    // Records the texts of the messages and answers them, so no real message box holds up the
    // test.
    testsupport::AnsweringPrompt prompt;
    // Enter confirms the proposal only if it agrees with the found entity. Here Ann is proposed
    // and Abe found, so it shows a message and stores nothing.
    QTest::keyClick(&Dialog().ItemsTable(), Qt::Key_Return);
    ASSERT_EQ(prompt.texts.size(), 1);
    EXPECT_TRUE(prompt.texts.first().startsWith(QStringLiteral("The entity you have found does not match")));
    EXPECT_NE(StoredItem("W1", 0).IdentifyStatus, 1) << "nothing stored";

    // F6 takes the found entity on purpose, so a difference from the proposal does not hold it
    // back.
    QTest::keyClick(&Dialog().ItemsTable(), Qt::Key_F6);
    EXPECT_EQ(Dialog().RowReference(row), COrderObject(COrderObject::Subject, abe));
    EXPECT_EQ(StoredItem("W1", 0).IdentifyStatus, 1);
    EXPECT_EQ(Document().FindItemByKey(StoredItem("W1", 0).TargetKey), abe) << "the found one, not the proposal";

    Select({"W1-1"});
    // Shift+F7 undoes the decision: the stored status and target are cleared, and the proposal is
    // worked out again from the supplied data. That gives Ann, not the Abe accepted before.
    QTest::keyClick(&Dialog().ItemsTable(), Qt::Key_F7, Qt::ShiftModifier);
    EXPECT_EQ(StoredItem("W1", 0).IdentifyStatus, 0);
    EXPECT_EQ(StoredItem("W1", 0).TargetKind, COrderItem::TargetNone);
    EXPECT_TRUE(Dialog().RowSuggested(row)) << "a fresh proposal at once";
    EXPECT_EQ(Dialog().RowReference(row), COrderObject(COrderObject::Subject, ann));
}

// Creates the dialog directly, because Open() changes the kind boxes whose first state is checked
// here.
TEST_P(IdentifyDialog, FirstUseShowsEveryStateFoldersOnlyAndHidesOrderAndContact)
{
    m_dialog = std::make_unique<OrdersItemsIdentifyDlg>(Document(), nullptr);
    // The four states are unidentified, identified, deferred and voided.
    for (int state = 0; state < 4; ++state)
        EXPECT_TRUE(Dialog().StateBox(state).isChecked()) << state;
    EXPECT_FALSE(Dialog().KindBox(COrderObject::Subject).isChecked());
    EXPECT_FALSE(Dialog().KindBox(COrderObject::Family).isChecked());
    EXPECT_TRUE(Dialog().KindBox(COrderObject::Folder).isChecked());
    EXPECT_TRUE(Dialog().ItemsTable().isColumnHidden(OrdersItemsIdentifyDlg::ColOrder));
    EXPECT_TRUE(Dialog().ItemsTable().isColumnHidden(OrdersItemsIdentifyDlg::ColContact));

    // What the user leaves is what the next dialog shows.
    Dialog().KindBox(COrderObject::Subject).setChecked(true);
    Dialog().StateBox(OrdersItemsIdentifyDlg::StateVoided).setChecked(false);
    Dialog().CriterionBox(1).setChecked(false);
    // The next dialog is a new object, so whatever it shows of these choices came through the
    // settings.
    Close();
    m_dialog = std::make_unique<OrdersItemsIdentifyDlg>(Document(), nullptr);
    EXPECT_TRUE(Dialog().KindBox(COrderObject::Subject).isChecked());
    // Folder was never unchecked above: checking Subject did that, as one kind excludes the
    // others.
    EXPECT_FALSE(Dialog().KindBox(COrderObject::Folder).isChecked());
    EXPECT_FALSE(Dialog().StateBox(OrdersItemsIdentifyDlg::StateVoided).isChecked());
    EXPECT_FALSE(Dialog().CriterionBox(1).isChecked());
    EXPECT_TRUE(Dialog().CriterionBox(0).isChecked());
}

// The command runs a modal dialog and returns only when it is closed, so a timer set up beforehand
// looks at the dialog and closes it.
TEST_P(IdentifyDialog, TheOrdersPageRunsTheDialogWhileActiveOnAnOpenJob)
{
    AddSubject("Archer", "Ann", "1001");
    AddOnlineOrder("W1", 0, {Subject("Archer", "Ann"), nullptr});
    COrdersFrame& frame = Job().ShowFrame();
    EXPECT_EQ(frame.OnUpdateCommand(OrderCommand::Identify), std::optional<bool>(true));
    Job().View().SelectPage(COrdersView::TextPage);
    // Compares against true alone, so a disabled command and one the frame does not answer for
    // both pass.
    EXPECT_NE(frame.OnUpdateCommand(OrderCommand::Identify), std::optional<bool>(true)) << "another page";
    Job().View().SelectPage(COrdersView::OrdersPage);

    // These start with values that fail the checks below, so a dialog that never appears cannot
    // pass unnoticed.
    int rows = -1;
    bool ownerDisabled = false;
    bool dialogEnabled = false;
    bool modal = false;
    // The dialog is closed from its own modal loop; a dialog that never comes fails the
    // test rather than hanging it.
    QTimer closer;
    int waits = 0;
    QObject::connect(&closer, &QTimer::timeout, [&] {
        // Asked every 10 ms. After some 200 tries, about two seconds, a dialog that is open but
        // not modal is looked up among the frame's children, so that it gets closed and fails on
        // the modal flag.
        auto* dialog = qobject_cast<OrdersItemsIdentifyDlg*>(QApplication::activeModalWidget());
        if (!dialog && ++waits > 200)
            dialog = frame.findChild<OrdersItemsIdentifyDlg*>();
        if (!dialog)
            return;
        // Stopped before the close, so that no later tick works on a dialog that is going away.
        closer.stop();
        modal = QApplication::activeModalWidget() == dialog;
        rows = dialog->ItemsTable().rowCount();
        // Qt's modality blocks input without changing isEnabled(), so this shows that the owner
        // was disabled explicitly. The dialog, a window of its own, must not be disabled along
        // with it.
        ownerDisabled = !frame.window()->isEnabled();
        dialogEnabled = dialog->isEnabled();
        dialog->close();
    });
    closer.start(10);
    EXPECT_TRUE(frame.OnCommand(OrderCommand::Identify));
    EXPECT_EQ(rows, 2) << "the item with a subject and the one with a contact";
    EXPECT_TRUE(ownerDisabled);
    EXPECT_TRUE(dialogEnabled);
    EXPECT_TRUE(modal);
    // The owner has to be usable again once the command returns.
    EXPECT_TRUE(frame.window()->isEnabled());
}

TEST_P(IdentifyDialog, OpensWithinTheOwnersScreenUnderItsOwnTitleNamingThePackageByCodeAndName)
{
    const QDate day(2026, 5, 4);
    COrder order(1, QDateTime(day, QTime(9, 0)), day, u"W7", CStringW(), COrderObject());
    // Code CL, name Classic and quantity 2 are what the contact text is expected to show as "CL:
    // Classic x2".
    COrderItem item(u"W7-1", u"W7", COrderItem::TargetNone, CStringW(), u"P2", u"CL", u"Classic", CStringW(),
                    CStringW(), 2, COleCurrency(), CObjectID());
    item.Identification = Subject("Archer", "Ann");
    order.Items.append(item);
    Document().AddOrder(order);

    // The main window reaches past the right edge of its screen.
    const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
    QWidget owner;
    // The left edge lies 150 pixels before the screen's right edge and the width is 420, so about
    // 270 pixels hang over. A dialog placed by its owner alone could end up off the screen.
    owner.setGeometry(area.right() - 150, area.top() + 40, 420, 300);
    owner.show();
    OrdersItemsIdentifyDlg dialog(Document(), &owner);
    // Kept to the screen's size, so that on a small display there is still a place where it can
    // fit.
    dialog.resize(std::min(600, area.width()), std::min(400, area.height()));

    QRect placed;
    QString title;
    QStringList contact;
    QTimer closer;
    int waits = 0;
    QObject::connect(&closer, &QTimer::timeout, [&] {
        // Waits for the dialog to become modal, but at the 200th try goes on regardless, so that
        // the dialog is closed in any case.
        if (QApplication::activeModalWidget() != &dialog && ++waits < 200)
            return;
        closer.stop();
        // Read while the dialog is open; the frame geometry includes the title bar, which must be
        // on the screen too.
        placed = dialog.frameGeometry();
        title = dialog.windowTitle();
        // The contact text belongs to the current row, so a row is made current before the labels
        // are read.
        dialog.ItemsTable().setCurrentCell(0, OrdersItemsIdentifyDlg::ColIdentified);
        for (QLabel* label : dialog.findChildren<QLabel*>())
            contact << label->text();
        dialog.close();
    });
    closer.start(10);
    dialog.RunModal();

    // Within the screen; a dialog wider than the screen starts at its left edge.
    EXPECT_TRUE(area.contains(placed) || (placed.width() > area.width() && placed.left() == area.left() &&
                                          placed.top() >= area.top() && placed.bottom() <= area.bottom()))
        << placed.x() << "," << placed.y() << " " << placed.width() << "x" << placed.height();
    EXPECT_EQ(title, QStringLiteral("Identify order entities"));
    // An SQL job holds an order's package only through its offer, which lacks this one.
    if (GetParam().kind == CTheDocument::StoreSql)
        return;
    // All label texts are joined, so the check does not depend on which label shows the package.
    // The separator keeps neighbouring texts from running together into a false match.
    const QString shown = contact.join(QLatin1Char('|'));
    EXPECT_TRUE(shown.contains(QStringLiteral("CL: Classic x2"))) << shown.toStdString();
    EXPECT_FALSE(shown.contains(QStringLiteral("P2"))) << shown.toStdString();
}

// Sets up a confirmed, a deferred, an ambiguous and a contact-only row, so one picture shows them
// together. "Baker" without a first name fits two subjects and gets no proposal.
TEST_P(IdentifyDialog, Screenshot)
{
    const CObjectID class1 = AddFolder("Class 1");
    const CObjectID ann = AddSubject("Archer", "Ann", "1001", class1);
    AddSubject("Baker", "Ben", "1002", class1);
    AddSubject("Baker", "Bea", "1003", class1);
    AddOnlineOrder("W1001", 0, {Subject("Archer", "Ann", "1001", "Class 1"), Subject("Baker", "Ben")});
    AddOnlineOrder("W1002", 1, {Subject("Baker", ""), nullptr});
    AddOnlineOrder("W1003", 2, {Subject("Carter", "Cal", "", "Class 1", "the tall one")});
    Open();
    Select({"W1001-1"});
    Dialog().confirm();
    Select({"W1003-1"});
    Dialog().defer();
    Select({"W1002-1"});
    Dialog().show();
    testsupport::SaveScreenshot(Dialog(), QStringLiteral("orderidentify-%1").arg(GetParam().name));
    Close();

    // The page names the subject an item was identified with, then what the customer wrote.
    COrdersFrame& frame = Job().ShowFrame();
    // Taken after the dialog confirmed W1001-1, so the page has to show the decision. The part in
    // braces is the supplied data: last name, first name, id in parentheses and folder in square
    // brackets.
    const QStringList targets = ColumnTexts(Job().Orders().Grid(), 2);
    EXPECT_TRUE(targets.contains(Q(Document().GetItemDisplayName(ann)) + QStringLiteral(" (Class 1) { Archer, Ann (1001) [Class 1] }")))
        << targets.join(QLatin1Char('\n')).toStdString();
    testsupport::SaveScreenshot(frame, QStringLiteral("orderidentify-page-%1").arg(GetParam().name));
}

// Runs every test of the fixture once per store, with the store's name as the suffix of the test
// name.
INSTANTIATE_TEST_SUITE_P(Stores, IdentifyDialog, ::testing::Values(kJobFile, kSqlJob),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
