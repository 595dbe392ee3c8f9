// The designer frame's version commands: which are enabled and checked for the design shown,
// what each makes, discards or opens, and the "Versions" menu that carries them.

#include "tests/modes/designer/designcanvas.h"
#include "tests/support/screenshot.h"

#include <QMenu>
#include <QSet>

using namespace designtest;

namespace {

constexpr int kPrintable = 33658;
// Each extra version has four commands in the same order: make, discard, open and toggle.
constexpr int kMakePreview = 34901, kDiscardPreview = 34902, kOpenPreview = 34903, kTogglePreview = 34904;
constexpr int kMakeCustomer = 34905, kDiscardCustomer = 34906, kOpenCustomer = 34907, kToggleCustomer = 34908;
constexpr int kMakeCustomize = 34909, kDiscardCustomize = 34910, kOpenCustomize = 34911, kToggleCustomize = 34912;
// Split gives a version two orientations and Join makes it one again; the last two choose which
// orientation is shown.
constexpr int kSplit = 33619, kJoin = 33620, kHorizontal = 33621, kVertical = 33622;

// EnabledNow and CheckedNow ask about exactly these ids. A version command not entered here goes
// unnoticed by the comparisons, which otherwise catch any command that is on when it should be
// off.
const int kAllVersionCommands[] = {kPrintable,       kMakePreview,     kDiscardPreview,   kOpenPreview,
                                   kTogglePreview,   kMakeCustomer,    kDiscardCustomer,  kOpenCustomer,
                                   kToggleCustomer,  kMakeCustomize,   kDiscardCustomize, kOpenCustomize,
                                   kToggleCustomize, kSplit,           kJoin,             kHorizontal,
                                   kVertical};

// Reads the frame's state as sets of command ids, so that one comparison covers what must be on
// and what must be off.
class VersionsTest : public CanvasTest {
protected:
    void ShowKind(int kind)
    {
        // The kind decides which versions and orientations the commands offer; the content is the
        // same single object for each kind.
        frame->SetDesign(MakeDesign(TOvuSize{UNITS_INCH, 6, 4, 0}, {{Inches(2, 2, 2, 1), Fill(0x3060C0)}}, kind));
        QApplication::processEvents();
    }
    // Needs a design to be shown already, as it dereferences the view's pointer.
    CDesign& Design() { return *View().GetDesign(); }
    // The root object the canvas shows, as the design gives it.
    const void* Shown() { return View().Control().GetRootObject().get(); }
    // Cast to the image interface before the address is taken, because one object can have
    // different addresses for different interfaces and the result is compared with Shown. The
    // pointers serve for identity only and are not dereferenced.
    const void* Current() { return std::dynamic_pointer_cast<IImageObject>(View().GetCurrentObject(false)).get(); }
    bool Enabled(int id) { return frame->OnUpdateCommand(id).value_or(false); }
    QSet<int> EnabledOf(std::initializer_list<int> ids)
    {
        // For checks on a few commands where the state of the others is not in question.
        QSet<int> enabled;
        for (int id : ids) {
            if (Enabled(id))
                enabled.insert(id);
        }
        return enabled;
    }
    // The commands of the group enabled now, and those checked.
    QSet<int> EnabledNow()
    {
        QSet<int> enabled;
        for (int id : kAllVersionCommands) {
            if (Enabled(id))
                enabled.insert(id);
        }
        return enabled;
    }
    QSet<int> CheckedNow()
    {
        QSet<int> checked;
        for (int id : kAllVersionCommands) {
            if (frame->IsChecked(id))
                checked.insert(id);
        }
        return checked;
    }
};

} // namespace

TEST_F(VersionsTest, WithoutADesignEveryVersionCommandIsGreyAndUnchecked)
{
    // ShowKind has not been called, so the frame is still empty.
    EXPECT_TRUE(EnabledNow().isEmpty());
    EXPECT_TRUE(CheckedNow().isEmpty());
    for (int id : kAllVersionCommands)
        EXPECT_TRUE(frame->OnCommand(id)) << "handled, doing nothing: " << id;
}

