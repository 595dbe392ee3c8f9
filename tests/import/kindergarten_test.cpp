// A kindergarten's two visits as a lab runs them under a French desktop. The class list is a
// semicolon file in Windows-1252, as a French spreadsheet saves it, with siblings in two
// groups. The first visit maps it column by column as a user clicks, the last column by
// its kind of data alone. Two weeks later a second list comes in with "Update with
// non-blank": a child moved group, three left, two are new and one is listed twice with
// another deposit. Each summary is read from the box on the screen.

#include "controls/messageboxprompts.h"
#include "document/core/document.h"
#include "import/importfiledialog.h"
#include "import/importfileform.h"
#include "import/textimportcommand.h"
#include "platform/variant.h"
#include "platform/widetext.h"
#include "support/clicks.h"
#include "support/dialogcontrols.h"
#include "support/jobofstore.h"
#include "support/screenshot.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QRadioButton>
#include <QSettings>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>
#include <QTextCodec>
#include <QTimer>

#include <clocale>
#include <functional>
#include <string>

#include <gtest/gtest.h>

namespace {

using storetest::StoreKind;

constexpr int kWaitMs = 60000;

const char* const kHeader = "Numéro;Prénom;Nom;Groupe;Famille;Acompte;Régime;Allergies";

// The first visit: Léa and Hugo are siblings in two groups.
const char* const kFirstVisit[] = {
    "K01;Léa;Martin;Petite section;Martin;12,50;;",
    "K02;Hugo;Martin;Grande section;Martin;12,50;;arachides",
    "K03;Chloé;Lefèvre;Moyenne section;Lefèvre;;;",
    "K04;Noé;Dubois;Petite section;Dubois;;sans porc;lait",
    "K05;Inès;Garnier;Moyenne section;Garnier;12,50;;",
    "K06;Zoé;Rousseau;Grande section;Rousseau;;;",
};

// Two weeks later: Hugo's allergies grew, Chloé moved to the big ones, Noé, Inès and Zoé left,
// Jules and Anaïs are new, and Léa is listed a second time with another deposit.
const char* const kSecondVisit[] = {
    "K01;Léa;Martin;Petite section;Martin;12,50;;",
    "K02;Hugo;Martin;Grande section;Martin;12,50;;arachides, kiwi",
    "K03;Chloé;Lefèvre;Grande section;Lefèvre;;;",
    "K07;Jules;Bernard;Petite section;Bernard;;;",
    "K08;Anaïs;Faure;Moyenne section;Faure;12,50;sans porc;",
    "K01;Léa;Martin;Petite section;Martin;20,00;;",
};

class Kindergarten : public ::testing::TestWithParam<StoreKind> {
protected:
    void SetUp() override
    {
        if (GetParam().kind == CTheDocument::StoreSql && !sqltest::FindPrivateServer())
            GTEST_SKIP() << sqltest::NoServerMessage();
        QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, m_dir.path());
        m_savedCLocale = std::setlocale(LC_ALL, nullptr);
        ASSERT_NE(std::setlocale(LC_ALL, "fr_FR.UTF-8"), nullptr)
            << "the locale fr_FR.UTF-8 is missing (scripts/install-deps.sh makes it)";
        m_savedLocale = QLocale();
        QLocale::setDefault(QLocale(QLocale::French, QLocale::France));
        m_job = std::make_unique<storetest::JobOfStore>(GetParam(), QStringLiteral("kindergarten"));
        // The lab's template job: names, the child's number as its id, and the deposit paid.
        CDetailsFields fields;
        fields.Add(CDetailsField(CObjectID(), QString::fromUtf8("Numéro"), DetailTypeText, DetailSpecialUnique));
        fields.Add(CDetailsField(CObjectID(), QString::fromUtf8("Prénom"), DetailTypeText, DetailSpecialFirstName));
        fields.Add(CDetailsField(CObjectID(), QStringLiteral("Nom"), DetailTypeText, DetailSpecialLastName));
        fields.Add(CDetailsField(CObjectID(), QStringLiteral("Acompte"), DetailTypeCurrency));
        Document().SetItemDetailFields(fields);
        CTheDocument::SetCommandHandler(34925, OnImportTextFile);
        m_previousPrompts = SetPromptService(&m_boxes);
    }

    void TearDown() override
    {
        if (m_previousPrompts)
            SetPromptService(m_previousPrompts);
        CTheDocument::SetCommandHandler(34925, nullptr);
        m_job.reset();
        QLocale::setDefault(m_savedLocale);
        if (!m_savedCLocale.empty())
            std::setlocale(LC_ALL, m_savedCLocale.c_str());
    }

