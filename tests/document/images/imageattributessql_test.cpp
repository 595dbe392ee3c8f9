// The image attribute contract run on the SQL store, and what only the SQL store does: the
// adjustments written behind (one write per image with the latest values, none lost, a
// failing one kept), the rows each change leaves in the job database, the job's view sets,
// the links to the job's mask and background, detail values in columns and rows, named
// extras and retouch stamps.

#include "imageattributescontract.h"

#include "document/core/documentsql.h"
#include "document/resources/aspectratios.h"
#include "document/images/imagesqltext.h"
#include "foundation/systemhelpers.h"
#include "imaging/keying.h"
#include "platform/clock.h"
#include "platform/prompt.h"
#include "sql/mysql.h"
#include "sqltest/testdatabase.h"

#include <functional>
#include <string>
#include <vector>

namespace imagetest {

// The SQL store accepts these changes and writes them later.
template <>
constexpr bool kDeferredEvents<SqlImageStoreMaker> = true;

// The specialization of kDeferredEvents has to stand above this line: C++ requires it to be
// declared before the first use that would instantiate the general template, and this line
// instantiates the suite for SqlImageStoreMaker.
INSTANTIATE_TYPED_TEST_SUITE_P(Sql, ImageAttributesContract, ::testing::Types<SqlImageStoreMaker>);

// The tests change images through the store and check the result with queries on Db().Admin(),
// which is another connection than the store's. A check therefore sees what the store has
// committed, not what it holds in memory, and the gap between the two is how these tests tell an
// accepted change from a written one.
class ImageAttributesSql : public ::testing::Test {
protected:
    void SetUp() override
    {
        // When there is a reason not to run, GTEST_SKIP returns from this function at once and
        // maker stays null. The test body is then not run, but a derived SetUp goes on after
        // calling this one, so it has to ask IsSkipped() before it touches maker.
        const std::string missing = SqlImageStoreMaker::Missing();
        if (!missing.empty())
            GTEST_SKIP() << missing;
        maker = std::make_unique<SqlImageStoreMaker>();
        log.Attach(maker->Document());
    }

    // Store() and Sql() reach the same store: a change made through Store() is what
    // IsFlushScheduled(&Sql()) reports on. Sql() is for the calls that the general interface
    // lacks.
    CTheDocumentImpl& Store() { return maker->Document().Impl(); }
    CTheDocumentSQL& Sql() { return maker->Store(); }
    sqltest::TestDatabase& Db() { return maker->Database(); }

    CObjectID AddImage()
    {
        const CObjectID image = maker->AddBlankImage(ImageTypeIndividual);
        // Drops the events of adding the image, so that a later log.Take() holds just what the
        // test itself caused.
        log.Take();
        return image;
    }
    static std::string Id(const CObjectID& id) { return id.toQString().toStdString(); }

    // The cells of the first row, as texts ("NULL" for NULL); empty for no row.
    std::vector<std::string> Row(const std::string& query)
    {
        const std::unique_ptr<sql::Result> result = Db().Admin().Query(query);
        std::vector<std::string> cells;
        if (!result->Next())
            return cells;
        for (unsigned column = 0; column < result->GetColumnCount(); ++column) {
            sql::Value value;
            // GetColumn answers false for NULL. The word stands in for it, so a text cell that
            // really holds "NULL" would look the same here.
            cells.push_back(result->GetColumn(column, value) ? value.ToQString().toStdString() : "NULL");
        }
        return cells;
    }
    // An empty answer means no row or an empty text, while "NULL" means that the row is there with
    // nothing in the column. Tests rely on this difference to tell a deleted row from a cleared
    // column.
    std::string Cell(const std::string& query)
    {
        const std::vector<std::string> cells = Row(query);
        return cells.empty() ? std::string() : cells[0];
    }

    // How much a session counter of the store's connection grew while the work ran.
    long long Grown(const char* counter, const std::function<void()>& work)
    {
        // Session counters belong to one connection, so they are read on the store's own.
        // Statements run through Db().Admin() do not count. Column 0 of the answer is the
        // counter's name and column 1 its value.
        const auto read = [&] {
            const std::unique_ptr<sql::Result> result =
                Sql().Connection()->Query(CStringA("SHOW SESSION STATUS LIKE '") + counter + "'");
            sql::Value value;
            return result->Next() && result->GetColumn(1, value) ? value.ToInt64() : 0;
        };
        const long long before = read();
        work();
        return read() - before;
    }

    // Runs the flush passes the timer would run until the store has nothing left queued.
    void FlushAll()
    {
        // Each pass moves the clock by the 100 ms that a change waits, so what is queued comes
        // due. The loop also ends when a write fails, because a failed change stays pending but is
        // no longer scheduled.
        while (CTheDocumentSQL::IsFlushScheduled(&Sql())) {
            clock.Advance(100);
            CTheDocumentSQL::RunDeferredFlush();
        }
    }

