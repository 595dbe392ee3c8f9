// The merge engine's installation, and the document's merge operations, which go to it.

#include "document/core/mergeengine.h"

#include "document/core/document.h"
#include "document/store/installedservice.h"


MergeSteps::~MergeSteps() = default;
MergeEngine::~MergeEngine() = default;

MergeEngine* SetMergeEngine(MergeEngine* engine)
{
    return InstallService(engine);
}

MergeEngine& GetMergeEngine()
{
    return TheService<MergeEngine>("No merge engine is installed");
}

bool CTheDocument::MergeFile(const CStringW& path, bool copy, bool newKeys, bool matchImageKeys, bool takeOffer,
                             bool takeAspectRatios)
{
    return GetMergeEngine().MergeFile(*this, path, copy, newKeys, matchImageKeys, takeOffer, takeAspectRatios);
}

void CTheDocument::CopyFrom(CTheDocument& source, bool newKeys, bool matchImageKeys, bool takeOffer,
                            bool takeAspectRatios, int parts)
{
    GetMergeEngine().CopyFrom(*this, source, newKeys, matchImageKeys, takeOffer, takeAspectRatios, parts);
}

void CTheDocument::MergeFrom(CTheDocument& source, bool newKeys, bool matchImageKeys, bool takeOffer,
                             bool takeAspectRatios)
{
    GetMergeEngine().MergeFrom(*this, source, newKeys, matchImageKeys, takeOffer, takeAspectRatios);
}

bool CTheDocument::MapDetailFields(const CDetailsFields& source, CDetailsFields& working,
                                   std::map<CObjectID, QString>& map) const
{
    return GetMergeEngine().MapDetailFields(*this, source, working, map);
}

void CTheDocument::MergeDocument(CTheDocument& source, MergeData& context)
{
    GetMergeEngine().Steps(*this, source, context)->MergeDocument();
}

void CTheDocument::MergeJobDetails(CTheDocument& source, MergeData& context)
{
    GetMergeEngine().Steps(*this, source, context)->MergeJobDetails();
}

void CTheDocument::MergeFolders(CTheDocument& source, MergeData& context)
{
    GetMergeEngine().Steps(*this, source, context)->MergeFolders();
}

CObjectID CTheDocument::MergeFolder(CTheDocument& source, const CObjectID& folder, MergeData& context)
{
    return GetMergeEngine().Steps(*this, source, context)->MergeFolder(folder);
}

void CTheDocument::MergeItems(CTheDocument& source, MergeData& context)
{
    GetMergeEngine().Steps(*this, source, context)->MergeItems();
}

CObjectID CTheDocument::MergeItem(CTheDocument& source, const CObjectID& item, MergeData& context)
{
    return GetMergeEngine().Steps(*this, source, context)->MergeItem(item);
}

void CTheDocument::MergeFamilySets(CTheDocument& source, MergeData& context)
{
    GetMergeEngine().Steps(*this, source, context)->MergeFamilySets();
}

CObjectID CTheDocument::MergeFamilySet(CTheDocument& source, const CObjectID& set, MergeData& context)
{
    return GetMergeEngine().Steps(*this, source, context)->MergeFamilySet(set);
}

void CTheDocument::MergeFamilies(CTheDocument& source, MergeData& context)
{
    GetMergeEngine().Steps(*this, source, context)->MergeFamilies();
}

void CTheDocument::MergeFamiliesOfSet(CTheDocument& source, const CObjectID& set, MergeData& context)
{
    GetMergeEngine().Steps(*this, source, context)->MergeFamiliesOfSet(set);
}

CObjectID CTheDocument::MergeFamily(CTheDocument& source, const CObjectID& family, MergeData& context)
{
    return GetMergeEngine().Steps(*this, source, context)->MergeFamily(family);
}
