// The images view's commands that bring pictures from outside or copy chroma keys: a
// background or mask from a file, edit image in the external editor, and the chroma-key
// copy, paste, undo and redo. Each change is found in the job after it was opened again.

#include "imagesjob.h"

#include "support/externaleditor.h"
#include "imaging/bitmapsources.h"

#include <QFile>
#include <QTimer>

using namespace imagestest;

namespace {

// Gives each test a fresh job with three images and an open view, once per store kind. Tests act
// through View(), check through Document(), and most call m_job->Reopen() before the last checks,
// so that those see what was stored. Document() and View() ask m_job again on each call instead of
// keeping a reference.
class ImagesEditCommands : public ::testing::TestWithParam<StoreKind> {
protected:
    void SetUp() override
    {
        // The skip comes before m_job is built, so TearDown may find it null; resetting a null
        // unique_ptr does nothing.
        if (GetParam().kind == CTheDocument::StoreSql && !sqltest::FindPrivateServer())
            GTEST_SKIP() << sqltest::NoServerMessage();
        ASSERT_TRUE(m_files.isValid());
        m_job = std::make_unique<ImagesJob>(GetParam());
        m_ids = m_job->AddImages(3);
        m_job->ShowView(3, 1);
    }
    void TearDown() override { m_job.reset(); }

    CTheDocument& Document() { return m_job->Document(); }
    CImagesView& View() { return m_job->View(); }
    QString File(const QString& name) const { return m_files.filePath(name); }
    // A command the view gives no answer for counts as disabled, so a false result covers both
    // cases.
    bool Enabled(int id) { return View().OnUpdateCommand(id).value_or(false); }

    // Writes a 40 by 30 picture of one colour into the temporary folder and returns its full path.
    // QImage picks the format from the suffix in the name. A failed save is recorded as a test
    // failure, yet the path is still returned.
    QString Picture(const QString& name, QColor colour)
    {
        QImage pixels(40, 30, QImage::Format_RGB32);
        pixels.fill(colour);
        const QString file = File(name);
        EXPECT_TRUE(pixels.save(file));
        return file;
    }

