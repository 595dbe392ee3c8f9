// The job file's image storages as other compound-file readers see them, and what reopening
// a saved job gives back.

#include "imagerecordscontract.h"

#include "document/images/imageoperations.h"
#include "platform/storage/storageapi.h"

#include "support/testsupport.h"

#include <QRegularExpression>

namespace imagetest {
namespace {

QStringList Listing(const CStringW& file)
{
    return testsupport::olefileListing(QString::fromStdU16String(file));
}

// Overwrites bytes of a stream of a closed job file at an offset.
void Patch(const CStringW& file, const QStringList& path, int offset, const QByteArray& bytes)
{
    testsupport::patchStream(QString::fromStdU16String(file), path, offset, bytes);
}

// Each test goes through the job file on disk: fill the store, SaveAndClose, look at or patch the
// closed file, then Reopen and ask the store again.
class ImageStorageWkz : public ImageContractTest<WkzImageStoreMaker> {
protected:
    // ASSERT_TRUE in a helper returns from the helper alone, so after a failed save the calling
    // test still runs on. CloseFile is skipped in that case.
    void SaveAndClose()
    {
        ASSERT_TRUE(Document().SaveFile());
        ASSERT_TRUE(Document().CloseFile());
    }
    void Reopen() { ASSERT_TRUE(Document().OpenFile(MakerRef().Path(), 0)); }
    // Hands back the code of the CMyException that OpenFile throws and puts its message in text.
    // If nothing is thrown, the test is marked failed, text stays untouched and S_OK comes back,
    // which also misses the code the caller expects.
    HRESULT OpenFailure(QString* text)
    {
        try {
            Document().OpenFile(MakerRef().Path(), 0);
        } catch (const CMyException& error) {
            *text = QString::fromLocal8Bit(error.what());
            return error.code;
        }
        ADD_FAILURE() << "the job opened";
        return S_OK;
    }
    // Builds the path as the listing prints it: storage, then the image's id behind a dash, then
    // the stream, as in "@Images-Group/-<id>/@Bitmap-Final".
    static QString Stream(const QString& storage, const CObjectID& image, const char* name)
    {
        return storage + QStringLiteral("/-") + image.toQString() + QLatin1Char('/') + QString::fromLatin1(name);
    }
};

TEST_F(ImageStorageWkz, ANewJobSavedHoldsBothImageStorages)
{
    // No image is added first, so both lists must be written even when empty. The expected bytes
    // 00 01 00 01 are two little-endian words of 0x0100, followed by zeros.
    SaveAndClose();
    const QStringList listing = Listing(MakerRef().Path());
    for (const char* storage : {"@Images-Individual", "@Images-Group"})
        EXPECT_TRUE(listing.contains(QString::fromLatin1(storage) + QStringLiteral("/@List\t16\t0001000100000000")))
            << listing.join('\n').toStdString();
}

TEST_F(ImageStorageWkz, AJobWithImagesReopensAsItWasSaved)
{
    CTheDocumentImpl& store = Store();
    const QString file = QDir(QString::fromStdU16String(MakerRef().Folder())).filePath(QStringLiteral("linked.png"));
    QImage pixels(24, 12, QImage::Format_RGB32);
    pixels.fill(Qt::gray);
    // The linked image refers to this file by its path, so the file is written before AddImage is
    // called.
    ASSERT_TRUE(pixels.save(file, "png"));
    const CObjectID stored = store.AddImage(ImageTypeIndividual, -1, PictureInfo(50, 40, QStringLiteral("a.jpg")), 0, nullptr);
    const CObjectID linked = store.AddImage(ImageTypeIndividual, -1, PictureInfo(24, 12, file), 1, nullptr);
    const CObjectID blank = store.AddImage(ImageTypeIndividual, -1, CNewImageInfo(), 0, nullptr);
    const CObjectID group = store.AddImage(ImageTypeGroup, -1, PictureInfo(30, 20, QStringLiteral("g.jpg")), 0, nullptr);
    const QList<CObjectID> images{stored, linked, blank, group};
    // The records are copied before the save, because they are what the reopened store is compared
    // with.
    QList<CImageRecord> before;
    for (const CObjectID& image : images)
        before << store.GetImageRecord(image);
    SaveAndClose();

    const QStringList listing = Listing(MakerRef().Path());
    const QString individual = QStringLiteral("@Images-Individual");
    const QString marker = QStringLiteral("3c6f76753e000001"); // "<ovu>\0", schema 0x0100
    for (const auto& [image, storage] : {std::make_pair(stored, individual), std::make_pair(group, QStringLiteral("@Images-Group"))}) {
        // The pattern is anchored and the path escaped, so it has to match from the start of a
        // listing line. The number between the tabs may be anything, while the bytes after it must
        // begin with the marker.
        EXPECT_EQ(listing.filter(QRegularExpression(QLatin1Char('^') + QRegularExpression::escape(Stream(storage, image, "@Bitmap-Final")) + QStringLiteral("\t\\d+\t") + marker)).size(), 1);
        EXPECT_EQ(listing.filter(QRegularExpression(QLatin1Char('^') + QRegularExpression::escape(Stream(storage, image, "@Bitmap-Draft")) + QStringLiteral("\t\\d+\t") + marker)).size(), 1);
    }
    // A linked image keeps just its draft in the job.
    EXPECT_EQ(listing.filter(Stream(individual, linked, "@Bitmap-Draft")).size(), 1);
    EXPECT_TRUE(listing.filter(Stream(individual, linked, "@Bitmap-Final")).isEmpty());
    // A blank image gets no storage of its own, yet its record must survive the reopening below.
    EXPECT_TRUE(listing.filter(QStringLiteral("-") + blank.toQString()).isEmpty());

    Reopen();
    for (int i = 0; i < images.size(); ++i) {
        const CImageRecord after = Store().GetImageRecord(images[i]);
        EXPECT_EQ(after.Id, before[i].Id);
        EXPECT_EQ(after.Key, before[i].Key);
        EXPECT_EQ(after.Number, before[i].Number);
        EXPECT_EQ(after.File, before[i].File);
        EXPECT_EQ(after.Flags, before[i].Flags);
    }
    EXPECT_EQ(Store().GetImageType(group), ImageTypeGroup);
    EXPECT_EQ(Store().GetBitmapSize(stored, true), QSize(50, 40));
    // The job holds no final picture for this image, but its full size must still be told as 24 by
    // 12.
    EXPECT_EQ(Store().GetBitmapSize(linked, true), QSize(24, 12));
    EXPECT_TRUE(Store().IsBlankImage(blank));
}

TEST_F(ImageStorageWkz, ListsOfANewerVersionRefuseTheFile)
{
    Store().AddImage(ImageTypeIndividual, -1, PictureInfo(8, 8), 0, nullptr);
    SaveAndClose();
    for (const int offset : {0, 2}) { // the store's schema word, then the list's own
        // The length is passed explicitly because the first byte is zero and would otherwise end
        // the string. Bytes 00 02 read as 0x0200, above the 0x0100 that is written normally.
        Patch(MakerRef().Path(), {QStringLiteral("@Images-Individual"), QStringLiteral("@List")}, offset, QByteArray("\x00\x02", 2));
        QString text;
        EXPECT_EQ(OpenFailure(&text), E_FILE_INVALID) << offset;
        EXPECT_TRUE(text.startsWith(QStringLiteral("Cannot open file as it was created in a more recent version"))) << text.toStdString();
        // Puts 0x0100 back, so the second round tests the word at offset 2 alone and the last
        // Reopen finds a valid file.
        Patch(MakerRef().Path(), {QStringLiteral("@Images-Individual"), QStringLiteral("@List")}, offset, QByteArray("\x00\x01", 2));
    }
    Reopen();
    EXPECT_EQ(Store().GetImageCount(ImageTypeIndividual), 1);
}

// Opening reads no picture: a job whose pictures are all broken opens, and only reading
// one of them fails.
TEST_F(ImageStorageWkz, OpeningReadsNoPictureAndABadMarkerFailsItsRead)
{
    const CObjectID image = Store().AddImage(ImageTypeIndividual, -1, PictureInfo(8, 8), 0, nullptr);
    SaveAndClose();
    // Five bytes replace "<ovu>" and differ from it in one letter; the zero and the schema word
    // behind them stay as saved.
    for (const char* name : {"@Bitmap-Final", "@Bitmap-Draft"})
        Patch(MakerRef().Path(), {QStringLiteral("@Images-Individual"), QLatin1Char('-') + image.toQString(), QString::fromLatin1(name)}, 0, QByteArray("<ovx>", 5));
    Reopen();
    EXPECT_EQ(Store().GetImageNumber(image), 1);
    // Each read has its own try, so a throw from the final picture doesn't keep the draft from
    // being tested.
    for (const bool final : {true, false}) {
        try {
            final ? Store().GetImageData(image) : Store().GetDraftBitmap(image, 0);
            ADD_FAILURE() << "a broken picture was read";
        } catch (const CMyException& error) {
            EXPECT_EQ(error.code, E_FAIL);
        }
    }
}

// An export asks the size of every picture's draft: its header tells it, and no draft is
// decoded for it. What a decode gives is the same size.
TEST_F(ImageStorageWkz, TheDraftsSizeIsReadFromItsHeaderWithoutDecodingIt)
{
    const QSize sizes[] = {{8, 8}, {640, 480}, {37, 1201}};
    QList<CObjectID> images;
    for (const QSize& size : sizes)
        images << Store().AddImage(ImageTypeIndividual, -1, PictureInfo(size.width(), size.height()), 0, nullptr);
    SaveAndClose();
    // Starting again from the file keeps bitmaps held since AddImage from answering for the
    // header.
    Reopen();
    for (const CObjectID& image : images) {
        const QSize told = Store().GetBitmapSize(image, false);
        // This check must stand between the size query and GetDraftBitmap, since the latter
        // decodes the draft.
        EXPECT_EQ(Store().GetCachedBitmap(image, 0), nullptr) << "a draft was decoded for its size";
        EXPECT_FALSE(told.isEmpty());
        EXPECT_EQ(told, images::PictureSize(Store().GetDraftBitmap(image, 0)));
    }
}

} // namespace
} // namespace imagetest
