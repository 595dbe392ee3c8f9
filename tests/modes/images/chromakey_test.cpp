// The chroma-key tool of the images view on a job (job file and SQL job) holding a
// green-screen portrait: samples and regions taken with the mouse go into the image's chroma
// key through the document, one undo step per action; the keys come back after reopening;
// the cells show the keyed picture and its matte.

#include "imagesjob.h"

#include "document/store/chromakey.h"
#include "imaging/keying.h"
#include "modes/images/chromakeytool.h"
#include "modes/images/imageprimattedlg.h"
#include "modes/images/primatteevents.h"
#include "support/greenscreen.h"
#include "platform/prompt.h"
#include "support/screenshot.h"
#include "support/shown.h"
#include "controls/ownerctl.h"

#include <QAbstractButton>
#include <QLabel>
#include <QMenu>
#include <QTest>

using namespace imagestest;
using testsupport::GreenScreen;

namespace {

// Takes the pixels through a PNG file because the picture is loaded by file name; PNG is lossless,
// so the colours arrive unchanged. The temporary folder goes away on return. Failures throw, since
// the function returns a value and cannot use the ASSERT macros.
ovuImage::ImagePtr PictureOf(const QImage& pixels)
{
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("screen.png"));
    if (!pixels.save(file))
        throw std::runtime_error("no picture file");
    ovuImage::ImagePtr picture;
    if (ovuImage::CreateImage(&picture) != S_OK || picture->LoadFile(file, 24) != S_OK)
        throw std::runtime_error("no picture");
    return picture;
}

// Answers every question with one button and records the questions.
class ScriptedPrompt : public PromptService {
public:
    // Installs itself and remembers the service it replaces. Two of these can be nested, as locals
    // are destroyed in reverse order: the later one puts the earlier one back, and that one
    // restores the original.
    explicit ScriptedPrompt(int answer) : m_answer(answer), m_previous(SetPromptService(this)) {}
    ~ScriptedPrompt() override { SetPromptService(m_previous); }
    // The title and the button flags are ignored, so the scripted answer must be one the caller
    // understands, such as IDYES or IDNO for a yes/no question.
    int MessageBox(const QString& text, const QString&, UINT) override
    {
        asked << text;
        return m_answer;
    }
    QStringList asked;

private:
    int m_answer;
    // Not owned; it has to outlive this object, which hands it back in the destructor.
    PromptService* m_previous;
};

// The application's event source, which the program's application object is: the tool and
// its panel talk through it.
class AppEvents {
public:
    // Registers a pointer to the member, so this object must live as long as anything that uses
    // the source. The destructor sets null and not an earlier source, so two of these must not
    // overlap.
    AppEvents() { COwnerCtl::SetAppEventSource(&m_source); }
    ~AppEvents() { COwnerCtl::SetAppEventSource(nullptr); }

private:
    EventSource m_source;
};

// Channels within a JPEG draft's rounding.
bool Near(QRgb a, QRgb b, int tolerance = 3)
{
    // Each channel is held to the tolerance by itself and alpha is ignored: with 3, a red of 30
    // matches 33 but not 34.
    return std::abs(qRed(a) - qRed(b)) <= tolerance && std::abs(qGreen(a) - qGreen(b)) <= tolerance &&
           std::abs(qBlue(a) - qBlue(b)) <= tolerance;
}

// A key of the profile, on.
ChromaKey KeyedBy(const char* profile)
{
    ChromaKey key;
    key.Kind = 1;
    key.IsOn = true;
    key.Profile = profile;
    return key;
}

// A key that is off and has no profile, only regions. A region is a shape followed by left, top,
// right and bottom in thousandths of the picture, with 1 for an ellipse: {1, 400, 300, 600, 700}
// spans 40 to 60 % across and 30 to 70 % down. A fresh value is built on each call, so tests can
// compare a stored key with it.
ChromaKey RegionsOnly()
{
    ChromaKey key;
    key.Kind = 1;
    key.IsOn = false;
    key.Garbage = {ChromaKeySample{0, 0, 0, 1000, 150}, ChromaKeySample{1, 800, 700, 1000, 1000}};
    key.Opaque = {ChromaKeySample{1, 400, 300, 600, 700}};
    return key;
}

// Sets up a shown view with two images, the green-screen portrait in cell 0, selected, and a plain
// one in cell 1. Tests send mouse events to the list, commands to the view or events to the
// document, then read the key back from the document. The plain image shows whether an action
// reached an image that was not selected.
class ChromaKeyTool : public ::testing::TestWithParam<StoreKind> {
protected:
    void SetUp() override
    {
        if (GetParam().kind == CTheDocument::StoreSql && !sqltest::FindPrivateServer())
            GTEST_SKIP() << sqltest::NoServerMessage();
        m_job = std::make_unique<ImagesJob>(GetParam());
        CNewImageInfo info;
        info.Bitmap = PictureOf(m_screen.pixels);
        info.Path = u"screen.png";
        m_image = Document().AddImage(ImageTypeIndividual, -1, info, 0, nullptr);
        m_plain = m_job->AddImages(1).first();
        m_job->ShowView(2, 1, QSize(1000, 700));
        // These three settings belong to the tool's class and not to an instance, so they outlast
        // a test. They are set before the tool is chosen so that each test starts from the same
        // state.
        CChromaKeyTool::ViewMode() = 3;
        CChromaKeyTool::Operation() = 2;
        CChromaKeyTool::SampleMode() = 0;
        ASSERT_TRUE(m_job->Frame().OnCommand(ImagesCommand::ToolChromaKey));
        View().SelectImage(m_image);
        // Lets pending layout and paint events run before a test works out mouse positions from
        // the cell.
        QCoreApplication::processEvents();
    }
    void TearDown() override { m_job.reset(); }

