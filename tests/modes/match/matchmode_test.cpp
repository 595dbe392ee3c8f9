// The Match mode on a job file and on an SQL job: matching by typing in the bar, the mode's
// commands from the menus and their keys, barcode scans, and what stays after reopening.

#include "matchjob.h"

#include "document/store/barcodeevents.h"
#include "foundation/options.h"
#include "modes/match/matchevents.h"
#include "modes/match/matchcommands.h"
#include "modes/match/matchfilterdlg.h"
#include "modes/match/matchwithmiscdlg.h"
#include "platform/prompt.h"
#include "support/answeringprompt.h"
#include "controls/menulist.h"
#include "controls/picklist.h"

#include <QLineEdit>
#include <QRadioButton>
#include <QTest>
#include <QTimer>
#include <QToolButton>

using namespace matchtest;

namespace {

using testsupport::AnsweringPrompt;

// Runs each test once per kind of store on a fresh job with three subjects and four images. A test
// usually sets matches straight in the document, drives the mode through the bar, the menus, keys
// or fired events, and then reads the result back from the document and the cell list. ShowFrame
// must come before any use of the bar, the view or the list, since these are reached through the
// frame. Several tests end with Reopen, to show that the result is in the store and not just in
// the view.
class MatchModeTest : public ::testing::TestWithParam<StoreKind> {
protected:
    void SetUp() override
    {
        // The skip leaves SetUp at once, so m_job stays null; googletest then doesn't run the
        // test's body, which would use it.
        if (GetParam().kind == CTheDocument::StoreSql && !sqltest::FindPrivateServer())
            GTEST_SKIP() << sqltest::NoServerMessage();
        m_job = std::make_unique<MatchJob>(GetParam());
        m_smith = m_job->AddSubject(QStringLiteral("Anna"), QStringLiteral("Smith"));
        m_jones = m_job->AddSubject(QStringLiteral("Bob"), QStringLiteral("Jones"));
        m_brown = m_job->AddSubject(QStringLiteral("Cleo"), QStringLiteral("Brown"));
        // The tests count on these four: four entries and the end cell make five cells, at the
        // indexes 0 to 4.
        m_images = m_job->AddImages(4);
    }

    MatchJob& Job() { return *m_job; }
    CTheDocument& Doc() { return m_job->Document(); }
    // Entries are numbered from 1 while cells are indexed from 0, so unfiltered Entry(3) stands in
    // cell 2. The entry is looked up through its image at each call; n must lie between 1 and 4,
    // as entries without an image can't be reached this way.
    CObjectID Entry(int n) { return Doc().GetImageMatchEntry(m_images.at(n - 1)); }
    // Types into the bar's subject match field and presses Enter there.
    void MatchByTyping(const QString& text)
    {
        // The field is cleared first, as text from an earlier match may still stand in it. The
        // text goes in key by key, because QLineEdit reports typed text with textEdited, which
        // setText does not emit.
        QLineEdit* edit = Job().Bar().MatchEdit(CFindAndMatchDlg::Subjects);
        edit->setFocus();
        edit->clear();
        QTest::keyClicks(edit, text);
        QTest::keyClick(edit, Qt::Key_Return);
    }
    // A key pressed in the cell list: the mode's keys are the window's shortcuts.
    void PressInList(int key, Qt::KeyboardModifiers modifiers)
    {
        // The focus leaves the bar's edits first, which could otherwise take keys such as
        // Ctrl+Right for moving in their own text.
        Job().List().setFocus();
        QTest::keyClick(&Job().List(), Qt::Key(key), modifiers);
    }

    std::unique_ptr<MatchJob> m_job;
    CObjectID m_smith;
    CObjectID m_jones;
    CObjectID m_brown;
    QList<CObjectID> m_images;
};

} // namespace

TEST_P(MatchModeTest, TypingSmiAndEnterMatchesTheSelectedCellAndMovesToTheNext)
{
    Job().ShowFrame();
    // The checks below rest on this layout, so the test stops here if it is different.
    ASSERT_EQ(Job().List().GetCellCount(), 5) << "four entries and the end cell";
    ASSERT_EQ(Job().SelectedIndex(), 0) << "the first unmatched entry is selected";

    // Of Smith, Jones and Brown just one fits "smi", so Enter matches without a row being chosen
    // in the pop-up.
    MatchByTyping(QStringLiteral("smi"));
    EXPECT_EQ(Job().Bar().Popup(CFindAndMatchDlg::Subjects)->GetCount(), 1);
    EXPECT_TRUE(Doc().IsMatchedToItem(Entry(1)));
    EXPECT_EQ(Doc().GetMatchItem(Entry(1)), m_smith);
    EXPECT_EQ(Job().SelectedIndex(), 1) << "the selection moved on";

    // Capitals find Jones as well: the case of the typed text does not matter.
    MatchByTyping(QStringLiteral("JON"));
    EXPECT_EQ(Doc().GetMatchItem(Entry(2)), m_jones);
    EXPECT_EQ(Job().SelectedIndex(), 2);
    EXPECT_EQ(Job().Bar().GetBeeps(), 0);

    // Entries 1 and 2 are matched by now, so after reopening the first unmatched one is Entry(3),
    // at index 2.
    Job().Reopen();
    EXPECT_EQ(Doc().GetMatchItem(Entry(1)), m_smith);
    EXPECT_EQ(Doc().GetMatchItem(Entry(2)), m_jones);
    EXPECT_FALSE(Doc().IsMatched(Entry(3)));
    EXPECT_EQ(Job().SelectedIndex(), 2) << "the reopened job selects its first unmatched entry";
}

