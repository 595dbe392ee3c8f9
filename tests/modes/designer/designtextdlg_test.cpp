// The text dialog on text and curved text objects: editing through its control and tool bar,
// OK and Cancel, the size shown and typed through the size frame, and the curved text's
// round trip through the temporary text.

#include "designdialogdriver.h"

#include "controls/textimagectrl.h"
#include "imaging/objects/textkinds.h"
#include "foundation/localehelpers.h"
#include "modes/designer/designtextdlg.h"
#include "modes/designer/designtexteditors.h"
#include "support/screenshot.h"

#include <QAbstractSpinBox>
#include <QAction>
#include <QColorDialog>
#include <QComboBox>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QToolBar>

using namespace ovuImage;
using namespace designtest;

namespace {

// The whole object as bytes, so that comparing before and after also finds changes nobody thought
// to check singly. Version and byte order are fixed, which keeps the form independent of the Qt in
// use.
QByteArray Saved(const ImageObjectPtr& object)
{
    QByteArray bytes;
    QDataStream stream(&bytes, QIODevice::WriteOnly);
    stream.setVersion(QDataStream::Qt_5_15);
    stream.setByteOrder(QDataStream::LittleEndian);
    EXPECT_EQ(object->Save(stream), S_OK);
    return bytes;
}

// A template because flat and curved texts offer these calls through different interfaces. The end
// given to GetText is the index of the last character, hence length - 1: 0 to 4 for "Hello".
template <class Kind>
QString TextOf(const std::shared_ptr<Kind>& text)
{
    LONG length = 0;
    text->GetLength(&length);
    QString characters;
    text->GetText(0, length - 1, &characters);
    return characters;
}

// The mask goes in asking for every property and comes back with the bits of those that are the
// same over the whole range. A test can therefore check the bit for "all alike" and the field for
// the value.
template <class Kind>
TextCharFormat FormatAt(const std::shared_ptr<Kind>& text, LONG first, LONG count = 1)
{
    TextCharFormat format;
    format.mask = CFM_FULL;
    text->GetCharFormat(first, count, &format);
    return format;
}

// Just the size bit is set in the mask, so applying this format leaves face, colour and effects as
// they are.
TextCharFormat SizeFormat(double size)
{
    TextCharFormat format;
    format.mask = CFM_SIZE;
    format.size = size;
    return format;
}

class TextDialogTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The kinds have to be registered before CreateImageObject can make one of them by its
        // identifier.
        RegisterTextAndBarcodeKinds();
        ASSERT_EQ(CreateImageObject(KIND_TEXT, &object), S_OK);
        ASSERT_EQ(QueryInterface(object, &text), S_OK);
    }

    // A text of fixed sizes (no automatic size) of the characters given.
    void Write(const QString& characters)
    {
        // With automatic size on, the size edit is disabled for the whole text, so tests that
        // change sizes after selecting everything need it off.
        ASSERT_EQ(text->SetAutoSize(false), S_OK);
        ASSERT_EQ(text->SetText(characters, -1), S_OK);
    }

    static void SelectAll(CDesignEditTextDlg& dialog)
    {
        // The selection is made by the key a user presses, so it goes through the editor and the
        // tool bar follows it.
        QTest::keyClick(dialog.editor, Qt::Key_A, Qt::ControlModifier);
    }

    // `object` and `text` are two views of one text object: the dialog is given the first, and the
    // tests set up and read back through the second.
    ImageObjectPtr object;
    std::shared_ptr<ITextObjectLayout> text;
};

} // namespace

TEST_F(TextDialogTest, TypedTextFaceAndSizeReachTheObjectOnOk)
{
    TextCharFormat face;
    face.mask = CFM_FACE;
    face.SetFace(QStringLiteral("Times New Roman"));
    ASSERT_EQ(text->SetCharFormat(0, -1, face), S_OK);
    ASSERT_EQ(text->SetAutoSize(false), S_OK);
    ASSERT_EQ(text->SetScale(0.85), S_OK);

    // Starts at 0, which is neither the 1.0 expected while the dialog is open nor the 0.85 set
    // before, so a callback that never ran would be noticed.
    double scaleWhileOpen = 0;
    // The callback has to be in place before EditText, which does not return until the dialog has
    // ended; everything the user does happens inside it.
    WhenShown<CDesignEditTextDlg>([&](CDesignEditTextDlg& dialog) {
        text->GetScale(&scaleWhileOpen);
        QTest::keyClicks(dialog.editor, QStringLiteral("Hello"));
        SelectAll(dialog);
        const int liberation = dialog.fontList->findText(QStringLiteral("Liberation Sans"));
        ASSERT_GE(liberation, 0);
        dialog.fontList->setCurrentIndex(liberation);
        // Qt emits textActivated for a choice made by the user and not for setCurrentIndex, so the
        // signal is sent by hand.
        emit dialog.fontList->textActivated(dialog.fontList->currentText());
        dialog.sizeEdit->selectAll();
        QTest::keyClicks(dialog.sizeEdit, QStringLiteral("25")); // percent of the frame's height
        dialog.okButton->click();
    });
    EXPECT_TRUE(EditText(nullptr, object, 0));

    EXPECT_DOUBLE_EQ(scaleWhileOpen, 1.0);
    EXPECT_EQ(TextOf(text), QStringLiteral("Hello"));
    const TextCharFormat format = FormatAt(text, 0, 5);
    EXPECT_EQ(format.Face(), QStringLiteral("Liberation Sans"));
    // A quarter of the frame's height over a base of a tenth: 0.25 / 0.1 = 2.5, the same pair of
    // values as in the table of TextSizeDisplay.
    EXPECT_DOUBLE_EQ(format.size, 2.5);
    EXPECT_TRUE(format.mask & CFM_SIZE) << "every character has the typed size";
    double scale = 0;
    text->GetScale(&scale);
    EXPECT_DOUBLE_EQ(scale, 0.85) << "the display scale comes back on OK";
}

