// The image records contract on the job file, and what only the job file does: indexed
// images, the renumbering events and the match table told of every number.

#include "imagerecordscontract.h"

#include <QRegularExpression>

namespace imagetest {

// Runs the shared contract's tests against the job file store, then adds tests for that store
// alone, all on the same maker. The event tests build images, empty the log with log.Take(), make
// one change and compare the events it left with a list in exact order or by position. The log has
// to be emptied just before the change, because adding images leaves events of its own. The
// remaining tests ask the store afterwards for numbers, sizes, link state and files.
INSTANTIATE_TYPED_TEST_SUITE_P(JobFile, ImageRecordsContract, ::testing::Types<WkzImageStoreMaker>);

namespace {

class ImageRecordsWkz : public ImageContractTest<WkzImageStoreMaker> {
protected:
    // A position of -1 puts the image after the others and 0 puts it in front. Each image is a
    // stored 20 by 10 picture, so a test that uses another size can tell the two apart.
    CObjectID Add(int position = -1)
    {
        return Store().AddImage(ImageTypeIndividual, position, PictureInfo(20, 10), 0, nullptr);
    }
    static QString Id(const CObjectID& id) { return id.toQString(); }
};

// Of four images the second goes, so the third and fourth become 2 and 3. The removal events carry
// the old number 2. All remaining match entries are announced inside one Begin and End pair, even
// the first, whose number stays 1, while ImageChangedEvent comes only for the two images that
// moved.
TEST_F(ImageRecordsWkz, RemovingAnnouncesTheRenumberedImagesAfterTheMatchTable)
{
    QList<CObjectID> images;
    for (int i = 0; i < 4; ++i)
        images << Add();
    CTheDocumentImpl& store = Store();
    // Taken before the removal, since the id of the removed entry is needed for the expected
    // MatchRemovedEvent and can't be asked for afterwards.
    const QList<CObjectID> entries = store.GetMatchEntries();
    ASSERT_EQ(entries.size(), 4);
    log.Take();
    store.RemoveImage(images[1]);
    EXPECT_EQ(log.Take(), (QStringList{
                              QStringLiteral("ImageRemovingEvent(%1,2)").arg(Id(images[1])),
                              QStringLiteral("MatchRemovedEvent(%1)").arg(Id(entries[1])),
                              QStringLiteral("ImageRemovedEvent(%1,2)").arg(Id(images[1])),
                              QStringLiteral("MatchMultipleBeginEvent"),
                              QStringLiteral("MatchChangedEvent(%1)").arg(Id(entries[0])),
                              QStringLiteral("MatchChangedEvent(%1)").arg(Id(entries[2])),
                              QStringLiteral("MatchChangedEvent(%1)").arg(Id(entries[3])),
                              QStringLiteral("MatchMultipleEndEvent"),
                              QStringLiteral("ImageChangedEvent(%1,2)").arg(Id(images[2])),
                              QStringLiteral("ImageChangedEvent(%1,3)").arg(Id(images[3])),
                          }));
    // This entry stood for image 4 and has to follow it down to 3.
    EXPECT_EQ(store.GetMatchImageNumber(entries[3]), 3);
}

// With a at 1 and b at 2, adding at position 0 gives the new image number 1 and moves a to 2 and b
// to 3.
TEST_F(ImageRecordsWkz, AddingInFrontRenumbersTheMatchTableBeforeTheAddition)
{
    const CObjectID a = Add();
    const CObjectID b = Add();
    log.Take();
    const CObjectID first = Add(0);
    const QStringList events = log.Take();
    const int added = events.indexOf(QStringLiteral("ImageAddedEvent(%1,1,stay)").arg(Id(first)));
    // indexOf answers -1 for an event that is not there, so the test stops here rather than
    // compare positions with -1.
    ASSERT_GE(added, 0) << events.join(' ').toStdString();
    // The entries of the moved images changed before the new image was announced.
    EXPECT_LT(events.indexOf(QRegularExpression(QStringLiteral("^MatchChangedEvent"))), added);
    EXPECT_EQ(events.last(), QStringLiteral("MatchImageAddedEvent(1)"));
    EXPECT_EQ(Store().GetImageNumber(b), 3);
    EXPECT_EQ(Store().GetImageNumber(a), 2);
    // Looks up each entry's image in two ways, by the id it holds and by the number it holds. Both
    // must lead to the same image after the move.
    for (const CObjectID& entry : Store().GetMatchEntries())
        EXPECT_EQ(Store().GetMatchImage(entry), Store().GetImageByNumber(Store().GetMatchImageNumber(entry), ImageTypeIndividual));
}

// Number 5 is given to the only image, so numbers 1 to 4 stay without one. The second call for 5
// keeps the id, swaps the picture from 20 by 10 to 30 by 10 and leaves the count at 1.
TEST_F(ImageRecordsWkz, AnIndexedNumberInUseIsReplacedAndAFreeOneAdded)
{
    CTheDocumentImpl& store = Store();
    const CObjectID five = store.AddIndexedImage(ImageTypeIndividual, 5, PictureInfo(20, 10), 0, nullptr);
    EXPECT_EQ(store.GetImageNumber(five), 5);
    EXPECT_TRUE(store.GetImageByNumber(1, ImageTypeIndividual).IsEmpty());
    log.Take();
    const CObjectID again = store.AddIndexedImage(ImageTypeIndividual, 5, PictureInfo(30, 10), 0, nullptr);
    EXPECT_EQ(again, five);
    const QStringList events = ImageEventsOnly(log.Take());
    EXPECT_EQ(events, QStringList{QStringLiteral("ImageReplacedEvent(%1,5)").arg(Id(five))});
    EXPECT_EQ(store.GetBitmapSize(five, true), QSize(30, 10));
    EXPECT_EQ(store.GetImageCount(ImageTypeIndividual), 1);
}

// The second image asks for the id that the first already has. It must get another one, and the
// first must keep its record and picture.
TEST_F(ImageRecordsWkz, AnIdTheJobHoldsIsNotTakenTwice)
{
    const CObjectID a = Add();
    CNewImageInfo info = PictureInfo(20, 10);
    info.GlobalId = a.text();
    const CObjectID b = Store().AddImage(ImageTypeIndividual, -1, info, 0, nullptr);
    EXPECT_NE(a, b);
    EXPECT_EQ(Store().GetBitmapSize(a, true), QSize(20, 10));
    EXPECT_EQ(Store().GetImageCount(ImageTypeIndividual), 2);
}

// The copy takes its link state from its source: linked from linked, stored from stored.
TEST_F(ImageRecordsWkz, DuplicateOfALinkedImageStaysLinked)
{
    const QString file = QDir(QString::fromStdU16String(MakerRef().Folder())).filePath(QStringLiteral("dup.png"));
    QImage pixels(16, 8, QImage::Format_RGB32);
    pixels.fill(Qt::red);
    ASSERT_TRUE(pixels.save(file, "png"));
    const CObjectID linked = Store().AddImage(ImageTypeIndividual, -1, PictureInfo(16, 8, file), 1, nullptr);
    const CObjectID copy = Store().DuplicateImage(linked, true);
    EXPECT_TRUE(Store().IsLinkedImage(copy));
    EXPECT_EQ(Store().GetBitmapSize(copy, true), QSize(16, 8));
    const CObjectID stored = Add();
    EXPECT_FALSE(Store().IsLinkedImage(Store().DuplicateImage(stored, false)));
}

TEST_F(ImageRecordsWkz, LinkedPathsFromTheJobStayInsideItsFolder)
{
    CTheDocumentImpl& store = Store();
    const QDir folder(QString::fromStdU16String(MakerRef().Folder()));
    QImage pixels(8, 8, QImage::Format_RGB32);
    pixels.fill(Qt::green);
    // The folder named after the job file's title with "#images".
    const QString images = QFileInfo(QString::fromStdU16String(MakerRef().Path())).completeBaseName() + "#images";
    ASSERT_TRUE(folder.mkpath(images));
    ASSERT_TRUE(pixels.save(folder.filePath(images + "/IMG_1.png"), "png"));
    const struct {
        const char* stored;
        bool found;
    } cases[] = {
        {"C:\\Old\\IMG_1.jpg", true},  // the job's "#images" folder, through the extension list
        {"..\\IMG_1.png", true},       // only its file name counts
        {"..", false},                 // a name that would leave the folder
        {"C:\\Old\\IMG_9.jpg", false}, // nowhere
    };
    // Adding succeeds even when the file can't be found. The miss shows only later, as an empty
    // path and as E_CANNOT_FIND_IMAGE_FILE.
    for (const auto& c : cases) {
        const CObjectID image = store.AddImage(ImageTypeIndividual, -1, PictureInfo(8, 8, QString::fromLatin1(c.stored)), 1, nullptr);
        EXPECT_EQ(!store.GetLinkedImageFile(image).empty(), c.found) << c.stored;
        EXPECT_EQ(store.IsImageReadable(image), c.found ? S_OK : E_CANNOT_FIND_IMAGE_FILE) << c.stored;
    }
}

} // namespace
} // namespace imagetest
