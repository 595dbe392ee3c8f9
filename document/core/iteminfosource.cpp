#include "document/core/iteminfosource.h"

#include "document/core/document.h"
#include "document/core/documentinfo.h"
#include "document/core/peopletypes.h"
#include "document/people/itemslist.h"
#include "foundation/localehelpers.h"
#include "platform/olecurrency.h"
#include "platform/oledatetime.h"
#include "platform/variant.h"

#include <QString>

#include <cmath>
#include <set>

namespace {

// Set filters of the order fields: every pre-order set, and the set without a name.
const CStringW kEverySet = u"*";
const CStringW kUnnamedSet;

const int kIndividualImages = -2;

bool SameName(const CStringW& a, const char16_t* b)
{
    return QString::fromStdU16String(a).compare(QString::fromUtf16(b), Qt::CaseInsensitive) == 0;
}

CStringW ToText(const QString& text)
{
    return text.toStdU16String();
}

bool Found(bool answered, const VARIANT& value)
{
    return answered && value.vt != VT_EMPTY;
}

} // namespace

CItemInfoSource::CItemInfoSource(CTheDocument* document, const CObjectID& item)
    : CInfoSource(document), m_item(item)
{
    if (document && !item.IsEmpty())
        m_image = document->GetItemPrimaryImage(item);
}

CItemInfoSource::CItemInfoSource(CTheDocument* document, const CObjectID& item, const CObjectID& image)
    : CInfoSource(document), m_item(item), m_image(image)
{
}

void CItemInfoSource::Load()
{
    m_loaded = true;
    CTheDocument& document = *GetDocument();
    if (!document.ItemExists(m_item))
        return;
    m_folder = document.GetItemFolder(m_item);
    m_family = document.GetItemFamily(m_item);
    m_itemPair = CDetailsFieldsValues(document.GetItemDetailFields(), document.GetItemDetailValues(m_item));
    if (!m_folder.IsEmpty() && document.FolderExists(m_folder)) {
        m_folderPair = CDetailsFieldsValues(document.GetFolderDetailFields(), document.GetFolderDetailValues(m_folder));
        m_hasFolderPair = true;
    }
    if (!m_family.IsEmpty() && document.FamilyExists(m_family)) {
        m_familyPair = CDetailsFieldsValues(document.GetFamilyDetailFields(), document.GetFamilyDetailValues(m_family));
        m_hasFamilyPair = true;
    }
    m_jobPair = CDetailsFieldsValues(document.GetFileDetailFields(), document.GetJobDetailValues());
}

bool CItemInfoSource::GetValue(const CStringW* object, const CStringW& field, int flags, VARIANT& value, int mode)
{
    if (m_item.IsEmpty() || !GetDocument())
        return false;
    CTheDocument& document = *GetDocument();
    if (!m_loaded)
        Load();

    if (object) {
        if (SameName(*object, u"folder"))
            return m_hasFolderPair && LookupDocumentFieldValue(document, m_folderPair, field, flags, value, mode);
        if (SameName(*object, u"family"))
            return m_hasFamilyPair && LookupDocumentFieldValue(document, m_familyPair, field, flags, value, mode);
        if (SameName(*object, u"file"))
            return LookupDocumentFieldValue(document, m_jobPair, field, flags, value, mode);
        return false;
    }

    if (mode == ModeValue) {
        const CStringW text = ComputedText(field);
        if (!text.empty()) {
            value = VariantFromQString(QString::fromStdU16String(text));
            return true;
        }
    }

    if (SameName(field, u"name")) {
        if (LookupDocumentFieldValue(document, m_itemPair, field, flags, value, mode))
            return true;
        if (mode == ModeValue) {
            CStringW name = document.GetItemFirstName(m_item);
            if (!name.empty())
                name += u' ';
            name += document.GetItemLastName(m_item);
            value = VariantFromQString(QString::fromStdU16String(name));
            return true;
        }
    } else if (mode == ModeValue && AnswerItemText(field, value)) {
        return true;
    }

    return LookupChain(field, flags, value, mode);
}

