#pragma once

// The graphics of an SQL job, with the full pictures of embedded graphics in the auxiliary database.

#include "document/store/graphictypes.h"
#include "foundation/objectid.h"

#include <QList>

#include <map>
#include <vector>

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

    // The graphic key of a value: the MD5 digest of its picture's pixel rows (a vector
    // picture's saved form), then of its mask's rows or else its transparency colour.
    static CStringW MakeGraphicKey(const CGraphicValue& value);

private:
    const std::vector<CObjectID>& Keys();
    const std::map<CObjectID, CStringW>& KeyIds();
    const CGraphicNamedValue& GetGraphicRecord(const CObjectID& key);
    CGraphicValue LoadGraphicFromAuxiliary(const CObjectID& key);
    CGraphicValue LoadGraphicFromSource(const CObjectID& key);

    CSqlStoreContext& m_context;
    // The job's keys in CObjectID order, and each key's GraphicID; loaded on first use.
    std::vector<CObjectID> m_keys;
    bool m_keysLoaded = false;
    bool m_keysUnsorted = false;
    std::map<CObjectID, CStringW> m_keyIds;
    bool m_keyIdsLoaded = false;
    // Each key's graphic as the server keeps it, read once per job.
    std::map<CObjectID, CGraphicNamedValue> m_records;
    CGraphicValueCache m_previewCache{16};
    CGraphicValueCache m_fullCache{16};
};
