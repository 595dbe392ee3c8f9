// The links between images and folders that only a job file keeps: the folder an image is
// assigned to, the image that represents a folder, their events, and their way through a
// save.

#include "imagecontract.h"

#include "document/details/detailsvalues.h"
#include "foundation/myexception.h"

namespace imagetest {

// Checks the two separate links between images and folders: many images can be assigned to one
// folder, while a folder has at most one image that represents it. Each test starts from a saved
// job with two folders and two images and an emptied event log, so that only its own changes are
// seen. Assigned and Represents spell the expected events, which the tests compare in order with
// what the log took. The last test closes and reopens the file to see that both links are stored.
class ImageFoldersJobFile : public ::testing::Test {
protected:
    void SetUp() override
    {
        log.Attach(maker.Document());
        classA = store.AddFolder(CObjectID(), u"Class A", CDetailsValues());
        classB = store.AddFolder(CObjectID(), u"Class B", CDetailsValues());
        first = maker.AddBlankImage(ImageTypeIndividual);
        second = maker.AddBlankImage(ImageTypeIndividual);
        ASSERT_TRUE(store.SaveFile());
        // Taking the events also empties the log, which drops those caused by the setup itself.
        log.Take();
    }
    static QString Assigned(const CObjectID& image, const CObjectID& folder)
    {
        return QStringLiteral("ImageFolderEvent(%1,%2)").arg(image.toQString(), folder.toQString());
    }
    static QString Represents(const CObjectID& folder, const CObjectID& image)
    {
        return QStringLiteral("ImageForFolderEvent(%1,%2)").arg(folder.toQString(), image.toQString());
    }

    // Must stay the first member: store is initialised from it, and as members are destroyed in
    // reverse order, log goes before the document it is attached to.
    WkzImageStoreMaker maker;
    CTheDocumentImpl& store = maker.Document().Impl();
    ImageEventLog log;
    CObjectID classA, classB, first, second;
};

TEST_F(ImageFoldersJobFile, AnImageIsAssignedToOneFolderAtATimeAndTheEmptyFolderClearsIt)
{
    store.SetImageFolder(first, classA);
    EXPECT_TRUE(store.IsModified());
    store.SetImageFolder(first, classB);
    store.SetImageFolder(second, classB);
    EXPECT_EQ(store.GetImageFolder(first), classB);
    EXPECT_TRUE(store.GetImagesAssignedToFolder(classA).isEmpty());
    EXPECT_EQ(store.GetImagesAssignedToFolder(classB), QList<CObjectID>({first, second}));

    store.SetImageFolder(first, CObjectID());
    EXPECT_FALSE(store.HasImageFolder(first));
    EXPECT_TRUE(store.HasImageFolder(second));
    // One event per call: moving first from class A to class B announces only the new folder, and
    // clearing announces an empty folder ID.
    EXPECT_EQ(log.Take(), QStringList({Assigned(first, classA), Assigned(first, classB), Assigned(second, classB),
                                       Assigned(first, CObjectID())}));
}

TEST_F(ImageFoldersJobFile, AFolderImageReplacedAnnouncesTheDroppedLinkThenTheNewOne)
{
    store.SetFolderImage(classA, first);
    // Setting the same image again changes nothing and sends no second event.
    store.SetFolderImage(classA, first);
    EXPECT_EQ(log.Take(), QStringList({Represents(classA, first)}));
    EXPECT_TRUE(store.IsModified());

    store.SetFolderImage(classA, second);
    // The event for the dropped link names the old image, not an empty ID, so it reads just like
    // the one sent when that link was made.
    EXPECT_EQ(log.Take(), QStringList({Represents(classA, first), Represents(classA, second)}));
    EXPECT_FALSE(store.IsFolderImage(first));
    EXPECT_EQ(store.GetFolderOfFolderImage(second), classA);

    // The image leaves the folder it represented, without an event for that folder.
    store.SetFolderImage(classB, second);
    EXPECT_EQ(log.Take(), QStringList({Represents(classB, second)}));
    EXPECT_FALSE(store.HasFolderImage(classA));
    EXPECT_EQ(store.GetFolderImage(classB), second);

    store.SetFolderImage(classB, CObjectID());
    // Clearing follows the same pattern as replacing: first the dropped link, then one with an
    // empty image ID.
    EXPECT_EQ(log.Take(), QStringList({Represents(classB, second), Represents(classB, CObjectID())}));
    EXPECT_FALSE(store.IsFolderImage(second));
}

TEST_F(ImageFoldersJobFile, TheImagesOfAFolderEndWithTheImageThatRepresentsIt)
{
    store.SetImageFolder(second, classA);
    store.SetFolderImage(classA, first);
    // The representing image is listed although it was never assigned to the folder, and it comes
    // last even though it was created before the other.
    EXPECT_EQ(store.GetImagesAssignedToFolder(classA), QList<CObjectID>({second, first}));
    EXPECT_TRUE(store.GetImagesAssignedToFolder(classB).isEmpty());
}

TEST_F(ImageFoldersJobFile, SavingAndReopeningKeepsTheLinks)
{
    // Each link uses a different image and folder, so a mix-up of the two kinds in the file would
    // show.
    store.SetImageFolder(first, classA);
    store.SetFolderImage(classB, second);
    ASSERT_TRUE(store.SaveFile());
    ASSERT_TRUE(maker.Document().CloseFile());
    ASSERT_TRUE(maker.Document().OpenFile(maker.Path(), 0));
    // Fetched anew after reopening, so the checks below do not go through the reference taken
    // before the file was closed.
    CTheDocumentImpl& reopened = maker.Document().Impl();
    ASSERT_TRUE(reopened.ImageExists(first));
    EXPECT_EQ(reopened.GetImageFolder(first), classA);
    EXPECT_EQ(reopened.GetFolderImage(classB), second);
    EXPECT_EQ(reopened.GetFolderOfFolderImage(second), classB);
}

} // namespace imagetest
