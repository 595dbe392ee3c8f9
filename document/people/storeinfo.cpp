/*
 * Answers a field reference from what the job holds as a whole, trying its sources in turn until
 * one answers. Named objects go straight to the store's date or file lookup; a reference without
 * object also tries the job's detail values and then a graphic. Detail values go through the same
 * pair lookup that other callers can use with their own fields and values. Graphics from either
 * route are reset and keyed before they reach the caller's variant.
 */
#include "document/people/storeinfo.h"

#include "document/details/details.h"
#include "document/store/documentimpl.h"
#include "document/store/graphictypes.h"
#include "foundation/comerror.h"
#include "platform/variant.h"

#include <QString>

namespace {

bool SameName(const CStringW& a, const char16_t* b)
{
    return QString::fromStdU16String(a).compare(QString::fromUtf16(b), Qt::CaseInsensitive) == 0;
}

// The graphic's drawing object, prepared, as VT_UNKNOWN; false when the graphic is not
// there or has no object.
bool AnswerGraphic(CTheDocumentImpl& store, const CStringW& name, int flags, VARIANT& value)
{
    CGraphicNamedValue graphic = store.GetGraphic(name, (flags & CInfoSource::FinalImages) != 0);
    const ovuImage::DrawObjectPtr object = graphic.value.drawObject;
    if (graphic.value.kind == CGraphicValue::Empty || !object)
        return false;
    // Both calls raise on failure, and value is written only after them, so a failing object
    // leaves the caller's value as it was.
    ResetGraphicObject(object);
    SetGraphicObjectKey(object, graphic.value.GetKey());
    VARIANT answer;
    answer.vt = VT_UNKNOWN;
    answer.punkVal = object;
    value = std::move(answer);
    return true;
}

} // namespace

void ResetGraphicObject(const ovuImage::DrawObjectPtr& object)
{
    if (!object)
        ThrowComError(E_POINTER, ovuImage::IID_IDrawObject);
    const HRESULT hr = object->Reset(0);
    if (FAILED(hr))
        ThrowComError(hr, ovuImage::IID_IDrawObject);
}

void SetGraphicObjectKey(const ovuImage::DrawObjectPtr& object, const std::array<BYTE, 16>& key)
{
    std::shared_ptr<ovuImage::IObjectKey> keyed;
    if (FAILED(ovuImage::QueryInterface(object, &keyed)))
        ThrowComError(E_POINTER, ovuImage::IID_IObjectKey);
    const HRESULT hr = keyed->SetKey(key.data());
    if (FAILED(hr))
        ThrowComError(hr, ovuImage::IID_IObjectKey);
}

bool GetStoreInfoValue(CTheDocumentImpl& store, const CStringW* object, const CStringW& field, int flags,
                       VARIANT& value, int mode)
{
    if (object) {
        if (object->empty() || SameName(*object, u"*"))
            return store.GetDateTimeInfo(field, value, mode);
        if (SameName(*object, u"file"))
            return store.GetFileInfo(field, value, mode);
        return false;
    }
    // The first source to answer wins, so a job detail named like a date or file field is not
    // reached from here.
    if (store.GetDateTimeInfo(field, value, mode) || store.GetFileInfo(field, value, mode))
        return true;

    const CDetailsFieldsValues job(store.GetDetailFieldSets().FileFields, store.GetJobDetailValues());
    VARIANT found;
    // The lookup can answer true and write nothing, hence the check for VT_EMPTY. In object mode,
    // a field storing "12" with no graphic 12 leaves found empty, and the field name itself is
    // then tried as a graphic.
    if (LookupStoreFieldValue(store, job, field, flags, found, mode) && found.vt != VT_EMPTY) {
        value = std::move(found);
        return true;
    }
    if (mode != CInfoSource::ModeValue && !field.empty())
        return AnswerGraphic(store, field, flags, value);
    return false;
}

bool LookupStoreFieldValue(CTheDocumentImpl& store, const CDetailsFieldsValues& pair, const CStringW& field,
                           int flags, VARIANT& value, int mode)
{
    if (mode == CInfoSource::ModeValue)
        return pair.GetDisplayValue(QString::fromStdU16String(field), flags != 0, value);
    if (mode != CInfoSource::ModeObject)
        return false;
    VARIANT stored;
    // Any nonzero flags make the name literal, so asking for FinalImages does that too.
    if (!pair.GetRawValue(QString::fromStdU16String(field), flags != 0, stored))
        return false;
    VARIANT name = stored;
    if (name.vt != VT_BSTR) {
        const HRESULT hr = VariantChangeType(&name, &stored, 0, VT_BSTR);
        if (FAILED(hr))
            ThrowComError(hr);
    }
    const QString text = VariantToQString(name);
    if (text.isEmpty())
        return false;
    // The result is dropped on purpose: true tells that the field named a graphic, and an
    // untouched value that none was there.
    AnswerGraphic(store, text.toStdU16String(), flags, value);
    return true;
}
