/*
 * Runs the text import command against a real job, once in a job file and once in an SQL store. A
 * timer answers the file dialog and the wizard while the command blocks in them; the command then
 * returns and a worker stores the rows, so a test has to wait until the document is no longer busy
 * before it looks at the job. A mapping reaches the wizard either from the settings, where the
 * fixture saves it beforehand, or from clicks. The summary text and the contents of the job are
 * then checked against each other.
 */
#include "controls/iconbutton.h"
#include "controls/importsettingsholder.h"
#include "document/core/document.h"
#include "document/images/imagetypes.h"
#include "import/csvmodel.h"
#include "import/importfiledialog.h"
#include "import/importfileform.h"
#include "import/importobjects.h"
#include "import/textimportcommand.h"
#include "platform/variant.h"
#include "platform/widetext.h"
#include "support/answeringprompt.h"
#include "support/jobofstore.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QDialogButtonBox>
#include <QDir>
#include <QFileDialog>
#include <QSettings>
#include <QTemporaryDir>
#include <QTextStream>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTimer>

#include <functional>

#include <gtest/gtest.h>

namespace {

using M = ImportFileModel;
using storetest::StoreKind;

// Ann and Bob share a family and a folder, and Ann alone has a season, so three rows make 3
// subjects, 2 families, 2 folders and 1 tag. The ID tells the subjects apart when the file comes
// in again.
const char* const kSample = "First,Last,ID,Family,Folder,Season\n"
                            "Ann,Lee,S1,Lee,Room 1,Spring\n"
                            "Bob,Lee,S2,Lee,Room 1,\n"
                            "Cid,Kay,S3,Kay,Room 2,\n";
// The sample with a picture and a background for each subject.
const char* const kPictureSample = "First,Last,ID,Family,Folder,Season,Picture,Backdrop\n"
                                   "Ann,Lee,S1,Lee,Room 1,Spring,ann.jpg,sky\n"
                                   "Bob,Lee,S2,Lee,Room 1,,bob.jpg,sky\n"
                                   "Cid,Kay,S3,Kay,Room 2,,cid.jpg,\n";

// Holds one job, one file and one settings folder for each test. The order of use is
// RememberMapping if the wizard is to be confirmed unchanged, then RunCommand, then
// WaitForTheWorker, and only then the checks on the job.
class TextImportCommand : public ::testing::TestWithParam<StoreKind> {
protected:
    void SetUp() override
    {
        // The SQL variant is skipped, not failed, on a machine without a private server.
        if (GetParam().kind == CTheDocument::StoreSql && !sqltest::FindPrivateServer())
            GTEST_SKIP() << sqltest::NoServerMessage();
        // Settings go to the temporary folder. RememberMapping and the command meet there, so it
        // has to be set before either of them runs.
        QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, m_dir.path());
        m_job = std::make_unique<storetest::JobOfStore>(GetParam(), QStringLiteral("textimportcommand"));
        // RememberMapping looks up First, Last and ID by name, so the job needs all three fields.
        m_job->SetNameFields({QStringLiteral("ID")});
        CTheDocument::SetCommandHandler(34925, OnImportTextFile);
        m_path = m_dir.filePath(QStringLiteral("class.csv"));
        QFile out(m_path);
        ASSERT_TRUE(out.open(QIODevice::WriteOnly));
        out.write(kSample);
    }
    void TearDown() override
    {
        // The handler is static and outlives the job, so it is taken out here. TearDown also runs
        // after a skipped SetUp, when m_job is still empty and the reset does nothing.
        CTheDocument::SetCommandHandler(34925, nullptr);
        m_job.reset();
    }

    CTheDocument& Document() { return m_job->Document(); }