    CTheDocument& Document() { return m_job->Document(); }
    CImagesView& View() { return m_job->View(); }
    COwnerCellCtl& List() { return m_job->List(); }
    CChromaKeyTool& Tool() { return View().GetChromaKeyTool(); }

    QRect Cell() { return List().GetPositionRect(0); }
    QRect Picture() { return Tool().GetPictureRect(m_image, Cell()); }
    // A point of the picture at fractions of its width and height.
    QPoint At(double fx, double fy)
    {
        // Works in the list's coordinates and cuts to whole pixels: 0.5 of a picture 201 pixels
        // wide is 100 pixels from its left. Fractions above 1 give points past the right or bottom
        // edge, which the region test uses.
        const QRect p = Picture();
        return QPoint(p.left() + int(fx * p.width()), p.top() + int(fy * p.height()));
    }
    void Click(QPoint at, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
    {
        QTest::mouseClick(&List(), Qt::LeftButton, modifiers, at);
    }
    // Sends a move halfway before the move to the end point, so the tool sees a drag in progress
    // and not just a press and a release.
    void Drag(QPoint from, QPoint to)
    {
        QTest::mousePress(&List(), Qt::LeftButton, Qt::NoModifier, from);
        QTest::mouseMove(&List(), QPoint((from.x() + to.x()) / 2, (from.y() + to.y()) / 2));
        QTest::mouseMove(&List(), to);
        QTest::mouseRelease(&List(), Qt::LeftButton, Qt::NoModifier, to);
    }
    // Parses the stored text so that tests can compare numbers and colours. A text that does not
    // parse fails the test but still returns a profile, so later checks may fail along with it.
    ovuImage::KeyProfile Profile()
    {
        ovuImage::KeyProfile profile;
        EXPECT_TRUE(ovuImage::ParseKeyProfile(QByteArray::fromStdString(Document().GetImageChromaKey(m_image).Profile),
                                              &profile));
        return profile;
    }

    GreenScreen m_screen;
    // Declared before the job, so the event source is still registered while the job and its view
    // are destroyed.
    AppEvents m_app;
    std::unique_ptr<ImagesJob> m_job;
    CObjectID m_image;
    CObjectID m_plain;
};

} // namespace

TEST_P(ChromaKeyTool, ASwitchedOffKeyKeepsItsRegionsAndProfileAfterReopening)
{
    // One image gets regions without a profile and the other a profile without regions, so each
    // half of a switched-off key is stored without the other.
    Document().SetImageChromaKey(m_image, RegionsOnly());
    ChromaKey profiled;
    profiled.Kind = 1;
    profiled.IsOn = false;
    profiled.Profile = "bg=1EAA3C inner=0.08 outer=0.2";
    Document().SetImageChromaKey(m_plain, profiled);
    m_job->Reopen();
    EXPECT_TRUE(Document().GetImageChromaKey(m_image) == RegionsOnly());
    EXPECT_TRUE(Document().GetImageChromaKey(m_plain) == profiled);
    // And once more, from what the first reopening read.
    m_job->Reopen();
    EXPECT_TRUE(Document().GetImageChromaKey(m_image) == RegionsOnly());
}

TEST_P(ChromaKeyTool, ClickSamplesChangeTheProfileOneUndoStepEach)
{
    const ChromaKey before = Document().GetImageChromaKey(m_image);
    // Select background colour on the screen.
    Click(At(0.05, 0.05));
    ChromaKey key = Document().GetImageChromaKey(m_image);
    EXPECT_TRUE(key.IsOn);
    EXPECT_EQ(key.Kind, 1u);
    EXPECT_TRUE(Near(Profile().background, GreenScreen::kScreen)) << key.Profile;
    // Kept as the state between the two clicks, which undo and redo below must return to exactly.
    const ChromaKey selected = key;
    // Clean background on the soft edge: the edge's colour is keyed out from now on.
    ASSERT_TRUE(View().OnCommand(ChromaKeyCommand::CleanBackground));
    EXPECT_EQ(CChromaKeyTool::Operation(), 3);
    // Walks down the middle column to the first pixel at least 0.3 opaque, which lies on the soft
    // edge between screen and subject. The half added below aims at the pixel's centre: row 40 of
    // 320 would be clicked at 40.5 / 320, about 0.127 of the height.
    int edgeY = 0;
    while (m_screen.Alpha(m_screen.size.width() / 2, edgeY) < 0.3)
        ++edgeY;
    Click(At(0.5, (edgeY + 0.5) / m_screen.size.height()));
    const double inner = Profile().inner;
    EXPECT_GT(inner, ovuImage::KeyProfile().inner);

    // The two clicks are two steps; choosing the operation between them added none. After two
    // undos nothing is left, which also shows that the setup leaves no step behind.
    ASSERT_TRUE(Document().CanUndo());
    Document().Undo();
    EXPECT_TRUE(Document().GetImageChromaKey(m_image) == selected);
    Document().Undo();
    EXPECT_TRUE(Document().GetImageChromaKey(m_image) == before);
    EXPECT_FALSE(Document().CanUndo());
    Document().Redo();
    EXPECT_TRUE(Document().GetImageChromaKey(m_image) == selected);
    // The Edit commands of the tool do the same.
    ASSERT_TRUE(View().OnUpdateCommand(EditCommand::Redo).value_or(false));
    View().OnCommand(EditCommand::Redo);
    EXPECT_DOUBLE_EQ(Profile().inner, inner);
    // And the accelerator.
    m_job->Frame().activateWindow();
    // Sent to the list, which has the mouse input too, so the shortcut has to reach the tool's
    // undo from there. It takes back the second click only.
    QTest::keyClick(&List(), Qt::Key_Z, Qt::ControlModifier);
    EXPECT_TRUE(Document().GetImageChromaKey(m_image) == selected);
}

