// A job of 60 pupils through the exports as a user meets them, with the program's own
// message boxes: the yearbook CD by the export wizard, "Export images" of all pictures and of
// one unmatched picture, and the upload to a portal that first answers with a web page, then
// as a portal does. Every window and box is kept as a picture under Xvfb, and what each
// export said is checked: what it wrote, what it left out and why.

#include "controls/messageboxprompts.h"
#include "export/exportcommand.h"
#include "export/exportdlg.h"
#include "export/exportwizard.h"
#include "export/imageexportsettings.h"
#include "export/imagesexportdlg.h"
#include "export/labjob.h"
#include "portal/testportal.h"
#include "portal/upload.h"
#include "sql/portalsettings.h"
#include "support/screenshot.h"

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QListWidget>
#include <QMessageBox>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <QTimer>

#include <deque>
#include <functional>
#include <iostream>
#include <set>

using namespace exporttest;

namespace {

// Answers the windows that come up modal while it lives: each message box of the program's
// own service with the next answer, the export wizard by the function given; a picture of
// each is kept, and the words of each box.
class Answers {
public:
    Answers(const QString& prefix, std::deque<int> answers) : m_prefix(prefix), m_answers(std::move(answers))
    {
        m_previous = SetPromptService(&m_boxes);
        QObject::connect(&m_timer, &QTimer::timeout, [this] { Look(); });
        m_timer.start(20);
    }
    ~Answers() { SetPromptService(m_previous); }

    std::function<void(CExportWizard&)> wizard;
    struct Box {
        QString text;
        QMessageBox::Icon icon;
    };
    std::vector<Box> boxes;
    int pendingAnswers() const { return int(m_answers.size()); }

private:
    void Look()
    {
        QWidget* modal = QApplication::activeModalWidget();
        if (!modal || m_seen.count(modal))
            return;
        if (auto* box = qobject_cast<QMessageBox*>(modal)) {
            m_seen.insert(modal);
            QObject::connect(modal, &QObject::destroyed, &m_timer, [this, modal] { m_seen.erase(modal); });
            boxes.push_back({box->text(), box->icon()});
            testsupport::SaveScreenshot(*box, QStringLiteral("%1-box%2").arg(m_prefix).arg(boxes.size()));
            const int answer = m_answers.empty() ? IDCANCEL : m_answers.front();
            if (!m_answers.empty())
                m_answers.pop_front();
            const QMessageBox::StandardButton button = answer == IDYES  ? QMessageBox::Yes
                                                       : answer == IDNO ? QMessageBox::No
                                                       : answer == IDOK ? QMessageBox::Ok
                                                                        : QMessageBox::Cancel;
            if (QAbstractButton* pressed = box->button(button))
                pressed->click();
            else
                box->reject();
        } else if (auto* run = qobject_cast<CExportDlg*>(modal)) {
            m_seen.insert(modal);
            QObject::connect(modal, &QObject::destroyed, &m_timer, [this, modal] { m_seen.erase(modal); });
            testsupport::SaveScreenshot(*run, m_prefix + QStringLiteral("-run"));
        } else if (auto* shown = qobject_cast<CExportWizard*>(modal)) {
            m_seen.insert(modal);
            QObject::connect(modal, &QObject::destroyed, &m_timer, [this, modal] { m_seen.erase(modal); });
            if (wizard)
                wizard(*shown);
        }
    }

