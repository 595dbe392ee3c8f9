// The images view driven as a user drives it, with keys and the mouse, on a job file and on
// an SQL job: every change it makes is found in the job after it was opened again.

#include "imagesjob.h"

#include "document/store/imageevents.h"
#include "document/store/documentevents.h"
#include "document/resources/aspectratios.h"
#include "document/match/matchobjects.h"
#include "document/ui/detailsfromimagessetupdlg.h"
#include "foundation/options.h"
#include "foundation/optionsevents.h"
#include "document/store/selectevents.h"
#include "modes/images/imagefacesdlg.h"
#include "modes/images/imagepanelevents.h"
#include "platform/prompt.h"
#include "support/answeringprompt.h"
#include "support/screenshot.h"

#include <QMenu>
#include <QMouseEvent>
#include <QTimer>
#include <QTest>
#include <QWheelEvent>

using namespace imagestest;

namespace {

using testsupport::AnsweringPrompt;

// Sends clicks, drags, wheel turns and keys to the list of cells and checks what reaches the
// document, in many tests after reopening the job, so that the stored state counts and not what
// the view remembers. The fixture's helpers turn a cell index into a point on the list. Further
// tests, each on a job file of its own, cover selection by typed or scanned text, the events
// through which panels ask the view for images, and the faces panel. The thumbnail cache is tested
// without a view, by requests that a worker carries out.
class ImagesView : public ImagesOnBothStores {
protected:
    // Six images in three by two cells fill one page, so each cell can be clicked without
    // scrolling.
    void SetUp() override { ShowImages(6, 3, 2); }

    ImagesJob& Job() { return *m_job; }
    CTheDocument& Document() { return m_job->Document(); }
    CImagesView& View() { return m_job->View(); }
    COwnerCellCtl& List() { return m_job->List(); }

    // The list gives rectangles by place on the visible page, so the first visible cell is taken
    // off: with cell 6 first, cell 7 is at place 1. The cell has to be in view.
    QPoint CellCentre(int index) { return List().GetPositionRect(index - List().GetFirstVisible()).center(); }

