// The merge engine: merging a job into itself creates nothing, merging one job into another
// brings its people across and a second merge adds nothing, how matched objects take the
// incoming data, the mapping of detail fields, the context's maps, the merge settings, the
// merge commands, the document's way to the engine, and the same merges between a job file
// and an SQL job.

#include "../core/documentwkz_testing.h"
#include "../core/busyrecorder.h"
#include "../core/sqljobfixture.h"
#include "support/documenteventlog.h"
#include "support/scripteddialogs.h"

#include "document/core/document.h"
#include "document/core/documentwkz.h"
#include "document/details/details.h"
#include "document/details/detailsmerge.h"
#include "document/merge/documentmerge.h"
#include "document/merge/mergesettings.h"
#include "document/people/familieslist.h"
#include "document/people/folderslist.h"
#include "document/people/itemslist.h"
#include "document/store/documentevents.h"
#include "document/store/peopleevents.h"
#include "foundation/myexception.h"
#include "foundation/options.h"
#include "platform/profile.h"
#include "platform/prompt.h"
#include "platform/variant.h"

#include <QFile>
#include <QStringList>
#include <QWidget>

#include <functional>
#include <stdexcept>

namespace {

// Turns UTF-8 text into the UTF-16 strings the documents use, so the case tables below can hold
// plain char literals and convert them only where they are compared or passed on.
CStringW W(const char* text)
{
    return QString::fromUtf8(text).toStdU16String();
}

VARIANT Text(const QString& text)
{
    return VariantFromQString(text);
}

// The detail fields both test jobs use, by name; each store gives them its own ids. The
// folders' Code and the subjects' StudentID are their kinds' ID fields.
CDetailsSetup PeopleSetup()
{
    const LONG unique = DetailSpecialUnique;
    CDetailsSetup setup;
    setup.FileFields.Add(CDetailsField(CObjectID(), QStringLiteral("Season")));
    setup.FolderFields.Add(CDetailsField(CObjectID(), QStringLiteral("Code"), DetailTypeText, unique));
    setup.FolderFields.Add(CDetailsField(CObjectID(), QStringLiteral("Room")));
    // LastName carries a kind of its own besides its name. The field mapping tests rely on it: an
    // incoming field called Surname with the same kind shares no name with this one, so only the
    // kind can pair the two.
    setup.ItemFields.Add(CDetailsField(CObjectID(), QStringLiteral("LastName"), DetailTypeText, DetailSpecialLastName));
    setup.ItemFields.Add(CDetailsField(CObjectID(), QStringLiteral("StudentID"), DetailTypeText, unique));
    setup.ItemFields.Add(CDetailsField(CObjectID(), QStringLiteral("Nick")));
    setup.FamilyFields.Add(CDetailsField(CObjectID(), QStringLiteral("Motto")));
    return setup;
}

// Look an id up in the list of the job it will be used on. Two jobs may hold the same name under
// different ids, which is why the tests keep targetFields and sourceFields apart.
CObjectID FieldId(const CDetailsFields& fields, const char* name)
{
    return fields.GetByName(QString::fromUtf8(name)).Id;
}

// Values by field name over a list.
CDetailsValues Values(const CDetailsFields& fields, std::initializer_list<std::pair<const char*, const char*>> pairs)
{
    CDetailsValues values;
    // An empty list of pairs runs no step and gives values with nothing set, which FillPeople uses
    // for the school before it sets the code on its own.
    for (const auto& [name, text] : pairs)
        values.SetValue(FieldId(fields, name), Text(QString::fromUtf8(text)));
    return values;
}

// The people of a test job, every name and label starting with the prefix: a school with two
// classes and a staff folder, three subjects (one related to a class as its teacher, one
// without a folder), a family set with one family and a family without a set.
struct People {
    // These are ids of the document that FillPeople was given. After a merge the same person can
    // have another id in the target, so tests find incoming objects by name or through the maps in
    // MergeData.
    CObjectID school, classA, classB, staff;
    CObjectID ann, bob, cid;
    CObjectID siblings, doe, roe;
};

// The prefix starts the names, the labels, the Code and the StudentID texts, so jobs filled with
// "A " and "B " have nothing in common that should match, and merging one into the other must give
// the sum of both. With "A " the school's code is "A SCH" and Ann's StudentID is "A 1". The last
// names are the same in both jobs on purpose or not, but they must not lead to a match, or the sum
// would come out short.
People FillPeople(CTheDocument& doc, const QString& prefix)
{
    const auto name = [&](const char* text) { return (prefix + QString::fromUtf8(text)).toStdU16String(); };
    const CDetailsFields folderFields = doc.GetFolderDetailFields();
    const CDetailsFields itemFields = doc.GetItemDetailFields();
    const CDetailsFields familyFields = doc.GetFamilyDetailFields();
    People p;
    p.school = doc.AddFolder(CObjectID(), name("School"), Values(folderFields, {}));
    // The code depends on the prefix, so it cannot come from the literal pairs that Values takes.
    // It is set in a second step, and so are the StudentID texts below.
    doc.SetFolderDetailValue(p.school, FieldId(folderFields, "Code"), Text(prefix + QStringLiteral("SCH")));
    p.classA = doc.AddFolder(p.school, name("Class A"), Values(folderFields, {{"Room", "12"}}));
    p.classB = doc.AddFolder(p.school, name("Class B"), CDetailsValues());
    p.staff = doc.AddFolder(CObjectID(), name("Staff"), CDetailsValues());
    doc.SetFolderTags(p.classA, {u"t1", u"t2"});
    // Keys on every object, so that a store that makes a key for a keyless newcomer
    // changes nothing the snapshots compare.
    for (const CObjectID& folder : {p.school, p.classA, p.classB, p.staff})
        doc.GetOrCreateFolderKey(folder);

    // Ann is tied to folders in three different ways: Class A is her own folder, Staff is a
    // further membership and Class B is a relationship with the text "Teacher". A merge that drops
    // one of these changes her line in the snapshot.
    CDetailsValues ann = Values(itemFields, {{"LastName", "Doe"}, {"Nick", "Annie"}});
    ann.SetValue(FieldId(itemFields, "StudentID"), Text(prefix + QStringLiteral("1")));
    p.ann = doc.AddItemWithValues(p.classA, name("Ann"), ann);
    doc.AddItemToFolder(p.ann, p.staff);
    doc.SetItemRelationship(p.ann, p.classB, u"Teacher");
    CDetailsValues bob = Values(itemFields, {{"LastName", "Doe"}});
    bob.SetValue(FieldId(itemFields, "StudentID"), Text(prefix + QStringLiteral("2")));
    p.bob = doc.AddItemWithValues(p.classB, name("Bob"), bob);
    // Cid has neither a folder nor a StudentID. A second merge therefore cannot find him by his ID
    // text and has to recognise him in another way, or it would add him twice.
    p.cid = doc.AddItemWithValues(CObjectID(), name("Cid"), Values(itemFields, {{"LastName", "Roe"}}));

    p.siblings = doc.AddFamilySet(name("Siblings"));
    // The set, the folder and the subjects must exist before the family is tied to them. The
    // family gets its set and own folder when it is added, its members afterwards, and the member
    // attributes last, since those belong to a pair of family and member.
    p.doe = doc.AddFamily(p.siblings, p.classA, name("Doe"), Values(familyFields, {{"Motto", "Together"}}));
    doc.SetFamilyLabel(p.doe, name("Doe family"));
    doc.AddFamilyItem(p.doe, p.ann);
    doc.AddFamilyItem(p.doe, p.bob);
    // Only Ann gets member attributes. With the prefix "A " her entry in the family's snapshot
    // line reads "A Ann:1:r", while Bob's entry has none of these values, so a merge that mixed up
    // the members would show.
    CFamilyMemberInfo info;
    info.SortOrder = u"1";
    info.Responsible = true;
    doc.SetFamilyMemberInfo(p.doe, p.ann, info);
    doc.AddFamilyToFolder(p.doe, p.staff);
    doc.SetFamilyTags(p.doe, {u"ft"});
    // The first empty id stands for no family set and the second for no folder, the opposite of
    // the Doe family, which has both.
    p.roe = doc.AddFamily(CObjectID(), CObjectID(), name("Roe"), CDetailsValues());
    doc.AddFamilyItem(p.roe, p.cid);
    for (const CObjectID& family : {p.doe, p.roe})
        doc.GetOrCreateFamilyKey(family);
    return p;
}

// Everything the merge carries, as lines that name objects by their names and labels (ids
// differ between jobs), sorted. The own folder is left out of the memberships, since only a
// job file lists it there.
class Snapshot {
public:
    // Keeps a reference, so the document must outlive the snapshot object. The tests use it as a
    // temporary and hold on to the lines instead.
    explicit Snapshot(CTheDocument& doc) : m_doc(doc) {}

