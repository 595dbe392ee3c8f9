/*
 * Checks the slider button, an edit field whose drop button opens a pop-up slider, together with
 * the rounding and position arithmetic beneath it. The fixture's base units give a track of 84
 * pixels, so tests with the range 0 to 84 get one value per pixel and can name positions and
 * values alike. Input goes to the button first and then to the pop-up it opened, while the vectors
 * changes and closes record what the button reports. Tests that expect the pop-up to go away hold
 * it in a QPointer and process events before checking it.
 */
#include "controls/sliderbutton.h"

#include "controls/dialogunits.h"
#include "controls/muldiv.h"
#include "sendinput.h"
#include "support/screenshot.h"

#include <QApplication>

#include <gtest/gtest.h>

#include <vector>

using namespace controlstest;

TEST(MulDiv, RoundsHalvesAwayFromZeroAndRefusesADivisorOfZero)
{
    struct Case {
        int a, b, c, result;
    };
    // The last case is -21 / -2 = 10.5, rounded to 11. A divisor of zero gives -1, which is also a
    // proper result, as the third case shows, so the return value alone does not tell the two
    // apart.
    const Case cases[] = {
        {150, 84, 300, 42}, {1, 1, 2, 1}, {-1, 1, 2, -1}, {1, 1, 3, 0}, {2, 1, 3, 1},
        {450, 96, 1440, 30}, {16, 96, 1440, 1}, {5, 7, 0, -1}, {-7, 3, -2, 11},
    };
    for (const Case& c : cases)
        EXPECT_EQ(MulDiv(c.a, c.b, c.c), c.result) << c.a << " " << c.b << " " << c.c;
}

TEST(SliderArithmetic, PopupGeometryFromTheDialogBaseUnits)
{
    const SliderPopupGeometry g = SliderPopupGeometry::For({7, 15});
    EXPECT_EQ(g.width, 91);  // 7 x 52 / 4
    EXPECT_EQ(g.height, 20); // 15 x 11 / 8, truncated
    EXPECT_EQ(g.track, 73);  // 7 x 42 / 4, truncated
    // Half of what the track leaves of the width: (91 - 73) / 2 = 9.
    EXPECT_EQ(g.margin, 9);
}

TEST(SliderArithmetic, ThumbOffsetAndValueAtAPosition)
{
    // The distance from the minimum scaled to the track: 150 x 84 / 300 = 42. SliderValueAt
    // reverses this and holds positions beyond either end to the range.
    EXPECT_EQ(SliderThumbOffset(0, -150, 150, 84), 42);
    EXPECT_EQ(SliderThumbOffset(-150, -150, 150, 84), 0);
    EXPECT_EQ(SliderThumbOffset(150, -150, 150, 84), 84);
    EXPECT_EQ(SliderValueAt(42, -150, 150, 84), 0);
    EXPECT_EQ(SliderValueAt(-5, -150, 150, 84), -150);
    EXPECT_EQ(SliderValueAt(99, -150, 150, 84), 150);
    EXPECT_EQ(SliderValueAt(1, 0, 100, 84), 1); // 100 / 84 rounded
    // An empty range always gives its minimum.
    EXPECT_EQ(SliderValueAt(30, 7, 7, 84), 7);
    // Maximum minus minimum is zero here, so there is nothing to divide by and the thumb stays at
    // the left end.
    EXPECT_EQ(SliderThumbOffset(7, 7, 7, 84), 0);
}

namespace {

// A shown slider button with fixed base units: popup 104 x 22, track 84, margin 10.
struct SliderTest : ::testing::Test {
    SliderTest()
    {
        window.resize(200, 60);
        // The window owns the slider as its child and deletes it, so the fixture must not.
        slider = new wcSliderButton(&window);
        slider->setGeometry(10, 10, 100, 24);
        window.show();
        QObject::connect(slider, &wcSliderButton::sliderValueChanged, [this](int v) { changes.push_back(v); });
        QObject::connect(slider, &wcSliderButton::sliderClosed, [this](int v) { closes.push_back(v); });
    }

