#include "document/core/documentwkz.h"

// The job file's topics that belong to other subsystems: the aspect ratios, kept here, and
// the loaders, savers and resets of the topic parts, in the order of the file.

#include "document/core/documentdetailsbulk.h"
#include "document/images/imagetypes.h"
#include "document/resources/aspectratios.h"
#include "foundation/archive.h"
#include "foundation/pathhelpers.h"

namespace {
constexpr WORD kAspectRatiosSchema = 0x0100;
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

// Products and offer ("@Products", "@Offer"): the offer model's records.

void CTheDocumentWKZ::LoadProducts() { m_offer.LoadProducts(); }
void CTheDocumentWKZ::SaveProducts() { m_offer.SaveProducts(); }
void CTheDocumentWKZ::ResetProducts() { m_offer.ResetProducts(); }
void CTheDocumentWKZ::LoadOffer() { m_offer.LoadOffer(); }
void CTheDocumentWKZ::SaveOffer() { m_offer.SaveOffer(); }
void CTheDocumentWKZ::ResetOffer() { m_offer.ResetOffer(); }

// A new job: the workspace chooser, the designs' folders, the detail fields, aspect ratios
// and packages of the workspace or the program's defaults, and the default colour spaces.
// An empty job takes none of them: what it holds is copied in from elsewhere.

void CTheDocumentWKZ::SetUpNewJob(bool, bool empty)
{
    if (empty)
        return;
    // No workspace carries lists of its own yet: every new job takes the program's defaults.
    m_details.SetDetailsSetup(GetJobFileDefaultDetailsSetup());
    m_aspectRatios = GetDefaultAspectRatios();
    m_packages.SetUpNewJob();
}
void CTheDocumentWKZ::SetUpDesigns() {}

// Online-ordering customers ("@Customers2")
void CTheDocumentWKZ::LoadCustomers() { m_customers.Load(); }
void CTheDocumentWKZ::SaveCustomers() { m_customers.Save(); }
void CTheDocumentWKZ::ResetCustomers() { m_customers.Reset(); }

// Graphics ("@Graphics") and the graphics that image detail values refer to
void CTheDocumentWKZ::LoadGraphics() { m_graphics.Load(); }
void CTheDocumentWKZ::SaveGraphics() { m_graphics.Save(); }
void CTheDocumentWKZ::ResetGraphics() { m_graphics.Reset(); }
void CTheDocumentWKZ::RebuildGraphicReferences() { m_graphics.UpdateReferencedGraphics(); }
void CTheDocumentWKZ::PurgeUnusedGraphics() { m_graphics.RemoveUnreferencedGraphics(); }

// Masks ("@Masks")
void CTheDocumentWKZ::LoadMasks() { m_masks.Load(); }
void CTheDocumentWKZ::SaveMasks() { m_masks.Save(); }
void CTheDocumentWKZ::ResetMasks() { m_masks.Reset(); }

// Backgrounds ("@Backgrounds")
void CTheDocumentWKZ::LoadBackgrounds() { m_backgrounds.Load(); }
void CTheDocumentWKZ::SaveBackgrounds() { m_backgrounds.Save(); }
void CTheDocumentWKZ::ResetBackgrounds() { m_backgrounds.Reset(); }

// Orders and item identification ("@Orders2"), pre-orders and their sets ("@Orders")
void CTheDocumentWKZ::LoadOrders()
{
    m_orders.Load();
    m_preOrders.Load();
}
void CTheDocumentWKZ::SaveOrders()
{
    m_orders.Save();
    m_preOrders.Save();
}
void CTheDocumentWKZ::ResetOrders()
{
    m_orders.Reset();
    m_preOrders.Reset();
}

// Packages ("@Packages")
void CTheDocumentWKZ::LoadPackages() { m_packages.Load(); }
void CTheDocumentWKZ::SavePackages() { m_packages.Save(); }
void CTheDocumentWKZ::ResetPackages() { m_packages.Reset(); }

// Payments ("@Payments")
void CTheDocumentWKZ::LoadPayments() { m_payments.Load(); }
void CTheDocumentWKZ::SavePayments() { m_payments.Save(); }
void CTheDocumentWKZ::ResetPayments() { m_payments.Reset(); }

// Group photos ("#Group")
void CTheDocumentWKZ::LoadGroups() { m_groups.Load(); }
void CTheDocumentWKZ::SaveGroups() { m_groups.Save(); }
void CTheDocumentWKZ::ResetGroups() { m_groups.Reset(); }

// Colour profiles of the two image types ("@ICM"), read on first use
void CTheDocumentWKZ::SaveColorProfiles() { m_colorProfiles.Save(); }
void CTheDocumentWKZ::ResetColorProfiles() { m_colorProfiles.Reset(); }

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
