#pragma once

// The merge engine as the document reaches it. The engine (document/merge) sits above the
// document and its stores and works through the operations of two documents; the program
// installs it at start-up, and the document's merge operations and merge commands go through
// it. documentmerge.h says what each operation does.

#include "foundation/objectid.h"
#include "platform/wintypes.h"

#include <QString>

#include <map>
#include <memory>

class CDetailsFields;
class CTheDocument;
class QWidget;
struct MergeData;

// The steps of one merge of a source job into a target job, sharing the merge's context;
// declared in the order a whole merge runs them.
class MergeSteps {
public:
    virtual ~MergeSteps();

    virtual void MergeDocument() = 0;
    virtual void MergeJobDetails() = 0;
    virtual void MergeFolders() = 0;
    virtual CObjectID MergeFolder(const CObjectID& folder) = 0;
    virtual void MergeItems() = 0;
    virtual CObjectID MergeItem(const CObjectID& item) = 0;
    virtual void MergeFamilySets() = 0;
    virtual CObjectID MergeFamilySet(const CObjectID& set) = 0;
    virtual void MergeFamilies() = 0;
    virtual void MergeFamiliesOfSet(const CObjectID& set) = 0;
    virtual CObjectID MergeFamily(const CObjectID& family) = 0;
    virtual void MergeImages() = 0;
    virtual void MergeImagesOfType(int imageType) = 0;
    virtual void MergeImageAttributes(const CObjectID& image) = 0;
};

// The remembered merge settings ("File Merge") that the import of a job file passes on.
struct MergeImportChoices {
    bool matchImageKeys = false;
    bool importOffer = false;
    bool importAspectRatios = false;
};

class MergeEngine {
public:
    virtual ~MergeEngine();

    virtual MergeImportChoices GetImportChoices() = 0;

    virtual bool MergeFile(CTheDocument& target, const CStringW& path, bool copy, bool newKeys, bool matchImageKeys,
                           bool takeOffer, bool takeAspectRatios) = 0;
    virtual void CopyFrom(CTheDocument& target, CTheDocument& source, bool newKeys, bool matchImageKeys,
                          bool takeOffer, bool takeAspectRatios, int parts) = 0;
    virtual void MergeFrom(CTheDocument& target, CTheDocument& source, bool newKeys, bool matchImageKeys,
                           bool takeOffer, bool takeAspectRatios) = 0;
    virtual bool MapDetailFields(const CTheDocument& target, const CDetailsFields& source, CDetailsFields& working,
                                 std::map<CObjectID, QString>& map) = 0;
    // The steps of a merge of `source` into `target` with the context `data`.
    virtual std::unique_ptr<MergeSteps> Steps(CTheDocument& target, CTheDocument& source, MergeData& data) = 0;

    // The commands "&Merge ..." (32828), "&WKZ file ..." (32842) and "&SQL job ..." (32843).
    virtual void OnFileMerge(CTheDocument& document, QWidget* parent) = 0;
    virtual void OnFileMergeJobFile(CTheDocument& document, QWidget* parent) = 0;
    virtual void OnFileMergeSqlJob(CTheDocument& document, QWidget* parent) = 0;
};

// Installs the engine for the whole program and answers the one it replaces (null: none).
// The engine is not owned.
MergeEngine* SetMergeEngine(MergeEngine* engine);
// The installed engine. Raises std::logic_error when none is installed.
MergeEngine& GetMergeEngine();
