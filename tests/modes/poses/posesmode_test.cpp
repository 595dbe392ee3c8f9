// The Poses mode on a job file and on an SQL job: giving poses by Shift-click, the primary
// image by Ctrl-click and taking both back with Ctrl+Z; Get next and Auto assign on the
// current tab; selections carried in while the mode is hidden; the folder tree's choice
// across a rebuild; objects chosen from outside by their own folder; and the layout kept for
// the next session.

#include "posesjob.h"

#include "controls/splitters.h"
#include "document/store/selectevents.h"
#include "modes/poses/posesassignctl.h"
#include "modes/poses/posesetsdlg.h"
#include "modes/poses/posestoolsdlg.h"
#include "platform/profile.h"
#include "support/answeringprompt.h"
#include "support/printers.h"
#include "support/screenshot.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDockWidget>
#include <QLineEdit>
#include <QMainWindow>
#include <QPushButton>
#include <QRadioButton>
#include <QTabBar>
#include <QTableWidget>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>

#include <algorithm>

using namespace posestest;

namespace {

// Plays a user's session against a real document: a test fills the job with subjects, folders and
// images, shows the frame, then acts through clicks, commands or document events and reads the
// result from both the document and the panes. The fixture's accessors go through the job's
// current frame, so they need ShowFrame first. Events are processed after input so that the panes
// have caught up before a check. The PosesMode tests run once per store kind; the PosesBars tests
// create a file job of their own, because they prepare the stored bar state before the frame is
// built.
class PosesMode : public PosesJobTest {
protected:
    CPosesImagesView& Strip() { return Job().Frame().Images(); }
    CPosesItemsView& Items() { return Job().Frame().Items(); }
    CPosesFoldersView& Folders() { return Job().Frame().Folders(); }

    // Takes an index into the whole list, while GetPositionRect wants a position counted from the
    // first visible cell: with cell 3 first, index 5 is position 2. The cell has to be in view for
    // the click to hit it.
    void ClickCell(int index, Qt::KeyboardModifiers modifiers)
    {
        COwnerCellCtl& list = Strip().List();
        const QPoint at = list.GetPositionRect(index - list.GetFirstVisible()).center();
        QTest::mouseClick(&list, Qt::LeftButton, modifiers, at);
        QCoreApplication::processEvents();
    }

    // Numbered poses 1 to n offered; Get next looks only for missing poses and waits to be asked.
    void OfferNumbers(int n)
    {
        CPoses& poses = CPoses::Get();
        poses.SetAssign(CPoses::AssignNumbered);
        poses.SetAssignToNumber(n);
        // Of the five requirements the second, the missing pose, is the one left on, so a subject
        // without a primary image does not stop the search.
        poses.SetFindRequirements({false, true, false, false, false});
        poses.SetAutoFindNext(false);
    }

    // Selects in the item list; the strip follows through events, so they are processed before the
    // caller looks at its cells.
    void ShowSubject(const CObjectID& subject)
    {
        Items().SelectObject(CObjectRef(COrderObject::Subject, subject), true);
        QCoreApplication::processEvents();
    }

