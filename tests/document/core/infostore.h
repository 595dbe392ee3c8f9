#pragma once

// A small job for the info-source and import-proxy tests: a store that answers the object
// operations from maps kept per id, and a document built on it.

#include "document/core/document.h"
#include "fakestore.h"
#include "platform/profile.h"

#include <QTemporaryDir>

#include <map>
#include <memory>

class InfoStore : public BareStore {
public:
    explicit InfoStore(CTheDocument* owner) : BareStore(owner) {}

    struct Item {
        CObjectID folder, family, primaryImage;
        CStringW first, last, key, height;
        CDetailsValues values;
        CSubjectRecord record;
    };
    struct Folder {
        CStringW name;
        CObjectID parent;
        CDetailsValues values;
    };
    struct Family {
        CStringW name;
        CDetailsValues values;
    };

    std::map<CObjectID, Item> items;
    std::map<CObjectID, Folder> folders;
    std::map<CObjectID, Family> families;
    std::map<CObjectID, int> imageNumbers;
    std::map<CObjectID, CPoseSet> imagePoses;
    CDetailsValues jobValues;
    int imageCount = 0;
    bool sqlJob = false;
    // What the setters were given, by object id ("" for the job).
    std::map<CObjectID, CDetailsValues> written;

    bool ItemExists(const CObjectID& item) override { return items.count(item) != 0; }
    CObjectID GetItemFolder(const CObjectID& item) override { return items.at(item).folder; }
    CObjectID GetItemFamily(const CObjectID& item) override { return items.at(item).family; }
    CDetailsValues GetItemDetailValues(const CObjectID& item) override
    {
        return items.count(item) ? items.at(item).values : CDetailsValues();
    }
    CObjectID GetItemPrimaryImage(const CObjectID& item) override
    {
        return items.count(item) ? items.at(item).primaryImage : CObjectID();
    }
    CStringW GetItemFirstName(const CObjectID& item) override { return items.at(item).first; }
    CStringW GetItemLastName(const CObjectID& item) override { return items.at(item).last; }
    CStringW GetItemKey(const CObjectID& item) override { return items.at(item).key; }
    CStringW GetItemHeight(const CObjectID& item) override { return items.at(item).height; }
    CSubjectRecord GetItemRecord(const CObjectID& item) override { return items.at(item).record; }

    bool FolderExists(const CObjectID& folder) override { return folders.count(folder) != 0; }
    CDetailsValues GetFolderDetailValues(const CObjectID& folder) override
    {
        ++folderValueReads;
        return folders.count(folder) ? folders.at(folder).values : CDetailsValues();
    }
    CObjectID GetParentFolder(const CObjectID& folder) override
    {
        return folders.count(folder) ? folders.at(folder).parent : CObjectID();
    }
    CStringW GetFolderName(const CObjectID& folder) override { return folders.at(folder).name; }

    bool FamilyExists(const CObjectID& family) override { return families.count(family) != 0; }
    CDetailsValues GetFamilyDetailValues(const CObjectID& family) override
    {
        return families.count(family) ? families.at(family).values : CDetailsValues();
    }
    CStringW GetFamilyName(const CObjectID& family) override { return families.at(family).name; }

    CDetailsValues GetJobDetailValues() override { return jobValues; }
    int GetImageNumber(const CObjectID& image) override { return imageNumbers.at(image); }
    int GetImageCount(int imageType) override { return imageType == -2 ? imageCount : 0; }
    CPoseSet GetImagePoses(const CObjectID& image) override { return imagePoses[image]; }
    bool IsSqlJob() override { return sqlJob; }

    void SetJobDetailValues(const CDetailsValues& values) override { written[CObjectID()] = values; }
    void SetItemDetailValues(const CObjectID& item, const CDetailsValues& values) override
    {
        written[item] = values;
    }
    void SetFolderDetailValues(const CObjectID& folder, const CDetailsValues& values) override
    {
        written[folder] = values;
    }
    void SetFamilyDetailValues(const CObjectID& family, const CDetailsValues& values) override
    {
        written[family] = values;
    }
    void SetImageDetailValues(const CObjectID& image, const CDetailsValues& values) override
    {
        written[image] = values;
    }

    void RemovePreOrders(const COrderObject& object, const CObjectID& set) override
    {
        BareStore::RemovePreOrders(object, set);
        lastOwner = object;
    }

    int folderValueReads = 0;
    COrderObject lastOwner;
};

// A document whose job-file store is an InfoStore, with a profile of its own.
class InfoDocument {
public:
    InfoDocument()
        : m_profile(m_dir.filePath(QStringLiteral("profile.ini")))
    {
        m_previous = CTheDocument::SetStoreFactory(
            CTheDocument::StoreJobFile,
            {[](CTheDocument* owner) { return QSharedPointer<CTheDocumentImpl>(new InfoStore(owner)); }, nullptr,
             {}});
        document = std::make_unique<CTheDocument>(CTheDocument::StoreJobFile);
        store = static_cast<InfoStore*>(document->GetImpl().data());
    }
    ~InfoDocument()
    {
        document.reset();
        CTheDocument::SetStoreFactory(CTheDocument::StoreJobFile, m_previous);
    }
    InfoDocument(const InfoDocument&) = delete;
    InfoDocument& operator=(const InfoDocument&) = delete;

    std::unique_ptr<CTheDocument> document;
    InfoStore* store = nullptr;

private:
    QTemporaryDir m_dir;
    ProfileFileOverride m_profile;
    CTheDocument::StoreFactory m_previous;
};
