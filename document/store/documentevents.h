#pragma once

// The events of the job lifecycle, sent through the document's event source. Sinks
// recognise an event by its exact class; FileEvent and QueuesEvent are bases that are
// never sent by themselves.

#include "foundation/event.h"
#include "platform/wintypes.h"

class FileEvent : public Event {};

class FileNewEvent : public FileEvent {};
class FileOpenEvent : public FileEvent {};
class FileClosingEvent : public FileEvent {};
class FileCloseEvent : public FileEvent {};
class FileSavingEvent : public FileEvent {};
class FileSavedEvent : public FileEvent {};
class FileSavingAsEvent : public FileEvent {};
class FileFreezeEvent : public FileEvent {};
class FileUnfreezeEvent : public FileEvent {};

// A request: a sink sets refuse to keep the job from being re-read.
class FileOkToRefreshEvent : public Event {
public:
    bool refuse = false;
};

DECLARE_EVENT(FileRefreshBeginEvent);
DECLARE_EVENT(FileRefreshEvent);
DECLARE_EVENT(FileRefreshEndEvent);
DECLARE_EVENT(MergeBeginEvent);
DECLARE_EVENT(MergeEndEvent);

// A kind's field list was replaced (the job's, the folders', the subjects', the families',
// the images'), and the job's own detail values were replaced.
DECLARE_EVENT(DetailFileFieldsChangedEvent);
DECLARE_EVENT(DetailFoldersFieldsChangedEvent);
DECLARE_EVENT(DetailItemsFieldsChangedEvent);
DECLARE_EVENT(DetailFamiliesFieldsChangedEvent);
DECLARE_EVENT(DetailImagesFieldsChangedEvent);
DECLARE_EVENT(ChangeFileEvent);

// The detail-fields edit changed a kind's tag set (the folders', the subjects', the
// families', the images'); then, once for the whole edit, that field lists changed and
// that tag sets changed.
DECLARE_EVENT(DetailFoldersTagsChangedEvent);
DECLARE_EVENT(DetailItemsTagsChangedEvent);
DECLARE_EVENT(DetailFamiliesTagsChangedEvent);
DECLARE_EVENT(DetailImagesTagsChangedEvent);
DECLARE_EVENT(DetailFieldsChangedEvent);
DECLARE_EVENT(DetailTagsChangedEvent);

class QueuesEvent : public Event {
public:
    explicit QueuesEvent(const CStringW& queueId) : queue(queueId) {}
    CStringW queue;
};

class QueuesSelectedEvent : public QueuesEvent {
public:
    using QueuesEvent::QueuesEvent;
};

class TemplateFolderEvent : public Event {
public:
    explicit TemplateFolderEvent(const CStringW& templatesFolder) : folder(templatesFolder) {}
    CStringW folder;
};

DECLARE_EVENT(PropertiesChangeEvent);
DECLARE_EVENT(PrimaryImageIsFirstChangeEvent);
DECLARE_EVENT(PostPrintEvent);
