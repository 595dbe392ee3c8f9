// The SQL store's images as rows: numbering on adding, inserting and duplicating, two
// workstations adding at once, removal with everything that belongs to an image, replacing,
// pictures that do not encode, image files of the import, file names and paths.

#include "imagerecordscontract.h"

#include "document/images/imagesqltext.h"
#include "document/images/imagessql.h"
#include "imaging/bitmapsources.h"
#include "imaging/orientedjpeg.h"
#include "sql/rows.h"

#include <QBuffer>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <atomic>
#include <stdexcept>
#include <thread>

namespace imagetest {
namespace {

// Changes images through the store and then looks at the result by a second route: Value, Text and
// Count query the tables on the Admin connection, so what the store remembers can't hide a wrong
// row. Several tests ask the store again after ResetPeopleCaches, which makes it read the rows
// afresh. Events are compared with log.Take(), which also empties the log, so it is called before
// the step under test. The Number column may have gaps, while the store answers with the image's
// place among its type.
class ImagesSql : public ImageContractTest<SqlImageStoreMaker> {
protected:
    sqltest::TestDatabase& Db() { return MakerRef().Database(); }
    CTheDocumentSQL& Sql() { return MakerRef().Store(); }
    std::string Job() { return std::to_string(Sql().GetJobId()); }
    // The text goes into the queries without quotes, which works because this store's ids are the
    // numeric ImageID values.
    static std::string Id(const CObjectID& id) { return id.toQString().toStdString(); }

