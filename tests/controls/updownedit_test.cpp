/*
 * Checks a line edit that holds an integer and steps it by keys, wheel or call, within an optional
 * range that may wrap. The tables set the field up through Configure, give it a starting text with
 * the plain setText, act once and compare the resulting text, as the text is the only place the
 * tests look for the value. SetText, in contrast, is the edit's own setter and reformats what it
 * is given. Key, wheel and focus events are sent straight to the widget, so most tests never show
 * it.
 */
#include "controls/updownedit.h"

#include "support/screenshot.h"

#include <QApplication>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QWheelEvent>

#include <gtest/gtest.h>

#include <limits>
#include <ostream>

namespace {

// The controls' tests are not linked with QtTest: keys are sent as the window system would.
void Press(QWidget& widget, int key, const QString& text = QString())
{
    // Qt carries the key code and the typed character separately, so both are filled in: arrow
    // keys come with an empty text, characters with their own.
    QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, text);
    QApplication::sendEvent(&widget, &press);
    QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier, text);
    QApplication::sendEvent(&widget, &release);
}

void Type(QWidget& widget, const QString& characters)
{
    // Qt's key codes for these characters equal their upper-case code points, so 'a' is sent as
    // Qt::Key_A with the text "a".
    for (const QChar c : characters)
        Press(widget, c.toUpper().unicode(), c);
}

constexpr int IntMax = std::numeric_limits<int>::max();
constexpr int IntMin = std::numeric_limits<int>::min();

// The field starts blank, so that a case sees exactly the text it sets.
struct Range {
    // When false, Configure passes on only the step and the wrap flag; minimum and maximum are
    // ignored.
    bool ranged;
    int minimum;
    int maximum;
    // The size of one step: Step(3) with a step of 5 moves the value by 15.
    int step;
    bool wrap;
};

void Configure(CUpDownEdit& edit, const Range& range)
{
    if (range.ranged)
        edit.SetRange(range.minimum, range.maximum, range.step);
    else
        edit.SetNoRange(range.step);
    edit.SetWrap(range.wrap);
}

constexpr Range MinusTenToTen{true, -10, 10, 1, false};
constexpr Range OneToHundred{true, 1, 100, 1, false};
constexpr Range Months{true, 1, 12, 1, true};
// The limits 1 and 100 are never handed to the edit, which is why -500 is accepted in the table
// below.
constexpr Range Unranged{false, 1, 100, 1, false};

struct SetValueCase {
    const char* name;
    Range range;
    int value;
    bool clamp;
    // What SetValue returns. A refused value must also leave the text untouched.
    bool accepted;
    const char* text; // after the call, from "7"
};

void PrintTo(const SetValueCase& c, std::ostream* out) { *out << c.name; }

class UpDownSetValue : public ::testing::TestWithParam<SetValueCase> {};

TEST_P(UpDownSetValue, AcceptsWrapsClampsOrRefuses)
{
    const SetValueCase& c = GetParam();
    CUpDownEdit edit;
    Configure(edit, c.range);
    // Written past the edit's own formatting: a range with a negative minimum would show "+7", so
    // a refused call that reformatted the field would be noticed.
    edit.setText(QStringLiteral("7"));
    EXPECT_EQ(edit.SetValue(c.value, c.clamp), c.accepted);
    EXPECT_EQ(edit.text(), QString::fromLatin1(c.text));
}

