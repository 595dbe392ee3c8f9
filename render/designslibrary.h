#pragma once

// The sheets' view of a job's library of designs: the sheet-layout set and the set of sized
// plates, and their designs' objects.

#include "render/sheetdesignlibrary.h"

class CDesigns;

class DesignsLibrary final : public SheetDesignLibrary {
public:
    // The library is not owned.
    explicit DesignsLibrary(CDesigns& designs) : m_designs(designs) {}

    QList<Entry> Layouts() override;
    QList<Entry> Plates() override;
    bool HasLayout(const CObjectID& name) override;
    bool HasPlate(const CObjectID& name) override;
    ovuImage::ImageObjectPtr GetDesignImage(const CObjectID& name, bool temporary) override;
    // A plate's version composite; for a name only the layouts hold, the layout's.
    ovuImage::ImageObjectPtr GetVersionImage(const CObjectID& name, bool landscape, bool temporary) override;

private:
    CDesigns& m_designs;
};
