#pragma once

// The job's library of designs as the stores own it: made on first use, with the designs
// folder lists of the program's template search paths, and the design key maps that the
// processing of pre-orders resolves keys with.

#include "document/orders/designkeymaps.h"

#include <memory>

class CDesigns;

struct DesignsDeleter {
    void operator()(CDesigns* designs) const;
};
using DesignsHolder = std::unique_ptr<CDesigns, DesignsDeleter>;

CDesigns* GetOrCreateJobDesigns(DesignsHolder& holder);

// The key maps of the first two design sets, from the root folder.
DesignKeyMaps BuildDesignKeyMaps(CDesigns* designs);
