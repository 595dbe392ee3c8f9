// The "Options" sheet: its pages over a copy of the options, what OK does after it, and the
// options and workspaces chosen in the program kept for its next start.

#include "menufixture.h"

#include "app/optionsdlg.h"
#include "controls/gridctrl.h"
#include "document/core/workspaces.h"
#include "document/ui/qtdocumentdialogs.h"
#include "document/ui/textlisteditor.h"
#include "document/ui/workspacesdlg.h"
#include "foundation/localehelpers.h"
#include "foundation/pathsettings.h"
#include "sql/portalsettings.h"
#include "support/answeringprompt.h"
#include "support/dialogcontrols.h"
#include "support/screenshot.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QTest>

#include <functional>

using namespace apptest;
using testsupport::Control;

namespace {

// Counts the OptionsChange events it receives and ignores other kinds. The source is given a
// pointer to it, so the tests unsubscribe it before it goes out of scope.
class EventCount : public EventSink {
public:
    long OnEvent(EventSource*, Event& event) override
    {
        if (IsEvent<OptionsChange>(event))
            ++options;
        return 0;
    }
    int options = 0;
};

// Runs `answer` on the modal dialog of the type once it shows.
template <class Dialog>
void WhenShown(std::function<void(Dialog&)> answer)
{
    // The call that opens the dialog blocks until it closes, so the answer has to be queued first.
    // The zero timer fires in the dialog's own event loop. The function is captured by value
    // because WhenShown has returned by then.
    QTimer::singleShot(0, [answer] {
        auto* dialog = qobject_cast<Dialog*>(QApplication::activeModalWidget());
        if (!dialog) {
            ADD_FAILURE() << "no dialog";
            // A modal dialog of another type would keep the test waiting for ever, so it is closed
            // after the failure is recorded.
            if (QWidget* other = QApplication::activeModalWidget())
                other->close();
            return;
        }
        answer(*dialog);
    });
}

void Press(QWidget& dialog, int id)
{
    // click() does nothing on a disabled button, so a test that depends on the button being
    // enabled has to check that itself.
    Control<QPushButton>(dialog, id)->click();
}

// Pressing OK writes to the portal settings and search paths, which are shared by the whole
// process. The fixture copies both when it is built and puts them back when it is destroyed, also
// after a failed assertion.
class OptionsSheet : public AppTest {
protected:
    OptionsSheet() : m_portal(sql::GetPortalSettings()), m_paths(SearchPaths(SearchPathList::Designs)) {}
    ~OptionsSheet() override
    {
        sql::GetPortalSettings() = m_portal;
        SearchPaths(SearchPathList::Designs) = m_paths;
    }

