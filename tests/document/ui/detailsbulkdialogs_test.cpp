// The dialogs of the bulk details commands: change case and populate, driven with QTest
// over a job file's detail fields. With QUILLMAR_SCREENSHOT_DIR set, each dialog is also
// shown and saved there as a picture for a person to look at.

#include "../core/documentwkz_testing.h"

#include "document/details/detailsbulksettings.h"
#include "document/ui/detailschangecasedlg.h"
#include "document/ui/detailspopulatedlg.h"
#include "platform/prompt.h"
#include "support/dialogcontrols.h"
#include "support/menulistpick.h"

#include <QCheckBox>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>

using namespace wkztest;
using testsupport::Control;

namespace {

// Sends a real press and release, so checked states and the handlers behind them change as they do
// for a user, and a disabled button does not react.
void Click(QAbstractButton* button)
{
    QTest::mouseClick(button, Qt::LeftButton);
}

// Replaces the text by keystrokes, because setText() would emit no textEdited. The Backspace
// removes the selection even when the new text is empty, where keyClicks() alone would leave the
// old one.
void Type(QLineEdit* edit, const QString& text)
{
    edit->selectAll();
    QTest::keyClick(edit, Qt::Key_Backspace);
    QTest::keyClicks(edit, text);
}

void Screenshot(QDialog& dialog, const char* name)
{
    const QString dir = qEnvironmentVariable("QUILLMAR_SCREENSHOT_DIR");
    if (dir.isEmpty())
        return;
    // The dialog stays visible after the picture is taken, and it is shown only when the variable
    // is set. The checks that follow a call must therefore hold for a hidden dialog and a shown
    // one.
    dialog.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
    QTest::qWait(50);
    EXPECT_TRUE(dialog.grab().save(QDir(dir).filePath(QLatin1String(name) + QStringLiteral(".png"))));
}

// Gives each test a new job file with a small, known set of fields for subjects, folders and
// families, one folder, and default settings. The expected lists in the tests spell out these
// field names, so a field added here has to be added there too.
class BulkDialogs : public JobFileTest {
protected:
    void SetUp() override
    {
        JobFileTest::SetUp();
        const CStringW file = path(QStringLiteral("dialogs.wkz")).toStdU16String();
        ASSERT_TRUE(document.NewFile(&file, 0, nullptr, false));
        // A copy: the changes below reach the document only through SetDetailsSetup().
        CDetailsSetup setup = Store(document).GetDetails().setup;
        // Clearing first makes the lists exact, whatever fields a new file starts with.
        setup.ItemFields.Clear();
        setup.ItemFields.Add(CDetailsField(CObjectID(QStringLiteral("i1")), QStringLiteral("Lastname")));
        // Lastname, Born and Seat cover text, date and integer. The tests pick them by name to see
        // how the controls follow the type of the field.
        setup.ItemFields.Add(CDetailsField(CObjectID(QStringLiteral("i2")), QStringLiteral("Born"), DetailTypeDate));
        setup.ItemFields.Add(CDetailsField(CObjectID(QStringLiteral("i3")), QStringLiteral("Seat"), DetailTypeInteger));
        setup.FolderFields.Clear();
        setup.FolderFields.Add(CDetailsField(CObjectID(QStringLiteral("d1")), QStringLiteral("Room")));
        setup.FamilyFields.Clear();
        setup.FamilyFields.Add(CDetailsField(CObjectID(QStringLiteral("m1")), QStringLiteral("Phone")));
        Store(document).SetDetailsSetup(setup);
        m_folder = document.AddFolder(CObjectID(), u"Class 4", CDetailsValues());
        // These settings are looked up by kind alone and not through the document, so a new
        // document does not reset them. Without this loop, what one test stores would show up in
        // the dialogs of the next.
        for (int kind : {DetailsKindFolders, DetailsKindSubjects, DetailsKindFamilies}) {
            SetChangeCaseSettings(kind, ChangeCaseSettings());
            SetPopulateSettings(kind, PopulateSettings());
        }
    }

