// The policy that asks the user whether to try a missing background file again.

#include "document/store/onerror.h"
#include "foundation/comerror.h"
#include "platform/prompt.h"

#include <gtest/gtest.h>

namespace {

// One button press and what must follow: tryAgain is the expected return value of HandleError,
// aborted the expected state of the caller's flag.
struct AnswerCase {
    const char* name;
    int answer;
    bool withFlag;
    bool tryAgain;
    bool aborted;
};

// GoogleTest finds this by argument-dependent lookup and shows the case by its name instead of
// dumping its bytes.
void PrintTo(const AnswerCase& c, std::ostream* out) { *out << c.name; }

class OnErrorAnswers : public ::testing::TestWithParam<AnswerCase> {};

} // namespace

TEST_P(OnErrorAnswers, RetryTriesAgainAndAbortIsToldToTheCaller)
{
    const AnswerCase& c = GetParam();
    ScriptedPrompts prompts;
    prompts.answer(c.answer);
    bool aborted = false;
    // Without a flag the policy gets a null pointer, so the local aborted stays false whatever is
    // answered.
    OnErrorAbortRetryIgnore policy(c.withFlag ? &aborted : nullptr);
    EXPECT_EQ(policy.HandleError(QStringLiteral("Cannot access background image file sky.jpg")), c.tryAgain);
    EXPECT_EQ(aborted, c.aborted);
    // Fatal on a wrong count, because the next lines index the first prompt.
    ASSERT_EQ(prompts.asked().size(), 1u);
    EXPECT_EQ(prompts.asked()[0].text, QStringLiteral("Cannot access background image file sky.jpg"));
    EXPECT_EQ(prompts.asked()[0].style, MB_ABORTRETRYIGNORE | MB_ICONWARNING);
}

// Abort without a flag is not in this table: it throws instead of returning, so it has its own
// test below.
INSTANTIATE_TEST_SUITE_P(Answers, OnErrorAnswers,
                         ::testing::Values(AnswerCase{"retry", IDRETRY, true, true, false},
                                           AnswerCase{"ignore", IDIGNORE, true, false, false},
                                           AnswerCase{"abort with a flag", IDABORT, true, false, true},
                                           AnswerCase{"retry without a flag", IDRETRY, false, true, false}));

TEST(OnErrorAbortRetryIgnore, AbortWithoutAFlagRaisesEAbort)
{
    ScriptedPrompts prompts;
    prompts.answer(IDABORT);
    OnErrorAbortRetryIgnore policy;
    try {
        policy.HandleError(QStringLiteral("Cannot access background image file x"));
        // Reached only when HandleError returns; without it a missing exception would pass
        // unnoticed.
        ADD_FAILURE() << "no error raised";
    } catch (const _com_error& error) {
        EXPECT_EQ(error.Error(), E_ABORT);
    }
}
