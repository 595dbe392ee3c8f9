// The SQL store's own side of the matches: entries that are the job's images, the rows of
// ImageMatches and ImagePoses its operations leave, the batches a move leaves pending and
// their flush, and what a second workstation sees of them.

#include "../core/sqljobfixture.h"
#include "document/images/imagecontract.h"
#include "document/images/imagetypes.h"
#include "document/match/matchtable.h"
#include "document/store/matchevents.h"
#include "foundation/myexception.h"
#include "platform/profile.h"
#include "platform/prompt.h"
#include "sql/rows.h"

#include <QStringList>
#include <QThread>

#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

using imagetest::ImageEventLog;

// The order is kept, so comparing two results compares the order of the images too.
QStringList Texts(const QList<CObjectID>& ids)
{
    QStringList texts;
    for (const CObjectID& id : ids)
        texts << id.toQString();
    return texts;
}

// The message of the std::out_of_range a call failed with; "no failure" when it did not.
std::string OutOfRange(const std::function<void()>& call)
{
    // Only std::out_of_range is turned into a text; another exception leaves the function and
    // fails the test.
    try {
        call();
    } catch (const std::out_of_range& error) {
        return error.what();
    }
    return "no failure";
}

// The folder, subjects and family are made through the store under test, while m_db looks at the
// tables from outside. A test can so compare what the store answers with what it has really
// written, which differ as long as writes are pending.
class SqlMatchStore : public sqljobtest::SqlWorkstationsTest<> {
protected:
    void SetUp() override
    {
        SqlJobTest::SetUp();
        if (!m_db)
            return;
        OpenJob(u"Matches");
        m_job = std::to_string(Store(*m_document).GetJobId());
        CTheDocumentImpl& store = Impl();
        // The folder comes first because both subjects are put into it.
        m_folder = store.AddFolder(CObjectID(), u"Class", CDetailsValues());
        m_s1 = store.AddItemWithValues(m_folder, u"S1", CDetailsValues());
        m_s2 = store.AddItemWithValues(m_folder, u"S2", CDetailsValues());
        m_family = store.AddFamily(CObjectID(), CObjectID(), u"Family", CDetailsValues());
    }

    void TearDown() override
    {
        // The log is attached to the document, so it goes before the base class takes the document
        // down.
        m_log.reset();
        SqlWorkstationsTest::TearDown();
    }

    CTheDocumentImpl& Impl() { return m_document->Impl(); }
    CMatchSql& Match() { return Store(*m_document).GetMatch(); }

    // The events from here on.
    ImageEventLog& Log()
    {
        // The log is made and attached at the first call, so earlier events are not in it. Tests
        // that need only the events of one step call Log().Take() just before that step.
        if (!m_log) {
            m_log = std::make_unique<ImageEventLog>();
            m_log->Attach(*m_document);
        }
        return *m_log;
    }

    // Blank images added at the end through the store.
    QList<CObjectID> AddImages(int count, int type = -2)
    {
        // Type -2 makes individual images, which are match entries, and -1 makes group images,
        // which are not. The list has the order of adding, so images[0] is the individual image
        // with number 1 in a job that had none before.
        QList<CObjectID> images;
        for (int i = 0; i < count; ++i)
            images << Impl().AddImage(type, -1, CNewImageInfo(), 0, nullptr);
        return images;
    }

    // The image's row of ImageMatches as "locked,primary,subject,family,folder,text" with "-"
    // for NULL; empty when it has none.
    std::string Row(const CObjectID& image)
    {
        // CONCAT_WS leaves out NULL values, which would shift the later columns to the left, so
        // IFNULL puts "-" in their place. A locked match to subject 7 reads "1,0,7,-,-,-".
        return Single("SELECT CONCAT_WS(',',IsLocked,IsPrimary,IFNULL(SubjectID,'-'),IFNULL(FamilyID,'-'),"
                      "IFNULL(FolderID,'-'),IFNULL(Miscellaneous,'-')) FROM ImageMatches WHERE ImageID=" +
                      CStringA(image.toQString().toStdString()));
    }
    std::string RowOfItem(const CObjectID& item, int locked = 0, int primary = 0)
    {
        return std::to_string(locked) + "," + std::to_string(primary) + "," + item.toQString().toStdString() +
            ",-,-,-";
    }
    // The text of the image's row, read with a bound parameter.
    CStringW StoredText(const CObjectID& image)
    {
        const std::unique_ptr<sql::PreparedStmt> select =
            m_db->Admin().Prepare("SELECT Miscellaneous FROM ImageMatches WHERE ImageID=?", 1);
        select->Bind(0, sql::Value(image.text()));
        const std::unique_ptr<sql::Result> result = select->Execute();
        // The marker keeps an image without a row apart from one whose stored text is empty.
        return result->Next() ? sql::ReadText(*result, 0) : CStringW(u"(no row)");
    }

