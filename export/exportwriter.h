#pragma once

// The writer of an export type: the standard writer for standard and QVT types, the
// yearbook writers for RURO and SIMPLEPHOTO types.

#include <memory>

class CExport;
class CExportTo;
class CExportType;

std::unique_ptr<CExportTo> CreateExportWriter(const CExportType& type, CExport& exportObject);