    // Reads the document at the moment of the call. To compare a state before and after a merge,
    // take the lines before the merge starts; the returned list does not change with the document.
    QStringList Lines()
    {
        // For Class A in a job with the prefix "A " the line starts with "folder A School/A Class
        // A", goes on with the key and "tags=[t1,t2]" and ends with "Room=12". Keys are part of
        // the text, so a merge has to bring them across unchanged. Passing the texts to one arg
        // call replaces the markers in a single pass, so a percent sign within a name is not taken
        // for a marker.
        QStringList lines;
        for (const CObjectID& folder : m_doc.GetFolders())
            lines << QStringLiteral("folder %1 key=%2 tags=%3 %4")
                         .arg(Path(folder), Q(m_doc.GetFolderKey(folder)), Tags(m_doc.GetFolderTags(folder)),
                              ValuesText(m_doc.GetFolderDetailFields(), m_doc.GetFolderDetailValues(folder)));
        for (const CObjectID& item : m_doc.GetItems()) {
            const CObjectID home = m_doc.GetItemFolder(item);
            QStringList in;
            for (const CObjectID& folder : m_doc.GetItemFolders(item))
                if (folder != home)
                    in << Path(folder);
            // A relationship is written as the folder's path, a colon and its text, such as "A
            // School/A Class B:Teacher" for Ann.
            QStringList related;
            for (const CObjectID& folder : m_doc.GetItemRelationships(item))
                related << Path(folder) + QLatin1Char(':') + Q(m_doc.GetItemRelationship(item, folder));
            lines << QStringLiteral("subject %1 key=%2 home=%3 in=%4 related=%5 %6")
                         .arg(Q(m_doc.GetItemLabel(item)), Q(m_doc.GetItemKey(item)), Path(home), Sorted(in),
                              Sorted(related), ValuesText(m_doc.GetItemDetailFields(), m_doc.GetItemDetailValues(item)));
        }
        for (const CObjectID& set : m_doc.GetFamilySets())
            lines << QStringLiteral("set %1").arg(Q(m_doc.GetFamilySetName(set)));
        for (const CObjectID& family : m_doc.GetFamilies()) {
            const CObjectID home = m_doc.GetFamilyFolder(family);
            QStringList in;
            for (const CObjectID& folder : m_doc.GetFamilyFolders(family))
                if (folder != home)
                    in << Path(folder);
            QStringList members;
            for (const CObjectID& member : m_doc.GetFamilyItems(family)) {
                const CFamilyMemberInfo info = m_doc.GetFamilyMemberInfo(family, member);
                members << QStringLiteral("%1:%2:%3").arg(Q(m_doc.GetItemLabel(member)), Q(info.SortOrder),
                                                          info.Responsible ? QStringLiteral("r") : QString());
            }
            // A family without a set gives an empty id, which becomes an empty text here instead
            // of a request for the name of a set that does not exist.
            const CObjectID set = m_doc.GetFamilySetOfFamily(family);
            lines << QStringLiteral("family %1 label=%2 key=%3 set=%4 home=%5 in=%6 members=%7 tags=%8 %9")
                         .arg(Q(m_doc.GetFamilyName(family)), Q(m_doc.GetFamilyLabel(family)),
                              Q(m_doc.GetFamilyKey(family)), set.IsEmpty() ? QString() : Q(m_doc.GetFamilySetName(set)),
                              Path(home), Sorted(in), Sorted(members), Tags(m_doc.GetFamilyTags(family)),
                              ValuesText(m_doc.GetFamilyDetailFields(), m_doc.GetFamilyDetailValues(family)));
        }
        // The order in which a store lists its objects is of no interest, and two stores may
        // differ in it. Sorting makes the lists comparable and lets Union build the same order
        // from two of them.
        lines.sort();
        return lines;
    }

private:
    static QString Q(const CStringW& text) { return QString::fromStdU16String(text); }
    // Takes the list by value and sorts that copy. An empty list gives "[]", so the line keeps its
    // shape when an object has no memberships or tags.
    static QString Sorted(QStringList list)
    {
        list.sort();
        return QLatin1Char('[') + list.join(QLatin1Char(',')) + QLatin1Char(']');
    }
    static QString Tags(const std::set<CStringW>& tags)
    {
        QStringList list;
        for (const CStringW& tag : tags)
            list << Q(tag);
        return Sorted(list);
    }
    // Walks the job's field list, not the values, and names each value by its field. Hence a value
    // whose id is not in the list does not show, and an empty text reads the same as no value. The
    // parts are not sorted: jobs compare equal only when their fields with values come in the same
    // order.
    static QString ValuesText(const CDetailsFields& fields, const CDetailsValues& values)
    {
        QStringList parts;
        for (int i = 0; i < fields.GetCount(); ++i) {
            const QString text = VariantToDisplayText(values.GetValue(fields.GetAt(i).Id));
            if (!text.isEmpty())
                parts << fields.GetAt(i).Name + QLatin1Char('=') + text;
        }
        return parts.join(QLatin1Char(' '));
    }
    // Climbs from the folder to its top-level parent and joins the names with slashes, for example
    // "A School/A Class A". It has no guard against folders that are each other's parent and would
    // recurse without end on them, so do not take a snapshot of a job with such a loop.
    QString Path(const CObjectID& folder)
    {
        if (folder.IsEmpty())
            return QString();
        const CObjectID parent = m_doc.GetParentFolder(folder);
        return (parent.IsEmpty() ? QString() : Path(parent) + QLatin1Char('/')) + Q(m_doc.GetFolderName(folder));
    }

