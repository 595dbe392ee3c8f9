/*
 * Checks that an image's mask and background ids are stored, cleared and read alike by whichever
 * store the maker builds. AddImage makes an image and empties the event log, so a test that reads
 * the log sees just the link calls that follow, and Changed builds the text such a call is
 * expected to leave there. The ids 17 and 23 are set without adding a resource for them; the
 * reopening test adds a real mask and background instead, since there the links have to survive in
 * the saved job. The tests are registered by name at the end, and a source file then instantiates
 * them with its maker.
 */
#pragma once

// The contract of an image's links to the job's masks and backgrounds, as one typed suite
// every store runs over an image maker of imagecontract.h that can also reopen its job:
//
//   INSTANTIATE_TYPED_TEST_SUITE_P(JobFile, ImageLinksContract, ::testing::Types<imagetest::WkzImageStoreMaker>);
//
// The links name masks and backgrounds by id; whether one is stored is the resource
// stores' business (their own suites), except where it must exist to be kept.

#include "imagecontract.h"

#include "document/images/imagetypes.h"

#include <gtest/gtest.h>

namespace imagetest {

template <class Maker>
class ImageLinksContract : public ImageContractTest<Maker> {
protected:
    CObjectID AddImage()
    {
        const CObjectID image = this->MakerRef().AddBlankImage(ImageTypeIndividual);
        // Discards the events of adding the image, so that a test's expected list starts at its
        // first setter.
        this->log.Take();
        return image;
    }
    // The caller supplies the number: the tests expect 1 for the image added first and 2 for the
    // second.
    QString Changed(const CObjectID& image, int number)
    {
        return QStringLiteral("ImageChangedEvent(%1,%2)").arg(image.toQString()).arg(number);
    }
};

TYPED_TEST_SUITE_P(ImageLinksContract);

TYPED_TEST_P(ImageLinksContract, EachLinkSetterStoresAndFiresEvenWhenNothingChanges)
{
    // Pointers to the three methods of a link, so that mask and background run through the very
    // same steps.
    struct Link {
        const char* name;
        void (CTheDocumentImpl::*set)(const CObjectID&, const CObjectID&);
        CObjectID (CTheDocumentImpl::*get)(const CObjectID&);
        void (CTheDocumentImpl::*clear)(const CObjectID&);
    };
    const Link links[] = {
        {"mask", &CTheDocumentImpl::SetImageMask, &CTheDocumentImpl::GetImageMaskId, &CTheDocumentImpl::ClearImageMask},
        {"background", &CTheDocumentImpl::SetImageBackground, &CTheDocumentImpl::GetImageBackgroundId,
         &CTheDocumentImpl::ClearImageBackground},
    };
    CTheDocumentImpl& store = this->Store();
    const CObjectID first = this->AddImage();
    const CObjectID second = this->AddImage();
    for (const Link& link : links) {
        SCOPED_TRACE(link.name);
        EXPECT_TRUE((store.*link.get)(second).IsEmpty());
        (store.*link.set)(second, CObjectID(QStringLiteral("17")));
        (store.*link.set)(second, CObjectID(QStringLiteral("17")));
        EXPECT_EQ((store.*link.get)(second), CObjectID(QStringLiteral("17")));
        EXPECT_TRUE((store.*link.get)(first).IsEmpty());
        (store.*link.set)(first, CObjectID(QStringLiteral("23")));
        EXPECT_EQ((store.*link.get)(second), CObjectID(QStringLiteral("17")));
        (store.*link.clear)(second);
        (store.*link.clear)(second);
        EXPECT_TRUE((store.*link.get)(second).IsEmpty());
        EXPECT_EQ((store.*link.get)(first), CObjectID(QStringLiteral("23")));
        // An empty id is no link.
        (store.*link.set)(first, CObjectID());
        EXPECT_TRUE((store.*link.get)(first).IsEmpty());
        const QString changedSecond = this->Changed(second, 2);
        // Six events for six writing calls: second set twice, first set, second cleared twice,
        // first set to the empty id. Repeated calls count too, while the getters leave nothing.
        // Taking the log also empties it for the next link.
        EXPECT_EQ(this->log.Take(), QStringList({changedSecond, changedSecond, this->Changed(first, 1), changedSecond,
                                                 changedSecond, this->Changed(first, 1)}));
    }
}

TYPED_TEST_P(ImageLinksContract, TheLinksLeaveTheSwitchesAloneAndTheSwitchesTheLinks)
{
    CTheDocumentImpl& store = this->Store();
    const CObjectID image = this->AddImage();
    store.SetImageMask(image, CObjectID(QStringLiteral("17")));
    store.SetImageBackground(image, CObjectID(QStringLiteral("23")));
    EXPECT_FALSE(store.IsImageMaskOn(image));
    EXPECT_FALSE(store.IsImageBackgroundOn(image));
    store.SetImageMaskOn(image, true);
    store.SetImageBackgroundOn(image, true);
    store.ClearImageMask(image);
    store.ClearImageBackground(image);
    EXPECT_TRUE(store.IsImageMaskOn(image));
    EXPECT_TRUE(store.IsImageBackgroundOn(image));
    store.SetImageMaskOn(image, false);
    store.SetImageMask(image, CObjectID(QStringLiteral("17")));
    EXPECT_EQ(store.GetImageMaskId(image), CObjectID(QStringLiteral("17")));
    // The link is back, but the mask is switched off and no mask 17 was ever added, so there is no
    // bitmap to give.
    EXPECT_EQ(store.GetImageMaskBitmap(image, false), nullptr);
}

TYPED_TEST_P(ImageLinksContract, TheLinksComeBackAfterReopening)
{
    CTheDocumentImpl& store = this->Store();
    const CObjectID linked = this->AddImage();
    const CObjectID cleared = this->AddImage();
    // Reopening needs a mask and a background that exist; a made-up id could be dropped on the
    // way.
    const CObjectID mask = this->Document().AddMask(Picture(20, 10, Qt::gray), u"oval.png");
    const CObjectID background = this->Document().AddBackground(Picture(20, 10, Qt::cyan), u"sky.jpg", nullptr);
    for (const CObjectID& image : {linked, cleared}) {
        store.SetImageMask(image, mask);
        store.SetImageBackground(image, background);
    }
    store.ClearImageMask(cleared);
    store.ClearImageBackground(cleared);
    // From here on the store is fetched anew through Store(); the reference taken above belongs to
    // the job before it was reopened.
    this->MakerRef().Reopen();
    EXPECT_EQ(this->Store().GetImageMaskId(linked), mask);
    EXPECT_EQ(this->Store().GetImageBackgroundId(linked), background);
    EXPECT_TRUE(this->Store().GetImageMaskId(cleared).IsEmpty());
    EXPECT_TRUE(this->Store().GetImageBackgroundId(cleared).IsEmpty());
}

// A new test must be listed here as well, or googletest reports it as unregistered.
REGISTER_TYPED_TEST_SUITE_P(ImageLinksContract, EachLinkSetterStoresAndFiresEvenWhenNothingChanges,
                            TheLinksLeaveTheSwitchesAloneAndTheSwitchesTheLinks,
                            TheLinksComeBackAfterReopening);

} // namespace imagetest