    QString m_prefix;
    std::deque<int> m_answers;
    QMessageBoxPrompts m_boxes;
    PromptService* m_previous = nullptr;
    std::set<QWidget*> m_seen;
    QTimer m_timer;
};

// The yearbook CD of the sample definitions, to the folder "Run" of the path.
void AnswerYearbookWizard(CExportWizard& wizard, const QString& path)
{
    auto* what = qobject_cast<CExportWhatPpg*>(wizard.currentPage());
    ASSERT_TRUE(what);
    what->CategoryBox()->setCurrentIndex(what->CategoryBox()->findText(QStringLiteral("Yearbooks")));
    what->TypeList()->setCurrentRow(0);
    while (wizard.currentId() != CExportWizard::PagePaths) {
        const int before = wizard.currentId();
        wizard.button(QWizard::NextButton)->click();
        ASSERT_NE(wizard.currentId(), before);
    }
    auto* paths = qobject_cast<CExportPathsPpg*>(wizard.currentPage());
    paths->PathEdit()->setText(path);
    paths->FolderEdit()->setText(QStringLiteral("Run"));
    wizard.button(QWizard::FinishButton)->click();
}

void Said(const char* what, const QString& text)
{
    std::cout << "[" << what << "] " << text.toStdString() << "\n";
}

TEST(ExportsOfAJob, SixtyPupilsThroughTheYearbookCdExportImagesAndThePortal)
{
    LabJob job(kJobFile);
    CTheDocument& document = job.Document();
    // Three classes, one named with a letter the code page holds but a disk names in UTF-8.
    const CObjectID classes[] = {job.ClassFolder(), document.AddFolder(CObjectID(), u"6 \u00c9b", CDetailsValues()),
                                 document.AddFolder(CObjectID(), u"7c", CDetailsValues())};
    const char* const lasts[] = {"Dvo\u0159\u00e1k", "Y\u0131lmaz", "Zieli\u0144ski", "\u00c5berg", "\u00c7elik",
                                 "\u00d8deg\u00e5rd", "M\u00fcller", "Brown", "Davis", "Evans",
                                 "Fischer", "Garc\u00eda", "Hansen", "Ito", "Jensen",
                                 "Kowalski", "Larsen", "Moreau", "Novak", "Olsen"};
    const char* const firsts[] = {"Ann", "Bo", "Cara", "Dan", "Eva", "Finn"};
    QList<CObjectID> pupils;
    for (int i = 0; i < 60; ++i) {
        const CObjectID pupil =
            job.AddSubjectIn(classes[i / 20], QString::fromUtf8(firsts[i % 6]), QString::fromUtf8(lasts[i % 20]),
                             QString::number(3001 + i));
        pupils << pupil;
        if (i < 57)
            job.AddImage(pupil);
    }
    // Twelve pictures that no pupil has: 69 pictures in the job.
    QList<CObjectID> unmatched;
    for (int i = 0; i < 12; ++i) {
        QImage pixels(300, 400, QImage::Format_RGB32);
        pixels.fill(qRgb(90, 160, 90));
        CNewImageInfo info;
        ovuImage::CreateImageFromPixels(pixels, &info.Bitmap);
        unmatched << document.AddImage(ImageTypeIndividual, -1, info, 0, nullptr);
    }
    ASSERT_EQ(document.GetAllImages().size(), 69);
    ASSERT_TRUE(document.SaveFile());
    const std::vector<CExportCategory> categories = ReadExportCategories(DataDir() + QStringLiteral("/Exports"));
    const QString out = job.Out();

    // The yearbook CD, with the code page kept when asked.
    {
        Answers answers(QStringLiteral("exportsround-yearbook"), {IDNO, IDOK});
        answers.wizard = [out](CExportWizard& wizard) { AnswerYearbookWizard(wizard, out); };
        OnFileExport(document, nullptr, categories);
        ASSERT_EQ(answers.boxes.size(), 2u);
        Said("yearbook, asked", answers.boxes[0].text);
        Said("yearbook, said", answers.boxes[1].text);
        EXPECT_TRUE(answers.boxes[0].text.contains(QStringLiteral("Dvo\u0159\u00e1k, Y\u0131lmaz, Zieli\u0144ski")));
        EXPECT_TRUE(answers.boxes[1].text.startsWith(
            QStringLiteral("The export finished: 57 of 60 chosen subjects exported, 57 pictures written.\nLeft out, "
                           "3 subjects without a matched picture")))
            << answers.boxes[1].text.toStdString();
    }

    // "Export images": every picture, then the one unmatched picture chosen in the view.
    GetImageExportSettings().Reset();
    const struct {
        const char* name;
        int choice;
        QString said;
    } runs[] = {
        {"all", CImagesExportDlg::ChooseAll,
         QStringLiteral("Finished, 57 exported.\nLeft out: 12 pictures matched to no subject, family or folder")},
        {"selected", CImagesExportDlg::ChooseSelected,
         QStringLiteral("Finished, 0 exported.\nLeft out: 1 picture matched to no subject, family or folder")},
    };
    for (const auto& run : runs) {
        ImagesExportViewState state;
        state.selected = {unmatched.first()};
        CImagesExportDlg dialog(document, state);
        dialog.PathEdit()->setText(out + QStringLiteral("/Pictures-") + QString::fromLatin1(run.name));
        dialog.ChoiceButton(run.choice)->click();
        dialog.show();
        QTest::mouseClick(dialog.StartButton(), Qt::LeftButton);
        Said(run.name, dialog.ResultText());
        EXPECT_TRUE(dialog.ResultText().startsWith(run.said)) << dialog.ResultText().toStdString();
        testsupport::SaveScreenshot(dialog, QStringLiteral("exportsround-images-") + QString::fromLatin1(run.name));
        dialog.reject();
    }

    // The upload: a web page where the job list should be, then a portal that takes the job.
    portaltest::TestPortal portal;
    sql::GetPortalSettings().host = portal.BaseUrl();
    sql::GetPortalSettings().account = QStringLiteral("acct");
    sql::GetPortalSettings().password = QStringLiteral("secret");
    portal::SetUploadDialogHook([](QWidget*, portal::CPortalUploadSettings&) { return true; });
    // The keys the upload makes, made and saved first: the upload then has nothing to save.
    const QByteArray key = QString::fromStdU16String(document.GetOrCreateJobKey()).toUtf8();
    for (const CObjectID& image : document.GetAllImages())
        document.GetOrCreateImageKey(image);
    for (const CObjectID& folder : document.GetFolders())
        document.GetOrCreateFolderKey(folder);
    ASSERT_TRUE(document.SaveFile());
    portal.SetAnswer("GET", "/orvalline/jobs", {200, "OK", "text/html", "<html><body>Sign in<br></body></html>"});
    {
        Answers answers(QStringLiteral("exportsround-portal-webpage"), {IDOK});
        portal::UploadJob(document, nullptr);
        ASSERT_EQ(answers.boxes.size(), 1u);
        Said("portal, web page", answers.boxes[0].text);
        EXPECT_EQ(answers.boxes[0].icon, QMessageBox::Critical);
    }
    portal.SetAnswer("GET", "/orvalline/jobs", {200, "OK", "text/xml", "<jobs/>"});
    portal.SetAnswer("POST", "/orvalline/jobs", {200, "OK", "text/plain", ""});
    portal.SetAnswer("GET", "/orvalline/jobs/" + key + "/images", {200, "OK", "text/xml", "<images/>"});
    portal.SetAnswer("POST", "/orvalline/online/" + key + "?live=1", {200, "OK", "text/plain", ""});
    {
        Answers answers(QStringLiteral("exportsround-portal-upload"), {IDOK});
        portal::UploadJob(document, nullptr);
        ASSERT_EQ(answers.boxes.size(), 1u);
        Said("portal, upload", answers.boxes[0].text);
        EXPECT_EQ(answers.boxes[0].text, QStringLiteral("File upload complete."));
    }
    portal::SetUploadDialogHook({});
}

} // namespace
