// The external image editor run for real: small shell scripts stand in for the editor, and
// the test ends the wait as the user would, with Continue or Esc in the wait box, once the
// script has done its work.

#include "document/ui/editimage.h"
#include "document/ui/waitdlg.h"
#include "platform/prompt.h"
#include "support/optionsscope.h"
#include "support/screenshot.h"

#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QImageReader>
#include <QLabel>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QWindow>

#include <gtest/gtest.h>

#include <cerrno>
#include <functional>
#include <ostream>

namespace {

constexpr int kGiveUpMilliseconds = 20000;

ovuImage::ImagePtr Picture(const QImage& pixels, const QString& file)
{
    EXPECT_TRUE(pixels.save(file));
    ovuImage::ImagePtr image;
    EXPECT_EQ(ovuImage::CreateImage(&image), S_OK);
    EXPECT_EQ(image->LoadFile(file, 24), S_OK);
    return image;
}

QImage Filled(int width, int height, Qt::GlobalColor color)
{
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(color);
    return image;
}

LONG WidthOf(const ovuImage::ImagePtr& image)
{
    LONG width = 0;
    image->GetWidth(&width);
    return width;
}

CWaitDlg* ShownWaitBox()
{
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        if (auto* wait = qobject_cast<CWaitDlg*>(widget); wait && wait->isVisible())
            return wait;
    }
    return nullptr;
}

class EditImage : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(m_dir.isValid()); }

    QString File(const QString& name) const { return m_dir.filePath(name); }

    // The editor: a script that runs the body and then lists its arguments and its working
    // folder in "args.txt", written last, so the test knows the editor is done.
    void SetEditor(const QString& body)
    {
        const QString script = File(QStringLiteral("editor.sh"));
        QFile file(script);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(QStringLiteral("#!/bin/sh\n%1\n"
                                  "{ printf '%s\\n' \"$@\"; pwd; } > '%2.tmp' && mv '%2.tmp' '%2'\n")
                       .arg(body, File(QStringLiteral("args.txt")))
                       .toUtf8());
        file.close();
        file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        GetOptions().EditImageEXE = script;
    }

    // What the editor was given (its arguments, then its working folder); empty until it
    // has run.
    QStringList EditorLog() const
    {
        QFile file(File(QStringLiteral("args.txt")));
        if (!file.open(QIODevice::ReadOnly))
            return {};
        return QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    }

    // Runs the edit; once the editor has run, `whileWaiting` looks at the wait box and ends
    // the wait. A wait that does not end fails the test rather than hanging it.
    bool Edit(CEditImage& edit, QWidget* parent, const std::function<void(CWaitDlg&)>& whileWaiting)
    {
        QElapsedTimer clock;
        clock.start();
        bool done = false;
        QTimer poll;
        QObject::connect(&poll, &QTimer::timeout, [&] {
            CWaitDlg* wait = ShownWaitBox();
            if (!wait)
                return;
            if (clock.elapsed() > kGiveUpMilliseconds) {
                ADD_FAILURE() << "the wait did not end";
                emit wait->continued();
                return;
            }
            if (done || EditorLog().isEmpty())
                return;
            done = true;
            whileWaiting(*wait);
        });
        poll.start(10);
        return edit.DoIt(parent);
    }

    testsupport::OptionsScope m_options;
    QTemporaryDir m_dir;
};

// Continue pressed through the window system, so a wait box blocked by a modal parent would
// never see the click.
void PressContinue(CWaitDlg& wait)
{
    QPushButton* button = wait.continueButton();
    ASSERT_TRUE(wait.windowHandle());
    QTest::mouseClick(wait.windowHandle(), Qt::LeftButton, Qt::NoModifier,
                      button->mapTo(&wait, button->rect().center()));
}

TEST_F(EditImage, HandsEveryPathToTheEditorAsItsOwnArgumentInKeyOrder)
{
    ASSERT_TRUE(QDir(m_dir.path()).mkpath(QStringLiteral("with space/sub")));
    // Forward slashes are the separators here and reach the editor as they are.
    const QString nested = File(QStringLiteral("with space/sub/b.png"));
    const QString plain = File(QStringLiteral("a.png"));
    SetEditor(QString());

    CEditImage edit;
    edit.AddFile(QStringLiteral("b"), nested);
    edit.AddFile(QStringLiteral("a"), plain);
    EXPECT_EQ(edit.GetKeys(), (QStringList{QStringLiteral("a"), QStringLiteral("b")}));
    EXPECT_TRUE(edit.Contains(QStringLiteral("b")));
    EXPECT_FALSE(edit.Contains(QStringLiteral("B")));

    ASSERT_TRUE(Edit(edit, nullptr, [](CWaitDlg& wait) { wait.continueButton()->click(); }));
    EXPECT_EQ(EditorLog(),
              (QStringList{plain, nested, QDir(QCoreApplication::applicationDirPath()).absolutePath()}));
}

struct WaitCase {
    const char* name;
    bool modalParent;
    bool disabledBefore;
    bool escape; // ends the wait with Esc rather than Continue
};

