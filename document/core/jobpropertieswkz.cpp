// The properties of a job file: how its images are numbered, which image is primary by
// default, the sizes its pictures are stored at and its workspace, edited in the
// "File Properties" sheet and kept in "@Attributes" by the next save.

#include "document/core/documentwkz.h"

#include "document/images/imageimport.h"
#include "document/images/imagetypes.h"
#include "document/store/documentdialogs.h"
#include "document/store/documentevents.h"

#include <algorithm>

namespace {

constexpr DWORD kBytesPerKB = 1024;

// The sizes are kept in bytes in 32 bits: a size out of that range is held at its end.
DWORD BytesOfKB(int kb)
{
    return DWORD(std::clamp<qint64>(kb, 0, 0xFFFFFFFF / kBytesPerKB)) * kBytesPerKB;
}

} // namespace

void CTheDocumentWKZ::EditProperties(QWidget* parent)
{
    CJobFileProperties properties;
    properties.indexed = m_indexedImages;
    properties.primaryFirst = m_primaryImageFirst;
    properties.importSize = int(m_finalBitmapBudget / kBytesPerKB);
    properties.previewSize = int(m_draftSize / kBytesPerKB);
    properties.workspaceCode = m_workspaceCode;
    if (!GetDocumentDialogs().EditJobFileProperties(parent, properties))
        return;

    // Images that are no longer indexed take the numbers of their places in the list.
    if (m_indexedImages && !properties.indexed) {
        int& position = GetImageImportSettings().position;
        position -= m_images.RenumberImages(ImageTypeIndividual, position);
    }
    m_indexedImages = properties.indexed;
    m_finalBitmapBudget = BytesOfKB(properties.importSize);
    m_draftSize = BytesOfKB(properties.previewSize);
    if (properties.primaryFirst != m_primaryImageFirst) {
        m_primaryImageFirst = properties.primaryFirst;
        FireEvent(PrimaryImageIsFirstChangeEvent());
    }
    // Another workspace brings its designs; the folder beside the file is not among them.
    if (properties.workspaceCode != m_workspaceCode) {
        m_workspaceCode = properties.workspaceCode;
        SetUpDesigns(CStringW());
    }

    FireEvent(PropertiesChangeEvent());
    m_context.SetDirty();
}
