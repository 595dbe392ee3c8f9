#pragma once

// The graphics of a job file ("@Graphics") and the graphics its images refer to.

#include "document/store/graphictypes.h"
#include "foundation/objectid.h"
#include <QList>

class CWkzStoreContext;
class QWidget;

class CGraphicsWkz {
public:
    explicit CGraphicsWkz(CWkzStoreContext& context);
    ~CGraphicsWkz();
    CGraphicsWkz(const CGraphicsWkz&) = delete;
    CGraphicsWkz& operator=(const CGraphicsWkz&) = delete;

    // The topic's storage of the job file, in the container's order; reset empties it.
    void Load();
    void Save();
    void Reset();
    // Empties the cache of full-size pictures.
    void ClearFullCache();
    // The graphics the individual images refer to: noted after an open or a new job; before
    // a save, those no image refers to any more are removed.
    void UpdateReferencedGraphics();
    void RemoveUnreferencedGraphics();
    // Every graphic's source keeps its file name only.
    void StripGraphicPaths();

    CObjectID AddGraphic(const CGraphicValue& value, const CStringW& source);
    CGraphicNamedValue GetGraphic(const CStringW& name, bool full);
    void RemoveGraphic(const CObjectID& graphic);
    CStringW GetGraphicName(const CObjectID& graphic);
    CStringW GetGraphicPath(const CObjectID& graphic);
    QList<CObjectID> GetGraphics();
    CStringW ResolveGraphicPath(const CStringW& name);

private:
    CWkzStoreContext& m_context;
};