TEST_F(TextDialogTest, CancelLeavesTheTextAsItWas)
{
    Write(QStringLiteral("Old"));
    ASSERT_EQ(text->SetScale(0.85), S_OK);
    // Taken after the text and the scale are set, so the comparison at the end also covers the
    // scale of 0.85, which is a different one while the dialog is open.
    const QByteArray before = Saved(object);

    WhenShown<CDesignEditTextDlg>([&](CDesignEditTextDlg& dialog) {
        SelectAll(dialog);
        dialog.Button(ID_TEXT_BOLD)->click();
        QTest::keyClicks(dialog.editor, QStringLiteral("New"));
        // This alignment belongs to the object and not to its characters, so Cancel has to undo
        // more than the text and its formats.
        dialog.Button(ID_TEXT_VALIGN_BOTTOM)->click();
        dialog.reject();
    });
    EXPECT_FALSE(EditText(nullptr, object, 0));

    EXPECT_EQ(TextOf(text), QStringLiteral("Old"));
    EXPECT_EQ(Saved(object), before);
}

TEST_F(TextDialogTest, AMixedSelectionShowsBoldMixedAndOneClickMakesItAllBold)
{
    Write(QStringLiteral("ab"));
    TextCharFormat bold;
    bold.mask = CFM_BOLD;
    bold.effects = CFE_BOLD;
    // Bold is given to the first character and not to the second, which makes the selection of
    // both a mixed one.
    ASSERT_EQ(text->SetCharFormat(0, 1, bold), S_OK);

    CDesignEditTextDlg dialog;
    // The dialog is attached and initialised without being run. Its tools act on the attached text
    // at once, so the object can be read after each click.
    dialog.AttachText(object, 0);
    dialog.Initialize();
    SelectAll(dialog);
    EXPECT_TRUE(dialog.Button(ID_TEXT_BOLD)->IsIndeterminate());
    EXPECT_FALSE(dialog.Button(ID_TEXT_ITALIC)->IsIndeterminate());

    dialog.Button(ID_TEXT_BOLD)->click();
    // Two checks are needed: the mask bit says that both characters agree, and the effects bit
    // says that they agree on bold.
    EXPECT_TRUE(FormatAt(text, 0, 2).mask & CFM_BOLD);
    EXPECT_TRUE(FormatAt(text, 0, 2).effects & CFE_BOLD);
    EXPECT_FALSE(dialog.Button(ID_TEXT_BOLD)->IsIndeterminate());
    EXPECT_TRUE(dialog.Button(ID_TEXT_BOLD)->isChecked());

    // From a selection that is bold throughout, the same button takes bold away again.
    dialog.Button(ID_TEXT_BOLD)->click();
    EXPECT_FALSE(FormatAt(text, 0, 2).effects & CFE_BOLD);
}

