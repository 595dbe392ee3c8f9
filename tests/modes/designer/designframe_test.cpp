/*
 * Drives the designer frame by command id, the way its menus and buttons do, and checks what comes
 * of it in the design, the canvas, the files on disk and the bars. A command that opens a modal
 * dialog does not return until that dialog closes, so a test first arms an answerer from
 * AnswerNext and then issues the command; the answerer's timer fires inside the dialog's own event
 * loop. FrameTest adds file paths, rendering and effects access to the canvas fixture, and
 * ToolsBarTest builds on it to read and type into the tools bar. Designer settings and default
 * design sizes are reached through global functions, not through the fixture.
 */
#include "controls/menulist.h"
#include "foundation/localehelpers.h"
#include "modes/designer/designeffectscmd.h"
#include "modes/designer/designeffectsdlg.h"
#include "modes/designer/designtoolsbar.h"
#include "tests/designer/designtesting.h"
#include "tests/modes/designer/designcanvas.h"
#include "tests/support/answeringprompt.h"
#include "tests/support/menulistpick.h"
#include "tests/support/screenshot.h"
#include "tests/support/shown.h"

#include <QCheckBox>
#include <QFileDialog>
#include <QLineEdit>
#include <QMenu>
#include <QPaintEvent>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>
#include <QToolBar>

#include <map>

using namespace designtest;

namespace {

// The tool bar test repeats some of these numbers as literals, so a renumbered command has to be
// changed there too.
constexpr int kNew = 33605;
constexpr int kOpen = 33606;
constexpr int kSave = 33607;
constexpr int kSaveAs = 33608;
constexpr int kCloseCompact = 33661;

// Answers the next modal dialog of the type by running `answer` on it once it shows; it
// stops looking when the answerer goes.
template <class Dialog>
std::unique_ptr<QTimer> AnswerNext(std::function<void(Dialog*)> answer, bool* answered = nullptr)
{
    // The caller has to hold the returned timer in a named variable across the command. A
    // discarded result would be destroyed at once, and the dialog would then wait for an answer
    // that never comes.
    auto timer = std::make_unique<QTimer>();
    QTimer* poll = timer.get();
    // The timer itself is the sender, so the connection ends with it. `answered` is kept as a
    // plain pointer, so the flag must outlive the timer; the callers declare it first for that
    // reason.
    QObject::connect(poll, &QTimer::timeout, [poll, answer, answered] {
        // The list is taken afresh at each tick, because the dialog does not exist yet when the
        // timer is started.
        for (QWidget* top : QApplication::topLevelWidgets()) {
            if (auto* dialog = dynamic_cast<Dialog*>(top); dialog && dialog->isVisible()) {
                // Stopped before answering: the answer may run another event loop, for example
                // when accepting raises a message box, and a further tick would then answer the
                // same dialog twice.
                poll->stop();
                // Set before the answer runs, so it records that the dialog appeared, whatever the
                // answer then does with it.
                if (answered)
                    *answered = true;
                // Leaves the loop right after the answer, since closing the dialog may destroy
                // widgets that the list still points to.
                answer(dialog);
                return;
            }
        }
    });
    // A tick every 10 ms, delivered only while an event loop runs. Between this call and the
    // command nothing can fire unless the test processes events itself.
    poll->start(10);
    return timer;
}

// A file dialog answered with the path, as a user types it.
std::unique_ptr<QTimer> AnswerFileDialog(const QString& path, bool* answered = nullptr)
{
    // Works with Qt's own file dialog, which is a top-level widget with child widgets; a native
    // dialog would offer neither to the search.
    return AnswerNext<QFileDialog>(
        [path](QFileDialog* dialog) {
            // The object name that Qt gives the file name field inside its dialog.
            auto* name = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
            ASSERT_NE(name, nullptr);
            name->setText(path);
            // accept() is protected in QFileDialog but public in QDialog. The call is virtual, so
            // going through the base class still runs the file dialog's own handling of the typed
            // name.
            static_cast<QDialog*>(dialog)->accept();
        },
        answered);
}

std::unique_ptr<QTimer> CancelFileDialog(bool* answered)
{
    // Rejecting ends the dialog with no file chosen, as its Cancel button does. `answered` tells
    // afterwards whether the dialog came up at all, which some tests expect not to happen.
    return AnswerNext<QFileDialog>([](QFileDialog* dialog) { static_cast<QDialog*>(dialog)->reject(); }, answered);
}

// The canvas fixture supplies the frame, the view, the mouse clicks and the designs. Positions
// given to At are in inches on the design.
class FrameTest : public CanvasTest {
protected:
    // Null when no design is shown or the one shown is not a template, so it is dereferenced only
    // while a test has such a design open.
    CDesignTemplate* Design() { return dynamic_cast<CDesignTemplate*>(View().GetDesign()); }
    // An empty answer counts as disabled. A false result therefore does not tell a greyed command
    // from one the frame gives no state for.
    bool FrameEnabled(int id) { return frame->OnUpdateCommand(id).value_or(false); }
    std::shared_ptr<IObjectEffects> EffectsAt(int index)
    {
        // A cast across interfaces: the result is null if the object does not offer effects.
        return std::dynamic_pointer_cast<IObjectEffects>(ObjectAt(index));
    }
    // Drawn from the view's current object and not grabbed from the widget, so pictures taken at
    // different moments, even of a reopened design, can be compared for equality.
    QImage Rendered() { return designtesting::Render(View().GetCurrentObject(false), 60); }
    QString Path(const QString& name) { return m_dir.filePath(name); }

