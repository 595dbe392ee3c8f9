// The designer's canvas driven by mouse and keys: selecting, moving, resizing, nudging,
// arranging, the clipboard and the undo history, on real designs of the imaging engine.

#include "designcanvas.h"

#include "support/answeringprompt.h"
#include "support/screenshot.h"

using namespace designtest;

namespace {

// Tolerance for positions and sizes, in the units of the design.
constexpr double kEps = 1e-6;

// Compares centre and size only; a test that cares about the angle or the units checks them
// itself.
void ExpectFrame(const OvuFrame& actual, double cx, double cy, double w, double h)
{
    EXPECT_NEAR(actual.cx, cx, kEps);
    EXPECT_NEAR(actual.cy, cy, kEps);
    EXPECT_NEAR(actual.width, w, kEps);
    EXPECT_NEAR(actual.height, h, kEps);
}

} // namespace

// The fills cover 1 to 3 and 1.5 to 3.5 inches across, so x = 2.2 lies in both. Item 0 is the
// root, which makes item 2 the upper fill.
TEST_F(CanvasTest, AClickSelectsTheTopmostObjectTheImageSelectsTheRootAndTheSurroundNothing)
{
    Show({Inches(2, 2, 2, 2), Inches(2.5, 2, 2, 2)});
    Click(At(2.2, 2)); // where both lie: the upper one
    ASSERT_EQ(View().SelectionCount(), 1);
    EXPECT_EQ(Ctrl().GetSelection().GetParseItemAt(0), Ctrl().GetItem(2));
    EXPECT_TRUE(Enabled(ID_EDIT_COPY));

    Click(At(5.5, 3.5)); // the image away from every object
    EXPECT_EQ(View().SelectionCount(), 1);
    EXPECT_TRUE(View().IsRootSelected());
    // With the root selected there is a selection, but it can be neither copied nor deleted.
    EXPECT_FALSE(Enabled(ID_EDIT_COPY));
    EXPECT_FALSE(Enabled(ID_EDIT_CLEAR));

    // Four pixels beyond the corner of the image, still inside the control.
    Click(QPoint(Ctrl().ImageRect().right() + 4, Ctrl().ImageRect().bottom() + 4));
    EXPECT_EQ(View().SelectionCount(), 0);
}

TEST_F(CanvasTest, ShiftClickTogglesAndNeverMixesTheRootWithObjects)
{
    Show({Inches(1, 1, 1, 1), Inches(4, 1, 1, 1)});
    Click(At(1, 1));
    Click(At(4, 1), Qt::ShiftModifier);
    EXPECT_EQ(View().SelectionCount(), 2);
    Click(At(5.5, 3.5), Qt::ShiftModifier); // the root: refused while objects are selected
    EXPECT_EQ(View().SelectionCount(), 2);
    EXPECT_FALSE(View().IsRootSelected());
    // Shift on an object that is already selected takes it out again, one at a time, until nothing
    // is left.
    Click(At(1, 1), Qt::ShiftModifier);
    EXPECT_EQ(View().SelectionCount(), 1);
    Click(At(4, 1), Qt::ShiftModifier);
    EXPECT_EQ(View().SelectionCount(), 0);
}

// Each click goes one item down from the selected one. With items 1 to 3 stacked over the root,
// item 0, the five clicks are expected to give 2, 1, 0, 3, 2: after the root the walk goes on with
// item 3, the topmost.
TEST_F(CanvasTest, CtrlClickWalksDownAStackAndWrapsToTheTop)
{
    Show({Inches(2, 2, 2, 2), Inches(2, 2, 1.5, 1.5), Inches(2, 2, 1, 1)});
    const QPoint middle = At(2, 2);
    std::vector<ovuImage::ParseItemPtr> seen;
    for (int i = 0; i < 5; ++i) {
        Click(middle, Qt::ControlModifier);
        ASSERT_EQ(View().SelectionCount(), 1);
        seen.push_back(Ctrl().GetSelection().GetParseItemAt(0));
    }
    // Top, the two beneath, the root itself, and round to the top again.
    EXPECT_EQ(seen[0], Ctrl().GetItem(2));
    EXPECT_EQ(seen[1], Ctrl().GetItem(1));
    EXPECT_EQ(seen[2], Ctrl().GetItem(0));
    EXPECT_EQ(seen[3], Ctrl().GetItem(3));
    EXPECT_EQ(seen[4], Ctrl().GetItem(2));
}

