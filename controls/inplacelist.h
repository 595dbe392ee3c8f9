#pragma once

// The grid's drop-down editor for a cell with a list of choices: a pop-up pick list placed under
// the cell (above it where the screen has more room there; screen coordinates), at least as
// wide as the cell and tall enough for every choice up to sixteen, with the grid's font and
// the focus. The arrow keys, Home and End move through it; typed letters find the entry that
// begins with them (the same letter again: the next such entry). It ends when it loses the
// focus: it then emits EndEdit once, built from the current entry, with the key that ended the
// edit in param, hides and deletes itself.
//
// In value mode the entries are the column's choices and the result is the picked value (mask
// GVIF_PARAM | GVIF_VALUE, an empty value when no entry is current); in text mode the entries
// are texts and the result is the picked text (mask GVIF_PARAM | GVIF_TEXT, textIsNull when no
// entry is current).

#include "controls/inplacecell.h"
#include "controls/picklist.h"

#include <QElapsedTimer>
#include <QStringList>

class CInPlaceList : public CPickList, public CInPlaceCell {
    Q_OBJECT

public:
    // Value mode: the current entry is the first whose value equals the cell's.
    CInPlaceList(QWidget* grid, const QRect& cellRect, int id, int row, int column, const GridChoices& choices,
                 const QVariant& value, int firstChar);
    // Text mode: the current entry is the first whose text equals the cell's (case-sensitive).
    CInPlaceList(QWidget* grid, const QRect& cellRect, int id, int row, int column, const QStringList& texts,
                 const QString& text, int firstChar);

signals:
    void EndEdit(const GridItem& result);

protected:
    // A click on an entry ends the edit as Return does.
    void OnItemPicked(int index) override;

    bool event(QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;

private:
    CInPlaceList(QWidget* grid, int id, int row, int column, bool valueMode);
    // Places the list by the cell, wide enough for the texts, and takes the focus.
    void Open(const QRect& cellRect, const QStringList& texts);
    // Makes current the entry that begins with what was typed lately.
    void TypeAhead(const QString& typed);
    void EndWithKey(int key);
    void SendResult();

    QWidget* m_grid;
    bool m_valueMode;
    int m_startIndex = -1;
    // The letters typed without a pause, and when the last came.
    QString m_typed;
    QElapsedTimer m_typing;
};