    // The texts the bars show are written with the user's decimal mark: a point here.
    const ScopedUserLocale m_english{QLocale(QLocale::English, QLocale::UnitedStates)};
    // One directory for each test, since the framework builds a new fixture every time; it is
    // removed with its files when the fixture goes, so equal file names in two tests cannot meet.
    QTemporaryDir m_dir;
};

// Takes one design through the dialog, two saves, compaction and reopening, and compares the last
// picture with the one taken right after the shadow was set.
TEST_F(FrameTest, ADropShadowSetInTheDialogIsSavedCompactedAndReopenedUnchanged)
{
    // Inches takes the centre first, then width and height. The first object covers x 1 to 3 and y
    // 1.25 to 2.75, so a click at (2, 2) hits it and not its neighbour, which starts at x 3.75.
    Show({Inches(2, 2, 2, 1.5), Inches(4.5, 2.5, 1.5, 1)});
    Click(At(2, 2));
    ASSERT_EQ(View().SelectionCount(), 1);
    const QImage plain = Rendered();

    bool answered = false;
    const auto answerer = AnswerNext<CDesignEffectsDlg>(
        [](CDesignEffectsDlg* dialog) {
            CDesignEffectPpg* shadow = dialog->Page(0);
            // Clicked and not set by code, so that the box sends the same signals as for a user.
            shadow->OnBox()->click();
            shadow->Length(0)->setText("12"); // distance in hundredths of an inch
            shadow->Length(1)->setText("0");  // sharp
            dialog->accept();
        },
        &answered);
    ASSERT_TRUE(FrameEnabled(ID_EFFECTS_SET));
    // Returns only after the answerer has accepted the dialog, so the effects can be read on the
    // lines that follow.
    frame->OnCommand(ID_EFFECTS_SET);
    ASSERT_TRUE(answered);

    LONG count = 0;
    ASSERT_EQ(EffectsAt(0)->GetEffectCount(&count), S_OK);
    EXPECT_EQ(count, 1);
    EXPECT_EQ(EffectsAt(1)->GetEffectCount(&count), S_OK);
    EXPECT_EQ(count, 0) << "only the selected object";
    // The reference picture for the end of the test, when the design has been written, compacted
    // and read again.
    const QImage shadowed = Rendered();
    EXPECT_NE(shadowed, plain) << "the shadow is drawn";
    EXPECT_EQ(View().SelectionCount(), 1) << "the copy with the shadow is selected";
    EXPECT_TRUE(Design()->IsModified());

    const QString file = Path("shadow.pit");
    {
        // A message raised while saving would be answered with OK and its text kept, so an empty
        // list at the end of the block shows that saving raised none.
        testsupport::AnsweringPrompt prompt(IDOK);
        // Needed for the first save: the design has no path yet, so Save asks for one.
        const auto chooser = AnswerFileDialog(file, &answered);
        EXPECT_TRUE(FrameEnabled(kSave));
        EXPECT_FALSE(FrameEnabled(kCloseCompact)) << "a new design never saved has no file to compact";
        frame->OnCommand(kSave);
        EXPECT_TRUE(prompt.texts.isEmpty()) << prompt.texts.join("\n").toStdString();
    }
    ASSERT_TRUE(QFileInfo::exists(file));
    EXPECT_FALSE(Design()->IsModified());
    EXPECT_EQ(frame->windowTitle(), QCoreApplication::applicationName() + " - " + file);
    // Saved again in place, it leaves space behind that compaction takes away.
    Design()->SetModifiedFlag(true);
    // No answerer is armed for this save: the design has a path by now and has to be written there
    // without a dialog.
    frame->OnCommand(kSave);
    // Upper bound for the compacted file. The later check accepts an equal size, since compaction
    // must not make the file grow but need not shrink it.
    const qint64 saved = QFileInfo(file).size();
    // The design is read back from its file and replaces the edited one, so the command below acts
    // on a design that came from disk.
    frame->SetDesign(OpenTemplateFile(CDesignSource::FromFile(file)));
    EXPECT_TRUE(FrameEnabled(kCloseCompact));

    // Closes the design before the test goes on: the view has none afterwards and the title falls
    // back to the bare application name.
    frame->OnCommand(kCloseCompact);
    EXPECT_EQ(View().GetDesign(), nullptr);
    EXPECT_EQ(frame->windowTitle(), QCoreApplication::applicationName());
    EXPECT_FALSE(QFileInfo::exists(file + ".cmp"));
    EXPECT_LE(QFileInfo(file).size(), saved);

    // Still true from the dialogs before; without the reset the check after Open would pass even
    // if no dialog came.
    answered = false;
    const auto chooser = AnswerFileDialog(file, &answered);
    frame->OnCommand(kOpen);
    ASSERT_TRUE(answered);
    ASSERT_NE(View().GetDesign(), nullptr);
    // Equality of whole images: the reopened design has to draw the shadow pixel for pixel as it
    // was drawn before saving.
    EXPECT_EQ(Rendered(), shadowed);
    ASSERT_EQ(EffectsAt(0)->GetEffectCount(&count), S_OK);
    EXPECT_EQ(count, 1);
    EXPECT_EQ(frame->windowTitle(), QCoreApplication::applicationName() + " - " + file);
}

// The area a widget is asked to paint.
class PaintedArea : public QObject {
public:
    // Collects the region of every paint event and returns false, so the watched widget still gets
    // the event and paints itself. Returning true would swallow the painting.
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::Paint)
            area += static_cast<QPaintEvent*>(event)->region();
        return false;
    }
    // In the watched widget's own coordinates; it starts empty and only grows.
    QRegion area;
};

