// The image attribute contract run on the job-file store, and what only the job file does:
// the modified flag, the picture cache following colour changes, the image trim of the
// own crop, file names, faces, named extras and retouches.

#include "imageattributescontract.h"

#include "document/images/imagecache.h"
#include "document/resources/aspectratios.h"
#include "foundation/myexception.h"

namespace imagetest {

// Runs the shared typed suite once, with the maker from imagecontract.h as its type. The tests
// below use a plain fixture instead, so they can reach the records, lists and picture cache behind
// the job file directly.
INSTANTIATE_TYPED_TEST_SUITE_P(JobFile, ImageAttributesContract, ::testing::Types<WkzImageStoreMaker>);

// Member order matters. The references are bound from maker when the fixture is built, so maker
// has to come first, and log comes last so that it is destroyed before the document it is attached
// to. The references are bound only once: a test that closes and reopens the job must fetch Impl()
// again instead of using store.
class ImageAttributesJobFile : public ::testing::Test {
protected:
    // The log is attached before any image exists, so adding a blank image is logged too. That is
    // why tests call log.Take() right after adding one.
    void SetUp() override { log.Attach(maker.Document()); }

    // The job saved, so that it starts unmodified.
    void Saved()
    {
        // A failed ASSERT returns only from this helper, and the calling test carries on.
        ASSERT_TRUE(store.SaveFile());
        ASSERT_FALSE(store.IsModified());
        log.Take();
    }
    // Gives the live record by reference, so a test can set a flag such as ImageFlagLinked without
    // going through a setter of the store.
    CImageRecord& Record(const CObjectID& image) { return maker.Store().GetImageLists().GetRecord(image); }