    // The statements the store's connection ran for the work (a prepared one counts when it
    // runs).
    int StatementsOf(const std::function<void()>& work)
    {
        const auto count = [this] {
            const std::unique_ptr<sql::Result> result = m_connection->Query("SHOW SESSION STATUS LIKE 'Questions'");
            sql::Value value;
            return result->Next() && result->GetColumn(1, value) ? value.ToQString().toInt() : 0;
        };
        const int first = count();
        // The cost of reading the counter is measured first and taken off at the end, so work that
        // runs nothing gives 0.
        const int idle = count() - first;
        const int before = count();
        work();
        return count() - before - idle;
    }

    std::unique_ptr<ImageEventLog> m_log;
    std::string m_job;
    CObjectID m_folder, m_s1, m_s2, m_family;
};

// Entries

TEST_F(SqlMatchStore, TheEntriesAreTheIndividualImagesInNumberOrder)
{
    const QList<CObjectID> images = AddImages(3);
    const CObjectID group = AddImages(1, -1).first();
    CTheDocumentImpl& store = Impl();
    EXPECT_EQ(store.GetMatchEntries(), images);
    // An image is its own entry, so key, entry and image are the same id; the number starts at 1
    // while the index starts at 0.
    for (int i = 0; i < images.size(); ++i) {
        EXPECT_TRUE(store.HasImageMatchEntry(images[i]));
        EXPECT_EQ(store.GetImageMatchEntry(images[i]), images[i]);
        EXPECT_EQ(store.GetMatchImage(images[i]), images[i]);
        EXPECT_EQ(store.GetMatchImageNumber(images[i]), i + 1);
        EXPECT_FALSE(store.IsMatched(images[i]));
    }
    EXPECT_FALSE(store.HasImageMatchEntry(group));

    // A key that is no image reads as an entry without image and match, and writes nothing.
    const CObjectID unknown(u"999999");
    EXPECT_FALSE(store.IsMatched(unknown));
    EXPECT_FALSE(store.HasMatchImage(unknown));
    EXPECT_EQ(store.GetMatchImageNumber(unknown), -1);
    EXPECT_EQ(Single("SELECT COUNT(*) FROM ImageMatches"), "0");

    // The numbers are those of the individual images.
    for (int number : {0, 4, -1})
        EXPECT_EQ(OutOfRange([&] { store.MatchToItem(number, m_s1); }), "invalid vector<T> subscript") << number;
    EXPECT_TRUE(Log().Take().isEmpty());
    EXPECT_FALSE(store.IsMatchTableLocked());
    // The SQL store takes the call without an error but keeps no table lock, so the answer stays
    // false.
    store.SetMatchTableLocked(true);
    EXPECT_FALSE(store.IsMatchTableLocked());
}

TEST_F(SqlMatchStore, MatchesAreWrittenAtOnceAndAnUnmatchedImageKeepsNoRowNorFlag)
{
    const QList<CObjectID> images = AddImages(2);
    CTheDocumentImpl& store = Impl();
    // The MatchTo calls take the number of an individual image, starting at 1, while the other
    // calls take its id: number 1 is images[0].
    store.MatchToItem(1, m_s1);
    EXPECT_EQ(Row(images[0]), RowOfItem(m_s1));
    store.SetMatchLocked(images[0], true);
    store.SetMatchPrimary(images[0], true);
    EXPECT_EQ(Row(images[0]), RowOfItem(m_s1, 1, 1));

    // Matching a number again takes its lock away.
    store.MatchToFamily(1, m_family);
    // The new owner replaces the old one in the row, as only one of the owner columns may be
    // filled after a match. The lock is gone, but the primary mark given above is still there.
    EXPECT_EQ(Row(images[0]), "0,1,-," + m_family.toQString().toStdString() + ",-,-");
    store.MatchToFolder(1, m_folder);
    EXPECT_EQ(Row(images[0]), "0,1,-,-," + m_folder.toQString().toStdString() + ",-");
    EXPECT_EQ(Texts(store.GetFolderMatches(m_folder)), Texts({images[0]}));
    EXPECT_TRUE(store.GetFamilyMatches(m_family).isEmpty());

    // Clearing deletes the row; a flag given to an unmatched image lives only until the job
    // is read again.
    store.ClearMatch(1);
    EXPECT_EQ(Row(images[0]), "");
    store.SetMatchLocked(images[1], true);
    store.SetMatchPrimary(images[1], true);
    EXPECT_TRUE(store.IsMatchLocked(images[1]));
    EXPECT_EQ(Row(images[1]), "");
    // The refresh drops the cached flags, and as the unmatched image has no row they cannot come
    // back.
    store.Refresh();
    EXPECT_FALSE(store.IsMatchLocked(images[1]));
    EXPECT_FALSE(store.IsMatchPrimary(images[1]));
    EXPECT_FALSE(store.IsMatched(images[0]));
    EXPECT_TRUE(store.GetFolderMatches(m_folder).isEmpty());
}

