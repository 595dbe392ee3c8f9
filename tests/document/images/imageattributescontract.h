/*
 * Drives a store through its attribute calls and compares both what it answers and the texts of
 * the events it fired. The log gathers these events until Take hands them over and empties it, so
 * a check sees just what happened since the Take before it. Calls that only prepare a case are
 * therefore followed by a bare Take, and a repeated or refused call shows as a missing entry. The
 * fixture's text helpers build the expected entries, one for each shape of event, and the same
 * tests serve stores that write at once and stores that write later.
 */
#pragma once

// The contract of the image attribute operations of the store interface (status flags and
// preference, mask and background switches, colour correction, chroma key, rotation,
// marks, crop and scale with the crop views, detail values and extras), as one typed suite
// every store runs over an image maker of imagecontract.h:
//
//   INSTANTIATE_TYPED_TEST_SUITE_P(JobFile, ImageAttributesContract, ::testing::Types<imagetest::WkzImageStoreMaker>);
//
// Besides what imagecontract.h asks, the maker gives AddBlankImage(type): a new blank image
// at the end of the type's images, and FieldId("backdrop"): the id of a text detail field of
// the job's images. A store that writes behind marks its deferred events so;
// its test file says so by specialising kDeferredEvents for its maker.
//
// The suite works through the store interface only and checks answers and the exact image
// events in their order.

#include "imagecontract.h"

#include "document/details/detailsvalues.h"
#include "document/images/imagetypes.h"
#include "foundation/comerror.h"
#include "foundation/colorcorrect.h"
#include "platform/variant.h"

#include <QStringList>

#include <gtest/gtest.h>

namespace imagetest {

// Whether the store fires its deferred events as accepted for later writing.
template <class Maker>
constexpr bool kDeferredEvents = false;

// The base depends on Maker, so its names are not found by themselves in here: they need the using
// below or this-> in front.
template <class Maker>
class ImageAttributesContract : public ImageContractTest<Maker> {
protected:
    using ImageContractTest<Maker>::MakerRef;

    // The events of the adding are not the attributes' and are dropped.
    CObjectID AddImage()
    {
        const CObjectID image = MakerRef().AddBlankImage(ImageTypeIndividual);
        this->log.Take();
        return image;
    }

