#pragma once

// One run of the lab and yearbook export: the subjects of the writer's items set in its
// sort order, each handed to the writer with its chosen images (or none), with progress
// after each subject and a stop flag read between them.

#include "foundation/objectid.h"
#include "imaging/ovuimage.h"

#include <QList>
#include <QSize>
#include <QString>

#include <functional>

class CTheDocument;
class CExportTo;

struct ExportRunView {
    QList<CObjectID> selected; // what the images view selects ("selected")
    QList<CObjectID> shown;    // what it shows ("filtered")
};

struct ExportRunHooks {
    // Before each subject: its position from 1, the count, the subject and its display name.
    std::function<void(int, int, const CObjectID&, const QString&)> subject;
    // After each subject, the run's progress in percent; pending messages are let through here.
    std::function<void(int)> progress;
    // After each picture of the current subject: how many of its pictures are done, of how
    // many, and whether the writer took this one.
    std::function<void(int, int, bool)> picture;
};

// The image's final picture. While its file cannot be found or opened the user is asked
// Abort, Retry or Ignore: Retry loads again, Ignore gives none, Abort sets the stop flag and
// gives none. Other failures pass on.
ovuImage::ImagePtr LoadFinalBitmapAsking(CTheDocument& document, const CObjectID& image, bool& stop);

// The size of the image's draft as shown (GetDraftBitmap(image, 4)), which gives the shape
// a picture is decoded for; a draft not turned is shown at its own size, which the store
// tells without decoding it where it can.
QSize ShownDraftSize(CTheDocument& document, const CObjectID& image);

// True when the run completed; false when Begin refused, the stop flag was set, the writer
// could not take a subject or image, or a failure (reported) ended the walk. The writer's End
// is told the same.
bool RunExportWriter(CTheDocument& document, CExportTo& writer, const ExportRunView& view, bool& stop,
                     const ExportRunHooks& hooks = {});
