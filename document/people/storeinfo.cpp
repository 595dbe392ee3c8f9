#include "document/people/storeinfo.h"

#include "document/details/details.h"
#include "document/store/documentimpl.h"
#include "platform/variant.h"

#include <QString>

namespace {

bool SameName(const CStringW& a, const char16_t* b)
{
    return QString::fromStdU16String(a).compare(QString::fromUtf16(b), Qt::CaseInsensitive) == 0;
}

} // namespace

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
    if (store.GetDateTimeInfo(field, value, mode) || store.GetFileInfo(field, value, mode))
        return true;

    const CDetailsFieldsValues job(store.GetDetailFieldSets().FileFields, store.GetJobDetailValues());
    VARIANT found;
    if (LookupStoreFieldValue(store, job, field, flags, found, mode) && found.vt != VT_EMPTY) {
        value = std::move(found);
        return true;
    }
    return false;
}

bool LookupStoreFieldValue(CTheDocumentImpl& /*store*/, const CDetailsFieldsValues& pair, const CStringW& field,
                           int flags, VARIANT& value, int mode)
{
    if (mode != CInfoSource::ModeValue)
        return false;
    return pair.GetDisplayValue(QString::fromStdU16String(field), flags != 0, value);
}