    // Gives the key without the kind. Tests in which the kind matters also check CurrentKind or
    // compare the whole object.
    CObjectID Current() { return Items().GetCurrentObject().key; }
};

// Folder ids in the identifier order, as the tree reports its choice.
QList<CObjectID> Ordered(QList<CObjectID> ids)
{
    std::sort(ids.begin(), ids.end());
    return ids;
}

TEST_P(PosesMode, ShiftClickGivesPosesCtrlClickTheprimaryImageAndCtrlZTakesBothBack)
{
    OfferNumbers(3);
    const CObjectID ann = Job().AddSubject(QStringLiteral("Ann"), QStringLiteral("Archer"));
    // With "3" taken from the start, 1 and 2 are free, so two clicks use up the poses and the
    // third has nothing to give.
    const QList<CObjectID> images = Job().AddImages(ann, {QString(), QString(), QStringLiteral("3")});
    Job().ShowFrame();
    ShowSubject(ann);
    ASSERT_EQ(Strip().List().GetCellCount(), 3);
    EXPECT_EQ(Strip().AssignCtl().GetSelectedPose(), QStringLiteral("1"));

    ClickCell(0, Qt::ShiftModifier);
    EXPECT_EQ(Job().Poses(images[0]), QStringList({"1"}));
    EXPECT_EQ(Strip().AssignCtl().GetSelectedPose(), QStringLiteral("2")) << "the next free pose";
    ClickCell(1, Qt::ShiftModifier);
    EXPECT_EQ(Job().Poses(images[1]), QStringList({"2"}));
    EXPECT_FALSE(Strip().AssignCtl().HasSelection()) << "every pose is used";
    ClickCell(0, Qt::ShiftModifier);
    EXPECT_EQ(Job().Poses(images[0]), QStringList({"1"})) << "nothing left to give";

    ClickCell(1, Qt::ControlModifier);
    EXPECT_TRUE(Job().IsPrimary(images[1]));
    ClickCell(2, Qt::ControlModifier);
    EXPECT_TRUE(Job().IsPrimary(images[2]));
    EXPECT_FALSE(Job().IsPrimary(images[1])) << "one primary image";
    EXPECT_EQ(Strip().GetSelectedImage(), CObjectID()) << "modified clicks select nothing";

    // One key press takes back all the changes made by the clicks above, the poses "1" and "2" and
    // the primary marks. The "3" was given before the frame was shown and stays.
    QTest::keyClick(&Strip().List(), Qt::Key_Z, Qt::ControlModifier);
    QCoreApplication::processEvents();
    EXPECT_TRUE(Job().Poses(images[0]).isEmpty());
    EXPECT_TRUE(Job().Poses(images[1]).isEmpty());
    EXPECT_EQ(Job().Poses(images[2]), QStringList({"3"}));
    for (const CObjectID& image : images)
        EXPECT_FALSE(Job().IsPrimary(image));
    // With its image unposed again, "1" is once more the first free pose, and the selection
    // returns to it.
    EXPECT_EQ(Strip().AssignCtl().GetSelectedPose(), QStringLiteral("1"));
    EXPECT_EQ(Strip().PoseLabel(images[2]), QStringLiteral("3"));
}

TEST_P(PosesMode, AutoFindNextMovesOnOnceTheSubjectHasEveryPose)
{
    OfferNumbers(2);
    // Has to follow OfferNumbers, which turns the automatic step off.
    CPoses::Get().SetAutoFindNext(true);
    const CObjectID ann = Job().AddSubject(QStringLiteral("Ann"), QStringLiteral("Archer"));
    const CObjectID ben = Job().AddSubject(QStringLiteral("Ben"), QStringLiteral("Baker"));
    Job().AddImages(ann, {QString(), QString()});
    // Ben needs an image without a pose to be a target: a subject with nothing missing would be
    // passed over.
    Job().AddImages(ben, {QString()});
    Job().ShowFrame();
    ShowSubject(ann);
    ClickCell(0, Qt::ShiftModifier);
    QCoreApplication::processEvents();
    EXPECT_EQ(Current(), ann) << "a pose is still missing";
    ClickCell(1, Qt::ShiftModifier);
    QCoreApplication::processEvents();
    EXPECT_EQ(Current(), ben);
    EXPECT_TRUE(Strip().OnUpdateCommand(35287).value_or(false)) << "the changed subject is the previous one";
    Strip().OnPreviousSubject();
    EXPECT_EQ(Current(), ann);
    // The list and the strip each track a current object, so both are checked after stepping back.
    EXPECT_EQ(Strip().CurrentObject().key, ann);
}

TEST_P(PosesMode, GetNextStopsAtTheNextSubjectMissingAPoseAndBeepsWhenNoneIs)
{
    OfferNumbers(3);
    const CObjectID ann = Job().AddSubject(QStringLiteral("Ann"), QStringLiteral("Archer"));
    const CObjectID ben = Job().AddSubject(QStringLiteral("Ben"), QStringLiteral("Baker"));
    const CObjectID cleo = Job().AddSubject(QStringLiteral("Cleo"), QStringLiteral("Cole"));
    Job().AddImages(ann, {QStringLiteral("1"), QStringLiteral("2"), QStringLiteral("3")});
    // Poses match by number, not by text: "03" covers 3, which leaves "2" as the one pose Ben
    // misses.
    Job().AddImages(ben, {QStringLiteral("1"), QStringLiteral("03")});
    Q_UNUSED(cleo); // no images: nothing to find
    Job().ShowFrame();

    EXPECT_TRUE(Items().FindNext());
    EXPECT_EQ(Current(), ben) << "\"2\" is missing";
    EXPECT_TRUE(Items().FindNext()) << "the current row is tried last";
    EXPECT_EQ(Current(), ben);

    // SetImagePose adds to the poses an image has. Ben's first image now carries "1" and "2", his
    // second "03", so nothing is missing any more.
    Job().Document().SetImagePose(Job().Document().GetObjectImages(CObjectRef(COrderObject::Subject, ben)).first(), u"2");
    EXPECT_FALSE(Items().FindNext());
    EXPECT_EQ(Current(), ben) << "the selection stays";

    CPoses::Get().SetAssign(CPoses::AssignOff);
    // Ann now lacks a pose and would be found with numbers offered, so the failed search below is
    // due to assignment being off.
    Job().Document().RemoveImagePose(Job().Document().GetObjectImages(CObjectRef(COrderObject::Subject, ann)).first());
    EXPECT_FALSE(Items().FindNext()) << "with assignment off no pose is missing";
}

TEST_P(PosesMode, GetNextLooksOnlyInTheCurrentTab)
{
    OfferNumbers(1);
    const CObjectID ann = Job().AddSubject(QStringLiteral("Ann"), QStringLiteral("Archer"));
    // Ann misses pose 1 as well; if the search looked beyond the current tab, she could be found
    // instead of the family.
    Job().AddImages(ann, {QString()});
    const CObjectID cole = Job().Document().AddFamily(CObjectID(), CObjectID(), u"Cole", CDetailsValues());
    const CObjectID dyer = Job().Document().AddFamily(CObjectID(), CObjectID(), u"Dyer", CDetailsValues());
    for (const CObjectID& image : Job().AddImages(CObjectID(), {QStringLiteral("1"), QString()})) {
        // Cole gets the image with pose "1" and is complete; Dyer gets the one without and is the
        // family to find.
        const bool posed = !Job().Document().GetImagePoses(image).empty();
        Job().Document().MatchWithFamily(Job().Document().GetImageMatchEntry(image), posed ? cole : dyer);
    }
    Job().ShowFrame();
    Items().Tabs().setCurrentIndex(1);
    ASSERT_TRUE(Job().Frame().OnUpdateCommand(35250).value_or(false)) << "two families to step through";
    ASSERT_TRUE(Job().Frame().OnCommand(35250));
    EXPECT_EQ(Items().GetCurrentObject(), CObjectRef(COrderObject::Family, dyer));
    Items().Tabs().setCurrentIndex(0);
    // Availability depends on having another row to go to, not on missing poses: Ann still lacks
    // her pose, yet the command is off.
    EXPECT_FALSE(Job().Frame().OnUpdateCommand(35250).value_or(false)) << "one subject: nothing to step to";
}

TEST_P(PosesMode, AutoAssignNumbersTheUnposedImagesOfTheCurrentTabsKindAroundTheUsedPoses)
{
    const CObjectID folder = Job().Document().AddFolder(CObjectID(), u"Class 1", CDetailsValues());
    const CObjectID ann = Job().AddSubject(QStringLiteral("Ann"), QStringLiteral("Archer"), folder);
    const CObjectID ben = Job().AddSubject(QStringLiteral("Ben"), QStringLiteral("Baker"), folder);
    // The count starts afresh for each subject and skips numbers in use. Ann's images go from
    // none, 2, none to 1, 2, 3; Ben's "01" counts as 1, so his second image gets 2.
    const QList<CObjectID> annImages = Job().AddImages(ann, {QString(), QStringLiteral("2"), QString()});
    const QList<CObjectID> benImages = Job().AddImages(ben, {QStringLiteral("01"), QString()});
    const CObjectID family = Job().Document().AddFamily(CObjectID(), CObjectID(), u"Cole", CDetailsValues());
    const QList<CObjectID> familyImages = Job().AddImages(CObjectID(), {QString(), QString()});
    for (const CObjectID& image : familyImages)
        Job().Document().MatchWithFamily(Job().Document().GetImageMatchEntry(image), family);
    Job().ShowFrame();
    Folders().ChooseFolder(folder);

    // The prompt has to be in place before the command, which asks for confirmation on each run;
    // the two texts counted below belong to the two runs.
    testsupport::AnsweringPrompt yes(IDYES);
    Items().Tabs().setCurrentIndex(1); // families, also those outside the chosen folder
    ASSERT_TRUE(Job().Frame().OnCommand(35303));
    EXPECT_EQ(Job().Poses(familyImages[0]), QStringList({"1"}));
    EXPECT_EQ(Job().Poses(familyImages[1]), QStringList({"2"}));
    EXPECT_TRUE(Job().Poses(annImages[0]).isEmpty()) << "subjects wait for their own tab";

    Items().Tabs().setCurrentIndex(0);
    ASSERT_TRUE(Job().Frame().OnCommand(35303));
    EXPECT_EQ(Job().Poses(annImages[0]), QStringList({"1"}));
    EXPECT_EQ(Job().Poses(annImages[1]), QStringList({"2"}));
    EXPECT_EQ(Job().Poses(annImages[2]), QStringList({"3"}));
    EXPECT_EQ(Job().Poses(benImages[0]), QStringList({"01"}));
    EXPECT_EQ(Job().Poses(benImages[1]), QStringList({"2"})) << "\"01\" blocks \"1\"";
    ASSERT_EQ(yes.texts.size(), 2);
    EXPECT_EQ(yes.texts.first(), QStringLiteral("Are you sure you want to assign a pose to all images?"));

    testsupport::AnsweringPrompt no(IDNO);
    // Leaves one image without a pose again, so that a run which ignored the answer No would show.
    Job().Document().RemoveImagePose(annImages[0]);
    Job().Frame().OnCommand(35303);
    EXPECT_TRUE(Job().Poses(annImages[0]).isEmpty()) << "No leaves the images";
}

TEST_P(PosesMode, TheStatusFollowsTheSubjectAndTheStripsCommandsChangeItsImages)
{
    OfferNumbers(2);
    // Replaces the requirements set by OfferNumbers, so it has to come second. With more of them
    // on, the strip has more than the missing pose to report.
    CPoses::Get().SetFindRequirements({true, true, true, false, false});
    const CObjectID ann = Job().AddSubject(QStringLiteral("Ann"), QStringLiteral("Archer"));
    const QList<CObjectID> images = Job().AddImages(ann, {QStringLiteral("1"), QString()});
    Job().ShowFrame();
    ShowSubject(ann);
    // The match status is 2 for several images without a primary one and turns to 1 at the end,
    // once an image is made primary.
    EXPECT_EQ(Strip().StatusMatch(), 2) << "two images, none primary";
    EXPECT_TRUE(Strip().StatusPoseMissing());
    EXPECT_FALSE(Strip().StatusRetouch());

    ASSERT_TRUE(Job().Frame().OnCommand(35249));
    EXPECT_TRUE(Strip().StatusRetouch());
    EXPECT_EQ(Strip().IsCommandChecked(35249), std::optional<bool>(true));
    EXPECT_TRUE(Strip().OnUpdateCommand(57643).value_or(false)) << "the mark counts as a change";

    // Unlike a click with Shift or Ctrl, a plain click selects the image. The commands below act
    // on that selection.
    ClickCell(0, Qt::NoModifier);
    EXPECT_EQ(Strip().GetSelectedImage(), images[0]);
    ASSERT_TRUE(Job().Frame().OnUpdateCommand(35289).value_or(false));
    Job().Frame().OnCommand(35289);
    EXPECT_TRUE(Job().Poses(images[0]).isEmpty());
    EXPECT_EQ(Strip().PoseLabel(images[0]), QString());

    Job().Frame().OnCommand(33008);
    EXPECT_TRUE(Job().Document().IsImageOff(images[0]));
    // The two commands exclude each other: once the image is off, 33008 is no longer offered and
    // 33009 is.
    EXPECT_FALSE(Job().Frame().OnUpdateCommand(33008).value_or(true));
    EXPECT_TRUE(Job().Frame().OnUpdateCommand(33009).value_or(false));

    ClickCell(1, Qt::ControlModifier);
    EXPECT_EQ(Strip().StatusMatch(), 1) << "a primary image";
}

TEST_P(PosesMode, ASubjectSelectedWhileTheModeIsHiddenIsShownWithItsFolderWhenItComesBack)
{
    const CObjectID one = Job().Document().AddFolder(CObjectID(), u"Class 1", CDetailsValues());
    const CObjectID two = Job().Document().AddFolder(CObjectID(), u"Class 2", CDetailsValues());
    const CObjectID ann = Job().AddSubject(QStringLiteral("Ann"), QStringLiteral("Archer"), one);
    const CObjectID ben = Job().AddSubject(QStringLiteral("Ben"), QStringLiteral("Baker"), two);
    // Ann has no images and Ben has two, so the cell count later proves that the strip shows Ben.
    Job().AddImages(ben, {QString(), QString()});
    Job().ShowFrame();
    Folders().ChooseFolder(one);
    Job().Frame().Deactivate();

    // While hidden, the frame only notes the object. A second selection replaces the first, and
    // Activate shows what was noted last.
    Job().Document().FireEvent(ItemSelectEvent(ann, 0));
    Job().Document().FireEvent(ItemSelectEvent(ben, 0));
    EXPECT_EQ(Job().Frame().PendingObject(), CObjectRef(COrderObject::Subject, ben)) << "the latest wins";
    Job().Frame().Activate();
    EXPECT_EQ(Current(), ben);
    // Ben is in "Class 2", which was not chosen, so the tree has to leave "Class 1" for his row to
    // be listed.
    EXPECT_EQ(Folders().Chosen(), QList<CObjectID>({two}));
    EXPECT_EQ(Strip().List().GetCellCount(), 2);

    Job().Frame().Deactivate();
    Job().Document().FireEvent(ItemSelectEvent(ann, 0));
    // Removing the noted subject must clear the note, or Activate would try to select an object
    // that no longer exists.
    Job().Document().RemoveItem(ann);
    EXPECT_TRUE(Job().Frame().PendingObject().key.IsEmpty()) << "a removed subject is not shown";
}

// A family or folder chosen from outside takes the tree to its own folder: the family's home
// folder, the folder's parent.
TEST_P(PosesMode, AFamilyChosenFromOutsideIsFoundInItsHomeFolder)
{
    const CObjectID one = Job().Document().AddFolder(CObjectID(), u"Class 1", CDetailsValues());
    const CObjectID two = Job().Document().AddFolder(CObjectID(), u"Class 2", CDetailsValues());
    // The group lies inside "Class 2", so choosing that folder chooses the group too; that is why
    // two ids are expected below.
    const CObjectID group = Job().Document().AddFolder(two, u"Group A", CDetailsValues());
    const CObjectID family = Job().Document().AddFamily(CObjectID(), two, u"Cole", CDetailsValues());
    Job().ShowFrame();
    Folders().ChooseFolder(one);

    // The items view has to change to the tab of the object's kind as well, since a family is not
    // listed among the subjects.
    Job().Frame().SelectObject(CObjectRef(COrderObject::Family, family));
    EXPECT_EQ(Folders().Chosen(), Ordered({two, group}));
    EXPECT_EQ(Items().CurrentKind(), int(COrderObject::Family));
    EXPECT_EQ(Current(), family);

    // Going back to "Class 1" makes the second selection move the tree too, this time to the
    // parent of the group.
    Folders().ChooseFolder(one);
    Job().Frame().SelectObject(CObjectRef(COrderObject::Folder, group));
    EXPECT_EQ(Items().CurrentKind(), int(COrderObject::Folder));
    EXPECT_EQ(Current(), group);
}

TEST_P(PosesMode, ARebuiltTreeKeepsTheChoiceWithoutChoosingTheSubfoldersLeftOut)
{
    const CObjectID one = Job().Document().AddFolder(CObjectID(), u"Class 1", CDetailsValues());
    const CObjectID group = Job().Document().AddFolder(one, u"Group A", CDetailsValues());
    const CObjectID other = Job().Document().AddFolder(one, u"Group B", CDetailsValues());
    Job().ShowFrame();
    EXPECT_TRUE(Folders().IsAllChosen()) << "a job opens with All";
    // Choosing a folder takes its subfolders along, which gives three ids; the toggle after it
    // takes out the one group and leaves its parent and sibling chosen.
    Folders().ChooseOnly(Folders().ItemOf(one));
    EXPECT_EQ(Folders().Chosen(), Ordered({one, group, other}));
    Folders().ToggleFolder(Folders().ItemOf(group), true);
    EXPECT_EQ(Folders().Chosen(), Ordered({one, other}));

    Job().Frame().Deactivate();
    // Changes made while the mode is hidden just mark the tree stale; the rebuild waits for
    // Activate.
    Job().Document().RenameFolder(other, u"Group C");
    Job().Document().RemoveFolder(other);
    EXPECT_TRUE(Folders().IsStale());
    Job().Frame().Activate();
    EXPECT_FALSE(Folders().IsStale());
    // "Group B" is gone and "Group A" stays left out. The rebuild restores each folder's own state
    // and must not hand the parent's choice down as ChooseOnly does.
    EXPECT_EQ(Folders().Chosen(), QList<CObjectID>({one}));
    EXPECT_FALSE(Folders().IsChosen(Folders().ItemOf(group)));
    EXPECT_TRUE(Folders().IsChosen(Folders().ItemOf(one)));
}

TEST_P(PosesMode, UncheckingAFolderOutOfAllEndsAllButKeepsTheOthers)
{
    const CObjectID one = Job().Document().AddFolder(CObjectID(), u"Class 1", CDetailsValues());
    const CObjectID two = Job().Document().AddFolder(CObjectID(), u"Class 2", CDetailsValues());
    Job().ShowFrame();
    QTreeWidget& tree = Folders().Tree();
    QTreeWidgetItem* item = Folders().ItemOf(two);
    ASSERT_NE(item, nullptr);
    // The item has to be in view first, because visualItemRect is relative to the viewport, which
    // is also the widget that receives the click.
    tree.scrollToItem(item);
    QTest::mouseClick(tree.viewport(), Qt::LeftButton, Qt::NoModifier, tree.visualItemRect(item).center());
    EXPECT_EQ(Folders().Chosen(), QList<CObjectID>({two})) << "a click on the name chooses the folder alone";

    // Under All each folder counts as chosen, so toggling one takes it out. All then ends, the
    // other folder remains, and the items view filters by folders.
    Folders().ChooseAll();
    Folders().ToggleFolder(Folders().ItemOf(one), true);
    EXPECT_FALSE(Folders().IsAllChosen());
    EXPECT_EQ(Folders().Chosen(), QList<CObjectID>({two}));
    EXPECT_EQ(Items().GetFilter(), int(CPosesItemsView::FilterFolders));
}

TEST_P(PosesMode, TheSplitterPositionsComeBackInTheNextSession)
{
    // Both sessions use the same frame size, since a splitter shares out its panes anew when its
    // width changes.
    Job().ShowFrame(QSize(1000, 700));
    Job().Frame().OuterSplitter().setSizes({420, 460});
    Job().Frame().InnerSplitter().setSizes({300, 320});
    QCoreApplication::processEvents();
    // setSizes is a request that Qt fits to the space available, so the positions actually reached
    // are read back and compared, not the numbers passed in.
    const int outer = Job().Frame().OuterSplitter().sizes().first();
    const int inner = Job().Frame().InnerSplitter().sizes().first();
    Job().CloseFrame();

    Job().ShowFrame(QSize(1000, 700));
    EXPECT_EQ(Job().Frame().OuterSplitter().sizes().first(), outer);
    EXPECT_EQ(Job().Frame().InnerSplitter().sizes().first(), inner);
}

TEST(PosesBars, TheToolsBarFloatsGoesWithTheModeAndKeepsItsStateForTheNextSession)
{
    const QString section = QStringLiteral("Poses Frame\\Bars");
    // A state left from an earlier run would decide where the bar starts, so the section is
    // cleared before the frame is built and again at the end.
    DeleteProfileSection(section);
    PosesJob job(kJobFile);
    job.ShowFrame();
    QDockWidget* bar = &job.Frame().ToolsBar();
    EXPECT_FALSE(bar->isFloating());
    EXPECT_EQ(job.Frame().Bars().dockWidgetArea(bar), Qt::LeftDockWidgetArea);
    bar->setFloating(true);
    QCoreApplication::processEvents();
    EXPECT_TRUE(bar->isVisible());
    job.Frame().Deactivate();
    EXPECT_FALSE(bar->isVisible());
    job.Frame().Activate();
    EXPECT_TRUE(bar->isVisible());
    // Ended while another mode is current: the bar was put away, not closed by the user.
    job.Frame().Deactivate();
    job.CloseFrame();
    EXPECT_TRUE(GetProfileBinary(section, QStringLiteral("State")).has_value());

    job.ShowFrame();
    // The bar belongs to the frame, so the pointer is fetched again after each ShowFrame; the old
    // one died with the closed frame.
    bar = &job.Frame().ToolsBar();
    EXPECT_TRUE(bar->isFloating());
    EXPECT_TRUE(bar->isVisible());
    // Docked first and then closed, so the third session has to restore two things: a bar that is
    // hidden, and one that is docked on the left rather than floating.
    bar->setFloating(false);
    bar->close();
    job.CloseFrame();

    job.ShowFrame();
    bar = &job.Frame().ToolsBar();
    EXPECT_FALSE(bar->isFloating());
    EXPECT_FALSE(bar->isVisible());
    EXPECT_EQ(job.Frame().Bars().dockWidgetArea(bar), Qt::LeftDockWidgetArea);
    job.CloseFrame();
    DeleteProfileSection(section);
}

TEST(PosesBars, ADamagedStateLeavesTheToolsBarDockedOnTheLeft)
{
    const QString section = QStringLiteral("Poses Frame\\Bars");
    // The literal is split because a hex escape takes in all hex digits that follow, and the "da"
    // of "damaged" would be read as part of it. The length 9 is two bytes plus seven letters. It
    // is written before the frame is built, which is when the state is read.
    WriteProfileBinary(section, QStringLiteral("State"), QByteArray("\x01\x02" "damaged", 9));
    PosesJob job(kJobFile);
    job.ShowFrame();
    QDockWidget& bar = job.Frame().ToolsBar();
    EXPECT_FALSE(bar.isFloating());
    EXPECT_TRUE(bar.isVisible());
    EXPECT_EQ(job.Frame().Bars().dockWidgetArea(&bar), Qt::LeftDockWidgetArea);
    job.CloseFrame();
    DeleteProfileSection(section);
}

TEST_P(PosesMode, Screenshot)
{
    PoseSet set;
    set.ID = CObjectID(u"studio");
    set.Description = QStringLiteral("Studio");
    set.PoseNames = QStringList({"Front", "Side", "Smile", "Full"});
    CPoses::Get().AddSet(set);
    CPoses::Get().SetCurrentSet(set);
    // Keeps the selection on Ann, whose images are the ones to be pictured.
    CPoses::Get().SetAutoFindNext(false);
    const CObjectID folder = Job().Document().AddFolder(CObjectID(), u"Class 1", CDetailsValues());
    Job().Document().AddFolder(folder, u"Group A", CDetailsValues());
    const CObjectID ann = Job().AddSubject(QStringLiteral("Ann"), QStringLiteral("Archer"), folder);
    Job().AddSubject(QStringLiteral("Ben"), QStringLiteral("Baker"), folder);
    const QList<CObjectID> images = Job().AddImages(ann, {QStringLiteral("Front"), QString(), QStringLiteral("Smile"), QString()});
    // Adds a second pose to the image that already has "Front", which gives the joined label
    // checked below.
    Job().Document().SetImagePose(images[0], u"Full");
    Job().Document().SetMatchPrimary(Job().Document().GetImageMatchEntry(images[2]), true);
    Job().ShowFrame(QSize(1200, 720));
    ShowSubject(ann);
    Strip().OnCommand(35256);
    Strip().OnCommand(35257);
    ClickCell(1, Qt::NoModifier);
    EXPECT_EQ(Strip().PoseLabel(images[0]), QStringLiteral("Front \u00B7 Full"));
    // The store's name is part of the file name, so the two runs do not overwrite each other's
    // picture.
    testsupport::SaveScreenshot(Job().Frame(), QStringLiteral("poses-mode-%1").arg(QString::fromLatin1(GetParam().name)));
}

// The lambda turns the store's name into the test's suffix. GoogleTest accepts only letters,
// digits and underscores there, and the two names must differ.
INSTANTIATE_TEST_SUITE_P(Stores, PosesMode, ::testing::Values(kJobFile, kSqlJob),
                         [](const ::testing::TestParamInfo<StoreKind>& info) { return std::string(info.param.name); });

} // namespace
