#pragma once

// The masks of an SQL job, with their full-size copies in the auxiliary database.

#include "document/store/documentimpl.h"
#include "foundation/objectid.h"
#include "imaging/ovuimage.h"
#include <QByteArray>
#include <QList>

class CSqlStoreContext;
class QWidget;

class CMasksSql {
public:
    explicit CMasksSql(CSqlStoreContext& context);
    ~CMasksSql();
    CMasksSql(const CMasksSql&) = delete;
    CMasksSql& operator=(const CMasksSql&) = delete;

    // Forgets everything read: the next use reads again.
    void Reset();
    // Empties the cache of full-size pictures.
    void ClearFullCache();

    CObjectID AddMask(const ovuImage::ImagePtr& picture, const CStringW& code);
    ovuImage::ImagePtr GetMaskImage(const CObjectID& mask, int step, bool full);
    void RemoveMask(const CObjectID& mask);
    CStringW GetMaskCode(const CObjectID& mask);
    QList<CObjectID> GetMasks();

private:
    CSqlStoreContext& m_context;
};
