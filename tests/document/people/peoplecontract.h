/*
 * Drives a store through its document and compares its answers and the log of events it sends.
 * Each test gets a fresh maker, with the log attached to its document before the first call. The
 * usual path is to build folders, subjects and families, empty the log with Take, make one change,
 * compare the next Take with the exact list, and then ask the store about the result from several
 * sides. Ids, keys and field ids are taken from the store's answers, because stores may number
 * things differently. A new test must also be named in the registration at the end.
 */
#pragma once

// The contract of the subject, family, family-set and folder operations of the store
// interface, as one typed suite that every store runs. A store's test file defines a
// maker and instantiates the suite:
//
//   INSTANTIATE_TYPED_TEST_SUITE_P(JobFile, PeopleContract, ::testing::Types<WkzStoreMaker>);
//
// A maker is default-constructible; while it lives it holds a document with an empty job
// open in its store, and it answers:
//   static std::string Missing();  // why the store cannot run here; empty when it can
//   CTheDocument& Document();
//   CObjectID FieldId(const char* name);  // a text field the job has from the start:
//                                         // "room" of folders, "grade" of subjects,
//                                         // "phone" of families
//   // Replace the job's subject or family field list and answer it with the ids the
//   // store gave the fields (a database numbers them itself).
//   CDetailsFields SetItemFields(const CDetailsFields&);
//   CDetailsFields SetFamilyFields(const CDetailsFields&);
//
// The suite checks answers and the exact events with their order: the specific event
// first, then its group events. It uses only behaviour both stores share.

#include "document/core/document.h"
#include "document/store/documentimpl.h"
#include "document/store/matchevents.h"
#include "document/store/matchtypes.h"
#include "document/store/peopletypes.h"
#include "document/store/peopleevents.h"
#include "document/details/details.h"
#include "document/images/imagetypes.h"
#include "document/orders/customer.h"
#include "document/store/orderobject.h"
#include "document/people/familieslist.h"
#include "document/people/folderslist.h"
#include "document/people/itemslist.h"
#include "foundation/event.h"
#include "platform/variant.h"
#include "peopleeventlog.h"
#include "support/testsupport.h"

#include <QStringList>

#include <gtest/gtest.h>

#include <memory>
#include <set>
#include <string>

namespace peopletest {

// Holds the ids of four subject fields that carry a special meaning. The ids set here are only
// proposals: a store may give others, so a test must call GiveTo before it uses them in values.
struct ItemFields {
    CObjectID id = CObjectID(u"f-id");
    CObjectID first = CObjectID(u"f-first");
    CObjectID last = CObjectID(u"f-last");
    CObjectID middle = CObjectID(u"f-middle");
    // Builds the field list from the current ids. The order is id, first, last, middle, and GiveTo
    // reads the answer by the same positions, so change both together.
    CDetailsFields List() const
    {
        CDetailsFields fields;
        // The special kind, not the title, ties a field to its use: this one is what
        // FindItemByIdText searches, and the three name kinds below feed the sort name.
        fields.Add(CDetailsField(id, QStringLiteral("Student ID"), DetailTypeText, DetailSpecialUnique));
        fields.Add(CDetailsField(first, QStringLiteral("First Name"), DetailTypeText, DetailSpecialFirstName));
        fields.Add(CDetailsField(last, QStringLiteral("Last Name"), DetailTypeText, DetailSpecialLastName));
        fields.Add(CDetailsField(middle, QStringLiteral("Middle Name"), DetailTypeText, DetailSpecialMiddleName));
        return fields;
    }
    // Makes them the job's subject fields, with the ids the store gave them.
    template <class Maker>
    void GiveTo(Maker& maker)
    {
        // List() runs with the proposed ids before they are overwritten. The answer must keep the
        // order of the list, since position 0 is taken as the id field and 1 to 3 as first, last
        // and middle name.
        const CDetailsFields given = maker.SetItemFields(List());
        id = given.GetAt(0).Id;
        first = given.GetAt(1).Id;
        last = given.GetAt(2).Id;
        middle = given.GetAt(3).Id;
    }
};

// Makes a detail value from UTF-8 text. The tests turn values back with VariantToQString and
// compare texts, not variants.
inline VARIANT Text(const char* text)
{
    return VariantFromQString(QString::fromUtf8(text));
}

// GoogleTest builds a new fixture object for each test, so no job or event carries over from one
// test to the next. The base class of a test body depends on the maker type, which is why the
// bodies reach these members through this->.
template <class Maker>
class PeopleContract : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Asked before a maker is made, because a store that cannot run here may not be able to
        // open a job at all. GTEST_SKIP leaves SetUp at once and the test body is not run, so the
        // null m_maker is not used.
        const std::string missing = Maker::Missing();
        if (!missing.empty())
            GTEST_SKIP() << missing;
        m_maker = std::make_unique<Maker>();
        // Needs the maker's document, so it comes after the maker is made. From here on the events
        // of a test's own setup are logged too, and have to be taken before the change under test.
        log.Attach(m_maker->Document());
    }

    // This and the accessors below dereference m_maker, so they may be called only after SetUp has
    // made it.
    CTheDocument& Document() { return m_maker->Document(); }
    // The store interface behind the document. Most tests call it directly; the display name test
    // goes through the document instead.
    CTheDocumentImpl& Store() { return m_maker->Document().Impl(); }
    Maker& MakerRef() { return *m_maker; }
    CObjectID FieldId(const char* name) { return m_maker->FieldId(name); }

    // Must stay declared before log: members are destroyed in reverse order, so the log goes while
    // the maker and its document still live.
    std::unique_ptr<Maker> m_maker;
    PeopleEventLog log; // detached before the maker's document goes
};

// Only declares the suite. The bodies below are compiled for a store when its test file
// instantiates the suite with a maker.
TYPED_TEST_SUITE_P(PeopleContract);

// Folders

TYPED_TEST_P(PeopleContract, AddFolderSendsAddThenFolderEventAndIsFoundByKeyAndGid)
{
    CTheDocumentImpl& store = this->Store();
    const CObjectID room = this->FieldId("room");
    CDetailsValues values;
    // Given along with the new folder, so it is part of the add. The exact event list below shows
    // that it brings no FolderChangedEvent of its own.
    values.SetValue(room, Text("12"));
    const CObjectID folder = store.AddFolder(CObjectID(), W("Class 1"), values);
    // An ASSERT, since every later check needs a usable id.
    ASSERT_FALSE(folder.IsEmpty());
    EXPECT_EQ(this->log.Take(), QStringList({Ev("AddFolderEvent", {folder}), Ev("FolderEvent")}));

    EXPECT_TRUE(store.FolderExists(folder));
    EXPECT_EQ(store.GetFolderName(folder), W("Class 1"));
    EXPECT_EQ(VariantToQString(store.GetFolderDetailValue(folder, room)), QStringLiteral("12"));
    const CStringW key = store.GetFolderKey(folder);
    // The store makes up the key itself: eight characters, with nothing passed in for it.
    EXPECT_EQ(key.size(), 8u);
    // Looks the key up in lower case, so a store has to ignore case when it compares folder keys.
    EXPECT_EQ(store.FindFolderByKey(QString::fromStdU16String(key).toLower().toStdU16String()), folder);
    const CStringA gid = store.GetFolderGID(folder);
    EXPECT_FALSE(gid.empty());
    EXPECT_EQ(store.FindFolderByGID(gid), folder);
    EXPECT_FALSE(store.GetFolderRecord(folder).Created.Unstamped);
    // The empty id as parent means the top level, so the folder is listed both among the top
    // folders and among all folders.
    EXPECT_EQ(Texts(store.GetTopFolders()), QStringList({Q(folder)}));
    EXPECT_EQ(Texts(store.GetFolders()), QStringList({Q(folder)}));
}

