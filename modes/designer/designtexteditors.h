#pragma once

// The dialogs that edit a text, a curved text and a labeled image, as inserting a new object
// and editing a selected one call them. Each runs its dialog on `object` (which must answer
// the kind's interface) with `parent` as owner and answers true when it ended with OK; a
// cancelled dialog leaves the object as it was. `hideFlags` hides parts of the text dialog
// (0 shows them all).

#include "imaging/objects/imageobject.h"

class QWidget;

bool EditText(QWidget* parent, const ovuImage::ImageObjectPtr& object, long hideFlags);
bool EditCurvedText(QWidget* parent, const ovuImage::ImageObjectPtr& object, long hideFlags);
bool EditLabeledImage(QWidget* parent, const ovuImage::ImageObjectPtr& object);
