/*
 * Drives a COvuTextImageCtrl with synthetic keys and clicks and checks what happens to the text
 * object behind it. The fixture and the control share that object: the control edits it, and the
 * tests prepare and read it through their own interface pointers. Positions count characters from
 * 0, and the text always ends with a carriage return that the caret stays in front of. Further
 * tests cover the clipboard, an object without text and the painted picture.
 */
#include "controls/textimagectrl.h"

#include "controls/clipboardformats.h"
#include "controls/textimageclipboard.h"
#include "foundation/comerror.h"
#include "support/printers.h"
#include "support/screenshot.h"

#include <QApplication>
#include <QClipboard>
#include <QMimeData>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

using namespace ovuImage;

namespace {

class TextImageCtrlTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The kinds must be registered before CreateImageObject is asked for one. The assertions
        // that follow end the setup on failure, and GoogleTest then skips the test body, so no
        // test runs with null pointers.
        RegisterTextAndBarcodeKinds();
        ASSERT_EQ(CreateImageObject(KIND_TEXT, &m_object), S_OK);
        ASSERT_EQ(QueryInterface(m_object, &m_text), S_OK);
        ASSERT_EQ(QueryInterface(m_object, &m_editing), S_OK);
        // Characters of a fixed pixel size, so that lines and clicks land where the test says.
        m_text->SetAutoSize(false);
        m_text->SetSizeFrame(TextSizeFrame{0, 20});
        m_text->SetText(QStringLiteral("Hello world"), -1);
        m_control.resize(320, 120);
        m_control.m_backgroundColor = QColor(0xBD, 0xCB, 0xBD);
        m_control.show();
        m_control.activateWindow();
        m_control.setFocus();
        // Activation is up to the window system and may come later, so the setup waits for it
        // before a test sends keys.
        ASSERT_TRUE(QTest::qWaitForWindowActive(&m_control));
        // Comes after the text is set, so each test starts with "Hello world" in the control and
        // the caret at 0.
        m_control.SetObject(m_object);
    }

    // Returns the text with its final mark, which is why the expected strings end in a carriage
    // return.
    QString Text() const
    {
        QString text;
        m_text->GetText(0, -1, &text);
        return text;
    }

    // The characters listed below always act as keys, so none of them can be typed as text through
    // this method.
    void Keys(const QString& keys)
    {
        // Letters are typed; "<" Left, ">" Right, "{" Shift+Left, "}" Shift+Right, "#"
        // Backspace, "~" Delete, "^" Ctrl+A, "|" Enter.
        for (const QChar c : keys) {
            switch (c.unicode()) {
            case '<': QTest::keyClick(&m_control, Qt::Key_Left); break;
            case '>': QTest::keyClick(&m_control, Qt::Key_Right); break;
            case '{': QTest::keyClick(&m_control, Qt::Key_Left, Qt::ShiftModifier); break;
            case '}': QTest::keyClick(&m_control, Qt::Key_Right, Qt::ShiftModifier); break;
            case '#': QTest::keyClick(&m_control, Qt::Key_Backspace); break;
            case '~': QTest::keyClick(&m_control, Qt::Key_Delete); break;
            case '^': QTest::keyClick(&m_control, Qt::Key_A, Qt::ControlModifier); break;
            case '|': QTest::keyClick(&m_control, Qt::Key_Return); break;
            default: QTest::keyClicks(&m_control, QString(c)); break;
            }
        }
    }

    // Uses the control's own rectangle and resolution, so the result is in control pixels and can
    // serve as a click position.
    QRect CaretRect(long position)
    {
        QRect rect;
        m_editing->GetCaretRect(TextView{QRectF(m_control.rect()), double(m_control.logicalDpiY())}, position, &rect);
        return rect;
    }

    // This and the two pointers below refer to one object. The control is declared after them and
    // so is destroyed before they let go of it.
    ImageObjectPtr m_object;
    std::shared_ptr<ITextObjectLayout> m_text;
    std::shared_ptr<ITextEditing> m_editing;
    COvuTextImageCtrl m_control;
};