TEST_F(CanvasTest, ARubberBandSelectsTheObjectsWhoseCentreItHolds)
{
    Show({Inches(1, 1, 1, 1), Inches(2, 1, 1, 1), Inches(4.5, 3, 2, 1)});
    // From an empty part of the image over the first two centres and half of the third.
    Drag(At(0.3, 0.3), At(4, 2));
    EXPECT_EQ(View().SelectionCount(), 2);
    EXPECT_FALSE(View().IsRootSelected());
    EXPECT_EQ(Ctrl().GetTrackState(), int(CImageCompositeCtrl::Idle));
}

// While the frame of a new object is dragged, the design stays in sight inside it: the frame
// is an outline, not a filled block.
TEST_F(CanvasTest, TheFrameOfANewObjectIsAnOutlineOverTheDesign)
{
    Show({Inches(3.5, 2, 1, 1)});
    // Taken before the command, as the picture the pixels are compared with during the drag.
    const QImage before = Ctrl().grab().toImage();
    View().OnCommand(ID_INSERT_HOLE);
    const QPoint from = At(2.5, 1);
    const QPoint to = At(5, 3);
    // The gesture is spelled out instead of using Drag, because the picture has to be taken while
    // the button is still down.
    Press(from);
    for (int i = 1; i <= 4; ++i)
        Move(from + (to - from) * i / 4);
    const QImage shown = Ctrl().grab().toImage();
    testsupport::SaveScreenshot(shown, QStringLiteral("designer-new-object-frame"));

    // The first point is bare paper, the second the middle of the fill; both lie inside the
    // dragged frame, which reaches from (2.5, 1) to (5, 3).
    for (const QPoint& inside : {At(2.8, 2.8), At(3.5, 2)})
        EXPECT_EQ(shown.pixelColor(inside), before.pixelColor(inside)) << "the paper and the object inside the frame";
    const QRect frameShown = QRect(from, to).normalized();
    // Counts the pixels that changed along the top edge, leaving out two at each end. A third of
    // the width is enough, so a broken line passes as well as a solid one.
    int outline = 0;
    for (int x = frameShown.left() + 2; x < frameShown.right() - 2; ++x)
        outline += shown.pixelColor(x, frameShown.top()) != before.pixelColor(x, frameShown.top());
    EXPECT_GT(outline, frameShown.width() / 3) << "its top edge is drawn";
    Release(to);
}

// The drag is a few pixels off a whole inch across and half an inch down, and snapping must take
// those pixels away: the centre goes from (2, 2) to exactly (3, 2.5).
TEST_F(CanvasTest, DraggingAnObjectMovesItByTheSnappedDistanceAsOneUndoStep)
{
    Show({Inches(2, 2, 1, 1), Inches(4.5, 1, 1, 1)});
    const int inch = int(std::lround(PixelsPerInch()));
    Drag(At(2, 2), At(2, 2) + QPoint(inch + 3, inch / 2 - 2));
    ExpectFrame(FrameOf(0), 3, 2.5, 1, 1);
    ExpectFrame(FrameOf(1), 4.5, 1, 1, 1);
    EXPECT_TRUE(View().GetDesign() && static_cast<CDesignTemplate*>(View().GetDesign())->IsModified());
    EXPECT_EQ(UndoDepth(), 1) << "the whole gesture is one step";
    // Counting the steps has undone the move, so the object is back at its start.
    ExpectFrame(FrameOf(0), 2, 2, 1, 1);
}

TEST_F(CanvasTest, WithoutSnappingADragMovesByThePixelsDragged)
{
    // Set before the design is shown; the fixture puts the setting back afterwards.
    GetDesignerSettings().SnapToGrid = false;
    Show({Inches(2, 2, 1, 1)});
    Drag(At(2, 2), At(2, 2) + QPoint(10, 0));
    // The expected distance is 10 pixels in inches, and half a pixel of rounding is allowed.
    EXPECT_NEAR(FrameOf(0).cx, 2 + 10 / PixelsPerInch(), 0.5 / PixelsPerInch());
}

