// The import from disk's "Set&up ..." and "using &mask ...": the setup opens on the job's
// kind of store, and the masked add lists the files of the pattern within the numbers.

#include "importjob.h"

#include "import/imagesimportoptions.h"
#include "modes/images/imagesfromdiskdlg.h"
#include "modes/images/imagesfromdiskmaskeddlg.h"
#include "modes/images/importsetupdlgs.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QFile>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <functional>

#include <gtest/gtest.h>

namespace {

using namespace importtest;

// Runs `answer` on the first modal dialog of the class T that shows.
template <class T>
class ModalAnswer {
public:
    // A modal dialog holds its caller in a nested event loop, so the answer comes from a timer
    // that fires inside that loop. Construct this before the click that opens the dialog, because
    // the click does not return until the dialog closes.
    explicit ModalAnswer(std::function<void(T&)> answer) : m_answer(std::move(answer))
    {
        QObject::connect(&m_timer, &QTimer::timeout, [this] {
            if (auto* dialog = qobject_cast<T*>(QApplication::activeModalWidget())) {
                // Stopping first makes the answer run once: should it spin an event loop itself,
                // no later tick can call it again, and `shown` stays at 1.
                m_timer.stop();
                ++shown;
                m_answer(*dialog);
            }
        });
        m_timer.start(10);
    }
    int shown = 0;

private:
    std::function<void(T&)> m_answer;
    QTimer m_timer;
};

class ImagesFromDiskSetup : public ::testing::TestWithParam<StoreKind> {
protected:
    void SetUp() override
    {
        // A skip returns from here with both pointers still null. TearDown runs all the same, and
        // resetting null pointers does nothing.
        if (GetParam().kind == CTheDocument::StoreSql && !sqltest::FindPrivateServer())
            GTEST_SKIP() << sqltest::NoServerMessage();
        m_job = std::make_unique<ImportJob>(GetParam());
        m_dialog = std::make_unique<CImagesFromDiskDlg>(m_job->Document());
        m_dialog->show();
    }
    void TearDown() override
    {
        // The dialog was built on the job's document, so it has to go before the job.
        m_dialog.reset();
        m_job.reset();
    }
    void Click(int id)
    {
        // Buttons are found by object name, which is the control's id in decimal. A failed
        // assertion leaves only this helper, not the calling test.
        auto* button = m_dialog->findChild<QAbstractButton*>(QString::number(id));
        ASSERT_TRUE(button && button->isEnabled()) << id;
        button->click();
    }

    std::unique_ptr<ImportJob> m_job;
    std::unique_ptr<CImagesFromDiskDlg> m_dialog;
};

TEST_P(ImagesFromDiskSetup, TheSetupKnowsAnSqlJobKeepsPreviewsOnly)
{
    // With the stored setting off, a ticked box must come from the SQL job and not from the
    // setting.
    GetImagesFromDiskSettings().Reference = false;
    // These starting values equal what a file job expects, so there only the check of `shown`
    // proves that the box was looked at.
    bool enabled = true;
    bool checked = false;
    ModalAnswer<CImagesFromDiskSetupDlg> answer([&](CImagesFromDiskSetupDlg& setup) {
        auto* reference = qobject_cast<QCheckBox*>(setup.Control(CImagesFromDiskSetupDlg::IdReference));
        enabled = reference->isEnabled();
        checked = reference->isChecked();
        setup.reject();
    });
    Click(CImagesFromDiskDlg::IdSetup);
    EXPECT_EQ(answer.shown, 1);
    const bool sql = GetParam().kind == CTheDocument::StoreSql;
    EXPECT_EQ(enabled, !sql);
    EXPECT_EQ(checked, sql);
}

TEST_P(ImagesFromDiskSetup, TheMaskedAddListsThePatternsFilesWithinTheNumbers)
{
    QTemporaryDir folder;
    // 0001 and 0005 lie just outside the numbers 2 to 4, IMG_0003.png differs only in its
    // extension, and other.jpg lacks the prefix.
    for (const char* name : {"IMG_0001.jpg", "IMG_0002.jpg", "IMG_0003.jpg", "IMG_0004.jpg", "IMG_0005.jpg", "IMG_0003.png",
                             "other.jpg"}) {
        QFile file(folder.filePath(QString::fromLatin1(name)));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    }
    ModalAnswer<CImagesFromDiskMaskedDlg> answer([&](CImagesFromDiskMaskedDlg& masked) {
        masked.Edit(CImagesFromDiskMaskedDlg::IdPath)->setText(folder.path());
        masked.Edit(CImagesFromDiskMaskedDlg::IdPrefix)->setText(QStringLiteral("IMG_"));
        // Four digits turn number 2 into 0002, which with the empty suffix gives IMG_0002.jpg.
        masked.Edit(CImagesFromDiskMaskedDlg::IdWidth)->setText(QStringLiteral("4"));
        masked.Edit(CImagesFromDiskMaskedDlg::IdSuffix)->clear();
        masked.Edit(CImagesFromDiskMaskedDlg::IdExtension)->setText(QStringLiteral("jpg"));
        masked.Edit(CImagesFromDiskMaskedDlg::IdFrom)->setText(QStringLiteral("2"));
        masked.Edit(CImagesFromDiskMaskedDlg::IdTo)->setText(QStringLiteral("4"));
        masked.accept();
    });
    Click(CImagesFromDiskDlg::IdMasked);
    EXPECT_EQ(answer.shown, 1);
    QStringList listed;
    QList<int> numbers;
    for (int row = 0; row < m_dialog->GetRowCount(); ++row) {
        listed << QFileInfo(m_dialog->GetRowPath(row)).fileName();
        numbers << m_dialog->GetRowNumber(row);
    }
    // Both ends of the range count, the rows come in rising order, and each row's number is the
    // one in its file name.
    EXPECT_EQ(listed, QStringList({QStringLiteral("IMG_0002.jpg"), QStringLiteral("IMG_0003.jpg"), QStringLiteral("IMG_0004.jpg")}));
    EXPECT_EQ(numbers, QList<int>({2, 3, 4}));
}

INSTANTIATE_TEST_SUITE_P(Stores, ImagesFromDiskSetup, ::testing::Values(kJobFile, kSqlJob),
                         [](const testing::TestParamInfo<StoreKind>& info) { return std::string(info.param.name); });

} // namespace