    // The mapping a first import of this layout left behind, so the wizard opens with it.
    void RememberMapping(const char* sample = kSample)
    {
        // The stream reads from this string without copying it, so the string has to stay in place
        // while the model is in use.
        QString content = QString::fromLatin1(sample);
        QTextStream stream(&content);
        auto* csv = new CsvModel;
        csv->setStream(&stream);
        ImportFileModel model;
        model.setFileModel(csv);
        const CDetailsFields fields = Document().GetItemDetailFields();
        const char* const names[] = {"First", "Last", "ID"};
        for (int column = 0; column < 3; ++column) {
            M::Mapping mapping;
            mapping.setProcess(M::SubjectData);
            // The mapping stores the field's id and not its name, so it holds for the job whose
            // fields were looked up here.
            mapping.setAsField(fields.GetByName(QString::fromLatin1(names[column])).Id);
            model.setMapping(column, mapping);
        }
        M::Mapping family;
        family.setProcess(M::FamilyData);
        family.setAsName();
        model.setMapping(3, family);
        M::Mapping folder;
        folder.setProcess(M::FolderData);
        folder.setAsName();
        model.setMapping(4, folder);
        M::Mapping season;
        season.setJobTag();
        model.setMapping(5, season);
        // kSample has six columns and kPictureSample eight, so columns 6 and 7 are mapped only for
        // the sample that has them.
        if (model.columnCount() > 7) {
            M::Mapping picture, backdrop;
            picture.setImageFilename();
            backdrop.setImageBackground();
            model.setMapping(6, picture);
            model.setMapping(7, backdrop);
        }
        model.setUniqueColumn(3, 2);
        DatabaseManager manager(&Document());
        // A holder of its own, apart from the one the command uses: the mapping gets to the wizard
        // through the stored settings, which is why save() has to follow remember().
        ImportSettingsHolder settings;
        ModelConfigurations configurations(settings);
        configurations.load();
        // The key takes the header flag from the model itself. The wizard finds the entry only if
        // the file on disk gives the same layout key, so the sample passed in must match the file
        // in m_path.
        configurations.remember(importLayoutKey(model, model.fileModel()->hasHeader()), manager.GetFieldsByType(), model);
        configurations.save();
    }

    // The command as the user runs it: the file chosen in the file dialog, the wizard
    // confirmed as it opens, or worked on by `work`, which ends it.
    bool RunCommand(const std::function<void(ImportFileDialog&)>& work = {})
    {
        QTimer answer;
        bool wizardShown = false;
        // OnCommand doesn't return while its dialogs are open, so the answers come from a
        // repeating timer that their event loops keep firing. Each tick looks at whichever dialog
        // is on top; a tick that finds none does nothing.
        QObject::connect(&answer, &QTimer::timeout, [&] {
            QWidget* modal = QApplication::activeModalWidget();
            if (auto* files = qobject_cast<QFileDialog*>(modal)) {
                // Typed into the name box: selectFile leaves the box alone once it has the focus.
                files->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"))->setText(m_path);
                // QFileDialog makes accept() protected; through the base class it is public, and
                // the virtual call still reaches the file dialog's own version.
                static_cast<QDialog*>(files)->accept();
            } else if (auto* wizard = qobject_cast<ImportFileDialog*>(modal)) {
                // The timer goes on ticking while the wizard is open, and work may let events
                // through; without this flag a later tick would start the work again.
                if (wizardShown)
                    return;
                wizardShown = true;
                if (work)
                    work(*wizard);
                else
                    wizard->accept();
            }
        });
        answer.start(10);
        const bool ran = Document().OnCommand(34925, nullptr);
        answer.stop();
        // False also when the command ran but no wizard came up, for instance because the file was
        // refused.
        return ran && wizardShown;
    }

    // The import goes on after the command until its worker has finished.
    bool WaitForTheWorker()
    {
        QElapsedTimer timer;
        timer.start();
        // Events are processed while waiting, so whatever is queued for this thread is still
        // delivered; a plain sleep would hold it back. After 30 seconds the wait gives up and the
        // result is false.
        while (Document().IsBusy() && timer.elapsed() < 30000)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
        return !Document().IsBusy();
    }

    // The three totals an import can change, compared as one value so that a second import can be
    // held against the first.
    struct Counts {
        int subjects, families, folders;
        bool operator==(const Counts& o) const
        {
            return subjects == o.subjects && families == o.families && folders == o.folders;
        }
    };
    Counts Count()
    {
        return {int(Document().GetItems().size()), int(Document().GetFamilies().size()),
                int(Document().GetFolders().size())};
    }

    QTemporaryDir m_dir;
    std::unique_ptr<storetest::JobOfStore> m_job;
    // RunCommand types this path into the file dialog. A test that needs other data overwrites the
    // file and keeps the path.
    QString m_path;
};