// Wrapping counts round the range as a cycle. Months has 12 values, so 25 is 24 above the minimum,
// two full rounds, and gives 1; -12 is 13 below it and gives 12. Wrapping comes before clamping:
// 14 becomes 2, where clamping first would give 12. The range over all of int has 2^32 values, a
// count that does not fit in an int. A plus sign appears only on positive values in a range whose
// minimum is negative.
INSTANTIATE_TEST_SUITE_P(
    Cases, UpDownSetValue,
    ::testing::Values(
        SetValueCase{"PositiveGetsAPlusWhenTheMinimumIsNegative", MinusTenToTen, 5, false, true, "+5"},
        SetValueCase{"ZeroAndNegativesHaveNoPlus", MinusTenToTen, 0, false, true, "0"},
        SetValueCase{"Negative", MinusTenToTen, -3, false, true, "-3"},
        SetValueCase{"AboveTheMaximumIsRefusedWithoutClamp", MinusTenToTen, 25, false, false, "7"},
        SetValueCase{"AboveTheMaximumIsClamped", MinusTenToTen, 25, true, true, "+10"},
        SetValueCase{"BelowTheMinimumIsRefusedWithoutClamp", MinusTenToTen, -11, false, false, "7"},
        SetValueCase{"BelowTheMinimumIsClamped", MinusTenToTen, -25, true, true, "-10"},
        SetValueCase{"NoPlusWhenTheMinimumIsPositive", OneToHundred, 100, false, true, "100"},
        SetValueCase{"WrapsPastTheMaximumToTheMinimum", Months, 13, false, true, "1"},
        SetValueCase{"WrapsPastTheMinimumToTheMaximum", Months, 0, false, true, "12"},
        SetValueCase{"WrapsMoreThanOnceAroundUp", Months, 25, false, true, "1"},
        SetValueCase{"WrapsMoreThanOnceAroundDown", Months, -12, false, true, "12"},
        SetValueCase{"WrapsBeforeClamping", Months, 14, true, true, "2"},
        SetValueCase{"WrapsOverTheWholeIntRange", Range{true, IntMin, IntMax, 1, true}, IntMax, false, true,
                     "+2147483647"},
        SetValueCase{"UnrangedTakesAnything", Unranged, -500, false, true, "-500"}),
    [](const ::testing::TestParamInfo<SetValueCase>& info) { return std::string(info.param.name); });

struct StepCase {
    const char* name;
    Range range;
    const char* start;
    int steps;
    bool accepted;
    const char* text;
};

void PrintTo(const StepCase& c, std::ostream* out) { *out << c.name; }

class UpDownStep : public ::testing::TestWithParam<StepCase> {};

// Step reads the current text, adds the steps times the step size and reports whether the result
// was taken.
TEST_P(UpDownStep, StepsFromTheValueShown)
{
    const StepCase& c = GetParam();
    CUpDownEdit edit;
    Configure(edit, c.range);
    edit.setText(QString::fromLatin1(c.start));
    EXPECT_EQ(edit.Step(c.steps), c.accepted);
    EXPECT_EQ(edit.text(), QString::fromLatin1(c.text));
}

// From 20, three steps of 5 give 35. From 98, one step would give 103, which is refused and leaves
// 98, not 100. A blank field counts as 0, so one step up shows "+1". Without a range the sum stops
// at the largest int and must not overflow, and the step still counts as accepted.
INSTANTIATE_TEST_SUITE_P(
    Cases, UpDownStep,
    ::testing::Values(StepCase{"UpFromTheMaximumWrapsToTheMinimum", Months, "12", 1, true, "1"},
                      StepCase{"DownFromTheMinimumWrapsToTheMaximum", Months, "1", -1, true, "12"},
                      StepCase{"DownFromTheMinimumWithoutWrapDoesNothing", MinusTenToTen, "-10", -1, false, "-10"},
                      StepCase{"UpFromTheMaximumWithoutWrapDoesNothing", MinusTenToTen, "+10", 1, false, "+10"},
                      StepCase{"StepsTimesTheStep", Range{true, 0, 100, 5, false}, "20", 3, true, "35"},
                      StepCase{"AStepPastTheEndIsRefusedNotClamped", Range{true, 0, 100, 5, false}, "98", 1, false,
                               "98"},
                      StepCase{"FromABlankFieldStartsAtZero", MinusTenToTen, "", 1, true, "+1"},
                      StepCase{"UnrangedStopsAtTheEndOfTheIntRange", Unranged, "2147483647", 1, true, "2147483647"}),
    [](const ::testing::TestParamInfo<StepCase>& info) { return std::string(info.param.name); });

// Typed characters, then one key when given.
struct KeyCase {
    const char* name;
    Range range;
    const char* start;
    const char* typed;
    // Qt::Key_unknown means that no key follows the typed characters.
    Qt::Key key;
    const char* text;
};

void PrintTo(const KeyCase& c, std::ostream* out) { *out << c.name; }

class UpDownKeys : public ::testing::TestWithParam<KeyCase> {};