    CTheDocument& m_doc;
};

// Adds the lists up and does not remove duplicates: a line found in both is expected twice. The
// callers fill their jobs with different prefixes, so each line belongs to one job. The result is
// sorted again because Lines gives sorted lists.
QStringList Union(QStringList a, const QStringList& b)
{
    a << b;
    a.sort();
    return a;
}

// The classes of the events a document sends that a merge is expected to bracket or avoid.
class MergeEventLog : public DocumentEventLog {
public:
    // Listens from construction on, so a test makes the log after its set-up and sees just the
    // events of the merge.
    explicit MergeEventLog(CTheDocument& doc) { Attach(doc); }
    int Count(const char* name) const { return names.count(QString::fromLatin1(name)); }

protected:
    QString Describe(Event& event) override
    {
// The class name itself becomes the logged text. Count and the expected lists compare with string
// literals, so a renamed event class needs the same change in those strings; the compiler would
// not notice a forgotten one. An event that is not listed gives an empty text.
#define NAME_OF(Class)                                                                       \
    if (IsEvent<Class>(event))                                                               \
        return QStringLiteral(#Class);
        NAME_OF(MergeBeginEvent)
        NAME_OF(MergeEndEvent)
        NAME_OF(FileFreezeEvent)
        NAME_OF(FileUnfreezeEvent)
        NAME_OF(FolderMultipleBeginEvent)
        NAME_OF(FolderMultipleEndEvent)
        NAME_OF(ItemMultipleBeginEvent)
        NAME_OF(ItemMultipleEndEvent)
        NAME_OF(FamilyMultipleBeginEvent)
        NAME_OF(FamilyMultipleEndEvent)
        NAME_OF(AddFolderEvent)
        NAME_OF(AddItemEvent)
        NAME_OF(AddFamilyEvent)
        NAME_OF(AddFamilySetEvent)
        NAME_OF(DetailFieldsChangedEvent)
#undef NAME_OF
        return QString();
    }
};

// A merge as the program runs it: every part, the field mapping and the brackets.
void Merge(CTheDocument& target, CTheDocument& source)
{
    // For tests that hold both documents open already. MergeFile, in contrast, is given a path and
    // opens the source itself.
    CDocumentMerge::MergeFrom(target, source, false, false, false, false);
}

} // namespace

// Helpers for details

TEST(MergeDetails, ValuesFollowTheMode)
{
    // The fields cover the combinations that matter: a has different values on both sides, b is an
    // empty text in the target, c has no value there at all, and x is a source value whose field
    // is not in the list.
    CDetailsFields fields;
    fields.Add(CDetailsField(u"a", QStringLiteral("A")));
    fields.Add(CDetailsField(u"b", QStringLiteral("B")));
    fields.Add(CDetailsField(u"c", QStringLiteral("C")));
    CDetailsValues target;
    target.SetValue(u"a", Text(QStringLiteral("old")));
    target.SetValue(u"b", Text(QString())); // an empty text is a value
    CDetailsValues source;
    source.SetValue(u"a", Text(QStringLiteral("new")));
    source.SetValue(u"b", Text(QStringLiteral("new")));
    source.SetValue(u"c", Text(QStringLiteral("new")));
    source.SetValue(u"x", Text(QStringLiteral("not listed")));

    struct Case {
        int mode;
        bool changed;
        const char* a;
        const char* b;
        const char* c;
        bool hasX;
    };
    // Leave changes nothing. Replace takes the source's values as a whole, so even x arrives.
    // IfBlank keeps "old" and fills c, but not b, since b has a value although it is empty. Update
    // takes a, b and c but goes by the field list, so x stays out. A mode that does not exist,
    // here 7, behaves as Leave.
    const Case cases[] = {
        {DetailsMergeLeave, false, "old", "", "", false},
        {DetailsMergeReplace, true, "new", "new", "new", true},
        {DetailsMergeIfBlank, true, "old", "", "new", false},
        {DetailsMergeUpdate, true, "new", "new", "new", false},
        {7, false, "old", "", "", false},
    };
    for (const Case& c : cases) {
        // Copies of these values can share their data, so the merge has to part from the shared
        // map before it writes. If it did not, target would change along with merged, which the
        // last check of the loop catches, and the following cases would start from wrong values.
        CDetailsValues merged = target;
        EXPECT_EQ(MergeDetailsValues(c.mode, fields, merged, source), c.changed) << c.mode;
        EXPECT_EQ(VariantToQString(merged.GetValue(u"a")), QString::fromUtf8(c.a)) << c.mode;
        EXPECT_EQ(VariantToQString(merged.GetValue(u"b")), QString::fromUtf8(c.b)) << c.mode;
        EXPECT_EQ(VariantToQString(merged.GetValue(u"c")), QString::fromUtf8(c.c)) << c.mode;
        EXPECT_EQ(merged.HasValue(u"x"), c.hasX) << c.mode;
        EXPECT_EQ(VariantToQString(target.GetValue(u"a")), QStringLiteral("old")) << "the original is not touched";
    }

    CDetailsValues none;
    EXPECT_TRUE(MergeDetailsValues(DetailsMergeLeave, fields, none, source));
    EXPECT_TRUE(none.SharesDataWith(source)) << "mode 0 takes the source's map as a whole when there is none";
    // With nothing on either side no value changes, and the result must say so even in a mode that
    // takes what the source has.
    CDetailsValues blanks;
    EXPECT_FALSE(MergeDetailsValues(DetailsMergeUpdate, fields, blanks, CDetailsValues()));
}

TEST(MergeDetails, TextsFollowTheMode)
{
    struct Case {
        int mode;
        const char* target;
        const char* source;
        const char* result;
        bool changed;
    };
    // Unlike a detail value, an empty text counts as blank here: modes 0 and 2 both turn "" into
    // "in" and keep "old". Mode 1 takes the source as it is, so an empty source clears "old". Mode
    // 3 takes the source unless it is empty. The comparison respects case, so "a" to "A" is a
    // change, while "same" to "same" is reported as none. Mode 9 does not exist and leaves the
    // text alone.
    const Case cases[] = {
        {0, "", "in", "in", true},     {0, "old", "in", "old", false}, {0, "", "", "", false},
        {1, "old", "", "", true},      {1, "same", "same", "same", false},
        {2, "", "in", "in", true},     {2, "old", "in", "old", false}, {2, "", "", "", false},
        {3, "old", "in", "in", true},  {3, "old", "", "old", false},   {3, "a", "A", "A", true},
        {9, "old", "in", "old", false},
    };
    for (const Case& c : cases) {
        CStringW text = W(c.target);
        EXPECT_EQ(MergeDetailsText(c.mode, text, W(c.source)), c.changed) << c.mode << c.target << c.source;
        EXPECT_EQ(text, W(c.result)) << c.mode << c.target << c.source;
    }
}

// The context

TEST(MergeDataMapped, EachKindHasItsMapAndOthersRaise)
{
    MergeData data;
    data.folders[u"f"] = u"F";
    data.items[u"s"] = u"S";
    data.families[u"a"] = u"A";
    data.images[u"i"] = u"I";
    data.customers[u"c"] = u"C";
    data.orderSets[u"o"] = u"O";
    // The empty id is a key of its own in the order set map. A lookup without an id therefore
    // gives "DEFAULT" and not an empty result.
    data.orderSets[CObjectID()] = u"DEFAULT";
    struct Case {
        int kind;
        const char16_t* id;
        const char16_t* mapped;
    };
    // The last two rows are lookups without an entry: a ticket, for which nothing was filled in
    // above, and a subject id that no one mapped. Both give an empty id and do not raise; raising
    // is kept for kinds the context does not know.
    const Case cases[] = {
        {COrderObject::Folder, u"f", u"F"}, {COrderObject::Subject, u"s", u"S"}, {COrderObject::Family, u"a", u"A"},
        {COrderObject::Image, u"i", u"I"},  {COrderObject::Customer, u"c", u"C"}, {MergeData::OrderSetKind, u"o", u"O"},
        {MergeData::OrderSetKind, u"", u"DEFAULT"}, {COrderObject::Ticket, u"t", u""}, {COrderObject::Subject, u"x", u""},
    };
    for (const Case& c : cases) {
        const COrderObject result = data.mapped(COrderObject(c.kind, c.id));
        EXPECT_EQ(result.kind, c.kind);
        EXPECT_EQ(result.key, CObjectID(c.mapped)) << c.kind;
    }
    // After the loop the map holds "x" with an empty id as its value. Code that walks the map or
    // asks whether an id is in it must not take such an entry for a merged object; it has to look
    // at the mapped id.
    EXPECT_EQ(data.items.count(u"x"), 1u) << "a lookup enters a missing id";
    // Caught by hand and not with EXPECT_THROW, because the text of the exception is checked as
    // well as its type.
    for (const int kind : {0, 3, 8, 10}) {
        try {
            data.mapped(COrderObject(kind, u"f"));
            ADD_FAILURE() << "kind " << kind;
        } catch (const std::invalid_argument& e) {
            EXPECT_STREQ(e.what(), "Invalid object type in merge data::mapped()");
        }
    }
}

// Settings

class MergeSettingsTest : public ::testing::Test {
protected:
    // The directory must be declared before the profile override. Members are built in the order
    // of their declaration, and the override takes its file path from the directory; they are
    // destroyed the other way round, so the directory outlasts the file in it.
    QTemporaryDir m_dir;
    ProfileFileOverride m_profile{m_dir.filePath(QStringLiteral("profile.ini"))};
};

TEST_F(MergeSettingsTest, LoadKeepsStoredChoicesInRangeAndDefaultsTheRest)
{
    // Nothing has been written to this test's profile yet, so the first Load shows the defaults: 2
    // for different and 0 or false for the others.
    FileMergeSettings settings;
    settings.Load();
    EXPECT_EQ(settings.different, 2);
    EXPECT_EQ(settings.primaryImage, 0);
    EXPECT_EQ(settings.order, 0);
    EXPECT_FALSE(settings.useOrderSet);

    const QString section = QString::fromLatin1(FileMergeSection);
    struct Case {
        int different, primaryImage, order;
        int loadedDifferent, loadedPrimaryImage, loadedOrder;
    };
    // A stored number out of range becomes 0, not the default. For different this matters: with no
    // entry it loads as 2, but a stored 7 or -1 loads as 0. The first row holds values that are
    // still accepted, 3, 2 and 3, and the second goes beyond them with 7, 5 and 4.
    const Case cases[] = {{3, 2, 3, 3, 2, 3}, {7, 5, 4, 0, 0, 0}, {-1, -1, -1, 0, 0, 0}, {0, 1, 2, 0, 1, 2}};
    for (const Case& c : cases) {
        WriteProfileInt(section, QStringLiteral("Different"), c.different);
        WriteProfileInt(section, QStringLiteral("PrimaryImage"), c.primaryImage);
        WriteProfileInt(section, QStringLiteral("Order"), c.order);
        // The same object is loaded again for each case, so this also shows that Load overwrites
        // what an earlier call left: after 3, 2, 3 the next row must give 0, 0, 0.
        settings.Load();
        EXPECT_EQ(settings.different, c.loadedDifferent) << c.different;
        EXPECT_EQ(settings.primaryImage, c.loadedPrimaryImage) << c.primaryImage;
        EXPECT_EQ(settings.order, c.loadedOrder) << c.order;
    }

    settings.useOrderSet = true;
    settings.importOffer = true;
    settings.importOfferSeason = QStringLiteral("2024");
    settings.orderSetName = QStringLiteral("never stored");
    settings.Save();
    // A fresh object, so that what it shows comes from the profile and not from memory. The order
    // set's name was set before Save and still comes back empty, since it is not among the stored
    // entries.
    FileMergeSettings loaded;
    loaded.Load();
    EXPECT_TRUE(loaded.useOrderSet);
    EXPECT_TRUE(loaded.importOffer);
    EXPECT_FALSE(loaded.matchImageKeys);
    EXPECT_EQ(loaded.importOfferSeason, QStringLiteral("2024"));
    EXPECT_TRUE(loaded.orderSetName.isEmpty());
    EXPECT_TRUE(ProfileEntryExists(section, QStringLiteral("ImportOfferAccount"))) << "empty texts are stored";
}

// Job files

class MergeJobFilesTest : public wkztest::JobFileTest {
protected:
    // Every job of these tests carries the people fields.
    std::unique_ptr<CTheDocument> NewJob(const QString& name)
    {
        std::unique_ptr<CTheDocument> doc = JobFileTest::NewJob(name);
        // The fields have to be in place before FillPeople runs, because it looks up their ids by
        // name in the document's lists.
        Store(*doc).SetDetailsSetup(PeopleSetup());
        return doc;
    }
    // A saved job file with the people of the prefix.
    void MakePeopleJob(const QString& name, const QString& prefix)
    {
        std::unique_ptr<CTheDocument> doc = NewJob(name);
        FillPeople(*doc, prefix);
        // The people must be in the file, and the file closed, before a test copies it or opens it
        // again. A failed ASSERT leaves only this helper; the test that called it goes on.
        ASSERT_TRUE(doc->SaveFile());
        ASSERT_TRUE(doc->CloseFile());
    }
};

TEST_F(MergeJobFilesTest, MergingAJobIntoACopyOfItselfCreatesNothing)
{
    MakePeopleJob(QStringLiteral("a.wkz"), QStringLiteral("A "));
    // Copying the file on disk gives two jobs with the same ids, keys and names, so each incoming
    // object has its counterpart in the target.
    ASSERT_TRUE(QFile::copy(path(QStringLiteral("a.wkz")), path(QStringLiteral("copy.wkz"))));
    std::unique_ptr<CTheDocument> target = OpenJob(QStringLiteral("copy.wkz"));
    const QStringList before = Snapshot(*target).Lines();
    // The log unsubscribes when it goes, so it goes before its document.
    MergeEventLog events(*target);
    // An exception is turned into a failure with its text, and the checks below still run and show
    // what state the target was left in.
    try {
        EXPECT_TRUE(CDocumentMerge::MergeFile(*target, path(QStringLiteral("a.wkz")).toStdU16String(), false, false,
                                              false, false, false));
    } catch (const std::exception& e) {
        ADD_FAILURE() << e.what();
    }
    EXPECT_EQ(Snapshot(*target).Lines(), before);
    // Equal snapshots alone would not tell whether something was added and taken away again. The
    // event counts show that no object was added at any point.
    for (const char* added : {"AddFolderEvent", "AddItemEvent", "AddFamilyEvent", "AddFamilySetEvent"})
        EXPECT_EQ(events.Count(added), 0) << added;
}

TEST_F(MergeJobFilesTest, MergingBringsEverythingAcrossOnceAndASecondMergeAddsNothing)
{
    MakePeopleJob(QStringLiteral("a.wkz"), QStringLiteral("A "));
    MakePeopleJob(QStringLiteral("b.wkz"), QStringLiteral("B "));
    // The temporary document lives until the end of this statement and is gone before MergeFile
    // opens the same path.
    const QStringList incoming = Snapshot(*OpenJob(QStringLiteral("a.wkz"))).Lines();
    std::unique_ptr<CTheDocument> target = OpenJob(QStringLiteral("b.wkz"));
    // The expected lines are built before the first merge. Taking them from the target afterwards
    // would compare the merge with itself.
    const QStringList expected = Union(Snapshot(*target).Lines(), incoming);
    const CStringW source = path(QStringLiteral("a.wkz")).toStdU16String();
    try {
        EXPECT_TRUE(CDocumentMerge::MergeFile(*target, source, false, false, false, false, false));
        EXPECT_EQ(Snapshot(*target).Lines(), expected);
        {
            // The log unsubscribes when it goes, so it goes before its document.
            MergeEventLog events(*target);
            EXPECT_TRUE(CDocumentMerge::MergeFile(*target, source, false, false, false, false, false));
            EXPECT_EQ(Snapshot(*target).Lines(), expected) << "the second merge";
            EXPECT_EQ(events.Count("AddItemEvent") + events.Count("AddFolderEvent") + events.Count("AddFamilyEvent") +
                          events.Count("AddFamilySetEvent"),
                      0);
        }
        ASSERT_TRUE(target->SaveFile());
        // The first document has to go before the file is opened again. With the assignment alone,
        // OpenJob would run while the old document was still alive, since the right side is
        // evaluated first.
        target.reset();
        target = OpenJob(QStringLiteral("b.wkz"));
        EXPECT_EQ(Snapshot(*target).Lines(), expected) << "after saving and opening again";
    } catch (const std::exception& e) {
        ADD_FAILURE() << e.what();
    }
}

TEST_F(MergeJobFilesTest, MatchedSubjectsTakeIncomingDataByTheMode)
{
    // The target's subject has its own id: the merge finds it by key, in any case.
    struct Case {
        int different;
        const char* label;
        const char* nick;
        const char* lastName;
        const char* home;
    };
    // The target's subject has no label, LastName "Doe", Nick "mine" and the folder Home; the
    // incoming one has a label, LastName "Roe", no Nick and the folder Away. The empty label is
    // filled in each mode. Replace takes the values as a whole, so Nick is lost, while Update
    // keeps it because the source has nothing for it. The folder goes with the values: Replace and
    // Update move the subject to Away, the other two leave it at Home.
    const Case cases[] = {
        {DetailsMergeLeave, "Incoming", "mine", "Doe", "Home"},
        {DetailsMergeReplace, "Incoming", "", "Roe", "Away"},
        {DetailsMergeIfBlank, "Incoming", "mine", "Doe", "Home"},
        {DetailsMergeUpdate, "Incoming", "mine", "Roe", "Away"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.different);
        std::unique_ptr<CTheDocument> target = NewJob(QStringLiteral("t%1.wkz").arg(c.different));
        std::unique_ptr<CTheDocument> source = NewJob(QStringLiteral("s%1.wkz").arg(c.different));
        const CDetailsFields targetFields = target->GetItemDetailFields();
        const CDetailsFields sourceFields = source->GetItemDetailFields();
        const CObjectID home = target->AddFolder(CObjectID(), u"Home", CDetailsValues());
        const CObjectID mine = target->AddItemWithValues(
            home, CStringW(), Values(targetFields, {{"LastName", "Doe"}, {"Nick", "mine"}}));
        target->SetItemKey(mine, u"KEY00001");
        const CObjectID away = source->AddFolder(CObjectID(), u"Away", CDetailsValues());
        const CObjectID theirs =
            source->AddItemWithValues(away, u"Incoming", Values(sourceFields, {{"LastName", "Roe"}}));
        source->SetItemKey(theirs, u"key00001");

        // The context is built by hand, so the test sets the mode itself and does not depend on
        // what the profile holds.
        MergeData data(MergeData::ModeMerge, false, false, MergeData::PartAll, FileMergeSettings());
        data.settings.different = c.different;
        // A copy of the target's list for the mapping to work on. MapDetailFields fills
        // data.itemFields, and this has to happen before the subject is merged, since the source's
        // field ids mean nothing in the target until they are mapped.
        CDetailsFields working = target->GetItemDetailFields();
        CDocumentMerge::MapDetailFields(*target, sourceFields, working, data.itemFields);
        CDocumentMerge merge(*target, *source, data);
        // Folders go before subjects, as in a full merge, so that Away has its counterpart in the
        // target by the time the subject's folder is decided.
        merge.MergeFolders();
        EXPECT_EQ(merge.MergeItem(theirs), mine);
        EXPECT_EQ(target->GetItems().size(), 1);
        EXPECT_EQ(target->GetItemLabel(mine), W(c.label));
        EXPECT_EQ(VariantToQString(target->GetItemDetailValue(mine, FieldId(targetFields, "Nick"))),
                  QString::fromUtf8(c.nick));
        EXPECT_EQ(VariantToQString(target->GetItemDetailValue(mine, FieldId(targetFields, "LastName"))),
                  QString::fromUtf8(c.lastName));
        EXPECT_EQ(target->GetFolderName(target->GetItemFolder(mine)), W(c.home));
        EXPECT_EQ(merge.MergeItem(theirs), mine) << "the subject map answers";
    }
}

TEST_F(MergeJobFilesTest, SubjectsAreMatchedByAnIdTextOnlyWhenOneTargetSubjectHasIt)
{
    std::unique_ptr<CTheDocument> target = NewJob(QStringLiteral("t.wkz"));
    std::unique_ptr<CTheDocument> source = NewJob(QStringLiteral("s.wkz"));
    const CDetailsFields targetFields = target->GetItemDetailFields();
    const CDetailsFields sourceFields = source->GetItemDetailFields();
    // "s-1" here meets "S-1" in the source, so the ID text is compared without case. The next two,
    // "S-2" and "s-2", are then one and the same text held by two subjects, which makes it useless
    // for finding one of them.
    const CObjectID single = target->AddItemWithValues(CObjectID(), u"one", Values(targetFields, {{"StudentID", "s-1"}}));
    target->AddItemWithValues(CObjectID(), u"two", Values(targetFields, {{"StudentID", "S-2"}}));
    target->AddItemWithValues(CObjectID(), u"three", Values(targetFields, {{"StudentID", "s-2"}}));
    const CObjectID first = source->AddItemWithValues(CObjectID(), u"x", Values(sourceFields, {{"StudentID", "S-1"}}));
    const CObjectID shared = source->AddItemWithValues(CObjectID(), u"y", Values(sourceFields, {{"StudentID", "s-2"}}));

    MergeData data(MergeData::ModeMerge, false, false, MergeData::PartAll, FileMergeSettings());
    CDetailsFields working = target->GetItemDetailFields();
    CDocumentMerge::MapDetailFields(*target, sourceFields, working, data.itemFields);
    CDocumentMerge merge(*target, *source, data);
    EXPECT_EQ(merge.MergeItem(first), single);
    const CObjectID added = merge.MergeItem(shared);
    EXPECT_EQ(target->GetItemLabel(added), u"y") << "a text two target subjects share matches neither";
    // Three subjects to begin with; the first incoming one was matched and the second added, which
    // makes four.
    EXPECT_EQ(target->GetItems().size(), 4);

    // A copy into a new job never looks for a match.
    MergeData copy(MergeData::ModeCopy, false, false, MergeData::PartAll, FileMergeSettings());
    // The copy has a context of its own. It is given the field mapping but not the subject map, so
    // the earlier answer for the same source subject is not found there, and the subject is added
    // as the fifth.
    copy.itemFields = data.itemFields;
    CDocumentMerge(*target, *source, copy).MergeItem(first);
    EXPECT_EQ(target->GetItems().size(), 5);
}

TEST_F(MergeJobFilesTest, FamilySetsMatchByKeyThenByNameWithoutCase)
{
    for (const bool freshKeys : {false, true}) {
        SCOPED_TRACE(freshKeys);
        std::unique_ptr<CTheDocument> target = NewJob(QStringLiteral("t%1.wkz").arg(freshKeys));
        std::unique_ptr<CTheDocument> source = NewJob(QStringLiteral("s%1.wkz").arg(freshKeys));
        const CObjectID keyed = target->AddFamilySet(u"Keyed");
        // The key is requested explicitly, because the sets added by name alone here have none.
        // The sets called Siblings and Keyless stay without one.
        const CStringW key = target->RenewFamilySetKey(keyed);
        const CObjectID named = target->AddFamilySet(u"Siblings");
        const CObjectID keyless = target->AddFamilySet(u"Keyless");

        // Inserted as a record to give it the target's key together with a different name. Only
        // the key can pair the two, so the result depends on whether fresh keys are asked for.
        CFamilySetRecord byKey;
        byKey.Key = key;
        byKey.Name = u"Other name";
        const CObjectID sourceByKey = source->InsertFamilySet(byKey);
        const CObjectID sourceByName = source->AddFamilySet(u"SIBLINGS");
        // Two names that differ in case only and that the target does not have. The first is added
        // to the target, and the second must not then match it by name, or two sets of the source
        // would become one.
        const CObjectID twinA = source->AddFamilySet(u"Twins");
        const CObjectID twinB = source->AddFamilySet(u"twins");
        const CObjectID unnamed = source->AddFamilySet(CStringW());

        // Family sets are matched in a copy too.
        MergeData data(MergeData::ModeCopy, freshKeys, false, MergeData::PartAll, FileMergeSettings());
        // The merge writes its maps into the data it is given, so the test can read from
        // data.familySets which target set each source set went to.
        CDocumentMerge merge(*target, *source, data);
        merge.MergeFamilySets();
        if (freshKeys) {
            EXPECT_NE(data.familySets[sourceByKey], keyed) << "fresh keys match by name only";
            EXPECT_TRUE(target->GetFamilySetKey(data.familySets[sourceByKey]).empty());
        } else {
            EXPECT_EQ(data.familySets[sourceByKey], keyed);
        }
        EXPECT_EQ(data.familySets[sourceByName], named);
        EXPECT_NE(data.familySets[twinA], data.familySets[twinB]) << "sets added in this merge are not found again";
        EXPECT_NE(data.familySets[unnamed], keyless) << "a set without a key is not matched by the empty key";
        // The target starts with three sets. The twins and the unnamed set are added, which makes
        // six; with fresh keys the set that could be found by its key alone is added too, which
        // makes seven.
        EXPECT_EQ(target->GetFamilySets().size(), freshKeys ? 7 : 6);
    }
}

TEST_F(MergeJobFilesTest, FoldersMatchByIdentityAndAMissingParentBecomesANewTopFolder)
{
    std::unique_ptr<CTheDocument> target = NewJob(QStringLiteral("t.wkz"));
    std::unique_ptr<CTheDocument> source = NewJob(QStringLiteral("s.wkz"));
    const CDetailsFields targetFields = target->GetFolderDetailFields();
    const CDetailsFields sourceFields = source->GetFolderDetailFields();
    // This folder and the next have the same name apart from case. The incoming "class 1" fits
    // both, and the test fixes which of them is taken.
    target->AddFolder(CObjectID(), u"Class 1", CDetailsValues());
    const CObjectID lastOfName = target->AddFolder(CObjectID(), u"CLASS 1", CDetailsValues());
    const CObjectID coded = target->AddFolder(CObjectID(), u"Other", Values(targetFields, {{"Code", "c7"}}));

    const CObjectID byName = source->AddFolder(CObjectID(), u"class 1", Values(sourceFields, {{"Room", "4"}}));
    // The name differs from the target's "Other", so only the Code can pair them, and "C7" against
    // "c7" shows that it is compared without case.
    const CObjectID byCode = source->AddFolder(CObjectID(), u"Renamed", Values(sourceFields, {{"Code", "C7"}}));
    const CObjectID orphan = source->AddFolder(CObjectID(), u"Orphan", CDetailsValues());
    // The orphan's parent is a folder the source no longer has.
    Store(*source).GetPeople().folderParents.SetParent(orphan, CObjectID(u"gone"));
    // Two folders each other's parent: the loop is cut.
    const CObjectID loopA = source->AddFolder(CObjectID(), u"Loop A", CDetailsValues());
    // Loop B is properly added under Loop A first. The next step then goes past the document into
    // the store's parent table and puts Loop A under Loop B.
    const CObjectID loopB = source->AddFolder(loopA, u"Loop B", CDetailsValues());
    Store(*source).GetPeople().folderParents.SetParent(loopA, loopB);

    MergeData data(MergeData::ModeMerge, false, false, MergeData::PartAll, FileMergeSettings());
    CDetailsFields working = target->GetFolderDetailFields();
    CDocumentMerge::MapDetailFields(*target, sourceFields, working, data.folderFields);
    CDocumentMerge merge(*target, *source, data);
    merge.MergeFolders();
    EXPECT_EQ(data.folders[byName], lastOfName) << "the last target folder of a text wins";
    EXPECT_EQ(VariantToQString(target->GetFolderDetailValue(lastOfName, FieldId(targetFields, "Room"))),
              QStringLiteral("4"));
    EXPECT_EQ(data.folders[byCode], coded);

    // The orphan is not moved to the top level itself. A folder is made to stand in for the
    // parent, so the orphan keeps a parent as it had in the source.
    const CObjectID parent = target->GetParentFolder(data.folders[orphan]);
    ASSERT_FALSE(parent.IsEmpty());
    EXPECT_EQ(target->GetParentFolder(parent), CObjectID());
    EXPECT_TRUE(target->GetFolderName(parent).empty()) << "an unnamed top-level folder";
    EXPECT_EQ(parent, CObjectID(u"gone")) << "a job file keeps the missing id";
    EXPECT_EQ(target->GetFolderName(data.folders[loopA]), u"Loop A");
    EXPECT_EQ(target->GetFolderName(data.folders[loopB]), u"Loop B");
    // The orphan, the parent made for it, Loop A and Loop B. The two folders matched by name and
    // by Code are not counted as new.
    EXPECT_EQ(data.newFolders.size(), 4u);
}

TEST_F(MergeJobFilesTest, MatchedFamiliesGainMembersFoldersAndTagsAndKeepTheirOwn)
{
    std::unique_ptr<CTheDocument> target = NewJob(QStringLiteral("t.wkz"));
    std::unique_ptr<CTheDocument> source = NewJob(QStringLiteral("s.wkz"));
    const People t = FillPeople(*target, QStringLiteral("T "));
    const People s = FillPeople(*source, QStringLiteral("S "));
    // The two Doe families are called "T Doe" and "S Doe" and would not match by name. Giving the
    // source's family the target's key makes them one family for the merge.
    source->SetFamilyKey(s.doe, target->GetFamilyKey(t.doe));
    source->SetFamilyTags(s.doe, {u"st"});
    source->SetFamilyLabel(s.doe, u"Incoming label");
    // Taken before the merge, so that the number of families can be compared and the Roe family
    // can be shown to be a new one.
    const QList<CObjectID> families = target->GetFamilies();

    Merge(*target, *source);

    // The incoming objects, found by their names.
    const auto subject = [&](const char16_t* label) {
        for (const CObjectID& item : target->GetItems())
            if (target->GetItemLabel(item) == label)
                return item;
        // An empty id says that no subject has the label. The callers assert that Ann and Roe were
        // found, so the checks on them cannot pass on an empty id.
        return CObjectID();
    };
    const auto folder = [&](const char16_t* name) {
        for (const CObjectID& id : target->GetFolders())
            if (target->GetFolderName(id) == name)
                return id;
        return CObjectID();
    };
    const CObjectID incomingAnn = subject(u"S Ann");
    ASSERT_FALSE(incomingAnn.IsEmpty());
    EXPECT_EQ(target->GetFamilies().size(), families.size() + 1) << "the incoming Doe family is the target's own";
    const QList<CObjectID> members = target->GetFamilyItems(t.doe);
    // Ann and Bob of the target and Ann and Bob of the source: members are added to those the
    // family has, not put in their place.
    EXPECT_EQ(members.size(), 4) << "two own members and two incoming";
    EXPECT_TRUE(members.contains(incomingAnn));
    EXPECT_FALSE(target->GetFamilyMemberInfo(t.doe, incomingAnn).Responsible)
        << "member attributes of an existing family are not merged";
    EXPECT_TRUE(target->GetFamilyMemberInfo(t.doe, t.ann).Responsible);
    EXPECT_EQ(target->GetFamilyTags(t.doe), (std::set<CStringW>{u"ft", u"st"}));
    EXPECT_EQ(target->GetFamilyLabel(t.doe), u"T Doe family") << "mode 2 keeps a label";
    EXPECT_TRUE(target->IsFamilyInFolder(t.doe, folder(u"S Staff")));
    EXPECT_EQ(target->GetFamilyFolder(t.doe), t.classA);
    EXPECT_EQ(target->GetFamilySetOfFamily(t.doe), t.siblings) << "an existing family keeps its set";

    CObjectID roe;
    for (const CObjectID& family : target->GetFamilies())
        if (target->GetFamilyName(family) == u"S Roe")
            roe = family;
    ASSERT_FALSE(roe.IsEmpty());
    EXPECT_FALSE(families.contains(roe));
    EXPECT_EQ(target->GetFamilyItems(roe), QList<CObjectID>{subject(u"S Cid")});
}

TEST_F(MergeJobFilesTest, AStepThatFailsEndsTheMergeAndKeepsWhatCameBefore)
{
    // A target whose family inserts fail.
    class FailingFamilies : public CTheDocumentWKZ {
    public:
        using CTheDocumentWKZ::CTheDocumentWKZ;
        // Families come after folders and subjects in the merge, so failing here lets the earlier
        // steps finish and shows what remains of them.
        CObjectID InsertFamily(const CFamilyRecord&, const CObjectID&, const CObjectID&) override
        {
            THROW_HR(E_ACCESSDENIED);
        }
    };
    MakePeopleJob(QStringLiteral("a.wkz"), QStringLiteral("A "));
    MakeJobFile(path(QStringLiteral("b.wkz")));
    // The source is opened before the factory is exchanged, so it gets the ordinary store and only
    // the target gets the failing one.
    std::unique_ptr<CTheDocument> source = OpenJob(QStringLiteral("a.wkz"));
    CTheDocument::StoreFactory factory;
    factory.create = [](CTheDocument* owner) { return QSharedPointer<CTheDocumentImpl>(new FailingFamilies(owner)); };
    // The local class has no meta object of its own, so the one of its base class is given as the
    // class of the store.
    factory.storeClass = &CTheDocumentWKZ::staticMetaObject;
    const CTheDocument::StoreFactory previous = CTheDocument::SetStoreFactory(CTheDocument::StoreJobFile, factory);
    std::unique_ptr<CTheDocument> target = OpenJob(QStringLiteral("b.wkz"));
    // Put back as soon as the target is open. The factory is shared by all documents made through
    // this store type, and later ones must not get the failing store.
    CTheDocument::SetStoreFactory(CTheDocument::StoreJobFile, previous);
    // The target's file was not made by this fixture's NewJob, so the people fields are set here.
    Store(*target).SetDetailsSetup(PeopleSetup());

    MergeEventLog events(*target);
    try {
        CDocumentMerge::MergeFrom(*target, *source, false, false, false, false);
        ADD_FAILURE() << "no failure";
    } catch (const CMyException& e) {
        EXPECT_EQ(e.code, E_ACCESSDENIED) << e.what();
    }
    // The closing event of the whole merge is sent even though an exception is on its way out, so
    // listeners are not left waiting. MergeFrom starts with MergeBeginEvent; the freeze events
    // appear in the list for MergeFile below.
    EXPECT_EQ(events.names.front(), QStringLiteral("MergeBeginEvent"));
    EXPECT_EQ(events.names.back(), QStringLiteral("MergeEndEvent"));
    EXPECT_EQ(events.Count("FamilyMultipleEndEvent"), 0) << "the failing step's end event is not sent";
    // The source's four folders and three subjects are all there: a failed merge does not take
    // back the steps that were completed.
    EXPECT_EQ(target->GetFolders().size(), 4);
    EXPECT_EQ(target->GetItems().size(), 3);
}

TEST_F(MergeJobFilesTest, MapDetailFieldsOfAJobFileKeepsTheTargetList)
{
    std::unique_ptr<CTheDocument> target = NewJob(QStringLiteral("t.wkz"));
    CDetailsFields source;
    source.Add(CDetailsField(u"s1", QStringLiteral("nick"))); // by name, without case
    source.Add(CDetailsField(u"s2", QStringLiteral("Surname"), DetailTypeText, DetailSpecialLastName)); // by kind
    source.Add(CDetailsField(u"s3", QStringLiteral("Shoe size"))); // new
    source.Add(CDetailsField(u"s4", QStringLiteral("Mail"), DetailTypeText, DetailSpecialEmail)); // new, with a kind
    CDetailsFields working = target->GetItemDetailFields();
    // Two copies of the target's list: working is the one the mapping extends, and stored stays as
    // it was to compare with.
    const CDetailsFields stored = working;
    MergeData::FieldMap map;
    // False although the working list grows: with a job file as the target the mapping leaves the
    // job's own list alone. The same call on an SQL job returns true in the SQL tests below.
    EXPECT_FALSE(CDocumentMerge::MapDetailFields(*target, source, working, map));
    // The map leads from a source field's id to a name and not to an id, since a new field may
    // have no id yet. A field matched by name keeps the source's spelling, "nick", while one
    // matched by its kind gets the target's name, so Surname leads to LastName.
    const MergeData::FieldMap expected = {{u"s1", QStringLiteral("nick")},
                                          {u"s2", QStringLiteral("LastName")},
                                          {u"s3", QStringLiteral("Shoe size")},
                                          {u"s4", QStringLiteral("Mail")}};
    EXPECT_EQ(map, expected);
    // Only Shoe size and Mail are new. The other two were matched to fields the list already has,
    // so they add nothing.
    ASSERT_EQ(working.GetCount(), stored.GetCount() + 2);
    EXPECT_TRUE(working.GetByName(QStringLiteral("Shoe size")).Id.IsEmpty()) << "the store gives the id";
    EXPECT_EQ(working.GetByName(QStringLiteral("Mail")).Special, DetailSpecialEmail);
    EXPECT_TRUE(target->GetItemDetailFields().IsEqual(stored)) << "the job's own list is untouched";
}

TEST_F(MergeJobFilesTest, MergeFileBracketsTheMergeAndRefusesWhatItCannotOpen)
{
    MakePeopleJob(QStringLiteral("a.wkz"), QStringLiteral("A "));
    // This document has a store type but no job was opened or created in it, and the merge has to
    // refuse it with false.
    CTheDocument closed(CTheDocument::StoreJobFile);
    EXPECT_FALSE(CDocumentMerge::MergeFile(closed, path(QStringLiteral("a.wkz")).toStdU16String(), false, false,
                                           false, false, false))
        << "no job open";

    std::unique_ptr<CTheDocument> target = NewJob(QStringLiteral("b.wkz"));
    MergeEventLog events(*target);
    try {
        EXPECT_FALSE(CDocumentMerge::MergeFile(*target, path(QStringLiteral("missing.wkz")).toStdU16String(), false,
                                               false, false, false, false));
    } catch (const CMyException&) {
        // The store's open may raise its own message instead; either way nothing is merged.
    }
    // Neither a freeze nor a begin event was sent, so the source is opened before the target is
    // bracketed, and a file that cannot be opened leaves the listeners undisturbed.
    EXPECT_TRUE(events.names.isEmpty());

    try {
        EXPECT_TRUE(CDocumentMerge::MergeFile(*target, path(QStringLiteral("a.wkz")).toStdU16String(), false, false,
                                              false, false, false));
    } catch (const std::exception& e) {
        ADD_FAILURE() << e.what();
    }
    // The freeze lies around the merge, and within it folders, subjects and families follow one
    // after the other, each between its own begin and end. A DetailFieldsChangedEvent would appear
    // here too if one were sent; a job file as the target sends none.
    const QStringList expected = {QStringLiteral("FileFreezeEvent"),          QStringLiteral("MergeBeginEvent"),
                                  QStringLiteral("FolderMultipleBeginEvent"), QStringLiteral("FolderMultipleEndEvent"),
                                  QStringLiteral("ItemMultipleBeginEvent"),   QStringLiteral("ItemMultipleEndEvent"),
                                  QStringLiteral("FamilyMultipleBeginEvent"), QStringLiteral("FamilyMultipleEndEvent"),
                                  QStringLiteral("MergeEndEvent"),            QStringLiteral("FileUnfreezeEvent")};
    // The events for added objects depend on how many people the source has, so they are taken out
    // by the common start of their names, and what is left is the order of the brackets.
    QStringList brackets = events.names;
    brackets.erase(std::remove_if(brackets.begin(), brackets.end(),
                                  [](const QString& name) { return name.startsWith(QStringLiteral("Add")); }),
                   brackets.end());
    EXPECT_EQ(brackets, expected);
    EXPECT_EQ(target->GetItems().size(), 3);
}

TEST_F(MergeJobFilesTest, CopyIntoANewJobTakesTheSourceFieldsTagSetsAndEveryObject)
{
    std::unique_ptr<CTheDocument> source = NewJob(QStringLiteral("a.wkz"));
    // Phone and the tag below are not in PeopleSetup. They can reach the new job only if the copy
    // brings the source's own setup across.
    CDetailsSetup setup = PeopleSetup();
    setup.FamilyFields.Add(CDetailsField(CObjectID(), QStringLiteral("Phone")));
    setup.ItemTags[CDetailsTagSet::SlotUnique] = CDetailsTag(QStringLiteral("@LastName"));
    Store(*source).SetDetailsSetup(setup);
    const People s = FillPeople(*source, QStringLiteral("A "));
    source->SetFamilyDetailValue(s.doe, FieldId(source->GetFamilyDetailFields(), "Phone"), Text(QStringLiteral("555")));

    // Made as the new job of an export is: without the default detail fields.
    auto target = std::make_unique<CTheDocument>(CTheDocument::StoreJobFile);
    const CStringW file = path(QStringLiteral("new.wkz")).toStdU16String();
    // NewJob of the fixture is not used here, since it would install the people fields and hide
    // whether the copy brought them.
    NewJobParameters empty;
    empty[u"Empty"] = VariantFromBool(true);
    ASSERT_TRUE(target->NewFile(&file, 0, &empty, false));
    try {
        CDocumentMerge::CopyFrom(*target, *source, false, false, false, false, MergeData::PartAll);
        // The target was empty, so the snapshots must be equal as they are, without a union.
        EXPECT_EQ(Snapshot(*target).Lines(), Snapshot(*source).Lines());
        EXPECT_TRUE(target->GetFamilyDetailFields().HasName(QStringLiteral("Phone")));
        EXPECT_EQ(target->GetItemTagSet(), source->GetItemTagSet());
        // A second copy adds every object again: a copy never matches.
        CDocumentMerge::CopyFrom(*target, *source, false, false, false, false, MergeData::PartAll);
        EXPECT_EQ(target->GetItems().size(), 6);
    } catch (const std::exception& e) {
        ADD_FAILURE() << e.what();
    }
}

TEST_F(MergeJobFilesTest, MergeJobFileCommandMergesTheChosenFilesAndSkipsTheOpenOne)
{
    // Declared first, so that it is in place for the whole test. The checks for unanswered prompts
    // would reveal an error box that a command had put up.
    ScriptedPrompts prompts; // a failure would show an error box, which has no answer
    MakePeopleJob(QStringLiteral("a.wkz"), QStringLiteral("A "));
    std::unique_ptr<CTheDocument> target = NewJob(QStringLiteral("b.wkz"));
    ASSERT_TRUE(target->SaveFile());
    Choose(path(QStringLiteral("a.wkz")));
    CDocumentMerge::OnFileMerge(*target, nullptr);
    ASSERT_EQ(m_requests.size(), 1u);
    EXPECT_EQ(m_requests.back().title, QStringLiteral("Merge file"));
    EXPECT_EQ(target->GetItems().size(), 3);
    EXPECT_TRUE(prompts.unanswered().empty());

    // The same file in another spelling. Comparing the path texts alone would miss that it is the
    // open job.
    Choose(path(QStringLiteral("./b.wkz")));
    CDocumentMerge::OnFileMergeJobFile(*target, nullptr);
    EXPECT_EQ(target->GetItems().size(), 3) << "the open job is not merged into itself";

    // A cancelled chooser must end the command quietly: no merge and no message.
    Cancel();
    CDocumentMerge::OnFileMergeJobFile(*target, nullptr);
    EXPECT_TRUE(prompts.unanswered().empty());
}

TEST_F(MergeJobFilesTest, MergeJobFileRunsUnderTheBusyIndicatorUntilCancelled)
{
    ScriptedPrompts prompts; // a failure would show an error box, which has no answer
    MakePeopleJob(QStringLiteral("a.wkz"), QStringLiteral("A "));
    MakePeopleJob(QStringLiteral("c.wkz"), QStringLiteral("C "));
    std::unique_ptr<CTheDocument> target = NewJob(QStringLiteral("b.wkz"));
    ASSERT_TRUE(target->SaveFile());

    BusyRecorder busy;
    // Cancel is pressed while the first file merges; the files go in the order of their paths.
    busy.cancelled = [&target] { return !target->GetItems().isEmpty(); };
    // Chosen in the order c, a, while the log below shows that a is merged first.
    ChooseMany({path(QStringLiteral("c.wkz")), path(QStringLiteral("a.wkz"))});
    CDocumentMerge::OnFileMergeJobFile(*target, nullptr);
    // The outer entry spans the whole command and the inner one a single file, with the file's
    // base name in its text. Cancelling does not interrupt a file that is being merged: a ends
    // properly with its three subjects, and only then is the request heeded, so there is no entry
    // for c.
    EXPECT_EQ(busy.log, QStringList({QStringLiteral("begin Merging file ... please wait. 1"),
                                     QStringLiteral("begin Merging file ... please wait. a 1"),
                                     QStringLiteral("end Merging file ... please wait. a"),
                                     QStringLiteral("end Merging file ... please wait.")}));
    EXPECT_EQ(target->GetItems().size(), 3) << "c.wkz is left out";
    EXPECT_TRUE(prompts.unanswered().empty());

    busy.log.clear();
    busy.cancelled = [] { return false; };
    ChooseMany({path(QStringLiteral("c.wkz")), path(QStringLiteral("a.wkz"))});
    CDocumentMerge::OnFileMergeJobFile(*target, nullptr);
    // The outer begin and end plus a pair for each of the two files make six entries. The file a
    // matches what the first run brought and adds no one, and c adds its three subjects, so the
    // job ends with six.
    EXPECT_EQ(busy.log.size(), 6) << busy.log.join(QLatin1Char('|')).toStdString();
    EXPECT_EQ(target->GetItems().size(), 6);
}

TEST_F(MergeJobFilesTest, TheJobFileMergeDialogOffersTheMergeSetup)
{
    class SetupShown : public testsupport::UnexpectedDocumentDialogs {
    public:
        // The button is run below without being told of this object and still ends up here, so the
        // object takes the place of the program's dialogs while it exists. It must be made before
        // the button is pressed.
        bool EditMergeSettings(QWidget* owner) override
        {
            owners << owner;
            return true;
        }
        QList<QWidget*> owners;
    } dialogs;
    const CJobFileDialog dialog = CDocumentMerge::MakeFileMergeOpenDialog();
    EXPECT_FALSE(dialog.save);
    EXPECT_TRUE(dialog.defaultSuffix.isEmpty());
    ASSERT_EQ(dialog.buttons.size(), 1);
    EXPECT_EQ(dialog.buttons[0].id, 1508);
    EXPECT_EQ(dialog.buttons[0].text, QStringLiteral("&Setup"));
    EXPECT_EQ(dialog.buttons[0].hint, QStringLiteral("Press Setup to set file merge parameters"));
    QWidget owner;
    // Runs what a click would run. The widget passed in has to arrive as the owner of the settings
    // dialog, so that the dialog belongs to the chooser it was opened from.
    dialog.buttons[0].run(&owner);
    EXPECT_EQ(dialogs.owners, QList<QWidget*>({&owner}));

    // The command's chooser is given the button.
    MakePeopleJob(QStringLiteral("a.wkz"), QStringLiteral("A "));
    std::unique_ptr<CTheDocument> target = NewJob(QStringLiteral("b.wkz"));
    Cancel();
    CDocumentMerge::OnFileMergeJobFile(*target, nullptr);
    ASSERT_FALSE(m_requests.empty());
    EXPECT_TRUE(m_requests.back().multiple);
    EXPECT_TRUE(m_requests.back().defaultSuffix.isEmpty());
}

TEST_F(MergeJobFilesTest, TheDocumentMergesThroughTheInstalledEngine)
{
    ScriptedPrompts prompts; // a failure would show an error box, which has no answer
    MakePeopleJob(QStringLiteral("a.wkz"), QStringLiteral("A "));
    std::unique_ptr<CTheDocument> target = NewJob(QStringLiteral("b.wkz"));
    ASSERT_TRUE(target->SaveFile());
    const CStringW file = path(QStringLiteral("a.wkz")).toStdU16String();

    // The engine is one setting for the whole program. The old one is remembered here and put back
    // at the end of the test, so other tests are not affected.
    MergeEngine* const previous = SetMergeEngine(nullptr);
    // Without an engine the document raises a logic_error and does not return false, which tells a
    // program that is not set up from a merge that was refused.
    EXPECT_THROW(target->MergeFile(file, false, false, false, false, false), std::logic_error);
    InstallMergeEngine();
    EXPECT_TRUE(target->MergeFile(file, false, false, false, false, false));
    EXPECT_EQ(target->GetItems().size(), 3);

    Choose(path(QStringLiteral("a.wkz")));
    // The command reaches the same chooser as a direct call of OnFileMerge, which the title
    // confirms.
    EXPECT_TRUE(target->OnCommand(32842, nullptr));
    ASSERT_FALSE(m_requests.empty());
    EXPECT_EQ(m_requests.back().title, QStringLiteral("Merge file"));
    EXPECT_EQ(target->GetItems().size(), 3) << "a second merge matches what the first brought";

    std::unique_ptr<CTheDocument> source = OpenJob(QStringLiteral("a.wkz"));
    MergeData copy(MergeData::ModeCopy, false, false, MergeData::PartAll, FileMergeSettings());
    // Here the caller brings an open source and a context of its own, so the mode in the context
    // decides; with the copy mode the three subjects are added again.
    target->MergeDocument(*source, copy);
    EXPECT_EQ(target->GetItems().size(), 6) << "a copy never matches";
    EXPECT_TRUE(prompts.unanswered().empty());
    SetMergeEngine(previous);
}

// Between a job file and an SQL job

// Every SQL job of these tests takes its detail fields from the Fields table: the fields of
// PeopleSetup for all jobs, each a column of its kind's details table. Job files are made in
// the test's folder.
class MergeSqlTest : public sqljobtest::SqlJobTest {
protected:
    void SetUp() override
    {
        SqlJobTest::SetUp();
        // Without a database there is nothing to prepare. TearDown asks the same question, because
        // the factory saved below would then be an empty one, and restoring it would overwrite the
        // real one.
        if (!m_db)
            return;
        GetOptions().FilesPath = m_dir.path();
        // Setting an empty factory returns the one in use so far, which is kept for TearDown. The
        // job file store is installed right after, as these tests need both stores.
        m_previousJobFileFactory = CTheDocument::SetStoreFactory(CTheDocument::StoreJobFile, {});
        InstallJobFileStore();
        // These rows repeat PeopleSetup by hand: set 1 has the job's field, 2 the folders' fields,
        // 3 the subjects' and 5 the families'. A field added there needs a row here and a column
        // below; otherwise looking it up by name in an SQL job would not find it, and the job file
        // and SQL snapshots would differ.
        m_db->Exec("INSERT INTO Fields (FieldSet,Name,Type,Special) VALUES (1,'Season',0,0),(2,'Code',0,6),"
                   "(2,'Room',0,0),(3,'LastName',0,3),(3,'StudentID',0,6),(3,'Nick',0,0),(5,'Motto',0,0)");
        const std::pair<const char*, const char*> columns[] = {
            {"FolderDetails", "Code"},       {"FolderDetails", "Room"},  {"SubjectDetails", "LastName"},
            {"SubjectDetails", "StudentID"}, {"SubjectDetails", "Nick"}, {"FamilyDetails", "Motto"},
            {"JobDetails", "Season"}};
        for (const auto& column : columns)
            sqljobtest::AddSiteDetailColumn(*m_db, column.first, QString::fromLatin1(column.second));
    }
    void TearDown() override
    {
        // The store factory outlives the test, so the one saved in SetUp goes back before the base
        // class clears up.
        if (m_db)
            CTheDocument::SetStoreFactory(CTheDocument::StoreJobFile, std::move(m_previousJobFileFactory));
        SqlJobTest::TearDown();
    }

