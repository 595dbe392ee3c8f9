#include "document/core/documentwkz.h"

// The job file's topics that belong to other subsystems: the aspect ratios, kept here, and
// the parts of the file that the container loads, saves and resets, in the order of the file.

#include "designer/designs.h"
#include "document/core/workspaces.h"
#include "document/details/defaultdetailssetup.h"
#include "document/images/imagetypes.h"
#include "document/resources/aspectratios.h"
#include "foundation/archive.h"
#include "foundation/pathhelpers.h"
#include "platform/prompt.h"
#include "platform/widetext.h"

namespace {
constexpr WORD kAspectRatiosSchema = 0x0100;
const char* const kMissingWorkspace =
    "Job file uses a missing workspace with code %1. Default workspace has been set for now."; // 1811
} // namespace

// Aspect ratios: one list for the job, the tail of "@Attributes" and, repeated,
// "@AspectRatios", whose list wins when the file has it.

CAspectRatioList& CTheDocumentWKZ::GetAspectRatios(int) { return m_aspectRatios; }

// The job file keeps no list of group images: setting it is ignored.
void CTheDocumentWKZ::SetAspectRatios(int imageType, const CAspectRatioList& list)
{
    if (imageType != ImageTypeIndividual)
        return;
    m_aspectRatios = list;
    FireEvent(AspectRatiosChangeEvent());
    m_context.SetDirty();
}

// The dialog edits the list in place, and only on OK.
void CTheDocumentWKZ::EditAspectRatios(QWidget* parent)
{
    if (!EditAspectRatioList(m_aspectRatios, parent))
        return;
    FireEvent(AspectRatiosChangeEvent());
    m_context.SetDirty();
}

// A list that fails to read leaves the one held before; the open fails anyway.
void CTheDocumentWKZ::ReadAttributesAspectRatios(Archive& ar)
{
    CAspectRatioList list;
    ar >> list;
    m_aspectRatios = list;
}

void CTheDocumentWKZ::WriteAttributesAspectRatios(Archive& ar) { ar << m_aspectRatios; }

// "@AspectRatios": u16 schema 0x0100 | the list
void CTheDocumentWKZ::LoadAspectRatios()
{
    if (!StorageHasStream(GetRootStorage().get(), JobFileStream::AspectRatios()))
        return;
    ArchiveStream ar(OpenStream(GetRootStorage(), JobFileStream::AspectRatios(), false));
    if ((ar.ReadSchema() >> 8) != 1)
        THROW_BAD_SCHEMA();
    CAspectRatioList list;
    ar >> list;
    m_aspectRatios = list;
}

// Like the other root streams but "@Attributes", not cut: readers stop at the list's end.
void CTheDocumentWKZ::SaveAspectRatios()
{
    ArchiveStream ar(OpenStream(GetRootStorage(), JobFileStream::AspectRatios(), true));
    ar.Seek(0, 0);
    ar.WriteSchema(kAspectRatiosSchema);
    ar << m_aspectRatios;
}

// A new job: the designs' folders, the detail fields, aspect ratios and packages of the
// workspace or the program's defaults. An empty job takes none of them: what it holds is
// copied in from elsewhere.

void CTheDocumentWKZ::SetUpNewJob(bool applyDesigns, bool empty, const CWorkspace* workspace)
{
    if (workspace)
        m_workspaceCode = AsCString(workspace->code);
    const auto own = [&](int flag) { return workspace && workspace->UsesOwn(flag); };
    if (own(CWorkspace::DefaultTemplates))
        m_templatesFolder = AsCString(workspace->templates);
    // A new job has no folder of its own beside its file yet.
    m_jobTemplatesFolder.clear();
    if (applyDesigns)
        SetUpDesigns();
    if (empty)
        return;
    if (own(CWorkspace::DefaultDetailFields)) {
        // Families keep the defaults: a workspace holds no lists of theirs.
        CDetailsSetup setup = workspace->detailFields;
        setup.FamilyFields = GetJobFileDefaultDetailsSetup().FamilyFields;
        setup.FamilyTags = GetJobFileDefaultDetailsSetup().FamilyTags;
        m_details.SetDetailsSetup(setup);
    } else {
        m_details.SetDetailsSetup(GetJobFileDefaultDetailsSetup());
    }
    m_aspectRatios = own(CWorkspace::DefaultAspectRatios) ? workspace->aspectRatios : GetDefaultAspectRatios();
    m_packages.SetUpNewJob();
}
// The designs of the options' folders, or of the job's workspace, and of the job's own folder.
void CTheDocumentWKZ::SetUpDesigns() { SetUpDesigns(m_jobTemplatesFolder); }

void CTheDocumentWKZ::SetUpDesigns(const CStringW& ownFolder)
{
    const CWorkspace* workspace = m_workspaceCode.empty() ? nullptr : GetWorkspaces().Find(AsQString(m_workspaceCode));
    const QString jobFolder = AsQString(ownFolder);
    if (workspace && workspace->UsesOwn(CWorkspace::DefaultTemplates))
        GetOrCreateDesigns()->SetWorkspace(workspace->code, workspace->templates, jobFolder);
    else
        GetOrCreateDesigns()->SetFolder(jobFolder);
}

