/*
 * Each case takes the store from the fixture, changes it through one or two calls, then checks
 * both the answers the store gives and the event texts collected in log. Taking the log returns
 * what has gathered and empties it, so a case takes it once after its setup and again after the
 * step under test. What the store interface cannot do, such as reopening the job, giving a folder
 * or damaging a stored picture, comes from the maker through MakerRef(). The helpers build
 * pictures and compare them, and the list at the end of the header registers the cases for any
 * maker type.
 */
#pragma once

// The contract of the image records operations: keys and global ids, counts and numbers,
// adding, replacing, duplicating and removing images, their pictures and linked files. The
// cases speak only through the store interface, so every store runs them; a maker as
// imagecontract.h describes it. Events are compared as the image events alone (the match
// events that go with them differ between the stores and are the match suites' concern).

#include "finalpicturereference.h"
#include "imagecontract.h"

#include "document/images/imagerecord.h"
#include "foundation/myexception.h"

#include <QDir>
#include <QFile>
#include <QPainter>

#include <algorithm>
#include <functional>
#include <thread>
#include <vector>

namespace imagetest {

// Keeps the order and any repeats, so cases can index the result or look at its first and last
// entries. The test is the prefix "Image" alone, which also lets the ImageImportStartEvent and
// ImageImportStopEvent texts through.
inline QStringList ImageEventsOnly(const QStringList& events)
{
    QStringList images;
    for (const QString& event : events)
        if (event.startsWith(QLatin1String("Image")))
            images << event;
    return images;
}

// Sets only the bitmap and the path; the other fields keep the defaults of CNewImageInfo. Without
// a path argument the path is the empty string.
inline CNewImageInfo PictureInfo(int width, int height, const QString& path = QString())
{
    CNewImageInfo info;
    info.Bitmap = Picture(width, height);
    info.Path = W(path);
    return info;
}

// The base class depends on the template parameter, so inherited members such as Store(), log and
// MakerRef() must be written with this-> here and in the cases, or the compiler does not find
// them.
template <class Maker>
class ImageRecordsContract : public ImageContractTest<Maker> {
protected:
    // Position -1 appends, while 0 or more is a zero-based place among the images of that type:
    // Add(0) makes image number 1. The 0 passed after the picture gives an image kept in the
    // store; LinkedImagesReadTheirFile passes 1 there to get a linked one.
    CObjectID Add(int position = -1, int type = ImageTypeIndividual, int width = 40, int height = 30)
    {
        return this->Store().AddImage(type, position, PictureInfo(width, height), 0, nullptr);
    }
    QString Id(const CObjectID& id) { return id.toQString(); }
};

TYPED_TEST_SUITE_P(ImageRecordsContract);

// Keys and global ids are both looked up in the two directions. They differ in that a key can be
// renewed, after which the old one must lead nowhere, while the global id has to stay put.
TYPED_TEST_P(ImageRecordsContract, KeysAndGlobalIdsFindTheirImage)
{
    CTheDocumentImpl& store = this->Store();
    const CObjectID image = this->Add();
    const CStringW key = store.GetImageKey(image);
    EXPECT_EQ(key.size(), 8u);
    EXPECT_EQ(store.FindImageByKey(key), image);
    const CStringA gid = store.GetImageGID(image);
    EXPECT_EQ(gid.size(), 22u);
    EXPECT_EQ(store.FindImageByGID(gid), image);
    // Asked a second time, the store must give the same id, so it may not make up a new one on
    // each call.
    EXPECT_EQ(store.GetImageGID(image), gid);

    // Drops the events of the setup; the comparison below is with the whole list, and the
    // ImageAddedEvent from Add would break it.
    this->log.Take();
    const CStringW renewed = store.RenewImageKey(image);
    EXPECT_NE(renewed, key);
    EXPECT_EQ(store.FindImageByKey(renewed), image);
    EXPECT_TRUE(store.FindImageByKey(key).IsEmpty());
    // Exactly one image event is allowed. Its second figure is the image's number, 1 for the only
    // image here.
    EXPECT_EQ(ImageEventsOnly(this->log.Take()), QStringList{QStringLiteral("ImageChangedEvent(%1,1)").arg(this->Id(image))});
}

// Positions count from 0 and numbers from 1, so after Add(0) the former numbers 1, 2, 3 become 2,
// 3, 4. Numbers must stay without gaps, and each type counts its own.
TYPED_TEST_P(ImageRecordsContract, AddingAtAPositionMovesTheImagesBehindIt)
{
    CTheDocumentImpl& store = this->Store();
    const CObjectID a = this->Add();
    const CObjectID b = this->Add();
    const CObjectID c = this->Add();
    EXPECT_EQ(store.GetImageCount(ImageTypeIndividual), 3);
    EXPECT_EQ(store.GetImageCount(0), 3);
    EXPECT_EQ(store.GetImageNumber(c), 3);

    this->log.Take();
    const CObjectID first = this->Add(0);
    const QStringList events = ImageEventsOnly(this->log.Take());
    ASSERT_FALSE(events.isEmpty());
    // Only the last event is fixed, which leaves a store free to send others for the images that
    // move. The text is compared up to the comma after the number, so the field that follows is
    // left open.
    EXPECT_TRUE(events.last().startsWith(QStringLiteral("ImageAddedEvent(%1,1,").arg(this->Id(first)))) << events.join(' ').toStdString();
    EXPECT_EQ(store.GetImagesOfType(ImageTypeIndividual), (QList<CObjectID>{first, a, b, c}));
    // Goes from number to image and back, which fails if two images share a number or one is
    // skipped.
    for (int number = 1; number <= 4; ++number)
        EXPECT_EQ(store.GetImageNumber(store.GetImageByNumber(number, ImageTypeIndividual)), number);
    EXPECT_TRUE(store.GetImageByNumber(5, ImageTypeIndividual).IsEmpty());
    EXPECT_FALSE(store.IsValidImageNumber(5, ImageTypeIndividual));
    EXPECT_TRUE(store.IsValidImageNumber(4, ImageTypeIndividual));
    // An id the store does not know gives 0, which no image can have as its number since numbers
    // start at 1.
    EXPECT_EQ(store.GetImageNumber(CObjectID(QStringLiteral("none"))), 0);
    EXPECT_EQ(store.GetAllImages(), (QList<CObjectID>{first, a, b, c}));

    // The group image gets number 1 although four individual images exist, and it comes after them
    // in the list of all images.
    const CObjectID group = this->Add(-1, ImageTypeGroup);
    EXPECT_EQ(store.GetImageType(group), ImageTypeGroup);
    EXPECT_EQ(store.GetImageNumber(group), 1);
    EXPECT_EQ(store.GetAllImages().last(), group);
}

// Four images have the numbers 1 to 4. Taking out number 2 turns 3 into 2 and 4 into 3, so number
// 4 finds nothing any more.
TYPED_TEST_P(ImageRecordsContract, RemovingAnImageRenumbersTheRest)
{
    CTheDocumentImpl& store = this->Store();
    QList<CObjectID> images;
    for (int i = 0; i < 4; ++i)
        images << this->Add();
    this->log.Take();
    store.RemoveImages({images[1]});
    const QStringList events = ImageEventsOnly(this->log.Take());
    // Stops the case here if there are too few events, since the two lines below index the list.
    // More events may follow, for instance for the renumbered images.
    ASSERT_GE(events.size(), 2);
    // Both events carry number 2, the one the image had before it went, even though another image
    // holds that number afterwards.
    EXPECT_EQ(events[0], QStringLiteral("ImageRemovingEvent(%1,2)").arg(this->Id(images[1])));
    EXPECT_EQ(events[1], QStringLiteral("ImageRemovedEvent(%1,2)").arg(this->Id(images[1])));
    EXPECT_FALSE(store.ImageExists(images[1]));
    EXPECT_EQ(store.GetImageNumber(images[2]), 2);
    EXPECT_EQ(store.GetImageNumber(images[3]), 3);
    EXPECT_TRUE(store.GetImageByNumber(4, ImageTypeIndividual).IsEmpty());

    // The single form must renumber as the list form does: images[2] has moved from 3 to 2 to 1 by
    // now.
    store.RemoveImage(images[0]);
    EXPECT_EQ(store.GetImagesOfType(ImageTypeIndividual), (QList<CObjectID>{images[2], images[3]}));
    EXPECT_EQ(store.GetImageNumber(images[2]), 1);
}

// Whoever holds the id or key of an image must still reach it after its picture was exchanged. The
// size going from 40 x 30 to 60 x 20 shows that the picture really is the new one.
TYPED_TEST_P(ImageRecordsContract, ReplacingKeepsIdKeyAndNumber)
{
    CTheDocumentImpl& store = this->Store();
    this->Add();
    const CObjectID image = this->Add();
    const CStringW key = store.GetImageKey(image);
    this->log.Take();
    // The image is named by type and zero-based position, so 1 means the second image, number 2 in
    // the event below.
    const CObjectID replaced = store.ReplaceImage(ImageTypeIndividual, 1, PictureInfo(60, 20), 0, nullptr);
    EXPECT_EQ(replaced, image);
    EXPECT_EQ(store.GetImageKey(image), key);
    EXPECT_EQ(store.GetImageNumber(image), 2);
    EXPECT_EQ(store.GetBitmapSize(image, true), QSize(60, 20));
    const QStringList events = ImageEventsOnly(this->log.Take());
    ASSERT_FALSE(events.isEmpty());
    EXPECT_EQ(events[0], QStringLiteral("ImageReplacedEvent(%1,2)").arg(this->Id(image)));
}

// With a and b as numbers 1 and 2, the copy of a takes number 2 and b moves to 3. The start and
// stop events must enclose everything else; where the added event comes between them is left open,
// but there must be exactly one.
TYPED_TEST_P(ImageRecordsContract, DuplicateFollowsItsImageBetweenImportEvents)
{
    CTheDocumentImpl& store = this->Store();
    const CObjectID a = this->Add();
    const CObjectID b = this->Add();
    this->log.Take();
    const CObjectID copy = store.DuplicateImage(a, false);
    ASSERT_FALSE(copy.IsEmpty());
    const QStringList events = ImageEventsOnly(this->log.Take());
    ASSERT_GE(events.size(), 3);
    EXPECT_EQ(events.first(), QStringLiteral("ImageImportStartEvent"));
    EXPECT_EQ(events.last(), QStringLiteral("ImageImportStopEvent(completed)"));
    EXPECT_TRUE(events.filter(QStringLiteral("ImageAddedEvent(%1,2,").arg(this->Id(copy))).size() == 1)
        << events.join(' ').toStdString();
    EXPECT_EQ(store.GetImagesOfType(ImageTypeIndividual), (QList<CObjectID>{a, copy, b}));
    EXPECT_TRUE(store.IsImageDuplicate(copy));
    EXPECT_FALSE(store.IsImageDuplicate(a));
    // The copy needs a key of its own, or a search by key could not tell it from its original.
    EXPECT_NE(store.GetImageKey(copy), store.GetImageKey(a));
    EXPECT_EQ(store.IsLinkedImage(copy), store.IsLinkedImage(a));
    EXPECT_EQ(store.GetBitmapSize(copy, true), QSize(40, 30));
}

TYPED_TEST_P(ImageRecordsContract, BlankImagesHaveNoPictures)
{
    CTheDocumentImpl& store = this->Store();
    const CObjectID blank = store.AddImage(ImageTypeIndividual, -1, CNewImageInfo(), 0, nullptr);
    ASSERT_FALSE(blank.IsEmpty());
    EXPECT_TRUE(store.IsBlankImage(blank));
    // A blank image answers 1, which is neither the S_OK of a readable picture nor an error code
    // such as E_CANNOT_FIND_IMAGE_FILE. Callers that compare with S_OK alone would take it for
    // unreadable.
    EXPECT_EQ(store.IsImageReadable(blank), 1);
    EXPECT_EQ(store.GetDraftBitmap(blank, 0), nullptr);
    EXPECT_EQ(store.GetFinalBitmap(blank), nullptr);
    EXPECT_TRUE(store.GetThumbnailImage(blank, true).isNull());
    EXPECT_EQ(store.GetBitmapSize(blank, true), QSize(0, 0));
    this->log.Take();
    EXPECT_TRUE(store.DuplicateImage(blank, true).IsEmpty());
    // The log is taken unfiltered: a refused copy may send nothing at all, not even the import
    // start and stop events.
    EXPECT_TRUE(this->log.Take().isEmpty());
}

// The search ignores case in both name and extension, so img_1.JPG finds IMG_1.jpg, and it looks
// only among images of the type asked for. The path itself comes back in the case it was given.
TYPED_TEST_P(ImageRecordsContract, FindsImagesByFileName)
{
    CTheDocumentImpl& store = this->Store();
    const CObjectID a = store.AddImage(ImageTypeIndividual, -1, PictureInfo(10, 10, QStringLiteral("IMG_1.jpg")), 0, nullptr);
    store.AddImage(ImageTypeIndividual, -1, PictureInfo(10, 10, QStringLiteral("IMG_2.jpg")), 0, nullptr);
    EXPECT_EQ(store.FindImageByFileName(W(QStringLiteral("img_1.JPG")), ImageTypeIndividual), QList<CObjectID>{a});
    EXPECT_TRUE(store.FindImageByFileName(W(QStringLiteral("IMG_1.jpg")), ImageTypeGroup).isEmpty());
    EXPECT_EQ(store.GetImagePath(a), W(QStringLiteral("IMG_1.jpg")));
}

// A backslash is a legal character of a Linux file name: the name a session gives is the
// one it shows, and the one the job shows when it is opened again.
TYPED_TEST_P(ImageRecordsContract, FileNamesStayAsWrittenWhenTheJobIsOpenedAgain)
{
    // The names mix absolute, relative, drive-letter and bare forms, with backslashes in folder
    // parts as well as file parts. Each has to come back character for character, so a store may
    // not turn one kind of slash into the other.
    const QStringList names = {QStringLiteral("/shoot/a\\b.png"), QStringLiteral("/sh\\oot/c.png"),
                               QStringLiteral("shoot/d\\e.png"), QStringLiteral("/shoot/IMG_1.jpg"),
                               QStringLiteral("/IMG_2.jpg"), QStringLiteral("C:\\Shoot\\IMG_3.jpg"),
                               QStringLiteral("IMG_4.jpg")};
    CTheDocumentImpl& store = this->Store();
    QList<CObjectID> ids;
    for (const QString& name : names)
        ids << store.AddImage(ImageTypeIndividual, -1, PictureInfo(10, 10, name), 0, nullptr);
    // The name changed afterwards, as the image's file is renamed.
    const QString renamed = QStringLiteral("/shoot/f\\g.jpg");
    const CObjectID changed = store.AddImage(ImageTypeIndividual, -1, PictureInfo(10, 10, names[3]), 0, nullptr);
    ASSERT_TRUE(store.SetImageFileNames(changed, W(renamed), nullptr));

    // Takes the store as an argument because it runs once before and once after the job is
    // reopened. It reads the names by two routes, the File of the image record and GetImagePath,
    // so both must keep them unchanged.
    const auto shown = [&](CTheDocumentImpl& from) {
        QStringList texts;
        for (const CObjectID& id : ids)
            texts << QString::fromStdU16String(from.GetImageRecord(id).File);
        texts << QString::fromStdU16String(from.GetImagePath(changed));
        return texts;
    };
    const QStringList expected = names + QStringList{renamed};
    EXPECT_EQ(shown(store), expected);
    this->MakerRef().Reopen();
    // The store is fetched anew and the reference from before Reopen is not used again. The ids
    // are the old ones, so they too must outlast the reopening.
    EXPECT_EQ(shown(this->Store()), expected);
}

TYPED_TEST_P(ImageRecordsContract, PicturesComeBackAtTheirSizes)
{
    CTheDocumentImpl& store = this->Store();
    const CObjectID image = this->Add(-1, ImageTypeIndividual, 400, 300);
    EXPECT_EQ(store.IsImageReadable(image), S_OK);
    EXPECT_EQ(store.GetBitmapSize(image, true), QSize(400, 300));
    const ovuImage::ImagePtr final = store.GetFinalBitmap(image);
    ASSERT_NE(final, nullptr);
    // Measures the decoded picture, not just the size the store reports for it.
    EXPECT_EQ(BitmapToQImage(final).size(), QSize(400, 300));

    const QSize draft = store.GetBitmapSize(image, false);
    const qint64 budget = store.GetDraftImageSize(ImageTypeIndividual);
    // At 3 bytes a pixel the full picture takes 400 * 300 * 3 = 360000 bytes. A budget of 0 or of
    // at least that much leaves the draft at full size; a smaller one must shrink it. With 90000
    // bytes, for example, there is room for 30000 pixels, which is 200 x 150.
    if (budget == 0 || budget >= 400 * 300 * 3) {
        EXPECT_EQ(draft, QSize(400, 300));
    } else {
        EXPECT_LE(qint64(draft.width()) * draft.height() * 3, budget);
        // Width and height are whole pixels, so a reduced draft can only come near the ratio of 4
        // to 3.
        EXPECT_NEAR(double(draft.width()) / draft.height(), 4.0 / 3.0, 0.1);
    }
    ASSERT_NE(store.GetDraftBitmap(image, 0), nullptr);
    EXPECT_EQ(store.GetThumbnailImage(image, true).size(), draft);
    EXPECT_EQ(store.GetOriginalImage(image, true).size(), QSize(400, 300));
    EXPECT_EQ(store.GetOriginalImageScaled(image, 0.5, true).size(), QSize(200, 150));
    // A kind of picture that does not exist must throw; returning null would look like an image
    // without a picture.
    EXPECT_THROW(store.GetCachedBitmap(image, 5), CMyException);
}

// The same link is read in three states of its file: whole, missing and cut short. Missing and
// damaged must give different error codes, and the store must notice each change on disk although
// it has read the file before.
TYPED_TEST_P(ImageRecordsContract, LinkedImagesReadTheirFile)
{
    CTheDocumentImpl& store = this->Store();
    const QString file = QDir(QString::fromStdU16String(this->MakerRef().Folder())).filePath(QStringLiteral("linked.png"));
    QImage pixels(64, 48, QImage::Format_RGB32);
    pixels.fill(Qt::blue);
    ASSERT_TRUE(pixels.save(file, "png"));
    CNewImageInfo info = PictureInfo(64, 48, file);
    const CObjectID image = store.AddImage(ImageTypeIndividual, -1, info, 1, nullptr);
    EXPECT_TRUE(store.IsLinkedImage(image));
    // Canonical paths are compared because the store may spell the path differently or reach it
    // through a symbolic link. A missing file would give an empty canonical path, so this check
    // belongs before the removal.
    EXPECT_EQ(QFileInfo(QString::fromStdU16String(store.GetLinkedImageFile(image))).canonicalFilePath(),
              QFileInfo(file).canonicalFilePath());
    EXPECT_EQ(store.IsImageReadable(image), S_OK);
    EXPECT_EQ(store.GetBitmapSize(image, true), QSize(64, 48));
    EXPECT_FALSE(store.GetThumbnailImage(image, true).isNull());

    ASSERT_TRUE(QFile::remove(file));
    EXPECT_EQ(store.IsImageReadable(image), E_CANNOT_FIND_IMAGE_FILE);
    EXPECT_TRUE(store.GetLinkedImageFile(image).empty());
    try {
        store.GetFinalBitmap(image);
        // Reached only when the call above did not throw; without this line a store that returned
        // something would pass unnoticed.
        ADD_FAILURE() << "a missing linked file was read";
    } catch (const CMyException& e) {
        EXPECT_EQ(e.code, E_CANNOT_FIND_IMAGE_FILE);
    }
    // GetOriginalImage reports the same missing file by a null image instead of an exception, so
    // its callers have to check the result.
    EXPECT_TRUE(store.GetOriginalImage(image, true).isNull());

    // A file that cannot fill its picture is refused in words that name it; no picture of it
    // shows what the memory held.
    QFile seed(testsupport::sourceDir() + QStringLiteral("/fuzz/corpus/bmpfiles/crash-palette-rows-cut-short"));
    ASSERT_TRUE(seed.open(QIODevice::ReadOnly));
    QFile damaged(file);
    // Written to the path of the removed file, so the link finds a file again and the failure must
    // now come from its contents.
    ASSERT_TRUE(damaged.open(QIODevice::WriteOnly));
    damaged.write(seed.readAll());
    // Closing writes out what is still buffered; otherwise the store could read a file shorter
    // than the seed.
    damaged.close();
    try {
        store.GetFinalBitmap(image);
        ADD_FAILURE() << "a damaged linked file was read";
    } catch (const CMyException& e) {
        EXPECT_EQ(e.code, E_CANNOT_OPEN_IMAGE_FILE);
        // The whole text is compared, including the path. GetLinkedImageFile gives a path again
        // because the file exists once more.
        EXPECT_EQ(QString::fromLocal8Bit(e.what()),
                  QStringLiteral("The picture file \"%1\" is damaged: it ends before its last row of pixels.")
                      .arg(QString::fromStdU16String(store.GetLinkedImageFile(image))));
    }
    EXPECT_TRUE(store.GetOriginalImage(image, true).isNull());
}

// Four quadrants of their own colours, so that a turn or a mirror shows.
inline ovuImage::ImagePtr QuadrantPicture(int width, int height)
{
    // A new QImage holds undefined pixels, so the four rectangles must cover all of it. The right
    // and lower ones therefore take width - width / 2 and height - height / 2, which leaves no
    // bare row or column at odd sizes.
    QImage image(width, height, QImage::Format_RGB32);
    QPainter painter(&image);
    painter.fillRect(0, 0, width / 2, height / 2, QColor(220, 40, 40));
    painter.fillRect(width / 2, 0, width - width / 2, height / 2, QColor(40, 200, 60));
    painter.fillRect(0, height / 2, width / 2, height - height / 2, QColor(50, 60, 210));
    painter.fillRect(width / 2, height / 2, width - width / 2, height - height / 2, QColor(230, 220, 60));
    // The painter must let go of the image before it is encoded.
    painter.end();
    QByteArray bytes = picturetest::Encode(image);
    ovuImage::ImagePtr picture;
    // Throws because the ASSERT macros of GoogleTest work only in functions that return void; the
    // exception fails the case that asked for the picture.
    if (ovuImage::CreateImage(&picture) != S_OK)
        throw std::runtime_error("no picture object");
    auto extended = std::dynamic_pointer_cast<ovuImage::IImageExtended>(picture);
    CBytes_IStream stream(&bytes);
    if (!extended || extended->LoadFromStream(&stream, 0) != S_OK)
        throw std::runtime_error("the picture does not load");
    return picture;
}

// The largest difference of a channel, sampled at the middle of each quadrant.
inline int QuadrantDifference(const QImage& a, const QImage& b)
{
    // The sample points are fractions of each image's own size, so pictures of different sizes can
    // be compared: 0.25 is pixel (75, 56) in a 300 x 225 picture and (400, 300) in a 1600 x 1200
    // one. Both images must have pixels.
    int worst = 0;
    for (double fx : {0.25, 0.75})
        for (double fy : {0.25, 0.75}) {
            const QColor x = a.pixelColor(int(a.width() * fx), int(a.height() * fy));
            const QColor y = b.pixelColor(int(b.width() * fx), int(b.height() * fy));
            worst = std::max({worst, std::abs(x.red() - y.red()), std::abs(x.green() - y.green()),
                              std::abs(x.blue() - y.blue())});
        }
    return worst;
}

// A stored picture whose bytes no longer decode is refused in words that name the image by its
// number and the file it came from and say what is wrong, wherever it is read whole.
TYPED_TEST_P(ImageRecordsContract, AStoredPictureThatNoLongerDecodesIsRefusedInWordsNamingItsImage)
{
    CTheDocumentImpl& store = this->Store();
    CNewImageInfo info;
    info.Bitmap = QuadrantPicture(400, 300);
    info.Path = W(QStringLiteral("D:\\Shoot\\Class 4b\\IMG_0007.JPG"));
    // Takes number 1, so that the damaged image is number 2 and a message that always said 1 would
    // be caught.
    store.AddImage(ImageTypeIndividual, -1, PictureInfo(40, 30), 0, nullptr);
    const CObjectID image = store.AddImage(ImageTypeIndividual, -1, info, 0, nullptr);
    ASSERT_FALSE(store.IsLinkedImage(image));
    // The second individual image: named by its number on both stores.
    const LONG number = 2;
    // From here on the store is fetched through this->Store() for each call, not through the
    // reference taken before the damage.
    this->MakerRef().DamageStoredFinalPicture(image);

    // Only the last part of the path may appear in the message, so the store has to split off
    // folders written with backslashes, on Linux too.
    const QString named = QStringLiteral("The stored picture of image %1 (\"IMG_0007.JPG\") is damaged: ").arg(number);
    const std::pair<const char*, std::function<void()>> reads[] = {
        {"final picture", [&] { this->Store().GetFinalBitmap(image); }},
        {"image data", [&] { this->Store().GetImageData(image); }},
    };
    for (const auto& [what, read] : reads) {
        try {
            read();
            ADD_FAILURE() << "the damaged " << what << " was read";
        } catch (const CMyException& e) {
            // The reads throw this code, while IsImageReadable below answers the same damage with
            // E_CANNOT_FIND_IMAGE_FILE. Callers cannot treat the two as one.
            EXPECT_EQ(e.code, E_CANNOT_OPEN_IMAGE_FILE) << what;
            const QString text = QString::fromLocal8Bit(e.what());
            // Only the beginning and the closing full stop are fixed; the reason in between is
            // left to the decoder.
            EXPECT_TRUE(text.startsWith(named)) << what << ": " << text.toStdString();
            EXPECT_TRUE(text.endsWith(QLatin1Char('.'))) << text.toStdString();
        }
    }
    // Asked whether it reads, the store answers; its draft is whole.
    EXPECT_EQ(this->Store().IsImageReadable(image), E_CANNOT_FIND_IMAGE_FILE);
    EXPECT_NE(this->Store().GetDraftBitmap(image, 0), nullptr);
}

TYPED_TEST_P(ImageRecordsContract, TheFinalPictureReaderMakesTheFinalPictureForALargerCellOnAnyThread)
{
    // settle changes the image after it is added and before the reader is fetched, so the reader
    // must take the stored settings into account. Scaled by 300 / 1600, a picture of 1600 x 1200
    // becomes 300 x 225; turned a quarter, it becomes 225 x 300.
    struct Case {
        const char* name;
        std::function<void(CTheDocumentImpl&, const CObjectID&)> settle;
        QSize expected; // fitted into 300 x 300
    };
    const std::vector<Case> cases{
        {"as received", [](CTheDocumentImpl&, const CObjectID&) {}, QSize(300, 225)},
        {"turned a quarter", [](CTheDocumentImpl& store, const CObjectID& image) { store.RotateImageOrientation(image, 1); },
         QSize(225, 300)},
        {"colour corrected",
         [](CTheDocumentImpl& store, const CObjectID& image) {
             store.SetImageColorCorrection(image, CColorCorrect(20, -20, 0, 10, 5, 0));
         },
         QSize(300, 225)},
    };
    CTheDocumentImpl& store = this->Store();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const CObjectID image = store.AddImage(ImageTypeIndividual, -1, [] {
            CNewImageInfo info;
            info.Bitmap = QuadrantPicture(1600, 1200);
            return info;
        }(), 0, nullptr);
        c.settle(store, image);
        const CFinalPictureReader reader = store.GetFinalPictureReader(image);
        ASSERT_TRUE(reader);
        QImage read;
        std::thread worker([&] { read = reader(QSize(300, 300)); });
        // Joining first makes it certain that read is complete, and no lock is needed because only
        // one thread touches it at a time.
        worker.join();
        EXPECT_EQ(read.size(), c.expected);
        const QImage final = BitmapToQImage(store.GetFinalBitmap(image));
        ASSERT_FALSE(final.isNull());
        // A difference of 12 leaves room for scaling and compression. Any two of the quadrant
        // colours lie at least 150 apart in some channel before correction, so a wrong turn or
        // mirror goes far beyond it.
        EXPECT_LE(QuadrantDifference(read, final), 12);
    }
    const CObjectID blank = store.AddImage(ImageTypeIndividual, -1, CNewImageInfo(), 0, nullptr);
    // A blank image gives an empty reader, so callers must test it before calling it.
    EXPECT_FALSE(store.GetFinalPictureReader(blank));
}

