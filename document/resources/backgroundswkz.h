#pragma once

// The backgrounds of a job file ("@Backgrounds").

#include "document/store/documentimpl.h"
#include "foundation/objectid.h"
#include "imaging/ovuimage.h"
#include <QByteArray>
#include <QList>

class CWkzStoreContext;
class QWidget;

class CBackgroundsWkz {
public:
    explicit CBackgroundsWkz(CWkzStoreContext& context);
    ~CBackgroundsWkz();
    CBackgroundsWkz(const CBackgroundsWkz&) = delete;
    CBackgroundsWkz& operator=(const CBackgroundsWkz&) = delete;

    // The topic's storage of the job file, in the container's order; reset empties it.
    void Load();
    void Save();
    void Reset();

    CObjectID AddBackgroundImage(const CStringW& key, const CStringW& code, const CStringW& source, const QByteArray& bytes);
    CObjectID AddBackground(const ovuImage::ImagePtr& picture, const CStringW& code, const CStringW* key);
    ovuImage::ImagePtr GetBackgroundBitmap(const CObjectID& background, int kind);
    ovuImage::ImagePtr GetCachedBackgroundBitmap(const CObjectID& background);
    void RemoveBackground(const CObjectID& background);
    CStringW GetBackgroundCode(const CObjectID& background);
    CStringW GetBackgroundKey(const CObjectID& background);
    QList<CObjectID> GetBackgrounds();
    CObjectID FindBackgroundByCode(const CStringW& code);
    CObjectID FindBackgroundByKey(const CStringW& key);
    CObjectIDsByText GetBackgroundKeys();

private:
    CWkzStoreContext& m_context;
};
