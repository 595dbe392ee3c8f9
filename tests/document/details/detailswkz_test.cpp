// The detail setup and the job's own values and tags in the job-file store: the setters'
// events and what they leave of the modified flag, ids for new field definitions, the job
// tags text, and what a save and an open keep.

#include "../core/documentwkz_testing.h"
#include "scripteddetailfields.h"

#include "document/store/documentevents.h"
#include "document/details/details.h"
#include "platform/variant.h"

#include <functional>
#include <set>

namespace {

using wkztest::JobFileTest;

CStringW W(const char* text)
{
    return QString::fromUtf8(text).toStdU16String();
}

// The detail events of a document, with the modified flag as each was sent.
class DetailEventLog : public EventSink {
public:
    explicit DetailEventLog(CTheDocument& document) : m_document(document) { document.Subscribe(this); }
    ~DetailEventLog() override { m_document.Unsubscribe(this); }

    long OnEvent(EventSource*, Event& event) override
    {
        names << Name(event);
        modifiedWhenSent.push_back(m_document.IsModified());
        return 0;
    }

    QStringList names;
    std::vector<bool> modifiedWhenSent;

private:
    static QString Name(const Event& event)
    {
#define DETAIL_EVENT(Class)                                                                  \
    if (IsEvent<Class>(event))                                                               \
        return QStringLiteral(#Class);
        DETAIL_EVENT(DetailFileFieldsChangedEvent)
        DETAIL_EVENT(DetailFoldersFieldsChangedEvent)
        DETAIL_EVENT(DetailItemsFieldsChangedEvent)
        DETAIL_EVENT(DetailFamiliesFieldsChangedEvent)
        DETAIL_EVENT(DetailImagesFieldsChangedEvent)
        DETAIL_EVENT(DetailFoldersTagsChangedEvent)
        DETAIL_EVENT(DetailItemsTagsChangedEvent)
        DETAIL_EVENT(DetailFamiliesTagsChangedEvent)
        DETAIL_EVENT(DetailImagesTagsChangedEvent)
        DETAIL_EVENT(DetailFieldsChangedEvent)
        DETAIL_EVENT(DetailTagsChangedEvent)
        DETAIL_EVENT(ChangeFileEvent)
#undef DETAIL_EVENT
        return QStringLiteral("other");
    }

    CTheDocument& m_document;
};

class DetailsJobFile : public JobFileTest {
protected:
    void SetUp() override
    {
        JobFileTest::SetUp();
        const CStringW file = path(QStringLiteral("details.wkz")).toStdU16String();
        ASSERT_TRUE(document.NewFile(&file, 0, nullptr, false));
        ASSERT_TRUE(document.SaveFile());
        ASSERT_FALSE(document.IsModified());
    }

    void Reopen()
    {
        ASSERT_TRUE(document.SaveFile());
        ASSERT_TRUE(document.CloseFile());
        ASSERT_TRUE(document.OpenFile(path(QStringLiteral("details.wkz")).toStdU16String(), 0));
    }

    CTheDocumentWKZ& store() { return Store(document); }