void CTheDocumentWKZ::CheckOpenedWorkspace()
{
    const QString code = AsQString(m_workspaceCode);
    if (!code.isEmpty() && !GetWorkspaces().Contains(code))
        AfxMessageBox(QString::fromLatin1(kMissingWorkspace).arg(code), MB_OK | MB_ICONINFORMATION);
}

// The parts of the file in its order, which every action follows: the header and the other
// root streams, then the topics. Colour profiles are read from the file when first asked
// for; the graphics that detail values refer to are known once everything is read, and the
// graphics none refers to are dropped before the graphics are written.
std::vector<CTheDocumentWKZ::FilePart> CTheDocumentWKZ::FileParts()
{
    return {
        {[this] {
             if (!StorageHasStream(GetRootStorage().get(), JobFileStream::Header()))
                 throw CMyException(E_FILE_INVALID, JobFileText::Invalid);
             ReadHeader();
         },
         [this] { WriteHeader(); }, {}},
        {[this] {
             if (StorageHasStream(GetRootStorage().get(), JobFileStream::Attributes()))
                 ReadAttributes();
         },
         [this] { WriteAttributes(); }, {}},
        {[this] { LoadAspectRatios(); }, [this] { SaveAspectRatios(); }, {}},
        {[this] {
             if (StorageHasStream(GetRootStorage().get(), JobFileStream::ImageViews()))
                 ReadImageViews();
         },
         [this] { WriteImageViews(); }, [this] { m_imageLists.GetViewSets().clear(); }},
        {[this] { m_peopleTopic.LoadHeightSettings(); }, [this] { m_peopleTopic.SaveHeightSettings(); }, {}},
        {[this] { m_offer.LoadProducts(); }, [this] { m_offer.SaveProducts(); }, [this] { m_offer.ResetProducts(); }},
        {[this] { m_offer.LoadOffer(); }, [this] { m_offer.SaveOffer(); }, [this] { m_offer.ResetOffer(); }},
        {[this] { m_images.LoadImageLists(); }, [this] { m_images.SaveImageLists(); },
         [this] { m_images.ClearImageLists(); }},
        // "@Details": the detail setup and the people, then the match table inside it.
        {[this] { m_peopleTopic.Load(); }, [this] { m_peopleTopic.Save(); },
         [this] {
             m_details.Reset();
             m_peopleTopic.Reset();
         }},
        {[this] { m_match.Load(); }, [this] { m_match.Save(); }, [this] { m_match.Reset(); }},
        {[this] { m_customers.Load(); }, [this] { m_customers.Save(); }, [this] { m_customers.Reset(); }},
        {[this] { LoadNotes(); }, [this] { SaveNotes(); }, [this] { ResetNotes(); }},
        {[this] { m_graphics.Load(); },
         [this] {
             m_graphics.RemoveUnreferencedGraphics();
             m_graphics.Save();
         },
         [this] { m_graphics.Reset(); }},
        {[this] { m_masks.Load(); }, [this] { m_masks.Save(); }, [this] { m_masks.Reset(); }},
        {[this] { m_backgrounds.Load(); }, [this] { m_backgrounds.Save(); }, [this] { m_backgrounds.Reset(); }},
        // "@Orders2" and "@Orders"
        {[this] { m_orders.Load(); }, [this] { m_orders.Save(); }, [this] { m_orders.Reset(); }},
        {[this] { m_preOrders.Load(); }, [this] { m_preOrders.Save(); }, [this] { m_preOrders.Reset(); }},
        {[this] { m_packages.Load(); }, [this] { m_packages.Save(); }, [this] { m_packages.Reset(); }},
        {[this] { m_payments.Load(); }, [this] { m_payments.Save(); }, [this] { m_payments.Reset(); }},
        {[this] { m_groups.Load(); }, [this] { m_groups.Save(); }, [this] { m_groups.Reset(); }},
        {[this] { m_colorProfiles.Reset(); }, [this] { m_colorProfiles.Save(); }, [this] { m_colorProfiles.Reset(); }},
        {[this] { m_graphics.UpdateReferencedGraphics(); }, {}, {}},
    };
}

// The stored folders of the images' pictures and of the graphics go; the names stay, so the
// files are looked for beside the job file and in its search folders.
void CTheDocumentWKZ::StripImagePaths()
{
    StripImageListPaths();
    m_graphics.StripGraphicPaths();
}

void CTheDocumentWKZ::StripImageListPaths()
{
    for (const CObjectID& image : GetAllImages()) {
        const CStringW path = m_imageLists.GetRecord(image).File;
        const CStringW name = GetPathFileName(path);
        if (name != path)
            m_images.SetImageFileNames(image, name, nullptr);
    }
}
