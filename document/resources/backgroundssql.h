#pragma once

// The backgrounds of an SQL job: a row with a preview each in the job database, the full
// picture in the auxiliary database or, without one, the picture's own file in the job's
// background folders.

#include "document/resources/backgroundcache.h"
#include "document/resources/pictureblobs.h"
#include "document/store/documentimpl.h"
#include "document/store/storeops.h"
#include "document/store/storepart.h"
#include "foundation/objectid.h"
#include "imaging/ovuimage.h"
#include <QByteArray>
#include <QList>

#include <map>

class CSqlStoreContext;
class QWidget;

class CBackgroundsSql : CStorePart {
public:
    explicit CBackgroundsSql(CSqlStoreContext& context);
    ~CBackgroundsSql();

    // Forgets everything read: the next use reads again.
    void Reset();

    // The operations of the store interface that the part answers, as their tables list
    // them.
#define STORE_OP(...) STORE_DECLARE(__VA_ARGS__)
#include "document/store/ops/backgrounds.def"

private:
    // The job's keys, read once after each reset and then kept up to date by the adds.
    const std::map<CStringW, CObjectID>& GetBackgroundKeyMap();
    ovuImage::ImagePtr LoadBackgroundFromAuxiliary(const CObjectID& background);
    ovuImage::ImagePtr LoadBackgroundFromSource(const CObjectID& background);
    CObjectID LastInsertId();

    CSqlStoreContext& m_context;
    std::map<CStringW, CObjectID> m_keyMap;
    bool m_keyMapStale = true;
    // Each record's picture is its preview.
    CPictureRecords m_records;
    CBackgroundImageCache m_previews;
    CBackgroundImageCache m_pictures;
};