    // Declared before m_job, so the folder outlives the job even without the reset in TearDown.
    QTemporaryDir m_files;
    std::unique_ptr<ImagesJob> m_job;
    QList<CObjectID> m_ids;
};

TEST_P(ImagesEditCommands, ABackgroundOrMaskFromAFileGoesToEverySelectedImageAndStays)
{
    View().GetList().SelectCell(-1, false);
    EXPECT_FALSE(Enabled(ImagesCommand::BackgroundSet)) << "nothing selected";
    View().SelectImages({m_ids.at(0), m_ids.at(1)});
    EXPECT_TRUE(Enabled(ImagesCommand::BackgroundSet));
    EXPECT_TRUE(Enabled(ImagesCommand::MaskSet));

    // The first argument chooses the target: false sets the background, true the mask.
    ASSERT_TRUE(View().SetFromFile(false, Picture(QStringLiteral("blue.png"), Qt::blue)));
    ASSERT_TRUE(View().SetFromFile(true, Picture(QStringLiteral("mask.png"), Qt::black)));
    const CObjectID background = Document().GetImageBackgroundId(m_ids.at(0));
    const CObjectID mask = Document().GetImageMaskId(m_ids.at(0));
    // Without these two checks, empty ids would match each other after reopening and the loop
    // below would prove nothing.
    ASSERT_FALSE(background.IsEmpty());
    ASSERT_FALSE(mask.IsEmpty());

    m_job->Reopen();
    // Both images must carry the same id, so one loaded picture serves the whole selection.
    for (int i : {0, 1}) {
        EXPECT_EQ(Document().GetImageBackgroundId(m_ids.at(i)), background) << i;
        EXPECT_TRUE(Document().IsImageBackgroundOn(m_ids.at(i))) << i;
        EXPECT_EQ(Document().GetImageMaskId(m_ids.at(i)), mask) << i;
        EXPECT_TRUE(Document().IsImageMaskOn(m_ids.at(i))) << i;
    }
    EXPECT_TRUE(Document().GetImageBackgroundId(m_ids.at(2)).IsEmpty()) << "not selected";
    EXPECT_FALSE(Document().GetImageBackgroundBitmap(m_ids.at(0)) == nullptr) << "the picture is in the job";
}

TEST_P(ImagesEditCommands, AFileThatDoesNotLoadChangesNoImage)
{
    // This file exists and has a picture's suffix but no picture data; the second call below names
    // a file that does not exist.
    QFile text(File(QStringLiteral("notapicture.png")));
    ASSERT_TRUE(text.open(QIODevice::WriteOnly));
    text.write("plain text");
    text.close();
    View().SelectImages({m_ids.at(0), m_ids.at(1)});
    EXPECT_FALSE(View().SetFromFile(false, text.fileName()));
    EXPECT_FALSE(View().SetFromFile(true, File(QStringLiteral("missing.png"))));
    for (const CObjectID& image : m_ids) {
        EXPECT_TRUE(Document().GetImageBackgroundId(image).IsEmpty());
        EXPECT_TRUE(Document().GetImageMaskId(image).IsEmpty());
    }
}

// A profile key, as both stores keep it; switched off, so that no picture is keyed.
ChromaKey Key(const char* profile, QList<ChromaKeySample> opaque, QList<ChromaKeySample> garbage)
{
    ChromaKey key;
    key.Kind = 1;
    key.IsOn = false;
    key.Profile = profile;
    key.Opaque = std::move(opaque);
    key.Garbage = std::move(garbage);
    return key;
}

TEST_P(ImagesEditCommands, PasteGivesTheCopiedKeyWithEachImagesOwnRegionsAndUndoes)
{
    const ChromaKeySample a{1, 2, 3, 4, 5};
    const ChromaKeySample b{6, 7, 8, 9, 10};
    // The first image has only an opaque sample and the second only a garbage sample, so a paste
    // that also carried regions over would show at once.
    Document().SetImageChromaKey(m_ids.at(0), Key("green screen", {a}, {}));
    ChromaKey second = Key("blue screen", {}, {b});
    Document().SetImageChromaKey(m_ids.at(1), second);
    // Closes the preparation as a step of its own; otherwise the undo below could take back these
    // keys along with the paste.
    Document().CommitUndoStep();
    // Read back so that the comparisons after undo use the key as the document returns it, not as
    // it was built here.
    second = Document().GetImageChromaKey(m_ids.at(1));
    const ChromaKey third = Document().GetImageChromaKey(m_ids.at(2));

    View().SelectImage(m_ids.at(0));
    EXPECT_FALSE(Enabled(EditCommand::Copy)) << "only with the chroma-key tool";
    View().SetTool(CImagesView::ToolChromaKey);
    ASSERT_TRUE(Enabled(EditCommand::Copy));
    View().OnCommand(EditCommand::Copy);
    // The selection moves off the source after copying, so the paste reaches only the second and
    // third images.
    View().SelectImages({m_ids.at(1), m_ids.at(2)});
    View().OnCommand(EditCommand::Paste);

    const ChromaKey pasted = Document().GetImageChromaKey(m_ids.at(1));
    EXPECT_EQ(pasted.Profile, CStringA("green screen"));
    EXPECT_TRUE(pasted.Opaque.isEmpty()) << "the image's own regions stay";
    EXPECT_EQ(pasted.Garbage, QList<ChromaKeySample>{b});
    EXPECT_EQ(Document().GetImageChromaKey(m_ids.at(2)).Profile, CStringA("green screen"));

    ASSERT_TRUE(Enabled(EditCommand::Undo));
    View().OnCommand(EditCommand::Undo);
    EXPECT_TRUE(Document().GetImageChromaKey(m_ids.at(1)) == second) << "one step for the whole paste";
    EXPECT_TRUE(Document().GetImageChromaKey(m_ids.at(2)) == third);
    ASSERT_TRUE(Enabled(EditCommand::Redo));
    View().OnCommand(EditCommand::Redo);
    // Redo has to bring back the whole key, the kept garbage sample included, not just the profile
    // name.
    EXPECT_TRUE(Document().GetImageChromaKey(m_ids.at(1)) == pasted);

    m_job->Reopen();
    EXPECT_EQ(Document().GetImageChromaKey(m_ids.at(1)).Profile, CStringA("green screen"));
    EXPECT_EQ(Document().GetImageChromaKey(m_ids.at(2)).Profile, CStringA("green screen"));
}

TEST_P(ImagesEditCommands, CopyAndPasteWithoutTheChromaKeyToolChangeNothing)
{
    // Gives the first image a key that would show on the second if copy and paste worked here.
    Document().SetImageChromaKey(m_ids.at(0), Key("green screen", {}, {}));
    Document().CommitUndoStep();
    const ChromaKey before = Document().GetImageChromaKey(m_ids.at(1));
    View().SelectImages({m_ids.at(0), m_ids.at(1)});
    View().OnCommand(EditCommand::Copy);
    View().OnCommand(EditCommand::Paste);
    EXPECT_TRUE(Document().GetImageChromaKey(m_ids.at(1)) == before);
    // A step has been committed above, so undo is off because of the tool and not for want of a
    // step.
    EXPECT_FALSE(Enabled(EditCommand::Undo)) << "only with the chroma-key tool";
}

TEST_P(ImagesEditCommands, FaceLinesToggleWithACheckMark)
{
    GetOptions().FaceLinesOn = true;
    ASSERT_TRUE(Enabled(ImagesCommand::ShowFaceLines));
    EXPECT_TRUE(View().IsCommandChecked(ImagesCommand::ShowFaceLines));
    View().OnCommand(ImagesCommand::ShowFaceLines);
    EXPECT_FALSE(GetOptions().FaceLinesOn);
    EXPECT_FALSE(View().IsCommandChecked(ImagesCommand::ShowFaceLines));
}

TEST_P(ImagesEditCommands, AnEditedPictureReplacesTheImagesAndCountsAsARetouch)
{
    View().SelectImage(m_ids.at(1));
    GetOptions().EditImageEXE.clear();
    EXPECT_FALSE(Enabled(ImagesCommand::EditImage)) << "no editor set";
    GetOptions().EditImageEXE = testeditor::WriteEditorScript(m_files.path(), false);
    ASSERT_TRUE(Enabled(ImagesCommand::EditImage));

    // Set up before the command runs: the test waits for nothing afterwards, so the edit must be
    // finished when OnCommand returns.
    testeditor::ContinueWhenEdited(m_files.path());
    View().OnCommand(ImagesCommand::EditImage);

    m_job->Reopen();
    // Job files keep no retouches.
    EXPECT_EQ(Document().IsImageRetouched(m_ids.at(1)), GetParam().kind == CTheDocument::StoreSql);
    EXPECT_FALSE(Document().IsImageRetouched(m_ids.at(0)));
    const QImage edited = BitmapToQImage(Document().GetFinalBitmap(m_ids.at(1)));
    ASSERT_FALSE(edited.isNull());
    EXPECT_EQ(edited.size(), QSize(40, 30));
    // The middle of a 40 by 30 picture. The bounds below accept a near red, such as 250, 5, 5,
    // rather than one exact value.
    const QColor centre = edited.pixelColor(20, 15);
    EXPECT_TRUE(centre.red() > 240 && centre.green() < 16 && centre.blue() < 16) << centre.name().toStdString();
}

// Runs each test above once per store and ends its name with the store's name, which GoogleTest
// requires to be unique and free of special characters.
INSTANTIATE_TEST_SUITE_P(Stores, ImagesEditCommands, ::testing::Values(kJobFile, kSqlJob),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
