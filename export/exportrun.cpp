#include "export/exportrun.h"

#include "document/core/document.h"
#include "document/images/imageoperations.h"
#include "document/images/imageprocessing.h"
#include "document/people/objectssort.h"
#include "document/store/onerror.h"
#include "document/store/peopletypes.h"
#include "export/exportedimage.h"
#include "export/exportsettings.h"
#include "export/exportto.h"
#include "foundation/myexception.h"
#include "imaging/bitmapsources.h"
#include "imaging/imagetools.h"
#include "platform/prompt.h"
#include "platform/widetext.h"

#include <QSet>
#include <QStringList>
#include <QThread>
#include <QThreadPool>

#include <deque>
#include <future>
#include <memory>
#include <vector>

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

// Notes a failure without asking: a picture made ahead that meets one is made again in its
// turn, where the user is asked.
class NoteFailure final : public OnError {
public:
    bool HandleError(const QString&) override
    {
        failed = true;
        return false;
    }
    bool failed = false;
};

// A picture of the run made ahead on a worker: the decoded picture and its file's bytes.
struct AheadPicture {
    struct Made {
        ovuImage::ImagePtr bitmap; // null: not read; the picture is loaded again in its turn
        QByteArray bytes;
    };
    int index = -1; // in the run's list of pictures
    ovuImage::ImagePtr mask;
    ovuImage::ImagePtr background;
    CCropScale crop;
    ChromaKey key;
    std::shared_future<Made> made; // invalid: nothing made ahead
};

// Gathers on this thread what the picture needs and hands decoding, composing and encoding
// to a worker. Nothing is asked here: a picture that cannot be gathered silently is left
// to be loaded in its turn, as it always was.
AheadPicture StartAhead(CTheDocument& document, const CExportTo& writer, const ExportPictureRecipe& recipe,
                        const CObjectID& image, int index)
{
    AheadPicture ahead;
    ahead.index = index;
    try {
        const bool drafts = GetExportSettings().UseDrafts;
        // Sharpening depends on the scale it runs at: such pictures are read whole, in turn.
        if (!drafts && document.GetImageAdjustments(image).Sharpen.On)
            return ahead;
        ahead.mask = document.GetImageMaskBitmap(image, true);
        NoteFailure noted;
        ahead.background = document.GetImageCachedBackgroundBitmap(image, noted);
        if (noted.failed)
            return ahead;
        ahead.crop = document.GetImageCropScale(image, CObjectID(writer.GetImageViewCode()));
        ahead.key = document.GetImageChromaKey(image);
        const QRgb fill = ExportFillColour(ahead.key);
        ovuImage::ImagePtr draft;
        CFinalPictureReader reader;
        QSize box;
        if (drafts) {
            // A copy: the cache's own picture is never read off this thread.
            const ovuImage::ImagePtr cached = document.GetDraftBitmap(image, 2);
            if (!cached || FAILED(ovuImage::CreateImage(&draft)) || FAILED(draft->CopyFrom(cached.get())))
                return ahead;
        } else {
            reader = document.GetFinalPictureReader(image);
            if (!reader)
                return ahead;
            box = ExportDecodeBox(ShownDraftSize(document, image), ahead.crop, recipe.size);
        }
        auto task = std::make_shared<std::packaged_task<AheadPicture::Made()>>(
            [draft, reader, box, mask = ahead.mask, background = ahead.background, crop = ahead.crop, fill, recipe,
             keyed = ahead.key.IsOn] {
                AheadPicture::Made made;
                try {
                    made.bitmap = draft;
                    if (!made.bitmap) {
                        const QImage pixels = reader(box);
                        // A keyed picture's alpha is its matte, kept for the composition.
                        if (pixels.isNull() || FAILED(ovuImage::CreateImageFromKeyedPixels(pixels, keyed, &made.bitmap)))
                            return AheadPicture::Made();
                    }
                    made.bytes = MakeExportPictureBytes(made.bitmap, mask, background, crop, fill, recipe);
                } catch (...) {
                    return AheadPicture::Made();
                }
                return made;
            });
        ahead.made = task->get_future().share();
        QThreadPool::globalInstance()->start([task] { (*task)(); });
    } catch (...) {
        // Met again, and reported, when the picture is loaded in its turn.
        AheadPicture none;
        none.index = index;
        return none;
    }
    return ahead;
}

} // namespace

