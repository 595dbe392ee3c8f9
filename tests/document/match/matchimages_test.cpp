// The job-file match table kept in step with the job's individual images by the document's
// own image operations: adding, inserting, duplicating and removing images, a job file
// without a stored table, the primary images kept in the entries, the lookups
// by image, and the checks of the faces found on matched images.

#include "fakefaces.h"
#include "document/match/matchobjects.h"
#include "faces/facetemplates.h"
#include "faces/matchfaces.h"
#include "matchcontract.h"
#include "support/optionsscope.h"
#include "wkzmatchmaker.h"

#include "document/images/imageface.h"
#include "document/images/imagetypes.h"
#include "imaging/ovuimage.h"
#include "platform/storage/storageapi.h"

#include <QColor>
#include <QImage>

namespace matchtest {
namespace {

// Each test builds a small job through the document, runs image and match calls on it, and
// compares the result with the table as Layout prints it or with the events in the log. The log is
// attached before the test body starts and is emptied by every Take, so tests that check exact
// events discard those of their preparation first. Matching by number counts from 1, while the
// entry lists and insert positions count from 0. The face tests attach made-up templates and eye
// estimates to blank images and put their questions to a fake face service or to the option
// threshold.
class MatchImages : public ::testing::Test {
protected:
    void SetUp() override { log.Attach(document); }

    // A blank individual image at the 0-based position, -1 at the end.
    CObjectID AddBlank(int position = -1)
    {
        // The position counts from 0 but image numbers count from 1, so AddBlank(1) yields image
        // number 2.
        return document.AddImage(ImageTypeIndividual, position, CNewImageInfo{}, 0, nullptr);
    }
    // An individual image with a small picture, at the end.
    CObjectID AddPicture()
    {
        // The counter is raised before use, so the first file is picture1.jpg and no two pictures
        // of a test share a path. It also sets the red part of the fill, 20 for the first and 40
        // for the second, which stays within the colour range up to the twelfth picture.
        const QString path = maker.Dir() + QStringLiteral("/picture%1.jpg").arg(++m_pictures);
        QImage picture(40, 30, QImage::Format_RGB32);
        picture.fill(QColor(20 * m_pictures, 90, 160));
        EXPECT_TRUE(picture.save(path));
        CNewImageInfo info;
        EXPECT_EQ(ovuImage::CreateImage(&info.Bitmap), S_OK);
        EXPECT_EQ(info.Bitmap->LoadFile(path, 0), S_OK);
        info.Path = path.toStdU16String();
        return document.AddImage(ImageTypeIndividual, -1, info, 0, nullptr);
    }
    // Names the entries E1, E2 ... in table order for the log.
    QList<CObjectID> NameEntries()
    {
        // Only entries present now get a name; one created later shows up in the log as "new".
        const QList<CObjectID> keys = document.GetMatchEntries();
        for (int i = 0; i < keys.size(); ++i)
            log.Name(keys[i], QStringLiteral("E%1").arg(i + 1));
        // Drops the events logged so far, so the next Take starts with the operation under test.
        log.Take();
        return keys;
    }
    // Each entry as its image's number among the images given, "-" for none, then
    // ":subject" when matched to one.
    QString Layout()
    {
        QStringList parts;
        for (const CObjectID& key : document.GetMatchEntries()) {
            const CObjectID image = document.GetMatchImage(key);
            // The number is looked up at the time of the call, so it shows the renumbering after
            // an insert or a removal.
            QString part = image.IsEmpty() ? QStringLiteral("-") : QString::number(document.GetImageNumber(image));
            if (document.IsMatchedToItem(key))
                part += QLatin1Char(':') + document.GetMatchItem(key).toQString();
            parts << part;
        }
        return parts.join(QLatin1Char(' '));
    }
    // The log from the first event of the name on.
    static QStringList From(const QStringList& events, const char* first)
    {
        // When the event is missing the whole log is returned, so the failing comparison prints
        // everything that did happen.
        const int at = events.indexOf(QString::fromLatin1(first));
        return at < 0 ? events : QStringList(events.mid(at));
    }
    // By default both eyes have state 1 and score 0, which does not count as closed. An empty
    // string gives a face with an empty template.
    CImageFace Face(const char* templateBytes, LONG leftState = 1, double leftScore = 0, LONG rightState = 1,
                    double rightScore = 0)
    {
        // Stored as the detection stores faces: in the job's form, of the fake service's type.
        CImageFace face;
        face.TemplateType = 1;
        face.TemplateValue = FaceTemplateToStored(QByteArray(templateBytes));
        face.LeftEyeEstimate = {leftState, leftScore};
        face.RightEyeEstimate = {rightState, rightScore};
        return face;
    }

