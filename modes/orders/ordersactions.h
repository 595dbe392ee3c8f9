#pragma once

// The find operations that the Orders tools pane and the frame ask of the view and its pages.

#include "foundation/objectid.h"
#include "platform/wintypes.h"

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