QSize ShownDraftSize(CTheDocument& document, const CObjectID& image)
{
    if (document.GetImageRotation(image) == 0)
        return document.GetBitmapSize(image, false);
    return images::PictureSize(document.GetDraftBitmap(image, 4));
}

namespace {

// At most this many subjects are named for a reason; the rest are counted.
constexpr int kNamedSubjects = 10;

QString NamedSubjects(CTheDocument& document, const QList<CObjectID>& subjects)
{
    QStringList names;
    for (int i = 0; i < subjects.size() && i < kNamedSubjects; ++i)
        names << AsQString(document.GetItemDisplayName(subjects[i]));
    QString text = names.join(QStringLiteral("; "));
    if (subjects.size() > kNamedSubjects)
        text += QStringLiteral(" and %1 more").arg(subjects.size() - kNamedSubjects);
    return text;
}

QString Subjects(int count)
{
    return count == 1 ? QStringLiteral("1 subject") : QStringLiteral("%1 subjects").arg(count);
}

QString Pictures(int count)
{
    return count == 1 ? QStringLiteral("1 picture") : QStringLiteral("%1 pictures").arg(count);
}

} // namespace

int ExportRunPlan::PictureCount() const
{
    int count = 0;
    for (const QList<CObjectID>& images : imagesOf)
        count += int(images.size());
    return count;
}

QString ExportRunPlan::LeftOutText(CTheDocument& document) const
{
    const QString choice = ExportImageChoiceText(whatImages);
    QStringList paragraphs;
    if (!withoutPicture.isEmpty())
        paragraphs << QStringLiteral("Left out, %1 without a matched picture (this export type writes only "
                                     "subjects with one): %2.")
                          .arg(Subjects(int(withoutPicture.size())), NamedSubjects(document, withoutPicture));
    if (!primaryMissing.isEmpty())
        paragraphs << QStringLiteral("Left out, %1 whose primary picture is no longer in the job: %2.")
                          .arg(Subjects(int(primaryMissing.size())), NamedSubjects(document, primaryMissing));
    if (!noChosenPicture.isEmpty())
        paragraphs << QStringLiteral("Written without a picture, %1 none of whose pictures is among the pictures "
                                     "chosen (\"%2\"): %3.")
                          .arg(Subjects(int(noChosenPicture.size())), choice, NamedSubjects(document, noChosenPicture));
    if (picturesPassedOver > 0)
        paragraphs << QStringLiteral("Not written, %1 of the exported subjects that the choice of pictures "
                                     "(\"%2\") passes over.")
                          .arg(Pictures(picturesPassedOver), choice);
    return paragraphs.join(QStringLiteral("\n"));
}

ExportRunPlan PlanExportRun(CTheDocument& document, const CExportTo& writer, const ExportRunView& view)
{
    ExportRunPlan plan;
    const CItemsSet set = writer.GetItemsSet();
    const UnphotographedItems found =
        document.GetUnphotographedItems(set.Included, set.GetsCopy, set.ThirdList, set.WithCopies);
    CObjectIDSet ids;
    for (const CObjectID& item : found.Items)
        ids.Insert(item);
    plan.chosen = int(found.Items.size());
    CItemsSort sort;
    writer.GetSort(sort);
    const QList<CObjectID> ordered = document.SortItems(ids, sort, nullptr);

    const int what = GetExportSettings().WhatImages;
    plan.whatImages = what;
    QSet<QString> chosen;
    for (const CObjectID& image : what == 3 ? view.selected : what == 4 ? view.shown : QList<CObjectID>())
        chosen.insert(image.toQString());

    for (const CObjectID& subject : ordered) {
        const QList<CObjectID> matched = document.GetItemMatchedImages(subject);
        if (matched.isEmpty()) {
            if (!writer.IncludesItemsWithoutImage()) {
                plan.withoutPicture << subject;
                continue;
            }
        } else if (!document.ImageExists(document.GetItemPrimaryImage(subject))) {
            plan.primaryMissing << subject;
            continue;
        }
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
            if (images.isEmpty())
                plan.noChosenPicture << subject;
            plan.picturesPassedOver += int(matched.size() - images.size());
        }
        plan.subjects << subject;
        plan.imagesOf.push_back(images);
    }
    return plan;
}

bool RunExportWriter(CTheDocument& document, CExportTo& writer, const ExportRunView& view, bool& stop,
                     const ExportRunHooks& hooks)
{
    ExportRunPlan plan;
    try {
        plan = PlanExportRun(document, writer, view);
    } catch (...) {
        ReportCurrentException();
        return false;
    }
    return RunExportWriter(document, writer, plan, stop, hooks);
}