// A linked green-screen BMP keyed by its profile: the store's final picture reader, on a worker,
// gives what the views' cache makes of the file, every pixel and alpha, whether it reads and
// keys the file in one pass (nothing else to do) or step by step (turned, reduced).
TYPED_TEST_P(ImageRecordsContract, TheFinalPictureOfAKeyedLinkedPictureIsTheViewsKeyedPicture)
{
    CTheDocumentImpl& store = this->Store();
    const testsupport::GreenScreen screen(QSize(240, 180));
    const QString file = QDir(QString::fromStdU16String(this->MakerRef().Folder())).filePath(QStringLiteral("screen.bmp"));
    ASSERT_TRUE(screen.pixels.save(file, "BMP"));
    // The key is made from the same pixels that were saved, so it suits the file read back.
    const ChromaKey key = finaltest::ProfileKeyOf(screen.pixels);
    struct Case {
        const char* name;
        int rotation; // tenths of a degree
        QSize cover;
    };
    // 300 tenths turn the picture by 30 degrees. A cover of 400 x 400 is larger than the 240 x 180
    // picture and asks for no reduction, while 120 x 120 does.
    for (const Case& c : {Case{"as received", 0, QSize(400, 400)}, Case{"turned", 300, QSize(400, 400)},
                          Case{"reduced", 0, QSize(120, 120)}}) {
        SCOPED_TRACE(c.name);
        const CObjectID image = store.AddImage(ImageTypeIndividual, -1, PictureInfo(240, 180, file), 1, nullptr);
        ASSERT_TRUE(store.IsLinkedImage(image));
        store.SetImageChromaKey(image, key);
        // Left out for 0, so that the first case has nothing but the key set on its image.
        if (c.rotation != 0)
            store.SetImageRotation(image, c.rotation);
        const CFinalPictureReader reader = store.GetFinalPictureReader(image);
        ASSERT_TRUE(reader);
        QImage read;
        std::thread worker([&] { read = reader(c.cover); });
        worker.join();
        const QImage expected = finaltest::ViewsKeyedPicture(file, CImageProcessing(), CColorCorrect(), key, c.rotation, c.cover);
        ASSERT_FALSE(expected.isNull());
        // Checked apart from the pixels, so that a lost alpha channel shows up as a difference of
        // format. The pixels below must be equal exactly, with no tolerance as for the quadrant
        // pictures.
        EXPECT_EQ(read.format(), expected.format());
        EXPECT_TRUE(read == expected);
    }
}

