/*
 * Line edits laid over a grid cell, filled with the cell's text and read back as a GridItem. A key
 * press passes through event to keyPressEvent, where the derived editor's HandleKey comes first,
 * then the keys that end the edit, then typed characters through the filter. An ending key and a
 * loss of focus both lead to SendResult, which asks the derived class for its Result and emits it
 * once. The text as first shown is kept, because Esc restores it and Result compares with it to
 * see whether the user changed anything.
 */
#include "controls/inplaceedit.h"

#include "controls/gridcell.h"
#include "foundation/localehelpers.h"
#include "platform/prompt.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QFocusEvent>
#include <QFontMetrics>
#include <QKeyEvent>
#include <QMenu>
#include <QTimer>

#include <algorithm>

namespace {

const QChar kLineBreakMark(0x00B6); // "¶"

bool AltWithoutCtrl(Qt::KeyboardModifiers modifiers)
{
    // AltGr arrives as Ctrl+Alt on some systems and types characters.
    return (modifiers & Qt::AltModifier) && !(modifiers & Qt::ControlModifier);
}

// Home and End do not end the edit, but they too must reach keyPressEvent, where they hand the
// arrow keys over to the caret.
bool IsEditorKey(int key)
{
    switch (key) {
    case Qt::Key_Escape:
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_Tab:
    case Qt::Key_Backtab:
    case Qt::Key_Left:
    case Qt::Key_Right:
    case Qt::Key_Up:
    case Qt::Key_Down:
    case Qt::Key_PageUp:
    case Qt::Key_PageDown:
    case Qt::Key_Home:
    case Qt::Key_End:
        return true;
    default:
        return false;
    }
}

// Text of nothing but white space becomes a null string; other text comes back untrimmed.
QString Blank(const QString& text)
{
    return text.trimmed().isEmpty() ? QString() : text;
}

GridItem TextResult(const QString& text)
{
    GridItem result;
    result.mask = GVIF_TEXT | GVIF_TYPE;
    result.type = GVT_TEXT;
    result.text = text;
    result.textIsNull = false;
    return result;
}

} // namespace

// Start is left to the derived constructors: it may call AcceptsCharacter, which during this
// constructor would still be the base version that takes everything.
CInPlaceLineEdit::CInPlaceLineEdit(QWidget* parent, const QRect& rect, Qt::Alignment alignment, int id, int row,
                                   int column)
    : QLineEdit(parent), CInPlaceCell(id, row, column)
{
    setGeometry(rect);
    setAlignment(alignment | Qt::AlignVCenter);
    if (parent)
        setFont(parent->font());
}

void CInPlaceLineEdit::Start(const QString& shownText, int firstChar)
{
    // Kept before the first character goes in. A cell showing "12" and opened by typing 5 holds
    // "5" here, yet Esc still brings back "12".
    m_shownText = shownText;
    setText(shownText);
    show();
    setFocus(Qt::OtherFocusReason);
    // Backspace takes off the last character only: "12" opens as "1".
    if (firstChar == '\b') {
        end(false);
        backspace();
    } else if (firstChar == kEndKeyReturn) {
        end(false);
    } else {
        selectAll();
        // A typed character replaces the text; a click, Space, Tab, 10, a navigation key or
        // any other control character only selects it.
        if (firstChar > ' ') {
            // A full code point, so a character outside the 16-bit range becomes its surrogate
            // pair. If the filter refuses it, the old text stays, still selected.
            const char32_t code = static_cast<char32_t>(firstChar);
            TypeCharacters(QString::fromUcs4(&code, 1));
        }
    }
    // Set after the first character, which does not count as typing.
    m_arrowsEnd = firstChar != kEditStartMouse;
}

void CInPlaceLineEdit::InsertTyped(const QString& text)
{
    insert(text);
    m_arrowsEnd = false;
    CharacterInserted();
}

// All or nothing: one refused character drops the whole text. Control characters are not put to
// the filter.
bool CInPlaceLineEdit::TypeCharacters(const QString& text)
{
    for (const QChar c : text) {
        if (c.unicode() >= ' ' && !AcceptsCharacter(c)) {
            QApplication::beep();
            return false;
        }
    }
    InsertTyped(text);
    return true;
}

