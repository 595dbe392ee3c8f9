#pragma once

// The events of the details window: the selection event of folders, and the
// folder tree's question which subjects the subjects page has selected.

#include "document/store/selectevents.h"

class FolderSelectEvent : public ObjectSelectEvent {
public:
    FolderSelectEvent(const CObjectID& folder, int mode) : ObjectSelectEvent(0, folder, {}, mode) {}
};

// Answered by the subjects page whether or not it is shown.
class ItemSelectionRequestEvent : public Event {
public:
    int answered = 0;
    // 0 nothing selected, 1 one subject (id), 2 several (ids).
    int kind = 0;
    CObjectID id;
    QList<CObjectID> ids;
};