TYPED_TEST_P(PeopleContract, CanMoveFolderRefusesItselfItsSubtreeAndItsCurrentParent)
{
    // Builds the chain A > B > C with D beside it at the top level.
    CTheDocumentImpl& store = this->Store();
    const CObjectID a = store.AddFolder(CObjectID(), W("A"), CDetailsValues());
    const CObjectID b = store.AddFolder(a, W("B"), CDetailsValues());
    const CObjectID c = store.AddFolder(b, W("C"), CDetailsValues());
    const CObjectID d = store.AddFolder(CObjectID(), W("D"), CDetailsValues());
    struct Case {
        CObjectID folder, parent;
        bool allowed;
    };
    // Refused are the folder itself, a folder below it, which would close a loop (A under C, while
    // C is under B under A), and the parent it already has. For A that parent is the empty id, the
    // top level. Moving C to A is allowed, because A is an ancestor of C but not its direct
    // parent.
    const Case cases[] = {
        {a, a, false}, {a, b, false}, {a, c, false}, {b, a, false}, {a, CObjectID(), false},
        {a, d, true},  {c, CObjectID(), true}, {c, a, true}, {d, c, true},
    };
    for (const Case& test : cases)
        EXPECT_EQ(store.CanMoveFolder(test.folder, test.parent), test.allowed)
            << Q(test.folder).toStdString() << " under " << Q(test.parent).toStdString();
}

TYPED_TEST_P(PeopleContract, MoveFolderSendsMoveWithBothParentsAndRefusesItsOwnSubtree)
{
    CTheDocumentImpl& store = this->Store();
    const CObjectID a = store.AddFolder(CObjectID(), W("A"), CDetailsValues());
    const CObjectID b = store.AddFolder(a, W("B"), CDetailsValues());
    const CObjectID c = store.AddFolder(b, W("C"), CDetailsValues());
    // Empties the log of the three adds, so that the next Take shows the move alone.
    this->log.Take();

    // CanMoveFolder answers false for this same case, yet MoveFolder does not throw: a move to the
    // current parent is accepted and does nothing.
    store.MoveFolder(c, b);
    EXPECT_TRUE(this->log.Take().isEmpty()) << "moving to the current parent sends nothing";

    // The type of the exception is left to the store. What counts is that the refusal comes before
    // any change: no event is logged and A keeps its empty parent.
    EXPECT_ANY_THROW(store.MoveFolder(a, c));
    EXPECT_ANY_THROW(store.MoveFolder(a, a));
    EXPECT_TRUE(this->log.Take().isEmpty());
    EXPECT_EQ(store.GetParentFolder(a), CObjectID());

    store.MoveFolder(c, CObjectID());
    // The event carries the folder, its old parent and its new parent, in that order. The empty id
    // stands for the top level here as well.
    EXPECT_EQ(this->log.Take(), QStringList({Ev("MoveFolderEvent", {c, b, CObjectID()}), Ev("FolderEvent")}));
    EXPECT_EQ(Texts(store.GetTopFolders()), QStringList({Q(a), Q(c)}));
    EXPECT_TRUE(store.GetChildFolders(b).isEmpty());
}

TYPED_TEST_P(PeopleContract, RemoveFolderKeepsItsSubfoldersUnderItsParentAndDropsItsLinks)
{
    CTheDocumentImpl& store = this->Store();
    const CObjectID a = store.AddFolder(CObjectID(), W("A"), CDetailsValues());
    const CObjectID b = store.AddFolder(a, W("B"), CDetailsValues());
    const CObjectID c = store.AddFolder(b, W("C"), CDetailsValues());
    // The subject has A as its home folder and is tied to B in two further ways, as a member and
    // by a relationship. Removing B must end both ties and leave the home alone.
    const CObjectID item = store.AddItemWithValues(a, W("Ann"), CDetailsValues());
    store.AddItemToFolder(item, b);
    store.SetItemRelationship(item, b, W("Teacher"));
    this->log.Take();

    store.RemoveFolder(b);
    // The list is exact: neither the move of C to another parent nor the dropped links send events
    // of their own. A listener has to work these out from RemoveFolderEvent.
    EXPECT_EQ(this->log.Take(), QStringList({Ev("RemoveFolderEvent", {b}), Ev("FolderEvent")}));
    EXPECT_FALSE(store.FolderExists(b));
    EXPECT_TRUE(store.FolderExists(c));
    // C moves up one level to the parent of the removed folder, not to the top level.
    EXPECT_EQ(store.GetParentFolder(c), a);
    EXPECT_EQ(Texts(store.GetChildFolders(a)), QStringList({Q(c)}));
    EXPECT_FALSE(store.IsItemInFolder(item, b));
    EXPECT_FALSE(store.HasItemRelationship(item, b));
    EXPECT_EQ(store.GetItemFolder(item), a);
}

TYPED_TEST_P(PeopleContract, FolderChangesSendTheirEventsAndEqualValuesSendNothing)
{
    CTheDocumentImpl& store = this->Store();
    const CObjectID f = store.AddFolder(CObjectID(), W("A"), CDetailsValues());
    const CObjectID room = this->FieldId("room");
    this->log.Take();

    // Name, key and tags each send a specific event followed by FolderEvent. The key shares
    // ChangeFolderEvent, while renaming and tags have events of their own.
    store.RenameFolder(f, W("B"));
    EXPECT_EQ(this->log.Take(), QStringList({Ev("RenameFolderEvent", {f}), Ev("FolderEvent")}));
    EXPECT_EQ(store.GetFolderName(f), W("B"));

    store.SetFolderKey(f, W("KEY23456"));
    EXPECT_EQ(this->log.Take(), QStringList({Ev("ChangeFolderEvent", {f}), Ev("FolderEvent")}));

    // A detail value sends FolderChangedEvent alone, without the FolderEvent that the other
    // changes send. This is not the ChangeFolderEvent of the key change above.
    store.SetFolderDetailValue(f, room, Text("7"));
    EXPECT_EQ(this->log.Take(), QStringList({Ev("FolderChangedEvent", {f})}));
    // Storing the value that is already there must be noticed by the store and send nothing.
    store.SetFolderDetailValue(f, room, Text("7"));
    EXPECT_TRUE(this->log.Take().isEmpty());

    CDetailsValues values;
    values.SetValue(room, Text("8"));
    // Setting a whole value list sends one event for the folder, as setting a single value does.
    store.SetFolderDetailValues(f, values);
    EXPECT_EQ(this->log.Take(), QStringList({Ev("FolderChangedEvent", {f})}));
    EXPECT_EQ(VariantToQString(store.GetFolderDetailValues(f).GetValue(room)), QStringLiteral("8"));

    // Tags are a set: the order in which they are given does not matter when they are read back.
    store.SetFolderTags(f, {W("b"), W("a")});
    EXPECT_EQ(this->log.Take(), QStringList({Ev("FolderTagsEvent", {f}), Ev("FolderEvent")}));
    EXPECT_EQ(store.GetFolderTags(f), (std::set<CStringW>{W("a"), W("b")}));

    // The new key replaces the old one. The old key then finds nothing, which the lookup answers
    // with the empty id and not with an exception.
    const CStringW renewed = store.RenewFolderKey(f);
    EXPECT_NE(renewed, W("KEY23456"));
    EXPECT_EQ(store.FindFolderByKey(renewed), f);
    EXPECT_EQ(store.FindFolderByKey(W("KEY23456")), CObjectID());
}

TYPED_TEST_P(PeopleContract, InsertFolderOfATakenIdKeepsBothFolders)
{
    CTheDocumentImpl& store = this->Store();
    const CObjectID first = store.AddFolder(CObjectID(), W("A"), CDetailsValues());
    // Starts from the stored record of the first folder, so the insert below offers an id that is
    // already taken.
    CFolderRecord record = store.GetFolderRecord(first);
    record.Name = W("Copy");
    // Emptied so that the copy does not also bring the first folder's key; the clash under test is
    // that of the id.
    record.Key.clear();
    // The store must give the new folder another id and leave the first untouched. Callers have to
    // go on with the answered id, not with the one in their record.
    const CObjectID second = store.InsertFolder(record, CObjectID());
    EXPECT_NE(second, first);
    EXPECT_EQ(store.GetFolderName(first), W("A"));
    EXPECT_EQ(store.GetFolderName(second), W("Copy"));
    EXPECT_EQ(store.GetFolders().size(), 2);
}