TEST_P(MatchModeTest, SeveralCandidatesBeepUntilOneIsChosenWithTheArrowKeys)
{
    // Added before the frame is shown; "smi" now fits both Smith and Smithers.
    const CObjectID smithers = Job().AddSubject(QStringLiteral("Dan"), QStringLiteral("Smithers"));
    Job().ShowFrame();
    MatchByTyping(QStringLiteral("smi"));
    EXPECT_FALSE(Doc().IsMatched(Entry(1))) << "two candidates and none chosen";
    EXPECT_EQ(Job().Bar().GetBeeps(), 1);
    QLineEdit* edit = Job().Bar().MatchEdit(CFindAndMatchDlg::Subjects);
    // The first Down goes to the first row, Smith, and the second to Smithers. Enter then takes
    // the chosen row where it refused before.
    QTest::keyClick(edit, Qt::Key_Down);
    QTest::keyClick(edit, Qt::Key_Down);
    QTest::keyClick(edit, Qt::Key_Return);
    EXPECT_EQ(Doc().GetMatchItem(Entry(1)), smithers) << "rows in the order of the names";
}

// A scanned or typed id that no subject has: the pop-up says so, Enter matches nothing and
// leaves the text selected, so that the next id replaces it rather than running on from it.
TEST_P(MatchModeTest, AnIdNoSubjectHasIsSaidAndTheNextIdReplacesIt)
{
    Job().ShowFrame();
    MatchByTyping(QStringLiteral("1042"));
    CPickList* popup = Job().Bar().Popup(CFindAndMatchDlg::Subjects);
    // A pop-up with one real candidate also has a count of 1, so the row's text has to be checked
    // too.
    ASSERT_EQ(popup->GetCount(), 1);
    EXPECT_EQ(popup->item(0)->text(), QStringLiteral("No subject has \"1042\""));
    EXPECT_FALSE(Doc().IsMatched(Entry(1)));
    EXPECT_EQ(Job().Bar().GetBeeps(), 1);
    QLineEdit* edit = Job().Bar().MatchEdit(CFindAndMatchDlg::Subjects);
    EXPECT_EQ(edit->selectedText(), QStringLiteral("1042"));

    // Even with the row of words chosen by the arrow key, Enter must not treat it as a subject.
    QTest::keyClick(edit, Qt::Key_Down);
    QTest::keyClick(edit, Qt::Key_Return);
    EXPECT_FALSE(Doc().IsMatched(Entry(1))) << "the words are no candidate";

    // Typed without clearing the field, unlike MatchByTyping: the selected text has to be replaced
    // by the first key. Were it not selected, the field would read "1042smi" and match nothing.
    QTest::keyClicks(edit, QStringLiteral("smi"));
    EXPECT_EQ(edit->text(), QStringLiteral("smi"));
    QTest::keyClick(edit, Qt::Key_Return);
    EXPECT_EQ(Doc().GetMatchItem(Entry(1)), m_smith);
}

TEST_P(MatchModeTest, MatchingTheEndCellAppendsAnEntryAndKeepsTheEndSelected)
{
    Job().ShowFrame();
    // An empty id stands for the end cell, which has no entry of its own.
    Job().View().SelectEntry(CObjectID());
    MatchByTyping(QStringLiteral("brown"));
    const QList<CObjectID> entries = Doc().GetMatchEntries();
    // The four entries of the images and the appended one. The new entry takes cell 4, where the
    // end cell was, and the end cell moves to index 5.
    ASSERT_EQ(entries.size(), 5);
    EXPECT_EQ(Doc().GetMatchItem(entries.last()), m_brown);
    EXPECT_EQ(Job().List().GetCellCount(), 6);
    EXPECT_EQ(Job().SelectedIndex(), 5) << "the end cell again";
    EXPECT_EQ(Job().CellEntries().at(4), entries.last());
}

