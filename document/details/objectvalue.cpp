/*
 * Routes a question about one object to the store operation that fits its kind: images have
 * operations of their own, and the people kinds share operations that take the kind as an
 * argument. The two value readers check the kind first and throw for one that is neither. The
 * folder and key lookups answer such a kind with an empty result instead.
 */
#include "document/details/objectvalue.h"

#include "document/details/details.h"
#include "document/store/documentimpl.h"
#include "platform/variant.h"

#include <optional>

namespace {

// The object's kind of people; none for an image; another kind throws, naming the function.
std::optional<PeopleObjectKind> PeopleKindOrImage(const CObjectRef& object, const char* function)
{
    const std::optional<PeopleObjectKind> kind = PeopleKindOf(object.kind);
    if (!kind && object.kind != COrderObject::Image)
        throw std::invalid_argument(std::string("Invalid object type in ") + function);
    return kind;
}

} // namespace

VARIANT GetObjectValue(CTheDocumentImpl& store, const CObjectRef& object, const CObjectID& field)
{
    const std::optional<PeopleObjectKind> kind = PeopleKindOrImage(object, "GetObjectValue()");
    // Without a people kind the object can only be an image here, as the check has already thrown
    // for the rest.
    return kind ? store.GetDetailValue(*kind, object.key, field) : store.GetImageDetailValue(object.key, field);
}

CDetailsValues GetObjectDetailValues(CTheDocumentImpl& store, const CObjectRef& object)
{
    const std::optional<PeopleObjectKind> kind = PeopleKindOrImage(object, "GetObjectValues()");
    return kind ? store.GetDetailValues(*kind, object.key) : store.GetImageDetailValues(object.key);
}

CObjectID GetObjectFolder(CTheDocumentImpl& store, const CObjectRef& object)
{
    if (object.kind == COrderObject::Image)
        return store.GetImageFolder(object.key);
    const std::optional<PeopleObjectKind> kind = PeopleKindOf(object.kind);
    return kind ? store.GetHomeFolder(*kind, object.key) : CObjectID();
}

CStringW GetObjectKey(CTheDocumentImpl& store, const CObjectRef& object)
{
    if (object.kind == COrderObject::Image)
        return store.GetImageKey(object.key);
    const std::optional<PeopleObjectKind> kind = PeopleKindOf(object.kind);
    return kind ? store.GetKey(*kind, object.key) : CStringW();
}
