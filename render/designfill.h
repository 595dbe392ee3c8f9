#pragma once

// Filling a design with a page's data: every text, barcode, image holder, labeled image
// holder, page area and fill of a design (a copy: the objects inside a composite are
// duplicated before they are filled) takes its content from an info source, and every
// object whose content changes gets a new content key derived from its old key and the new
// content, so that caches keyed by content see the change.

#include "foundation/infosource.h"
#include "imaging/objects/imageobject.h"

#include <QByteArray>

class CPage;

enum : LONG {
    FillTurnHoldersToFit = 0x1, // holders in a composite turn a quarter to match their content
    FillSkipPageAreas = 0x2,
};

// Fills the object (any kind; a composite is filled through its objects). finalImages asks
// the source for final pictures and pages for their final part. Failures of the objects'
// calls raise their COM error; the objects filled so far stay filled.
void FillDesignObject(const ovuImage::ImageObjectPtr& object, CInfoSource& source, bool finalImages, LONG flags);

// Replaces the child by a copy of itself in the container and answers the copy; keepKey
// gives the copy the child's content key. A null container raises E_UNEXPECTED.
ovuImage::ImageObjectPtr ReplaceWithDuplicate(const ovuImage::ImageObjectPtr& container,
                                              const ovuImage::ImageObjectPtr& child, bool keepKey);

// The named values of an object as the attributes of its field questions.
CInfoAttributes ReadObjectAttributes(const ovuImage::ImageObjectPtr& object);

// The object's content key (16 zero bytes when it has none).
QByteArray ContentKeyOf(IUnknown* object);
// Sets the key when the object takes one; false when it does not.
bool SetContentKey(IUnknown* object, const QByteArray& key);
