// The properties command of a job file: the "File Properties" sheet (answered by a script
// here) and what the job keeps of it.

#include "documentwkz_testing.h"
#include "storefixture.h"

#include "document/core/workspaces.h"
#include "document/images/imagetypes.h"
#include "document/store/documentdialogs.h"
#include "document/store/documentevents.h"
#include "support/scripteddialogs.h"

#include <algorithm>
#include <functional>
#include <typeinfo>

using namespace wkztest;

namespace {

// The tests run the document's EditProperties against a scripted sheet, then read the outcome back
// from the document, its store and the event log. The fixture creates a job file, saves it and
// only then subscribes the log, so a changed flag or an event after that stems from the test's own
// steps. Edit installs the script that plays the user and opens the sheet; an empty script plays
// Cancel. Where a test asks whether a value really reached the file, it saves, closes and opens
// the job again before looking.
CStringW W(const QString& text) { return text.toStdU16String(); }

// The sheet: what it was shown, and an edit of the values (none: Cancel).
class ScriptedPropertiesSheet : public testsupport::UnexpectedDocumentDialogs {
public:
    std::function<void(CJobFileProperties&)> edit;
    std::vector<CJobFileProperties> shown;

    bool EditJobFileProperties(QWidget*, CJobFileProperties& properties) override
    {
        // The copy is taken before the script runs, so shown holds what the document offered and
        // not what the script made of it.
        shown.push_back(properties);
        // Besides meaning Cancel, this test keeps an empty function from being called, which would
        // throw std::bad_function_call.
        if (!edit)
            return false;
        edit(properties);
        return true;
    }
};

class JobFileProperties : public JobFileTest {
protected:
    void SetUp() override
    {
        JobFileTest::SetUp();
        const CStringW file = W(path("properties.wkz"));
        ASSERT_TRUE(document.NewFile(&file, 0, nullptr, false));
        // Saving leaves the new job unmodified, the state from which the Cancel and OK tests tell
        // whether an edit marked it.
        ASSERT_TRUE(document.SaveFile());
        document.Subscribe(&m_events);
    }
    void TearDown() override
    {
        // The log is declared after the document and so is destroyed before it; unsubscribing here
        // keeps the document from sending to a log that is gone.
        document.Unsubscribe(&m_events);
        JobFileTest::TearDown();
    }

    void Edit(std::function<void(CJobFileProperties&)> edit)
    {
        m_sheet.edit = std::move(edit);
        document.EditProperties(nullptr);
    }

    // An individual image given the number, as indexed images are.
    CObjectID AddNumbered(int number)
    {
        CNewImageInfo info;
        info.Path = W(QStringLiteral("/shoot/%1.jpg").arg(number));
        return document.AddIndexedImage(ImageTypeIndividual, number, info, 1, nullptr);
    }

    CTheDocument document{CTheDocument::StoreJobFile};
    ScriptedPropertiesSheet m_sheet;
    EventLog m_events;
};

} // namespace

TEST_F(JobFileProperties, TheSheetShowsTheJobsValuesInKilobytes)
{
    Edit(nullptr);
    ASSERT_EQ(m_sheet.shown.size(), 1u);
    const CJobFileProperties& shown = m_sheet.shown.front();
    EXPECT_FALSE(shown.indexed);
    EXPECT_EQ(shown.primaryFirst, document.GetPrimaryImageFirst());
    // The sheet counts in units of 1024 bytes while the document answers in bytes, hence the
    // factor.
    EXPECT_EQ(shown.previewSize * 1024, document.GetDraftImageSize(ImageTypeIndividual));
    EXPECT_EQ(shown.importSize, 0);
    EXPECT_TRUE(shown.workspaceCode.empty());
}

TEST_F(JobFileProperties, CancelChangesNothingAndSendsNothing)
{
    Edit(nullptr);
    EXPECT_FALSE(document.IsModified());
    EXPECT_TRUE(m_events.names.empty());
}

TEST_F(JobFileProperties, OkWithoutChangesStillMarksTheJobModified)
{
    Edit([](CJobFileProperties&) {});
    // OK alone sets the flag and sends the general event, with no comparison of old and new
    // values; the event for the image order is sent only if that value really changed.
    EXPECT_TRUE(document.IsModified());
    EXPECT_EQ(m_events.Count<PropertiesChangeEvent>(), 1);
    EXPECT_EQ(m_events.Count<PrimaryImageIsFirstChangeEvent>(), 0);
}