TEST_P(MatchModeTest, SlidesLocksAndPrimaryFromTheMenusAndTheirKeys)
{
    Job().ShowFrame();
    // The run starts as Smith, Jones, Smith and a free fourth entry, which gives it room to move
    // by one.
    Doc().MatchWithItem(Entry(1), m_smith);
    Doc().MatchWithItem(Entry(2), m_jones);
    Doc().MatchWithItem(Entry(3), m_smith);
    Job().View().SelectEntry(Entry(1));

    // Ctrl+Right slides the run of matches one step right, leaving the first unmatched.
    PressInList(Qt::Key_Right, Qt::ControlModifier);
    // Smith, Jones, Smith, free has become free, Smith, Jones, Smith. The selection goes from cell
    // 0 to cell 1 and so stays on the same match.
    EXPECT_FALSE(Doc().IsMatched(Entry(1)));
    EXPECT_EQ(Doc().GetMatchItem(Entry(2)), m_smith);
    EXPECT_EQ(Doc().GetMatchItem(Entry(3)), m_jones);
    EXPECT_EQ(Doc().GetMatchItem(Entry(4)), m_smith);
    EXPECT_EQ(Job().SelectedIndex(), 1);

    // Ctrl+Left from the menu slides it back.
    Job().Action(MatchCommand::SlideLeft)->trigger();
    EXPECT_EQ(Doc().GetMatchItem(Entry(1)), m_smith);
    EXPECT_EQ(Doc().GetMatchItem(Entry(3)), m_smith);
    EXPECT_FALSE(Doc().IsMatched(Entry(4)));
    EXPECT_EQ(Job().SelectedIndex(), 0);

    // Ctrl+L locks the selected match; the lock keeps it when the run moves.
    Job().View().SelectEntry(Entry(3));
    PressInList(Qt::Key_L, Qt::ControlModifier);
    EXPECT_TRUE(Doc().IsMatchLocked(Entry(3)));
    // OnUpdateCommand returns an optional that may be empty. The fallback is the opposite of what
    // is expected, here true under EXPECT_FALSE, so a command that nobody answers for fails the
    // check instead of passing as disabled.
    EXPECT_FALSE(Job().View().OnUpdateCommand(MatchCommand::MoveRight).value_or(true)) << "a locked entry stays";

    // Ctrl+I marks the selected entry primary; the menu item does the same for the other.
    Job().View().SelectEntry(Entry(1));
    PressInList(Qt::Key_I, Qt::ControlModifier);
    EXPECT_TRUE(Doc().IsMatchPrimary(Entry(1)));
    EXPECT_FALSE(Job().View().OnUpdateCommand(MatchCommand::MarkPrimary).value_or(true)) << "already primary";
    Job().View().SelectEntry(Entry(3));
    Job().Action(MatchCommand::MarkPrimary)->trigger();
    // Entries 1 and 3 are both Smith's, so marking the third takes the mark from the first.
    EXPECT_TRUE(Doc().IsMatchPrimary(Entry(3)));
    EXPECT_FALSE(Doc().IsMatchPrimary(Entry(1))) << "one primary per subject";

    // Order, primary mark and lock have to come back from the store, and so does the mark's
    // absence on Entry(1).
    Job().Reopen();
    EXPECT_EQ(Doc().GetMatchItem(Entry(1)), m_smith);
    EXPECT_EQ(Doc().GetMatchItem(Entry(2)), m_jones);
    EXPECT_TRUE(Doc().IsMatchPrimary(Entry(3)));
    EXPECT_TRUE(Doc().IsMatchLocked(Entry(3)));
    EXPECT_FALSE(Doc().IsMatchPrimary(Entry(1)));
}

TEST_P(MatchModeTest, ScannedKeyMatchesTheSelectedEntryOnlyWhileTheModeIsShown)
{
    // A scan carries the subject's key and not its name, so Jones gets one before the first event
    // is fired.
    Doc().SetItemKey(m_jones, u"K-JONES");
    Job().ShowFrame();
    BCKeyEvent scan(u"K-JONES");
    // The event is handled before FireEvent returns, so the match and the answer can be read
    // directly after it.
    Job().AppEvents().FireEvent(scan);
    EXPECT_EQ(Doc().GetMatchItem(Entry(1)), m_jones);
    EXPECT_EQ(scan.answer, 1);
    EXPECT_EQ(Job().SelectedIndex(), 1);

    // The selection is on Entry(2) now; an unknown key must leave it unmatched and be heard as a
    // beep.
    BCKeyEvent unknown(u"NOBODY");
    Job().AppEvents().FireEvent(unknown);
    EXPECT_FALSE(Doc().IsMatched(Entry(2)));
    EXPECT_EQ(Job().Bar().GetBeeps(), 1);

    Job().Frame().Deactivate();
    // The key is one that matched before, so just the hidden mode can be the reason that nothing
    // happens. The answer stays 0, which tells the sender that the scan was not taken here.
    BCKeyEvent hidden(u"K-JONES");
    Job().AppEvents().FireEvent(hidden);
    EXPECT_FALSE(Doc().IsMatched(Entry(2))) << "another mode is shown";
    EXPECT_EQ(hidden.answer, 0);

    Job().Reopen();
    EXPECT_EQ(Doc().GetMatchItem(Entry(1)), m_jones);
}