    void Click(int index, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
    {
        QTest::mouseClick(&List(), Qt::LeftButton, modifiers, CellCentre(index));
    }
    void Key(int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
    {
        QTest::keyClick(&List(), Qt::Key(key), modifiers);
    }
    // Presses, moves in four steps and releases at the last of them: for 30 pixels to the right
    // the moves are at about 8, 15, 23 and 30. The moves are built by hand so that they carry the
    // left button as held, which makes them a drag.
    void Drag(int index, QPoint by)
    {
        const QPoint from = CellCentre(index);
        QTest::mousePress(&List(), Qt::LeftButton, Qt::NoModifier, from);
        for (int step = 1; step <= 4; ++step) {
            QMouseEvent move(QEvent::MouseMove, from + by * step / 4, Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
            QApplication::sendEvent(&List(), &move);
        }
        QTest::mouseRelease(&List(), Qt::LeftButton, Qt::NoModifier, from + by);
    }
    // A delta of 120 is one notch of a common wheel; a negative one turns towards the user. The
    // event is handled before this returns.
    void Wheel(int index, int delta)
    {
        const QPoint at = CellCentre(index);
        QWheelEvent wheel(at, List().mapToGlobal(at), QPoint(), QPoint(0, delta), Qt::NoButton, Qt::NoModifier,
                          Qt::NoScrollPhase, false);
        QApplication::sendEvent(&List(), &wheel);
    }
};

TEST_P(ImagesView, ShowsEveryImageInNumberOrderWithItsNumber)
{
    ASSERT_EQ(List().GetCellCount(), 6);
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(View().GetCellImage(i), m_ids.at(i)) << i;
    // Thumbnails are made on a worker, so the picture has to be waited for before the list is
    // grabbed.
    ASSERT_TRUE(Job().DrawAllPictures());
    const QImage shown = List().grab().toImage();
    // The middle of the third cell's picture shows that image's colour.
    const QRect cell = List().GetPositionRect(2);
    const QRect visible = View().GetVisibleRect(cell, QSize(160, 120));
    // The number is drawn in the upper half of the picture. Three quarters of the way down there
    // is plain colour, whatever digit is shown.
    const QColor middle = shown.pixelColor(visible.center().x(), visible.top() + visible.height() * 3 / 4);
    // Image 3 has the hue 3 * 47 = 141. The margin of 6 allows for small shifts when the picture
    // is scaled and drawn.
    EXPECT_NEAR(middle.red(), ColourOf(3).red(), 6);
    EXPECT_NEAR(middle.green(), ColourOf(3).green(), 6);
    EXPECT_NEAR(middle.blue(), ColourOf(3).blue(), 6);
}

TEST_P(ImagesView, SelectCropZoomRotateAndOffAreStoredInTheJob)
{
    GetOptions().ImagesCorrectUseDevice = true;
    Click(1);
    ASSERT_EQ(View().GetSelectedImages(), QList<CObjectID>{m_ids.at(1)});
    // Ctrl adds to the selection, so the keys that follow act on images 2 and 4 together.
    Click(3, Qt::ControlModifier);
    ASSERT_EQ(View().GetSelectedImages(), (QList<CObjectID>{m_ids.at(1), m_ids.at(3)}));

    ASSERT_TRUE(View().OnCommand(ImagesCommand::ToolCrop));
    Key(Qt::Key_Right, Qt::ControlModifier); // crop x +0.01 on both
    Key(Qt::Key_Right, Qt::ControlModifier);
    Key(Qt::Key_Down, Qt::ControlModifier);    // crop y +0.01
    Key(Qt::Key_PageDown, Qt::ControlModifier); // scale +0.01
    Wheel(1, -120);                             // a notch towards the user: +0.02
    Key(Qt::Key_W);                             // a quarter turn right
    Key(Qt::Key_Semicolon);                     // switched off

    // A plain click leaves image 2 alone; a drag moves its crop by whole hundredths.
    Click(1);
    // Read after the keys and before the drag, so that the difference is the drag's alone.
    const CCropScale before = Document().GetImageCropScale(m_ids.at(1), CObjectID());
    Drag(1, QPoint(30, 0));
    const CCropScale dragged = Document().GetImageCropScale(m_ids.at(1), CObjectID());
    // How far the crop moves depends on the size of the cell, so the direction is checked here.
    // The drag is level, so CropY has to stay exactly the same.
    EXPECT_GT(dragged.CropX, before.CropX);
    EXPECT_DOUBLE_EQ(dragged.CropY, before.CropY);

    // Taken from image 4 and later expected of image 2 as well, as one key press turned both.
    const int rotation = Document().GetImageAdjustments(m_ids.at(3)).Rotate;
    EXPECT_NE(rotation, 0);
    // From here on the values come from the store.
    Job().Reopen();

    const CCropScale second = Document().GetImageCropScale(m_ids.at(1), CObjectID());
    EXPECT_DOUBLE_EQ(second.CropX, dragged.CropX);
    EXPECT_DOUBLE_EQ(second.CropY, 0.01);
    // 1 to start with, 0.01 from the key and 0.02 from the wheel.
    EXPECT_DOUBLE_EQ(second.Scale, 1.03);
    const CCropScale fourth = Document().GetImageCropScale(m_ids.at(3), CObjectID());
    // Two key presses of 0.01 each. The drag on image 2 did not touch this image, though the two
    // were edited together before.
    EXPECT_DOUBLE_EQ(fourth.CropX, 0.02);
    EXPECT_DOUBLE_EQ(fourth.CropY, 0.01);
    EXPECT_DOUBLE_EQ(fourth.Scale, 1.03);
    EXPECT_EQ(Document().GetImageAdjustments(m_ids.at(3)).Rotate, rotation);
    EXPECT_EQ(Document().GetImageAdjustments(m_ids.at(1)).Rotate, rotation);
    EXPECT_TRUE(Document().IsImageOff(m_ids.at(1)));
    // Image 1 was not selected at any time.
    EXPECT_FALSE(Document().IsImageOff(m_ids.at(0)));
    // The reopened job fills the view again.
    EXPECT_EQ(List().GetCellCount(), 6);
}

TEST_P(ImagesView, CropStopsAtItsLimitsAndComesBack)
{
    GetOptions().ImagesCorrectUseDevice = true;
    Click(0);
    CCropScale crop;
    // Crop x, crop y and scale. The values are written straight into the document, since stepping
    // there by hundredths would take hundreds of keys.
    crop.Set(1.5, 0, 5);
    Document().SetImageCropScale(m_ids.at(0), crop, CObjectID());
    Key(Qt::Key_G, Qt::ShiftModifier); // right: refused at 1.5
    Key(Qt::Key_R, Qt::ShiftModifier); // larger: refused at 5
    CCropScale kept = Document().GetImageCropScale(m_ids.at(0), CObjectID());
    EXPECT_DOUBLE_EQ(kept.CropX, 1.5);
    EXPECT_DOUBLE_EQ(kept.Scale, 5);
    // One step back from each limit, 1.5 to 1.49 and 5 to 4.99: the refused steps were not saved
    // up.
    Key(Qt::Key_J, Qt::ShiftModifier);
    Key(Qt::Key_I, Qt::ShiftModifier);
    kept = Document().GetImageCropScale(m_ids.at(0), CObjectID());
    EXPECT_DOUBLE_EQ(kept.CropX, 1.49);
    EXPECT_DOUBLE_EQ(kept.Scale, 4.99);
}

TEST_P(ImagesView, InsertedBlankImagesRenumberTheOthers)
{
    Click(1);
    Click(4, Qt::ControlModifier);
    // An empty answer counts as disabled, so a command the view does not know fails here.
    ASSERT_TRUE(View().OnUpdateCommand(ImagesCommand::InsertBlank).value_or(false));
    View().OnCommand(ImagesCommand::InsertBlank);
    Job().Reopen();
    const QList<CObjectID> images = Document().GetImagesOfType(ImageTypeIndividual);
    ASSERT_EQ(images.size(), 8);
    // A blank in front of each selected image: positions 2 and 6 (numbers from 1).
    EXPECT_TRUE(Document().IsBlankImage(Document().GetImageByNumber(2, ImageTypeIndividual)));
    EXPECT_TRUE(Document().IsBlankImage(Document().GetImageByNumber(6, ImageTypeIndividual)));
    // The blank before old image 2 takes number 2 and moves that image to 3. Old image 5 is pushed
    // to 6 by it, and then to 7 by its own blank.
    EXPECT_EQ(Document().GetImageNumber(m_ids.at(1)), 3);
    EXPECT_EQ(Document().GetImageNumber(m_ids.at(4)), 7);
    ASSERT_EQ(List().GetCellCount(), 8);
    // Cells count from 0, so cell 2 shows number 3.
    EXPECT_EQ(View().GetCellImage(2), m_ids.at(1));
}

TEST_P(ImagesView, DeleteAsksFirstAndNoKeepsTheImages)
{
    Click(2);
    {
        // Answers the question in place of a user for as long as the block lasts.
        AnsweringPrompt no(IDNO);
        Key(Qt::Key_Delete);
        // The whole list is compared, so the question has to come once and no other with it.
        ASSERT_EQ(no.texts, QStringList{QStringLiteral("Are you sure you want to delete these images?")});
    }
    EXPECT_EQ(Document().GetImageCount(ImageTypeIndividual), 6);
    {
        AnsweringPrompt yes(IDYES);
        Key(Qt::Key_Delete);
    }
    // The cell goes at once, before the job is opened again.
    EXPECT_EQ(List().GetCellCount(), 5);
    Job().Reopen();
    EXPECT_FALSE(Document().ImageExists(m_ids.at(2)));
    EXPECT_EQ(Document().GetImageCount(ImageTypeIndividual), 5);
}

TEST_P(ImagesView, TagIsOfferedOnlyWhileAnImageIsUntagged)
{
    Click(0);
    ASSERT_TRUE(View().OnUpdateCommand(ImagesCommand::Tag).value_or(false));
    // The fallback is true here and false above, so that an unanswered command fails both checks.
    ASSERT_FALSE(View().OnUpdateCommand(ImagesCommand::Untag).value_or(true));
    View().OnCommand(ImagesCommand::Tag);
    // The one selected image is tagged now, which leaves nothing to tag.
    EXPECT_FALSE(View().OnUpdateCommand(ImagesCommand::Tag).value_or(true));
    Job().Reopen();
    EXPECT_TRUE(Document().IsImageTagged(m_ids.at(0)));
    EXPECT_FALSE(Document().IsImageTagged(m_ids.at(1)));
}

TEST_P(ImagesView, ShowFileNamesAndShowTaggedEachSwitchTheirOwnOption)
{
    // A copy, so it keeps the old values while the commands change the options.
    const COptions before = GetOptions();
    View().OnCommand(ImagesCommand::ShowFileNames);
    EXPECT_NE(GetOptions().ViewImageTags, before.ViewImageTags);
    // Each command is checked against the other's option too, since a mix-up of the two would
    // otherwise go unseen.
    EXPECT_EQ(GetOptions().ViewImageTagged, before.ViewImageTagged);
    EXPECT_EQ(View().IsCommandChecked(ImagesCommand::ShowFileNames), GetOptions().ViewImageTags);
    View().OnCommand(ImagesCommand::ShowTagged);
    EXPECT_NE(GetOptions().ViewImageTagged, before.ViewImageTagged);
    EXPECT_EQ(View().IsCommandChecked(ImagesCommand::ShowTagged), GetOptions().ViewImageTagged);
    // Running both again puts the options back as they were, which the last two checks confirm.
    View().OnCommand(ImagesCommand::ShowFileNames);
    View().OnCommand(ImagesCommand::ShowTagged);
    EXPECT_EQ(GetOptions().ViewImageTags, before.ViewImageTags);
    EXPECT_EQ(GetOptions().ViewImageTagged, before.ViewImageTagged);
}

// Covers the ImagesView tests further down as well, because googletest pairs tests and values when
// it starts up and not at this point.
INSTANTIATE_TEST_SUITE_P(Stores, ImagesView, ::testing::Values(kJobFile, kSqlJob),
                         [](const auto& info) { return std::string(info.param.name); });

// Switches of the command line and scanned image codes, on a job file of nine images.
struct SelectCase {
    // Ends the test's name, so it has to be unique among the cases and made of letters, digits or
    // underscores.
    const char* name;
    const char* text;
    // Chooses the way in: true sends the text as a scan, false as a command line switch.
    bool barcode;
    int selected; // the number of the image selected; 0: none
};

// Found by googletest through the type's namespace; a failure then shows the case's name instead
// of its raw bytes.
void PrintTo(const SelectCase& c, std::ostream* out)
{
    *out << c.name;
}

class TypedSelection : public ::testing::TestWithParam<SelectCase> {};

TEST_P(TypedSelection, SelectsTheImageTheTextNames)
{
    ImagesJob job(kJobFile);
    const QList<CObjectID> ids = job.AddImages(9);
    job.ShowView(3, 3);
    const SelectCase& c = GetParam();
    // A scan also reports whether it was taken up, which has to agree with an image being
    // selected.
    if (c.barcode)
        EXPECT_EQ(job.View().OnBarcode(QString::fromLatin1(c.text).toStdU16String()), c.selected != 0);
    else
        job.View().OnCommandLineSwitch(QString::fromLatin1(c.text));
    const QList<CObjectID> selected = job.View().GetSelectedImages();
    if (c.selected == 0)
        EXPECT_TRUE(selected.isEmpty());
    else
        EXPECT_EQ(selected, QList<CObjectID>{ids.at(c.selected - 1)});
}

INSTANTIATE_TEST_SUITE_P(Texts, TypedSelection,
                         ::testing::Values(SelectCase{"LowerCaseNumber", "fin3", false, 3},
                                           SelectCase{"TooShort", "FI", false, 0},
                                           SelectCase{"NoDigits", "FINE", false, 0},
                                           SelectCase{"NumberWithSuffix", "FIN4x", false, 4},
                                           SelectCase{"NumberAfterBlanks", "FIN 6", false, 6},
                                           SelectCase{"FileName", "FITIMG_0005.jpg", false, 5},
                                           SelectCase{"BarcodeNumberWithSuffix", "N2b", true, 2},
                                           SelectCase{"BarcodeNumber", "N007", true, 7},
                                           SelectCase{"BarcodeName", "FIMG_0002.jpg", true, 2},
                                           SelectCase{"BarcodeNameOrNumber", "/8", true, 8},
                                           SelectCase{"BarcodeUnknownLetter", "X12", true, 0}),
                         [](const auto& info) { return std::string(info.param.name); });

// Cells 9, 2 and 5 picked in that order with Ctrl: the panels learn them in that order, and
// the sets that apply a setting count from the first selected cell, not the last clicked.
TEST(ImagesViewRequests, AnswerInPickingOrderAndCountFromTheFirstSelected)
{
    ImagesJob job(kJobFile);
    const QList<CObjectID> ids = job.AddImages(10);
    job.ShowView(5, 2);
    for (int number : {9, 2, 5}) {
        const QPoint at = job.List().GetPositionRect(number - 1 - job.List().GetFirstVisible()).center();
        // Ctrl adds each cell to those already picked; the order of the clicks is what the first
        // request below has to return.
        QTest::mouseClick(&job.List(), Qt::LeftButton, Qt::ControlModifier, at);
    }
    const auto image = [&](int number) { return ids.at(number - 1); };

    // The event carries the answer back: the view fills its fields while it is being fired.
    ImageSelectionRequestEvent selection;
    job.Document().FireEvent(selection);
    // Not a count: three images give 2, and the single one further down gives 1.
    EXPECT_EQ(selection.answer, 2);
    EXPECT_EQ(selection.images, (QList<CObjectID>{image(9), image(2), image(5)}));

    // Fires a request for one scope and returns its images. The answer has to be 1 for each scope,
    // even where the list of images is empty.
    const auto set = [&](int scope) {
        ImageSetRequestEvent request(scope);
        job.Document().FireEvent(request);
        EXPECT_EQ(request.answer, 1) << "scope " << scope;
        return request.images;
    };
    // In cell order, unlike the request above.
    EXPECT_EQ(set(ImageSetRequestEvent::Selected), (QList<CObjectID>{image(2), image(5), image(9)}));
    // The cell after 2, the first selected, although 5 was clicked last.
    EXPECT_EQ(set(ImageSetRequestEvent::Next), QList<CObjectID>{image(3)});
    // Image 2 up to image 10: the rest starts with the first selected image itself.
    EXPECT_EQ(set(ImageSetRequestEvent::Rest), ids.mid(1));
    EXPECT_EQ(set(ImageSetRequestEvent::All), ids);

    // The last cell alone has no next one, yet the request is answered.
    QTest::mouseClick(&job.List(), Qt::LeftButton, Qt::NoModifier,
                      job.List().GetPositionRect(9 - job.List().GetFirstVisible()).center());
    // The plain click has replaced the selection with image 10 alone.
    EXPECT_TRUE(set(ImageSetRequestEvent::Next).isEmpty());
    EXPECT_EQ(set(ImageSetRequestEvent::Rest), QList<CObjectID>{image(10)});

    ImageSelectionRequestEvent one;
    job.Document().FireEvent(one);
    EXPECT_EQ(one.answer, 1);
    // For a single image the id is given in a field of its own.
    EXPECT_EQ(one.image, image(10));
}

// The faces panel stands above the cells with the crop and faces tools, while the options
// ask for it; a change of that option shows or hides it at once.
struct FacesPanelCase {
    const char* name;
    int tool;
    bool option;
    // What is expected before the test turns the option round.
    bool shown;
};

void PrintTo(const FacesPanelCase& c, std::ostream* out)
{
    *out << c.name;
}

class FacesPanel : public ::testing::TestWithParam<FacesPanelCase> {};

TEST_P(FacesPanel, IsShownWithTheCropAndFacesToolsWhenTheOptionIsOn)
{
    const FacesPanelCase& c = GetParam();
    const bool saved = GetOptions().ImagesCorrectUseFaceDetect;
    // Set before the view is built, so that the view starts out with it.
    GetOptions().ImagesCorrectUseFaceDetect = c.option;
    ImagesJob job(kJobFile);
    job.AddImages(2);
    job.ShowView(2, 1);
    job.View().SetTool(c.tool);
    QWidget* panel = job.View().GetFacesPanel();
    EXPECT_EQ(panel->isVisible(), c.shown);
    if (c.shown)
        EXPECT_LE(panel->geometry().bottom(), job.List().geometry().top());

    // Checks in this test are of the kind that lets it go on after a failure, so the saved option
    // is put back at the end even then.
    GetOptions().ImagesCorrectUseFaceDetect = !c.option;
    OptionsChange changed;
    // The changed option takes effect through this event, which the view gets from the document.
    job.Document().FireEvent(changed);
    const bool toolShowsIt = c.tool == CImagesView::ToolCrop || c.tool == CImagesView::ToolFaces;
    // The opposite of the start for the two tools that use the panel: with FacesOptionOff it
    // appears now. For NoTool and Heights it stays hidden either way.
    EXPECT_EQ(panel->isVisible(), toolShowsIt && !c.option);
    GetOptions().ImagesCorrectUseFaceDetect = saved;
}

INSTANTIATE_TEST_SUITE_P(ToolsAndOption, FacesPanel,
                         ::testing::Values(FacesPanelCase{"Faces", CImagesView::ToolFaces, true, true},
                                           FacesPanelCase{"Crop", CImagesView::ToolCrop, true, true},
                                           FacesPanelCase{"FacesOptionOff", CImagesView::ToolFaces, false, false},
                                           FacesPanelCase{"NoTool", CImagesView::ToolNone, true, false},
                                           FacesPanelCase{"Heights", CImagesView::ToolHeights, true, false}),
                         [](const auto& info) { return std::string(info.param.name); });

// Counts the paints of a widget.
class PaintCounter : public QObject {
public:
    // Counts and lets the event through, so the list paints as usual.
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::Paint)
            ++paints;
        return false;
    }
    int paints = 0;
};

TEST_P(ImagesView, ChangedAspectRatiosRedrawAndAChangedPrimaryOrderRefills)
{
    // Clears the paints left from showing the window, so that they are not put down to the event.
    QCoreApplication::processEvents();
    PaintCounter counter;
    List().installEventFilter(&counter);
    AspectRatiosChangeEvent ratios;
    Document().FireEvent(ratios);
    // A repaint that was asked for arrives once events are processed.
    QCoreApplication::processEvents();
    EXPECT_GT(counter.paints, 0);
    List().removeEventFilter(&counter);

    // A cell gone from the list comes back with the refill.
    ASSERT_TRUE(View().RemoveImageCell(m_ids.at(2)));
    // The cell alone was removed; the document still has the image, which is why the refill can
    // bring it back.
    ASSERT_EQ(List().GetCellCount(), 5);
    PrimaryImageIsFirstChangeEvent primary;
    Document().FireEvent(primary);
    EXPECT_EQ(List().GetCellCount(), 6);
    // Back in its old place, not added at the end.
    EXPECT_EQ(View().GetCellImage(2), m_ids.at(2));
}

// The Images menu's commands that make subjects, families or folders of the selected
// images: each matches only the selected images to new objects of its kind.
TEST_P(ImagesView, CreateFromSelectedImagesMatchesOnlyTheSelectedImagesToNewObjects)
{
    QStringList texts;
    // The search takes in submenus too. The commands are picked out by the number in the action's
    // data, so their order in the menu is checked along with their texts.
    for (QMenu* menu : Job().Frame().CreateMenus(&View()))
        for (QAction* action : menu->findChildren<QAction*>())
            if (action->data().toInt() >= 34015 && action->data().toInt() <= 34017)
                texts << action->text();
    EXPECT_EQ(texts, QStringList({"&Subjects ...", "F&amilies ...", "F&olders ..."}));

    View().SelectImages({});
    // Compared with a filled optional, so a command that nobody answers fails as well.
    EXPECT_EQ(Job().Frame().OnUpdateCommand(34015), std::optional<bool>(false)) << "nothing selected";

    struct Case {
        int command;
        QList<int> selected;
        int kind;
    };
    // The indices count from 0 and do not overlap: images 2 and 4 become subjects, 1 a family and
    // 5 a folder. Images 3 and 6 are left over to show that nothing else was matched.
    const Case cases[] = {{34015, {1, 3}, COrderObject::Subject},
                          {34016, {0}, COrderObject::Family},
                          {34017, {4}, COrderObject::Folder}};
    for (const Case& c : cases) {
        QList<CObjectID> images;
        for (int i : c.selected)
            images << m_ids.at(i);
        View().SelectImages(images);
        ASSERT_EQ(Job().Frame().OnUpdateCommand(c.command), std::optional<bool>(true)) << c.command;
        bool asked = false;
        // The command does not return while its dialog is open. The timer is therefore set
        // beforehand and fires inside the dialog's own event loop, where it accepts the set-up.
        QTimer::singleShot(0, [&] {
            auto* dialog = qobject_cast<CDetailsFromImagesSetupDlg*>(QApplication::activeModalWidget());
            // Stays false if another window, or none, is open at that moment.
            asked = dialog != nullptr;
            if (dialog)
                dialog->accept();
        });
        EXPECT_TRUE(Job().Frame().OnCommand(c.command));
        EXPECT_TRUE(asked) << c.command;
        for (const CObjectID& image : images) {
            const COrderObject object = match::GetImageMatchObject(Document().Impl(), image);
            // The kind tells that the right sort of object was made, the key that there is one at
            // all.
            EXPECT_EQ(object.kind, c.kind) << c.command;
            EXPECT_FALSE(object.key.IsEmpty()) << c.command;
        }
    }
    EXPECT_TRUE(match::GetImageMatchObject(Document().Impl(), m_ids.at(2)).key.IsEmpty()) << "never selected";
    EXPECT_TRUE(match::GetImageMatchObject(Document().Impl(), m_ids.at(5)).key.IsEmpty()) << "never selected";

    // A cancelled set-up makes nothing.
    View().SelectImages({m_ids.at(2)});
    // Set before the command for the same reason as above; this time the dialog is turned down.
    QTimer::singleShot(0, [] {
        if (auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget()))
            dialog->reject();
    });
    Job().Frame().OnCommand(34015);
    // Image 3 was free before, so a match found here could come from the cancelled command alone.
    EXPECT_TRUE(match::GetImageMatchObject(Document().Impl(), m_ids.at(2)).key.IsEmpty());
}

TEST(ThumbnailCache, KeepsWithinItsBudgetAndDropsTheOldest)
{
    // 100 * 100 pixels of 4 bytes are 40,000 bytes. The picture is smaller than the 200 by 200
    // asked for.
    const QImage picture(100, 100, QImage::Format_RGB32); // about 40 KB a thumbnail
    // 200 << 10 is 204,800 bytes, room for about five such pictures, while all twenty would need
    // 800,000.
    CThumbnailCache cache(qint64(200) << 10);
    for (int n = 0; n < 20; ++n)
        cache.Request(CObjectID(QString::number(n)), QSize(200, 200), [picture] { return picture; });
    // The pictures are made on a worker, so the figures below settle once it is idle.
    cache.WaitForIdle();
    EXPECT_LE(cache.GetMemoryUsed(), cache.GetBudget());
    // The lower bound keeps a cache that throws everything away from passing; the upper one shows
    // that some pictures were dropped.
    EXPECT_GE(cache.GetCount(), 3);
    EXPECT_LT(cache.GetCount(), 20);
}

TEST(ThumbnailCache, APictureAskedForBeforeARemoveIsNotKept)
{
    CThumbnailCache cache;
    QList<QString> ready;
    QObject::connect(&cache, &CThumbnailCache::Ready, [&](const QString& id) { ready << id; });
    cache.Request(CObjectID(u"1"), QSize(50, 50), [] {
        QImage large(400, 300, QImage::Format_RGB32);
        large.fill(Qt::red);
        return large;
    });
    // Follows at once, while the picture may still be waiting, in work or done. In each case it
    // must not be found afterwards.
    cache.Remove(CObjectID(u"1"));
    cache.WaitForIdle();
    EXPECT_TRUE(cache.Find(CObjectID(u"1")).isNull());
    // A second picture shows that the cache goes on working after a remove.
    cache.Request(CObjectID(u"2"), QSize(50, 50), [] {
        QImage large(400, 300, QImage::Format_RGB32);
        large.fill(Qt::blue);
        return large;
    });
    cache.WaitForIdle();
    const QImage kept = cache.Find(CObjectID(u"2"));
    ASSERT_FALSE(kept.isNull());
    EXPECT_LE(kept.width(), 50); // scaled on the worker
    // The removed picture is not announced either, so the list holds the second id alone.
    EXPECT_EQ(ready, QList<QString>{QStringLiteral("2")});
}

TEST(ImagesViewScreenshot, TwoHundredImagesJob)
{
    ImagesJob job(kJobFile);
    job.AddImages(200);
    // 24 of the 200 cells are in view, and the wait for pictures below covers just those.
    job.ShowView(6, 4, QSize(1100, 800));
    ASSERT_EQ(job.List().GetCellCount(), 200);
    job.View().SelectImage(job.View().GetCellImage(8));
    ASSERT_TRUE(job.DrawAllPictures());
    // The wait ends when the thumbnails are in the cache, which can be after the last paint. One
    // more redraw puts them on the screen before the shot is taken.
    job.List().RedrawNow();
    QCoreApplication::processEvents();
    testsupport::SaveScreenshot(job.Frame(), QStringLiteral("imagesview-200"));
}

} // namespace