TEST_F(CanvasTest, DraggingTheBottomRightHandleResizesAndShiftResizesEachInPlace)
{
    Show({Inches(1.5, 1.5, 1, 1), Inches(3.5, 1.5, 1, 1)});
    Click(At(1.5, 1.5));
    Click(At(3.5, 1.5), Qt::ShiftModifier);
    const int inch = int(std::lround(PixelsPerInch()));
    // The union runs from 1 to 4 inches across; its bottom-right handle goes one inch right
    // and half an inch down: every object scales with the union.
    Ctrl().setFocus();
    // The union of both frames goes from (1, 1) to (4, 2), so its bottom-right handle lies at (4,
    // 2).
    const QPoint handle = At(4, 2);
    Drag(handle, handle + QPoint(inch, inch / 2));
    // The union grows from 3 x 1 to 4 x 1.5 inches, so widths are multiplied by 4/3 and heights by
    // 1.5. The first object keeps its left edge at 1, and the right edge of the second goes to 5.
    ExpectFrame(FrameOf(0), 1 + 4.0 / 3 / 2, 1.75, 4.0 / 3, 1.5);
    ExpectFrame(FrameOf(1), 5 - 4.0 / 3 / 2, 1.75, 4.0 / 3, 1.5);

    View().OnCommand(ID_EDIT_UNDO);
    // Selecting the root first drops the old selection; a plain click on an object that is already
    // selected would keep both.
    Click(At(0.2, 3.8));
    Click(At(1.5, 1.5));
    Click(At(3.5, 1.5), Qt::ShiftModifier);
    Drag(handle, handle + QPoint(inch / 2, 0), Qt::ShiftModifier);
    // With Shift each object grows by the half inch itself and keeps its own left edge: the first
    // from 1 to 2.5, the second from 3 to 4.5. The gap between them is not scaled.
    ExpectFrame(FrameOf(0), 1.75, 1.5, 1.5, 1);
    ExpectFrame(FrameOf(1), 3.75, 1.5, 1.5, 1);
}

// The default step is 0.1 inch. Ctrl makes it a whole inch, so the centre goes up from 2 to 1.
// Shift adds 0.1 to the height, and the centre moves by half of that, to 1.05.
TEST_F(CanvasTest, ArrowKeysNudgeByTheSettingsStepsTenTimesWithCtrlAndShiftGrows)
{
    Show({Inches(2, 2, 1, 1)});
    Click(At(2, 2));
    Key(Qt::Key_Right);
    ExpectFrame(FrameOf(0), 2.1, 2, 1, 1);
    Key(Qt::Key_Up, Qt::ControlModifier);
    ExpectFrame(FrameOf(0), 2.1, 1, 1, 1);
    Key(Qt::Key_Down, Qt::ShiftModifier); // the bottom edge goes down, the top stays
    ExpectFrame(FrameOf(0), 2.1, 1.05, 1, 1.1);
    EXPECT_EQ(UndoDepth(), 3) << "every key is a step";
}

// The nudge distance depends on the units of the root: abstract units have their own step,
// millimetres take either 0.1 inch (2.54) or 0.1 mm depending on a setting, and twips do not move
// at all.
TEST_F(CanvasTest, NudgingFollowsTheRootsUnits)
{
    struct Case {
        TOvuSize size;
        bool millimetres;
        double expectedDx;
    };
    const Case cases[] = {
        {{UNITS_ABSTRACT, 60, 40, 0}, false, 0.1},     // NudgeAbstractX
        {{UNITS_MM, 150, 100, 0}, false, 0.1 * 25.4},  // 0.1 inch in millimetres
        {{UNITS_MM, 150, 100, 0}, true, 0.1},          // 0.1 mm
        {{UNITS_TWIPS, 8640, 5760, 0}, false, 0},      // twips do not nudge
    };
    for (const Case& c : cases) {
        GetDesignerSettings().NudgeAbsoluteUnits = c.millimetres;
        // The frame is laid out in the units of the design, as fractions of its size: for 60 x 40
        // the centre is (20, 20).
        const OvuFrame start{c.size.units, c.size.width / 3, c.size.height / 2, c.size.width / 6, c.size.height / 6, 0};
        frame->SetDesign(MakeDesign(c.size, {{start, Fill(0xFF)}}));
        QApplication::processEvents();
        // The place to click is taken from the control, since At works in inches only. Item 1 is
        // the first object.
        const QRect r = Ctrl().ItemRect(1);
        Click(r.center());
        Key(Qt::Key_Right);
        EXPECT_NEAR(FrameOf(0).cx - start.cx, c.expectedDx, 1e-9) << c.size.units;
    }
}