TEST_P(MatchModeTest, FindSubjectStepsThroughItsEntries)
{
    // Entry(2) between them stays unmatched, so stepping has to jump from the first to the third
    // and can't simply go to the next cell.
    Doc().MatchWithItem(Entry(1), m_smith);
    Doc().MatchWithItem(Entry(3), m_smith);
    Job().ShowFrame();
    QLineEdit* find = Job().Bar().FindEdit(CFindAndMatchDlg::Subjects);
    find->setFocus();
    QTest::keyClicks(find, QStringLiteral("smith"));
    QTest::keyClick(find, Qt::Key_Return);
    EXPECT_EQ(Job().Bar().FoundEntries(), QList<CObjectID>({Entry(1), Entry(3)}));
    EXPECT_EQ(Job().View().GetCurrentEntry(), Entry(1));
    ASSERT_TRUE(Job().Bar().OnUpdateCommand(FindCommand::Next).value_or(false));
    Job().Bar().OnCommand(FindCommand::Next);
    EXPECT_EQ(Job().View().GetCurrentEntry(), Entry(3));
    // The third entry is the last one found, and stepping does not wrap round to the first.
    EXPECT_FALSE(Job().Bar().OnUpdateCommand(FindCommand::Next).value_or(true));

    find->clear();
    QTest::keyClicks(find, QStringLiteral("brown"));
    QTest::keyClick(find, Qt::Key_Return);
    EXPECT_EQ(Job().Bar().GetBeeps(), 1) << "a subject without matches";
    // The failed search also drops the entries found for Smith; otherwise Previous would still be
    // enabled from the third entry.
    EXPECT_FALSE(Job().Bar().OnUpdateCommand(FindCommand::Next).value_or(true));
    EXPECT_FALSE(Job().Bar().OnUpdateCommand(FindCommand::Previous).value_or(true));
}

// The arrows under "Find object" are the step commands' buttons: enabled as the commands are,
// a click steps.
TEST_P(MatchModeTest, TheFindArrowsFollowTheStepCommands)
{
    Doc().MatchWithItem(Entry(1), m_smith);
    Doc().MatchWithItem(Entry(3), m_smith);
    Job().ShowFrame();
    CFindAndMatchDlg& bar = Job().Bar();
    // Checks the buttons and the commands against the same pair of values. The commands' optionals
    // are compared with a bool directly: an empty one equals neither true nor false and so fails.
    const auto expectArrows = [&](bool previous, bool next) {
        EXPECT_EQ(bar.PreviousButton()->isEnabled(), previous);
        EXPECT_EQ(bar.NextButton()->isEnabled(), next);
        EXPECT_EQ(bar.OnUpdateCommand(FindCommand::Previous), previous);
        EXPECT_EQ(bar.OnUpdateCommand(FindCommand::Next), next);
    };
    // Nothing has been searched for yet, so there is nothing to step to.
    expectArrows(false, false);
    QLineEdit* find = bar.FindEdit(CFindAndMatchDlg::Subjects);
    find->setFocus();
    QTest::keyClicks(find, QStringLiteral("smith"));
    QTest::keyClick(find, Qt::Key_Return);
    // Two entries are found and the first is current: Next alone is possible. After the step to
    // the third it is the other way round.
    expectArrows(false, true);
    QTest::mouseClick(bar.NextButton(), Qt::LeftButton);
    EXPECT_EQ(Job().View().GetCurrentEntry(), Entry(3));
    expectArrows(true, false);
    QTest::mouseClick(bar.PreviousButton(), Qt::LeftButton);
    EXPECT_EQ(Job().View().GetCurrentEntry(), Entry(1));
    expectArrows(false, true);
    // Away from the mode nothing steps.
    Job().Frame().Deactivate();
    // Next was enabled just before, so this shows that hiding the mode turns it off.
    expectArrows(false, false);
}

