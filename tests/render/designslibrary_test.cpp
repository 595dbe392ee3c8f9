// A sheet laid out from the designs of a job's templates folder: the library's sized plates
// and sheet layouts as the sheets see them, for a job file and for an SQL job.

#include "imaging/bitmapsources.h"
#include "imaging/objects/kinds.h"
#include "designbuilders.h"
#include "render/designrender.h"
#include "render/designslibrary.h"
#include "render/sheetpage.h"
#include "sheetjob.h"
#include "document/core/workspaces.h"
#include "document/store/documentdialogs.h"
#include "support/answeringprompt.h"
#include "support/scripteddialogs.h"

#include <gtest/gtest.h>

using namespace ovuImage;
using namespace sheettest;

namespace {

// A 4 x 3 inch page filled with the colour.
ImageObjectPtr Filled(COLORREF colour)
{
    // Place takes the centre of the object, so a 4 x 3 fill at 2, 1.5 covers the page from edge to
    // edge.
    const ImageObjectPtr page = Composite(4, 3);
    ImageObjectPtr fill;
    CreateImageObject(KIND_FILL, &fill);
    // Both colours are the same, so the page is even and a test may sample a pixel anywhere on it.
    std::dynamic_pointer_cast<IFillObject>(fill)->SetColors(colour, colour);
    Place(page, fill, 2, 1.5, 4, 3);
    return page;
}

// A sheet page without subjects: its geometry alone.
class GeometryPage final : public CSheetPage {
public:
    // The two overrides below only make the class concrete. The test asks for designs, page size
    // and blocks, and never for a built page.
    GeometryPage(CTheDocument* document, const SheetDesignChoice& choice) : CSheetPage(document, choice) {}
    bool BuildPages() override { return false; }
    ImageObjectPtr GetPageObject(int) override { return nullptr; }
};

// The parameter selects the kind of store, so the test below runs once for a job file and once for
// an SQL job.
class DesignsLibraryOfJob : public ::testing::TestWithParam<StoreKind> {};

} // namespace

TEST_P(DesignsLibraryOfJob, SheetsFindPlatesOfTheTemplateFolder)
{
    SheetJob job(GetParam());
    // One design of each kind is saved before the library is made, so the checks can tell that a
    // plate isn't listed as a layout's equal and the reverse.
    job.SaveDesign(QStringLiteral("wallet"), DESIGN_PACK_PLATE_SIZED, QStringLiteral("Wallet"), Filled(0x0000FF));
    job.SaveDesign(QStringLiteral("grid"), DESIGN_SHEET_LAYOUT, QStringLiteral("Grid"), Filled(0x00FF00));
    DesignsLibrary library(job.Document().GetDesigns());

    const QList<DesignsLibrary::Entry> plates = library.Plates();
    // Two designs were saved, but only the sized plate counts here. The sheet layout is found
    // through HasLayout instead.
    ASSERT_EQ(plates.size(), 1);
    EXPECT_EQ(plates[0].name, CObjectID(u"wallet"));
    EXPECT_EQ(plates[0].title, QStringLiteral("Wallet"));
    EXPECT_TRUE(library.HasPlate(CObjectID(u"WALLET"))) << "names are found whatever their case";
    EXPECT_FALSE(library.HasPlate(CObjectID(u"grid")));
    EXPECT_TRUE(library.HasLayout(CObjectID(u"grid")));
    EXPECT_EQ(library.GetVersionImage(CObjectID(u"missing"), false, false), nullptr);

    SheetDesignChoice choice;
    choice.PlateDesign = CObjectID(u"wallet");
    choice.Arrangement.Units = UNITS_INCH;
    // Two plates of 4 x 3 inches side by side make a page 8 wide and 3 high. The second block
    // spans 4 to 8, so its centre is at 6.
    choice.Arrangement.Across = 2;
    choice.Arrangement.Landscape = true;
    GeometryPage page(&job.Document(), choice);
    EXPECT_EQ(page.GetDesigns(), job.Document().GetDesigns()) << "the page's designs are the job's";
    const TOvuSize size = page.GetPageSize();
    EXPECT_EQ(size.width, 8);
    EXPECT_EQ(size.height, 3);
    ASSERT_EQ(page.GetBlockCount(), 2);
    EXPECT_EQ(page.GetBlocks()[1].cx, 6);

    // A 4 x 3 page fitted into 400 x 400 is limited by its width: 100 pixels to the inch, hence
    // 400 x 300. The colour 0x0000FF is red as a COLORREF, and 200, 150 is the middle.
    const QImage plate =
        BitmapToQImage(RenderDesignToImage(nullptr, library.GetVersionImage(CObjectID(u"wallet"), false, false), 400, 400));
    EXPECT_EQ(plate.size(), QSize(400, 300));
    EXPECT_EQ(plate.pixelColor(200, 150), QColor(Qt::red));
}

