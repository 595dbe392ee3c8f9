// The backgrounds and masks of copied images: a switched-on one comes across once per merge
// however many images use it, an image whose switch is off keeps none, and one that cannot
// be read asks Abort, Retry or Ignore with its code.

#include "imagemergejob.h"

#include "../core/documentwkz_testing.h"

#include "document/core/document.h"
#include "imaging/picturehelpers.h"
#include "document/merge/documentmerge.h"
#include "foundation/myexception.h"
#include "platform/prompt.h"


namespace {

using namespace mergeimagetest;

// A grey mask of the engine, read from a PNG file's bytes.
ovuImage::ImagePtr GreyMask(int width, int height, int level)
{
    // One level for all pixels, given as the byte of an 8-bit grey image, so it has to lie between
    // 0 and 255. Masks made with 200 and 90 are different pictures even when their sizes agree.
    QImage pixels(width, height, QImage::Format_Grayscale8);
    pixels.fill(level);
    return picturetest::Make(pixels);
}

using picturetest::SizeOf;

// Holds a source with three plain pictures and an empty target. No image has a background or mask
// until a test gives it one through UseBackground or UseMask; Copy then runs the step under test
// and the checks read the target.
class MergeBackgroundsMasksTest : public wkztest::JobFileTest {
protected:
    void SetUp() override
    {
        JobFileTest::SetUp();
        source = NewJob(QStringLiteral("source.wkz"));
        target = NewJob(QStringLiteral("target.wkz"));
        first = AddPicture(*source, ImageTypeIndividual, "first.png", Qt::red);
        second = AddPicture(*source, ImageTypeIndividual, "second.png", Qt::green);
        third = AddPicture(*source, ImageTypeIndividual, "third.png", Qt::blue);
    }
    void TearDown() override
    {
        // Both jobs are released before the base class tears down, the reverse of SetUp, so
        // neither document is still open when the base does its own clearing.
        source.reset();
        target.reset();
        JobFileTest::TearDown();
    }
    void UseBackground(const CObjectID& image, const CObjectID& background, bool on = true)
    {
        // The assignment and the switch are separate settings. With on set to false the image
        // still refers to the background but does not use it, which is the state the third image
        // is in.
        source->SetImageBackground(image, background);
        source->SetImageBackgroundOn(image, on);
    }
    void UseMask(const CObjectID& image, const CObjectID& mask, bool on = true)
    {
        source->SetImageMask(image, mask);
        source->SetImageMaskOn(image, on);
    }
    // Copies the images into the target and answers the copy of each source image.
    std::map<CObjectID, CObjectID> Copy()
    {
        // Only the images step runs, without folders or people. If the user's answer aborts it,
        // the exception passes straight through and the caller gets no map, although images copied
        // before that may already be in the target.
        FileMergeSettings settings;
        MergeData data(MergeData::ModeMerge, false, false, MergeData::PartAll, settings);
        CDocumentMerge merge(*target, *source, data);
        merge.MergeImages();
        return data.images;
    }