// From the root Tab goes to the topmost object, item 3, and then downwards. The three Ctrl+Tab add
// items 2, 1 and then 3 once more, so the selection has four entries for three objects, with item
// 3 both first and last.
TEST_F(CanvasTest, TabWalksDownFromTheLastSelectedAndCtrlTabAdds)
{
    Show({Inches(1, 1, 1, 1), Inches(3, 1, 1, 1), Inches(5, 1, 1, 1)});
    Key(Qt::Key_Tab);
    EXPECT_TRUE(View().IsRootSelected()) << "nothing selected: the root";
    Key(Qt::Key_Tab);
    EXPECT_EQ(Ctrl().GetSelection().GetParseItemAt(0), Ctrl().GetItem(3));
    Key(Qt::Key_Tab, Qt::ControlModifier);
    EXPECT_EQ(View().SelectionCount(), 2);
    Key(Qt::Key_Tab, Qt::ControlModifier);
    Key(Qt::Key_Tab, Qt::ControlModifier); // skips the root, wraps to the top one again
    EXPECT_EQ(View().SelectionCount(), 4);
    EXPECT_FALSE(View().IsRootSelected());
    EXPECT_EQ(Ctrl().GetSelection().GetParseItemAt(3), Ctrl().GetItem(3));
}

// One align command with the turn of the reference object and the centre expected for the object
// that is aligned.
struct AlignCase {
    const char* name;
    int command;
    double angle; // of the reference
    double cx, cy;
};

// googletest finds this function by the type of its argument and prints the name of the case
// instead of its bytes.
void PrintTo(const AlignCase& c, std::ostream* os)
{
    *os << c.name;
}

class AlignTest : public CanvasTest, public ::testing::WithParamInterface<AlignCase> {};

// The object selected last is the reference and must stay where it is. It covers 3 to 5 inches
// across and 2.5 to 3.5 down, and the other is 1 x 0.5: aligned left its centre is at 3 + 0.5 =
// 3.5, aligned to the bottom at 3.5 - 0.25 = 3.25.
TEST_P(AlignTest, AlignsTheFirstSelectedToTheLastSelected)
{
    const AlignCase& c = GetParam();
    Show({Inches(1, 1, 1, 0.5), Inches(4, 3, 2, 1, c.angle)});
    Click(At(1, 1));
    Click(At(4, 3), Qt::ShiftModifier);
    ASSERT_TRUE(Enabled(c.command));
    View().OnCommand(c.command);
    ExpectFrame(FrameOf(0), c.cx, c.cy, 1, 0.5);
    ExpectFrame(FrameOf(1), 4, 3, 2, 1);
    EXPECT_EQ(UndoDepth(), 1);
}