TEST_P(ChromaKeyTool, AContinuousPressIsOneStepAndSamplesOnlyTheSelectedImages)
{
    // In this mode the tool samples along the whole press. The three points stay in the left strip
    // of the picture, on the green screen, so the sampled background must still be close to the
    // screen colour.
    CChromaKeyTool::SampleMode() = 2;
    ASSERT_TRUE(View().OnCommand(ChromaKeyCommand::SelectBackground));
    QTest::mousePress(&List(), Qt::LeftButton, Qt::NoModifier, At(0.05, 0.05));
    QTest::mouseMove(&List(), At(0.06, 0.5));
    QTest::mouseMove(&List(), At(0.07, 0.9));
    QTest::mouseRelease(&List(), Qt::LeftButton, Qt::NoModifier, At(0.07, 0.9));
    EXPECT_TRUE(Near(Profile().background, GreenScreen::kScreen));
    EXPECT_EQ(Document().GetImageChromaKey(m_plain).Profile, "") << "not selected";
    // One undo takes back the press with both of its moves, and the check after it finds no
    // further step.
    Document().Undo();
    EXPECT_FALSE(Document().GetImageChromaKey(m_image).IsOn);
    EXPECT_FALSE(Document().CanUndo());
}

TEST_P(ChromaKeyTool, RegionsAreStoredInThousandthsWhicheverWayTheyAreDragged)
{
    ASSERT_TRUE(View().OnCommand(ChromaKeyCommand::GarbageArea));
    // The same two corners are dragged in both directions; the stored regions must be equal
    // because the corners are put in order.
    Drag(At(0.1, 0.2), At(0.6, 0.7));
    Drag(At(0.6, 0.7), At(0.1, 0.2));
    // Past the picture's edge the values run beyond 1000.
    Drag(At(0.9, 0.9), At(1.1, 1.05));
    const ChromaKey key = Document().GetImageChromaKey(m_image);
    ASSERT_EQ(key.Garbage.size(), 3);
    EXPECT_EQ(key.Garbage[0], key.Garbage[1]);
    EXPECT_EQ(key.Garbage[0][0], 1) << "an ellipse without Ctrl";
    // 0.1 of the width is 100 thousandths. The margin of 10 allows for mouse positions being whole
    // pixels: on a picture 200 pixels wide, one pixel is already 5 thousandths.
    EXPECT_NEAR(key.Garbage[0][1], 100, 10);
    EXPECT_NEAR(key.Garbage[0][2], 200, 10);
    EXPECT_NEAR(key.Garbage[0][3], 600, 10);
    EXPECT_NEAR(key.Garbage[0][4], 700, 10);
    EXPECT_GT(key.Garbage[2][3], 1000);
    EXPECT_TRUE(key.Opaque.isEmpty());
    // Each drag is a step of its own, so only the third region goes and the two equal ones remain.
    Document().Undo();
    EXPECT_EQ(Document().GetImageChromaKey(m_image).Garbage.size(), 2);

    ASSERT_TRUE(View().OnCommand(ChromaKeyCommand::ProtectArea));
    Drag(At(0.4, 0.4), At(0.5, 0.5));
    EXPECT_EQ(Document().GetImageChromaKey(m_image).Opaque.size(), 1);
    m_job->Reopen();
    EXPECT_EQ(Document().GetImageChromaKey(m_image).Garbage.size(), 2);
    EXPECT_EQ(Document().GetImageChromaKey(m_image).Opaque.size(), 1);
}

