// The group-names import from a text file made here, the export read back, their settings
// kept in the profile, and the set-up and export dialogs.

#include "groupnamesjob.h"

#include "controls/menulist.h"
#include "modes/groupnames/exportgroupnamesdlg.h"
#include "modes/groupnames/groupnamesexport.h"
#include "modes/groupnames/groupnamesimport.h"
#include "modes/groupnames/groupnamesimportsetupdlg.h"
#include "modes/groupnames/groupnamessettings.h"
#include "support/answeringprompt.h"
#include "support/screenshot.h"
#include "support/testsupport.h"

#include <QCheckBox>
#include <QFile>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTimer>
#include <QTreeWidget>

using namespace groupnamestest;

namespace {

// Writes the bytes as they are, since the file is opened without text translation, so "\n" stays
// "\n" for the import to read. The file is closed when the function returns. A failed ASSERT_TRUE
// leaves only this helper: the failure is recorded, but the calling test goes on.
void WriteFile(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

// A file that can't be opened reads as empty, so the export test then stops at its check for the
// UTF-8 mark and never compares the text.
QByteArray ReadFile(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Delimited by ",": subject in field 1, row in 2, position in 3, folder in 4, row name in 5;
// subjects found by their "Last" value.
CGroupNamesImportSettings CommaSettings()
{
    CGroupNamesImportSettings s;
    s.FileType = 1;
    s.FieldDelimiter = u',';
    // With 2 the row and the position come from two fields, FieldRow and FieldRowPosition. The
    // fixed-column test uses 1, where FieldRowAndPosition holds both.
    s.FormGroup = 2;
    s.FieldItem.No = 1;
    s.FieldRow.No = 2;
    s.FieldRowPosition.No = 3;
    // A folder field is read, but lines may leave it empty or end before it. The name then goes to
    // the folder the subject is in.
    s.HaveNamed = true;
    s.FieldNamed.No = 4;
    s.HaveRowNames = true;
    s.FieldRowName.No = 5;
    // In lower case on purpose: the subjects' field is "Last", so these tests also check that the
    // match field is found whatever its letter case.
    s.UniqueField = QStringLiteral("last");
    return s;
}

// Each test runs once per store kind, on a new job with files in that job's own folder. The import
// settings are one object shared by all tests, so a test may overwrite them freely only because
// the fixture keeps a copy.
class GroupNamesTransfer : public ::testing::TestWithParam<StoreKind> {
protected:
    void SetUp() override
    {
        // The skip leaves SetUp before the job is made, and the test body does not run. Only the
        // SQL store needs a server, so the job-file runs go on without one.
        if (GetParam().kind == CTheDocument::StoreSql && !sqltest::FindPrivateServer())
            GTEST_SKIP() << sqltest::NoServerMessage();
        m_job = std::make_unique<GroupNamesJob>(GetParam());
        m_saved = GetGroupNamesImportSettings();
    }
    void TearDown() override
    {
        GetGroupNamesImportSettings() = m_saved;
        m_job.reset();
    }

    GroupNamesJob& Job() { return *m_job; }
    CTheDocument& Document() { return m_job->Document(); }
    QString Path(const char* name) { return Job().Folder() + QLatin1Char('/') + QString::fromLatin1(name); }

    std::unique_ptr<GroupNamesJob> m_job;
    CGroupNamesImportSettings m_saved;
};

// Row n counts from the bottom, so it is stored at index row count - n. With three rows, Archer's
// row 3 is index 0 and Baker's row 1 is index 2. The lines with an unknown subject, row 0, row 100
// or position 10000 must place nobody and make no rows.
TEST_P(GroupNamesTransfer, ImportPlacesSubjectsCountingRowsFromTheBottom)
{
    const CObjectID folder = Job().AddFolder(u"Class 1");
    const CObjectID ann = Job().AddSubject(QStringLiteral("Ann"), QStringLiteral("Archer"), folder);
    const CObjectID ben = Job().AddSubject(QStringLiteral("Ben"), QStringLiteral("Baker"), folder);
    const CObjectID cid = Job().AddSubject(QStringLiteral("Cid"), QStringLiteral("Cole"));
    GetGroupNamesImportSettings() = CommaSettings();
    GetGroupNamesImportSettings().SkipFirstLine = true;
    // After the header, Archer names no folder and goes to his own. Baker's "CLASS 1" must find
    // "Class 1" in spite of the letter case. Cole belongs to no folder, and "Choir" does not exist
    // yet.
    WriteFile(Path("names.csv"), "subject,row,position,folder,row name\n"
                                 "Archer,3,1,,\n"
                                 "Baker,1,2,CLASS 1,Front\n"
                                 "Nobody,1,1,,\n"
                                 "Archer,0,1,,\n"
                                 "Baker,100,1,,\n"
                                 "Baker,1,10000,,\n"
                                 "Cole,1,1,Choir,\n"
                                 "Cole,1,2,choir,Singers\n");
    QWidget window;
    // The import is given this window as its third argument and must leave it enabled when it
    // returns.
    window.setEnabled(true);
    ASSERT_TRUE(ImportGroupNames(Document(), Path("names.csv"), &window).opened);
    EXPECT_TRUE(window.isEnabled());
    // The checks below read the group names from the reopened job, so what the import placed has
    // to have reached the store.
    Job().Reopen();

    const CGroupNames names = Document().GetGroupNames(Document().GetFolderGroup(folder));
    // Exactly three: row 100 was refused and did not stretch the page.
    ASSERT_EQ(names.GetRowCount(), 3);
    EXPECT_EQ(names.GetRow(0).description, u"Row 3");
    // No line mentions row 2. It is made to fill the space below row 3, and like row 3 it gets a
    // numbered name because no line names it.
    EXPECT_EQ(names.GetRow(1).description, u"Row 2");
    EXPECT_EQ(names.GetRow(2).description, u"Front");
    EXPECT_EQ(StoredRow(names, 0), QStringList({QStringLiteral("#") + ann.toQString()}));
    // Baker was put at position 2, so position 1 is kept as a blank before him.
    EXPECT_EQ(StoredRow(names, 2), QStringList({QString(), QStringLiteral("#") + ben.toQString()}));

    // "Choir" is made once, at the top level, whatever the letter case of the lines.
    QList<CObjectID> choirs;
    for (const CObjectID& each : Document().GetFolders())
        if (QString::fromStdU16String(Document().GetFolderName(each)).compare(QStringLiteral("choir"), Qt::CaseInsensitive) == 0)
            choirs << each;
    ASSERT_EQ(choirs.size(), 1);
    const CGroupNames choir = Document().GetGroupNames(Document().GetFolderGroup(choirs.first()));
    ASSERT_EQ(choir.GetRowCount(), 1);
    // The first Choir line made the row without a name, and the second one, for the same row,
    // supplied it.
    EXPECT_EQ(choir.GetRow(0).description, u"Singers");
    // The same subject may stand twice in a row, and in a folder he is not a member of.
    EXPECT_EQ(StoredRow(choir, 0), QStringList({QStringLiteral("#") + cid.toQString(), QStringLiteral("#") + cid.toQString()}));
}

TEST_P(GroupNamesTransfer, ImportOfFixedColumnsWithRowAndPositionInOneField)
{
    const CObjectID folder = Job().AddFolder(u"Team");
    const CObjectID ann = Job().AddSubject(QStringLiteral("Ann"), QStringLiteral("Archer"), folder);
    CGroupNamesImportSettings s;
    s.FileType = 0;
    s.FormGroup = 1;
    // The three values are From, To and No. Columns count from 1 and both ends belong to the
    // field: 1 to 8 covers "Archer" with its two padding spaces, and 9 to 16 covers "R2 P5" with
    // three. The padding must not keep the subject from being found.
    s.FieldItem = {1, 8, 0};
    s.FieldRowAndPosition = {9, 16, 0};
    s.UniqueField = QStringLiteral("Last");
    GetGroupNamesImportSettings() = s;
    WriteFile(Path("fixed.txt"), "Archer  R2 P5   \n");
    ASSERT_TRUE(ImportGroupNames(Document(), Path("fixed.txt")).opened);
    const CGroupNames names = Document().GetGroupNames(Document().GetFolderGroup(folder));
    // "R2" needs two rows. Row 2 counted from the bottom is index 2 - 2 = 0, so Ann is in the
    // first stored row and the row below her is only filler.
    ASSERT_EQ(names.GetRowCount(), 2);
    // "P5" puts her fifth, after four blanks.
    EXPECT_EQ(StoredRow(names, 0), QStringList({"", "", "", "", QStringLiteral("#") + ann.toQString()}));
}

TEST_P(GroupNamesTransfer, AFileThatCannotBeOpenedChangesNothing)
{
    const CObjectID folder = Job().AddFolder(u"Team");
    EXPECT_FALSE(ImportGroupNames(Document(), Path("missing.txt")).opened);
    // The folder must not get a group page before the file is known to open.
    EXPECT_FALSE(Document().FolderHasGroup(folder));
}

// Runs the import as the user's command does, with the file chooser replaced and the prompts
// caught, so no dialog waits for an answer.
TEST_P(GroupNamesTransfer, TheImportCommandShowsTheImportedFolderAndSaysWhatItPlaced)
{
    const CObjectID shown = Job().AddFolder(u"Class 1");
    const CObjectID imported = Job().AddFolder(u"Class 2");
    Job().AddSubject(QStringLiteral("Ann"), QStringLiteral("Archer"), shown);
    const CObjectID ben = Job().AddSubject(QStringLiteral("Ben"), QStringLiteral("Baker"), imported);
    GetGroupNamesImportSettings() = CommaSettings();
    // The second line names nobody: it leaves a gap, and the summary names it.
    WriteFile(Path("names.csv"), "Baker,1,1\nNobody,1,2\nBaker,1,3\nBaker,0,1\n");
    Job().ShowFrame();
    // The editor starts on the other folder, so the later check that it shows the filled one can
    // only pass if the command switched it.
    Job().View().ShowFolderGroup(shown);
    const GroupNamesImportChooser previous =
        SetGroupNamesImportChooser([this](CTheDocument&, const QString&) { return Path("names.csv"); });
    // The handler belongs to the CTheDocument class and not to one document. It is therefore taken
    // out again after the command, as the chooser is put back.
    InstallGroupNamesImportCommand();
    testsupport::AnsweringPrompt prompt;
    EXPECT_TRUE(Document().OnCommand(DocumentCommand::ImportGroupNames, &Job().Frame()));
    CTheDocument::SetCommandHandler(DocumentCommand::ImportGroupNames, nullptr);
    SetGroupNamesImportChooser(previous);
    // Only the folder of the chosen file is remembered, with its closing slash, not the file name.
    EXPECT_EQ(GetGroupNamesImportSettings().Path, Job().Folder() + QLatin1Char('/'));

    EXPECT_EQ(Job().View().GetCurrentFolder(), imported) << "the editor shows the folder the import filled";
    EXPECT_EQ(Job().View().GetCurrentPage(), Document().GetFolderGroup(imported));
    // The line with row 0 makes no row, so the three lines for row 1 leave a single one.
    ASSERT_EQ(Job().View().Rows().size(), 1u);
    // Positions 1 and 3; position 2 is the gap left by the line for Nobody.
    EXPECT_EQ(Job().View().PlacedCount(ben), 2);

    ASSERT_EQ(prompt.texts.size(), 1);
    const QString summary = prompt.texts.first();
    EXPECT_TRUE(summary.startsWith(QStringLiteral("4 lines read: 2 names placed, 1 rows made."))) << summary.toStdString();
    EXPECT_TRUE(summary.contains(QStringLiteral("1 lines matched no subject and placed nobody:\n  line 2: Nobody,1,2")))
        << summary.toStdString();
    EXPECT_TRUE(summary.contains(QStringLiteral("line 4: Baker,0,1"))) << summary.toStdString();
}

// Covers the whole text of an export file: which groups are written and in what order, how names
// are joined, what a removed subject leaves behind, and how the extra items come out.
TEST_P(GroupNamesTransfer, ExportWritesEachTickedGroupAsUtf8LinesReadBack)
{
    Document().SetFolderDetailFields([] {
        CDetailsFields fields;
        fields.Add(CDetailsField(CObjectID(), QStringLiteral("Teacher")));
        return fields;
    }());
    CDetailsValues teacher;
    // The field was made with an empty id, so its id is looked up in the document once the fields
    // are set.
    teacher.SetValue(Document().GetFolderDetailFields().GetByName(QStringLiteral("Teacher")).Id,
                     VariantFromQString(QStringLiteral("Ms Öberg")));
    // Added before "A", yet the expected file has A's group first: the order of adding does not
    // decide the order in the file.
    const CObjectID b = Document().AddFolder(CObjectID(), u"b", teacher);
    const CObjectID a = Document().AddFolder(CObjectID(), u"A", CDetailsValues());
    // Ticked for the export but never given a page, so it must produce no section at all.
    const CObjectID none = Document().AddFolder(CObjectID(), u"No page", CDetailsValues());
    const CObjectID ann = Job().AddSubject(QStringLiteral("Ann"), QStringLiteral("Archer"), b);
    const CObjectID gone = Job().AddSubject(QStringLiteral("Gus"), QStringLiteral("Gone"), b);
    // The description becomes the section's title. With an empty one the folder's name is used,
    // which gives "[Group b]" beside "[Group Alpha team]".
    const auto page = [&](const CObjectID& folder, const char16_t* description) {
        CGroupDescription text;
        text.Description = description;
        return Document().AddGroup(folder, text, CGroupVersions(), CGroupCopies(), QList<CGroupImage>());
    };
    CGroupNames names;
    names.AppendRow(u"Front", 0);
    CGroupNamePosition position;
    position.type = CGroupNamePosition::Subject;
    position.subjectId = ann;
    position.prefix = u"Dr";
    names.AppendName(0, position);
    position.subjectId = gone;
    // The same position object is used again, so Ann's "Dr" has to be cleared or it would go along
    // with Gus.
    position.prefix.clear();
    names.AppendName(0, position);
    CGroupNamePosition text;
    text.type = CGroupNamePosition::Text;
    text.text = u"Guest";
    names.AppendName(0, text);
    Document().SetGroupNames(page(b, u""), names);
    page(a, u"Alpha team");
    // Removed only after the page is stored, so the row still holds an id with no subject behind
    // it. His place stays as an empty name between two commas: "Dr Ann Archer, , Guest".
    Document().RemoveItem(gone);

    // Items are separated by tabs. "@Teacher" writes the label and the folder's value, the empty
    // item writes no line, and "@@x" loses one "@" and writes "@x" with nothing after the tab. A
    // folder without a teacher still gets the label.
    GetGroupNamesExportState().Extra = QStringLiteral("@Teacher\t\t@@x");
    const auto previousFolders = SetGroupNamesExportFolderChooser([&](CTheDocument&, std::set<CObjectID>& folders) {
        folders = {a, b, none};
        return true;
    });
    const auto previousFile = SetGroupNamesExportFileChooser([this](const QString&) { return Path("out.txt"); });
    Job().ShowFrame();
    EXPECT_TRUE(Job().Frame().OnCommand(DocumentCommand::ExportGroupNames));
    SetGroupNamesExportFolderChooser(previousFolders);
    SetGroupNamesExportFileChooser(previousFile);

    EXPECT_EQ(GetGroupNamesExportState().Path, Job().Folder() + QLatin1Char('/'));
    const QByteArray bytes = ReadFile(Path("out.txt"));
    // The file must begin with the three-byte UTF-8 mark. The comparison below skips it with
    // mid(3).
    ASSERT_TRUE(bytes.startsWith("\xEF\xBB\xBF"));
    // Lines end in CR LF on every platform. ReadFile does not translate line ends, so they are
    // compared exactly.
    const QString expected = QStringLiteral("[Group Alpha team]\r\n\r\n"
                                            "Teacher\t\r\n"
                                            "@x\t\r\n"
                                            "\r\n\r\n"
                                            "[Group b]\r\n\r\n"
                                            "Front\tDr Ann Archer, , Guest\r\n"
                                            "Teacher\tMs Öberg\r\n"
                                            "@x\t\r\n"
                                            "\r\n\r\n");
    EXPECT_EQ(QString::fromUtf8(bytes.mid(3)), expected);
}

TEST_P(GroupNamesTransfer, AnExportFileThatCannotBeMadeIsReported)
{
    const CObjectID folder = Job().AddFolder(u"Class 1");
    const auto previousFolders = SetGroupNamesExportFolderChooser([&](CTheDocument&, std::set<CObjectID>& folders) {
        folders = {folder};
        return true;
    });
    // The folders in this path do not exist, so the file cannot be created.
    const auto previousFile =
        SetGroupNamesExportFileChooser([this](const QString&) { return Path("missing/folder/out.txt"); });
    testsupport::AnsweringPrompt prompt(IDOK);
    Job().ShowFrame();
    // The command counts as handled even though the file was not written. The failure shows only
    // in the one prompt.
    EXPECT_TRUE(Job().Frame().OnCommand(DocumentCommand::ExportGroupNames));
    SetGroupNamesExportFolderChooser(previousFolders);
    SetGroupNamesExportFileChooser(previousFile);
    ASSERT_EQ(prompt.texts.size(), 1);
    EXPECT_TRUE(prompt.texts.first().startsWith(QStringLiteral("Unable to write file "))) << prompt.texts.first().toStdString();
}

// The store's name becomes the ending of each test's name, so it must be unique and made of
// characters that GoogleTest accepts.
INSTANTIATE_TEST_SUITE_P(Stores, GroupNamesTransfer, ::testing::Values(kJobFile, kSqlJob),
                         [](const auto& info) { return std::string(info.param.name); });

// The settings and the dialogs need only a job file.
class GroupNamesSettings : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_job = std::make_unique<GroupNamesJob>(kJobFile);
        m_saved = GetGroupNamesImportSettings();
    }
    void TearDown() override
    {
        GetGroupNamesImportSettings() = m_saved;
        // The export state is shared too, but it is set back to its defaults instead of to a saved
        // copy.
        GetGroupNamesExportState() = CGroupNamesExportState();
        m_job.reset();
    }

    std::unique_ptr<GroupNamesJob> m_job;
    CGroupNamesImportSettings m_saved;
};

TEST_F(GroupNamesSettings, AFirstStartReadsTheDefaultsAndOutOfRangeValuesReadAsZero)
{
    // Set to something other than the default 1, so the check below proves that Load replaced it.
    GetGroupNamesImportSettings().FileType = 0;
    GetGroupNamesImportSettings().Load();
    // A reference to the shared settings, so the checks after the second Load see the new values
    // through it.
    const CGroupNamesImportSettings& s = GetGroupNamesImportSettings();
    EXPECT_EQ(s.FileType, 1);
    EXPECT_EQ(s.FieldDelimiter, u',');
    EXPECT_FALSE(s.FieldDelimitedTab);
    EXPECT_FALSE(s.SkipFirstLine);
    EXPECT_EQ(s.FormGroup, 2);
    EXPECT_TRUE(s.UniqueField.isEmpty());

    // 2 and -1 lie outside the choices. They must read as 0, not as the defaults 1 and 2 that a
    // missing entry gives.
    WriteProfileInt(QStringLiteral("GroupNames Import"), QStringLiteral("FileType"), 2);
    WriteProfileInt(QStringLiteral("GroupNames Import"), QStringLiteral("FormGroup"), -1);
    GetGroupNamesImportSettings().Load();
    EXPECT_EQ(s.FileType, 0);
    EXPECT_EQ(s.FormGroup, 0);
}

TEST_F(GroupNamesSettings, ImportSettingsAndExtraItemsSurviveASaveAndALoad)
{
    GetGroupNamesImportSettings() = CommaSettings();
    // Three different numbers, so a mix-up of From, To and No on the way through the profile would
    // show.
    GetGroupNamesImportSettings().FieldRow = {3, 4, 5};
    GetGroupNamesImportSettings().Save();
    GetGroupNamesExportState().Extra = QStringLiteral("@School\t@Teacher");
    GetGroupNamesExportState().Path = QStringLiteral("/tmp/out/");
    GetGroupNamesExportState().Save();
    // Both objects are emptied first, so the values checked below can come only from the profile.
    GetGroupNamesImportSettings() = CGroupNamesImportSettings();
    GetGroupNamesExportState() = CGroupNamesExportState();

    GetGroupNamesImportSettings().Load();
    GetGroupNamesExportState().Load();
    EXPECT_EQ(GetGroupNamesImportSettings().FieldRow.From, 3);
    EXPECT_EQ(GetGroupNamesImportSettings().FieldRow.No, 5);
    EXPECT_EQ(GetGroupNamesImportSettings().UniqueField, QStringLiteral("last"));
    EXPECT_TRUE(GetGroupNamesImportSettings().HaveRowNames);
    // Reads the profile entry itself: each part of a field has its own key, here the field's name
    // with "_To".
    EXPECT_EQ(GetProfileInt(QStringLiteral("GroupNames Import"), QStringLiteral("FieldRow_To"), 0), 4);

    CExportGroupNamesDlg dialog(m_job->Document());
    // The items are stored on one line with tabs between them and edited one to a line. Accepting
    // the dialog joins them with tabs again.
    EXPECT_EQ(dialog.ExtraEdit().toPlainText(), QStringLiteral("@School\n@Teacher"));
    dialog.accept();
    EXPECT_EQ(GetGroupNamesExportState().Extra, QStringLiteral("@School\t@Teacher"));
}

TEST_F(GroupNamesSettings, TheSetupDialogEnablesItsEditsByTypeAndStoresOnOk)
{
    GetGroupNamesImportSettings() = CGroupNamesImportSettings();
    // The list must find the field "Number" in spite of the letter case, and OK then stores the
    // document's spelling, as the last check shows.
    GetGroupNamesImportSettings().UniqueField = QStringLiteral("NUMBER");
    GetGroupNamesImportSettings().FieldItem.No = 4;
    CGroupNamesImportSetupDlg dialog(m_job->Document());
    // The controls are found by their numeric ids, which are kept as object names.
    const auto control = [&](int id) { return dialog.findChild<QWidget*>(QString::number(id)); };
    EXPECT_EQ(dialog.findChild<CMenuList*>(QStringLiteral("3150"))->GetCurText(), QStringLiteral("Number"));
    EXPECT_EQ(dialog.PositionEdit(3628)->text(), QStringLiteral("4"));
    EXPECT_TRUE(dialog.PositionEdit(3627)->text().isEmpty()) << "0 is shown empty";
    EXPECT_TRUE(control(3628)->isEnabled());
    EXPECT_FALSE(control(3626)->isEnabled());
    EXPECT_TRUE(control(3631)->isEnabled()) << "row field#: delimited, two fields";
    EXPECT_FALSE(control(4186)->isEnabled()) << "no folder names";

    dialog.findChild<QRadioButton*>(QStringLiteral("2001"))->click(); // Fixed
    // Fixed columns need no delimiter and no field numbers, so those controls go off while the
    // boxes for column ranges come on.
    for (int id : {2004, 2005, 2003, 3628, 3631, 3634, 3637, 4186, 4193})
        EXPECT_FALSE(control(id)->isEnabled()) << id;
    for (int id : {3626, 3627, 3629, 3630, 3632, 3633})
        EXPECT_TRUE(control(id)->isEnabled()) << id;
    EXPECT_FALSE(control(3635)->isEnabled());

    // The delimiter box is disabled by now, but OK still reads it: an empty box is stored as 0.
    dialog.findChild<QLineEdit*>(QStringLiteral("2003"))->clear();
    dialog.PositionEdit(3629)->setText(QStringLiteral("7"));
    dialog.accept();
    const CGroupNamesImportSettings& s = GetGroupNamesImportSettings();
    EXPECT_EQ(s.FileType, 0);
    EXPECT_EQ(s.FieldDelimiter, 0);
    EXPECT_EQ(s.FieldRow.From, 7);
    EXPECT_EQ(s.UniqueField, QStringLiteral("Number"));
}

// A position box that holds no whole number is refused in words and nothing is kept.
TEST_F(GroupNamesSettings, APositionThatIsNoWholeNumberIsRefusedInWords)
{
    testsupport::AnsweringPrompt prompt;
    GetGroupNamesImportSettings() = CGroupNamesImportSettings();
    GetGroupNamesImportSettings().FieldRow.From = 3;
    CGroupNamesImportSetupDlg dialog(m_job->Document());
    dialog.PositionEdit(3629)->setText(QStringLiteral("1,5"));
    // A valid value beside the bad one. It must not be kept either, because OK stores all of the
    // boxes or none.
    dialog.PositionEdit(3630)->setText(QStringLiteral("9"));
    dialog.accept();
    EXPECT_NE(dialog.result(), QDialog::Accepted);
    ASSERT_EQ(prompt.texts.size(), 1);
    EXPECT_TRUE(prompt.texts[0].startsWith(QStringLiteral("\"1,5\" in \"Row field from\" is not a whole number")))
        << prompt.texts[0].toStdString();
    EXPECT_EQ(GetGroupNamesImportSettings().FieldRow.From, 3);
    EXPECT_EQ(GetGroupNamesImportSettings().FieldRow.To, 0);

    // The dialog stays usable after the refusal. Only the bad box is corrected, and the 9 typed
    // earlier is now stored with the 12.
    dialog.PositionEdit(3629)->setText(QStringLiteral("12"));
    dialog.accept();
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    EXPECT_EQ(GetGroupNamesImportSettings().FieldRow.From, 12);
    EXPECT_EQ(GetGroupNamesImportSettings().FieldRow.To, 9);
}

// A match field the document does not have falls back to "[key]", which is stored as an empty
// name. OK therefore drops the old name "Gone" from the settings.
TEST_F(GroupNamesSettings, AnUnknownMatchFieldShowsTheKeyAndOkStoresItEmpty)
{
    GetGroupNamesImportSettings().UniqueField = QStringLiteral("Gone");
    CGroupNamesImportSetupDlg dialog(m_job->Document());
    EXPECT_EQ(dialog.findChild<CMenuList*>(QStringLiteral("3150"))->GetCurText(), QStringLiteral("[key]"));
    dialog.accept();
    EXPECT_TRUE(GetGroupNamesImportSettings().UniqueField.isEmpty());
}

TEST_F(GroupNamesSettings, TickingAllTicksEveryFolderAndUntickingItLeavesThem)
{
    CTheDocument& document = m_job->Document();
    const CObjectID school = document.AddFolder(CObjectID(), u"School", CDetailsValues());
    const CObjectID classA = document.AddFolder(school, u"Class A", CDetailsValues());
    CExportGroupNamesDlg dialog(document);
    EXPECT_FALSE(dialog.OkButton().isEnabled());
    dialog.RootItem()->setCheckState(0, Qt::Checked);
    // The result holds the two real folders only; the root item is not one of them.
    EXPECT_EQ(dialog.GetFolders(), (std::set<CObjectID>{school, classA}));
    EXPECT_TRUE(dialog.OkButton().isEnabled());
    // Ticking the root passes down to the folders, but unticking it does not. The same holds for a
    // folder and its children, so each has to be unticked by itself.
    dialog.RootItem()->setCheckState(0, Qt::Unchecked);
    EXPECT_EQ(dialog.GetFolders().size(), 2u);
    dialog.FolderItem(school)->setCheckState(0, Qt::Unchecked);
    EXPECT_EQ(dialog.GetFolders(), (std::set<CObjectID>{classA})) << "children stay ticked";
    dialog.FolderItem(classA)->setCheckState(0, Qt::Unchecked);
    // OK is available only while some folder is ticked.
    EXPECT_FALSE(dialog.OkButton().isEnabled());
}

TEST_F(GroupNamesSettings, DialogScreenshots)
{
    CTheDocument& document = m_job->Document();
    const CObjectID school = document.AddFolder(CObjectID(), u"School", CDetailsValues());
    document.AddFolder(school, u"Class A", CDetailsValues());
    // School gets a group page and Class A does not, so the export picture has a folder of each
    // kind.
    document.AddGroup(school, CGroupDescription(), CGroupVersions(), CGroupCopies(), QList<CGroupImage>());
    CGroupNamesImportSetupDlg setup(document);
    setup.show();
    testsupport::SaveScreenshot(setup, QStringLiteral("groupnames-import-setup"));
    // Set before the dialog is made, so that its box of extra items is filled in the picture.
    GetGroupNamesExportState().Extra = QStringLiteral("@School\t@Teacher");
    CExportGroupNamesDlg exportDialog(document);
    exportDialog.RootItem()->setExpanded(true);
    exportDialog.FolderItem(school)->setExpanded(true);
    exportDialog.FolderItem(school)->setCheckState(0, Qt::Checked);
    exportDialog.show();
    testsupport::SaveScreenshot(exportDialog, QStringLiteral("groupnames-export"));
    EXPECT_TRUE(setup.isVisible());
}

} // namespace
