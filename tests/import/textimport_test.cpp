/*
 * Reads small delimited files from a temporary folder through ImportFile and works its wizard from
 * a timer while the dialog runs. A file that reads yields a model of rows and columns, and the
 * wizard writes the user's choices into that model. Accepting also stores the column mapping and
 * the policy for existing details in the settings the fixture shares, keyed by the layout, so a
 * later file of the same layout opens with them. The tests therefore depend on the order of their
 * reads and wizard runs.
 */
#include "controls/iconbutton.h"
#include "controls/importsettingsholder.h"
#include "import/csvmodel.h"
#include "import/importedfields.h"
#include "import/importfiledialog.h"
#include "import/importfileform.h"
#include "import/textimport.h"
#include "support/answeringprompt.h"

#include <QApplication>
#include <QCheckBox>
#include <QFile>
#include <QRadioButton>
#include <QSettings>
#include <QTemporaryDir>
#include <QTimer>

#include <functional>

#include <gtest/gtest.h>

namespace {

using M = ImportFileModel;

class TextImportTest : public ::testing::Test {
protected:
    // Points user settings at the temporary folder, so that mappings remembered by one test don't
    // reach the next or the user's own profile.
    void SetUp() override { QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, m_dir.path()); }

    QString Write(const QString& name, const QByteArray& content)
    {
        const QString path = m_dir.filePath(name);
        QFile out(path);
        EXPECT_TRUE(out.open(QIODevice::WriteOnly));
        out.write(content);
        return path;
    }

    // Runs the wizard over the file, doing the work on the dialog once it shows.
    ImportFile::DialogResult RunWizard(ImportFile& import, ImportFileModel& model,
                                       const std::function<void(ImportFileDialog&)>& work)
    {
        // Queued before runDialog, which returns once the dialog has closed; the timer fires
        // inside the dialog's own event loop. The work has to end with accept or reject, or the
        // call never comes back.
        QTimer::singleShot(0, [&] {
            auto* dialog = qobject_cast<ImportFileDialog*>(QApplication::activeModalWidget());
            ASSERT_TRUE(dialog);
            work(*dialog);
        });
        return import.runDialog(model, model.fileModel()->hasHeader(), nullptr);
    }

    QTemporaryDir m_dir;
    ImportSettingsHolder m_settings;
};

TEST_F(TextImportTest, RefusesAFileThatCannotBeReadOrHasNoDelimiter)
{
    testsupport::AnsweringPrompt prompt;
    ImportFile import(m_settings, {});
    EXPECT_FALSE(import.readFile(m_dir.filePath(QStringLiteral("missing.csv")), nullptr));
    EXPECT_FALSE(import.readFile(Write(QStringLiteral("empty.csv"), QByteArray()), nullptr));
    // The order tells the two failures apart: the missing file gives the first text, the empty one
    // the second.
    EXPECT_EQ(prompt.texts, QStringList({QStringLiteral("Unable to open file."),
                                         QStringLiteral("File does not appear to contain valid formatted data.")}));
    const auto model = import.readFile(Write(QStringLiteral("ok.csv"), "name;age\nann;12\nbob;13\n"), nullptr);
    ASSERT_TRUE(model);
    EXPECT_EQ(model->columnCount(), 2);
    EXPECT_EQ(model->rowCount(), 2);
    // Still two, so the good file was read without a message.
    EXPECT_EQ(prompt.texts.size(), 2);
}

TEST_F(TextImportTest, ReadsEightBitTextAndLinesEndedByCarriageReturns)
{
    ImportFile import(m_settings, {});
    // 0xFC and 0xF6 followed by plain letters are not valid UTF-8, so these bytes can only come
    // out as ü and ö through an 8-bit reading.
    const auto model = import.readFile(Write(QStringLiteral("mac.csv"), "name;town\rM\xfcller;K\xf6ln\rBauer;Ulm\r"),
                                       nullptr);
    ASSERT_TRUE(model);
    EXPECT_EQ(model->rowCount(), 2);
    EXPECT_EQ(model->index(0, 0).data().toString(), QStringLiteral("M\u00fcller"));
    EXPECT_EQ(DecodeImportText("K\xc3\xb6ln"), QStringLiteral("K\u00f6ln"));
    // The literal is split because "a" is a hex digit and would otherwise be taken into the \xbf
    // escape. The three bytes before it are the UTF-8 byte order mark, which must not end up in
    // the text.
    EXPECT_EQ(DecodeImportText("\xef\xbb\xbf" "a"), QStringLiteral("a"));
}