TEST_F(VersionsTest, ALayoutMakesOpensAndDiscardsItsCustomerVersion)
{
    ShowKind(DESIGN_PACK_LAYOUT);
    // Make and Toggle are on for all three extra versions, Discard and Open for none, since none
    // exists yet.
    EXPECT_EQ(EnabledNow(), QSet<int>({kPrintable, kMakePreview, kTogglePreview, kMakeCustomer, kToggleCustomer,
                                       kMakeCustomize, kToggleCustomize}));
    EXPECT_EQ(CheckedNow(), QSet<int>({kPrintable}));
    // Remembered to tell later whether another root is shown and whether the same one comes back.
    const void* printable = Current();

    // Selects something first, so that the check after making the version can show that the
    // selection was dropped.
    Click(At(2, 2));
    ASSERT_EQ(View().SelectionCount(), 1);
    frame->OnCommand(kMakeCustomer);
    EXPECT_EQ(View().SelectionCount(), 0) << "the new version's root comes unselected";
    EXPECT_TRUE(Design().HasVersion(DESIGN_CUSTOMER));
    EXPECT_TRUE(dynamic_cast<CDesignTemplate&>(Design()).IsModified());
    EXPECT_EQ(View().GetVersion(), DESIGN_CUSTOMER) << "the new version is shown";
    EXPECT_NE(Current(), printable);
    EXPECT_EQ(Shown(), Current()) << "the canvas shows the new version's root";
    // The two marks mean different things: Open is checked for the version being shown, Toggle for
    // a version that exists.
    EXPECT_EQ(CheckedNow(), QSet<int>({kOpenCustomer, kToggleCustomer}));
    EXPECT_EQ(EnabledOf({kMakeCustomer, kDiscardCustomer, kOpenCustomer}), QSet<int>({kDiscardCustomer, kOpenCustomer}));
    EXPECT_TRUE(Enabled(kSplit)) << "the Customer version may have two orientations whatever the kind";

    frame->OnCommand(kPrintable);
    EXPECT_EQ(View().GetVersion(), DESIGN_PRINTABLE);
    // The very same root object as at the start, not a copy of it.
    EXPECT_EQ(Shown(), printable);
    // The Customer version exists but is not shown, so its Toggle stays checked while the mark for
    // the shown version moves to the printable one.
    EXPECT_EQ(CheckedNow(), QSet<int>({kPrintable, kToggleCustomer}));
    EXPECT_FALSE(Enabled(kSplit)) << "a layout's printable version has one orientation";

    frame->OnCommand(kOpenCustomer);
    EXPECT_EQ(View().GetVersion(), DESIGN_CUSTOMER);
    // Discards the version that is being shown, so the view has to fall back to the printable one.
    frame->OnCommand(kDiscardCustomer);
    EXPECT_FALSE(Design().HasVersion(DESIGN_CUSTOMER));
    EXPECT_EQ(View().GetVersion(), DESIGN_PRINTABLE);
    EXPECT_FALSE(Enabled(kOpenCustomer));
}

TEST_F(VersionsTest, EachToggleMakesAMissingVersionAndDiscardsAnExistingOne)
{
    ShowKind(DESIGN_PACK_LAYOUT);
    const struct {
        int toggle;
        int version;
    } toggles[] = {{kTogglePreview, DESIGN_PREVIEW}, {kToggleCustomer, DESIGN_CUSTOMER}, {kToggleCustomize, DESIGN_CUSTOMIZE}};
    // Each round toggles twice and so ends without the version, which gives the next round the
    // same starting state.
    for (const auto& t : toggles) {
        SCOPED_TRACE(t.toggle);
        frame->OnCommand(t.toggle);
        EXPECT_TRUE(Design().HasVersion(t.version));
        EXPECT_TRUE(frame->IsChecked(t.toggle));
        frame->OnCommand(t.toggle);
        EXPECT_FALSE(Design().HasVersion(t.version));
        EXPECT_FALSE(frame->IsChecked(t.toggle));
    }
}