    std::unique_ptr<CTheDocument> NewSqlJob(const char* name)
    {
        std::unique_ptr<CTheDocument> doc = MakeDocument();
        CStringW jobPath = W("SQL:") + W(name);
        // EXPECT and not ASSERT, because a function that returns a value cannot use the fatal
        // form. The document is returned even if the job could not be made.
        EXPECT_TRUE(doc->NewFile(&jobPath, 0, nullptr, false));
        return doc;
    }
    std::unique_ptr<CTheDocument> NewJobFile(const char* name)
    {
        auto doc = std::make_unique<CTheDocument>(CTheDocument::StoreJobFile);
        const CStringW file = m_dir.filePath(QString::fromUtf8(name)).toStdU16String();
        EXPECT_TRUE(doc->NewFile(&file, 0, nullptr, false));
        // This fixture does not derive from the job file one, so it reaches the concrete store by
        // a cast to set the same fields by hand.
        qobject_cast<CTheDocumentWKZ*>(&doc->Impl())->SetDetailsSetup(PeopleSetup());
        return doc;
    }

    CTheDocument::StoreFactory m_previousJobFileFactory;
};

// Every pairing of the two stores: the target ends with both jobs' people once, and an SQL
// target holds them in the database too.
TEST_F(MergeSqlTest, EachStoreIntoEachBringsEverythingAcrossOnce)
{
    // Each case's jobs have names and files of their own: the cases share one database.
    struct Case {
        const char* name;
        const char* sqlSource; // null: a job file
        const char* sqlTarget;
    };
    // A null name chooses a job file for that side. A job file merged into a job file is covered
    // by the tests of MergeJobFilesTest.
    const Case cases[] = {
        {"job file into SQL job", nullptr, "Target 1"},
        {"SQL job into job file", "Source 2", nullptr},
        {"SQL job into another SQL job", "Source 3", "Target 3"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::unique_ptr<CTheDocument> source = c.sqlSource ? NewSqlJob(c.sqlSource) : NewJobFile("a.wkz");
        FillPeople(*source, QStringLiteral("A "));
        std::unique_ptr<CTheDocument> target = c.sqlTarget ? NewSqlJob(c.sqlTarget) : NewJobFile("b.wkz");
        FillPeople(*target, QStringLiteral("B "));
        // Built once, before the first run, and used for both runs: the second merge must end in
        // the very same state.
        const QStringList expected = Union(Snapshot(*target).Lines(), Snapshot(*source).Lines());
        // A second merge finds everything there already.
        for (const char* run : {"first merge", "second merge"}) {
            SCOPED_TRACE(run);
            try {
                Merge(*target, *source);
                EXPECT_EQ(Snapshot(*target).Lines(), expected);
                if (c.sqlTarget) {
                    // The first comparison sees what the document holds after the merge. Refresh
                    // makes it read again, so the second comparison fails if something was changed
                    // in the document but not written.
                    target->Refresh();
                    EXPECT_EQ(Snapshot(*target).Lines(), expected) << "as read back from the database";
                }
            } catch (const std::exception& e) {
                ADD_FAILURE() << e.what();
            }
        }
    }
}

TEST_F(MergeSqlTest, SqlJobIntoACopyOfItselfCreatesNothing)
{
    std::unique_ptr<CTheDocument> source = NewSqlJob("Source");
    FillPeople(*source, QStringLiteral("A "));
    // The same job opened by a second document.
    std::unique_ptr<CTheDocument> target = MakeDocument();
    // The path for opening names the job and then its key, while NewSqlJob gives the name alone.
    // Both documents now work on the same rows, so ids and keys are alike on both sides.
    ASSERT_TRUE(target->OpenFile(W("SQL:Source:") + source->GetJobKey(), 0));
    const QStringList before = Snapshot(*target).Lines();
    MergeEventLog events(*target);
    try {
        Merge(*target, *source);
    } catch (const std::exception& e) {
        ADD_FAILURE() << e.what();
    }
    EXPECT_EQ(Snapshot(*target).Lines(), before);
    EXPECT_EQ(events.Count("AddItemEvent") + events.Count("AddFolderEvent") + events.Count("AddFamilyEvent"), 0);
}

TEST_F(MergeSqlTest, MapDetailFieldsOfAnSqlJobAddsNewFieldsWithTheirIds)
{
    std::unique_ptr<CTheDocument> target = NewSqlJob("Target");
    const CDetailsFields stored = target->GetItemDetailFields();
    ASSERT_TRUE(stored.HasName(QStringLiteral("Nick"))) << "the SQL store reads its fields from the Fields table";
    CDetailsFields source;
    source.Add(CDetailsField(u"s1", QStringLiteral("NICK")));
    // This field has the id of the target's StudentID but another name, so only the id can match
    // it. The map must then lead to the target's name and not to "Pupil number".
    source.Add(CDetailsField(stored.GetByName(QStringLiteral("StudentID")).Id, QStringLiteral("Pupil number")));
    source.Add(CDetailsField(u"s3", QStringLiteral("Surname"), DetailTypeText, DetailSpecialLastName));
    CDetailsFields working = stored;
    MergeData::FieldMap map;
    // True, because the SQL target was given a field it lacked. Here, unlike with a job file,
    // Surname is not paired with LastName by its kind: it becomes a field of its own with the
    // source's id s3 and loses the kind.
    EXPECT_TRUE(CDocumentMerge::MapDetailFields(*target, source, working, map));
    EXPECT_EQ(map[u"s1"], QStringLiteral("NICK"));
    EXPECT_EQ(map[stored.GetByName(QStringLiteral("StudentID")).Id], QStringLiteral("StudentID")) << "by id";
    EXPECT_EQ(map[u"s3"], QStringLiteral("Surname"));
    EXPECT_EQ(working.GetByName(QStringLiteral("Surname")).Id, CObjectID(u"s3"));
    EXPECT_EQ(working.GetByName(QStringLiteral("Surname")).Special, DetailSpecialNone)
        << "the kind the target already has is not taken twice";
}

TEST_F(MergeSqlTest, JobDetailsAndTagsFollowTheMode)
{
    struct Case {
        int different;
        const char* season;
        std::set<CStringW> tags;
    };
    // Leave and IfBlank keep "mine" and the tag b, as the target already has both. Replace takes
    // "theirs" and puts a in the place of b. Update takes the season as well but joins the tags,
    // so a and b are both there afterwards.
    const Case cases[] = {
        {DetailsMergeLeave, "mine", {u"b"}},
        {DetailsMergeReplace, "theirs", {u"a"}},
        {DetailsMergeIfBlank, "mine", {u"b"}},
        {DetailsMergeUpdate, "theirs", {u"a", u"b"}},
    };
    std::unique_ptr<CTheDocument> source = NewSqlJob("Source");
    // The id is taken from the source and used on the targets too. This works because the SQL jobs
    // here read their fields from one and the same Fields table.
    const CObjectID season = FieldId(source->GetFileDetailFields(), "Season");
    source->SetJobDetailValue(season, Text(QStringLiteral("theirs")));
    source->SetJobTags({u"a"});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.different);
        // Each case gets a newly made job, so the values merged in one mode cannot influence the
        // next.
        std::unique_ptr<CTheDocument> target = NewSqlJob("Target");
        target->SetJobDetailValue(season, Text(QStringLiteral("mine")));
        target->SetJobTags({u"b"});
        MergeData data(MergeData::ModeMerge, false, false, MergeData::PartAll, FileMergeSettings());
        data.settings.different = c.different;
        CDetailsFields working = target->GetFileDetailFields();
        CDocumentMerge::MapDetailFields(*target, source->GetFileDetailFields(), working, data.jobFields);
        CDocumentMerge(*target, *source, data).MergeJobDetails();
        EXPECT_EQ(VariantToQString(target->GetJobDetailValues().GetValue(season)), QString::fromUtf8(c.season));
        EXPECT_EQ(target->GetJobTags(), c.tags);
    }