// The name of each case becomes part of the test's name, so it must be unique and made of letters,
// digits and underscores only.
INSTANTIATE_TEST_SUITE_P(Commands, AlignTest,
                         ::testing::Values(AlignCase{"Left", ID_ALIGN_LEFT, 0, 3.5, 1},
                                           AlignCase{"Right", ID_ALIGN_RIGHT, 0, 4.5, 1},
                                           AlignCase{"Top", ID_ALIGN_TOP, 0, 1, 2.75},
                                           AlignCase{"Bottom", ID_ALIGN_BOTTOM, 0, 1, 3.25},
                                           AlignCase{"CentredVertically", ID_ALIGN_CENTER_X, 0, 4, 1},
                                           AlignCase{"CentredHorizontally", ID_ALIGN_CENTER_Y, 0, 1, 3},
                                           // The reference's top-left corner turned a quarter
                                           // lies at (3.5, 4).
                                           AlignCase{"LeftToATurnedReference", ID_ALIGN_LEFT, 0.25, 4, 1}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(CanvasTest, SameSizeKeepsTheLeftAndTopEdgesAndIsOneStepZOrderIsAStepPerObject)
{
    Show({Inches(1, 1, 1, 1), Inches(3, 1, 0.5, 0.5), Inches(5, 3, 1, 2, 0.1)});
    Click(At(1, 1));
    Click(At(3, 1), Qt::ShiftModifier);
    Click(At(5, 3), Qt::ShiftModifier);
    EXPECT_TRUE(Enabled(ID_SAME_SIZE));
    View().OnCommand(ID_SAME_SIZE);
    // The last selected object gives the size, 1 x 2. The first keeps its top at 0.5, so its
    // centre goes down to 1.5; the second keeps its corner at (2.75, 0.75) and gets the centre
    // (3.25, 1.75).
    ExpectFrame(FrameOf(0), 1, 1.5, 1, 2);
    ExpectFrame(FrameOf(1), 3.25, 1.75, 1, 2);
    View().OnCommand(ID_SAME_ANGLE);
    EXPECT_DOUBLE_EQ(FrameOf(0).angle, 0.1);
    EXPECT_EQ(UndoDepth(), 2);

    // The count above has undone both steps. One redo brings back the new size but not the angle,
    // so one step is in the history before the next command.
    View().OnCommand(ID_EDIT_REDO);
    Click(At(0.2, 3.8)); // the root first: a click on the selection would keep all three
    Click(At(1, 1));
    Click(At(3, 1), Qt::ShiftModifier);
    ASSERT_EQ(View().SelectionCount(), 2);
    View().OnCommand(ID_OBJECT_TOP);
    EXPECT_EQ(UndoDepth(), 3) << "two moves to the top after the same-size step";
}

// Forty nudges of 0.1 take the centre from 2 to 6. Only 31 of them can be undone, which leads back
// to 6 - 3.1 = 2.9, and two redos lead on to 3.1.
TEST_F(CanvasTest, AfterFortyChangesUndoWorksThirtyOneTimesAndAChangeEndsRedo)
{
    Show({Inches(2, 2, 1, 1)});
    Click(At(2, 2));
    for (int i = 0; i < 40; ++i)
        Key(Qt::Key_Right);
    EXPECT_NEAR(FrameOf(0).cx, 6, 1e-9);
    EXPECT_EQ(UndoDepth(), 31);
    EXPECT_FALSE(Enabled(ID_EDIT_UNDO));
    EXPECT_NEAR(FrameOf(0).cx, 2.9, 1e-9) << "the state before the last 31 changes";

    View().OnCommand(ID_EDIT_REDO);
    View().OnCommand(ID_EDIT_REDO);
    EXPECT_NEAR(FrameOf(0).cx, 3.1, 1e-9);
    EXPECT_TRUE(Enabled(ID_EDIT_REDO));
    ASSERT_EQ(View().SelectionCount(), 1) << "the redone step's selection";
    // This nudge needs the object selected, or nothing would change and the redo steps would
    // remain.
    Key(Qt::Key_Down);
    EXPECT_FALSE(Enabled(ID_EDIT_REDO));
}

TEST_F(CanvasTest, CutOfThreeIsOneStepAndUndoBringsThemBackSelected)
{
    Show({Inches(1, 1, 1, 1), Inches(3, 1, 1, 1), Inches(5, 1, 1, 1), Inches(3, 3, 1, 1)});
    // The band holds the centres of the three objects in the upper row; the fourth, at (3, 3),
    // stays out.
    Drag(At(0.3, 0.3), At(5.8, 2));
    ASSERT_EQ(View().SelectionCount(), 3);
    View().OnCommand(ID_EDIT_CUT);
    EXPECT_EQ(Count(), 1);
    EXPECT_EQ(View().SelectionCount(), 0);
    EXPECT_EQ(View().Clipboard().GetCount(), 3);
    View().OnCommand(ID_EDIT_UNDO);
    EXPECT_EQ(Count(), 4);
    EXPECT_EQ(View().SelectionCount(), 3);
    // Nothing is left to undo, so one undo was enough for all three objects.
    EXPECT_FALSE(Enabled(ID_EDIT_UNDO));
    // The reselected objects are the ones in the design: they can be moved at once.
    Key(Qt::Key_Right);
    EXPECT_NEAR(FrameOf(0).cx, 1.1, 1e-9);
    EXPECT_NEAR(FrameOf(2).cx, 5.1, 1e-9);
    // The untouched object is still the last one: undo has put the others back in their old places
    // in the order.
    EXPECT_NEAR(FrameOf(3).cx, 3, 1e-9);
}

// The history must not hand out the objects it keeps. If undo put its own object into the design,
// the change to FIT_STRETCH would reach the stored step, and the last undo would bring that back
// instead of FIT_FIT.
TEST_F(CanvasTest, AnUndoneStepIsRestoredFromCopiesSoLaterEditsLeaveItAsItWas)
{
    ImageObjectPtr picture = MakeObject(KIND_BITMAP_FRAME);
    picture->SetFitMode(FIT_FIT);
    frame->SetDesign(MakeDesign(TOvuSize{UNITS_INCH, 6, 4, 0}, {{Inches(2, 2, 2, 2), picture}}));
    Click(At(2, 2));
    Key(Qt::Key_Right);
    View().OnCommand(ID_EDIT_UNDO);
    // Whatever now changes the restored object in place must not reach the stored step.
    ObjectAt(0)->SetFitMode(FIT_STRETCH);
    View().OnCommand(ID_EDIT_REDO);
    View().OnCommand(ID_EDIT_UNDO);
    LONG mode = 0;
    ObjectAt(0)->GetFitMode(&mode);
    EXPECT_EQ(mode, FIT_FIT);
}

TEST_F(CanvasTest, PastingTwiceIntoTheSameDesignGivesTwoIndependentCopies)
{
    Show({Inches(2, 2, 1, 1)});
    Click(At(2, 2));
    View().OnCommand(ID_EDIT_COPY);
    View().OnCommand(ID_EDIT_PASTE);
    View().OnCommand(ID_EDIT_PASTE);
    ASSERT_EQ(Count(), 3);
    EXPECT_NE(ObjectAt(1), ObjectAt(0));
    EXPECT_NE(ObjectAt(2), ObjectAt(1));
    // A paste into the design the copy came from keeps the place, without an offset.
    ExpectFrame(FrameOf(2), 2, 2, 1, 1);
    EXPECT_EQ(UndoDepth(), 2) << "each paste one step";
}

TEST_F(CanvasTest, PastingIntoAnotherDesignScalesToItsSizeAndNeverSharesAnObject)
{
    Show({Inches(2, 2, 1, 1)});
    // Holding the first object keeps it alive after its design is replaced, so a new object cannot
    // get the same address and spoil the comparison below.
    const ImageObjectPtr original = ObjectAt(0);
    Click(At(2, 2));
    View().OnCommand(ID_EDIT_COPY);
    // Another design twice as wide, in its own units.
    frame->SetDesign(MakeDesign(TOvuSize{UNITS_INCH, 12, 4, 0}, {}));
    EXPECT_TRUE(Enabled(ID_EDIT_PASTE)) << "the clipboard outlives the design";
    View().OnCommand(ID_EDIT_PASTE);
    View().OnCommand(ID_EDIT_PASTE);
    ASSERT_EQ(Count(), 2);
    // The new design is twice as wide and equally high, so x values double and y values stay:
    // centre (2, 2) becomes (4, 2) and the size 1 x 1 becomes 2 x 1.
    ExpectFrame(FrameOf(0), 4, 2, 2, 1);
    EXPECT_EQ(FrameOf(0).units, UNITS_INCH);
    EXPECT_NE(ObjectAt(0), original);
    EXPECT_NE(ObjectAt(0), ObjectAt(1));
}

TEST_F(CanvasTest, PasteIsGreyWhileNoDesignIsShownAndOfferedAgainWithTheNext)
{
    Show({Inches(2, 2, 1, 1)});
    Click(At(2, 2));
    View().OnCommand(ID_EDIT_COPY);
    ASSERT_EQ(View().Clipboard().GetCount(), 1);
    frame->SetDesign(nullptr);
    // The fallback is the opposite of the expected answer here and in the next check, so a frame
    // that gives no answer fails the test too.
    EXPECT_FALSE(frame->OnUpdateCommand(ID_EDIT_PASTE).value_or(true)) << "nothing to paste into";
    frame->SetDesign(MakeDesign(TOvuSize{UNITS_INCH, 6, 4, 0}, {}));
    EXPECT_TRUE(frame->OnUpdateCommand(ID_EDIT_PASTE).value_or(false));
    EXPECT_TRUE(frame->OnCommand(ID_EDIT_PASTE));
    EXPECT_EQ(Count(), 1);
}

TEST_F(CanvasTest, TheDeleteKeyDeletesTheSelectionAndCommandsNeedADesign)
{
    Show({Inches(1, 1, 1, 1), Inches(3, 1, 1, 1)});
    Click(At(1, 1));
    QTest::keyClick(&Ctrl(), Qt::Key_Delete);
    EXPECT_EQ(Count(), 1);
    EXPECT_EQ(UndoDepth(), 1);

    frame->SetDesign(nullptr);
    // Without a design none of these may be enabled; no answer at all also counts as disabled. The
    // two checks after the loop are stricter and want a definite no.
    for (int id : {ID_EDIT_UNDO, ID_EDIT_CUT, ID_EDIT_COPY, ID_EDIT_PASTE, ID_EDIT_CLEAR, ID_ALIGN_LEFT, ID_SHOW_GRID,
                   ID_IMAGE_FIT})
        EXPECT_FALSE(Enabled(id)) << id;
    EXPECT_FALSE(frame->OnUpdateCommand(33623).value_or(true)) << "properties need a template";
    EXPECT_FALSE(frame->OnUpdateCommand(33609).value_or(true)) << "inserting needs a design";
}

// Setting a fill mode does not change the hole in place but puts a changed copy where it was, so
// that undo can bring back the old mode.
TEST_F(CanvasTest, ImageFillModesReplaceTheHoleByACopyAndAreGreyForTexts)
{
    ImageObjectPtr hole = MakeObject(KIND_IMAGE_HOLDER);
    std::dynamic_pointer_cast<IImageHolder>(hole)->SetPlacement(HolderPlacement{FIT_FIT});
    frame->SetDesign(MakeDesign(TOvuSize{UNITS_INCH, 6, 4, 0},
                                {{Inches(1.5, 2, 2, 2), hole}, {Inches(4.5, 2, 2, 1), MakeObject(KIND_TEXT)}}));
    // A text has no fill mode, so the command is disabled for it.
    Click(At(4.5, 2));
    EXPECT_FALSE(Enabled(ID_IMAGE_FILL));
    Click(At(1.5, 2));
    EXPECT_TRUE(View().IsChecked(ID_IMAGE_FIT));
    View().OnCommand(ID_IMAGE_STRETCH);
    HolderPlacement placement;
    std::dynamic_pointer_cast<IImageHolder>(ObjectAt(0))->GetPlacement(&placement);
    EXPECT_EQ(placement.fitMode, FIT_STRETCH);
    // The test still holds the first hole, so a different pointer proves that the object was
    // replaced.
    EXPECT_NE(ObjectAt(0), hole);
    EXPECT_TRUE(View().IsChecked(ID_IMAGE_STRETCH)) << "the copy is selected";
    View().OnCommand(ID_EDIT_UNDO);
    std::dynamic_pointer_cast<IImageHolder>(ObjectAt(0))->GetPlacement(&placement);
    EXPECT_EQ(placement.fitMode, FIT_FIT);
}

// Each command flips a setting that the canvas follows at once. The fixture starts from the
// defaults, which show the rulers, snap to the grid and hide it.
TEST_F(CanvasTest, TheToggleCommandsChangeTheSettingsAndWhatTheCanvasShows)
{
    Show({Inches(2, 2, 1, 1)});
    EXPECT_TRUE(Ctrl().RulersVisible());
    EXPECT_TRUE(View().IsChecked(ID_SHOW_RULERS));
    View().OnCommand(ID_SHOW_RULERS);
    EXPECT_FALSE(GetDesignerSettings().ShowRulers);
    EXPECT_FALSE(Ctrl().RulersVisible());
    // Hidden rulers take up no room: their rectangle is empty.
    EXPECT_TRUE(Ctrl().TopRuler().isEmpty());
    View().OnCommand(ID_SHOW_GRID);
    EXPECT_TRUE(Ctrl().GridVisible());
    View().OnCommand(ID_SNAP_TO_GRID);
    // The second call hides the grid again, so the last two checks find both the grid and the
    // snapping off.
    View().OnCommand(ID_SHOW_GRID);
    EXPECT_FALSE(Ctrl().SnapsToGrid());
    EXPECT_FALSE(Ctrl().GridVisible());
}