TEST_F(VersionsTest, AKindWithoutExtraVersionsOffersOnlyItsOrientations)
{
    ShowKind(DESIGN_PACK_PLATE_SIZED);
    // No Make or Toggle at all for this kind; the printable version and splitting it are all that
    // is left.
    EXPECT_EQ(EnabledNow(), QSet<int>({kPrintable, kSplit}));

    frame->OnCommand(kSplit);
    EXPECT_TRUE(Design().IsOrientationSplit());
    // Join takes the place of Split, and both orientations can be chosen.
    EXPECT_EQ(EnabledNow(), QSet<int>({kPrintable, kJoin, kHorizontal, kVertical}));
    // Splitting shows the horizontal layout first, so its root can be remembered here for
    // comparison with the vertical one.
    EXPECT_EQ(CheckedNow(), QSet<int>({kPrintable, kHorizontal}));
    const void* horizontal = Shown();

    frame->OnCommand(kVertical);
    EXPECT_EQ(CheckedNow(), QSet<int>({kPrintable, kVertical}));
    EXPECT_NE(Shown(), horizontal) << "the canvas shows the vertical layout";

    // Issued while the vertical layout is shown, and still has to lead back to the commands of an
    // unsplit design.
    frame->OnCommand(kJoin);
    EXPECT_FALSE(Design().IsOrientationSplit());
    EXPECT_EQ(EnabledNow(), QSet<int>({kPrintable, kSplit}));
}

TEST_F(VersionsTest, TheVersionsMenuCarriesEveryVersionCommandAndFollowsTheDesign)
{
    ShowKind(DESIGN_PACK_LAYOUT);
    QWidget bar;
    const QList<QMenu*> menus = frame->CreateMenus(&bar);
    QMenu* versions = nullptr;
    for (QMenu* menu : menus) {
        if (menu->title() == QStringLiteral("&Versions"))
            versions = menu;
    }
    ASSERT_NE(versions, nullptr);
    std::map<int, QAction*> items;
    // A std::function because the lambda calls itself for nested popups, which it could not do
    // through its own `auto` variable.
    std::function<void(QMenu*)> collect = [&](QMenu* menu) {
        for (QAction* action : menu->actions()) {
            if (action->menu())
                collect(action->menu());
            else if (!action->isSeparator())
                items[action->data().toInt()] = action;
        }
    };
    collect(versions);
    for (int id : kAllVersionCommands)
        EXPECT_EQ(items.count(id), 1u) << id;

    // Issued after the menu was built, so the items can be right only if they are refreshed when
    // the menu opens.
    frame->OnCommand(kMakeCustomer);
    emit versions->aboutToShow();
    // The items sit in popups below this menu, and each popup is told separately that it is about
    // to show, as happens when a user opens it.
    for (QAction* popup : versions->actions()) {
        if (popup->menu())
            emit popup->menu()->aboutToShow();
    }
    EXPECT_TRUE(items[kOpenCustomer]->isChecked());
    EXPECT_FALSE(items[kPrintable]->isChecked());
    // The version exists now, so Make turns grey and Discard becomes available.
    EXPECT_FALSE(items[kMakeCustomer]->isEnabled());
    EXPECT_TRUE(items[kDiscardCustomer]->isEnabled());

    // popup() returns at once, where exec() would wait for a choice; the menu is therefore closed
    // by hand after the picture is taken.
    versions->popup(frame->mapToGlobal(QPoint(40, 40)));
    QApplication::processEvents();
    testsupport::SaveScreenshot(*versions, QStringLiteral("designer-versions-menu"));
    versions->close();
}