// Subjects

TYPED_TEST_P(PeopleContract, AddedSubjectHasItsFolderLabelValuesAndKey)
{
    CTheDocumentImpl& store = this->Store();
    const CObjectID f = store.AddFolder(CObjectID(), W("A"), CDetailsValues());
    this->log.Take();
    const CObjectID grade = this->FieldId("grade");
    CDetailsValues values;
    values.SetValue(grade, Text("3"));
    const CObjectID item = store.AddItemWithValues(f, W("Ann"), values);
    // FolderEvent follows here because the subject has a home folder. The subject added without a
    // folder further down sends AddItemEvent and ItemEvent only.
    EXPECT_EQ(this->log.Take(),
              QStringList({Ev("AddItemEvent", {item}), Ev("ItemEvent"), Ev("FolderEvent")}));
    EXPECT_TRUE(store.ItemExists(item));
    EXPECT_EQ(store.GetItemLabel(item), W("Ann"));
    EXPECT_EQ(store.GetItemFolder(item), f);
    EXPECT_TRUE(store.HasItemFolder(item));
    EXPECT_EQ(Texts(store.GetItemsWithFolder(f)), QStringList({Q(item)}));
    // The home folder counts as membership in this answer: the subject is found among the folder's
    // items although AddItemToFolder was not called.
    EXPECT_TRUE(store.GetFolderItems(f).contains(item));
    EXPECT_EQ(VariantToQString(store.GetItemDetailValue(item, grade)), QStringLiteral("3"));
    const CStringW key = store.GetItemKey(item);
    EXPECT_EQ(key.size(), 8u);
    // As with folders, a subject's key is found without regard to case.
    EXPECT_EQ(store.FindItemByKey(QString::fromStdU16String(key).toLower().toStdU16String()), item);
    EXPECT_EQ(store.FindItemByGID(store.GetItemGID(item)), item);
    EXPECT_FALSE(store.GetItemRecord(item).Created.Unstamped);

    // The empty folder id makes a subject without a home, which GetItemsWithoutFolder lists and
    // GetItemsWithFolder of F does not.
    const CObjectID loose = store.AddItemWithValues(CObjectID(), W("Bob"), CDetailsValues());
    EXPECT_EQ(this->log.Take(), QStringList({Ev("AddItemEvent", {loose}), Ev("ItemEvent")}));
    EXPECT_EQ(Texts(store.GetItemsWithoutFolder()), QStringList({Q(loose)}));
    EXPECT_EQ(Texts(store.GetItems()).size(), 2);
}

TYPED_TEST_P(PeopleContract, SubjectsAddedAtOnceEachHaveTheirOwnFolderLabelValuesAndEvents)
{
    CTheDocumentImpl& store = this->Store();
    const CObjectID f = store.AddFolder(CObjectID(), W("A"), CDetailsValues());
    const CObjectID grade = this->FieldId("grade");
    // An empty batch is allowed and answers an empty list.
    EXPECT_TRUE(store.AddItemsWithValues({}).isEmpty());
    this->log.Take();

    // Makes the value list of one row, with the text as its grade.
    const auto values = [&](const char* text) {
        CDetailsValues given;
        given.SetValue(grade, Text(text));
        return given;
    };
    // Two rows alike but for their values: each value must land on its own subject.
    const QList<CObjectID> added = store.AddItemsWithValues(
        {{f, W("Ann"), values("3")}, {CObjectID(), CStringW(), CDetailsValues()}, {f, W("Ann"), values("4")}});
    // The checks below index into the answer, so a wrong count has to end the test here. The ids
    // come back in the order of the rows.
    ASSERT_EQ(added.size(), 3);
    // A set drops duplicates, so its size of 3 proves that the three ids differ.
    EXPECT_EQ(std::set<CObjectID>(added.begin(), added.end()).size(), 3u);
    // Events come row by row, as if the subjects had been added one after the other, and are not
    // gathered at the end: three for the first row, two for the second, which has no folder, and
    // three for the last.
    EXPECT_EQ(this->log.Take(),
              QStringList({Ev("AddItemEvent", {added[0]}), Ev("ItemEvent"), Ev("FolderEvent"),
                           Ev("AddItemEvent", {added[1]}), Ev("ItemEvent"), Ev("AddItemEvent", {added[2]}),
                           Ev("ItemEvent"), Ev("FolderEvent")}));
    EXPECT_EQ(VariantToQString(store.GetItemDetailValue(added[0], grade)), QStringLiteral("3"));
    EXPECT_EQ(VariantToQString(store.GetItemDetailValue(added[2], grade)), QStringLiteral("4"));
    // A value that was not given reads as an empty variant, not as an empty text, and it must not
    // pick up the grade of a neighbouring row.
    EXPECT_EQ(store.GetItemDetailValue(added[1], grade).vt, VT_EMPTY);
    EXPECT_EQ(store.GetItemLabel(added[0]), W("Ann"));
    EXPECT_EQ(store.GetItemLabel(added[1]), CStringW());
    EXPECT_EQ(store.GetItemFolder(added[2]), f);
    EXPECT_EQ(Texts(store.GetItemsWithoutFolder()), QStringList({Q(added[1])}));
    // The label search ignores case and answers every subject with that label, so "ann" finds both
    // rows named "Ann".
    EXPECT_EQ(store.FindItemsByLabel(W("ann")).size(), 2);
    // Rows with the same label and folder still get separate keys.
    EXPECT_NE(store.GetItemKey(added[0]), store.GetItemKey(added[2]));
    EXPECT_EQ(store.FindItemByGID(store.GetItemGID(added[2])), added[2]);
}

TYPED_TEST_P(PeopleContract, MembershipsSendFolderEventsInOrder)
{
    CTheDocumentImpl& store = this->Store();
    const CObjectID f = store.AddFolder(CObjectID(), W("A"), CDetailsValues());
    const CObjectID g = store.AddFolder(CObjectID(), W("B"), CDetailsValues());
    // F is the home folder. The membership in G that follows is added beside it.
    const CObjectID item = store.AddItemWithValues(f, W("Ann"), CDetailsValues());
    this->log.Take();

    store.AddItemToFolder(item, g);
    // The order is fixed: what happened, the general event for this subject and folder, then the
    // two group events without ids.
    EXPECT_EQ(this->log.Take(), QStringList({Ev("ItemAddFolderEvent", {item, g}), Ev("ItemFolderEvent", {item, g}),
                                             Ev("ItemEvent"), Ev("FolderEvent")}));
    EXPECT_TRUE(store.IsItemInFolder(item, g));
    EXPECT_TRUE(store.GetItemFolders(item).contains(g));
    EXPECT_TRUE(store.GetFolderItems(g).contains(item));

    store.RemoveItemFromFolder(item, g);
    // Removing has its own first event; the other three are the same as for adding.
    EXPECT_EQ(this->log.Take(), QStringList({Ev("ItemRemoveFolderEvent", {item, g}),
                                             Ev("ItemFolderEvent", {item, g}), Ev("ItemEvent"), Ev("FolderEvent")}));
    EXPECT_FALSE(store.IsItemInFolder(item, g));

    // Changing the home folder sends ItemFolderEvent alone, without ItemEvent and FolderEvent,
    // unlike the membership calls above.
    store.SetItemFolder(item, g);
    EXPECT_EQ(this->log.Take(), QStringList({Ev("ItemFolderEvent", {item, g})}));
    EXPECT_EQ(store.GetItemFolder(item), g);
    EXPECT_EQ(Texts(store.GetItemsWithFolder(g)), QStringList({Q(item)}));
}

