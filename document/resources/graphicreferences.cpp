/*
 * Collects the graphic identifiers that the job's objects hold in their Graphic detail fields, and
 * removes a graphic once nothing holds it. The field definitions decide which kinds of object are
 * visited; the values of each visited object are gathered into one set. Nothing is cached here, so
 * each call asks the store again.
 */
#include "document/resources/graphicreferences.h"

#include "document/details/details.h"
#include "document/store/documentimpl.h"

namespace {

constexpr int kIndividualImages = -2;
constexpr int kGroupImages = -1;

void AddGraphicsOf(const CDetailsFields& fields, const CDetailsValues& values, std::set<CObjectID>& held)
{
    for (int i = 0; i < fields.GetCount(); ++i) {
        const CDetailsField& field = fields.GetAt(i);
        if (field.Type != DetailTypeGraphic)
            continue;
        // An empty value means that the field holds no graphic.
        const QString text = VariantToDisplayText(values.GetValue(field.Id));
        if (!text.isEmpty())
            held.insert(CObjectID(text));
    }
}

// Asked before the objects of a kind are listed, so a kind without such a field costs no walk
// through its objects.
bool HasGraphicField(const CDetailsFields& fields)
{
    for (int i = 0; i < fields.GetCount(); ++i)
        if (fields.GetAt(i).Type == DetailTypeGraphic)
            return true;
    return false;
}

} // namespace

std::set<CObjectID> GraphicsHeldByJob(CTheDocumentImpl& store)
{
    const CDetailsSetup& setup = store.GetDetailFieldSets();
    std::set<CObjectID> held;
    if (HasGraphicField(setup.FileFields))
        AddGraphicsOf(setup.FileFields, store.GetJobDetailValues(), held);
    if (HasGraphicField(setup.FolderFields))
        for (const CObjectID& folder : store.GetFolders())
            AddGraphicsOf(setup.FolderFields, store.GetFolderDetailValues(folder), held);
    if (HasGraphicField(setup.ItemFields))
        for (const CObjectID& item : store.GetItems())
            AddGraphicsOf(setup.ItemFields, store.GetItemDetailValues(item), held);
    if (HasGraphicField(setup.FamilyFields))
        for (const CObjectID& family : store.GetFamilies())
            AddGraphicsOf(setup.FamilyFields, store.GetFamilyDetailValues(family), held);
    if (HasGraphicField(setup.ImageFields))
        for (const int imageType : {kIndividualImages, kGroupImages})
            for (const CObjectID& image : store.GetImagesOfType(imageType))
                AddGraphicsOf(setup.ImageFields, store.GetImageDetailValues(image), held);
    return held;
}

// Gathers the held graphics of the whole job on each call with a non-empty identifier, so removing
// many graphics costs one walk apiece.
void RemoveGraphicIfUnheld(CTheDocumentImpl& store, const CObjectID& graphic)
{
    if (graphic.IsEmpty() || GraphicsHeldByJob(store).count(graphic))
        return;
    store.RemoveGraphic(graphic);
}
