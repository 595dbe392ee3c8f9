#include "export/exportrun.h"

#include "document/core/document.h"
#include "document/people/objectssort.h"
#include "document/store/onerror.h"
#include "document/store/peopletypes.h"
#include "export/exportsettings.h"
#include "export/exportto.h"
#include "foundation/myexception.h"
#include "platform/prompt.h"
#include "platform/widetext.h"

#include <QSet>

ovuImage::ImagePtr LoadFinalBitmapAsking(CTheDocument& document, const CObjectID& image, bool& stop)
{
    for (;;) {
        try {
            return document.GetFinalBitmap(image);
        } catch (const CMyException& error) {
            if (error.code != E_CANNOT_FIND_IMAGE_FILE && error.code != E_CANNOT_OPEN_IMAGE_FILE)
                throw;
            const QString text = error.code == E_CANNOT_FIND_IMAGE_FILE ? QStringLiteral("Cannot find bitmap image file %1")
                                                                        : QStringLiteral("Cannot open bitmap image file %1");
            const int answer =
                AfxMessageBox(text.arg(AsQString(document.GetImagePath(image))), MB_ABORTRETRYIGNORE | MB_ICONWARNING);
            if (answer == IDRETRY)
                continue;
            if (answer == IDABORT)
                stop = true;
            return nullptr;
        }
    }
}

namespace {

ovuImage::ImagePtr LoadBitmap(CTheDocument& document, const CObjectID& image, bool& stop)
{
    if (GetExportSettings().UseDrafts)
        return document.GetDraftBitmap(image, 2);
    return LoadFinalBitmapAsking(document, image, stop);
}

} // namespace

bool RunExportWriter(CTheDocument& document, CExportTo& writer, const ExportRunView& view, bool& stop,
                     const ExportRunHooks& hooks)
{
    if (!writer.Begin())
        return false;
    stop = false;
    // A subject or image the writer could not take, or a failure, leaves the export
    // incomplete: it is never reported as done.
    bool failed = false;
    try {
        const CItemsSet set = writer.GetItemsSet();
        const UnphotographedItems found =
            document.GetUnphotographedItems(set.Included, set.GetsCopy, set.ThirdList, set.WithCopies);
        CObjectIDSet ids;
        for (const CObjectID& item : found.Items)
            ids.Insert(item);
        CItemsSort sort;
        writer.GetSort(sort);
        const QList<CObjectID> ordered = document.SortItems(ids, sort, nullptr);

        const int what = GetExportSettings().WhatImages;
        QSet<QString> chosen;
        for (const CObjectID& image : what == 3 ? view.selected : what == 4 ? view.shown : QList<CObjectID>())
            chosen.insert(image.toQString());

        QList<CObjectID> subjects;
        for (const CObjectID& subject : ordered) {
            if (stop)
                break;
            if (!document.GetItemMatchedImages(subject).isEmpty()) {
                if (document.ImageExists(document.GetItemPrimaryImage(subject)))
                    subjects << subject;
            } else if (writer.IncludesItemsWithoutImage()) {
                subjects << subject;
            }
        }

        const int count = int(subjects.size());
        for (int n = 0; n < count && !stop; ++n) {
            const CObjectID& subject = subjects[n];
            if (hooks.subject)
                hooks.subject(n + 1, count, subject, AsQString(document.GetItemDisplayName(subject)));
            const QList<CObjectID> matched = document.GetItemMatchedImages(subject);
            QList<CObjectID> images;
            if (!matched.isEmpty()) {
                if (!writer.ExportsSeveralImages() || what == 0) {
                    images << document.GetItemPrimaryImage(subject);
                } else {
                    for (const CObjectID& image : matched) {
                        if (what == 1 ? !document.GetImagePoses(image).empty()
                                      : what == 3 || what == 4 ? chosen.contains(image.toQString()) : true)
                            images << image;
                    }
                }
            }
            if (images.isEmpty() && !writer.ExportItem(subject, nullptr, nullptr, nullptr, CCropScale(), ChromaKey())) {
                failed = true;
                break;
            }
            for (int done = 0; done < images.size(); ++done) {
                const CObjectID& image = images[done];
                const ovuImage::ImagePtr bitmap = LoadBitmap(document, image, stop);
                const ovuImage::ImagePtr mask = document.GetImageMaskBitmap(image, true);
                OnErrorAbortRetryIgnore policy(&stop);
                const ovuImage::ImagePtr background = document.GetImageCachedBackgroundBitmap(image, policy);
                if (stop)
                    break;
                const CCropScale crop =
                    document.GetImageCropScale(image, CObjectID(writer.GetImageViewCode()));
                const ChromaKey key = document.GetImageChromaKey(image);
                if (stop)
                    break;
                const bool taken = writer.ExportItem(subject, bitmap, mask, background, crop, key);
                if (hooks.picture)
                    hooks.picture(done + 1, int(images.size()), taken && bitmap);
                if (!taken) {
                    failed = true;
                    break;
                }
            }
            if (stop)
                break;
            if (hooks.progress)
                hooks.progress((n + 1) * 100 / count);
        }
    } catch (...) {
        ReportCurrentException();
        failed = true;
    }
    const bool completed = !stop && !failed;
    writer.End(completed);
    return completed;
}
