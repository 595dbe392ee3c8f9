#include "render/icmsourcespace.h"

#include "document/core/document.h"
#include "render/documenticmcache.h"

namespace {

constexpr int kImageTypeIndividual = -2;

} // namespace

ColorSpacePtr IcmSourceSpace::SRgb()
{
    if (!m_srgb)
        m_srgb = ColorSpace::SRgb();
    return m_srgb;
}

DocSourceSpace::DocSourceSpace(CTheDocument& document) : m_cache(DocumentIcmCache::ForDocument(document)) {}

ColorSpacePtr DocSourceSpace::GetSpace(int)
{
    return m_cache->getDocumentSpace(kImageTypeIndividual);
}

ImageSourceSpace::ImageSourceSpace(CTheDocument* document)
    : m_cache(document ? DocumentIcmCache::ForDocument(*document) : nullptr)
{
}

ColorSpacePtr ImageSourceSpace::GetSpace(int objectImageType)
{
    if (!m_cache)
        return SRgb();
    if (objectImageType == 0)
        return m_cache->sRgb();
    return m_cache->getDocumentSpace(objectImageType);
}

ColorSpacePtr sRgbSourceSpace::GetSpace(int)
{
    return SRgb();
}
