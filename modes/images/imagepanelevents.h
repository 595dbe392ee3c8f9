#pragma once

// The events through which the panels of the Images mode talk to the images view over the
// document's event source. A request is answered synchronously: the view writes its answer
// into the event before the sender reads it.

#include "document/store/selectevents.h"
#include "foundation/event.h"
#include "foundation/objectid.h"

#include <QList>

class QKeyEvent;

// Scope 0 all images, 1 the rest from the first selected one, 2 the selected images, 3 the
// image after the first selected one. A non-zero answer comes with the images of the scope.
class ImageSetRequestEvent : public Event {
public:
    enum : int { All = 0, Rest = 1, Selected = 2, Next = 3 };
    explicit ImageSetRequestEvent(int scope) : scope(scope) {}
    int scope;
    int answer = 0;
    QList<CObjectID> images;
};

// The image view (crop set) chosen in the correction panel; empty for the default view.
class ImageViewSelectEvent : public Event {
public:
    explicit ImageViewSelectEvent(const CObjectID& view) : view(view) {}
    CObjectID view;
};

// Asks the correction panel which image view it shows.
class ImageViewRequestEvent : public Event {
public:
    bool answered = false;
    CObjectID view;
};

// The filter settings of the options changed; the shown images follow.
DECLARE_EVENT(ImageFilterEvent);

// A key a panel saw first; a sink that acts on it sets handled.
class MessageEvent : public Event {
public:
    explicit MessageEvent(QKeyEvent* key) : key(key) {}
    QKeyEvent* key;
    bool handled = false;
};
