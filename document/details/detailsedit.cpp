/*
 * Lets the user edit a copy of a detail setup and hands the differences to a store.
 * EditDetailSetup runs the dialog; unless it is cancelled, StoreEditedDetailSetup compares the
 * field lists, then the tag sets, and calls the store's setter at the same index for each one that
 * differs. Nothing is kept here between calls.
 */
#include "document/details/detailsedit.h"

#include "document/store/documentdialogs.h"
#include "document/store/documentevents.h"

namespace {

// The position is the link to setFields: an entry moved here must move there too, or a list goes
// through another kind's setter.
const CDetailsFields CDetailsSetup::* const kLists[] = {
    &CDetailsSetup::FileFields, &CDetailsSetup::FolderFields, &CDetailsSetup::ItemFields,
    &CDetailsSetup::FamilyFields, &CDetailsSetup::ImageFields,
};

// Same order as setTags and the cases of FireTagsEvent, so index 1 means subjects in all three.
// Without a job entry, each index is one below that of the same kind in kLists.
const CDetailsTagSet CDetailsSetup::* const kTagSets[] = {
    &CDetailsSetup::FolderTags, &CDetailsSetup::ItemTags, &CDetailsSetup::FamilyTags, &CDetailsSetup::ImageTags,
};

void FireTagsEvent(const DetailSetupStore& store, int index)
{
    switch (index) {
    case 0: {
        DetailFoldersTagsChangedEvent event;
        store.fireEvent(event);
        break;
    }
    case 1: {
        DetailItemsTagsChangedEvent event;
        store.fireEvent(event);
        break;
    }
    case 2: {
        DetailFamiliesTagsChangedEvent event;
        store.fireEvent(event);
        break;
    }
    default: {
        DetailImagesTagsChangedEvent event;
        store.fireEvent(event);
        break;
    }
    }
}

} // namespace

bool StoreEditedDetailSetup(const CDetailsSetup& current, const CDetailsSetup& edited, const DetailSetupStore& store)
{
    // The setters replace the store's setup, which `current` may be: compare with a copy.
    const CDetailsSetup before = current;

    bool fieldsChanged = false;
    for (int i = 0; i < 5; ++i) {
        if ((edited.*kLists[i]).IsEqual(before.*kLists[i]))
            continue;
        store.setFields[i](edited.*kLists[i]);
        fieldsChanged = true;
    }

    bool tagsChanged = false;
    for (int i = 0; i < 4; ++i) {
        if (edited.*kTagSets[i] == before.*kTagSets[i])
            continue;
        store.setTags[i](edited.*kTagSets[i]);
        FireTagsEvent(store, i);
        tagsChanged = true;
    }

    if (fieldsChanged) {
        DetailFieldsChangedEvent event;
        store.fireEvent(event);
    }
    if (tagsChanged) {
        DetailTagsChangedEvent event;
        store.fireEvent(event);
    }
    return fieldsChanged || tagsChanged;
}

bool EditDetailSetup(QWidget* parent, const CDetailsSetup& current, const DetailSetupStore& store)
{
    CDetailsSetup edited = current;
    if (!GetDocumentDialogs().EditDetailFields(parent, edited))
        return false;
    return StoreEditedDetailSetup(current, edited, store);
}
