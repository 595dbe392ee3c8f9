// A sheet of a job drawn into a picture: a plate design of the job's templates folder with a
// name text, a barcode of the subject's code and a hole for the subject's picture, filled
// for the subject of a job file and of an SQL job; the picture is read back from a PNG file.

#include "imaging/objects/kinds.h"
#include "imaging/objects/textkinds.h"
#include "sheetplate.h"
#include "platform/widetext.h"
#include "render/designrender.h"
#include "render/sheetpageitems.h"
#include "sheetjob.h"
#include "support/colourpatch.h"

#include <QDir>
#include <QImage>

#include <gtest/gtest.h>

using namespace ovuImage;
using namespace sheettest;

namespace {

// Draws a sheet page straight into an image, without a printer, and checks the pixels at the
// places where the plate puts its parts. A SheetJob supplies the document, the subject and the
// saved plate; CSheetPageItems fills the plate for the current page, and RenderDesignToImage draws
// the object it returns. The result passes through a PNG file and is examined with Qt and ZXing.
// Both tests run for each pairing of store and page part, so the two parts must give the same
// picture.
constexpr int kDpi = 100;

// Takes the default symbology, Code 128, which is also what ReadBarcode looks for when no format
// is given.
ImageObjectPtr Plate() { return NameHoleCodePlate(); }

// The plate id must be the one the tests pass to SaveDesign. With Landscape off the page keeps the
// plate's upright shape, 4 wide and 6 high.
SheetDesignChoice OnePerPage()
{
    SheetDesignChoice choice;
    choice.PlateDesign = CObjectID(u"portrait");
    choice.Arrangement.Units = UNITS_INCH;
    choice.Arrangement.Landscape = false;
    return choice;
}

// Counts pixels whose grey value is below 100 of 255. QRect::bottom and right are the last row and
// column inside the rectangle, hence the <=; an empty area gives 0. The area must lie within the
// picture.
int DarkPixels(const QImage& picture, const QRect& area)
{
    int dark = 0;
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x)
            if (qGray(picture.pixel(x, y)) < 100)
                ++dark;
    return dark;
}

// Searches depth first, in the order of the items, and goes into nested composites. The root
// itself must be a composite. A null string means that a branch holds no text, and the search then
// moves on to the next item.
QString TextOfFirstText(const ImageObjectPtr& root)
{
    auto composite = std::dynamic_pointer_cast<IImageComposite>(root);
    LONG count = 0;
    composite->GetCount(&count);
    for (LONG i = 0; i < count; ++i) {
        ImageObjectPtr item;
        composite->GetItem(VariantFromI4(i), &item);
        if (auto text = std::dynamic_pointer_cast<ITextContent>(item)) {
            LONG n = 0;
            text->GetLength(&n);
            QString content;
            text->GetText(0, n - 1, &content);
            return content;
        }
        if (std::dynamic_pointer_cast<IImageComposite>(item)) {
            const QString inner = TextOfFirstText(item);
            if (!inner.isNull())
                return inner;
        }
    }
    return QString();
}

struct PartCase {
    StoreKind store;
    int part;
};
// GoogleTest finds this function through the namespace of PartCase and uses it to show the
// parameter in failure messages, so it must stay beside the type.
void PrintTo(const PartCase& c, std::ostream* out) { *out << c.store.name << " part " << c.part; }

class SheetRender : public ::testing::TestWithParam<PartCase> {};

} // namespace

