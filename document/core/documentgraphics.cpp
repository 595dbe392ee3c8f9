/*
 * Resolves graphic names and image paths to files: the document asks its store, the job-file store
 * installs lookup hooks, and the SQL store searches its image pictures.
 */
#include "document/core/document.h"
#include "document/core/documentsql.h"
#include "document/core/documentwkz.h"
#include "document/core/jobpaths.h"
#include "document/images/imagepicturessql.h"
#include "document/resources/graphicfiles.h"

CStringW CTheDocument::LookupGraphic(const CStringW& name)
{
    return HasStore() ? LookupGraphicFile(Impl(), name) : CStringW();
}

void CTheDocumentWKZ::InstallGraphicHooks()
{
    // Captures this, so the hook must not be called once the store is gone.
    m_context.hooks.findImageFile = [this](const CStringW& path) { return m_images.ResolveImageFile(path); };
    m_context.hooks.graphicSearchFolders = [] { return GraphicSearchPaths()[0]; };
}

CStringW CTheDocumentSQL::FindGraphicImageFile(const CStringW& path)
{
    // An empty path is answered without a search.
    if (path.empty())
        return CStringW();
    return GetImagePictures().FindImageFile(QString::fromStdU16String(path)).toStdU16String();
}
