// The design model: kinds, default sizes, versions and the design users' commands.

#include "designer/designuser.h"

#include "designtesting.h"
#include "foundation/comerror.h"
#include "foundation/options.h"
#include "platform/profile.h"
#include "support/commalocale.h"
#include "support/optionsscope.h"

#include <QTemporaryDir>

#include <cstdio>

#include <gtest/gtest.h>

using namespace designtesting;
using namespace ovuImage;

namespace {

TEST(DesignKinds, FactoryMakesEveryKindAndNothingElse)
{
    // The range runs one step past both ends, so -1 and 14 must give null. So must 3, a gap among
    // the numbers; the other values from 0 to 13 each make an object that reports the number it
    // was asked for.
    for (int type = -1; type <= 14; ++type) {
        std::unique_ptr<CDesign> design(CreateDesign(type));
        if (type < 0 || type == 3 || type > 13) {
            EXPECT_FALSE(design) << type;
            continue;
        }
        // Has to stop the test here, as the next line reads through the pointer.
        ASSERT_TRUE(design) << type;
        EXPECT_EQ(design->GetType(), type);
    }
    const std::unique_ptr<CDesign> package(CreateDesign(DESIGN_PACKAGE));
    EXPECT_EQ(package->UsesAbstractUnits(), 1);
    EXPECT_TRUE(package->KeepsOrientationSize());
    EXPECT_TRUE(package->AllowsCustomizeVersion());
    EXPECT_FALSE(package->AllowsPreviewVersion());
    const std::unique_ptr<CDesign> sheet(CreateDesign(DESIGN_SHEET_LAYOUT));
    EXPECT_FALSE(sheet->AllowsImageHoles());
    EXPECT_FALSE(sheet->AllowsOrientationVersions());
    const std::unique_ptr<CDesign> page(CreateDesign(DESIGN_COMPOSITE_PAGE));
    EXPECT_STREQ(page->GetHorizontalVersionName(0), L"Rotated");
    // Past the names a kind has, the answer is a null pointer and not an empty string, so a caller
    // has to test it before use.
    EXPECT_EQ(page->GetVersionName(1), nullptr);
}

class DesignSizesTest : public ::testing::Test {
protected:
    // Being a fixture member, it is built before each test body and destroyed after it, and so
    // brackets the changes the tests make to the process-wide GetOptions().
    testsupport::OptionsScope m_options;
};

TEST_F(DesignSizesTest, StoredSizesAreReadAsTheirDefaultsAllow)
{
    // The first number is the unit and the next two are width and height: 4 stands for millimetres
    // and 3 for inches. The leading blank is skipped.
    WriteProfileString("Design", "Size2", " 4 150 100");
    WriteProfileString("Design", "Size10", "1 5 5");
    LoadDesignSettings();
    // Switched after the settings were loaded, and switched again below without a new load: the
    // stored size is converted when it is asked for, so 150 mm comes back as 150, then as about
    // 5.906 inches.
    GetOptions().UseMetricUnits = true;
    TOvuSize size = GetDefaultDesignSize(2);
    EXPECT_EQ(size.units, UNITS_MM);
    EXPECT_DOUBLE_EQ(size.width, 150);
    GetOptions().UseMetricUnits = false;
    size = GetDefaultDesignSize(2);
    EXPECT_EQ(size.units, UNITS_INCH);
    EXPECT_NEAR(size.width, 150 / 25.4, 1e-9);
    EXPECT_NEAR(size.height, 100 / 25.4, 1e-9);
    // Abstract units are refused for a kind whose default is physical.
    size = GetDefaultDesignSize(10);
    // The stored "1 5 5" leaves no trace: both numbers come from the kind's default of 8 by 12,
    // not just the unit.
    EXPECT_DOUBLE_EQ(size.width, 8);
    EXPECT_DOUBLE_EQ(size.height, 12);

    // The height is missing, so the whole text is refused and the width is the default 6. It is
    // neither the 7 read here nor the 150 mm of the earlier load, so a reload does not keep old
    // values.
    WriteProfileString("Design", "Size2", "3 7");
    // Text after the third number is ignored when reading and is gone once the size is saved
    // again, as the last check shows.
    WriteProfileString("Design", "Size10", "3 9 11 and more");
    LoadDesignSettings();
    EXPECT_DOUBLE_EQ(GetDefaultDesignSize(2).width, 6);
    EXPECT_DOUBLE_EQ(GetDefaultDesignSize(10).width, 9);

    EXPECT_DOUBLE_EQ(GetDefaultDesignSize(0).width, 0);
    SaveDesignSettings();
    // The fallback passed is an empty string, so a match proves that saving wrote the entry, even
    // for a kind without a size.
    EXPECT_EQ(GetProfileString("Design", "Size0", QString()), "0 0 0");
    EXPECT_EQ(GetProfileString("Design", "Size10", QString()), "3 9 11");
}

// The sizes are kept with a "." whatever the desktop's locale: a size saved on a machine
// that writes 6,5 must read back as 6.5.
TEST_F(DesignSizesTest, SavedSizesSurviveADecimalCommaLocale)
{
    testsupport::CommaLocale comma;
    // Without the comma locale the rest would pass under a decimal point and prove nothing, so the
    // test stops instead.
    ASSERT_TRUE(comma.IsSet()) << "no decimal-comma locale could be made (the locales package)";
    char written[16];
    // Formatting through the C runtime shows that the locale is in force for the very functions
    // that could put a comma into the profile.
    std::snprintf(written, sizeof written, "%g", 6.5);
    ASSERT_STREQ(written, "6,5") << "the runtime writes a decimal comma";

    SetDefaultDesignSize(DESIGN_PACK_PLATE_SIZED, TOvuSize{UNITS_INCH, 6.5, 4.25, 0});
    SaveDesignSettings();
    // Looks at the raw text, because a save that wrote commas and a load that read them would
    // agree with each other and hide the mistake.
    EXPECT_EQ(GetProfileString("Design", "Size2", QString()), "3 6.5 4.25");
    // Overwrites the size in memory, so that the 6.5 and 4.25 found below can only have come from
    // the profile.
    SetDefaultDesignSize(DESIGN_PACK_PLATE_SIZED, TOvuSize{UNITS_INCH, 1, 1, 0});
    LoadDesignSettings();
    GetOptions().UseMetricUnits = false;
    EXPECT_DOUBLE_EQ(GetDefaultDesignSize(DESIGN_PACK_PLATE_SIZED).width, 6.5);
    EXPECT_DOUBLE_EQ(GetDefaultDesignSize(DESIGN_PACK_PLATE_SIZED).height, 4.25);
}

// What the three fields read from a stored text, as the C runtime's scanner reads them.
struct SizeTextCase {
    const char* text;
    double width; // 6 (the default) when the text is refused
    double height;
};
// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// SizeTextCase. A failing case is then named by its text instead of a dump of its bytes.
void PrintTo(const SizeTextCase& c, std::ostream* out) { *out << '"' << c.text << '"'; }

class DesignSizeTextTest : public ::testing::TestWithParam<SizeTextCase> {
protected:
    testsupport::OptionsScope m_options;
};

TEST_P(DesignSizeTextTest, ReadsTheFieldsTheScannerReads)
{
    WriteProfileString("Design", "Size2", QString::fromUtf8(GetParam().text));
    LoadDesignSettings();
    // The accepted texts all have unit 3, inches, so with metric units off the numbers come back
    // unconverted and can be compared with the table directly.
    GetOptions().UseMetricUnits = false;
    const TOvuSize size = GetDefaultDesignSize(DESIGN_PACK_PLATE_SIZED);
    EXPECT_DOUBLE_EQ(size.width, GetParam().width);
    EXPECT_DOUBLE_EQ(size.height, GetParam().height);
}

// Any white space separates fields, and ".5" and "7e-1" are whole numbers to the scanner. In "3
// 5,5 7" the second field ends at the comma, where no third number can start, so the default 6 by
// 4 stays. Unit 0 is refused although both lengths are readable.
INSTANTIATE_TEST_SUITE_P(
    Texts, DesignSizeTextTest,
    ::testing::Values(SizeTextCase{"3 5 7", 5, 7}, SizeTextCase{"\t3\n5.5\t7", 5.5, 7},
                      SizeTextCase{"3 .5 7e-1", 0.5, 0.7}, SizeTextCase{"3 5 7 inches", 5, 7},
                      // Two fields: the second number runs on to the end, nothing is split off it.
                      SizeTextCase{"3 57", 6, 4}, SizeTextCase{"3 5,5 7", 6, 4}, SizeTextCase{"x 5 7", 6, 4},
                      SizeTextCase{"0 5 7", 6, 4}));

class DesignVersionsTest : public ::testing::Test {
protected:
    QTemporaryDir m_dir;
};

TEST_F(DesignVersionsTest, SplittingSwapsTheSizeAndJoiningKeepsTheShownLayout)
{
    auto design = NewDesign(DESIGN_PACK_PLATE_SIZED);
    // Held through the split and the join as the reference picture: the layout that is kept must
    // still render like it.
    const DesignObjectPtr portrait = design->GetObject(false);
    ASSERT_EQ(AsObject(portrait)->SetFrame(TOvuSize{UNITS_INCH, 4, 6, 0}), S_OK);
    AddFill(portrait, 0xFF0000, Inches(2, 3, 1, 1));
    // Cleared so that the modified flag seen after the split can only come from the split itself.
    design->SetModifiedFlag(false);

    // With swapping, the 4 by 6 original stays as the vertical layout, and the new horizontal one
    // is 6 by 4 and empty.
    design->MakeOrientationVersions(0, true);
    EXPECT_TRUE(design->IsOrientationSplit());
    EXPECT_TRUE(design->IsModified());
    TOvuSize size;
    AsObject(design->GetHorizontalObject(false))->GetFrame(&size);
    EXPECT_EQ(size.width, 6);
    EXPECT_EQ(size.height, 4);
    // Starts at a value no count can have, so a call that leaves it untouched fails the check.
    LONG count = -1;
    design->GetHorizontalObject(false)->GetCount(&count);
    EXPECT_EQ(count, 0);
    EXPECT_EQ(Render(design->GetVerticalObject(false)), Render(portrait));

    design->KeepVerticalVersion(0);
    EXPECT_FALSE(design->IsOrientationSplit());
    EXPECT_EQ(Render(design->GetObject(false)), Render(portrait));

    // Without swapping the new composite keeps the portrait size and becomes the vertical one.
    design->MakeOrientationVersions(0, false);
    AsObject(design->GetVerticalObject(false))->GetFrame(&size);
    EXPECT_EQ(size.height, 6);
    design->GetVerticalObject(false)->GetCount(&count);
    EXPECT_EQ(count, 0);
}

TEST_F(DesignVersionsTest, VersionsSurviveSaveAndDiscardMarksModified)
{
    const QString file = m_dir.filePath("versions.pit");
    auto design = SavedDesign(file, DESIGN_PACK_LAYOUT);
    EXPECT_EQ(design->GetVersionObject(4, false), nullptr);
    design->MakeCustomerVersion();
    // Marks the customer version alone, so that it can be told from the printable layout after the
    // file is read back.
    AddFill(design->GetVersionObject(DESIGN_CUSTOMER, false), 0x00FF00, Inches(3, 2, 1, 1));
    design->SetModifiedFlag(false);
    design->DiscardCustomizeVersion();
    EXPECT_TRUE(design->IsModified()) << "discarding a version that is not there still marks the design";
    ASSERT_TRUE(design->Save());

    auto reopened = OpenDesign(CDesignSource::FromFile(file), false, true);
    EXPECT_TRUE(reopened->HasVersion(DESIGN_CUSTOMER));
    EXPECT_FALSE(reopened->HasVersion(DESIGN_PREVIEW));
    EXPECT_EQ(Render(reopened->GetVersionObject(DESIGN_CUSTOMER, true)),
              Render(design->GetVersionObject(DESIGN_CUSTOMER, false)));
    // Guards the comparison above: if the fill had reached both layouts, equal pictures would say
    // nothing about versions being stored apart.
    EXPECT_NE(Render(reopened->GetVersionObject(DESIGN_CUSTOMER, true)), Render(reopened->GetObject(true)));

    // A read-only design hands out fresh objects for temporary requests and caches others.
    EXPECT_NE(reopened->GetObject(true), reopened->GetObject(true));
    EXPECT_EQ(reopened->GetObject(false), reopened->GetObject(false));

    design->DiscardCustomerVersion();
    ASSERT_TRUE(design->Save());
    // Opens the file anew, since the design in memory would report the version gone even if the
    // save had left it in the file.
    EXPECT_FALSE(OpenDesign(CDesignSource::FromFile(file), false, true)->HasVersion(DESIGN_CUSTOMER));
}

TEST_F(DesignVersionsTest, MakingAVersionCopiesOnlyLoadedLayouts)
{
    const QString file = m_dir.filePath("split.pit");
    {
        auto design = SavedDesign(file, DESIGN_PACKAGE);
        design->MakeOrientationVersions(0, false);
        ASSERT_TRUE(design->Save());
    }
    auto design = OpenDesign(CDesignSource::FromFile(file), true, true);
    // Loads the horizontal layout and leaves the vertical one unread. The new version is made from
    // what is in memory, so it counts as split and yet has no vertical layout.
    design->GetHorizontalObject(false);
    design->MakeCustomizeVersion();
    EXPECT_TRUE(design->HasOrientationVersions(DESIGN_CUSTOMIZE));
    const auto& entry = design->Versions().at(DESIGN_CUSTOMIZE);
    EXPECT_TRUE(entry.horizontal);
    EXPECT_FALSE(entry.vertical);
    // There is no vertical layout in this version to keep, and that is reported by an exception
    // rather than by leaving the version empty.
    EXPECT_THROW(design->KeepVerticalVersion(DESIGN_CUSTOMIZE), _com_error);
}

struct EventLog : EventSink {
    std::vector<std::string> events;
    long OnEvent(EventSource*, Event& event) override
    {
        // The text of a type name differs between compilers, so the expected lists are built from
        // typeid as well and never spelled out.
        events.push_back(typeid(event).name());
        return 0;
    }
};

TEST_F(DesignVersionsTest, FileOperationsFireTheirEventsInOrder)
{
    // The factory returns the base type, and the cast is unchecked: it holds only for kinds whose
    // class derives from CDesignTemplate.
    auto design = std::unique_ptr<CDesignTemplate>(static_cast<CDesignTemplate*>(CreateDesign(DESIGN_GROUP)));
    EventLog log;
    design->Subscribe(&log);
    design->New();
    design->New();
    ASSERT_TRUE(design->SaveTo(CDesignSource::FromFile(m_dir.filePath("e.pit"))));
    design->Close();
    design->Open(CDesignSource::FromFile(m_dir.filePath("e.pit")), false);
    const std::string close = typeid(DesignFileCloseEvent).name(), news = typeid(DesignFileNewEvent).name(),
                      save = typeid(DesignFileSaveEvent).name(), open = typeid(DesignFileOpenEvent).name();
    // Close events come even from the first New(), when nothing was open, and the second New()
    // fires two before its own event. Between save and open there is a single close, though both
    // Close() and Open() run there.
    EXPECT_EQ(log.events,
              (std::vector<std::string>{close, news, close, close, news, save, close, open}));
    // The log is declared after the design and so destroyed before it; left subscribed, it would
    // be a dangling sink while the design is torn down.
    design->Unsubscribe(&log);
}

class DesignUserTest : public ::testing::Test {
protected:
    // A layout design whose printable version is split and whose Preview is not.
    DesignProxyPtr SplitLayout()
    {
        auto design = NewDesign(DESIGN_PACKAGE);
        // Set before the split, which is made without swapping, so both layouts end up 4 by 6.
        AsObject(design->GetObject(false))->SetFrame(TOvuSize{UNITS_INCH, 4, 6, 0});
        design->MakeOrientationVersions(0, false);
        return std::make_shared<CDesignProxy>(std::move(design));
    }
};

TEST_F(DesignUserTest, OrientationFollowsTheShownVersion)
{
    const DesignProxyPtr proxy = SplitLayout();
    EXPECT_EQ(proxy->orientation, 1);
    CDesignUser user(proxy);
    EventLog log;
    // Subscribed after the user is built, so only events from the calls below are counted.
    static_cast<CDesignInstance*>(proxy->design.get())->Subscribe(&log);

    user.OpenVersion(DESIGN_CUSTOMER); // not there: the printable version
    EXPECT_EQ(user.GetVersion(), 0);
    EXPECT_EQ(user.GetOrientation(), 1);
    // The orientation is 0 for a version with a single layout, 1 when a split version is first
    // shown, and 2 for its vertical layout.
    user.ShowOrientation(2);
    EXPECT_EQ(user.GetOrientation(), 2);
    user.JoinOrientations(); // keeps the vertical layout
    EXPECT_EQ(user.GetOrientation(), 0);
    TOvuSize size;
    AsObject(user.GetCurrentObject(false))->GetFrame(&size);
    EXPECT_EQ(size.height, 6);
    user.ShowOrientation(2);
    EXPECT_EQ(user.GetOrientation(), 0) << "a version that is not split shows its single layout";

    user.SplitOrientations(); // a package keeps the size: both layouts portrait
    EXPECT_EQ(user.GetOrientation(), 1);
    user.MakeCustomizeVersion();
    EXPECT_EQ(user.GetVersion(), DESIGN_CUSTOMIZE);
    EXPECT_EQ(user.GetOrientation(), 1);
    user.DiscardCustomizeVersion();
    EXPECT_EQ(user.GetVersion(), 0);
    // Covers the seven calls made on the user since the log was subscribed, including those that
    // leave version and orientation as they were.
    EXPECT_EQ(log.events.size(), 7u);
    EXPECT_EQ(log.events.back(), typeid(DesignEditVersionChanged).name());
    static_cast<CDesignInstance*>(proxy->design.get())->Unsubscribe(&log);
}

TEST_F(DesignUserTest, UsersShareTheProxyAndSeeEachOthersChanges)
{
    const DesignProxyPtr proxy = SplitLayout();
    // Users are event sinks themselves, so overriding OnEvent shows what reaches each of them. The
    // comparison adds 1 for a version change and 0 for other events.
    struct Counting : CDesignUser {
        using CDesignUser::CDesignUser;
        int changes = 0;
        long OnEvent(EventSource*, Event& event) override
        {
            changes += IsEvent<DesignEditVersionChanged>(event);
            return 0;
        }
    };
    Counting a(proxy), b(proxy);
    a.ShowOrientation(2);
    // The shown orientation belongs to the proxy, not to the user, so what one user picks is what
    // the other reads.
    EXPECT_EQ(b.GetOrientation(), 2);
    EXPECT_EQ(a.changes, 1);
    EXPECT_EQ(b.changes, 1);
    b.SetDesignProxy(nullptr);
    EXPECT_EQ(b.GetDesign(), nullptr);
    // Goes back from 2 to 1, a real change, so the unchanged count of b shows that giving up the
    // proxy also ended its events.
    a.ShowOrientation(1);
    EXPECT_EQ(b.changes, 1);
    EXPECT_TRUE(a.CanUseOrientationVersions());
    std::unique_ptr<CDesignTemplate> sheet = NewDesign(DESIGN_SHEET_LAYOUT);
    CDesignUser user(std::make_shared<CDesignProxy>(std::move(sheet)));
    EXPECT_FALSE(user.CanUseOrientationVersions());
}

} // namespace
