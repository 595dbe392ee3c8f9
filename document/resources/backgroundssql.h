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

class CBackgroundsSql : CPictureKindSql<CBackgroundImageCache> {
public:
    explicit CBackgroundsSql(CSqlStoreContext& context);
    ~CBackgroundsSql();

    using CPictureKindSql::Reset;

    // The operations of the store interface that the part answers, as their tables list
    // them.
#define STORE_OP(...) STORE_DECLARE(__VA_ARGS__)
#include "document/store/ops/backgrounds.def"

private:
    ovuImage::ImagePtr LoadBackgroundFromAuxiliary(const CObjectID& background);
    ovuImage::ImagePtr LoadBackgroundFromSource(const CObjectID& background);
    CObjectID LastInsertId();
};
