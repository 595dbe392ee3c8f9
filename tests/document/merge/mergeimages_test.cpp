// The images step of a merge between job files made by the program: a copy into a new job
// brings every image across with its picture, settings, match, poses, faces, details and
// folder links; a merge with "match image keys" leaves out the images the target has; the
// primary image follows the merge setting; a match to a subject the source lacks is
// cleared; an unreadable picture asks Abort, Retry or Ignore; and the keys the copies get.

#include "imagemergejob.h"

#include "../core/documentwkz_testing.h"

#include "document/core/document.h"
#include "document/core/documentwkz.h"
#include "document/details/detailsvalues.h"
#include "document/images/imagecontract.h"
#include "document/merge/documentmerge.h"
#include "document/store/chromakey.h"
#include "document/store/documentevents.h"
#include "document/store/imageevents.h"
#include "document/store/matchevents.h"
#include "document/store/peopleevents.h"
#include "foundation/myexception.h"
#include "platform/prompt.h"
#include "platform/variant.h"

#include <QFile>
#include <QStringList>

namespace {

using namespace mergeimagetest;

// The classes of the events around the images step, in order.
class BracketLog : public EventSink {
public:
    // Subscribes for as long as the log lives. The destructor uses the document again, so a log
    // must be destroyed before its document; the test that uses it gives it an inner block for
    // this.
    explicit BracketLog(CTheDocument& doc) : m_doc(doc) { doc.Subscribe(this); }
    ~BracketLog() override { m_doc.Unsubscribe(this); }
    // Events of classes not named here leave no trace, so a test can compare the whole list
    // without knowing about them. The stop event is cast rather than just recognised, because its
    // completed flag goes into the text.
    long OnEvent(EventSource*, Event& event) override
    {
// The # operator makes the text from the class name, so NAME_OF(MergeEndEvent) tests for that
// class and appends "MergeEndEvent". The recorded texts therefore change if a class is renamed.
#define NAME_OF(Class)                                                                       \
    if (IsEvent<Class>(event))                                                               \
        names << QStringLiteral(#Class);
        NAME_OF(FamilyMultipleEndEvent)
        NAME_OF(MatchMultipleBeginEvent)
        NAME_OF(ImageMultipleBeginEvent)
        NAME_OF(ImageImportStartEvent)
        NAME_OF(ImageMultipleEndEvent)
        NAME_OF(MatchMultipleEndEvent)
        NAME_OF(MergeEndEvent)
#undef NAME_OF
        if (auto* stop = EventCast<ImageImportStopEvent>(event))
            names << (stop->completed ? QStringLiteral("ImageImportStopEvent(completed)")
                                      : QStringLiteral("ImageImportStopEvent(stopped)"));
        // Added once per event, so the number of repeats in the list is the number of images
        // added.
        if (IsEvent<ImageAddedEvent>(event))
            names << QStringLiteral("ImageAddedEvent");
        return 0;
    }
    QStringList names;

private:
    CTheDocument& m_doc;
};

// Offers a filled job in two identical files, a merge context, and the steps in order. Tests that
// need only a few pictures build their own jobs instead and leave the job member empty.
class MergeImagesTest : public wkztest::JobFileTest {
protected:
    // The job of FillJob saved as a.wkz, and a copy of the file as b.wkz.
    void MakeJobAndCopy()
    {
        // The document is saved and released before its file is copied, so the copy is taken from
        // a finished file. Both files then hold the same ids and image keys, which the tests on
        // matching keys depend on. A failed ASSERT here leaves only this method; the calling test
        // goes on.
        std::unique_ptr<CTheDocument> doc = NewJob(QStringLiteral("a.wkz"));
        job = FillJob(*doc);
        ASSERT_TRUE(doc->SaveFile());
        doc.reset();
        ASSERT_TRUE(QFile::copy(path(QStringLiteral("a.wkz")), path(QStringLiteral("b.wkz"))));
    }
    static MergeData Context(bool newKeys, bool matchImageKeys, int primaryImage = 0)
    {
        // Only the primary image setting differs from the defaults. The two flags decide, as the
        // tests below show, whether images already in the target are left out and whether copies
        // keep their keys.
        FileMergeSettings settings;
        settings.primaryImage = primaryImage;
        return MergeData(MergeData::ModeMerge, newKeys, matchImageKeys, MergeData::PartAll, settings);
    }
    // The people steps first, as the engine runs them, then the images step.
    static void MergePeopleAndImages(CTheDocument& target, CTheDocument& source, MergeData& data)
    {
        // The context is shared by all the steps and afterwards holds the maps from source to
        // target ids, such as items and images, which the tests read. The images step comes last
        // so that the subjects its matches refer to are already in the target.
        CDocumentMerge merge(target, source, data);
        merge.MergeFolders();
        merge.MergeItems();
        merge.MergeFamilySets();
        merge.MergeFamilies();
        merge.MergeImages();
    }

