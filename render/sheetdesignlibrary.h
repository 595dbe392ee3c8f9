#pragma once

// What the sheets ask of the library of designs: the sheet layouts and the plates by title,
// and a design's object. Each job store's library answers it; the designs themselves are
// the designer's.

#include "foundation/objectid.h"
#include "imaging/objects/imageobject.h"

#include <QList>
#include <QString>

class SheetDesignLibrary {
public:
    struct Entry {
        CObjectID name;
        QString title;
    };

    virtual ~SheetDesignLibrary() = default;

    // The designs of the sheet-layout set and of the plate set, in title order.
    virtual QList<Entry> Layouts() = 0;
    virtual QList<Entry> Plates() = 0;
    virtual bool HasLayout(const CObjectID& name) = 0;
    virtual bool HasPlate(const CObjectID& name) = 0;

    // The layout's design object; none when the library lacks it. `temporary` asks for a
    // freshly loaded object instead of the one the library keeps.
    virtual ovuImage::ImageObjectPtr GetDesignImage(const CObjectID& name, bool temporary) = 0;
    // The plate's version composite for the orientation (its default object when the design
    // is not split by orientation); none when the library lacks it.
    virtual ovuImage::ImageObjectPtr GetVersionImage(const CObjectID& name, bool landscape, bool temporary) = 0;
};