TEST_F(TextDialogTest, SteppingAMixedSelectionMovesEachRunAndNeverBelowATenth)
{
    Write(QStringLiteral("abcd"));
    // With the next line the four characters have the sizes 1, 1, 2 and 0.15, so one selection
    // holds three runs, the last of them close to the lower limit.
    ASSERT_EQ(text->SetCharFormat(2, 1, SizeFormat(2.0)), S_OK);
    ASSERT_EQ(text->SetCharFormat(3, 1, SizeFormat(0.15)), S_OK);

    CDesignEditTextDlg dialog;
    dialog.AttachText(object, 0);
    dialog.Initialize();
    SelectAll(dialog);
    EXPECT_EQ(dialog.sizeEdit->text(), QString()) << "mixed sizes show no size";
    ASSERT_TRUE(dialog.sizeEdit->parentWidget()->isEnabled());

    // The size edit is the line edit inside a spin box, so its parent is the widget that can step.
    // One step is 0.1: 1 becomes 0.9 and 2 becomes 1.9, while 0.15 would become 0.05 and stops at
    // 0.1.
    static_cast<QAbstractSpinBox*>(dialog.sizeEdit->parentWidget())->stepDown();
    EXPECT_NEAR(FormatAt(text, 0).size, 0.9, 1e-9);
    EXPECT_NEAR(FormatAt(text, 1).size, 0.9, 1e-9);
    EXPECT_NEAR(FormatAt(text, 2).size, 1.9, 1e-9);
    EXPECT_NEAR(FormatAt(text, 3).size, 0.1, 1e-9);

    static_cast<QAbstractSpinBox*>(dialog.sizeEdit->parentWidget())->stepUp();
    EXPECT_NEAR(FormatAt(text, 0).size, 1.0, 1e-9);
    // The step up starts from the limited size and not from the first one: 0.1 + 0.1 = 0.2, so
    // stepping down and up does not bring back 0.15.
    EXPECT_NEAR(FormatAt(text, 3).size, 0.2, 1e-9);
}

TEST_F(TextDialogTest, TypingATooSmallSizeChangesNothing)
{
    Write(QStringLiteral("abc"));
    CDesignEditTextDlg dialog;
    dialog.AttachText(object, 0);
    dialog.Initialize();
    SelectAll(dialog);
    dialog.sizeEdit->selectAll();
    // Sizes are applied while they are typed, so the beginnings "0", "0." and "0.0" are refused as
    // well; none of them reaches a tenth.
    QTest::keyClicks(dialog.sizeEdit, QStringLiteral("0.05"));
    EXPECT_DOUBLE_EQ(FormatAt(text, 0, 3).size, 1.0);
}

TEST_F(TextDialogTest, TheWholeTextOfAnAutomaticSizeKeepsItsSizeEditDisabled)
{
    ASSERT_EQ(text->SetText(QStringLiteral("abc"), -1), S_OK);
    ASSERT_EQ(text->SetAutoSize(true), S_OK);
    CDesignEditTextDlg dialog;
    dialog.AttachText(object, 0);
    dialog.Initialize();
    EXPECT_TRUE(dialog.Button(ID_TEXT_AUTO_SIZE)->isChecked());
    SelectAll(dialog);
    EXPECT_FALSE(dialog.sizeEdit->parentWidget()->isEnabled());
    // Left drops the selection and Shift+Right selects a single character, so the selection is no
    // longer the whole text.
    QTest::keyClick(dialog.editor, Qt::Key_Left);
    QTest::keyClick(dialog.editor, Qt::Key_Right, Qt::ShiftModifier);
    EXPECT_TRUE(dialog.sizeEdit->parentWidget()->isEnabled()) << "part of the text";

    dialog.Button(ID_TEXT_AUTO_SIZE)->click();
    bool on = true;
    text->GetAutoSize(&on);
    EXPECT_FALSE(on);
    // The whole text is selected again, the case that was disabled before, to show that the
    // automatic size was the reason.
    SelectAll(dialog);
    EXPECT_TRUE(dialog.sizeEdit->parentWidget()->isEnabled());
}

TEST_F(TextDialogTest, EmptyingTheTextResetsItsSizeToOne)
{
    Write(QStringLiteral("abc"));
    // A size other than 1, so that the reset can be told from a size that was merely kept.
    ASSERT_EQ(text->SetCharFormat(0, -1, SizeFormat(3.0)), S_OK);
    CDesignEditTextDlg dialog;
    dialog.AttachText(object, 0);
    dialog.Initialize();
    SelectAll(dialog);
    QTest::keyClick(dialog.editor, Qt::Key_Backspace);
    // Lets queued events run before the object is read.
    QApplication::processEvents();
    EXPECT_EQ(TextOf(text), QString());
    EXPECT_DOUBLE_EQ(FormatAt(text, 0).size, 1.0);
}