TEST_P(ChromaKeyTool, CellsShowTheKeyedPictureOverTheBackdropAndTheMatte)
{
    ChromaKey key;
    key.Kind = 1;
    key.IsOn = true;
    key.Profile = "bg=1EAA3C inner=0.06 outer=0.2";
    Document().SetImageChromaKey(m_image, key);
    // Draws the cell into a canvas of its own size. The translation moves the cell's corner to
    // 0,0, which is why the sample points below subtract the same corner. The magenta ground would
    // show up in the samples where the cell paints nothing.
    const auto draw = [&](int mode) {
        CChromaKeyTool::ViewMode() = mode;
        QImage canvas(Cell().size(), QImage::Format_RGB32);
        canvas.fill(Qt::magenta);
        QPainter painter(&canvas);
        painter.translate(-Cell().topLeft());
        EXPECT_TRUE(View().DrawImageCell(painter, Cell(), m_image, false));
        painter.end();
        return canvas;
    };
    const QPoint screen = At(0.03, 0.5) - Cell().topLeft() + QPoint(1, 0);
    const QPoint subject = At(0.5, 0.5) - Cell().topLeft();
    const QImage unkeyed = draw(0);
    // Compared without a margin, as view mode 0 has to show the screen as it is.
    EXPECT_EQ(QColor(unkeyed.pixel(screen)).green(), qGreen(GreenScreen::kScreen));
    const QImage keyed = draw(2);
    const QColor backdrop(keyed.pixel(screen));
    // The backdrop may be white or grey at this point, so either is accepted; the green of the
    // screen is neither.
    EXPECT_TRUE(Near(backdrop.rgb(), qRgb(255, 255, 255), 8) || Near(backdrop.rgb(), qRgb(0xA0, 0xA0, 0xA0), 8))
        << backdrop.name().toStdString();
    EXPECT_TRUE(Near(keyed.pixel(subject), GreenScreen::kSubject));
    // The matte inverted: the kept subject dark, the keyed screen light.
    const QImage matte = draw(1);
    // The limits leave 8 grey levels at either end: 247 is 255 - 8.
    EXPECT_LE(qGray(matte.pixel(subject)), 8);
    EXPECT_GE(qGray(matte.pixel(screen)), 247);
}

TEST_P(ChromaKeyTool, ViewModesFollowTheRightButtonAndTheCommands)
{
    // Starts from a mode other than 0, so that the first right click has a mode to leave and the
    // second one to come back to.
    CChromaKeyTool::ViewMode() = 3;
    QTest::mouseClick(&List(), Qt::RightButton, Qt::NoModifier, At(0.5, 0.5));
    EXPECT_EQ(CChromaKeyTool::ViewMode(), 0);
    QTest::mouseClick(&List(), Qt::RightButton, Qt::NoModifier, At(0.5, 0.5));
    EXPECT_EQ(CChromaKeyTool::ViewMode(), 3) << "a second right click goes back";
    QTest::mouseClick(&List(), Qt::RightButton, Qt::ControlModifier, At(0.5, 0.5));
    EXPECT_EQ(CChromaKeyTool::ViewMode(), 1);
    View().OnCommand(ChromaKeyCommand::ViewKeyed);
    EXPECT_TRUE(View().IsCommandChecked(ChromaKeyCommand::ViewKeyed));
    EXPECT_FALSE(View().IsCommandChecked(ChromaKeyCommand::ViewMatte));
    // An operation command from another tool switches to this one.
    View().SetTool(CImagesView::ToolCrop);
    View().OnCommand(ChromaKeyCommand::FineTune);
    EXPECT_EQ(View().GetTool(), CImagesView::ToolChromaKey);
    EXPECT_TRUE(View().GetChromaKeyPanel()->GetButton(ChromaKeyCommand::FineTune)->isChecked());
    // Copy beeps and changes nothing with another tool.
    View().SetTool(CImagesView::ToolNone);
    // The fallback is true here, so the test passes only if the view answers that Copy is
    // disabled, and not if it gives no answer.
    EXPECT_FALSE(View().OnUpdateCommand(EditCommand::Copy).value_or(true));
}

TEST_P(ChromaKeyTool, CtrlClickPicksUpAndShiftClickAppliesKeepingTheRegions)
{
    ChromaKey source;
    source.Kind = 1;
    source.IsOn = true;
    source.Profile = "bg=1EAA3C";
    // Differs from the regions the plain image has, so regions copied along with the profile would
    // be noticed.
    source.Garbage = {ChromaKeySample{0, 1, 2, 3, 4}};
    Document().SetImageChromaKey(m_image, source);
    ChromaKey own = RegionsOnly();
    Document().SetImageChromaKey(m_plain, own);
    Click(At(0.5, 0.5), Qt::ControlModifier);
    EXPECT_EQ(View().GetSelectedImages(), QList<CObjectID>{m_image}) << "the selection stays";
    const QRect other = List().GetPositionRect(1);
    // The picture's place is worked out within cell 1, so the Shift click lands on the plain image
    // while the portrait stays selected.
    const QRect picture = Tool().GetPictureRect(m_plain, other);
    Click(picture.center(), Qt::ShiftModifier);
    const ChromaKey applied = Document().GetImageChromaKey(m_plain);
    EXPECT_EQ(applied.Profile, "bg=1EAA3C");
    EXPECT_TRUE(applied.IsOn);
    EXPECT_EQ(applied.Garbage, own.Garbage);
    EXPECT_EQ(applied.Opaque, own.Opaque);
}

