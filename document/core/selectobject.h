#pragma once

// Selecting a subject or a family for every view: the object first, then its primary image.

#include "document/store/orderobject.h"

class CTheDocument;

// Fires the selection of the subject or family (other kinds fire nothing) with the mode given,
// then that of its primary image when it has one.
void FireSelectionWithImage(CTheDocument& document, const COrderObject& object, int mode);