    // The entry of an event that carries a number, such as ImageStatusEvent(ID,2). In this suite
    // the number is 1 for the first image added and 2 for the second.
    static QString Plain(const char* event, const CObjectID& image, int number)
    {
        return QStringLiteral("%1(%2,%3)").arg(QLatin1String(event), image.toQString()).arg(number);
    }
    // The entry of an attribute change without a view. The middle -1 is fixed text, and the last
    // word depends on the store under test.
    static QString Deferred(const char* event, const CObjectID& image)
    {
        return QStringLiteral("%1(%2,-1,%3)").arg(QLatin1String(event), image.toQString(), Stored());
    }
    // The entry of an event that names a view. For the image's own crop the view is an empty id.
    static QString Viewed(const char* event, const CObjectID& image, const CObjectID& view)
    {
        return QStringLiteral("%1(%2,%3,%4)").arg(QLatin1String(event), image.toQString(), Stored(), view.toQString());
    }
    // A specialisation of kDeferredEvents has to be declared before the suite is instantiated for
    // that maker, as the value is read here at compile time.
    static QString Stored() { return kDeferredEvents<Maker> ? QStringLiteral("deferred") : QStringLiteral("stored"); }
};

// Has to come before the first TYPED_TEST_P of the suite.
TYPED_TEST_SUITE_P(ImageAttributesContract);

inline void ExpectCrop(const CCropScale& crop, double x, double y, double scale)
{
    EXPECT_NEAR(crop.CropX, x, 1e-9);
    EXPECT_NEAR(crop.CropY, y, 1e-9);
    EXPECT_NEAR(crop.Scale, scale, 1e-9);
}

// The values stand in the order of CColorCorrect's constructor: red, green, blue, intensity,
// contrast, saturation.
inline bool SameCorrection(const CColorCorrect& c, std::array<LONG, 6> values)
{
    return c.Red == values[0] && c.Green == values[1] && c.Blue == values[2] && c.Intensity == values[3]
        && c.Contrast == values[4] && c.Saturation == values[5];
}

// The three flags share one run of steps through pointers to their getter and setter. Each run
// flips the flag twice to the same value, expects one event, and then puts it back, so the next
// flag starts from an unchanged image.
TYPED_TEST_P(ImageAttributesContract, AStatusFlagFiresOnceWhenItChangesAndNotWhenSetAgain)
{
    struct Flag {
        const char* name;
        bool (CTheDocumentImpl::*is)(const CObjectID&);
        void (CTheDocumentImpl::*set)(const CObjectID&, bool);
    };
    const Flag flags[] = {
        {"off", &CTheDocumentImpl::IsImageOff, &CTheDocumentImpl::SetImageOff},
        {"tagged", &CTheDocumentImpl::IsImageTagged, &CTheDocumentImpl::SetImageTagged},
        {"in lab", &CTheDocumentImpl::IsImageInLab, &CTheDocumentImpl::SetImageInLab},
    };
    CTheDocumentImpl& store = this->Store();
    const CObjectID first = this->AddImage();
    const CObjectID second = this->AddImage();
    for (const Flag& flag : flags) {
        SCOPED_TRACE(flag.name);
        // The test works from the value found and not from false, so it does not depend on what a
        // new image starts with.
        const bool was = (store.*flag.is)(second);
        (store.*flag.set)(second, !was);
        (store.*flag.set)(second, !was);
        EXPECT_EQ(this->log.Take(), QStringList({this->Plain("ImageStatusEvent", second, 2)}));
        EXPECT_EQ((store.*flag.is)(second), !was);
        (store.*flag.set)(second, was);
        EXPECT_EQ(this->log.Take(), QStringList({this->Plain("ImageStatusEvent", second, 2)}));
        EXPECT_EQ((store.*flag.is)(second), was);
    }
    // Only the second image was changed, so a store that writes to the wrong image shows here.
    EXPECT_FALSE(store.IsImageOff(first));
    EXPECT_FALSE(store.IsImageTagged(first));
}

// The values are visited in the order 2, 3, 1, 0. Going from 3 to 1 has to clear a bit, so a store
// that merely adds bits in would fail.
TYPED_TEST_P(ImageAttributesContract, ThePreferenceHoldsOneOfFourValuesAndFiresOnlyOnAChange)
{
    CTheDocumentImpl& store = this->Store();
    const CObjectID image = this->AddImage();
    const auto preference = [&] { return store.GetImagePreference(image); };
    EXPECT_EQ(preference(), 0);
    // Set beforehand so that the checks below can tell whether writing the preference disturbs a
    // neighbouring flag.
    store.SetImageOff(image, true);
    this->log.Take();

    store.SetImagePreference(image, 2);
    EXPECT_EQ(preference(), 2);
    store.SetImagePreference(image, 2);
    EXPECT_EQ(this->log.Take(), QStringList({this->Plain("ImageStatusEvent", image, 1)}));
    store.SetImagePreference(image, 3);
    EXPECT_EQ(preference(), 3);
    store.SetImagePreference(image, 1);
    EXPECT_EQ(preference(), 1);
    store.SetImagePreference(image, 0);
    EXPECT_EQ(preference(), 0);
    // The sets to 3, 1 and 0 were all changes, hence three events.
    EXPECT_EQ(this->log.Take().size(), 3);
    EXPECT_TRUE(store.IsImageOff(image)) << "the other flags stay";

    // Two bits hold it: a value beyond them would spill into the other flags.
    for (const int outside : {-1, 4}) {
        // Caught by hand because the error code matters as well as the type; reaching the line
        // after the call means the value was accepted.
        try {
            store.SetImagePreference(image, outside);
            ADD_FAILURE() << outside << " taken";
        } catch (const _com_error& error) {
            EXPECT_EQ(error.Error(), E_INVALIDARG) << outside;
        }
    }
    // A refused value leaves the preference and the other flag as they were and fires nothing.
    EXPECT_EQ(preference(), 0);
    EXPECT_TRUE(store.IsImageOff(image));
    EXPECT_TRUE(this->log.Take().isEmpty());
}

// Of the four calls the second repeats the first, which leaves three changes and three events. The
// two switches are independent: turning the mask off leaves the background on.
TYPED_TEST_P(ImageAttributesContract, MaskAndBackgroundSwitchesFireImageChangedOncePerChange)
{
    CTheDocumentImpl& store = this->Store();
    const CObjectID image = this->AddImage();
    store.SetImageMaskOn(image, true);
    store.SetImageMaskOn(image, true);
    EXPECT_TRUE(store.IsImageMaskOn(image));
    EXPECT_FALSE(store.IsImageBackgroundOn(image));
    store.SetImageBackgroundOn(image, true);
    store.SetImageMaskOn(image, false);
    EXPECT_FALSE(store.IsImageMaskOn(image));
    EXPECT_TRUE(store.IsImageBackgroundOn(image));
    const QString changed = this->Plain("ImageChangedEvent", image, 1);
    EXPECT_EQ(this->log.Take(), QStringList({changed, changed, changed}));
}

// Both calls add to the present rotation. For one image a sum that reaches 900 either way is
// refused: 860 + 50 = 910 stays at 860, and 0 - 900 stays at 0, while 860 - 50 = 810 is taken. For
// several the sum is not bounded but reduced to its remainder by 360, with its sign kept: 390
// gives 30, -390 gives -30, 910 gives 190.
TYPED_TEST_P(ImageAttributesContract, OneImageTurnsWithinAQuarterTurnAndSeveralTurnModuloAFullTurn)
{
    struct Case {
        const char* name;
        int start;
        int delta;
        bool several;
        int expected;
    };
    const Case cases[] = {
        {"past 90 degrees refused", 860, 50, false, 860},
        {"back from 86 degrees", 860, -50, false, 810},
        {"exactly 90 degrees refused", 0, -900, false, 0},
        {"several wrap at 36 degrees", 340, 50, true, 30},
        {"several keep the sign", -340, -50, true, -30},
        {"several are not bounded", 860, 50, true, 190},
    };
    CTheDocumentImpl& store = this->Store();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new image stands at 0, so adding the start value sets exactly that value; reusing one
        // image would pile the cases up.
        const CObjectID image = this->AddImage();
        store.SetImageRotation(image, c.start);
        this->log.Take();
        if (c.several)
            store.SetImagesRotation({image}, c.delta);
        else
            store.SetImageRotation(image, c.delta);
        EXPECT_EQ(store.GetImageRotation(image), c.expected);
        // A refused turn fires nothing. The call for several images fires in all its cases here.
        const bool moved = c.several || c.expected != c.start;
        EXPECT_EQ(this->log.Take(), moved ? QStringList({this->Deferred("ImageRotationChangeEvent", image)}) : QStringList());
    }
}