    // A job without values takes them whatever the mode that fills blanks.
    std::unique_ptr<CTheDocument> empty = NewSqlJob("Empty");
    MergeData data(MergeData::ModeMerge, false, false, MergeData::PartAll, FileMergeSettings());
    CDetailsFields working = empty->GetFileDetailFields();
    CDocumentMerge::MapDetailFields(*empty, source->GetFileDetailFields(), working, data.jobFields);
    CDocumentMerge(*empty, *source, data).MergeJobDetails();
    EXPECT_EQ(VariantToQString(empty->GetJobDetailValues().GetValue(season)), QStringLiteral("theirs"));
    EXPECT_EQ(empty->GetJobTags(), (std::set<CStringW>{u"a"}));
}

TEST_F(MergeSqlTest, MergingIntoAnSqlJobAddsTheFieldsItLacks)
{
    std::unique_ptr<CTheDocument> source = NewJobFile("a.wkz");
    CDetailsSetup setup = PeopleSetup();
    // Shoe size is neither in PeopleSetup nor among the rows that SetUp put into the Fields table,
    // so the SQL job does not have it until the merge adds it.
    setup.ItemFields.Add(CDetailsField(CObjectID(), QStringLiteral("Shoe size")));
    qobject_cast<CTheDocumentWKZ*>(&source->Impl())->SetDetailsSetup(setup);
    const CObjectID item = source->AddItemWithValues(
        CObjectID(), u"Ann", Values(source->GetItemDetailFields(), {{"Shoe size", "38"}, {"Nick", "Annie"}}));
    std::unique_ptr<CTheDocument> target = NewSqlJob("Target");
    try {
        MergeEventLog events(*target);
        Merge(*target, *source);
        // The change of the field list is announced once for the whole merge, not once for each
        // kind of object.
        EXPECT_EQ(events.Count("DetailFieldsChangedEvent"), 1);
        // The list is read again after the merge, and the value is looked up with the id found in
        // it, since the source's id for this field need not be the target's.
        const CDetailsFields fields = target->GetItemDetailFields();
        ASSERT_TRUE(fields.HasName(QStringLiteral("Shoe size"))) << "an SQL job stores the fields it lacks";
        const QList<CObjectID> items = target->GetItems();
        ASSERT_EQ(items.size(), 1);
        EXPECT_EQ(VariantToQString(target->GetItemDetailValue(items.front(), fields.GetByName(QStringLiteral("Shoe size")).Id)),
                  QStringLiteral("38"));
        // The key travels with the subject, which lets a later merge of the same job find her by
        // it.
        EXPECT_EQ(target->GetItemKey(items.front()), source->GetItemKey(item));
    } catch (const std::exception& e) {
        ADD_FAILURE() << e.what();
    }
}
