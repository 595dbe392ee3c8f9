#pragma once

// The events of a job's images, sent through the document's event source once a change is
// stored (or, in the SQL store's write-behind, accepted). Sinks recognise an event by its
// exact class; ImageEvent and ImageDeferredEvent are bases that are never sent by
// themselves. The match events that the image operations send as well are in
// matchevents.h.

#include "foundation/event.h"
#include "foundation/objectid.h"
#include "platform/wintypes.h"

// The image and its 1-based number within its type at the time of sending; -1 in the
// deferred events.
class ImageEvent : public Event {
public:
    ImageEvent(const CObjectID& image, int number) : image(image), number(number) {}
    CObjectID image;
    int number;
};

// follow: the images view is to select and show the new image.
class ImageAddedEvent : public ImageEvent {
public:
    ImageAddedEvent(const CObjectID& image, int number, bool follow) : ImageEvent(image, number), follow(follow) {}
    bool follow;
};

class ImageChangedEvent : public ImageEvent {
public:
    using ImageEvent::ImageEvent;
};

// Sent before the image is deleted, while it can still be read.
class ImageRemovingEvent : public ImageEvent {
public:
    using ImageEvent::ImageEvent;
};

class ImageRemovedEvent : public ImageEvent {
public:
    using ImageEvent::ImageEvent;
};

// The id stays, the picture changed.
class ImageReplacedEvent : public ImageEvent {
public:
    using ImageEvent::ImageEvent;
};

class ImageRetouchedEvent : public ImageEvent {
public:
    using ImageEvent::ImageEvent;
};

// A status flag or the preference changed.
class ImageStatusEvent : public ImageEvent {
public:
    using ImageEvent::ImageEvent;
};

// deferred: the store accepted the change and writes it later; false when it is stored
// already. The number is always -1: listeners must not use it.
class ImageDeferredEvent : public ImageEvent {
public:
    ImageDeferredEvent(const CObjectID& image, bool deferred) : ImageEvent(image, -1), deferred(deferred) {}
    bool deferred;
};

class ImageChromaKeyChangeEvent : public ImageDeferredEvent {
public:
    using ImageDeferredEvent::ImageDeferredEvent;
};

class ImageColorCorrectChangeEvent : public ImageDeferredEvent {
public:
    using ImageDeferredEvent::ImageDeferredEvent;
};

class ImageFaceChangeEvent : public ImageDeferredEvent {
public:
    using ImageDeferredEvent::ImageDeferredEvent;
};

class ImageMarksChangeEvent : public ImageDeferredEvent {
public:
    using ImageDeferredEvent::ImageDeferredEvent;
};

class ImageRotationChangeEvent : public ImageDeferredEvent {
public:
    using ImageDeferredEvent::ImageDeferredEvent;
};

// view: the crop view whose crop changed; empty for the image's own crop.
class ImageCropScaleChangeEvent : public ImageDeferredEvent {
public:
    ImageCropScaleChangeEvent(const CObjectID& image, bool deferred, const CStringW& view)
        : ImageDeferredEvent(image, deferred), view(view)
    {
    }
    CStringW view;
};

class ImageViewChangeEvent : public ImageDeferredEvent {
public:
    ImageViewChangeEvent(const CObjectID& image, bool deferred, const CStringW& view)
        : ImageDeferredEvent(image, deferred), view(view)
    {
    }
    CStringW view;
};

// The list of crop views changed.
DECLARE_EVENT(ImageViewsChangeEvent);
// Bracket a run of image changes, so that listeners refresh once at the end.
DECLARE_EVENT(ImageMultipleBeginEvent);
DECLARE_EVENT(ImageMultipleEndEvent);
DECLARE_EVENT(ImageImportStartEvent);
// The draft size settings changed: every draft picture must be fetched again.
DECLARE_EVENT(ImageDraftSizeChanged);

class ImageImportStopEvent : public Event {
public:
    explicit ImageImportStopEvent(bool completed) : completed(completed) {}
    bool completed;
};

// folder: empty when the assignment was cleared.
class ImageFolderEvent : public Event {
public:
    ImageFolderEvent(const CObjectID& image, const CObjectID& folder) : image(image), folder(folder) {}
    CObjectID image;
    CObjectID folder;
};

// The folder given to the operation and the image linked to it (or that lost the link).
class ImageForFolderEvent : public Event {
public:
    ImageForFolderEvent(const CObjectID& folder, const CObjectID& image) : folder(folder), image(image) {}
    CObjectID folder;
    CObjectID image;
};