// The change is added to each image's own correction, and an image takes it whole or not at all.
// For steep the contrast would become 18 + 5 = 23, out of bounds, so its red stays 1 too. Flat
// starts from zeros and takes both values.
TYPED_TEST_P(ImageAttributesContract, SeveralImagesCorrectedTogetherKeepValuesThatWouldLeaveTheBounds)
{
    CTheDocumentImpl& store = this->Store();
    const CObjectID steep = this->AddImage();
    const CObjectID flat = this->AddImage();
    store.SetImageColorCorrection(steep, CColorCorrect(1, 2, 3, 4, 18, 6));
    EXPECT_EQ(this->log.Take(), QStringList({this->Deferred("ImageColorCorrectChangeEvent", steep)}));
    EXPECT_TRUE(SameCorrection(store.GetImageColorCorrection(steep), {1, 2, 3, 4, 18, 6}));

    CColorCorrect change;
    change.Red = 1;
    change.Contrast = 5;
    store.SetImagesColorCorrection({steep, flat}, change);
    EXPECT_TRUE(SameCorrection(store.GetImageColorCorrection(steep), {1, 2, 3, 4, 18, 6}));
    EXPECT_TRUE(SameCorrection(store.GetImageColorCorrection(flat), {1, 0, 0, 0, 5, 0}));
    // The event comes for steep as well, although its values did not change, so a listener cannot
    // read it as proof of a change.
    EXPECT_EQ(this->log.Take(), QStringList({this->Deferred("ImageColorCorrectChangeEvent", steep),
                                       this->Deferred("ImageColorCorrectChangeEvent", flat)}));
}