TYPED_TEST_P(PeopleContract, RelationshipsKeepTheirTextAndSendTheirEvents)
{
    CTheDocumentImpl& store = this->Store();
    const CObjectID f = store.AddFolder(CObjectID(), W("A"), CDetailsValues());
    const CObjectID g = store.AddFolder(CObjectID(), W("B"), CDetailsValues());
    const CObjectID item = store.AddItemWithValues(CObjectID(), W("Ann"), CDetailsValues());
    this->log.Take();

    // A relationship made this way exists with an empty text, so HasItemRelationship, and not the
    // text, tells whether there is one.
    store.AddItemRelationship(item, f);
    EXPECT_EQ(this->log.Take(), QStringList({Ev("ItemAddRelationshipEvent", {item, f}),
                                             Ev("ItemRelationshipEvent", {item, f}), Ev("ItemEvent"),
                                             Ev("FolderEvent")}));
    EXPECT_TRUE(store.HasItemRelationship(item, f));
    EXPECT_EQ(store.GetItemRelationship(item, f), CStringW());

    // There is no relationship to G yet: setting a text makes it. The events match those of adding
    // except for the first.
    store.SetItemRelationship(item, g, W("Teacher"));
    EXPECT_EQ(this->log.Take(), QStringList({Ev("ItemSetRelationshipEvent", {item, g}),
                                             Ev("ItemRelationshipEvent", {item, g}), Ev("ItemEvent"),
                                             Ev("FolderEvent")}));
    EXPECT_EQ(store.GetItemRelationship(item, g), W("Teacher"));
    EXPECT_EQ(Texts(store.GetItemRelationshipFolders(item)), QStringList({Q(f), Q(g)}));
    EXPECT_EQ(Texts(store.GetFolderRelatedItems(g)), QStringList({Q(item)}));
    // The search within a folder ignores case and matches the relationship text: "TEACHER" finds
    // the subject related as "Teacher", which is not a member of G.
    EXPECT_EQ(Texts(store.FindItemsInFolderByText(g, W("TEACHER"))), QStringList({Q(item)}));

    store.RemoveItemRelationship(item, f);
    // After a removal the second event is ItemFolderEvent, where adding and setting send
    // ItemRelationshipEvent. A listener that follows relationships needs
    // ItemRemoveRelationshipEvent too.
    EXPECT_EQ(this->log.Take(), QStringList({Ev("ItemRemoveRelationshipEvent", {item, f}),
                                             Ev("ItemFolderEvent", {item, f}), Ev("ItemEvent"), Ev("FolderEvent")}));
    EXPECT_FALSE(store.HasItemRelationship(item, f));

    // Removes what is left, here the relationship to G. The events carry the empty id in place of
    // a folder, so a listener must read that as all folders of the subject.
    store.RemoveItemRelationships(item);
    EXPECT_EQ(this->log.Take(), QStringList({Ev("ItemRemoveRelationshipEvent", {item, CObjectID()}),
                                             Ev("ItemFolderEvent", {item, CObjectID()}), Ev("ItemEvent"),
                                             Ev("FolderEvent")}));
    EXPECT_TRUE(store.GetItemRelationshipFolders(item).isEmpty());
}

TYPED_TEST_P(PeopleContract, SubjectChangesSendChangeThenItemEventAndEqualValuesSendNothing)
{
    CTheDocumentImpl& store = this->Store();
    const CObjectID item = store.AddItemWithValues(CObjectID(), W("Ann"), CDetailsValues());
    const CObjectID grade = this->FieldId("grade");
    this->log.Take();

    // A subject's detail value sends ItemEvent after its ChangeItemEvent. The same change to a
    // folder or a family sends no group event.
    store.SetItemDetailValue(item, grade, Text("3"));
    EXPECT_EQ(this->log.Take(), QStringList({Ev("ChangeItemEvent", {item}), Ev("ItemEvent")}));
    store.SetItemDetailValue(item, grade, Text("3"));
    EXPECT_TRUE(this->log.Take().isEmpty());

    store.SetItemLabel(item, W("Anne"));
    EXPECT_EQ(this->log.Take(), QStringList({Ev("ChangeItemEvent", {item}), Ev("ItemEvent")}));
    EXPECT_EQ(Texts(store.FindItemsByLabel(W("ANNE"))), QStringList({Q(item)}));
    // The search compares whole labels: "Ann" is the beginning of "Anne" but no longer finds the
    // subject.
    EXPECT_TRUE(store.FindItemsByLabel(W("Ann")).isEmpty());

    // A key chosen by the caller replaces the generated one and is reported like any other change
    // of the subject.
    store.SetItemKey(item, W("ABCD2345"));
    EXPECT_EQ(this->log.Take(), QStringList({Ev("ChangeItemEvent", {item}), Ev("ItemEvent")}));

    CDetailsValues values;
    values.SetValue(grade, Text("4"));
    store.SetItemDetailValues(item, values);
    EXPECT_EQ(this->log.Take(), QStringList({Ev("ChangeItemEvent", {item}), Ev("ItemEvent")}));
    EXPECT_EQ(VariantToQString(store.GetItemDetailValues(item).GetValue(grade)), QStringLiteral("4"));

    // Once renewed, the key set above must no longer lead to the subject, or two keys would stand
    // for it.
    const CStringW renewed = store.RenewItemKey(item);
    EXPECT_EQ(store.FindItemByKey(renewed), item);
    EXPECT_EQ(store.FindItemByKey(W("ABCD2345")), CObjectID());
}

TYPED_TEST_P(PeopleContract, IdentifyingTextFindsCurrentSubjectsOnly)
{
    ItemFields fields;
    fields.GiveTo(this->MakerRef());
    CTheDocumentImpl& store = this->Store();
    CDetailsValues values;
    values.SetValue(fields.id, Text("S-100"));
    const CObjectID a = store.AddItemWithValues(CObjectID(), W("Ann"), values);
    // Differs from the first subject's text only in case. The store accepts both although the
    // field is marked unique, and the lookup answers both, so callers must be ready for more than
    // one subject.
    values.SetValue(fields.id, Text("s-100"));
    const CObjectID b = store.AddItemWithValues(CObjectID(), W("Bob"), values);
    EXPECT_EQ(Texts(store.FindItemByIdText(W("S-100"))), QStringList({Q(a), Q(b)}));

    // The old text must stop finding the subject as soon as the value changes: S-100 now leads to
    // Bob alone, and s-200 to Ann.
    store.SetItemDetailValue(a, fields.id, Text("S-200"));
    EXPECT_EQ(Texts(store.FindItemByIdText(W("s-200"))), QStringList({Q(a)}));
    EXPECT_EQ(Texts(store.FindItemByIdText(W("S-100"))), QStringList({Q(b)}));

    // Bob was the last subject with this text, so the search must now come back empty and not with
    // a removed id.
    store.RemoveItem(b);
    EXPECT_TRUE(store.FindItemByIdText(W("S-100")).isEmpty());

    // Takes the identifying text as a value and puts it into the field marked unique, which is why
    // the search finds it without a value list.
    const CObjectID c = store.AddItemWithId(CObjectID(), Text("S-300"), W("Cy"));
    EXPECT_EQ(Texts(store.FindItemByIdText(W("S-300"))), QStringList({Q(c)}));
}

TYPED_TEST_P(PeopleContract, SortNameJoinsTheNamePartsWithoutBlanksDotsAndDashes)
{
    ItemFields fields;
    fields.GiveTo(this->MakerRef());
    CTheDocumentImpl& store = this->Store();
    CDetailsValues values;
    // Fields are filled in another order than that of the field list, and the result follows
    // neither: it is last, first, middle.
    values.SetValue(fields.last, Text("Smith"));
    values.SetValue(fields.first, Text("Mary-Ann"));
    values.SetValue(fields.middle, Text("O."));
    const CObjectID item = store.AddItemWithValues(CObjectID(), W("x"), values);
    EXPECT_EQ(store.GetItemLastName(item), W("Smith"));
    // Tabs separate the parts, and the dash and the dot are dropped inside them: "Mary-Ann" gives
    // "MaryAnn" and "O." gives "O".
    EXPECT_EQ(store.GetItemSortName(item), W("Smith\tMaryAnn\tO"));
}

