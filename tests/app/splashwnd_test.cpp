/*
 * Exercises the splash window through its static interface and checks the title, layout and
 * drawing code behind it. The window is one shared instance: Show makes it current, and Hide, a
 * press, a key or an expired timer during RunModal takes it down, so tests that show it use a
 * fixture that clears it afterwards. Events are sent synchronously, which lets a test check
 * Current() right after an input. Title and drawing tests install a version block first and then
 * read what the program makes of it.
 */
#include "support/screenshot.h"
#include "app/splashwnd.h"

#include "foundation/versioninfo.h"
#include "support/printers.h"

#include <QApplication>
#include <QDir>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QEventLoop>
#include <QTimer>

#include <gtest/gtest.h>

namespace {

// Runs a real event loop for the given time, so timers and posted events are handled meanwhile; a
// plain sleep would block them.
void Wait(int milliseconds)
{
    QEventLoop loop;
    QTimer::singleShot(milliseconds, &loop, &QEventLoop::quit);
    loop.exec();
}

// sendEvent returns only after delivery, so the effect of the press can be checked as soon as this
// returns. The release is sent even if the press closed a window.
void KeyClick(QWidget* widget, int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
{
    QKeyEvent press(QEvent::KeyPress, key, modifiers);
    QApplication::sendEvent(widget, &press);
    QKeyEvent release(QEvent::KeyRelease, key, modifiers);
    QApplication::sendEvent(widget, &release);
}

// Leaves no splash window behind for the next test.
class SplashWndTest : public ::testing::Test {
protected:
    ~SplashWndTest() override
    {
        CSplashWnd::Hide();
        // Runs pending deleteLater requests now, since no event loop need run between two tests to
        // do it.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
};

TEST_F(SplashWndTest, OnlyOneIsUpAtATime)
{
    CSplashWnd::Show(true, nullptr);
    CSplashWnd* first = CSplashWnd::Current();
    ASSERT_NE(first, nullptr);
    EXPECT_TRUE(first->isVisible());
    EXPECT_EQ(first->windowTitle(), QStringLiteral("Quillmar"));
    // The different first argument shows that a second Show keeps the existing window whatever it
    // asks for.
    CSplashWnd::Show(false, nullptr);
    EXPECT_EQ(CSplashWnd::Current(), first);
    CSplashWnd::Hide();
    EXPECT_EQ(CSplashWnd::Current(), nullptr);
}

TEST_F(SplashWndTest, TimerExpiredBeforeRunModalClosesAtOnce)
{
    CSplashWnd::Show(true, nullptr);
    CSplashWnd::StartCloseTimer(5);
    // 40 ms is well past the 5 ms timer, so the timer has expired before RunModal starts.
    Wait(40);
    ASSERT_NE(CSplashWnd::Current(), nullptr) << "the timer alone does not close it before RunModal";
    // The earlier expiry has to be remembered: the timer will not fire again, and a RunModal that
    // waited for it would hang the test.
    CSplashWnd::RunModal();
    EXPECT_EQ(CSplashWnd::Current(), nullptr);
}

TEST_F(SplashWndTest, TimerClosesItWhileRunModalWaits)
{
    CSplashWnd::Show(true, nullptr);
    CSplashWnd::StartCloseTimer(20);
    CSplashWnd::RunModal();
    EXPECT_EQ(CSplashWnd::Current(), nullptr);
}

struct InputCase {
    const char* name;
    std::function<void(QWidget*)> send;
};
// GoogleTest finds PrintTo by argument-dependent lookup, so it must stay in the namespace of its
// type.
void PrintTo(const InputCase& c, std::ostream* out) { *out << c.name; }

// The fixture already derives from Test, so only the parameter interface is added; TestWithParam
// would bring in a second Test base.
class SplashInputTest : public SplashWndTest, public ::testing::WithParamInterface<InputCase> {};

TEST_P(SplashInputTest, PressOrKeyClosesIt)
{
    // The input goes to this unrelated widget, not to the splash, so closing must work for events
    // addressed elsewhere in the program.
    QWidget other;
    other.show();
    CSplashWnd::Show(true, nullptr);
    ASSERT_NE(CSplashWnd::Current(), nullptr);
    GetParam().send(&other);
    EXPECT_EQ(CSplashWnd::Current(), nullptr);
}

void Press(QWidget* widget, Qt::MouseButton button)
{
    QMouseEvent press(QEvent::MouseButtonPress, QPointF(3, 3), QPointF(3, 3), button, button, Qt::NoModifier);
    QApplication::sendEvent(widget, &press);
}

INSTANTIATE_TEST_SUITE_P(
    Inputs, SplashInputTest,
    ::testing::Values(InputCase{"LeftButton", [](QWidget* w) { Press(w, Qt::LeftButton); }},
                      InputCase{"RightButton", [](QWidget* w) { Press(w, Qt::RightButton); }},
                      InputCase{"MiddleButton", [](QWidget* w) { Press(w, Qt::MiddleButton); }},
                      InputCase{"Key", [](QWidget* w) { KeyClick(w, Qt::Key_A); }},
                      InputCase{"AltKey", [](QWidget* w) { KeyClick(w, Qt::Key_F, Qt::AltModifier); }}),
    testsupport::PrintedName());

// Counts the key presses that reach it. Releases are not counted, so one KeyClick adds exactly 1.
class KeyTaker : public QWidget {
public:
    int keys = 0;

protected:
    void keyPressEvent(QKeyEvent*) override { ++keys; }
};

TEST_F(SplashWndTest, InputIsConsumedOnlyOutsideTheModalLoop)
{
    // The same event is filtered with and without a window up, so the differing results come from
    // the window's state alone.
    QKeyEvent key(QEvent::KeyPress, Qt::Key_Space, Qt::NoModifier);
    EXPECT_FALSE(CSplashWnd::FilterInput(&key)) << "nothing is up";
    CSplashWnd::Show(true, nullptr);
    QMouseEvent move(QEvent::MouseMove, QPointF(1, 1), Qt::NoButton, Qt::NoButton, Qt::NoModifier);
    EXPECT_FALSE(CSplashWnd::FilterInput(&move));
    EXPECT_NE(CSplashWnd::Current(), nullptr) << "moving the mouse does not close it";
    EXPECT_TRUE(CSplashWnd::FilterInput(&key));
    EXPECT_EQ(CSplashWnd::Current(), nullptr);

    // Inside RunModal the press closes the window and still reaches its widget.
    KeyTaker owner;
    owner.show();
    CSplashWnd::Show(false, &owner);
    // The zero timer fires only once RunModal's loop is running. Sent directly here, the key would
    // arrive outside the loop and be consumed before reaching the owner.
    QTimer::singleShot(0, [&] { KeyClick(&owner, Qt::Key_Space); });
    CSplashWnd::RunModal();
    EXPECT_EQ(owner.keys, 1);
    EXPECT_EQ(CSplashWnd::Current(), nullptr);
}

struct TitleCase {
    const char* name;
    std::optional<VersionBlock> block;
    const char* title;
};
void PrintTo(const TitleCase& c, std::ostream* out) { *out << c.name; }

VersionBlock Block(uint32_t flags, std::initializer_list<std::pair<const char*, const char*>> values)
{
    VersionBlock block;
    block.fileFlags = flags;
    for (const auto& [name, value] : values)
        block.values.insert(QString::fromUtf8(name), QString::fromUtf8(value));
    return block;
}

class SplashTitleTest : public ::testing::TestWithParam<TitleCase> {};

TEST_P(SplashTitleTest, TitleFromTheVersionBlock)
{
    // Must be alive while Load runs; an empty optional stands for a program without a version
    // block.
    VersionBlockOverride installed(GetParam().block);
    CVersionInfo info;
    const bool loaded = info.Load();
    EXPECT_EQ(SplashTitle(loaded ? &info : nullptr), QString::fromUtf8(GetParam().title));
}

const std::pair<const char*, const char*> kProduct{"ProductName", "Quillmar"};
const std::pair<const char*, const char*> kVersion{"ProductVersion", "0.1"};

// Without the private flag the build user is ignored. With it, computer and user form the
// \\PC1\ann part and win over the PrivateBuild text, which is used when the computer is missing. A
// missing date drops its separator too, while no block at all leaves the separator with nothing
// after it.
INSTANTIATE_TEST_SUITE_P(
    Blocks, SplashTitleTest,
    ::testing::Values(
        TitleCase{"Release", Block(0, {kProduct, kVersion, {"BuildUser", "ann"}}), "Quillmar Version 0.1"},
        TitleCase{"PrivateComputerUserDate",
                  Block(VS_FF_PRIVATEBUILD, {kProduct, kVersion, {"BuildComputer", "PC1"}, {"BuildUser", "ann"},
                                             {"BuildDate", "2024-03-04"}, {"PrivateBuild", "ann on PC1"}}),
                  "Private build \u00B7 \\\\PC1\\ann \u00B7 2024-03-04"},
        TitleCase{"PrivateWithoutComputerTakesItsText",
                  Block(VS_FF_PRIVATEBUILD, {{"BuildUser", "ann"}, {"PrivateBuild", "test build"}}),
                  "Private build \u00B7 test build"},
        TitleCase{"PrivateWithoutDate",
                  Block(VS_FF_PRIVATEBUILD, {{"BuildComputer", "PC1"}, {"BuildUser", "ann"}}),
                  "Private build \u00B7 \\\\PC1\\ann"},
        TitleCase{"NoBlock", std::nullopt, "Private build \u00B7 "}),
    testsupport::PrintedName());

TEST(SplashLayoutTest, TextsStandAboveTheBottomMarginByTheDialogUnits)
{
    // Base units 8 by 16: fonts trunc(16 * 9 / 8) = 18 and 15, margin 12 across and 12 down,
    // gap trunc(16 * 0.8 / 8) = 1.
    const SplashLayout layout = SplashLayoutFor(QSize(400, 300), DialogBaseUnits{8, 16});
    EXPECT_EQ(layout.titleFontHeight, 18);
    EXPECT_EQ(layout.normalFontHeight, 15);
    // y0 = 288; legal from 288 - 15 - 1 - 15 = 257 to 272; title from 257 - 1 - 15 = 241 to 256.
    EXPECT_EQ(layout.legal, QRect(QPoint(12, 257), QPoint(387, 271)));
    // QRect built from two points includes both corners, so the exclusive edges 388 and 256 appear
    // as 387 and 255.
    EXPECT_EQ(layout.title, QRect(QPoint(12, 241), QPoint(387, 255)));
}

TEST_F(SplashWndTest, DrawsTheTextsInWhiteOverThePicture)
{
    VersionBlockOverride installed(Block(0, {kProduct, kVersion, {"LegalCopyright", "Copyright Orvalline"}}));
    CSplashWnd::Show(true, nullptr);
    CSplashWnd* splash = CSplashWnd::Current();
    ASSERT_NE(splash, nullptr);
    const QImage shown = splash->grab().toImage();
    const QImage picture = SplashPicture();
    // The loop below reads both images at the same coordinates, so a size mismatch must stop the
    // test here.
    ASSERT_EQ(shown.size(), picture.size());
    const SplashLayout layout = SplashLayoutFor(picture.size(), GetDialogBaseUnits());
    int whiteInTitle = 0;
    int whiteInLegal = 0;
    for (int y = 0; y < shown.height(); ++y)
        for (int x = 0; x < shown.width(); ++x) {
            // Text pixels, antialiased: much lighter than the dark picture under them.
            const bool white = QColor(shown.pixel(x, y)).lightness() - QColor(picture.pixel(x, y)).lightness() > 120;
            // A bool adds 0 or 1. The title's area is extended 4 pixels upward, so glyph pixels
            // slightly above its rectangle count as well.
            whiteInTitle += white && layout.title.adjusted(0, -4, 0, 0).contains(x, y);
            whiteInLegal += white && layout.legal.contains(x, y);
        }
    // Lower bounds rather than exact counts, because the number of light pixels depends on the
    // font and its antialiasing.
    EXPECT_GT(whiteInTitle, 40);
    EXPECT_GT(whiteInLegal, 20);
    testsupport::SaveScreenshot(shown, QStringLiteral("splashwnd"));
}

} // namespace