// Equality is judged image by image. The group call first fires for plain alone, because keyed
// already has that key.
TYPED_TEST_P(ImageAttributesContract, AChromaKeyEqualToTheImagesIsNeitherStoredNorAnnounced)
{
    CTheDocumentImpl& store = this->Store();
    const CObjectID keyed = this->AddImage();
    const CObjectID plain = this->AddImage();
    ChromaKey key;
    key.IsOn = true;
    key.ColourWord = 0x00FF00;
    key.Opaque = {{1, 2, 3, 4, 5}};
    store.SetImageChromaKey(keyed, key);
    store.SetImageChromaKey(keyed, key);
    EXPECT_EQ(this->log.Take(), QStringList({this->Deferred("ImageChromaKeyChangeEvent", keyed)}));

    store.SetImagesChromaKey({keyed, plain}, key);
    EXPECT_EQ(this->log.Take(), QStringList({this->Deferred("ImageChromaKeyChangeEvent", plain)}));
    EXPECT_TRUE(store.GetImageChromaKey(plain) == key);

    // Differs from the stored key in its drawn regions only, so the comparison has to include
    // them; otherwise this change would be lost for both images.
    ChromaKey other = key;
    other.Garbage = {{9, 9, 9, 9, 9}};
    store.SetImagesChromaKey({keyed, plain}, other);
    EXPECT_EQ(this->log.Take(), QStringList({this->Deferred("ImageChromaKeyChangeEvent", keyed),
                                       this->Deferred("ImageChromaKeyChangeEvent", plain)}));
    EXPECT_TRUE(store.GetImageChromaKey(keyed) == other);
}

// The second member of a mark says that it is unset, so false marks a value as given. Feet is left
// alone and must come back unset, not as a mark at some position.
TYPED_TEST_P(ImageAttributesContract, MarksComeBackAsStored)
{
    CTheDocumentImpl& store = this->Store();
    const CObjectID image = this->AddImage();
    CImageMarks marks;
    marks.Head = {0.25, false};
    marks.Navel = {0.75, false};
    store.SetImageMarks(image, marks);
    EXPECT_EQ(this->log.Take(), QStringList({this->Deferred("ImageMarksChangeEvent", image)}));
    const CImageMarks back = store.GetImageMarks(image);
    EXPECT_DOUBLE_EQ(back.Head.Value, 0.25);
    EXPECT_FALSE(back.Head.Unset);
    EXPECT_TRUE(back.Feet.Unset);
    EXPECT_DOUBLE_EQ(back.Navel.Value, 0.75);
}

