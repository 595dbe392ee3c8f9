// The graphic value dialog driven as a user would: the buttons it allows, files picked as
// bitmaps and vector pictures, the transparency colour picked in the preview, masks, the
// external editor and what the dialog hands back.

#include "document/resources/graphicsettings.h"
#include "document/ui/graphicdlg.h"
#include "support/printers.h"
#include "support/screenshot.h"

#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QImage>
#include <QPainter>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

namespace {

// COLORREF keeps red in its lowest byte and blue in its third, the reverse of Qt's 0xRRGGBB, so
// full red is 0x0000FF and full blue is 0xFF0000.
constexpr DWORD kRed = 0x0000FF; // COLORREF
constexpr DWORD kBlue = 0xFF0000;

// A wide picture, red on the left half and blue on the right, so that the fitted preview
// leaves room above and below it.
QImage RedBlue()
{
    // RGB32 stores no alpha, so the file saved from this image is opaque and brings no mask of its
    // own when it is picked.
    QImage image(200, 50, QImage::Format_RGB32);
    image.fill(Qt::blue);
    QPainter painter(&image);
    // Covers x from 0 to 99 and leaves 100 to 199 blue, so the left corners of the shown picture
    // are red and the right ones blue.
    painter.fillRect(0, 0, 100, 50, Qt::red);
    return image;
}

// Loads a file through the program's own image class, for tests that start the dialog with a
// value. Failures are recorded with EXPECT because the ASSERT macros cannot be used in a function
// that returns a value.
ovuImage::ImagePtr Picture(const QString& file)
{
    ovuImage::ImagePtr image;
    EXPECT_EQ(ovuImage::CreateImage(&image), S_OK);
    EXPECT_EQ(image->LoadFile(file, 24), S_OK);
    return image;
}

// Writes the sample files anew for each test and gives back the shared settings afterwards. The
// dialogs never open a real file, mask or editor window here; the services made by Picking answer
// in their place.
class GraphicDialog : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        ASSERT_TRUE(RedBlue().save(File("redblue.png")));
        // ARGB32 gives this PNG an alpha channel, which redblue.png lacks. Its 40 pixel width also
        // tells it from the 200 pixel picture after an edit.
        QImage alpha(40, 40, QImage::Format_ARGB32);
        alpha.fill(QColor(0, 128, 0, 255));
        QPainter(&alpha).fillRect(0, 0, 20, 40, Qt::transparent);
        ASSERT_TRUE(alpha.save(File("alpha.png")));
        QFile svg(File("drawing.svg"));
        ASSERT_TRUE(svg.open(QIODevice::WriteOnly));
        svg.write("<svg xmlns='http://www.w3.org/2000/svg' width='60' height='30'>"
                  "<rect width='60' height='30' fill='orange'/></svg>");
        svg.close();
        QFile text(File("notes.txt"));
        ASSERT_TRUE(text.open(QIODevice::WriteOnly));
        // The file is closed, and so written out, when the local goes out of scope at the end of
        // SetUp, before the test body reads it.
        text.write("not a picture");
    }
    // Picking a file writes its folder into the shared settings, so even a test that sets nothing
    // itself would otherwise change them for the next one.
    void TearDown() override { GraphicSettings::Current() = m_saved; }

    QString File(const char* name) const { return m_dir.filePath(QString::fromLatin1(name)); }

    // Services that pick the file given and the mask given.
    CGraphicDlgServices Picking(const QString& file, ovuImage::ImagePtr mask = nullptr)
    {
        CGraphicDlgServices services;
        // The file name is captured by value, since the dialog calls this after Picking has
        // returned. An empty name plays a cancelled file dialog.
        services.chooseFile = [file](QWidget*, const QString&) { return file; };
        // Answers as an accepted mask dialog, even when no mask was given to Picking.
        services.chooseMask = [mask](QWidget*, ovuImage::ImagePtr& chosen) {
            chosen = mask;
            return true;
        };
        // Notes which path the editor was given and returns editResult as it is at the time of the
        // call, so a test can change the answer between two presses. It holds the fixture by
        // pointer, which suits dialogs that are locals of the test body.
        services.edit = [this](QWidget*, const QString& path, const ovuImage::ImagePtr&) {
            edited.append(path);
            return editResult;
        };
        return services;
    }

    // The cast is unchecked, so the id must belong to a push button. click() does nothing on a
    // disabled button, so a press proves something only where the button is enabled.
    static void Press(CGraphicDlg& dialog, int id) { static_cast<QPushButton*>(dialog.control(id))->click(); }
    static bool Enabled(CGraphicDlg& dialog, int id) { return dialog.control(id)->isEnabled(); }

    QStringList edited;
    // Null until a test sets it, which plays an editor closed without a change.
    ovuImage::ImagePtr editResult;