TYPED_TEST_P(PeopleContract, RemoveItemSendsRemoveThenGroupEventsAndDropsItsLinks)
{
    CTheDocumentImpl& store = this->Store();
    // Ties the subject to others in three ways, by home folder, relationship and family, so that
    // each can be checked for remains after the removal.
    const CObjectID f = store.AddFolder(CObjectID(), W("A"), CDetailsValues());
    const CObjectID item = store.AddItemWithValues(f, W("Ann"), CDetailsValues());
    store.SetItemRelationship(item, f, W("Teacher"));
    const CObjectID family = store.AddFamily(CObjectID(), CObjectID(), W("Smith"), CDetailsValues());
    store.AddFamilyItem(family, item);
    this->log.Take();

    store.RemoveItem(item);
    // The dropped relationship and family membership are not announced: there is no
    // ItemRemoveRelationshipEvent and no FamilyItemsEvent. Listeners showing a family's members
    // have to react to RemoveItemEvent as well.
    EXPECT_EQ(this->log.Take(), QStringList({Ev("RemoveItemEvent", {item}), Ev("ItemEvent"), Ev("FolderEvent")}));
    EXPECT_FALSE(store.ItemExists(item));
    EXPECT_TRUE(store.GetItems().isEmpty());
    EXPECT_TRUE(store.GetItemsWithFolder(f).isEmpty());
    EXPECT_FALSE(store.GetFolderItems(f).contains(item));
    EXPECT_TRUE(store.GetFolderRelatedItems(f).isEmpty());
    EXPECT_TRUE(store.GetFamilyItems(family).isEmpty());
}

TYPED_TEST_P(PeopleContract, InsertItemOfATakenIdKeepsBothSubjects)
{
    CTheDocumentImpl& store = this->Store();
    const CObjectID first = store.AddItemWithValues(CObjectID(), W("Ann"), CDetailsValues());
    // The record comes from the stored subject and so offers a taken id; its key is emptied below
    // so that it does not clash as well.
    CSubjectRecord record = store.GetItemRecord(first);
    record.Label = W("Copy");
    record.Key.clear();
    // As for folders, the store picks a new id and answers it, and the first subject keeps its
    // label.
    const CObjectID second = store.InsertItem(record, CObjectID());
    EXPECT_NE(second, first);
    EXPECT_EQ(store.GetItemLabel(first), W("Ann"));
    EXPECT_EQ(store.GetItemLabel(second), W("Copy"));
    EXPECT_EQ(store.GetItems().size(), 2);
}

// Family sets and families

TYPED_TEST_P(PeopleContract, FamilySetsSendTheirEventsAndAreFoundByKey)
{
    CTheDocumentImpl& store = this->Store();
    const CObjectID set = store.AddFamilySet(W("2024"));
    // Family sets have no group event: adding and renaming each send their one specific event.
    EXPECT_EQ(this->log.Take(), QStringList({Ev("AddFamilySetEvent", {set})}));
    EXPECT_EQ(store.GetFamilySetName(set), W("2024"));
    EXPECT_EQ(Texts(store.GetFamilySets()), QStringList({Q(set)}));
    EXPECT_EQ(store.FindFamilySetByKey(store.GetFamilySetKey(set)), set);

    store.RenameFamilySet(set, W("2025"));
    EXPECT_EQ(this->log.Take(), QStringList({Ev("RenameFamilySetEvent", {set})}));
    EXPECT_EQ(store.GetFamilySet(set).Name, W("2025"));

    // The key answered here is the one now in force, and it finds the set at once.
    const CStringW key = store.RenewFamilySetKey(set);
    EXPECT_EQ(store.FindFamilySetByKey(key), set);
}

TYPED_TEST_P(PeopleContract, RemovingAFamilySetMovesItsFamiliesToTheEmptySet)
{
    CTheDocumentImpl& store = this->Store();
    const CObjectID set = store.AddFamilySet(W("2024"));
    // The first argument of AddFamily is the family set and the second the home folder, left empty
    // here.
    const CObjectID family = store.AddFamily(set, CObjectID(), W("Smith"), CDetailsValues());
    EXPECT_EQ(Texts(store.GetFamiliesInSet(set)), QStringList({Q(family)}));
    this->log.Take();

    store.RemoveFamilySet(set);
    // Only the first event is fixed; stores may send more after it. value(0) answers an empty text
    // for an empty list, so a missing event fails the check and does not read past the end.
    EXPECT_EQ(this->log.Take().value(0), Ev("RemoveFamilySetEvent", {set}));
    EXPECT_TRUE(store.GetFamilySets().isEmpty());
    // Families outlive their set: they fall back to the empty id, which acts as a set of its own
    // and can be listed like one.
    EXPECT_EQ(store.GetFamilySetOfFamily(family), CObjectID());
    EXPECT_EQ(Texts(store.GetFamiliesInSet(CObjectID())), QStringList({Q(family)}));
}

TYPED_TEST_P(PeopleContract, AddAndMoveFamilySendTheirEvents)
{
    CTheDocumentImpl& store = this->Store();
    const CObjectID set = store.AddFamilySet(W("2024"));
    this->log.Take();
    const CObjectID phone = this->FieldId("phone");
    CDetailsValues values;
    values.SetValue(phone, Text("555"));
    const CObjectID family = store.AddFamily(CObjectID(), CObjectID(), W("Smith"), values);
    // The detail value is part of the add and sends nothing further, as with folders.
    EXPECT_EQ(this->log.Take(), QStringList({Ev("AddFamilyEvent", {family}), Ev("FamilyEvent")}));
    EXPECT_TRUE(store.FamilyExists(family));
    EXPECT_EQ(store.GetFamilyName(family), W("Smith"));
    EXPECT_EQ(VariantToQString(store.GetFamilyDetailValue(family, phone)), QStringLiteral("555"));
    EXPECT_EQ(store.GetFamilyKey(family).size(), 8u);
    EXPECT_EQ(store.FindFamilyByGID(store.GetFamilyGID(family)), family);
    EXPECT_FALSE(store.GetFamilyRecord(family).Created.Unstamped);
    EXPECT_EQ(Texts(store.GetFamiliesInSet(CObjectID())), QStringList({Q(family)}));

    store.MoveFamily(family, set);
    // The event names the family, the old set and the new set. Here the old one is the empty set,
    // and on the way back the two ids change places.
    EXPECT_EQ(this->log.Take(), QStringList({Ev("MoveFamilyEvent", {family, CObjectID(), set}), Ev("FamilyEvent")}));
    // The second move to the same set changes nothing and must stay silent.
    store.MoveFamily(family, set);
    EXPECT_TRUE(this->log.Take().isEmpty());
    store.MoveFamily(family, CObjectID());
    EXPECT_EQ(this->log.Take(), QStringList({Ev("MoveFamilyEvent", {family, set, CObjectID()}), Ev("FamilyEvent")}));
    EXPECT_EQ(Texts(store.GetFamiliesInSet(CObjectID())), QStringList({Q(family)}));
}

