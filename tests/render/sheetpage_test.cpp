// The geometry of a sheet from the designs of its job's library: a layout design's grid as
// blocks, and plates halved for duplex cutting.

#include "designbuilders.h"
#include "imaging/objects/kinds.h"
#include "render/sheetpage.h"
#include "sheetjob.h"

#include <gtest/gtest.h>

using namespace ovuImage;
using namespace sheettest;

namespace {

// Checks the geometry that CSheetPage works out from designs in a job's library. GeometryPage adds
// only what the base class needs to be created, and lets a test choose the side through its public
// flag. Each test saves its designs first, names them in a SheetDesignChoice, and then asks the
// page for its blocks or its plate halves.
class GeometryPage final : public CSheetPage {
public:
    GeometryPage(CTheDocument* document, const SheetDesignChoice& choice) : CSheetPage(document, choice) {}
    bool BuildPages() override { return false; }
    bool IsBackSide() override { return back; }
    ImageObjectPtr GetPageObject(int) override { return nullptr; }
    bool back = false;
};

// The grid gets no size here; the frame given to Place decides how large its cells are.
ImageObjectPtr Grid(SHORT across, SHORT down)
{
    ImageObjectPtr grid;
    CreateImageObject(KIND_GRID, &grid);
    std::dynamic_pointer_cast<IGridObject>(grid)->SetAcross(across);
    std::dynamic_pointer_cast<IGridObject>(grid)->SetDown(down);
    return grid;
}

} // namespace

TEST(SheetPage, LayoutGridCellsAreTheBlocksMirroredOnTheBack)
{
    SheetJob job(kJobFile);
    ImageObjectPtr layout = Composite(8, 10);
    Place(layout, Grid(2, 3), 4, 5.5, 6, 9); // cells of 3 x 3 inches from (1, 1)
    job.SaveDesign(QStringLiteral("layout"), DESIGN_SHEET_LAYOUT, QStringLiteral("Layout"), layout);
    job.SaveDesign(QStringLiteral("plate"), DESIGN_PACK_PLATE_SIZED, QStringLiteral("Plate"), Composite(3, 3));
    SheetDesignChoice choice;
    // A design is found by its file name without the extension, so this id must match the name
    // given to SaveDesign.
    choice.PlateDesign = CObjectID(u"plate");
    choice.Arrangement.Units = UNITS_INCH;
    choice.Arrangement.Flags = SheetArrangement::LayoutBackground | SheetArrangement::DuplexCutTopBottom;
    choice.Arrangement.LayoutDesign = CObjectID(u"layout");
    GeometryPage page(&job.Document(), choice);
    EXPECT_EQ(page.GetPageSize().width, 8);
    EXPECT_EQ(page.GetPageFrame().height, 10);
    ASSERT_EQ(page.GetBlockCount(), 6);
    EXPECT_NEAR(page.GetBlocks()[0].cx, 2.5, 1e-9);
    EXPECT_NEAR(page.GetBlocks()[0].cy, 2.5, 1e-9);
    EXPECT_NEAR(page.GetBlocks()[1].cx, 5.5, 1e-9);
    EXPECT_NEAR(page.GetBlocks()[5].cy, 8.5, 1e-9);
    // Turned after the blocks were already read once: GetBlocks has to follow the side at each
    // call.
    page.back = true;
    EXPECT_NEAR(page.GetBlocks()[0].cx, 5.5, 1e-9);
    EXPECT_NEAR(page.GetBlocks()[1].cx, 2.5, 1e-9);

    // A layout that the library does not hold gives no blocks and an empty frame, not an
    // exception.
    choice.Arrangement.LayoutDesign = CObjectID(u"gone");
    GeometryPage missing(&job.Document(), choice);
    EXPECT_EQ(missing.GetBlockCount(), 0);
    EXPECT_EQ(missing.GetPageFrame().width, 0);
}

// The fill at 7 of 10 lies in the right half. The front shows that half moved left by 5, so the
// fill sits at 7 - 5 = 2; the back keeps it at 7, outside its width of 5.
TEST(SheetPage, PlateCutLeftRightShowsItsRightHalfOnTheFront)
{
    SheetJob job(kJobFile);
    ImageObjectPtr plate = Composite(10, 8);
    ImageObjectPtr fill;
    CreateImageObject(KIND_FILL, &fill);
    Place(plate, fill, 7, 4, 1, 1);
    job.SaveDesign(QStringLiteral("plate"), DESIGN_PACK_PLATE_SIZED, QStringLiteral("Plate"), plate);
    SheetDesignChoice choice;
    choice.PlateDesign = CObjectID(u"plate");
    choice.Arrangement.Units = UNITS_INCH;
    choice.Arrangement.Flags = SheetArrangement::DuplexCutLeftRight;
    GeometryPage page(&job.Document(), choice);
    for (int side : {SheetFront, SheetBack}) {
        const ImageObjectPtr half = page.GetPlateObject(side, false, false);
        TOvuSize size;
        half->GetFrame(&size);
        EXPECT_EQ(size.width, 5) << side;
        EXPECT_EQ(size.height, 8) << side;
        OvuFrame frame;
        std::dynamic_pointer_cast<IImageComposite>(half)->GetItemFrame(VariantFromI4(0), &frame);
        EXPECT_EQ(frame.cx, side == SheetFront ? 2 : 7) << side;
    }
    EXPECT_EQ(page.GetCopies(), 1);
}