// The upload decodes drafts on workers: what the reader makes there is the draft the store
// itself gives, as stored (no colour correction), also for a job read back from its file.
TYPED_TEST_P(ImageRecordsContract, TheDraftPictureReaderMakesTheStoredDraftOnAnyThread)
{
    CTheDocumentImpl& first = this->Store();
    const CObjectID image = first.AddImage(ImageTypeIndividual, -1, [] {
        CNewImageInfo info;
        info.Bitmap = QuadrantPicture(1600, 1200);
        return info;
    }(), 0, nullptr);
    // Gives the image a correction that the draft must not show; without it the comparison could
    // not tell a reader that applied it.
    first.SetImageColorCorrection(image, CColorCorrect(20, -20, 0, 10, 5, 0));
    const CObjectID blank = first.AddImage(ImageTypeIndividual, -1, CNewImageInfo(), 0, nullptr);
    // The reader has to work from what was saved, not from pictures left over in the session that
    // added them. The reference first is not used after this.
    this->MakerRef().Reopen();
    CTheDocumentImpl& store = this->Store();

    const CDraftPictureReader reader = store.GetDraftPictureReader(image);
    ASSERT_TRUE(reader);
    ovuImage::ImagePtr read;
    std::thread worker([&] { read = reader(); });
    worker.join();
    const QImage draft = BitmapToQImage(store.GetDraftBitmap(image, 0));
    ASSERT_FALSE(draft.isNull());
    EXPECT_EQ(BitmapToQImage(read), draft);
    // Compares the pointers, not the pixels: a worker may not be handed the object that the
    // store's cache gives to others.
    EXPECT_NE(read, store.GetDraftBitmap(image, 0)) << "the caller's own picture, not the cache's";
    EXPECT_FALSE(store.GetDraftPictureReader(blank));
}

// GoogleTest demands that each TYPED_TEST_P of the suite is named here and reports an error at
// start-up if one is left out. The order need not be that of the cases above.
REGISTER_TYPED_TEST_SUITE_P(ImageRecordsContract, KeysAndGlobalIdsFindTheirImage,
                            AddingAtAPositionMovesTheImagesBehindIt, RemovingAnImageRenumbersTheRest,
                            ReplacingKeepsIdKeyAndNumber, DuplicateFollowsItsImageBetweenImportEvents,
                            BlankImagesHaveNoPictures, FindsImagesByFileName, FileNamesStayAsWrittenWhenTheJobIsOpenedAgain,
                            PicturesComeBackAtTheirSizes,
                            TheFinalPictureReaderMakesTheFinalPictureForALargerCellOnAnyThread,
                            TheFinalPictureOfAKeyedLinkedPictureIsTheViewsKeyedPicture,
                            LinkedImagesReadTheirFile, TheDraftPictureReaderMakesTheStoredDraftOnAnyThread,
                            AStoredPictureThatNoLongerDecodesIsRefusedInWordsNamingItsImage);

} // namespace imagetest