private:
    QTemporaryDir m_dir;
    // Copied while the fixture is constructed, before SetUp or a test body can change the
    // settings.
    GraphicSettings m_saved = GraphicSettings::Current();
};

TEST_F(GraphicDialog, AnEmptyValueAllowsOnlyPickingAFile)
{
    // Picking an empty name means the only enabled button leads to a cancelled file dialog, which
    // must leave the value empty and OK, control 1, disabled.
    CGraphicDlg dialog(CGraphicNamedValue(), nullptr, Picking(QString()));
    for (const int id : {int(CGraphicDlg::IDC_EMPTY), int(CGraphicDlg::IDC_MASK_FILE), int(CGraphicDlg::IDC_NO_MASK),
                         int(CGraphicDlg::IDC_EDIT), int(CGraphicDlg::IDC_PICK_TEXT), 1})
        EXPECT_FALSE(Enabled(dialog, id)) << id;
    EXPECT_TRUE(Enabled(dialog, CGraphicDlg::IDC_SELECT_FILE));
    EXPECT_TRUE(dialog.IsEmpty());
    Press(dialog, CGraphicDlg::IDC_SELECT_FILE); // the file dialog is cancelled
    EXPECT_FALSE(Enabled(dialog, 1));
}

struct SourceCase {
    const char* name;
    bool reference;
    bool keepPath;
    bool sourceIsPath; // else the file name, or empty without reference
};

// Found by GoogleTest when it prints a failing parameter; without it the struct would be shown as
// raw bytes.
void PrintTo(const SourceCase& c, std::ostream* os) { *os << c.name; }

// Adds the parameter to the plain fixture, so the parameterised test shares its files and services
// with the TEST_F tests.
class GraphicDialogSource : public GraphicDialog, public ::testing::WithParamInterface<SourceCase> {};

TEST_P(GraphicDialogSource, APickedBitmapIsKeptAsTheSettingsSay)
{
    // The settings are set before the pick because the pick is where they decide what is kept of
    // the file's name.
    GraphicSettings::Current().Reference = GetParam().reference;
    GraphicSettings::Current().KeepPath = GetParam().keepPath;
    CGraphicDlg dialog(CGraphicNamedValue(), nullptr, Picking(File("redblue.png")));
    Press(dialog, CGraphicDlg::IDC_SELECT_FILE);
    EXPECT_EQ(dialog.GetKind(), CGraphicValue::Bitmap);
    const QString source = QString::fromStdU16String(dialog.GetSource());
    if (!GetParam().reference)
        EXPECT_TRUE(source.isEmpty());
    else
        EXPECT_EQ(source, GetParam().sourceIsPath ? File("redblue.png") : QStringLiteral("redblue.png"));
    // The path is kept whenever the picture is a reference, even in the ReferenceByName case,
    // where the source shows just "redblue.png".
    EXPECT_EQ(dialog.GetPath().empty(), !GetParam().reference);
    EXPECT_EQ(static_cast<QLabel*>(dialog.control(CGraphicDlg::IDC_SOURCE))->text(), source);
    // The folder of the picked file is remembered in each case, also when the value itself keeps
    // no path.
    EXPECT_EQ(GraphicSettings::Current().Path, QFileInfo(File("redblue.png")).path());
    EXPECT_TRUE(Enabled(dialog, 1));
    // Edit works for a bitmap kept whole, which has neither source nor path; a source name without
    // a path is what disables it in the Edit test below.
    EXPECT_TRUE(Enabled(dialog, CGraphicDlg::IDC_EDIT));
    EXPECT_FALSE(Enabled(dialog, CGraphicDlg::IDC_NO_MASK)); // an opaque file brings no mask
}

// KeptWhole has KeepPath on with Reference off, and its source must still be empty: KeepPath
// counts only for references. The lambda turns each name into part of the test's name, so names
// may hold only letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(Settings, GraphicDialogSource,
                         ::testing::Values(SourceCase{"ReferenceKeepingThePath", true, true, true},
                                           SourceCase{"ReferenceByName", true, false, false},
                                           SourceCase{"KeptWhole", false, true, false}),
                         [](const ::testing::TestParamInfo<SourceCase>& info) { return std::string(info.param.name); });