    sql::PortalSettings m_portal;
    QStringList m_paths;
};

// Inches are shown with one decimal and millimetres as whole numbers. 8.5 in is 215.9 mm, shown as
// 216, and 11 in is 279.4 mm, shown as 279. At one decimal the way back gives the first texts
// again: 216 / 25.4 is 8.504 and 279 / 25.4 is 10.98.
TEST_F(OptionsSheet, SwitchingUnitsShowsTheViewSizeInTheOtherUnit)
{
    GetOptions().UseMetricUnits = false;
    GetOptions().ViewSizeWidth = 8.5f;
    GetOptions().ViewSizeHeight = 11;
    // The second argument selects what the sheet holds. 0 gives all seven pages, while other
    // values used in these tests, such as 5, give a single page.
    COptionsDlg sheet(GetOptions(), 1);
    auto* width = Control<QLineEdit>(sheet, COptionsGeneralPpg::IdWidth);
    auto* height = Control<QLineEdit>(sheet, COptionsGeneralPpg::IdHeight);
    EXPECT_EQ(width->text(), QStringLiteral("8.5"));
    testsupport::Click(Control<QRadioButton>(sheet, COptionsGeneralPpg::IdMetric));
    EXPECT_EQ(width->text(), QStringLiteral("216"));
    EXPECT_EQ(height->text(), QStringLiteral("279"));
    testsupport::Click(Control<QRadioButton>(sheet, COptionsGeneralPpg::IdImperial));
    EXPECT_EQ(width->text(), QStringLiteral("8.5"));
    EXPECT_EQ(height->text(), QStringLiteral("11.0"));

    // Millimetres go back to inches in hundredths.
    testsupport::Click(Control<QRadioButton>(sheet, COptionsGeneralPpg::IdMetric));
    // 100 / 25.4 is 3.937, which is stored as 3.94 inches. The option stays in inches even though
    // metric units are now chosen.
    width->setText(QStringLiteral("100"));
    Press(sheet, COptionsDlg::IdOk);
    EXPECT_TRUE(GetOptions().UseMetricUnits);
    EXPECT_FLOAT_EQ(GetOptions().ViewSizeWidth, 3.94f);
}

TEST_F(OptionsSheet, ASizeThatIsNotAboveZeroKeepsTheSheetOpenOnItAndSaysWhy)
{
    // In the first case both fields are wrong, but just the width is reported and focused. The
    // second shows that a good width lets the check go on to the height, and the third that text
    // which is no number gets the same message.
    const struct {
        const char* width;
        const char* height;
        int focused;
        const char* said;
    } cases[] = {{"0", "0", COptionsGeneralPpg::IdWidth, "\"0\" in \"width\" is not a number of at least 0.01."},
                 {"5", "-1", COptionsGeneralPpg::IdHeight, "\"-1\" in \"height\" is not a number of at least 0.01."},
                 {"five", "5", COptionsGeneralPpg::IdWidth, "\"five\" in \"width\" is not a number of at least 0.01."}};
    for (const auto& test : cases) {
        // 11 differs from every width typed below, so finding it unchanged afterwards proves that
        // the refused sheet stored nothing.
        GetOptions().ViewSizeWidth = 11;
        GetOptions().UseMetricUnits = false;
        COptionsDlg sheet(GetOptions(), 0);
        sheet.show();
        // Starts from the last of the seven pages, so that ending on page 0 can only come from the
        // refusal switching back.
        sheet.Tabs()->setCurrentIndex(6);
        Control<QLineEdit>(sheet, COptionsGeneralPpg::IdWidth)->setText(QString::fromLatin1(test.width));
        Control<QLineEdit>(sheet, COptionsGeneralPpg::IdHeight)->setText(QString::fromLatin1(test.height));
        // Must exist before OK is pressed, because the refusal is raised within that click and the
        // prompt records its text.
        testsupport::AnsweringPrompt prompt;
        Press(sheet, COptionsDlg::IdOk);
        // A dialog's result is 0 until it is accepted, so 0 means that OK did not go through.
        EXPECT_EQ(sheet.result(), 0) << test.width << " x " << test.height;
        ASSERT_EQ(prompt.texts.size(), 1);
        // Only the start of the message is compared, so text may follow the sentence listed in the
        // table.
        EXPECT_TRUE(prompt.texts[0].startsWith(QString::fromLatin1(test.said))) << prompt.texts[0].toStdString();
        EXPECT_EQ(sheet.Tabs()->currentIndex(), 0) << "back on the General page";
        EXPECT_EQ(sheet.focusWidget(), Control<QWidget>(sheet, test.focused));
        EXPECT_FLOAT_EQ(GetOptions().ViewSizeWidth, 11) << "nothing taken";
    }
}

// The view size as a German or Danish user types it: a comma or a point before one or two
// digits is the decimal mark, a point before three groups thousands.
TEST_F(OptionsSheet, AViewSizeIsReadAsTheUserTypedItUnderTheirLocale)
{
    // The same point means different things by what follows it. In German, "8.5" has one digit
    // after it and is read as 8.5, while "1.016" has three and is read as 1016 mm, which is 1016 /
    // 25.4 = 40 inches.
    const struct {
        QLocale::Language language;
        QLocale::Country country;
        bool metric;
        const char* typed;
        float inches;
    } cases[] = {
        {QLocale::German, QLocale::Germany, false, "8,5", 8.5f},
        {QLocale::German, QLocale::Germany, false, "8.5", 8.5f},
        {QLocale::Danish, QLocale::Denmark, false, "12,25", 12.25f},
        {QLocale::German, QLocale::Germany, true, "1.016", 40.0f},
        {QLocale::English, QLocale::UnitedStates, false, "8.5", 8.5f},
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(test.typed);
        // Set before the sheet is built, since the fields are filled in the user's number format
        // at that point. It lasts for one pass of the loop.
        const ScopedUserLocale locale(QLocale(test.language, test.country));
        GetOptions().UseMetricUnits = test.metric;
        GetOptions().ViewSizeWidth = 11;
        GetOptions().ViewSizeHeight = 11;
        COptionsDlg sheet(GetOptions(), 0);
        auto* width = Control<QLineEdit>(sheet, COptionsGeneralPpg::IdWidth);
        if (test.language == QLocale::Danish) {
            sheet.show();
            testsupport::SaveScreenshot(sheet, QStringLiteral("options-general-danish"));
        }
        // The preset of 11 inches appears as "11,0" in German and Danish and as "11.0" in English.
        // The metric case is left out because its field shows millimetres.
        if (!test.metric)
            EXPECT_EQ(width->text(), QStringLiteral("11") + UserLocale().decimalPoint() + QLatin1Char('0')) << "shown in the user's form";
        width->setText(QString::fromLatin1(test.typed));
        Press(sheet, COptionsDlg::IdOk);
        EXPECT_EQ(sheet.result(), QDialog::Accepted);
        EXPECT_FLOAT_EQ(GetOptions().ViewSizeWidth, test.inches);
    }
}

// The first sheet lives in its own block, so it is gone before the second is built from the same
// options. The same radio button is chosen in both: Cancel leaves JobTypes at 1, OK makes it 2.
TEST_F(OptionsSheet, CancelKeepsEveryOptionAndOkTakesEveryPage)
{
    GetOptions().JobTypes = 1;
    GetOptions().GroupRows = QStringList{QStringLiteral("Front")};
    {
        COptionsDlg sheet(GetOptions(), 0);
        Control<QRadioButton>(sheet, COptionsDocumentTypesPpg::IdOnlySql)->setChecked(true);
        Press(sheet, COptionsDlg::IdCancel);
        EXPECT_EQ(GetOptions().JobTypes, 1);
    }
    COptionsDlg sheet(GetOptions(), 0);
    ASSERT_EQ(sheet.Tabs()->count(), 7);
    Control<QRadioButton>(sheet, COptionsDocumentTypesPpg::IdOnlySql)->setChecked(true);
    Control<QCheckBox>(sheet, COptionsDocumentTypesPpg::IdSentToSql)->setChecked(true);
    Control<QCheckBox>(sheet, COptionsDefaultPpg::IdMatchTableLocked)->setChecked(true);
    Control<QRadioButton>(sheet, COptionsGeneralPpg::IdResize)->setChecked(true);
    auto* rows = sheet.findChild<CTextListEditor*>();
    ASSERT_NE(rows, nullptr);
    CTextListEditor* groupRows = nullptr;
    // The sheet has more than one text list editor, so the one for group rows is picked by its
    // grid's object name, which holds the control's id as text.
    for (CTextListEditor* editor : sheet.findChildren<CTextListEditor*>()) {
        if (editor->Grid()->objectName() == QString::number(COptionsGroupRowsPpg::IdGrid))
            groupRows = editor;
    }
    ASSERT_NE(groupRows, nullptr);
    // "Front" is row 0, so the new row is row 1. Editing is ended before the text is set, and the
    // focus is put on row 1 because the move acts on the focused row. Moving by -1 then gives
    // "Back", "Front".
    groupRows->OnNew();
    groupRows->Grid()->EndEditing();
    groupRows->Grid()->SetItemText(1, 1, QStringLiteral("Back"));
    groupRows->Grid()->SetFocusCell(1, 1);
    groupRows->OnMove(-1);
    Press(sheet, COptionsDlg::IdOk);
    EXPECT_EQ(GetOptions().JobTypes, 2);
    EXPECT_TRUE(GetOptions().JobSentToSQL);
    EXPECT_TRUE(GetOptions().MatchTableLocked);
    EXPECT_TRUE(GetOptions().ResizeDraftOnly);
    EXPECT_EQ(GetOptions().GroupRows, (QStringList{QStringLiteral("Back"), QStringLiteral("Front")}));
}

TEST_F(OptionsSheet, ClearedKeypadCorrectionGreysTheFifteenListsButKeepsTheirValues)
{
    GetOptions().ImagesCorrectUseKbd = true;
    // With 13 entries the list index runs from 0 to 12 and is itself the stored value: 7 is shown
    // as "+Int.", and picking index 12 below stores 12.
    GetOptions().ImagesCorrect[KeypadPlus] = 7;
    COptionsDlg sheet(GetOptions(), 5);
    ASSERT_EQ(sheet.Tabs()->count(), 1) << "one page for its selector";
    auto* plus = Control<QComboBox>(sheet, COptionsImageCorrectPpg::IdPlus);
    EXPECT_EQ(plus->count(), 13);
    EXPECT_EQ(plus->currentText(), QStringLiteral("+Int."));
    // The digit keys' ids follow each other from IdKey0, so this is the list of key 9. It is
    // changed before the box is cleared, to show that a greyed list still hands over its new value
    // on OK.
    Control<QComboBox>(sheet, COptionsImageCorrectPpg::IdKey0 + 9)->setCurrentIndex(12);
    testsupport::Click(Control<QCheckBox>(sheet, COptionsImageCorrectPpg::IdUseKbd));
    EXPECT_EQ(sheet.findChildren<QComboBox*>().size(), 15);
    for (QComboBox* list : sheet.findChildren<QComboBox*>())
        EXPECT_FALSE(list->isEnabled()) << list->objectName().toStdString();
    Press(sheet, COptionsDlg::IdOk);
    EXPECT_FALSE(GetOptions().ImagesCorrectUseKbd);
    EXPECT_EQ(GetOptions().ImagesCorrect[KeypadPlus], 7);
    EXPECT_EQ(GetOptions().ImagesCorrect[9], 12);
}

TEST_F(OptionsSheet, TheAccountPortalAsksForTheAccountAndLeavesTheUserName)
{
    // A reference to the live settings, not a copy, so the checks after OK see what the sheet
    // wrote.
    sql::PortalSettings& portal = sql::GetPortalSettings();
    // For this type the page's user field shows and stores the account instead of the user name.
    // The two start with different texts, so a mix-up in reading or in writing would show.
    portal.type = QStringLiteral("QVT");
    portal.username = QStringLiteral("kept");
    portal.account = QStringLiteral("north");
    COptionsDlg sheet(GetOptions(), 8);
    auto* user = Control<QLineEdit>(sheet, COptionsPortalPpg::IdUser);
    EXPECT_EQ(user->text(), QStringLiteral("north"));
    QStringList labels;
    for (QLabel* label : sheet.findChildren<QLabel*>())
        labels << label->text();
    EXPECT_TRUE(labels.contains(QStringLiteral("&Account:")));
    EXPECT_FALSE(labels.contains(QStringLiteral("&Username:")));
    // The password field must hide its text for this type of portal too.
    EXPECT_EQ(Control<QLineEdit>(sheet, COptionsPortalPpg::IdPassword)->echoMode(), QLineEdit::Password);
    user->setText(QStringLiteral("south"));
    Press(sheet, COptionsDlg::IdOk);
    EXPECT_EQ(portal.account, QStringLiteral("south"));
    EXPECT_EQ(portal.username, QStringLiteral("kept"));
}

TEST_F(OptionsSheet, OkAsksForARestartOnceAndFiresOptionsChange)
{
    EventSource events;
    EventCount count;
    events.Subscribe(&count);
    // The event is fired on every OK, but the restart message depends on what changed. With no
    // change there is no message, and two changes that each need a restart still give one.
    const struct {
        bool spins;
        bool jobTypes;
        int asked;
    } cases[] = {{false, false, 0}, {true, true, 1}, {false, true, 1}};
    for (const auto& test : cases) {
        // The previous pass stored its changes, so both options are reset. Otherwise the third
        // case would change nothing and no restart would be asked for.
        GetOptions().JobTypes = 1;
        GetOptions().ImagesCorrectSpins = false;
        // The list of prompts grows over all three passes, so each pass looks at the difference
        // from its own start.
        const size_t before = m_prompts.asked().size();
        // An answer is queued only where a prompt is expected, so none is left over for a later
        // pass.
        if (test.asked)
            m_prompts.answer(IDOK);
        WhenShown<COptionsDlg>([test](COptionsDlg& sheet) {
            if (test.spins)
                Control<QCheckBox>(sheet, COptionsImageCorrectPpg::IdSpins)->setChecked(true);
            if (test.jobTypes)
                Control<QRadioButton>(sheet, COptionsDocumentTypesPpg::IdOnlyFiles)->setChecked(true);
            Press(sheet, COptionsDlg::IdOk);
        });
        EXPECT_TRUE(RunOptionsDlg(nullptr, 0, &events));
        ASSERT_EQ(m_prompts.asked().size() - before, size_t(test.asked));
        if (test.asked) {
            EXPECT_EQ(m_prompts.asked().back().text,
                      QStringLiteral("You must restart the application for this to take effect."));
        }
    }
    // One event for each of the three OKs, including the one that changed nothing.
    EXPECT_EQ(count.options, 3);

    WhenShown<COptionsDlg>([](COptionsDlg& sheet) { Press(sheet, COptionsDlg::IdCancel); });
    EXPECT_FALSE(RunOptionsDlg(nullptr, 0, &events));
    EXPECT_EQ(count.options, 3) << "Cancel fires nothing";
    events.Unsubscribe(&count);
}

// Apply is offered once something changed and puts the change into effect with the sheet
// still open; it greys again until the next change, and what it applied stays after Cancel.
TEST_F(OptionsSheet, ApplyIsOfferedAfterAChangeAndPutsItIntoEffectWithTheSheetOpen)
{
    EventSource events;
    EventCount count;
    events.Subscribe(&count);
    // Each option starts at a value other than the one its change leads to, so applied() is false
    // until Apply has stored it.
    GetOptions().JobSentToSQL = false;
    GetOptions().EditImageEXE = QStringLiteral("/usr/bin/gimp");
    GetOptions().ImagesCorrectUseKbd = true;
    GetOptions().ImagesCorrect[9] = 0;
    GetOptions().ViewSizeWidth = 11;
    // Each row pairs a change made in the sheet with a test of the stored option, so the loop can
    // check it before Apply, after Apply and after Cancel.
    const struct {
        const char* change;
        std::function<void(COptionsDlg&)> make;
        std::function<bool()> applied;
    } changes[] = {
        {"a box ticked", [](COptionsDlg& sheet) { testsupport::Click(Control<QCheckBox>(sheet, COptionsDocumentTypesPpg::IdSentToSql)); },
         [] { return GetOptions().JobSentToSQL; }},
        {"a path typed",
         [](COptionsDlg& sheet) {
             auto* editor = Control<QLineEdit>(sheet, COptionsGeneralPpg::IdEditor);
             // The caret is moved to the end first so that the typed "-2" is appended, giving
             // "/usr/bin/gimp-2". Real key events are used, as from a user typing.
             editor->setFocus();
             editor->end(false);
             QTest::keyClicks(editor, QStringLiteral("-2"));
         },
         [] { return GetOptions().EditImageEXE == QStringLiteral("/usr/bin/gimp-2"); }},
        {"a keypad key's correction picked",
         [](COptionsDlg& sheet) { Control<QComboBox>(sheet, COptionsImageCorrectPpg::IdKey0 + 9)->setCurrentIndex(12); },
         [] { return GetOptions().ImagesCorrect[9] == 12; }},
    };
    // The checks run inside the dialog's callback. This flag makes the test fail if that callback
    // never got the sheet.
    bool shown = false;
    // Capturing by reference works here because RunOptionsDlg, called further down in this
    // function, does not return until the sheet is closed.
    WhenShown<COptionsDlg>([&](COptionsDlg& sheet) {
        shown = true;
        auto* apply = Control<QPushButton>(sheet, CPropertySheet::IdApply);
        EXPECT_FALSE(apply->isEnabled()) << "nothing to apply yet";
        for (const auto& change : changes) {
            change.make(sheet);
            EXPECT_TRUE(apply->isEnabled()) << change.change;
            EXPECT_FALSE(change.applied()) << change.change << ": not before Apply";
            const int before = count.options;
            apply->click();
            EXPECT_TRUE(change.applied()) << change.change;
            EXPECT_EQ(count.options, before + 1) << change.change << ": the program hears of it";
            EXPECT_FALSE(apply->isEnabled()) << change.change;
            EXPECT_TRUE(sheet.isVisible());
        }
        // A page that refuses its values keeps Apply offered and takes nothing.
        Control<QLineEdit>(sheet, COptionsGeneralPpg::IdWidth)->setText(QStringLiteral("0"));
        EXPECT_TRUE(apply->isEnabled());
        // Catches the message raised by the refused width, which would otherwise wait for an
        // answer inside the Apply click.
        testsupport::AnsweringPrompt refusal;
        apply->click();
        EXPECT_EQ(refusal.texts.size(), 1);
        EXPECT_TRUE(apply->isEnabled());
        EXPECT_EQ(sheet.Tabs()->currentIndex(), 0);
        EXPECT_FLOAT_EQ(GetOptions().ViewSizeWidth, 11);
        Press(sheet, COptionsDlg::IdCancel);
    });
    // The return value tells how the sheet was closed, not whether options changed: it is false
    // after Cancel although three changes were applied.
    EXPECT_FALSE(RunOptionsDlg(nullptr, 0, &events));
    EXPECT_TRUE(shown);
    for (const auto& change : changes)
        EXPECT_TRUE(change.applied()) << change.change << ": applied stays after Cancel";
    events.Unsubscribe(&count);
}

TEST_F(OptionsSheet, ThePathsPageEditsTheThreeSearchLists)
{
    // The Designs list is the one shown on the page's third tab, index 2, and so is the one read
    // back after OK.
    SearchPaths(SearchPathList::Designs) = QStringList{QStringLiteral("/srv/designs")};
    COptionsDlg sheet(GetOptions(), 3);
    auto* page = sheet.findChild<COptionsPathsPpg*>();
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(page->Tabs()->tabText(2), QStringLiteral("Template Files"));
    CTextListEditor* templates = page->Editor(2);
    EXPECT_EQ(templates->Texts(), QStringList{QStringLiteral("/srv/designs")});
    EXPECT_FALSE(templates->Control(COptionsPathsPpg::IdBrowse)->isEnabled()) << "no focus row";
    // Remove acts on the focused row, so a cell is focused first. The list is then empty, which
    // makes the new row row 0.
    templates->Grid()->SetFocusCell(0, 1);
    templates->OnRemove();
    templates->OnNew();
    templates->Grid()->EndEditing();
    templates->Grid()->SetItemText(0, 1, QStringLiteral("/srv/other"));
    Press(sheet, COptionsDlg::IdOk);
    EXPECT_EQ(SearchPaths(SearchPathList::Designs), QStringList{QStringLiteral("/srv/other")});
}

// ---- kept for the next start -----------------------------------------------------------------

class KeptOptions : public MenuTest {
protected:
    KeptOptions() : m_portal(sql::GetPortalSettings()) {}
    ~KeptOptions() override
    {
        // Both settings are shared by the process. The workspaces go back to an empty default set,
        // and the portal settings to the copy taken when the fixture was built.
        GetWorkspaces() = CWorkspaces();
        sql::GetPortalSettings() = m_portal;
    }

