#pragma once

// The backgrounds of an SQL job, with their full-size copies in the auxiliary database.

#include "document/store/documentimpl.h"
#include "foundation/objectid.h"
#include "imaging/ovuimage.h"
#include <QByteArray>
#include <QList>

class CSqlStoreContext;
class QWidget;

class CBackgroundsSql {
public:
    explicit CBackgroundsSql(CSqlStoreContext& context);
    ~CBackgroundsSql();
    CBackgroundsSql(const CBackgroundsSql&) = delete;
    CBackgroundsSql& operator=(const CBackgroundsSql&) = delete;

    // Forgets everything read: the next use reads again.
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
    CSqlStoreContext& m_context;
};
