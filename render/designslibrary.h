#pragma once

// The sheets' view of a job's library of designs: the sheet-layout set and the set of sized
// plates, and their designs' objects. Without a library every set is empty.

#include "foundation/objectid.h"
#include "imaging/objects/imageobject.h"

#include <QList>
#include <QString>

class CDesigns;

class DesignsLibrary {
public:
    struct Entry {
        CObjectID name;
        QString title;
    };

    // The library is not owned; null stands for none.
    explicit DesignsLibrary(CDesigns* designs) : m_designs(designs) {}

    // The designs of the sheet-layout set and of the plate set, in title order.
    QList<Entry> Layouts() const;
    QList<Entry> Plates() const;
    bool HasLayout(const CObjectID& name) const;
    bool HasPlate(const CObjectID& name) const;
    // A new copy of the layout's design object; none when the library lacks it. `temporary`
    // asks for a freshly loaded object instead of the one the library keeps.
    ovuImage::ImageObjectPtr GetDesignImage(const CObjectID& name, bool temporary) const;
    // A plate's version composite for the orientation (its default object when the design
    // is not split by orientation); for a name only the layouts hold, the layout's; none
    // when the library lacks both.
    ovuImage::ImageObjectPtr GetVersionImage(const CObjectID& name, bool landscape, bool temporary) const;

private:
    CDesigns* m_designs;
};