// A shadow cast as far as the dialog lets it, undone: every pixel it covered is painted
// again, none of it stays on the canvas.
TEST_F(FrameTest, UndoOfALargeShadowPaintsAllOfItAway)
{
    Show({Inches(2, 1.5, 1, 1)});
    Click(At(2, 1.5));
    ASSERT_EQ(View().SelectionCount(), 1);
    bool answered = false;
    const auto answerer = AnswerNext<CDesignEffectsDlg>(
        [](CDesignEffectsDlg* dialog) {
            CDesignEffectPpg* shadow = dialog->Page(0);
            shadow->OnBox()->click();
            for (int i = 0; i < shadow->LengthCount(); ++i)
                shadow->Length(i)->setText(QString::number(shadow->Length(i)->GetSliderMaximum()));
            dialog->accept();
        },
        &answered);
    frame->OnCommand(ID_EFFECTS_SET);
    ASSERT_TRUE(answered);
    // Lets the paints still pending from the dialog happen now, before the filter is installed;
    // otherwise they would count as painting done by the undo.
    QApplication::processEvents();
    const QImage shadowed = Ctrl().grab().toImage();

    PaintedArea painted;
    // Installed after the first grab, because grabbing paints the whole widget and would fill the
    // area at once.
    Ctrl().installEventFilter(&painted);
    frame->OnCommand(ID_EDIT_UNDO);
    // The undo only asks for repaints; the paint events that the filter records are delivered
    // here.
    QApplication::processEvents();
    // Removed before the second grab for the same reason as it was installed after the first: the
    // full paint of a grab would cover every pixel and hide any that the undo missed.
    Ctrl().removeEventFilter(&painted);
    const QImage undone = Ctrl().grab().toImage();

    int changed = 0;
    int left = 0;
    for (int y = 0; y < undone.height(); ++y) {
        for (int x = 0; x < undone.width(); ++x) {
            // Only pixels that differ between the two pictures matter; one that looks the same
            // before and after needs no repaint.
            if (undone.pixel(x, y) == shadowed.pixel(x, y))
                continue;
            ++changed;
            // Adds one for each changed pixel outside the repainted region. If the region ended at
            // x 299, a changed pixel at x 300 would count here.
            left += !painted.area.contains(QPoint(x, y));
        }
    }
    // Guards the check below, which would hold trivially if no shadow had been drawn and nothing
    // had changed.
    EXPECT_GT(changed, 1000) << "the shadow was there to undo";
    EXPECT_EQ(left, 0) << "pixels of the undone shadow not painted again";
}

// The dialog previews on the real object, so cancelling has to take the previewed effect off again
// and not merely close the window.
TEST_F(FrameTest, CancellingTheEffectsDialogLeavesTheEffectsAsTheyWereInOneUndoStep)
{
    Show({Inches(2, 2, 2, 1.5)});
    Click(At(2, 2));
    const auto answerer = AnswerNext<CDesignEffectsDlg>([](CDesignEffectsDlg* dialog) {
        dialog->Page(1)->OnBox()->click(); // the glow shows at once on the canvas
        dialog->reject();
    });
    // Taken with the answerer already armed, but no event loop runs before the command, so the
    // dialog has not yet touched the object.
    const QImage before = Rendered();
    frame->OnCommand(ID_EFFECTS_SET);
    // Starts at a value no count can have, so a call that succeeds without writing the count
    // cannot pass for zero effects.
    LONG count = -1;
    ASSERT_EQ(EffectsAt(0)->GetEffectCount(&count), S_OK);
    EXPECT_EQ(count, 0);
    EXPECT_EQ(Rendered(), before);
    // The cancelled dialog still leaves its step on the undo stack, so the depth is 1 and not 0.
    EXPECT_EQ(UndoDepth(), 1) << "the dialog is one step however many previews it drew";
}

TEST_F(FrameTest, TheRootKeepsEffectsSetOnItWithoutAnError)
{
    Show({Inches(2, 2, 2, 1.5)});
    // The object reaches only to x 3 and y 2.75, so this point inside the 6 by 4 inch design hits
    // nothing and the click selects the root.
    Click(At(5.5, 3.5));
    ASSERT_TRUE(View().IsRootSelected());
    const auto answerer = AnswerNext<CDesignEffectsDlg>([](CDesignEffectsDlg* dialog) {
        dialog->Page(3)->OnBox()->click();
        dialog->accept();
    });
    // Collects any message the command raises. The effect alone would not show whether an error
    // was reported on the way.
    testsupport::AnsweringPrompt prompt(IDOK);
    frame->OnCommand(ID_EFFECTS_SET);
    EXPECT_TRUE(prompt.texts.isEmpty()) << prompt.texts.join("\n").toStdString();
    // The context carries the units and size of the object that the effects belong to, here the
    // whole design.
    CDesignEffects read(EffectsContext{UNITS_INCH, 6, 4, 0});
    // Read from the root object itself and not from the dialog, so the check covers what was
    // really stored.
    read.Load(std::dynamic_pointer_cast<IObjectEffects>(Root()).get());
    EXPECT_TRUE(read.outline.enabled);
}

