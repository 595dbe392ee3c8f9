// The group-page step of the merge engine: after the images, so that the folder, subject and
// image maps it translates through are complete.

#include "document/merge/documentmerge.h"

#include "document/core/document.h"

void CDocumentMerge::MergeGroups()
{
    CTheDocument::GroupMergeMaps maps{m_data.folders, m_data.items, m_data.images, m_data.groups};
    m_target.MergeGroups(m_source, maps);
}
