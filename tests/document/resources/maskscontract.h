#pragma once

// The contract of the mask operations of the store interface, as one typed suite that both
// stores run (makers in resourcestoremakers.h):
//
//   INSTANTIATE_TYPED_TEST_SUITE_P(JobFile, MasksContract, ::testing::Types<WkzResourceStoreMaker>);
//
// A job file keeps only the masks its images use, so every mask that is to outlive a
// reopening is assigned to an image here. The order of GetMasks, RemoveMask and what a job
// without an auxiliary database answers differ by store: those are store tests.

#include "maskpictures.h"

#include "document/core/document.h"
#include "document/images/imagetypes.h"
#include "document/store/documentimpl.h"
#include "foundation/comerror.h"
#include "foundation/myexception.h"

#include <gtest/gtest.h>

#include <memory>

namespace masktest {

template <class Maker>
class MasksContract : public ::testing::Test {
protected:
    void SetUp() override
    {
        const std::string missing = Maker::Missing();
        if (!missing.empty())
            GTEST_SKIP() << missing;
        m_maker = std::make_unique<Maker>();
    }

    CTheDocument& Document() { return m_maker->Document(); }
    CTheDocumentImpl& Store() { return m_maker->Document().Impl(); }
    void Reopen() { m_maker->Reopen(); }
    CObjectID AddImage() { return Store().AddImage(ImageTypeIndividual, -1, CNewImageInfo(), 0, nullptr); }
    // The mask assigned to a new image and switched on there, so that it is kept.
    CObjectID AddUsedMask(const ovuImage::ImagePtr& picture, const char* code, CObjectID* image = nullptr)
    {
        const CObjectID mask = Document().AddMask(picture, W(code));
        const CObjectID user = AddImage();
        Store().SetImageMask(user, mask);
        Store().SetImageMaskOn(user, true);
        if (image)
            *image = user;
        return mask;
    }

