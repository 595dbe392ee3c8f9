// Final images and image holders: the final-image modes and their scopes, holders attached
// to a page that get their picture only while they are drawn, and the keys of their frames.

#include "foundation/myexception.h"
#include "imaging/bitmapsources.h"
#include "imaging/objects/kinds.h"
#include "designbuilders.h"
#include "render/designrender.h"
#include "platform/prompt.h"
#include "platform/widetext.h"
#include "render/page.h"
#include "sheetjob.h"

#include <QFile>

#include <gtest/gtest.h>

#include <ostream>

using namespace ovuImage;
using namespace sheettest;

namespace {

// A page with no objects of its own: GetPageObject returns null whatever the index. The tests draw
// holders through a composite they build themselves and use the page only to attach and detach
// holders and to fetch final images.
class HolderPage final : public CPage {
public:
    explicit HolderPage(CTheDocument* document) : CPage(document) {}
    TOvuSize GetPageFrame() override { return TOvuSize{UNITS_INCH, 3, 4, 0}; }
    ImageObjectPtr GetPageObject(int) override { return nullptr; }
};

ImageObjectPtr Holder()
{
    ImageObjectPtr holder;
    CreateImageObject(KIND_IMAGE_HOLDER, &holder);
    // The cast result is used unchecked, so the kind created above has to be one whose object also
    // implements IImageHolder; with another kind this line would dereference null.
    std::dynamic_pointer_cast<IImageHolder>(holder)->SetPlacement(HolderPlacement{FIT_FILL});
    return holder;
}

ImageObjectPtr ContentOf(const ImageObjectPtr& holder)
{
    // Starts as null, which is what the tests compare with when the holder has nothing to hand
    // out.
    ImageObjectPtr content;
    std::dynamic_pointer_cast<IImageHolder>(holder)->GetContent(&content);
    return content;
}

// A picture file the job links to, gone or spoilt after it was added.
struct BrokenFileCase {
    StoreKind store;
    bool missing;
    // Only the start of the prompt's text; the test appends the path that the document gives for
    // the image.
    const char* message;
};
// GoogleTest finds this by argument-dependent lookup, so it has to stay in the same namespace as
// the struct; without it a failure would show the parameter as raw bytes.
void PrintTo(const BrokenFileCase& c, std::ostream* out) { *out << c.store.name << (c.missing ? " missing" : " spoilt"); }

class FinalImageFile : public ::testing::TestWithParam<BrokenFileCase> {};

} // namespace

// The file is good while it is loaded and linked and is broken only afterwards, so the failure
// comes from the later read for the final image and not from adding the picture.
TEST_P(FinalImageFile, AsksAbortRetryIgnoreAndIgnoreLeavesTheHolderEmpty)
{
    const BrokenFileCase& c = GetParam();
    SheetJob job(c.store);
    CTheDocument& document = job.Document();
    const QString file = QDir(job.Folder()).filePath(QStringLiteral("linked.png"));
    QImage pixels(40, 30, QImage::Format_RGB32);
    pixels.fill(Qt::blue);
    ASSERT_TRUE(pixels.save(file));
    ImagePtr picture;
    CreateImage(&picture);
    ASSERT_EQ(picture->LoadFile(file, 0), S_OK);
    CNewImageInfo info;
    info.Bitmap = picture;
    info.Path = file.toStdU16String();
    const CObjectID image = document.AddImage(ImageTypeIndividual, -1, info, 1, nullptr);
    // Everything below rests on the link: if the document had not kept the image as a linked file,
    // breaking that file would prove nothing.
    ASSERT_TRUE(document.IsLinkedImage(image));
    if (c.missing) {
        ASSERT_TRUE(QFile::remove(file));
    } else {
        QFile spoilt(file);
        // Truncate drops the PNG data first, so no valid header is left in front of the text. The
        // file is closed at the end of this branch, which flushes the text before the page reads
        // it.
        ASSERT_TRUE(spoilt.open(QIODevice::WriteOnly | QIODevice::Truncate));
        spoilt.write("not a picture");
    }
    HolderPage page(&document);
    // The path is asked from the document and not taken from the local variable, because the
    // prompt shows it in the form the document returns.
    const QString expected = QString::fromLatin1(c.message) + AsQString(document.GetImagePath(image));

    {
        ScriptedPrompts prompts;
        // The file is still broken after Retry, so a second question follows, and Ignore ends that
        // one with a null image instead of an exception.
        prompts.answer({IDRETRY, IDIGNORE});
        EXPECT_EQ(page.GetFinalImage(image), nullptr);
        ASSERT_EQ(prompts.asked().size(), 2u) << "Retry reads the file again";
        EXPECT_EQ(prompts.asked()[0].text, expected);
        EXPECT_EQ(prompts.asked()[0].style, UINT(MB_ABORTRETRYIGNORE | MB_ICONWARNING | MB_SYSTEMMODAL));
    }
    {
        ScriptedPrompts prompts;
        prompts.answer(IDABORT);
        try {
            page.GetFinalImage(image);
            ADD_FAILURE() << "Abort goes on to the caller";
        } catch (const CMyException& error) {
            // The error code tells the two failures apart: a missing file and one that exists but
            // holds no picture.
            EXPECT_EQ(error.code, c.missing ? E_CANNOT_FIND_IMAGE_FILE : E_CANNOT_OPEN_IMAGE_FILE);
        }
    }
    {
        // Drawn, the holder asks for its picture; Ignore leaves it empty and the page quiet.
        ScriptedPrompts prompts;
        prompts.answer(IDIGNORE);
        const ImageObjectPtr holder = Holder();
        page.AttachImageHolder(holder, CPage::HolderFinal, image, CObjectID(), 0);
        ImageObjectPtr root = Composite(3, 4);
        Place(root, holder, 1.5, 2, 3, 4);
        // The drawing still has to return a bitmap although its only holder stays empty.
        ASSERT_NE(RenderDesignToImage(&document, root, 300, 400), nullptr);
        EXPECT_EQ(prompts.asked().size(), 1u);
        EXPECT_EQ(ContentOf(holder), nullptr);
        // The page outlives this block, so the attachment is ended here by hand.
        page.DetachImageHolder(holder);
    }
}

