/*
 * Checks three link tables that keep each link in two maps, one per direction, and the byte form
 * in which they are stored. The tests enter links, read them from both sides and remove them
 * again, so that a change made to only one map shows up. The archive tests compare the output of
 * written with bytes built by header and id, then feed such bytes to readInto, damaged ones
 * included. A recurring theme is ids such as "7" and "07", which share a place in the order but
 * remain different ids. Order matters nearly throughout: lists are compared element by element.
 */
#include "foundation/objectlinksmanymany.h"
#include "foundation/objectlinksonemany.h"
#include "foundation/objectlinksoneone.h"

#include "foundation/archive.h"
#include "support/testsupport.h"

#include <gtest/gtest.h>

#include <ostream>
#include <utility>
#include <vector>

#include <QList>

// Readable identifiers in failure messages.
static void PrintTo(const CObjectID& id, std::ostream* os)
{
    *os << '"' << id.toQString().toStdString() << '"';
}

namespace {

using Ids = QList<CObjectID>;
using testsupport::hex;
using testsupport::hexText;

// Gives the bytes a table stores, copied out of the archive because its buffer belongs to ar,
// which ends with this function.
template <class Table>
QByteArray written(const Table& table)
{
    ArchiveMemory ar(4000);
    ar << table;
    return QByteArray(reinterpret_cast<const char*>(ar.GetBuffer()), int(ar.GetSize()));
}

// Takes the bytes by value, since the archive wants a writable buffer and the caller's array must
// stay as it is. If the read throws, the archive is destroyed but the table, held by reference,
// keeps what it had received, which checkFailure relies on.
template <class Table>
void readInto(Table& table, QByteArray bytes)
{
    bytes.reserve(bytes.size() + 1); // a buffer even for no bytes
    ArchiveMemory ar(bytes.data(), bytes.size());
    ar >> table;
}

// An identifier on the archive: schema 00 01, then a short ASCII text.
QByteArray id(const char* text)
{
    QByteArray bytes = hex("00 01");
    // The length is a single byte, so this helper suits short texts only. For example, id("P1")
    // gives 00 01 02 50 31.
    bytes.append(char(qstrlen(text)));
    bytes.append(text);
    return bytes;
}

// Starts a stored table: the schema 00 01, then the number of pairs in four bytes, lowest first.
// header(3) gives 00 01 03 00 00 00.
QByteArray header(int count)
{
    QByteArray bytes = hex("00 01");
    // The count is shifted as unsigned so that negative counts work too: -1 becomes FF FF FF FF.
    for (int i = 0; i < 4; ++i)
        bytes.append(char(unsigned(count) >> (8 * i)));
    return bytes;
}

// ---- many-to-many ------------------------------------------------------------------------

TEST(ObjectLinksManyMany, AddKeepsOnePairInsertKeepsEveryOne)
{
    CObjectLinksManyMany links;
    links.Add(u"s", u"f");
    links.Add(u"s", u"f");
    // GetLefts takes a left id and returns the right ids linked to it; GetRights does the reverse.
    // The names tell which side the argument is on, not the result.
    EXPECT_EQ(links.GetLefts(u"s"), Ids({u"f"}));
    EXPECT_EQ(links.RightToLeft().size(), 1u);

    // Insert does not look for an existing pair, so the link is now held twice in both maps.
    links.Insert(u"s", u"f");
    EXPECT_EQ(links.GetLefts(u"s"), Ids({u"f", u"f"}));
    EXPECT_EQ(links.GetRights(u"f"), Ids({u"s", u"s"}));
    // Remove takes out one copy of a repeated pair from each map and leaves the other.
    links.Remove(u"s", u"f");
    EXPECT_EQ(links.GetLefts(u"s"), Ids({u"f"}));
    EXPECT_EQ(links.GetRights(u"f"), Ids({u"s"}));
}

// The partners of one id come back in the order they were entered, not sorted: f3 stays ahead of
// f1. An unknown id gives an empty list.
TEST(ObjectLinksManyMany, ListsLinksOfOneIdInTheOrderEntered)
{
    CObjectLinksManyMany links;
    links.Add(u"s", u"f3");
    links.Add(u"s", u"f1");
    links.Add(u"t", u"f1");
    links.Add(u"s", u"f2");
    EXPECT_EQ(links.GetLefts(u"s"), Ids({u"f3", u"f1", u"f2"}));
    EXPECT_EQ(links.GetRights(u"f1"), Ids({u"s", u"t"}));
    EXPECT_TRUE(links.GetLefts(u"none").isEmpty());
    EXPECT_TRUE(links.GetRights(u"none").isEmpty());
    EXPECT_TRUE(links.Contains(u"t", u"f1"));
    // Both ids are known here, but Contains expects the left id first, so the swapped pair is not
    // a link.
    EXPECT_FALSE(links.Contains(u"f1", u"t"));
}

// Lookups must compare the id text after finding its place in the order. Relying on the order
// alone would mix the links of "7" with those of "07".
TEST(ObjectLinksManyMany, EquivalentNumbersAreDifferentIds)
{
    CObjectLinksManyMany links;
    links.Add(u"x", u"7");
    links.Add(u"x", u"07");
    EXPECT_EQ(links.GetLefts(u"x"), Ids({u"7", u"07"}));
    EXPECT_TRUE(links.Contains(u"x", u"07"));
    EXPECT_FALSE(links.Contains(u"x", u"+7"));

    // The same on the key side: the pair under the second spelling is still found.
    links.Add(u"7", u"a");
    links.Add(u"07", u"b");
    EXPECT_TRUE(links.Contains(u"07", u"b"));
    EXPECT_FALSE(links.Contains(u"07", u"a"));
    EXPECT_EQ(links.GetLefts(u"07"), Ids({u"b"}));
    // Add has to recognise the pair it already holds even though "7" with "a" sits at the same
    // place in the order.
    links.Add(u"07", u"b");
    EXPECT_EQ(links.GetLefts(u"07"), Ids({u"b"}));
    // Only the entry with this exact spelling may go; the link of "7" has to survive.
    links.Remove(u"07", u"b");
    EXPECT_FALSE(links.Contains(u"07", u"b"));
    EXPECT_TRUE(links.Contains(u"7", u"a"));
    EXPECT_TRUE(links.GetRights(u"b").isEmpty());
}

// Each removal must visit the partners' map as well. After s1 and then f1 are removed from the
// four links, only s2 with f2 is left, one node in each map.
TEST(ObjectLinksManyMany, RemovalsByOneSideKeepBothMapsInStep)
{
    CObjectLinksManyMany links;
    links.Add(u"s1", u"f1");
    links.Add(u"s1", u"f2");
    links.Add(u"s2", u"f1");
    links.Add(u"s2", u"f2");

    // Absent links change nothing in either map, also when both sides have other links.
    const CObjectLinksManyMany::Map lefts = links.LeftToRight();
    const CObjectLinksManyMany::Map rights = links.RightToLeft();
    // Three ways to be absent: an unknown left id, a known pair given in the wrong order, and a
    // known left id with an unknown right one.
    links.Remove(u"s9", u"f1");
    links.Remove(u"f1", u"s1");
    links.Remove(u"s1", u"f9");
    EXPECT_EQ(links.LeftToRight(), lefts);
    EXPECT_EQ(links.RightToLeft(), rights);

    links.RemoveLeft(u"s1");
    EXPECT_TRUE(links.GetLefts(u"s1").isEmpty());
    EXPECT_EQ(links.GetRights(u"f1"), Ids({u"s2"}));
    EXPECT_EQ(links.GetRights(u"f2"), Ids({u"s2"}));

    links.RemoveRight(u"f1");
    EXPECT_EQ(links.GetLefts(u"s2"), Ids({u"f2"}));
    EXPECT_TRUE(links.GetRights(u"f1").isEmpty());
    EXPECT_EQ(links.LeftToRight().size(), 1u);
    EXPECT_EQ(links.RightToLeft().size(), 1u);

    links.Clear();
    EXPECT_TRUE(links.LeftToRight().empty());
    EXPECT_TRUE(links.RightToLeft().empty());
}

// The ids sort by number first, so 9 comes before 10 and b comes last. "9" is entered both before
// and after "09", so dropping only equal neighbours could list "9" twice; the result must name
// each spelling once.
TEST(ObjectLinksManyMany, AllLeftsAreDistinctInIdOrder)
{
    CObjectLinksManyMany links;
    links.Add(u"b", u"1");
    links.Add(u"10", u"1");
    links.Add(u"9", u"1");
    links.Add(u"9", u"2");
    links.Add(u"09", u"3");
    links.Add(u"9", u"3");
    EXPECT_EQ(links.GetAllLefts(), Ids({u"9", u"09", u"10", u"b"}));
}

// ---- one-to-many -------------------------------------------------------------------------

TEST(ObjectLinksOneMany, SetParentLinksMovesAndLeavesAnUnchangedLinkAlone)
{
    CObjectLinksOneMany links;
    links.SetParent(u"c1", u"P");
    links.SetParent(u"c2", u"P");
    links.SetParent(u"c3", u"P");
    links.SetParent(u"c1", u"P"); // already so: keeps its place among the children
    EXPECT_EQ(links.GetChildren(u"P"), Ids({u"c1", u"c2", u"c3"}));
    EXPECT_EQ(links.ParentToChildren().size(), 3u);

    // Moving a child has to take its node away from the old parent. Otherwise c1 would still be
    // listed under P and the parent map would hold four nodes instead of three.
    links.SetParent(u"c1", u"Q");
    EXPECT_EQ(links.GetParent(u"c1"), CObjectID(u"Q"));
    EXPECT_EQ(links.GetChildren(u"P"), Ids({u"c2", u"c3"}));
    EXPECT_EQ(links.GetChildren(u"Q"), Ids({u"c1"}));
    EXPECT_EQ(links.ChildToParent().size(), 3u);
    EXPECT_EQ(links.ParentToChildren().size(), 3u);
}

TEST(ObjectLinksOneMany, AnswersParentsAndChildren)
{
    // c9 is entered first on purpose: the children of one parent come in entry order, c9, c2, c3,
    // while GetAllChildren sorts by id and puts c9 last.
    CObjectLinksOneMany links;
    links.SetParent(u"c9", u"10");
    links.SetParent(u"c1", u"9");
    links.SetParent(u"c2", u"10");
    links.SetParent(u"c3", u"10");
    links.SetParent(u"c4", u"A");

    EXPECT_EQ(links.GetChildren(u"10"), Ids({u"c9", u"c2", u"c3"}));
    EXPECT_EQ(links.GetParents(), Ids({u"9", u"10", u"A"}));
    // GetParentPerLink repeats a parent for each of its children, so 10 appears three times, where
    // GetParents names it once.
    EXPECT_EQ(links.GetParentPerLink(), Ids({u"9", u"10", u"10", u"10", u"A"}));
    EXPECT_EQ(links.GetAllChildren(), Ids({u"c1", u"c2", u"c3", u"c4", u"c9"}));
    EXPECT_TRUE(links.HasParent(u"c4"));
    EXPECT_FALSE(links.HasParent(u"c5"));
    EXPECT_TRUE(links.GetParent(u"c5").IsEmpty());
    EXPECT_TRUE(links.GetChildren(u"B").isEmpty());
}

// An empty result from GetParent has two meanings: the child has no parent, or its parent is the
// empty id. Only HasParent tells them apart.
TEST(ObjectLinksOneMany, EmptyIdIsAParentLikeAnyOther)
{
    CObjectLinksOneMany links;
    links.SetParent(u"c", CObjectID());
    EXPECT_TRUE(links.HasParent(u"c"));
    EXPECT_TRUE(links.GetParent(u"c").IsEmpty());
    EXPECT_EQ(links.GetChildren(CObjectID()), Ids({u"c"}));
    links.SetParent(u"c", u"P");
    EXPECT_TRUE(links.GetChildren(CObjectID()).isEmpty());
}

TEST(ObjectLinksOneMany, RemovingAChildOrAParentUnlinks)
{
    CObjectLinksOneMany links;
    links.SetParent(u"c1", u"P");
    links.SetParent(u"c2", u"P");
    links.SetParent(u"c3", u"Q");

    links.RemoveChild(u"c1");
    // Removing a child that has no link is allowed and changes nothing.
    links.RemoveChild(u"none");
    EXPECT_FALSE(links.HasParent(u"c1"));
    EXPECT_EQ(links.GetChildren(u"P"), Ids({u"c2"}));

    // Links c1 again so that RemoveParent has two children to release, not just one.
    links.SetParent(u"c1", u"P");
    links.RemoveParent(u"P");
    EXPECT_FALSE(links.HasParent(u"c1"));
    EXPECT_FALSE(links.HasParent(u"c2"));
    EXPECT_TRUE(links.GetChildren(u"P").isEmpty());
    EXPECT_EQ(links.GetParents(), Ids({u"Q"}));
    EXPECT_EQ(links.ChildToParent().size(), 1u);
    EXPECT_EQ(links.ParentToChildren().size(), 1u);

    links.Clear();
    EXPECT_TRUE(links.GetParents().isEmpty());
    EXPECT_TRUE(links.ChildToParent().empty());
}

// Removing or listing by parent has to match the text, not just the place in the order:
// RemoveParent of "07" releases c2 and leaves c1 under "7".
TEST(ObjectLinksOneMany, ParentsWithEquivalentNumbersStayApart)
{
    CObjectLinksOneMany links;
    links.SetParent(u"c1", u"7");
    links.SetParent(u"c2", u"07");
    EXPECT_EQ(links.GetChildren(u"07"), Ids({u"c2"}));
    EXPECT_EQ(links.GetParents(), Ids({u"7", u"07"}));
    links.RemoveParent(u"07");
    EXPECT_EQ(links.GetChildren(u"7"), Ids({u"c1"}));
    EXPECT_FALSE(links.HasParent(u"c2"));
    links.SetParent(u"c1", u"07"); // another parent text: the child moves
    EXPECT_TRUE(links.GetChildren(u"7").isEmpty());
    EXPECT_EQ(links.GetChildren(u"07"), Ids({u"c1"}));
}

// ---- one-to-one --------------------------------------------------------------------------

TEST(ObjectLinksOneOne, SetsAndAnswersBothSides)
{
    CObjectLinksOneOne links;
    links.Set(u"folder", u"image");
    // Here GetLeft takes a right id and returns its left partner, the other way round from
    // GetLefts of the many-to-many table. An id asked for on the wrong side gives an empty id.
    EXPECT_EQ(links.GetLeft(u"image"), CObjectID(u"folder"));
    EXPECT_EQ(links.GetRight(u"folder"), CObjectID(u"image"));
    EXPECT_TRUE(links.GetLeft(u"folder").IsEmpty());
    EXPECT_TRUE(links.GetRight(u"image").IsEmpty());
}

// After the second Set, L leads to R2, while R1 still leads to L. The left map then has one entry
// for L and the right map two, so code that walks the right map can meet a partner that L no
// longer names.
TEST(ObjectLinksOneOne, SetLeavesTheEarlierPartnersEntry)
{
    CObjectLinksOneOne links;
    links.Set(u"L", u"R1");
    links.Set(u"L", u"R2");
    EXPECT_EQ(links.GetRight(u"L"), CObjectID(u"R2"));
    EXPECT_EQ(links.GetLeft(u"R2"), CObjectID(u"L"));
    EXPECT_EQ(links.GetLeft(u"R1"), CObjectID(u"L"));
}

// Each removal looks up the partner first and erases it from the other map, so removing one pair
// by its left id and the other by its right id leaves both maps empty.
TEST(ObjectLinksOneOne, RemovingOneSideRemovesItsPartnersEntry)
{
    CObjectLinksOneOne links;
    links.Set(u"L1", u"R1");
    links.Set(u"L2", u"R2");

    links.RemoveLeft(u"L1");
    EXPECT_TRUE(links.GetRight(u"L1").IsEmpty());
    EXPECT_TRUE(links.GetLeft(u"R1").IsEmpty());

    links.RemoveRight(u"R2");
    EXPECT_TRUE(links.GetRight(u"L2").IsEmpty());
    EXPECT_TRUE(links.GetLeft(u"R2").IsEmpty());
    EXPECT_TRUE(links.LeftToRight().empty());
    EXPECT_TRUE(links.RightToLeft().empty());

    // An unknown id is accepted, even with nothing in the table.
    links.RemoveLeft(u"none");
    links.Set(u"L", u"R");
    links.Clear();
    EXPECT_TRUE(links.LeftToRight().empty());
}

// ---- stored form -------------------------------------------------------------------------

TEST(ObjectLinksArchive, EmptyTablesAreSchemaAndZeroCount)
{
    // Two schema bytes and a four-byte count of zero; the three tables share this form.
    const QByteArray empty = hex("00 01 00 00 00 00");
    EXPECT_EQ(written(CObjectLinksManyMany()), empty);
    EXPECT_EQ(written(CObjectLinksOneMany()), empty);
    EXPECT_EQ(written(CObjectLinksOneOne()), empty);
}

// There is no grouping by left id: each link is written as a full pair, so 9 (39) appears twice. 9
// comes before 10 (31 30) although 10 was entered first, and the two links of 9 keep their entry
// order, a (61) before c (63).
TEST(ObjectLinksArchive, ManyManyWritesEveryLinkInLeftOrder)
{
    CObjectLinksManyMany links;
    links.Add(u"10", u"b");
    links.Add(u"9", u"a");
    links.Add(u"9", u"c");
    EXPECT_EQ(hexText(written(links)),
              hexText(hex("00 01 03 00 00 00"
                          " 00 01 01 39 00 01 01 61"
                          " 00 01 01 39 00 01 01 63"
                          " 00 01 02 31 30 00 01 01 62")));
}

// Pairs follow the child map, child first and parent second, so c1 comes first although c2 was
// linked before it.
TEST(ObjectLinksArchive, OneManyWritesChildAndParentInChildOrder)
{
    CObjectLinksOneMany links;
    links.SetParent(u"c2", u"P");
    links.SetParent(u"c1", u"Q");
    links.SetParent(u"c3", u"P");
    EXPECT_EQ(written(links), header(3) + id("c1") + id("Q") + id("c2") + id("P") + id("c3") + id("P"));
}

TEST(ObjectLinksArchive, OneOneWritesLeftAndRightInLeftOrder)
{
    CObjectLinksOneOne links;
    links.Set(u"L2", u"R");
    links.Set(u"L1", u"S");
    EXPECT_EQ(written(links), header(2) + id("L1") + id("S") + id("L2") + id("R"));
}

TEST(ObjectLinksArchive, TablesReadBackWhatWasWrittenReplacingTheirContent)
{
    CObjectLinksManyMany manyMany;
    manyMany.Add(u"s1", u"f1");
    manyMany.Add(u"s1", u"\u00C4rger");
    manyMany.Add(u"12", u"f1");
    CObjectLinksManyMany manyManyRead;
    // Earlier content that must be gone after reading; if it stayed, the comparisons below would
    // fail.
    manyManyRead.Add(u"old", u"old");
    readInto(manyManyRead, written(manyMany));
    EXPECT_EQ(manyManyRead.LeftToRight(), manyMany.LeftToRight());
    // The reverse map is rebuilt in stored (left) order, not in the order links were made.
    EXPECT_EQ(manyManyRead.GetRights(u"f1"), Ids({u"12", u"s1"}));
    EXPECT_EQ(manyManyRead.GetRights(u"\u00C4rger"), Ids({u"s1"}));
    EXPECT_EQ(manyManyRead.RightToLeft().size(), 3u);

    CObjectLinksOneMany oneMany;
    oneMany.SetParent(u"c1", u"P");
    // An empty parent is a real link and must survive storing.
    oneMany.SetParent(u"c2", u"");
    oneMany.SetParent(u"c3", u"P");
    CObjectLinksOneMany oneManyRead;
    oneManyRead.SetParent(u"old", u"old");
    readInto(oneManyRead, written(oneMany));
    EXPECT_EQ(oneManyRead.ChildToParent(), oneMany.ChildToParent());
    // The parent maps match because the children were linked in id order, which is also the order
    // they are stored in. Linking c3 before c1 would bring them back under P the other way round.
    EXPECT_EQ(oneManyRead.ParentToChildren(), oneMany.ParentToChildren());

    CObjectLinksOneOne oneOne;
    oneOne.Set(u"folder1", u"image1");
    oneOne.Set(u"folder2", u"image2");
    CObjectLinksOneOne oneOneRead;
    oneOneRead.Set(u"old", u"old");
    readInto(oneOneRead, written(oneOne));
    EXPECT_EQ(oneOneRead.LeftToRight(), oneOne.LeftToRight());
    EXPECT_EQ(oneOneRead.RightToLeft(), oneOne.RightToLeft());
}

// Reading enters pairs as Insert does, not as Add does, so a pair stored twice comes back twice.
TEST(ObjectLinksArchive, ManyManyReaderKeepsDuplicatePairs)
{
    CObjectLinksManyMany links;
    readInto(links, header(2) + id("s") + id("f") + id("s") + id("f"));
    EXPECT_EQ(links.GetLefts(u"s"), Ids({u"f", u"f"}));
    EXPECT_EQ(links.GetRights(u"f"), Ids({u"s", u"s"}));
}

// The child map has room for one parent per child, so the second pair replaces P1 with P2. The
// parent map gains a node for each pair read, which leaves two nodes for one child.
TEST(ObjectLinksArchive, OneManyChildNamedTwiceKeepsTheLastParentAndBothNodes)
{
    CObjectLinksOneMany links;
    readInto(links, header(2) + id("c") + id("P1") + id("c") + id("P2"));
    EXPECT_EQ(links.GetParent(u"c"), CObjectID(u"P2"));
    EXPECT_EQ(links.GetChildren(u"P1"), Ids({u"c"}));
    EXPECT_EQ(links.GetChildren(u"P2"), Ids({u"c"}));
    EXPECT_EQ(links.ParentToChildren().size(), 2u);

    // Unlinking the stale parent leaves the child with its last one.
    links.RemoveParent(u"P1");
    EXPECT_EQ(links.GetParent(u"c"), CObjectID(u"P2"));
    EXPECT_EQ(links.GetChildren(u"P2"), Ids({u"c"}));
}

TEST(ObjectLinksArchive, CountOfZeroOrLessReadsNoPairs)
{
    // The count is signed: the last value is the lowest 32-bit int. The bytes of a pair follow in
    // each case, to show that the count alone ends the reading, and "old" shows that the table is
    // emptied even when nothing is read.
    for (int count : {0, -1, int(0x80000000u)}) {
        const QByteArray bytes = header(count) + id("a") + id("b");
        CObjectLinksManyMany manyMany;
        manyMany.Add(u"old", u"old");
        readInto(manyMany, bytes);
        EXPECT_TRUE(manyMany.LeftToRight().empty()) << count;
        CObjectLinksOneMany oneMany;
        readInto(oneMany, bytes);
        EXPECT_TRUE(oneMany.ChildToParent().empty()) << count;
        CObjectLinksOneOne oneOne;
        readInto(oneOne, bytes);
        EXPECT_TRUE(oneOne.LeftToRight().empty()) << count;
    }
}

// Stored tables in and out of order, with equivalent numeric texts ("7", "07", " 7") and
// repeated pairs: both maps hold exactly the nodes, in exactly the order, that entering
// the pairs one by one as read gives.
TEST(ObjectLinksArchive, ReadersEnterPairsAsReadWhateverTheStoredOrder)
{
    using Pairs = std::vector<std::pair<const char*, const char*>>;
    const std::pair<const char*, Pairs> cases[] = {
        {"in order", {{"1", "9"}, {"2", "8"}, {"2", "7"}, {"3", "7"}, {"a", "1"}}},
        {"reversed", {{"b", "1"}, {"a", "2"}, {"3", "3"}, {"2", "3"}, {"1", "a"}}},
        {"equivalent texts interleaved",
         {{"7", "07"}, {"07", "7"}, {"7", " 7"}, {" 7", "7"}, {"+7", "07"}, {"6", "7"}, {"07", "x"}}},
        {"equivalent texts after a larger key", {{"9", "5"}, {"7", "05"}, {"07", "5"}, {"8", "+5"}, {"7", "5"}}},
        {"repeated pairs", {{"s", "f"}, {"s", "f"}, {"1", "f"}, {"s", "f"}}},
        {"right sides cycling",
         {{"1", "b"}, {"2", "a"}, {"3", "b"}, {"4", "a"}, {"5", "10"}, {"6", "9"}, {"7", "010"}, {"8", "a"}, {"9", "9"}}},
    };
    for (const auto& c : cases) {
        QByteArray bytes = header(int(c.second.size()));
        // The expected maps use the tables' own map types, so they order equivalent ids by the
        // same rule and the comparison also covers the order among them.
        CObjectLinksManyMany::Map leftToRight, rightToLeft;
        CObjectLinksOneMany::ChildMap childToParent;
        CObjectLinksOneMany::ParentMap parentToChildren;
        for (const auto& pair : c.second) {
            bytes += id(pair.first) + id(pair.second);
            const CObjectID a(QString::fromLatin1(pair.first)), b(QString::fromLatin1(pair.second));
            leftToRight.emplace(a, b);
            rightToLeft.emplace(b, a);
            // Assigning lets a later pair replace the parent of a child, while the emplace below
            // it adds a node every time, as the reader does.
            childToParent.insert_or_assign(a, b);
            parentToChildren.emplace(b, a);
        }
        CObjectLinksManyMany manyMany;
        readInto(manyMany, bytes);
        EXPECT_EQ(manyMany.LeftToRight(), leftToRight) << c.first;
        EXPECT_EQ(manyMany.RightToLeft(), rightToLeft) << c.first;
        CObjectLinksOneMany oneMany;
        readInto(oneMany, bytes);
        EXPECT_EQ(oneMany.ChildToParent(), childToParent) << c.first;
        EXPECT_EQ(oneMany.ParentToChildren(), parentToChildren) << c.first;
    }
}

struct FailureCase {
    QByteArray bytes;
    bool badSchema; // else end of file
    // Pairs read completely before the failure; a pair cut off after its left id does not count.
    int pairsKept;
};

// Table is named explicitly in the calls, because a lambda converts to the function pointer only
// when the parameter's type is already known.
template <class Table>
void checkFailure(const FailureCase& c, std::size_t (*pairs)(const Table&))
{
    Table table;
    // EXPECT_THROW takes the exception type at compile time, so the two kinds of failure need
    // separate branches.
    if (c.badSchema) {
        EXPECT_THROW(readInto(table, c.bytes), Archive::BadSchema) << hexText(c.bytes).toStdString();
    } else {
        EXPECT_THROW(readInto(table, c.bytes), Archive::EndOfFile) << hexText(c.bytes).toStdString();
    }
    EXPECT_EQ(pairs(table), std::size_t(c.pairsKept)) << hexText(c.bytes).toStdString();
}

TEST(ObjectLinksArchive, BadOrShortDataRaisesAndKeepsWhatWasRead)
{
    // The failures move through the stored form: the table's schema, an id's schema on the left or
    // right side, then data that ends in the count, before a pair, between its ids or inside a
    // text. In 00 01 05 63 the text claims five bytes and has one. The last case promises
    // 0x7FFFFFFF pairs and holds one, which must be kept before the end of the data is reported.
    const FailureCase cases[] = {
        {hex("00 02 00 00 00 00"), true, 0},
        {hex("01 00 00 00 00 00"), true, 0},
        {header(1) + hex("00 02 01 61") + id("b"), true, 0},
        {header(2) + id("a") + id("b") + id("c") + hex("00 03 01 64"), true, 1},
        {QByteArray(), false, 0},
        {hex("00"), false, 0},
        {hex("00 01 01 00"), false, 0},
        {header(1), false, 0},
        {header(1) + id("a"), false, 0},
        {header(2) + id("a") + id("b") + id("c"), false, 1},
        {header(2) + id("a") + id("b") + hex("00 01 05 63"), false, 1},
        {header(0x7FFFFFFF) + id("a") + id("b"), false, 1},
    };
    for (const FailureCase& c : cases) {
        // Pairs are counted in the map keyed by the first id of each pair. The ids in these cases
        // differ, so one pair read is one entry.
        checkFailure<CObjectLinksManyMany>(c, [](const CObjectLinksManyMany& t) { return t.LeftToRight().size(); });
        checkFailure<CObjectLinksOneMany>(c, [](const CObjectLinksOneMany& t) { return t.ChildToParent().size(); });
        checkFailure<CObjectLinksOneOne>(c, [](const CObjectLinksOneOne& t) { return t.LeftToRight().size(); });
    }
}

} // namespace
