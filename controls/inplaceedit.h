#pragma once

// The short-lived editors the grid opens over one cell: plain, integer, real and multi-line text
// (CInPlaceEdit), dates (CInPlaceDate) and currency amounts (CInPlaceCurrency). Each is a child
// of the widget the cell rectangle is relative to, takes the focus at once and ends when it
// loses it: it then emits EndEdit once (the result, with the key that ended the edit in param),
// hides and deletes itself. The grid never deletes an editor.
//
// The first character tells what started the edit (kEditStartMouse for a click, a typed
// character, Backspace, Return, or a navigation key negated: see griditem.h). Up, Down, Page Up,
// Page Down, Tab, Ctrl+Enter (10), Return and Esc end the edit; Left and Right end it too
// unless it was started by a click or the user has typed or pressed Home or End since.

#include "controls/inplacecell.h"
#include "platform/olecurrency.h"
#include "platform/oledatetime.h"

#include <QLineEdit>


// What the three edit-based editors share.
class CInPlaceLineEdit : public QLineEdit, public CInPlaceCell {
    Q_OBJECT

signals:
    void EndEdit(const GridItem& result);

protected:
    CInPlaceLineEdit(QWidget* parent, const QRect& rect, Qt::Alignment alignment, int id, int row, int column);

    // Shows the text, takes the focus and places the caret by the first character; called last
    // by each editor's constructor.
    void Start(const QString& shownText, int firstChar);
    // The text Esc puts back.
    const QString& ShownText() const { return m_shownText; }

    // The text field and mask of the result; row, column and end key are filled in here.
    virtual GridItem Result() const = 0;
    // A printable character the editor takes; a refused one beeps and is dropped.
    virtual bool AcceptsCharacter(QChar) const { return true; }
    // After an accepted character went in.
    virtual void CharacterInserted() {}
    // A key the editor handles itself before the common ones; true when it did.
    virtual bool HandleKey(QKeyEvent*) { return false; }

    // Inserts text as typed: the arrow keys stop ending the edit.
    void InsertTyped(const QString& text);

    bool event(QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;

private:
    // Typed characters through the filter; false when refused.
    bool TypeCharacters(const QString& text);
    void EndWithKey(int key);
    void SendResult();

    QString m_shownText;
    bool m_arrowsEnd = true;
};

// Text, integer, real and multi-line cells. A carriage return shows as "¶"; with line breaks
// allowed, Shift+Enter or the keypad Enter inserts one. The clipboard holds CR LF for it.
class CInPlaceEdit : public CInPlaceLineEdit {
    Q_OBJECT

public:
    enum Filter : int { FilterAny = 0, FilterInteger = 1, FilterReal = 2 };

    CInPlaceEdit(QWidget* parent, const QRect& rect, Qt::Alignment alignment, int id, int row, int column,
                 const QString& initialText, int firstChar, int filter, bool lineBreaks);

    // The selection on the clipboard with line breaks as CR LF (an empty text when nothing is
    // selected); Cut removes the selection when the clipboard took it.
    void Copy();
    void Cut();
    // The clipboard's text with its line breaks as "¶", replacing the selection.
    void Paste();

protected:
    GridItem Result() const override;
    bool AcceptsCharacter(QChar c) const override;
    void CharacterInserted() override;
    bool HandleKey(QKeyEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;

private:
    // The selection as the clipboard holds it; false when the clipboard did not take it.
    bool PutSelectionOnClipboard();

    int m_filter;
    bool m_lineBreaks;
};

// Cells whose typed text is read as a value: the result carries the value and the text the
// cell shows for it. An empty text empties the cell; a text that does not read keeps what the
// cell held, and the user is told.
class CInPlaceReformatted : public CInPlaceLineEdit {
protected:
    // The cell's value read from the typed text; an empty QVariant when it does not read.
    using Read = QVariant (*)(const QString& typed);
    // The text the cell shows for a value.
    using Show = QString (*)(const QVariant& value);
    CInPlaceReformatted(QWidget* parent, const QRect& rect, Qt::Alignment alignment, int id, int row, int column,
                        const QVariant& initial, const QString& shownText, int firstChar, int cellType, Read read,
                        Show show);

    GridItem Result() const override;

private:
    QVariant m_initial;
    int m_cellType;
    Read m_read;
    Show m_show;
};

// Date cells: edited with a four-digit year, read in the user's date order, shown as a numeric
// short date.
class CInPlaceDate : public CInPlaceReformatted {
    Q_OBJECT

public:
    CInPlaceDate(QWidget* parent, const QRect& rect, Qt::Alignment alignment, int id, int row, int column,
                 const COleDateTime& initial, int firstChar);
};

// Currency cells: the amount in the user's currency format, its number read as the user typed
// it ("29.50" is 29,50 under German).
class CInPlaceCurrency : public CInPlaceReformatted {
    Q_OBJECT

public:
    CInPlaceCurrency(QWidget* parent, const QRect& rect, Qt::Alignment alignment, int id, int row, int column,
                     const COleCurrency& initial, int firstChar);
};
