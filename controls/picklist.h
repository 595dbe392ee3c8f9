#pragma once

// A single-column list of text entries to pick one from, drawn by the list itself. An entry
// has a text, a small integer flag (an entry with a flag other than 0 is dimmed: drawn in the
// grey text colour, and still pickable) and a value; a separator is drawn as a line and never
// becomes current. At most one entry is current; every entry has the same height.
//
// It serves as a pop-up under an edit field, whose holder keeps the focus in the edit, forwards
// Up, Down, Page Up and Page Down to the list and refills it as the user types (the list does
// no type-ahead of its own), and as the drop-down of a grid cell.
//
// The owner is told through signals: currentChanged when SetCurSel (or a click, or the mouse
// with PLS_TRACK) changes the current entry, entryClicked when a click picked an entry (after
// OnItemPicked), picked when the current entry is double-clicked (after OnItemDblClk), and
// focusGained and focusLost.

#include <QListWidget>
#include <QPoint>
#include <QRect>
#include <QVariant>

class CPickList : public QListWidget {
    Q_OBJECT

public:
    // Style bits.
    enum : int {
        // The current entry follows the mouse, and a click does not take the focus.
        PLS_TRACK = 1,
        // A size grip in the bottom-right corner lets the user resize the (pop-up) list.
        PLS_SIZEGRIP = 2,
    };

    explicit CPickList(QWidget* parent = nullptr, int styleBits = 0);
    ~CPickList() override;

    int GetStyle() const { return m_style; }

    // No entries, no current entry, scrolled to the top; nobody is told.
    void RemoveAllItems();
    // The index of the new entry; with select it becomes the current one (nobody is told).
    int AddItem(const QString& text, int flag, bool select);
    // The index of the new separator line.
    int AddSeparator();
    // The index removed, or -1 when out of range. The current entry stays the same entry; it
    // is gone when it was the removed one.
    int DeleteItem(int index);
    bool IsSeparator(int index) const;
    // Replaces the text when it differs.
    void SetItemText(int index, const QString& text);
    // An index out of range is ignored.
    void SetItemData(int index, const QVariant& value);
    // Nothing for an index out of range.
    QVariant GetItemData(int index) const;
    int GetItemFlag(int index) const;
    int GetCount() const { return count(); }
    // -1 when there is none.
    int GetCurSel() const { return currentRow(); }
    // Empty when there is no current entry.
    QString GetCurText() const;
    // Ignored when out of range, a separator or already current; otherwise tells the owner.
    // It does not scroll.
    void SetCurSel(int index);
    // The next (previous) entry that is not a separator becomes current, scrolled into view;
    // without a current entry the search starts at the first (last) entry; at the end the
    // current entry stays. Nobody is told.
    void SelectNextItem();
    void SelectPrevItem();

    int GetTopIndex() const;
    // Clamped so that the list is never scrolled past its last page.
    void SetTopIndex(int index);
    // Scrolls the least needed to show the entry whole: to the top when it is above the list,
    // as the last whole line when it is below.
    void EnsureVisible(int index);
    // Scroll by a visible page, keeping one line of the old page in view; the current entry
    // stays.
    void PageDown();
    void PageUp();
    // The number of whole lines the list shows.
    int VisibleLines() const;

    // The height of every entry in pixels: from the font the first time it is asked for,
    // unless set; -1 measures it again.
    void SetItemHeight(int pixels);
    int GetItemHeight() const;

    // Off while filling the list in many steps; on repaints.
    void SetRedraw(bool redraw);

signals:
    void currentChanged(int index);
    void entryClicked(int index);
    void picked(int index);
    void focusGained();
    void focusLost();

protected:
    // Called when a click picked an entry, before entryClicked.
    virtual void OnItemPicked(int index);
    // Called for the current entry on a double click, before picked.
    virtual void OnItemDblClk(int index);

    bool eventFilter(QObject* watched, QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    // The entry under a point of the viewport, -1 past the end.
    int EntryAt(const QPoint& point) const;
    void MakeCurrent(int index);
    void PlaceSizeGrip();

    int m_style = 0;
    mutable int m_itemHeight = -1;
    QWidget* m_sizeGrip = nullptr;
    // While the grip is dragged: where the button went down (global) and the list's geometry
    // then.
    bool m_resizing = false;
    QPoint m_resizeStart;
    QRect m_resizeFrom;
};
