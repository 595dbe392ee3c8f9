#pragma once

// The graphics of an SQL job, with the full pictures of embedded graphics in the auxiliary database.

#include "document/store/graphictypes.h"
#include "foundation/objectid.h"
#include <QList>

class CSqlStoreContext;
class QWidget;

class CGraphicsSql {
public:
    explicit CGraphicsSql(CSqlStoreContext& context);
    ~CGraphicsSql();
    CGraphicsSql(const CGraphicsSql&) = delete;
    CGraphicsSql& operator=(const CGraphicsSql&) = delete;

    // Forgets everything read: the next use reads again.
    void Reset();
    // Empties the cache of full-size pictures.
    void ClearFullCache();

    CObjectID AddGraphic(const CGraphicValue& value, const CStringW& source);
    CGraphicNamedValue GetGraphic(const CStringW& name, bool full);
    void RemoveGraphic(const CObjectID& graphic);
    CStringW GetGraphicName(const CObjectID& graphic);
    CStringW GetGraphicPath(const CObjectID& graphic);
    QList<CObjectID> GetGraphics();
    CStringW ResolveGraphicPath(const CStringW& name);

private:
    CSqlStoreContext& m_context;
};
