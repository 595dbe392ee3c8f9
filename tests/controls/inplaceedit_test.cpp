#include "controls/inplaceedit.h"

#include "controls/gridcell.h"
#include "foundation/localehelpers.h"
#include "platform/prompt.h"
#include "support/printers.h"
#include "support/screenshot.h"

#include <QApplication>
#include <QClipboard>
#include <QKeyEvent>
#include <QPointer>

#include <gtest/gtest.h>

#include <memory>
#include <ostream>
#include <vector>

namespace {

const QLocale enUS(QLocale::English, QLocale::UnitedStates);
// Stands in the editor's one line for a line break; the text sent to the grid has a carriage
// return there instead.
const QString kMark(QChar(0x00B6));

// Sends the events straight to the widget, whether or not it has the focus. The release follows
// even when the press has ended the edit, which works because the editor is deleted later and not
// inside the key press.
void Press(QWidget* widget, int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier, const QString& text = QString())
{
    QKeyEvent press(QEvent::KeyPress, key, modifiers, text);
    QApplication::sendEvent(widget, &press);
    QKeyEvent release(QEvent::KeyRelease, key, modifiers, text);
    QApplication::sendEvent(widget, &release);
}

void Type(QWidget* widget, const QString& characters)
{
    // Qt's key codes for letters are those of the capitals, so 'x' goes out as key X with the text
    // "x". The text carries the case; no Shift is sent for a capital.
    for (const QChar c : characters)
        Press(widget, c.toUpper().unicode(), Qt::NoModifier, c);
}

// CY counts in ten-thousandths, so 125000 is 12.50 and -5000 is -0.50.
COleCurrency Amount(qint64 tenThousandths)
{
    CY cy;
    cy.int64 = tenThousandths;
    return COleCurrency(cy);
}

// The grid stand-in: a focusable widget the editor sits in, beside another focusable widget
// to click into, in an active window.
class InPlaceEditTest : public ::testing::Test {
protected:
    InPlaceEditTest()
    {
        m_window.resize(420, 200);
        m_grid = new QWidget(&m_window);
        m_grid->setGeometry(0, 0, 300, 200);
        m_grid->setFocusPolicy(Qt::StrongFocus);
        m_elsewhere = new QLineEdit(&m_window);
        m_elsewhere->setGeometry(310, 0, 100, 24);
        m_window.show();
        // A widget has the focus only while its window is active, so the window is shown and
        // activated before the grid takes the focus. Without this the hasFocus() checks below
        // would fail.
        QApplication::setActiveWindow(&m_window);
        m_grid->setFocus();
    }

    // A template, so that the caller gets its own editor type back. The connection is made after
    // the editor is built, so a result sent from within a constructor would not be recorded.
    template <class Editor>
    Editor* Watch(Editor* editor)
    {
        m_editor = editor;
        QObject::connect(editor, &CInPlaceLineEdit::EndEdit, [this](const GridItem& item) { m_results.push_back(item); });
        return editor;
    }

    // The rectangle is in the grid's coordinates: the cell starts at (10, 20) and is 80 wide. Row
    // 3 and column 2 are what the key tests expect to find in the result.
    CInPlaceEdit* OpenEdit(const QString& text, int firstChar, int filter = CInPlaceEdit::FilterAny,
                           bool lineBreaks = false)
    {
        return Watch(new CInPlaceEdit(m_grid, QRect(10, 20, 80, 22), Qt::AlignLeft, kInPlaceEditorId, 3, 2, text,
                                      firstChar, filter, lineBreaks));
    }

    // The one result sent; the editor is gone once deferred deletes run.
    GridItem Ended()
    {
        // Results add up over the whole test, so one that opens a second editor has to clear
        // m_results before calling this again.
        EXPECT_EQ(m_results.size(), 1u);
        // No event loop is running here to carry out a deleteLater(), so the deferred deletes are
        // asked for by their event type.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_TRUE(m_editor.isNull());
        // back() on an empty vector is undefined, so a missing result gives a default item and the
        // test fails on the checks instead of crashing.
        return m_results.empty() ? GridItem() : m_results.back();
    }

