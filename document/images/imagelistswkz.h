#pragma once

// The image lists of a job file: one CImagesList per image type, each made empty the first
// time its type is asked for. The map is ordered by type, so wherever all lists are walked
// the individual images (-2) come before the group images (-1). With them the job's crop
// views ("@ImageViews"). The image part and the attribute part of the job file share them.

#include "document/images/imageslist.h"

#include <map>

// Crop views: view id by code, codes compared without case.
struct ImageViewCodeLess {
    bool operator()(const CStringW& a, const CStringW& b) const;
};
using CImageViewSets = std::map<CStringW, CObjectID, ImageViewCodeLess>;

class CImageListsWkz {
public:
    CImagesList& GetImagesList(int type) { return m_lists[type]; }
    std::map<int, CImagesList>& GetLists() { return m_lists; }
    // The type of the first list holding the id; 0 when none does.
    int FindImageType(const CObjectID& image) const;
    // The image's record, null when no list holds it.
    CImageRecord* FindRecord(const CObjectID& image) const;
    // The image's record and its list; CMyException E_INVALIDARG when no list holds it.
    CImageRecord& GetRecord(const CObjectID& image) const;
    CImagesList& GetListOf(const CObjectID& image);
    void Clear() { m_lists.clear(); }

    CImageViewSets& GetViewSets() { return m_viewSets; }

private:
    std::map<int, CImagesList> m_lists;
    CImageViewSets m_viewSets;
};
