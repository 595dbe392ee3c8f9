// The row of pose boxes: which box the free-pose steps select, what counts as used, and what
// a click selects.

#include "modes/poses/posesassignctl.h"

#include <QTest>

#include <gtest/gtest.h>

#include <ostream>

namespace {

// Builds the set of used names; how two names are matched is up to CPoseSet.
CPoseSet Used(std::initializer_list<const char16_t*> names)
{
    CPoseSet used;
    for (const char16_t* name : names)
        used.insert(name);
    return used;
}

// The boxes, the names in use and the selection expected after each step.
struct StepCase {
    const char* name;
    QStringList poses;
    CPoseSet used;
    // The selection after SelectFirstFree, then after each SelectNextFree.
    QStringList steps;
};

void PrintTo(const StepCase& c, std::ostream* out)
{
    *out << c.name;
}

class FreePoseSteps : public ::testing::TestWithParam<StepCase> {};

TEST_P(FreePoseSteps, SkipUsedPosesAndWrap)
{
    CPosesAssignCtl ctl;
    ctl.resize(300, 24);
    ctl.SetPoses(GetParam().poses);
    ctl.SetUsedPoses(GetParam().used);
    QStringList steps;
    ctl.SelectFirstFree();
    steps << ctl.GetSelectedPose();
    // Starts at 1 because the first entry belongs to SelectFirstFree; the number of expected steps
    // sets how often SelectNextFree is called.
    for (int i = 1; i < GetParam().steps.size(); ++i) {
        ctl.SelectNextFree();
        steps << ctl.GetSelectedPose();
    }
    EXPECT_EQ(steps, GetParam().steps);
}

// With 2 used, the steps go from 1 to 3 and wrap to 1. A single free pose wraps onto itself, and
// with none free the selected text is empty. A used "01" takes the box "1", and "front" takes
// "Front".
INSTANTIATE_TEST_SUITE_P(
    Cases, FreePoseSteps,
    ::testing::Values(StepCase{"SkipsAUsedPose", {"1", "2", "3"}, Used({u"2"}), {"1", "3", "1"}},
                      StepCase{"EveryPoseUsed", {"1", "2"}, Used({u"1", u"2"}), {"", ""}},
                      StepCase{"ZeroOneMarksOne", {"1", "2"}, Used({u"01"}), {"2", "2"}},
                      StepCase{"CaseDoesNotCount", {"Front", "Side"}, Used({u"front"}), {"Side", "Side"}},
                      StepCase{"NoBoxes", {}, Used({}), {""}}),
    [](const ::testing::TestParamInfo<StepCase>& info) { return std::string(info.param.name); });

TEST(PosesAssignCtl, AClickSelectsTheBoxUnderItAndBesideTheBoxesClearsTheSelection)
{
    CPosesAssignCtl ctl;
    ctl.resize(400, 24);
    ctl.SetPoses({QStringLiteral("Front"), QStringLiteral("Side"), QStringLiteral("Back")});
    EXPECT_FALSE(ctl.HasSelection());
    const QRect side = ctl.BoxRect(1);
    ASSERT_TRUE(side.isValid());
    QTest::mouseClick(&ctl, Qt::LeftButton, Qt::NoModifier, side.center());
    EXPECT_EQ(ctl.GetSelectedPose(), QStringLiteral("Side"));
    // A point 20 pixels right of the last box, at the same height, so it lies beside the boxes.
    QTest::mouseClick(&ctl, Qt::LeftButton, Qt::NoModifier, QPoint(ctl.BoxRect(2).right() + 20, side.center().y()));
    EXPECT_FALSE(ctl.HasSelection());
    EXPECT_EQ(ctl.GetSelectedPose(), QString());
}

TEST(PosesAssignCtl, BoxesStandInARowAndNewPosesClearTheSelection)
{
    CPosesAssignCtl ctl;
    ctl.resize(400, 24);
    ctl.SetPoses({QStringLiteral("1"), QStringLiteral("22")});
    // Makes a selection first, so that the new poses have something to clear.
    ctl.SelectFirstFree();
    EXPECT_LT(ctl.BoxRect(0).right(), ctl.BoxRect(1).left());
    // The width of a box follows its text.
    EXPECT_GT(ctl.BoxRect(1).width(), ctl.BoxRect(0).width());
    ctl.SetPoses({QStringLiteral("A")});
    EXPECT_FALSE(ctl.HasSelection());
    ctl.ClearPoses();
    EXPECT_TRUE(ctl.Poses().isEmpty());
}

} // namespace
