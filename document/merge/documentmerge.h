#pragma once

// The merge engine: copies another job (the source, open in a second document) into the
// job open in a document (the target). A copy into an empty job adds every source object;
// a merge into an existing job matches source objects with the target's and adds only the
// unmatched ones, updating the matched ones by the merge settings. Both run one set of
// steps in a fixed order, with the target store frozen, and fire MergeBeginEvent and
// MergeEndEvent around the whole.
//
// Every step goes through the document operations of both documents, so a merge works
// between any two stores. A step that raises ends the merge; what it did before stays.
//
// The document reaches the engine through MergeEngine (document/core/mergeengine.h), which
// InstallMergeEngine installs.

#include "document/core/documentfile.h"
#include "document/core/mergeengine.h"
#include "document/merge/mergedata.h"
#include "platform/wintypes.h"

#include <functional>
#include <map>

class CDetailsFields;
class CDetailsValues;
class CFamilyRecord;
class CFolderRecord;
class CSubjectRecord;
class CTheDocument;
class QWidget;
class VARIANT;
struct MergeKind;
struct MergePlace;
template <typename Record>
struct RecordKind;

class CDocumentMerge : public MergeSteps {
public:
    // The steps of one merge of `source` into `target`, sharing `data`.
    CDocumentMerge(CTheDocument& target, CTheDocument& source, MergeData& data);

    // Merges (or with `copy` copies, all parts) the job at the path, a job file or an "SQL:"
    // path, into the open job. False when no job is open or the source does not open.
    static bool MergeFile(CTheDocument& target, const CStringW& path, bool copy, bool newKeys,
                          bool matchImageKeys, bool takeOffer, bool takeAspectRatios);
    // Copies the source into the target's job, a new one (mode 0): the target takes the
    // source's field lists, tag sets and the chosen parts.
    static void CopyFrom(CTheDocument& target, CTheDocument& source, bool newKeys,
                         bool matchImageKeys, bool takeOffer, bool takeAspectRatios, int parts);
    // Merges the source into the target's job (mode 1, all parts).
    static void MergeFrom(CTheDocument& target, CTheDocument& source, bool newKeys,
                          bool matchImageKeys, bool takeOffer, bool takeAspectRatios);
    // Maps each field of the source list to the name of the target field that takes its
    // values, adding fields to the working copy of the target's list where none fits. True
    // when fields were added that the target must store (an SQL target only).
    static bool MapDetailFields(const CTheDocument& target, const CDetailsFields& source,
                                CDetailsFields& working, MergeData::FieldMap& map);

    // CFileMergeOpenDlg: the open dialog of the job files to merge (no default suffix),
    // with the button 1508 "&Setup" that shows the merge setup.
    static CJobFileDialog MakeFileMergeOpenDialog();

    // The object steps, in their order.
    void MergeDocument() override;
    void MergeJobDetails() override;
    void MergeFolders() override;
    CObjectID MergeFolder(const CObjectID& folder) override;
    void MergeItems() override;
    CObjectID MergeItem(const CObjectID& item) override;
    void MergeFamilySets() override;
    CObjectID MergeFamilySet(const CObjectID& set) override;
    void MergeFamilies() override;
    void MergeFamiliesOfSet(const CObjectID& set) override;
    CObjectID MergeFamily(const CObjectID& family) override;
    // The crop views, then the individual and the group images (mergeimages.cpp). With
    // matchImageKeys an image the target has (by id between stores of a kind, by global id
    // or by key) is left out. An unreadable picture asks Abort, Retry or Ignore.
    void MergeImages() override;
    void MergeImagesOfType(int imageType) override;
    void MergeImageAttributes(const CObjectID& image) override;
    // The group pages by their merged folders, filling the group map (mergegroups.cpp).
    void MergeGroups();

    // The commercial side (mergeorders.cpp). The customers, by key, fill the customer map.
    void MergeCustomers();
    // Every source pre-order set gets its target set before any object is merged: a merge
    // joins sets of the same name (without case) and puts the default set where the set-up
    // says; a copy makes a new set for each.
    void MergeOrderSets();
    // The pre-orders of a source folder, subject or family that the merge has placed, with
    // their payment and retouch marks: the default set by the order mode (0 only into an
    // object without a pre-order there, 1 replace, 2 add), every other set replacing.
    void MergeObjectPreOrders(const COrderObject& object, int mode);
    void MergePreOrdersOfSet(const COrderObject& object, const CObjectID& sourceSet, int mode);
    // The orders whose keys the target lacks, with the backgrounds their images use; their
    // objects, sets and pre-order items go through the maps. Runs with the pre-orders part.
    void MergeOrders();

