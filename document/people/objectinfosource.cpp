#include "document/people/objectinfosource.h"

#include "document/people/createdstamp.h"
#include "document/people/storeinfo.h"
#include "document/store/documentimpl.h"
#include "document/store/peopletypes.h"
#include "foundation/localehelpers.h"
#include "foundation/pathhelpers.h"
#include "platform/oledatetime.h"
#include "platform/variant.h"
#include "platform/widetext.h"

#include <QString>

#include <cmath>
#include <set>

namespace {

// The image type of the individual images, whose count pads "imageno0".
const int kIndividualImages = -2;

CStringW ImageText(CTheDocumentImpl& store, const CObjectID& image, const CStringW& field)
{
    if (SameFieldName(field, u"imageno"))
        return AsCString(QString::number(store.GetImageNumber(image)));
    if (SameFieldName(field, u"imageno0")) {
        const int count = store.GetImageCount(kIndividualImages);
        const int number = store.GetImageNumber(image);
        if (count <= 0)
            return AsCString(QString::number(number));
        const int digits = int(std::trunc(std::log10(double(count)))) + 1;
        return AsCString(QString::asprintf("%.*d", digits, number));
    }
    if (SameFieldName(field, u"imagetag"))
        return store.GetImageFileNames(image, false).first;
    if (SameFieldName(field, u"imagefilename"))
        return GetPathFileName(store.GetImageFileNames(image, true).first);
    if (SameFieldName(field, u"imagepathfilename"))
        return store.GetImagePath(image);
    if (SameFieldName(field, u"pose")) {
        CStringW poses;
        for (const CStringW& pose : store.GetImagePoses(image)) {
            if (!poses.empty())
                poses += u"; ";
            poses += pose;
        }
        return poses;
    }
    return CStringW();
}

} // namespace

bool SameFieldName(const CStringW& name, const char16_t* known)
{
    return QString::fromStdU16String(name).compare(QString::fromUtf16(known), Qt::CaseInsensitive) == 0;
}

CObjectInfoSource::CObjectInfoSource(CPeopleHost* host, int kind, const CObjectID& id, const CObjectID& image)
    : CInfoSource(host ? host->GetSourceDocument() : nullptr), m_host(host), m_kind(kind), m_id(id), m_image(image)
{
}

bool CObjectInfoSource::GetValue(const CStringW* object, const CStringW& field, int flags, VARIANT& value, int mode)
{
    if (!m_host || !CanAnswer())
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
    if (!m_image.IsEmpty()) {
        CStringW text = ImageText(Store(), m_image, field);
        if (!text.empty())
            return text;
    }
    return Host().GetOrderFieldText(m_kind, m_id, field);
}

void CObjectInfoSource::LoadFolderPair(const CObjectID& folder)
{
    CTheDocumentImpl& store = Store();
    m_folder = folder;
    if (folder.IsEmpty() || !store.FolderExists(folder))
        return;
    m_folderPair = CDetailsFieldsValues(store.GetDetailFieldSets().FolderFields, store.GetFolderDetailValues(folder));
    m_hasFolderPair = true;
}

void CObjectInfoSource::LoadJobPair()
{
    CTheDocumentImpl& store = Store();
    m_jobPair = CDetailsFieldsValues(store.GetDetailFieldSets().FileFields, store.GetJobDetailValues());
}

bool CObjectInfoSource::LookupPair(const CDetailsFieldsValues& pair, const CStringW& field, int flags,
                                   VARIANT& value, int mode)
{
    return LookupStoreFieldValue(Store(), pair, field, flags, value, mode);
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
    return AsCString(FormatShortDate(COleDateTime(stamp.CreatedAt.toLocalTime())));
}

CStringW CObjectInfoSource::CreatedByText(const CreatedStamp& stamp)
{
    return stamp.Unstamped ? CStringW() : AsCString(stamp.CreatedBy);
}

bool CObjectInfoSource::LookupChain(const CStringW& field, int flags, VARIANT& value, int mode)
{
    CTheDocumentImpl& store = Store();
    // A value of the pair that is found and not VT_EMPTY.
    const auto find = [&](const CDetailsFieldsValues& pair) {
        VARIANT found;
        if (!LookupPair(pair, field, flags, found, mode) || found.vt == VT_EMPTY)
            return false;
        value = std::move(found);
        return true;
    };
    if (find(m_ownPair))
        return true;
    if (m_hasFolderPair) {
        if (find(m_folderPair))
            return true;
        // A damaged tree may loop: each folder is read once.
        std::set<CObjectID> visited{m_folder};
        for (CObjectID folder = store.GetParentFolder(m_folder); !folder.IsEmpty() && visited.insert(folder).second;
             folder = store.GetParentFolder(folder)) {
            if (find(CDetailsFieldsValues(m_folderPair.Fields, store.GetFolderDetailValues(folder))))
                return true;
        }
    }
    if (find(m_laterPair))
        return true;
    if (find(m_jobPair))
        return true;
    return GetStoreInfoValue(store, nullptr, field, flags, value, mode);
}