TEST_P(UpDownKeys, KeysAndCharactersChangeTheField)
{
    const KeyCase& c = GetParam();
    CUpDownEdit edit;
    Configure(edit, c.range);
    edit.setText(QString::fromLatin1(c.start));
    // Characters go in at the cursor and Backspace deletes before it, so the end is set
    // explicitly: "4" then "2" must give "42".
    edit.setCursorPosition(edit.text().size());
    Type(edit, QString::fromLatin1(c.typed));
    // Qt::Key_Enter, the keypad key, is sent without a text here, so the edit can know it only by
    // its key code.
    if (c.key != Qt::Key_unknown)
        Press(edit, c.key, c.key == Qt::Key_Backspace ? QStringLiteral("\b") : c.key == Qt::Key_Return ? QStringLiteral("\r") : QString());
    EXPECT_EQ(edit.text(), QString::fromLatin1(c.text));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, UpDownKeys,
    ::testing::Values(KeyCase{"MinusThenADigitTypesANegativeValue", MinusTenToTen, "+3", "-5", Qt::Key_unknown, "-5"},
                      KeyCase{"PlusStartsASignedEntry", OneToHundred, "42", "+", Qt::Key_unknown, "+"},
                      KeyCase{"MinusIsIgnoredWhenTheMinimumIsNotNegative", OneToHundred, "42", "-", Qt::Key_unknown,
                              "42"},
                      KeyCase{"PlusIsIgnoredWhenTheMaximumIsNotPositive", Range{true, -10, 0, 1, false}, "-4", "+",
                              Qt::Key_unknown, "-4"},
                      KeyCase{"DotClears", OneToHundred, "42", ".", Qt::Key_unknown, ""},
                      KeyCase{"OtherCharactersAreIgnored", OneToHundred, "42", "a, e", Qt::Key_unknown, "42"},
                      KeyCase{"DigitsAreInserted", OneToHundred, "4", "2", Qt::Key_unknown, "42"},
                      KeyCase{"StarStepsUpAndSlashDown", OneToHundred, "42", "**/**", Qt::Key_unknown, "45"},
                      KeyCase{"EnterClampsToTheRange", MinusTenToTen, "", "25", Qt::Key_Return, "+10"},
                      KeyCase{"EnterFormats", MinusTenToTen, "", "+07", Qt::Key_Enter, "+7"},
                      KeyCase{"UpSteps", MinusTenToTen, "-1", "", Qt::Key_Up, "0"},
                      KeyCase{"DownAtTheMinimumDoesNothing", MinusTenToTen, "-10", "", Qt::Key_Down, "-10"},
                      KeyCase{"UpWraps", Months, "12", "", Qt::Key_Up, "1"},
                      KeyCase{"DownWraps", Months, "1", "", Qt::Key_Down, "12"},
                      KeyCase{"BackspaceEditsAsUsual", OneToHundred, "42", "", Qt::Key_Backspace, "4"}),
    [](const ::testing::TestParamInfo<KeyCase>& info) { return std::string(info.param.name); });

void Wheel(QWidget& widget, int delta, bool* accepted)
{
    const QPointF at(5, 5);
    QWheelEvent event(at, widget.mapToGlobal(at.toPoint()), QPoint(), QPoint(0, delta), Qt::NoButton, Qt::NoModifier,
                      Qt::NoScrollPhase, false);
    // Qt creates events as accepted, so the flag is cleared first; afterwards it is set only if
    // the edit took the turn.
    event.ignore();
    QApplication::sendEvent(&widget, &event);
    *accepted = event.isAccepted();
}

TEST(UpDownEdit, TheWheelStepsByWholeNotchesTowardZero)
{
    CUpDownEdit edit;
    Configure(edit, MinusTenToTen);
    edit.setText(QStringLiteral("0"));
    // One notch is 120 units, and the division drops the remainder: 119 and -119 are no step, -250
    // is two steps down. The rows share one field, so their order matters: 0, +2, +2, +2, -1, -3.
    // The last turn would lead to -23, below the minimum, and changes nothing, yet it is still
    // accepted.
    const struct {
        int delta;
        const char* text;
    } turns[] = {{240, "+2"}, {119, "+2"}, {-119, "+2"}, {-360, "-1"}, {-250, "-3"}, {-2400, "-3"}};
    for (const auto& turn : turns) {
        bool accepted = false;
        Wheel(edit, turn.delta, &accepted);
        EXPECT_TRUE(accepted) << turn.delta;
        EXPECT_EQ(edit.text(), QString::fromLatin1(turn.text)) << turn.delta;
    }
}