TYPED_TEST_P(PeopleContract, FamilyChangesSendTheirEvents)
{
    CTheDocumentImpl& store = this->Store();
    const CObjectID family = store.AddFamily(CObjectID(), CObjectID(), W("Smith"), CDetailsValues());
    const CObjectID phone = this->FieldId("phone");
    this->log.Take();

    store.RenameFamily(family, W("Smyth"));
    EXPECT_EQ(this->log.Take(), QStringList({Ev("RenameFamilyEvent", {family}), Ev("FamilyEvent")}));
    // The label is kept apart from the name: it has its own setter, its own search, and sends
    // ChangeFamilyEvent where the name sends RenameFamilyEvent.
    store.SetFamilyLabel(family, W("Smyths"));
    EXPECT_EQ(this->log.Take(), QStringList({Ev("ChangeFamilyEvent", {family}), Ev("FamilyEvent")}));
    EXPECT_EQ(Texts(store.FindFamiliesByLabel(W("SMYTHS"))), QStringList({Q(family)}));
    store.SetFamilyKey(family, W("FAMK2345"));
    EXPECT_EQ(this->log.Take(), QStringList({Ev("ChangeFamilyEvent", {family}), Ev("FamilyEvent")}));
    // As with folders, a detail value sends the specific event without the group event, and
    // repeating the same value sends nothing.
    store.SetFamilyDetailValue(family, phone, Text("1"));
    EXPECT_EQ(this->log.Take(), QStringList({Ev("ChangeFamilyEvent", {family})}));
    store.SetFamilyDetailValue(family, phone, Text("1"));
    EXPECT_TRUE(this->log.Take().isEmpty());
    store.SetFamilyTags(family, {W("z"), W("y")});
    EXPECT_EQ(this->log.Take(), QStringList({Ev("FamilyTagsEvent", {family}), Ev("FamilyEvent")}));
    EXPECT_EQ(store.GetFamilyTags(family), (std::set<CStringW>{W("y"), W("z")}));
}

TYPED_TEST_P(PeopleContract, FamilyMembersAndTheirAttributes)
{
    CTheDocumentImpl& store = this->Store();
    const CObjectID family = store.AddFamily(CObjectID(), CObjectID(), W("Smith"), CDetailsValues());
    const CObjectID ann = store.AddItemWithValues(CObjectID(), W("Ann"), CDetailsValues());
    const CObjectID bob = store.AddItemWithValues(CObjectID(), W("Bob"), CDetailsValues());
    this->log.Take();

    store.AddFamilyItem(family, ann);
    // Adding, removing and changing a member send the same pair of events, which name the family
    // but not the subject. A listener has to read the members again.
    EXPECT_EQ(this->log.Take(), QStringList({Ev("FamilyItemsEvent", {family}), Ev("FamilyEvent")}));
    store.AddFamilyItem(family, bob);
    EXPECT_EQ(Texts(store.GetFamilyItems(family)), QStringList({Q(ann), Q(bob)}));
    EXPECT_EQ(Texts(store.GetItemFamilies(ann)), QStringList({Q(family)}));
    EXPECT_EQ(store.GetItemFamily(ann), family);
    EXPECT_TRUE(store.IsItemInFamily(bob));

    // Makes Ann the responsible member. The events of this call are thrown away, since the next
    // call checks them.
    store.SetFamilyMemberInfo(family, ann, CFamilyMemberInfo{W("1"), true});
    this->log.Take();
    store.SetFamilyMemberInfo(family, bob, CFamilyMemberInfo{W("2"), true});
    EXPECT_EQ(this->log.Take(), QStringList({Ev("FamilyItemsEvent", {family}), Ev("FamilyEvent")}));
    // At most one member of a family is responsible: setting the flag for Bob took it from Ann.
    // Her sort order "1" stays, and the change to her brings no second pair of events.
    EXPECT_FALSE(store.GetFamilyMemberInfo(family, ann).Responsible);
    EXPECT_EQ(store.GetFamilyMemberInfo(family, ann).SortOrder, W("1"));
    EXPECT_TRUE(store.GetFamilyMemberInfo(family, bob).Responsible);

    store.RemoveFamilyItem(family, ann);
    EXPECT_EQ(this->log.Take(), QStringList({Ev("FamilyItemsEvent", {family}), Ev("FamilyEvent")}));
    EXPECT_EQ(Texts(store.GetFamilyItems(family)), QStringList({Q(bob)}));
    EXPECT_FALSE(store.IsItemInFamily(ann));
}

TYPED_TEST_P(PeopleContract, SubjectFamiliesInASetAreOrderedByName)
{
    CTheDocumentImpl& store = this->Store();
    // B is created and linked before A, so an answer in order of creation or linking would come
    // out the wrong way round.
    const CObjectID b = store.AddFamily(CObjectID(), CObjectID(), W("B"), CDetailsValues());
    const CObjectID a = store.AddFamily(CObjectID(), CObjectID(), W("A"), CDetailsValues());
    const CObjectID item = store.AddItemWithValues(CObjectID(), W("Ann"), CDetailsValues());
    store.AddFamilyItem(b, item);
    store.AddFamilyItem(a, item);
    EXPECT_EQ(Texts(store.GetItemFamiliesInSet(item, CObjectID())), QStringList({Q(a), Q(b)}));
    // The single family of a subject in two is the first by name, the same one that heads the list
    // above.
    EXPECT_EQ(store.GetItemFamily(item), a);
}

TYPED_TEST_P(PeopleContract, FamilyFoldersSendTheirEvents)
{
    CTheDocumentImpl& store = this->Store();
    const CObjectID f = store.AddFolder(CObjectID(), W("A"), CDetailsValues());
    const CObjectID g = store.AddFolder(CObjectID(), W("B"), CDetailsValues());
    const CObjectID family = store.AddFamily(CObjectID(), CObjectID(), W("Smith"), CDetailsValues());
    const CObjectID other = store.AddFamily(CObjectID(), CObjectID(), W("Smith"), CDetailsValues());
    // Both families share a label, so the searches below can differ only by the folder.
    store.SetFamilyLabel(family, W("SM"));
    store.SetFamilyLabel(other, W("SM"));
    this->log.Take();

    store.SetFamilyFolder(family, f);
    // Setting the home folder sends this one event, as SetItemFolder does for a subject.
    EXPECT_EQ(this->log.Take(), QStringList({Ev("FamilyFolderEvent", {family, f})}));
    EXPECT_EQ(store.GetFamilyFolder(family), f);
    EXPECT_EQ(Texts(store.GetFamiliesWithFolder(f)), QStringList({Q(family)}));
    EXPECT_EQ(Texts(store.GetFamiliesWithoutFolder()), QStringList({Q(other)}));
    EXPECT_EQ(Texts(store.FindFamiliesByLabelInFolder(f, W("sm"))), QStringList({Q(family)}));
    // G holds no family with that label, so the search falls back to the whole job and answers
    // both. A result is therefore no proof that a family is in the folder.
    EXPECT_EQ(store.FindFamiliesByLabelInFolder(g, W("sm")).size(), 2) << "none in the folder: all";

    store.AddFamilyToFolder(family, g);
    EXPECT_EQ(this->log.Take(), QStringList({Ev("FamilyAddFolderEvent", {family, g}),
                                             Ev("FamilyFolderEvent", {family, g}), Ev("FamilyEvent"),
                                             Ev("FolderEvent")}));
    EXPECT_TRUE(store.IsFamilyInFolder(family, g));
    // Memberships are listed without the home folder: F is the home but does not appear, only G
    // does.
    EXPECT_EQ(Texts(store.GetFamilyFolders(family)), QStringList({Q(g)}));

    // F is now both the home and a membership of the family, which is the case the removal below
    // has to handle.
    store.AddFamilyToFolder(family, f);
    this->log.Take();
    store.RemoveFamilyFromFolder(family, f);
    const QStringList events = this->log.Take();
    // Compares the first four events only. Removing the membership also clears the home folder,
    // and a store may report that with further events.
    EXPECT_EQ(events.mid(0, 4), QStringList({Ev("FamilyRemoveFolderEvent", {family, f}),
                                             Ev("FamilyFolderEvent", {family, f}), Ev("FamilyEvent"),
                                             Ev("FolderEvent")}));
    EXPECT_FALSE(store.IsFamilyInFolder(family, f));
    // A family cannot keep as its home a folder it was removed from: when the two are the same,
    // the home becomes empty.
    EXPECT_EQ(store.GetFamilyFolder(family), CObjectID());
    EXPECT_FALSE(store.HasFamilyFolder(family));
}