TEST(DesignsLibraryOfJobFile, ReadsTheOptionsDesignsFoldersAndTheFolderBesideTheFile)
{
    SheetJob job(kJobFile);
    job.SaveDesign(QStringLiteral("wallet"), DESIGN_PACK_PLATE_SIZED, QStringLiteral("Wallet"), Filled(0x0000FF));
    job.SaveDesign(QStringLiteral("portrait"), DESIGN_PACK_PLATE_SIZED, QStringLiteral("Portrait"), Filled(0x00FF00));
    // Both designs still lie in the options' folder here. This is the starting point against which
    // the move below is judged.
    ASSERT_EQ(DesignsLibrary(job.Document().GetDesigns()).Plates().size(), 2) << "a new job file reads the options' folders";

    const CStringW path = QDir(job.Folder()).filePath(QStringLiteral("job.wkz")).toStdU16String();
    // The job is saved and closed before the folder appears, so the designs found later come from
    // opening the file again.
    ASSERT_TRUE(job.Document().SaveFile());
    ASSERT_TRUE(job.Document().CloseFile());
    // One design moves to the folder named after the job file.
    const QDir folder(job.Folder());
    // The folder name is the job file's name without its extension, followed by "#templates", and
    // it must stand beside job.wkz.
    ASSERT_TRUE(folder.mkdir(QStringLiteral("job#templates")));
    // A move and not a copy: portrait can then be found only beside the job file and wallet only
    // in the options' folder, so seeing both proves that both places are read.
    ASSERT_TRUE(QFile::rename(QDir(job.TemplatesFolder()).filePath(QStringLiteral("portrait.pit")),
                              folder.filePath(QStringLiteral("job#templates/portrait.pit"))));
    ASSERT_TRUE(job.Document().OpenFile(path, 9));

    QStringList names;
    for (const DesignsLibrary::Entry& plate : DesignsLibrary(job.Document().GetDesigns()).Plates())
        names << plate.name.toQString();
    // Sorted so that the comparison doesn't depend on the order in which the folders are listed.
    names.sort();
    EXPECT_EQ(names, (QStringList{QStringLiteral("portrait"), QStringLiteral("wallet")}));
}

// Makes a new DesignsLibrary on each call, so the names reflect the designs the document has at
// that moment. They are sorted for comparison.
QStringList PlateNames(CTheDocument& document)
{
    QStringList names;
    for (const DesignsLibrary::Entry& plate : DesignsLibrary(document.GetDesigns()).Plates())
        names << plate.name.toQString();
    names.sort();
    return names;
}

// The file properties answered with another workspace.
class WorkspaceSheet : public testsupport::UnexpectedDocumentDialogs {
public:
    explicit WorkspaceSheet(const CStringW& code) : m_code(code) {}
    bool EditJobFileProperties(QWidget*, CJobFileProperties& properties) override
    {
        // Only the workspace code is changed and the other properties go back as they came.
        // Returning true accepts the edit.
        properties.workspaceCode = m_code;
        return true;
    }

private:
    CStringW m_code;
};