INSTANTIATE_TEST_SUITE_P(Stores, FinalImageFile,
                         ::testing::Values(BrokenFileCase{kJobFile, true, "Cannot find bitmap image file "},
                                           BrokenFileCase{kJobFile, false, "Cannot open bitmap image file "},
                                           BrokenFileCase{kSqlJob, true, "Cannot find bitmap image file "},
                                           BrokenFileCase{kSqlJob, false, "Cannot open bitmap image file "}),
                         [](const auto& info) {
                             // GoogleTest takes only letters, digits and underscores in these
                             // names and needs each to be unique, hence the store's name joined
                             // with the kind of failure.
                             return std::string(info.param.store.name) + (info.param.missing ? "Missing" : "Spoilt");
                         });

TEST(FinalImages, ModesByTypeAndScopesRestoreTheirMaps)
{
    int anchor = 0;
    auto* document = reinterpret_cast<CTheDocument*>(&anchor); // a key only: never called
    const std::shared_ptr<CPage::FinalImages> images = CPage::FinalImages::Get(document);
    EXPECT_EQ(CPage::FinalImages::Get(document), images) << "one state per document";
    struct Case {
        std::map<int, int> modes;
        int type;
        int mode;
    };
    // A type's own entry wins, then entry 0, then mode 0. With {0: 2, 3: 1}, type 3 gives 1 and
    // type 1 falls back to 2; with {2: 1}, type 1 finds neither and gives 0.
    const Case cases[] = {
        {{}, 2, 0}, {{{2, 1}}, 2, 1}, {{{2, 1}}, 1, 0}, {{{0, 2}, {3, 1}}, 1, 2}, {{{0, 2}, {3, 1}}, 3, 1},
    };
    for (const Case& c : cases) {
        images->modes = c.modes;
        EXPECT_EQ(images->GetMode(c.type), c.mode);
    }
    // A map that differs from those of the scopes and is not empty, so the last check can tell a
    // restored map from a cleared one.
    images->modes = {{4, 2}};
    {
        CPage::FinalImageModeScope outer(document, 1);
        EXPECT_TRUE(images->UsesDrafts(3));
        {
            // Locals go in reverse order, so inner ends first and copy second. Outer's mode has to
            // survive both: a copy that put the saved map back at its own end would bring {4: 2}
            // back while outer is still alive.
            CPage::FinalImageModeScope copy = outer;
            CPage::FinalImageModeScope inner(document, 2);
            EXPECT_FALSE(images->UsesDrafts(3));
        }
        EXPECT_TRUE(images->UsesDrafts(3)) << "the inner scope put the outer map back";
    }
    EXPECT_EQ(images->modes, (std::map<int, int>{{4, 2}}));
}