TEST_F(SqlMatchStore, ATextWithQuotesIsStoredUnchangedAloneAndInABatch)
{
    // Quotes, a backslash, a closing bracket and a comment mark would end or change a statement if
    // the text were pasted in as it stands. Both ways of writing, the single match and the batch,
    // must store it as plain data.
    const CStringW text = u"O'Brien's \"class\" \\' ); DELETE FROM ImageMatches; --";
    const QList<CObjectID> images = AddImages(3);
    CTheDocumentImpl& store = Impl();
    store.MatchToMiscellaneous(1, text);
    EXPECT_EQ(StoredText(images[0]), text);

    // Moved on by one: written by the batch.
    ASSERT_TRUE(store.ShiftMatches(images[0], MatchShift::MoveRight));
    EXPECT_EQ(StoredText(images[1]), CStringW(u"(no row)")) << "pending until the flush";
    // False means that nothing is left to write after this batch. The batch both deletes the row
    // of the first image and writes the text to the second.
    EXPECT_FALSE(Match().FlushMatchWrites());
    EXPECT_EQ(Row(images[0]), "");
    EXPECT_EQ(StoredText(images[1]), text);

    // Makes the store read the table again, so the text checked below is the stored one and not
    // the one still in memory.
    m_document->Impl().Refresh();
    EXPECT_EQ(store.GetMatchText(images[1]), text);
    EXPECT_TRUE(store.IsMatchedToMiscellaneous(images[1]));
}

TEST_F(SqlMatchStore, MatchWithTheEmptyKeyAddsABlankIndividualImageAtTheEnd)
{
    AddImages(2);
    AddImages(1, -1);
    CTheDocumentImpl& store = Impl();
    // With an empty key there is no entry to match, so the store adds an image first and matches
    // that one.
    store.MatchWithItem(CObjectID(), m_s2);
    const QList<CObjectID> entries = store.GetMatchEntries();
    ASSERT_EQ(entries.size(), 3);
    const CObjectID added = entries.last();
    EXPECT_EQ(store.GetImageType(added), -2);
    // Individual images are numbered apart from group images: two of them and one group image were
    // there, and the new one still gets 3, not 4.
    EXPECT_EQ(store.GetImageNumber(added), 3);
    // Blank speaks of the picture only, so an image can be blank and matched at the same time.
    EXPECT_TRUE(store.IsBlankImage(added));
    EXPECT_EQ(store.GetMatchItem(added), m_s2);
    EXPECT_EQ(Row(added), RowOfItem(m_s2));
    EXPECT_EQ(Single("SELECT CONCAT(Type,',',Number) FROM Images WHERE ImageID=" +
                     CStringA(added.toQString().toStdString())),
              "-2,3");
}

