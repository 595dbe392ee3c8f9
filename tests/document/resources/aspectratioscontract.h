#pragma once

// The contract of the aspect-ratio operations of the store interface, as one typed suite
// that both stores run (makers in resourcestoremakers.h):
//
//   INSTANTIATE_TYPED_TEST_SUITE_P(JobFile, AspectRatiosContract, ::testing::Types<WkzResourceStoreMaker>);
//
// It covers what both stores do with the list of individual images. The job file answers
// one list for every image type and ignores setting another type's; the SQL store keeps a
// list per type, with the entries of the job's enclosing scopes: those are store tests.

#include "aspectratio_testing.h"

#include "document/core/document.h"
#include "document/resources/aspectratios.h"
#include "document/images/imagetypes.h"
#include "foundation/event.h"
#include "support/scripteddialogs.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <vector>

namespace aspecttest {

// A list unlike any default: every part changed, head-guide fractions in whole percent
// (as the database keeps them).
inline CAspectRatioList Changed()
{
    CAspectRatioList list;
    list.Append(Ratio(u"4:5", 4, 5, 0x0000FF));
    list.Append(Ratio(u"Weit \u00C4\u20AC", 16, 9, 0x40FF00, false));
    list.Append(Ratio(u"1:1", 1, 1, 0xFFFFFF));
    list.ImageTrim = {true, 5, 7};
    list.HeadGuide.IsOn = true;
    list.HeadGuide.Center = 0.45f;
    list.HeadGuide.Top = 0.1f;
    list.HeadGuide.Bottom = 0.85f;
    list.HeadGuide.X = 3;
    list.HeadGuide.Y = 4;
    return list;
}

// Each AspectRatiosChangeEvent with the list of individual images as it stood then.
class AspectEventLog : public EventSink {
public:
    void Attach(CTheDocument& document)
    {
        m_document = &document;
        document.Subscribe(this);
    }
    long OnEvent(EventSource*, Event& event) override
    {
        if (IsEvent<AspectRatiosChangeEvent>(event))
            seen.push_back(m_document->GetAspectRatios(ImageTypeIndividual));
        else
            ++others;
        return 0;
    }

    std::vector<CAspectRatioList> seen;
    int others = 0;

private:
    CTheDocument* m_document = nullptr;
};

// Answers the aspect-ratio dialog with `edit` (its result: whether the user pressed OK).
class ScriptedAspectRatiosDialog : public testsupport::UnexpectedDocumentDialogs {
public:
    std::function<bool(CAspectRatioList&)> edit = [](CAspectRatioList&) { return false; };
    int shown = 0;

    bool EditAspectRatioList(CAspectRatioList& list, QWidget*) override
    {
        ++shown;
        return edit(list);
    }
};

template <class Maker>
class AspectRatiosContract : public ::testing::Test {
protected:
    void SetUp() override
    {
        const std::string missing = Maker::Missing();
        if (!missing.empty())
            GTEST_SKIP() << missing;
        m_maker = std::make_unique<Maker>();
        log.Attach(Document());
    }

    CTheDocument& Document() { return m_maker->Document(); }
    void Reopen() { m_maker->Reopen(); }

    std::unique_ptr<Maker> m_maker;
    AspectEventLog log; // leaves the document before the maker goes
};

TYPED_TEST_SUITE_P(AspectRatiosContract);

TYPED_TEST_P(AspectRatiosContract, TheListSetIsAnsweredAndComesBackAfterReopening)
{
    const CAspectRatioList list = Changed();
    this->Document().SetAspectRatios(ImageTypeIndividual, list);
    EXPECT_EQ(this->Document().GetAspectRatios(ImageTypeIndividual), list);

    this->Reopen();
    EXPECT_EQ(this->Document().GetAspectRatios(ImageTypeIndividual), list);
}

TYPED_TEST_P(AspectRatiosContract, SettingFiresOneEventWithTheNewListInPlace)
{
    const CAspectRatioList list = Changed();
    this->Document().SetAspectRatios(ImageTypeIndividual, list);
    ASSERT_EQ(this->log.seen.size(), 1u);
    EXPECT_EQ(this->log.seen[0], list);
    EXPECT_EQ(this->log.others, 0);

    this->Document().GetAspectRatios(ImageTypeIndividual); // reading fires nothing
    EXPECT_EQ(this->log.seen.size(), 1u);
}

TYPED_TEST_P(AspectRatiosContract, AShorterListReplacesALongerOneWholly)
{
    this->Document().SetAspectRatios(ImageTypeIndividual, Changed());
    CAspectRatioList shorter;
    shorter.Append(Ratio(u"2:3", 2, 3, 0x00FF00));
    this->Document().SetAspectRatios(ImageTypeIndividual, shorter);
    EXPECT_EQ(this->Document().GetAspectRatios(ImageTypeIndividual), shorter);

    this->Reopen();
    EXPECT_EQ(this->Document().GetAspectRatios(ImageTypeIndividual), shorter);

    // An empty list with defaults everywhere is a list too.
    this->Document().SetAspectRatios(ImageTypeIndividual, CAspectRatioList());
    this->Reopen();
    EXPECT_EQ(this->Document().GetAspectRatios(ImageTypeIndividual), CAspectRatioList());
}

TYPED_TEST_P(AspectRatiosContract, GetAnswersTheSameListObjectEachTime)
{
    CAspectRatioList& first = this->Document().GetAspectRatios(ImageTypeIndividual);
    this->Document().SetAspectRatios(ImageTypeIndividual, Changed());
    EXPECT_EQ(&this->Document().GetAspectRatios(ImageTypeIndividual), &first);
    EXPECT_EQ(first, Changed());
}

TYPED_TEST_P(AspectRatiosContract, EditingStoresWhatTheDialogAcceptsAndAnnouncesIt)
{
    ScriptedAspectRatiosDialog dialog;
    dialog.edit = [](CAspectRatioList& list) {
        list = Changed();
        return true;
    };
    this->Document().EditAspectRatios(nullptr);
    EXPECT_EQ(dialog.shown, 1);
    ASSERT_EQ(this->log.seen.size(), 1u);
    EXPECT_EQ(this->log.seen[0], Changed());

    this->Reopen();
    EXPECT_EQ(this->Document().GetAspectRatios(ImageTypeIndividual), Changed());
}

TYPED_TEST_P(AspectRatiosContract, ACancelledEditStoresAndAnnouncesNothing)
{
    this->Document().SetAspectRatios(ImageTypeIndividual, Changed());
    this->log.seen.clear();
    ScriptedAspectRatiosDialog dialog;
    dialog.edit = [](CAspectRatioList& list) {
        EXPECT_EQ(list, Changed()); // the dialog is shown the job's list
        return false;
    };
    this->Document().EditAspectRatios(nullptr);
    EXPECT_EQ(dialog.shown, 1);
    EXPECT_TRUE(this->log.seen.empty());

    this->Reopen();
    EXPECT_EQ(this->Document().GetAspectRatios(ImageTypeIndividual), Changed());
}

REGISTER_TYPED_TEST_SUITE_P(AspectRatiosContract, TheListSetIsAnsweredAndComesBackAfterReopening,
                            SettingFiresOneEventWithTheNewListInPlace, AShorterListReplacesALongerOneWholly,
                            GetAnswersTheSameListObjectEachTime, EditingStoresWhatTheDialogAcceptsAndAnnouncesIt,
                            ACancelledEditStoresAndAnnouncesNothing);

} // namespace aspecttest