struct KeyCase {
    const char* name;
    const char* keys;
    const char* text; // without the final mark
    long caret;
};

class TextImageCtrlKeys : public TextImageCtrlTest, public ::testing::WithParamInterface<KeyCase> {};

TEST_P(TextImageCtrlKeys, EditsTheObjectsText)
{
    const KeyCase& test = GetParam();
    // Made after SetUp, so it records only signals caused by the keys of the case.
    QSignalSpy changes(&m_control, &COvuTextImageCtrlSignals::selChanged);
    Keys(QString::fromUtf8(test.keys));
    EXPECT_EQ(Text(), QString::fromUtf8(test.text) + QChar(u'\r'));
    EXPECT_EQ(m_control.GetCaret(), test.caret);
    // Holds for every case, even Backspace at the start, which changes neither text nor caret.
    ASSERT_FALSE(changes.isEmpty());
    // Every edit ends with the caret and an empty selection at one place, told to the owner.
    const QList<QVariant> last = changes.last();
    EXPECT_EQ(last.at(0).toLongLong(), test.caret);
    EXPECT_EQ(m_control.GetSelStart(), m_control.GetSelEnd());
}

// In selection_replaced the caret goes to 5, three Shift+Left select 2 to 5, and X replaces "llo"
// and leaves the caret at 3. In right_stops_at_end there are more Rights than characters, so the
// caret stops at 11 and the typed mark lands before the final one.
INSTANTIATE_TEST_SUITE_P(
    Cases, TextImageCtrlKeys,
    ::testing::Values(KeyCase{"typed_at_start", "ab", "abHello world", 2},
                      KeyCase{"selection_replaced", ">>>>>{{{X", "HeX world", 3},
                      KeyCase{"backspace", ">>#", "Hllo world", 1},
                      KeyCase{"backspace_at_start", "#", "Hello world", 0},
                      KeyCase{"delete_forward", "~~", "llo world", 0},
                      KeyCase{"delete_selection_forward", "}}}~", "lo world", 0},
                      // Select all takes everything but the final mark, which stays.
                      KeyCase{"select_all_and_type", "^Z", "Z", 1},
                      KeyCase{"enter_starts_paragraph", ">>>>>|", "Hello\r world", 6},
                      // Moving right stops before the final mark.
                      KeyCase{"right_stops_at_end", ">>>>>>>>>>>>>>>>!", "Hello world!", 12}),
    testsupport::CaseNameFromField(&KeyCase::name));

TEST_F(TextImageCtrlTest, ShiftArrowsExtendTheSelectionFromTheCaret)
{
    Keys(">>>");
    QSignalSpy changes(&m_control, &COvuTextImageCtrlSignals::selChanged);
    Keys("}}");
    EXPECT_EQ(m_control.GetCaret(), 5);
    // The two ends are compared through min and max because their order may depend on the
    // direction of the selection.
    EXPECT_EQ(std::min(m_control.GetSelStart(), m_control.GetSelEnd()), 3);
    EXPECT_EQ(std::max(m_control.GetSelStart(), m_control.GetSelEnd()), 5);
    ASSERT_EQ(changes.size(), 2);
    // Back over the anchor: the selection turns round it.
    Keys("{{{{");
    // The anchor stays at 3, where the first Shift+Right began. Four steps left take the caret
    // from 5 to 1, so the selection is now 1 to 3.
    EXPECT_EQ(m_control.GetCaret(), 1);
    EXPECT_EQ(std::min(m_control.GetSelStart(), m_control.GetSelEnd()), 1);
    EXPECT_EQ(std::max(m_control.GetSelStart(), m_control.GetSelEnd()), 3);
}

TEST_F(TextImageCtrlTest, EnterBelongsToTheDialogWhenAsked)
{
    // With this set the control leaves Enter alone, so no paragraph is started.
    m_control.m_enterToDialog = true;
    Keys("|");
    EXPECT_EQ(Text(), QStringLiteral("Hello world\r"));
}

