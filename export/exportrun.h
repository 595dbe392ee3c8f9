#pragma once

// One run of the lab and yearbook export: the subjects of the writer's items set in its
// sort order, each handed to the writer with its chosen images (or none), with progress
// after each subject and a stop flag read between them.

#include "foundation/objectid.h"

#include <QList>
#include <QString>

#include <functional>

class CTheDocument;
class CExportTo;

struct ExportRunView {
    QList<CObjectID> selected; // what the images view selects ("selected")
    QList<CObjectID> shown;    // what it shows ("filtered")
};

struct ExportRunHooks {
    // Before each subject: its position from 1, the count and its display name.
    std::function<void(int, int, const QString&)> subject;
    // After each subject, the run's progress in percent; pending messages are let through here.
    std::function<void(int)> progress;
};

// True when the run completed; false when Begin refused, the stop flag was set, the writer
// could not take a subject or image, or a failure (reported) ended the walk. The writer's End
// is told the same.
bool RunExportWriter(CTheDocument& document, CExportTo& writer, const ExportRunView& view, bool& stop,
                     const ExportRunHooks& hooks = {});