// "Find image" jumps to the entry of an image by its number or its tag; a number is read as far
// as it goes, as a scanner's suffix may follow it.
TEST_P(MatchModeTest, FindImageJumpsToTheEntryOfANumberOrATag)
{
    Job().ShowFrame();
    CFindAndMatchDlg& bar = Job().Bar();
    // "2a" is read as 2 and " 4" as 4, so a suffix and a leading blank do no harm. The job has
    // four images, so "9" and "IMG_0009.jpg" name none, and an empty text counts as a failed
    // search.
    const struct {
        bool byNumber;
        const char* text;
        int entry; // 0: none, a beep
    } cases[] = {
        {true, "3", 3}, {true, "2a", 2}, {true, " 4", 4}, {true, "9", 0},
        {true, "", 0},  {false, "IMG_0001.jpg", 1},       {false, "IMG_0009.jpg", 0},
    };
    // The bar's count of beeps runs on over all cases, so the expected total does too: it ends at
    // 3, for "9", the empty text and the unknown tag.
    int beeps = 0;
    for (const auto& test : cases) {
        (test.byNumber ? bar.WithNumber() : bar.WithTag())->setChecked(true);
        bar.ImageEdit()->setText(QString::fromLatin1(test.text));
        bar.ImageEdit()->setFocus();
        // A search that fails must leave the current entry as it was, so it is noted before Enter
        // is pressed.
        const CObjectID before = Job().View().GetCurrentEntry();
        QTest::keyClick(bar.ImageEdit(), Qt::Key_Return);
        beeps += test.entry == 0;
        EXPECT_EQ(bar.GetBeeps(), beeps) << test.text;
        EXPECT_EQ(Job().View().GetCurrentEntry(), test.entry ? Entry(test.entry) : before) << test.text;
    }
}

TEST_P(MatchModeTest, TheFilterRebuildsTheCellsAndTheEndCellStays)
{
    Doc().MatchWithItem(Entry(2), m_smith);
    Job().ShowFrame();
    Job().View().GetFilterPane()->Button(CMatchFilterDlg::Unmatched)->click();
    // The choice is written to the options as well as shown by the button.
    EXPECT_EQ(GetOptions().MatchFilter, int(CMatchFilterDlg::Unmatched));
    EXPECT_TRUE(Job().View().GetFilterPane()->Button(CMatchFilterDlg::Unmatched)->isChecked());
    // Entry(2) is matched and drops out. The end cell passes every filter, so new entries can
    // still be appended.
    EXPECT_EQ(Job().CellEntries(), QList<CObjectID>({Entry(1), Entry(3), Entry(4), CObjectID()}));

    // An entry matched through the bar leaves the unmatched cells.
    Job().View().SelectEntry(Entry(3));
    MatchByTyping(QStringLiteral("jones"));
    // Entry(3) is matched now and no longer fits the filter, so its cell goes without the filter
    // being chosen again.
    EXPECT_EQ(Job().CellEntries(), QList<CObjectID>({Entry(1), Entry(4), CObjectID()}));

    // A rebuild asked for while the mode is hidden runs once it is shown again.
    Job().Frame().Deactivate();
    Job().View().GetFilterPane()->Button(CMatchFilterDlg::Matched)->click();
    // The cells are still those of the old filter, although the button has been clicked.
    EXPECT_EQ(Job().CellEntries(), QList<CObjectID>({Entry(1), Entry(4), CObjectID()}));
    Job().Frame().Activate();
    // Entry(2) was matched at the start and Entry(3) through the bar, so the delayed rebuild shows
    // these two.
    EXPECT_EQ(Job().CellEntries(), QList<CObjectID>({Entry(2), Entry(3), CObjectID()}));
}

TEST_P(MatchModeTest, MiscellaneousTextsAreMatchedAndChanged)
{
    Job().ShowFrame();
    // The dialog that opens is answered with a text.
    const auto answer = [](const QString& text) {
        // The dialog is modal, so the trigger that opens it does not return until it is closed.
        // The answer must therefore be queued first: the timer of 0 ms fires from the dialog's own
        // event loop, when the dialog is the active modal widget.
        QTimer::singleShot(0, [text] {
            auto* dialog = qobject_cast<CMatchWithMiscDlg*>(QApplication::activeModalWidget());
            ASSERT_NE(dialog, nullptr);
            dialog->Edit()->setText(text);
            dialog->accept();
        });
    };
    answer(QStringLiteral("Teacher"));
    Job().Action(MatchCommand::MatchMiscellaneous)->trigger();
    EXPECT_TRUE(Doc().IsMatchedToMiscellaneous(Entry(1)));
    EXPECT_EQ(Doc().GetMatchText(Entry(1)), u"Teacher");

    // Selects the matched entry again explicitly, as a match can move the selection on and the
    // change command needs an entry with a miscellaneous text.
    Job().View().SelectEntry(Entry(1));
    ASSERT_TRUE(Job().Bar().OnUpdateCommand(MatchCommand::ChangeMiscellaneous).value_or(false));
    answer(QStringLiteral("Principal"));
    // Needs its own queued answer, since each timer fires once.
    Job().Action(MatchCommand::ChangeMiscellaneous)->trigger();
    EXPECT_EQ(Doc().GetMatchText(Entry(1)), u"Principal");

    Job().Reopen();
    EXPECT_EQ(Doc().GetMatchText(Entry(1)), u"Principal");
}