    // The commands 32828 "&Merge ...", 32842 "&WKZ file ..." and 32843 "&SQL job ..." under
    // "Merge". They report a failure through the standard handler chain.
    static void OnFileMerge(CTheDocument& document, QWidget* parent);
    static void OnFileMergeJobFile(CTheDocument& document, QWidget* parent);
    static void OnFileMergeSqlJob(CTheDocument& document, QWidget* parent);

private:
    bool SameStoreKind() const;
    // The values of a source object for the target's fields, through the field map; `read`
    // gives the source object's value of a source field.
    using ValueReader = std::function<VARIANT(const CObjectID& sourceField)>;
    CDetailsValues CarryValues(const MergeData::FieldMap& map, const CDetailsFields& sourceFields,
                               const CDetailsFields& targetFields, const ValueReader& read);
    // The target's copy of the source graphic a graphic field's value names; false when the
    // value names no graphic the source has.
    bool CopyGraphic(const VARIANT& value, VARIANT& copied);
    // The target folder of a source folder through the folder map (a missing id is entered
    // with the empty id).
    CObjectID MappedFolder(const CObjectID& folder);
    // Whether the own folder of a matched object moves to `mapped` by "Different".
    bool TakesOwnFolder(const CObjectID& current, const CObjectID& mapped) const;
    // A folder, subject or family by its kind's table (mergepeople.cpp): a step already
    // done answers its target and an object the source has lost gets a stand-in; else the
    // kind places what it needs first, a merge looks for the object in the target (by id
    // between stores of a kind, GID, key, then the kind's own search) and the object is
    // added or the match updated.
    template <typename Record>
    CObjectID MergeObject(const RecordKind<Record>& kind, const CObjectID& source);
    // An unmatched object: its record with the values for the target's fields (without its
    // key for fresh keys) in its place, its memberships and tags.
    template <typename Record>
    CObjectID AddObject(const RecordKind<Record>& kind, const CObjectID& source, MergePlace place);
    // A matched object: its details and label by "Different", its own folder through the
    // folder map, its memberships and tags; an existing folder keeps its parent.
    void MergeMatched(const MergeKind& kind, const CObjectID& source, const CObjectID& target);
    // The memberships other than the own folder, through the folder map, that the target
    // object lacks.
    void CarryFolders(const MergeKind& kind, const CObjectID& source, const CObjectID& target);
    // The kinds' own steps: a folder's parent merged first, a family's set; a folder found
    // by its identity text, a subject by a text of its ID field that names one subject; a
    // subject's relationships and a family's members once placed.
    MergePlace FolderPlace(const CObjectID& folder);
    MergePlace FamilyPlace(const CObjectID& family);
    CObjectID FindFolderByText(const CObjectID& folder);
    CObjectID FindItemByIdText(const CObjectID& item);
    void CarryRelationships(const CObjectID& item, const CObjectID& target, bool added);
    void CarryMembers(const CObjectID& family, const CObjectID& target, bool added);

    // With the pre-orders part, the pre-orders of an object right after its step placed it,
    // and the source's retouch mark.
    void MergePreOrdersOf(const COrderObject& object);
    // The target's copy of the background a source order image names, once per merge.
    void CopyOrderBackground(const CStringW& key);

    // Parts of the images step (mergeimages.cpp).
    int FirstNewMatchNumber();
    bool TargetHasImage(const CObjectID& image);
    // The copy of the image's picture in the target; empty when the user chose to leave the
    // image out.
    CObjectID AddPicture(const CObjectID& image, int imageType);
    CObjectID AddPictureOnce(const CObjectID& image, int imageType, bool fromImageData);
    void CopyMatch(const CObjectID& image, const CObjectID& copy, int matchNumber);
    void CopySettings(const CObjectID& image, const CObjectID& copy,
                      const std::map<CStringW, CObjectID>& sourceViews);

    static const RecordKind<CFolderRecord> kFolders;
    static const RecordKind<CSubjectRecord> kSubjects;
    static const RecordKind<CFamilyRecord> kFamilies;

    CTheDocument& m_target;
    CTheDocument& m_source;
    MergeData& m_data;
    // Folders whose parents are being merged, so that a looping tree ends.
    std::set<CObjectID> m_foldersInProgress;
    // Set by Shift + Ignore: later unreadable pictures are left out without asking.
    bool m_ignorePictureErrors = false;
};

// Installs this engine as the document's merge engine for the whole program.
void InstallMergeEngine();
