#pragma once

// One run of the lab and yearbook export: the subjects of the writer's items set in its
// sort order, each handed to the writer with its chosen images (or none), with progress
// after each subject and a stop flag read between them. The plan of the run, made first,
// also says what the run leaves out.

#include "foundation/objectid.h"
#include "imaging/ovuimage.h"

#include <QList>
#include <QSize>
#include <QString>

#include <functional>
#include <vector>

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
    // A picture's mask left out since its stored picture is damaged, in words naming the
    // image: the picture is written unmasked.
    std::function<void(const QString&)> maskLeftOut;
};

// The image's final picture. While its file cannot be found or opened the user is asked
// Abort, Retry or Ignore: Retry loads again, Ignore gives none, Abort sets the stop flag and
// gives none. Other failures pass on.
ovuImage::ImagePtr LoadFinalBitmapAsking(CTheDocument& document, const CObjectID& image, bool& stop);

// The size of the image's draft as shown (GetDraftBitmap(image, 4)), which gives the shape
// a picture is decoded for; a draft not turned is shown at its own size, which the store
// tells without decoding it where it can.
QSize ShownDraftSize(CTheDocument& document, const CObjectID& image);

// What a run takes, worked out before it writes anything: the chosen subjects it exports in
// the writer's order, each with its pictures, and what it leaves out and why.
struct ExportRunPlan {
    int chosen = 0; // subjects of the writer's items set
    QList<CObjectID> subjects;
    std::vector<QList<CObjectID>> imagesOf; // beside subjects; empty: a row without a picture
    // Left out: chosen subjects without a matched picture (the writer takes only subjects
    // with one), and those whose primary picture is gone from the job.
    QList<CObjectID> withoutPicture;
    QList<CObjectID> primaryMissing;
    // Subjects written without a picture since none of theirs is among the pictures chosen,
    // and the matched pictures of exported subjects that the choice of pictures passes over.
    QList<CObjectID> noChosenPicture;
    int picturesPassedOver = 0;
    int whatImages = 0; // the choice of pictures the plan was made by

    int PictureCount() const;
    // The words for what the run leaves out, one paragraph a reason, the first subjects of
    // each named; empty when it leaves nothing out.
    QString LeftOutText(CTheDocument& document) const;
};

ExportRunPlan PlanExportRun(CTheDocument& document, const CExportTo& writer, const ExportRunView& view);

// True when the run completed; false when Begin refused, the stop flag was set, the writer
// could not take a subject or image, or a failure (reported) ended the walk. The writer's End
// is told the same.
bool RunExportWriter(CTheDocument& document, CExportTo& writer, const ExportRunPlan& plan, bool& stop,
                     const ExportRunHooks& hooks = {});
// The same for the plan made here.
bool RunExportWriter(CTheDocument& document, CExportTo& writer, const ExportRunView& view, bool& stop,
                     const ExportRunHooks& hooks = {});