TEST_P(ChromaKeyTool, PanelValuesPreviewWhileMovingAndStoreTheSelectedKeysWhenFinal)
{
    const ChromaKey before = Document().GetImageChromaKey(m_image);
    const ChromaKey plain = Document().GetImageChromaKey(m_plain);
    // The last argument tells a value still being moved (false) from a final one (true). The
    // events go through the document, and a moving one may change the tool's preview but not a
    // stored key.
    TmpPrimatte moving(QByteArray("bg=102030"), false);
    Document().FireEvent(moving);
    EXPECT_EQ(Tool().GetPreviewProfile(), QByteArray("bg=102030"));
    PrimatteAutoComputeValues factors(0.1f, -0.2f, false);
    Document().FireEvent(factors);
    PrimatteSpillSuppressColorValues spill(0x336699, false);
    Document().FireEvent(spill);
    EXPECT_TRUE(Document().GetImageChromaKey(m_image) == before) << "a moving value only previews";

    TmpPrimatte applied(QByteArray("bg=102030"), true);
    Document().FireEvent(applied);
    EXPECT_EQ(Document().GetImageChromaKey(m_image).Profile, "bg=102030");
    EXPECT_TRUE(Document().GetImageChromaKey(m_image).IsOn);
    EXPECT_TRUE(Document().GetImageChromaKey(m_plain) == plain) << "not selected";

    // A final factor or colour keys each selected image with its own profile, not the tuned one.
    Document().SetImageChromaKey(m_image, before);
    PrimatteAutoComputeValues computed(0.1f, -0.2f, true);
    Document().FireEvent(computed);
    const ChromaKey keyed = Document().GetImageChromaKey(m_image);
    EXPECT_TRUE(keyed.IsOn);
    EXPECT_EQ(keyed.Kind, 1);
    EXPECT_NE(keyed.Profile, "bg=102030");
    Document().SetImageChromaKey(m_image, before);
    PrimatteSpillSuppressColorValues colour(0x336699, true);
    Document().FireEvent(colour);
    EXPECT_TRUE(Document().GetImageChromaKey(m_image).IsOn);
    EXPECT_TRUE(Document().GetImageChromaKey(m_plain) == plain);
}

TEST_P(ChromaKeyTool, AlgorithmAndSpillCommandsReworkTheSelectedProfilesOneUndoStepEach)
{
    ChromaKey profiled;
    profiled.Kind = 1;
    profiled.IsOn = true;
    profiled.Profile = "bg=1EAA3C inner=0.08 outer=0.2";
    Document().SetImageChromaKey(m_image, profiled);
    Document().SetImageChromaKey(m_plain, profiled);
    // Closes the step that holds the two keys set above. Without it, the undo in the loop could
    // take the setup back along with the command.
    Document().CommitUndoStep();
    struct Case {
        int command;
        const char* profile;
    };
    // Each command adds its own entry at the end of the text and leaves the others as they were:
    // spill=2 for defocus, spill=1 for solid.
    const Case cases[] = {
        {ChromaKeyCommand::Algorithm2, "bg=1EAA3C inner=0.08 outer=0.2 alg=2"},
        {ChromaKeyCommand::SpillDefocus, "bg=1EAA3C inner=0.08 outer=0.2 spill=2"},
        {ChromaKeyCommand::SpillSolid, "bg=1EAA3C inner=0.08 outer=0.2 spill=1"},
    };
    for (const Case& c : cases) {
        ASSERT_TRUE(View().OnCommand(c.command));
        EXPECT_EQ(Document().GetImageChromaKey(m_image).Profile, c.profile) << c.command;
        EXPECT_EQ(Document().GetImageChromaKey(m_plain).Profile, profiled.Profile) << "not selected";
        // Returns to the common starting profile, so each case is tested alone and its entry does
        // not join that of the case before.
        Document().Undo();
        EXPECT_EQ(Document().GetImageChromaKey(m_image).Profile, profiled.Profile) << c.command;
    }
}

// The panel's spill replacement menu names the tool's commands: their texts and enabling come
// from the tool's rows, the replacement the selected image uses shows a mark, and a pick runs
// the command on the selected image.
TEST_P(ChromaKeyTool, TheSpillMenuOfThePanelIsTheToolsCommands)
{
    Document().SetImageChromaKey(m_image, KeyedBy("bg=1EAA3C inner=0.08 outer=0.2"));
    Document().CommitUndoStep();
    const ChromaKey plain = Document().GetImageChromaKey(m_plain);
    QMenu& menu = *View().GetChromaKeyPanel()->SpillMenu();
    // Emits the signal that the menu sends before it opens, which brings texts, enabling and marks
    // up to date without a window on the screen.
    emit menu.aboutToShow();
    QStringList texts;
    for (const QAction* action : menu.actions())
        texts << (action->isSeparator() ? QStringLiteral("-") : action->text());
    EXPECT_EQ(texts, (QStringList{QStringLiteral("&Pick solid color ..."), QStringLiteral("&Last solid color"),
                                  QStringLiteral("-"), QStringLiteral("&Solid color"), QStringLiteral("&Complement"),
                                  QStringLiteral("&Defocus")}));
    QAction* defocus = menu.actions().last();
    for (const QAction* action : menu.actions()) {
        if (!action->isSeparator())
            EXPECT_TRUE(action->isEnabled()) << action->text().toStdString();
    }
    EXPECT_FALSE(menu.actions().first()->isCheckable()) << "picking a colour is no replacement of its own";
    EXPECT_FALSE(defocus->isChecked());

    defocus->trigger();
    EXPECT_EQ(Document().GetImageChromaKey(m_image).Profile, "bg=1EAA3C inner=0.08 outer=0.2 spill=2");
    EXPECT_TRUE(Document().GetImageChromaKey(m_plain) == plain) << "not selected";
    // The menu's marks follow the selected image, so the image is selected again and events are
    // handled before the signal is repeated to refresh them.
    View().SelectImage(m_image);
    QCoreApplication::processEvents();
    emit menu.aboutToShow();
    EXPECT_TRUE(defocus->isChecked());
    // Separators count as actions: 0 and 1 are the two entries at the top, 2 is the separator and
    // 3 is "Solid color".
    EXPECT_FALSE(menu.actions()[3]->isChecked());
}