TEST_F(FrameTest, CopyAndPasteEffectsGoByTheUnitsOfTheObjects)
{
    // Three squares of one inch centred at x 1, 3 and 5. They cover 0.5 to 1.5, 2.5 to 3.5 and 4.5
    // to 5.5, so each click meets exactly one.
    Show({Inches(1, 1, 1, 1), Inches(3, 1, 1, 1), Inches(5, 1, 1, 1)});
    EXPECT_FALSE(FrameEnabled(ID_EFFECTS_PASTE)) << "nothing selected";
    // The first object gets an outline.
    CDesignEffects outline(EffectsContext{UNITS_INCH, 1, 1, 0});
    outline.outline.enabled = true;
    // Written straight to the object, which keeps the dialog out of a test about copying.
    outline.Save(EffectsAt(0).get());
    Click(At(1, 1));
    EXPECT_TRUE(FrameEnabled(ID_EFFECTS_COPY));
    frame->OnCommand(ID_EFFECTS_COPY);

    Click(At(3, 1));
    // Shift adds to the selection, giving two targets for a single paste while the source stays
    // unselected.
    Click(At(5, 1), Qt::ShiftModifier);
    EXPECT_FALSE(FrameEnabled(ID_EFFECTS_SET)) << "Set works on one object only";
    EXPECT_TRUE(FrameEnabled(ID_EFFECTS_PASTE));
    frame->OnCommand(ID_EFFECTS_PASTE);
    for (int i : {1, 2}) {
        CDesignEffects read(EffectsContext{UNITS_INCH, 1, 1, 0});
        // Each target is read back on its own: the outline must have arrived, and no effect that
        // the source lacked may come with it.
        read.Load(EffectsAt(i).get());
        EXPECT_TRUE(read.outline.enabled) << i;
        EXPECT_FALSE(read.dropShadow.enabled) << i;
    }
    // Which store a copy fills depends on the units of the object copied. Store(true) is the one
    // that objects in inches leave alone, so the outline must be missing there.
    EXPECT_FALSE(frame->EffectsCommands().Store(true).outline.enabled) << "objects in inches fill the other store";
}

// A paste replaces the effects of the target and does not add to them. With nothing copied the
// store has no effect enabled, so the shadow put on the object has to vanish.
TEST_F(FrameTest, PastingBeforeAnyCopyRemovesTheEffects)
{
    Show({Inches(1, 1, 1, 1)});
    CDesignEffects shadow(EffectsContext{UNITS_INCH, 1, 1, 0});
    shadow.dropShadow.enabled = true;
    shadow.Save(EffectsAt(0).get());
    Click(At(1, 1));
    frame->OnCommand(ID_EFFECTS_PASTE);
    LONG count = -1;
    ASSERT_EQ(EffectsAt(0)->GetEffectCount(&count), S_OK);
    EXPECT_EQ(count, 0);
}

// Two refusals in turn, Cancel at the prompt and a file that cannot be read as a design; after
// both the frame must still hold the very same design object.
TEST_F(FrameTest, OpenAsksAboutAModifiedDesignAndRefusesAFileThatIsNoDesign)
{
    Show({Inches(1, 1, 1, 1)});
    Design()->SetModifiedFlag(true);
    CDesign* before = View().GetDesign();
    bool dialog = false;
    {
        testsupport::AnsweringPrompt cancel(IDCANCEL);
        // Not expected to be used. Should the file dialog come up after all, it is closed and the
        // flag reports it, instead of the test hanging.
        const auto canceller = CancelFileDialog(&dialog);
        frame->OnCommand(kOpen);
        EXPECT_EQ(cancel.texts, QStringList({"Template design has not been saved. Save?"}));
    }
    EXPECT_FALSE(dialog) << "Cancel stops before the file dialog";
    EXPECT_EQ(View().GetDesign(), before);

    const QString plain = Path("plain.pit");
    QFile text(plain);
    ASSERT_TRUE(text.open(QIODevice::WriteOnly));
    text.write("not a design");
    // Closed so that the text is on disk and the file is free before the frame tries to open it.
    text.close();
    // With the flag cleared, Open goes straight to the file dialog. Otherwise the save prompt
    // would come first and its text would join the list compared below.
    Design()->SetModifiedFlag(false);
    {
        testsupport::AnsweringPrompt ok(IDOK);
        const auto chooser = AnswerFileDialog(plain, &dialog);
        frame->OnCommand(kOpen);
        EXPECT_TRUE(dialog);
        // The whole list is compared, so a second message would fail the test as well as a
        // different one.
        EXPECT_EQ(ok.texts, QStringList({"Cannot open template file!"}));
    }
    EXPECT_EQ(View().GetDesign(), before);
}

TEST_F(FrameTest, YesToTheSavePromptOfANeverSavedDesignAsksForAFileAndCancelThereStays)
{
    Show({Inches(1, 1, 1, 1)});
    Design()->SetModifiedFlag(true);
    CDesign* before = View().GetDesign();
    bool dialog = false;
    // Lives to the end of the test and so answers Yes twice: to the prompt raised by New and to
    // the direct call of SavePrompt.
    testsupport::AnsweringPrompt yes(IDYES);
    const auto canceller = CancelFileDialog(&dialog);
    // New asks to save, Yes leads to the file dialog, and its cancellation has to stop the whole
    // command; going on would lose the unsaved design.
    frame->OnCommand(kNew);
    EXPECT_TRUE(dialog) << "Save goes through Save As";
    EXPECT_EQ(View().GetDesign(), before) << "no file chosen: the design stays";

    const QString file = Path("yes.pit");
    // The canceller is still alive here but stopped polling after its one dialog, so only this
    // answerer meets the next one.
    const auto chooser = AnswerFileDialog(file, &dialog);
    // True means that the caller may go on. The design is still marked modified after the
    // cancelled attempt, so the prompt comes again and this time the save succeeds.
    EXPECT_TRUE(frame->SavePrompt());
    EXPECT_TRUE(QFileInfo::exists(file));
    EXPECT_FALSE(Design()->IsModified());
}

