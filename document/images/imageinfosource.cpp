/*
 * Answers field lookups for one image by name, from facts computed on the spot and from stored
 * detail values. The first GetValue call runs Load, which keeps the field and value pairs of the
 * image, its folder and the job for later calls; computed texts and parent folders are read from
 * the store when asked for. A lookup on the object "folder" stays within the image's own folder,
 * while one without an object can pass from the image up through the folders to the job and the
 * store's own information.
 */
#include "document/images/imageinfosource.h"

#include "document/people/objectinfosource.h"
#include "document/people/storeinfo.h"
#include "document/store/documentimpl.h"
#include "foundation/colorcorrect.h"
#include "foundation/pathhelpers.h"
#include "platform/variant.h"

#include <QString>
#include <QStringList>

#include <set>

namespace {

bool AnswerText(const CStringW& text, VARIANT& value)
{
    value = VariantFromQString(QString::fromStdU16String(text));
    return true;
}

// A value of the pair that is found and not VT_EMPTY.
bool FindInPair(CTheDocumentImpl& store, const CDetailsFieldsValues& pair, const CStringW& field, int flags,
                VARIANT& value, int mode)
{
    // The lookup fills a local, so the caller's value changes only on success and the next pair
    // can be tried after a miss. An empty variant counts as a miss, which lets a blank field
    // inherit from further up.
    VARIANT found;
    if (!LookupStoreFieldValue(store, pair, field, flags, found, mode) || found.vt == VT_EMPTY)
        return false;
    value = std::move(found);
    return true;
}

} // namespace

CStringW FormatCorrectionText(const CColorCorrect& correction)
{
    // Only positive numbers need a sign added, as negative ones bring their own and zero has none:
    // intensity 10, contrast -5 and the rest zero give "I+10/C-5/R0/G0/B0/S0".
    const auto part = [](char letter, LONG value) {
        return QString(QLatin1Char(letter)) + (value > 0 ? QStringLiteral("+") : QString()) + QString::number(value);
    };
    const QStringList parts{part('I', correction.Intensity), part('C', correction.Contrast),
                            part('R', correction.Red),       part('G', correction.Green),
                            part('B', correction.Blue),      part('S', correction.Saturation)};
    return parts.join(QLatin1Char('/')).toStdU16String();
}

CImageInfoSource::CImageInfoSource(CPeopleHost* host, const CObjectID& image)
    : CInfoSource(host ? host->GetSourceDocument() : nullptr), m_host(host), m_image(image)
{
}

void CImageInfoSource::Load()
{
    CTheDocumentImpl& store = m_host->Impl();
    // For an image the store does not have, none of the pairs is filled, the job's included.
    if (!store.ImageExists(m_image))
        return;
    const CDetailsSetup& setup = store.GetDetailFieldSets();
    m_folder = store.GetImageFolder(m_image);
    m_imagePair = CDetailsFieldsValues(setup.ImageFields, store.GetImageDetailValues(m_image));
    m_imagePair.Values.SetValues(store.GetImageExtras(m_image));
    // A folder id the store does not know is cleared, so a non-empty m_folder elsewhere also means
    // that m_folderPair was filled.
    if (!m_folder.IsEmpty() && store.FolderExists(m_folder))
        m_folderPair = CDetailsFieldsValues(setup.FolderFields, store.GetFolderDetailValues(m_folder));
    else
        m_folder = CObjectID();
    m_jobPair = CDetailsFieldsValues(setup.FileFields, store.GetJobDetailValues());
}

// An empty result means there is no computed answer, and GetValue goes on to the stored details.
// An image with an empty tag can thus still be answered by a detail field called "tag".
CStringW CImageInfoSource::ComputedText(const CStringW& field)
{
    CTheDocumentImpl& store = m_host->Impl();
    if (SameFieldName(field, u"no") || SameFieldName(field, u"imageno"))
        return QString::number(store.GetImageNumber(m_image)).toStdU16String();
    if (SameFieldName(field, u"tag") || SameFieldName(field, u"imagetag"))
        return store.GetImageFileNames(m_image, false).first;
    if (SameFieldName(field, u"filename") || SameFieldName(field, u"imagefilename"))
        return GetPathFileName(store.GetImageFileNames(m_image, true).first);
    if (SameFieldName(field, u"pathfilename") || SameFieldName(field, u"imagepathfilename"))
        return store.GetImagePath(m_image);
    if (SameFieldName(field, u"corrections") || SameFieldName(field, u"imagecorrections"))
        return FormatCorrectionText(store.GetImageColorCorrection(m_image));
    if (SameFieldName(field, u"folder") && !m_folder.IsEmpty())
        return store.GetFolderName(m_folder);
    return CStringW();
}

bool CImageInfoSource::GetValue(const CStringW* object, const CStringW& field, int flags, VARIANT& value, int mode)
{
    // Load, ComputedText and LookupChain use m_host without a check and rely on this test, since
    // the constructor accepts a null host.
    if (!m_host)
        return false;
    if (!m_loaded) {
        // Set before loading, so that a missing image, or a Load that throws, is not tried again
        // on each lookup.
        m_loaded = true;
        Load();
    }
    CTheDocumentImpl& store = m_host->Impl();
    if (object) {
        if (!SameFieldName(*object, u"folder"))
            return false;
        return !m_folder.IsEmpty() && FindInPair(store, m_folderPair, field, flags, value, mode);
    }
    // Computed texts exist only as values, so the other modes go straight to the fields. In value
    // mode they win over a detail field of the same name.
    if (!m_image.IsEmpty() && mode == ModeValue) {
        const CStringW text = ComputedText(field);
        if (!text.empty())
            return AnswerText(text, value);
    }
    // A filled detail field called "name" wins; otherwise the first and last names are joined, or
    // the last stands alone. This branch answers true even when both are empty, so a name asked
    // without an object is not inherited from a folder or the job.
    if (SameFieldName(field, u"name")) {
        if (FindInPair(store, m_imagePair, field, flags, value, mode))
            return true;
        const QString first = GetDetailsFirstName(m_imagePair.Fields, m_imagePair.Values);
        const QString last = GetDetailsLastName(m_imagePair.Fields, m_imagePair.Values);
        return AnswerText((first.isEmpty() ? last : first + QLatin1Char(' ') + last).toStdU16String(), value);
    }
    return LookupChain(field, flags, value, mode);
}

// The nearest value wins: for an image in folder C inside B inside A, the order is image, C, B, A,
// job, and last the store's information.
bool CImageInfoSource::LookupChain(const CStringW& field, int flags, VARIANT& value, int mode)
{
    CTheDocumentImpl& store = m_host->Impl();
    if (FindInPair(store, m_imagePair, field, flags, value, mode))
        return true;
    if (!m_folder.IsEmpty()) {
        if (FindInPair(store, m_folderPair, field, flags, value, mode))
            return true;
        // A damaged tree may loop: each folder is read once.
        std::set<CObjectID> visited{m_folder};
        for (CObjectID folder = store.GetParentFolder(m_folder); !folder.IsEmpty() && visited.insert(folder).second;
             folder = store.GetParentFolder(folder)) {
            // Parent folders share the field list already loaded for the image's folder; only the
            // values differ, so just those are fetched for each step up.
            const CDetailsFieldsValues pair(m_folderPair.Fields, store.GetFolderDetailValues(folder));
            if (FindInPair(store, pair, field, flags, value, mode))
                return true;
        }
    }
    if (FindInPair(store, m_jobPair, field, flags, value, mode))
        return true;
    return GetStoreInfoValue(store, nullptr, field, flags, value, mode);
}