TEST_F(TextDialogTest, ColourOpacityAndAlignmentApplyToTheSelection)
{
    // The carriage return separates two paragraphs: a and b are characters 0 and 1, the return is
    // 2, and c and d are 3 and 4. Index 4 therefore lies in the second paragraph.
    Write(QStringLiteral("ab\rcd"));
    CDesignEditTextDlg dialog;
    dialog.AttachText(object, 0);
    dialog.Initialize();
    QTest::keyClick(dialog.editor, Qt::Key_Home, Qt::ControlModifier);
    QTest::keyClick(dialog.editor, Qt::Key_Right, Qt::ShiftModifier);

    // Queued before the click, because the click does not return while the colour dialog is open.
    // The timer fires in that dialog's event loop, picks the colour and closes it.
    QTimer::singleShot(0, [] {
        auto* colors = dynamic_cast<QColorDialog*>(QApplication::activeModalWidget());
        ASSERT_NE(colors, nullptr);
        colors->setCurrentColor(QColor(0x12, 0x34, 0x56));
        colors->accept();
    });
    dialog.colorButton->click();
    EXPECT_EQ(FormatAt(text, 0).color, 0x563412u) << "a COLORREF, red in the low byte";
    EXPECT_EQ(FormatAt(text, 1).color, 0u);

    dialog.opacityEdit->selectAll();
    QTest::keyClicks(dialog.opacityEdit, QStringLiteral("50"));
    EXPECT_EQ(FormatAt(text, 0).opacity, 127) << "trunc(0.5 x 255)";
    EXPECT_EQ(FormatAt(text, 1).opacity, 255);

    // One character is selected, but alignment belongs to paragraphs: the whole first paragraph
    // moves and the second stays on the left.
    dialog.Button(ID_TEXT_ALIGN_RIGHT)->click();
    TextParaFormat first, second;
    first.mask = second.mask = PFM_ALIGNMENT;
    text->GetParaFormat(0, 1, &first);
    text->GetParaFormat(4, 1, &second);
    EXPECT_EQ(first.alignment, DWORD(PFA_RIGHT));
    EXPECT_EQ(second.alignment, DWORD(PFA_LEFT));

    SelectAll(dialog);
    // With one paragraph on the right and one on the left, all three buttons show the mixed state,
    // even the centre one, which fits neither.
    for (int id : {ID_TEXT_ALIGN_LEFT, ID_TEXT_ALIGN_CENTER, ID_TEXT_ALIGN_RIGHT})
        EXPECT_TRUE(dialog.Button(id)->IsIndeterminate()) << id;
    dialog.Button(ID_TEXT_ALIGN_CENTER)->click();
    EXPECT_TRUE(dialog.Button(ID_TEXT_ALIGN_CENTER)->isChecked());
    EXPECT_FALSE(dialog.Button(ID_TEXT_ALIGN_CENTER)->IsIndeterminate());
    text->GetParaFormat(4, 1, &second);
    EXPECT_EQ(second.alignment, DWORD(PFA_CENTER));
}

TEST_F(TextDialogTest, VerticalAlignmentAndFittingAreSetOnTheObject)
{
    Write(QStringLiteral("abc"));
    CDesignEditTextDlg dialog;
    dialog.AttachText(object, 0);
    dialog.Initialize();
    EXPECT_TRUE(dialog.Button(ID_TEXT_VALIGN_TOP)->isChecked());
    // Nothing is selected here: vertical alignment and fitting are properties of the whole object
    // and need no selection.
    dialog.Button(ID_TEXT_VALIGN_BOTTOM)->click();
    LONG vertical = -1;
    text->GetVerticalAlignment(&vertical);
    EXPECT_EQ(vertical, TEXT_VALIGN_BOTTOM);
    EXPECT_FALSE(dialog.Button(ID_TEXT_VALIGN_TOP)->isChecked());

    dialog.Button(ID_TEXT_FITTING)->click();
    LONG fitting = 0;
    text->GetFittingMode(&fitting);
    EXPECT_EQ(fitting, 3);
    // A second click takes the mode back to 0, so the button switches between 3 and 0.
    dialog.Button(ID_TEXT_FITTING)->click();
    text->GetFittingMode(&fitting);
    EXPECT_EQ(fitting, 0);
}

// Each button shows its command's picture from the program's designer pictures: each a
// different one, none blank, at the tool bar's 16 pixels.
TEST_F(TextDialogTest, EachButtonShowsThePictureOfItsCommand)
{
    const struct {
        int id;
        const char* picture;
    } buttons[] = {
        {ID_TEXT_AUTO_SIZE, ":/designer/text_auto_size"},     {ID_TEXT_FITTING, ":/designer/text_fitting"},
        {ID_TEXT_SIZE_UP, ":/designer/text_size_up"},         {ID_TEXT_SIZE_DOWN, ":/designer/text_size_down"},
        {ID_TEXT_BOLD, ":/designer/text_bold"},               {ID_TEXT_ITALIC, ":/designer/text_italic"},
        {ID_TEXT_UNDERLINE, ":/designer/text_underline"},     {ID_TEXT_ALIGN_LEFT, ":/designer/text_align_left"},
        {ID_TEXT_ALIGN_CENTER, ":/designer/text_align_center"}, {ID_TEXT_ALIGN_RIGHT, ":/designer/text_align_right"},
        {ID_TEXT_VALIGN_TOP, ":/designer/text_valign_top"},   {ID_TEXT_VALIGN_CENTER, ":/designer/text_valign_center"},
        {ID_TEXT_VALIGN_BOTTOM, ":/designer/text_valign_bottom"},
    };
    CDesignEditTextDlg dialog;
    dialog.AttachText(object, 0);
    dialog.Initialize();
    std::vector<QImage> shown;
    for (const auto& button : buttons) {
        // Fatal, because the button is used straight away in the next statement.
        ASSERT_NE(dialog.Button(button.id), nullptr) << button.id;
        const QImage image =
            dialog.Button(button.id)->icon().pixmap(16, 16).toImage().convertToFormat(QImage::Format_ARGB32);
        // Comparing two QImages also compares their formats, so both are converted to the same
        // one. The picture must itself measure 16 by 16 pixels to be equal.
        const QImage picture = QImage(QString::fromLatin1(button.picture)).convertToFormat(QImage::Format_ARGB32);
        ASSERT_FALSE(picture.isNull()) << button.picture;
        EXPECT_EQ(image, picture) << button.picture;
        QImage blank(16, 16, QImage::Format_ARGB32);
        blank.fill(Qt::transparent);
        EXPECT_NE(image, blank) << button.picture;
        // Comparing each picture with the ones before it covers every pair once.
        for (const QImage& other : shown)
            EXPECT_NE(image, other) << button.picture << " looks like another button";
        shown.push_back(image);
    }
}

