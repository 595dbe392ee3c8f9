/*
 * Checks the list of detail fields and its stored record. The list is kept in order and looked up
 * by id, name and special kind, so the tests change it with Add, Merge, the removals or Clear and
 * then ask whether order and lookups still agree. Copies share their data until one of them
 * changes, and several tests change one copy and look at the other. The record tests pass lists
 * through WriteRecord and ReadRecord, where duplicate fields are refused as they are by Add.
 */
#include "document/details/detailsfields.h"

#include "foundation/myexception.h"
#include "recordbytes.h"
#include "support/testsupport.h"

#include <gtest/gtest.h>

using testsupport::hex;

namespace {

// Special comes before type here, the reverse of the CDetailsField constructor, because more tests
// need a special kind than a type.
CDetailsField Field(const char16_t* id, const QString& name, LONG special = 0, LONG type = 0)
{
    return CDetailsField(CObjectID(id), name, type, special);
}

QStringList Names(const CDetailsFields& fields)
{
    QStringList names;
    for (int i = 0; i < fields.GetCount(); ++i)
        names << fields.GetAt(i).Name;
    return names;
}

// True only for a CMyException that carries E_INVALIDARG. Another code gives false, and another
// exception type passes through and fails the test, so these refusals stay distinct from the
// std::out_of_range of bad positions.
bool RaisesInvalidArg(const std::function<void()>& work)
{
    try {
        work();
    } catch (const CMyException& e) {
        return e.code == E_INVALIDARG;
    }
    return false;
}

TEST(DetailsFields, NamesAreUniqueWithoutRegardToAsciiCase)
{
    CDetailsFields fields;
    fields.Add(Field(u"1", QStringLiteral("Email")));
    EXPECT_TRUE(fields.HasName(QStringLiteral("EMAIL")));
    // A refused Add must leave the list as it was: still one field, under its first spelling.
    EXPECT_TRUE(RaisesInvalidArg([&] { fields.Add(Field(u"2", QStringLiteral("email"))); }));
    EXPECT_EQ(fields.GetCount(), 1);
    EXPECT_EQ(fields.GetByName(QStringLiteral("eMaIl")).Id, CObjectID(u"1"));

    // Only a-z fold: accented letters keep their case.
    fields.Add(Field(u"3", QStringLiteral("\u00e9cole")));
    EXPECT_FALSE(fields.HasName(QStringLiteral("\u00c9COLE")));
    EXPECT_EQ(CDetailsFields::NameKey(QStringLiteral("\u00e9cole-x1")), QStringLiteral("\u00e9COLE-X1"));
}

TEST(DetailsFields, SpecialKindsAreUniqueExceptNone)
{
    CDetailsFields fields;
    fields.Add(Field(u"1", QStringLiteral("Mail"), DetailSpecialEmail));
    EXPECT_TRUE(RaisesInvalidArg([&] { fields.Add(Field(u"2", QStringLiteral("Mail2"), DetailSpecialEmail)); }));
    // Three fields with the same empty id and kind 0 are accepted, so neither counts as a
    // duplicate; with Mail that makes four.
    for (int i = 0; i < 3; ++i)
        fields.Add(Field(u"", QStringLiteral("plain%1").arg(i)));
    EXPECT_EQ(fields.GetCount(), 4);
    // Kind 0 means no special kind: it cannot be looked up although three fields carry it.
    EXPECT_FALSE(fields.HasSpecialField(0));
    EXPECT_TRUE(RaisesInvalidArg([&] { fields.GetBySpecial(0); }));
    EXPECT_EQ(fields.GetBySpecial(DetailSpecialEmail).Name, QStringLiteral("Mail"));
}

TEST(DetailsFields, LookupsOfMissingFieldsRaise)
{
    CDetailsFields fields;
    fields.Add(Field(u"1", QStringLiteral("A")));
    EXPECT_TRUE(RaisesInvalidArg([&] { fields.GetById(CObjectID(u"2")); }));
    EXPECT_TRUE(RaisesInvalidArg([&] { fields.GetByName(QStringLiteral("B")); }));
    EXPECT_TRUE(RaisesInvalidArg([&] { fields.GetBySpecial(DetailSpecialSort); }));
    EXPECT_TRUE(RaisesInvalidArg([&] { fields.RemoveById(CObjectID(u"2")); }));
    try {
        // Bad positions raise std::out_of_range, unlike failed lookups by key. The exact message
        // is part of what is checked.
        fields.GetAt(1);
        ADD_FAILURE() << "no exception";
    } catch (const std::out_of_range& e) {
        EXPECT_STREQ(e.what(), "invalid vector<T> subscript");
    }
    EXPECT_THROW(fields.GetAt(-1), std::out_of_range);
    EXPECT_THROW(fields.RemoveAt(5), std::out_of_range);
    // The stranger has the same contents as the field in the list but is a separate object. Remove
    // goes by the object itself, so it needs a reference obtained from the list, not a copy.
    const CDetailsField stranger = Field(u"1", QStringLiteral("A"));
    EXPECT_THROW(fields.Remove(stranger), std::out_of_range);
}

TEST(DetailsFields, WithFieldNeverRaisesAndLeavesItsSourceAlone)
{
    CDetailsFields fields;
    fields.Add(Field(u"1", QStringLiteral("Name"), DetailSpecialWholeName));
    // A clash of names, or of special kinds below, gives back an unchanged list where Add would
    // raise.
    const CDetailsFields same = fields.WithField(Field(u"2", QStringLiteral("NAME")));
    EXPECT_TRUE(same.IsEqual(fields));
    const CDetailsFields sameKind = fields.WithField(Field(u"3", QStringLiteral("Other"), DetailSpecialWholeName));
    EXPECT_TRUE(sameKind.IsEqual(fields));
    const CDetailsFields more = fields.WithField(Field(u"4", QStringLiteral("Other")));
    EXPECT_EQ(more.GetCount(), 2);
    EXPECT_EQ(fields.GetCount(), 1);
}

TEST(DetailsFields, MergeReplacesByIdAndByNameAndAppends)
{
    CDetailsFields fields;
    fields.Add(Field(u"1", QStringLiteral("First")));
    fields.Add(Field(u"2", QStringLiteral("Second")));
    fields.Add(Field(u"3", QStringLiteral("Third")));

    CDetailsFields other;
    // The incoming field matches First by id and Third by name, and both give way to it: 3 - 2 + 1
    // = 2 fields, with Second now at 0 and the merged one, holding id 1, at 1.
    other.Add(Field(u"1", QStringLiteral("Third"), 0, DetailTypeDate)); // id of one, name of another
    fields.Merge(other);
    EXPECT_EQ(Names(fields), (QStringList{"Second", "Third"}));
    EXPECT_EQ(fields.GetAt(1).Id, CObjectID(u"1"));
    EXPECT_EQ(fields.GetAt(1).Type, DetailTypeDate);
    EXPECT_FALSE(fields.HasId(CObjectID(u"3")));
}

TEST(DetailsFields, MergeStopsAtASpecialKindHeldByAThirdField)
{
    CDetailsFields fields;
    fields.Add(Field(u"1", QStringLiteral("Mail"), DetailSpecialEmail));
    CDetailsFields other;
    other.Add(Field(u"5", QStringLiteral("New")));
    // Mail2 shares neither id nor name with Mail, so it does not replace it, and the email kind is
    // already taken. The merge raises here without undoing New, and the field after it is not
    // reached.
    other.Add(Field(u"6", QStringLiteral("Mail2"), DetailSpecialEmail));
    other.Add(Field(u"7", QStringLiteral("Never")));
    EXPECT_TRUE(RaisesInvalidArg([&] { fields.Merge(other); }));
    EXPECT_EQ(Names(fields), (QStringList{"Mail", "New"}));
}

TEST(DetailsFields, RemovingKeepsIndexesAndSharedIdsConsistent)
{
    CDetailsFields fields;
    // A and B share the empty id. A lookup by that id gives the earlier one, and the steps below
    // follow what happens as the holders go.
    fields.Add(Field(u"", QStringLiteral("A"), DetailSpecialSort));
    fields.Add(Field(u"", QStringLiteral("B")));
    fields.Add(Field(u"9", QStringLiteral("C")));
    EXPECT_EQ(fields.GetById(CObjectID()).Name, QStringLiteral("A"));

    fields.RemoveAt(0);
    EXPECT_FALSE(fields.HasName(QStringLiteral("a")));
    EXPECT_FALSE(fields.HasSpecialField(DetailSpecialSort));
    // Removing A must hand the empty id on to B; dropping the id from the lookup would lose a
    // field that is still in the list.
    EXPECT_EQ(fields.GetById(CObjectID()).Name, QStringLiteral("B"));

    fields.RemoveById(CObjectID());
    EXPECT_FALSE(fields.HasId(CObjectID()));
    EXPECT_EQ(Names(fields), (QStringList{"C"}));

    fields.Remove(fields.GetByName(QStringLiteral("c")));
    EXPECT_EQ(fields.GetCount(), 0);
    fields.Add(Field(u"", QStringLiteral("A"), DetailSpecialSort)); // name and kind free again
}

// Empty lists share one list: a change through any of them, or through its Detach, must stay
// its own.
TEST(DetailsFields, EmptyListsShareAListThatNoChangeReaches)
{
    CDetailsFields added;
    CDetailsFields detached;
    CDetailsFields cleared;
    EXPECT_TRUE(added.SharesDataWith(detached));
    added.Add(Field(u"1", QStringLiteral("A")));
    // Filling the detached data directly bypasses Add, so the new field must be passed to Index by
    // hand or lookups would not know it. The list owns the field through a unique_ptr, so the raw
    // pointer given to Index stays valid when the vector grows.
    auto& data = detached.Detach();
    data.fields.push_back(std::make_unique<CDetailsField>(Field(u"2", QStringLiteral("B"))));
    data.Index(data.fields.back().get());
    cleared.Add(Field(u"3", QStringLiteral("C")));
    // Clear goes back to the shared empty list instead of keeping an empty one of its own, as
    // SharesDataWith shows below.
    cleared.Clear();

    const CDetailsFields fresh;
    EXPECT_EQ(fresh.GetCount(), 0);
    EXPECT_FALSE(fresh.HasName(QStringLiteral("B")));
    EXPECT_EQ(cleared.GetCount(), 0);
    EXPECT_TRUE(cleared.SharesDataWith(fresh));
    EXPECT_EQ(Names(added), QStringList{"A"});
    EXPECT_EQ(Names(detached), QStringList{"B"});
}

TEST(DetailsFields, CopiesAreIndependent)
{
    CDetailsFields first;
    first.Add(Field(u"1", QStringLiteral("A")));
    CDetailsFields second = first;
    EXPECT_TRUE(second.SharesDataWith(first));
    second.Add(Field(u"2", QStringLiteral("B")));
    second.RemoveById(CObjectID(u"1"));
    EXPECT_EQ(Names(first), QStringList{"A"});
    EXPECT_EQ(Names(second), QStringList{"B"});
    // The copy's indexes point at its own fields.
    EXPECT_EQ(&second.GetByName(QStringLiteral("B")), &second.GetAt(0));

    CDetailsFields third = first;
    // At this point third still shares its data with first, so Clear must let go of that data and
    // not empty it.
    third.Clear();
    EXPECT_EQ(first.GetCount(), 1);
}

TEST(DetailsFields, IsEqualComparesEverythingButValue)
{
    CDetailsField field = Field(u"1", QStringLiteral("A"));
    field.Text1 = QStringLiteral("t1");
    CDetailsFields a;
    a.Add(field);
    struct Change {
        const char* name;
        std::function<void(CDetailsField&)> apply;
        bool equal;
    };
    const Change changes[] = {
        {"value", [](CDetailsField& f) { f.Value = QStringLiteral("x"); }, true},
        {"scope", [](CDetailsField& f) { f.Scope = DetailScopeAllJobs; }, false},
        {"id", [](CDetailsField& f) { f.Id = CObjectID(u"2"); }, false},
        {"name case", [](CDetailsField& f) { f.Name = QStringLiteral("a"); }, false},
        {"type", [](CDetailsField& f) { f.Type = DetailTypeReal; }, false},
        {"text1", [](CDetailsField& f) { f.Text1 = QStringLiteral("T1"); }, false},
        {"text2", [](CDetailsField& f) { f.Text2 = QStringLiteral("t2"); }, false},
        {"special", [](CDetailsField& f) { f.Special = DetailSpecialSort; }, false},
    };
    // Each change is made to a fresh copy of the field, so a result depends on one member alone.
    // Changes of letter case count as differences here, although names that differ only in ASCII
    // case clash in a list.
    for (const Change& change : changes) {
        CDetailsField changed = field;
        change.apply(changed);
        CDetailsFields b;
        b.Add(changed);
        EXPECT_EQ(a.IsEqual(b), change.equal) << change.name;
    }
    CDetailsFields longer = a;
    longer.Add(Field(u"3", QStringLiteral("Z")));
    EXPECT_FALSE(a.IsEqual(longer));
}

TEST(DetailsFieldsRecord, WritesTheStoredForm)
{
    struct Case {
        const char* name;
        std::vector<CDetailsField> fields;
        const char* bytes;
    };
    CDetailsField full = Field(u"ab", QStringLiteral("Name"), DetailSpecialEmail, DetailTypeDate);
    full.Text1 = QStringLiteral("x");
    full.Scope = DetailScopeAllJobs; // not stored
    full.Value = QStringLiteral("not stored");
    const Case cases[] = {
        {"empty list", {}, "00 01 00 00 00 00"},
        {"one field",
         {full},
         "00 01 01 00 00 00"
         " 00 01 00 01 02 61 62 04 4E 61 6D 65 03 00 00 00 01 78 00 09 00 00 00"},
        {"two fields in list order",
         {Field(u"", QStringLiteral("B")), Field(u"1", QStringLiteral("A"))},
         "00 01 02 00 00 00"
         " 00 01 00 01 00 01 42 00 00 00 00 00 00 00 00 00 00"
         " 00 01 00 01 01 31 01 41 00 00 00 00 00 00 00 00 00 00"},
    };
    for (const Case& c : cases) {
        CDetailsFields fields;
        for (const CDetailsField& field : c.fields)
            fields.Add(field);
        EXPECT_EQ(testsupport::hexText(WriteRecord(fields)), testsupport::hexText(hex(c.bytes))) << c.name;

        CDetailsFields back;
        // The list starts with a field of its own. Reading must replace it; if it stayed, writing
        // the list again would give a longer record.
        back.Add(Field(u"old", QStringLiteral("Old")));
        // ReadRecord returns the number of bytes it used, which must be the whole record.
        EXPECT_EQ(ReadRecord(hex(c.bytes), back), hex(c.bytes).size()) << c.name;
        EXPECT_EQ(WriteRecord(back), hex(c.bytes)) << c.name;
        for (int i = 0; i < back.GetCount(); ++i) {
            EXPECT_EQ(back.GetAt(i).Scope, DetailScopeJob) << c.name;
            EXPECT_TRUE(back.GetAt(i).Value.isEmpty()) << c.name;
        }
    }
}

TEST(DetailsFieldsRecord, ReadFieldsHaveJobScopeSoScopeZeroListsDiffer)
{
    CDetailsFields sql;
    CDetailsField field = Field(u"7", QStringLiteral("Col"));
    field.Scope = DetailScopeAllJobs;
    sql.Add(field);
    CDetailsFields back;
    // The record has no scope, so a field written with DetailScopeAllJobs comes back with
    // DetailScopeJob. As IsEqual compares scopes, such a list differs from its own stored copy
    // even when nobody edited it.
    ReadRecord(WriteRecord(sql), back);
    EXPECT_EQ(back.GetAt(0).Scope, DetailScopeJob);
    EXPECT_FALSE(back.IsEqual(sql));
}

TEST(DetailsFieldsRecord, RefusesBadRecords)
{
    struct Case {
        const char* name;
        const char* bytes;
        enum { BadSchema, EndOfFile, InvalidArg } error;
    };
    const Case cases[] = {
        {"list of major 2", "00 02 00 00 00 00", Case::BadSchema},
        {"field of major 2", "00 01 01 00 00 00 00 02", Case::BadSchema},
        {"id of major 0", "00 01 01 00 00 00 00 01 00 00", Case::BadSchema},
        {"inside the count", "00 01 01 00 00", Case::EndOfFile},
        {"missing field", "00 01 01 00 00 00", Case::EndOfFile},
        {"inside the type", "00 01 01 00 00 00 00 01 00 01 00 01 42 00 00", Case::EndOfFile},
        {"missing special", "00 01 01 00 00 00 00 01 00 01 00 01 42 00 00 00 00 00 00", Case::EndOfFile},
        {"Name and NAME",
         "00 01 02 00 00 00"
         " 00 01 00 01 00 04 4E 61 6D 65 00 00 00 00 00 00 00 00 00 00"
         " 00 01 00 01 00 04 4E 41 4D 45 00 00 00 00 00 00 00 00 00 00",
         Case::InvalidArg},
        {"two email fields",
         "00 01 02 00 00 00"
         " 00 01 00 01 00 01 41 00 00 00 00 00 00 09 00 00 00"
         " 00 01 00 01 00 01 42 00 00 00 00 00 00 09 00 00 00",
         Case::InvalidArg},
    };
    for (const Case& c : cases) {
        CDetailsFields fields;
        // Wrong versions and short records raise the archive's own exceptions, while a well-formed
        // record with clashing fields raises the E_INVALIDARG of the list. In the clashing cases
        // the first field is already in and the second is refused, so a caller that catches the
        // error holds a partly read list.
        switch (c.error) {
        case Case::BadSchema:
            EXPECT_THROW(ReadRecord(hex(c.bytes), fields), Archive::BadSchema) << c.name;
            break;
        case Case::EndOfFile:
            EXPECT_THROW(ReadRecord(hex(c.bytes), fields), Archive::EndOfFile) << c.name;
            break;
        case Case::InvalidArg:
            EXPECT_TRUE(RaisesInvalidArg([&] { ReadRecord(hex(c.bytes), fields); })) << c.name;
            EXPECT_EQ(fields.GetCount(), 1) << c.name; // the fields read so far stay
            break;
        }
    }
}

TEST(DetailsFields, TypeAndKindNames)
{
    EXPECT_EQ(DetailFieldTypeName(DetailTypeInteger), QStringLiteral("integer no."));
    EXPECT_EQ(DetailFieldTypeName(DetailTypeYesNo), QStringLiteral("yes/no"));
    // An unknown type gives a null name and does not raise, whereas kind 0 has a text of its own.
    EXPECT_EQ(DetailFieldTypeName(7), QString());
    EXPECT_EQ(DetailSpecialKindName(0), QStringLiteral("[none]"));
    EXPECT_EQ(DetailSpecialKindName(DetailSpecialUnique), QStringLiteral("unique field"));
    EXPECT_EQ(DetailSpecialKindName(DetailSpecialSort), QStringLiteral("sort"));
}

} // namespace