    ManualTickClock clock{1000};
    // Members are destroyed in reverse order, so the log goes first, then the maker with its
    // document, and the clock last. A document may still write pending changes as it goes, and it
    // then finds the manual clock in place.
    ScopedTickClock scopedClock{clock};
    std::unique_ptr<SqlImageStoreMaker> maker;
    ImageEventLog log; // detached before the maker's document goes
};

// Deferred writing

TEST_F(ImageAttributesSql, ColourChangesWithin100MsMakeOneUpdateWithTheLastValues)
{
    // The clock starts at 1000, so the three changes fall at 1000, 1040 and 1080. Each one starts
    // the wait anew, which puts the write at 1180.
    const CObjectID image = AddImage();
    const std::string colour = "SELECT CcRed,CcContrast FROM Images WHERE ImageID=" + Id(image);
    Store().SetImageColorCorrection(image, CColorCorrect(1, 0, 0, 0, 0, 0));
    clock.Advance(40);
    Store().SetImageColorCorrection(image, CColorCorrect(2, 0, 0, 0, 0, 0));
    clock.Advance(40);
    Store().SetImageColorCorrection(image, CColorCorrect(3, 0, 0, 0, 5, 0));
    EXPECT_EQ(log.Take().size(), 3) << "every change is announced at once";
    EXPECT_EQ(Store().GetImageColorCorrection(image).Red, 3);

    // The write waits for 100 ms after the last change.
    clock.Advance(99);
    // The time is now 1179, which is 179 ms after the first change but 99 ms after the last. A
    // wait counted from the first change would have written already.
    CTheDocumentSQL::RunDeferredFlush();
    EXPECT_EQ(Row(colour), (std::vector<std::string>{"0", "0"}));
    const long long updates = Grown("Com_update", [&] {
        clock.Advance(1);
        CTheDocumentSQL::RunDeferredFlush();
    });
    EXPECT_EQ(updates, 1);
    // Red comes from the third change, and so does the contrast of 5, which the first two did not
    // have. The values 1 and 2 never reach the table.
    EXPECT_EQ(Row(colour), (std::vector<std::string>{"3", "5"}));
    EXPECT_FALSE(CTheDocumentSQL::IsFlushScheduled(&Sql()));
    EXPECT_EQ(log.Take(), QStringList()) << "the write itself announces nothing";
}

TEST_F(ImageAttributesSql, EachAdjustmentLandsInItsRowsAndIsReadBack)
{
    const CObjectID image = AddImage();
    const CObjectID view = Store().AddImageViewSet(u"Yearbook");
    ChromaKey key;
    key.Kind = 1;
    key.IsOn = true;
    key.Profile = "green screen";
    key.Opaque = {{1, 2, 3, 4, 5}};
    CImageMarks marks;
    // The second member is the Unset flag, so this sets Head at 0.3. Feet and Navel are left
    // untouched and must come back as unset.
    marks.Head = {0.3, false};

    Store().SetImageCropScale(image, CCropScale(0.1, -0.2, 1.5), CObjectID());
    Store().SetImageViewCropScale(image, view, CCropScale(0.05, 0, 2.0));
    Store().SetImageChromaKey(image, key);
    Store().SetImageRotation(image, 45);
    Store().SetImageMarks(image, marks);
    // The row in ImageMarks does not exist before the flush, which shows that the setters above
    // merely queued their changes.
    EXPECT_EQ(Cell("SELECT COUNT(*) FROM ImageMarks WHERE ImageID=" + Id(image)), "0");
    FlushAll();

    // The image's own crop is kept in columns of Images beside the rotation, while the crop for a
    // view gets a row of its own in ImageViews.
    EXPECT_EQ(Row("SELECT Scale,CropX,CropY,Rotate FROM Images WHERE ImageID=" + Id(image)),
              (std::vector<std::string>{"1.5", "0.1", "-0.2", "45"}));
    EXPECT_EQ(Row("SELECT Scale,CropX,CropY FROM ImageViews WHERE ImageID=" + Id(image) + " AND ImageViewID=" + Id(view)),
              (std::vector<std::string>{"2", "0.05", "0"}));
    const std::vector<std::string> chroma =
        Row("SELECT IsOn,Profile,Opaque,Garbage FROM ImageChromaKeys WHERE ImageID=" + Id(image));
    ASSERT_EQ(chroma.size(), 4u);
    EXPECT_EQ(chroma[0], "1");
    EXPECT_EQ(UnpackText(chroma[1]), "green screen");
    // The profile and the regions are stored packed and need UnpackText to be read. In the region
    // text a space stands before each number, the first included, so {1, 2, 3, 4, 5} becomes " 1 2
    // 3 4 5".
    EXPECT_EQ(UnpackText(chroma[2]), " 1 2 3 4 5");
    // A region list without entries is stored as NULL, not as an empty text.
    EXPECT_EQ(chroma[3], "NULL");
    EXPECT_EQ(Row("SELECT Head,Feet,Navel FROM ImageMarks WHERE ImageID=" + Id(image)),
              (std::vector<std::string>{"0.3", "NULL", "NULL"}));

    // Read again from the tables.
    Sql().ResetPeopleCaches();
    // An empty view ID asks for the image's own crop, the one kept in Images.
    ExpectCrop(Store().GetImageViewCropScale(image, CObjectID()), 0.1, -0.2, 1.5);
    ExpectCrop(Store().GetImageViewCropScale(image, view), 0.05, 0, 2.0);
    EXPECT_TRUE(Store().GetImageChromaKey(image) == key);
    EXPECT_EQ(Store().GetImageRotation(image), 45);
    const CImageMarks back = Store().GetImageMarks(image);
    EXPECT_DOUBLE_EQ(back.Head.Value, 0.3);
    EXPECT_TRUE(back.Feet.Unset);
    EXPECT_TRUE(back.Navel.Unset);
}

TEST_F(ImageAttributesSql, AnIdentityViewCropDeletesItsRowButTheRecordKeepsIt)
{
    const CObjectID image = AddImage();
    const CObjectID view = Store().AddImageViewSet(u"Print");
    const std::string rows = "SELECT COUNT(*) FROM ImageViews WHERE ImageID=" + Id(image);
    Store().SetImageViewCropScale(image, view, CCropScale(0.2, 0.2, 1.2));
    FlushAll();
    // The row has to be there first, so that the count of 0 further down proves a deletion and not
    // just a write that never happened.
    EXPECT_EQ(Cell(rows), "1");

    Store().SetImageViewCropScale(image, view, CCropScale(0, 0, 1.0));
    FlushAll();
    EXPECT_EQ(Cell(rows), "0");
    // The crop 0, 0, 1.0 changes nothing and needs no row, but the record in memory still has an
    // entry for the view. Code that counts CropViews must not expect a row behind each entry.
    EXPECT_EQ(Store().GetImageRecord(image).CropViews.count(view), 1u);
    ExpectCrop(Store().GetImageViewCropScale(image, view), 0, 0, 1.0);
}

TEST_F(ImageAttributesSql, TheOwnCropCarriesTheImageTrimOfItsOwnTypeWithoutStoringIt)
{
    const CObjectID image = AddImage();
    const CObjectID group = maker->AddBlankImage(ImageTypeGroup);
    Store().SetImageCropScale(image, CCropScale(0.1, 0.0, 1.1), CObjectID());
    EXPECT_FALSE(Store().GetImageViewCropScale(image, CObjectID()).HasTrim);

    // The list is read, changed and set back whole, so its other entries stay as they were. The
    // trim is a flag followed by the X and Y values, here 4 and 5.
    CAspectRatioList ratios = Store().GetAspectRatios(ImageTypeIndividual);
    ratios.ImageTrim = {true, 4, 5};
    Store().SetAspectRatios(ImageTypeIndividual, ratios);
    const CCropScale own = Store().GetImageViewCropScale(image, CObjectID());
    // The trim comes on top of the crop: the position and scale set earlier are answered
    // unchanged.
    ExpectCrop(own, 0.1, 0.0, 1.1);
    EXPECT_TRUE(own.HasTrim);
    EXPECT_EQ(own.TrimX, 4);
    EXPECT_EQ(own.TrimY, 5);
    EXPECT_FALSE(Store().GetImageViewCropScale(group, CObjectID()).HasTrim) << "an SQL job keeps a list per type";
    EXPECT_FALSE(Store().GetImageRecord(image).Crop.HasTrim) << "the trim is answered, not stored";
}

TEST_F(ImageAttributesSql, AChromaKeyIsKeptWhileItHasAProfileOrSamplesAndOtherwiseDeleted)
{
    struct Case {
        const char* name;
        bool on;
        const char* profile;
        bool samples;
        const char* isOn; // the row's IsOn; null: no row
    };
    const Case cases[] = {
        {"on with a profile", true, "p", false, "1"},
        {"off with a profile", false, "p", false, "0"},
        {"off with samples", false, "", true, "0"},
        {"off and empty", false, "", false, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const CObjectID image = AddImage();
        // Each case starts from a row that is already written. The cases that keep the key must
        // then update that row, and the last one must delete it.
        ChromaKey before;
        before.Kind = 1;
        before.IsOn = true;
        before.Profile = "earlier";
        Store().SetImageChromaKey(image, before);
        FlushAll();

        ChromaKey key;
        key.Kind = 1;
        key.IsOn = c.on;
        key.Profile = c.profile;
        if (c.samples)
            key.Garbage = {{1, 1, 1, 1, 1}};
        Store().SetImageChromaKey(image, key);
        FlushAll();
        // Cell gives an empty text when there is no row, so the null isOn of the last case is
        // compared as "".
        EXPECT_EQ(Cell("SELECT IsOn FROM ImageChromaKeys WHERE ImageID=" + Id(image)), c.isOn ? c.isOn : "");
    }
}

TEST_F(ImageAttributesSql, AKeyWithMoreRegionsThanTheEngineTakesIsCutWhenReadAndTheUserIsTold)
{
    const CObjectID image = AddImage();
    ChromaKey key;
    key.Kind = 1;
    key.IsOn = true;
    key.Profile = "bg=00FF00";
    key.Opaque = {{1, 1, 2, 3, 4}};
    // The key is written through the store first, because the direct UPDATE below needs an
    // existing row to change.
    Store().SetImageChromaKey(image, key);
    FlushAll();
    std::string many;
    // The count has to be above kMaxKeyRegions, or nothing would be cut. The text goes into the
    // column unpacked, and the store reads it in that form too.
    for (int i = 0; i < 10000; ++i)
        many += " 0 1 2 3 4";
    Db().Exec("UPDATE ImageChromaKeys SET Garbage='" + many + "' WHERE ImageID=" + Id(image));

    ScriptedPrompts prompts;
    // The answer must be ready before the key is read, since the message comes up during the work
    // below.
    prompts.answer(IDOK);
    // A second document on the same job has read nothing yet, so it takes the key from the changed
    // row. The first one still holds the key it wrote.
    CTheDocument other(CTheDocument::StoreSql);
    ASSERT_TRUE(other.OpenFile(u"SQL::" + Store().GetJobKey(), CTheDocumentSQL::OpenNoAuxiliary));
    const ChromaKey read = other.Impl().GetImageChromaKey(image);
    // Just the list that is too long is cut, down to the limit itself. Opaque, with its single
    // region, comes back whole.
    EXPECT_EQ(read.Garbage.size(), ovuImage::kMaxKeyRegions);
    EXPECT_EQ(read.Opaque, key.Opaque);
    ASSERT_EQ(prompts.asked().size(), 1u);
    EXPECT_TRUE(prompts.asked()[0].text.contains(QString::number(ovuImage::kMaxKeyRegions)))
        << prompts.asked()[0].text.toStdString();
}

TEST_F(ImageAttributesSql, NothingAcceptedIsLostWhenTheJobIsClosedRefreshedOrLeft)
{
    // The key is taken while the job is open, because it is needed to open the job again after it
    // was closed.
    const CStringW job = u"SQL::" + Store().GetJobKey();
    CObjectID image;
    struct Way {
        const char* name;
        // Of these ways, only the caches reset runs a flush itself. The other two do not move the
        // clock, so the change is still waiting when they start, and Refresh and CloseFile have to
        // write it without regard to the 100 ms.
        std::function<void(CTheDocument&)> end;
    };
    const Way ways[] = {
        {"refresh", [](CTheDocument& document) { document.Refresh(); }},
        // Forgetting what was read keeps what is still to be written.
        {"caches reset",
         [&](CTheDocument&) {
             Sql().ResetPeopleCaches();
             EXPECT_EQ(Store().GetImageRotation(image), -120) << "the record read again shows the change";
             FlushAll();
         }},
        {"close", [](CTheDocument& document) { EXPECT_TRUE(document.CloseFile()); }},
    };
    for (const Way& way : ways) {
        SCOPED_TRACE(way.name);
        // Lets a way that closes the document stand anywhere in the list.
        if (!maker->Document().IsOpen()) {
            ASSERT_TRUE(maker->Document().OpenFile(job, CTheDocumentSQL::OpenNoAuxiliary));
        }
        image = AddImage();
        Store().SetImageRotation(image, -120);
        way.end(maker->Document());
        EXPECT_EQ(Cell("SELECT Rotate FROM Images WHERE ImageID=" + Id(image)), "-120");
    }

    // A document that goes (the program ends) writes what its store accepted.
    ASSERT_TRUE(maker->Document().OpenFile(job, CTheDocumentSQL::OpenNoAuxiliary));
    image = AddImage();
    {
        CTheDocument other(CTheDocument::StoreSql);
        ASSERT_TRUE(other.OpenFile(job, CTheDocumentSQL::OpenNoAuxiliary));
        other.Impl().SetImageRotation(image, 30);
        // Still 0 here, because the change is queued in the other document. That document is not
        // closed by a call: the end of this block destroys it, and that alone must bring the 30
        // into the table.
        EXPECT_EQ(Cell("SELECT Rotate FROM Images WHERE ImageID=" + Id(image)), "0");
    }
    EXPECT_EQ(Cell("SELECT Rotate FROM Images WHERE ImageID=" + Id(image)), "30");
}

TEST_F(ImageAttributesSql, AFailedWriteIsReportedOnceAndWrittenLater)
{
    const CObjectID image = AddImage();
    const std::string row = "SELECT CcBlue,Rotate FROM Images WHERE ImageID=" + Id(image);
    // Another workstation holds the image's row; the store waits one second for it.
    Sql().Connection()->Query("SET SESSION innodb_lock_wait_timeout=1");
    // The row lock lasts as long as this transaction, so the store's UPDATE cannot get through
    // before the Rollback below. The lock wait is real time on the server, and the manual clock
    // does not shorten it.
    Db().Admin().Begin();
    Db().Admin().Query("SELECT ImageID FROM Images WHERE ImageID=" + Id(image) + " FOR UPDATE");

    Store().SetImageColorCorrection(image, CColorCorrect(0, 0, 7, 0, 0, 0));
    ScriptedPrompts prompts;
    prompts.answer(IDOK);
    clock.Advance(100);
    CTheDocumentSQL::RunDeferredFlush();
    ASSERT_EQ(prompts.asked().size(), 1u);
    EXPECT_FALSE(CTheDocumentSQL::IsFlushScheduled(&Sql())) << "the timer does not try again by itself";
    clock.Advance(1000);
    // A full second has passed on the clock, yet nothing is scheduled, so this run does not write
    // and the user is not asked again. Without that rule a lasting failure would bring up a
    // message at each pass.
    CTheDocumentSQL::RunDeferredFlush();
    EXPECT_EQ(prompts.asked().size(), 1u);
    Db().Admin().Rollback();
    // The lock is gone and the row still has its first values, so the failed write left nothing
    // behind.
    EXPECT_EQ(Row(row), (std::vector<std::string>{"0", "0"}));

    // The next change of the image waits for the flush again, which writes both.
    Store().SetImageRotation(image, 15);
    EXPECT_TRUE(CTheDocumentSQL::IsFlushScheduled(&Sql()));
    // The store goes on answering the value it accepted, although the database does not have it
    // yet.
    EXPECT_EQ(Store().GetImageColorCorrection(image).Blue, 7);
    // Closing writes at once, with no wait for the clock. Blue was set before the failure and the
    // rotation after it, and both arrive in the row.
    ASSERT_TRUE(maker->Document().CloseFile());
    EXPECT_EQ(Row(row), (std::vector<std::string>{"7", "15"}));
    EXPECT_EQ(prompts.asked().size(), 1u);
}

TEST_F(ImageAttributesSql, RemovingAViewTakesItsCropsAndAWaitingWriteOfAGoneImageWritesNothing)
{
    const CObjectID written = AddImage();
    const CObjectID waiting = AddImage();
    const CObjectID view = Store().AddImageViewSet(u"Album");
    Store().SetImageViewCropScale(written, view, CCropScale(0.1, 0, 1.0));
    FlushAll();
    ASSERT_EQ(Cell("SELECT COUNT(*) FROM ImageViews WHERE ImageViewID=" + Id(view)), "1");

    // This crop is queued and not yet flushed when the view is removed. The flush further down
    // must not bring it back as a row for a view that no longer exists.
    Store().SetImageViewCropScale(waiting, view, CCropScale(0.2, 0, 1.0));
    Store().RemoveImageViewSet(view);
    // Removing a view acts on the tables directly: both counts are 0 without any flush in between.
    EXPECT_EQ(Cell("SELECT COUNT(*) FROM ImageViews WHERE ImageViewID=" + Id(view)), "0");
    EXPECT_EQ(Cell("SELECT COUNT(*) FROM ImageViewSets WHERE ImageViewID=" + Id(view)), "0");

    // Another workstation removes the image whose marks wait to be written.
    CImageMarks marks;
    marks.Feet = {0.9, false};
    Store().SetImageMarks(waiting, marks);
    // The row is deleted behind the store's back, so the store still has the marks queued for it.
    Db().Exec("DELETE FROM Images WHERE ImageID=" + Id(waiting));
    // No answer is prepared, because no message is expected. A gone image is not treated as a
    // failed write.
    ScriptedPrompts prompts;
    FlushAll();
    EXPECT_TRUE(prompts.asked().empty());
    EXPECT_EQ(Cell("SELECT COUNT(*) FROM ImageViews"), "0");
    EXPECT_EQ(Cell("SELECT COUNT(*) FROM ImageMarks"), "0");
    // The changes without a target are dropped. Were they kept like those of a failed write, the
    // store would stay pending with something it can never write.
    EXPECT_FALSE(Sql().HasPendingChanges());
}

// View sets

TEST_F(ImageAttributesSql, AViewCodeNamesOneViewWhateverItsLetterCase)
{
    const CObjectID upper = Store().AddImageViewSet(u"PORTRAIT");
    const CObjectID mixed = Store().AddImageViewSet(u"Portrait");
    EXPECT_EQ(mixed, upper);
    // The second call finds the existing view and takes over its spelling, so PORTRAIT becomes
    // Portrait while the ID stays. Both calls are announced, as the event check below shows.
    EXPECT_EQ(Store().GetImageViewSets(), (CObjectIDsByText{{u"Portrait", upper}}));
    EXPECT_EQ(Row("SELECT COUNT(*),MAX(Code),MAX(ImageViewKey) IS NOT NULL FROM ImageViewSets"),
              (std::vector<std::string>{"1", "Portrait", "1"}));
    EXPECT_EQ(log.Take(), QStringList({"ImageViewsChangeEvent", "ImageViewsChangeEvent"}));
}

// Status flags, mask and background

TEST_F(ImageAttributesSql, AStatusIsWrittenOnlyWhenItChanges)
{
    struct Case {
        const char* name;
        std::function<void(CTheDocumentImpl&, const CObjectID&)> set;
        const char* column;
        const char* stored;
    };
    const Case cases[] = {
        {"off", [](CTheDocumentImpl& s, const CObjectID& i) { s.SetImageOff(i, true); }, "IsOff", "1"},
        {"tagged", [](CTheDocumentImpl& s, const CObjectID& i) { s.SetImageTagged(i, true); }, "IsTagged", "1"},
        // A new image is in the lab.
        {"out of the lab", [](CTheDocumentImpl& s, const CObjectID& i) { s.SetImageInLab(i, false); }, "IsInLab",
         "0"},
        {"preference", [](CTheDocumentImpl& s, const CObjectID& i) { s.SetImagePreference(i, 2); }, "Preference", "2"},
        {"mask on", [](CTheDocumentImpl& s, const CObjectID& i) { s.SetImageMaskOn(i, true); }, "MaskOn", "1"},
        {"background on", [](CTheDocumentImpl& s, const CObjectID& i) { s.SetImageBackgroundOn(i, true); },
         "BackgroundOn", "1"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const CObjectID image = AddImage();
        // Status flags are written within the call and not queued, so no flush is needed before
        // the column is read. Each case sets a value that a new image does not have, which forces
        // the first write.
        EXPECT_EQ(Grown("Com_update", [&] { c.set(Store(), image); }), 1);
        EXPECT_EQ(Grown("Com_update", [&] { c.set(Store(), image); }), 0);
        // Two calls but one event: the repeated call neither writes nor announces.
        EXPECT_EQ(log.Take().size(), 1);
        EXPECT_EQ(Cell(std::string("SELECT ") + c.column + " FROM Images WHERE ImageID=" + Id(image)), c.stored);
    }
}

TEST_F(ImageAttributesSql, MaskAndBackgroundLinksAreAlwaysWrittenAndReadFromTheRowWhenNotKnown)
{
    const CObjectID image = AddImage();
    const std::string links = "SELECT MaskID,BackgroundID FROM Images WHERE ImageID=" + Id(image);
    const QString changed = "ImageChangedEvent(" + image.toQString() + ",1)";
    Store().SetImageMask(image, CObjectID(u"7"));
    // Setting the same link again still costs an UPDATE, unlike the status flags, which are
    // compared first.
    EXPECT_EQ(Grown("Com_update", [&] { Store().SetImageMask(image, CObjectID(u"7")); }), 1);
    EXPECT_EQ(Store().GetImageMaskId(image), CObjectID(u"7"));
    EXPECT_FALSE(Store().IsImageMaskOn(image)) << "the link leaves the switch";
    Store().SetImageMask(image, CObjectID());
    EXPECT_EQ(Row(links), (std::vector<std::string>{"NULL", "NULL"}));
    EXPECT_TRUE(Store().GetImageMaskId(image).IsEmpty());
    EXPECT_EQ(log.Take(), QStringList({changed, changed, changed}));

    // Set by another workstation: read from the row once the links known are forgotten.
    Db().Exec("UPDATE Images SET MaskID=3,BackgroundID=9 WHERE ImageID=" + Id(image));
    // The store answers the link it knows, which is the cleared one, and does not look at the row
    // again until its caches are reset.
    EXPECT_TRUE(Store().GetImageMaskId(image).IsEmpty());
    Sql().ResetPeopleCaches();
    EXPECT_EQ(Store().GetImageBackgroundId(image), CObjectID(u"9"));
    EXPECT_EQ(Store().GetImageMaskId(image), CObjectID(u"3"));
    Store().ClearImageBackground(image);
    Store().ClearImageMask(image);
    EXPECT_EQ(Row(links), (std::vector<std::string>{"NULL", "NULL"}));
    EXPECT_TRUE(Store().GetImageBackgroundId(image).IsEmpty());
    // Two events for the two clear calls. The direct UPDATE and the reset of the caches announce
    // nothing.
    EXPECT_EQ(log.Take(), QStringList({changed, changed}));
}

// Detail values and extras

class ImageDetailsSql : public ImageAttributesSql {
protected:
    void SetUp() override
    {
        ImageAttributesSql::SetUp();
        // The skip in the base class ends the base function alone. Without this check, Db() would
        // go through a null maker.
        if (IsSkipped())
            return;
        // The column has to exist before the field is used. Shade, a field for all jobs, keeps its
        // values in this column of ImageDetails, while Count and Note keep theirs in rows of
        // ImageExtras.
        sqltest::AddSiteDetailColumn(Db(), "ImageDetails", QStringLiteral("Shade"));
        CDetailsFields fields;
        fields.Add(CDetailsField({}, QStringLiteral("Shade"), DetailTypeText, DetailSpecialNone, DetailScopeAllJobs));
        fields.Add(CDetailsField({}, QStringLiteral("Count"), DetailTypeInteger));
        fields.Add(CDetailsField({}, QStringLiteral("Note")));
        // The fields go in with empty IDs. The returned list has the ones they were given, in the
        // same order, and the tests must use those.
        const CDetailsFields given = maker->SetImageFields(fields);
        shade = given.GetAt(0).Id;
        count = given.GetAt(1).Id;
        note = given.GetAt(2).Id;
        image = AddImage();
    }

    // Joins the five value columns, so a test sees both the value and the column it landed in. An
    // integer 4 gives "NULL,4,NULL,NULL,NULL", and no row gives an empty text.
    std::string Extra(const CObjectID& field)
    {
        const std::vector<std::string> cells =
            Row("SELECT TextValue,IntegerValue,FloatValue,DateValue,BlobValue FROM ImageExtras WHERE ImageID=" +
                Id(image) + " AND FieldID=" + Id(field));
        std::string joined;
        for (const std::string& cell : cells)
            joined += (joined.empty() ? "" : ",") + cell;
        return joined;
    }
    std::string Shade() { return Cell("SELECT Shade FROM ImageDetails WHERE ImageID=" + Id(image)); }

    CObjectID shade, count, note, image;
};

TEST_F(ImageDetailsSql, ValuesGoToTheColumnOrTheRowOfTheirFieldAndEmptiesClearThem)
{
    CDetailsValues values;
    values.SetValue(shade, VariantFromQString(QStringLiteral("red")));
    values.SetValue(count, VariantFromI4(4));
    values.SetValue(note, VariantFromQString(QStringLiteral("window")));
    Store().SetImageDetailValues(image, values);
    // One map is one change: a single event is sent although three values went to two tables.
    EXPECT_EQ(log.Take(), QStringList({"ImageChangedEvent(" + image.toQString() + ",1)"}));
    EXPECT_EQ(Shade(), "red");
    EXPECT_EQ(Extra(count), "NULL,4,NULL,NULL,NULL");
    EXPECT_EQ(Extra(note), "window,NULL,NULL,NULL,NULL");

    Store().SetImageExtras(image, shade, VARIANT());
    Store().SetImageExtras(image, note, VARIANT());
    // An empty value clears in two ways. The row in ImageDetails stays and its column becomes
    // NULL, while the row in ImageExtras is deleted.
    EXPECT_EQ(Shade(), "NULL");
    EXPECT_EQ(Extra(note), "");
    EXPECT_EQ(log.Take().size(), 2);

    // What the image has already, and a field the images do not have, write nothing.
    const long long statements = Grown("Com_stmt_execute", [&] {
        Store().SetImageExtras(image, count, VariantFromI4(4));
        Store().SetImageExtras(image, maker->FieldId("grade"), VariantFromQString(QStringLiteral("5")));
    });
    EXPECT_EQ(statements, 0);
    EXPECT_EQ(log.Take(), QStringList());
    EXPECT_EQ(Store().GetImageDetailValue(image, maker->FieldId("grade")).vt, VT_EMPTY);

    Sql().ResetPeopleCaches();
    const CDetailsValues read = Store().GetImageDetailValues(image);
    // Shade and Note were cleared, so Count is the one value left when the tables are read again.
    EXPECT_EQ(read.GetCount(), 1);
    EXPECT_EQ(VariantToQString(read.GetValue(count)), QStringLiteral("4"));
}

TEST_F(ImageDetailsSql, AMapWithoutExtraFieldsIsWrittenWithoutATransactionAndAnnouncedOnce)
{
    CDetailsFields columnOnly;
    columnOnly.Add(CDetailsField({}, QStringLiteral("Shade"), DetailTypeText, DetailSpecialNone, DetailScopeAllJobs));
    // Setting the field list anew can give the field another ID, so the member is taken again
    // before it is used.
    shade = maker->SetImageFields(columnOnly).GetAt(0).Id;
    CDetailsValues values;
    values.SetValue(shade, VariantFromQString(QStringLiteral("blue")));
    // Com_begin counts the BEGIN statements on the store's connection. With no field that needs
    // rows in ImageExtras, the map is written without one.
    EXPECT_EQ(Grown("Com_begin", [&] { Store().SetImageDetailValues(image, values); }), 0);
    EXPECT_EQ(log.Take().size(), 1);
    EXPECT_EQ(Shade(), "blue");

    // A field the map lacks is cleared.
    Store().SetImageDetailValues(image, CDetailsValues());
    EXPECT_EQ(Shade(), "NULL");
    EXPECT_EQ(Store().GetImageDetailValue(image, shade).vt, VT_EMPTY);
}

TEST_F(ImageDetailsSql, AFailingWriteRollsBackAndLeavesTheImagesValues)
{
    CDetailsValues values;
    values.SetValue(shade, VariantFromQString(QStringLiteral("red")));
    // Count is an integer field and this text is no number, which makes the call throw although
    // the value for Shade is fine.
    values.SetValue(count, VariantFromQString(QStringLiteral("many")));
    EXPECT_ANY_THROW(Store().SetImageDetailValues(image, values));
    // An empty text means that there is no row at all, so "red" did not stay in the table. The
    // store's own values are unchanged too, and no event was sent.
    EXPECT_EQ(Shade(), "");
    EXPECT_EQ(Store().GetImageDetailValue(image, shade).vt, VT_EMPTY);
    EXPECT_EQ(log.Take(), QStringList());
}

// Statements made from the image fields follow a renamed field.
TEST_F(ImageDetailsSql, TheDetailStatementsAreMadeAgainWhenTheImageFieldsChange)
{
    CDetailsValues values;
    values.SetValue(shade, VariantFromQString(QStringLiteral("red")));
    Store().SetImageDetailValues(image, values);
    // Writing a whole map and writing one field are separate paths. Both run here under the old
    // name, so that both must follow the rename below.
    Store().SetImageExtras(image, shade, VariantFromQString(QStringLiteral("pink")));
    ASSERT_EQ(Shade(), "pink");

    sqltest::AddSiteDetailColumn(Db(), "ImageDetails", QStringLiteral("Tone"));
    maker->RenameImageField(shade, QStringLiteral("Tone"));
    values.SetValue(shade, VariantFromQString(QStringLiteral("dark")));
    Store().SetImageDetailValues(image, values);
    EXPECT_EQ(Cell("SELECT Tone FROM ImageDetails WHERE ImageID=" + Id(image)), "dark");
    Store().SetImageExtras(image, shade, VariantFromQString(QStringLiteral("light")));
    EXPECT_EQ(Cell("SELECT Tone FROM ImageDetails WHERE ImageID=" + Id(image)), "light");
    // The old column keeps its last value, which proves that neither write after the rename went
    // there.
    EXPECT_EQ(Shade(), "pink");
}

TEST_F(ImageDetailsSql, NamedExtrasAreReplacedAsASetBesideTheFieldValues)
{
    Store().SetImageExtras(image, note, VariantFromQString(QStringLiteral("kept")));
    CDetailsValues extras;
    // For named extras the ID carries the name itself, and it is stored in FieldName. Field values
    // are found by FieldID in the same table, so the two kinds can be told apart.
    extras.SetValue(CObjectID(u"Retoucher"), VariantFromQString(QStringLiteral("Ann")));
    extras.SetValue(CObjectID(u"Passes"), VariantFromI4(3));
    extras.SetValue(CObjectID(u"Zoom"), VariantFromR8(1.5));
    Store().SetImageNamedExtras(image, extras);
    const auto named = [&](const char* name) {
        const std::vector<std::string> cells =
            Row("SELECT TextValue,IntegerValue,FloatValue FROM ImageExtras WHERE ImageID=" + Id(image) +
                " AND FieldName='" + name + "'");
        std::string joined;
        for (const std::string& cell : cells)
            joined += (joined.empty() ? "" : ",") + cell;
        return joined;
    };
    EXPECT_EQ(named("Retoucher"), "Ann,NULL,NULL");
    EXPECT_EQ(named("Passes"), "NULL,3,NULL");
    EXPECT_EQ(named("Zoom"), "NULL,NULL,1.5");

    CDetailsValues fewer;
    fewer.SetValue(CObjectID(u"Passes"), VariantFromI4(4));
    Store().SetImageNamedExtras(image, fewer);
    // The new set has just Passes, so Retoucher is deleted and Passes is replaced by 4. Nothing is
    // merged with the earlier set.
    EXPECT_EQ(named("Retoucher"), "");
    EXPECT_EQ(named("Passes"), "NULL,4,NULL");
    Sql().ResetPeopleCaches();
    EXPECT_EQ(VariantToQString(Store().GetImageExtras(image).GetValue(CObjectID(u"Passes"))), QStringLiteral("4"));
    // The note has a row in the same table but is not counted, because GetImageExtras answers the
    // named ones.
    EXPECT_EQ(Store().GetImageExtras(image).GetCount(), 1);

    Store().SetImageNamedExtras(image, CDetailsValues());
    EXPECT_EQ(Cell("SELECT COUNT(*) FROM ImageExtras WHERE ImageID=" + Id(image) + " AND FieldName IS NOT NULL"), "0");
    EXPECT_EQ(Extra(note), "kept,NULL,NULL,NULL,NULL");
    // One event for the note and one for each of the three sets, the empty one included.
    EXPECT_EQ(log.Take().size(), 4);
}

// Retouches and adjustments

TEST_F(ImageAttributesSql, RetouchStampsAreCountedPerImage)
{
    const CObjectID image = AddImage();
    const CObjectID other = AddImage();
    Store().AddImageRetouch(image);
    Store().AddImageRetouch(image);
    // Each call adds a row, even when the same user stamps the same image twice in a row. The rows
    // are there without a flush.
    EXPECT_EQ(Cell("SELECT COUNT(*) FROM ImageRetouches WHERE ImageID=" + Id(image)), "2");
    EXPECT_TRUE(Store().IsImageRetouched(image));
    EXPECT_FALSE(Store().IsImageRetouched(other));
    EXPECT_EQ(Store().GetImageRetouchCount(image), 2);
    EXPECT_EQ(Store().GetImageRetouchCount(other), 0);
    EXPECT_EQ(Row("SELECT RetouchedBy,RetouchedAt IS NOT NULL FROM ImageRetouches WHERE ImageID=" + Id(image)),
              (std::vector<std::string>{GetUserAtComputer().toStdString(), "1"}));
    const QString retouched = "ImageRetouchedEvent(" + image.toQString() + ",1)";
    EXPECT_EQ(log.Take(), QStringList({retouched, retouched}));
}

TEST_F(ImageAttributesSql, AdjustmentsComeFromTheImagesRow)
{
    const CObjectID image = AddImage();
    Db().Exec("UPDATE Images SET Orientation=1,FlipHorizontal=1,SharpenOn=1,SharpenKernel=5 WHERE ImageID=" +
              Id(image));
    // The row was changed past the store, so a record it may have read earlier has to be forgotten
    // first.
    Sql().ResetPeopleCaches();
    const CImageProcessing adjustments = Store().GetImageAdjustments(image);
    EXPECT_EQ(adjustments.Rotate, 1);
    EXPECT_TRUE(adjustments.FlipHorizontal);
    EXPECT_FALSE(adjustments.FlipVertical);
    EXPECT_TRUE(adjustments.Sharpen.On);
    EXPECT_EQ(adjustments.Sharpen.Kernel, 5);
    // The UPDATE did not set a strength, so 100 is what an image has when nobody chose one.
    EXPECT_EQ(adjustments.Sharpen.Strength, 100);
}

} // namespace imagetest