TEST_F(SqlMatchStore, AKeyThatIsNoIndividualImageCannotMoveRightAndFailsToMoveLeft)
{
    const QList<CObjectID> images = AddImages(2);
    const CObjectID group = AddImages(1, -1).first();
    CTheDocumentImpl& store = Impl();
    store.MatchToItem(1, m_s1);
    store.MatchToItem(2, m_s2);
    Log().Take();
    // The two keys fail for different reasons: the first is an image of the job but a group image,
    // the second is no image at all. The store must treat them alike, since neither is an entry.
    for (const CObjectID& key : {group, CObjectID(u"999999")}) {
        SCOPED_TRACE(key.toQString().toStdString());
        // A move to the right from such a key is refused with false, whereas the other shifts
        // below raise std::out_of_range. Callers can ask CanShiftMatches only about the first kind
        // without being ready for an exception.
        EXPECT_FALSE(store.CanShiftMatches(key, MatchShift::MoveRight));
        EXPECT_FALSE(store.ShiftMatches(key, MatchShift::MoveRight));
        const std::pair<const char*, std::function<void()>> failing[] = {
            {"ShiftMatches MoveLeft", [&] { store.ShiftMatches(key, MatchShift::MoveLeft); }},
            {"CanShiftMatches MoveLeft", [&] { store.CanShiftMatches(key, MatchShift::MoveLeft); }},
            {"ShiftMatches SlideLeft", [&] { store.ShiftMatches(key, MatchShift::SlideLeft); }},
            {"ShiftMatches SlideRight", [&] { store.ShiftMatches(key, MatchShift::SlideRight); }},
        };
        for (const auto& call : failing)
            EXPECT_EQ(OutOfRange(call.second), "invalid vector<T> subscript") << call.first;
    }
    // The failing calls must stop before they change an entry, so no event was sent and the
    // matches are as they were.
    EXPECT_TRUE(Log().Take().isEmpty());
    EXPECT_EQ(store.GetMatchEntries(), images);
    EXPECT_EQ(store.GetMatchItem(images[0]), m_s1);
}

TEST_F(SqlMatchStore, MarkingOneOfThreePrimaryLeavesOnePrimaryInTheCacheAndTheTable)
{
    const QList<CObjectID> images = AddImages(3);
    CTheDocumentImpl& store = Impl();
    for (int number = 1; number <= 3; ++number)
        store.MatchToItem(number, m_s1);
    store.SetMatchPrimary(images[1], true);
    Log().Take();

    // Two entries change, because the image that was primary loses its mark: the event for it
    // comes first, then the one for the newly marked image.
    store.SetMatchPrimary(images[2], true);
    EXPECT_EQ(Log().Take(), QStringList({"MatchChangedEvent(" + images[1].toQString() + ")",
                                         "MatchChangedEvent(" + images[2].toQString() + ")"}));
    // Joins the primaries the store knows and those in the table into one text, "cached / stored".
    // A second primary on either side would show up as a longer list, so one comparison checks
    // both.
    const auto primaries = [&] {
        QStringList cached;
        for (const CObjectID& image : store.GetItemMatches(m_s1))
            if (store.IsMatchPrimary(image))
                cached << image.toQString();
        return cached.join(',').toStdString() + " / " +
            Single("SELECT GROUP_CONCAT(ImageID) FROM ImageMatches WHERE IsPrimary=1");
    };
    const std::string third = images[2].toQString().toStdString();
    EXPECT_EQ(primaries(), third + " / " + third);

    store.MakePrimaryImage(images[0]);
    const std::string first = images[0].toQString().toStdString();
    EXPECT_EQ(primaries(), first + " / " + first);
    EXPECT_EQ(store.GetItemPrimaryImage(m_s1), images[0]);
    // After the refresh the cached half comes from the table, which shows that the mark was stored
    // and is read back the same.
    store.Refresh();
    EXPECT_EQ(primaries(), first + " / " + first);
}

TEST_F(SqlMatchStore, RemoveMatchImageKeepsTheImageAndTheMatch)
{
    const QList<CObjectID> images = AddImages(2);
    CTheDocumentImpl& store = Impl();
    store.MatchToItem(1, m_s1);
    store.SetMatchLocked(images[0], true);
    store.SetMatchPrimary(images[0], true);
    Log().Take();

    // Only the tie between entry and picture is cut. The match stays, the lock and the primary
    // mark go, and the row is kept with both flags at 0. The entry remains in the list, and the
    // count of individual images is still 2.
    store.RemoveMatchImage(images[0]);
    EXPECT_EQ(Log().Take(), QStringList({"MatchChangedEvent(" + images[0].toQString() + ")"}));
    EXPECT_FALSE(store.HasMatchImage(images[0]));
    EXPECT_EQ(store.GetMatchImageNumber(images[0]), -1);
    EXPECT_EQ(store.GetMatchItem(images[0]), m_s1);
    EXPECT_FALSE(store.IsMatchLocked(images[0]));
    EXPECT_FALSE(store.IsMatchPrimary(images[0]));
    EXPECT_EQ(Row(images[0]), RowOfItem(m_s1));
    EXPECT_EQ(store.GetMatchEntries(), images);
    EXPECT_EQ(store.GetImageCount(-2), 2);
}