    WkzMatchMaker maker;
    // Bound to the maker's document, so maker has to be declared above it. The log comes after
    // both and is therefore destroyed while the document still exists.
    CTheDocument& document = maker.Document();
    MatchEventLog log;
    int m_pictures = 0;
};

TEST_F(MatchImages, EveryAddedImageGetsAnEntryAndIsFoundByIt)
{
    const CObjectID a = AddBlank(), b = AddBlank();
    const QList<CObjectID> e = document.GetMatchEntries();
    // Stops the test here on a wrong size, since the entries are indexed below.
    ASSERT_EQ(e.size(), 2);
    EXPECT_EQ(document.GetMatchImage(e[0]), a);
    EXPECT_EQ(document.GetMatchImage(e[1]), b);
    EXPECT_TRUE(document.HasImageMatchEntry(b));
    EXPECT_EQ(document.GetImageMatchEntry(b), e[1]);
    EXPECT_FALSE(document.HasImageMatchEntry(CObjectID(u"no-such-image")));
    // An unknown image is answered with an empty ID.
    EXPECT_EQ(document.GetImageMatchEntry(CObjectID(u"no-such-image")), CObjectID());

    log.Name(e[0], QStringLiteral("E1"));
    log.Name(e[1], QStringLiteral("E2"));
    log.Take();
    AddBlank();
    // The second argument of the added event is the entry the new one stands in front of; it is
    // blank here because the entry goes to the end.
    EXPECT_EQ(log.Take(), QStringList({"MatchAddedEvent(new,)", "MatchImageAddedEvent(3)"}));

    document.MatchToItem(2, CObjectID(u"S2"));
    EXPECT_EQ(match::GetImageMatchObject(document.Impl(), b), CObjectRef(COrderObject::Subject, CObjectID(u"S2")));
    EXPECT_EQ(match::GetImageMatchObject(document.Impl(), a), CObjectRef());
}

TEST_F(MatchImages, AnImageAddedAtTheEndFillsTheEntryWaitingForIt)
{
    AddBlank();
    AddBlank();
    document.MatchToItem(1, CObjectID(u"S1"));
    document.MatchToItem(2, CObjectID(u"S2"));
    // An empty first ID makes an entry that has its item but no image yet, printed by Layout as
    // "-:S3".
    document.MatchWithItem(CObjectID(), CObjectID(u"S3"));
    NameEntries();
    // The third image goes into E3, so that entry is reported as changed and no entry is added.
    AddBlank();
    EXPECT_EQ(log.Take(), QStringList({"MatchChangedEvent(E3)", "MatchImageAddedEvent(3)"}));
    EXPECT_EQ(Layout(), QStringLiteral("1:S1 2:S2 3:S3"));
}

TEST_F(MatchImages, AnImageInsertedInFrontOfImageTwoMovesTheImagesAlongTheMatches)
{
    for (int i = 0; i < 3; ++i)
        AddBlank();
    for (int n = 1; n <= 3; ++n)
        document.MatchToItem(n, CObjectID(QStringLiteral("S%1").arg(n)));
    document.MatchWithItem(CObjectID(), CObjectID(u"S4"));
    NameEntries();

    // The items stay where they are and the images shift by one: the new image lands in E2 with
    // S2, the old image 2 moves to S3, and the old image 3 fills E4, which was waiting with S4.
    AddBlank(1);
    EXPECT_EQ(From(log.Take(), "MatchMovingEvent"),
              QStringList({"MatchMovingEvent", "MatchChangedEvent(E2)", "MatchChangedEvent(E3)",
                           "MatchChangedEvent(E4)", "MatchMovedEvent", "MatchImageAddedEvent(2)"}));
    EXPECT_EQ(Layout(), QStringLiteral("1:S1 2:S2 3:S3 4:S4"));
}

TEST_F(MatchImages, AnInsertedImageStopsInFrontOfALockedEntry)
{
    for (int i = 0; i < 3; ++i)
        AddBlank();
    for (int n = 1; n <= 3; ++n)
        document.MatchToItem(n, CObjectID(QStringLiteral("S%1").arg(n)));
    document.MatchWithItem(CObjectID(), CObjectID(u"S4"));
    const QList<CObjectID> e = NameEntries();
    // E3 holds image 3 and S3, and the lock keeps that pair together.
    document.SetMatchLocked(e[2], true);
    log.Take();

    // The new image takes E2 and S2. The old image 2 cannot move into the locked E3, so it gets a
    // new unmatched entry in front of it. The image in E3 becomes number 4 and keeps S3, and S4
    // goes on waiting.
    AddBlank(1);
    EXPECT_EQ(From(log.Take(), "MatchMovingEvent"),
              QStringList({"MatchMovingEvent", "MatchChangedEvent(E2)", "MatchAddedEvent(new,E3)", "MatchMovedEvent",
                           "MatchImageAddedEvent(2)"}));
    EXPECT_EQ(Layout(), QStringLiteral("1:S1 2:S2 3 4:S3 -:S4"));
}

TEST_F(MatchImages, ADuplicateGetsAnUnmatchedEntryInFrontOfTheNextImage)
{
    const CObjectID first = AddPicture();
    AddPicture();
    document.MatchToItem(1, CObjectID(u"S1"));
    document.MatchToItem(2, CObjectID(u"S2"));
    NameEntries();

    // Unlike the inserts above, the copy shifts no image to another item: the second picture keeps
    // S2 and only its number changes from 2 to 3.
    const CObjectID copy = document.DuplicateImage(first, false);
    ASSERT_FALSE(copy.IsEmpty());
    EXPECT_EQ(From(log.Take(), "MatchAddedEvent(new,E2)"),
              QStringList({"MatchAddedEvent(new,E2)", "MatchImageAddedEvent(2)"}));
    EXPECT_EQ(Layout(), QStringLiteral("1:S1 2 3:S2"));
    EXPECT_FALSE(document.IsMatched(document.GetImageMatchEntry(copy)));
}

TEST_F(MatchImages, RemovingAnImageTakesItsEntryAndNumbersTheRestAgain)
{
    AddBlank();
    const CObjectID second = AddBlank();
    AddBlank();
    for (int n = 1; n <= 3; ++n)
        document.MatchToItem(n, CObjectID(QStringLiteral("S%1").arg(n)));
    NameEntries();

    // S2 leaves the table together with its image. The old image 3 keeps S3 and becomes number 2;
    // the change events for the remaining entries come as one group between the begin and end
    // events.
    document.RemoveImage(second);
    EXPECT_EQ(From(log.Take(), "MatchRemovedEvent(E2)"),
              QStringList({"MatchRemovedEvent(E2)", "MatchMultipleBeginEvent", "MatchChangedEvent(E1)",
                           "MatchChangedEvent(E3)", "MatchMultipleEndEvent"}));
    EXPECT_EQ(Layout(), QStringLiteral("1:S1 2:S3"));
    EXPECT_TRUE(document.GetItemMatches(CObjectID(u"S2")).isEmpty());
}

TEST_F(MatchImages, AJobFileWithoutATableOpensWithAnUnmatchedEntryPerImage)
{
    for (int i = 0; i < 3; ++i)
        AddBlank();
    // The match and the table lock are set so that their absence after reopening proves the stored
    // table was not used.
    document.MatchToItem(2, CObjectID(u"S2"));
    document.SetMatchTableLocked(true);
    ASSERT_TRUE(document.SaveFile());
    ASSERT_TRUE(document.CloseFile());
    {
        // Older job files were written without the table.
        StoragePtr root, details;
        ASSERT_EQ(StgOpenStorage(QString::fromStdU16String(maker.Path()),
                                 STGM_TRANSACTED | STGM_READWRITE | STGM_SHARE_DENY_WRITE, &root),
                  S_OK);
        ASSERT_EQ(root->OpenStorage(QStringLiteral("@Details"), STGM_READWRITE | STGM_SHARE_EXCLUSIVE, &details), S_OK);
        ASSERT_EQ(details->DestroyElement(QStringLiteral("@Match")), S_OK);
        // The root is opened transacted, so the inner commit only hands the removal up to it; the
        // file changes with the root's own commit, which has to come second.
        ASSERT_EQ(details->Commit(STGC_DEFAULT), S_OK);
        details.reset();
        ASSERT_EQ(root->Commit(STGC_DEFAULT), S_OK);
    }
    ASSERT_TRUE(document.OpenFile(maker.Path(), 9));
    // Image 2 is back without S2, and one entry per image has been made in image order.
    EXPECT_EQ(Layout(), QStringLiteral("1 2 3"));
    EXPECT_FALSE(document.IsMatchTableLocked());
}

TEST_F(MatchImages, MakePrimaryImageMarksItsEntryAloneAmongTheObjects)
{
    const CObjectID a = AddBlank(), b = AddBlank(), c = AddBlank();
    document.MatchToItem(1, CObjectID(u"S1"));
    document.MatchToItem(2, CObjectID(u"S1"));
    document.MatchToMiscellaneous(3, W("Staff"));
    const QList<CObjectID> e = NameEntries();

    // S1 has no primary image yet, so only the entry of b changes.
    document.MakePrimaryImage(b);
    EXPECT_EQ(log.Take(), QStringList({"MatchChangedEvent(E2)"}));
    EXPECT_EQ(match::GetObjectImage(document.Impl(), CObjectRef(COrderObject::Subject, CObjectID(u"S1"))), b);
    document.MakePrimaryImage(a);
    // The mark moves within S1: E2 loses it first, then E1 receives it.
    EXPECT_EQ(log.Take(), QStringList({"MatchChangedEvent(E2)", "MatchChangedEvent(E1)"}));
    EXPECT_EQ(match::GetImageForObject(document.Impl(), CObjectRef(COrderObject::Subject, CObjectID(u"S1")), CStringW()), a);
    EXPECT_EQ(document.GetObjectImages(CObjectRef(COrderObject::Subject, CObjectID(u"S1"))),
              QList<CObjectID>({a, b}));

    document.MakePrimaryImage(c);
    EXPECT_TRUE(log.Take().isEmpty()) << "a text match has no object";
    EXPECT_FALSE(document.IsMatchPrimary(e[2]));
}

// Faces on matched images

TEST_F(MatchImages, AnImageIsMismatchedWhenItsFacesMatchNoneOfAnotherImageOfTheSubject)
{
    const CObjectID a = AddBlank(), b = AddBlank(), c = AddBlank();
    document.SetImageFaces(a, {Face("ann")});
    document.SetImageFaces(b, {Face(""), Face("ann")});
    document.SetImageFaces(c, {Face("bob")});
    document.MatchToItem(1, CObjectID(u"S1"));
    document.MatchToItem(2, CObjectID(u"S1"));
    const QList<CObjectID> e = document.GetMatchEntries();
    EXPECT_EQ(MatchFaces::GetMatchFaceTemplates(document.Impl(), e[1]), QList<QByteArray>({"ann"})) << "empty templates are left out";

    const QSharedPointer<FakeFaces> faces(new FakeFaces);
    EXPECT_FALSE(MatchFaces::IsMatchMismatched(document.Impl(), e[0], faces));
    // One differing image is enough: a and b still share "ann", but "bob" on c now makes both e[0]
    // and e[2] mismatched.
    document.MatchToItem(3, CObjectID(u"S1"));
    EXPECT_TRUE(MatchFaces::IsMatchMismatched(document.Impl(), e[0], faces));
    EXPECT_TRUE(MatchFaces::IsMatchMismatched(document.Impl(), e[2], faces));

    // Without a service given and none to be had, nothing is mismatched.
    EXPECT_FALSE(MatchFaces::IsMatchMismatched(document.Impl(), e[0], {}));
    {
        // With an empty service passed in, the check gets its service from this maker, and the
        // mismatch is found again.
        FacesMakerScope scope([faces] { return faces; });
        EXPECT_TRUE(MatchFaces::IsMatchMismatched(document.Impl(), e[0], {}));
    }

    // An entry of the subject still without image leaves the question open.
    document.MatchWithItem(CObjectID(), CObjectID(u"S2"));
    document.MatchToItem(1, CObjectID(u"S2"));
    document.MatchToItem(3, CObjectID(u"S2"));
    const CObjectID waiting = document.GetMatchEntries().last();
    // Makes sure that matching images 1 and 3 to S2 left the waiting entry in place, as the next
    // check depends on it. The templates "ann" and "bob" still differ, yet the answer is no.
    ASSERT_EQ(document.GetItemMatches(CObjectID(u"S2")).size(), 3);
    ASSERT_FALSE(document.HasMatchImage(waiting));
    EXPECT_FALSE(MatchFaces::IsMatchMismatched(document.Impl(), e[0], faces));
}

TEST_F(MatchImages, AnObjectIsMismatchedWhenAnImageDiffersFromItsPrimaryImage)
{
    const CObjectID a = AddBlank(), b = AddBlank();
    document.SetImageFaces(b, {Face("kid")});
    document.MatchToFamily(1, CObjectID(u"F1"));
    const CObjectRef family(COrderObject::Family, CObjectID(u"F1"));
    const QSharedPointer<FakeFaces> faces(new FakeFaces);
    EXPECT_FALSE(document.IsObjectMismatched(family, faces)) << "one image";

    document.MatchToFamily(2, CObjectID(u"F1"));
    // The primary image is what the others are compared with, and a has no faces at this point.
    document.MakePrimaryImage(a);
    EXPECT_TRUE(document.IsObjectMismatched(family, faces)) << "a primary image without faces differs";
    document.SetImageFaces(a, {Face("kid")});
    EXPECT_FALSE(document.IsObjectMismatched(family, faces));
}

TEST_F(MatchImages, ClosedEyesAreThoseEstimatedClosedFromTheThreshold)
{
    const CObjectID a = AddBlank(), b = AddBlank(), c = AddBlank();
    document.SetImageFaces(a, {Face("x", 0, 0.1)});
    // Neither eye counts: the left has a high score but state 1, the right has state -1.
    document.SetImageFaces(b, {Face("y", 1, 0.9, -1, 0.5)});
    // The right eye has the closed state 0, but its score of 0.09 lies below the threshold in
    // force, while the 0.1 of the first image reaches it.
    document.SetImageFaces(c, {Face("z", 1, 0, 0, 0.09)});
    document.MatchToItem(1, CObjectID(u"S1"));
    document.MatchToItem(2, CObjectID(u"S2"));
    document.MatchToItem(3, CObjectID(u"S2"));
    const QList<CObjectID> e = document.GetMatchEntries();
    EXPECT_TRUE(MatchFaces::IsMatchEyesClosed(document.Impl(), e[0]));
    EXPECT_FALSE(MatchFaces::IsMatchEyesClosed(document.Impl(), e[1]));
    EXPECT_FALSE(MatchFaces::IsMatchEyesClosed(document.Impl(), e[2]));
    EXPECT_TRUE(document.HasObjectEyesClosed(CObjectRef(COrderObject::Subject, CObjectID(u"S1"))));
    EXPECT_FALSE(document.HasObjectEyesClosed(CObjectRef(COrderObject::Subject, CObjectID(u"S2"))));
    const testsupport::OptionsScope options;
    // Set to exactly the score of c, which shows that a score equal to the threshold counts. One
    // such image is enough for S2, although b still has no closed eye.
    GetOptions().FaceEyesClosed = 0.09;
    EXPECT_TRUE(document.HasObjectEyesClosed(CObjectRef(COrderObject::Subject, CObjectID(u"S2"))));
}

} // namespace
} // namespace matchtest
