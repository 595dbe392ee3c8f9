// Workspaces: the list kept in the profile, the dialogs that edit and choose them, and a new
// job file made in one.

#include "../core/documentwkz_testing.h"

#include "controls/gridctrl.h"
#include "document/core/workspaces.h"
#include "document/details/defaultdetailssetup.h"
#include "document/store/documentdialogs.h"
#include "document/ui/jobpropertiesdlg.h"
#include "document/ui/textlisteditor.h"
#include "document/ui/workspacesdlg.h"
#include "foundation/archive.h"
#include "platform/prompt.h"
#include "support/dialogcontrols.h"

#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <functional>

using testsupport::Control;

namespace {

CWorkspace Workspace(const QString& code, const QString& description = QString())
{
    CWorkspace workspace;
    workspace.code = code;
    workspace.description = description;
    return workspace;
}

// The field's id is derived from its name, so "Grade" gets "f-Grade" and two sets built from the
// same name carry the same id.
CDetailsFields OneField(const QString& name)
{
    CDetailsFields fields;
    fields.Add(CDetailsField(CObjectID(QStringLiteral("f-") + name), name));
    return fields;
}

// Runs `answer` on the modal dialog of the type once it shows.
template <class Dialog>
void WhenShown(std::function<void(Dialog&)> answer)
{
    // The timer fires inside the loop of the modal dialog that the caller opens next, so this has
    // to be set up first. If another type of dialog is up, the cast gives null, the test fails,
    // and that dialog is closed so that its caller can return.
    QTimer::singleShot(0, [answer] {
        auto* dialog = qobject_cast<Dialog*>(QApplication::activeModalWidget());
        if (!dialog) {
            ADD_FAILURE() << "no dialog";
            if (QWidget* other = QApplication::activeModalWidget())
                other->close();
            return;
        }
        answer(*dialog);
    });
}

class Workspaces : public wkztest::JobFileTest {
protected:
    void TearDown() override
    {
        // The workspace list is shared by the whole process. Emptying it here keeps one test's
        // entries and its enabled flag out of the next.
        GetWorkspaces() = CWorkspaces();
        wkztest::JobFileTest::TearDown();
    }
    ScriptedPrompts m_prompts;
};

// ---- the list in the profile ----------------------------------------------------------------

TEST_F(Workspaces, TheImagesTagSetDecidesTheDetailRecordsSchema)
{
    CDetailsSetup setup;
    setup.ItemFields = OneField(QStringLiteral("Grade"));
    setup.FamilyFields = OneField(QStringLiteral("Surname"));
    const QByteArray plain = WriteWorkspaceDetailFields(setup);
    // The first two bytes hold the schema, high byte first: 1 without image tags. The length is
    // passed because the literal starts with a zero byte, at which a plain C string would end.
    EXPECT_EQ(plain.left(2), QByteArray("\x00\x01", 2));
    // A single filled slot is enough to raise the schema to 2, the form that has room for the
    // tags.
    setup.ImageTags[CDetailsTagSet::SlotUnique] = CDetailsTag(QStringLiteral("{Number}"));
    const QByteArray tagged = WriteWorkspaceDetailFields(setup);
    EXPECT_EQ(tagged.left(2), QByteArray("\x00\x02", 2));

    const CDetailsSetup read = ReadWorkspaceDetailFields(tagged);
    ASSERT_EQ(read.ItemFields.GetCount(), 1);
    EXPECT_EQ(read.ItemFields.GetAt(0).Name, QStringLiteral("Grade"));
    EXPECT_EQ(read.ImageTags, setup.ImageTags);
    EXPECT_EQ(read.FamilyFields.GetCount(), 0) << "families are not kept";
    // Data of schema 1 holds no tags, so reading it has to give an empty set and not an error.
    EXPECT_EQ(ReadWorkspaceDetailFields(plain).ImageTags, CDetailsTagSet());

    // Byte 1 is the low byte of the schema. Setting it to 3 names one that the reader does not
    // know, which must throw before anything is taken from the rest.
    QByteArray other = plain;
    other[1] = '\x03';
    EXPECT_THROW(ReadWorkspaceDetailFields(other), Archive::BadSchema);
}

TEST_F(Workspaces, SavingFewerDeletesTheSectionsOfTheRest)
{
    CWorkspaces& list = GetWorkspaces();
    // Five entries fill the sections Workspace1 to Workspace5.
    for (const char* code : {"A", "B", "C", "D", "E"})
        list.Add(Workspace(QString::fromLatin1(code)));
    list.Save();
    EXPECT_TRUE(ProfileSectionExists(QStringLiteral("Workspaces\\Workspace5")));

    // Clear() changes the list in memory; the second Save() has to remove the sections past its
    // own count. Sections 3 to 5 would otherwise stay in the profile as leftovers.
    list.Clear();
    list.Add(Workspace(QStringLiteral("A")));
    list.Add(Workspace(QStringLiteral("B")));
    list.Save();
    // The fallback of -1 tells a missing count from a stored one.
    EXPECT_EQ(GetProfileInt(QStringLiteral("Workspaces"), QStringLiteral("Count"), -1), 2);
    EXPECT_TRUE(ProfileSectionExists(QStringLiteral("Workspaces\\Workspace2")));
    for (int gone = 3; gone <= 5; ++gone)
        EXPECT_FALSE(ProfileSectionExists(QStringLiteral("Workspaces\\Workspace%1").arg(gone))) << gone;
}

TEST_F(Workspaces, WhatIsSavedLoadsBackAndAnUnreadableResourceKeepsItsDefaults)
{
    CWorkspace own = Workspace(QStringLiteral("SCH"), QStringLiteral("Schools"));
    // Templates are the only resource left to the defaults. The ratios, emptied below, must load
    // back empty rather than be filled in from the defaults.
    own.flags = CWorkspace::DefaultTemplates;
    own.aspectRatios.Ratios.clear();
    own.detailFields.FileFields = OneField(QStringLiteral("Photographer"));
    own.templates = QStringLiteral("/srv/a\t/srv/b");
    GetWorkspaces().enabled = true;
    GetWorkspaces().Add(own);
    GetWorkspaces().Add(Workspace(QStringLiteral("SPT"), QStringLiteral("Sports")));
    GetWorkspaces().Save();
    // Written after Save() so that it replaces good data: SPT is the second entry, and schema 7 is
    // not readable. Load() has to get past it and still deliver both workspaces.
    WriteProfileBinary(QStringLiteral("Workspaces\\Workspace2"), QStringLiteral("DetailFields"), QByteArray("\x00\x07", 2));

    // A fresh list makes sure that what is checked below came from the profile.
    GetWorkspaces() = CWorkspaces();
    GetWorkspaces().Load();
    EXPECT_TRUE(GetWorkspaces().enabled);
    ASSERT_EQ(GetWorkspaces().List().size(), 2u);
    // The lookup ignores case: "sch" finds the entry stored as "SCH".
    const CWorkspace* schools = GetWorkspaces().Find(QStringLiteral("sch"));
    ASSERT_NE(schools, nullptr);
    EXPECT_EQ(schools->description, QStringLiteral("Schools"));
    EXPECT_EQ(schools->flags, CWorkspace::DefaultTemplates);
    EXPECT_TRUE(schools->aspectRatios.Ratios.isEmpty());
    ASSERT_EQ(schools->detailFields.FileFields.GetCount(), 1);
    EXPECT_EQ(schools->templates, QStringLiteral("/srv/a\t/srv/b"));
    // The unreadable fields cost this workspace nothing but the fields; the entry itself is still
    // found by its code.
    EXPECT_EQ(GetWorkspaces().Find(QStringLiteral("SPT"))->detailFields.FileFields.GetCount(), 0);
    EXPECT_EQ(GetWorkspaces().Find(QStringLiteral("none")), nullptr);
}

// ---- the dialogs ------------------------------------------------------------------------------

TEST_F(Workspaces, CodesThatDifferOnlyInCaseOrAreBlankRefuseOk)
{
    // `selectedRow` is the grid row of the code at fault. Row 0 is not a workspace, so the code at
    // index 2, the repeated "sch", is in row 3, and the blank one at index 1 is in row 2.
    struct Case {
        QStringList codes;
        QString message;
        int selectedRow;
    };
    const Case cases[] = {
        {{QStringLiteral("SCH"), QStringLiteral("SPT"), QStringLiteral("sch")}, QStringLiteral("Duplicate codes not allowed."), 3},
        {{QStringLiteral("SCH"), QString()}, QStringLiteral("Blank code not allowed."), 2},
    };
    for (const Case& test : cases) {
        CWorkspaces list;
        for (const QString& code : test.codes)
            list.Add(Workspace(code));
        CWorkspacesDlg dialog(list);
        ScriptedPrompts prompts;
        prompts.answer(IDOK);
        Control<QPushButton>(dialog, CWorkspacesDlg::IdOk)->click();
        ASSERT_EQ(prompts.asked().size(), 1u);
        EXPECT_EQ(prompts.asked().back().text, test.message);
        // The focus goes to the offending row, so the user lands where the correction is needed.
        EXPECT_EQ(dialog.Grid()->GetFocusCell().row, test.selectedRow);
        EXPECT_EQ(dialog.result(), 0) << "stays open";
        EXPECT_EQ(list.List().size(), size_t(test.codes.size())) << "the list is unchanged";
    }
}

TEST_F(Workspaces, NewRemoveAndDefaultsEditACopyThatOkPutsInTheList)
{
    CWorkspaces list;
    list.Add(Workspace(QStringLiteral("OLD")));
    // The dialog refers to `list` but works on its own copy, so `list` can be watched while the
    // edits are made.
    CWorkspacesDlg dialog(list);
    auto* enabled = Control<QCheckBox>(dialog, CWorkspacesDlg::IdEnabled);
    EXPECT_FALSE(enabled->isChecked());
    EXPECT_FALSE(Control<QWidget>(dialog, CWorkspacesDlg::IdRemove)->isEnabled()) << "no row has the focus";
    EXPECT_FALSE(Control<QWidget>(dialog, CWorkspacesDlg::IdDefaultTemplates)->isEnabled());

    dialog.OnNew();
    CGridCtrl* grid = dialog.Grid();
    grid->EndEditing();
    grid->SetItemText(2, 1, QStringLiteral("NEW"));
    // The text was set directly and not typed into the cell, so the notice that ends an edit is
    // sent by hand. It tells the dialog that the code in row 2 has changed.
    GridNotify edited;
    edited.code = GVN_ENDLABELEDIT;
    edited.row = 2;
    edited.column = 1;
    emit grid->Notify(edited);
    auto* templates = Control<QCheckBox>(dialog, CWorkspacesDlg::IdDefaultTemplates);
    EXPECT_TRUE(templates->isChecked()) << "a new workspace uses every default";
    EXPECT_FALSE(Control<QWidget>(dialog, CWorkspacesDlg::IdSetTemplates)->isEnabled());
    // Taking the default away from the templates enables the button that sets the workspace's own.
    // It also clears that flag, as the saved flags show below.
    templates->click();
    EXPECT_TRUE(Control<QWidget>(dialog, CWorkspacesDlg::IdSetTemplates)->isEnabled());

    // Row 1 is the old entry. Removing it leaves the new one alone in the copy, while `list` still
    // holds OLD until OK.
    grid->SetFocusCell(1, 1);
    dialog.OnRemove();
    enabled->setChecked(true);
    EXPECT_EQ(list.List().size(), 1u) << "nothing changes before OK";
    Control<QPushButton>(dialog, CWorkspacesDlg::IdOk)->click();
    ASSERT_EQ(list.List().size(), 1u);
    EXPECT_EQ(list.List()[0].code, QStringLiteral("NEW"));
    // Of the defaults a new workspace starts with, those for ratios and detail fields remain,
    // since only the templates box was cleared.
    EXPECT_EQ(list.List()[0].flags, CWorkspace::DefaultAspectRatios | CWorkspace::DefaultDetailFields);
    EXPECT_TRUE(list.enabled);
}

TEST_F(Workspaces, TheSelectionFollowsAWholeCodeInAnyCaseAndNoWorkspaceEmptiesIt)
{
    CWorkspaces list;
    list.Add(Workspace(QStringLiteral("SCH"), QStringLiteral("Schools")));
    list.Add(Workspace(QStringLiteral("SPT"), QStringLiteral("Sports")));
    QString code = QStringLiteral("SCH");
    // `code` serves both ways: it proposes the selection on entry, and the dialog writes the
    // choice into it when accepted.
    CWorkspaceSelectDlg dialog(list, code);
    auto* ok = Control<QPushButton>(dialog, CWorkspaceSelectDlg::IdOk);
    EXPECT_EQ(dialog.Grid()->GetFocusCell().row, 1) << "the proposed code is selected";

    QLineEdit* edit = dialog.CodeEdit();
    // Selecting everything first makes the typed keys replace the proposed "SCH" instead of adding
    // to it.
    edit->selectAll();
    QTest::keyClicks(edit, QStringLiteral("sp"));
    EXPECT_LT(dialog.Grid()->GetFocusCell().row, 1) << "a prefix selects nothing";
    EXPECT_FALSE(ok->isEnabled());
    // The text is now "spt", a whole code when case is ignored, so row 2 is selected and OK comes
    // on.
    QTest::keyClicks(edit, QStringLiteral("t"));
    EXPECT_EQ(dialog.Grid()->GetFocusCell().row, 2);
    EXPECT_TRUE(ok->isEnabled());
    ok->click();
    EXPECT_EQ(code, QStringLiteral("SPT")) << "the row's code, as the list spells it";

    QString none = QStringLiteral("SCH");
    CWorkspaceSelectDlg again(list, none);
    // Choosing no workspace accepts the dialog with an empty code. A caller can thus tell it from
    // a cancel, which is not accepted.
    Control<QPushButton>(again, CWorkspaceSelectDlg::IdNoWorkspace)->click();
    EXPECT_EQ(again.result(), int(QDialog::Accepted));
    EXPECT_TRUE(none.isEmpty());
}

TEST_F(Workspaces, TemplateFoldersOpenTrimmedOneARowAndCloseJoinedByTabs)
{
    // The folders travel in one string parted by tabs. The blanks around the first are there to be
    // trimmed when the string is split into rows.
    QString templates = QStringLiteral("  /srv/one  \t/srv/two");
    CTemplatePathsDlg dialog(templates);
    EXPECT_EQ(dialog.Editor()->Texts(), (QStringList{QStringLiteral("/srv/one"), QStringLiteral("/srv/two")}));
    dialog.accept();
    // The string is rewritten on accept even though no row was touched, so the trimmed form is
    // what the caller gets back.
    EXPECT_EQ(templates, QStringLiteral("/srv/one\t/srv/two"));
}

TEST_F(Workspaces, ThePropertiesSheetChangesTheJobsWorkspace)
{
    GetWorkspaces().Add(Workspace(QStringLiteral("SCH"), QStringLiteral("Schools")));
    CJobFileProperties properties;
    properties.workspaceCode = u"SCH";
    CPropertiesDlg sheet(properties);
    auto* label = Control<QLabel>(sheet, CPropertiesGeneralPpg::IdWorkspace);
    // The sheet looks the code up in the shared list and shows its description, which is why the
    // workspace is added before the sheet is built.
    EXPECT_EQ(label->text(), QStringLiteral("Schools"));

    // Has to be set up before IdChange is clicked, since that click returns only once the
    // selection dialog has closed.
    WhenShown<CWorkspaceSelectDlg>([](CWorkspaceSelectDlg& select) {
        Control<QPushButton>(select, CWorkspaceSelectDlg::IdNoWorkspace)->click();
    });
    Control<QPushButton>(sheet, CPropertiesGeneralPpg::IdChange)->click();
    EXPECT_EQ(label->text(), QStringLiteral("[default]"));
    // The label already changed after the choice; the code is read from the sheet's properties
    // after OK.
    Control<QPushButton>(sheet, CPropertiesDlg::IdOk)->click();
    EXPECT_TRUE(sheet.GetProperties().workspaceCode.empty());
}

// ---- a new job in a workspace ----------------------------------------------------------------

class ChosenWorkspace : public DocumentDialogs {
public:
    // Three outcomes share this member: no value means the user cancelled, an empty string means
    // no workspace, and any other text is the chosen code.
    std::optional<QString> answer;
    int asked = 0;

