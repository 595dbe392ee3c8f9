#include "designer/cutmarks.h"

#include "foundation/options.h"
#include "support/optionsscope.h"

#include <gtest/gtest.h>

namespace {

class CutMarksTest : public ::testing::Test {
protected:
    testsupport::OptionsScope m_options;
};

TEST_F(CutMarksTest, DefaultIsOffOnWithoutPositions)
{
    GetOptions() = COptions();
    const CCutMarks marks;
    EXPECT_EQ(marks.m_flag1, 0);
    EXPECT_EQ(marks.m_flag2, 1);
    EXPECT_TRUE(marks.m_positions.isEmpty());
    EXPECT_EQ(marks.m_units, CCutMarks::Inches);
}

TEST_F(CutMarksTest, UnitsFollowTheOptionAtConstructionOnly)
{
    GetOptions().UseMetricUnits = false;
    const CCutMarks before;
    GetOptions().UseMetricUnits = true;
    const CCutMarks after;
    EXPECT_EQ(before.m_units, 3);
    EXPECT_EQ(after.m_units, 4);

    GetOptions().UseMetricUnits = false;
    EXPECT_EQ(after.m_units, 4);
    EXPECT_EQ(CCutMarks().m_units, 3);
}

} // namespace
