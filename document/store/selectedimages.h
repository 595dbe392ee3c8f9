#pragma once

// The images the images view selects, asked of whoever answers an ImageSelectionRequestEvent.

#include "foundation/objectid.h"

#include <QList>

class EventSource;

// The current image alone, or the images selected; none when no view answered.
QList<CObjectID> RequestSelectedImages(EventSource& source);