    QWidget m_window;
    QWidget* m_grid;
    QLineEdit* m_elsewhere;
    // Becomes null by itself when the editor is destroyed, which is how Ended() can tell.
    QPointer<CInPlaceLineEdit> m_editor;
    std::vector<GridItem> m_results;
};

struct StartCase {
    const char* name;
    // Either a code for how the edit was started, such as the mouse or Tab, or the character typed
    // on the cell.
    int firstChar;
    int filter;
    const char* text;     // after the start, from "abc"
    const char* selected; // the selection then
    int cursor;
};

// GoogleTest finds this by the argument's type and prints the name instead of the raw bytes of the
// case.
void PrintTo(const StartCase& c, std::ostream* out) { *out << c.name; }

// The fixture already derives from testing::Test, so the parameter comes in through
// WithParamInterface; TestWithParam would add a second Test base.
class InPlaceEditStart : public InPlaceEditTest, public ::testing::WithParamInterface<StartCase> {};

// No key is pressed here: the constructor alone acts on the first character. The empty result list
// shows that opening the editor does not end it.
TEST_P(InPlaceEditStart, PlacesTheCaretByTheFirstCharacter)
{
    const StartCase& c = GetParam();
    CInPlaceEdit* edit = OpenEdit(QStringLiteral("abc"), c.firstChar, c.filter);
    EXPECT_TRUE(edit->hasFocus());
    EXPECT_EQ(edit->text(), QString::fromUtf8(c.text));
    EXPECT_EQ(edit->selectedText(), QString::fromUtf8(c.selected));
    EXPECT_EQ(edit->cursorPosition(), c.cursor);
    EXPECT_TRUE(m_results.empty());
}

// Mouse, space, Tab, Ctrl+Enter and Page Down select the whole text, and the space is not
// inserted. Return puts the caret at the end with nothing selected, and backspace also takes the
// last character, so "abc" becomes "ab" with the caret at 2. An accepted character replaces the
// text, while one the filter refuses leaves it whole and selected.
INSTANTIATE_TEST_SUITE_P(
    Cases, InPlaceEditStart,
    ::testing::Values(StartCase{"mouse", kEditStartMouse, 0, "abc", "abc", 3}, StartCase{"space", ' ', 0, "abc", "abc", 3},
                      StartCase{"tab", kEndKeyTab, 0, "abc", "abc", 3},
                      StartCase{"ctrl enter", kEndKeyCtrlEnter, 0, "abc", "abc", 3},
                      StartCase{"page down", EditStartKey(kEndKeyPageDown), 0, "abc", "abc", 3},
                      StartCase{"none", 0, 0, "abc", "abc", 3}, StartCase{"backspace", '\b', 0, "ab", "", 2},
                      StartCase{"return", kEndKeyReturn, 0, "abc", "", 3},
                      StartCase{"typed letter", 'q', 0, "q", "", 1},
                      // "!" has the number of Page Up: typed, it replaces the text.
                      StartCase{"typed exclamation", '!', 0, "!", "", 1},
                      StartCase{"typed digit on integer", '7', CInPlaceEdit::FilterInteger, "7", "", 1},
                      StartCase{"refused letter on integer", 'x', CInPlaceEdit::FilterInteger, "abc", "abc", 3}),
    testsupport::CaseNameFromField(&StartCase::name));

// The first character replaces "42" through the constructor, and the "x" then arrives as a key
// press, so the filter has to hold on both ways in.
TEST_F(InPlaceEditTest, TypingSevenThenXOnAnIntegerCellLeavesSeven)
{
    CInPlaceEdit* edit = OpenEdit(QStringLiteral("42"), '7', CInPlaceEdit::FilterInteger);
    Type(edit, QStringLiteral("x"));
    EXPECT_EQ(edit->text(), QStringLiteral("7"));
    Press(edit, Qt::Key_Return);
    const GridItem result = Ended();
    EXPECT_EQ(result.text, QStringLiteral("7"));
    EXPECT_EQ(result.param, kEndKeyReturn);
}

struct FilterCase {
    int filter;
    const char* typed;
    const char* kept;
};

void PrintTo(const FilterCase& c, std::ostream* out) { *out << "filter " << c.filter << " " << c.typed; }

class InPlaceEditFilter : public InPlaceEditTest, public ::testing::WithParamInterface<FilterCase> {};

// The filter looks at single characters and not at the number they make: "-12a+3.4,e 5" keeps
// "-12+345", with a sign in the middle. Whether the whole reads as a number is settled when the
// edit ends.
TEST_P(InPlaceEditFilter, KeepsOnlyTheCharactersOfItsKind)
{
    CInPlaceEdit* edit = OpenEdit(QString(), kEditStartMouse, GetParam().filter);
    Type(edit, QString::fromLatin1(GetParam().typed));
    EXPECT_EQ(edit->text(), QString::fromLatin1(GetParam().kept));
    // Esc, so that what was kept (no number) is not offered to a number cell.
    Press(edit, Qt::Key_Escape);
    Ended();
}

INSTANTIATE_TEST_SUITE_P(Cases, InPlaceEditFilter,
                         ::testing::Values(FilterCase{CInPlaceEdit::FilterAny, "a1 ,.-e", "a1 ,.-e"},
                                           FilterCase{CInPlaceEdit::FilterInteger, "-12a+3.4,e 5", "-12+345"},
                                           FilterCase{CInPlaceEdit::FilterReal, "-1,5.2e+ x9", "-1,5.2+9"}),
                         testsupport::PrintedName());

struct KeyCase {
    const char* name;
    int firstChar;
    std::vector<int> keysBefore; // pressed first; none of them ends the edit
    int key;
    Qt::KeyboardModifiers modifiers;
    int endKey; // -1: the key does not end the edit
};

void PrintTo(const KeyCase& c, std::ostream* out) { *out << c.name; }

class InPlaceEditKeys : public InPlaceEditTest, public ::testing::WithParamInterface<KeyCase> {};

// The editor always opens on "abc" at row 3, column 2, and the row says whether the last key ends
// the edit or only moves the caret.
TEST_P(InPlaceEditKeys, EndTheEditOrMoveTheCaret)
{
    const KeyCase& c = GetParam();
    CInPlaceEdit* edit = OpenEdit(QStringLiteral("abc"), c.firstChar);
    for (const int key : c.keysBefore) {
        // Printable codes such as 'r' need their text to be inserted. Qt's codes for Home and End
        // lie far above 0x7f and go out without text.
        if (key >= ' ' && key < 0x7f)
            Type(edit, QString(QChar(key)));
        else
            Press(edit, key);
    }
    // Taken after the preparing keys, so that only the movement made by the tested key counts.
    const int cursor = edit->cursorPosition();
    Press(edit, c.key, c.modifiers);
    if (c.endKey < 0) {
        ASSERT_TRUE(m_results.empty());
        EXPECT_NE(edit->cursorPosition(), cursor);
        EXPECT_TRUE(edit->hasFocus());
        // The edit is still open, so Ended() would fail for want of a result.
        return;
    }
    const GridItem result = Ended();
    EXPECT_EQ(result.param, c.endKey);
    EXPECT_EQ(result.row, 3);
    EXPECT_EQ(result.column, 2);
    // The plain editor sends no GVIF_VALUE; the currency and date editors add it.
    EXPECT_EQ(result.mask, uint32_t(GVIF_TEXT | GVIF_TYPE));
    EXPECT_FALSE(result.textIsNull);
    // Ending by key hands the focus back to the grid, unlike ending by a click elsewhere.
    EXPECT_TRUE(m_grid->hasFocus());
}

// Left and Right depend on the start: after a typed character, a space or Return they end the
// edit, until Home, End or a further character turns them into caret keys. After a mouse start
// they move the caret from the beginning. Up and Down end the edit even then. Shift+Tab reports
// the same kEndKeyTab as Tab, so the result does not tell the direction.
INSTANTIATE_TEST_SUITE_P(
    Cases, InPlaceEditKeys,
    ::testing::Values(
        KeyCase{"left after a click moves", kEditStartMouse, {}, Qt::Key_Left, Qt::NoModifier, -1},
        KeyCase{"left after typing ends", 'q', {}, Qt::Key_Left, Qt::NoModifier, kEndKeyLeft},
        KeyCase{"right after space ends", ' ', {}, Qt::Key_Right, Qt::NoModifier, kEndKeyRight},
        KeyCase{"right after home moves", ' ', {Qt::Key_Home}, Qt::Key_Right, Qt::NoModifier, -1},
        KeyCase{"right after return ends", kEndKeyReturn, {}, Qt::Key_Right, Qt::NoModifier, kEndKeyRight},
        KeyCase{"left after end moves", 'q', {Qt::Key_End}, Qt::Key_Left, Qt::NoModifier, -1},
        KeyCase{"left after more typing moves", 'q', {'r'}, Qt::Key_Left, Qt::NoModifier, -1},
        KeyCase{"up after a click ends", kEditStartMouse, {}, Qt::Key_Up, Qt::NoModifier, kEndKeyUp},
        KeyCase{"down", kEditStartMouse, {'r'}, Qt::Key_Down, Qt::NoModifier, kEndKeyDown},
        KeyCase{"page up", kEditStartMouse, {}, Qt::Key_PageUp, Qt::NoModifier, kEndKeyPageUp},
        KeyCase{"page down", kEditStartMouse, {}, Qt::Key_PageDown, Qt::NoModifier, kEndKeyPageDown},
        KeyCase{"tab", kEditStartMouse, {}, Qt::Key_Tab, Qt::NoModifier, kEndKeyTab},
        KeyCase{"shift tab", kEditStartMouse, {}, Qt::Key_Backtab, Qt::ShiftModifier, kEndKeyTab},
        KeyCase{"return", kEditStartMouse, {}, Qt::Key_Return, Qt::NoModifier, kEndKeyReturn},
        KeyCase{"ctrl return", kEditStartMouse, {}, Qt::Key_Return, Qt::ControlModifier, kEndKeyCtrlEnter},
        KeyCase{"keypad enter without line breaks", kEditStartMouse, {}, Qt::Key_Enter, Qt::KeypadModifier,
                kEndKeyReturn},
        KeyCase{"shift return without line breaks", kEditStartMouse, {}, Qt::Key_Return, Qt::ShiftModifier,
                kEndKeyReturn}),
    testsupport::CaseNameFromField(&KeyCase::name));

// The 'z' has already replaced the text when Esc comes, so the editor has to keep the starting
// text apart, with its carriage return and not the mark.
TEST_F(InPlaceEditTest, EscPutsTheTextBackWithItsLineBreaks)
{
    CInPlaceEdit* edit = OpenEdit(QStringLiteral("a\rb"), 'z', CInPlaceEdit::FilterAny, true);
    EXPECT_EQ(edit->text(), QStringLiteral("z"));
    Press(edit, Qt::Key_Escape);
    const GridItem result = Ended();
    EXPECT_EQ(result.text, QStringLiteral("a\rb"));
    EXPECT_EQ(result.param, kEndKeyEscape);
}

TEST_F(InPlaceEditTest, ShiftOrKeypadEnterBreaksTheLineWhereLineBreaksAreAllowed)
{
    CInPlaceEdit* edit = OpenEdit(QStringLiteral("a\rb"), kEndKeyReturn, CInPlaceEdit::FilterAny, true);
    EXPECT_EQ(edit->text(), QStringLiteral("a") + kMark + QStringLiteral("b"));
    // The Return start left the caret at the end, so the new break follows "b". Shift+Return and
    // keypad Enter each add a mark, and the plain Return that ends the edit adds none.
    Press(edit, Qt::Key_Return, Qt::ShiftModifier);
    Type(edit, QStringLiteral("c"));
    Press(edit, Qt::Key_Enter, Qt::KeypadModifier);
    EXPECT_TRUE(m_results.empty());
    Press(edit, Qt::Key_Return);
    EXPECT_EQ(Ended().text, QStringLiteral("a\rb\rc\r"));
}

TEST_F(InPlaceEditTest, PastedLineBreaksShowAsMarksAndComeBackAsCarriageReturns)
{
    QApplication::clipboard()->setText(QStringLiteral("a\r\nb\nc\rd"));
    CInPlaceEdit* edit = OpenEdit(QStringLiteral("old"), kEditStartMouse, CInPlaceEdit::FilterAny, true);
    Press(edit, Qt::Key_V, Qt::ControlModifier);
    // The pair "\r\n" gives one mark and not two. A single arg() call fills all three places, as
    // they share the number 1.
    EXPECT_EQ(edit->text(), QStringLiteral("a%1b%1c%1d").arg(kMark));
    m_elsewhere->setFocus();
    EXPECT_EQ(Ended().text, QStringLiteral("a\rb\rc\rd"));
}

TEST_F(InPlaceEditTest, CopyAndCutPutLineBreaksOnTheClipboardAsCrLf)
{
    CInPlaceEdit* edit = OpenEdit(QStringLiteral("x\ry\rz"), kEditStartMouse, CInPlaceEdit::FilterAny, true);
    // The arguments are start and length: three characters from position 1.
    edit->setSelection(1, 3); // "¶y¶"
    Press(edit, Qt::Key_C, Qt::ControlModifier);
    EXPECT_EQ(QApplication::clipboard()->text(), QStringLiteral("\r\ny\r\n"));
    EXPECT_EQ(edit->text(), QStringLiteral("x%1y%1z").arg(kMark));

    edit->setSelection(0, 2); // "x¶"
    Press(edit, Qt::Key_X, Qt::ControlModifier);
    EXPECT_EQ(QApplication::clipboard()->text(), QStringLiteral("x\r\n"));
    EXPECT_EQ(edit->text(), QStringLiteral("y%1z").arg(kMark));
    EXPECT_EQ(edit->cursorPosition(), 0);

    // With nothing selected, Copy() still writes to the clipboard: the "x\r\n" left by the cut is
    // replaced by empty text.
    edit->deselect();
    edit->Copy();
    EXPECT_EQ(QApplication::clipboard()->text(), QString());
}

// The editor hides at once, before its deferred delete, and Ended() checks that hiding it sends no
// second result. The focus stays where the user clicked and is not pulled back to the grid.
TEST_F(InPlaceEditTest, MovingTheFocusAwaySendsTheResultOnceWithNoEndKey)
{
    CInPlaceEdit* edit = OpenEdit(QStringLiteral("abc"), 'q');
    m_elsewhere->setFocus(Qt::MouseFocusReason);
    EXPECT_FALSE(edit->isVisible());
    const GridItem result = Ended();
    EXPECT_EQ(result.text, QStringLiteral("q"));
    EXPECT_EQ(result.param, kEndKeyNone);
    EXPECT_TRUE(m_elsewhere->hasFocus());
}

TEST_F(InPlaceEditTest, AltCombinationsDoNothing)
{
    CInPlaceEdit* edit = OpenEdit(QStringLiteral("abc"), kEndKeyReturn);
    // The event carries the text "x", so an editor that looked at the text alone would insert it.
    Press(edit, Qt::Key_X, Qt::AltModifier, QStringLiteral("x"));
    Press(edit, Qt::Key_Left, Qt::AltModifier);
    EXPECT_EQ(edit->text(), QStringLiteral("abc"));
    EXPECT_EQ(edit->cursorPosition(), 3);
    EXPECT_TRUE(m_results.empty());
}

TEST_F(InPlaceEditTest, WidensToItsTextButNotPastTheGrid)
{
    CInPlaceEdit* edit = OpenEdit(QString(), kEditStartMouse);
    const QRect start = edit->geometry();
    Type(edit, QStringLiteral("wide"));
    EXPECT_EQ(edit->width(), start.width()); // still fits
    Type(edit, QStringLiteral(" enough to need more room"));
    EXPECT_GT(edit->width(), start.width());
    EXPECT_EQ(edit->geometry().topLeft(), start.topLeft());
    EXPECT_EQ(edit->height(), start.height());
    // Only 290 pixels lie between the cell's left edge at 10 and the grid's right edge, so the
    // width has to stop there.
    Type(edit, QString(60, QLatin1Char('w')));
    // QRect::right() is the last column inside the rectangle, 299 for a grid 300 wide.
    EXPECT_EQ(edit->geometry().right(), m_grid->width() - 1);
}

struct CurrencyCase {
    const char* name;
    qint64 initial; // ten-thousandths; -1: null
    int firstChar;
    const char* typed;
    int key;
    const char16_t* text;
    qint64 value;          // the amount sent; -1: none
    bool refused = false;  // the user is told the typed text is no amount
};

void PrintTo(const CurrencyCase& c, std::ostream* out) { *out << c.name; }

class InPlaceCurrencyTest : public InPlaceEditTest, public ::testing::WithParamInterface<CurrencyCase> {};

// Types into a currency editor and checks the formatted text and the amount, which travel side by
// side in the result.
TEST_P(InPlaceCurrencyTest, SendsTheAmountFormattedBack)
{
    const CurrencyCase& c = GetParam();
    ScopedUserLocale locale(enUS);
    ScriptedPrompts prompts;
    // The answer is queued before any key is pressed, so it is ready whenever the message comes.
    if (c.refused)
        prompts.answer(IDOK);
    COleCurrency initial = Amount(c.initial);
    // Any negative start stands for a null amount in this table, so a real negative amount needs a
    // test of its own.
    if (c.initial < 0)
        initial.SetStatus(COleCurrency::null);
    auto* edit = Watch(new CInPlaceCurrency(m_grid, QRect(10, 20, 80, 22), Qt::AlignRight, kInPlaceEditorId, 1, 4,
                                            initial, c.firstChar));
    Type(edit, QString::fromLatin1(c.typed));
    Press(edit, c.key);
    const GridItem result = Ended();
    EXPECT_EQ(result.text, QString::fromUtf16(c.text));
    EXPECT_EQ(result.mask, uint32_t(GVIF_TEXT | GVIF_TYPE | GVIF_VALUE));
    // A blank cell sends an invalid value, not an amount of zero.
    if (c.value < 0) {
        EXPECT_FALSE(result.value.isValid());
    } else {
        EXPECT_EQ(result.value.value<COleCurrency>(), Amount(c.value));
    }
    EXPECT_EQ(result.row, 1);
    EXPECT_EQ(result.column, 4);
    // Lets a message that was posted, and not shown within the key press, appear before the count
    // is taken.
    QCoreApplication::processEvents();
    ASSERT_EQ(prompts.asked().size(), c.refused ? 1u : 0u);
    if (c.refused) {
        // The user's text is the first character plus the rest, 'x' and "y" giving "xy". This
        // holds because the refused rows start with a typed character and not a start code.
        const QString typed = QLatin1Char(char(c.firstChar)) + QLatin1String(c.typed);
        EXPECT_TRUE(prompts.asked()[0].text.startsWith(QStringLiteral("\"%1\" is not an amount.").arg(typed)))
            << prompts.asked()[0].text.toStdString();
    }
}

// Typing '7' and ".5" makes "7.5", sent as 75000 and formatted back as $7.50. In the blank row the
// first space only selects the text and the second replaces it, which empties the cell without a
// message; refused text leaves the old amount, or none if there was none.
INSTANTIATE_TEST_SUITE_P(
    Cases, InPlaceCurrencyTest,
    ::testing::Values(CurrencyCase{"unchanged", 125000, kEditStartMouse, "", Qt::Key_Return, u"$12.50", 125000},
                      CurrencyCase{"typed amount", 125000, '7', ".5", Qt::Key_Tab, u"$7.50", 75000},
                      CurrencyCase{"esc after typing", 125000, '9', "9", Qt::Key_Escape, u"$12.50", 125000},
                      // Unreadable text keeps the amount the cell had, and the user is told.
                      CurrencyCase{"unreadable", 125000, 'x', "y", Qt::Key_Return, u"$12.50", 125000, true},
                      CurrencyCase{"unreadable on a blank cell", -1, 'x', "", Qt::Key_Return, u"", -1, true},
                      CurrencyCase{"blank", 125000, ' ', " ", Qt::Key_Return, u"", -1}),
    testsupport::CaseNameFromField(&CurrencyCase::name));

TEST_F(InPlaceEditTest, CurrencyEscSendsTheStartingAmountWithEsc)
{
    ScopedUserLocale locale(enUS);
    auto* edit = Watch(new CInPlaceCurrency(m_grid, QRect(10, 20, 80, 22), Qt::AlignRight, kInPlaceEditorId, 1, 4,
                                            Amount(-5000), kEditStartMouse));
    // A negative amount is shown in parentheses in this locale, and Esc has to send it back in the
    // same form.
    EXPECT_EQ(edit->text(), QStringLiteral("($0.50)"));
    Type(edit, QStringLiteral("3"));
    Press(edit, Qt::Key_Escape);
    const GridItem result = Ended();
    EXPECT_EQ(result.text, QStringLiteral("($0.50)"));
    EXPECT_EQ(result.param, kEndKeyEscape);
}

struct DateCase {
    const char* name;
    int firstChar;
    const char* typed;
    int key;
    const char* text;
    int year, month, day; // the date sent; 0: none
    bool refused = false; // the user is told the typed text is no date
};

void PrintTo(const DateCase& c, std::ostream* out) { *out << c.name; }

class InPlaceDateTest : public InPlaceEditTest, public ::testing::WithParamInterface<DateCase> {};

// The cell starts on 4 March 2026, so a result of "3/4/26" means that the old date was kept, be it
// by Esc, by refusal or because nothing was typed.
TEST_P(InPlaceDateTest, SendsTheDateAsANumericShortDate)
{
    const DateCase& c = GetParam();
    ScopedUserLocale locale(enUS);
    ScriptedPrompts prompts;
    if (c.refused)
        prompts.answer(IDOK);
    auto* edit = Watch(new CInPlaceDate(m_grid, QRect(10, 20, 80, 22), Qt::AlignLeft, kInPlaceEditorId, 5, 0,
                                        COleDateTime(2026, 3, 4, 0, 0, 0), c.firstChar));
    Type(edit, QString::fromLatin1(c.typed));
    Press(edit, c.key);
    const GridItem result = Ended();
    EXPECT_EQ(result.text, QString::fromLatin1(c.text));
    EXPECT_TRUE(result.mask & GVIF_VALUE);
    if (c.year) {
        EXPECT_EQ(GridDateOf(result.value), COleDateTime(c.year, c.month, c.day, 0, 0, 0));
    } else {
        EXPECT_FALSE(result.value.isValid());
    }
    // Covers Esc and Return only; a row ending with another key would need its own end key here.
    EXPECT_EQ(result.param, c.key == Qt::Key_Escape ? kEndKeyEscape : kEndKeyReturn);
    QCoreApplication::processEvents();
    ASSERT_EQ(prompts.asked().size(), c.refused ? 1u : 0u);
    if (c.refused) {
        const QString typed = QLatin1Char(char(c.firstChar)) + QLatin1String(c.typed);
        EXPECT_TRUE(prompts.asked()[0].text.startsWith(QStringLiteral("\"%1\" is not a date.").arg(typed)))
            << prompts.asked()[0].text.toStdString();
    }
}

// The first character is part of the date: '1' and "2-25-2027" make "12-25-2027", sent as
// "12/25/27", and '2' and "015-06-20" make an ISO date that is read despite the US locale.
INSTANTIATE_TEST_SUITE_P(Cases, InPlaceDateTest,
                         ::testing::Values(DateCase{"unchanged", kEditStartMouse, "", Qt::Key_Return, "3/4/26", 2026, 3, 4},
                                           DateCase{"typed", '1', "2-25-2027", Qt::Key_Return, "12/25/27", 2027, 12, 25},
                                           DateCase{"esc", '1', "2", Qt::Key_Escape, "3/4/26", 2026, 3, 4},
                                           // An unreadable date keeps the one the cell had.
                                           DateCase{"unreadable", '9', "9", Qt::Key_Return, "3/4/26", 2026, 3, 4, true},
                                           DateCase{"iso", '2', "015-06-20", Qt::Key_Return, "6/20/15", 2015, 6, 20},
                                           // The shown text has lost the century; the date sent has not.
                                           DateCase{"old", '1', "925-02-28", Qt::Key_Return, "2/28/25", 1925, 2, 28},
                                           DateCase{"blank", ' ', " ", Qt::Key_Return, "", 0, 0, 0}),
                         testsupport::CaseNameFromField(&DateCase::name));

// The editor shows the year in full, so that a date kept as it is keeps its century.
TEST_F(InPlaceEditTest, DateEditorShowsTheYearInFull)
{
    ScopedUserLocale locale(QLocale(QLocale::German, QLocale::Germany));
    auto* edit = Watch(new CInPlaceDate(m_grid, QRect(10, 20, 80, 22), Qt::AlignLeft, kInPlaceEditorId, 5, 0,
                                        COleDateTime(1925, 2, 28, 0, 0, 0), kEditStartMouse));
    EXPECT_EQ(edit->text(), QStringLiteral("28.02.1925"));
    Press(edit, Qt::Key_Return);
    const GridItem result = Ended();
    // The text below would fit 2025 as well; only the value tells the grid which century is meant.
    EXPECT_EQ(GridDateOf(result.value), COleDateTime(1925, 2, 28, 0, 0, 0));
    EXPECT_EQ(result.text, QStringLiteral("28.02.25"));
}

// A date typed without its year takes this year, as the editor's hint says; a typo in a
// field is refused, never read as another date.
TEST_F(InPlaceEditTest, ADateWithoutYearTakesThisYearAndSaysSo)
{
    ScopedUserLocale locale(QLocale(QLocale::German, QLocale::Germany));
    // Fixes today, so that the year 2026 in the hint and in the result does not depend on the
    // clock. It is set before the editor is built, as the hint is checked before anything is
    // typed.
    ScopedUserToday today(QDate(2026, 6, 15));
    ScriptedPrompts prompts;
    auto* edit = Watch(new CInPlaceDate(m_grid, QRect(10, 20, 80, 22), Qt::AlignLeft, kInPlaceEditorId, 5, 0,
                                        COleDateTime(1925, 2, 28, 0, 0, 0), '3'));
    EXPECT_EQ(edit->toolTip(), QStringLiteral("A date typed without its year is taken in 2026."));
    // With the '3' that opened the editor this makes "31.12.", a date without a year.
    Type(edit, QStringLiteral("1.12."));
    Press(edit, Qt::Key_Return);
    EXPECT_EQ(GridDateOf(Ended().value), COleDateTime(2026, 12, 31, 0, 0, 0));

    // Ended() accepts just one result, so the first edit's is dropped before the second editor
    // opens.
    m_results.clear();
    prompts.answer(IDOK);
    edit = Watch(new CInPlaceDate(m_grid, QRect(10, 20, 80, 22), Qt::AlignLeft, kInPlaceEditorId, 5, 0,
                                  COleDateTime(1925, 2, 28, 0, 0, 0), '3'));
    // Now the '3' is one digit too many: "311.12.2020" has no such day and must not be read as 31
    // or 11 December.
    Type(edit, QStringLiteral("11.12.2020"));
    Press(edit, Qt::Key_Return);
    EXPECT_EQ(GridDateOf(Ended().value), COleDateTime(1925, 2, 28, 0, 0, 0)) << "the cell keeps its date";
    QCoreApplication::processEvents();
    // One message over both edits, so the date without a year raised none.
    ASSERT_EQ(prompts.asked().size(), 1u);
    EXPECT_TRUE(prompts.asked()[0].text.startsWith(QStringLiteral("\"311.12.2020\" is not a date.")));
}

// A number cell keeps its number when what was typed reads as none, and says why.
TEST_F(InPlaceEditTest, ANumberCellRefusesTextThatIsNoNumber)
{
    ScopedUserLocale locale(QLocale(QLocale::German, QLocale::Germany));
    ScriptedPrompts prompts;
    prompts.answer(IDOK);
    // The characters of "1.2.3" each pass the real number filter, so the refusal can come only
    // from reading the whole text at the end.
    CInPlaceEdit* edit = OpenEdit(QStringLiteral("1,50"), '1', CInPlaceEdit::FilterReal);
    Type(edit, QStringLiteral(".2.3"));
    Press(edit, Qt::Key_Return);
    EXPECT_EQ(Ended().text, QStringLiteral("1,50"));
    QCoreApplication::processEvents();
    ASSERT_EQ(prompts.asked().size(), 1u);
    EXPECT_TRUE(prompts.asked()[0].text.startsWith(QStringLiteral("\"1.2.3\" is not a number.")))
        << prompts.asked()[0].text.toStdString();
}

TEST_F(InPlaceEditTest, Screenshot)
{
    // The grid has no layout and keeps its 300 by 200, so the editor can still grow to the same
    // edge. The second line edit, at x = 310, falls outside the picture.
    m_window.resize(300, 120);
    CInPlaceEdit* edit = OpenEdit(QStringLiteral("Fenwick\rHollis"), kEndKeyReturn, CInPlaceEdit::FilterAny, true);
    Type(edit, QStringLiteral(" and more"));
    // Both lines on one, the break shown by its mark, in an editor grown to the right from
    // the cell to hold all of it, inside the grid.
    EXPECT_EQ(edit->text(), QStringLiteral("Fenwick") + kMark + QStringLiteral("Hollis and more"));
    EXPECT_EQ(edit->geometry().topLeft(), QPoint(10, 20));
    EXPECT_EQ(edit->height(), 22);
    EXPECT_GT(edit->width(), 80);
    // The text's width in the editor's own font has to fit, which proves the growth was enough and
    // not merely some.
    EXPECT_LE(edit->fontMetrics().horizontalAdvance(edit->text()), edit->width());
    EXPECT_TRUE(m_grid->rect().contains(edit->geometry()));
    EXPECT_TRUE(edit->hasFocus());
    testsupport::SaveScreenshot(m_window, QStringLiteral("inplaceedit"));
}

} // namespace