    CTheDocument& Document() { return m_job->Document(); }
    QString Shot(const char* what) const
    {
        return QStringLiteral("kindergarten-%1-%2").arg(QLatin1String(GetParam().name), QLatin1String(what));
    }

    // The list as a French spreadsheet saves it: Windows-1252, semicolons, CR LF.
    template <std::size_t N>
    QString WriteList(const QString& name, const char* const (&rows)[N])
    {
        QString text = QString::fromUtf8(kHeader) + QStringLiteral("\r\n");
        for (const char* row : rows)
            text += QString::fromUtf8(row) + QStringLiteral("\r\n");
        const QString path = QDir(m_dir.path()).filePath(name);
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(QTextCodec::codecForName("Windows-1252")->fromUnicode(text));
        return path;
    }

    // The first list mapped as a user maps it: the names, the number (which identifies the
    // children) and the deposit to the job's fields, the group as folder, the family by
    // name, the diet to a new field, and the allergies by "Subject data" alone, which shows
    // a new field named after the column.
    static void MapFirstVisit(ImportFileDialog& wizard)
    {
        const ImportFileForm& ui = wizard.form();
        ASSERT_EQ(wizard.previewModel()->columnCount(), 8);
        struct Step {
            int column;
            QAbstractButton* process;
            QAbstractButton* target;
            const char* field;
            QAbstractButton* unique;
        };
        const Step steps[] = {
            {0, ui.subjectDataButton, nullptr, "Numéro", ui.subjectUniqueButton},
            {1, ui.subjectDataButton, nullptr, "Prénom", nullptr},
            {2, ui.subjectDataButton, nullptr, "Nom", nullptr},
            {3, ui.folderDataButton, ui.folderToNameButton, nullptr, nullptr},
            {4, ui.familyDataButton, ui.familyToNameButton, nullptr, nullptr},
            {5, ui.subjectDataButton, nullptr, "Acompte", nullptr},
            {6, ui.subjectDataButton, ui.subjectAddFieldButton, nullptr, nullptr},
            {7, ui.subjectDataButton, nullptr, nullptr, nullptr},
        };
        for (const Step& step : steps) {
            ui.previewView->selectColumn(step.column);
            testsupport::Click(step.process);
            if (step.target)
                testsupport::Click(step.target);
            if (step.field)
                testsupport::ClickComboEntry(ui.subjectFieldList, QString::fromUtf8(step.field));
            if (step.unique)
                testsupport::Click(step.unique);
        }
        // The last column's page, as the user leaves it for OK.
        EXPECT_TRUE(ui.subjectAddFieldButton->isChecked());
        EXPECT_EQ(ui.subjectAddFieldNameEdit->text(), QStringLiteral("Allergies"));
        testsupport::Click(ui.existingKeepButton);
    }

    // Ctrl+T's command with the file chosen, the wizard worked by `work` and confirmed, and
    // the summary box read off the screen.
    QString Import(const QString& path, const std::function<void(ImportFileDialog&)>& work, const char* shot)
    {
        QString summary;
        bool wizardDone = false;
        QTimer answer;
        QObject::connect(&answer, &QTimer::timeout, [&] {
            QWidget* modal = QApplication::activeModalWidget();
            if (auto* files = qobject_cast<QFileDialog*>(modal)) {
                files->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"))->setText(path);
                static_cast<QDialog*>(files)->accept();
            } else if (auto* wizard = qobject_cast<ImportFileDialog*>(modal)) {
                if (wizardDone)
                    return;
                wizardDone = true;
                answer.stop();
                work(*wizard);
                testsupport::SaveScreenshot(*wizard, Shot(shot) + QStringLiteral("-wizard"));
                testsupport::Click(wizard->form().buttonBox->button(QDialogButtonBox::Ok));
                answer.start();
            } else if (auto* box = qobject_cast<QMessageBox*>(modal)) {
                summary = box->text();
                testsupport::SaveScreenshot(*box, Shot(shot) + QStringLiteral("-summary"));
                box->button(QMessageBox::Ok)->click();
            }
        });
        answer.start(20);
        EXPECT_TRUE(Document().OnCommand(34925, nullptr));
        EXPECT_TRUE(QTest::qWaitFor([&] { return !Document().IsBusy() && !summary.isEmpty(); }, kWaitMs));
        answer.stop();
        EXPECT_TRUE(wizardDone);
        return summary;
    }