// The setter takes the crop as it should show, and the store keeps the difference from the own
// crop. Asking for 0.2, 0.1 over an own crop of 0.1, 0.1 keeps 0.1, 0.0. GetImageViewCropScale
// answers with that difference, GetImageCropScale with the sum, 0.2, 0.1 again.
TYPED_TEST_P(ImageAttributesContract, ANamedViewKeepsItsCropRelativeToTheImagesOwnCrop)
{
    CTheDocumentImpl& store = this->Store();
    const CObjectID image = this->AddImage();
    const CObjectID view = store.AddImageViewSet(u"Yearbook");
    EXPECT_EQ(this->log.Take(), QStringList({"ImageViewsChangeEvent"}));

    store.SetImageCropScale(image, CCropScale(0.1, 0.1, 1.0), CObjectID());
    EXPECT_EQ(this->log.Take(), QStringList({this->Viewed("ImageCropScaleChangeEvent", image, CObjectID())}));
    store.SetImageCropScale(image, CCropScale(0.2, 0.1, 1.5), view);
    // The first crop given to a view fires two events, and the one for the view comes before the
    // one for the crop.
    EXPECT_EQ(this->log.Take(), QStringList({this->Viewed("ImageViewChangeEvent", image, view),
                                       this->Viewed("ImageCropScaleChangeEvent", image, view)}));

    ExpectCrop(store.GetImageViewCropScale(image, view), 0.1, 0.0, 1.5);
    ExpectCrop(store.GetImageCropScale(image, view), 0.2, 0.1, 1.5);
    ExpectCrop(store.GetImageCropScale(image, CObjectID()), 0.1, 0.1, 1.0);
    EXPECT_FALSE(store.GetImageCropScale(image, view).HasTrim);

    // A view the image has no crop for shows the own crop.
    const CObjectID bare = store.AddImageViewSet(u"Bare");
    // Without a crop of its own the view's part is neutral, offsets 0 and scale 1, so putting it
    // on top of the own crop changes nothing.
    ExpectCrop(store.GetImageViewCropScale(image, bare), 0, 0, 1.0);
    ExpectCrop(store.GetImageCropScale(image, bare), 0.1, 0.1, 1.0);
}

// Offsets are added and the scale is a factor. Wide goes from scale 1.0 to 2.0; close would go
// from 3.0 to 6.0, out of bounds, so it also keeps its offsets of 0.0. As with the corrections,
// the event is fired for both images.
TYPED_TEST_P(ImageAttributesContract, CropsMovedTogetherKeepThoseThatWouldLeaveTheBounds)
{
    CTheDocumentImpl& store = this->Store();
    const CObjectID wide = this->AddImage();
    const CObjectID close = this->AddImage();
    store.SetImageCropScale(close, CCropScale(0.0, 0.0, 3.0), CObjectID());
    this->log.Take();

    store.SetImagesCropScale({wide, close}, {0.05, -0.1, 2.0});
    ExpectCrop(store.GetImageViewCropScale(wide, CObjectID()), 0.05, -0.1, 2.0);
    ExpectCrop(store.GetImageViewCropScale(close, CObjectID()), 0.0, 0.0, 3.0);
    EXPECT_EQ(this->log.Take(), QStringList({this->Viewed("ImageCropScaleChangeEvent", wide, CObjectID()),
                                       this->Viewed("ImageCropScaleChangeEvent", close, CObjectID())}));

    // Naming a view changes nothing: the own crops move.
    const CObjectID view = store.AddImageViewSet(u"Print");
    this->log.Take();
    store.SetImagesViewCropScale({wide}, view, {0.1, 0.0, 1.0});
    // 0.05 + 0.1 = 0.15, and the factor 1.0 leaves the scale at 2.0. The view's own part stays
    // neutral.
    ExpectCrop(store.GetImageViewCropScale(wide, CObjectID()), 0.15, -0.1, 2.0);
    ExpectCrop(store.GetImageViewCropScale(wide, view), 0, 0, 1.0);
    EXPECT_EQ(this->log.Take(), QStringList({this->Viewed("ImageCropScaleChangeEvent", wide, CObjectID())}));
}

