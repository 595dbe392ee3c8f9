#pragma once

// The backgrounds of a job file ("@Backgrounds"): the index "@List", the image links
// "@Links" and one bitmap record stream "-<id>" per background. A background's identifier
// is its key. Streams are written when a background is added or removed; the list and the
// links when the job is saved.

#include "document/resources/backgroundcache.h"
#include "document/resources/backgroundlist.h"
#include "document/resources/resourcepartwkz.h"
#include "document/store/documentimpl.h"
#include "document/store/storeops.h"
#include "foundation/objectid.h"
#include "imaging/ovuimage.h"
#include <QByteArray>
#include <QList>

class CWkzStoreContext;
class QWidget;

class CBackgroundsWkz : public CResourcePartWkz<CBackgroundList, CBackgroundImageCache> {
public:
    explicit CBackgroundsWkz(CWkzStoreContext& context);
    ~CBackgroundsWkz();

    // The operations of the store interface that the part answers, as their tables list
    // them. Of these:
    // AddBackgroundImage: bytes that do not decode give the empty id and add nothing; the source is
    // not kept.
    // AddBackground: a key the list holds gives it back unchanged; a failed write of the new
    // background's stream raises and leaves the list as it was.
#define STORE_OP(...) STORE_DECLARE(__VA_ARGS__)
#include "document/store/ops/backgrounds.def"

    const CBackgroundList& GetList() const { return m_list; }

private:
    void WriteBackgroundStream(const CObjectID& id, bool previewOnly, const ovuImage::ImagePtr& picture);
    // Raises CMyException E_CANNOT_FIND_IMAGE_FILE when the job file has no stream for it.
    ovuImage::ImagePtr LoadBackgroundBitmap(const CObjectID& id, bool full);
};
