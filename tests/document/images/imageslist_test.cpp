#include "document/images/imageslist.h"

#include "foundation/myexception.h"

#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>
#include <utility>

namespace {

CImageRecord Record(const char16_t* id, LONG number, const char16_t* file = u"", DWORD flags = 0,
                    const char16_t* key = u"")
{
    CImageRecord record;
    record.Id = CObjectID(CStringW(id));
    record.Number = number;
    record.File = file;
    record.Flags = flags;
    record.Key = key;
    return record;
}

HRESULT FailureOf(const std::function<void()>& call)
{
    try {
        call();
    } catch (const CMyException& e) {
        return e.code;
    }
    return S_OK;
}

QStringList Ids(const QList<CObjectID>& ids)
{
    QStringList texts;
    for (const CObjectID& id : ids)
        texts << id.toQString();
    return texts;
}

QStringList Order(const CImagesList& list)
{
    QStringList texts;
    for (int i = 0; i < list.GetCountOfType(0); ++i)
        texts << list.GetImageOfType(i, 0).Id.toQString();
    return texts;
}

TEST(ImagesList, AListWithoutDataAnswersEmptyAndRefusesLookups)
{
    const CImagesList list;
    EXPECT_EQ(list.GetCountOfType(0), 0);
    EXPECT_FALSE(list.HasNumber(1, 0));
    EXPECT_FALSE(list.HasId(CObjectID(CStringW(u"a"))));
    EXPECT_FALSE(list.HasGid("gid"));
    EXPECT_FALSE(list.HasKey(u"key"));
    EXPECT_EQ(FailureOf([&] { list.FindByNumber(1, 0); }), E_INVALIDARG);
    EXPECT_EQ(FailureOf([&] { list.FindById(CObjectID(CStringW(u"a"))); }), E_INVALIDARG);
    EXPECT_EQ(FailureOf([&] { list.FindByKey(u"key"); }), E_INVALIDARG);
    EXPECT_EQ(FailureOf([&] { list.FindByGid("gid"); }), E_INVALIDARG);
    EXPECT_TRUE(list.FindByFileName(u"x", 0).isEmpty());
    EXPECT_THROW(list.GetImageOfType(0, 0), std::out_of_range);
    EXPECT_FALSE(list.IsChanged());
}

TEST(ImagesList, RecordsStayInNumberOrderAndTheFirstOfANumberKeepsIt)
{
    CImagesList list;
    list.Add(Record(u"c", 3), 0);
    list.Add(Record(u"a", 1), 0);
    list.Add(Record(u"b1", 2), 0);
    list.Add(Record(u"b2", 2), 0);
    EXPECT_TRUE(list.IsChanged());
    EXPECT_EQ(Order(list), QStringList({"a", "b2", "b1", "c"}));
    EXPECT_EQ(list.FindByNumber(2, 0).Id.toQString(), "b1");

    // Removing the later one of a number leaves the number with the first.
    list.RemoveById(CObjectID(CStringW(u"b2")));
    EXPECT_EQ(Order(list), QStringList({"a", "b1", "c"}));
    EXPECT_EQ(list.FindByNumber(2, 0).Id.toQString(), "b1");
    list.RemoveAt(0, 0);
    EXPECT_FALSE(list.HasNumber(1, 0));
    EXPECT_FALSE(list.HasId(CObjectID(CStringW(u"a"))));
    EXPECT_EQ(FailureOf([&] { list.RemoveById(CObjectID(CStringW(u"a"))); }), E_INVALIDARG);
    EXPECT_THROW(list.RemoveAt(5, 0), std::out_of_range);
}

TEST(ImagesList, LinkedImagesAreFoundByFileNameThenByTitleWithoutCase)
{
    CImagesList list;
    list.Add(Record(u"linked", 1, u"C:\\Photos\\A001.JPG", ImageFlagLinked), 0);
    list.Add(Record(u"stored", 2, u"C:\\Photos\\A002.JPG"), 0);
    list.Add(Record(u"dotted", 3, u"/photos/.hidden", ImageFlagLinked), 0);
    EXPECT_EQ(Ids(list.FindByFileName(u"a001.jpg", 0)), QStringList({"linked"}));
    EXPECT_EQ(Ids(list.FindByFileName(u"A001", 0)), QStringList({"linked"}));
    EXPECT_TRUE(list.FindByFileName(u"A002.JPG", 0).isEmpty());
    EXPECT_EQ(Ids(list.FindByFileName(u"c:\\photos\\a002.jpg", 0)), QStringList({"stored"}));
    EXPECT_EQ(Ids(list.FindByFileName(u".hidden", 0)), QStringList({"dotted"}));
    list.RemoveById(CObjectID(CStringW(u"linked")));
    EXPECT_TRUE(list.FindByFileName(u"A001", 0).isEmpty());
}

// The name indexes are built at the first look-up: what was added, removed or copied before
// it is found as if they had been kept all along, in the order the images were added.
TEST(ImagesList, NamesChangedBeforeTheFirstLookUpAreFoundInTheOrderAdded)
{
    CImagesList list;
    list.Add(Record(u"late", 5, u"/shoot/same.jpg"), 0);
    list.Add(Record(u"early", 1, u"/shoot/same.jpg"), 0);
    list.Add(Record(u"gone", 2, u"/shoot/gone.jpg"), 0);
    list.RemoveById(CObjectID(CStringW(u"gone")));
    const CImagesList copy = list;
    list.Add(Record(u"other", 3, u"/shoot/other.jpg"), 0);
    EXPECT_EQ(Ids(list.FindByFileName(u"/SHOOT/same.jpg", 0)), QStringList({"late", "early"}));
    EXPECT_TRUE(list.FindByFileName(u"/shoot/gone.jpg", 0).isEmpty());
    EXPECT_EQ(Ids(list.FindByFileName(u"/shoot/other.jpg", 0)), QStringList({"other"}));
    EXPECT_TRUE(copy.FindByFileName(u"/shoot/other.jpg", 0).isEmpty());
    EXPECT_EQ(Ids(copy.FindByFileName(u"/shoot/same.jpg", 0)), QStringList({"late", "early"}));
}

TEST(ImagesList, KeysAndGlobalIdsIndexTheRecords)
{
    CImagesList list;
    const CStringW id22 = u"ABCDEFGHIJKLMNOPQRSTUV";
    list.Add(Record(id22.c_str(), 1, u"", 0, u"K7P2M9QX"), 0);
    list.Add(Record(u"17", 2), 0);
    EXPECT_EQ(list.FindByKey(u"K7P2M9QX").Number, 1);
    EXPECT_FALSE(list.HasKey(u""));
    EXPECT_EQ(list.FindByGid(CStringA("ABCDEFGHIJKLMNOPQRSTUV")).Number, 1);
    // A short id gets the gid derived from its digest.
    CImageRecord& numeric = list.FindById(CObjectID(CStringW(u"17")));
    const CStringA gid = GetObjectGid(numeric);
    EXPECT_EQ(gid.size(), 22u);
    EXPECT_EQ(list.FindByGid(gid).Number, 2);
}

// Keys and global ids are indexed at the first look-up too: the first record added with a
// key keeps it, one removed before is not found, and a copy taken before an add does not see it.
TEST(ImagesList, KeysAndGlobalIdsChangedBeforeTheFirstLookUpAreFoundInTheOrderAdded)
{
    CImagesList list;
    list.Add(Record(u"late", 5, u"", 0, u"SAMEKEY"), 0);
    list.Add(Record(u"early", 1, u"", 0, u"SAMEKEY"), 0);
    list.Add(Record(u"gone", 2, u"", 0, u"GONEKEY"), 0);
    list.RemoveById(CObjectID(CStringW(u"gone")));
    const CImagesList copy = list;
    list.Add(Record(u"ABCDEFGHIJKLMNOPQRSTUV", 3, u"", 0, u"NEWKEY"), 0);
    EXPECT_EQ(list.FindByKey(u"SAMEKEY").Id, CObjectID(CStringW(u"late")));
    EXPECT_FALSE(list.HasKey(u"GONEKEY"));
    EXPECT_EQ(list.FindByGid(CStringA("ABCDEFGHIJKLMNOPQRSTUV")).Number, 3);
    EXPECT_FALSE(copy.HasKey(u"NEWKEY"));
    EXPECT_FALSE(copy.HasGid(CStringA("ABCDEFGHIJKLMNOPQRSTUV")));
    EXPECT_EQ(copy.FindByKey(u"SAMEKEY").Id, CObjectID(CStringW(u"late")));
    // Removing the record that holds a key leaves the key to none, as when it was indexed on adding.
    list.RemoveById(CObjectID(CStringW(u"late")));
    EXPECT_FALSE(list.HasKey(u"SAMEKEY"));
}

TEST(ImagesList, ACopySharesRecordsButChangesItsOwnIndexes)
{
    CImagesList list;
    list.Add(Record(u"a", 1), 0);
    list.SetChanged(false);
    CImagesList copy = list;
    EXPECT_FALSE(copy.IsChanged());

    // A field changed in place is seen through both lists.
    copy.FindById(CObjectID(CStringW(u"a"))).Rotation = 45;
    EXPECT_EQ(list.FindById(CObjectID(CStringW(u"a"))).Rotation, 45);

    // An added or removed record is not.
    copy.Add(Record(u"b", 2), 0);
    EXPECT_EQ(copy.GetCountOfType(0), 2);
    EXPECT_EQ(list.GetCountOfType(0), 1);
    copy.RemoveById(CObjectID(CStringW(u"a")));
    EXPECT_TRUE(list.HasId(CObjectID(CStringW(u"a"))));
    EXPECT_FALSE(list.IsChanged());

    list.Clear();
    EXPECT_TRUE(list.IsChanged());
    EXPECT_EQ(list.GetCountOfType(0), 0);
    EXPECT_EQ(copy.GetCountOfType(0), 1);
}

// A copy's indexes find its records by every key after the list it was copied from has gone,
// including a record given to the list rather than copied into it.
TEST(ImagesList, ACopyFindsItsRecordsAfterTheOriginalIsCleared)
{
    CImagesList list;
    const CStringW id22 = u"ABCDEFGHIJKLMNOPQRSTUV";
    list.Add(Record(id22.c_str(), 1, u"C:\\shoot\\a.jpg", ImageFlagLinked, u"KEYA"), 0);
    CImageRecord moved = Record(u"b", 2, u"b.jpg", 0, u"KEYB");
    list.Add(std::move(moved), 0);
    list.Add(Record(u"c", 3), 0);
    auto copy = std::make_unique<CImagesList>(list);
    copy->RemoveById(CObjectID(CStringW(u"c")));
    list.Clear();
    list.Add(Record(u"d", 1), 0);

    EXPECT_EQ(copy->GetCountOfType(0), 2);
    EXPECT_EQ(copy->FindByNumber(1, 0).Key, u"KEYA");
    EXPECT_EQ(copy->FindById(CObjectID(CStringW(u"b"))).File, u"b.jpg");
    EXPECT_EQ(copy->FindByKey(u"KEYB").Number, 2);
    EXPECT_EQ(copy->FindByGid(CStringA("ABCDEFGHIJKLMNOPQRSTUV")).Number, 1);
    EXPECT_EQ(Ids(copy->FindByFileName(u"A.JPG", 0)), QStringList({QString::fromStdU16String(id22)}));
    EXPECT_FALSE(copy->HasId(CObjectID(CStringW(u"c"))));
    EXPECT_EQ(list.FindIfById(CObjectID(CStringW(u"b"))), nullptr);
    ASSERT_NE(list.FindIfById(CObjectID(CStringW(u"d"))), nullptr);
    EXPECT_EQ(list.FindIfById(CObjectID(CStringW(u"d")))->Number, 1);

    // Removing the last records leaves no index pointing at them.
    copy->RemoveById(CObjectID(CStringW(u"b")));
    copy->RemoveAt(0, 0);
    EXPECT_EQ(copy->GetCountOfType(0), 0);
    EXPECT_FALSE(copy->HasKey(u"KEYA"));
    EXPECT_FALSE(copy->HasGid(CStringA("ABCDEFGHIJKLMNOPQRSTUV")));
    EXPECT_FALSE(copy->HasNumber(2, 0));
    EXPECT_TRUE(copy->FindByFileName(u"b.jpg", 0).isEmpty());
}

TEST(ImagesList, ReplacingAtAPositionMovesTheRecordToItsNewNumber)
{
    CImagesList list;
    list.Add(Record(u"a", 1), 0);
    list.Add(Record(u"b", 2), 0);
    list.Add(Record(u"c", 3), 0);
    CImageRecord moved = list.GetImageOfType(0, 0);
    moved.Number = 4;
    list.ReplaceAt(0, moved, 0);
    EXPECT_EQ(Order(list), QStringList({"b", "c", "a"}));
    EXPECT_FALSE(list.HasNumber(1, 0));
    EXPECT_EQ(list.FindByNumber(4, 0).Id.toQString(), "a");
    // Replacing a record by itself keeps it.
    list.ReplaceAt(1, list.GetImageOfType(1, 0), 0);
    EXPECT_EQ(Order(list), QStringList({"b", "c", "a"}));
}

TEST(ImagesList, TypeKeysKeepTheirRecordsApart)
{
    CImagesList list;
    list.Add(Record(u"a", 1), 0);
    list.Add(Record(u"g", 1), 7);
    EXPECT_EQ(list.GetCountOfType(0), 1);
    EXPECT_EQ(list.GetCountOfType(7), 1);
    EXPECT_EQ(list.FindByNumber(1, 7).Id.toQString(), "g");
    list.RemoveById(CObjectID(CStringW(u"g")));
    EXPECT_EQ(list.GetCountOfType(7), 0);
    EXPECT_TRUE(list.HasNumber(1, 0));
}

// Ids are found as the id order compares them: one number however it is written; any other
// text only as itself.
// Ids removed in any order, among many that share places in the id index, leave every other
// id found and none of theirs, whether the records are numbered or named.
TEST(ImagesList, RemovingIdsAmongManyLeavesTheOthersFound)
{
    CImagesList list;
    const int count = 3000;
    auto idOf = [](int i) { return CObjectID(i % 2 ? QString::number(i * 7919) : QStringLiteral("IMG-%1").arg(i)); };
    for (int i = 0; i < count; ++i)
        list.Add(Record(idOf(i).text().c_str(), i + 1), 0);
    auto removed = [](int i) { return i % 3 == 0 || i % 7 == 5; };
    for (int i = count - 1; i >= 0; --i)
        if (removed(i) && i % 2 == 0)
            list.RemoveById(idOf(i));
    for (int i = 0; i < count; ++i)
        if (removed(i) && i % 2 == 1)
            list.RemoveById(idOf(i));
    int left = 0;
    for (int i = 0; i < count; ++i) {
        ASSERT_EQ(list.HasId(idOf(i)), !removed(i)) << i;
        if (!removed(i)) {
            EXPECT_EQ(list.FindById(idOf(i)).Number, i + 1);
            ++left;
        }
    }
    EXPECT_EQ(list.GetCountOfType(0), left);

    // Numbered ids are placed by their value: in a small list 15 and 31 take the last place and
    // the first, and 0 the next; removing 15 must leave 0 found where its search starts.
    CImagesList small;
    for (const char16_t* id : {u"15", u"0", u"31"})
        small.Add(Record(id, small.GetCountOfType(0) + 1), 0);
    small.RemoveById(CObjectID(u"15"));
    EXPECT_TRUE(small.HasId(CObjectID(u"0")));
    EXPECT_TRUE(small.HasId(CObjectID(u"31")));
    EXPECT_FALSE(small.HasId(CObjectID(u"15")));
}

TEST(ImagesList, AnIdIsFoundByEveryTextOfTheSameNumber)
{
    CImagesList list;
    list.Add(Record(u"7", 1), 0);
    list.Add(Record(u"A7", 2), 0);
    list.Add(Record(u"4294967296", 3), 0);
    for (const char16_t* text : {u"7", u"07", u"+7", u" 7"}) {
        SCOPED_TRACE(QString::fromUtf16(text).toStdString());
        ASSERT_TRUE(list.HasId(CObjectID(text)));
        EXPECT_EQ(list.FindById(CObjectID(text)).Number, 1);
    }
    EXPECT_EQ(list.FindById(CObjectID(u"A7")).Number, 2);
    EXPECT_FALSE(list.HasId(CObjectID(u"a7")));
    EXPECT_EQ(list.FindById(CObjectID(u"4294967296")).Number, 3);
    EXPECT_FALSE(list.HasId(CObjectID(u"04294967296")));
    EXPECT_FALSE(list.HasId(CObjectID(u"0")));
    list.RemoveById(CObjectID(u"007"));
    EXPECT_FALSE(list.HasId(CObjectID(u"7")));
    EXPECT_EQ(list.GetCountOfType(0), 2);
}

} // namespace
