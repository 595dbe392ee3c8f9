#include "controls/importsettingsholder.h"
#include "document/core/document.h"
#include "import/csvmodel.h"
#include "import/importfiledialog.h"
#include "import/importobjects.h"
#include "import/textimportcommand.h"
#include "platform/widetext.h"
#include "support/jobofstore.h"

#include <QApplication>
#include <QFile>
#include <QFileDialog>
#include <QSettings>
#include <QTemporaryDir>
#include <QTextStream>
#include <QLineEdit>
#include <QTimer>

#include <gtest/gtest.h>

namespace {

using M = ImportFileModel;
using storetest::StoreKind;

const char* const kSample = "First,Last,ID,Family,Folder,Season\n"
                            "Ann,Lee,S1,Lee,Room 1,Spring\n"
                            "Bob,Lee,S2,Lee,Room 1,\n"
                            "Cid,Kay,S3,Kay,Room 2,\n";

class TextImportCommand : public ::testing::TestWithParam<StoreKind> {
protected:
    void SetUp() override
    {
        if (GetParam().kind == CTheDocument::StoreSql && !sqltest::FindPrivateServer())
            GTEST_SKIP() << sqltest::NoServerMessage();
        QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, m_dir.path());
        m_job = std::make_unique<storetest::JobOfStore>(GetParam(), QStringLiteral("textimportcommand"));
        m_job->SetNameFields({QStringLiteral("ID")});
        CTheDocument::SetCommandHandler(34925, OnImportTextFile);
        m_path = m_dir.filePath(QStringLiteral("class.csv"));
        QFile out(m_path);
        ASSERT_TRUE(out.open(QIODevice::WriteOnly));
        out.write(kSample);
    }
    void TearDown() override
    {
        CTheDocument::SetCommandHandler(34925, nullptr);
        m_job.reset();
    }

    CTheDocument& Document() { return m_job->Document(); }

    // The mapping a first import of this layout left behind, so the wizard opens with it.
    void RememberMapping()
    {
        QString content = QString::fromLatin1(kSample);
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
        model.setUniqueColumn(3, 2);
        DatabaseManager manager(&Document());
        ImportSettingsHolder settings;
        ModelConfigurations configurations(settings);
        configurations.load();
        configurations.remember(importLayoutKey(model, model.fileModel()->hasHeader()), manager.GetFieldsByType(), model);
        configurations.save();
    }

    // The command as the user runs it: the file chosen in the file dialog, the wizard
    // confirmed as it opens.
    bool RunCommand()
    {
        QTimer answer;
        bool wizardShown = false;
        QObject::connect(&answer, &QTimer::timeout, [&] {
            QWidget* modal = QApplication::activeModalWidget();
            if (auto* files = qobject_cast<QFileDialog*>(modal)) {
                // Typed into the name box: selectFile leaves the box alone once it has the focus.
                files->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"))->setText(m_path);
                static_cast<QDialog*>(files)->accept();
            } else if (auto* wizard = qobject_cast<ImportFileDialog*>(modal)) {
                wizardShown = true;
                wizard->accept();
            }
        });
        answer.start(10);
        const bool ran = Document().OnCommand(34925, nullptr);
        answer.stop();
        return ran && wizardShown;
    }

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
    QString m_path;
};

TEST_P(TextImportCommand, ImportsTheFileAndASecondImportAddsNothing)
{
    EXPECT_TRUE(CTheDocument::HasCommandHandler(34925));
    RememberMapping();
    ASSERT_TRUE(RunCommand());
    const Counts first = Count();
    EXPECT_TRUE((first == Counts{3, 2, 2})) << first.subjects << " " << first.families << " " << first.folders;
    const std::set<CStringW> tags = Document().GetJobTags();
    EXPECT_EQ(tags, std::set<CStringW>({u"Spring"}));
    for (const CObjectID& subject : Document().GetItems())
        EXPECT_FALSE(Document().GetItemFamily(subject).IsEmpty());

    ASSERT_TRUE(RunCommand());
    const Counts second = Count();
    EXPECT_TRUE(second == first) << second.subjects << " " << second.families << " " << second.folders;
}

INSTANTIATE_TEST_SUITE_P(Stores, TextImportCommand, ::testing::Values(storetest::kJobFile, storetest::kSqlJob),
                         [](const ::testing::TestParamInfo<StoreKind>& info) { return std::string(info.param.name); });

} // namespace
