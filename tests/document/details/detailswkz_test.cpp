// The detail setup and the job's own values and tags in the job-file store: the setters'
// events and what they leave of the modified flag, ids for new field definitions, the job
// tags text, and what a save and an open keep.

#include "../core/documentwkz_testing.h"
#include "../core/wkzjobmaker.h"
#include "detailfieldscontract.h"

#include "document/store/documentevents.h"
#include "document/details/details.h"
#include "platform/variant.h"

#include <functional>
#include <set>

namespace detailstest {

// The job-file maker of the detail-fields contract: its subject fields are its setup's.
class WkzDetailsMaker : public WkzJobMaker {
public:
    static constexpr bool kMarksTheJobModified = true;
    std::string StoredItemFieldNames()
    {
        QStringList names;
        const CDetailsFields& fields = Store().GetDetailFieldSets().ItemFields;
        for (int i = 0; i < fields.GetCount(); ++i)
            names << fields.GetAt(i).Name;
        return names.join(QLatin1Char(',')).toStdString();
    }
};

INSTANTIATE_TYPED_TEST_SUITE_P(JobFile, DetailFieldsContract, ::testing::Types<WkzDetailsMaker>);

} // namespace detailstest

namespace {

using wkztest::JobFileTest;

CStringW W(const char* text)
{
    return QString::fromUtf8(text).toStdU16String();
}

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

        EventLog log(document);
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
        EventLog log(document);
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
    EventLog log(document);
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
        EventLog log(document);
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
    EventLog log(document);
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

} // namespace