TEST_F(TextImageCtrlTest, ClicksPlaceTheCaretAtTheNearerEdgeOfTheCharacter)
{
    const QRect before = CaretRect(4);
    const QRect after = CaretRect(5);
    // Makes sure that the carets at 4 and 5 enclose a character of some width on one line. The
    // clicks then fall one pixel inside its left and right edges.
    ASSERT_GT(after.left(), before.left());
    const int y = before.center().y();
    QTest::mouseClick(&m_control, Qt::LeftButton, {}, QPoint(before.left() + 1, y));
    EXPECT_EQ(m_control.GetCaret(), 4);
    QTest::mouseClick(&m_control, Qt::LeftButton, {}, QPoint(after.left() - 1, y));
    EXPECT_EQ(m_control.GetCaret(), 5);
    // Shift extends from the caret.
    QTest::mouseClick(&m_control, Qt::LeftButton, Qt::ShiftModifier, QPoint(CaretRect(1).left() + 1, y));
    // The caret left at 5 by the previous click is the anchor, so the selection runs from 1 to 5.
    EXPECT_EQ(m_control.GetCaret(), 1);
    EXPECT_EQ(std::min(m_control.GetSelStart(), m_control.GetSelEnd()), 1);
    EXPECT_EQ(std::max(m_control.GetSelStart(), m_control.GetSelEnd()), 5);
}

TEST_F(TextImageCtrlTest, UpAndDownMoveBetweenLines)
{
    m_text->SetText(QStringLiteral("one\rtwo\rthree"), -1);
    // Asks the layout for the line of the caret. Lines count from 1.
    const auto line = [this] {
        LONG number = 0, height = 0;
        m_editing->GetLineOfPos(TextView{QRectF(m_control.rect()), double(m_control.logicalDpiY())},
                                m_control.GetCaret(), &number, &height);
        return number;
    };
    m_control.SetCaret(1);
    ASSERT_EQ(line(), 1);
    QTest::keyClick(&m_control, Qt::Key_Down);
    EXPECT_EQ(line(), 2);
    QTest::keyClick(&m_control, Qt::Key_Down);
    EXPECT_EQ(line(), 3);
    const long onLast = m_control.GetCaret();
    QTest::keyClick(&m_control, Qt::Key_Down); // nothing below the last line
    EXPECT_EQ(m_control.GetCaret(), onLast);
    QTest::keyClick(&m_control, Qt::Key_Up);
    QTest::keyClick(&m_control, Qt::Key_Up);
    EXPECT_EQ(line(), 1);
    // The first line covers positions 0 to 3. The exact place is left open because letters differ
    // in width from line to line.
    EXPECT_LE(m_control.GetCaret(), 3);
    const long onFirst = m_control.GetCaret();
    QTest::keyClick(&m_control, Qt::Key_Up); // nothing above the first line
    EXPECT_EQ(m_control.GetCaret(), onFirst);
    QTest::keyClick(&m_control, Qt::Key_End, Qt::ControlModifier);
    // Three, three and five letters with two carriage returns between them make 13, the place
    // before the final mark.
    EXPECT_EQ(m_control.GetCaret(), 13);
}

