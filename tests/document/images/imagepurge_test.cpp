// Purging images on both stores: unmatched images go; in the second mode also the matched
// images that have no pose and are not their subject's primary, and they lose their match.

#include "imagecontract.h"

#include "document/images/imagepurge.h"

#include <set>

namespace imagetest {

// Counts the bulk brackets around a purge.
class BulkLog : public EventSink {
public:
    long OnEvent(EventSource*, Event& event) override
    {
        if (EventCast<ImageMultipleBeginEvent>(event))
            events << QStringLiteral("begin");
        else if (EventCast<ImageMultipleEndEvent>(event))
            events << QStringLiteral("end");
        else if (EventCast<ImageRemovedEvent>(event))
            events << QStringLiteral("removed");
        return 0;
    }
    QStringList events;
};

template <class Maker>
class ImagePurge : public ImageContractTest<Maker> {
protected:
    // Images 1 to 8: 1 unmatched; 2, 3 (posed) and 4 matched to subject A, none primary;
    // 5 matched as miscellaneous; 6 (primary) and 7 matched to subject B; 8 the only image
    // of subject C.
    void Build()
    {
        CTheDocument& document = this->Document();
        for (int n = 1; n <= 8; ++n)
            images << this->MakerRef().AddBlankImage(ImageTypeIndividual);
        a = document.AddItemWithFlags(CObjectID(), false);
        b = document.AddItemWithFlags(CObjectID(), false);
        c = document.AddItemWithFlags(CObjectID(), false);
        for (int n : {2, 3, 4})
            document.MatchToItem(n, a);
        document.SetImagePose(images.at(2), u"A");
        document.MatchToMiscellaneous(5, u"Retake");
        document.MatchToItem(6, b);
        document.MatchToItem(7, b);
        document.SetMatchPrimary(document.GetImageMatchEntry(images.at(5)), true);
        document.MatchToItem(8, c);
    }

    std::set<int> Remaining()
    {
        std::set<int> numbers;
        for (const CObjectID& image : this->Store().GetImagesOfType(ImageTypeIndividual))
            numbers.insert(int(images.indexOf(image)) + 1);
        return numbers;
    }

    QList<CObjectID> images;
    CObjectID a, b, c;
};

TYPED_TEST_SUITE_P(ImagePurge);

TYPED_TEST_P(ImagePurge, UnmatchedOnlyRemovesTheImagesWithoutAMatch)
{
    this->Build();
    BulkLog log;
    this->Document().Subscribe(&log);
    EXPECT_EQ(images::PurgeImages(this->Store(), images::PurgeUnmatched), 1);
    this->Document().Unsubscribe(&log);
    EXPECT_EQ(this->Remaining(), (std::set<int>{2, 3, 4, 5, 6, 7, 8}));
    ASSERT_FALSE(log.events.isEmpty());
    EXPECT_EQ(log.events.first(), QStringLiteral("begin"));
    EXPECT_EQ(log.events.last(), QStringLiteral("end"));
    EXPECT_EQ(log.events.count(QStringLiteral("begin")), 1);
}

TYPED_TEST_P(ImagePurge, UnnecessaryAlsoRemovesMatchedImagesThatAreNeitherPrimaryNorPosed)
{
    this->Build();
    CTheDocument& document = this->Document();
    const CObjectID entry2 = document.GetImageMatchEntry(this->images.at(1));
    EXPECT_EQ(images::PurgeImages(this->Store(), images::PurgeUnnecessary), 3);
    // 4 is A's last entry (A has no primary), 3 has a pose, 5 is not a subject's, 6 is B's
    // primary, 8 is C's only image.
    EXPECT_EQ(this->Remaining(), (std::set<int>{3, 4, 5, 6, 8}));
    const QList<CObjectID> left = document.GetItemMatches(this->a);
    for (const CObjectID& entry : left)
        EXPECT_NE(entry, entry2) << "the purged image's entry left the subject";
    EXPECT_EQ(document.GetItemMatches(this->b).size(), 1);
}

TYPED_TEST_P(ImagePurge, NothingToPurgeStillClosesTheBracket)
{
    BulkLog log;
    this->Document().Subscribe(&log);
    EXPECT_EQ(images::PurgeImages(this->Store(), images::PurgeUnnecessary), 0);
    this->Document().Unsubscribe(&log);
    EXPECT_EQ(log.events, (QStringList{QStringLiteral("begin"), QStringLiteral("end")}));
}

REGISTER_TYPED_TEST_SUITE_P(ImagePurge, UnmatchedOnlyRemovesTheImagesWithoutAMatch,
                            UnnecessaryAlsoRemovesMatchedImagesThatAreNeitherPrimaryNorPosed,
                            NothingToPurgeStillClosesTheBracket);
INSTANTIATE_TYPED_TEST_SUITE_P(JobFile, ImagePurge, WkzImageStoreMaker);
INSTANTIATE_TYPED_TEST_SUITE_P(Sql, ImagePurge, SqlImageStoreMaker);

} // namespace imagetest
