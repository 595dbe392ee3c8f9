// The lookup of the find fields: its index, and the "via" list that keeps its field through
// a change of the job's fields as each pane's rule says.

#include "document/ui/objectlookup.h"

#include "controls/menulist.h"
#include "controls/picklist.h"
#include "support/jobofstore.h"

#include <QLineEdit>
#include <QTest>

#include <gtest/gtest.h>

#include <iterator>
#include <ostream>
#include <vector>

namespace {

// Fills an index of texts and queries it by typed text, refills a list of fields after the job's
// fields have changed, and shows a pane's pop-up before moving, resizing or hiding the pane. Each
// parameter struct carries a name that PrintTo writes for a failed case and the instantiation's
// lambda turns into part of the test's name. GoogleTest therefore needs these names to be unique
// within an instantiation and made of letters, digits and underscores.
struct LookupCase {
    const char* name;
    const char* typed;
    std::vector<int> found; // positions in the names added
};

void PrintTo(const LookupCase& c, std::ostream* out)
{
    *out << c.name;
}

class LookupIndex : public ::testing::TestWithParam<LookupCase> {};

TEST_P(LookupIndex, FindsTheNamesStartingWithTheTypedTextInOrdinalOrder)
{
    // The expected order follows from these texts. For "smi", names 0 and 3 are equal but for case
    // and stay in the order added; name 1 comes last because the blank in "Smith Anna" sorts
    // before the "e" of "smithers". Name 4 has another letter in third place and is found by "smí"
    // alone.
    const char* const names[] = {"Smith Anna", "smithers Dan", "Jones Bob", "SMITH ANNA", "Smíth Eve", "Brown Cleo"};
    CObjectLookupIndex index;
    for (int i = 0; i < int(std::size(names)); ++i)
        index.Add(QString::fromUtf8(names[i]), CObjectID(QString::number(i)));
    index.Add(QString(), CObjectID(QStringLiteral("99")));
    EXPECT_EQ(index.GetCount(), 6) << "an empty text is not kept";
    std::vector<CObjectID> expected;
    // Every name was added with its position as its id, so a position in the case converts
    // straight to the id that Find returns.
    for (int position : GetParam().found)
        expected.push_back(CObjectID(QString::number(position)));
    EXPECT_EQ(index.Find(QString::fromUtf8(GetParam().typed)), expected);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, LookupIndex,
    ::testing::Values(LookupCase{"AnyCase", "smi", {0, 3, 1}}, LookupCase{"EqualTextsInTheOrderAdded", "SMITH A", {0, 3}},
                      LookupCase{"LongerNameAfterItsPrefix", "smith", {0, 3, 1}},
                      LookupCase{"AccentIsAnotherLetter", "smí", {4}}, LookupCase{"OnlyAtTheStart", "mith", {}},
                      LookupCase{"EmptyFindsNothing", "", {}}, LookupCase{"PastTheLast", "Z", {}}),
    [](const ::testing::TestParamInfo<LookupCase>& info) { return std::string(info.param.name); });

struct KeepCase {
    const char* name;
    CObjectLookup::KeepField keep;
    bool renamed; // else removed and added again under its name
    bool kept;
};

void PrintTo(const KeepCase& c, std::ostream* out)
{
    *out << c.name;
}

class ViaList : public ::testing::TestWithParam<KeepCase> {};

TEST_P(ViaList, KeepsTheChosenFieldByItsIdOrByItsName)
{
    storetest::JobOfStore job(storetest::kJobFile, QStringLiteral("objectlookup"));
    job.SetNameFields({QStringLiteral("Room")});
    CTheDocument& document = job.Document();
    CMenuList via;
    CObjectLookup lookup(document, CObjectLookup::Subjects, &via);
    // The first fill has no earlier choice to lose, so it returns false under either rule.
    EXPECT_FALSE(lookup.RefillFields(GetParam().keep));
    ASSERT_EQ(via.SelectInt(3), 3) << "[name], First, Last, Room";

    CDetailsFields fields = document.GetItemDetailFields();
    const CObjectID room = fields.GetByName(QStringLiteral("Room")).Id;
    // Both branches take "Room" out and add one field, so the list keeps four entries and the
    // field's place stays 3. Renaming keeps the id under a new name; adding again keeps the name
    // but passes an empty id, so the old id is gone.
    fields.RemoveById(room);
    fields.Add(GetParam().renamed ? CDetailsField(room, QStringLiteral("Class"))
                                  : CDetailsField(CObjectID(), QStringLiteral("Room")));
    document.SetItemDetailFields(fields);

    EXPECT_EQ(lookup.RefillFields(GetParam().keep), !GetParam().kept) << "true: the choice went";
    // A lost choice falls back to entry 0, the "[name]" entry, instead of leaving the list without
    // a selection.
    EXPECT_EQ(via.GetCurInt(), GetParam().kept ? 3 : 0);
    EXPECT_EQ(via.GetCount(), 4);
}

INSTANTIATE_TEST_SUITE_P(Cases, ViaList,
                         ::testing::Values(KeepCase{"ByIdRenamed", CObjectLookup::KeepField::ById, true, true},
                                           KeepCase{"ByIdAddedAgain", CObjectLookup::KeepField::ById, false, false},
                                           KeepCase{"ByNameRenamed", CObjectLookup::KeepField::ByName, true, false},
                                           KeepCase{"ByNameAddedAgain", CObjectLookup::KeepField::ByName, false, true}),
                         [](const ::testing::TestParamInfo<KeepCase>& info) { return std::string(info.param.name); });

// A pane with one find field and its pop-up.
class OnePopupPane : public CFindFieldsPane {
public:
    OnePopupPane() : m_field(new QLineEdit(this)), m_popup(AddPopup()) { resize(300, 200); }
    // The pop-up listing one name under the field, once its delay has passed.
    bool ShowPopup()
    {
        m_popup->Fill(m_field, QStringLiteral("A"), {CObjectID(u"1")},
                      [](const CObjectID&) { return QStringLiteral("Abbott"); });
        // Waits with the event loop running, which the pop-up's delay needs, and returns false if
        // the list has not shown before the wait times out.
        return QTest::qWaitFor([this] { return m_popup->List()->isVisible(); });
    }
    bool PopupShown() const { return m_popup->List()->isVisible(); }

private:
    QLineEdit* m_field;
    CObjectPickPopup* m_popup;
};

struct PaneChange {
    const char* name;
    // A plain function pointer, so the lambdas of the cases cannot capture anything.
    void (*change)(QWidget& pane);
};

void PrintTo(const PaneChange& c, std::ostream* out)
{
    *out << c.name;
}

class PopupOfPane : public ::testing::TestWithParam<PaneChange> {};

TEST_P(PopupOfPane, GoesWhenThePaneMovesResizesOrHides)
{
    OnePopupPane pane;
    pane.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&pane));
    ASSERT_TRUE(pane.ShowPopup());
    GetParam().change(pane);
    // Checked with no wait after the change: the pop-up has to be gone by the time the change
    // returns.
    EXPECT_FALSE(pane.PopupShown());
}

// A plain TEST can share the name PopupOfPane with the parameterized suite because that one is
// registered with its instantiation prefix, as Changes/PopupOfPane.
TEST(PopupOfPane, StaysWhileThePaneIsLeftAlone)
{
    OnePopupPane pane;
    pane.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&pane));
    ASSERT_TRUE(pane.ShowPopup());
    // A new title also sends the pane an event, but not one that moves, resizes or hides it. The
    // short wait lets queued events run before the pop-up is checked.
    pane.setWindowTitle(QStringLiteral("Find"));
    QTest::qWait(20);
    EXPECT_TRUE(pane.PopupShown());
}

INSTANTIATE_TEST_SUITE_P(
    Changes, PopupOfPane,
    ::testing::Values(PaneChange{"Move", [](QWidget& pane) { pane.move(pane.pos() + QPoint(15, 10)); }},
                      PaneChange{"Resize", [](QWidget& pane) { pane.resize(pane.width() + 20, pane.height()); }},
                      PaneChange{"Hide", [](QWidget& pane) { pane.hide(); }}),
    [](const ::testing::TestParamInfo<PaneChange>& info) { return std::string(info.param.name); });

} // namespace