TEST(UpDownEdit, GainingTheFocusSelectsAllAndLosingItClampsAndFormats)
{
    CUpDownEdit edit;
    Configure(edit, OneToHundred);
    // Above the maximum on purpose: the text stays at 250 while the field has the focus and
    // becomes 100 only on leaving it.
    edit.setText(QStringLiteral("250"));
    QFocusEvent in(QEvent::FocusIn, Qt::MouseFocusReason);
    QApplication::sendEvent(&edit, &in);
    EXPECT_EQ(edit.selectedText(), QStringLiteral("250"));

    QFocusEvent out(QEvent::FocusOut, Qt::TabFocusReason);
    QApplication::sendEvent(&edit, &out);
    EXPECT_EQ(edit.text(), QStringLiteral("100"));

    // A field left blank or on a lone sign ends at the value 0 clamped into the range.
    for (const char* left : {"", "+"}) {
        edit.setText(QString::fromLatin1(left));
        QApplication::sendEvent(&edit, &out);
        EXPECT_EQ(edit.text(), QStringLiteral("1")) << left;
    }
}

TEST(UpDownEdit, ATextSetFromOutsideIsReformattedUnlessOutOfRangeOrTurnedOff)
{
    CUpDownEdit edit;
    Configure(edit, MinusTenToTen);
    // The leading integer, 5, is kept and the rest dropped.
    edit.SetText(QStringLiteral(" 5 apples"));
    EXPECT_EQ(edit.text(), QStringLiteral("+5"));
    // Out of range, so the text is left as given: neither clamped nor given a plus sign.
    edit.SetText(QStringLiteral("25"));
    EXPECT_EQ(edit.text(), QStringLiteral("25"));

    edit.SetReformatOnSetText(false);
    edit.SetText(QStringLiteral("5"));
    EXPECT_EQ(edit.text(), QStringLiteral("5"));
    // Values set by the program are formatted whatever the hook says.
    EXPECT_TRUE(edit.SetValue(6, false));
    EXPECT_EQ(edit.text(), QStringLiteral("+6"));
}

TEST(UpDownEdit, ShowValueSkipsTheRangeAndGetValueReadsTheLeadingInteger)
{
    CUpDownEdit edit;
    Configure(edit, MinusTenToTen);
    // Formats like SetValue but tests no limit, so 250 stands in a field that ends at 10.
    edit.ShowValue(250);
    EXPECT_EQ(edit.text(), QStringLiteral("+250"));
    EXPECT_EQ(edit.GetValue(), 250);

    // Leading blanks and tabs are skipped, then a sign and the digits right after it are read. A
    // blank after the sign ends the number, so "- 3" gives 0. Numbers beyond int stop at its
    // nearest end.
    const struct {
        const char* text;
        int value;
    } texts[] = {{" \t-12abc", -12}, {"abc", 0}, {"", 0}, {"+", 0}, {"- 3", 0}, {"+7 %", 7},
                 {"99999999999", IntMax}, {"-99999999999", IntMin}, {"-2147483648", IntMin}};
    for (const auto& t : texts) {
        edit.setText(QString::fromLatin1(t.text));
        EXPECT_EQ(edit.GetValue(), t.value) << t.text;
    }
}

// A subclass with a unit, as the slider buttons have.
class PercentEdit : public CUpDownEdit {
protected:
    // QString::arg replaces only a percent sign followed by a digit, so the last one stays in the
    // text.
    QString FormatValue(int value) const override { return QStringLiteral("%1 %").arg(value); }
};

TEST(UpDownEdit, ASubclassFormatAppliesToEveryChange)
{
    PercentEdit edit;
    edit.SetRange(0, 100, 10);
    edit.SetText(QStringLiteral("50"));
    EXPECT_EQ(edit.text(), QStringLiteral("50 %"));
    // Stepping works despite the unit because the value is read from the leading digits: "50 %"
    // gives 50, one step of 10 gives 60, and the override adds the unit again.
    Press(edit, Qt::Key_Up);
    EXPECT_EQ(edit.text(), QStringLiteral("60 %"));
    edit.ShowValue(7);
    EXPECT_EQ(edit.text(), QStringLiteral("7 %"));
}

TEST(UpDownEdit, Screenshot)
{
    CUpDownEdit edit;
    Configure(edit, MinusTenToTen);
    edit.SetValue(5, false);
    edit.resize(80, edit.sizeHint().height());
    edit.show();
    // Lets the edit be shown and painted before the key changes its text.
    QApplication::processEvents();
    Press(edit, Qt::Key_Up);
    EXPECT_EQ(edit.text(), QStringLiteral("+6"));
    testsupport::SaveScreenshot(edit, QStringLiteral("updownedit"));
}

} // namespace
