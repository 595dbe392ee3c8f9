// A sheet laid out from the designs of a job's template folder: the library's sized plates
// and sheet layouts as the sheets see them.

#include "designer/designfile.h"
#include "designer/designs.h"
#include "imaging/objects/kinds.h"
#include "render/designrender.h"
#include "render/designslibrary.h"
#include "render/sheetpage.h"

#include <QDir>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace ovuImage;

namespace {

// A design of the kind on a 4 x 3 inch page with one box of the colour, saved in the folder.
void SaveDesign(const QString& path, int type, COLORREF colour, const std::u16string& title)
{
    auto design = NewDesign(type);
    design->m_description = title;
    const DesignObjectPtr root = design->GetObject(false);
    auto object = std::dynamic_pointer_cast<IImageObject>(root);
    ASSERT_EQ(object->SetFrame(TOvuSize{UNITS_INCH, 4, 3, 0}), S_OK);
    ImageObjectPtr fill;
    ASSERT_EQ(CreateImageObject(KIND_FILL, &fill), S_OK);
    std::dynamic_pointer_cast<IFillObject>(fill)->SetColors(colour, colour);
    const OvuFrame box{UNITS_INCH, 2, 1.5, 4, 3, 0};
    ASSERT_EQ(root->Insert(VARIANT(), QString(), &box, nullptr, fill), S_OK);
    ASSERT_TRUE(design->SaveTo(CDesignSource::FromFile(path)));
}

// A sheet page without subjects: its geometry alone.
class GeometryPage final : public CSheetPage {
public:
    GeometryPage(SheetDesignLibrary* library, const SheetDesignChoice& choice) : CSheetPage(nullptr, library, choice) {}
    bool BuildPages() override { return false; }
    ImageObjectPtr GetPageObject(int) override { return nullptr; }
};

} // namespace

TEST(DesignsLibrary, SheetsFindPlatesOfTheTemplateFolder)
{
    QTemporaryDir dir;
    SaveDesign(dir.filePath(QStringLiteral("wallet.pit")), DESIGN_PACK_PLATE_SIZED, 0x0000FF, u"Wallet");
    SaveDesign(dir.filePath(QStringLiteral("grid.pit")), DESIGN_SHEET_LAYOUT, 0x00FF00, u"Grid");
    CDesigns::SetFolderLists([](int) { return QStringList(); });
    CDesigns::StartWatching(); // a library scans its folders while the program watches them
    std::unique_ptr<CDesigns> designs = CDesigns::Create();
    designs->SetFolder(dir.path());
    DesignsLibrary library(*designs);

    const QList<SheetDesignLibrary::Entry> plates = library.Plates();
    ASSERT_EQ(plates.size(), 1);
    EXPECT_EQ(plates[0].name, CObjectID(u"wallet"));
    EXPECT_TRUE(library.HasPlate(CObjectID(u"WALLET"))) << "names are found whatever their case";
    EXPECT_FALSE(library.HasPlate(CObjectID(u"grid")));
    EXPECT_TRUE(library.HasLayout(CObjectID(u"grid")));
    EXPECT_EQ(library.GetVersionImage(CObjectID(u"missing"), false, false), nullptr);

    SheetDesignChoice choice;
    choice.PlateDesign = CObjectID(u"wallet");
    choice.Arrangement.Units = UNITS_INCH;
    choice.Arrangement.Across = 2;
    choice.Arrangement.Landscape = true;
    GeometryPage page(&library, choice);
    const TOvuSize size = page.GetPageSize();
    EXPECT_EQ(size.width, 8);
    EXPECT_EQ(size.height, 3);
    ASSERT_EQ(page.GetBlockCount(), 2);
    EXPECT_EQ(page.GetBlocks()[1].cx, 6);

    const QImage plate = RenderDesignToImage(nullptr, library.GetVersionImage(CObjectID(u"wallet"), false, false), 400, 400);
    EXPECT_EQ(plate.size(), QSize(400, 300));
    EXPECT_EQ(plate.pixelColor(200, 150), QColor(Qt::red));
    designs.reset();
    CDesigns::StopWatching();
    CDesigns::SetFolderLists(nullptr);
}