TEST_F(TextDialogTest, HideFlagsHideTheirToolsAndNeverTheCentredParagraph)
{
    const struct {
        long flags;
        std::vector<int> hidden;
    } cases[] = {
        {0, {}},
        {TEXT_HIDE_AUTO_SIZE, {ID_TEXT_AUTO_SIZE}},
        {TEXT_HIDE_FITTING, {ID_TEXT_FITTING}},
        {TEXT_HIDE_VERTICAL_ALIGNMENT, {ID_TEXT_VALIGN_TOP, ID_TEXT_VALIGN_CENTER, ID_TEXT_VALIGN_BOTTOM}},
    };
    // Holds the tools a flag can hide and two that no flag names, centre alignment and bold, which
    // have to stay visible in every case.
    const int tools[] = {ID_TEXT_AUTO_SIZE, ID_TEXT_FITTING, ID_TEXT_VALIGN_TOP, ID_TEXT_VALIGN_CENTER,
                         ID_TEXT_VALIGN_BOTTOM, ID_TEXT_ALIGN_CENTER, ID_TEXT_BOLD};
    for (const auto& c : cases) {
        CDesignEditTextDlg dialog;
        dialog.AttachText(object, c.flags);
        dialog.Initialize();
        for (int id : tools) {
            const bool hidden = std::find(c.hidden.begin(), c.hidden.end(), id) != c.hidden.end();
            ASSERT_NE(dialog.Action(id), nullptr) << id;
            // The action is asked and not its button, because the dialog is never shown here and a
            // widget in a window that is not shown does not count as visible.
            EXPECT_EQ(dialog.Action(id)->isVisible(), !hidden) << "flags " << c.flags << " tool " << id;
        }
        // The kerning tool is not made at all for this text, whereas the step-up tool exists and
        // is hidden whatever the flags are.
        EXPECT_EQ(dialog.Action(ID_TEXT_KERNING), nullptr) << "kerning belongs to curved texts";
        EXPECT_FALSE(dialog.Action(ID_TEXT_SIZE_UP)->isVisible());
    }
}

// A size is shown as itself times the frame's second value; the first value picks the form: 2 a
// percentage, 3 the inch sign, 4 mm, 5 tw and 0 no unit. So 2.5 with {2, 0.1} is 0.25 and shows as
// 25%, and 2 with {4, 5} shows as 10mm.
TEST(TextSizeDisplay, SizesShowAndTypeThroughTheSizeFrame)
{
    const struct {
        std::optional<TextSizeFrame> frame;
        double size;
        const char* shown;
    } shown[] = {
        {std::nullopt, 1.5, "1.5"},
        {std::nullopt, 1.0 / 3, "0.3333333"},
        {TextSizeFrame{2, 0.1}, 1.0, "10%"},
        {TextSizeFrame{2, 0.1}, 2.5, "25%"},
        {TextSizeFrame{3, 0.25}, 2.0, "0.5\""},
        {TextSizeFrame{4, 5}, 2.0, "10mm"},
        {TextSizeFrame{5, 20}, 3.0, "60tw"},
        {TextSizeFrame{0, 12}, 2.0, "24"},
    };
    for (const auto& c : shown)
        EXPECT_EQ(FormatTextSize(c.size, c.frame ? &*c.frame : nullptr), QString::fromUtf8(c.shown)) << c.shown;

    // The way back divides by the frame's second value. The lower limit of 0.1 holds for the
    // resulting size and not for the number typed: 0.15 with {3, 2} gives 0.075 and is refused.
    const struct {
        std::optional<TextSizeFrame> frame;
        double typed;
        std::optional<double> size;
    } typed[] = {
        {std::nullopt, 2.0, 2.0},
        {std::nullopt, 0.05, std::nullopt},
        {TextSizeFrame{2, 0.1}, 25, 2.5},
        {TextSizeFrame{2, 0.1}, 0.5, std::nullopt}, // 0.05 as a size
        {TextSizeFrame{4, 5}, 10, 2.0},
        {TextSizeFrame{3, 2}, 0.15, std::nullopt},
        {TextSizeFrame{3, 0.25}, 0.5, 2.0},
    };
    for (const auto& c : typed) {
        const std::optional<double> size = TypedTextSize(c.typed, c.frame ? &*c.frame : nullptr);
        // Fatal on a mismatch, since the values are compared below just for the cases that have a
        // size.
        ASSERT_EQ(size.has_value(), c.size.has_value()) << c.typed;
        if (size) {
            EXPECT_DOUBLE_EQ(*size, *c.size) << c.typed;
        }
    }
}

