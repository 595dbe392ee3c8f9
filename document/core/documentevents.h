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
