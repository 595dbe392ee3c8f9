/*
 * Fires a request event and reads the answer its receivers left in it by the time FireEvent
 * returns.
 */
#include "document/store/selectedimages.h"

#include "document/store/selectevents.h"

QList<CObjectID> RequestSelectedImages(EventSource& source)
{
    ImageSelectionRequestEvent selection;
    source.FireEvent(selection);
    if (selection.answer == 1)
        return {selection.image};
    if (selection.answer == 2)
        return selection.images;
    return {};
}