void PrintTo(const WaitCase& c, std::ostream* out) { *out << c.name; }

class EditImageWait : public EditImage, public ::testing::WithParamInterface<WaitCase> {};

TEST_P(EditImageWait, DisablesTheParentUntilTheUserEndsTheWait)
{
    const WaitCase& c = GetParam();
    const QString path = File(QStringLiteral("pic.png"));
    ASSERT_TRUE(Filled(8, 8, Qt::red).save(path));
    SetEditor(QString());

    QDialog parent;
    parent.resize(400, 300);
    parent.setModal(c.modalParent);
    parent.show();
    if (c.disabledBefore)
        parent.setEnabled(false);

    CEditImage edit;
    edit.AddFile(QStringLiteral("pic"), path);
    bool looked = false;
    const bool done = Edit(edit, &parent, [&](CWaitDlg& wait) {
        looked = true;
        EXPECT_FALSE(parent.isEnabled());
        EXPECT_TRUE(wait.isEnabled());
        EXPECT_EQ(wait.textLabel()->text(), QStringLiteral("Editing image(s) ... when finished click on Continue"));
        EXPECT_EQ(wait.continueButton()->text(), QStringLiteral("Continue"));
        EXPECT_EQ(wait.frameGeometry().center(), parent.frameGeometry().center());
        testsupport::SaveScreenshot(wait, QStringLiteral("waitdlg"));
        if (c.escape) {
            QTest::keyClick(&wait, Qt::Key_Escape);
            // The box only reports; its owner removes it.
            EXPECT_TRUE(wait.isVisible());
        } else {
            PressContinue(wait);
        }
    });
    EXPECT_TRUE(done);
    EXPECT_TRUE(looked);
    EXPECT_FALSE(ShownWaitBox());
    EXPECT_EQ(parent.isEnabled(), !c.disabledBefore);
}

INSTANTIATE_TEST_SUITE_P(Cases, EditImageWait,
                         ::testing::Values(WaitCase{"ContinueOverAnEnabledWindow", false, false, false},
                                           WaitCase{"ContinueOverAModalDialog", true, false, false},
                                           WaitCase{"EscapeOverAWindowDisabledBefore", false, true, true}),
                         [](const auto& info) { return std::string(info.param.name); });

struct StartFailureCase {
    const char* name;
    bool exists; // the file is there but cannot be run
    int error;
};

void PrintTo(const StartFailureCase& c, std::ostream* out) { *out << c.name; }

class EditImageStartFailure : public EditImage, public ::testing::WithParamInterface<StartFailureCase> {};

TEST_P(EditImageStartFailure, ShowsTheEditorAndTheSystemsReasonAndFails)
{
    const QString program = File(QStringLiteral("editor"));
    if (GetParam().exists) {
        QFile file(program);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("#!/bin/sh\n");
    }
    GetOptions().EditImageEXE = program;
    const QString path = File(QStringLiteral("pic.png"));
    ASSERT_TRUE(Filled(8, 8, Qt::red).save(path));

    ScriptedPrompts prompts;
    prompts.answer(IDOK);
    QWidget parent;
    CEditImage edit;
    edit.AddFile(QStringLiteral("pic"), path);
    EXPECT_FALSE(edit.DoIt(&parent));
    ASSERT_EQ(prompts.asked().size(), 1u);
    EXPECT_EQ(prompts.asked()[0].text,
              QStringLiteral("Application: ") + program + QStringLiteral("\nError: ") + qt_error_string(GetParam().error));
    EXPECT_EQ(prompts.asked()[0].style & MB_ICONMASK, MB_ICONERROR);
    EXPECT_TRUE(parent.isEnabled());
    EXPECT_FALSE(edit.GetEditedImage(QStringLiteral("pic")));
}

INSTANTIATE_TEST_SUITE_P(Cases, EditImageStartFailure,
                         ::testing::Values(StartFailureCase{"Missing", false, ENOENT},
                                           StartFailureCase{"NotExecutable", true, EACCES}),
                         [](const auto& info) { return std::string(info.param.name); });

