#pragma once

// The edit of a job's detail setup in the detail-fields dialog, shared by both stores: the
// dialog works on a copy, and afterwards only the lists and tag sets the user changed are
// stored, each through the store's own setter.

#include "document/details/details.h"

#include <functional>

class Event;
class QWidget;

// Where an edited setup goes: the store's own setters and its event source.
struct DetailSetupStore {
    // Job, folders, subjects, families, images.
    std::function<void(const CDetailsFields&)> setFields[5];
    // Folders, subjects, families, images.
    std::function<void(const CDetailsTagSet&)> setTags[4];
    std::function<void(Event&)> fireEvent;
};

// Stores each list of `edited` that differs from the one in `current` (each setter fires its
// kind's event), then each differing tag set followed by its kind's tags event, then one
// event for changed lists and one for changed tag sets. A failing setter ends the edit:
// what was stored before it stays, and no summary event is fired. True when anything changed.
bool StoreEditedDetailSetup(const CDetailsSetup& current, const CDetailsSetup& edited, const DetailSetupStore& store);

// Shows the detail-fields dialog over a copy of `current` and stores what the user changed.
// False after Cancel or when nothing changed.
bool EditDetailSetup(QWidget* parent, const CDetailsSetup& current, const DetailSetupStore& store);