bool CInPlaceLineEdit::event(QEvent* event)
{
    // Accepting the override makes Qt deliver the key as an ordinary key press instead of firing a
    // shortcut.
    if (event->type() == QEvent::ShortcutOverride) {
        // The keys that end the edit and Alt combinations are the editor's while it is open: no
        // dialog default button, no menu mnemonic. Other shortcuts of the window still work.
        const auto* key = static_cast<QKeyEvent*>(event);
        if (AltWithoutCtrl(key->modifiers()) || IsEditorKey(key->key())) {
            event->accept();
            return true;
        }
    }
    // Taken before the base class, whose event handling would use Tab to move the focus and never
    // call keyPressEvent.
    if (QKeyEvent* tab = InPlaceTabPress(event)) {
        keyPressEvent(tab);
        return true;
    }
    return QLineEdit::event(event);
}

void CInPlaceLineEdit::keyPressEvent(QKeyEvent* event)
{
    const Qt::KeyboardModifiers modifiers = event->modifiers();
    if (AltWithoutCtrl(modifiers)) {
        event->accept();
        return;
    }
    // Ahead of the common keys, so that a Shift+Enter meant as a line break does not end the edit.
    if (HandleKey(event))
        return;
    switch (event->key()) {
    case Qt::Key_Home:
    case Qt::Key_End:
        m_arrowsEnd = false;
        QLineEdit::keyPressEvent(event);
        return;
    case Qt::Key_Left:
    case Qt::Key_Right:
        if (m_arrowsEnd)
            EndWithKey(EndKeyOf(event->key(), false));
        else
            QLineEdit::keyPressEvent(event);
        return;
    case Qt::Key_Up:
    case Qt::Key_Down:
    case Qt::Key_PageUp:
    case Qt::Key_PageDown:
    case Qt::Key_Tab:
    case Qt::Key_Backtab:
    case Qt::Key_Return:
    case Qt::Key_Enter:
        EndWithKey(EndKeyOf(event->key(), modifiers & Qt::ControlModifier));
        return;
    case Qt::Key_Escape:
        // The text goes back first, because EndWithKey sends the result and Result reads the
        // field.
        setText(m_shownText);
        EndWithKey(kEndKeyEscape);
        return;
    default:
        break;
    }
    const QString text = event->text();
    // Inserted here and not by QLineEdit, so that the filter sees it. Backspace has a control
    // character as its text and goes on to QLineEdit. The event is accepted even after a refusal,
    // which keeps it from reaching the grid.
    if (!text.isEmpty() && text.at(0).unicode() >= ' ' && !(modifiers & Qt::ControlModifier)) {
        TypeCharacters(text);
        event->accept();
        return;
    }
    QLineEdit::keyPressEvent(event);
}

void CInPlaceLineEdit::focusOutEvent(QFocusEvent* event)
{
    QLineEdit::focusOutEvent(event);
    // A context menu borrows the focus and gives it back.
    if (event->reason() != Qt::PopupFocusReason)
        SendResult();
}

void CInPlaceLineEdit::EndWithKey(int key)
{
    // Must come before the focus moves: focusOutEvent runs inside setFocus and sends the result
    // with the end key of that moment.
    SetEndKey(key);
    // The focus going back to the grid sends the result; where it cannot move (the window is
    // not active), the result is sent here.
    if (QWidget* grid = parentWidget())
        grid->setFocus(Qt::OtherFocusReason);
    SendResult();
}

void CInPlaceLineEdit::SendResult()
{
    // Tested here as well as in Finish, because building a second Result could queue a second
    // message box.
    if (!ResultSent())
        Finish(this, Result(), [this](const GridItem& result) { emit EndEdit(result); });
}

CInPlaceEdit::CInPlaceEdit(QWidget* parent, const QRect& rect, Qt::Alignment alignment, int id, int row, int column,
                           const QString& initialText, int firstChar, int filter, bool lineBreaks)
    : CInPlaceLineEdit(parent, rect, alignment, id, row, column), m_filter(filter), m_lineBreaks(lineBreaks)
{
    // A line edit has one line, so "a\rb" is shown as "a¶b". ShownText holds the marks too, which
    // keeps it comparable with text().
    QString shown = initialText;
    shown.replace(QLatin1Char('\r'), kLineBreakMark);
    Start(shown, firstChar);
}