TEST_F(SqlMatchStore, AddedRemovedAndDuplicatedImagesKeepTheMatchesInStep)
{
    const QList<CObjectID> images = AddImages(2);
    CTheDocumentImpl& store = Impl();
    store.MatchToItem(1, m_s1);
    store.MatchToItem(2, m_s1);
    store.SetMatchLocked(images[0], true);
    store.SetMatchPrimary(images[0], true);
    // Besides checking the order this loads the matches, so the steps below test that the loaded
    // cache is kept up to date without a refresh.
    ASSERT_EQ(store.GetItemMatches(m_s1), images);

    // A new image is an unmatched entry of the read cache.
    const CObjectID added = AddImages(1).first();
    EXPECT_FALSE(store.IsMatched(added));
    EXPECT_TRUE(store.HasMatchImage(added));

    // A copy takes the match and the lock, not the primary mark.
    Match().CopyMatchWithoutPrimary(added, images[0]);
    // The copy goes to the first argument and comes from the second. images[0] was locked and
    // primary, so the new row is expected with locked 1 and primary 0; otherwise the subject would
    // have two primaries.
    EXPECT_EQ(store.GetMatchItem(added), m_s1);
    EXPECT_TRUE(store.IsMatchLocked(added));
    EXPECT_FALSE(store.IsMatchPrimary(added));
    EXPECT_EQ(Row(added), RowOfItem(m_s1, 1, 0));
    EXPECT_EQ(store.GetItemMatches(m_s1), QList<CObjectID>({images[0], images[1], added}));

    // This image was the subject's only primary. Its entry and its match must leave the cache
    // together, and the primary image is then chosen from those that remain.
    store.RemoveImage(images[0]);
    EXPECT_EQ(store.GetItemMatches(m_s1), QList<CObjectID>({images[1], added}));
    EXPECT_EQ(store.GetMatchEntries(), QList<CObjectID>({images[1], added}));
    EXPECT_EQ(store.GetItemPrimaryImage(m_s1), added) << "no primary left: the last";
}

TEST_F(SqlMatchStore, OnlyIndividualImagesWithoutPictureAndMatchAreBlank)
{
    const QList<CObjectID> images = AddImages(5);
    const CObjectID group = AddImages(1, -1).first();
    CTheDocumentImpl& store = Impl();
    store.MatchToItem(2, m_s1);
    const auto id = [](const CObjectID& image) { return CStringA(image.toQString().toStdString()); };
    // The picture is written straight to the table. The image may already have a row there, in
    // which case the insert becomes an update of its thumbnail.
    m_db->Exec("INSERT INTO ImageBitmaps (ImageID,Thumbnail) VALUES (" + id(images[2]) +
               ",'picture') ON DUPLICATE KEY UPDATE Thumbnail=VALUES(Thumbnail)");
    // A path and a file name alone, without a stored thumbnail, must also count as a picture.
    m_db->Exec("UPDATE Images SET Path='/shoot',Filename='linked.jpg' WHERE ImageID=" + id(images[3]));
    // The two changes above went past the store, so it has to read the job again to see them.
    store.Refresh();
    ASSERT_TRUE(store.IsBlankImage(images[0]));
    ASSERT_TRUE(store.IsBlankImage(images[1]));
    ASSERT_FALSE(store.IsBlankImage(images[2]));
    ASSERT_FALSE(store.IsBlankImage(images[3]));
    Log().Take();

    // Four images are kept for four reasons: images[1] is blank but matched, images[2] has a
    // thumbnail, images[3] is linked to a file, and the last is a group image. A refused removal
    // answers false and sends no event.
    for (const CObjectID& kept : {images[1], images[2], images[3], group})
        EXPECT_FALSE(store.RemoveBlankMatch(kept)) << kept.toQString().toStdString();
    EXPECT_TRUE(Log().Take().isEmpty());

    // Of the five individual images only the first and the last have neither picture nor match, so
    // these two go, and their rows in Images with them.
    store.RemoveBlankMatches();
    EXPECT_EQ(Texts(store.GetMatchEntries()), Texts({images[1], images[2], images[3]}));
    EXPECT_EQ(Texts(store.GetImagesOfType(-1)), Texts({group}));
    EXPECT_EQ(Single("SELECT COUNT(*) FROM Images WHERE ImageID IN (" + id(images[0]) + "," + id(images[4]) + ")"),
              "0");

    const CObjectID blank = AddImages(1).first();
    EXPECT_TRUE(store.RemoveBlankMatch(blank));
    EXPECT_EQ(Texts(store.GetMatchEntries()), Texts({images[1], images[2], images[3]}));
}

// Poses

