#include "import/importproxies.h"

#include "document/core/document.h"
#include "document/store/peopletypes.h"
#include "document/details/details.h"
#include "platform/oledatetime.h"
#include "platform/prompt.h"
#include "platform/variant.h"

#include <QDate>

namespace {

CDetailsFields DetailFieldsOf(CTheDocument& document, int kind)
{
    switch (kind) {
    case ObjectWithDetails::KindJob: return document.GetFileDetailFields();
    case ObjectWithDetails::KindFolder: return document.GetFolderDetailFields();
    case ObjectWithDetails::KindSubject: return document.GetItemDetailFields();
    case ObjectWithDetails::KindFamily: return document.GetFamilyDetailFields();
    case ObjectWithDetails::KindImage: return document.GetImageDetailFields();
    default: return CDetailsFields();
    }
}

} // namespace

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
        return VariantFromI4(LONG(value.toUInt()));
    case QMetaType::Double:
        return VariantFromR8(value.toDouble());
    case QMetaType::QString:
        return VariantFromQString(value.toString());
    case QMetaType::QDate: {
        const QDate date = value.toDate();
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

bool IsNullOrEmptyQVariant(const QVariant& value)
{
    return value.isNull() || (value.userType() == QMetaType::QString && value.toString().isEmpty());
}

VARIANT QVariantToFieldValue(const QVariant& value, LONG fieldType)
{
    if (!value.isValid())
        return VARIANT();
    const VARIANT plain = value.userType() == QMetaType::Bool ? VariantFromBool(value.toBool()) : QVariantToVariant(value);
    return ConvertDetailValue(plain, fieldType);
}

QList<QPair<CObjectID, QVariant>> SubjectFieldValues(CTheDocument& document, const CObjectID& field)
{
    QList<QPair<CObjectID, QVariant>> values;
    for (const CObjectID& subject : document.GetItems()) {
        const QVariant value = VariantToQVariant(document.GetItemDetailValue(subject, field));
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

const ObjectWithDetails::Details& ObjectWithDetails::GetDetails()
{
    if (m_loaded)
        return m_details;
    CTheDocument& document = GetDocument();
    const CObjectID id = GetObjectID();
    const CDetailsFields fields = DetailFieldsOf(document, GetObjectType());
    CDetailsValues values;
    switch (GetObjectType()) {
    case KindJob: values = document.GetJobDetailValues(); break;
    case KindFolder: values = document.GetFolderDetailValues(id); break;
    case KindSubject: values = document.GetItemDetailValues(id); break;
    case KindFamily: values = document.GetFamilyDetailValues(id); break;
    case KindImage: values = document.GetImageDetailValues(id); break;
    default: break;
    }
    Details details;
    for (int i = 0; i < fields.GetCount(); ++i) {
        const CObjectID& field = fields.GetAt(i).Id;
        details.insert(field, VariantToQVariant(values.GetValue(field)));
    }
    m_details = details;
    m_loaded = true;
    return m_details;
}

void ObjectWithDetails::SetDetails(const Details& details)
{
    GetDetails();
    m_details = details;
    CTheDocument& document = GetDocument();
    const CDetailsFields fields = DetailFieldsOf(document, GetObjectType());
    CDetailsValues values;
    for (auto it = details.constBegin(); it != details.constEnd(); ++it) {
        // A value of no field of the kind has no type to keep it by.
        if (fields.HasId(it.key()))
            values.SetValue(it.key(), QVariantToFieldValue(it.value(), fields.GetById(it.key()).Type));
    }

    const CObjectID id = GetObjectID();
    switch (GetObjectType()) {
    case KindJob:
        document.SetJobDetailValues(values);
        break;
    case KindFolder:
        document.SetFolderDetailValues(id, values);
        break;
    case KindSubject:
        document.SetItemDetailValues(id, values);
        break;
    case KindFamily:
        document.SetFamilyDetailValues(id, values);
        break;
    case KindImage:
        document.SetImageDetailValues(id, values);
        break;
    default:
        break;
    }
}

QString ObjectWithDetails::GetLabel() const
{
    switch (GetObjectType()) {
    case KindSubject:
        return QString::fromStdU16String(GetDocument().GetItemLabel(GetObjectID()));
    case KindFamily:
        return QString::fromStdU16String(GetDocument().GetFamilyLabel(GetObjectID()));
    default:
        return QString();
    }
}

void ObjectWithDetails::SetLabel(const QString& label)
{
    switch (GetObjectType()) {
    case KindSubject:
        GetDocument().SetItemLabel(GetObjectID(), label.toStdU16String());
        break;
    case KindFamily:
        GetDocument().SetFamilyLabel(GetObjectID(), label.toStdU16String());
        break;
    default:
        break;
    }
}

int ObjectWithDetails::GetOwnerKind() const
{
    switch (GetObjectType()) {
    case KindFolder:
        return COrderObject::Folder;
    case KindSubject:
        return COrderObject::Subject;
    case KindFamily:
        return COrderObject::Family;
    default:
        return COrderObject::None;
    }
}

bool ObjectWithMatches::MatchImage(const CStringW& image)
{
    CTheDocument& document = GetDocument();
    const CObjectID entry = document.GetImageMatchEntry(CObjectID(image));
    document.RemoveMatchObject(entry);
    switch (GetObjectType()) {
    case KindFolder:
        document.MatchWithFolder(entry, GetObjectID());
        break;
    case KindSubject:
        document.MatchWithItem(entry, GetObjectID());
        break;
    case KindFamily:
        document.MatchWithFamily(entry, GetObjectID());
        break;
    default:
        break;
    }
    return true;
}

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
