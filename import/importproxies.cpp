/*
 * Carries reads and changes of a job object through to the document. A fixed table maps the
 * object's kind to member functions of the document, and the proxy methods look up their entry by
 * GetObjectType(), test the pointer they need for null and call it with GetObjectID(). Details
 * come in as VARIANTs, become QVariants for the import and go back through a conversion to the
 * field's type. Only the details are cached in the proxy; labels, matches and pre-orders go to the
 * document on each call.
 */
#include "import/importproxies.h"

#include "document/core/document.h"
#include "document/store/peopletypes.h"
#include "document/details/details.h"
#include "platform/oledatetime.h"
#include "platform/prompt.h"
#include "platform/variant.h"

#include <QDate>

#include <map>

namespace {

// What each kind of object does through the job; null where the kind has no such thing.
struct KindOps {
    // The table in OpsOf fills these members by position, so a member added or moved here needs
    // the same change in each row there.
    CDetailsFields (CTheDocument::*fields)();
    // Null for the job, whose values belong to no object.
    CDetailsValues (CTheDocument::*values)(const CObjectID& object);
    void (CTheDocument::*setValues)(const CObjectID& object, const CDetailsValues& values);
    CStringW (CTheDocument::*label)(const CObjectID& object);
    void (CTheDocument::*setLabel)(const CObjectID& object, const CStringW& label);
    // As an owner of orders and matches.
    int owner;
    void (CTheDocument::*match)(const CObjectID& entry, const CObjectID& object);
};

// An unknown kind gets an entry of null pointers and owner None, so callers test single members
// and never the lookup itself. Both tables are static, which keeps the returned reference valid
// after the call.
const KindOps& OpsOf(int kind)
{
    using D = CTheDocument;
    using K = ObjectWithDetails;
    static const std::map<int, KindOps> ops{
        {K::KindJob, {&D::GetFileDetailFields, nullptr, nullptr, nullptr, nullptr, COrderObject::None, nullptr}},
        {K::KindFolder,
         {&D::GetFolderDetailFields, &D::GetFolderDetailValues, &D::SetFolderDetailValues, nullptr, nullptr,
          COrderObject::Folder, &D::MatchWithFolder}},
        {K::KindSubject,
         {&D::GetItemDetailFields, &D::GetItemDetailValues, &D::SetItemDetailValues, &D::GetItemLabel,
          &D::SetItemLabel, COrderObject::Subject, &D::MatchWithItem}},
        {K::KindFamily,
         {&D::GetFamilyDetailFields, &D::GetFamilyDetailValues, &D::SetFamilyDetailValues, &D::GetFamilyLabel,
          &D::SetFamilyLabel, COrderObject::Family, &D::MatchWithFamily}},
        {K::KindImage,
         {&D::GetImageDetailFields, &D::GetImageDetailValues, &D::SetImageDetailValues, nullptr, nullptr,
          COrderObject::None, nullptr}},
    };
    static const KindOps none{nullptr, nullptr, nullptr, nullptr, nullptr, COrderObject::None, nullptr};
    const auto found = ops.find(kind);
    return found != ops.end() ? found->second : none;
}

CDetailsFields DetailFieldsOf(CTheDocument& document, const KindOps& ops)
{
    return ops.fields ? (document.*ops.fields)() : CDetailsFields();
}

} // namespace

// Yes/No (VT_BOOL) and currency (VT_CY) values fall to the default and come back invalid;
// CurrentValues in the subject steps therefore handles those two before calling this. A date comes
// back as a plain double, so the result alone no longer tells it from a real number.
QVariant VariantToQVariant(const VARIANT& value)
{
    switch (value.vt) {
    case VT_I2:
        return QVariant(int(value.iVal));
    case VT_I4:
        return QVariant(int(value.lVal));
    case VT_R4:
        return QVariant(value.fltVal);
    case VT_R8:
        return QVariant(value.dblVal);
    case VT_DATE:
        return QVariant(value.date);
    case VT_BSTR:
        return QVariant(BstrToQString(value.bstrVal));
    case VT_UI2:
        return QVariant(uint(value.uiVal));
    case VT_UI4:
        return QVariant(uint(value.ulVal));
    default:
        return QVariant();
    }
}

VARIANT QVariantToVariant(const QVariant& value)
{
    switch (value.userType()) {
    case QMetaType::Int:
        return VariantFromI4(value.toInt());
    case QMetaType::UInt:
        // The cast keeps the bits and not the number: 4294967295 is stored as -1, and
        // VariantToQVariant then reads it back as the int -1.
        return VariantFromI4(LONG(value.toUInt()));
    case QMetaType::Double:
        return VariantFromR8(value.toDouble());
    case QMetaType::QString:
        return VariantFromQString(value.toString());
    case QMetaType::QDate: {
        const QDate date = value.toDate();
        // The time is fixed at midnight, so the day number is whole: 1 January 1900 gives 2.0.
        const COleDateTime day(date.year(), date.month(), date.day(), 0, 0, 0);
        // A date outside the OLE range has no day number.
        if (!date.isValid() || day.GetStatus() != COleDateTime::valid)
            return VARIANT();
        return VariantFromDate(day.m_dt);
    }
    default:
        return VARIANT();
    }
}

// Zero, false and a text of spaces all count as filled; only a null value or a text of length zero
// is empty.
bool IsNullOrEmptyQVariant(const QVariant& value)
{
    return value.isNull() || (value.userType() == QMetaType::QString && value.toString().isEmpty());
}