// What the poses of the match contract leave in the database: one row per pose and owner,
// naming the image that holds it.
TEST_F(SqlMatchStore, APoseIsOneRowOfItsOwnerNamingTheImageThatHoldsIt)
{
    // Two images for each of the three owners and one that stays unmatched.
    const QList<CObjectID> images = AddImages(7);
    CTheDocumentImpl& store = Impl();
    struct Owner {
        const char* kind;
        std::function<void(int)> matchTo;
        const char* column;
        CObjectID id;
    };
    const Owner owners[] = {
        {"subject", [&](int n) { store.MatchToItem(n, m_s1); }, "SubjectID", m_s1},
        {"family", [&](int n) { store.MatchToFamily(n, m_family); }, "FamilyID", m_family},
        {"folder", [&](int n) { store.MatchToFolder(n, m_folder); }, "FolderID", m_folder},
    };
    int number = 1;
    for (const Owner& owner : owners) {
        SCOPED_TRACE(owner.kind);
        // number starts at 1, so images[number - 1] is the image that number names. The passes
        // begin at 1, 3 and 5 and use images 0 to 5, which leaves images[6] for the check after
        // the loop.
        const CObjectID first = images[number - 1], second = images[number];
        owner.matchTo(number++);
        owner.matchTo(number++);
        store.SetImagePose(first, u"Smile");
        store.SetImagePose(second, u"Smile");
        // Both images of the owner were given the pose, but the owner has it once: the later call
        // takes it over, so the single row names the second image.
        EXPECT_EQ(Single("SELECT CONCAT(COUNT(*),':',MIN(ImageID),':',MIN(" + CStringA(owner.column) +
                         ")) FROM ImagePoses WHERE Pose='Smile' AND " + CStringA(owner.column) + " IS NOT NULL"),
                  "1:" + second.toQString().toStdString() + ":" + owner.id.toQString().toStdString());
        // The same pose in another case must not make a second row. The final count of 3, one row
        // for each owner, depends on this.
        store.SetImagePose(second, u"smile");
    }

    // An unmatched image takes no pose.
    store.SetImagePose(images[6], u"Smile");
    EXPECT_EQ(Single("SELECT COUNT(*) FROM ImagePoses"), "3");
}

// Pending writes and their batches

class SqlMatchBatches : public SqlMatchStore {
protected:
    // Seventy images, the first 69 matched to texts M1 to M69 (M7 with a quote): a move
    // right from the first leaves all seventy entries to write.
    void MoveSeventy()
    {
        // The images must be the only individual ones of the job, because the matches below are
        // made by number and m_images is used to look them up.
        m_images = AddImages(70);
        for (int number = 1; number <= 69; ++number)
            Impl().MatchToMiscellaneous(number, Text(number));
        ASSERT_TRUE(Impl().ShiftMatches(m_images.first(), MatchShift::MoveRight));
        // After the move image n holds text n - 1: image 2 has M1, image 70 has M69, and the first
        // has none. This is the state in the cache; the table still has the old rows.
        for (int number = 1; number <= 70; ++number)
            ASSERT_EQ(Impl().GetMatchText(m_images[number - 1]), number == 1 ? CStringW() : Text(number - 1));
    }
    static CStringW Text(int number)
    {
        // The quote in M7 puts a text that needs care into the middle of a large insert.
        return (QStringLiteral("M%1").arg(number) + (number == 7 ? QStringLiteral("'s") : QString())).toStdU16String();
    }
    // How many images the table shows as the move left them.
    int Written()
    {
        // Counts an image only when its row is as it should be after the move: no row for the
        // first, the text of the image before for the others. Before the flush image 2 still has
        // M2 where M1 is expected, and the first still has its row, so the count begins at 0.
        int written = 0;
        const std::unique_ptr<sql::PreparedStmt> select =
            m_db->Admin().Prepare("SELECT Miscellaneous FROM ImageMatches WHERE ImageID=?", 1);
        for (int number = 1; number <= 70; ++number) {
            select->Bind(0, sql::Value(m_images[number - 1].text()));
            const std::unique_ptr<sql::Result> result = select->Execute();
            const bool hasRow = result->Next();
            const CStringW text = hasRow ? sql::ReadText(*result, 0) : CStringW();
            // The result is read to its end because the same prepared statement runs again in the
            // next pass.
            sql::Drain(result.get());
            written += number == 1 ? !hasRow : (hasRow && text == Text(number - 1));
        }
        return written;
    }

    QList<CObjectID> m_images;
};