// The sets are looked up by name but changed by id, so a renamed set keeps its id under the new
// name.
TYPED_TEST_P(ImageAttributesContract, ViewSetsAreAddedRenamedAndRemovedByTheirIds)
{
    CTheDocumentImpl& store = this->Store();
    const CObjectID portrait = store.AddImageViewSet(u"Portrait");
    const CObjectID yearbook = store.AddImageViewSet(u"Yearbook");
    EXPECT_NE(portrait, yearbook);
    EXPECT_EQ(store.GetImageViewSets(), (CObjectIDsByText{{u"Portrait", portrait}, {u"Yearbook", yearbook}}));

    store.RenameImageViewSet(yearbook, u"Album");
    EXPECT_EQ(store.GetImageViewSets(), (CObjectIDsByText{{u"Album", yearbook}, {u"Portrait", portrait}}));
    store.RemoveImageViewSet(portrait);
    EXPECT_EQ(store.GetImageViewSets(), (CObjectIDsByText{{u"Album", yearbook}}));
    // Two events for four calls: adding a set fires one, as the test of the named view shows, so
    // renaming and removing fire none.
    EXPECT_EQ(this->log.Take(), QStringList({"ImageViewsChangeEvent", "ImageViewsChangeEvent"}));
}

// SetImageExtras writes one field into the same values that SetImageDetailValues sets as a whole.
// That is why blue is no change after the first call, and why green then shows up in the image's
// detail values.
TYPED_TEST_P(ImageAttributesContract, DetailValuesAndExtrasBelongToTheirImage)
{
    CTheDocumentImpl& store = this->Store();
    const CObjectID image = this->AddImage();
    const CObjectID other = this->AddImage();
    const CObjectID field = this->MakerRef().FieldId("backdrop");
    CDetailsValues values;
    values.SetValue(field, VariantFromQString(QStringLiteral("blue")));
    store.SetImageDetailValues(image, values);
    EXPECT_EQ(this->log.Take(), QStringList({this->Plain("ImageChangedEvent", image, 1)}));
    EXPECT_EQ(VariantToQString(store.GetImageDetailValue(image, field)), QStringLiteral("blue"));
    // A field without a value answers with an empty variant, which also shows that the other image
    // was not touched.
    EXPECT_EQ(store.GetImageDetailValue(other, field).vt, VT_EMPTY);

    store.SetImageExtras(image, field, VariantFromQString(QStringLiteral("blue")));
    EXPECT_EQ(this->log.Take(), QStringList()) << "an equal value changes nothing";
    store.SetImageExtras(image, field, VariantFromQString(QStringLiteral("green")));
    EXPECT_EQ(this->log.Take(), QStringList({this->Plain("ImageChangedEvent", image, 1)}));
    EXPECT_EQ(VariantToQString(store.GetImageDetailValues(image).GetValue(field)), QStringLiteral("green"));
}

// A new test has to be added to this list as well; GoogleTest reports a typed test that is defined
// but not registered as an error.
REGISTER_TYPED_TEST_SUITE_P(ImageAttributesContract, AStatusFlagFiresOnceWhenItChangesAndNotWhenSetAgain,
                            ThePreferenceHoldsOneOfFourValuesAndFiresOnlyOnAChange,
                            MaskAndBackgroundSwitchesFireImageChangedOncePerChange,
                            OneImageTurnsWithinAQuarterTurnAndSeveralTurnModuloAFullTurn,
                            SeveralImagesCorrectedTogetherKeepValuesThatWouldLeaveTheBounds,
                            AChromaKeyEqualToTheImagesIsNeitherStoredNorAnnounced, MarksComeBackAsStored,
                            ANamedViewKeepsItsCropRelativeToTheImagesOwnCrop,
                            CropsMovedTogetherKeepThoseThatWouldLeaveTheBounds,
                            ViewSetsAreAddedRenamedAndRemovedByTheirIds, DetailValuesAndExtrasBelongToTheirImage);

} // namespace imagetest
