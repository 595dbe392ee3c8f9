#pragma once

// A list of entries to pick one from: each entry has a text, a small integer flag (an entry
// with a flag other than 0 is drawn in the grey text colour) and a value. At most one entry
// is current. The list tells its owner when the current entry changes (currentChanged,
// also when the program sets it) and when the current entry is double-clicked (picked,
// after OnItemPicked).

#include <QListWidget>
#include <QVariant>

class CPickList : public QListWidget {
    Q_OBJECT

public:
    explicit CPickList(QWidget* parent = nullptr);
    ~CPickList() override;

    // No entries, no current entry, scrolled to the top; nobody is told.
    void RemoveAllItems();
    // The index of the new entry; with select it becomes the current one.
    int AddItem(const QString& text, int flag, bool select);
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
    // Ignored when out of range or already current; otherwise tells the owner.
    void SetCurSel(int index);
    // The next or previous entry becomes current (the first when none is); nothing at the end.
    void SelectNextItem();
    void SelectPrevItem();
    // Scroll by a visible page; the current entry stays.
    void PageDown();
    void PageUp();
    // The height of every entry in pixels.
    void SetItemHeight(int pixels);
    int GetItemHeight() const { return m_itemHeight; }

signals:
    void currentChanged(int index);
    void picked(int index);

protected:
    // Called for the current entry on a double-click, before picked.
    virtual void OnItemPicked(int index);

private:
    int m_itemHeight = 0;
};