TEST_P(TextImportCommand, ImportsTheFileAndASecondImportAddsNothing)
{
    EXPECT_TRUE(CTheDocument::HasCommandHandler(34925));
    // Saved once for both imports: the second wizard, too, is confirmed without a click.
    RememberMapping();
    // Lives through both imports, so the texts add up: the first summary is at index 0, the second
    // at index 1.
    testsupport::AnsweringPrompt prompt;
    ASSERT_TRUE(RunCommand());
    ASSERT_TRUE(WaitForTheWorker());
    // The end of the import says what it did.
    ASSERT_EQ(prompt.texts.size(), 1);
    EXPECT_EQ(prompt.texts[0], QStringLiteral("The file was imported.\n\n"
                                              "Rows read: 3 (3 subject rows)\n"
                                              "Subjects: 3 added, 0 updated, 0 left as they were\n"
                                              "Families: 2 added, 0 updated, 0 left as they were\n"
                                              "Folders: 2 added, 0 updated, 0 left as they were"));
    const Counts first = Count();
    // The extra parentheses keep the commas in the braces from splitting the macro's arguments.
    // The totals are streamed by hand because EXPECT_TRUE would show only false.
    EXPECT_TRUE((first == Counts{3, 2, 2})) << first.subjects << " " << first.families << " " << first.folders;
    const std::set<CStringW> tags = Document().GetJobTags();
    // Bob's and Cid's empty season cells must not become an empty tag.
    EXPECT_EQ(tags, std::set<CStringW>({u"Spring"}));
    for (const CObjectID& subject : Document().GetItems())
        EXPECT_FALSE(Document().GetItemFamily(subject).IsEmpty());

    ASSERT_TRUE(RunCommand());
    ASSERT_TRUE(WaitForTheWorker());
    ASSERT_EQ(prompt.texts.size(), 2);
    // Found again, with the existing details kept.
    EXPECT_EQ(prompt.texts[1], QStringLiteral("The file was imported.\n\n"
                                              "Rows read: 3 (3 subject rows)\n"
                                              "Subjects: 0 added, 0 updated, 3 left as they were\n"
                                              "Families: 0 added, 0 updated, 2 left as they were\n"
                                              "Folders: 0 added, 0 updated, 2 left as they were"));
    const Counts second = Count();
    EXPECT_TRUE(second == first) << second.subjects << " " << second.families << " " << second.folders;
}

// With pictures: an SQL job takes them after the rows, the job stays busy until they are in,
// and a second import adds nothing; a job file stops with its message and stores nothing.
TEST_P(TextImportCommand, ImportsPicturesIntoAnSqlJobOnly)
{
    for (const char* name : {"ann.jpg", "bob.jpg", "cid.jpg", "sky.png"}) {
        QImage picture(40, 30, QImage::Format_RGB32);
        // The hue is taken from the file name, so the pictures are not all filled with one colour.
        picture.fill(QColor::fromHsv(int(qHash(QLatin1String(name)) % 360), 200, 200));
        ASSERT_TRUE(picture.save(m_dir.filePath(QLatin1String(name))));
    }
    QFile out(m_path);
    // Replaces the sample that SetUp wrote under the same path.
    ASSERT_TRUE(out.open(QIODevice::WriteOnly | QIODevice::Truncate));
    out.write(kPictureSample);
    // Closed by hand because out stays in scope during the import, and unwritten data could still
    // sit in its buffer.
    out.close();
    RememberMapping(kPictureSample);
    testsupport::AnsweringPrompt prompt;

    ASSERT_TRUE(RunCommand());
    ASSERT_TRUE(WaitForTheWorker());
    // For a job file the one text is the refusal and not a summary, and the counts stay at zero
    // for the rows as well as the pictures: the import stops as a whole.
    if (GetParam().kind == CTheDocument::StoreJobFile) {
        ASSERT_EQ(prompt.texts.size(), 1);
        EXPECT_TRUE(prompt.texts[0].startsWith(QStringLiteral("Images and backgrounds can be imported")));
        EXPECT_TRUE((Count() == Counts{0, 0, 0}));
        EXPECT_EQ(Document().GetImagesOfType(ImageTypeIndividual).size(), 0);
        return;
    }
    ASSERT_EQ(prompt.texts.size(), 1) << prompt.texts.join(QLatin1Char('|')).toStdString();
    EXPECT_TRUE(prompt.texts[0].startsWith(QStringLiteral("The file was imported."))) << prompt.texts[0].toStdString();
    const Counts first = Count();
    EXPECT_TRUE((first == Counts{3, 2, 2})) << first.subjects << " " << first.families << " " << first.folders;
    EXPECT_EQ(Document().GetJobTags(), std::set<CStringW>({u"Spring"}));
    EXPECT_EQ(Document().GetImagesOfType(ImageTypeIndividual).size(), 3);
    // Ann and Bob both name sky and Cid's cell is empty, so one background is stored and shared.
    // The cell leaves out the extension; the file is sky.png.
    ASSERT_EQ(Document().GetBackgrounds().size(), 1);
    for (const CObjectID& image : Document().GetImagesOfType(ImageTypeIndividual))
        EXPECT_TRUE(Document().HasImageMatchEntry(image));

    ASSERT_TRUE(RunCommand());
    ASSERT_TRUE(WaitForTheWorker());
    // The same pictures and the same background are named again, so neither the totals nor the
    // image counts may grow.
    EXPECT_TRUE(Count() == first);
    EXPECT_EQ(Document().GetImagesOfType(ImageTypeIndividual).size(), 3);
    EXPECT_EQ(Document().GetBackgrounds().size(), 1);
}