// Only a new modification time counts as an edit, and an edit that does not load is none.
TEST_F(EditImage, OnlyFilesWithANewModificationTimeComeBack)
{
    const QString same = File(QStringLiteral("same.png"));
    const QString changed = File(QStringLiteral("changed.png"));
    const QString broken = File(QStringLiteral("broken.png"));
    const QString edited = File(QStringLiteral("edited.png"));
    for (const QString& path : {same, changed, broken})
        ASSERT_TRUE(Filled(8, 8, Qt::red).save(path));
    ASSERT_TRUE(Filled(30, 8, Qt::green).save(edited));
    // Saved without changes: rewritten, modification time kept. The others are written a
    // moment later, so that their time cannot equal the one taken before.
    SetEditor(QStringLiteral("touch -r \"$1\" '%1.ref' && cp \"$1\" '%1.copy' && cp '%1.copy' \"$1\" "
                             "&& touch -r '%1.ref' \"$1\"\n"
                             "sleep 0.05\ncp '%2' \"$2\"\necho 'not a picture' > \"$3\"")
                  .arg(File(QStringLiteral("same")), edited));

    {
        CEditImage edit;
        edit.AddFile(QStringLiteral("1 same"), same);
        edit.AddFile(QStringLiteral("2 changed"), changed);
        edit.AddFile(QStringLiteral("3 broken"), broken);
        ASSERT_TRUE(Edit(edit, nullptr, [](CWaitDlg& wait) { wait.continueButton()->click(); }));
        EXPECT_FALSE(edit.GetEditedImage(QStringLiteral("1 same")));
        const ovuImage::ImagePtr back = edit.GetEditedImage(QStringLiteral("2 changed"));
        ASSERT_TRUE(back);
        EXPECT_EQ(WidthOf(back), 30);
        EXPECT_FALSE(edit.GetEditedImage(QStringLiteral("3 broken")));
        EXPECT_FALSE(edit.GetEditedImage(QStringLiteral("unknown")));
    }
    // Files registered by path are the user's: never deleted.
    for (const QString& path : {same, changed, broken})
        EXPECT_TRUE(QFileInfo::exists(path)) << path.toStdString();
}

TEST_F(EditImage, APictureIsEditedAsATemporaryTiffThatLastsUntilTheEditIsOver)
{
    const QString edited = File(QStringLiteral("edited.tif"));
    ASSERT_TRUE(Filled(30, 8, Qt::green).save(edited, "tiff"));
    SetEditor(QStringLiteral("sleep 0.05\ncp '%1' \"$1\"").arg(edited));

    QString temporary;
    {
        CEditImage edit;
        ASSERT_TRUE(edit.AddImage(QStringLiteral("pic"), Picture(Filled(8, 6, Qt::red), File(QStringLiteral("pic.png")))));
        EXPECT_TRUE(edit.Contains(QStringLiteral("pic")));
        ASSERT_TRUE(Edit(edit, nullptr, [&](CWaitDlg& wait) {
            temporary = EditorLog().value(0);
            const QFileInfo file(temporary);
            EXPECT_TRUE(file.exists());
            EXPECT_EQ(file.absolutePath(), QDir(QDir::tempPath()).absolutePath());
            EXPECT_TRUE(file.fileName().startsWith(QStringLiteral("~ov"))) << temporary.toStdString();
            EXPECT_EQ(file.suffix(), QStringLiteral("tif"));
            wait.continueButton()->click();
        }));
        ASSERT_FALSE(temporary.isEmpty());
        const ovuImage::ImagePtr back = edit.GetEditedImage(QStringLiteral("pic"));
        ASSERT_TRUE(back);
        EXPECT_EQ(WidthOf(back), 30);
        EXPECT_TRUE(QFileInfo::exists(temporary));
    }
    EXPECT_FALSE(QFileInfo::exists(temporary));
}

// What the editor is handed for a picture is the picture itself, as a TIFF file.
TEST_F(EditImage, TheTemporaryFileHoldsThePictureAsTiff)
{
    SetEditor(QString());
    CEditImage edit;
    ASSERT_TRUE(edit.AddImage(QStringLiteral("pic"), Picture(Filled(8, 6, Qt::red), File(QStringLiteral("pic.png")))));
    QImageReader reader;
    ASSERT_TRUE(Edit(edit, nullptr, [&](CWaitDlg& wait) {
        reader.setFileName(EditorLog().value(0));
        reader.setDecideFormatFromContent(true);
        EXPECT_EQ(reader.format(), QByteArray("tiff"));
        EXPECT_EQ(reader.read().convertToFormat(QImage::Format_RGB32), Filled(8, 6, Qt::red));
        wait.continueButton()->click();
    }));
    // Opened and closed in the editor without a change.
    EXPECT_FALSE(edit.GetEditedImage(QStringLiteral("pic")));
}

TEST_F(EditImage, RegisteringAKeyAgainDropsTheTemporaryFileOfTheOldEntry)
{
    SetEditor(QString());
    const QString path = File(QStringLiteral("pic.png"));
    QString first;
    {
        CEditImage edit;
        ASSERT_TRUE(edit.AddImage(QStringLiteral("pic"), Picture(Filled(8, 6, Qt::red), path)));
        ASSERT_TRUE(Edit(edit, nullptr, [&](CWaitDlg& wait) {
            first = EditorLog().value(0);
            wait.continueButton()->click();
        }));
        ASSERT_TRUE(QFileInfo::exists(first));
        edit.AddFile(QStringLiteral("pic"), path);
        EXPECT_FALSE(QFileInfo::exists(first));
    }
    EXPECT_TRUE(QFileInfo::exists(path));
}

TEST_F(EditImage, TheEditorIsSetWhenTheOptionsNameOne)
{
    GetOptions().EditImageEXE.clear();
    EXPECT_FALSE(CEditImage::IsEditorSet());
    GetOptions().EditImageEXE = QStringLiteral("/usr/bin/editor");
    EXPECT_TRUE(CEditImage::IsEditorSet());
}

} // namespace