TEST_F(JobFileProperties, TheValuesAreKeptInBytesAndSurviveTheSave)
{
    // GetWorkspaces hands out the list itself, shared beyond this test, so a copy is kept to put
    // back at the end.
    const CWorkspaces savedWorkspaces = GetWorkspaces();
    CWorkspace studio;
    studio.code = QStringLiteral("Studio");
    GetWorkspaces().Add(studio);
    // Taking the opposite of the current value guarantees a change, and with it the one event
    // expected below, whatever the default is.
    const bool primaryFirst = !document.GetPrimaryImageFirst();
    Edit([&](CJobFileProperties& properties) {
        properties.indexed = true;
        properties.primaryFirst = primaryFirst;
        properties.importSize = 2048;
        properties.previewSize = 96;
        properties.workspaceCode = u"Studio";
    });
    EXPECT_EQ(m_events.Count<PrimaryImageIsFirstChangeEvent>(), 1);
    EXPECT_EQ(m_events.Count<PropertiesChangeEvent>(), 1);
    EXPECT_EQ(document.GetDraftImageSize(ImageTypeIndividual), 96 * 1024);
    ASSERT_TRUE(document.SaveFile());
    ASSERT_TRUE(document.CloseFile());

    // From here on the values come from the file: 2048 in the sheet is 2097152 bytes in the store,
    // and 96 is 98304.
    ASSERT_TRUE(document.OpenFile(W(path("properties.wkz")), 9));
    EXPECT_TRUE(document.HasIndexedImages(ImageTypeIndividual));
    EXPECT_EQ(document.GetPrimaryImageFirst(), primaryFirst);
    EXPECT_EQ(document.GetWorkspaceCode(), CStringW(u"Studio"));
    EXPECT_EQ(Store(document).GetFinalBitmapBudget(), 2048u * 1024u);
    Edit(nullptr);
    EXPECT_EQ(m_sheet.shown.back().importSize, 2048);
    EXPECT_EQ(m_sheet.shown.back().previewSize, 96);
    GetWorkspaces() = savedWorkspaces;
}

TEST_F(JobFileProperties, SizesOutsideWhatTheJobKeepsAreHeldAtTheEnds)
{
    Edit([](CJobFileProperties& properties) {
        properties.importSize = -5;
        properties.previewSize = 0x7FFFFFFF;
    });
    // A negative size is raised to 0 instead of wrapping to a huge unsigned number.
    EXPECT_EQ(Store(document).GetFinalBitmapBudget(), 0u);
    // 0x7FFFFFFF kilobytes do not fit 32 bits as bytes, so the size is held at the largest whole
    // kilobyte: 4194303 * 1024 = 4294966272. That is beyond a signed 32-bit number, hence the
    // comparison as DWORD.
    EXPECT_EQ(DWORD(document.GetDraftImageSize(ImageTypeIndividual)), (0xFFFFFFFFu / 1024u) * 1024u);
}

TEST_F(JobFileProperties, TurningIndexedOffNumbersTheImagesInOrderAndOnKeepsTheNumbers)
{
    Edit([](CJobFileProperties& properties) { properties.indexed = true; });
    // The numbers 3 and 7 leave gaps on purpose: renumbering in order must give 1 and 2, which
    // cannot be mistaken for the old numbers.
    const CObjectID third = AddNumbered(3);
    const CObjectID seventh = AddNumbered(7);
    ASSERT_EQ(document.GetImageNumber(seventh), 7);

    Edit([](CJobFileProperties& properties) { properties.indexed = true; });
    EXPECT_EQ(document.GetImageNumber(third), 3) << "turning it on again renumbers nothing";
    EXPECT_EQ(document.GetImageNumber(seventh), 7);

    Edit([](CJobFileProperties& properties) { properties.indexed = false; });
    EXPECT_FALSE(document.HasIndexedImages(ImageTypeIndividual));
    EXPECT_EQ(document.GetImageNumber(third), 1);
    EXPECT_EQ(document.GetImageNumber(seventh), 2);
    EXPECT_EQ(document.GetImageByNumber(2, ImageTypeIndividual), seventh);
}