    // Presses the drop button at a screen x (its middle by default).
    wcSliderPopup* PressButton()
    {
        Press(slider, slider->GetButtonRect().center());
        return slider->Popup();
    }
    // Ranges and places the slider; what that reported is forgotten.
    void Start(int minimum, int maximum, int value)
    {
        slider->SetRange(minimum, maximum, true);
        slider->SetPos(value);
        changes.clear();
    }
    // A point in pop-up coordinates: 10 is the margin left of the track and 11 is half the
    // pop-up's height of 22. OnTrack(60) is (70, 11).
    QPoint OnTrack(int distance) const { return {10 + distance, 11}; }

    DialogBaseUnitsOverride units{{8, 16}};
    QWidget window;
    wcSliderButton* slider = nullptr;
    std::vector<int> changes;
    std::vector<int> closes;
};

} // namespace

TEST_F(SliderTest, ButtonSitsAtTheChosenEndOfTheEdit)
{
    const QRect right = slider->GetButtonRect();
    // Integer arithmetic in the same order as the expected width, so the division truncates: a
    // height of 22 would give 176 / 10 = 17.
    EXPECT_EQ(right.width(), 8 * right.height() / 10);
    EXPECT_GT(right.left(), slider->width() / 2);
    slider->SetButtonSide(1);
    EXPECT_LT(slider->GetButtonRect().right(), slider->width() / 2);
    EXPECT_EQ(slider->GetButtonRect().width(), right.width());
    slider->SetButtonShown(false);
    EXPECT_TRUE(slider->GetButtonRect().isEmpty());
    PressButton();
    EXPECT_EQ(slider->Popup(), nullptr);
}

TEST_F(SliderTest, OpensWithTheThumbUnderThePointer)
{
    Start(-150, 150, 0);
    wcSliderPopup* popup = PressButton();
    ASSERT_NE(popup, nullptr);
    testsupport::SaveScreenshot(*popup, QStringLiteral("slider-popup"));
    const int pointerX = slider->mapToGlobal(slider->GetButtonRect().center()).x();
    EXPECT_EQ(popup->size(), QSize(104, 22));
    EXPECT_EQ(popup->GetThumbOffset(), 42);
    // The pop-up is shifted so that margin plus thumb offset, 10 + 42 = 52, falls on the pointer.
    // A drag can then start without the value jumping.
    EXPECT_EQ(popup->x() + 10 + 42, pointerX);
    // QRect's bottom is the last row inside the rectangle, so 1 is added to get below the button
    // before the gap of two pixels.
    EXPECT_EQ(popup->y(), slider->mapToGlobal(QPoint(0, slider->GetButtonRect().bottom() + 1)).y() + 2);
    EXPECT_EQ(slider->GetButtonState(), wcSliderButton::Pushed);
}

TEST_F(SliderTest, AClickWithoutMovingLeavesItOpenUntilEnter)
{
    Start(0, 84, 20);
    QPointer<wcSliderPopup> popup = PressButton();
    // No move came between press and release, so this counts as a click and the pop-up turns
    // sticky instead of closing.
    Release(popup, popup->mapFromGlobal(QCursor::pos()));
    ASSERT_TRUE(popup);
    EXPECT_TRUE(popup->IsSticky());

    Press(popup, OnTrack(60));
    Release(popup, OnTrack(60));
    ASSERT_TRUE(popup);
    EXPECT_EQ(slider->GetPos(), 60);
    EXPECT_EQ(slider->text(), QStringLiteral("60"));
    // The value is told once, on the press; the release at the same place adds nothing.
    EXPECT_EQ(changes, std::vector<int>{60});

    Key(popup, Qt::Key_Return);
    // Runs pending events so that a deletion posted while the key was handled takes place before
    // the pointer is checked.
    QApplication::processEvents();
    EXPECT_FALSE(popup);
    EXPECT_EQ(closes, std::vector<int>{60});
    EXPECT_EQ(slider->GetButtonState(), wcSliderButton::Normal);
}