// Pupils with names in several scripts, empty cells and dates written two ways.
const char* const kPupils = "ID,First name,Last name,Date of birth,Class,Family\n"
                            "P001,Zoë,Ångström,2014-03-05,4a,Ångström\n"
                            "P002,Σοφία,Παπαδοπούλου,05.03.2014,4a,Παπαδοπούλου\n"
                            "P003,Юрий,Иванов,,4b,Иванов\n"
                            "P004,美咲,山田,2013-12-31,4b,山田\n"
                            "P005,,Öberg,31.12.2013,4b,\n";

// The clicks of a user mapping the pupils: each subject column added as a subject field
// under the name the wizard proposes, the class as folder name, the family as family name.
void MapPupilsAsAUser(ImportFileDialog& wizard, QStringList& proposed)
{
    const ImportFileForm& ui = wizard.form();
    for (int column = 0; column < 6; ++column) {
        // The wizard opens on column 0, so Next is clicked before every column but the first.
        if (column > 0)
            ui.nextButton->click();
        if (column < 4) {
            ui.subjectDataButton->click();
            // Read after the click on subject data and before the field is added, to catch the
            // name the wizard proposes by itself; nothing is typed here.
            proposed << ui.subjectAddFieldNameEdit->text();
            ui.subjectAddFieldButton->click();
        } else if (column == 4) {
            ui.folderDataButton->click();
            ui.folderToNameButton->click();
        } else {
            ui.familyDataButton->click();
            ui.familyToNameButton->click();
        }
    }
    ui.buttonBox->button(QDialogButtonBox::Ok)->click();
}