TEST_F(SqlMatchBatches, SeventyPendingWritesGoInBatchesOf32_32And6)
{
    MoveSeventy();
    EXPECT_EQ(Written(), 0) << "nothing before the flush";

    // The first batch holds the cleared first image: a delete and an insert.
    bool more = false;
    // A batch takes up to 32 entries. In the first one image 1 is unmatched and has its row
    // deleted, and the other 31 go into a single insert, which makes two statements. The later
    // batches have nothing to delete and need one.
    EXPECT_EQ(StatementsOf([&] { more = Match().FlushMatchWrites(); }), 2);
    EXPECT_TRUE(more);
    EXPECT_EQ(Written(), 32);
    EXPECT_EQ(StatementsOf([&] { more = Match().FlushMatchWrites(); }), 1);
    EXPECT_TRUE(more);
    EXPECT_EQ(Written(), 64);
    // Of the 70 entries 64 are written, so this batch has 6, and the answer turns false as soon as
    // the last is out, without a further empty call.
    EXPECT_EQ(StatementsOf([&] { more = Match().FlushMatchWrites(); }), 1);
    EXPECT_FALSE(more);
    EXPECT_EQ(Written(), 70);
    EXPECT_EQ(StatementsOf([&] { more = Match().FlushMatchWrites(); }), 0);
    EXPECT_FALSE(more);
}

TEST_F(SqlMatchBatches, TheFlushTimerWritesOneBatchEachPass)
{
    MoveSeventy();
    const CTheDocumentSQL* store = &Store(*m_document);
    // The move itself has scheduled the flush; the test has not asked for one.
    ASSERT_TRUE(CTheDocumentSQL::IsFlushScheduled(store));
    for (int written : {32, 64, 70}) {
        // Past the timer's delay (100 ms the first time, 10 ms after).
        QThread::msleep(120);
        CTheDocumentSQL::RunDeferredFlush();
        EXPECT_EQ(Written(), written);
        // The store stays scheduled while entries are left and is taken off after the third pass,
        // when all 70 are written.
        EXPECT_EQ(CTheDocumentSQL::IsFlushScheduled(store), written < 70);
    }
}

TEST_F(SqlMatchBatches, NothingPendingIsLostWhenTheJobIsLeft)
{
    // Four ways to drop or reread what the store has in memory. Each must write all the pending
    // batches first, not just one of 32, or the moved matches would be lost.
    const std::pair<const char*, std::function<void()>> leaves[] = {
        {"close", [&] { ASSERT_TRUE(m_document->CloseFile()); }},
        {"freeze",
         [&] {
             Impl().FreezeFile(0);
             Impl().UnfreezeFile(0);
         }},
        {"refresh", [&] { Impl().Refresh(); }},
        {"destroy", [&] { m_document.reset(); }},
    };
    for (const auto& leave : leaves) {
        SCOPED_TRACE(leave.first);
        // The document of the case before goes first, while its images still exist. Then the
        // images are deleted and the job opened anew, as leftover images would take the numbers 1
        // to 70 that MoveSeventy matches by.
        m_document.reset();
        m_db->Exec("DELETE FROM Images");
        m_document = Open();
        MoveSeventy();
        ASSERT_EQ(Written(), 0);
        leave.second();
        // This also works after the document is destroyed, because Written needs only m_db and the
        // ids kept in m_images.
        EXPECT_EQ(Written(), 70);
    }
}

TEST_F(SqlMatchBatches, AFailingBatchStaysPendingAndRaises)
{
    const QList<CObjectID> images = AddImages(3);
    CTheDocumentImpl& store = Impl();
    store.MatchToItem(1, m_s1);
    store.MatchToItem(2, m_s2);
    // Leaves three entries to write: the first is cleared, the second gets S1 and the third gets
    // S2.
    ASSERT_TRUE(store.ShiftMatches(images[0], MatchShift::MoveRight));

    // Another workstation removed an image the batch writes: the batch fails.
    const CStringA second(images[1].toQString().toStdString());
    // The removal goes past the store, which still has the image in its cache and goes on to write
    // a match for it.
    m_db->Exec("DELETE FROM Images WHERE ImageID=" + second);
    EXPECT_ANY_THROW(Match().FlushMatchWrites());
    EXPECT_ANY_THROW(Match().FlushMatchWrites()) << "still pending";
    // The delete and the insert are two statements, and the failure of the second does not undo
    // the first. The insert writes its rows together, so the third image gets no row although it
    // still exists.
    EXPECT_EQ(Row(images[0]), "") << "the batch's delete ran";
    EXPECT_EQ(Row(images[2]), "") << "the insert failed whole";

    // With the image back, the same batch goes through.
    m_db->Exec("INSERT INTO Images (ImageID,JobID,Type,Number) VALUES (" + second + "," + CStringA(m_job) + ",-2,2)");
    // The failed batch was kept, so nothing has to be matched again. Running its delete a second
    // time does no harm, as the row is already gone.
    EXPECT_FALSE(Match().FlushMatchWrites());
    EXPECT_EQ(Row(images[1]), RowOfItem(m_s1));
    EXPECT_EQ(Row(images[2]), RowOfItem(m_s2));
}