    // Ends the program and starts it again with every setting as the profile has it.
    void Restart()
    {
        // The program is stopped first, so that it has stored its settings before the ones in
        // memory are replaced by defaults. What the test finds after the start can then only come
        // from the profile.
        Stop();
        GetOptions() = COptions();
        GetWorkspaces() = CWorkspaces();
        GetOptions().FileOnNew = false;
        ASSERT_TRUE(GetApp()->InitInstance({QStringLiteral("quillmar")}));
        // Reached only if the start succeeded, since the assertion above returns from the
        // function. It tells TearDown that there is a second run to end.
        m_restarted = true;
    }
    void TearDown() override
    {
        // The second run was started directly through InitInstance and not by the fixture's Start,
        // so it is ended here before the base class cleans up.
        if (m_restarted)
            GetApp()->ExitInstance();
        MenuTest::TearDown();
    }

    // The program's real document dialogs, so that File New brings up the actual workspace
    // chooser.
    QtDocumentDialogs m_program;
    sql::PortalSettings m_portal;
    bool m_restarted = false;
};

TEST_F(KeptOptions, OptionsAndWorkspacesChosenInTheProgramAreThereAfterARestart)
{
    Start(kMainlyJobFiles, m_program);
    // Queued before the menu command is clicked, because that click does not return until the
    // options sheet has closed.
    WhenShown<COptionsDlg>([](COptionsDlg& sheet) {
        Control<QLineEdit>(sheet, COptionsGeneralPpg::IdEditor)->setText(QStringLiteral("/usr/bin/gimp"));
        Control<QCheckBox>(sheet, COptionsDefaultPpg::IdPrimaryIsFirst)->setChecked(true);
        Press(sheet, COptionsDlg::IdOk);
    });
    Click(32824);
    WhenShown<CWorkspacesDlg>([](CWorkspacesDlg& dialog) {
        dialog.OnNew();
        dialog.Grid()->EndEditing();
        dialog.Grid()->SetItemText(1, 1, QStringLiteral("SCH"));
        dialog.Grid()->SetItemText(1, 2, QStringLiteral("Schools"));
        // The texts were put straight into the grid, so the notice that normally follows an edit
        // is sent by hand for the code and the description columns.
        for (int column : {1, 2}) {
            GridNotify edited;
            edited.code = GVN_ENDLABELEDIT;
            edited.row = 1;
            edited.column = column;
            emit dialog.Grid()->Notify(edited);
        }
        Control<QCheckBox>(dialog, CWorkspacesDlg::IdEnabled)->setChecked(true);
        Press(dialog, CWorkspacesDlg::IdOk);
    });
    Click(35255);
    ASSERT_EQ(GetWorkspaces().List().size(), 1u);

    Restart();
    EXPECT_EQ(GetOptions().EditImageEXE, QStringLiteral("/usr/bin/gimp"));
    EXPECT_TRUE(GetOptions().PrimaryIsFirst);
    EXPECT_TRUE(GetWorkspaces().enabled);
    // The workspace is found by "sch" although it was entered as "SCH", so the lookup ignores
    // case. The assertion comes first because the next line dereferences the result.
    ASSERT_NE(GetWorkspaces().Find(QStringLiteral("sch")), nullptr);
    EXPECT_EQ(GetWorkspaces().Find(QStringLiteral("SCH"))->description, QStringLiteral("Schools"));
    EXPECT_FALSE(Document().IsOpen()) << "with workspaces no untitled job is made at start";

    // File New asks for the workspace first.
    WhenShown<CWorkspaceSelectDlg>([](CWorkspaceSelectDlg& dialog) {
        // The code box is emptied first, so that just the typed letters count and not a code
        // already offered there.
        dialog.CodeEdit()->setText(QString());
        QTest::keyClicks(dialog.CodeEdit(), QStringLiteral("sch"));
        Press(dialog, CWorkspaceSelectDlg::IdOk);
    });
    Click(57600);
    ASSERT_TRUE(Document().IsOpen());
    // The job takes the code as the workspace spells it, "SCH", and not the lower-case letters
    // typed in the chooser.
    EXPECT_EQ(Document().Impl().GetWorkspaceCode(), CStringW(u"SCH"));
}

} // namespace