TEST_F(TextImageCtrlTest, CopyAndPasteCarryTheFormats)
{
    TextCharFormat bold;
    // The mask says which attributes the call is about, and effects holds their values.
    bold.mask = CFM_BOLD;
    bold.effects = CFE_BOLD;
    // The second argument is a length, not an end: 0 and 5 cover "Hello".
    m_text->SetCharFormat(0, 5, bold);
    TextParaFormat centred;
    centred.mask = PFM_ALIGNMENT;
    centred.alignment = PFA_CENTER;
    m_text->SetParaFormat(0, 1, centred);

    Keys("}}}}}");
    QTest::keyClick(&m_control, Qt::Key_C, Qt::ControlModifier);
    const QMimeData* data = QGuiApplication::clipboard()->mimeData();
    ASSERT_TRUE(data);
    // The copy offers plain text beside the control's own format, so a program that knows only
    // text can paste it too.
    EXPECT_EQ(data->text(), QStringLiteral("Hello"));
    const auto block = ReadTextImageClipboardBlock(data->data(QString::fromLatin1(kTextImageClipboardFormat)));
    ASSERT_TRUE(block);
    // "Hello" is bold throughout and lies in one paragraph, so one run and one paragraph describe
    // it.
    ASSERT_EQ(block->runs.size(), 1u);
    ASSERT_EQ(block->paragraphs.size(), 1u);

    // Also drops the selection, so the paste adds at 11 instead of replacing "Hello". The caret
    // then ends at 11 + 5 = 16.
    QTest::keyClick(&m_control, Qt::Key_End, Qt::ControlModifier);
    QTest::keyClick(&m_control, Qt::Key_V, Qt::ControlModifier);
    EXPECT_EQ(Text(), QStringLiteral("Hello worldHello\r"));
    EXPECT_EQ(m_control.GetCaret(), 16);
    TextCharFormat pasted;
    // Set before the call to ask for the attribute. The bit must still be set afterwards for the
    // effect to count.
    pasted.mask = CFM_BOLD;
    m_text->GetCharFormat(11, 5, &pasted);
    EXPECT_TRUE(pasted.mask & CFM_BOLD);
    EXPECT_TRUE(pasted.effects & CFE_BOLD);
    // Position 6 is the "w" of "world", which must not take on the pasted format.
    TextCharFormat plain;
    plain.mask = CFM_BOLD;
    m_text->GetCharFormat(6, 1, &plain);
    EXPECT_FALSE(plain.effects & CFE_BOLD);

    // Cut copies the selection and removes it.
    Keys("^");
    QTest::keyClick(&m_control, Qt::Key_X, Qt::ControlModifier);
    // Ctrl+A leaves out the final mark, so the mark survives the cut and is not on the clipboard.
    EXPECT_EQ(Text(), QStringLiteral("\r"));
    EXPECT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral("Hello worldHello"));
}

TEST_F(TextImageCtrlTest, ABlockThatFailsItsChecksPastesAsPlainText)
{
    TextImageClipboardBlock block;
    block.text = QStringLiteral("Zed");
    QByteArray bytes = WriteTextImageClipboardBlock(block);
    bytes.append('\0'); // one byte more than its counts say
    // The clipboard takes ownership in setMimeData, so the test does not delete it.
    auto* data = new QMimeData;
    data->setData(QString::fromLatin1(kTextImageClipboardFormat), bytes);
    data->setText(QStringLiteral("plain"));
    QGuiApplication::clipboard()->setMimeData(data);
    QTest::keyClick(&m_control, Qt::Key_V, Qt::ControlModifier);
    // The caret is still at 0, so the plain text goes in front. "Zed" would show here if the
    // spoiled block had been used.
    EXPECT_EQ(Text(), QStringLiteral("plainHello world\r"));
}

TEST_F(TextImageCtrlTest, AnObjectWithoutTextIsRefusedAndLeavesTheControlEmpty)
{
    ImageObjectPtr barcode;
    ASSERT_EQ(CreateImageObject(KIND_BARCODE, &barcode), S_OK);
    // The control lets go of its former object as well, which the keys typed below show: the
    // fixture's text stays as it was.
    EXPECT_THROW(m_control.SetObject(barcode), _com_error);
    EXPECT_EQ(m_control.GetCaret(), 0);
    Keys("abc"); // typed into nothing
    EXPECT_EQ(Text(), QStringLiteral("Hello world\r"));
}

TEST_F(TextImageCtrlTest, ATextSizedByItsFrameKeepsItsSizeAfterPainting)
{
    // Measured at the control's height while it paints, then set back.
    m_text->SetSizeFrame(TextSizeFrame{2, 0.2});
    // Taken away and given back, so that the control meets the object with its new frame.
    m_control.SetObject(nullptr);
    m_control.SetObject(m_object);
    // Paints at once instead of queueing an update, so the measuring is done before the size is
    // read.
    m_control.repaint();
    QTest::keyClick(&m_control, Qt::Key_Down);
    TextSizeFrame size;
    m_text->GetSizeFrame(&size);
    EXPECT_EQ(size, (TextSizeFrame{2, 0.2}));
}