TEST(FinalImages, HolderGetsItsPictureOnlyWhileDrawn)
{
    SheetJob job(kJobFile);
    CTheDocument& document = job.Document();
    // The 1 is the number given to ColourOf below, which ties the drawn pixel to this subject's
    // picture.
    job.AddSubject(QStringLiteral("Ann"), QStringLiteral("A"), 1);
    const QList<CObjectID> images = document.GetImagesOfType(ImageTypeIndividual);
    ASSERT_EQ(images.size(), 1);
    HolderPage page(&document);

    const ImageObjectPtr empty = Holder();
    page.AttachImageHolder(empty, CPage::HolderFinal, CObjectID(), CObjectID(), 0);
    EXPECT_FALSE(page.IsAttached(empty)) << "no image: no subscription";
    // Detaching a holder that got no subscription has to pass without an exception.
    page.DetachImageHolder(empty);

    const ImageObjectPtr holder = Holder();
    page.AttachImageHolder(holder, CPage::HolderFinal, images[0], CObjectID(), 0);
    EXPECT_TRUE(page.IsAttached(holder));
    try {
        // Attaching is not repeatable: a holder has to be detached before it can be attached
        // again, even with the same arguments.
        page.AttachImageHolder(holder, CPage::HolderFinal, images[0], CObjectID(), 0);
        ADD_FAILURE() << "attached twice";
    } catch (const CMyException& error) {
        EXPECT_EQ(error.code, E_UNEXPECTED);
    }
    EXPECT_EQ(ContentOf(holder), nullptr) << "nothing is loaded before the holder is drawn";

    ImageObjectPtr root = Composite(3, 4);
    Place(root, holder, 1.5, 2, 3, 4);
    // No document is passed to the drawing, so the picture has to come through the page the holder
    // is attached to.
    const QImage drawn = BitmapToQImage(RenderDesignToImage(nullptr, root, 300, 400));
    const QColor expected = ColourOf(1);
    // At 300 pixels for 3 units the scale is 100, so the holder's centre at 1.5, 2 falls on pixel
    // 150, 200.
    EXPECT_NEAR(drawn.pixelColor(150, 200).red(), expected.red(), 6);
    EXPECT_NEAR(drawn.pixelColor(150, 200).blue(), expected.blue(), 6);
    const ImageObjectPtr frame = ContentOf(holder);
    ASSERT_NE(frame, nullptr);
    ImagePtr held;
    std::dynamic_pointer_cast<IBitmapFrame>(frame)->GetImage(&held);
    EXPECT_EQ(held, nullptr) << "the picture is given back after the drawing";
    BYTE first[16] = {};
    // The key is read while the frame holds no bitmap, so it cannot depend on the picture being
    // loaded.
    frame->GetKey(first);

    RenderDesignToImage(nullptr, root, 300, 400);
    EXPECT_EQ(ContentOf(holder), frame) << "drawn twice: one frame";
    BYTE second[16] = {};
    frame->GetKey(second);
    // Wrapped in QByteArray to compare the 16 bytes; the bare arrays would be compared by address.
    EXPECT_EQ(QByteArray(reinterpret_cast<char*>(first), 16), QByteArray(reinterpret_cast<char*>(second), 16));

    page.DetachImageHolder(holder);
    EXPECT_FALSE(page.IsAttached(holder));
}

TEST(FinalImages, FrameKeysFollowImageCropAndAspect)
{
    CCropScale crop;
    const QByteArray plain = BitmapFrameKey(CObjectID(u"img"), crop, 2, 0);
    // Identifiers that differ only in case count as different images.
    EXPECT_NE(plain, BitmapFrameKey(CObjectID(u"IMG"), crop, 2, 0));
    EXPECT_NE(plain, BitmapFrameKey(CObjectID(u"img"), crop, 1, 0));
    CCropScale terms = crop;
    terms.TrimX = 4;
    terms.TrimY = 5;
    EXPECT_EQ(plain, BitmapFrameKey(CObjectID(u"img"), terms, 2, 0)) << "aspect off: its terms are not hashed";
    // The same 4 and 5 as before, but now the flag is on and they have to change the key.
    terms.HasTrim = true;
    EXPECT_NE(plain, BitmapFrameKey(CObjectID(u"img"), terms, 2, 0));
}
