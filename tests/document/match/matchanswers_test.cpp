// The answers about an object's matches that both stores share: which image is the
// primary one, which images an object's entries hold and in what order, whether it is
// photographed, and its match status, for entries that name their image by number (job
// files) and by id (SQL jobs).

#include "document/match/matchanswers.h"
#include "document/store/matchtypes.h"

#include <QStringList>

#include <gtest/gtest.h>

#include <map>

namespace {

const MatchObjectRef kSubject{MatchType::Item, CObjectID(u"S1")};

// A store's match part as the answers see it: the subject's entries in the order given,
// and the individual images by number.
class EntriesSource : public CMatchAnswerSource {
public:
    EntriesSource& Add(const char16_t* key, LONG number, const char16_t* image = u"", DWORD flags = 0)
    {
        MatchEntry entry;
        entry.key = CObjectID(key);
        entry.imageNumber = number;
        entry.imageId = image;
        entry.type = kSubject.type;
        entry.objectId = kSubject.objectId;
        entry.flags = flags;
        m_entries[entry.key] = entry;
        m_order.append(entry.key);
        return *this;
    }
    EntriesSource& Image(LONG number, const char16_t* image)
    {
        m_images[number] = CObjectID(image);
        return *this;
    }

    QList<CObjectID> GetObjectEntries(const MatchObjectRef& object) override
    {
        return object.type == kSubject.type && object.objectId == kSubject.objectId ? m_order : QList<CObjectID>();
    }
    MatchEntry GetEntry(const CObjectID& key) override { return m_entries.at(key); }
    CObjectID GetImageByNumber(LONG number) override
    {
        const auto found = m_images.find(number);
        return found == m_images.end() ? CObjectID() : found->second;
    }
    bool IsPrimaryImageFirst() override { return primaryFirst; }
    void ClearPrimaryImage(const MatchObjectRef&) override {}

    bool primaryFirst = true;

private:
    std::map<CObjectID, MatchEntry> m_entries;
    QList<CObjectID> m_order;
    std::map<LONG, CObjectID> m_images;
};

QStringList Texts(const QList<CObjectID>& ids)
{
    QStringList texts;
    for (const CObjectID& id : ids)
        texts << id.toQString();
    return texts;
}

TEST(MatchAnswers, EntriesNamingImagesByNumberAnswerImagesInNumberOrderEachOnce)
{
    EntriesSource source;
    source.Add(u"e1", 4).Add(u"e2", 2, u"", MatchFlag::Primary).Add(u"blank", 0).Add(u"e3", 3).Add(u"again", 4);
    source.Image(2, u"img2").Image(4, u"img4");

    EXPECT_TRUE(MatchAnswers::IsPhotographed(source, kSubject));
    EXPECT_EQ(MatchAnswers::GetMatchStatus(source, kSubject), (MatchStatus{3, true, true}));
    EXPECT_EQ(MatchAnswers::GetPrimaryImage(source, kSubject), CObjectID(u"img2"));
    EXPECT_EQ(Texts(MatchAnswers::GetMatchedImages(source, kSubject)), QStringList({"img2", "img4"}))
        << "number 3 names no image of the job: it is left out";
}

TEST(MatchAnswers, AnEntryWhoseNumberNamesNoImageGivesNoPrimaryImage)
{
    EntriesSource source;
    source.Add(u"e1", 7, u"", MatchFlag::Primary).Add(u"e2", 1);
    source.Image(1, u"img1");
    EXPECT_EQ(MatchAnswers::GetPrimaryImage(source, kSubject), CObjectID());
}

TEST(MatchAnswers, EntriesNamingImagesByIdAnswerThemInEntryOrder)
{
    EntriesSource source;
    source.Add(u"b", 0, u"b").Add(u"a", 0, u"a").Add(u"c", 0, u"c");

    EXPECT_EQ(Texts(MatchAnswers::GetMatchedImages(source, kSubject)), QStringList({"b", "a", "c"}));
    EXPECT_EQ(MatchAnswers::GetMatchStatus(source, kSubject), (MatchStatus{3, false, false}));
    // Without a primary entry the outer entry of the order names the primary image.
    EXPECT_EQ(MatchAnswers::GetPrimaryImage(source, kSubject), CObjectID(u"b"));
    source.primaryFirst = false;
    EXPECT_EQ(MatchAnswers::GetPrimaryImage(source, kSubject), CObjectID(u"c"));
}

TEST(MatchAnswers, AnObjectWithoutEntriesOrWithBlankEntriesOnlyIsNotPhotographed)
{
    EntriesSource none;
    EXPECT_FALSE(MatchAnswers::IsPhotographed(none, kSubject));
    EXPECT_EQ(MatchAnswers::GetMatchStatus(none, kSubject), MatchStatus());
    EXPECT_EQ(MatchAnswers::GetPrimaryImage(none, kSubject), CObjectID());
    EXPECT_TRUE(MatchAnswers::GetMatchedImages(none, kSubject).isEmpty());

    EntriesSource blank;
    blank.Add(u"x", 0);
    EXPECT_FALSE(MatchAnswers::IsPhotographed(blank, kSubject));
    EXPECT_EQ(MatchAnswers::GetMatchStatus(blank, kSubject), (MatchStatus{0, false, true}));
    EXPECT_TRUE(MatchAnswers::GetMatchedImages(blank, kSubject).isEmpty());
    EXPECT_FALSE(MatchAnswers::IsPhotographed(blank, {MatchType::Family, kSubject.objectId}))
        << "the same id of another kind is another object";
}

} // namespace