INSTANTIATE_TEST_SUITE_P(Stores, ChromaKeyTool, ::testing::Values(kJobFile, kSqlJob),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(ChromaKeyScreenshot, ViewAndPanel)
{
    // Comes before the job so that it is destroyed after it, when the view and its panel no longer
    // need the event source.
    AppEvents app;
    ImagesJob job(kJobFile);
    GreenScreen screen(QSize(400, 320));
    CNewImageInfo info;
    info.Bitmap = PictureOf(screen.pixels);
    info.Path = u"screen.png";
    const CObjectID image = job.Document().AddImage(ImageTypeIndividual, -1, info, 0, nullptr);
    const CObjectID second = job.Document().AddImage(ImageTypeIndividual, -1, info, 0, nullptr);
    job.AddImages(2);
    ChromaKey key;
    key.Kind = 1;
    key.IsOn = true;
    key.Profile = "bg=1EAA3C inner=0.06 outer=0.2";
    job.Document().SetImageChromaKey(image, key);
    // The second image has the same profile plus an ellipse over the top left 30 % of its width
    // and height, so the view shows a key with and without a region.
    key.Garbage = {ChromaKeySample{1, 0, 0, 300, 300}};
    job.Document().SetImageChromaKey(second, key);
    job.ShowView(2, 2, QSize(1280, 900));
    CChromaKeyTool::ViewMode() = 2;
    job.Frame().OnCommand(ImagesCommand::ToolChromaKey);
    job.Frame().OnCommand(ChromaKeyCommand::FineTune);
    job.View().SelectImage(image);
    // Fine tuning needs a colour; this one enables the sliders and fills the swatch that is looked
    // for below.
    job.View().GetChromaKeyPanel()->SetTuneColour(0x5A8C46);
    job.List().RedrawNow();
    // The cells drawn in the quick pass without a picture at hand come back in the full one.
    QTest::qWait(600);
    CImagePrimatteDlg& panel = *job.View().GetChromaKeyPanel();
    // In the frame: the panel whole, its keyed view and fine tuning chosen, the fine-tune
    // page shown with the swatch of the colour tuned.
    EXPECT_TRUE(testsupport::ShownWhole(&panel));
    testsupport::ExpectTextsFit(panel);
    EXPECT_TRUE(panel.GetButton(ChromaKeyCommand::ViewKeyed)->isChecked());
    EXPECT_FALSE(panel.GetButton(ChromaKeyCommand::ViewMatte)->isChecked());
    EXPECT_TRUE(panel.GetButton(ChromaKeyCommand::FineTune)->isChecked());
    EXPECT_EQ(panel.GetButton(ChromaKeyCommand::FineTune)->toolTip(), "Fine Tune");
    EXPECT_EQ(panel.GetButton(ChromaKeyCommand::ViewKeyed)->toolTip(), "View Keyed Image");
    QWidget* page = panel.GetVisiblePage();
    ASSERT_NE(page, nullptr);
    testsupport::ExpectShownTexts(*page, {QStringLiteral("L-poly (spill)"), QStringLiteral("M-poly (trans)"),
                                          QStringLiteral("S-poly (detail)"), QStringLiteral("Apply"), QStringLiteral("Reset")});
    EXPECT_TRUE(panel.IsTuneEnabled());
    {
        const QImage picture = panel.grab().toImage();
        const QColor button = panel.palette().button().color();
        // Counts the labels with a picture whose centre, as painted, is not the plain button
        // colour. The comparison adds 0 or 1, and exactly one label, the swatch, may stand out.
        int coloured = 0;
        for (QLabel* label : page->findChildren<QLabel*>()) {
            if (!label->pixmap(Qt::ReturnByValue).isNull())
                coloured += testsupport::ColourInPicture(picture, panel, *label, label->rect().center()) != button;
        }
        EXPECT_EQ(coloured, 1) << "the swatch shows a colour";
    }
    testsupport::SaveScreenshot(job.Frame(), QStringLiteral("chroma-key-view"));
    // The panel alone on each of its pages.
    job.Frame().OnCommand(ChromaKeyCommand::AutoCompute);
    // The pages differ in content, so the panel is fitted to the new one before its texts are
    // checked and the picture is taken.
    panel.adjustSize();
    EXPECT_TRUE(panel.GetButton(ChromaKeyCommand::AutoCompute)->isChecked());
    EXPECT_FALSE(panel.GetButton(ChromaKeyCommand::FineTune)->isChecked());
    ASSERT_NE(panel.GetVisiblePage(), page);
    testsupport::ExpectShownTexts(*panel.GetVisiblePage(), {QStringLiteral("BG factor"), QStringLiteral("FG factor"),
                                                            QStringLiteral("Apply")});
    testsupport::ExpectTextsFit(panel);
    testsupport::SaveScreenshot(panel, QStringLiteral("chroma-key-panel-auto"));
    job.Frame().OnCommand(ChromaKeyCommand::PickSolid);
    panel.SetSpillHsv(200, 0.6, 0.8, false);
    panel.adjustSize();
    testsupport::ExpectShownTexts(*panel.GetVisiblePage(), {QStringLiteral("hue"), QStringLiteral("intensity"),
                                                            QStringLiteral("saturation"), QStringLiteral("Apply")});
    testsupport::ExpectTextsFit(panel);
    testsupport::SaveScreenshot(panel, QStringLiteral("chroma-key-panel-spill"));
    // Its spill replacement menu open, with the tool's items.
    QMenu& spill = *panel.SpillMenu();
    spill.popup(panel.mapToGlobal(QPoint(0, 0)));
    // A popup is not on the screen as soon as popup returns, so the screenshot waits until the
    // window system has exposed it.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&spill));
    testsupport::SaveScreenshot(spill, QStringLiteral("chroma-key-spill-menu"));
    spill.hide();
    // The operation is shared by the whole process, so the choice made here is put back for later
    // tests.
    CChromaKeyTool::Operation() = 2;
}

// The panel on a job file of two keyed images and a plain one.
class ChromaKeyPanel : public ::testing::Test {
protected:
    // Image 0 has a key without a spill entry, image 1 the same key with spill=2 and image 2 none.
    // The keys are committed as a step before the tool opens, so an undo in a test takes back the
    // test's own action.
    ChromaKeyPanel() : m_job(kJobFile)
    {
        m_ids = m_job.AddImages(3);
        ChromaKey key;
        key.Kind = 1;
        key.IsOn = true;
        key.Profile = "bg=1EAA3C";
        m_job.Document().SetImageChromaKey(m_ids[0], key);
        key.Profile = "bg=1EAA3C spill=2";
        m_job.Document().SetImageChromaKey(m_ids[1], key);
        m_job.Document().CommitUndoStep();
        m_job.ShowView(3, 1);
        CChromaKeyTool::Operation() = 2;
        m_job.Frame().OnCommand(ImagesCommand::ToolChromaKey);
    }
    CImagePrimatteDlg& Panel() { return *m_job.View().GetChromaKeyPanel(); }

    // The job is a direct member here, so this order alone keeps the event source registered until
    // the job is gone.
    AppEvents m_app;
    ImagesJob m_job;
    QList<CObjectID> m_ids;
};

TEST_F(ChromaKeyPanel, TheSpillModeOfTheSelectionIsShownOnlyWhenTheImagesAgree)
{
    m_job.View().SelectImage(m_ids[0]);
    EXPECT_EQ(Panel().GetMode(), CImagePrimatteDlg::ModeOne);
    // A profile without a spill entry counts as 0. Together with image 1, which has 2, the
    // selection below has no common value and the panel reports -1.
    EXPECT_EQ(Panel().GetSpillMode(), 0);
    m_job.View().SelectImage(m_ids[1]);
    EXPECT_EQ(Panel().GetSpillMode(), 2);
    m_job.View().SelectImages({m_ids[0], m_ids[1]});
    EXPECT_EQ(Panel().GetMode(), CImagePrimatteDlg::ModeSeveral);
    EXPECT_EQ(Panel().GetSpillMode(), -1);
}

TEST_F(ChromaKeyPanel, FineTuningAccumulatesAndResetGoesBackToTheImagesProfile)
{
    m_job.View().OnCommand(ChromaKeyCommand::FineTune);
    m_job.View().SelectImage(m_ids[2]);
    EXPECT_FALSE(Panel().IsTuneEnabled()) << "its key is off";
    m_job.View().SelectImage(m_ids[0]);
    // A sample outside fine tune and spill replacement leaves the colour alone.
    CChromaKeyTool::Operation() = 3;
    VARIANT sample;
    sample.vt = VT_UI4;
    sample.ulVal = 0x5A8C46;
    PrimatteSendSample ignored(sample);
    m_job.Document().FireEvent(ignored);
    EXPECT_EQ(Panel().GetTuneColour(), -1);
    CChromaKeyTool::Operation() = 9;
    PrimatteSendSample sent(sample);
    m_job.Document().FireEvent(sent);
    EXPECT_EQ(Panel().GetTuneColour(), 0x5A8C46);
    ASSERT_TRUE(Panel().IsTuneEnabled());
    Panel().ReleaseTune(0, 2500, 0);
    const QByteArray once = Panel().GetWorkingProfile();
    Panel().ReleaseTune(0, 2500, 0);
    EXPECT_NE(Panel().GetWorkingProfile(), once);
    // Each release of 2500 adds 0.25, so two give 0.5. The colour 0x5A8C46 has red in its low byte
    // and is written red first, as 468C5A. Tuning also spells out the inner and outer values that
    // the original text left to their defaults.
    EXPECT_EQ(Panel().GetWorkingProfile(), QByteArray("bg=1EAA3C inner=0.08 outer=0.2 tune=468C5A,0,0.5,0"));
    Panel().ResetTune();
    EXPECT_EQ(Panel().GetWorkingProfile(), QByteArray("bg=1EAA3C")) << "the image's own text";
    // Applying stores the tuned profile for the selected image, as one step.
    Panel().ReleaseTune(0, 2500, 0);
    const QByteArray tuned = Panel().GetWorkingProfile();
    // The working profile reaches the document here; up to this call the tuning was held by the
    // panel, and the single undo below brings back the stored text.
    Panel().ApplyTune();
    EXPECT_EQ(QByteArray::fromStdString(m_job.Document().GetImageChromaKey(m_ids[0]).Profile), tuned);
    m_job.Document().Undo();
    EXPECT_EQ(m_job.Document().GetImageChromaKey(m_ids[0]).Profile, "bg=1EAA3C");
    CChromaKeyTool::Operation() = 2;
}

TEST_F(ChromaKeyPanel, ApplyToAllCopiesTheCurrentKeyAndResetAsksForSeveral)
{
    // With two images selected there is no single key to copy, so the command must leave image 2
    // without a profile.
    m_job.View().SelectImages({m_ids[0], m_ids[1]});
    Panel().OnCommand(PrimatteCommand::ApplyAll);
    EXPECT_EQ(m_job.Document().GetImageChromaKey(m_ids[2]).Profile, "") << "nothing in mode 2";
    m_job.View().SelectImage(m_ids[0]);
    Panel().OnCommand(PrimatteCommand::ApplyAll);
    for (const CObjectID& image : m_ids)
        EXPECT_EQ(m_job.Document().GetImageChromaKey(image).Profile, "bg=1EAA3C");
    // The copies to the other images form one step, so a single undo clears image 2 again.
    m_job.Document().Undo();
    EXPECT_EQ(m_job.Document().GetImageChromaKey(m_ids[2]).Profile, "");

    m_job.View().SelectImages({m_ids[0], m_ids[1]});
    ScriptedPrompt no(IDNO);
    Panel().OnCommand(CImagePrimatteDlg::Reset);
    EXPECT_EQ(no.asked, QStringList{QStringLiteral("Are you sure you want to reset the chroma key for the selected images?")});
    EXPECT_TRUE(m_job.Document().GetImageChromaKey(m_ids[1]).IsOn);
    // Installed over the first prompt, which is still alive; from here on the question is answered
    // with yes.
    ScriptedPrompt yes(IDYES);
    Panel().OnCommand(CImagePrimatteDlg::Reset);
    EXPECT_FALSE(m_job.Document().GetImageChromaKey(m_ids[0]).IsOn);
    EXPECT_FALSE(m_job.Document().GetImageChromaKey(m_ids[1]).IsOn);
}

TEST(ChromaKeyThumbnails, PicturesTheEngineCannotKeyAreReportedOnceAndNotAskedForAgain)
{
    ImagesJob job(kJobFile);
    // Nine images fill the three by three view at once. Eight get a profile that cannot be read,
    // and the last stays plain to show that drawing goes on beside the failures.
    const QList<CObjectID> ids = job.AddImages(9);
    ChromaKey key;
    key.Kind = 1;
    key.IsOn = true;
    key.Profile = "a profile the engine does not read";
    for (int n = 0; n < 8; ++n)
        job.Document().SetImageChromaKey(ids[n], key);
    // In place before the view is shown, because the first drawing can already bring up the
    // message.
    ScriptedPrompt boxes(IDOK);
    job.ShowView(3, 3);
    // Each pass redraws, handles events, waits for the thumbnail work and then handles events
    // again for its results. The number is fixed, so a message repeated on later drawings would
    // raise the count above 1.
    for (int pass = 0; pass < 20; ++pass) {
        job.List().RedrawNow();
        QCoreApplication::processEvents();
        job.View().GetThumbnails().WaitForIdle();
        QCoreApplication::processEvents();
    }
    EXPECT_EQ(boxes.asked.size(), 1) << boxes.asked.join(QLatin1Char('\n')).toStdString();
    EXPECT_FALSE(job.View().GetThumbnails().Find(ids[8]).isNull()) << "the plain image is drawn";
    // A key the engine reads brings the picture back.
    key.Profile = "bg=1EAA3C";
    // A changed key must make the view ask for the picture again although the earlier attempt
    // failed. The loop ends once the thumbnail is there, and gives up after 20 passes.
    job.Document().SetImageChromaKey(ids[0], key);
    for (int pass = 0; pass < 20 && job.View().GetThumbnails().Find(ids[0]).isNull(); ++pass) {
        job.List().RedrawNow();
        QCoreApplication::processEvents();
        job.View().GetThumbnails().WaitForIdle();
        QCoreApplication::processEvents();
    }
    EXPECT_FALSE(job.View().GetThumbnails().Find(ids[0]).isNull());
    // The other seven images still have the unreadable profile, yet the extra redraws must not
    // bring up a second message.
    EXPECT_EQ(boxes.asked.size(), 1);
}