bool RunExportWriter(CTheDocument& document, CExportTo& writer, const ExportRunPlan& plan, bool& stop,
                     const ExportRunHooks& hooks)
{
    if (!writer.Begin())
        return false;
    stop = false;
    // A subject or image the writer could not take, or a failure, leaves the export
    // incomplete: it is never reported as done.
    bool failed = false;
    // The pictures being made ahead, oldest first; the writer still takes every subject and
    // picture on this thread, in order.
    std::deque<AheadPicture> ahead;
    try {
        const QList<CObjectID>& subjects = plan.subjects;
        // All the run's pictures in order, so that pictures are made ahead across subjects.
        const int count = int(subjects.size());
        const std::vector<QList<CObjectID>>& imagesOf = plan.imagesOf;
        std::vector<int> firstPicture(static_cast<size_t>(count), 0);
        QList<CObjectID> pictures;
        for (int n = 0; n < count; ++n) {
            firstPicture[size_t(n)] = int(pictures.size());
            pictures << imagesOf[size_t(n)];
        }

        ExportPictureRecipe recipe;
        const bool madeAhead = writer.GetPictureRecipe(recipe) && recipe.CanBeMadeAhead();
        // Twice the cores: the workers stay busy while this thread writes and waits for the
        // oldest; with as many as the cores they idled a third of the run.
        const int window = madeAhead ? std::max(2, 2 * QThread::idealThreadCount()) : 0;
        int nextAhead = 0;
        // The picture at the index: the one made ahead, or none when it was not (or when
        // the walk skipped to it past pictures never taken).
        const auto aheadFor = [&](int index) -> AheadPicture {
            while (nextAhead < int(pictures.size()) && nextAhead < index + window) {
                ahead.push_back(StartAhead(document, writer, recipe, pictures[nextAhead], nextAhead));
                ++nextAhead;
            }
            while (!ahead.empty() && ahead.front().index < index)
                ahead.pop_front();
            if (ahead.empty() || ahead.front().index != index)
                return AheadPicture{};
            AheadPicture taken = std::move(ahead.front());
            ahead.pop_front();
            return taken;
        };

        for (int n = 0; n < count && !stop; ++n) {
            const CObjectID& subject = subjects[n];
            if (hooks.subject)
                hooks.subject(n + 1, count, subject, AsQString(document.GetItemDisplayName(subject)));
            const QList<CObjectID>& images = imagesOf[size_t(n)];
            if (images.isEmpty() && !writer.ExportItem(subject, nullptr, nullptr, nullptr, CCropScale(), ChromaKey())) {
                failed = true;
                break;
            }
            for (int done = 0; done < images.size(); ++done) {
                const CObjectID& image = images[done];
                const AheadPicture made = aheadFor(firstPicture[size_t(n)] + done);
                ovuImage::ImagePtr bitmap, mask, background;
                CCropScale crop;
                ChromaKey key;
                if (made.made.valid()) {
                    const AheadPicture::Made& result = made.made.get();
                    if (result.bitmap) {
                        bitmap = result.bitmap;
                        mask = made.mask;
                        background = made.background;
                        crop = made.crop;
                        key = made.key;
                        writer.SetPreparedPicture(bitmap, result.bytes);
                    }
                }
                if (!bitmap) {
                    bitmap = LoadBitmap(document, image, stop);
                    mask = document.GetImageMaskBitmap(image, true);
                    OnErrorAbortRetryIgnore policy(&stop);
                    background = document.GetImageCachedBackgroundBitmap(image, policy);
                    if (stop)
                        break;
                    crop = document.GetImageCropScale(image, CObjectID(writer.GetImageViewCode()));
                    key = document.GetImageChromaKey(image);
                    if (stop)
                        break;
                }
                if (bitmap && !mask && hooks.maskLeftOut)
                    if (const QString leftOut = document.GetImageMaskLeftOut(image); !leftOut.isEmpty())
                        hooks.maskLeftOut(leftOut);
                const bool taken = writer.ExportItem(subject, bitmap, mask, background, crop, key);
                writer.SetPreparedPicture(nullptr, QByteArray());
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
    // Pictures made ahead and never taken are let go; no file of theirs was written.
    ahead.clear();
    const bool completed = !stop && !failed;
    writer.End(completed);
    return completed;
}
