#pragma once

// What the job-file parts of the backgrounds and of the masks share: the list and the image
// links kept in one storage of the job file ("@List", "@Links"), and a cache each of the
// previews and of the full-size pictures.

#include "document/resources/resourcestreams.h"
#include "document/store/storepart.h"
#include "document/store/wkzstorecontext.h"

#include <QString>

#include <map>
#include <utility>

template <class List, class Cache>
class CResourcePartWkz : protected CStorePartOn<CWkzStoreContext> {
public:
    // The storage, in the container's order; reset empties the list, the links and both
    // caches.
    void Load() { LoadListAndLinks(m_context, m_storage, m_source, m_list, m_links); }
    void Save() { SaveListAndLinks(m_context, m_storage, m_list, m_links); }
    void Reset()
    {
        m_list.Clear();
        m_links.Clear();
        m_previews.Clear();
        m_pictures.Clear();
        m_leftOut.clear();
    }

protected:
    // `source` names the part in the failures of a load.
    CResourcePartWkz(CWkzStoreContext& context, QString storage, const char* source, CObjectLinksOneMany& links)
        : CStorePartOn(context), m_storage(std::move(storage)), m_source(source), m_links(links)
    {
    }
    ~CResourcePartWkz() = default;

    // Why a picture of the resource was left out, in words; empty when none was.
    QString LeftOutWords(const CObjectID& id) const
    {
        const auto found = m_leftOut.find(id);
        return found == m_leftOut.end() ? QString() : found->second;
    }

    const QString m_storage;
    const char* const m_source;
    CObjectLinksOneMany& m_links; // image -> resource
    List m_list;
    Cache m_previews;
    Cache m_pictures;
    // The words of each picture left out since it is damaged, until reset; a resource's
    // pictures never change.
    std::map<CObjectID, QString> m_leftOut;
};