TEST_F(SliderTest, DraggingReportsEachValueAndTheReleaseCloses)
{
    Start(0, 84, 40);
    QPointer<wcSliderPopup> popup = PressButton();
    ASSERT_TRUE(popup);
    // The place of the opening press in pop-up coordinates. A drag at this same x is no movement
    // across, whatever its y.
    const int startX = popup->mapFromGlobal(QPoint(slider->mapToGlobal(slider->GetButtonRect().center()).x(), 0)).x();
    EXPECT_EQ(startX, 10 + 40);
    Drag(popup, {startX, 30}); // not moved across yet: ignored
    EXPECT_TRUE(changes.empty());
    Drag(popup, OnTrack(45));
    Drag(popup, OnTrack(50));
    Drag(popup, {200, 11}); // beyond the pop-up the value still follows, to the maximum
    Release(popup, {200, 11});
    QApplication::processEvents();
    EXPECT_FALSE(popup);
    EXPECT_EQ(changes, (std::vector<int>{45, 50, 84}));
    EXPECT_EQ(closes, std::vector<int>{84});
    EXPECT_EQ(slider->text(), QStringLiteral("84"));
}

TEST_F(SliderTest, KeysStepWithinTheRange)
{
    // Starting at 9, Right gives 10, Home 0, the second Up 1 and End 10. The first Up also does
    // nothing, since the value is already at the maximum.
    Start(0, 10, 9);
    QPointer<wcSliderPopup> popup = PressButton();
    Key(popup, Qt::Key_Right);
    Key(popup, Qt::Key_Right); // at the maximum: nothing
    Key(popup, Qt::Key_Up);
    Key(popup, Qt::Key_Home);
    Key(popup, Qt::Key_Down); // at the minimum: nothing
    Key(popup, Qt::Key_Up);
    Key(popup, Qt::Key_End);
    EXPECT_EQ(changes, (std::vector<int>{10, 0, 1, 10}));
    // Escape does not restore the value from before opening: the close reports the current 10.
    Key(popup, Qt::Key_Escape); // closes where it is
    QApplication::processEvents();
    EXPECT_FALSE(popup);
    EXPECT_EQ(closes, std::vector<int>{10});
}

TEST_F(SliderTest, OpeningLimitsATypedValueFirst)
{
    slider->SetRange(0, 50, false);
    slider->setText(QStringLiteral("75"));
    // The text stays 75 while the position keeps its earlier value. Only opening the slider brings
    // the two together, by limiting 75 to 50.
    EXPECT_EQ(slider->GetPos(), 0); // out of range: not taken
    wcSliderPopup* popup = PressButton();
    ASSERT_NE(popup, nullptr);
    EXPECT_EQ(slider->text(), QStringLiteral("50"));
    EXPECT_EQ(popup->GetValue(), 50);
}

TEST_F(SliderTest, TypingWithinTheRangeIsReportedAndOutsideCallsTheHook)
{
    // A separate button without the fixture's window, because the hook is virtual and has to be
    // overridden in a derived class.
    struct Counting : wcSliderButton {
        int invalid = 0;
        void OnInvalidValue() override { ++invalid; }
    } counting;
    std::vector<int> seen;
    QObject::connect(&counting, &wcSliderButton::sliderValueChanged, [&](int v) { seen.push_back(v); });
    counting.SetRange(-10, 10, false);
    // Typing takes the leading number and ignores what follows it, so this reports 7, whereas
    // CheckText calls such a text not a number.
    counting.setText(QStringLiteral("7 %"));
    counting.setText(QStringLiteral("12"));
    EXPECT_EQ(seen, std::vector<int>{7});
    EXPECT_EQ(counting.GetPos(), 7);
    EXPECT_EQ(counting.invalid, 1);
}