    CObjectID Field(const char* name)
    {
        return Document().GetItemDetailFields().GetByName(QString::fromUtf8(name)).Id;
    }
    CObjectID Child(const char* number)
    {
        for (const CObjectID& subject : Document().GetItems()) {
            if (VariantToQString(Document().GetItemDetailValue(subject, Field("Numéro"))) == QLatin1String(number))
                return subject;
        }
        return CObjectID();
    }
    QString Value(const char* number, const char* field)
    {
        return VariantToQString(Document().GetItemDetailValue(Child(number), Field(field)));
    }
    QString Group(const char* number)
    {
        return AsQString(Document().GetFolderName(Document().GetItemFolder(Child(number))));
    }
    QString Name(const char* number)
    {
        return AsQString(Document().GetItemFirstName(Child(number))) + QLatin1Char(' ') +
               AsQString(Document().GetItemLastName(Child(number)));
    }

    QTemporaryDir m_dir;
    QLocale m_savedLocale;
    std::string m_savedCLocale;
    QMessageBoxPrompts m_boxes;
    PromptService* m_previousPrompts = nullptr;
    std::unique_ptr<storetest::JobOfStore> m_job;
};

TEST_P(Kindergarten, EveryColumnComesInAndTheSecondVisitSaysWhatItChangedAndLeft)
{
    const QString first =
        Import(WriteList(QStringLiteral("Liste des enfants.csv"), kFirstVisit), &Kindergarten::MapFirstVisit, "visit1");
    EXPECT_EQ(first.toStdString(), "The file was imported.\n\n"
                                   "Rows read: 6 (6 subject rows)\n"
                                   "Subjects: 6 added, 0 updated, 0 left as they were\n"
                                   "Families: 5 added, 0 updated, 0 left as they were\n"
                                   "Folders: 3 added, 0 updated, 0 left as they were");
    // The last column, mapped by its kind of data alone, came in as the wizard showed it.
    ASSERT_FALSE(Field("Allergies").IsEmpty()) << "no field for the last column";
    EXPECT_EQ(Value("K02", "Allergies"), QStringLiteral("arachides"));
    EXPECT_EQ(Value("K04", "Allergies"), QStringLiteral("lait"));
    EXPECT_EQ(Value("K04", "Régime"), QStringLiteral("sans porc"));
    EXPECT_EQ(Document().GetItemDetailValue(Child("K01"), Field("Acompte")).cyVal.int64, 125000);
    EXPECT_EQ(Group("K01"), QStringLiteral("Petite section"));
    EXPECT_EQ(Group("K02"), QStringLiteral("Grande section"));
    EXPECT_EQ(Document().GetItemFamily(Child("K01")), Document().GetItemFamily(Child("K02")));

    // Two weeks later, the wizard opens with the first visit's mapping; only the policy is
    // chosen.
    const QString second = Import(
        WriteList(QStringLiteral("Liste des enfants 2.csv"), kSecondVisit),
        [](ImportFileDialog& wizard) { testsupport::Click(wizard.form().existingUpdateButton); }, "visit2");
    const QString left = QStringLiteral("K04, %1, in \"Petite section\"\n"
                                        "K05, %2, in \"Moyenne section\"\n"
                                        "K06, %3, in \"Grande section\"")
                             .arg(Name("K04"), Name("K05"), Name("K06"));
    EXPECT_EQ(second.toStdString(),
              (QString::fromUtf8("The file was imported.\n\n"
                                 "Rows read: 6 (6 subject rows)\n"
                                 "Subjects: 2 added, 1 updated, 2 left as they were, 1 merged into an earlier row\n"
                                 "Families: 2 added, 0 updated, 2 left as they were\n"
                                 "Folders: 0 added, 0 updated, 3 left as they were\n\n"
                                 "These rows name a subject an earlier row already brought in; their own cells were "
                                 "not imported:\n\n"
                                 "Row 6 (id K01): merged into row 1; not taken: Acompte \"20,00\"\n\n"
                                 "These rows name another folder than the one their subject is in; the subjects "
                                 "stayed in their folders:\n\n"
                                 "Row 3 (id K03): in \"Moyenne section\"; the row names \"Grande section\"\n\n"
                                 "3 subjects of the job are not in this file and were left as they were:\n\n") +
               left)
                  .toStdString());
    // What the summary says is what the job holds: Chloé kept her group, Léa her deposit,
    // the children who left are still there, and Hugo's allergies were updated.
    EXPECT_EQ(Group("K03"), QStringLiteral("Moyenne section"));
    EXPECT_EQ(Document().GetItemDetailValue(Child("K01"), Field("Acompte")).cyVal.int64, 125000);
    EXPECT_EQ(Value("K02", "Allergies"), QStringLiteral("arachides, kiwi"));
    EXPECT_EQ(Document().GetItems().size(), 8);
    EXPECT_FALSE(Name("K04").isEmpty());
}

INSTANTIATE_TEST_SUITE_P(Stores, Kindergarten, ::testing::Values(storetest::kJobFile, storetest::kSqlJob),
                         [](const ::testing::TestParamInfo<StoreKind>& info) { return std::string(info.param.name); });

} // namespace
