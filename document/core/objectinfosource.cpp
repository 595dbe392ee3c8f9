#include "document/core/objectinfosource.h"

#include "document/core/document.h"
#include "document/core/documentinfo.h"
#include "document/store/peopletypes.h"
#include "document/people/createdstamp.h"
#include "foundation/localehelpers.h"
#include "foundation/pathhelpers.h"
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

CStringW ToText(const QString& text)
{
    return text.toStdU16String();
}

CStringW ImageText(CTheDocument& document, const CObjectID& image, const CStringW& field)
{
    if (SameFieldName(field, u"imageno"))
        return ToText(QString::number(document.GetImageNumber(image)));
    if (SameFieldName(field, u"imageno0")) {
        const int count = document.GetImageCount(ImageTypeIndividual);
        const int number = document.GetImageNumber(image);
        if (count <= 0)
            return ToText(QString::number(number));
        const int digits = int(std::trunc(std::log10(double(count)))) + 1;
        return ToText(QString::asprintf("%.*d", digits, number));
    }
    if (SameFieldName(field, u"imagetag"))
        return document.GetImageFileName(image, false);
    if (SameFieldName(field, u"imagefilename"))
        return GetPathFileName(document.GetImageFileName(image, true));
    if (SameFieldName(field, u"imagepathfilename"))
        return document.GetImagePath(image);
    if (SameFieldName(field, u"pose")) {
        CStringW poses;
        for (const CStringW& pose : document.GetImagePoses(image)) {
            if (!poses.empty())
                poses += u"; ";
            poses += pose;
        }
        return poses;
    }
    return CStringW();
}

// A value of the pair that is found and not VT_EMPTY.
bool FindPairValue(CTheDocument& document, const CDetailsFieldsValues& pair, const CStringW& field, int flags,
                   VARIANT& value, int mode)
{
    VARIANT found;
    if (!LookupDocumentFieldValue(document, pair, field, flags, found, mode) || found.vt == VT_EMPTY)
        return false;
    value = std::move(found);
    return true;
}

} // namespace

bool SameFieldName(const CStringW& name, const char16_t* known)
{
    return QString::fromStdU16String(name).compare(QString::fromUtf16(known), Qt::CaseInsensitive) == 0;
}

CObjectInfoSource::CObjectInfoSource(CTheDocument* document, const COrderObject& owner, const CObjectID& image)
    : CInfoSource(document), m_owner(owner), m_image(image)
{
}

bool CObjectInfoSource::GetValue(const CStringW* object, const CStringW& field, int flags, VARIANT& value, int mode)
{
    if (!GetDocument() || !CanAnswer())
        return false;
    if (!m_loaded) {
        m_loaded = true;
        Load();
    }
    if (object)
        return GetObjectValue(*object, field, flags, value, mode);
    if (mode == ModeValue) {
        const CStringW text = ComputedText(field);
        if (!text.empty())
            return AnswerText(text, value);
    }
    if (GetOwnValue(field, flags, value, mode))
        return true;
    return LookupChain(field, flags, value, mode);
}

CStringW CObjectInfoSource::ComputedText(const CStringW& field)
{
    CTheDocument& document = Document();
    if (!m_image.IsEmpty()) {
        CStringW text = ImageText(document, m_image, field);
        if (!text.empty())
            return text;
    }
    // The job file's order summary has no store operation yet; there "order" goes on to
    // the detail fields.
    if (SameFieldName(field, u"order"))
        return document.IsSqlJob() ? document.GetObjectOrdersText(m_owner, kEverySet) : CStringW();
    if (SameFieldName(field, u"retouch"))
        return document.IsObjectRetouchPending(m_owner) ? u"1" : u"0";
    if (SameFieldName(field, u"ordercost") || SameFieldName(field, u"orderscost")) {
        const CStringW& set = SameFieldName(field, u"ordercost") ? kUnnamedSet : kEverySet;
        if (!document.HasPreOrder(m_owner, set))
            return CStringW();
        return ToText(FormatCurrency(document.GetPreOrderPrice(m_owner, set)));
    }
    if (SameFieldName(field, u"orderpaid")) {
        if (!document.HasPreOrder(m_owner, kUnnamedSet))
            return CStringW();
        return document.GetObjectHasPaid(m_owner, kUnnamedSet) ? u"1" : u"0";
    }
    if (SameFieldName(field, u"ordercomment"))
        return document.GetObjectPaymentComment(m_owner, kUnnamedSet);
    return CStringW();
}

void CObjectInfoSource::LoadFolderPair(const CObjectID& folder)
{
    CTheDocument& document = Document();
    m_folder = folder;
    if (folder.IsEmpty() || !document.FolderExists(folder))
        return;
    m_folderPair = CDetailsFieldsValues(document.GetFolderDetailFields(), document.GetFolderDetailValues(folder));
    m_hasFolderPair = true;
}

void CObjectInfoSource::LoadJobPair()
{
    CTheDocument& document = Document();
    m_jobPair = CDetailsFieldsValues(document.GetFileDetailFields(), document.GetJobDetailValues());
}

bool CObjectInfoSource::AnswerText(const CStringW& text, VARIANT& value)
{
    value = VariantFromQString(QString::fromStdU16String(text));
    return true;
}

CStringW CObjectInfoSource::CreatedAtText(const CreatedStamp& stamp)
{
    if (stamp.Unstamped || !stamp.CreatedAt.isValid())
        return CStringW();
    return ToText(FormatShortDate(COleDateTime(stamp.CreatedAt.toLocalTime())));
}

CStringW CObjectInfoSource::CreatedByText(const CreatedStamp& stamp)
{
    return stamp.Unstamped ? CStringW() : ToText(stamp.CreatedBy);
}

bool CObjectInfoSource::LookupChain(const CStringW& field, int flags, VARIANT& value, int mode)
{
    CTheDocument& document = Document();
    if (FindPairValue(document, m_ownPair, field, flags, value, mode))
        return true;
    if (m_hasFolderPair) {
        if (FindPairValue(document, m_folderPair, field, flags, value, mode))
            return true;
        // A damaged tree may loop: each folder is read once.
        std::set<CObjectID> visited{m_folder};
        for (CObjectID folder = document.GetParentFolder(m_folder); !folder.IsEmpty() && visited.insert(folder).second;
             folder = document.GetParentFolder(folder)) {
            const CDetailsFieldsValues pair(m_folderPair.Fields, document.GetFolderDetailValues(folder));
            if (FindPairValue(document, pair, field, flags, value, mode))
                return true;
        }
    }
    if (FindPairValue(document, m_laterPair, field, flags, value, mode))
        return true;
    if (FindPairValue(document, m_jobPair, field, flags, value, mode))
        return true;
    return GetDocumentInfoValue(document, nullptr, field, flags, value, mode);
}
