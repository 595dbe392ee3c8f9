#include "render/designslibrary.h"

#include "designer/designs.h"
#include "imaging/objects/kinds.h"

namespace {

constexpr int kLayoutSet = 12;

QList<SheetDesignLibrary::Entry> Listed(const CDesignSet& set)
{
    QList<SheetDesignLibrary::Entry> entries;
    for (CDesigns::Iterator it = CDesigns::Begin(set, 1); it.valid; it = CDesigns::Next(set, it)) {
        const QString name = it.GetName();
        entries.append({CObjectID(name), CDesigns::GetDesignTitle(set, name)});
    }
    return entries;
}

ovuImage::ImageObjectPtr AsObject(const DesignObjectPtr& composite)
{
    return std::dynamic_pointer_cast<ovuImage::IImageObject>(composite);
}

} // namespace

QList<SheetDesignLibrary::Entry> DesignsLibrary::Layouts()
{
    return Listed(m_designs.GetSet(kLayoutSet));
}

QList<SheetDesignLibrary::Entry> DesignsLibrary::Plates()
{
    return Listed(m_designs.GetPlateSet(true));
}

bool DesignsLibrary::HasLayout(const CObjectID& name)
{
    return !name.IsEmpty() && CDesigns::HasDesign(m_designs.GetSet(kLayoutSet), name.toQString());
}

bool DesignsLibrary::HasPlate(const CObjectID& name)
{
    return !name.IsEmpty() && CDesigns::HasDesign(m_designs.GetPlateSet(true), name.toQString());
}

ovuImage::ImageObjectPtr DesignsLibrary::GetDesignImage(const CObjectID& name, bool temporary)
{
    if (!HasLayout(name))
        return nullptr;
    return AsObject(CDesigns::GetDesignImage(m_designs.GetSet(kLayoutSet), name.toQString(), temporary));
}

ovuImage::ImageObjectPtr DesignsLibrary::GetVersionImage(const CObjectID& name, bool landscape, bool temporary)
{
    if (HasPlate(name))
        return AsObject(CDesigns::GetVersionImage(m_designs.GetPlateSet(true), name.toQString(), landscape, temporary));
    if (HasLayout(name))
        return AsObject(CDesigns::GetVersionImage(m_designs.GetSet(kLayoutSet), name.toQString(), landscape, temporary));
    return nullptr;
}
