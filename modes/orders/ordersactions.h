#pragma once

// What the Orders mode's panes and pages share: who is active, and the find operations that
// the tools pane and the frame ask of the view.

#include "foundation/objectid.h"
#include "platform/wintypes.h"

// The owner sets the flag and the object hears of it only when it changes.
class CActive {
public:
    virtual ~CActive() = default;

    bool IsActive() const { return m_active; }
    void SetActive(bool active)
    {
        if (m_active == active)
            return;
        m_active = active;
        OnActiveChange(active);
    }

protected:
    virtual void OnActiveChange(bool /*active*/) {}

private:
    bool m_active = false;
};

// A find selects and shows what belongs to the object and answers whether anything was
// found; the caller beeps or gives up otherwise.
class COrdersActions {
public:
    virtual ~COrdersActions() = default;

    virtual bool FindItem(const CObjectID& /*subject*/) { return false; }
    virtual bool FindFamily(const CObjectID& /*family*/) { return false; }
    virtual bool FindFolder(const CObjectID& /*folder*/) { return false; }
    virtual bool FindCustomer(const CObjectID& /*customer*/) { return false; }
    // The order text the user typed.
    virtual bool FindOrder(const CStringW& /*text*/) { return false; }
    virtual bool CanFindNext() { return false; }
    virtual bool CanFindPrevious() { return false; }
    virtual void FindNext() {}
    virtual void FindPrevious() {}
};