    bool ChooseWorkspace(QWidget*, CStringW& code) override
    {
        // Counted before the answer is looked at, so a cancelled question counts as well.
        ++asked;
        if (!answer)
            return false;
        code = answer->toStdU16String();
        return true;
    }
    // The remaining dialogs answer false, as if cancelled.
    bool ChooseSqlJobToMerge(QWidget*, const QString&, CStringW&, std::function<void(QWidget*)>) override { return false; }
    bool EditSqlJobProperties(QWidget*, const QString&, const CSqlJobProperties&, std::shared_ptr<sql::Server>,
                              CSqlJobChoice&) override { return false; }
    bool FindImage(QWidget*, std::shared_ptr<sql::Server>, int&) override { return false; }
    bool FindSubject(QWidget*, std::shared_ptr<sql::Server>, int&) override { return false; }
    bool EditMergeSettings(QWidget*) override { return false; }
    bool EditJobNotes(QWidget*, QString&) override { return false; }
    bool EditPackages(CPackages&, QWidget*) override { return false; }
};

class NewJobInWorkspace : public Workspaces {
protected:
    void SetUp() override
    {
        Workspaces::SetUp();
        // The earlier dialogs are kept so that TearDown can put them back.
        m_previous = SetDocumentDialogs(&m_dialogs);
        CWorkspace schools = Workspace(QStringLiteral("SCH"), QStringLiteral("Schools"));
        // With no default flags set, the workspace has to supply each resource itself. The ratios,
        // field and folder below differ from the defaults, so a job that took the defaults would
        // show it.
        schools.flags = 0;
        schools.aspectRatios.Ratios.clear();
        schools.detailFields.FileFields = OneField(QStringLiteral("School"));
        schools.templates = QStringLiteral("/srv/school-templates");
        GetWorkspaces().Add(schools);
        GetWorkspaces().enabled = true;
    }
    void TearDown() override
    {
        // What is registered is a plain pointer to a member of this fixture, so it must be
        // withdrawn before the fixture is destroyed.
        SetDocumentDialogs(m_previous);
        Workspaces::TearDown();
    }

