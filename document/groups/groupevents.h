#pragma once

// The events of group pages, fired through the document after the change is stored. Sinks
// recognise an event by its exact class.

#include "document/groups/group.h"
#include "foundation/event.h"
#include "foundation/objectid.h"

#include <QList>

// Carries one page id.
class GroupPageEvent : public Event {
public:
    explicit GroupPageEvent(const CObjectID& pageId) : id(pageId) {}
    CObjectID id;
};

class AddGroupEvent : public Event {
public:
    AddGroupEvent(const CObjectID& pageId, const CObjectID& folderId) : id(pageId), folder(folderId) {}
    CObjectID id;
    CObjectID folder;
};

class RemoveGroupEvent : public GroupPageEvent {
public:
    using GroupPageEvent::GroupPageEvent;
};

class GroupChangedEvent : public GroupPageEvent {
public:
    using GroupPageEvent::GroupPageEvent;
};

// The description or subtype changed.
class GroupNameChangedEvent : public GroupPageEvent {
public:
    using GroupPageEvent::GroupPageEvent;
};

class GroupNamesChangedEvent : public GroupPageEvent {
public:
    using GroupPageEvent::GroupPageEvent;
};

// Owns a copy of the new list.
class GroupImagesChangedEvent : public Event {
public:
    GroupImagesChangedEvent(const CObjectID& pageId, const QList<CGroupImage>& newImages)
        : id(pageId), images(newImages)
    {
    }
    CObjectID id;
    QList<CGroupImage> images;
};

// Owns a copy of the new versions.
class GroupVersionsChangedEvent : public Event {
public:
    GroupVersionsChangedEvent(const CObjectID& pageId, const CGroupVersions& newVersions)
        : id(pageId), versions(newVersions)
    {
    }
    CObjectID id;
    CGroupVersions versions;
};