GridItem CInPlaceEdit::Result() const
{
    // A number cell keeps its number when what was typed reads as none, and the user is told.
    const int numberType = m_filter == FilterInteger ? GVT_INTEGER : m_filter == FilterReal ? GVT_REAL : GVT_TEXT;
    // Unchanged text is never refused. The filter looks at single characters, so "1-2" can be
    // typed into an integer cell and is judged only here.
    if (numberType != GVT_TEXT && text() != ShownText() && GridRefusesText(numberType, text())) {
        // Runs from the event loop, when this editor may already be gone: it is tied to qApp and
        // captures copies only.
        QTimer::singleShot(0, qApp, [typed = text().trimmed(), numberType] {
            AfxMessageBox(GridRefusalMessage(numberType, typed), MB_ICONWARNING);
        });
        return TextResult(ShownText());
    }
    QString value = text();
    value.replace(kLineBreakMark, QLatin1Char('\r'));
    return TextResult(value);
}

bool CInPlaceEdit::AcceptsCharacter(QChar c) const
{
    const bool digit = c >= QLatin1Char('0') && c <= QLatin1Char('9');
    const bool sign = c == QLatin1Char('-') || c == QLatin1Char('+');
    switch (m_filter) {
    case FilterInteger:
        return digit || sign;
    case FilterReal:
        return digit || sign || c == QLatin1Char(',') || c == QLatin1Char('.');
    default:
        return true;
    }
}

// The two extra spaces leave some room after the text. With the editor at x 150 in a grid 200
// wide, text that needs 80 gets 50. The editor never shrinks, even if it already reaches past the
// grid's edge.
void CInPlaceEdit::CharacterInserted()
{
    // Grows to the right to show what was typed, not beyond the grid.
    const int wanted = QFontMetrics(font()).horizontalAdvance(text() + QStringLiteral("  "));
    if (wanted <= width())
        return;
    int widest = wanted;
    if (const QWidget* grid = parentWidget())
        widest = std::min(wanted, grid->width() - x());
    if (widest > width())
        resize(widest, height());
}

bool CInPlaceEdit::HandleKey(QKeyEvent* event)
{
    // The clipboard keys are handled here because QLineEdit's own would copy the "¶" marks as they
    // stand.
    if (event->matches(QKeySequence::Copy)) {
        Copy();
        return true;
    }
    if (event->matches(QKeySequence::Cut)) {
        Cut();
        return true;
    }
    if (event->matches(QKeySequence::Paste)) {
        Paste();
        return true;
    }
    const bool enter = event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
    // Keypad Enter carries the keypad modifier, so it needs no Shift. Without line breaks allowed,
    // it falls through and ends the edit.
    if (enter && m_lineBreaks && (event->modifiers() & (Qt::ShiftModifier | Qt::KeypadModifier))) {
        InsertTyped(QString(kLineBreakMark));
        return true;
    }
    return false;
}

void CInPlaceEdit::contextMenuEvent(QContextMenuEvent* event)
{
    // The menu's clipboard entries go through the line-break conversion too.
    QMenu* menu = createStandardContextMenu();
    // popup returns at once, so the menu has to delete itself when it closes.
    menu->setAttribute(Qt::WA_DeleteOnClose);
    const QList<QAction*> actions = menu->actions();
    for (QAction* action : actions) {
        void (CInPlaceEdit::*own)() = nullptr;
        if (action->objectName() == QLatin1String("edit-copy"))
            own = &CInPlaceEdit::Copy;
        else if (action->objectName() == QLatin1String("edit-cut"))
            own = &CInPlaceEdit::Cut;
        else if (action->objectName() == QLatin1String("edit-paste"))
            own = &CInPlaceEdit::Paste;
        if (own) {
            // Without this the standard slot would run as well, and Paste would insert the text
            // twice.
            action->disconnect(this);
            connect(action, &QAction::triggered, this, own);
        }
    }
    menu->popup(event->globalPos());
}

bool CInPlaceEdit::PutSelectionOnClipboard()
{
    QString selection = selectedText();
    // Two steps, through the cell's own form: "a¶b" becomes "a\rb" and then "a\r\nb".
    selection.replace(kLineBreakMark, QLatin1Char('\r'));
    selection.replace(QLatin1Char('\r'), QStringLiteral("\r\n"));
    QClipboard* clipboard = QApplication::clipboard();
    clipboard->setText(selection);
    // Read back so that Cut removes nothing the clipboard does not hold.
    return clipboard->text() == selection;
}