TEST_F(TextDialogTest, TheSizeEditShowsTheSizeThroughTheFrameWithoutAutomaticSize)
{
    Write(QStringLiteral("abc"));
    ASSERT_EQ(text->SetSizeFrame(TextSizeFrame{4, 5}), S_OK);
    ASSERT_EQ(text->SetCharFormat(0, -1, SizeFormat(2.0)), S_OK);
    CDesignEditTextDlg dialog;
    dialog.AttachText(object, 0);
    dialog.Initialize();
    SelectAll(dialog);
    EXPECT_EQ(dialog.sizeEdit->text(), QStringLiteral("10mm"));
    dialog.sizeEdit->selectAll();
    QTest::keyClicks(dialog.sizeEdit, QStringLiteral("15"));
    // 15 mm over the frame's 5 is 3. The "1" typed on the way is applied too, as 0.2, and is then
    // replaced.
    EXPECT_DOUBLE_EQ(FormatAt(text, 0, 3).size, 3.0);
}

TEST_F(TextDialogTest, ASizeIsTypedAndShownAsAGermanUserWritesIt)
{
    // A named variable, so that the German locale stays in force to the end of the test; an
    // unnamed one would be destroyed at the end of this statement.
    const ScopedUserLocale german(QLocale(QLocale::German, QLocale::Germany));
    Write(QStringLiteral("abc"));
    ASSERT_EQ(text->SetSizeFrame(TextSizeFrame{4, 5}), S_OK);
    const struct {
        const char* typed;
        double size; // as the text keeps it: millimetres over the frame's 5
    } cases[] = {{"12,5", 2.5}, {"12.5mm", 2.5}, {"7,25 mm", 1.45}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.typed);
        // Each case starts again from 2.25, which shows as 11.25 mm. Without this the second case,
        // which expects the same 2.5 as the first, could pass without its text being understood.
        ASSERT_EQ(text->SetCharFormat(0, -1, SizeFormat(2.25)), S_OK);
        CDesignEditTextDlg dialog;
        dialog.AttachText(object, 0);
        dialog.Initialize();
        SelectAll(dialog);
        EXPECT_EQ(dialog.sizeEdit->text(), QStringLiteral("11,25mm"));
        dialog.sizeEdit->selectAll();
        QTest::keyClicks(dialog.sizeEdit, QString::fromLatin1(c.typed));
        EXPECT_NEAR(FormatAt(text, 0, 3).size, c.size, 1e-6);
    }
}

TEST_F(TextDialogTest, TheDialogOpensAtTheSizeTheUserLastGaveIt)
{
    Write(QStringLiteral("abc"));
    WhenShown<CDesignEditTextDlg>([](CDesignEditTextDlg& dialog) {
        dialog.resize(dialog.width() + 120, dialog.height() + 90);
        QApplication::processEvents();
        // The dialog is cancelled, so its size has to be kept whether or not the text was
        // accepted.
        dialog.reject();
    });
    QSize last;
    {
        CDesignEditTextDlg dialog;
        dialog.AttachText(object, 0);
        dialog.exec();
        // The size is read from the dialog after it has closed instead of being worked out from
        // the 120 and 90 added, because the window system may have adjusted it.
        last = dialog.size();
    }
    QSize again;
    // EditText makes its own dialog, so the callback is the place where its size can be read.
    WhenShown<CDesignEditTextDlg>([&](CDesignEditTextDlg& dialog) {
        again = dialog.size();
        dialog.reject();
    });
    EditText(nullptr, object, 0);
    EXPECT_EQ(again, last);
}

