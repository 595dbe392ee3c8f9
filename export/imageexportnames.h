#pragma once

// Where each image of an image export goes: its folder below the export folder and its
// file name, built from its owner (subject, family or folder) by the export's naming
// settings.

#include "foundation/objectid.h"

#include <QList>
#include <QString>
#include <QStringList>

class CTheDocument;
class CImageExportSettings;

struct ImageExportEntry {
    QString directory; // relative to the export folder, "/" between levels; empty: the folder itself
    QString fileName;
    CObjectID image;
};

struct ImageExportPlan {
    // The directories to make, in the order they are written.
    QStringList directories;
    // In the order they are written; no two share a path (compared without case).
    QList<ImageExportEntry> entries;
    // The images of the list that belong to no subject, family or folder: nothing names them.
    QList<CObjectID> withoutOwner;
};

// The images of the list that belong to a subject, family or folder, named. An image with
// several owners is exported once for each; an image of none is left out.
ImageExportPlan PlanImageExport(CTheDocument& document, const CImageExportSettings& settings,
                                const QList<CObjectID>& images);
