#pragma once

// The selection events every mode shares: views tell each other what the user selected.
// Mode 0 is a selection made in a list, which other views only take note of; a non-zero
// mode asks the views to follow it. Fired synchronously, they live on the sender's stack.

#include "foundation/event.h"
#include "foundation/objectid.h"

#include <QList>

// Never fired itself; the events of subjects, families, folders and orders derive from it.
class ObjectSelectEvent : public Event {
public:
    ObjectSelectEvent(int flag, const CObjectID& id, const QList<CObjectID>& more, int mode)
        : flag(flag), id(id), more(more), mode(mode)
    {
    }
    // 0: the event names one object by its id; a set flag tells receivers to ignore it.
    int flag;
    CObjectID id;
    QList<CObjectID> more;
    int mode;
};

// The id is a subject's.
class ItemSelectEvent : public ObjectSelectEvent {
public:
    using ObjectSelectEvent::ObjectSelectEvent;
    ItemSelectEvent(const CObjectID& subject, int mode) : ObjectSelectEvent(0, subject, {}, mode) {}
};

// The id is a family's.
class FamilySelectEvent : public ObjectSelectEvent {
public:
    using ObjectSelectEvent::ObjectSelectEvent;
    FamilySelectEvent(const CObjectID& family, int mode) : ObjectSelectEvent(0, family, {}, mode) {}
};

// The order key as the id.
class OrderSelectEvent : public ObjectSelectEvent {
public:
    using ObjectSelectEvent::ObjectSelectEvent;
};

// An image, not an object of the job's people: it stands beside the object events rather
// than below them. Flag 1 carries a list of images in the further ids.
class ImageSelectEvent : public Event {
public:
    ImageSelectEvent(int flag, const CObjectID& id, const QList<CObjectID>& more, int mode)
        : flag(flag), id(id), more(more), mode(mode)
    {
    }
    ImageSelectEvent(const CObjectID& image, int mode) : ImageSelectEvent(0, image, {}, mode) {}
    int flag;
    CObjectID id;
    QList<CObjectID> more;
    int mode;
};

// The images view's selection changed; views that follow it ask with the request below.
DECLARE_EVENT(ImageSelectionChangeEvent);

// Answer 1: the current image in `image`; 2: the selected images in `images`; 0: none.
class ImageSelectionRequestEvent : public Event {
public:
    int answer = 0;
    CObjectID image;
    QList<CObjectID> images;
};

// Views that show match-table entries or their images select the entry.
class MatchSelectEvent : public Event {
public:
    explicit MatchSelectEvent(const CObjectID& entry) : entry(entry) {}
    CObjectID entry;
};