TEST_F(GraphicDialog, AVectorPictureIsKeptWholeWhateverTheSettings)
{
    CGraphicDlg dialog(CGraphicNamedValue(), nullptr, Picking(File("drawing.svg")));
    Press(dialog, CGraphicDlg::IDC_SELECT_FILE);
    EXPECT_EQ(dialog.GetKind(), CGraphicValue::Vector);
    EXPECT_TRUE(dialog.GetSource().empty());
    // A vector picture takes no mask file, unlike a bitmap.
    EXPECT_FALSE(Enabled(dialog, CGraphicDlg::IDC_MASK_FILE));
    EXPECT_EQ(dialog.GetGraphicValue().kind, CGraphicValue::Vector);
}

TEST_F(GraphicDialog, AFileThatIsNoPictureChangesNothing)
{
    CGraphicDlg dialog(CGraphicNamedValue(), nullptr, Picking(File("notes.txt")));
    Press(dialog, CGraphicDlg::IDC_SELECT_FILE);
    EXPECT_TRUE(dialog.IsEmpty());
    EXPECT_FALSE(Enabled(dialog, 1));
}

TEST_F(GraphicDialog, AFileWithAlphaStartsWithItsMask)
{
    CGraphicDlg dialog(CGraphicNamedValue(), nullptr, Picking(File("alpha.png")));
    Press(dialog, CGraphicDlg::IDC_SELECT_FILE);
    EXPECT_TRUE(dialog.GetMask());
    EXPECT_TRUE(Enabled(dialog, CGraphicDlg::IDC_NO_MASK));
    const CGraphicValue value = dialog.GetGraphicValue();
    EXPECT_TRUE(value.mask);
    // The file's alpha becomes a mask and not a transparency colour; the two are separate ways to
    // make parts of a picture see-through.
    EXPECT_EQ(value.transparencyColor, ovuImage::NO_COLOR);
}

TEST_F(GraphicDialog, ClickingThePictureTakesItsColourAndClickingBesideItNothing)
{
    CGraphicDlg dialog(CGraphicNamedValue(CGraphicValue(Picture(File("redblue.png")), GraphicKey{})), nullptr,
                       Picking(QString()));
    dialog.show();
    // The rectangle is in the preview widget's coordinates, the same ones the clicks and the
    // grabbed image below use.
    const QRect picture = dialog.PreviewRect();
    ASSERT_FALSE(picture.isEmpty());
    // The first click goes two pixels above the picture, so there must be more than two pixels of
    // preview there. The 4 to 1 shape of redblue.png leaves that room.
    ASSERT_GT(picture.top(), dialog.preview()->ClientRect().top() + 2);

    // A click beside the picture picks no colour and is no change, so OK stays disabled.
    QTest::mouseClick(dialog.preview(), Qt::LeftButton, {}, QPoint(picture.center().x(), picture.top() - 2));
    EXPECT_EQ(dialog.GetTransparencyColor(), ovuImage::NO_COLOR);
    EXPECT_FALSE(Enabled(dialog, 1));

    // Three pixels in from the corner keeps clear of the scaled edge and well inside the red half.
    QTest::mouseClick(dialog.preview(), Qt::LeftButton, {}, picture.topLeft() + QPoint(3, 3));
    EXPECT_EQ(dialog.GetTransparencyColor(), kRed);
    // The second pick replaces the first, so one colour at a time is transparent.
    QTest::mouseClick(dialog.preview(), Qt::LeftButton, {}, picture.bottomRight() - QPoint(3, 3));
    EXPECT_EQ(dialog.GetTransparencyColor(), kBlue);
    EXPECT_TRUE(Enabled(dialog, CGraphicDlg::IDC_NO_MASK));
    EXPECT_TRUE(Enabled(dialog, 1));

    // The picked colour shows the hatch through the picture.
    const QImage shown = dialog.preview()->grab().toImage();
    // Sampled ten pixels inside the blue half, which is now see-through. The red half must still
    // be drawn as it was.
    const QColor right = shown.pixelColor(picture.bottomRight() - QPoint(10, 10));
    EXPECT_NE(right, QColor(Qt::blue));
    EXPECT_EQ(shown.pixelColor(picture.topLeft() + QPoint(10, 10)), QColor(Qt::red));
    testsupport::SaveScreenshot(dialog, QStringLiteral("graphicdlg"));

    // The value is read after accept, as a caller would, and must still carry the last colour
    // picked.
    dialog.accept();
    const CGraphicValue value = dialog.GetGraphicValue();
    EXPECT_EQ(value.transparencyColor, kBlue);
}

