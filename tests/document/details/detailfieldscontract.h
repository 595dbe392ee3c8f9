#pragma once

// The contract of the detail-fields edit (the Fields command over the job's setup), one
// typed suite for both stores:
//
//   INSTANTIATE_TYPED_TEST_SUITE_P(JobFile, DetailFieldsContract, ::testing::Types<WkzJobMaker>);
//
// A maker is default-constructible; while it lives it holds a document with a new, empty job
// open in its store, whose detail setup is the store's own, and it answers:
//   static std::string Missing();  // why the store cannot run here; empty when it can
//   CTheDocument& Document();
//   void Reopen();                 // the job as a later session finds it
//   // The names of the job's own subject fields as the store keeps them, joined by ",";
//   // a job file answers from its setup, a database from its rows.
//   std::string StoredItemFieldNames();
//   static constexpr bool kMarksTheJobModified;  // a job file keeps what changed until it is
//                                               // saved and marks itself modified; a
//                                               // database writes at once and never is

#include "scripteddetailfields.h"

#include "document/core/document.h"
#include "document/details/details.h"
#include "document/store/documentimpl.h"
#include "support/documenteventlog.h"

#include <QStringList>

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace detailstest {

inline CDetailsFields OneField(const char* name)
{
    CDetailsFields fields;
    fields.Add(CDetailsField(CObjectID(), QString::fromLatin1(name)));
    return fields;
}

inline CDetailsTagSet UniqueTag(const char* text)
{
    CDetailsTagSet tags;
    tags[CDetailsTagSet::SlotIdentifying] = CDetailsTag(QString::fromLatin1(text));
    tags[CDetailsTagSet::SlotUnique] = CDetailsTag(QString::fromLatin1(text));
    return tags;
}

template <class Maker>
class DetailFieldsContract : public ::testing::Test {
protected:
    static constexpr bool kMarksModified = Maker::kMarksTheJobModified;

    void SetUp() override
    {
        const std::string missing = Maker::Missing();
        if (!missing.empty())
            GTEST_SKIP() << missing;
        m_maker = std::make_unique<Maker>();
    }

    CTheDocument& Document() { return m_maker->Document(); }
    CTheDocumentImpl& Store() { return m_maker->Document().Impl(); }
    const CDetailsSetup& StoredSetup() { return Store().GetDetailFieldSets(); }

    // The job with an integer subject field "Age" of its own, as a later session finds it;
    // the id the store gave it.
    CObjectID WithAge()
    {
        CDetailsFields items;
        items.Add(CDetailsField(CObjectID(), QStringLiteral("Age"), DetailTypeInteger));
        Store().SetItemDetailFields(items);
        m_maker->Reopen();
        return StoredSetup().ItemFields.GetAt(0).Id;
    }

    std::unique_ptr<Maker> m_maker;
};

TYPED_TEST_SUITE_P(DetailFieldsContract);

// What the user changed in the dialog, as the events tell it: the events of each kind that
// changed, then the summaries.
TYPED_TEST_P(DetailFieldsContract, TheFieldsEditStoresWhatChangedWithTheKindEventsThenTheSummaries)
{
    struct Case {
        const char* name;
        std::function<void(CDetailsSetup&)> change;
        QStringList events;
    };
    const Case cases[] = {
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
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(this->Document().SaveFile());
        ScriptedDetailFieldsDialog dialog;
        dialog.edit = [&c](CDetailsSetup& setup) {
            c.change(setup);
            return true;
        };
        EventLog log(this->Document());
        this->Document().OnDetailsFields();

        EXPECT_EQ(dialog.shown, 1);
        EXPECT_EQ(log.names, c.events);
        EXPECT_EQ(log.modifiedWhenSent, std::vector<bool>(c.events.size(), false)) << "marked after the events";
        EXPECT_EQ(this->Document().IsModified(), TestFixture::kMarksModified && !c.events.isEmpty());
    }
    EXPECT_EQ(this->StoredSetup().ItemTags, UniqueTag("@ID"));
    EXPECT_EQ(this->StoredSetup().ImageFields.GetAt(0).Name, QStringLiteral("Backdrop"));
}

TYPED_TEST_P(DetailFieldsContract, CancellingTheFieldsEditChangesNothing)
{
    this->WithAge();
    ASSERT_TRUE(this->Document().SaveFile());
    const CDetailsSetup before = this->StoredSetup();
    ScriptedDetailFieldsDialog dialog;
    dialog.edit = [](CDetailsSetup& setup) {
        setup.ItemFields = OneField("Grade");
        setup.ItemTags = UniqueTag("@Grade");
        return false;
    };
    EventLog log(this->Document());
    EXPECT_TRUE(this->Document().OnCommand(32812, nullptr));

    EXPECT_EQ(dialog.shown, 1);
    EXPECT_TRUE(log.names.isEmpty());
    EXPECT_FALSE(this->Document().IsModified());
    EXPECT_TRUE(this->StoredSetup().ItemFields.IsEqual(before.ItemFields));
    EXPECT_EQ(this->StoredSetup().ItemTags, before.ItemTags);
    EXPECT_EQ(this->m_maker->StoredItemFieldNames(), "Age");
}

TYPED_TEST_P(DetailFieldsContract, FieldsEditedInTheDialogSurviveAReopen)
{
    const CObjectID age = this->WithAge();
    ASSERT_FALSE(age.IsEmpty());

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
    EventLog log(this->Document());
    this->Document().OnDetailsFields();
    EXPECT_EQ(log.names, QStringList({"DetailItemsFieldsChangedEvent", "DetailItemsTagsChangedEvent",
                                      "DetailFieldsChangedEvent", "DetailTagsChangedEvent"}));
    this->m_maker->Reopen();

    const CDetailsSetup& setup = this->StoredSetup();
    ASSERT_EQ(setup.ItemFields.GetCount(), 2);
    EXPECT_EQ(setup.ItemFields.GetAt(0).Id, age) << "a rename keeps the field";
    EXPECT_EQ(setup.ItemFields.GetAt(0).Name, QStringLiteral("Years"));
    EXPECT_EQ(setup.ItemFields.GetAt(1).Name, QStringLiteral("Email"));
    EXPECT_EQ(setup.ItemFields.GetAt(1).Special, LONG(DetailSpecialEmail));
    EXPECT_FALSE(setup.ItemFields.GetAt(1).Id.IsEmpty()) << "the new field was given an id";
    if constexpr (TestFixture::kMarksModified) {
        EXPECT_EQ(setup.ItemFields.GetAt(1).Id.GetLength(), 22) << "a job file's ids are GUID texts";
    }
    EXPECT_NE(setup.ItemFields.GetAt(1).Id, age);
    EXPECT_EQ(setup.ItemTags[CDetailsTagSet::SlotUnique].text, QStringLiteral("@Years\n@Email"));
    EXPECT_EQ(this->m_maker->StoredItemFieldNames(), "Years,Email");
}

REGISTER_TYPED_TEST_SUITE_P(DetailFieldsContract, TheFieldsEditStoresWhatChangedWithTheKindEventsThenTheSummaries,
                            CancellingTheFieldsEditChangesNothing, FieldsEditedInTheDialogSurviveAReopen);

} // namespace detailstest