TEST_F(TextImportTest, ASecondFileOfTheSameLayoutOpensWithTheFirstMapping)
{
    ImportFile import(m_settings, {});
    const QString first = Write(QStringLiteral("a.csv"), "name,class\nann,4a\nbob,4b\n");
    const auto model = import.readFile(first, nullptr);
    ASSERT_TRUE(model);
    const ImportFile::DialogResult accepted = RunWizard(import, *model, [](ImportFileDialog& dialog) {
        // Moves from column 0 to column 1, the class, which is the mapping checked below.
        dialog.form().nextButton->click();
        dialog.form().folderDataButton->click();
        dialog.form().folderToNameButton->click();
        dialog.form().existingUpdateButton->click();
        dialog.accept();
    });
    EXPECT_TRUE(accepted.accepted);
    EXPECT_EQ(accepted.existingDetails, 3);
    EXPECT_EQ(m_settings.GetSettings().value(QStringLiteral("Import File/Existing Details")).toInt(), 3);

    const auto again = import.readFile(Write(QStringLiteral("b.csv"), "name,class\ncid,5a\n"), nullptr);
    ASSERT_TRUE(again);
    bool restored = false;
    int policy = -1;
    const ImportFile::DialogResult cancelled = RunWizard(import, *again, [&](ImportFileDialog& dialog) {
        // Read while the second wizard is open and before any click, so it can only come from what
        // the first one left.
        restored = again->mapping(1).process() == M::FolderData && again->mapping(1).as() == M::AsName;
        policy = dialog.existingDetails();
        // Another policy is chosen and then cancelled; the stored 3 must survive.
        dialog.form().existingKeepButton->click();
        dialog.reject();
    });
    EXPECT_TRUE(restored);
    EXPECT_EQ(policy, 3);
    EXPECT_FALSE(cancelled.accepted);
    EXPECT_EQ(m_settings.GetSettings().value(QStringLiteral("Import File/Existing Details")).toInt(), 3);

    // One column more is another layout.
    const auto wider = import.readFile(Write(QStringLiteral("c.csv"), "name,class,age\ncid,5a,11\n"), nullptr);
    ASSERT_TRUE(wider);
    RunWizard(import, *wider, [](ImportFileDialog& dialog) { dialog.reject(); });
    EXPECT_EQ(wider->mapping(1).process(), M::Ignore);
}

TEST_F(TextImportTest, TheLayoutIsRememberedAsTheUserConfirmedTheFirstRow)
{
    ImportFile import(m_settings, {});
    // Numbers only: the sniffer takes the first row for data.
    const auto model = import.readFile(Write(QStringLiteral("n.csv"), "1,2\n3,4\n5,6\n"), nullptr);
    ASSERT_TRUE(model);
    // Guards the premise: if the first row were already a header, the click below would turn it
    // off.
    ASSERT_FALSE(model->fileModel()->hasHeader());
    RunWizard(import, *model, [](ImportFileDialog& dialog) {
        dialog.findChild<QCheckBox*>(QStringLiteral("firstRowHeaderBox"))->click();
        dialog.form().subjectDataButton->click();
        dialog.form().subjectLabelButton->click();
        dialog.accept();
    });
    EXPECT_TRUE(model->fileModel()->hasHeader());
    // Three lines less the one now taken as header.
    EXPECT_EQ(model->rowCount(), 2);
    ModelConfigurations configurations(m_settings);
    configurations.load();
    ASSERT_EQ(configurations.entries().size(), 1);
    // The key is built with the header flag the user confirmed, true, and not with the false
    // guessed on reading.
    EXPECT_EQ(configurations.entries().first().first, importLayoutKey(*model, true));
}

} // namespace
