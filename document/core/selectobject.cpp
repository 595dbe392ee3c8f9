#include "document/core/selectobject.h"

#include "document/core/document.h"
#include "document/store/selectevents.h"

void FireSelectionWithImage(CTheDocument& document, const COrderObject& object, int mode)
{
    CObjectID image;
    if (object.kind == COrderObject::Subject) {
        document.FireEvent(ItemSelectEvent(object.key, mode));
        image = document.GetItemPrimaryImage(object.key);
    } else if (object.kind == COrderObject::Family) {
        document.FireEvent(FamilySelectEvent(object.key, mode));
        image = document.GetFamilyPrimaryImage(object.key);
    } else {
        return;
    }
    if (!image.IsEmpty())
        document.FireEvent(ImageSelectEvent(image, 2));
}