TEST_F(TextImageCtrlTest, Screenshot)
{
    m_text->SetText(QStringLiteral("Class of 2026\rGreenfield Primary"), -1);
    TextCharFormat red;
    red.mask = CFM_COLOR | CFM_BOLD;
    red.color = 0x0000C0;
    red.effects = CFE_BOLD;
    // Covers the 13 characters of "Class of 2026". The low byte of the colour is red, so 0x0000C0
    // is a red of 192.
    m_text->SetCharFormat(0, 13, red);
    // "Class of " has nine characters, so four steps from here select 9 to 13.
    m_control.SetCaret(9);
    for (int i = 0; i < 4; ++i) // "2026" selected
        QTest::keyClick(&m_control, Qt::Key_Right, Qt::ShiftModifier);
    // Where the picture shows the bold red first line, the black second line below it and
    // "2026" selected, from the control's top left; nothing cut at its right or bottom edge.
    const QImage picture = m_control.grab().toImage().convertToFormat(QImage::Format_RGB32);
    const QColor highlight = m_control.palette().color(QPalette::Highlight);
    // The limits let in dark glyph edges but keep out the red ink and tinted pixels.
    const auto black = [](const QColor& c) {
        return c.red() < 60 && c.green() < 60 && c.blue() < 60 && qAbs(c.red() - c.blue()) < 16;
    };
    // Each rectangle starts null and grows by single pixels into the bounds of its colour. Red
    // counts as ink too, so ink covers both lines.
    QRect redInk, selected, ink;
    for (int y = 0; y < picture.height(); ++y) {
        for (int x = 0; x < picture.width(); ++x) {
            const QColor c = picture.pixelColor(x, y);
            const QRect here(x, y, 1, 1);
            // Only exact matches count, so pixels where glyph edges blend into the highlight are
            // left out.
            if (c == highlight)
                selected |= here;
            else if (c.red() > 120 && c.green() < 70 && c.blue() < 70)
                redInk |= here, ink |= here;
            else if (black(c))
                ink |= here;
        }
    }
    EXPECT_EQ(picture.pixelColor(2, picture.height() - 3), QColor(0xBD, 0xCB, 0xBD)) << "the control's background";
    ASSERT_FALSE(redInk.isNull());
    ASSERT_FALSE(selected.isNull());
    // Black on the first line's rows is at most the caret's bar; the second line is below.
    int blackBeside = 0;
    // Rows down to the lowest red pixel count as the first line, and anything black further down
    // as the second.
    QRect blackBelow;
    for (int y = 0; y < picture.height(); ++y) {
        for (int x = 0; x < picture.width(); ++x) {
            if (!black(picture.pixelColor(x, y)))
                continue;
            if (y <= redInk.bottom())
                ++blackBeside;
            else
                blackBelow |= QRect(x, y, 1, 1);
        }
    }
    // Leaves room for a caret two pixels wide and four rows taller than the red ink. Black letters
    // in the first line would go beyond that.
    EXPECT_LE(blackBeside, 2 * (redInk.height() + 4)) << "the first line is red";
    EXPECT_GT(blackBelow.height(), 10) << "a black second line";
    EXPECT_GT(blackBelow.width(), redInk.width()) << "\"Greenfield Primary\" is longer";
    EXPECT_GT(selected.left(), redInk.left() + 40) << "the selection after \"Class of \"";
    // This check and the next make the highlight overlap the first line's rows without asking for
    // equal heights.
    EXPECT_LT(selected.top(), redInk.bottom());
    EXPECT_GT(selected.bottom(), redInk.top());
    // A glyph cut off at an edge would have ink in the last column or row, so both must be free.
    EXPECT_LT(ink.right(), picture.width() - 1);
    EXPECT_LT(ink.bottom(), picture.height() - 1);
    testsupport::SaveScreenshot(m_control, QStringLiteral("text-image-control"));
}

} // namespace
