// The file dialogs of design files, design graphics and image masks start in the folders the
// path settings keep ("Design Files", "Design Graphics", "Image Masks"), and the folder of the
// file the user chose is what the settings save at exit.

#include "designcanvas.h"

#include "document/ui/bitmapmaskdlg.h"
#include "document/ui/imagemaskdlg.h"
#include "foundation/pathsettings.h"
#include "modes/designer/designgraphicfile.h"
#include "platform/profile.h"
#include "support/dialoganswer.h"

#include <QFileDialog>
#include <QImage>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QTimer>

#include <functional>

using namespace designtest;

namespace {

constexpr int kSaveAs = 33608;

// Answers the next file dialog with the path and tells the folder it opened in.
void AnswerFileDialog(const QString& path, QString* startedIn)
{
    AnswerWhenShown<QFileDialog>([path, startedIn](QFileDialog* dialog) {
        *startedIn = dialog->directory().absolutePath();
        dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"))->setText(path);
        static_cast<QDialog*>(dialog)->accept();
    });
}

QString SavePng(const QString& path)
{
    QImage pixels(8, 8, QImage::Format_RGB32);
    pixels.fill(Qt::gray);
    EXPECT_TRUE(pixels.save(path));
    return path;
}

struct FolderCase;

class DialogFolderTest : public CanvasTest, public ::testing::WithParamInterface<FolderCase> {
public:
    using CanvasTest::frame;
    using CanvasTest::Show;
};

// Runs the dialog as its command does, choosing a file in `chosenFolder`; gives the folder
// the dialog started in.
using RunDialog = QString (*)(DialogFolderTest& test, const QString& chosenFolder);

QString SaveDesignAs(DialogFolderTest& test, const QString& chosenFolder)
{
    test.Show({Inches(1, 1, 1, 1)});
    QString startedIn;
    AnswerFileDialog(chosenFolder + QStringLiteral("/saved.pit"), &startedIn);
    test.frame->OnCommand(kSaveAs);
    EXPECT_TRUE(QFileInfo::exists(chosenFolder + QStringLiteral("/saved.pit")));
    return startedIn;
}

QString ChooseGraphic(DialogFolderTest& test, const QString& chosenFolder)
{
    QString startedIn;
    AnswerFileDialog(SavePng(chosenFolder + QStringLiteral("/picture.png")), &startedIn);
    AnswerWhenShown<CBitmapMaskDlg>([](CBitmapMaskDlg* dialog) { dialog->accept(); });
    EXPECT_TRUE(ChooseGraphicFile(test.frame.get()));
    return startedIn;
}

QString LoadImageMask(DialogFolderTest&, const QString& chosenFolder)
{
    CImageMaskDlg dialog(nullptr);
    QString startedIn;
    const QString file = SavePng(chosenFolder + QStringLiteral("/mask.png"));
    dialog.SetFileChooser([&](const QString& folder, QString& path) {
        startedIn = folder;
        path = file;
        return true;
    });
    dialog.OnCommand(CImageMaskDlg::Load);
    EXPECT_TRUE(dialog.GetMask());
    return startedIn;
}

struct FolderCase {
    const char* value;
    LastUsedFolder folder;
    RunDialog run;
};
void PrintTo(const FolderCase& c, std::ostream* out) { *out << c.value; }

TEST_P(DialogFolderTest, StartsInTheSavedFolderAndSavesTheChosenOne)
{
    const QString section = QStringLiteral("Paths");
    const QString value = QString::fromLatin1(GetParam().value);
    QTemporaryDir saved, chosen;
    WriteProfileString(section, value, saved.path());
    LoadPathSettings();

    EXPECT_EQ(GetParam().run(*this, chosen.path()), saved.path());
    EXPECT_EQ(LastFolder(GetParam().folder), chosen.path());
    SavePathSettings();
    EXPECT_EQ(GetProfileString(section, value), chosen.path());

    LastFolder(GetParam().folder).clear();
    SavePathSettings();
}

INSTANTIATE_TEST_SUITE_P(Dialogs, DialogFolderTest,
                         ::testing::Values(FolderCase{"Design Files", LastUsedFolder::DesignFiles, &SaveDesignAs},
                                           FolderCase{"Design Graphics", LastUsedFolder::DesignGraphics,
                                                      &ChooseGraphic},
                                           FolderCase{"Image Masks", LastUsedFolder::ImageMasks, &LoadImageMask}));

} // namespace
