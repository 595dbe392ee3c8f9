#pragma once

// The graphics of an SQL job, with the full pictures of embedded graphics in the auxiliary database.

#include "document/store/graphictypes.h"
#include "document/store/storeops.h"
#include "document/store/storepart.h"
#include "foundation/myexception.h"
#include "foundation/objectid.h"

#include <QList>

#include <map>
#include <vector>

class CSqlStoreContext;
class QWidget;

class CGraphicsSql : CStorePartOn<CSqlStoreContext> {
public:
    using CStorePartOn::CStorePartOn;
    ~CGraphicsSql();

    // Forgets everything read: the next use reads again.
    void Reset();
    // Empties the cache of full-size pictures.
    void ClearFullCache();

    // The operations of the store interface that the part answers, as their tables list
    // them.
#define STORE_OP(...) STORE_DECLARE(__VA_ARGS__)
#include "document/store/ops/graphics.def"

    // The graphic key of a value: the MD5 digest of its picture's pixel rows (a vector
    // picture's saved form), then of its mask's rows or else its transparency colour.
    static CStringW MakeGraphicKey(const CGraphicValue& value);

private:
    const std::vector<CObjectID>& Keys();
    const std::map<CObjectID, CStringW>& KeyIds();
    const CGraphicNamedValue& GetGraphicRecord(const CObjectID& key);
    CGraphicValue LoadGraphicFromAuxiliary(const CObjectID& key);
    CGraphicValue LoadGraphicFromSource(const CObjectID& key);

    // The job's keys in CObjectID order, and each key's GraphicID; loaded on first use.
    std::vector<CObjectID> m_keys;
    bool m_keysLoaded = false;
    bool m_keysUnsorted = false;
    std::map<CObjectID, CStringW> m_keyIds;
    bool m_keyIdsLoaded = false;
    // Each key's graphic as the server keeps it, read once per job.
    std::map<CObjectID, CGraphicNamedValue> m_records;
    // The words refusing a kept record's picture that no longer decodes.
    std::map<CObjectID, CMyException> m_refusals;
    CGraphicValueCache m_previewCache{16};
    CGraphicValueCache m_fullCache{16};
};