TEST_P(MatchModeTest, ClicksSelectByTheCellsThirdsAndBelowTheLastTheEndCell)
{
    Job().ShowFrame(3, 3);
    COwnerCellCtl& list = Job().List();
    const QRect first = list.GetPositionRect(0);
    // A quarter of the width lies in the left third, so the click selects the cell itself; five
    // sixths, in the next click, lies in the right third.
    QTest::mouseClick(&list, Qt::LeftButton, {}, QPoint(first.left() + first.width() / 4, first.center().y()));
    EXPECT_EQ(Job().SelectedIndex(), 0);
    EXPECT_EQ(Job().View().GetWorkingEntry(), Entry(1));
    QTest::mouseClick(&list, Qt::LeftButton, {}, QPoint(first.left() + first.width() * 5 / 6, first.center().y()));
    EXPECT_EQ(Job().SelectedIndex(), 1) << "the right third selects the next cell";
    EXPECT_EQ(Job().View().GetWorkingEntry(), Entry(2));
    // Three by three gives nine positions, and the five cells fill 0 to 4, so position 7 is on the
    // page but empty.
    const QRect empty = list.GetPositionRect(7);
    QTest::mouseClick(&list, Qt::LeftButton, {}, empty.center());
    EXPECT_EQ(Job().SelectedIndex(), 4) << "below the last cell: the end cell";

    // The arrow keys move the selection and make its entry the working one; a selection
    // the program makes does not.
    PressInList(Qt::Key_Left, Qt::NoModifier);
    // One step left from the end cell, index 4, reaches index 3, which is Entry(4).
    EXPECT_EQ(Job().SelectedIndex(), 3);
    EXPECT_EQ(Job().View().GetWorkingEntry(), Entry(4));
    Job().List().SelectCell(0, true);
    // Cell 0 is selected by now, yet the working entry is still the one reached with the arrow
    // key. Code that needs the entry the user last acted on can't take the selection for it.
    EXPECT_EQ(Job().View().GetWorkingEntry(), Entry(4));
}

TEST_P(MatchModeTest, MarkPrimaryWithTheEndCellSelectedActsOnTheEntryBefore)
{
    // Both entries are Smith's, so there is a choice of primary to make; the end cell has no
    // entry, and the one before it, Entry(4), is taken.
    Doc().MatchWithItem(Entry(3), m_smith);
    Doc().MatchWithItem(Entry(4), m_smith);
    Job().ShowFrame();
    Job().View().SelectEntry(CObjectID());
    EXPECT_EQ(Job().View().GetPrimaryCandidate(), Entry(4));
    Job().Action(MatchCommand::MarkPrimary)->trigger();
    EXPECT_TRUE(Doc().IsMatchPrimary(Entry(4)));

    // Ctrl and a click mark the clicked entry primary, also where the command is grey.
    const CObjectID folder = Doc().AddFolder(CObjectID(), u"Grade 5", CDetailsValues());
    Doc().MatchWithFolder(Entry(1), folder);
    const QRect first = Job().List().GetPositionRect(0);
    QTest::mouseClick(&Job().List(), Qt::LeftButton, Qt::ControlModifier, first.center());
    EXPECT_TRUE(Doc().IsMatchPrimary(Entry(1)));
}

TEST_P(MatchModeTest, WithSlideOnMatchingAMatchedEntryPushesTheRunAndStays)
{
    // Set before the match is made: without the slide, typing over a matched entry would have no
    // reason to move the others.
    GetOptions().MatchTableSlide = true;
    Doc().MatchWithItem(Entry(1), m_smith);
    Doc().MatchWithItem(Entry(2), m_jones);
    Job().ShowFrame();
    Job().View().SelectEntry(Entry(1));
    MatchByTyping(QStringLiteral("brown"));
    // Smith, Jones, free, free becomes Brown, Smith, Jones, free: the old matches are pushed one
    // entry on and none is lost.
    EXPECT_EQ(Doc().GetMatchItem(Entry(1)), m_brown);
    EXPECT_EQ(Doc().GetMatchItem(Entry(2)), m_smith);
    EXPECT_EQ(Doc().GetMatchItem(Entry(3)), m_jones);
    EXPECT_EQ(Job().SelectedIndex(), 0) << "no matched-with event, so the selection stays";
}

