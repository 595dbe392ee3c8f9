/*
 * Serves two sets of a design library, the one numbered kLayoutSet and the one from
 * GetPlateSet(true), as lists, name tests and image objects. Each query fetches its set from
 * m_designs again, so nothing is cached here. Both image getters go through HasLayout or HasPlate
 * first, and those turn away a null library and an empty name before the set is touched.
 */
#include "render/designslibrary.h"

#include "designer/designs.h"
#include "imaging/objects/kinds.h"

namespace {

constexpr int kLayoutSet = 12;

QList<DesignsLibrary::Entry> Listed(const CDesignSet& set)
{
    QList<DesignsLibrary::Entry> entries;
    for (CDesigns::Iterator it = CDesigns::Begin(set, 1); it.valid; it = CDesigns::Next(set, it)) {
        const QString name = it.GetName();
        entries.append({CObjectID(name), CDesigns::GetDesignTitle(set, name)});
    }
    return entries;
}

ovuImage::ImageObjectPtr AsObject(const DesignObjectPtr& composite)
{
    // The result is null for a null composite and also for one that does not implement
    // IImageObject.
    return std::dynamic_pointer_cast<ovuImage::IImageObject>(composite);
}

} // namespace

QList<DesignsLibrary::Entry> DesignsLibrary::Layouts() const
{
    return m_designs ? Listed(m_designs->GetSet(kLayoutSet)) : QList<Entry>();
}

QList<DesignsLibrary::Entry> DesignsLibrary::Plates() const
{
    return m_designs ? Listed(m_designs->GetPlateSet(true)) : QList<Entry>();
}

bool DesignsLibrary::HasLayout(const CObjectID& name) const
{
    return m_designs && !name.IsEmpty() && CDesigns::HasDesign(m_designs->GetSet(kLayoutSet), name.toQString());
}

bool DesignsLibrary::HasPlate(const CObjectID& name) const
{
    return m_designs && !name.IsEmpty() && CDesigns::HasDesign(m_designs->GetPlateSet(true), name.toQString());
}

ovuImage::ImageObjectPtr DesignsLibrary::GetDesignImage(const CObjectID& name, bool temporary) const
{
    if (!HasLayout(name))
        return nullptr;
    return AsObject(CDesigns::GetDesignImage(m_designs->GetSet(kLayoutSet), name.toQString(), temporary));
}

ovuImage::ImageObjectPtr DesignsLibrary::GetVersionImage(const CObjectID& name, bool landscape, bool temporary) const
{
    // Plates are tried first, so a name held by both sets gives the plate's version.
    if (HasPlate(name))
        return AsObject(CDesigns::GetVersionImage(m_designs->GetPlateSet(true), name.toQString(), landscape, temporary));
    if (HasLayout(name))
        return AsObject(
            CDesigns::GetVersionImage(m_designs->GetSet(kLayoutSet), name.toQString(), landscape, temporary));
    return nullptr;
}