    WkzImageStoreMaker maker;
    CTheDocumentImpl& store = maker.Document().Impl();
    CImageAttributesWkz& part = maker.Store().GetImageAttributes();
    ImageEventLog log;
};

TEST_F(ImageAttributesJobFile, ChangesOfCropsViewsAndFlagsMarkTheJobModified)
{
    const CObjectID image = maker.AddBlankImage(ImageTypeIndividual);
    log.Take();
    const CObjectID view = store.AddImageViewSet(u"Yearbook");
    // Adding the view changed the job as well, so it is saved here; otherwise the next modified
    // check would pass whatever the crop call did.
    Saved();

    // A view's crop is saved with the image, so changing it changes the job.
    store.SetImageViewCropScale(image, view, CCropScale(0.1, 0.2, 1.2));
    EXPECT_TRUE(store.IsModified());
    // One call fires two events in this order, the view's and then the crop's, both marked as
    // stored and both naming the view.
    EXPECT_EQ(log.Take(), QStringList({"ImageViewChangeEvent(" + image.toQString() + ",stored," + view.toQString() + ")",
                                       "ImageCropScaleChangeEvent(" + image.toQString() + ",stored," + view.toQString() + ")"}));
    Saved();
    ASSERT_TRUE(maker.Document().CloseFile());
    ASSERT_TRUE(maker.Document().OpenFile(maker.Path(), 0));
    // The job lives in a new store now.
    CTheDocumentImpl& reopened = maker.Document().Impl();
    // This value can only come from the file, since the store that took the crop was closed with
    // the job.
    EXPECT_DOUBLE_EQ(reopened.GetImageViewCropScale(image, view).Scale, 1.2);

    // Removing a view changes the job too; removing one the job does not have does not.
    reopened.RemoveImageViewSet(view);
    EXPECT_TRUE(reopened.IsModified());
    // Saving clears the flag, so the second removal of the same view starts from an unmodified
    // job.
    ASSERT_TRUE(reopened.SaveFile());
    reopened.RemoveImageViewSet(view);
    EXPECT_FALSE(reopened.IsModified());

    // A flag that is already set changes nothing.
    reopened.SetImageInLab(image, true);
    // The test has not set this flag itself. It relies on a blank image having it from the start
    // and keeping it through the save and reopen.
    EXPECT_FALSE(reopened.IsModified());
    reopened.SetImageTagged(image, true);
    EXPECT_TRUE(reopened.IsModified());
    // The change is marked on the image list of the type as well as on the job as a whole.
    EXPECT_TRUE(maker.Store().GetImageLists().GetImagesList(ImageTypeIndividual).IsChanged());
}

TEST_F(ImageAttributesJobFile, ARemovedViewStaysRemovedAfterSavingAndReopening)
{
    // Two views are added so that losing one can be told from losing all of them.
    store.AddImageViewSet(u"Portrait");
    const CObjectID yearbook = store.AddImageViewSet(u"Yearbook");
    // The file now holds both views, so the later save has to take the removed one out of what was
    // already written.
    Saved();
    store.RemoveImageViewSet(yearbook);
    ASSERT_TRUE(store.SaveFile());
    ASSERT_TRUE(maker.Document().CloseFile());
    ASSERT_TRUE(maker.Document().OpenFile(maker.Path(), 0));
    const CObjectIDsByText views = maker.Document().Impl().GetImageViewSets();
    // The size has to be asserted first, because begin() of an empty map must not be dereferenced.
    ASSERT_EQ(views.size(), 1u);
    EXPECT_EQ(views.begin()->first, CStringW(u"Portrait"));
}

TEST_F(ImageAttributesJobFile, TheOwnCropCarriesTheImageTrimOfTheTypeAndAnUnknownImageTheDefault)
{
    const CObjectID image = maker.AddBlankImage(ImageTypeIndividual);
    const CObjectID group = maker.AddBlankImage(ImageTypeGroup);
    log.Take();
    // An empty view id stands for the image's own crop, as opposed to the crop of a view.
    store.SetImageCropScale(image, CCropScale(0.1, 0.0, 1.1), CObjectID());
    EXPECT_FALSE(store.GetImageViewCropScale(image, CObjectID()).HasTrim);

    CAspectRatioList ratios = store.GetAspectRatios(ImageTypeIndividual);
    ratios.ImageTrim = {true, 4, 5};
    store.SetAspectRatios(ImageTypeIndividual, ratios);
    const CCropScale own = store.GetImageViewCropScale(image, CObjectID());
    ExpectCrop(own, 0.1, 0.0, 1.1);
    EXPECT_TRUE(own.HasTrim);
    EXPECT_EQ(own.TrimX, 4);
    EXPECT_EQ(own.TrimY, 5);
    EXPECT_TRUE(store.GetImageViewCropScale(group, CObjectID()).HasTrim) << "a job file has one list for every type";
    // The trim is added while answering, so the crop set before the ratios changed carries it too,
    // with no rewrite of the record.
    EXPECT_FALSE(Record(image).Crop.HasTrim) << "the trim is answered, not stored";

    // An unknown image does not throw here. It gets zero offsets and scale 1.0, without the trim
    // that the job now has.
    const CCropScale unknown = store.GetImageViewCropScale(CObjectID(u"nowhere"), CObjectID());
    ExpectCrop(unknown, 0, 0, 1.0);
    EXPECT_FALSE(unknown.HasTrim);
}

TEST_F(ImageAttributesJobFile, ColourCorrectionIsStoredAsGivenAndTheCachedPictureFollowsIt)
{
    const CObjectID image = maker.AddBlankImage(ImageTypeIndividual);
    log.Take();
    DocumentImageCache& cache = maker.Store().GetImageCache();
    // A blank image has no picture, so one is put into the cache by hand, with neutral settings
    // and under the same id.
    cache.Put(image, Picture(4, 4, QColor(100, 100, 100)), CColorCorrect(), ChromaKey(), 0);
    // Asks the cache anew on each call, so a processed picture left over from earlier settings
    // would show up as a wrong pixel.
    const auto pixel = [&] { return BitmapToQImage(cache.GetImage(image, true)).pixel(1, 1); };
    const QRgb before = pixel();

    CColorCorrect strong;
    strong.Intensity = 40;
    strong.Contrast = 35; // beyond what the tools set: the store does not check
    store.SetImageColorCorrection(image, strong);
    EXPECT_EQ(store.GetImageColorCorrection(image).Contrast, 35);
    EXPECT_NE(pixel(), before);

    store.SetImageColorCorrection(image, CColorCorrect());
    // The exact first pixel comes back because the picture is made from the kept source.
    // Correcting the already corrected picture again would not restore it.
    EXPECT_EQ(pixel(), before);
}

// The inputs are linked, namesOnly and mask; picture and maskText are the two expected answers,
// and name labels the case in a failure.
struct FileNamesCase {
    const char* name;
    bool linked;
    bool namesOnly;
    const char16_t* mask;
    const char16_t* picture;
    const char16_t* maskText;
};

TEST_F(ImageAttributesJobFile, FileNamesAreTitlesOrForALinkedImageWithNamesOnlyFileNames)
{
    // Only a linked image has its mask path shortened: "/shots/masks/m1.png" becomes "m1" as a
    // title and "m1.png" as a file name. A stored image answers its mask text unchanged and its
    // picture as a title, even when names only are asked for.
    const FileNamesCase cases[] = {
        {"stored, titles", false, false, u"masks/m1.png", u"IMG_0001", u"masks/m1.png"},
        {"stored, names only", false, true, u"masks/m1.png", u"IMG_0001", u"masks/m1.png"},
        {"linked, titles", true, false, u"/shots/masks/m1.png", u"IMG_0001", u"m1"},
        {"linked, names only", true, true, u"/shots/masks/m1.png", u"IMG_0001.jpg", u"m1.png"},
        {"linked, no mask", true, true, u"", u"IMG_0001.jpg", u""},
    };
    for (const FileNamesCase& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case takes a new image, so the linked flag of one case does not reach the next.
        const CObjectID image = maker.AddBlankImage(ImageTypeIndividual);
        log.Take();
        if (c.linked)
            Record(image).Flags |= ImageFlagLinked;
        // The setter takes a pointer to the mask. An empty text sets an empty mask, whereas a null
        // pointer leaves the mask as it is.
        const CStringW mask = c.mask;
        ASSERT_TRUE(store.SetImageFileNames(image, u"/shots/IMG_0001.jpg", &mask));
        const CImageFileNames names = store.GetImageFileNames(image, c.namesOnly);
        EXPECT_EQ(names.first, CStringW(c.picture));
        EXPECT_EQ(names.second, CStringW(c.maskText));
    }
    // For an unknown image, reading gives an empty pair and writing gives false; neither throws.
    EXPECT_EQ(store.GetImageFileNames(CObjectID(u"nowhere"), true), CImageFileNames());
    EXPECT_FALSE(store.SetImageFileNames(CObjectID(u"nowhere"), u"x.jpg", nullptr));
    EXPECT_EQ(log.Take(), QStringList()) << "file names fire nothing";
}

TEST_F(ImageAttributesJobFile, NewFileNamesReplaceTheRecordSoTheListFindsItByThem)
{
    const CObjectID image = maker.AddBlankImage(ImageTypeIndividual);
    log.Take();
    Record(image).Flags |= ImageFlagLinked;
    const CStringW mask = u"/shots/m.png";
    store.SetImageFileNames(image, u"/shots/old.jpg", &mask);
    Saved();

    ASSERT_TRUE(store.SetImageFileNames(image, u"/shots/new.jpg", nullptr));
    EXPECT_TRUE(store.IsModified());
    CImagesList& list = maker.Store().GetImageLists().GetImagesList(ImageTypeIndividual);
    EXPECT_EQ(list.FindByFileName(u"new.jpg", 0), QList<CObjectID>({image}));
    // The old name must be gone from the search as well, or the image would be found under both
    // names.
    EXPECT_TRUE(list.FindByFileName(u"old.jpg", 0).isEmpty());
    EXPECT_EQ(Record(image).MaskFile, mask) << "no mask path leaves the stored one";
}

TEST_F(ImageAttributesJobFile, StoredFacesClearTheFaceControlFlag)
{
    const CObjectID image = maker.AddBlankImage(ImageTypeIndividual);
    log.Take();
    // Starts as the opposite of the expected answer, so the check below proves that the call wrote
    // it. The second read likewise starts from true and expects false.
    bool control = false;
    EXPECT_TRUE(store.GetImageFaceRecords(image, control).isEmpty());
    EXPECT_TRUE(control);
    Saved();

    CImageFace face;
    face.CaptureX = 0.4;
    face.TemplateValue = QByteArray("tpl");
    // The same face is given twice: both are kept as separate entries, and the whole list fires a
    // single event.
    store.SetImageFaces(image, {face, face});
    EXPECT_EQ(log.Take(), QStringList({"ImageFaceChangeEvent(" + image.toQString() + ",-1,stored)"}));
    EXPECT_TRUE(store.IsModified());
    const QList<CImageFace> faces = store.GetImageFaceRecords(image, control);
    EXPECT_FALSE(control);
    ASSERT_EQ(faces.size(), 2);
    EXPECT_EQ(faces[1].TemplateValue, QByteArray("tpl"));
}

TEST_F(ImageAttributesJobFile, DetailValuesAnnounceEveryReplacementAndNamedExtrasAreKeptBesideThem)
{
    const CObjectID image = maker.AddBlankImage(ImageTypeIndividual);
    log.Take();
    const CDetailsValues values = store.GetImageDetailValues(image);
    // Sets back exactly what was just read, so the values do not differ, yet the event is still
    // fired.
    store.SetImageDetailValues(image, values);
    EXPECT_EQ(log.Take(), QStringList({"ImageChangedEvent(" + image.toQString() + ",1)"})) << "the same map still counts";

    CDetailsValues extras;
    extras.SetValue(CObjectID(u"Retoucher"), VariantFromQString(QStringLiteral("Ann")));
    store.SetImageNamedExtras(image, extras);
    EXPECT_EQ(log.Take(), QStringList({"ImageChangedEvent(" + image.toQString() + ",1)"}));
    // The extras come back sharing data with the map that was passed in, which a rebuilt map with
    // equal content would not do.
    EXPECT_TRUE(store.GetImageExtras(image).SharesDataWith(extras));
    EXPECT_TRUE(store.GetImageDetailValues(image).IsEmpty()) << "extras are not detail values";
}

TEST_F(ImageAttributesJobFile, RetouchesAreNotKeptAndAdjustmentsDefaultWithoutProcessing)
{
    const CObjectID image = maker.AddBlankImage(ImageTypeIndividual);
    log.Take();
    Saved();
    // The call is accepted without an error but leaves no trace: no retouched flag, no count and
    // no modified job.
    store.AddImageRetouch(image);
    EXPECT_FALSE(store.IsImageRetouched(image));
    EXPECT_EQ(store.GetImageRetouchCount(image), 0);
    EXPECT_FALSE(store.IsModified());

    const CImageProcessing adjustments = store.GetImageAdjustments(image);
    EXPECT_EQ(adjustments.Rotate, 0);
    EXPECT_FALSE(adjustments.Sharpen.On);
    // Kernel and strength have defaults of their own even while sharpening is off.
    EXPECT_EQ(adjustments.Sharpen.Kernel, 3);
    EXPECT_EQ(adjustments.Sharpen.Strength, 100);
}

TEST_F(ImageAttributesJobFile, AnImageTheJobDoesNotHoldIsRefused)
{
    // Setter and getter both throw for an unknown image, unlike the crop and file name calls, and
    // no event is fired on the way.
    EXPECT_THROW(store.SetImageOff(CObjectID(u"nowhere"), true), CMyException);
    EXPECT_THROW(store.GetImageRotation(CObjectID(u"nowhere")), CMyException);
    EXPECT_EQ(log.Take(), QStringList());
}

} // namespace imagetest