TEST_P(SheetRender, NameBarcodeAndPictureStandWhereTheDesignPutsThem)
{
    SheetJob job(GetParam().store);
    CTheDocument& document = job.Document();
    const CObjectID subject = job.AddSubject(QStringLiteral("Ann Lee"), QStringLiteral("S-1042"), 1);
    job.SaveDesign(QStringLiteral("portrait"), DESIGN_PACK_PLATE_SIZED, QStringLiteral("Portrait"), Plate());

    CSheetPageItems sheet(&document, QStringLiteral("Proofs"), CItemsSet(true), OnePerPage(), SheetSettings());
    ASSERT_EQ(sheet.GetPageCount(), 1);
    // Pages count from 0 here. The frame and the page object are asked for without a page number
    // and belong to the page chosen by this call, so it has to come first.
    sheet.SetCurrentPage(0);
    const TOvuSize frame = sheet.GetPageFrame();
    EXPECT_EQ(frame.width, 4);
    EXPECT_EQ(frame.height, 6);
    const ImageObjectPtr page = sheet.GetPageObject(GetParam().part);
    ASSERT_NE(page, nullptr);
    // The plate was saved with "@name"; finding the subject's name shows that the template was
    // filled before anything is drawn.
    EXPECT_EQ(TextOfFirstText(page), QStringLiteral("Ann Lee"));
    EXPECT_FALSE(subject.IsEmpty());

    const QString file = QDir(job.Folder()).filePath(QStringLiteral("sheet.png"));
    // 400 x 600 pixels for 4 x 6 inches, so every position below is inches times 100.
    const ImagePtr rendered = RenderDesignToImage(&document, page, 4 * kDpi, 6 * kDpi);
    ASSERT_TRUE(rendered);
    // PNG loses nothing, so the tolerances below have to cover the drawing alone and not the file.
    ASSERT_EQ(rendered->SaveFile(file, FILETYPE_PNG, 24, 0), S_OK);
    const QImage picture(file);
    ASSERT_EQ(picture.size(), QSize(4 * kDpi, 6 * kDpi));

    // The name's frame as the plate places it: centred at 2 inches and 3.6 wide, it starts at 0.2
    // inches, or column 20.
    const QRect name(int(0.2 * kDpi), int(kNameTop * kDpi), int(3.6 * kDpi), int(kNameHeight * kDpi));
    EXPECT_GT(DarkPixels(picture, name), 200) << "the name is drawn in its frame";
    // Columns 5 to 64 beside the top of the hole. The hole is 2.25 inches wide around the middle,
    // so it starts at 0.875 inches, near column 87, and a picture drawn too wide or shifted left
    // would darken this patch.
    EXPECT_EQ(DarkPixels(picture, QRect(5, int(kHoleTop * kDpi), 60, 40)), 0) << "nothing left of the hole";

    const QColor hole = picture.pixelColor(2 * kDpi, int((kHoleTop + kHoleHeight / 2) * kDpi));
    const QColor expected = ColourOf(1);
    EXPECT_NEAR(hole.red(), expected.red(), 8);
    EXPECT_NEAR(hole.green(), expected.green(), 8);
    EXPECT_NEAR(hole.blue(), expected.blue(), 8);

    const QImage code = picture.copy(0, int(kCodeTop * kDpi) - 10, 4 * kDpi, int(kCodeHeight * kDpi) + 20);
    EXPECT_EQ(ReadBarcode(code), QStringLiteral("S-1042"));
    // The top of the page holds only the name, so the reader must come back empty; this shows that
    // the match above comes from the barcode strip.
    EXPECT_TRUE(ReadBarcode(picture.copy(0, 0, 4 * kDpi, int(kHoleTop * kDpi))).isEmpty());
}

// The same red patch as a phone (Display P3), a camera (Adobe RGB) and in sRGB, drawn on a
// sheet as the views draw it: the patch shows in sRGB.
TEST_P(SheetRender, PicturesInTheirOwnColourSpacesRenderInSrgb)
{
    using namespace colourpatch;
    // Each space gets a job of its own, so every sheet has one subject and one page, and the patch
    // is always on page 0.
    for (const auto space : {QColorSpace::DisplayP3, QColorSpace::AdobeRgb, QColorSpace::SRgb}) {
        SheetJob job(GetParam().store);
        CTheDocument& document = job.Document();
        job.AddSubject(QStringLiteral("Ann Lee"), QStringLiteral("S-1042"), 1, CObjectID(), QSize(300, 400),
                       PatchIn(space, QSize(300, 400)));
        job.SaveDesign(QStringLiteral("portrait"), DESIGN_PACK_PLATE_SIZED, QStringLiteral("Portrait"), Plate());
        CSheetPageItems sheet(&document, QStringLiteral("Proofs"), CItemsSet(true), OnePerPage(), SheetSettings());
        ASSERT_EQ(sheet.GetPageCount(), 1);
        sheet.SetCurrentPage(0);
        const ImagePtr rendered = RenderDesignToImage(&document, sheet.GetPageObject(GetParam().part), 4 * kDpi, 6 * kDpi);
        ASSERT_TRUE(rendered);
        const QString file = QDir(job.Folder()).filePath(QStringLiteral("sheet.png"));
        ASSERT_EQ(rendered->SaveFile(file, FILETYPE_PNG, 24, 0), S_OK);
        // The middle of the hole, column 200 and about row 270, well away from the picture's
        // edges, where scaling could blend in the background.
        const QRgb patch = QImage(file).pixel(2 * kDpi, int((kHoleTop + kHoleHeight / 2) * kDpi));
        std::printf("patch rendered sheet %s part %d %s: %s\n", GetParam().store.name, GetParam().part,
                    SpaceName(space), qPrintable(RgbText(patch)));
        EXPECT_TRUE(NearRgb(patch, kRed)) << SpaceName(space) << " " << qPrintable(RgbText(patch));
    }
}

// The part number is in the test name because each store appears twice and GoogleTest requires
// unique names.
INSTANTIATE_TEST_SUITE_P(Stores, SheetRender,
                         ::testing::Values(PartCase{kJobFile, 1}, PartCase{kJobFile, 2}, PartCase{kSqlJob, 1},
                                           PartCase{kSqlJob, 2}),
                         [](const auto& info) {
                             return std::string(info.param.store.name) + "Part" + std::to_string(info.param.part);
                         });
