#pragma once

// Which graphics the objects of a job refer to: the Graphic detail fields of the job, its
// folders, subjects, families and images hold graphic identifiers. One graphic may be held
// by many objects, since a graphic's identifier names its content.

#include "foundation/objectid.h"

#include <set>

class CTheDocumentImpl;

// Every graphic identifier an object of the job holds.
std::set<CObjectID> GraphicsHeldByJob(CTheDocumentImpl& store);

// Removes the graphic from the job unless an object still holds it. A caller that empties
// an object's graphic writes the empty value first, then calls this.
void RemoveGraphicIfUnheld(CTheDocumentImpl& store, const CObjectID& graphic);
