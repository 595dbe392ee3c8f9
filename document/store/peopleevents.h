#pragma once

// The events of subjects, families, family sets and folders. A store fires the specific
// event of a change first, then the group events (ItemEvent, FamilyEvent, FolderEvent) the
// operation names. Sinks recognise an event by its exact class: the bases with payload
// (ItemFolderEvent, ItemRelationshipEvent, FamilyFolderEvent) are also sent on their own.

#include "foundation/event.h"
#include "foundation/objectid.h"

// Carries one object id.
class PeopleObjectEvent : public Event {
public:
    explicit PeopleObjectEvent(const CObjectID& objectId) : id(objectId) {}
    CObjectID id;
};

// Carries an object and a folder.
class PeopleFolderLinkEvent : public Event {
public:
    PeopleFolderLinkEvent(const CObjectID& objectId, const CObjectID& folderId)
        : id(objectId), folder(folderId)
    {
    }
    CObjectID id;
    CObjectID folder;
};

// Carries an object, where it was and where it is now.
class PeopleMoveEvent : public Event {
public:
    PeopleMoveEvent(const CObjectID& objectId, const CObjectID& previousId, const CObjectID& nextId)
        : id(objectId), previous(previousId), next(nextId)
    {
    }
    CObjectID id;
    CObjectID previous;
    CObjectID next;
};

#define DECLARE_PEOPLE_EVENT(Name, Base)                                                     \
    class Name : public Base {                                                              \
    public:                                                                                 \
        using Base::Base;                                                                   \
    }

// Subjects
DECLARE_EVENT(ItemEvent);
DECLARE_PEOPLE_EVENT(AddItemEvent, PeopleObjectEvent);
DECLARE_PEOPLE_EVENT(RemoveItemEvent, PeopleObjectEvent);
DECLARE_PEOPLE_EVENT(ChangeItemEvent, PeopleObjectEvent);
DECLARE_PEOPLE_EVENT(ItemFolderEvent, PeopleFolderLinkEvent);
DECLARE_PEOPLE_EVENT(ItemAddFolderEvent, ItemFolderEvent);
DECLARE_PEOPLE_EVENT(ItemRemoveFolderEvent, ItemFolderEvent);
DECLARE_PEOPLE_EVENT(ItemRelationshipEvent, PeopleFolderLinkEvent);
DECLARE_PEOPLE_EVENT(ItemAddRelationshipEvent, ItemRelationshipEvent);
DECLARE_PEOPLE_EVENT(ItemSetRelationshipEvent, ItemRelationshipEvent);
DECLARE_PEOPLE_EVENT(ItemRemoveRelationshipEvent, ItemRelationshipEvent);
DECLARE_EVENT(HeightSettingsChangeEvent);
DECLARE_EVENT(ItemMultipleBeginEvent);
DECLARE_EVENT(ItemMultipleEndEvent);

// Folders
DECLARE_EVENT(FolderEvent);
DECLARE_PEOPLE_EVENT(AddFolderEvent, PeopleObjectEvent);
DECLARE_PEOPLE_EVENT(RemoveFolderEvent, PeopleObjectEvent);
DECLARE_PEOPLE_EVENT(RenameFolderEvent, PeopleObjectEvent);
DECLARE_PEOPLE_EVENT(MoveFolderEvent, PeopleMoveEvent); // folder, previous parent, new parent
DECLARE_PEOPLE_EVENT(ChangeFolderEvent, PeopleObjectEvent);
DECLARE_PEOPLE_EVENT(FolderChangedEvent, PeopleObjectEvent);
DECLARE_PEOPLE_EVENT(FolderTagsEvent, PeopleObjectEvent);
DECLARE_EVENT(FolderMultipleBeginEvent);
DECLARE_EVENT(FolderMultipleEndEvent);

// Families and family sets
DECLARE_EVENT(FamilyEvent);
DECLARE_PEOPLE_EVENT(AddFamilyEvent, PeopleObjectEvent);
DECLARE_PEOPLE_EVENT(RemoveFamilyEvent, PeopleObjectEvent);
DECLARE_PEOPLE_EVENT(ChangeFamilyEvent, PeopleObjectEvent);
DECLARE_PEOPLE_EVENT(RenameFamilyEvent, PeopleObjectEvent);
DECLARE_PEOPLE_EVENT(MoveFamilyEvent, PeopleMoveEvent); // family, previous set, new set
DECLARE_PEOPLE_EVENT(FamilyFolderEvent, PeopleFolderLinkEvent);
DECLARE_PEOPLE_EVENT(FamilyAddFolderEvent, FamilyFolderEvent);
DECLARE_PEOPLE_EVENT(FamilyRemoveFolderEvent, FamilyFolderEvent);
DECLARE_PEOPLE_EVENT(FamilyItemsEvent, PeopleObjectEvent);
DECLARE_PEOPLE_EVENT(FamilyTagsEvent, PeopleObjectEvent);
DECLARE_PEOPLE_EVENT(AddFamilySetEvent, PeopleObjectEvent);
DECLARE_PEOPLE_EVENT(RemoveFamilySetEvent, PeopleObjectEvent);
DECLARE_PEOPLE_EVENT(RenameFamilySetEvent, PeopleObjectEvent);
DECLARE_EVENT(FamilyMultipleBeginEvent);
DECLARE_EVENT(FamilyMultipleEndEvent);

#undef DECLARE_PEOPLE_EVENT