TEST_F(FrameTest, SaveAsWritesAnotherFileAndLaterSavesGoThere)
{
    Show({Inches(1, 1, 1, 1)});
    const QString first = Path("first.pit");
    const QString second = Path("second.pit");
    {
        const auto chooser = AnswerFileDialog(first);
        frame->OnCommand(kSaveAs);
    }
    {
        const auto chooser = AnswerFileDialog(second);
        frame->OnCommand(kSaveAs);
    }
    ASSERT_TRUE(QFileInfo::exists(first));
    ASSERT_TRUE(QFileInfo::exists(second));
    // The path follows the latest Save As, which is what makes the plain Save below write to the
    // second file.
    EXPECT_EQ(Design()->GetSourcePath(), second);
    // Read from the header on disk. A save in place raises the revision by one, so the comparison
    // below proves that Save wrote this file.
    const DWORD revision = ReadDesignFileHeader(second).revision;
    Design()->SetModifiedFlag(true);
    frame->OnCommand(kSave);
    EXPECT_EQ(ReadDesignFileHeader(second).revision, revision + 1);
}


// The file dialogs say that they open and save a design: the job stays open beside it.
TEST_F(FrameTest, TheFileDialogsOfADesignNameTheDesign)
{
    Show({Inches(1, 1, 1, 1)});
    const std::pair<int, QString> cases[] = {{kOpen, "Open template design"}, {kSaveAs, "Save template design"}};
    for (const auto& [command, title] : cases) {
        // Declared before the answerer, whose answer writes to it by reference. If no dialog
        // shows, it stays empty and fails against the expected title.
        QString shown;
        const auto answerer = AnswerNext<QFileDialog>([&shown](QFileDialog* dialog) {
            shown = dialog->windowTitle();
            static_cast<QDialog*>(dialog)->reject();
        });
        frame->OnCommand(command);
        EXPECT_EQ(shown, title) << command;
    }
}
// No design is shown in this test, so the last loop can check the bars in the state of an empty
// frame.
TEST_F(FrameTest, TheToolBarsCarryTheirCommandsInOrder)
{
    QStringList captions;
    std::vector<std::vector<int>> ids;
    for (QToolBar* bar : frame->ToolBars()) {
        captions << bar->windowTitle();
        std::vector<int> row;
        // The action's data holds its command id; 0 marks a separator, so the rows compared below
        // fix the grouping as well as the order.
        for (QAction* action : bar->actions())
            row.push_back(action->isSeparator() ? 0 : action->data().toInt());
        ids.push_back(row);
    }
    EXPECT_EQ(captions, QStringList({"Main", "Components", "Tools", "Layout"}));
    EXPECT_EQ(ids[0], (std::vector<int>{33605, 33606, 33607}));
    EXPECT_EQ(ids[1], (std::vector<int>{33612, 33650, 0, 33609, 33653, 33610, 33652, 33611, 33657, 0, 33613}));
    EXPECT_EQ(ids[2], (std::vector<int>{33643, 33644, 33641, 33642, 0, 33617, 33616, 33615, 33614, 0, 33664, 33668,
                                        33665, 0, 33666, 33669, 33667, 0, 33670, 33671, 33672, 33673}));
    EXPECT_EQ(ids[3], (std::vector<int>{33633, 0, 33628, 33629, 33630}));
    // Without a design only New and Open are offered.
    for (QToolBar* bar : frame->ToolBars()) {
        for (QAction* action : bar->actions()) {
            const int id = action->data().toInt();
            if (!action->isSeparator()) {
                // Compares both ways: New and Open must be enabled, and each other button must be
                // disabled.
                EXPECT_EQ(action->isEnabled(), id == kNew || id == kOpen) << id;
            }
        }
    }
}

TEST_F(FrameTest, TheEffectsCommandsSitInTheEditMenuWithTheirKeys)
{
    QWidget parent;
    const QList<QMenu*> menus = frame->CreateMenus(&parent);
    QMenu* edit = nullptr;
    for (QMenu* menu : menus)
        if (menu->title() == "&Edit")
            edit = menu;
    ASSERT_NE(edit, nullptr);
    QMenu* effects = nullptr;
    // Matched by the full text including the ampersand of the access key, so moving that key to
    // another letter means changing the test.
    for (QAction* action : edit->actions())
        if (action->menu() && action->text() == "Object &effects")
            effects = action->menu();
    ASSERT_NE(effects, nullptr);
    const std::pair<int, const char*> expected[] = {
        {ID_EFFECTS_SET, "Ctrl+E"}, {ID_EFFECTS_COPY, "Alt+Shift+E"}, {ID_EFFECTS_PASTE, "Ctrl+Shift+E"}};
    // Asserted because the loop below takes the actions by index.
    ASSERT_EQ(effects->actions().size(), 3);
    for (int i = 0; i < 3; ++i) {
        QAction* item = effects->actions()[i];
        EXPECT_EQ(item->data().toInt(), expected[i].first);
        // Compared as key sequences and not as text, so the order in which the modifiers are
        // written does not matter.
        EXPECT_EQ(item->shortcut(), QKeySequence(QString::fromLatin1(expected[i].second))) << expected[i].first;
    }
}

// Items of the menus and its sub-popups by command, as a user finds them on opening each.
void CollectItems(QMenu* menu, std::map<int, const QAction*>& items)
{
    // Emitted by hand because the menus are never opened here, and items are brought up to date on
    // that signal. Popups get theirs in the recursive call, before their own items are read.
    emit menu->aboutToShow();
    for (QAction* action : menu->actions()) {
        if (QMenu* popup = action->menu())
            CollectItems(popup, items);
        else if (!action->isSeparator())
            items[action->data().toInt()] = action;
    }
}

