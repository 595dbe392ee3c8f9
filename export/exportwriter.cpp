/*
 * Chooses a new writer by the export type's kind and hands its ownership to the caller.
 */
#include "export/exportwriter.h"

#include "export/exporttypes.h"
#include "export/standardexport.h"
#include "export/yearbookexport.h"

std::unique_ptr<CExportTo> CreateExportWriter(const CExportType& type, CExport& exportObject)
{
    switch (type.GetKind()) {
    case CExportType::Standard:
    case CExportType::Qvt:
        return std::make_unique<StandardExportTo>(type, exportObject);
    case CExportType::Yearbook:
        return std::make_unique<YearbookExportTo>(type, exportObject);
    case CExportType::SimplePhoto:
        return std::make_unique<SimplePhotoExportTo>(type, exportObject);
    }
    // A kind outside the four cases yields null, so callers must allow for it.
    return nullptr;
}