TEST_P(MatchModeTest, ALockedTableTakesNoMatchesButStillFinds)
{
    Job().ShowFrame();
    // The command must be available on both stores, so this is asserted before they part ways
    // below.
    ASSERT_TRUE(Job().View().OnUpdateCommand(MatchCommand::LockTable).value_or(false));
    Job().View().OnCommand(MatchCommand::LockTable);
    if (GetParam().kind == CTheDocument::StoreSql) {
        // An SQL job's table has no lock: matching goes on.
        EXPECT_FALSE(Doc().IsMatchTableLocked());
        EXPECT_TRUE(Job().Bar().MatchEdit(CFindAndMatchDlg::Subjects)->isEnabled());
        return;
    }
    ASSERT_TRUE(Doc().IsMatchTableLocked());
    // For each kind the match field is closed and the find field stays open, as finding changes
    // nothing in the table.
    for (auto kind : {CFindAndMatchDlg::Folders, CFindAndMatchDlg::Subjects, CFindAndMatchDlg::Families}) {
        EXPECT_FALSE(Job().Bar().MatchEdit(kind)->isEnabled());
        EXPECT_TRUE(Job().Bar().FindEdit(kind)->isEnabled());
    }
    EXPECT_FALSE(Job().Bar().OnUpdateCommand(MatchCommand::MatchMiscellaneous).value_or(true));
    EXPECT_FALSE(Job().Bar().OnUpdateCommand(MatchCommand::ChangeMiscellaneous).value_or(true));
    // The same command switches the lock off again, and the match fields open without the frame
    // being rebuilt.
    Job().View().OnCommand(MatchCommand::LockTable);
    EXPECT_TRUE(Job().Bar().MatchEdit(CFindAndMatchDlg::Subjects)->isEnabled());
}

TEST_P(MatchModeTest, ADetailFieldLookupStaysWhileItsFieldDoes)
{
    Job().ShowFrame();
    CMenuList* lookup = Job().Bar().LookupList(CFindAndMatchDlg::Subjects);
    // The rows are [name] at 0, First at 1 and Last at 2, so the row selected below is First.
    ASSERT_EQ(lookup->GetCount(), 3) << "[name], First and Last";
    EXPECT_EQ(lookup->GetCurText(), QStringLiteral("[name]"));
    lookup->SelectInt(1);
    // The signal is emitted by hand, to tell the bar of the choice as a pick by the user would.
    emit lookup->picked();
    // "bo" begins no last name here, neither Smith, Jones nor Brown, so a match proves that the
    // first name was searched.
    MatchByTyping(QStringLiteral("bo"));
    EXPECT_EQ(Doc().GetMatchItem(Entry(1)), m_jones) << "Bob, by the first name";

    // The fields change and "First" is still there: the choice stays.
    CDetailsFields fields = Doc().GetItemDetailFields();
    fields.Add(CDetailsField(CObjectID(), QStringLiteral("Grade")));
    Doc().SetItemDetailFields(fields);
    EXPECT_EQ(lookup->GetCurText(), QStringLiteral("First"));
    // A job opened again starts with names.
    Job().Reopen();
    EXPECT_EQ(lookup->GetCurText(), QStringLiteral("[name]"));
}

TEST_P(MatchModeTest, AJobOpenedWhileAnotherModeIsShownGetsItsFirstUnmatchedEntrySelected)
{
    // Makes Entry(2) the first unmatched one, so the expected index is 1 and can't be mistaken for
    // a default of 0.
    Doc().MatchWithItem(Entry(1), m_smith);
    Job().ShowFrame();
    // The job is reopened while the mode is hidden, so both the cells and the selection have to be
    // made up for when it is activated.
    Job().Frame().Deactivate();
    Job().Reopen();
    EXPECT_EQ(Job().List().GetCellCount(), 0) << "the cells wait for the mode";
    Job().Frame().Activate();
    ASSERT_EQ(Job().List().GetCellCount(), 5);
    EXPECT_EQ(Job().SelectedIndex(), 1);
    MatchByTyping(QStringLiteral("jones"));
    EXPECT_EQ(Doc().GetMatchItem(Entry(2)), m_jones);
    // Had the end cell been selected instead, the match would have appended a fifth entry.
    EXPECT_EQ(Doc().GetMatchEntries().size(), 4) << "no new entry at the end";
}

