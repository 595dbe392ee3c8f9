#pragma once

// A one-column list of labelled entries, each carrying a value text, on the grid control: a
// dialog's short list of named choices. It tells its owner of selection, clicks and double
// clicks and sends its parent no notifications at all.

#include "controls/gridctrl.h"
#include "foundation/objectid.h"

#include <map>

class CButtonListCtl;

// What the list tells its owner; every call does nothing unless overridden.
class CButtonListCtlOwner {
public:
    virtual ~CButtonListCtlOwner() = default;
    // The value text of the row that became selected (empty when none did).
    virtual void SelectionChanged(CButtonListCtl* /*list*/, const QString& /*value*/) {}
    virtual void Clicked(CButtonListCtl* /*list*/) {}
    virtual void DoubleClicked(CButtonListCtl* /*list*/) {}
};

class CButtonListCtl : public CGridCtrl {
public:
    // The owner is not owned and may be null.
    explicit CButtonListCtl(CButtonListCtlOwner* owner, QWidget* parent = nullptr, int id = 0);

    // The ellipsis mode each new entry's cell gets.
    int m_ellipsis = kEllipsisEnd;

    // Appends an entry and returns its row; a later entry with the same value takes the
    // value's place in the index.
    int Add(const QString& value, const QString& label, bool select);
    void Clear();
    // Selects the entry with the value and makes it the focus row, or clears the selection
    // when no entry has it.
    void Select(const QString& value, bool scroll);
    // The focus row's value; empty when no row has the focus. Raises a `_com_error` when
    // the row's data is no text.
    QString GetSelectedValue() const;

protected:
    bool OnNotifyParent(GridNotify& notify, long* result) override;
    // Notifications that bypass OnNotifyParent (key presses) stop here too.
    void PassNotify(const GridNotify& notify) override;

private:
    CButtonListCtlOwner* m_owner;
    // Ordered as identifiers, so that the values "9" and "10" are told apart as numbers.
    std::map<CObjectID, int> m_index;
};