TEST_F(SqlMatchBatches, AFailingBatchOfTheTimerIsReportedAndWrittenAtTheClose)
{
    const QList<CObjectID> images = AddImages(3);
    CTheDocumentImpl& store = Impl();
    store.MatchToItem(1, m_s1);
    store.MatchToItem(2, m_s2);
    ASSERT_TRUE(store.ShiftMatches(images[0], MatchShift::MoveRight));
    const CStringA second(images[1].toQString().toStdString());
    m_db->Exec("DELETE FROM Images WHERE ImageID=" + second);

    ScriptedPrompts prompts;
    // The answer must be ready before the timer's pass, which reports the failure with a prompt
    // instead of raising it to its caller as FlushMatchWrites does.
    prompts.answer(IDOK);
    // Waits past the first delay of the timer; otherwise the pass below would not yet be due.
    QThread::msleep(120);
    CTheDocumentSQL::RunDeferredFlush();
    ASSERT_EQ(prompts.asked().size(), 1u);
    EXPECT_TRUE(prompts.asked().front().details.contains(QStringLiteral("ImageMatches")))
        << prompts.asked().front().details.toStdString();
    // A failing write would fail again every pass: the timer leaves it to the close.
    EXPECT_FALSE(CTheDocumentSQL::IsFlushScheduled(&Store(*m_document)));
    EXPECT_EQ(Row(images[2]), "");

    m_db->Exec("INSERT INTO Images (ImageID,JobID,Type,Number) VALUES (" + second + "," + CStringA(m_job) + ",-2,2)");
    // The writes are no longer scheduled but still pending, so closing the job writes them, now
    // that the image is back.
    ASSERT_TRUE(m_document->CloseFile());
    EXPECT_EQ(Row(images[1]), RowOfItem(m_s1));
    EXPECT_EQ(Row(images[2]), RowOfItem(m_s2));
}

// Two workstations on one job

TEST_F(SqlMatchStore, AnotherWorkstationSeesPosesAndMatchesAfterARefresh)
{
    const QList<CObjectID> images = AddImages(2);
    CTheDocumentImpl& other = OtherAfresh();
    // These questions make the second workstation load its matches and poses before the first one
    // changes them, so that its later answers can be out of date.
    EXPECT_FALSE(other.IsMatched(images[0]));
    EXPECT_TRUE(other.GetImagePoses(images[0]).empty());
    EXPECT_TRUE(other.GetSubjectPoses().empty());

    CTheDocumentImpl& store = Impl();
    store.MatchToItem(1, m_s1);
    store.SetImagePose(images[0], u"Smile");
    store.MatchWithMiscellaneous(images[1], u"Staff");
    // The match is already in the table, as it was written at once, but the second workstation
    // answers from what it loaded before.
    EXPECT_FALSE(other.IsMatched(images[0])) << "read before the change";

    other.Refresh();
    EXPECT_EQ(other.GetMatchItem(images[0]), m_s1);
    EXPECT_EQ(other.GetImagePoses(images[0]), CPoseSet({u"Smile"}));
    EXPECT_EQ(other.GetSubjectPoses(), CPoseSet({u"Smile"}));
    EXPECT_EQ(other.GetItemImageWithPose(m_s1, u"Smile"), images[0]);
    EXPECT_EQ(other.GetMatchText(images[1]), CStringW(u"Staff"));

    // And back: the other's move reaches this one at its refresh.
    ASSERT_TRUE(other.ShiftMatches(images[0], MatchShift::MoveRight));
    // The order of the two refreshes matters. The move is only pending in the other store, and its
    // refresh writes it before reading again; if this store refreshed first, it would read the
    // rows from before the move.
    other.Refresh();
    store.Refresh();
    EXPECT_FALSE(store.IsMatched(images[0]));
    EXPECT_EQ(store.GetMatchItem(images[1]), m_s1);
}

} // namespace