TEST_P(MatchModeTest, ScansActOnTheSubjectOfTheWorkingEntry)
{
    CDetailsFields fields = Doc().GetItemDetailFields();
    // The fixture's fields are the name fields First and Last, so one for the height is added
    // before heights are scanned.
    fields.Add(CDetailsField(CObjectID(), QStringLiteral("Height")));
    Doc().SetItemDetailFields(fields);
    Doc().MatchWithItem(Entry(2), m_jones);
    Job().ShowFrame();
    // A click makes the entry the working one.
    const QRect second = Job().List().GetPositionRect(1);
    // The mode starts on Entry(1), the first unmatched one. Four pixels from the left edge is well
    // inside the left third, so the click takes this cell and not the next.
    QTest::mouseClick(&Job().List(), Qt::LeftButton, {}, QPoint(second.left() + 4, second.center().y()));
    ASSERT_EQ(Job().View().GetWorkingEntry(), Entry(2));

    // The refused scan is compared with the value read here, so the test assumes nothing about
    // what an unset height looks like.
    const CStringW before = Doc().GetItemHeight(m_jones);
    BCHeightEvent noEquals(u"152");
    Job().AppEvents().FireEvent(noEquals);
    EXPECT_EQ(Doc().GetItemHeight(m_jones), before) << "a height needs its leading =";
    BCHeightEvent height(u"=152");
    Job().AppEvents().FireEvent(height);
    EXPECT_EQ(Doc().GetItemHeight(m_jones), u"152");

    const COrderObject jones(COrderObject::Subject, m_jones);
    BCRetouchEvent retouch(u"R1");
    Job().AppEvents().FireEvent(retouch);
    EXPECT_TRUE(Doc().IsObjectRetouchPending(jones));
    // A leading minus takes the same retouch back, which leaves nothing pending for the checks
    // that follow.
    BCRetouchEvent undo(u"-R1");
    Job().AppEvents().FireEvent(undo);
    EXPECT_FALSE(Doc().IsObjectRetouchPending(jones));

    // Nothing while another mode is shown, and nothing for an unmatched working entry.
    Job().Frame().Deactivate();
    Job().AppEvents().FireEvent(retouch);
    // The pending state was cleared above, so had the hidden mode taken the scan it would show
    // here.
    EXPECT_FALSE(Doc().IsObjectRetouchPending(jones));
    Job().Frame().Activate();
    Job().View().SelectEntry(Entry(1));
    Job().AppEvents().FireEvent(retouch);
    EXPECT_FALSE(Doc().IsObjectRetouchPending(jones));
    // The scan must not fall to some other subject either when the entry has none.
    EXPECT_FALSE(Doc().IsObjectRetouchPending(COrderObject(COrderObject::Subject, m_smith)));
}

TEST_P(MatchModeTest, RemovingObjectsAsksFirstForAllAndBlanksGoWithoutTheirImages)
{
    Doc().MatchWithItem(Entry(1), m_smith);
    Doc().MatchWithItem(Entry(2), m_jones);
    Job().ShowFrame();
    Job().View().SelectEntry(Entry(1));
    Job().Action(MatchCommand::RemoveObject)->trigger();
    // Removing one object goes through without a question, and the neighbouring match stays.
    EXPECT_FALSE(Doc().IsMatched(Entry(1)));
    EXPECT_TRUE(Doc().IsMatched(Entry(2)));
    {
        // The prompt answers for as long as the object lives, so each answer has a block of its
        // own; it also keeps the texts it was asked.
        AnsweringPrompt no(IDNO);
        Job().Action(MatchCommand::RemoveAllObjects)->trigger();
        EXPECT_EQ(no.texts, QStringList({"Are you sure you want to remove all matched objects?"}));
        EXPECT_TRUE(Doc().IsMatched(Entry(2)));
    }
    {
        AnsweringPrompt yes(IDYES);
        Job().Action(MatchCommand::RemoveAllObjects)->trigger();
        EXPECT_FALSE(Doc().IsMatched(Entry(2)));
    }
    // A match with the end cell makes an entry without an image; once it is unmatched it is
    // blank and "Remove blanks" takes it; entries with their images stay.
    Job().View().SelectEntry(CObjectID());
    MatchByTyping(QStringLiteral("brown"));
    ASSERT_EQ(Doc().GetMatchEntries().size(), 5);
    // Unmatching leaves the entry in the table. It has no image and now no match, which is what
    // makes it blank.
    Doc().RemoveMatchObject(Doc().GetMatchEntries().last());
    PressInList(Qt::Key_B, Qt::ControlModifier);
    // Entries 1 to 4 are unmatched too, but they have images and are kept; with the end cell that
    // makes five cells.
    EXPECT_EQ(Doc().GetMatchEntries().size(), 4);
    EXPECT_EQ(Job().List().GetCellCount(), 5);

    Job().Reopen();
    EXPECT_EQ(Doc().GetMatchEntries().size(), 4);
    for (int n = 1; n <= 4; ++n)
        EXPECT_FALSE(Doc().IsMatched(Entry(n))) << n;
}

// The name function puts the store's name into each test's name in place of a bare index, so a
// failure shows which store it came from. Googletest accepts just letters, digits and underscores
// in such a name.
INSTANTIATE_TEST_SUITE_P(Stores, MatchModeTest, ::testing::Values(kJobFile, kSqlJob),
                         [](const ::testing::TestParamInfo<StoreKind>& info) { return std::string(info.param.name); });
