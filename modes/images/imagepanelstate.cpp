/*
 * Keeps both flags current from the document's events. A selection change is not read from the
 * event itself: a request is fired to the view from inside the handler, and its answer is there
 * when FireEvent returns.
 */
#include "modes/images/imagepanelstate.h"

#include "document/core/document.h"
#include "document/store/documentevents.h"
#include "document/store/selectevents.h"

bool ImagePanelState::Follow(CTheDocument& document, Event& event)
{
    if (EventCast<FileNewEvent>(event) || EventCast<FileOpenEvent>(event)) {
        jobOpen = true;
    } else if (EventCast<FileCloseEvent>(event)) {
        // hasSelection keeps its last value here; CanWork still turns false because it needs both
        // flags.
        jobOpen = false;
    } else if (EventCast<ImageSelectionChangeEvent>(event)) {
        ImageSelectionRequestEvent request;
        document.FireEvent(request);
        hasSelection = request.answer != 0;
    } else {
        return false;
    }
    return true;
}
