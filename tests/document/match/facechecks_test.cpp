// The comparison of the face templates of two images, and how the checks of matched faces
// get their face service: from the maker the program installed, or none.

#include "fakefaces.h"

#include "document/core/document.h"
#include "document/store/framehooks.h"
#include "faces/faces.h"
#include "faces/matchfaces.h"
#include "platform/profile.h"
#include "platform/prompt.h"
#include "support/optionsscope.h"

#include <QTemporaryDir>
#include <QWidget>

#include <gtest/gtest.h>

#include <stdexcept>

namespace matchtest {
namespace {

// Makes templates from plain texts; the fake service compares bytes, so equal texts stand for the
// same face.
QList<QByteArray> Templates(std::initializer_list<const char*> texts)
{
    QList<QByteArray> list;
    for (const char* text : texts)
        list << QByteArray(text);
    return list;
}

// One pair of template lists with the expected answer and the exact comparisons, in order, each
// written as "outer=inner".
struct DifferentCase {
    const char* name;
    QList<QByteArray> a, b;
    bool different;
    QStringList compared; // the shorter list is walked outside
};

// googletest finds this by the type's namespace and prints the name in failure messages in place
// of the raw bytes of the struct.
void PrintTo(const DifferentCase& c, std::ostream* out) { *out << c.name; }

class FacesDifferent : public ::testing::TestWithParam<DifferentCase> {
protected:
    QTemporaryDir dir;
    ProfileFileOverride profile{dir.filePath(QStringLiteral("profile.ini"))};
};

// Two lists count as the same when one pair reaches the score, and as different when none does.
// Two empty lists are not different, while one empty list against a filled one is, without a
// comparison being made.
TEST_P(FacesDifferent, NoTemplateOfTheShorterListReachesTheSameScoreWithTheOther)
{
    const DifferentCase& c = GetParam();
    FakeFaces faces;
    EXPECT_EQ(MatchFaces::AreFacesDifferent(faces, c.a, c.b), c.different);
    EXPECT_EQ(faces.compared, c.compared);
}

// With three templates against one, the single z of the second list is compared with x, y and z in
// turn. At equal lengths the first list is the outer one, which the order x=z, x=y, y=z, y=y
// shows.
INSTANTIATE_TEST_SUITE_P(
    Cases, FacesDifferent,
    ::testing::Values(DifferentCase{"both empty", {}, {}, false, {}},
                      DifferentCase{"first empty", {}, Templates({"x"}), true, {}},
                      DifferentCase{"second empty", Templates({"x"}), {}, true, {}},
                      DifferentCase{"shorter second is outer", Templates({"x", "y", "z"}), Templates({"z"}), false,
                                    {"z=x", "z=y", "z=z"}},
                      DifferentCase{"equal lengths take the first outer", Templates({"x", "y"}),
                                    Templates({"z", "y"}), false, {"x=z", "x=y", "y=z", "y=y"}},
                      DifferentCase{"no pair alike", Templates({"x"}), Templates({"y", "z"}), true, {"x=y", "x=z"}}),
    [](const ::testing::TestParamInfo<DifferentCase>& info) {
        // googletest accepts only letters, digits and underscores in parameter names, so "both
        // empty" becomes "both_empty". The cast is needed because isalnum is undefined for
        // negative char values.
        std::string name = info.param.name;
        for (char& ch : name)
            if (!isalnum(static_cast<unsigned char>(ch)))
                ch = '_';
        return name;
    });

TEST(FaceTemplateSame, TheOptionSetsTheScoreThatCountsAsTheSamePerson)
{
    const testsupport::OptionsScope options;
    FakeFaces faces; // equal templates score 0.9
    EXPECT_FALSE(MatchFaces::AreFacesDifferent(faces, Templates({"x"}), Templates({"x"})));
    // Raised above 0.9, the limit makes even equal templates count as different.
    GetOptions().FaceTemplateSame = 0.95;
    EXPECT_TRUE(MatchFaces::AreFacesDifferent(faces, Templates({"x"}), Templates({"x"})));
    // Lowered to 0.8, the limit lies under the 0.89 that unequal templates score, so x and y count
    // as the same person.
    GetOptions().FaceTemplateSame = 0.8;
    EXPECT_FALSE(MatchFaces::AreFacesDifferent(faces, Templates({"x"}), Templates({"y"})));
}

// The outer checks show that there is no service without a maker, before the scope and again once
// it has put the previous maker back.
TEST(FacesService, AcquiringAnswersTheInstalledMakersServiceOrNone)
{
    EXPECT_TRUE(AcquireFacesService(-1).isNull());
    const QSharedPointer<Faces> made(new FakeFaces);
    {
        FacesMakerScope scope([made] { return made; });
        EXPECT_EQ(AcquireFacesService(-1), made);
    }
    EXPECT_TRUE(AcquireFacesService(-1).isNull());
}

// The exception must not leave AcquireFacesService: its text is shown in exactly one prompt and
// the caller gets a null service.
TEST(FacesService, AMakerThatFailsIsReportedAndAnswersNone)
{
    ScriptedPrompts prompts;
    // The answer is queued before the call, since the prompt comes up inside it.
    prompts.answer(IDOK);
    FacesMakerScope scope([]() -> FacesPtr {
        throw std::runtime_error("Failed to create face detector/recognizer service.");
    });
    EXPECT_TRUE(AcquireFacesService(-1).isNull());
    ASSERT_EQ(prompts.asked().size(), 1u);
    EXPECT_TRUE(prompts.asked()[0].text.contains(QStringLiteral("Failed to create face detector")));
}

} // namespace
// A start state of the main window and the way the making of the service ends.
struct MainWindowCase {
    const char* name;
    bool disabledBefore;
    int outcome; // 0 a service, 1 none (the busy question, cancelled), 2 the maker fails
};

void PrintTo(const MainWindowCase& c, std::ostream* out)
{
    *out << c.name;
}

class FacesServiceWindow : public ::testing::TestWithParam<MainWindowCase> {};

TEST_P(FacesServiceWindow, TheMainWindowIsDisabledWhileTheServiceIsMadeAndComesBackAsItWas)
{
    const MainWindowCase& c = GetParam();
    QWidget window;
    window.setEnabled(!c.disabledBefore);
    FrameHooks hooks;
    hooks.mainWindow = [&window]() -> QWidget* { return &window; };
    // The hooks hold a reference to the local window, so the previous ones are kept here and put
    // back before the window goes.
    const FrameHooks previous = SetFrameHooks(hooks);
    ScriptedPrompts prompts;
    if (c.outcome == 2)
        prompts.answer(IDOK);
    // A maker that returns no service leads to a question, and Cancel ends it.
    if (c.outcome == 1)
        prompts.answer(IDCANCEL);
    // Starts as true, so the check below also fails if the maker is never called.
    bool enabledWhileMade = true;
    {
        FacesMakerScope scope([&]() -> FacesPtr {
            enabledWhileMade = window.isEnabled();
            if (c.outcome == 2)
                throw std::runtime_error("no models");
            return c.outcome == 0 ? FacesPtr(new FakeFaces) : FacesPtr();
        });
        EXPECT_EQ(AcquireFacesService(-1).isNull(), c.outcome != 0);
    }
    SetFrameHooks(previous);
    EXPECT_FALSE(enabledWhileMade);
    // A window that was disabled beforehand must stay disabled, so the earlier state has to be
    // restored, not simply enabled.
    EXPECT_EQ(window.isEnabled(), !c.disabledBefore);
    // Nothing may be left in the queue: this proves that the question or the failure message
    // really appeared.
    EXPECT_EQ(prompts.pendingAnswers(), 0);
}

INSTANTIATE_TEST_SUITE_P(Outcomes, FacesServiceWindow,
                         ::testing::Values(MainWindowCase{"Made", false, 0}, MainWindowCase{"None", false, 1},
                                           MainWindowCase{"Fails", false, 2},
                                           MainWindowCase{"MadeWhileDisabled", true, 0},
                                           MainWindowCase{"FailsWhileDisabled", true, 2}),
                         [](const ::testing::TestParamInfo<MainWindowCase>& info) { return std::string(info.param.name); });

} // namespace matchtest