CStringW CItemInfoSource::ComputedText(const CStringW& field)
{
    CTheDocument& document = *GetDocument();
    const COrderObject owner(COrderObject::Subject, m_item);
    const bool hasImage = !m_image.IsEmpty();

    if (SameName(field, u"folder"))
        return m_folder.IsEmpty() ? CStringW() : document.GetFolderName(m_folder);
    if (SameName(field, u"family"))
        return m_family.IsEmpty() ? CStringW() : document.GetFamilyName(m_family);
    if (SameName(field, u"imageno"))
        return hasImage ? ToText(QString::asprintf("%d", document.GetImageNumber(m_image))) : CStringW();
    if (SameName(field, u"imageno0")) {
        if (!hasImage)
            return CStringW();
        const int count = document.GetImageCount(kIndividualImages);
        const int digits = count > 0 ? int(std::trunc(std::log10(double(count)))) + 1 : 0;
        return ToText(QString::asprintf("%.*d", digits, document.GetImageNumber(m_image)));
    }
    if (SameName(field, u"imagepathfilename"))
        return hasImage ? document.GetImagePath(m_image) : CStringW();
    if (SameName(field, u"order"))
        return document.IsSqlJob() ? document.GetObjectOrdersText(owner, kEverySet) : CStringW();
    if (SameName(field, u"retouch"))
        return document.IsObjectRetouchPending(owner) ? u"1" : u"0";
    if (SameName(field, u"ordercost") || SameName(field, u"orderscost")) {
        const CStringW& set = SameName(field, u"ordercost") ? kUnnamedSet : kEverySet;
        if (!document.HasPreOrder(owner, set))
            return CStringW();
        return ToText(FormatCurrency(document.GetPreOrderPrice(owner, set)));
    }
    if (SameName(field, u"orderpaid")) {
        if (!document.HasPreOrder(owner, kUnnamedSet))
            return CStringW();
        return document.GetObjectHasPaid(owner, kUnnamedSet) ? u"1" : u"0";
    }
    if (SameName(field, u"ordercomment"))
        return document.GetObjectPaymentComment(owner, kUnnamedSet);
    if (SameName(field, u"pose")) {
        if (!hasImage)
            return CStringW();
        CStringW poses;
        for (const CStringW& pose : document.GetImagePoses(m_image)) {
            if (!poses.empty())
                poses += u"; ";
            poses += pose;
        }
        return poses;
    }
    return CStringW();
}

bool CItemInfoSource::AnswerItemText(const CStringW& field, VARIANT& value)
{
    CTheDocument& document = *GetDocument();
    CStringW text;
    if (SameName(field, u"key") || SameName(field, u"subjectkey")) {
        text = document.GetItemKey(m_item);
    } else if (SameName(field, u"createdat") || SameName(field, u"createdby")) {
        const CSubjectRecord record = document.GetItemRecord(m_item);
        if (!record.Created.Unstamped) {
            if (SameName(field, u"createdby"))
                text = ToText(record.Created.CreatedBy);
            else if (record.Created.CreatedAt.isValid())
                text = ToText(FormatShortDate(COleDateTime(record.Created.CreatedAt.toLocalTime())));
        }
    } else if (SameName(field, u"folderkey")) {
        text = document.GetFolderKey(m_folder);
    } else if (SameName(field, u"familykey")) {
        text = document.GetFamilyKey(m_family);
    } else if (SameName(field, u"jobkey")) {
        text = document.GetJobKey();
    } else if (SameName(field, u"height")) {
        text = document.GetItemHeight(m_item);
    } else {
        return false;
    }
    value = VariantFromQString(QString::fromStdU16String(text));
    return true;
}

bool CItemInfoSource::LookupChain(const CStringW& field, int flags, VARIANT& value, int mode)
{
    CTheDocument& document = *GetDocument();
    VARIANT found;
    if (Found(LookupDocumentFieldValue(document, m_itemPair, field, flags, found, mode), found)) {
        value = std::move(found);
        return true;
    }

    if (m_hasFolderPair) {
        if (Found(LookupDocumentFieldValue(document, m_folderPair, field, flags, found, mode), found)) {
            value = std::move(found);
            return true;
        }
        // A damaged folder tree may loop; each folder is asked once.
        std::set<CObjectID> visited{m_folder};
        const CDetailsFields folderFields = document.GetFolderDetailFields();
        for (CObjectID folder = document.GetParentFolder(m_folder);
             !folder.IsEmpty() && visited.insert(folder).second; folder = document.GetParentFolder(folder)) {
            const CDetailsFieldsValues pair(folderFields, document.GetFolderDetailValues(folder));
            if (Found(LookupDocumentFieldValue(document, pair, field, flags, found, mode), found)) {
                value = std::move(found);
                return true;
            }
        }
    }

    if (m_hasFamilyPair
        && Found(LookupDocumentFieldValue(document, m_familyPair, field, flags, found, mode), found)) {
        value = std::move(found);
        return true;
    }
    if (Found(LookupDocumentFieldValue(document, m_jobPair, field, flags, found, mode), found)) {
        value = std::move(found);
        return true;
    }
    return GetDocumentInfoValue(document, nullptr, field, flags, value, mode);
}
