#include "designer/cutmarks.h"

#include "platform/profile.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>

namespace {

class CutMarksTest : public ::testing::Test {
protected:
    CutMarksTest() : m_profile(m_dir.filePath(QStringLiteral("profile.ini"))) {}

    static void SetMetric(int value) { WriteProfileInt(QStringLiteral("Settings"), QStringLiteral("UseMetricUnits"), value); }

    QTemporaryDir m_dir;
    ProfileFileOverride m_profile;
};

TEST_F(CutMarksTest, DefaultIsOffOnWithoutPositions)
{
    const CCutMarks marks;
    EXPECT_EQ(marks.m_flag1, 0);
    EXPECT_EQ(marks.m_flag2, 1);
    EXPECT_TRUE(marks.m_positions.isEmpty());
    EXPECT_EQ(marks.m_units, CCutMarks::Inches);
}

TEST_F(CutMarksTest, UnitsFollowTheOptionAtConstructionOnly)
{
    SetMetric(0);
    const CCutMarks before;
    SetMetric(1);
    const CCutMarks after;
    EXPECT_EQ(before.m_units, 3);
    EXPECT_EQ(after.m_units, 4);

    SetMetric(0);
    EXPECT_EQ(after.m_units, 4);
    EXPECT_EQ(CCutMarks().m_units, 3);

    // Any non-zero value turns the option on.
    SetMetric(-1);
    EXPECT_EQ(CCutMarks().m_units, 4);
}

} // namespace
