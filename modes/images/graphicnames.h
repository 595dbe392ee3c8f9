#pragma once

// Graphic names that come from job data (a detail value of a subject or family) and are
// meant to name a background or mask file in the graphics folders.

#include "platform/wintypes.h"

#include <QStringList>

class CTheDocument;

// The file the name stands for, found as the document looks graphics up, but only when the
// name is relative, has no ".." part and the file lies inside one of the folders; empty
// otherwise. Imported data never reaches a file elsewhere on the disk this way.
CStringW ResolveGraphicName(CTheDocument& document, const CStringW& name, const QStringList& folders);

// The graphics folders of the options and of the open job.
QStringList GraphicFolders();