// A command the menus and a tool bar both show is one row: its item and its button are
// enabled and marked alike, whatever the design's state.
TEST_F(FrameTest, AMenuItemAndItsButtonAreEnabledAndMarkedAlike)
{
    Show({Inches(2, 2, 2, 1.5), Inches(4.5, 2.5, 1.5, 1)});
    Click(At(2, 2));
    Click(At(4.5, 2.5), Qt::ShiftModifier);
    ASSERT_EQ(View().SelectionCount(), 2);
    // Read before the command, so the expected states follow from whatever the settings are at the
    // start and not from fixed values.
    const bool rulers = GetDesignerSettings().ShowRulers;
    const bool grid = GetDesignerSettings().ShowGrid;
    EXPECT_TRUE(frame->OnCommand(ID_SHOW_RULERS));
    EXPECT_TRUE(frame->OnCommand(ID_INSERT_TEXT));

    QWidget parent;
    std::map<int, const QAction*> items;
    for (QMenu* menu : frame->CreateMenus(&parent))
        CollectItems(menu, items);
    // The buttons do not refresh with the menus, so they are updated here; both maps then describe
    // the same moment.
    frame->UpdateToolBar();
    std::map<int, const QAction*> buttons;
    for (QToolBar* bar : frame->ToolBars()) {
        for (QAction* action : bar->actions()) {
            if (!action->isSeparator())
                buttons[action->data().toInt()] = action;
        }
    }
    for (const auto& [id, button] : buttons) {
        const auto item = items.find(id);
        // A button without a menu item has no counterpart to agree with and is passed over.
        if (item == items.end())
            continue;
        EXPECT_EQ(item->second->isEnabled(), button->isEnabled()) << id;
        EXPECT_EQ(item->second->isCheckable(), button->isCheckable()) << id;
        EXPECT_EQ(item->second->isChecked(), button->isChecked()) << id;
    }
    // The states themselves: the rulers switched, the grid as it was, the text tool armed and
    // no other, two objects to align.
    for (int id : {ID_SHOW_RULERS, ID_SHOW_GRID, ID_INSERT_TEXT, ID_INSERT_HOLE})
        ASSERT_TRUE(items.count(id) && buttons.count(id)) << id;
    // The loop above has asserted that these ids are in both maps; indexing a missing one would
    // insert a null pointer.
    EXPECT_EQ(buttons[ID_SHOW_RULERS]->isChecked(), !rulers);
    EXPECT_EQ(buttons[ID_SHOW_GRID]->isChecked(), grid);
    EXPECT_TRUE(buttons[ID_INSERT_TEXT]->isChecked());
    EXPECT_FALSE(buttons[ID_INSERT_HOLE]->isChecked());
    for (int id : {ID_ALIGN_LEFT, ID_SAME_ANGLE, ID_OBJECT_TOP})
        EXPECT_TRUE(items[id]->isEnabled() && buttons[id]->isEnabled()) << id;
    // The fill of an image is set on one object at a time: the buttons of no menu item say so.
    EXPECT_FALSE(buttons[ID_IMAGE_FILL]->isEnabled());
    // Still a button that can be marked, though it is disabled while two objects are selected.
    EXPECT_TRUE(buttons[ID_IMAGE_FILL]->isCheckable());
}

// The tools bar
// -------------

class ToolsBarTest : public FrameTest {
protected:
    // Fields go by control id: 2802 and 2803 hold the x and y offset, 2804 and 2805 the width and
    // height, 2810 and 2811 the x and y nudge steps.
    CDesignToolsDlg& Bar() { return *frame->ToolsDialogBar(); }
    QString Text(int id) { return Bar().Field(id)->text(); }
    bool On(int id) { return Bar().Field(id)->isEnabled(); }
};

TEST_F(ToolsBarTest, ShowsTheOneObjectTheRootOrNothing)
{
    Show({Inches(2, 2, 2, 1.5), Inches(4.5, 2.5, 1.5, 1)});
    EXPECT_EQ(Bar().GetMode(), CDesignToolsDlg::ShowsNothing);
    EXPECT_EQ(Text(2810), "0.1") << "the nudge steps show once a root is attached";

    // The bar shows the offset of the frame and not its centre: 2 less half of 2 gives 1.00, and 2
    // less half of 1.5 gives 1.25.
    Click(At(2, 2));
    EXPECT_EQ(Bar().GetMode(), CDesignToolsDlg::ShowsObject);
    EXPECT_EQ(QStringList({Text(2802), Text(2803), Text(2804), Text(2805)}),
              QStringList({"1.00", "1.25", "2.00", "1.50"}));
    EXPECT_EQ(MenuListTexts(Bar().UnitsList()), QStringList({"inch", "mm"}));
    EXPECT_EQ(Bar().UnitsList()->GetCurText(), "inch");
    EXPECT_FALSE(Bar().ApplyButton()->isEnabled()) << "nothing typed";

    Bar().Field(2810)->setText("0.25"); // as shown; stays when the selection changes
    // With two objects selected the bar shows no single place or size, so these fields go empty
    // and disabled, while the nudge step keeps its text.
    Click(At(4.5, 2.5), Qt::ShiftModifier);
    EXPECT_EQ(Bar().GetMode(), CDesignToolsDlg::ShowsNothing);
    for (int id : {2802, 2803, 2804, 2805}) {
        EXPECT_TRUE(Text(id).isEmpty()) << id;
        EXPECT_FALSE(On(id)) << id;
    }
    EXPECT_FALSE(On(2810));
    EXPECT_EQ(Text(2810), "0.25");

    Click(At(5.9, 3.9)); // nothing there: the root
    ASSERT_TRUE(View().IsRootSelected());
    EXPECT_EQ(Bar().GetMode(), CDesignToolsDlg::ShowsDesign);
    // The root has a size but no offset, so the first field stays empty while the width field
    // shows the 6 inches of the design and can be edited.
    EXPECT_TRUE(Text(2802).isEmpty());
    EXPECT_FALSE(On(2802));
    EXPECT_EQ(Text(2804), "6.00");
    EXPECT_TRUE(On(2804));
}

