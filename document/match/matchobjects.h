#pragma once

// Matches by object, and the images of objects, over the store's match operations. The
// kinds of a reference are 1 folder, 2 subject, 3 miscellaneous, 4 family, 6 image; a
// function that does not serve a kind throws std::invalid_argument naming itself.

#include "document/store/orderobject.h"
#include "foundation/objectid.h"

#include <QList>

class CTheDocumentImpl;

namespace match {

CObjectRef GetMatchObject(CTheDocumentImpl& store, const CObjectID& entry);
CObjectRef GetImageMatchObject(CTheDocumentImpl& store, const CObjectID& image);
QList<CObjectID> GetMatchesForObject(CTheDocumentImpl& store, const CObjectRef& object);
CObjectID GetObjectImage(CTheDocumentImpl& store, const CObjectRef& object);
QList<CObjectID> GetObjectImages(CTheDocumentImpl& store, const CObjectRef& object);
CObjectID GetImageForObject(CTheDocumentImpl& store, const CObjectRef& object, const CStringW& pose);

} // namespace match
