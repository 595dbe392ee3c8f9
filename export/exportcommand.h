#pragma once

// The document's "Export ..." command: the export wizard, then the chosen type's writer run
// in the export window.

#include "foundation/objectid.h"

#include <QList>

#include <functional>
#include <vector>

class CTheDocument;
class QWidget;
struct CExportCategory;

// What the images view shows, for the export of "filtered" images.
using ShownImagesQuery = std::function<QList<CObjectID>(CTheDocument&)>;

void OnFileExport(CTheDocument& document, QWidget* parent, const std::vector<CExportCategory>& categories,
                  const ShownImagesQuery& shown = {});

// Installs "Export ..." at the document, with the types of the shared "Exports" folder, and
// the new job from a RURO CD.
void InstallExportCommands(ShownImagesQuery shown);