    std::unique_ptr<Maker> m_maker;
};

TYPED_TEST_SUITE_P(MasksContract);

TYPED_TEST_P(MasksContract, TheSamePictureAddedTwiceIsStoredOnceWithItsFirstCode)
{
    const CObjectID first = this->AddUsedMask(Mask(40, 30), "oval.png");
    ASSERT_FALSE(first.IsEmpty());
    // Another picture object with the same pixels is the same mask.
    EXPECT_EQ(this->Document().AddMask(Mask(40, 30), W("other.png")), first);
    EXPECT_EQ(this->Store().GetMasks(), QList<CObjectID>({first}));
    EXPECT_EQ(this->Document().GetMaskCode(first), W("oval.png"));

    const CObjectID second = this->AddUsedMask(Mask(40, 30, 1), "square.png");
    EXPECT_NE(second, first);
    EXPECT_EQ(this->Store().GetMasks().size(), 2);

    this->Reopen();
    EXPECT_EQ(this->Document().AddMask(Mask(40, 30), W("again.png")), first);
    EXPECT_EQ(this->Store().GetMasks().size(), 2);
    EXPECT_EQ(this->Document().GetMaskCode(first), W("oval.png"));
}

TYPED_TEST_P(MasksContract, AnAssignedMaskComesBackWithItsPixelsCodeAndLinkAfterReopening)
{
    const QImage pixels = MaskPixels(40, 30);
    CObjectID image;
    const CObjectID mask = this->AddUsedMask(PictureOf(pixels), "folder/oval \u00e9.png", &image);

    this->Reopen();
    CTheDocumentImpl& store = this->Store();
    EXPECT_EQ(store.GetMasks(), QList<CObjectID>({mask}));
    EXPECT_EQ(store.GetImageMaskId(image), mask);
    EXPECT_TRUE(store.IsImageMaskOn(image));
    EXPECT_EQ(this->Document().GetMaskCode(mask), W("folder/oval \u00e9.png"));
    for (const bool full : {false, true}) {
        SCOPED_TRACE(full ? "full" : "draft");
        EXPECT_EQ(GreyOf(store.GetMaskImage(mask, 0, full)), pixels);
    }
    EXPECT_EQ(GreyOf(store.GetImageMaskBitmap(image, true)), pixels);
}

TYPED_TEST_P(MasksContract, TheDraftIsReducedAndTheFullMaskKeepsItsSize)
{
    // Larger than either store's draft budget.
    const CObjectID mask = this->AddUsedMask(Mask(900, 600), "large.png");
    this->Reopen();
    const QSize draft = SizeOf(this->Store().GetMaskImage(mask, 0, false));
    EXPECT_LT(draft.width(), 900);
    EXPECT_GT(draft.width(), 0);
    EXPECT_NEAR(double(draft.width()) / draft.height(), 1.5, 0.02);
    EXPECT_EQ(SizeOf(this->Store().GetMaskImage(mask, 0, true)), QSize(900, 600));
}

TYPED_TEST_P(MasksContract, AStepTurnsTheMaskByQuarterTurnsAndEachStepIsItsOwn)
{
    const QImage pixels = MaskPixels(40, 30);
    const CObjectID mask = this->AddUsedMask(PictureOf(pixels), "oval.png");
    CTheDocumentImpl& store = this->Store();
    for (const bool full : {false, true}) {
        SCOPED_TRACE(full ? "full" : "draft");
        const QImage half = GreyOf(store.GetMaskImage(mask, 2, full));
        EXPECT_EQ(half, pixels.mirrored(true, true));
        const QImage quarter = GreyOf(store.GetMaskImage(mask, 1, full));
        EXPECT_EQ(quarter, pixels.transformed(QTransform().rotate(90)));
        EXPECT_EQ(GreyOf(store.GetMaskImage(mask, 3, full)), pixels.transformed(QTransform().rotate(270)));
        // Asked again, unturned and turned answers stay as they were.
        EXPECT_EQ(GreyOf(store.GetMaskImage(mask, 0, full)), pixels);
        EXPECT_EQ(GreyOf(store.GetMaskImage(mask, 1, full)), quarter);
    }
}

TYPED_TEST_P(MasksContract, AnUnknownMaskHasNoCodeAndNoPicture)
{
    const CObjectID unknown(QStringLiteral("4711"));
    EXPECT_EQ(this->Document().GetMaskCode(unknown), CStringW());
    EXPECT_EQ(this->Store().GetMaskImage(unknown, 0, false), nullptr);
    EXPECT_EQ(this->Document().GetMaskCode(CObjectID()), CStringW());
    EXPECT_TRUE(this->Store().GetMasks().isEmpty());
}

TYPED_TEST_P(MasksContract, ANullPictureIsRefused)
{
    try {
        this->Document().AddMask(nullptr, W("none.png"));
        ADD_FAILURE() << "a null picture was taken";
    } catch (const CMyException& e) {
        EXPECT_EQ(e.code, E_POINTER);
    }
    EXPECT_TRUE(this->Store().GetMasks().isEmpty());
}

TYPED_TEST_P(MasksContract, TheImagesMaskBitmapIsTheMaskWhileItsMaskIsOnAndLinked)
{
    const QImage pixels = MaskPixels(40, 30);
    CObjectID image;
    const CObjectID mask = this->AddUsedMask(PictureOf(pixels), "oval.png", &image);
    CTheDocumentImpl& store = this->Store();
    EXPECT_EQ(GreyOf(store.GetImageMaskBitmap(image, false)), pixels);

    store.SetImageMaskOn(image, false);
    EXPECT_EQ(store.GetImageMaskBitmap(image, false), nullptr);
    store.SetImageMaskOn(image, true);
    store.ClearImageMask(image);
    EXPECT_EQ(store.GetImageMaskBitmap(image, false), nullptr);
    EXPECT_TRUE(store.GetImageMaskId(image).IsEmpty());

    const CObjectID other = this->AddImage();
    EXPECT_EQ(store.GetImageMaskBitmap(other, false), nullptr);
    store.SetImageMask(other, mask);
    EXPECT_EQ(store.GetImageMaskBitmap(other, false), nullptr); // its mask is off
}

// A mask whose stored pictures no longer decode is left out, so that the image shows
// unmasked, and once a read left it out the image says why in words naming the mask.
TYPED_TEST_P(MasksContract, AMaskWhoseStoredPictureNoLongerDecodesIsLeftOutAndSaidInWords)
{
    CObjectID image;
    const CObjectID mask = this->AddUsedMask(Mask(900, 600), "oval.png", &image);
    DamageStoredMask(*this->m_maker, mask);
    CTheDocument& document = this->Document();
    EXPECT_EQ(document.GetImageMaskLeftOut(image), QString()) << "nothing was read yet";

    const QString expected = QStringLiteral("Left out the mask of image %1: the stored picture of mask \"oval.png\" is "
                                            "damaged: ")
                                 .arg(document.GetImageNumber(image));
    for (const bool full : {false, true}) {
        SCOPED_TRACE(full ? "full" : "draft");
        this->Reopen();
        EXPECT_EQ(this->Store().GetImageMaskBitmap(image, full), nullptr);
        const QString said = this->Document().GetImageMaskLeftOut(image);
        EXPECT_TRUE(said.startsWith(expected) && said.endsWith(QLatin1Char('.'))) << said.toStdString();
        EXPECT_TRUE(this->Store().GetMaskLeftOut(mask).startsWith(
            QStringLiteral("The stored picture of mask \"oval.png\" is damaged: ")));
    }
    // An image whose mask is off shows none and is told nothing.
    this->Store().SetImageMaskOn(image, false);
    EXPECT_EQ(this->Document().GetImageMaskLeftOut(image), QString());
}

REGISTER_TYPED_TEST_SUITE_P(MasksContract, TheSamePictureAddedTwiceIsStoredOnceWithItsFirstCode,
                            AnAssignedMaskComesBackWithItsPixelsCodeAndLinkAfterReopening,
                            TheDraftIsReducedAndTheFullMaskKeepsItsSize,
                            AStepTurnsTheMaskByQuarterTurnsAndEachStepIsItsOwn,
                            AMaskWhoseStoredPictureNoLongerDecodesIsLeftOutAndSaidInWords,
                            AnUnknownMaskHasNoCodeAndNoPicture, ANullPictureIsRefused,
                            TheImagesMaskBitmapIsTheMaskWhileItsMaskIsOnAndLinked);

} // namespace masktest
