/*
 * Checks that a window's geometry, maximised state and mode number pass through the profile and
 * come back on another window. The fixture gives each test its own temporary profile, so values
 * put there by Save or by raw profile writes reach a later Load in the same test. ApplyTo then
 * puts the loaded placement on a window and reports by its result whether there was one to put.
 */
#include "controls/windowplacement.h"

#include "platform/profile.h"

#include <QMainWindow>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

class WindowPlacementTest : public ::testing::Test {
protected:
    // Must stay before profile: members are built in declaration order, and profile takes its path
    // from dir.
    QTemporaryDir dir;
    ProfileFileOverride profile{dir.filePath(QStringLiteral("p.ini"))};
};

TEST_F(WindowPlacementTest, APlacementSurvivesSaveAndLoad)
{
    QMainWindow window;
    window.setGeometry(40, 50, 640, 480);
    WindowPlacementSettings saved;
    saved.StoreFrom(&window, 33203);
    saved.Save();

    WindowPlacementSettings loaded;
    loaded.Load();
    EXPECT_TRUE(loaded.HasPlacement);
    EXPECT_EQ(loaded.LastMode, 33203);

    QMainWindow restored;
    restored.resize(100, 100);
    ASSERT_TRUE(loaded.ApplyTo(&restored));
    EXPECT_EQ(restored.size(), QSize(640, 480));
}

TEST_F(WindowPlacementTest, AMaximisedWindowComesBackMaximised)
{
    QMainWindow window;
    window.resize(300, 200);
    window.setWindowState(Qt::WindowMaximized);
    WindowPlacementSettings saved;
    saved.StoreFrom(&window, 1);
    saved.Save();

    WindowPlacementSettings loaded;
    loaded.Load();
    QMainWindow restored;
    ASSERT_TRUE(loaded.ApplyTo(&restored));
    EXPECT_TRUE(restored.windowState() & Qt::WindowMaximized);
}

TEST_F(WindowPlacementTest, UnreadableBytesLeaveTheDefaultPlacement)
{
    WriteProfileBinary(QStringLiteral("Window State"), QStringLiteral("MainPlacement"), QByteArray(44, '\x2C'));
    WindowPlacementSettings loaded;
    loaded.Load();
    QMainWindow window;
    // A geometry set beforehand shows up even a partial change by the refused ApplyTo.
    window.setGeometry(10, 20, 300, 200);
    EXPECT_FALSE(loaded.ApplyTo(&window));
    EXPECT_EQ(window.geometry(), QRect(10, 20, 300, 200));
}

TEST_F(WindowPlacementTest, NothingSavedMeansNoPlacementAndTheCurrentMode)
{
    WindowPlacementSettings loaded;
    loaded.LastMode = 35211;
    loaded.Load();
    EXPECT_FALSE(loaded.HasPlacement);
    EXPECT_EQ(loaded.LastMode, 35211);
    QMainWindow window;
    EXPECT_FALSE(loaded.ApplyTo(&window));
}

TEST_F(WindowPlacementTest, AModeOfZeroIsNotWritten)
{
    // With a value already stored, a skipped write reads back as 33204 and a written zero as 0.
    WriteProfileInt(QStringLiteral("Window State"), QStringLiteral("LastMode"), 33204);
    WindowPlacementSettings settings;
    settings.LastMode = 0;
    settings.Save();
    EXPECT_EQ(GetProfileInt(QStringLiteral("Window State"), QStringLiteral("LastMode"), 0), 33204);
}

TEST_F(WindowPlacementTest, TheApplicationObjectLoadsAndSaves)
{
    GetWindowPlacement().LastMode = 33208;
    SaveWindowPlacement();
    // Cleared so that 33208 can only come back from the profile.
    GetWindowPlacement().LastMode = 0;
    LoadWindowPlacement();
    EXPECT_EQ(GetWindowPlacement().LastMode, 33208);
}

} // namespace