    CTheDocument document{CTheDocument::StoreJobFile};
    // The folder "Class 4", for the tests that open a dialog on a folder or need a place for
    // subjects.
    CObjectID m_folder;
};

// Change case

TEST_F(BulkDialogs, ChangeCaseOffersTheNameOnlyForFoldersAndFamilies)
{
    CDetailsChangeCaseDlg subjects(document, DetailsKindSubjects);
    EXPECT_EQ(subjects.windowTitle(), QStringLiteral("Change subject field case"));
    CMenuList* field = Control<CMenuList>(subjects, CDetailsChangeCaseDlg::IdField);
    EXPECT_EQ(MenuListTexts(field), (QStringList{"[undefined]", "Lastname", "Born", "Seat"}));
    // The values count from 1 in list order, and 0 belongs to [undefined].
    EXPECT_EQ(field->GetItemValue(1).intVal, 1) << "the first field has value 1";
    EXPECT_EQ(field->GetCurInt(), 0) << "no stored record: [undefined]";
    EXPECT_TRUE(Control<QRadioButton>(subjects, CDetailsChangeCaseDlg::IdUpper)->isChecked());
    // OK stays off as long as no field is chosen.
    EXPECT_FALSE(Control<QPushButton>(subjects, CDetailsChangeCaseDlg::IdOk)->isEnabled());
    Screenshot(subjects, "changecase-subjects");

    ChangeCaseSettings stored;
    // A key in braces stands for the entry in square brackets: "{name}" selects "[name]". It is
    // stored before the dialog is built, because the dialog takes its first selection from the
    // record.
    stored.Field = QStringLiteral("{name}");
    SetChangeCaseSettings(DetailsKindFolders, stored);
    CDetailsChangeCaseDlg folders(document, DetailsKindFolders);
    EXPECT_EQ(folders.windowTitle(), QStringLiteral("Change folder field case"));
    CMenuList* folderField = Control<CMenuList>(folders, CDetailsChangeCaseDlg::IdField);
    EXPECT_EQ(MenuListTexts(folderField), (QStringList{"[undefined]", "[name]", "Room"}));
    EXPECT_EQ(folderField->GetCurText(), QStringLiteral("[name]"));
    // [name] takes the place after [undefined], so the first real field, Room, has value 2 here,
    // while Lastname has 1 in the subjects dialog.
    EXPECT_EQ(folderField->GetItemValue(2).intVal, 2);
    // The name is no detail field and shows no type, yet it can be changed, so an empty type label
    // must not be read as "OK off".
    EXPECT_TRUE(Control<QLabel>(folders, CDetailsChangeCaseDlg::IdTypeLabel)->text().isEmpty());
    EXPECT_TRUE(Control<QPushButton>(folders, CDetailsChangeCaseDlg::IdOk)->isEnabled());
}

TEST_F(BulkDialogs, ChangeCaseTakesTextFieldsOnlyAndStoresTheNameKey)
{
    ChangeCaseSettings stored;
    // Written in capitals to show that the field is found without regard to case: the list below
    // selects "Lastname".
    stored.Field = QStringLiteral("LASTNAME");
    stored.Type = 1;
    SetChangeCaseSettings(DetailsKindSubjects, stored);
    CDetailsChangeCaseDlg dialog(document, DetailsKindSubjects);
    CMenuList* field = Control<CMenuList>(dialog, CDetailsChangeCaseDlg::IdField);
    QLabel* type = Control<QLabel>(dialog, CDetailsChangeCaseDlg::IdTypeLabel);
    QPushButton* ok = Control<QPushButton>(dialog, CDetailsChangeCaseDlg::IdOk);
    EXPECT_EQ(field->GetCurText(), QStringLiteral("Lastname"));
    // The radio buttons have consecutive ids, and Type is the offset from IdUpper. The stored 1
    // checks IdUpper + 1, and the click on IdUpper + 2 further down is stored as 2.
    EXPECT_TRUE(Control<QRadioButton>(dialog, CDetailsChangeCaseDlg::IdUpper + 1)->isChecked());

    // A date has no case to change, so OK goes off. Going back to Lastname must turn it on again,
    // which shows that the state is worked out anew for each choice.
    PickMenuListText(field, QStringLiteral("Born"));
    EXPECT_EQ(type->text(), QStringLiteral("date"));
    EXPECT_FALSE(ok->isEnabled());
    PickMenuListText(field, QStringLiteral("Lastname"));
    EXPECT_EQ(type->text(), QStringLiteral("text"));
    EXPECT_TRUE(ok->isEnabled());
    Click(Control<QRadioButton>(dialog, CDetailsChangeCaseDlg::IdUpper + 2));
    Screenshot(dialog, "changecase-lastname");
    Click(ok);
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    // The record holds the name in capitals, although the document spells the field "Lastname".
    EXPECT_EQ(GetChangeCaseSettings(DetailsKindSubjects).Field, QStringLiteral("LASTNAME"));
    EXPECT_EQ(GetChangeCaseSettings(DetailsKindSubjects).Type, 2);

    CDetailsChangeCaseDlg again(document, DetailsKindSubjects);
    // Both the button and the field are changed before the dialog is left. Had the click been
    // stored at once, Type would now be 0 and not 2.
    Click(Control<QRadioButton>(again, CDetailsChangeCaseDlg::IdUpper));
    PickMenuListText(Control<CMenuList>(again, CDetailsChangeCaseDlg::IdField), QStringLiteral("[undefined]"));
    again.reject();
    EXPECT_EQ(GetChangeCaseSettings(DetailsKindSubjects).Type, 2) << "Cancel leaves the record";
}

// Populate

TEST_F(BulkDialogs, PopulateTargetsPerKindAndTheFirstStartDefaults)
{
    // The special entry depends on the kind: families have none, folders have [tag] and subjects
    // have [label]. The fields follow it in the order of the setup.
    CDetailsPopulateDlg families(document, DetailsKindFamilies, CObjectID());
    EXPECT_EQ(families.windowTitle(), QStringLiteral("Populate family field"));
    EXPECT_EQ(MenuListTexts(Control<CMenuList>(families, CDetailsPopulateDlg::IdTarget)),
              (QStringList{"[undefined]", "Phone"}));
    CDetailsPopulateDlg folders(document, DetailsKindFolders, m_folder);
    EXPECT_EQ(MenuListTexts(Control<CMenuList>(folders, CDetailsPopulateDlg::IdTarget)),
              (QStringList{"[undefined]", "[tag]", "Room"}));
    EXPECT_EQ(Control<QLabel>(folders, CDetailsPopulateDlg::IdFolderName)->text(), QStringLiteral("Class 4"));

    // Only Field is set, so the values checked below for numbering, start, zeros and length are
    // the defaults of PopulateSettings.
    PopulateSettings stored;
    stored.Field = QStringLiteral("{label}");
    SetPopulateSettings(DetailsKindSubjects, stored);
    CDetailsPopulateDlg subjects(document, DetailsKindSubjects, CObjectID());
    CMenuList* target = Control<CMenuList>(subjects, CDetailsPopulateDlg::IdTarget);
    EXPECT_EQ(MenuListTexts(target), (QStringList{"[undefined]", "[label]", "Lastname", "Born", "Seat"}));
    EXPECT_EQ(target->GetCurText(), QStringLiteral("[label]"));
    EXPECT_TRUE(Control<QRadioButton>(subjects, CDetailsPopulateDlg::IdSequential)->isChecked());
    EXPECT_EQ(Control<QLineEdit>(subjects, CDetailsPopulateDlg::IdStartNumber)->text(), QStringLiteral("0"));
    EXPECT_TRUE(Control<QCheckBox>(subjects, CDetailsPopulateDlg::IdLeadingZeros)->isChecked());
    EXPECT_EQ(Control<QLineEdit>(subjects, CDetailsPopulateDlg::IdLength)->text(), QStringLiteral("8"));
    // A null folder id shows as [none]; the folders dialog above was given a real one and shows
    // its name.
    EXPECT_EQ(Control<QLabel>(subjects, CDetailsPopulateDlg::IdFolderName)->text(), QStringLiteral("[none]"));
    Screenshot(subjects, "populate-subjects");
}

TEST_F(BulkDialogs, PopulateControlStatesFollowTheTargetAndTheChoices)
{
    CDetailsPopulateDlg dialog(document, DetailsKindSubjects, CObjectID());
    CMenuList* target = Control<CMenuList>(dialog, CDetailsPopulateDlg::IdTarget);
    QPushButton* ok = Control<QPushButton>(dialog, CDetailsPopulateDlg::IdOk);
    QLineEdit* length = Control<QLineEdit>(dialog, CDetailsPopulateDlg::IdLength);
    QCheckBox* zeros = Control<QCheckBox>(dialog, CDetailsPopulateDlg::IdLeadingZeros);
    EXPECT_FALSE(ok->isEnabled()) << "[undefined]";

    PickMenuListText(target, QStringLiteral("Lastname"));
    EXPECT_EQ(Control<QLabel>(dialog, CDetailsPopulateDlg::IdTypeLabel)->text(), QStringLiteral("text"));
    EXPECT_TRUE(ok->isEnabled());
    // The box starts checked, so this click clears it. A length matters to sequential numbers only
    // when zeros fill them up, and the second click has to bring the edit back.
    Click(zeros);
    EXPECT_FALSE(zeros->isChecked());
    EXPECT_FALSE(length->isEnabled()) << "sequential without zeros has no length";
    Click(zeros);
    EXPECT_TRUE(length->isEnabled());

    // An integer can hold no letters, so choosing Random moves the selection to digits and turns
    // off the mixture and the mixed case.
    PickMenuListText(target, QStringLiteral("Seat"));
    Click(Control<QRadioButton>(dialog, CDetailsPopulateDlg::IdRandom));
    EXPECT_TRUE(Control<QRadioButton>(dialog, CDetailsPopulateDlg::IdDigits)->isChecked()) << "numbers take digits";
    EXPECT_FALSE(Control<QRadioButton>(dialog, CDetailsPopulateDlg::IdMixture)->isEnabled());
    EXPECT_FALSE(Control<QCheckBox>(dialog, CDetailsPopulateDlg::IdMixedCase)->isEnabled());
    EXPECT_TRUE(ok->isEnabled());
    // The edit for the fixed text is open while OK is off: the edit follows the chosen way to
    // fill, and OK also depends on the type of the target.
    Click(Control<QRadioButton>(dialog, CDetailsPopulateDlg::IdFixedText));
    EXPECT_FALSE(ok->isEnabled()) << "an integer field takes no fixed text";
    EXPECT_TRUE(Control<QLineEdit>(dialog, CDetailsPopulateDlg::IdFixed)->isEnabled());

    // Fixed text is still chosen when the target becomes a date. A date takes no running numbers,
    // so Sequential goes off, while the fixed text stays on offer.
    PickMenuListText(target, QStringLiteral("Born"));
    EXPECT_FALSE(ok->isEnabled());
    EXPECT_FALSE(Control<QRadioButton>(dialog, CDetailsPopulateDlg::IdSequential)->isEnabled());
    EXPECT_TRUE(Control<QRadioButton>(dialog, CDetailsPopulateDlg::IdFixedText)->isEnabled());
}

TEST_F(BulkDialogs, PopulateRefusesALengthThatCannotHoldTheSubjects)
{
    // The number of subjects sets the shortest length allowed, so they are added before the dialog
    // is asked to accept one.
    for (int i = 0; i < 100; ++i)
        document.AddItemWithFlags(m_folder, false);
    ScriptedPrompts prompts;
    CDetailsPopulateDlg dialog(document, DetailsKindSubjects, CObjectID());
    PickMenuListText(Control<CMenuList>(dialog, CDetailsPopulateDlg::IdTarget), QStringLiteral("Lastname"));
    Click(Control<QRadioButton>(dialog, CDetailsPopulateDlg::IdRandom));
    Click(Control<QRadioButton>(dialog, CDetailsPopulateDlg::IdMixture));
    QLineEdit* length = Control<QLineEdit>(dialog, CDetailsPopulateDlg::IdLength);
    QPushButton* ok = Control<QPushButton>(dialog, CDetailsPopulateDlg::IdOk);
    Type(length, QStringLiteral("3"));
    // The reply has to be ready before the click, because the message comes up while the click is
    // still being handled.
    prompts.answer(IDOK);
    Click(ok);
    ASSERT_EQ(prompts.asked().size(), 1u);
    EXPECT_EQ(prompts.asked()[0].text, QStringLiteral("\"3\" in \"Length of\" is not a whole number from 4 to 32. "
                                                      "Type a whole number from 4 to 32."));
    // The refusal must not accept the dialog. The same dialog is corrected and accepted below.
    EXPECT_NE(dialog.result(), QDialog::Accepted);
    Screenshot(dialog, "populate-random");
    // 4 is the lower bound named in the message, so this also shows that the bound itself is
    // allowed.
    Type(length, QStringLiteral("4"));
    Type(Control<QLineEdit>(dialog, CDetailsPopulateDlg::IdPrefix), QStringLiteral("S-"));
    Click(ok);
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    const PopulateSettings stored = GetPopulateSettings(DetailsKindSubjects);
    EXPECT_EQ(stored.Field, QStringLiteral("LASTNAME"));
    // Type 1 is the random choice and Random 0 the mixture, as clicked above.
    EXPECT_EQ(stored.Type, 1);
    EXPECT_EQ(stored.Random, 0);
    EXPECT_EQ(stored.Length, 4);
    EXPECT_EQ(stored.Prefix, QStringLiteral("S-"));

    // The second dialog starts from the settings just stored by the first, with Type 1. Seat is an
    // integer, so the range differs from the one for text: nine digits reach 999999999 and fit a
    // signed 32-bit integer, while ten can go beyond 2147483647.
    CDetailsPopulateDlg integer(document, DetailsKindSubjects, CObjectID());
    PickMenuListText(Control<CMenuList>(integer, CDetailsPopulateDlg::IdTarget), QStringLiteral("Seat"));
    Type(Control<QLineEdit>(integer, CDetailsPopulateDlg::IdLength), QStringLiteral("10"));
    prompts.answer(IDOK);
    Click(Control<QPushButton>(integer, CDetailsPopulateDlg::IdOk));
    // The prompts of both dialogs are counted together, so the second message is at index 1.
    ASSERT_EQ(prompts.asked().size(), 2u);
    EXPECT_EQ(prompts.asked()[1].text, QStringLiteral("\"10\" in \"Length of\" is not a whole number from 5 to 9. "
                                                      "Type a whole number from 5 to 9."));
}

TEST_F(BulkDialogs, PopulateFolderChoiceAndSelectionExcludeEachOther)
{
    const CObjectID other = document.AddFolder(CObjectID(), u"Class 5", CDetailsValues());
    const auto previous = CDetailsPopulateDlg::SetFolderChooser([&](QWidget*, CTheDocument&, CObjectID& folder) {
        folder = other;
        return true;
    });
    CDetailsPopulateDlg dialog(document, DetailsKindSubjects, m_folder);
    QCheckBox* folderOnly = Control<QCheckBox>(dialog, CDetailsPopulateDlg::IdFolderOnly);
    QCheckBox* selectedOnly = Control<QCheckBox>(dialog, CDetailsPopulateDlg::IdSelectedOnly);
    Click(folderOnly);
    // Checking one box clears the other, since the subjects come either from a folder or from the
    // selection.
    Click(selectedOnly);
    EXPECT_FALSE(folderOnly->isChecked());
    // Choosing a folder counts as wanting it: the folder box is checked and the selection box
    // cleared, without a click on either.
    Click(Control<QPushButton>(dialog, CDetailsPopulateDlg::IdSelect));
    EXPECT_TRUE(folderOnly->isChecked());
    EXPECT_FALSE(selectedOnly->isChecked());
    EXPECT_EQ(Control<QLabel>(dialog, CDetailsPopulateDlg::IdFolderName)->text(), QStringLiteral("Class 5"));
    EXPECT_EQ(dialog.GetFolder(), other);
    // The lambda holds a reference to a local of this test, so it must not stay in place after the
    // test ends. The checks above are EXPECTs, which let the test run on to this line.
    CDetailsPopulateDlg::SetFolderChooser(previous);
}

} // namespace
