#pragma once

// The context of one merge or copy of another job into the open one: what the merge is
// asked to do, how the source's detail fields map to the target's, and, for each kind of
// object, which target object every source object became. Each step fills the map of its
// kind; later steps translate their references through the maps of earlier ones.

#include "document/merge/mergesettings.h"
#include "document/store/orderobject.h"
#include "document/people/recordindex.h"
#include "foundation/objectid.h"

#include <QString>

#include <cstdint>
#include <map>
#include <set>
#include <tuple>

struct MergeData {
    enum Mode : std::int32_t { ModeCopy = 0, ModeMerge = 1 };
    enum Part : std::int32_t {
        PartImages = 1,    // images with their matches
        PartPreOrders = 2, // pre-orders of folders, subjects and families, and the job's orders
        PartOffer = 4,     // the offer (the export's choice; the offer itself travels apart)
        PartAll = 255,
    };
    // The object-reference kind of pre-order sets; the other kinds are COrderObject's.
    static constexpr int OrderSetKind = 9;

    // 0 copy into an empty job, 1 merge into an existing one: only a merge looks for a
    // matching target folder, subject or family.
    std::int32_t mode = ModeCopy;
    // 1: added objects get no key from the source, and family sets are not matched by key.
    std::int32_t newKeys = 0;
    // Images the target already has are not copied again, and the copied images keep their
    // keys (only without newKeys).
    std::int32_t matchImageKeys = 0;
    std::int32_t parts = 0;

    // The merge settings the steps follow ("Different" above all).
    FileMergeSettings settings;

    // Source field id -> name of the target's field that takes its values.
    using FieldMap = std::map<CObjectID, QString>;
    FieldMap jobFields;
    FieldMap folderFields;
    FieldMap itemFields;
    FieldMap familyFields;

    // Source id -> target id; the order-set map takes the empty id for orders without a set.
    using IdMap = std::map<CObjectID, CObjectID>;
    IdMap folders;
    IdMap items;
    IdMap families;
    IdMap familySets;
    IdMap images;
    IdMap customers;
    IdMap groups;
    IdMap orderSets;
    IdMap tickets; // kind 5: no step fills it
    // Source pre-order item -> the copy's item, for the orders made from them.
    IdMap preOrderItems;
    // The (kind, target object, target set) pre-orders this merge has written: a second
    // customer's pre-order of the same object and set joins the first rather than replacing
    // it or being held back by it.
    std::set<std::tuple<int, CObjectID, CObjectID>> preOrdersWritten;
    // The job backgrounds and masks of the copied images and orders; an empty target
    // remembers a background the user chose to leave out.
    IdMap backgrounds;
    IdMap masks;
    // Crop-view code -> the target's view of that code.
    std::map<CStringW, CObjectID> imageViews;

    // Folder identities (the ID field's text, else the name): source folder -> text, and
    // text (without case) -> target folder, the last target folder of a text winning.
    std::map<CObjectID, CStringW> sourceFolderTexts;
    std::map<CStringW, CObjectID, NoCaseLess> targetFolderTexts;
    // Family-set names, for sets with a name: source set -> name, and name (without case)
    // -> target set, the last target set of a name winning.
    std::map<CObjectID, CStringW> sourceSetNames;
    std::map<CStringW, CObjectID, NoCaseLess> targetSetNames;

    // What the merge created in the target.
    std::set<CObjectID> newFolders;
    std::set<CObjectID> newItems;
    std::set<CObjectID> newFamilies;
    std::set<CObjectID> newFamilySets;

    MergeData() = default;
    MergeData(int mergeMode, bool freshKeys, bool keepImageKeys, int mergeParts,
              const FileMergeSettings& mergeSettings);

    bool MatchExisting() const { return mode == ModeMerge; }
    bool HasPart(int part) const { return (parts & part) != 0; }
    bool FreshKeys() const { return newKeys == 1; }

    // The target reference of a source reference: the same kind and the id's entry in the
    // kind's map (a missing id is entered with the empty id). Kinds 1, 2, 4, 5, 6, 7 and 9
    // have maps; any other raises std::invalid_argument.
    COrderObject mapped(const COrderObject& object);
};

// The target id a source id maps to; empty when the map holds none. Unlike mapped(), the
// map is left as it is.
inline CObjectID FindMapped(const MergeData::IdMap& map, const CObjectID& id)
{
    const auto found = map.find(id);
    return found == map.end() ? CObjectID() : found->second;
}