TEST_F(GraphicDialog, AMaskReplacesThePickedColourAndNoMaskClearsBoth)
{
    const ovuImage::ImagePtr mask = Picture(File("alpha.png"));
    CGraphicDlg dialog(CGraphicNamedValue(CGraphicValue(Picture(File("redblue.png")), kRed, GraphicKey{})), nullptr,
                       Picking(QString(), mask));
    // Enabled though there is no mask yet, because the same button also clears a picked colour.
    EXPECT_TRUE(Enabled(dialog, CGraphicDlg::IDC_NO_MASK));
    Press(dialog, CGraphicDlg::IDC_MASK_FILE);
    EXPECT_EQ(dialog.GetTransparencyColor(), ovuImage::NO_COLOR);
    EXPECT_EQ(dialog.GetMask(), mask);
    Press(dialog, CGraphicDlg::IDC_NO_MASK);
    EXPECT_FALSE(dialog.GetMask());
    EXPECT_EQ(dialog.GetTransparencyColor(), ovuImage::NO_COLOR);
    EXPECT_FALSE(Enabled(dialog, CGraphicDlg::IDC_NO_MASK));
}

TEST_F(GraphicDialog, AColourWinsOverAMaskInTheValueHandedOut)
{
    // A value may come in with both a colour and a mask. The dialog hands out just one of them,
    // and the colour wins.
    const CGraphicValue both(Picture(File("redblue.png")),
                             CGraphicValue::Transparency{kRed, Picture(File("alpha.png"))}, GraphicKey{});
    CGraphicDlg dialog(CGraphicNamedValue(both), nullptr, Picking(QString()));
    const CGraphicValue value = dialog.GetGraphicValue();
    EXPECT_EQ(value.transparencyColor, kRed);
    EXPECT_FALSE(value.mask);
}

TEST_F(GraphicDialog, EditIsOfferedForAPictureItCanHandToTheEditor)
{
    const ovuImage::ImagePtr bitmap = Picture(File("redblue.png"));
    // A source whose file was not found here: nothing to edit.
    CGraphicDlg missing(CGraphicNamedValue(CGraphicValue(bitmap, GraphicKey{}), u"redblue.png"), nullptr,
                        Picking(QString()));
    EXPECT_FALSE(Enabled(missing, CGraphicDlg::IDC_EDIT));

    // The same string serves as source and as path, which makes this a reference whose file was
    // found.
    const CStringW path = File("redblue.png").toStdU16String();
    CGraphicDlg found(CGraphicNamedValue(CGraphicValue(bitmap, GraphicKey{}), path, path), nullptr, Picking(QString()));
    ASSERT_TRUE(Enabled(found, CGraphicDlg::IDC_EDIT));
    Press(found, CGraphicDlg::IDC_EDIT); // the editor changed nothing
    EXPECT_EQ(edited, QStringList{File("redblue.png")});
    // The editor ran but returned null, so there is nothing new to accept.
    EXPECT_FALSE(Enabled(found, 1));

    editResult = Picture(File("alpha.png"));
    Press(found, CGraphicDlg::IDC_EDIT);
    EXPECT_TRUE(Enabled(found, 1));
    // Starts at 0, so a width that was never filled in fails the check. It must be 40, from
    // alpha.png, and not the 200 of the picture before the edit.
    LONG width = 0;
    found.GetGraphicValue().bitmap->GetWidth(&width);
    EXPECT_EQ(width, 40);
}

TEST_F(GraphicDialog, EmptyingLeavesAnEmptyValue)
{
    const CStringW path = File("redblue.png").toStdU16String();
    CGraphicDlg dialog(CGraphicNamedValue(CGraphicValue(Picture(File("redblue.png")), GraphicKey{}), path, path),
                       nullptr, Picking(QString()));
    Press(dialog, CGraphicDlg::IDC_EMPTY);
    EXPECT_TRUE(dialog.IsEmpty());
    EXPECT_EQ(dialog.GetGraphicValue().kind, CGraphicValue::Empty);
    EXPECT_TRUE(static_cast<QLabel*>(dialog.control(CGraphicDlg::IDC_SOURCE))->text().isEmpty());
    // Emptying a filled value is a change that can be accepted, while a dialog that starts empty
    // has OK disabled.
    EXPECT_TRUE(Enabled(dialog, 1));
    EXPECT_FALSE(Enabled(dialog, CGraphicDlg::IDC_EMPTY));
}

} // namespace
