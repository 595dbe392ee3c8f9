#pragma once

// The masks of a job file ("@Masks").

#include "document/store/documentimpl.h"
#include "foundation/objectid.h"
#include "imaging/ovuimage.h"
#include <QByteArray>
#include <QList>

class CWkzStoreContext;
class QWidget;

class CMasksWkz {
public:
    explicit CMasksWkz(CWkzStoreContext& context);
    ~CMasksWkz();
    CMasksWkz(const CMasksWkz&) = delete;
    CMasksWkz& operator=(const CMasksWkz&) = delete;

    // The topic's storage of the job file, in the container's order; reset empties it.
    void Load();
    void Save();
    void Reset();
    // Empties the cache of full-size pictures.
    void ClearFullCache();

    CObjectID AddMask(const ovuImage::ImagePtr& picture, const CStringW& code);
    ovuImage::ImagePtr GetMaskImage(const CObjectID& mask, int step, bool full);
    void RemoveMask(const CObjectID& mask);
    CStringW GetMaskCode(const CObjectID& mask);
    QList<CObjectID> GetMasks();

private:
    CWkzStoreContext& m_context;
};
