#pragma once

// Designs for the sheets made in memory, in place of a job's library of designs.

#include "imaging/objects/kinds.h"
#include "render/sheetdesignlibrary.h"

#include <map>

namespace sheettest {

class MemoryLibrary : public SheetDesignLibrary {
public:
    QList<Entry> Layouts() override { return m_layouts; }
    QList<Entry> Plates() override { return m_plates; }
    bool HasLayout(const CObjectID& name) override { return m_objects.count(name) && Has(m_layouts, name); }
    bool HasPlate(const CObjectID& name) override { return m_objects.count(name) && Has(m_plates, name); }
    // The library hands out copies, as the job's does.
    ovuImage::ImageObjectPtr GetDesignImage(const CObjectID& name, bool) override { return Find(name); }
    ovuImage::ImageObjectPtr GetVersionImage(const CObjectID& name, bool, bool) override { return Find(name); }

    void AddLayout(const CStringW& name, const QString& title, ovuImage::ImageObjectPtr object)
    {
        m_layouts.append({CObjectID(name), title});
        if (object)
            m_objects[CObjectID(name)] = object;
    }
    void AddPlate(const CStringW& name, const QString& title, ovuImage::ImageObjectPtr object)
    {
        m_plates.append({CObjectID(name), title});
        if (object)
            m_objects[CObjectID(name)] = object;
    }

private:
    static bool Has(const QList<Entry>& list, const CObjectID& name)
    {
        for (const Entry& entry : list)
            if (entry.name == name)
                return true;
        return false;
    }
    ovuImage::ImageObjectPtr Find(const CObjectID& name)
    {
        auto it = m_objects.find(name);
        if (it == m_objects.end())
            return nullptr;
        ovuImage::ImageObjectPtr copy;
        it->second->Clone(&copy);
        return copy;
    }

    QList<Entry> m_layouts;
    QList<Entry> m_plates;
    std::map<CObjectID, ovuImage::ImageObjectPtr> m_objects;
};

// A composite of the size in inches.
inline ovuImage::ImageObjectPtr Composite(double width, double height)
{
    ovuImage::ImageObjectPtr root;
    ovuImage::CreateImageObject(ovuImage::KIND_COMPOSITE, &root);
    root->SetFrame(ovuImage::TOvuSize{ovuImage::UNITS_INCH, width, height, 0});
    return root;
}

inline void Place(const ovuImage::ImageObjectPtr& root, const ovuImage::ImageObjectPtr& object, double cx, double cy,
                  double width, double height)
{
    const ovuImage::OvuFrame frame{ovuImage::UNITS_INCH, cx, cy, width, height, 0};
    std::dynamic_pointer_cast<ovuImage::IImageComposite>(root)->Insert(VARIANT(), QString(), &frame, nullptr, object);
}

} // namespace sheettest