TYPED_TEST_P(PeopleContract, RemoveFamilyDropsEveryLinkOfIt)
{
    CTheDocumentImpl& store = this->Store();
    const CObjectID f = store.AddFolder(CObjectID(), W("A"), CDetailsValues());
    const CObjectID set = store.AddFamilySet(W("2024"));
    const CObjectID family = store.AddFamily(set, CObjectID(), W("Smith"), CDetailsValues());
    // Sets up all four links a family can have here: its set, its home folder, a folder membership
    // and a member.
    store.SetFamilyFolder(family, f);
    store.AddFamilyToFolder(family, f);
    const CObjectID item = store.AddItemWithValues(CObjectID(), W("Ann"), CDetailsValues());
    store.AddFamilyItem(family, item);
    this->log.Take();

    store.RemoveFamily(family);
    // One specific event and its group event stand for the whole removal; the lost links send
    // neither FamilyItemsEvent nor FamilyFolderEvent.
    EXPECT_EQ(this->log.Take(), QStringList({Ev("RemoveFamilyEvent", {family}), Ev("FamilyEvent")}));
    EXPECT_FALSE(store.FamilyExists(family));
    EXPECT_TRUE(store.GetFamiliesInSet(set).isEmpty());
    EXPECT_TRUE(store.GetFamiliesWithFolder(f).isEmpty());
    EXPECT_TRUE(store.GetItemFamilies(item).isEmpty());
    EXPECT_TRUE(store.GetFamilies().isEmpty());
}

TYPED_TEST_P(PeopleContract, InsertFamilyOfATakenIdKeepsBothFamilies)
{
    CTheDocumentImpl& store = this->Store();
    const CObjectID first = store.AddFamily(CObjectID(), CObjectID(), W("Smith"), CDetailsValues());
    // Carries the id of the first family, which the insert must replace with a new one, while the
    // emptied key leaves no second clash.
    CFamilyRecord record = store.GetFamilyRecord(first);
    record.Name = W("Copy");
    record.Key.clear();
    const CObjectID second = store.InsertFamily(record, CObjectID(), CObjectID());
    EXPECT_NE(second, first);
    EXPECT_EQ(store.GetFamilyName(first), W("Smith"));
    EXPECT_EQ(store.GetFamilyName(second), W("Copy"));
}

TYPED_TEST_P(PeopleContract, FamiliesAreFoundByIdentifyingTextWithoutCase)
{
    CDetailsFields fields;
    fields.Add(
        CDetailsField(CObjectID(u"fam-id"), QStringLiteral("Family ID"), DetailTypeText, DetailSpecialUnique));
    // The proposed id may be replaced by the store, so the field is identified by what
    // SetFamilyFields answers for position 0.
    const CObjectID idField = this->MakerRef().SetFamilyFields(fields).GetAt(0).Id;
    CTheDocumentImpl& store = this->Store();
    CDetailsValues values;
    values.SetValue(idField, Text("F-1"));
    const CObjectID family = store.AddFamily(CObjectID(), CObjectID(), W("Smith"), values);
    // Stored as "F-1" and searched as "f-1": identifying texts of families are compared without
    // case, as those of subjects are.
    EXPECT_EQ(Texts(store.FindFamiliesByIdText(W("f-1"))), QStringList({Q(family)}));
}

// Matches

TYPED_TEST_P(PeopleContract, ObjectsWithoutMatchesAreUnphotographedWithoutImages)
{
    CTheDocumentImpl& store = this->Store();
    const CObjectID folder = store.AddFolder(CObjectID(), W("A"), CDetailsValues());
    const CObjectID item = store.AddItemWithValues(folder, W("Ann"), CDetailsValues());
    const CObjectID family = store.AddFamily(CObjectID(), folder, W("Smith"), CDetailsValues());
    this->log.Take();

    EXPECT_FALSE(store.IsItemPhotographed(item));
    // With no matches the status equals a default-made MatchStatus, the primary image is the empty
    // id and the lists are empty. The three kinds of object answer alike.
    EXPECT_EQ(store.GetItemMatchStatus(item), MatchStatus());
    EXPECT_EQ(store.GetItemPrimaryImage(item), CObjectID());
    EXPECT_TRUE(store.GetItemMatchedImages(item).isEmpty());
    EXPECT_TRUE(store.GetItemMatches(item).isEmpty());
    EXPECT_FALSE(store.IsFamilyPhotographed(family));
    EXPECT_EQ(store.GetFamilyMatchStatus(family), MatchStatus());
    EXPECT_EQ(store.GetFamilyPrimaryImage(family), CObjectID());
    EXPECT_TRUE(store.GetFamilyMatchedImages(family).isEmpty());
    EXPECT_TRUE(store.GetFamilyMatches(family).isEmpty());
    EXPECT_FALSE(store.IsFolderPhotographed(folder));
    EXPECT_EQ(store.GetFolderMatchStatus(folder), MatchStatus());
    EXPECT_EQ(store.GetFolderPrimaryImage(folder), CObjectID());
    EXPECT_TRUE(store.GetFolderMatchedImages(folder).isEmpty());
    EXPECT_TRUE(store.GetFolderMatches(folder).isEmpty());

    // Clearing a primary image that is not there must neither throw nor send an event.
    store.ClearItemPrimaryImage(item);
    store.ClearFamilyPrimaryImage(family);
    store.ClearFolderPrimaryImage(folder);
    EXPECT_TRUE(this->log.Take().isEmpty());
}

TYPED_TEST_P(PeopleContract, UnphotographedItemsSelectsByFoldersAndSubjectsAndExclusionsWin)
{
    CTheDocumentImpl& store = this->Store();
    const CObjectID a = store.AddFolder(CObjectID(), W("A"), CDetailsValues());
    const CObjectID b = store.AddFolder(CObjectID(), W("B"), CDetailsValues());
    const CObjectID a1 = store.AddItemWithValues(a, W("a1"), CDetailsValues());
    const CObjectID a2 = store.AddItemWithValues(a, W("a2"), CDetailsValues());
    const CObjectID b1 = store.AddItemWithValues(b, W("b1"), CDetailsValues());
    const CObjectID loose = store.AddItemWithValues(CObjectID(), W("c"), CDetailsValues());
    // An id of no folder or subject, to show that unknown ids are passed over without an error.
    const CObjectID ghost(u"ghost");
    struct Case {
        // Each row gives the four lists of the call and the subjects it should select.
        const char* name;
        QList<CObjectID> folders, excludedFolders, items, excludedItems;
        std::set<CObjectID> selected;
    };
    // The empty folder id selects every subject, also the one without a folder. Exclusions are
    // applied last: with A excluded, a1 is dropped even though it is listed by itself. In the last
    // row A gives a1 and a2, the list adds the loose subject, and the excluded a2 and loose leave
    // a1.
    const Case cases[] = {
        {"every subject", {CObjectID()}, {}, {}, {}, {a1, a2, b1, loose}},
        {"one folder", {a}, {}, {}, {}, {a1, a2}},
        {"missing folder and subject add nothing", {ghost}, {}, {ghost}, {}, {}},
        {"folder and subject", {b}, {}, {loose}, {}, {b1, loose}},
        {"excluded folder wins", {CObjectID()}, {a}, {a1}, {}, {b1, loose}},
        {"excluded subject wins", {a}, {}, {loose}, {a2, loose}, {a1}},
    };
    for (const Case& c : cases) {
        const UnphotographedItems answer =
            store.GetUnphotographedItems(c.folders, c.excludedFolders, c.items, c.excludedItems);
        EXPECT_EQ(answer.Items, c.selected) << c.name;
        // Both sets must be equal here because no subject has an image. Unphotographed would be
        // the smaller one if some had.
        EXPECT_EQ(answer.Unphotographed, c.selected) << c.name << ": none has an image";
    }
}