    // Ids of what FillJob created. They stay usable after the job is saved and opened again, so
    // tests look up data.images with them.
    Job job;
};

TEST_F(MergeImagesTest, ACopyIntoANewJobBringsEveryImageWithAllItCarries)
{
    MakeJobAndCopy();
    std::unique_ptr<CTheDocument> source = OpenJob(QStringLiteral("a.wkz"));
    // Taken from the source before the merge, so the expectation cannot be affected by it.
    QStringList expected = ImageLines(*source);
    ASSERT_EQ(expected.size(), 6);
    // Makes sure that the source really has a locked primary match to compare; otherwise two
    // equally bare descriptions would pass.
    ASSERT_TRUE(expected[0].contains(QStringLiteral("match=[subject Ann primary locked]")));
    MarkObjectsOnlyImages(expected);

    std::unique_ptr<CTheDocument> target = NewJob(QStringLiteral("c.wkz"));
    {
        // The block ends the log before target is reset further down, since its destructor still
        // calls the document.
        BracketLog events(*target);
        CDocumentMerge::CopyFrom(*target, *source, false, false, false, false, MergeData::PartAll);
        // The order shows the nesting: the match bracket encloses the image bracket, and that one
        // encloses the import. The six additions fall between import start and stop, and the end
        // of the merge comes after everything is closed.
        EXPECT_EQ(events.names.join(QLatin1Char(' ')),
                  QStringLiteral("FamilyMultipleEndEvent MatchMultipleBeginEvent ImageMultipleBeginEvent "
                                 "ImageImportStartEvent ImageAddedEvent ImageAddedEvent ImageAddedEvent "
                                 "ImageAddedEvent ImageAddedEvent ImageAddedEvent "
                                 "ImageImportStopEvent(completed) ImageMultipleEndEvent MatchMultipleEndEvent "
                                 "MergeEndEvent"));
    }
    EXPECT_EQ(ImageLines(*target), expected);
    ASSERT_TRUE(target->SaveFile());
    // The first document is released before the file is opened again, so the second comparison
    // reads what was saved and not what was still in memory.
    target.reset();
    target = OpenJob(QStringLiteral("c.wkz"));
    EXPECT_EQ(ImageLines(*target), expected) << "after saving and opening again";
    EXPECT_EQ(target->GetImageViewSets().count(u"Head"), 1u);
}

TEST_F(MergeImagesTest, TheContextMapsEveryCopiedImageAndEveryViewCode)
{
    MakeJobAndCopy();
    std::unique_ptr<CTheDocument> source = OpenJob(QStringLiteral("a.wkz"));
    std::unique_ptr<CTheDocument> target = NewJob(QStringLiteral("c.wkz"));
    // The target has its own "Head" view with a crop of its own image in it: the merge
    // shares the view rather than replacing it.
    const CObjectID own = AddPicture(*target, ImageTypeIndividual, "own.png", Qt::white);
    const CObjectID head = target->AddImageViewSet(u"Head");
    target->SetImageViewCropScale(own, head, CCropScale(0.3, 0.3, 1.1));
    MergeData data = Context(false, false);
    MergePeopleAndImages(*target, *source, data);

    // The code maps to the id the target already had. A second "Head" view, or one replacing it,
    // would have another id and fail both comparisons.
    EXPECT_EQ(data.imageViews, (std::map<CStringW, CObjectID>{{u"Head", head}}));
    EXPECT_EQ(target->GetImageViewSets(), (std::map<CStringW, CObjectID>{{u"Head", head}}));
    // The crop of the target's own image must come through the merge unchanged, since the view is
    // now shared with the incoming images.
    EXPECT_DOUBLE_EQ(target->GetImageViewCropScale(own, head).CropX, 0.3);
    ASSERT_EQ(data.images.size(), 6u);
    for (const auto& [from, to] : data.images) {
        EXPECT_EQ(Q(target->GetImagePath(to)), Q(source->GetImagePath(from)));
        EXPECT_EQ(target->GetImageType(to), source->GetImageType(from));
    }
    // The target's own image has number 1, so the first copy of that type becomes number 2.
    EXPECT_EQ(target->GetImageNumber(data.images[job.portrait]), 2) << "after the target's own image";
    // The portrait's crop is looked up with the target's view id, so this holds only if the merge
    // translated the source's view to it by code.
    EXPECT_DOUBLE_EQ(target->GetImageViewCropScale(data.images[job.portrait], head).Scale, 1.5);
}

TEST_F(MergeImagesTest, IntoACopyOfTheJobMatchingImageKeysCopiesNothingAndOtherwiseEverythingAgain)
{
    MakeJobAndCopy();
    std::unique_ptr<CTheDocument> source = OpenJob(QStringLiteral("a.wkz"));
    {
        // Every image in b.wkz has the key of its counterpart in the source, so with matching on
        // nothing is left to copy.
        std::unique_ptr<CTheDocument> target = OpenJob(QStringLiteral("b.wkz"));
        const QStringList before = ImageLines(*target);
        MergeData data = Context(false, true);
        MergePeopleAndImages(*target, *source, data);
        EXPECT_EQ(ImageLines(*target), before);
        EXPECT_TRUE(data.images.empty()) << "images the target has are not mapped";
    }
    {
        // The same ids are taken: each image comes again under an id of its own, from its
        // picture and settings.
        std::unique_ptr<CTheDocument> target = OpenJob(QStringLiteral("b.wkz"));
        // The block above does not save its target, so this one starts again from the copied file.
        MergeData data = Context(false, false);
        MergePeopleAndImages(*target, *source, data);
        ASSERT_EQ(data.images.size(), 6u);
        for (const auto& [from, to] : data.images)
            EXPECT_NE(from, to);

        // The copies follow the originals of their type and take over what names one image
        // of an object: the primary mark, the poses, the school's image.
        const QStringList incoming = ImageLines(*source);
        // The target started as a copy of the source, so the source's lines describe its originals
        // too, apart from the marks that the copies take away in the replacements below.
        QStringList originals = incoming;
        // For example "match=[subject Ann primary locked]" becomes "match=[subject Ann locked]":
        // the original stays matched to Ann and only loses the primary mark.
        originals[0].replace(QStringLiteral("primary locked"), QStringLiteral("locked"));
        originals[0].replace(QStringLiteral("poses=[Smile]"), QStringLiteral("poses=[]"));
        originals[1].replace(QStringLiteral("poses=[Serious]"), QStringLiteral("poses=[]"));
        originals[5].replace(QStringLiteral("represents=School"), QStringLiteral("represents="));
        QStringList copies = incoming;
        // The first five images share one type and the target already has five of it, so "#1"
        // becomes "#6" and so on up to "#5" becoming "#10". The space after the number keeps "#1 "
        // from matching inside a longer number.
        for (int i = 0; i < 5; ++i)
            copies[i].replace(QStringLiteral("-2 #%1 ").arg(i + 1), QStringLiteral("-2 #%1 ").arg(i + 6));
        // The sixth image is the only one of its type, so its copy is number 2 there.
        copies[5].replace(QStringLiteral("-1 #1 "), QStringLiteral("-1 #2 "));
        MarkObjectsOnlyImages(copies);
        // The lines are grouped by type: five originals and their five copies, then the single
        // original of the other type and its copy.
        EXPECT_EQ(ImageLines(*target), originals.mid(0, 5) + copies.mid(0, 5) + originals.mid(5) + copies.mid(5));
    }
}

TEST_F(MergeImagesTest, AnImageTheTargetHasUnderTheSameKeyIsLeftOutWhenMatchingImageKeys)
{
    std::unique_ptr<CTheDocument> source = NewJob(QStringLiteral("a.wkz"));
    const CObjectID first = AddPicture(*source, ImageTypeIndividual, "first.png", Qt::red);
    const CObjectID second = AddPicture(*source, ImageTypeIndividual, "second.png", Qt::blue);
    for (const bool matchImageKeys : {true, false}) {
        SCOPED_TRACE(matchImageKeys);
        std::unique_ptr<CTheDocument> target = NewJob(QStringLiteral("b.wkz"));
        CNewImageInfo info;
        info.Bitmap = Picture(10, 10);
        info.Path = u"mine.png";
        // The target's image has another path and picture but the key of second.png, so only the
        // key can make the merge treat the two as the same image.
        info.Key = source->GetImageKey(second);
        target->Impl().AddImage(ImageTypeIndividual, -1, info, 0, nullptr);
        MergeData data = Context(false, matchImageKeys);
        MergePeopleAndImages(*target, *source, data);
        QStringList paths;
        for (const CObjectID& image : target->GetImagesOfType(ImageTypeIndividual))
            paths << Q(target->GetImagePath(image));
        // With matching on, second.png is neither copied nor mapped, while first.png comes across
        // under its old key. With matching off both are copied, and second.png must get a new key
        // because the old one is taken by mine.png.
        if (matchImageKeys) {
            EXPECT_EQ(paths, QStringList({"mine.png", "first.png"}));
            EXPECT_EQ(data.images.count(second), 0u);
            EXPECT_EQ(target->GetImageKey(data.images[first]), source->GetImageKey(first)) << "kept";
        } else {
            EXPECT_EQ(paths, QStringList({"mine.png", "first.png", "second.png"}));
            EXPECT_NE(target->GetImageKey(data.images[second]), source->GetImageKey(second)) << "a new key";
        }
    }
}

TEST_F(MergeImagesTest, TheCopiesKeepTheirKeysOnlyWhenMatchingImageKeysWithoutNewKeys)
{
    MakeJobAndCopy();
    std::unique_ptr<CTheDocument> source = OpenJob(QStringLiteral("a.wkz"));
    // Keys are compared by position below, which relies on the copies arriving in the source's
    // order; the size check before the loop keeps the index in range.
    const QStringList sourceKeys = Keys(*source);
    // The keys are kept only for matching without new keys. Asking for new keys wins over
    // matching, and without matching the copies get new ones even when the target is empty.
    const struct {
        bool newKeys, matchImageKeys, kept;
    } cases[] = {{false, true, true}, {false, false, false}, {true, true, false}, {true, false, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(QStringLiteral("new keys %1, matching %2").arg(c.newKeys).arg(c.matchImageKeys).toStdString());
        // A fresh, empty target for each case: matching finds nothing to leave out, so only the
        // treatment of the keys differs.
        std::unique_ptr<CTheDocument> target = NewJob(QStringLiteral("c.wkz"));
        CDocumentMerge::CopyFrom(*target, *source, c.newKeys, c.matchImageKeys, false, false, MergeData::PartAll);
        const QStringList keys = Keys(*target);
        ASSERT_EQ(keys.size(), sourceKeys.size());
        for (int i = 0; i < keys.size(); ++i)
            EXPECT_EQ(keys[i] == sourceKeys[i], c.kept) << i;
    }
}

TEST_F(MergeImagesTest, AnIncomingPrimaryImageFollowsTheSettingAndTheMatching)
{
    // Ann's primary image in the target is "x"; the source has "y" of Ann as its primary.
    {
        std::unique_ptr<CTheDocument> doc = NewJob(QStringLiteral("a.wkz"));
        const CObjectID ann = doc->AddItemWithValues(CObjectID(), u"Ann", CDetailsValues());
        const CObjectID x = AddPicture(*doc, ImageTypeIndividual, "x.png", Qt::red);
        // The first argument counts the entries from 1, so this is the entry of x.png; in the
        // source below, 2 is that of y.png.
        doc->MatchToItem(1, ann);
        doc->MakePrimaryImage(x);
        ASSERT_TRUE(doc->SaveFile());
    }
    ASSERT_TRUE(QFile::copy(path(QStringLiteral("a.wkz")), path(QStringLiteral("b.wkz"))));
    std::unique_ptr<CTheDocument> source = OpenJob(QStringLiteral("a.wkz"));
    // Added only after the file was copied, so b.wkz has x.png alone, while the open source has
    // both pictures with the mark on y.png.
    const CObjectID y = AddPicture(*source, ImageTypeIndividual, "y.png", Qt::blue);
    source->MatchToItem(2, source->GetItems().front());
    source->MakePrimaryImage(y);

    // With matching on, setting 0 lets the incoming mark win, 1 keeps the target's, and 2 ends
    // with no mark at all. With matching off the setting makes no difference in the two cases
    // tried.
    const struct {
        bool matchImageKeys;
        int primaryImage;
        const char* primaries; // the paths of Ann's images with the mark
    } cases[] = {
        {true, 0, "y.png"},
        {true, 1, "x.png"}, // the target's mark stays
        {true, 2, ""},
        {false, 1, "y.png"}, // without matching the incoming mark is taken
        {false, 2, "y.png"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(QStringLiteral("matching %1, setting %2").arg(c.matchImageKeys).arg(c.primaryImage).toStdString());
        // QFile::copy does not overwrite, so the file of the previous case has to go first. In the
        // first round there is nothing to remove, and the result is therefore not checked.
        QFile::remove(path(QStringLiteral("c.wkz")));
        ASSERT_TRUE(QFile::copy(path(QStringLiteral("b.wkz")), path(QStringLiteral("c.wkz"))));
        std::unique_ptr<CTheDocument> target = OpenJob(QStringLiteral("c.wkz"));
        MergeData data = Context(false, c.matchImageKeys, c.primaryImage);
        MergePeopleAndImages(*target, *source, data);
        // All marked images are collected rather than the first one found. An empty text means no
        // mark, and two marks would show as two paths with a comma between them.
        QStringList primaries;
        const CObjectID ann = target->GetItems().front();
        for (const CObjectID& entry : target->GetItemMatches(ann))
            if (target->IsMatchPrimary(entry))
                primaries << Q(target->GetImagePath(target->GetMatchImage(entry)));
        EXPECT_EQ(primaries.join(QLatin1Char(',')), QString::fromLatin1(c.primaries));
        // With matching on, x.png is recognised and only y.png is added, which gives 2. Otherwise
        // both are added to the target's own x.png, which gives 3.
        EXPECT_EQ(target->GetItemMatches(ann).size(), c.matchImageKeys ? 2 : 3);
    }
}

TEST_F(MergeImagesTest, AMatchToASubjectTheSourceDoesNotHaveIsCleared)
{
    std::unique_ptr<CTheDocument> source = NewJob(QStringLiteral("a.wkz"));
    const CObjectID bob = source->AddItemWithValues(CObjectID(), u"Bob", CDetailsValues());
    AddPicture(*source, ImageTypeIndividual, "ghost.png", Qt::red);
    AddPicture(*source, ImageTypeIndividual, "bob.png", Qt::blue);
    // The id belongs to no subject, yet the document accepts it. The check two lines down confirms
    // that the source counts the entry as matched, so there is something for the merge to clear.
    source->MatchToItem(1, CObjectID(u"no such subject"));
    source->MatchToItem(2, bob);
    ASSERT_TRUE(source->IsMatchedToItem(source->GetMatchEntries().front()));

    std::unique_ptr<CTheDocument> target = NewJob(QStringLiteral("b.wkz"));
    MergeData data = Context(false, false);
    MergePeopleAndImages(*target, *source, data);
    const QList<CObjectID> images = target->GetImagesOfType(ImageTypeIndividual);
    ASSERT_EQ(images.size(), 2);
    // The picture itself is still copied; only its match is dropped. Bob's match, by contrast, is
    // turned into the id his copy has in the target.
    EXPECT_FALSE(target->IsMatched(target->GetImageMatchEntry(images[0])));
    EXPECT_EQ(target->GetMatchItem(target->GetImageMatchEntry(images[1])), data.items[bob]);
}

TEST_F(MergeImagesTest, AnUnreadablePictureAsksAbortRetryOrIgnore)
{
    // A linked image whose file is gone, between two others; the target is a copy of the
    // job, so the pictures are read rather than copied whole.
    const QString file = path(QStringLiteral("linked.png"));
    {
        std::unique_ptr<CTheDocument> doc = NewJob(QStringLiteral("a.wkz"));
        const CObjectID ann = doc->AddItemWithValues(CObjectID(), u"Ann", CDetailsValues());
        const CObjectID bob = doc->AddItemWithValues(CObjectID(), u"Bob", CDetailsValues());
        AddPicture(*doc, ImageTypeIndividual, "first.png", Qt::red);
        QImage pixels(16, 12, QImage::Format_RGB32);
        pixels.fill(Qt::blue);
        // The file must exist while the job is made and saved, and it is deleted only afterwards,
        // so the saved job refers to a picture that can no longer be read.
        ASSERT_TRUE(pixels.save(file, "png"));
        CNewImageInfo info;
        info.Bitmap = Picture(16, 12, Qt::blue);
        info.Path = file.toStdU16String();
        doc->Impl().AddImage(ImageTypeIndividual, -1, info, 1, nullptr);
        AddPicture(*doc, ImageTypeIndividual, "third.png", Qt::green);
        // Entries 1 and 3 are matched and the linked image between them is not, which makes a
        // shift by one entry visible in the last check.
        doc->MatchToItem(1, ann);
        doc->MatchToItem(3, bob);
        ASSERT_TRUE(doc->SaveFile());
    }
    ASSERT_TRUE(QFile::remove(file));
    const QString message = QStringLiteral("Cannot find bitmap image file ") + file;

    // Retry asks again about the same picture, so the second case has two questions but the same
    // result as the first. Abort does not take back what was done: first.png, copied before the
    // unreadable picture was reached, stays in the target.
    const struct {
        std::vector<int> answers;
        int asked;
        bool aborted;
        QStringList paths; // the target's images after its own three
    } cases[] = {
        {{IDIGNORE}, 1, false, {"first.png", "third.png"}},
        {{IDRETRY, IDIGNORE}, 2, false, {"first.png", "third.png"}},
        {{IDABORT}, 1, true, {"first.png"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.answers.size());
        QFile::remove(path(QStringLiteral("b.wkz")));
        // Each case starts from a fresh copy, so the target again has just its own three images
        // and leftovers of an earlier merge cannot be counted.
        ASSERT_TRUE(QFile::copy(path(QStringLiteral("a.wkz")), path(QStringLiteral("b.wkz"))));
        std::unique_ptr<CTheDocument> source = OpenJob(QStringLiteral("a.wkz"));
        std::unique_ptr<CTheDocument> target = OpenJob(QStringLiteral("b.wkz"));
        ScriptedPrompts prompts;
        for (const int answer : c.answers)
            prompts.answer(answer);
        MergeData data = Context(false, false);
        try {
            // Either the merge returns and the next line runs, or it throws and the handler runs;
            // both compare with the expected outcome of the case.
            MergePeopleAndImages(*target, *source, data);
            EXPECT_FALSE(c.aborted);
        } catch (const CMyException& e) {
            EXPECT_TRUE(c.aborted);
            EXPECT_EQ(e.code, E_ABORT);
        }
        ASSERT_EQ(int(prompts.asked().size()), c.asked);
        EXPECT_EQ(prompts.asked().front().text, message);
        EXPECT_EQ(prompts.asked().front().style & MB_TYPEMASK, MB_ABORTRETRYIGNORE);
        QStringList paths;
        const QList<CObjectID> images = target->GetImagesOfType(ImageTypeIndividual);
        // The first three images are the target's own, including the linked one whose file is
        // gone, so the copies start at index 3.
        for (int i = 3; i < images.size(); ++i)
            paths << Q(target->GetImagePath(images[i]));
        EXPECT_EQ(paths, c.paths);
        EXPECT_EQ(data.images.size(), std::size_t(c.paths.size())) << "a left-out image is not mapped";
        if (!c.aborted) {
            // The entry after the left-out image is the third image's, matched to Bob.
            const CObjectID third = images.back();
            // If leaving out the linked image shifted the entries, third.png would end up with the
            // unmatched entry in the middle instead of Bob's.
            EXPECT_EQ(Q(target->GetItemLabel(target->GetMatchItem(target->GetImageMatchEntry(third)))),
                      QStringLiteral("Bob"));
        }
    }
}

} // namespace
