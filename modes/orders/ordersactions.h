#pragma once

// The find operations that the Orders tools pane and the frame ask of the view and its pages.

#include "document/store/orderobject.h"
#include "platform/wintypes.h"

// A find selects and shows what belongs to the object and answers whether anything was
// found; the caller beeps or gives up otherwise.
class COrdersActions {
public:
    virtual ~COrdersActions() = default;

    // A subject, family, folder or customer; a page answers false for a kind it does not find.
    virtual bool FindObject(const COrderObject& /*object*/) { return false; }
    // The order text the user typed.
    virtual bool FindOrder(const CStringW& /*text*/) { return false; }
    // step: +1 the next row of the find result, -1 the previous one.
    virtual bool CanFindStep(int /*step*/) { return false; }
    virtual void FindStep(int /*step*/) {}
};