// A job file's designs follow its workspace: chosen in the file properties, found again at
// the next open, and the options' folders again, with a word to the user, once the
// workspace is gone.
TEST(DesignsLibraryOfJobFile, FollowsTheJobsWorkspaceAndSaysWhenItIsGone)
{
    SheetJob job(kJobFile);
    job.SaveDesign(QStringLiteral("wallet"), DESIGN_PACK_PLATE_SIZED, QStringLiteral("Wallet"), Filled(0x0000FF));
    job.SaveDesign(QStringLiteral("portrait"), DESIGN_PACK_PLATE_SIZED, QStringLiteral("Portrait"), Filled(0x00FF00));
    const QDir folder(job.Folder());
    ASSERT_TRUE(folder.mkdir(QStringLiteral("studio")));
    // From here on portrait lies only in the studio folder and wallet only in the options' folder,
    // so a single name tells which folder the document reads.
    ASSERT_TRUE(QFile::rename(QDir(job.TemplatesFolder()).filePath(QStringLiteral("portrait.pit")),
                              folder.filePath(QStringLiteral("studio/portrait.pit"))));
    // A copy of the shared list, which the test extends and later clears. The last line assigns it
    // back for the tests that follow.
    const CWorkspaces savedWorkspaces = GetWorkspaces();
    CWorkspace studio;
    studio.code = QStringLiteral("Studio");
    // Clearing this one flag makes the workspace use its own templates path, set below, while its
    // other settings stay at the defaults.
    studio.flags = CWorkspace::AllDefaults & ~CWorkspace::DefaultTemplates;
    studio.templates = folder.filePath(QStringLiteral("studio"));
    GetWorkspaces().Add(studio);
    CTheDocument& document = job.Document();
    document.GetDesigns()->Rescan(true); // as the folder watcher would after the move
    // The workspace exists by now, but the job doesn't use it yet, so its portrait design must not
    // show.
    ASSERT_EQ(PlateNames(document), QStringList{QStringLiteral("wallet")});

    {
        // The sheet isn't passed to EditProperties. It only has to be alive during the call, and
        // the scope ends its part right after.
        WorkspaceSheet sheet(u"Studio");
        document.EditProperties(nullptr);
    }
    EXPECT_EQ(document.GetWorkspaceCode(), u"Studio");
    EXPECT_EQ(PlateNames(document), QStringList{QStringLiteral("portrait")}) << "the workspace's designs";

    const CStringW path = folder.filePath(QStringLiteral("job.wkz")).toStdU16String();
    ASSERT_TRUE(document.SaveFile());
    ASSERT_TRUE(document.CloseFile());
    {
        testsupport::AnsweringPrompt prompt;
        ASSERT_TRUE(document.OpenFile(path, 9));
        // The workspace is still in the list, so opening must raise no message.
        EXPECT_TRUE(prompt.texts.isEmpty());
    }
    EXPECT_EQ(PlateNames(document), QStringList{QStringLiteral("portrait")}) << "reopened with its workspace";

    ASSERT_TRUE(document.CloseFile());
    // Cleared while the job is closed, so the next open has to look up the code Studio and find
    // nothing.
    GetWorkspaces().Clear();
    {
        testsupport::AnsweringPrompt prompt;
        ASSERT_TRUE(document.OpenFile(path, 9));
        // Comparing the whole list requires exactly one message, with the missing code named in
        // it.
        EXPECT_EQ(prompt.texts, QStringList{QStringLiteral(
                                    "Job file uses a missing workspace with code Studio. Default workspace has been "
                                    "set for now.")});
    }
    EXPECT_EQ(PlateNames(document), QStringList{QStringLiteral("wallet")}) << "the default workspace's designs";
    EXPECT_EQ(document.GetWorkspaceCode(), u"Studio") << "the job keeps its code";
    GetWorkspaces() = savedWorkspaces;
}

TEST(DesignsLibrary, WithoutALibraryEverySetIsEmpty)
{
    // A null library is a valid argument: lists come back empty, name checks answer false and an
    // image request gives null.
    const DesignsLibrary none(nullptr);
    EXPECT_TRUE(none.Plates().isEmpty());
    EXPECT_TRUE(none.Layouts().isEmpty());
    EXPECT_FALSE(none.HasPlate(CObjectID(u"wallet")));
    EXPECT_EQ(none.GetDesignImage(CObjectID(u"grid"), false), nullptr);
}

// The store's name becomes the suffix of the test name, so it must be unique and made of
// characters gtest accepts there.
INSTANTIATE_TEST_SUITE_P(Stores, DesignsLibraryOfJob, ::testing::Values(kJobFile, kSqlJob),
                         [](const auto& info) { return std::string(info.param.name); });