TYPED_TEST_P(PeopleContract, ObjectDisplayNamesFollowTheKindOfTheReference)
{
    // Works on the document and not on the store, since the display names compared here are asked
    // from the document.
    CTheDocument& document = this->Document();
    const CObjectID folder = document.AddFolder(CObjectID(), W("Class 4"), CDetailsValues());
    CDetailsValues values;
    values.SetValue(this->FieldId("grade"), Text("3"));
    const CObjectID item = document.AddItemWithValues(folder, W("Ann"), values);
    const CObjectID family = document.AddFamily(CObjectID(), CObjectID(), W("Smith"), CDetailsValues());
    const CObjectID image = document.Impl().AddImage(ImageTypeIndividual, -1, CNewImageInfo(), 0, nullptr);
    CCustomerRecord buyer;
    buyer.CustomerKey = W("C7");
    // Key, user name and last name all differ, so the check can tell which of them the customer's
    // display name comes from: the user name.
    buyer.Username = W("ann@example.org");
    buyer.Lastname = W("Smith");
    const CObjectID customer = document.AddCustomer(buyer, true);

    // The expected names come from the function of each kind, so the test fixes that the reference
    // is passed on to the right one and not how a name is built. The kind decides: the subject's
    // id under Miscellaneous gives an empty name.
    const struct {
        int kind;
        CObjectID id;
        CStringW name;
    } cases[] = {
        {COrderObject::Folder, folder, document.GetFolderDisplayName(folder)},
        {COrderObject::Subject, item, document.GetItemDisplayName(item)},
        {COrderObject::Family, family, document.GetFamilyDisplayName(family)},
        {COrderObject::Image, image, document.GetImageDisplayName(image)},
        {COrderObject::Customer, customer, W("ann@example.org")},
        {COrderObject::Miscellaneous, item, CStringW()},
        {COrderObject::None, CObjectID(), CStringW()},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.kind);
        // Compared as QString so that a failure prints readable text.
        EXPECT_EQ(QString::fromStdU16String(document.GetObjectDisplayName(CObjectRef(c.kind, c.id))),
                  QString::fromStdU16String(c.name));
    }
    // Expected names come from the document itself, so two empty names would pass as equal. These
    // checks make sure that the folder and family names really hold their text.
    EXPECT_TRUE(QString::fromStdU16String(cases[0].name).contains(QStringLiteral("Class 4")));
    EXPECT_TRUE(QString::fromStdU16String(cases[2].name).contains(QStringLiteral("Smith")));
}

TYPED_TEST_P(PeopleContract, OperationsByKindAnswerAsTheKindsOwn)
{
    CTheDocumentImpl& store = this->Store();
    // School is the one folder at the top level. It gives Class 5 a parent to answer as its home
    // folder.
    const CObjectID top = store.AddFolder(CObjectID(), W("School"), CDetailsValues());
    const CObjectID folder = store.AddFolder(top, W("Class 5"), CDetailsValues());
    const CObjectID item = store.AddItemWithValues(folder, W("Ann"), CDetailsValues());
    const CObjectID family = store.AddFamily(CObjectID(), folder, W("Jones"), CDetailsValues());
    // For a folder, home means its parent, so that row expects School, while the subject and the
    // family expect Class 5. A subject answers an empty name here although its label is "Ann".
    const struct {
        PeopleObjectKind kind;
        CObjectID id;
        CObjectID field;
        CStringW key;
        CObjectID home;
        CStringW name;
    } cases[] = {
        {PeopleObjectKind::Subject, item, this->FieldId("grade"), store.GetItemKey(item), folder, CStringW()},
        {PeopleObjectKind::Family, family, this->FieldId("phone"), store.GetFamilyKey(family), folder, W("Jones")},
        {PeopleObjectKind::Folder, folder, this->FieldId("room"), store.GetFolderKey(folder), top, W("Class 5")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(int(c.kind));
        EXPECT_TRUE(store.ObjectExists(c.kind, c.id));
        EXPECT_EQ(store.GetKey(c.kind, c.id), c.key);
        EXPECT_EQ(store.FindByKey(c.kind, c.key), c.id);
        EXPECT_EQ(store.GetHomeFolder(c.kind, c.id), c.home);
        // Each home holds exactly one object of the kind asked for: Class 5 has one subject and
        // one family, and School has one subfolder.
        EXPECT_EQ(Texts(store.GetIdsInFolder(c.kind, c.home)), QStringList({Q(c.id)}));
        // The two sides agree for every kind: the subject and the family both have a home, so
        // their lists are empty, while for folders the list holds School.
        EXPECT_TRUE(store.GetIdsWithoutFolder(c.kind).isEmpty() == (c.kind != PeopleObjectKind::Folder));
        EXPECT_EQ(store.GetName(c.kind, c.id), c.name);
        // Written through the call by kind and read back in the same way here; after the loop the
        // functions of each kind must see the same value.
        store.SetDetailValue(c.kind, c.id, c.field, Text("7"));
        EXPECT_EQ(VariantToQString(store.GetDetailValue(c.kind, c.id, c.field)), QStringLiteral("7"));
        EXPECT_EQ(VariantToQString(store.GetDetailValues(c.kind, c.id).GetValue(c.field)), QStringLiteral("7"));
    }
    EXPECT_EQ(VariantToQString(store.GetItemDetailValue(item, this->FieldId("grade"))), QStringLiteral("7"));
    EXPECT_EQ(VariantToQString(store.GetFamilyDetailValue(family, this->FieldId("phone"))), QStringLiteral("7"));
    EXPECT_EQ(VariantToQString(store.GetFolderDetailValue(folder, this->FieldId("room"))), QStringLiteral("7"));

    // The removal by kind is tried for a subject and checked through the subject's own function.
    store.Remove(PeopleObjectKind::Subject, item);
    EXPECT_FALSE(store.ItemExists(item));
}

// GoogleTest compares this list with the test bodies above: a body that is not listed stops the
// run with an error, and a listed name without a body does not compile. Add or rename a test in
// both places.
REGISTER_TYPED_TEST_SUITE_P(PeopleContract, AddFolderSendsAddThenFolderEventAndIsFoundByKeyAndGid,
                            CanMoveFolderRefusesItselfItsSubtreeAndItsCurrentParent,
                            MoveFolderSendsMoveWithBothParentsAndRefusesItsOwnSubtree,
                            RemoveFolderKeepsItsSubfoldersUnderItsParentAndDropsItsLinks,
                            FolderChangesSendTheirEventsAndEqualValuesSendNothing,
                            InsertFolderOfATakenIdKeepsBothFolders, AddedSubjectHasItsFolderLabelValuesAndKey,
                            SubjectsAddedAtOnceEachHaveTheirOwnFolderLabelValuesAndEvents,
                            MembershipsSendFolderEventsInOrder, RelationshipsKeepTheirTextAndSendTheirEvents,
                            SubjectChangesSendChangeThenItemEventAndEqualValuesSendNothing,
                            IdentifyingTextFindsCurrentSubjectsOnly,
                            SortNameJoinsTheNamePartsWithoutBlanksDotsAndDashes,
                            RemoveItemSendsRemoveThenGroupEventsAndDropsItsLinks,
                            InsertItemOfATakenIdKeepsBothSubjects, FamilySetsSendTheirEventsAndAreFoundByKey,
                            RemovingAFamilySetMovesItsFamiliesToTheEmptySet, AddAndMoveFamilySendTheirEvents,
                            FamilyChangesSendTheirEvents, FamilyMembersAndTheirAttributes,
                            SubjectFamiliesInASetAreOrderedByName, FamilyFoldersSendTheirEvents,
                            RemoveFamilyDropsEveryLinkOfIt, InsertFamilyOfATakenIdKeepsBothFamilies,
                            FamiliesAreFoundByIdentifyingTextWithoutCase,
                            ObjectsWithoutMatchesAreUnphotographedWithoutImages,
                            UnphotographedItemsSelectsByFoldersAndSubjectsAndExclusionsWin,
                            ObjectDisplayNamesFollowTheKindOfTheReference,
                            OperationsByKindAnswerAsTheKindsOwn);

} // namespace peopletest