TEST_F(SliderTest, CtrlPeriodOpensAStickySliderFromTheKeyboard)
{
    Start(0, 100, 30);
    // The key carries its text, so a field that took it as typing would change; the check on the
    // text below guards against that.
    Key(slider, Qt::Key_Period, Qt::ControlModifier, QStringLiteral("."));
    QPointer<wcSliderPopup> popup = slider->Popup();
    ASSERT_TRUE(popup);
    // Opened by key there is no button to release, so the slider is sticky from the start and the
    // click below leaves it open.
    EXPECT_TRUE(popup->IsSticky());
    EXPECT_EQ(slider->text(), QStringLiteral("30")); // the period did not clear the field
    Press(popup, OnTrack(42));
    Release(popup, OnTrack(42));
    EXPECT_TRUE(popup);
    Key(popup, Qt::Key_Space);
    QApplication::processEvents();
    EXPECT_FALSE(popup);
}

TEST_F(SliderTest, APressOutsideOrADoubleClickCloses)
{
    QPointer<wcSliderPopup> popup = PressButton();
    Press(popup, {-20, 5});
    QApplication::processEvents();
    EXPECT_FALSE(popup);

    popup = PressButton();
    // Only the double-click event is sent, without the press and release that the DoubleClick
    // helper sends first, so the closing comes from this event alone.
    Mouse(popup, QEvent::MouseButtonDblClick, OnTrack(3));
    QApplication::processEvents();
    EXPECT_FALSE(popup);
    EXPECT_EQ(closes.size(), 2u);
}

TEST_F(SliderTest, AnEmptyRangeAlwaysGivesItsMinimum)
{
    Start(5, 5, 5);
    QPointer<wcSliderPopup> popup = PressButton();
    // Neither the press near the right end nor the key can move the value off 5, so no change is
    // reported.
    Press(popup, OnTrack(80));
    Key(popup, Qt::Key_Right);
    EXPECT_EQ(popup->GetValue(), 5);
    EXPECT_TRUE(changes.empty());
}

TEST_F(SliderTest, SetPosIgnoresValuesOutsideTheRange)
{
    Start(0, 10, 4);
    // SetPos drops a value outside the range and does not limit it to 10, unlike opening the
    // slider with such a text.
    slider->SetPos(11);
    EXPECT_EQ(slider->GetPos(), 4);
    EXPECT_EQ(slider->text(), QStringLiteral("4"));
}

TEST_F(SliderTest, CheckTextJudgesTheTypedText)
{
    slider->SetRange(-20, 20, false);
    struct Case {
        const char* text;
        wcSliderButton::TextCheck check;
    };
    // Both ends belong to the range, and spaces around a number are allowed. A number too long
    // even for 64 bits counts as out of range, not as text that is no number.
    const Case cases[] = {
        {"+", wcSliderButton::TextLoneSign},       {"-", wcSliderButton::TextLoneSign},
        {"12", wcSliderButton::TextInRange},       {" -20 ", wcSliderButton::TextInRange},
        {"21", wcSliderButton::TextOutOfRange},    {"99999999999999999999999", wcSliderButton::TextOutOfRange},
        {"12 %", wcSliderButton::TextNotANumber},  {"abc", wcSliderButton::TextNotANumber},
        {"", wcSliderButton::TextNotANumber},
    };
    for (const Case& c : cases) {
        slider->setText(QString::fromLatin1(c.text));
        EXPECT_EQ(slider->CheckText(), c.check) << c.text;
    }
}

TEST_F(SliderTest, DisabledButtonDrawsInactive)
{
    slider->setEnabled(false);
    EXPECT_EQ(slider->GetButtonState(), wcSliderButton::Inactive);
    slider->setEnabled(true);
    EXPECT_EQ(slider->GetButtonState(), wcSliderButton::Normal);
    testsupport::SaveScreenshot(window, QStringLiteral("slider-button"));
}
