#pragma once

// The masks of a job file ("@Masks"): each distinct mask picture once, named by the digest
// of its record, with the code it was added with. The images' links to them are the
// context's mask links, which this part loads and saves with the masks.

#include "document/resources/maskcache.h"
#include "document/resources/masklist.h"
#include "document/resources/resourcepartwkz.h"
#include "document/store/documentimpl.h"
#include "document/store/storeops.h"
#include "foundation/objectid.h"
#include "imaging/ovuimage.h"
#include "platform/storage/storageapi.h"

#include <QList>

class CWkzStoreContext;

class CMasksWkz : public CResourcePartWkz<CMaskList, CMaskPictureCache> {
public:
    explicit CMasksWkz(CWkzStoreContext& context);
    ~CMasksWkz();

    // Saving first drops every mask no image links to.
    void Save();
    // Empties the cache of full-size pictures.
    void ClearFullCache();

    // The operations of the store interface that the part answers, as their tables list
    // them. Of these:
    // AddMask: an equal mask already stored keeps its code and the job stays unchanged. A null
    // picture raises E_POINTER; a failure to write the mask's stream raises, and the mask is then
    // not listed.
    // GetMaskImage: null for a mask the list does not have and for any failure to read it.
    // RemoveMask: the links of images to it stay.
    // GetMasks: in identifier order.
#define STORE_OP(...) STORE_DECLARE(__VA_ARGS__)
#include "document/store/ops/masks.def"

private:
    StoragePtr OpenMasksStorage();
    void WriteMaskStream(const CObjectID& mask, const ovuImage::ImagePtr& picture);
    ovuImage::ImagePtr ReadMaskImage(const CObjectID& mask, bool full);
    void PurgeUnusedMasks();
};