    sql::Value Value(const std::string& query)
    {
        return sql::Result::GetSingleValue(Db().Admin().Query(query).get());
    }
    QString Text(const std::string& query) { return Value(query).ToQString(); }
    int Count(const std::string& query) { return Value(query).ToInt(); }
    // The Number column of the type's rows, in display order.
    QList<int> Numbers(int type = ImageTypeIndividual)
    {
        QList<int> numbers;
        // ImageID settles the order of rows with the same number, so a duplicate number would show
        // up in the list in a stable place.
        const std::unique_ptr<sql::Result> rows = Db().Admin().Query(
            "SELECT Number FROM Images WHERE JobID=" + Job() + " AND Type=" + std::to_string(type) +
            " ORDER BY Number,ImageID");
        while (rows->Next())
            numbers << sql::ReadInt(*rows, 0);
        return numbers;
    }
    // An empty CNewImageInfo with flags 0 makes a blank image. Position -1 adds at the end; any
    // other is zero-based and names the image that the new one goes in front of.
    CObjectID Blank(int position = -1, int type = ImageTypeIndividual)
    {
        return Store().AddImage(type, position, CNewImageInfo(), 0, nullptr);
    }
    // The events of one added image, joined as the tests join the log. The match entry and the
    // image have the same id here, so one argument fills both places.
    static QString Added(const CObjectID& id, int number)
    {
        const QString text = id.toQString();
        return QStringLiteral("MatchAddedEvent(%1,);MatchImageAddedEvent(%2);ImageAddedEvent(%1,%2,stay)")
            .arg(text)
            .arg(number);
    }
};

// Positions count from 0 and numbers from 1. After four images are added, position 0 gives number
// 1 and moves the others to 2 to 5; position 2 then gives number 3 and moves b, c and d to 4, 5
// and 6.
TEST_F(ImagesSql, AddingNumbersAtTheEndAtAPositionAndInAnEmptyType)
{
    // A position in a type without images is not looked at.
    const CObjectID a = Blank(5);
    EXPECT_EQ(log.Take().join(';'), Added(a, 1));
    const CObjectID b = Blank();
    const CObjectID c = Blank();
    log.Take();
    const CObjectID d = Blank(-1);
    EXPECT_EQ(log.Take().join(';'), Added(d, 4));
    EXPECT_EQ(Numbers(), (QList<int>{1, 2, 3, 4}));

    const CObjectID first = Blank(0);
    EXPECT_EQ(log.Take().join(';'), Added(first, 1));
    const CObjectID middle = Blank(2);
    EXPECT_EQ(log.Take().join(';'), Added(middle, 3));
    EXPECT_EQ(Store().GetImagesOfType(ImageTypeIndividual), (QList<CObjectID>{first, a, middle, b, c, d}));
    EXPECT_EQ(Numbers(), (QList<int>{1, 2, 3, 4, 5, 6}));
    // Numbers() shows only that the numbers are complete. This shows that the new row itself has
    // number 3, rather than one of its neighbours.
    EXPECT_EQ(Count("SELECT Number FROM Images WHERE ImageID=" + Id(middle)), 3);

    // A fresh read agrees with what the store kept.
    Sql().ResetPeopleCaches();
    EXPECT_EQ(Store().GetImagesOfType(ImageTypeIndividual), (QList<CObjectID>{first, a, middle, b, c, d}));
    EXPECT_TRUE(Store().GetImagesOfType(ImageTypeGroup).isEmpty());
}

// With three images the positions 0 to 2 and -1 are taken. Position 3 is refused too: it does not
// mean the end.
TEST_F(ImagesSql, APositionOutOfRangeFailsAndLeavesTheJobUnchanged)
{
    Blank();
    Blank();
    Blank();
    log.Take();
    for (const int position : {3, 7, -2}) {
        try {
            Store().AddImage(ImageTypeIndividual, position, PictureInfo(8, 8), 0, nullptr);
            ADD_FAILURE() << "position " << position << " was taken";
        } catch (const std::out_of_range& e) {
            // The wording is part of what is tested, so a change to the message in the store
            // breaks this test.
            EXPECT_STREQ(e.what(), "invalid vector<T> subscript");
        }
        // The rows, the store's own count and the log are checked after every attempt, so the
        // position has to be refused before a row is written, a neighbour renumbered or an event
        // sent.
        EXPECT_EQ(Numbers(), (QList<int>{1, 2, 3})) << position;
        EXPECT_EQ(Store().GetImageCount(ImageTypeIndividual), 3);
        EXPECT_TRUE(log.Take().isEmpty());
    }
    // Replacing has the same upper limit: the last of three images is at position 2.
    EXPECT_THROW(Store().ReplaceImage(ImageTypeIndividual, 3, PictureInfo(8, 8), 0, nullptr), std::out_of_range);
}

// Gives every kind of input at once and follows each to its place: the path split over three
// columns, the mask in a table of its own, the processing in the row, the pictures in ImageBitmaps
// and the key and flags in the record.
TEST_F(ImagesSql, AnAddedImageHoldsItsColumnsPicturesAndRecord)
{
    CNewImageInfo info = PictureInfo(300, 200, QStringLiteral("C:\\Shoot\\IMG_0001.jpg"));
    info.MaskPath = u"C:\\Masks\\m1.png";
    info.Key = u"KEY23456";
    info.Created.Stamp(QDateTime(QDate(2023, 4, 5), QTime(6, 7, 8), Qt::UTC), QStringLiteral("bob@desk"));
    CImageProcessing processing;
    processing.Rotate = 1;
    processing.FlipHorizontal = true;
    processing.Sharpen = {true, 5, 60};
    const CObjectID image = Store().AddImage(ImageTypeGroup, -1, info, 0, &processing);
    const std::string row = "FROM Images WHERE ImageID=" + Id(image);
    EXPECT_EQ(Text("SELECT Path " + row), QStringLiteral("C:\\Shoot"));
    EXPECT_EQ(Text("SELECT Filename " + row), QStringLiteral("IMG_0001.jpg"));
    EXPECT_EQ(Text("SELECT Name " + row), QStringLiteral("IMG_0001"));
    EXPECT_EQ(Text("SELECT ImageKey " + row), QStringLiteral("KEY23456"));
    EXPECT_EQ(Text("SELECT CreatedBy " + row), QStringLiteral("bob@desk"));
    // In order: type -1 for a group, one quarter turn, no vertical flip, a horizontal flip, then
    // sharpening on with kernel 5 and strength 60.
    EXPECT_EQ(Text("SELECT CONCAT_WS(',',Type,Orientation,FlipVertical,FlipHorizontal,SharpenOn,SharpenKernel,"
                   "SharpenStrength) " + row),
              QStringLiteral("-1,1,0,1,1,5,60"));
    EXPECT_EQ(Text("SELECT ImageGID " + row).size(), 22);
    EXPECT_EQ(Text("SELECT Filename FROM ImageMasks WHERE ImageID=" + Id(image)), QStringLiteral("m1.png"));

    // The draft is turned as the processing says and reduced to the group budget; the final
    // picture is kept as it came.
    const QImage draft = QImage::fromData(Value("SELECT Thumbnail FROM ImageBitmaps WHERE ImageID=" + Id(image)).BlobMember());
    const QImage final = QImage::fromData(Value("SELECT Original FROM ImageBitmaps WHERE ImageID=" + Id(image)).BlobMember());
    EXPECT_EQ(final.size(), QSize(300, 200));
    ASSERT_FALSE(draft.isNull());
    // A 300 by 200 picture turned by one quarter is 200 by 300, so this one was small enough to
    // keep its full size.
    EXPECT_EQ(draft.width(), 200);
    EXPECT_EQ(draft.height(), 300);

    const CImageRecord record = Store().GetImageRecord(image);
    EXPECT_EQ(record.Key, u"KEY23456");
    // The record keeps the path whole, although the row holds it in parts.
    EXPECT_EQ(record.File, info.Path);
    // The mask picks three flags, of which only the lab flag may be set. Other flags are not
    // looked at.
    EXPECT_EQ(record.Flags & (ImageFlagBlank | ImageFlagInLab | ImageFlagLinked), DWORD(ImageFlagInLab));
    EXPECT_EQ(Store().GetImageGID(image).size(), 22u);
    EXPECT_EQ(Store().FindImageByGID(Store().GetImageGID(image)), image);
    EXPECT_EQ(Store().FindImageByKey(u"KEY23456"), image);
}

TEST_F(ImagesSql, BlankAndLinkedImagesStoreOnlyWhatTheyHave)
{
    const CObjectID blank = Blank();
    // A blank image still gets its ImageBitmaps row, with both pictures NULL.
    EXPECT_EQ(Count("SELECT COUNT(*) FROM ImageBitmaps WHERE Thumbnail IS NULL AND Original IS NULL AND ImageID=" +
                    Id(blank)),
              1);
    EXPECT_TRUE(Store().IsBlankImage(blank));
    // No key was given, so the store makes one of 8 characters. The next line checks that the
    // store and the row hold the same one.
    EXPECT_EQ(Text("SELECT ImageKey FROM Images WHERE ImageID=" + Id(blank)).size(), 8);
    EXPECT_EQ(sql::AsQString(Store().GetImageKey(blank)), Text("SELECT ImageKey FROM Images WHERE ImageID=" + Id(blank)));

    CImageProcessing processing;
    processing.Rotate = 2;
    const CObjectID linked =
        Store().AddImage(ImageTypeIndividual, -1, PictureInfo(20, 10, QStringLiteral("/pics/l.png")), 1, &processing);
    // With flag 1 only the thumbnail is stored, since the full picture stays in the linked file.
    EXPECT_EQ(Count("SELECT COUNT(*) FROM ImageBitmaps WHERE Thumbnail IS NOT NULL AND Original IS NULL AND ImageID=" +
                    Id(linked)),
              1);
    EXPECT_TRUE(Store().IsLinkedImage(linked));
    EXPECT_FALSE(Store().IsBlankImage(linked));
    EXPECT_EQ(CImageProcessing::CopyFromImageRecord(Store().GetImageRecord(linked)).Rotate, 2);
    // Read again, the linked image keeps its flag and finds its path from the row.
    Sql().ResetPeopleCaches();
    EXPECT_TRUE(Store().IsLinkedImage(linked));
    EXPECT_EQ(Store().GetImagePath(linked), u"/pics/l.png");
}

// What an added image answers at once is what it answers when its row is read again.
TEST_F(ImagesSql, AnAddedImageAnswersAsItsRowReadsBack)
{
    // The last two fields are the expected answers. They are never both true: a linked file
    // without a picture counts as linked, not as blank.
    struct Case {
        const char* name;
        bool picture;
        const char* path;
        int flags;
        bool blank;
        bool linked;
    };
    const Case cases[] = {
        {"stored picture with its file's name", true, "/pics/a.jpg", 0, false, false},
        {"stored picture without a name", true, "", 0, false, false},
        {"linked picture", true, "/pics/b.jpg", 1, false, true},
        {"linked file without a picture", false, "/pics/c.jpg", 1, false, true},
        {"blank", false, "", 0, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CNewImageInfo info = c.picture ? PictureInfo(20, 10, QString::fromLatin1(c.path)) : CNewImageInfo();
        // Set again for the case that has a path but no picture, where the info starts out empty.
        info.Path = W(QString::fromLatin1(c.path));
        const CObjectID image = Store().AddImage(ImageTypeIndividual, -1, info, c.flags, nullptr);
        // The first pass asks the store that has just added the image. The reset at the end of
        // that pass makes the second one answer from the row.
        for (const char* when : {"added", "read again"}) {
            SCOPED_TRACE(when);
            EXPECT_EQ(Store().IsBlankImage(image), c.blank);
            EXPECT_EQ(Store().IsLinkedImage(image), c.linked);
            EXPECT_TRUE(Store().IsImageInLab(image)) << "a new image is in the lab, as in a job file";
            Sql().ResetPeopleCaches();
        }
    }
}

TEST_F(ImagesSql, PicturesLeaveTheirRenditionsInTheAuxiliaryDatabase)
{
    // The job's preview sizes of individual images, as its open reads them.
    const std::string auxiliary = "`" + (Db().Name() + QStringLiteral("_aux")).toStdString() + "`";
    // Clears the sizes already there, so that the two inserted next are the only ones and exactly
    // two renditions can be expected.
    Db().Exec("DELETE FROM " + auxiliary + ".ImageSizes WHERE JobID=" + Job());
    Db().Exec("INSERT INTO " + auxiliary + ".ImageSizes (JobID,Type,Size,Quality) VALUES (" + Job() + ",-2,64,70),(" +
              Job() + ",-2,16,50)");
    // The sizes are read when the job is opened, so it is opened again after they were changed in
    // the table.
    ASSERT_TRUE(Document().OpenFile(Sql().GetJobPath(Sql().GetJobId()), 0));

    const CObjectID image =
        Store().AddImage(ImageTypeIndividual, -1, PictureInfo(1000, 500, QStringLiteral("/pics/r.jpg")), 0, nullptr);
    const std::string renditions = "FROM " + auxiliary + ".Images WHERE ImageID=" + Id(image);
    // One row for each size, with that size's quality and the file's name without its folder.
    EXPECT_EQ(Text("SELECT GROUP_CONCAT(CONCAT_WS(':',Size,Quality,Filename) ORDER BY Size) " + renditions),
              QStringLiteral("16:50:r.jpg,64:70:r.jpg"));
    const QImage largest = QImage::fromData(Value("SELECT Image " + renditions + " AND Size=64").BlobMember(), "PNG");
    ASSERT_FALSE(largest.isNull());
    // Size is a budget in units of 1024 bytes at three bytes a pixel. For 64 that is 65536 / 3, or
    // 21845 pixels, so the 1000 by 500 picture has to shrink to about 209 by 104.
    EXPECT_LE(largest.width() * largest.height() * 3, 64 * 1024);
    // Whole pixels can't keep the ratio of 2 exactly, hence the tolerance.
    EXPECT_NEAR(double(largest.width()) / largest.height(), 2.0, 0.05);

    // New pictures replace them; a blank image has none.
    Store().ReplaceImageBitmaps(image, Picture(300, 300));
    const QImage square = QImage::fromData(Value("SELECT Image " + renditions + " AND Size=16").BlobMember(), "PNG");
    EXPECT_EQ(square.width(), square.height());
    // Still two rows after the new picture, so the renditions were replaced and not added to.
    EXPECT_EQ(Count("SELECT COUNT(*) " + renditions), 2);
    const CObjectID blank = Blank();
    EXPECT_EQ(Count("SELECT COUNT(*) FROM " + auxiliary + ".Images WHERE ImageID=" + Id(blank)), 0);
}

TEST_F(ImagesSql, APictureThatDoesNotEncodeIsRefusedBeforeAnythingIsWritten)
{
    Blank();
    log.Take();
    CNewImageInfo info;
    // The object exists but has nothing to encode, which is a different case from no picture at
    // all: that would simply make a blank image.
    ASSERT_EQ(ovuImage::CreateImage(&info.Bitmap), S_OK); // a picture object without pixels
    for (const int flags : {0, 2}) {
        EXPECT_THROW(Store().AddImage(ImageTypeIndividual, -1, info, flags, nullptr), CMyException) << flags;
        EXPECT_EQ(Numbers(), QList<int>{1});
        // The query is not limited to a job. It gives 1 because the blank image's row is the only
        // one in this database.
        EXPECT_EQ(Count("SELECT COUNT(*) FROM ImageBitmaps"), 1);
        EXPECT_TRUE(log.Take().isEmpty());
    }
    // The writers the other parts use answer false and keep the pictures there are.
    const CObjectID image = Store().GetImageByNumber(1, ImageTypeIndividual);
    CImagesSql& images = Sql().GetImages();
    // The second picture could be encoded, but the first can't, so the whole write is refused and
    // neither is stored.
    EXPECT_FALSE(images.WriteImageBitmaps(image, info.Bitmap, Picture(4, 4)));
    EXPECT_FALSE(images.WriteImageThumbnail(image, info.Bitmap));
    EXPECT_EQ(Count("SELECT COUNT(*) FROM ImageBitmaps WHERE Thumbnail IS NULL AND ImageID=" + Id(image)), 1);
    // The same call with a real picture succeeds, so the refusals above came from the picture and
    // not from the image or the row.
    EXPECT_TRUE(images.WriteImageThumbnail(image, Picture(4, 4)));
    EXPECT_TRUE(QImage::fromData(Value("SELECT Thumbnail FROM ImageBitmaps WHERE ImageID=" + Id(image)).BlobMember())
                    .size() == QSize(4, 4));
}

// Puts a row for the second of four images into every table listed below, removes the image and
// expects those rows to go with it, while the view set and the subject they refer to stay.
TEST_F(ImagesSql, RemovingTakesEverythingOfTheImageAndLeavesANumberGap)
{
    const CObjectID a = Blank();
    const CObjectID b = Store().AddImage(ImageTypeIndividual, -1, PictureInfo(8, 8), 0, nullptr);
    const CObjectID c = Blank();
    const CObjectID d = Blank();
    const std::string id = Id(b);
    Db().Exec("INSERT INTO ImageViewSets (JobID,Code) VALUES (" + Job() + ",'Wide')");
    // The last insert id has to be read before the next insert replaces it.
    const std::string view = std::to_string(Db().Admin().GetLastInsertId());
    Db().Exec("INSERT INTO Subjects (JobID,SubjectKey) VALUES (" + Job() + ",'S1')");
    const std::string subject = std::to_string(Db().Admin().GetLastInsertId());
    // Each text completes an INSERT INTO. ImageBitmaps is missing here because adding the image
    // with a picture has already written its row.
    const std::vector<std::string> children = {
        "ImageViews (ImageViewID,ImageID) VALUES (" + view + "," + id + ")",
        "ImageMasks (ImageID,Filename) VALUES (" + id + ",'m.png')",
        "ImageChromaKeys (ImageID,IsOn) VALUES (" + id + ",1)",
        "ImageFaceControls (ImageID) VALUES (" + id + ")",
        "ImageFaces (ImageID,FaceIndex) VALUES (" + id + ",0)",
        "ImageMarks (ImageID,Head) VALUES (" + id + ",1)",
        "ImagePoses (ImageID,SubjectID,Pose) VALUES (" + id + "," + subject + ",'A')",
        "ImageRetouches (ImageID,RetouchedBy) VALUES (" + id + ",'me')",
        "ImageDetails (ImageID) VALUES (" + id + ")",
        "ImageExtras (ImageID,FieldName,TextValue) VALUES (" + id + ",'n','v')",
        "ImageMatches (ImageID,SubjectID) VALUES (" + id + "," + subject + ")",
    };
    for (const std::string& child : children)
        Db().Exec("INSERT INTO " + child);
    const char* const tables[] = {"ImageBitmaps", "ImageViews", "ImageMasks", "ImageChromaKeys", "ImageFaceControls",
                                  "ImageFaces", "ImageMarks", "ImagePoses", "ImageRetouches", "ImageDetails",
                                  "ImageExtras", "ImageMatches"};
    // Every table must have its row before the removal. Otherwise the count of 0 afterwards would
    // prove nothing.
    for (const char* table : tables)
        ASSERT_EQ(Count(std::string("SELECT COUNT(*) FROM ") + table + " WHERE ImageID=" + id), 1) << table;
    log.Take();

    // Unlike the job file, removing announces no changes for the images behind the gap, because
    // their rows are left as they are.
    Store().RemoveImage(b);
    EXPECT_EQ(log.Take(), (QStringList{QStringLiteral("ImageRemovingEvent(%1,2)").arg(b.toQString()),
                                       QStringLiteral("MatchRemovedEvent(%1)").arg(b.toQString()),
                                       QStringLiteral("ImageRemovedEvent(%1,2)").arg(b.toQString())}));
    for (const char* table : tables)
        EXPECT_EQ(Count(std::string("SELECT COUNT(*) FROM ") + table + " WHERE ImageID=" + id), 0) << table;
    EXPECT_EQ(Count("SELECT COUNT(*) FROM Subjects WHERE SubjectID=" + subject), 1);
    EXPECT_EQ(Count("SELECT COUNT(*) FROM ImageViewSets WHERE ImageViewID=" + view), 1);

    // The rows keep 1, 3 and 4, but the store counts places: c, with 3 in its row, is image 2, and
    // d, with 4, is image 3.
    EXPECT_EQ(Numbers(), (QList<int>{1, 3, 4}));
    EXPECT_EQ(Store().GetImageNumber(c), 2);
    EXPECT_EQ(Store().GetImageNumber(d), 3);
    EXPECT_EQ(Store().GetImageByNumber(3, ImageTypeIndividual), d);
    EXPECT_FALSE(Store().ImageExists(b));
    // A fresh read has to close the gap in the same way as the list that the store adjusted on
    // removal.
    Sql().ResetPeopleCaches();
    EXPECT_EQ(Store().GetImagesOfType(ImageTypeIndividual), (QList<CObjectID>{a, c, d}));
    EXPECT_EQ(Store().GetImageNumber(d), 3);

    // Adding after a gap takes the number after the highest.
    const CObjectID e = Blank();
    // The highest number in the rows is 4, so the new row gets 5, while the store calls it image
    // 4. Counting the images instead would have given a number already in use.
    EXPECT_EQ(Count("SELECT Number FROM Images WHERE ImageID=" + Id(e)), 5);
    EXPECT_EQ(Store().GetImageNumber(e), 4);

    // An id the job does not hold is announced with number 0 and removes nothing.
    log.Take();
    const CObjectID none(QStringLiteral("987654"));
    Store().RemoveImages({none});
    EXPECT_EQ(log.Take(), (QStringList{QStringLiteral("ImageRemovingEvent(987654,0)"),
                                       QStringLiteral("MatchRemovedEvent(987654)"),
                                       QStringLiteral("ImageRemovedEvent(987654,0)")}));
    EXPECT_EQ(Numbers().size(), 4);
}

// Two workstations: each a store of its own on a connection of its own, adding at once.
TEST_F(ImagesSql, TwoWorkstationsAddingAtOnceNeverShareANumber)
{
    // One image exists beforehand, so an insert at position 0 finds something to go in front of
    // from the start.
    Blank();
    constexpr int kEach = 25;
    std::vector<std::unique_ptr<CTheDocumentSQL>> stations;
    for (int i = 0; i < 2; ++i) {
        // Neither station shares a connection or a remembered list with the other, so only the
        // database can keep their numbers apart.
        stations.push_back(std::make_unique<CTheDocumentSQL>(Db().Connect(), nullptr));
        ASSERT_TRUE(stations.back()->OpenJob(Sql().GetJobId(), CTheDocumentSQL::OpenNoAuxiliary));
        stations.back()->GetImageCount(ImageTypeIndividual); // each knows the list as it was
    }
    std::atomic<int> failures{0};
    // Both threads wait for this flag, so that the first one does not finish its work before the
    // second has started.
    std::atomic<bool> go{false};
    std::vector<std::thread> threads;
    for (int s = 0; s < 2; ++s) {
        // The station index is captured by value, because the loop goes on to change s while the
        // thread runs.
        threads.emplace_back([&, s] {
            while (!go)
                std::this_thread::yield();
            for (int i = 0; i < kEach; ++i) {
                CNewImageInfo info;
                // The station and a padded counter make each key unique: station 1 at its eighth
                // image writes W1K0007. The count of distinct keys then shows that no image was
                // lost.
                info.Key = QStringLiteral("W%1K%2").arg(s).arg(i, 4, 10, QLatin1Char('0')).toStdU16String();
                // Half at the end, half in front of the images the station knows of.
                try {
                    // Of 25 images, the 13 with an even index go to the end and the 12 with an odd
                    // index go to the front, so both ways of numbering compete.
                    stations[std::size_t(s)]->AddImage(ImageTypeIndividual, i % 2 ? 0 : -1, info, 0, nullptr);
                } catch (...) {
                    // An exception that left the thread's function would end the whole program. It
                    // is counted here and reported after the join.
                    ++failures;
                }
            }
        });
    }
    go = true;
    for (std::thread& thread : threads)
        thread.join();
    EXPECT_EQ(failures, 0);
    QList<int> expected;
    // The first image and 25 from each station make 51, numbered from 1 without a gap or a repeat.
    for (int n = 1; n <= 2 * kEach + 1; ++n)
        expected << n;
    EXPECT_EQ(Numbers(), expected);
    EXPECT_EQ(Count("SELECT COUNT(DISTINCT ImageKey) FROM Images WHERE JobID=" + Job()), 2 * kEach + 1);
    // Each station counts the first image and its own 25, which is 26. It does not see the other's
    // additions, since it has not read the list again.
    for (auto& station : stations)
        EXPECT_EQ(station->GetImageCount(ImageTypeIndividual), kEach + 1);
}

// Takes an image from a job file into the SQL job. The record asks for number 3, which is in use,
// so the new image takes it and the old third to fifth move to 4 to 6.
TEST_F(ImagesSql, AnInsertedImageTakesItsPlaceByItsNumber)
{
    QList<CObjectID> groups;
    for (int i = 0; i < 5; ++i)
        groups << Blank(-1, ImageTypeGroup);
    WkzImageStoreMaker source;
    const CObjectID original = source.Document().Impl().AddImage(
        ImageTypeGroup, -1, PictureInfo(64, 32, QStringLiteral("/shoot/G7.jpg")), 0, nullptr);
    CImageRecord record = source.Document().Impl().GetImageRecord(original);
    record.Number = 3;
    // Without a global id and a key the store has to find its own. The first then comes from the
    // record's id and the second is newly made, as checked further down.
    record.Gid.clear();
    record.Key.clear();
    record.Crop = CCropScale(0.1, -0.2, 1.5);
    record.Rotation = 12;
    // The check on ImageGID below holds only for an id of 22 characters, so this is made sure of
    // first.
    ASSERT_EQ(record.Id.text().size(), 22u);
    log.Take();

    const CObjectID inserted = Store().InsertImage(source.Document().Impl(), record);
    const QStringList events = log.Take();
    ASSERT_FALSE(events.isEmpty());
    EXPECT_EQ(events.filter(QRegularExpression(QStringLiteral("^ImageAddedEvent"))),
              QStringList{QStringLiteral("ImageAddedEvent(%1,3,stay)").arg(inserted.toQString())});
    EXPECT_EQ(Numbers(ImageTypeGroup), (QList<int>{1, 2, 3, 4, 5, 6}));
    EXPECT_EQ(Count("SELECT Number FROM Images WHERE ImageID=" + Id(inserted)), 3);
    EXPECT_EQ(Store().GetImageNumber(inserted), 3);
    EXPECT_EQ(Store().GetImageNumber(groups[2]), 4);
    EXPECT_EQ(Store().GetImagesOfType(ImageTypeGroup),
              (QList<CObjectID>{groups[0], groups[1], inserted, groups[2], groups[3], groups[4]}));

    const std::string row = "FROM Images WHERE ImageID=" + Id(inserted);
    EXPECT_EQ(Text("SELECT ImageGID " + row), record.Id.toQString()); // a 22-character id is its own GID
    EXPECT_EQ(Text("SELECT ImageKey " + row).size(), 8);
    // CONCAT_WS leaves out NULL values, so this text also shows that none of these columns is
    // NULL. Sharpening is off with strength 100, followed by the rotation, the two crop offsets
    // and the scale.
    EXPECT_EQ(Text("SELECT CONCAT_WS(',',Filename,Name,SharpenOn,SharpenStrength,Rotate,CropX,CropY,Scale) " + row),
              QStringLiteral("G7.jpg,G7,0,100,12,0.1,-0.2,1.5"));
    EXPECT_EQ(Count("SELECT COUNT(*) " + row + " AND TrimX IS NULL AND TrimY IS NULL"), 1);
    // The record holds no pixels. They have to come from the source store that is passed along
    // with it.
    const QImage final = QImage::fromData(Value("SELECT Original FROM ImageBitmaps WHERE ImageID=" + Id(inserted)).BlobMember());
    EXPECT_EQ(final.size(), QSize(64, 32));

    // A record without a number of its own goes after the others.
    record.Number = -1;
    // The same source image goes in a second time. With six images there, the number -1 leads to
    // 7.
    const CObjectID last = Store().InsertImage(source.Document().Impl(), record);
    EXPECT_EQ(Store().GetImageNumber(last), 7);
    EXPECT_EQ(Numbers(ImageTypeGroup).last(), 7);
}

TEST_F(ImagesSql, ReplacingChangesTheRowPicturesAndMaskTogether)
{
    // Puts the image under test at position 1 with number 2, so that mixing up the two would be
    // noticed.
    Blank();
    CNewImageInfo info = PictureInfo(30, 20, QStringLiteral("/old/a.jpg"));
    info.MaskPath = u"/old/mask.png";
    const CObjectID image = Store().AddImage(ImageTypeIndividual, -1, info, 0, nullptr);
    // Noted before the replacement, since the image must keep its key while its file, pictures and
    // mask change.
    const CStringW key = Store().GetImageKey(image);
    log.Take();
    CImageProcessing processing;
    processing.FlipVertical = true;
    EXPECT_EQ(Store().ReplaceImage(ImageTypeIndividual, 1, PictureInfo(50, 10, QStringLiteral("/new/b.png")), 0,
                                   &processing),
              image);
    // The call takes the zero-based position 1, and the event carries the number 2.
    EXPECT_EQ(log.Take(), (QStringList{QStringLiteral("ImageReplacedEvent(%1,2)").arg(image.toQString()),
                                       QStringLiteral("MatchChangedEvent(%1)").arg(image.toQString())}));
    const std::string row = "FROM Images WHERE ImageID=" + Id(image);
    EXPECT_EQ(Text("SELECT CONCAT_WS(',',Path,Filename,Name,FlipVertical) " + row), QStringLiteral("/new,b.png,b,1"));
    // The new info names no mask, so the mask row of the old picture has to go instead of staying
    // with a picture it does not belong to.
    EXPECT_EQ(Count("SELECT COUNT(*) FROM ImageMasks WHERE ImageID=" + Id(image)), 0);
    const QImage final = QImage::fromData(Value("SELECT Original FROM ImageBitmaps WHERE ImageID=" + Id(image)).BlobMember());
    EXPECT_EQ(final.size(), QSize(50, 10));
    EXPECT_EQ(Store().GetImageKey(image), key);
    EXPECT_EQ(Store().GetImagePath(image), u"/new/b.png"); // read again from the row
    EXPECT_EQ(Store().GetImageNumber(image), 2);

    // A linked replacement keeps only the draft; a mask path comes back as a row.
    CNewImageInfo linked = PictureInfo(10, 10, QStringLiteral("/new/c.png"));
    linked.MaskPath = u"/new/m2.png";
    Store().ReplaceImage(ImageTypeIndividual, 1, linked, 1, nullptr);
    // The full picture stored by the earlier replacement must be cleared, or the linked image
    // would keep an outdated original.
    EXPECT_EQ(Count("SELECT COUNT(*) FROM ImageBitmaps WHERE Original IS NULL AND Thumbnail IS NOT NULL AND ImageID=" +
                    Id(image)),
              1);
    EXPECT_EQ(Text("SELECT Filename FROM ImageMasks WHERE ImageID=" + Id(image)), QStringLiteral("m2.png"));
}

// The copy of image 1 becomes number 2 and moves b and c to 3 and 4. It takes over the row's
// columns, the chroma key and both pictures, but not the marks.
TEST_F(ImagesSql, DuplicatingCopiesTheRowAfterItsSource)
{
    const CObjectID a = Store().AddImage(ImageTypeIndividual, -1, PictureInfo(8, 8, QStringLiteral("/p/a.jpg")), 0, nullptr);
    const CObjectID b = Blank();
    const CObjectID c = Blank();
    Db().Exec("UPDATE Images SET IsOff=1,IsTagged=1,IsInLab=1,Preference=3 WHERE ImageID=" + Id(a));
    Db().Exec("INSERT INTO ImageChromaKeys (ImageID,IsOn,Profile) VALUES (" + Id(a) + ",1,'p')");
    Db().Exec("INSERT INTO ImageMarks (ImageID,Head) VALUES (" + Id(a) + ",1)");
    // The columns were changed behind the store's back, so what it remembers has to be dropped
    // before the image is copied.
    Sql().ResetPeopleCaches();
    log.Take();
    const CObjectID copy = Store().DuplicateImage(a, false);
    ASSERT_FALSE(copy.IsEmpty());
    EXPECT_EQ(Store().GetImagesOfType(ImageTypeIndividual), (QList<CObjectID>{a, copy, b, c}));
    EXPECT_EQ(Numbers(), (QList<int>{1, 2, 3, 4}));
    const std::string row = "FROM Images WHERE ImageID=" + Id(copy);
    // After the number 2, IsDuplicate is 1 for the copy. The other values are those set on the
    // source above.
    EXPECT_EQ(Text("SELECT CONCAT_WS(',',Number,IsDuplicate,IsOff,IsTagged,IsInLab,Preference,Filename) " + row),
              QStringLiteral("2,1,1,1,1,3,a.jpg"));
    EXPECT_EQ(Count("SELECT COUNT(*) FROM ImageChromaKeys WHERE ImageID=" + Id(copy)), 1);
    EXPECT_EQ(Count("SELECT COUNT(*) FROM ImageMarks WHERE ImageID=" + Id(copy)), 0);
    EXPECT_EQ(Count("SELECT COUNT(*) FROM ImageBitmaps WHERE Original IS NOT NULL AND ImageID=" + Id(copy)), 1);
    // A global id has to stay unique, so the copy gets one of its own.
    EXPECT_NE(Text("SELECT ImageGID " + row), Text("SELECT ImageGID FROM Images WHERE ImageID=" + Id(a)));
    const QStringList events = log.Take();
    EXPECT_EQ(events.first(), QStringLiteral("ImageImportStartEvent"));
    // The second argument is the entry that the copy is placed before, here b.
    EXPECT_TRUE(events.contains(QStringLiteral("MatchAddedEvent(%1,%2)").arg(copy.toQString(), b.toQString())))
        << events.join(' ').toStdString();
    EXPECT_TRUE(events.contains(QStringLiteral("ImageAddedEvent(%1,2,stay)").arg(copy.toQString())));
    // Even a single copy is announced as an import, with a start event first and a stop event
    // last.
    EXPECT_EQ(events.last(), QStringLiteral("ImageImportStopEvent(completed)"));
}

TEST_F(ImagesSql, ImageFilesOfTheImportAreLinkedIndividualImages)
{
    Blank();
    QImage opaque(16, 12, QImage::Format_RGB32);
    opaque.fill(Qt::blue);
    // The two pictures differ in their alpha: this one is almost transparent, and its thumbnail is
    // expected in another format than the opaque one's.
    QImage clear(16, 12, QImage::Format_ARGB32);
    clear.fill(QColor(0, 0, 0, 10));
    Db().Exec("INSERT INTO Folders (JobID,FolderKey,Name) VALUES (" + Job() + ",'F1','Class')");
    const CObjectID folder(QString::number(Db().Admin().GetLastInsertId()));
    log.Take();
    const CObjectID image = Store().AddImageFile(QStringLiteral("D:\\Shoot\\IMG_0001.JPG"), QStringLiteral("Ann"),
                                                 opaque, QStringLiteral("ignored"), folder);
    EXPECT_EQ(log.Take().join(';'), Added(image, 2));
    const std::string row = "FROM Images WHERE ImageID=" + Id(image);
    // The given name Ann is used instead of the file's own, the backslashes in the folder are
    // turned into slashes, and the row gets the folder's id. Type -2 is an individual image.
    EXPECT_EQ(Text("SELECT CONCAT_WS(',',Type,Number,Path,Filename,Name,FolderID) " + row),
              QStringLiteral("-2,2,D:/Shoot,IMG_0001.JPG,Ann,") + folder.toQString());
    EXPECT_EQ(Text("SELECT ImageKey " + row), sql::AsQString(Store().GetImageKey(image)));
    const QByteArray jpeg = Value("SELECT Thumbnail FROM ImageBitmaps WHERE ImageID=" + Id(image)).BlobMember();
    // JPEG data starts with these two bytes. The transparent picture below has to begin with PNG's
    // signature instead, as JPEG can't keep its alpha.
    EXPECT_TRUE(jpeg.startsWith("\xFF\xD8"));
    EXPECT_EQ(Count("SELECT COUNT(*) FROM ImageBitmaps WHERE Original IS NULL AND ImageID=" + Id(image)), 1);
    const CImageRecord record = Store().GetImageRecord(image);
    // Right after adding, the record holds the file's name without folder or extension.
    EXPECT_EQ(record.File, u"IMG_0001");
    EXPECT_EQ(record.Flags, DWORD(ImageFlagInLab | ImageFlagLinked));

    const CObjectID png = Store().AddImageFile(QStringLiteral("/shoot/b.png"), QString(), clear, QString(), CObjectID());
    EXPECT_TRUE(Value("SELECT Thumbnail FROM ImageBitmaps WHERE ImageID=" + Id(png)).BlobMember().startsWith("\x89PNG"));
    // CONCAT_WS would skip a NULL folder without a trace, so IFNULL turns it into a visible word.
    EXPECT_EQ(Text("SELECT CONCAT_WS(',',Path,Filename,IFNULL(FolderID,'none')) FROM Images WHERE ImageID=" + Id(png)),
              QStringLiteral("/shoot,b.png,none"));
    EXPECT_EQ(Store().FindImageByFileName(u"b.png", ImageTypeIndividual), QList<CObjectID>{png});
    // The image is found by its given name and without regard to case, although its file is called
    // IMG_0001.JPG.
    EXPECT_EQ(Store().FindImageByFileName(u"ann", ImageTypeIndividual), QList<CObjectID>{image});
    EXPECT_TRUE(Store().FindImageByFileName(u"b.png", ImageTypeGroup).isEmpty());
}

// A file named by a text import comes in upright by its orientation tag: the row keeps the
// turn and mirror, the thumbnail shows the picture upright, and so does the linked file read
// through the row.
TEST_F(ImagesSql, AnImageFileTakesItsOrientationTag)
{
    QTemporaryDir folder;
    // The Exif orientation tag has the values 1 to 8: four turns, each with and without a mirror.
    for (int value = 1; value <= 8; ++value) {
        const QString path = folder.filePath(QStringLiteral("IMG_%1.jpg").arg(value));
        orientedjpeg::WriteJpeg(path, orientedjpeg::Quarters(), value);
        const CObjectID image =
            Store().AddImageFile(path, QString(), orientedjpeg::Stored(path), QString(), CObjectID());
        const PictureOrientation expected = OrientationOfExifValue(value);
        EXPECT_EQ(Text("SELECT CONCAT_WS(',',Orientation,FlipVertical,FlipHorizontal) FROM Images WHERE ImageID=" +
                       Id(image)),
                  QStringLiteral("%1,%2,%3")
                      .arg(expected.leftQuarters)
                      .arg(int(expected.flipVertical))
                      .arg(int(expected.flipHorizontal)));
        const QImage upright = orientedjpeg::Upright(path);
        // The thumbnail has its turn already in its pixels, while the linked file is turned when
        // it is read. Both have to match the same upright picture, so a turn applied twice or not
        // at all would show in one of them.
        EXPECT_TRUE(orientedjpeg::ShowsAs(Store().GetThumbnailImage(image, true), upright)) << value;
        EXPECT_TRUE(orientedjpeg::ShowsAs(BitmapToQImage(Store().GetFinalBitmap(image)), upright)) << value;
    }
}

// The mask argument has three cases: a path is stored, an empty text sets the mask's Filename to
// NULL but keeps the row, and a null pointer leaves the mask as it is.
TEST_F(ImagesSql, FileNamesAndPathsAreWrittenWhereTheRowKeepsThem)
{
    const CObjectID image = Blank();
    const CStringW mask = u"C:\\m\\mask.png";
    EXPECT_TRUE(Store().SetImageFileNames(image, u"C:\\pics\\x.jpg", &mask));
    EXPECT_EQ(Text("SELECT CONCAT_WS(',',Path,Filename,Name) FROM Images WHERE ImageID=" + Id(image)),
              QStringLiteral("C:\\pics,x.jpg,x"));
    EXPECT_EQ(Text("SELECT Filename FROM ImageMasks WHERE ImageID=" + Id(image)), QStringLiteral("mask.png"));
    EXPECT_EQ(Store().GetImagePath(image), u"C:\\pics\\x.jpg");
    EXPECT_EQ(Store().GetImageRecord(image).MaskFile, mask);
    const CStringW none;
    Store().SetImageFileNames(image, u"C:\\pics\\y.jpg", &none);
    EXPECT_EQ(Count("SELECT COUNT(*) FROM ImageMasks WHERE Filename IS NULL AND ImageID=" + Id(image)), 1);
    Store().SetImageFileNames(image, u"C:\\pics\\z.jpg", nullptr);
    // Still one row with a NULL name after the null pointer: the mask row was neither removed nor
    // filled.
    EXPECT_EQ(Count("SELECT COUNT(*) FROM ImageMasks WHERE Filename IS NULL AND ImageID=" + Id(image)), 1);

    Sql().GetImages().ClearImagePathColumn();
    EXPECT_EQ(Count("SELECT COUNT(*) FROM Images WHERE Path IS NOT NULL AND JobID=" + Job()), 0);
    EXPECT_EQ(Store().GetImagePath(image), u"C:\\pics\\z.jpg"); // the cached record keeps its path
    Sql().ResetPeopleCaches();
    // With the Path column cleared, a fresh read has only the Filename left to answer with.
    EXPECT_EQ(Store().GetImagePath(image), u"z.jpg");
}

// Both calls answer with an empty id and leave no row and no event, so a caller has to test the id
// instead of waiting for an exception.
TEST_F(ImagesSql, TheSqlStoreAddsNeitherIndexedNorCopiedImages)
{
    EXPECT_TRUE(Store().AddIndexedImage(ImageTypeIndividual, 4, PictureInfo(8, 8), 0, nullptr).IsEmpty());
    WkzImageStoreMaker other;
    // The source is an image that really exists in its own store, so the empty answer comes from
    // the SQL store and not from a missing source.
    const CObjectID source = other.AddBlankImage(ImageTypeIndividual);
    EXPECT_TRUE(Store().AddImageFromBitmap(-1, other.Document().Impl(), source, true).IsEmpty());
    EXPECT_EQ(Count("SELECT COUNT(*) FROM Images WHERE JobID=" + Job()), 0);
    EXPECT_TRUE(log.Take().isEmpty());
}

} // namespace
} // namespace imagetest