VARIANT QVariantToFieldValue(const QVariant& value, LONG fieldType)
{
    if (!value.isValid())
        return VARIANT();
    // Booleans are turned here because QVariantToVariant has no case for them and would give
    // VT_EMPTY, losing a No as well as a Yes.
    const VARIANT plain = value.userType() == QMetaType::Bool ? VariantFromBool(value.toBool()) : QVariantToVariant(value);
    return ConvertDetailValue(plain, fieldType);
}

QList<QPair<CObjectID, QVariant>> SubjectFieldValues(CTheDocument& document, const CObjectID& field)
{
    QList<QPair<CObjectID, QVariant>> values;
    for (const CObjectID& subject : document.GetItems()) {
        const QVariant value = VariantToQVariant(document.GetItemDetailValue(subject, field));
        // Subjects without a readable value are left out, so the list can be shorter than the
        // job's and its positions do not match those of GetItems().
        if (!value.isNull())
            values << qMakePair(subject, value);
    }
    return values;
}

void ShowExceptionMessage(const std::exception& error, QWidget*)
{
    // Through the prompt service, so a test answers it; the box has no owner either way.
    PromptMessageBox(QString::fromLocal8Bit(error.what()), QStringLiteral("Error"), MB_OK | MB_ICONERROR);
}

// Once loaded, the map is not read again: a change made straight through the document, as
// MergeDetails makes it, does not show in a proxy that has already loaded.
const ObjectWithDetails::Details& ObjectWithDetails::GetDetails()
{
    if (m_loaded)
        return m_details;
    CTheDocument& document = GetDocument();
    const KindOps& ops = OpsOf(GetObjectType());
    const CDetailsFields fields = DetailFieldsOf(document, ops);
    CDetailsValues values;
    // The job's getter takes no object id and so does not fit the table's pointer type; it is
    // called by name instead.
    if (ops.values)
        values = (document.*ops.values)(GetObjectID());
    else if (GetObjectType() == KindJob)
        values = document.GetJobDetailValues();
    Details details;
    // Walks the fields rather than the stored values, so a field without a value still gets an
    // entry, and a value whose field is not defined for the kind gets none.
    for (int i = 0; i < fields.GetCount(); ++i) {
        const CObjectID& field = fields.GetAt(i).Id;
        details.insert(field, VariantToQVariant(values.GetValue(field)));
    }
    m_details = details;
    // Set last, so that a read that throws leaves the proxy unloaded and the next call tries
    // again.
    m_loaded = true;
    return m_details;
}

void ObjectWithDetails::SetDetails(const Details& details)
{
    // Called for its side effect: it sets m_loaded, without which the next GetDetails() would read
    // the document again and replace the map stored below.
    GetDetails();
    m_details = details;
    CTheDocument& document = GetDocument();
    const KindOps& ops = OpsOf(GetObjectType());
    const CDetailsFields fields = DetailFieldsOf(document, ops);
    // Starts empty and not from the current values, so a field missing from the given map is
    // missing from what is handed to the document too.
    CDetailsValues values;
    for (auto it = details.constBegin(); it != details.constEnd(); ++it) {
        // A value of no field of the kind has no type to keep it by.
        if (fields.HasId(it.key()))
            values.SetValue(it.key(), QVariantToFieldValue(it.value(), fields.GetById(it.key()).Type));
    }
    if (ops.setValues)
        (document.*ops.setValues)(GetObjectID(), values);
    else if (GetObjectType() == KindJob)
        document.SetJobDetailValues(values);
}

QString ObjectWithDetails::GetLabel() const
{
    const KindOps& ops = OpsOf(GetObjectType());
    return ops.label ? QString::fromStdU16String((GetDocument().*ops.label)(GetObjectID())) : QString();
}

void ObjectWithDetails::SetLabel(const QString& label)
{
    const KindOps& ops = OpsOf(GetObjectType());
    if (ops.setLabel)
        (GetDocument().*ops.setLabel)(GetObjectID(), label.toStdU16String());
}

// Owner numbers are not object kinds: a subject is kind 3 but owner 2, while kind 2 is a folder.
// Passing GetObjectType() to COrderObject would name the wrong sort of owner.
int ObjectWithDetails::GetOwnerKind() const
{
    return OpsOf(GetObjectType()).owner;
}

bool ObjectWithMatches::MatchImage(const CStringW& image)
{
    CTheDocument& document = GetDocument();
    // The entry is looked up once, before the old object is removed, and the same id then serves
    // both the removal and the new match.
    const CObjectID entry = document.GetImageMatchEntry(CObjectID(image));
    document.RemoveMatchObject(entry);
    const KindOps& ops = OpsOf(GetObjectType());
    if (ops.match)
        (document.*ops.match)(entry, GetObjectID());
    return true;
}

// The owner kind and the id together name the owner. The three pre-order methods build the same
// pair, so RemovePreOrders addresses the owner that the two adding methods used.
CObjectID ObjectWithOrders::AddPreOrder(const CStringW& code, const CStringW& customerKey, const CObjectID& set)
{
    return GetDocument().AddPreOrderFromCode(COrderObject(GetOwnerKind(), GetObjectID()), code, customerKey, set);
}

void ObjectWithOrders::AddPreOrders(const CStringW& packageCodes, const CStringW& poses, const CStringW& views,
                                    const CStringW& copies, const CObjectID& set)
{
    GetDocument().AddPreOrdersFromLists(COrderObject(GetOwnerKind(), GetObjectID()), packageCodes, poses, views,
                                        copies, set);
}

void ObjectWithOrders::RemovePreOrders(const CObjectID& set)
{
    GetDocument().RemovePreOrders(COrderObject(GetOwnerKind(), GetObjectID()), set);
}