TEST_F(ToolsBarTest, TypedValuesApplyAsOneStepAndKeepTheRotationToTheDegree)
{
    // The last value is the rotation in turns, so -0.125 is -45 degrees.
    Show({Inches(2, 2, 2, 1.5, -0.125)});
    Click(At(2, 2));
    ASSERT_EQ(Bar().GetMode(), CDesignToolsDlg::ShowsObject);
    QTest::keyClicks(Bar().Field(2802), "");
    // Selected first so that the typed text replaces the old value instead of being added to it.
    Bar().Field(2802)->selectAll();
    QTest::keyClicks(Bar().Field(2802), "0.5");
    EXPECT_TRUE(Bar().IsModified());
    EXPECT_TRUE(Bar().ApplyButton()->isEnabled());
    QTest::keyClick(Bar().Field(2802), Qt::Key_Return);
    const OvuFrame f = FrameOf(0);
    // The typed offset plus half the width of 2 gives a centre at 1.5. The height, width and turn
    // were not typed and must survive being applied along with it.
    EXPECT_NEAR(f.cx, 0.5 + 1.0, 1e-9);
    EXPECT_NEAR(f.cy, 2.0, 1e-9);
    EXPECT_NEAR(f.width, 2.0, 1e-9);
    // Comes back as the equal turn between 0 and 1: -0.125 + 1 = 0.875.
    EXPECT_NEAR(f.angle, 0.875, 1e-6) << "-45 degrees, the same turn";
    EXPECT_EQ(UndoDepth(), 1);
}

TEST_F(ToolsBarTest, TypedSizesAreReadAndShownAsAGermanUserWritesThem)
{
    // Takes the place of the fixture's English locale for this test, and is set before Show so
    // that the fields are first filled with the comma.
    const ScopedUserLocale german(QLocale(QLocale::German, QLocale::Germany));
    Show({Inches(2, 2, 2, 1.5)});
    Click(At(2, 2));
    ASSERT_EQ(Bar().GetMode(), CDesignToolsDlg::ShowsObject);
    EXPECT_EQ(QStringList({Text(2802), Text(2804)}), QStringList({"1,00", "2,00"}));
    const struct {
        const char* typed;
        double width; // 0: refused
    } cases[] = {{"2,5", 2.5}, {"3.25", 3.25}, {"abc", 0}, {"1,2,5", 0}};
    // The width the object should have now. Only accepted input moves it, so after 2.5 and 3.25
    // both refused texts must leave 3.25 in place.
    double width = 2;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.typed);
        // A new one for each case, so the texts counted below belong to this input alone.
        testsupport::AnsweringPrompt prompt;
        Bar().Field(2804)->selectAll();
        QTest::keyClicks(Bar().Field(2804), QString::fromLatin1(c.typed));
        QTest::keyClick(Bar().Field(2804), Qt::Key_Return);
        if (c.width) {
            width = c.width;
            EXPECT_TRUE(prompt.texts.isEmpty());
        } else {
            ASSERT_EQ(prompt.texts.size(), 1);
            // Only the beginning is compared; the message may go on after this sentence.
            EXPECT_TRUE(prompt.texts[0].startsWith(QStringLiteral("\"%1\" in \"Width\" is not a number.")
                                                       .arg(QString::fromLatin1(c.typed))))
                << prompt.texts[0].toStdString();
        }
        EXPECT_NEAR(FrameOf(0).width, width, 1e-9) << "a refused width changes nothing";
    }
    frame->resize(1100, 700);
    Bar().Field(2804)->selectAll();
    // Typed without Return, so the picture shows a value still being edited.
    QTest::keyClicks(Bar().Field(2804), "1,75");
    testsupport::SaveScreenshot(*frame, QStringLiteral("designer-tools-bar-german"));
}

// An object's width in millimetres, the text expected after switching to inches, and the text
// after switching back, which need not be the one it started with.
struct UnitsCase {
    double widthMm;
    const char* inches;
    const char* back;
};
// Found by the test framework through the type's namespace; failures then name the width instead
// of dumping the bytes of the struct.
void PrintTo(const UnitsCase& c, std::ostream* os) { *os << c.widthMm << " mm"; }

class ToolsBarUnits : public ToolsBarTest, public ::testing::WithParamInterface<UnitsCase> {};

TEST_P(ToolsBarUnits, SwitchingUnitsConvertsTheShownTexts)
{
    const UnitsCase& c = GetParam();
    // The object is in millimetres while the design is in inches. The click therefore converts the
    // centre, 50 / 25.4 or about 1.97 inches.
    Show({OvuFrame{UNITS_MM, 50, 50, c.widthMm, 20, 0}}, TOvuSize{UNITS_INCH, 6, 4, 0});
    Click(At(50 / 25.4, 50 / 25.4));
    // The list follows the units of the object and not those of the design.
    ASSERT_EQ(Bar().UnitsList()->GetCurText(), "mm");
    PickMenuListText(Bar().UnitsList(), QStringLiteral("inch"));
    EXPECT_EQ(Text(2804), QString::fromLatin1(c.inches));
    PickMenuListText(Bar().UnitsList(), QStringLiteral("mm"));
    EXPECT_EQ(Text(2804), QString::fromLatin1(c.back));
}

