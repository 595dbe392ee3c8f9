#pragma once

// The masks of an SQL job: rows of Masks holding each distinct mask of the job once, as a
// draft, with the full-size copies in the job's auxiliary database on this machine.

#include "document/resources/maskcache.h"
#include "document/resources/pictureblobs.h"
#include "document/store/documentimpl.h"
#include "document/store/storeops.h"
#include "document/store/storepart.h"
#include "foundation/objectid.h"
#include "imaging/ovuimage.h"

#include <QList>

#include <map>

class CSqlStoreContext;

class CMasksSql : CPictureKindSql<CMaskPictureCache> {
public:
    explicit CMasksSql(CSqlStoreContext& context);
    ~CMasksSql();

    using CPictureKindSql::Reset;
    // Empties the cache of full-size pictures.
    void ClearFullCache();

    // The operations of the store interface that the part answers, as their tables list
    // them. Of these:
    // AddMask: an equal mask already stored (the same content key) keeps its code, and nothing is
    // run. A null picture raises E_POINTER. A failing auxiliary copy raises after the row and the
    // caches are there, so that adding again finds the mask.
    // GetMaskImage: null when there is none; the full mask only from an auxiliary database.
    // RemoveMask: an SQL job never deletes its masks.
    // GetMasks: in the order of their codes.
#define STORE_OP(...) STORE_DECLARE(__VA_ARGS__)
#include "document/store/ops/masks.def"
};
