#include "platform/prompt.h"

#include <QCoreApplication>

#include <gtest/gtest.h>

#include <functional>


namespace {

TEST(ScriptedPrompts, AnswersInOrderAndRecordsWhatWasAsked)
{
    ScriptedPrompts prompts;
    prompts.answer({IDYES, IDCANCEL});

    EXPECT_EQ(PromptMessageBox("Save it now?", "Quillmar", MB_YESNOCANCEL), IDYES);
    EXPECT_EQ(AfxMessageBox("Second", MB_OKCANCEL | MB_ICONWARNING), IDCANCEL);

    ASSERT_EQ(prompts.asked().size(), 2u);
    EXPECT_EQ(prompts.asked()[0].text, "Save it now?");
    EXPECT_EQ(prompts.asked()[0].caption, "Quillmar");
    EXPECT_EQ(prompts.asked()[0].style, MB_YESNOCANCEL);
    EXPECT_EQ(prompts.asked()[1].caption, QCoreApplication::applicationName());
    EXPECT_EQ(prompts.asked()[1].style, MB_OKCANCEL | MB_ICONWARNING);
    EXPECT_EQ(prompts.pendingAnswers(), 0);
}

TEST(ScriptedPrompts, AnUnansweredBoxIsRaisedRecordedAndReported)
{
    std::vector<QString> reported;
    ScriptedPrompts::setFailureHook([&](const ScriptedPrompts::Asked& a) { reported.push_back(a.text); });
    {
        ScriptedPrompts prompts;
        EXPECT_THROW(AfxMessageBox("Nobody answers"), ScriptedPrompts::UnansweredPrompt);
        ASSERT_EQ(prompts.unanswered().size(), 1u);
        EXPECT_EQ(prompts.unanswered()[0].text, "Nobody answers");
    }
    ScriptedPrompts::setFailureHook(nullptr);
    EXPECT_EQ(reported, std::vector<QString>{"Nobody answers"});
}

TEST(ScriptedPrompts, RestoresTheServiceItReplaced)
{
    PromptService* before = &GetPromptService();
    {
        ScriptedPrompts outer;
        outer.answer(IDOK);
        {
            ScriptedPrompts inner;
            inner.answer(IDNO);
            EXPECT_EQ(&GetPromptService(), &inner);
            EXPECT_EQ(AfxMessageBox("inner", MB_YESNO), IDNO);
        }
        EXPECT_EQ(&GetPromptService(), &outer);
        EXPECT_EQ(AfxMessageBox("outer"), IDOK);
        EXPECT_EQ(outer.asked().size(), 1u);
    }
    EXPECT_EQ(&GetPromptService(), before);
}

TEST(ApplicationTitle, IsTheApplicationNameUnlessSet)
{
    EXPECT_EQ(ApplicationTitle(), QCoreApplication::applicationName());
    SetApplicationTitle("Quillmar");
    EXPECT_EQ(ApplicationTitle(), "Quillmar");
    SetApplicationTitle(QString());
    EXPECT_EQ(ApplicationTitle(), QCoreApplication::applicationName());
}

struct DefaultCase {
    UINT style;
    int answer;
};

class LogPromptsDefault : public ::testing::TestWithParam<DefaultCase> {};

// With no service installed nothing waits for a window: the default button answers.
TEST_P(LogPromptsDefault, AnswersTheDefaultButtonWhileNoServiceIsInstalled)
{
    PromptService* program = SetPromptService(nullptr);
    const bool logInForce = dynamic_cast<LogPrompts*>(&GetPromptService()) != nullptr;
    const int answer = AfxMessageBox("Nobody is looking\n", GetParam().style);
    SetPromptService(program);
    EXPECT_TRUE(logInForce);
    EXPECT_EQ(answer, GetParam().answer);
}

INSTANTIATE_TEST_SUITE_P(Styles, LogPromptsDefault,
                         ::testing::Values(DefaultCase{MB_OK, IDOK}, DefaultCase{MB_YESNO, IDYES},
                                           DefaultCase{MB_YESNO | MB_DEFBUTTON2, IDNO},
                                           DefaultCase{MB_YESNOCANCEL | MB_DEFBUTTON3, IDCANCEL},
                                           DefaultCase{MB_CANCELTRYCONTINUE | MB_DEFBUTTON2, IDTRYAGAIN},
                                           DefaultCase{MB_RETRYCANCEL | MB_DEFBUTTON4, IDRETRY}));

TEST(PromptDisplayText, DropsTheTrailingLineBreaksOnly)
{
    EXPECT_EQ(PromptDisplayText("Catastrophic failure\r\n"), "Catastrophic failure");
    EXPECT_EQ(PromptDisplayText("one\ntwo\n\n"), "one\ntwo");
}

} // namespace