void CInPlaceEdit::Copy()
{
    PutSelectionOnClipboard();
}

void CInPlaceEdit::Cut()
{
    if (!hasSelectedText() || !PutSelectionOnClipboard())
        return;
    // Read before setText, which clears the selection. With "bc" selected in "abcd", the start is
    // 1, "ad" remains and the caret stands between the two letters.
    const int start = selectionStart();
    QString rest = text();
    rest.remove(start, selectedText().size());
    setText(rest);
    setCursorPosition(start);
}

void CInPlaceEdit::Paste()
{
    QString pasted = QApplication::clipboard()->text();
    // Pairs go first, or "a\r\nb" would end up with two marks instead of one.
    pasted.replace(QStringLiteral("\r\n"), QStringLiteral("\r"));
    pasted.replace(QLatin1Char('\n'), QLatin1Char('\r'));
    pasted.replace(QLatin1Char('\r'), kLineBreakMark);
    // Pasted text does not pass the character filter; in a number cell Result judges it.
    insert(pasted);
}

CInPlaceReformatted::CInPlaceReformatted(QWidget* parent, const QRect& rect, Qt::Alignment alignment, int id,
                                         int row, int column, const QVariant& initial, const QString& shownText,
                                         int firstChar, int cellType, Read read, Show show)
    : CInPlaceLineEdit(parent, rect, alignment, id, row, column), m_initial(initial), m_cellType(cellType),
      m_read(read), m_show(show)
{
    Start(shownText, firstChar);
}

// Blank text returns early with no value set, which empties the cell. Unchanged text gives back
// the initial value without being read again, so nothing its display leaves out is lost. Changed
// text that does not read also falls back to the initial value.
GridItem CInPlaceReformatted::Result() const
{
    GridItem result = TextResult(QString());
    result.mask |= GVIF_VALUE;
    result.type = m_cellType;
    const QString typed = Blank(text());
    if (typed.isEmpty())
        return result;
    QVariant value = m_initial;
    if (text() != ShownText()) {
        const QVariant read = m_read(typed);
        if (read.isValid()) {
            value = read;
        } else {
            // The user is told once the edit has ended: a box now would take the focus mid-edit.
            QTimer::singleShot(0, qApp, [typed, type = m_cellType] {
                AfxMessageBox(GridRefusalMessage(type, typed), MB_ICONWARNING);
            });
        }
    }
    result.value = value;
    // Made from the value, not from what was typed, so the cell shows its usual format whatever
    // the user's spelling.
    result.text = value.isValid() ? m_show(value) : QString();
    return result;
}

// The field shows the long-year form while the result carries the numeric one. The two lambdas are
// passed as plain function pointers and so cannot capture anything.
CInPlaceDate::CInPlaceDate(QWidget* parent, const QRect& rect, Qt::Alignment alignment, int id, int row, int column,
                           const COleDateTime& initial, int firstChar)
    : CInPlaceReformatted(
          parent, rect, alignment, id, row, column, GridDateValue(initial), FormatShortDateLongYear(initial),
          firstChar, GVT_DATE, [](const QString& typed) { return GridDateValue(ParseLocaleDate(typed)); },
          [](const QVariant& value) { return FormatShortDateNumeric(GridDateOf(value)); })
{
    setToolTip(QStringLiteral("A date typed without its year is taken in %1.").arg(UserToday().year()));
}

CInPlaceCurrency::CInPlaceCurrency(QWidget* parent, const QRect& rect, Qt::Alignment alignment, int id, int row,
                                   int column, const COleCurrency& initial, int firstChar)
    : CInPlaceReformatted(
          parent, rect, alignment, id, row, column,
          initial.GetStatus() == COleCurrency::valid ? QVariant::fromValue(initial) : QVariant(),
          FormatCurrency(initial), firstChar, GVT_CURRENCY,
          [](const QString& typed) {
              // An amount whose status is not valid becomes an empty QVariant, the sign by which
              // Result knows that the text did not read.
              const COleCurrency amount = ParseCurrency(typed);
              return amount.GetStatus() == COleCurrency::valid ? QVariant::fromValue(amount) : QVariant();
          },
          [](const QVariant& value) { return FormatCurrency(GridCurrencyOf(value)); })
{
}