namespace {

class CurvedTextDialogTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        RegisterTextAndBarcodeKinds();
        ASSERT_EQ(CreateImageObject(KIND_CURVED_TEXT, &object), S_OK);
        ASSERT_EQ(QueryInterface(object, &curved), S_OK);
        ASSERT_EQ(QueryInterface(object, &content), S_OK);
        ASSERT_EQ(content->InsertText(QStringLiteral("Curve")), S_OK);
        TextCharFormat bold;
        bold.mask = CFM_BOLD | CFM_SIZE;
        bold.effects = CFE_BOLD;
        bold.size = 1.5;
        // Bold and size 1.5 cover "Cu", and the other three letters keep the plain format. The
        // label below spans a different range, so the two cannot be confused when they are read
        // back.
        ASSERT_EQ(content->SetCharFormat(0, 2, bold), S_OK);
        std::shared_ptr<ITextFields> fields;
        ASSERT_EQ(QueryInterface(object, &fields), S_OK);
        ASSERT_EQ(fields->MarkRange(QStringLiteral("name"), 1, 3), S_OK);
        ASSERT_EQ(curved->SetKerning(0.1), S_OK);
        ASSERT_EQ(curved->SetAlignment(2), S_OK);
        ASSERT_EQ(curved->SetScale(0.8), S_OK);
        ASSERT_EQ(curved->SetSizeFrame(TextSizeFrame{4, 3}), S_OK);
    }

    // One curved text seen through three interfaces: the object as a whole, its curve properties
    // such as kerning and scale, and its characters with their formats.
    ImageObjectPtr object;
    std::shared_ptr<ICurvedTextObject> curved;
    std::shared_ptr<ITextContent> content;
};

} // namespace

TEST_F(CurvedTextDialogTest, TheTemporaryTextCarriesTheCurvedTextIn)
{
    // The copy is a flat text object of its own, so it is queried for the flat text's interface
    // and read with the same helpers.
    const ImageObjectPtr copy = CDesignEditTextDlg::CopyCurvedTextIn(object);
    std::shared_ptr<ITextObjectLayout> text;
    ASSERT_EQ(QueryInterface(copy, &text), S_OK);
    EXPECT_EQ(TextOf(text), QStringLiteral("Curve"));
    EXPECT_TRUE(FormatAt(text, 0, 2).effects & CFE_BOLD);
    EXPECT_DOUBLE_EQ(FormatAt(text, 1).size, 1.5);
    // Character 2 is the first one after the bold run, so this and the next check show that the
    // run ends where it did in the curved text.
    EXPECT_FALSE(FormatAt(text, 2).effects & CFE_BOLD);
    EXPECT_DOUBLE_EQ(FormatAt(text, 2).size, 1.0);
    TextSizeFrame frame;
    text->GetSizeFrame(&frame);
    EXPECT_EQ(frame, (TextSizeFrame{4, 3}));
    double scale = 0;
    text->GetScale(&scale);
    EXPECT_DOUBLE_EQ(scale, 0.8);
    TextParaFormat para;
    para.mask = PFM_ALIGNMENT;
    text->GetParaFormat(0, 1, &para);
    EXPECT_EQ(para.alignment, 2u);
    EnumTextRangePtr ranges;
    ASSERT_EQ(text->EnumLabelRanges(QStringLiteral("name"), &ranges), S_OK);
    TextRange range;
    ULONG fetched = 0;
    ASSERT_EQ(ranges->Next(1, &range, &fetched), S_OK);
    EXPECT_EQ(range, TextRange(1, 3));
}