// A second import of the same file on the same profile, after File > New, driven by the
// same clicks: the remembered mapping proposes every heading again, and every pupil comes
// in whole with its id and names.
TEST_P(TextImportCommand, ASecondImportAfterFileNewKeepsEveryIdAndName)
{
    QFile out(m_path);
    ASSERT_TRUE(out.open(QIODevice::WriteOnly | QIODevice::Truncate));
    out.write(kPupils);
    out.close();
    // The first four columns, which become subject fields; class and family go to the folder and
    // the family instead.
    const QStringList headings{"ID", "First name", "Last name", "Date of birth"};
    // Checks the job that is open at the time of the call, so it serves for both imports. An
    // ASSERT in it ends only the lambda; the test itself goes on.
    const auto checkPupils = [&](const char* when) {
        SCOPED_TRACE(when);
        const CDetailsFields fields = Document().GetItemDetailFields();
        for (int i = 0; i < fields.GetCount(); ++i)
            EXPECT_FALSE(fields.GetAt(i).Name.trimmed().isEmpty()) << "a field without a name";
        // Dates are expected just as the file writes them, 2014-03-05 next to 05.03.2014, since
        // the columns come in as text. Empty cells stay empty: P003 has no date, P005 no first
        // name and no family.
        const QList<QStringList> rows = {
            {"P001", "Zoë", "Ångström", "2014-03-05", "4a", "Ångström"},
            {"P002", "Σοφία", "Παπαδοπούλου", "05.03.2014", "4a", "Παπαδοπούλου"},
            {"P003", "Юрий", "Иванов", "", "4b", "Иванов"},
            {"P004", "美咲", "山田", "2013-12-31", "4b", "山田"},
            {"P005", "", "Öberg", "31.12.2013", "4b", ""}};
        ASSERT_EQ(Document().GetItems().size(), rows.size());
        for (const QStringList& row : rows) {
            CObjectID pupil;
            for (const CObjectID& subject : Document().GetItems()) {
                // Pupils are found by the value of their ID and not by position, so the order in
                // which the job lists them doesn't matter.
                if (VariantToQString(Document().GetItemDetailValue(subject, fields.GetByName(headings[0]).Id)) == row[0])
                    pupil = subject;
            }
            ASSERT_FALSE(pupil.IsEmpty()) << row[0].toStdString();
            for (int column = 1; column < 4; ++column) {
                // Asked first, so that a missing heading fails under its own name before the
                // lookup.
                ASSERT_TRUE(fields.HasName(headings[column])) << headings[column].toStdString();
                EXPECT_EQ(VariantToQString(Document().GetItemDetailValue(pupil, fields.GetByName(headings[column]).Id)),
                          row[column])
                    << row[0].toStdString() << " " << headings[column].toStdString();
            }
            EXPECT_EQ(AsQString(Document().GetFolderName(Document().GetItemFolder(pupil))), row[4]);
            const CObjectID family = Document().GetItemFamily(pupil);
            // A pupil without a family has an empty id; it is compared as an empty string, as
            // P005's row expects.
            EXPECT_EQ(family.IsEmpty() ? QString() : AsQString(Document().GetFamilyName(family)), row[5]);
        }
    };

    testsupport::AnsweringPrompt prompt;
    QStringList firstProposed;
    ASSERT_TRUE(RunCommand([&](ImportFileDialog& wizard) { MapPupilsAsAUser(wizard, firstProposed); }));
    ASSERT_TRUE(WaitForTheWorker());
    EXPECT_EQ(firstProposed, headings) << firstProposed.join(QLatin1Char('|')).toStdString();
    ASSERT_EQ(prompt.texts.size(), 1);
    EXPECT_TRUE(prompt.texts[0].contains(QStringLiteral("Subjects: 5 added, 0 updated, 0 left as they were\n")))
        << prompt.texts[0].toStdString();
    checkPupils("first import");

    // The second job needs a name of its own in the same kind of store: a database name for SQL, a
    // file in the temporary folder otherwise.
    CStringW next = m_job->IsSql() ? CStringW(u"SQL:Job2")
                                   : QDir(m_dir.path()).filePath(QStringLiteral("second.wkz")).toStdU16String();
    // The new job starts without subjects, while the settings folder stays the same. That is why
    // all five pupils count as added again although the mapping is already remembered.
    ASSERT_TRUE(Document().NewFile(&next, 0, nullptr, false));
    QStringList secondProposed;
    ASSERT_TRUE(RunCommand([&](ImportFileDialog& wizard) { MapPupilsAsAUser(wizard, secondProposed); }));
    ASSERT_TRUE(WaitForTheWorker());
    // The remembered mapping must not leave a heading blank or changed: the proposals have to be
    // the same four as on the first run.
    EXPECT_EQ(secondProposed, headings) << secondProposed.join(QLatin1Char('|')).toStdString();
    checkPupils("second import");
    ASSERT_EQ(prompt.texts.size(), 2);
    EXPECT_TRUE(prompt.texts[1].contains(QStringLiteral("Subjects: 5 added, 0 updated, 0 left as they were\n")))
        << prompt.texts[1].toStdString();
}

// Each test runs once for each store, and the store's name ends the test's name, so a failure
// shows which one it was.
INSTANTIATE_TEST_SUITE_P(Stores, TextImportCommand, ::testing::Values(storetest::kJobFile, storetest::kSqlJob),
                         [](const ::testing::TestParamInfo<StoreKind>& info) { return std::string(info.param.name); });

} // namespace