    ChosenWorkspace m_dialogs;
    DocumentDialogs* m_previous = nullptr;
    CTheDocument document{CTheDocument::StoreJobFile};
};

TEST_F(NewJobInWorkspace, FileNewAsksAndTheJobTakesTheWorkspacesOwnResourcesAndCode)
{
    // The code is the one added in SetUp, so the new job can find the workspace and copy its
    // resources.
    m_dialogs.answer = QStringLiteral("SCH");
    document.OnFileNewJobFile();
    EXPECT_EQ(m_dialogs.asked, 1);
    ASSERT_TRUE(document.IsOpen());
    EXPECT_EQ(Store(document).GetWorkspaceCode(), CStringW(u"SCH"));
    ASSERT_EQ(document.GetFileDetailFields().GetCount(), 1);
    EXPECT_EQ(document.GetFileDetailFields().GetAt(0).Name, QStringLiteral("School"));
    EXPECT_TRUE(document.GetAspectRatios(-2).Ratios.isEmpty());
    EXPECT_EQ(Store(document).GetTemplatesFolder(), CStringW(u"/srv/school-templates"));

    // Kept by the job file.
    const CStringW file = path("school.wkz").toStdU16String();
    // Supplies the file for the Save As that follows, so it has to come first.
    Choose(path("school.wkz"));
    ASSERT_TRUE(Store(document).SaveFileAs());
    ASSERT_TRUE(document.CloseFile());
    // Reading the file back shows that the code and the fields are part of the job file and do not
    // merely remain in memory.
    ASSERT_TRUE(document.OpenFile(file, 0));
    EXPECT_EQ(Store(document).GetWorkspaceCode(), CStringW(u"SCH"));
    EXPECT_EQ(document.GetFileDetailFields().GetAt(0).Name, QStringLiteral("School"));
}

TEST_F(NewJobInWorkspace, NoWorkspaceTakesTheDefaultsAndCancelMakesNoJob)
{
    // Assigning an empty string still gives the optional a value, so this is the answer "no
    // workspace". The reset() further down is the cancel.
    m_dialogs.answer = QString();
    document.OnFileNewJobFile();
    ASSERT_TRUE(document.IsOpen());
    EXPECT_TRUE(Store(document).GetWorkspaceCode().empty());
    EXPECT_EQ(document.GetFileDetailFields().GetCount(), GetJobFileDefaultDetailsSetup().FileFields.GetCount());
    ASSERT_TRUE(document.CloseFile());

    m_dialogs.answer.reset();
    document.OnFileNewJobFile();
    EXPECT_FALSE(document.IsOpen());

    // The answer is still a cancel, yet a job is made, because with workspaces off the question is
    // skipped. The count stays at the two earlier calls.
    GetWorkspaces().enabled = false;
    document.OnFileNewJobFile();
    EXPECT_EQ(m_dialogs.asked, 2) << "not asked while workspaces are off";
    EXPECT_TRUE(document.IsOpen());
}

} // namespace