    CTheDocument document{CTheDocument::StoreJobFile};
};

// One list setter of the store, the event it sends and the list it fills.
struct FieldListCase {
    const char* name;
    void (CTheDocumentImpl::*set)(const CDetailsFields&);
    const char* event;
    CDetailsFields CDetailsSetup::*list;
};

const FieldListCase kFieldLists[] = {
    {"File", &CTheDocumentImpl::SetFileDetailFields, "DetailFileFieldsChangedEvent", &CDetailsSetup::FileFields},
    {"Folders", &CTheDocumentImpl::SetFolderDetailFields, "DetailFoldersFieldsChangedEvent",
     &CDetailsSetup::FolderFields},
    {"Items", &CTheDocumentImpl::SetItemDetailFields, "DetailItemsFieldsChangedEvent", &CDetailsSetup::ItemFields},
    {"Families", &CTheDocumentImpl::SetFamilyDetailFields, "DetailFamiliesFieldsChangedEvent",
     &CDetailsSetup::FamilyFields},
    {"Images", &CTheDocumentImpl::SetImageDetailFields, "DetailImagesFieldsChangedEvent",
     &CDetailsSetup::ImageFields},
};

TEST_F(DetailsJobFile, EachFieldListSetterReplacesItsListGivesNewFieldsIdsAndSendsOnlyItsEvent)
{
    for (const FieldListCase& c : kFieldLists) {
        SCOPED_TRACE(c.name);
        CDetailsFields fields;
        fields.Add(CDetailsField(CObjectID(), QStringLiteral("New one")));
        fields.Add(CDetailsField(CObjectID(u"kept-id"), QStringLiteral("Kept")));
        fields.Add(CDetailsField(CObjectID(), QStringLiteral("New two"), DetailTypeInteger));

        DetailEventLog log(document);
        (store().*c.set)(fields);

        EXPECT_EQ(log.names, QStringList{QString::fromLatin1(c.event)});
        EXPECT_EQ(log.modifiedWhenSent, std::vector<bool>{false});
        EXPECT_FALSE(document.IsModified()) << "the edit that calls the setter marks the job";

        const CDetailsFields& stored = store().GetDetailFieldSets().*c.list;
        ASSERT_EQ(stored.GetCount(), 3);
        EXPECT_EQ(stored.GetAt(0).Name, QStringLiteral("New one"));
        EXPECT_EQ(stored.GetAt(1).Id, CObjectID(u"kept-id"));
        EXPECT_EQ(stored.GetAt(2).Type, LONG(DetailTypeInteger));
        EXPECT_EQ(stored.GetAt(0).Id.GetLength(), 22);
        EXPECT_EQ(stored.GetAt(2).Id.GetLength(), 22);
        EXPECT_NE(stored.GetAt(0).Id, stored.GetAt(2).Id);
        EXPECT_TRUE(fields.GetAt(0).Id.IsEmpty()) << "the caller's list is not changed";

        // Replacing again drops what the list held before.
        (store().*c.set)(CDetailsFields());
        EXPECT_EQ((store().GetDetailFieldSets().*c.list).GetCount(), 0);
    }
}

TEST_F(DetailsJobFile, AListWhoseFieldsAllHaveIdsIsKeptAsGiven)
{
    CDetailsFields fields;
    fields.Add(CDetailsField(CObjectID(u"a"), QStringLiteral("A")));
    store().SetFolderDetailFields(fields);
    EXPECT_TRUE(store().GetDetailFieldSets().FolderFields.SharesDataWith(fields));
}

TEST_F(DetailsJobFile, TagSetSettersCopyTheSetWithoutEventsOrModifiedFlag)
{
    struct Case {
        const char* name;
        void (CTheDocumentImpl::*set)(const CDetailsTagSet&);
        CDetailsTagSet CDetailsSetup::*tags;
    };
    const Case cases[] = {
        {"Folders", &CTheDocumentImpl::SetFolderTagSet, &CDetailsSetup::FolderTags},
        {"Items", &CTheDocumentImpl::SetItemTagSet, &CDetailsSetup::ItemTags},
        {"Families", &CTheDocumentImpl::SetFamilyTagSet, &CDetailsSetup::FamilyTags},
        {"Images", &CTheDocumentImpl::SetImageTagSet, &CDetailsSetup::ImageTags},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CDetailsTagSet tags;
        tags[CDetailsTagSet::SlotUnique] = CDetailsTag(QStringLiteral("<ID>"));
        tags[CDetailsTagSet::SlotSort] = CDetailsTag(QString(), 1);
        DetailEventLog log(document);
        (store().*c.set)(tags);
        tags[CDetailsTagSet::SlotUnique] = CDetailsTag(QStringLiteral("changed afterwards"));

        EXPECT_TRUE(log.names.isEmpty());
        EXPECT_FALSE(document.IsModified());
        const CDetailsTagSet& stored = store().GetDetailFieldSets().*c.tags;
        EXPECT_EQ(stored[CDetailsTagSet::SlotUnique].text, QStringLiteral("<ID>")) << "a copy is kept";
        EXPECT_EQ(stored[CDetailsTagSet::SlotSort].flag, 1);
    }
}

// The subjects' sort names and ID-text index, and the families' ID-text index, follow a
// replaced field list.
TEST_F(DetailsJobFile, TextCachesFollowAReplacedSubjectOrFamilyFieldList)
{
    CDetailsFields oldItems;
    oldItems.Add(CDetailsField(CObjectID(u"id1"), QStringLiteral("ID"), DetailTypeText, DetailSpecialUnique));
    oldItems.Add(CDetailsField(CObjectID(u"last1"), QStringLiteral("Last Name"), DetailTypeText,
                               DetailSpecialLastName));
    store().SetItemDetailFields(oldItems);
    CDetailsValues values;
    values.SetValue(CObjectID(u"id1"), VariantFromQString(QStringLiteral("A-1")));
    values.SetValue(CObjectID(u"id2"), VariantFromQString(QStringLiteral("B-2")));
    values.SetValue(CObjectID(u"last1"), VariantFromQString(QStringLiteral("Smith")));
    values.SetValue(CObjectID(u"last2"), VariantFromQString(QStringLiteral("Jones")));
    const CObjectID item = store().AddItemWithValues(CObjectID(), W("Ann"), values);
    ASSERT_EQ(store().FindItemByIdText(W("A-1")), QList<CObjectID>{item});
    ASSERT_EQ(store().GetItemSortName(item), W("Smith\t\t"));

    CDetailsFields newItems;
    newItems.Add(CDetailsField(CObjectID(u"id2"), QStringLiteral("ID"), DetailTypeText, DetailSpecialUnique));
    newItems.Add(CDetailsField(CObjectID(u"last2"), QStringLiteral("Last Name"), DetailTypeText,
                               DetailSpecialLastName));
    store().SetItemDetailFields(newItems);
    EXPECT_TRUE(store().FindItemByIdText(W("A-1")).isEmpty());
    EXPECT_EQ(store().FindItemByIdText(W("B-2")), QList<CObjectID>{item});
    EXPECT_EQ(store().GetItemSortName(item), W("Jones\t\t"));

    CDetailsFields oldFamilies;
    oldFamilies.Add(CDetailsField(CObjectID(u"id1"), QStringLiteral("ID"), DetailTypeText, DetailSpecialUnique));
    store().SetFamilyDetailFields(oldFamilies);
    const CObjectID family = store().AddFamily(CObjectID(), CObjectID(), W("Smith"), values);
    ASSERT_EQ(store().FindFamiliesByIdText(W("A-1")), QList<CObjectID>{family});
    CDetailsFields newFamilies;
    newFamilies.Add(CDetailsField(CObjectID(u"id2"), QStringLiteral("ID"), DetailTypeText, DetailSpecialUnique));
    store().SetFamilyDetailFields(newFamilies);
    EXPECT_TRUE(store().FindFamiliesByIdText(W("A-1")).isEmpty());
    EXPECT_EQ(store().FindFamiliesByIdText(W("B-2")), QList<CObjectID>{family});
}

TEST_F(DetailsJobFile, ReplacingTheJobValuesMarksTheJobAndSendsChangeFileEvent)
{
    CDetailsValues values;
    values.SetValue(CObjectID(u"school"), VariantFromQString(QStringLiteral("Hill Park")));
    DetailEventLog log(document);
    store().SetJobDetailValues(values);

    EXPECT_EQ(log.names, QStringList{QStringLiteral("ChangeFileEvent")});
    EXPECT_EQ(log.modifiedWhenSent, std::vector<bool>{true}) << "sinks see the job already marked";
    const CDetailsValues stored = store().GetJobDetailValues();
    EXPECT_TRUE(stored.SharesDataWith(values));
    EXPECT_EQ(VariantToQString(stored.GetValue(CObjectID(u"school"))), QStringLiteral("Hill Park"));
}

TEST_F(DetailsJobFile, SetJobDetailValueChangesOnlyWhatDiffers)
{
    const CObjectID field(u"not-a-job-field"); // the job file takes any id
    const VARIANT empty;
    VARIANT null;
    null.vt = VT_NULL;
    struct Step {
        const char* what;
        VARIANT value;
        bool modifies;
        bool present;
    };
    const Step steps[] = {
        {"a new value", VariantFromQString(QStringLiteral("x")), true, true},
        {"the same value", VariantFromQString(QStringLiteral("x")), false, true},
        {"another type", VariantFromI4(7), true, true},
        {"an equal number", VariantFromI4(7), false, true},
        {"an empty value removes it", empty, true, false},
        {"empty again", empty, false, false},
        {"null on a missing value", null, false, false},
        {"a value once more", VariantFromR8(1.5), true, true},
        {"null removes it too", null, true, false},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.what);
        DetailEventLog log(document);
        store().SetJobDetailValue(field, step.value);
        EXPECT_EQ(document.IsModified(), step.modifies);
        EXPECT_TRUE(log.names.isEmpty());
        const CDetailsValues values = store().GetJobDetailValues();
        EXPECT_EQ(values.HasValue(field), step.present);
        if (step.present) {
            EXPECT_TRUE(DetailValuesEqual(values.GetValue(field), step.value));
        }
        ASSERT_TRUE(document.SaveFile());
    }
}

TEST_F(DetailsJobFile, JobTagsAreStoredJoinedByTabsInSetOrder)
{
    DetailEventLog log(document);
    store().SetJobTags({W("B"), W("A")});
    EXPECT_EQ(store().GetDetails().jobTags, W("A\tB"));
    EXPECT_EQ(store().GetJobTags(), (std::set<CStringW>{W("A"), W("B")}));
    EXPECT_TRUE(document.IsModified());
    EXPECT_TRUE(log.names.isEmpty());

    ASSERT_TRUE(document.SaveFile());
    store().SetJobTags({});
    EXPECT_EQ(store().GetDetails().jobTags, CStringW());
    EXPECT_TRUE(store().GetJobTags().empty());
    EXPECT_TRUE(document.IsModified());
}

// Tags the field splitter would cut or unquote are written quoted; every other tag is
// written as it is, so the text stays what other readers of job files expect.
TEST_F(DetailsJobFile, EveryJobTagComesBackAsItWasSet)
{
    struct Case {
        std::set<CStringW> tags;
        CStringW stored;
    };
    const Case cases[] = {
        {{W("two words"), W("say \"hi\"")}, W("say \"hi\"\ttwo words")},
        {{W("\"quoted\""), W("plain")}, W("\"\"\"quoted\"\"\"\tplain")},
        {{W("\"")}, W("\"\"\"\"")},
        {{W("\"open"), W("z")}, W("\"\"\"open\"\tz")},
        {{W("a\tb"), W("c")}, W("\"a\tb\"\tc")},
        {{W("end\""), W("x")}, W("end\"\tx")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(QString::fromStdU16String(c.stored).toStdString());
        store().SetJobTags(c.tags);
        EXPECT_EQ(store().GetDetails().jobTags, c.stored);
        EXPECT_EQ(store().GetJobTags(), c.tags);
    }
}

TEST_F(DetailsJobFile, ValuesTagsAndSetupSurviveASaveAndAnOpen)
{
    CDetailsFields jobFields;
    jobFields.Add(CDetailsField(CObjectID(), QStringLiteral("School")));
    store().SetFileDetailFields(jobFields);
    const CObjectID school = store().GetDetailFieldSets().FileFields.GetAt(0).Id;
    CDetailsFields imageFields;
    imageFields.Add(CDetailsField(CObjectID(), QStringLiteral("Pose"), DetailTypeInteger));
    store().SetImageDetailFields(imageFields);
    const CObjectID pose = store().GetDetailFieldSets().ImageFields.GetAt(0).Id;
    CDetailsTagSet familyTags;
    familyTags[CDetailsTagSet::SlotUnique] = CDetailsTag(QStringLiteral("<Name>"));
    store().SetFamilyTagSet(familyTags);

    store().SetJobDetailValue(school, VariantFromQString(QStringLiteral("Hill Park")));
    store().SetJobDetailValue(CObjectID(u"loose"), VariantFromI4(12));
    const std::set<CStringW> tags{W("\"quoted\""), W("two words"), W("say \"hi\"")};
    store().SetJobTags(tags);

    Reopen();
    const CDetailsSetup& setup = store().GetDetailFieldSets();
    ASSERT_EQ(setup.FileFields.GetCount(), 1);
    EXPECT_EQ(setup.FileFields.GetAt(0).Id, school);
    ASSERT_EQ(setup.ImageFields.GetCount(), 1);
    EXPECT_EQ(setup.ImageFields.GetAt(0).Id, pose);
    EXPECT_EQ(setup.FamilyTags[CDetailsTagSet::SlotUnique].text, QStringLiteral("<Name>"));
    const CDetailsValues values = store().GetJobDetailValues();
    EXPECT_EQ(VariantToQString(values.GetValue(school)), QStringLiteral("Hill Park"));
    EXPECT_TRUE(DetailValuesEqual(values.GetValue(CObjectID(u"loose")), VariantFromI4(12)));
    EXPECT_EQ(store().GetJobTags(), tags);
    EXPECT_FALSE(document.IsModified());
}

// The detail-fields edit: what the user changed in the dialog, as the events tell it.
struct SetupEditCase {
    const char* name;
    std::function<void(CDetailsSetup&)> change;
    QStringList events;
};

CDetailsFields OneField(const char* name)
{
    CDetailsFields fields;
    fields.Add(CDetailsField(CObjectID(), QString::fromLatin1(name)));
    return fields;
}

CDetailsTagSet UniqueTag(const char* text)
{
    CDetailsTagSet tags;
    tags[CDetailsTagSet::SlotIdentifying] = CDetailsTag(QString::fromLatin1(text));
    tags[CDetailsTagSet::SlotUnique] = CDetailsTag(QString::fromLatin1(text));
    return tags;
}

TEST_F(DetailsJobFile, TheFieldsEditStoresWhatChangedWithTheKindEventsThenTheSummaries)
{
    const SetupEditCase cases[] = {
        {"nothing changed", [](CDetailsSetup&) {}, {}},
        {"only the image tags",
         [](CDetailsSetup& setup) { setup.ImageTags = UniqueTag("@Frame"); },
         {"DetailImagesTagsChangedEvent", "DetailTagsChangedEvent"}},
        {"the subject and family lists",
         [](CDetailsSetup& setup) {
             setup.ItemFields = OneField("Grade");
             setup.FamilyFields = OneField("Phone");
         },
         {"DetailItemsFieldsChangedEvent", "DetailFamiliesFieldsChangedEvent", "DetailFieldsChangedEvent"}},
        {"lists and tag sets of several kinds",
         [](CDetailsSetup& setup) {
             setup.ImageFields = OneField("Backdrop");
             setup.FileFields = OneField("School");
             setup.ItemTags = UniqueTag("@ID");
             setup.FolderTags = UniqueTag("@Room");
         },
         {"DetailFileFieldsChangedEvent", "DetailImagesFieldsChangedEvent", "DetailFoldersTagsChangedEvent",
          "DetailItemsTagsChangedEvent", "DetailFieldsChangedEvent", "DetailTagsChangedEvent"}},
    };
    for (const SetupEditCase& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(document.SaveFile());
        ScriptedDetailFieldsDialog dialog;
        dialog.edit = [&c](CDetailsSetup& setup) {
            c.change(setup);
            return true;
        };
        DetailEventLog log(document);
        document.OnDetailsFields();

        EXPECT_EQ(dialog.shown, 1);
        EXPECT_EQ(log.names, c.events);
        EXPECT_EQ(log.modifiedWhenSent, std::vector<bool>(c.events.size(), false)) << "marked after the events";
        EXPECT_EQ(document.IsModified(), !c.events.isEmpty());
    }
    EXPECT_EQ(store().GetDetailFieldSets().ItemTags, UniqueTag("@ID"));
    EXPECT_EQ(store().GetDetailFieldSets().ImageFields.GetAt(0).Name, QStringLiteral("Backdrop"));
}

TEST_F(DetailsJobFile, CancellingTheFieldsEditChangesNothing)
{
    const CDetailsSetup before = store().GetDetailFieldSets();
    ScriptedDetailFieldsDialog dialog;
    dialog.edit = [](CDetailsSetup& setup) {
        setup.ItemFields = OneField("Grade");
        setup.ItemTags = UniqueTag("@Grade");
        return false;
    };
    DetailEventLog log(document);
    EXPECT_TRUE(document.OnCommand(32812, nullptr));

    EXPECT_EQ(dialog.shown, 1);
    EXPECT_TRUE(log.names.isEmpty());
    EXPECT_FALSE(document.IsModified());
    EXPECT_TRUE(store().GetDetailFieldSets().ItemFields.IsEqual(before.ItemFields));
    EXPECT_EQ(store().GetDetailFieldSets().ItemTags, before.ItemTags);
}

TEST_F(DetailsJobFile, FieldsEditedInTheDialogSurviveASaveAndAnOpen)
{
    CDetailsFields items;
    items.Add(CDetailsField(CObjectID(u"age-id"), QStringLiteral("Age"), DetailTypeInteger));
    store().SetItemDetailFields(items);

    ScriptedDetailFieldsDialog dialog;
    dialog.edit = [](CDetailsSetup& setup) {
        // A rename keeps the id; a new field comes without one.
        CDetailsFields edited;
        CDetailsField renamed = setup.ItemFields.GetAt(0);
        renamed.Name = QStringLiteral("Years");
        edited.Add(renamed);
        edited.Add(CDetailsField(CObjectID(), QStringLiteral("Email"), DetailTypeText, DetailSpecialEmail));
        setup.ItemFields = edited;
        setup.ItemTags = UniqueTag("@Years\n@Email");
        return true;
    };
    document.OnDetailsFields();
    Reopen();

    const CDetailsSetup& setup = store().GetDetailFieldSets();
    ASSERT_EQ(setup.ItemFields.GetCount(), 2);
    EXPECT_EQ(setup.ItemFields.GetAt(0).Id, CObjectID(u"age-id"));
    EXPECT_EQ(setup.ItemFields.GetAt(0).Name, QStringLiteral("Years"));
    EXPECT_EQ(setup.ItemFields.GetAt(1).Name, QStringLiteral("Email"));
    EXPECT_EQ(setup.ItemFields.GetAt(1).Id.GetLength(), 22) << "the new field was given an id";
    EXPECT_EQ(setup.ItemFields.GetAt(1).Special, LONG(DetailSpecialEmail));
    EXPECT_EQ(setup.ItemTags[CDetailsTagSet::SlotUnique].text, QStringLiteral("@Years\n@Email"));
}

} // namespace