TEST_F(CurvedTextDialogTest, OkWritesTheEditedTextKerningAndFormatsBack)
{
    WhenShown<CDesignEditTextDlg>([&](CDesignEditTextDlg& dialog) {
        // A curved text gets no vertical alignment tools at all, while automatic size and fitting
        // are made but hidden, although the flags passed are 0.
        for (int id : {ID_TEXT_VALIGN_TOP, ID_TEXT_VALIGN_CENTER, ID_TEXT_VALIGN_BOTTOM})
            EXPECT_EQ(dialog.Action(id), nullptr) << id;
        EXPECT_FALSE(dialog.Action(ID_TEXT_AUTO_SIZE)->isVisible());
        EXPECT_FALSE(dialog.Action(ID_TEXT_FITTING)->isVisible());
        EXPECT_TRUE(dialog.Action(ID_TEXT_ALIGN_CENTER)->isVisible());
        ASSERT_NE(dialog.Action(ID_TEXT_KERNING), nullptr);
        EXPECT_TRUE(dialog.kerningEdit->isVisible());
        // Kerning is kept as a fraction and shown as a percentage: 0.1 reads 10%. Two steps up
        // then make it 20%, which is stored as 0.2.
        EXPECT_EQ(dialog.kerningEdit->text(), QStringLiteral("10%"));

        QTest::keyClick(dialog.editor, Qt::Key_End, Qt::ControlModifier);
        QTest::keyClicks(dialog.editor, QStringLiteral("s"));
        // Going to the start and extending by one character selects just the C, so the underline
        // must reach character 0 and not character 1.
        QTest::keyClick(dialog.editor, Qt::Key_Home, Qt::ControlModifier);
        QTest::keyClick(dialog.editor, Qt::Key_Right, Qt::ShiftModifier);
        dialog.Button(ID_TEXT_UNDERLINE)->click();
        dialog.Button(ID_TEXT_ALIGN_LEFT)->click();
        auto* kerning = static_cast<QAbstractSpinBox*>(dialog.kerningEdit->parentWidget());
        kerning->stepUp();
        kerning->stepUp();
        EXPECT_EQ(dialog.kerningEdit->text(), QStringLiteral("20%"));
        dialog.okButton->click();
    });
    EXPECT_TRUE(EditCurvedText(nullptr, object, 0));

    EXPECT_EQ(TextOf(content), QStringLiteral("Curves"));
    EXPECT_TRUE(FormatAt(content, 0).effects & CFE_UNDERLINE);
    EXPECT_FALSE(FormatAt(content, 1).effects & CFE_UNDERLINE);
    // The second character keeps the bold it was given in SetUp, so OK must bring back the old
    // formats together with the new ones.
    EXPECT_TRUE(FormatAt(content, 1).effects & CFE_BOLD);
    EXPECT_DOUBLE_EQ(FormatAt(content, 0).size, 1.5);
    double kerning = 0, scale = 0;
    curved->GetKerning(&kerning);
    curved->GetScale(&scale);
    EXPECT_DOUBLE_EQ(kerning, 0.2);
    EXPECT_DOUBLE_EQ(scale, 0.8);
    LONG alignment = -1;
    curved->GetAlignment(&alignment);
    // The left button replaces the alignment of 2 from SetUp with 0.
    EXPECT_EQ(alignment, 0);
}

TEST_F(CurvedTextDialogTest, CancelLeavesTheCurvedTextAsItWas)
{
    const QByteArray before = Saved(object);
    WhenShown<CDesignEditTextDlg>([&](CDesignEditTextDlg& dialog) {
        QTest::keyClicks(dialog.editor, QStringLiteral("xyz"));
        // Kerning is a property of the curve and not of its characters, so Cancel must drop this
        // change as well as the typed letters.
        static_cast<QAbstractSpinBox*>(dialog.kerningEdit->parentWidget())->stepUp();
        dialog.reject();
    });
    EXPECT_FALSE(EditCurvedText(nullptr, object, 0));
    EXPECT_EQ(Saved(object), before);
}

TEST_F(TextDialogTest, Screenshot)
{
    Write(QStringLiteral("Class of 2026\rSpring portraits"));
    TextCharFormat title;
    title.mask = CFM_SIZE | CFM_BOLD | CFM_COLOR | CFM_FACE;
    title.size = 1.6;
    title.effects = CFE_BOLD;
    // Red is the low byte, so this is red 0x20, green 0x40 and blue 0x80, a blue tone.
    title.color = 0x804020;
    title.SetFace(QStringLiteral("Liberation Serif"));
    // 13 characters are exactly "Class of 2026", so the second paragraph keeps the plain format.
    ASSERT_EQ(text->SetCharFormat(0, 13, title), S_OK);
    TextParaFormat centre;
    centre.mask = PFM_ALIGNMENT;
    centre.alignment = PFA_CENTER;
    ASSERT_EQ(text->SetParaFormat(0, -1, centre), S_OK);
    // Without a unit the size is shown times 24, so the title's 1.6 reads 38.4.
    ASSERT_EQ(text->SetSizeFrame(TextSizeFrame{0, 24}), S_OK);
    CDesignEditTextDlg dialog;
    dialog.AttachText(object, 0);
    dialog.Initialize();
    dialog.resize(640, 300);
    dialog.show();
    QTest::keyClick(dialog.editor, Qt::Key_Home, Qt::ControlModifier);
    // Selects "Class", which lies wholly in the bold title; the bold button must therefore end up
    // checked and not mixed.
    for (int i = 0; i < 5; ++i)
        QTest::keyClick(dialog.editor, Qt::Key_Right, Qt::ShiftModifier);
    testsupport::SaveScreenshot(dialog, QStringLiteral("designer-text"));
    EXPECT_TRUE(dialog.Button(ID_TEXT_BOLD)->isChecked());
}

TEST_F(CurvedTextDialogTest, Screenshot)
{
    CDesignEditTextDlg dialog;
    // Curved texts have their own way of attaching, and it is this one that brings in the kerning
    // controls.
    dialog.AttachCurvedText(object, 0);
    dialog.Initialize();
    dialog.resize(600, 260);
    dialog.show();
    testsupport::SaveScreenshot(dialog, QStringLiteral("designer-curved-text"));
    // Checked after show, because a widget counts as visible only while its window is shown.
    EXPECT_TRUE(dialog.kerningLabel->isVisible());
}
