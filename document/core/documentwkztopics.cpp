#include "document/core/documentwkz.h"

// The parts of the job file whose stores belong to other subsystems and are not built yet.
// Each of them takes over its loader, saver and reset in its own store file and removes
// them here.
//
// Until then the job file keeps what it holds for them: the root storage is transacted,
// and an element that nothing writes is carried through every save, save as, copy and
// compact exactly as it was read. Their store operations fail as not available yet
// (CTheDocumentPending), so nothing answers from data that was not loaded.

#include "foundation/archive.h"

// Aspect-ratio settings: the record at the end of "@Attributes" is carried as the bytes
// read, and "@AspectRatios" is left as it is.

void CTheDocumentWKZ::ReadAttributesAspectRatios(Archive& ar)
{
    m_aspectRatioRecord.clear();
    char buffer[4096];
    while (const DWORD got = ar.Read(buffer, sizeof(buffer)))
        m_aspectRatioRecord.append(buffer, int(got));
}

void CTheDocumentWKZ::WriteAttributesAspectRatios(Archive& ar)
{
    if (!m_aspectRatioRecord.isEmpty())
        ar.Write(m_aspectRatioRecord.constData(), DWORD(m_aspectRatioRecord.size()));
}

void CTheDocumentWKZ::LoadAspectRatios()
{
    if (!StorageHasStream(m_root.get(), JobFileStream::AspectRatios()))
        return;
    ArchiveStream ar(OpenStream(m_root, JobFileStream::AspectRatios(), false));
    if ((ar.ReadSchema() >> 8) != 1)
        THROW_BAD_SCHEMA();
}

void CTheDocumentWKZ::SaveAspectRatios() {}

// Products and offer ("@Products", "@Offer"): the offer model's records.

void CTheDocumentWKZ::LoadProducts() {}
void CTheDocumentWKZ::SaveProducts() {}
void CTheDocumentWKZ::ResetProducts() {}
void CTheDocumentWKZ::LoadOffer() {}
void CTheDocumentWKZ::SaveOffer() {}
void CTheDocumentWKZ::ResetOffer() {}

// A new job: the workspace chooser, the designs' folders, the detail fields, aspect ratios
// and packages of the workspace or the program's defaults, and the default colour spaces.

void CTheDocumentWKZ::SetUpNewJob(bool, bool) {}
void CTheDocumentWKZ::ApplyDefaultColorSpaces(bool) {}
void CTheDocumentWKZ::SetUpDesigns() {}

// Images ("@Images-Individual", "@Images-Group")
void CTheDocumentWKZ::LoadImages() {}
void CTheDocumentWKZ::SaveImages() {}
void CTheDocumentWKZ::ResetImages() {}

// Detail fields and values, folders, subjects, families, family sets, links, match table
// ("@Details")
void CTheDocumentWKZ::LoadDetails() {}
void CTheDocumentWKZ::SaveDetails() {}
void CTheDocumentWKZ::ResetDetails() {}

// Online-ordering customers ("@Customers2")
void CTheDocumentWKZ::LoadCustomers() {}
void CTheDocumentWKZ::SaveCustomers() {}
void CTheDocumentWKZ::ResetCustomers() {}

// Graphics ("@Graphics") and the graphics that image detail values refer to
void CTheDocumentWKZ::LoadGraphics() {}
void CTheDocumentWKZ::SaveGraphics() {}
void CTheDocumentWKZ::ResetGraphics() {}
void CTheDocumentWKZ::RebuildGraphicReferences() {}
void CTheDocumentWKZ::PurgeUnusedGraphics() {}

// Masks ("@Masks")
void CTheDocumentWKZ::LoadMasks() {}
void CTheDocumentWKZ::SaveMasks() {}
void CTheDocumentWKZ::ResetMasks() {}

// Backgrounds ("@Backgrounds")
void CTheDocumentWKZ::LoadBackgrounds() {}
void CTheDocumentWKZ::SaveBackgrounds() {}
void CTheDocumentWKZ::ResetBackgrounds() {}

// Orders, order sets and item identification ("@Orders2")
void CTheDocumentWKZ::LoadOrders() {}
void CTheDocumentWKZ::SaveOrders() {}
void CTheDocumentWKZ::ResetOrders() {}

// Packages ("@Packages")
void CTheDocumentWKZ::LoadPackages() {}
void CTheDocumentWKZ::SavePackages() {}
void CTheDocumentWKZ::ResetPackages() {}

// Payments ("@Payments")
void CTheDocumentWKZ::LoadPayments() {}
void CTheDocumentWKZ::SavePayments() {}
void CTheDocumentWKZ::ResetPayments() {}

// Group photos ("#Group")
void CTheDocumentWKZ::LoadGroups() {}
void CTheDocumentWKZ::SaveGroups() {}
void CTheDocumentWKZ::ResetGroups() {}

// Colour profiles of the two image types ("@ICM"), read on first use
void CTheDocumentWKZ::SaveColorProfiles() {}
void CTheDocumentWKZ::ResetColorProfiles() {}
