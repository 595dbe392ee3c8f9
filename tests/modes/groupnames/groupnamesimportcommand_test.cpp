// The group-names import as the document's command, and the lines it places or passes over,
// on a job file and on an SQL job, from small files made here.

#include "groupnamesjob.h"

#include "document/groups/groupnamesevents.h"
#include "foundation/event.h"
#include "modes/groupnames/groupnamesimport.h"
#include "modes/groupnames/groupnamessettings.h"
#include "support/answeringprompt.h"

#include <QFile>

#include <functional>
#include <typeinfo>

using namespace groupnamestest;

namespace {

// Runs the import in two ways: through the document's command, with a file chooser and message
// prompt that the test controls, and directly through ImportGroupNames with varied settings. Both
// read the program-wide import settings, which the fixture replaces with CommaSettings() before a
// test, and both are judged by the names stored on the folder's page. The command handler and the
// chooser are program-wide too, so a test must not leave its own behind.
constexpr int kImport = DocumentCommand::ImportGroupNames;

// The file is closed when the function returns, so its bytes are on disk before an import opens
// it. A failed assertion ends this function only; the caller goes on.
void WriteFile(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

// Delimited by ",": subject in field 1, row in 2, position in 3.
CGroupNamesImportSettings CommaSettings()
{
    CGroupNamesImportSettings s;
    s.FileType = 1;
    s.FieldDelimiter = u',';
    s.FormGroup = 2;
    s.FieldItem.No = 1;
    s.FieldRow.No = 2;
    s.FieldRowPosition.No = 3;
    // The text in field 1 is compared with the last name, so "Archer,1,2" puts the subject Archer
    // in row 1 at position 2.
    s.UniqueField = QStringLiteral("Last");
    return s;
}

// Counts the events that open and close a run of name changes. The exact dynamic type is compared,
// so any other event leaves both counts alone.
class BracketCounter : public EventSink {
public:
    int begins = 0;
    int ends = 0;
    long OnEvent(EventSource*, Event& event) override
    {
        if (typeid(event) == typeid(GroupNameMultipleBeginEvent))
            ++begins;
        else if (typeid(event) == typeid(GroupNameMultipleEndEvent))
            ++ends;
        return 0;
    }
};

class GroupNamesImportCommand : public ::testing::TestWithParam<StoreKind> {
protected:
    void SetUp() override
    {
        if (GetParam().kind == CTheDocument::StoreSql && !sqltest::FindPrivateServer())
            GTEST_SKIP() << sqltest::NoServerMessage();
        m_job = std::make_unique<GroupNamesJob>(GetParam());
        // The accessor gives a reference to the settings the import itself uses, so a copy has to
        // be taken before they are overwritten.
        m_saved = GetGroupNamesImportSettings();
        GetGroupNamesImportSettings() = CommaSettings();
    }
    void TearDown() override
    {
        GetGroupNamesImportSettings() = m_saved;
        // The handler belongs to the class and not to one document. Left installed, it would make
        // the first check of the command test fail when that test runs for the second store.
        CTheDocument::SetCommandHandler(kImport, nullptr);
        m_job.reset();
    }

    GroupNamesJob& Job() { return *m_job; }
    CTheDocument& Document() { return m_job->Document(); }
    QString Path(const char* name) { return Job().Folder() + QLatin1Char('/') + QString::fromLatin1(name); }
    CGroupNames NamesOf(const CObjectID& folder) { return Document().GetGroupNames(Document().GetFolderGroup(folder)); }

    std::unique_ptr<GroupNamesJob> m_job;
    CGroupNamesImportSettings m_saved;
};

TEST_P(GroupNamesImportCommand, IsTheDocumentsCommandAndReportsAFileThatCannotBeOpened)
{
    EXPECT_FALSE(CTheDocument::HasCommandHandler(kImport)) << "grey until the program installs it";
    InstallGroupNamesImportCommand();
    ASSERT_TRUE(CTheDocument::HasCommandHandler(kImport));
    EXPECT_EQ(Document().UpdateCommand(kImport), std::optional<bool>(true));

    const CObjectID folder = Job().AddFolder(u"Class 1");
    const CObjectID ann = Job().AddSubject(QStringLiteral("Ann"), QStringLiteral("Archer"), folder);
    WriteFile(Path("names.csv"), "Archer,1,2\n");
    QString chosen = Path("names.csv");
    // The chooser captures the variable by reference, so assigning another path to it later
    // changes the next choice without installing a new chooser.
    const GroupNamesImportChooser previous =
        SetGroupNamesImportChooser([&chosen](CTheDocument&, const QString&) { return chosen; });
    BracketCounter brackets;
    Document().Subscribe(&brackets);
    QWidget window;
    testsupport::AnsweringPrompt prompt;

    EXPECT_TRUE(Document().OnCommand(kImport, &window));
    EXPECT_EQ(prompt.texts, QStringList{QStringLiteral("1 lines read: 1 names placed, 1 rows made.")});
    prompt.texts.clear();
    // The line names position 2, so position 1 is made as a blank in front of Ann.
    EXPECT_EQ(StoredRow(NamesOf(folder), 0), QStringList({QString(), QStringLiteral("#") + ann.toQString()}));
    // What is remembered is the chosen file's folder with a slash at the end, and not the file.
    EXPECT_EQ(GetGroupNamesImportSettings().Path, Job().Folder() + QLatin1Char('/'));

    chosen = Path("gone.csv");
    EXPECT_TRUE(Document().OnCommand(kImport, &window));
    ASSERT_EQ(prompt.texts.size(), 1);
    EXPECT_TRUE(prompt.texts.first().startsWith(QStringLiteral("Unable to open file ")));
    EXPECT_TRUE(prompt.texts.first().contains(QStringLiteral("gone.csv")));
    EXPECT_TRUE(window.isEnabled());
    // The second run must fail before the opening event is sent, so that listeners see neither
    // half of the pair.
    EXPECT_EQ(brackets.begins, 1) << "only a file that opens is imported";
    EXPECT_EQ(brackets.ends, 1);
    // The installed chooser refers to a local variable and has to be replaced before that goes out
    // of scope.
    SetGroupNamesImportChooser(previous);
}

// Lines that find a subject, or pass over it, under settings that differ from the comma file.
TEST_P(GroupNamesImportCommand, LinesFindTheirSubjectsAsTheSettingsSay)
{
    const CObjectID folder = Job().AddFolder(u"Team");
    const CObjectID first = Job().AddSubject(QStringLiteral("Ann"), QStringLiteral("Twin"), folder);
    const CObjectID second = Job().AddSubject(QStringLiteral("Ben"), QStringLiteral("Twin"), folder);
    const QString annKey = QString::fromStdU16String(Document().GetItemKey(first));
    ASSERT_FALSE(annKey.isEmpty());
    // The test does not assume which twin the document lists first; it asks, and then expects the
    // import to agree.
    const CObjectID entered = Document().GetItems().first();
    ASSERT_TRUE(entered == first || entered == second);

    struct Case {
        const char* name;
        std::function<void(CGroupNamesImportSettings&)> settings;
        QByteArray file;
        QStringList row; // the bottom row afterwards, "-" for no page
        QString title;
    };
    const QString ann = QStringLiteral("#") + first.toQString();
    const QString twin = QStringLiteral("#") + entered.toQString();
    // In the first case "Twin" is no key, so its line is passed over and leaves no blank. In the
    // second, positions 1 and 3 are filled and 2 becomes the blank between them.
    const Case cases[] = {
        {"a unique field that no subject field has finds subjects by their key",
         [](CGroupNamesImportSettings& s) { s.UniqueField = QStringLiteral("Nickname"); },
         annKey.toUtf8() + ",1,1\nTwin,1,2\n", {ann}, QStringLiteral("Row 1")},
        {"a text two subjects share goes to the one entered first, every time",
         [](CGroupNamesImportSettings&) {}, "Twin,1,1\nTwin,1,3\n", {twin, QString(), twin}, QStringLiteral("Row 1")},
        {"tab-delimited empty fields at the end go with the trailing white space",
         [](CGroupNamesImportSettings& s) {
             // Fields 4 and 5 are expected but empty, and trimming the line removes them with
             // their tabs. The line must still count, and the row gets the default title.
             s.FieldDelimitedTab = true;
             s.HaveNamed = true;
             s.FieldNamed.No = 4;
             s.HaveRowNames = true;
             s.FieldRowName.No = 5;
         },
         "Twin\t1\t1\t\t\n", {twin}, QStringLiteral("Row 1")},
        {"the skipped first line may be empty",
         [](CGroupNamesImportSettings& s) { s.SkipFirstLine = true; }, "\nTwin,1,1\n", {twin}, QStringLiteral("Row 1")},
        {"a form that is neither one field nor two places nothing",
         [](CGroupNamesImportSettings& s) { s.FormGroup = 3; }, "Twin,1,1\n", {QStringLiteral("-")}, QString()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The cases share one folder, so names placed by the case before are cleared first;
        // otherwise they would be counted for this one.
        if (Document().FolderHasGroup(folder))
            Document().SetGroupNames(Document().GetFolderGroup(folder), CGroupNames());
        CGroupNamesImportSettings s = CommaSettings();
        c.settings(s);
        GetGroupNamesImportSettings() = s;
        WriteFile(Path("case.txt"), c.file);
        ASSERT_TRUE(ImportGroupNames(Document(), Path("case.txt")).opened);
        if (c.row == QStringList({QStringLiteral("-")})) {
            // Either outcome means that nothing was placed: no page was made, or a page from an
            // earlier case is still there without rows.
            EXPECT_TRUE(!Document().FolderHasGroup(folder) || NamesOf(folder).GetRowCount() == 0);
            continue;
        }
        const CGroupNames names = NamesOf(folder);
        ASSERT_EQ(names.GetRowCount(), 1);
        EXPECT_EQ(StoredRow(names, 0), c.row);
        EXPECT_EQ(QString::fromStdU16String(names.GetRow(0).description), c.title);
    }
}

// Both kinds of store run the same files and must give the same rows.
INSTANTIATE_TEST_SUITE_P(Stores, GroupNamesImportCommand, ::testing::Values(kJobFile, kSqlJob),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
