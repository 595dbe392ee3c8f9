#pragma once

// The selection events that announce an object found in the job database (a looked-up or
// scanned image, subject or order) once its job is open: the views show it.

#include "foundation/event.h"
#include "foundation/objectid.h"

#include <QList>

class ObjectSelectEvent : public Event {
public:
    ObjectSelectEvent(int kind, const CObjectID& id, const QList<CObjectID>& more, int mode)
        : kind(kind), id(id), more(more), mode(mode)
    {
    }
    int kind;
    CObjectID id;
    QList<CObjectID> more;
    int mode;
};

// Mode 1.
class ImageSelectEvent : public ObjectSelectEvent {
public:
    using ObjectSelectEvent::ObjectSelectEvent;
};

// Mode 2 for a subject looked up itself, 3 for the subject matched to a looked-up image.
class ItemSelectEvent : public ObjectSelectEvent {
public:
    using ObjectSelectEvent::ObjectSelectEvent;
};

// The order key as the id; mode 2.
class OrderSelectEvent : public ObjectSelectEvent {
public:
    using ObjectSelectEvent::ObjectSelectEvent;
};