// The last row shows that the displayed text is converted, not the stored width: 10 mm shows as
// 0.39 inch, and 0.39 * 25.4 = 9.906 comes back as 9.9.
INSTANTIATE_TEST_SUITE_P(Table, ToolsBarUnits,
                         ::testing::Values(UnitsCase{50.8, "2.00", "50.8"}, UnitsCase{25.4, "1.00", "25.4"},
                                           UnitsCase{10, "0.39", "9.9"}));

TEST_F(ToolsBarTest, NudgeStepsAreClampedToTheDesignAndStoredWithoutSign)
{
    // Both values are set before Show, because the step fields are filled when a design is
    // attached.
    GetDesignerSettings().NudgeAbsoluteX = 9; // wider than the design
    GetDesignerSettings().NudgeAbsoluteY = -1;
    Show({Inches(2, 2, 2, 1.5)});
    // 9 is more than the design's width and is cut to 6; the negative step next to it is out of
    // range too and shows as the full height, 4.
    EXPECT_EQ(Text(2810), "6");
    EXPECT_EQ(Text(2811), "4");
    Click(At(2, 2));
    Bar().Field(2811)->selectAll();
    QTest::keyClicks(Bar().Field(2811), "-2");
    // Stored while typing, without Return or Apply, and with the sign dropped: -2 becomes 2.
    EXPECT_EQ(GetDesignerSettings().NudgeAbsoluteY, 2);
    EXPECT_FALSE(GetDesignerSettings().NudgeAbsoluteUnits);
}

TEST_F(ToolsBarTest, ANewSizeOfANewTemplateBecomesTheDefaultOfItsKind)
{
    // Kept so that the default can be put back at the end; it is shared by all designs of this
    // kind.
    const TOvuSize before = GetDefaultDesignSize(DESIGN_PACK_PLATE_SIZED);
    Show({Inches(2, 2, 2, 1.5)});
    // Beyond the object, which ends at x 3, so the root is selected and the fields apply to the
    // design.
    Click(At(5.9, 3.9));
    ASSERT_EQ(Bar().GetMode(), CDesignToolsDlg::ShowsDesign);
    Bar().Field(2804)->selectAll();
    QTest::keyClicks(Bar().Field(2804), "7");
    Bar().ApplyButton()->click();
    TOvuSize size;
    ASSERT_EQ(std::dynamic_pointer_cast<IImageObject>(Root())->GetFrame(&size), S_OK);
    EXPECT_EQ(size.width, 7);
    // Only the width was typed; the height has to come through Apply unchanged.
    EXPECT_EQ(size.height, 4);
    EXPECT_EQ(GetDefaultDesignSize(DESIGN_PACK_PLATE_SIZED).width, 7);
    SetDefaultDesignSize(DESIGN_PACK_PLATE_SIZED, before);
}

TEST_F(FrameTest, ScreenshotOfTheFrameWithItsBars)
{
    // Sized before the checks so that the bars have room; in a narrow frame the buttons that do
    // not fit would move into the overflow menu.
    frame->resize(1100, 700);
    Show({Inches(2, 2, 2, 1.5), Inches(4.5, 2.5, 1.5, 1)});
    CDesignEffects shadow(EffectsContext{UNITS_INCH, 2, 1.5, 0});
    shadow.dropShadow.enabled = true;
    shadow.Save(EffectsAt(0).get());
    Click(At(2, 2));
    // Lets the layout settle, since the checks below depend on final positions and sizes.
    QCoreApplication::processEvents();
    // The four tool bars with all their buttons, none pushed into an overflow menu; the
    // tools bar whole, its texts fitting, showing the selected object's place and size.
    const QList<QToolBar*> bars = frame->ToolBars();
    QStringList titles;
    for (QToolBar* bar : bars) {
        titles << bar->windowTitle();
        EXPECT_TRUE(testsupport::ShownWhole(bar)) << bar->windowTitle().toStdString();
        // The object name of Qt's own overflow button, which a tool bar shows only when some of
        // its actions do not fit.
        for (QWidget* button : bar->findChildren<QWidget*>(QStringLiteral("qt_toolbar_ext_button")))
            EXPECT_FALSE(button->isVisible()) << bar->windowTitle().toStdString() << " hides buttons";
    }
    EXPECT_EQ(titles, QStringList({"Main", "Components", "Tools", "Layout"}));
    CDesignToolsDlg& tools = *frame->ToolsDialogBar();
    EXPECT_TRUE(testsupport::ShownWhole(&tools));
    testsupport::ExpectTextsFit(tools);
    testsupport::ExpectShownTexts(tools, {QStringLiteral("Offset"), QStringLiteral("Size"), QStringLiteral("Apply"),
                                          QStringLiteral("Nudge")});
    EXPECT_TRUE(testsupport::ShownWhole(tools.UnitsList()));
    EXPECT_EQ(tools.UnitsList()->GetCurText(), "inch");
    ASSERT_EQ(tools.GetMode(), CDesignToolsDlg::ShowsObject);
    const QStringList shown{"1.00", "1.25", "2.00", "1.50"};
    for (int i = 0; i < 4; ++i) {
        // The four ids are consecutive and run in the order of the expected texts: x offset, y
        // offset, width, height.
        const QLineEdit* field = tools.Field(2802 + i);
        EXPECT_EQ(field->text(), shown[i]);
        EXPECT_TRUE(testsupport::ShownWhole(field)) << i;
        // Compares the drawn width of the text with that of the field, so a value cut off at the
        // edge fails although its text is right.
        EXPECT_LE(field->fontMetrics().horizontalAdvance(field->text()), field->width()) << i;
    }
    EXPECT_TRUE(testsupport::ShownWhole(&View()));
    EXPECT_EQ(View().SelectionCount(), 1);
    testsupport::SaveScreenshot(*frame, QStringLiteral("designer-frame"));
}

} // namespace