    std::unique_ptr<CTheDocument> source;
    std::unique_ptr<CTheDocument> target;
    CObjectID first, second, third;
};

TEST_F(MergeBackgroundsMasksTest, AMaskUsedByTwoImagesComesAcrossOnceAndIsSwitchedOn)
{
    const CObjectID oval = source->AddMask(GreyMask(40, 30, 200), u"oval.png");
    const CObjectID square = source->AddMask(GreyMask(40, 30, 90), u"square.png");
    UseMask(first, oval);
    UseMask(second, oval);
    UseMask(third, square, false); // off: not copied
    const std::map<CObjectID, CObjectID> copies = Copy();

    CTheDocumentImpl& copy = target->Impl();
    // The id is read from the first copy, because the target's id for the mask is not known
    // beforehand. The second copy must then show the same id, and the list of masks must hold that
    // one entry, which rules out a second copy of oval.png.
    const CObjectID mask = copy.GetImageMaskId(copies.at(first));
    ASSERT_FALSE(mask.IsEmpty());
    EXPECT_EQ(copy.GetImageMaskId(copies.at(second)), mask);
    EXPECT_TRUE(copy.IsImageMaskOn(copies.at(first)));
    EXPECT_TRUE(copy.IsImageMaskOn(copies.at(second)));
    // The switched-off image loses the reference itself, not just the switch, and square.png does
    // not turn up in the target's list either.
    EXPECT_TRUE(copy.GetImageMaskId(copies.at(third)).IsEmpty());
    EXPECT_FALSE(copy.IsImageMaskOn(copies.at(third)));
    EXPECT_EQ(copy.GetMasks(), QList<CObjectID>({mask}));
    EXPECT_EQ(target->GetMaskCode(mask), CStringW(u"oval.png"));
    EXPECT_EQ(SizeOf(copy.GetMaskImage(mask, 0, true)), QSize(40, 30));

    // What the target keeps after saving and opening it again.
    ASSERT_TRUE(target->SaveFile());
    // The ids collected before closing are used again after opening, so this also checks that
    // image and mask ids survive the file.
    ASSERT_TRUE(target->CloseFile());
    ASSERT_TRUE(target->OpenFile(path(QStringLiteral("target.wkz")).toStdU16String(), 0));
    EXPECT_EQ(target->Impl().GetImageMaskId(copies.at(second)), mask);
    EXPECT_EQ(SizeOf(target->Impl().GetImageMaskBitmap(copies.at(second), true)), QSize(40, 30));
}

TEST_F(MergeBackgroundsMasksTest, ABackgroundUsedByTwoImagesComesAcrossOnceWithItsCode)
{
    const CObjectID sky = source->AddBackground(Picture(60, 40, Qt::cyan), u"sky.jpg", nullptr);
    const CObjectID wall = source->AddBackground(Picture(60, 40, Qt::darkGray), u"wall.jpg", nullptr);
    UseBackground(first, sky);
    UseBackground(second, sky);
    UseBackground(third, wall, false);
    const std::map<CObjectID, CObjectID> copies = Copy();

    CTheDocumentImpl& copy = target->Impl();
    const CObjectID background = copy.GetImageBackgroundId(copies.at(first));
    ASSERT_FALSE(background.IsEmpty());
    EXPECT_EQ(copy.GetImageBackgroundId(copies.at(second)), background);
    EXPECT_TRUE(copy.IsImageBackgroundOn(copies.at(second)));
    EXPECT_TRUE(copy.GetImageBackgroundId(copies.at(third)).IsEmpty());
    EXPECT_EQ(copy.GetBackgrounds(), QList<CObjectID>({background}));
    EXPECT_EQ(target->GetBackgroundCode(background), CStringW(u"sky.jpg"));
    // Goes through the image rather than the background's id, so it needs both the reference and a
    // picture that can be read.
    EXPECT_FALSE(SizeOf(target->GetImageBackgroundBitmap(copies.at(first))).isEmpty());
}

TEST_F(MergeBackgroundsMasksTest, AnUnreadableBackgroundAsksWithItsCodeAndIgnoreLeavesTheImageWithoutIt)
{
    const CObjectID sky = source->AddBackground(Picture(60, 40, Qt::cyan), u"sky.jpg", nullptr);
    UseBackground(first, sky);
    // Takes away the stored picture, named "-" plus the id, but not the code, which the question
    // below still quotes. It has to happen before Copy, while the source still refers to the
    // background.
    DropFromJobFile(*source, QStringLiteral("source.wkz"), QStringLiteral("@Backgrounds"),
                    QStringLiteral("-") + sky.toQString());
    ScriptedPrompts prompts;
    // Answers are used up in order: Retry reads again, fails again and leads to a second question,
    // and Ignore ends it. That makes two questions for one background.
    prompts.answer({IDRETRY, IDIGNORE});
    const std::map<CObjectID, CObjectID> copies = Copy();
    ASSERT_EQ(prompts.asked().size(), 2u);
    EXPECT_EQ(prompts.asked()[0].text, QStringLiteral("Cannot access background image file sky.jpg\n"
                                                       "The stored picture of background \"sky.jpg\" is missing from the job file."));
    EXPECT_TRUE(target->Impl().GetImageBackgroundId(copies.at(first)).IsEmpty());
    EXPECT_TRUE(target->Impl().GetBackgrounds().isEmpty());
}

// One run of the unreadable mask test. The number of answers is also the number of questions
// expected, so a case must list exactly as many as the merge will ask for.
struct UnreadableCase {
    // Becomes the last part of the test's name, so it must be unique among the cases and made of
    // letters, digits or underscores.
    const char* name;
    std::vector<int> answers;
    bool aborts;
};

// GoogleTest finds this by argument lookup, so it must stay in the namespace of UnreadableCase.
// Without it a failure would show the case as raw bytes.
void PrintTo(const UnreadableCase& c, std::ostream* out) { *out << c.name; }

// Adds the parameter to the existing fixture. WithParamInterface is used because the fixture
// already brings the GoogleTest base class, which TestWithParam would bring a second time.
class MergeUnreadableMask : public MergeBackgroundsMasksTest, public ::testing::WithParamInterface<UnreadableCase> {};

// The source's mask stream is gone: the mask keeps its code and has no picture.
TEST_P(MergeUnreadableMask, AsksWithTheCodeAndAbortsOrGoesOnWithoutTheMask)
{
    const UnreadableCase& c = GetParam();
    const CObjectID oval = source->AddMask(GreyMask(40, 30, 200), u"oval.png");
    UseMask(first, oval);
    DropFromJobFile(*source, QStringLiteral("source.wkz"), QStringLiteral("@Masks"),
                    QStringLiteral("-") + oval.toQString());
    ScriptedPrompts prompts;
    for (const int answer : c.answers)
        prompts.answer(answer);

    // Declared outside the try block so that the checks at the end can read it. After an abort it
    // is still empty, hence the condition there.
    std::map<CObjectID, CObjectID> copies;
    try {
        copies = Copy();
        // Reached only when Copy returns, while the handler runs only when it throws, so each case
        // passes through one of the two checks. An exception of another type is not caught and
        // fails the test.
        EXPECT_FALSE(c.aborts) << "the merge went on";
    } catch (const CMyException& e) {
        EXPECT_TRUE(c.aborts);
        EXPECT_EQ(e.code, E_ABORT);
    }
    ASSERT_EQ(prompts.asked().size(), c.answers.size());
    for (const auto& asked : prompts.asked()) {
        EXPECT_EQ(asked.text, QStringLiteral("Cannot access mask image file oval.png"));
        // The style also carries bits for such things as the icon; the mask leaves only the choice
        // of buttons to compare.
        EXPECT_EQ(asked.style & MB_TYPEMASK, UINT(MB_ABORTRETRYIGNORE));
    }
    if (!c.aborts) {
        // Ignoring a mask costs the image nothing else: all three images are copied and mapped,
        // and the first simply has no mask.
        ASSERT_EQ(copies.size(), 3u);
        EXPECT_TRUE(target->Impl().GetImageMaskId(copies.at(first)).IsEmpty());
        EXPECT_TRUE(target->Impl().GetMasks().isEmpty());
    }
}

// The last argument turns each case into a readable suffix, such as Answers/MergeUnreadableMask
// and so on, ending in /RetryThenIgnore instead of /1.
INSTANTIATE_TEST_SUITE_P(Answers, MergeUnreadableMask,
                         ::testing::Values(UnreadableCase{"Ignore", {IDIGNORE}, false},
                                           UnreadableCase{"RetryThenIgnore", {IDRETRY, IDIGNORE}, false},
                                           UnreadableCase{"Abort", {IDABORT}, true}),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
