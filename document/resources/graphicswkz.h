#pragma once

// The graphics of a job file ("@Graphics") and the graphics its images refer to.

#include "document/resources/graphiclist.h"
#include "document/store/graphictypes.h"
#include "document/store/storeops.h"
#include "document/store/storepart.h"
#include "foundation/objectid.h"
#include "foundation/objectlinksonemany.h"
#include "platform/storage/storageapi.h"

#include <QList>

#include <set>

class CWkzStoreContext;
class QWidget;

class CGraphicsWkz : CStorePartOn<CWkzStoreContext> {
public:
    using CStorePartOn::CStorePartOn;
    ~CGraphicsWkz();

    // The topic's storage of the job file, in the container's order; reset empties it.
    void Load();
    void Save();
    void Reset();
    // Empties the cache of full-size pictures.
    void ClearFullCache();
    // The graphics the job's objects refer to (the Graphic fields of the job, its folders,
    // subjects, families and images): noted after an open or a new job; before a save,
    // those noted that nothing refers to any more are removed.
    void UpdateReferencedGraphics();
    void RemoveUnreferencedGraphics();
    // Every graphic's source keeps its file name only.
    void StripGraphicPaths();

    // The operations of the store interface that the part answers, as their tables list
    // them.
#define STORE_OP(...) STORE_DECLARE(__VA_ARGS__)
#include "document/store/ops/graphics.def"

private:
    // The topic's storage, opened; made when missing and create is asked on a writable
    // job; null when it is not there.
    StoragePtr GraphicsStorage(bool create) const;
    // The graphic's stream; null when there is none.
    StreamPtr GraphicStream(const CObjectID& id) const;
    CGraphicValue ReadGraphicStream(const CObjectID& id, bool full) const;
    CStringW GetGraphicPathOf(const CStringW& source);
    std::set<CObjectID> HeldGraphics() const;
    DWORD PreviewBudget() const;

    CGraphicList m_list;
    CObjectLinksOneMany m_links; // written back as read
    std::set<CObjectID> m_referenced;
    CGraphicValueCache m_previewCache{16};
    CGraphicValueCache m_fullCache{16};
};
