/*
 * Encodes texts with EncodeBarcode, paints the symbols onto a white page in memory and has ZXing
 * read the picture back, so that encoding and drawing are judged together by what a reader gets.
 * Render and ReadBack are the two halves of that trip, and the parameterised tests feed them
 * tables of symbologies and texts. Refused texts take the same Render path and must leave the page
 * white. The last tests skip the reader and check pixels or the rectangle from BarcodePlacement.
 * Each test builds its own symbol, so the order of the tests does not matter.
 */
#include "imaging/barcode/barcodesymbol.h"

#include <QImage>
#include <QPainter>

// A macro only affects what follows it, so this has to stay above the ZXing include. ReadBack
// hands text() to QString::fromStdString, which needs a std::string.
#define ZX_USE_UTF8 1 // text() answers UTF-8
#include <ZXing/ReadBarcode.h>

#include <gtest/gtest.h>

#include <ostream>
#include <string>

using namespace ovuImage;

namespace {

// The text is both what is encoded and what must be read back, so only texts that a symbology
// carries unchanged belong in this table; adjusted ones have their own test below.
struct BarcodeCase {
    const char* name;
    LONG symbology;
    bool twoDimensional;
    // The reader is limited to this format, so a symbol drawn in the wrong symbology comes back as
    // unread.
    ZXing::BarcodeFormat format;
    const char* text;
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// BarcodeCase; it makes a failing parameter print as its name and text.
void PrintTo(const BarcodeCase& c, std::ostream* os)
{
    *os << c.name << " \"" << c.text << "\"";
}

// The size in inches applies to linear barcodes only; the test gives two-dimensional ones a square
// of 1.5 inches at either resolution.
struct Rendering {
    double dpi;
    double widthInches;
    double heightInches;
};

// The frame sits inside a white page with a margin, as a barcode does on a printed sheet.
QImage Render(const BarcodeSymbol& symbol, const QRectF& frame, const QSize& page,
              const BarcodeDrawOptions& options = {})
{
    QImage image(page, QImage::Format_RGB32);
    // A QImage made from a size starts with undefined pixels, so the fill is needed for the quiet
    // margin as well as for the comparison with a white page.
    image.fill(Qt::white);
    QPainter painter(&image);
    DrawBarcode(painter, symbol, frame, options);
    // The painter has to let go of the image before it is returned.
    painter.end();
    return image;
}

// Gives the decoded text, or "<unread>" when nothing valid is found, so that a failed comparison
// shows which of the two happened.
QString ReadBack(const QImage& picture, ZXing::BarcodeFormat format, bool extended)
{
    const QImage grey = picture.convertToFormat(QImage::Format_Grayscale8);
    ZXing::DecodeHints hints;
    hints.setFormats(format);
    // Extended Code 39 writes some characters as pairs of plain ones. With this on, the reader
    // joins such pairs again; with it off, it reports the plain characters as they stand.
    hints.setTryCode39ExtendedMode(extended);
    // The start and stop letters are part of the Codabar texts in the table, as in "A40156B", and
    // would otherwise be missing from the answer.
    hints.setReturnCodabarStartEnd(true);
    // The view only points into grey, which must outlive the reading. The line length is passed on
    // because QImage pads its rows to multiples of four bytes.
    const ZXing::ImageView view(grey.constBits(), grey.width(), grey.height(), ZXing::ImageFormat::Lum,
                                grey.bytesPerLine());
    const ZXing::Result result = ZXing::ReadBarcode(view, hints);
    if (!result.isValid())
        return QStringLiteral("<unread>");
    return QString::fromStdString(result.text());
}

class BarcodeReadBack : public testing::TestWithParam<BarcodeCase> {};

TEST_P(BarcodeReadBack, ReadsTheEncodedTextAtTwoResolutions)
{
    const BarcodeCase& c = GetParam();
    const BarcodeSymbol symbol = EncodeBarcode(c.symbology, c.twoDimensional, QString::fromUtf8(c.text));
    ASSERT_TRUE(symbol.valid) << symbol.error.toStdString();
    // The same symbol is drawn at both resolutions, so module widths are rounded to different
    // pixel grids.
    for (const Rendering r : {Rendering{150, 3.5, 1.2}, Rendering{300, 3.5, 1.2}}) {
        const double side = c.twoDimensional ? 1.5 : 0;
        const QSizeF inches = c.twoDimensional ? QSizeF(side, side) : QSizeF(r.widthInches, r.heightInches);
        // A quarter inch is left on every side. At 150 dpi a linear barcode gets a frame of 525 by
        // 180 at 37.5, 37.5 on a page of 600 by 255 pixels.
        const QRectF frame(0.25 * r.dpi, 0.25 * r.dpi, inches.width() * r.dpi, inches.height() * r.dpi);
        const QSize page(int(frame.right() + 0.25 * r.dpi), int(frame.bottom() + 0.25 * r.dpi));
        // Plain Code 39 must be read without the extended mode, since there $, /, + and % stand
        // for themselves.
        const bool extended = !c.twoDimensional && c.symbology == BARCODE_SYMBOLOGY_CODE39_EXTENDED;
        EXPECT_EQ(ReadBack(Render(symbol, frame, page), c.format, extended).toStdString(), c.text) << r.dpi << " dpi";
    }
}

// The Interleaved 2 of 5 texts have an even number of digits, because an odd one comes back longer
// than it went in. The Codabar texts bring their own start and stop letters.
INSTANTIATE_TEST_SUITE_P(
    Kinds, BarcodeReadBack,
    testing::Values(
        BarcodeCase{"Code 39", BARCODE_SYMBOLOGY_CODE39, false, ZXing::BarcodeFormat::Code39, "SUBJ-1042"},
        BarcodeCase{"Code 39", BARCODE_SYMBOLOGY_CODE39, false, ZXing::BarcodeFormat::Code39, "A B.$/+%"},
        BarcodeCase{"Code 39", BARCODE_SYMBOLOGY_CODE39, false, ZXing::BarcodeFormat::Code39, "7"},
        BarcodeCase{"Extended Code 39", BARCODE_SYMBOLOGY_CODE39_EXTENDED, false, ZXing::BarcodeFormat::Code39,
                    "Lee, Ann"},
        BarcodeCase{"Extended Code 39", BARCODE_SYMBOLOGY_CODE39_EXTENDED, false, ZXing::BarcodeFormat::Code39,
                    "id=42;x"},
        BarcodeCase{"Code 128", BARCODE_SYMBOLOGY_CODE128, false, ZXing::BarcodeFormat::Code128,
                    "Class 4b / 2026"},
        BarcodeCase{"Code 128", BARCODE_SYMBOLOGY_CODE128, false, ZXing::BarcodeFormat::Code128, "0012345678"},
        BarcodeCase{"Code 128", BARCODE_SYMBOLOGY_CODE128, false, ZXing::BarcodeFormat::Code128, "a~{}|"},
        BarcodeCase{"Interleaved 2 of 5", BARCODE_SYMBOLOGY_INTERLEAVED_2_OF_5, false, ZXing::BarcodeFormat::ITF,
                    "123456"},
        BarcodeCase{"Interleaved 2 of 5", BARCODE_SYMBOLOGY_INTERLEAVED_2_OF_5, false, ZXing::BarcodeFormat::ITF,
                    "00987654321012"},
        BarcodeCase{"Codabar", BARCODE_SYMBOLOGY_CODABAR, false, ZXing::BarcodeFormat::Codabar, "A40156B"},
        BarcodeCase{"Codabar", BARCODE_SYMBOLOGY_CODABAR, false, ZXing::BarcodeFormat::Codabar, "C12-3:4$5D"},
        BarcodeCase{"QR code", BARCODE2D_SYMBOLOGY_QR, true, ZXing::BarcodeFormat::QRCode, "SUBJ-1042"},
        BarcodeCase{"QR code", BARCODE2D_SYMBOLOGY_QR, true, ZXing::BarcodeFormat::QRCode,
                    "https://portal.example/order?key=AB12&pose=3"},
        BarcodeCase{"QR code", BARCODE2D_SYMBOLOGY_QR, true, ZXing::BarcodeFormat::QRCode, "Zoë Müller"}));

// A QR code of a name: every reader must read the name, whatever its letters. The code holds
// one segment, the name in UTF-8 under the ECI designator that says so ("\000026"), so a
// reader that honours the designator and one that takes the bytes as UTF-8 both read it.
class QrCodeOfAName : public testing::TestWithParam<const char*> {};

// Checks the content at three levels: the decoded text, the bare bytes, and the bytes together
// with their designators. The text alone could come out right because the reader guessed the
// character set.
TEST_P(QrCodeOfAName, CarriesTheNameInUtf8UnderItsEciDesignator)
{
    const std::string name = GetParam();
    const BarcodeSymbol symbol = EncodeBarcode(BARCODE2D_SYMBOLOGY_QR, true, QString::fromStdString(name));
    ASSERT_TRUE(symbol.valid) << symbol.error.toStdString();
    const double dpi = 200;
    // At 200 dpi this is a square of 300 pixels at 50, 50 on a page of 400 by 400.
    const QRectF frame(0.25 * dpi, 0.25 * dpi, 1.5 * dpi, 1.5 * dpi);
    const QImage grey = Render(symbol, frame, QSize(int(2 * dpi), int(2 * dpi))).convertToFormat(QImage::Format_Grayscale8);
    ZXing::DecodeHints hints;
    hints.setFormats(ZXing::BarcodeFormat::QRCode);
    const ZXing::Result result = ZXing::ReadBarcode(
        ZXing::ImageView(grey.constBits(), grey.width(), grey.height(), ZXing::ImageFormat::Lum, grey.bytesPerLine()),
        hints);
    ASSERT_TRUE(result.isValid());
    EXPECT_EQ(result.text(), name);
    // This holds for names in plain ASCII too: the designator is expected whatever the letters.
    EXPECT_TRUE(result.hasECI());
    const ZXing::ByteArray bytes = result.bytes();
    EXPECT_EQ(std::string(bytes.begin(), bytes.end()), name) << "the bytes are the name in UTF-8";
    const ZXing::ByteArray withEci = result.bytesECI();
    // "]Q2" is the symbology identifier of a QR code with ECI, followed by a backslash and the six
    // digits of designator 26, UTF-8. A second designator further on would show up inside the name
    // and break the equality.
    EXPECT_EQ(std::string(withEci.begin(), withEci.end()), "]Q2\\000026" + name) << "one UTF-8 segment";
}

// A hexadecimal escape takes in every hexadecimal digit that follows it, so a literal is split
// where the next letter is one of a to f, as in "\xc3\x9f" "e". Joining the two parts would change
// the character or fail to compile.
INSTANTIATE_TEST_SUITE_P(
    Names, QrCodeOfAName,
    testing::Values("Anna Lee", "O'Brien-Smith, Kate", "Th\xc3\xa9o", "No\xc3\xabl Gar\xc3\xa7on",
                    "I\xc3\xb1igo Mu\xc3\xb1oz", "Zo\xc3\xab M\xc3\xbcller", "Fran\xc3\xa7ois L\xc3\xa9vesque",
                    "S\xc3\xb8ren \xc3\x86r\xc3\xb8", "Ch\xc3\xa9rie d'Ath\xc3\xa8ne", "J\xc3\xb6rg Stra\xc3\x9f" "e",
                    "\xc5\x81ukasz Wr\xc3\xb3" "bel", "Zden\xc4\x9bk \xc4\x8c" "ech", "\xc5\x9e" "ule Y\xc4\xb1lmaz",
                    "\xce\x9d\xce\xaf\xce\xba\xce\xbf\xcf\x82", "\xd0\x90\xd0\xbd\xd0\xbd\xd0\xb0 \xd0\x9f\xd0\xb5\xd1\x82\xd1\x80\xd0\xbe\xd0\xb2\xd0\xb0",
                    "\xe5\xb1\xb1\xe7\x94\xb0\xe5\xa4\xaa\xe9\x83\x8e", "\xe7\x8e\x8b\xe5\xb0\x8f\xe6\x98\x8e",
                    "\xea\xb9\x80\xeb\xaf\xbc\xec\xa4\x80", "\xe3\x81\x95\xe3\x81\x8f\xe3\x82\x89 Sato",
                    "\xd8\xb3\xd8\xa7\xd8\xb1\xd8\xa9", "Nguy\xe1\xbb\x85n V\xc4\x83n An",
                    "\xc3\x85sa \xc3\x96" "berg", "\xf0\x9f\x93\xb7 Studio"));

// No reader format is needed here, as nothing is drawn that could be read.
struct RefusedCase {
    const char* name;
    LONG symbology;
    bool twoDimensional;
    const char* text;
};

void PrintTo(const RefusedCase& c, std::ostream* os)
{
    *os << c.name << " \"" << c.text << "\"";
}

class BarcodeRefused : public testing::TestWithParam<RefusedCase> {};

// A refusal has to show in both places: the symbol carries an error text, and drawing it anyway
// leaves the page untouched, so a caller that does not look at valid first paints no false
// barcode.
TEST_P(BarcodeRefused, ReportsTheErrorAndDrawsNothing)
{
    const RefusedCase& c = GetParam();
    const BarcodeSymbol symbol = EncodeBarcode(c.symbology, c.twoDimensional, QString::fromUtf8(c.text));
    EXPECT_FALSE(symbol.valid);
    EXPECT_FALSE(symbol.error.isEmpty());
    const QImage picture = Render(symbol, QRectF(10, 10, 300, 100), QSize(320, 120));
    // QImage compares size, format and pixels, so the white page is made with the picture's own
    // size and format.
    QImage white(picture.size(), picture.format());
    white.fill(Qt::white);
    EXPECT_EQ(picture, white);
}

// The semicolon is refused by plain Code 39 only; the extended table above reads "id=42;x" back.
INSTANTIATE_TEST_SUITE_P(
    Texts, BarcodeRefused,
    testing::Values(RefusedCase{"Code 39 lower-case accent", BARCODE_SYMBOLOGY_CODE39, false, "caf\xc3\xa9"},
                    RefusedCase{"Code 39 semicolon", BARCODE_SYMBOLOGY_CODE39, false, "A;B"},
                    RefusedCase{"Extended Code 39 beyond ASCII", BARCODE_SYMBOLOGY_CODE39_EXTENDED, false,
                                "\xc3\xa9t\xc3\xa9"},
                    RefusedCase{"Interleaved 2 of 5 letters", BARCODE_SYMBOLOGY_INTERLEAVED_2_OF_5, false, "12AB"},
                    RefusedCase{"Codabar without start and stop", BARCODE_SYMBOLOGY_CODABAR, false, "12345"},
                    RefusedCase{"Code 128 empty", BARCODE_SYMBOLOGY_CODE128, false, ""},
                    RefusedCase{"QR code empty", BARCODE2D_SYMBOLOGY_QR, true, ""},
                    RefusedCase{"unknown symbology", 9, false, "123"}));

// What a symbology does to a text it takes but cannot carry as it stands.
TEST(BarcodeEncoding, SymbologiesAdjustSomeTextsTheyTake)
{
    // With a margin of 30 on each side this frame fills the page of 510 by 210 used below.
    const QRectF frame(30, 30, 450, 150);
    const struct {
        LONG symbology;
        ZXing::BarcodeFormat format;
        const char* text;
        const char* read;
    } cases[] = {
        {BARCODE_SYMBOLOGY_INTERLEAVED_2_OF_5, ZXing::BarcodeFormat::ITF, "12345", "012345"}, // pairs of digits
        {BARCODE_SYMBOLOGY_CODE39, ZXing::BarcodeFormat::Code39, "ab12", "AB12"},             // capitals only
    };
    for (const auto& c : cases) {
        const BarcodeSymbol symbol = EncodeBarcode(c.symbology, false, QString::fromUtf8(c.text));
        ASSERT_TRUE(symbol.valid) << c.text << ": " << symbol.error.toStdString();
        EXPECT_EQ(ReadBack(Render(symbol, frame, QSize(510, 210)), c.format, false).toStdString(), c.read);
    }
}

// The bounds and colour checks in the loop pass on an empty page as well, so the count of red
// pixels at the end is what proves that bars were drawn.
TEST(BarcodeDrawing, StaysInsideItsFrameInTheBarColour)
{
    const BarcodeSymbol symbol = EncodeBarcode(BARCODE_SYMBOLOGY_CODE128, false, QStringLiteral("P-77"));
    ASSERT_TRUE(symbol.valid);
    const QRectF frame(40, 30, 400, 120);
    BarcodeDrawOptions options;
    // A COLORREF keeps red in its lowest byte, the reverse of a QRgb.
    options.color = 0x000000FF; // red
    const QImage picture = Render(symbol, frame, QSize(480, 200), options);
    int red = 0;
    for (int y = 0; y < picture.height(); ++y) {
        for (int x = 0; x < picture.width(); ++x) {
            const QRgb pixel = picture.pixel(x, y);
            if (pixel == qRgb(255, 255, 255))
                continue;
            // The centre of the pixel is tested, so pixel 40 counts as 40.5 and lies inside a
            // frame that starts at 40.
            EXPECT_TRUE(frame.contains(x + 0.5, y + 0.5)) << x << "," << y;
            if (pixel == qRgb(255, 0, 0))
                ++red;
            // Red blended with white keeps its red channel full, while bars in black or another
            // dark colour would lower it.
            EXPECT_GE(qRed(pixel), 250) << "only red and its antialiased edges: " << x << "," << y;
        }
    }
    EXPECT_GT(red, 1000);
}

// The width follows from the text: 4 characters at 2 per inch are 2 inches, or 200 pixels at 100
// per inch. The 400 pixels left over in the frame go to the right, to both sides or to the left,
// which puts the left edge at 0, 200 or 400.
TEST(BarcodeDrawing, CharactersPerInchNarrowsTheBarcodeAndAlignsIt)
{
    const QString text = QStringLiteral("1234");
    const BarcodeSymbol symbol = EncodeBarcode(BARCODE_SYMBOLOGY_CODE39, false, text);
    ASSERT_TRUE(symbol.valid);
    const QRectF frame(0, 0, 600, 100); // 6 inches at 100 dpi
    BarcodeDrawOptions options;
    options.charsPerInch = 2;
    options.pixelsPerInch = 100;
    options.textLength = text.size();
    for (const auto& [alignment, left] : {std::pair{BARCODE_ALIGN_LEFT, 0.0}, std::pair{BARCODE_ALIGN_CENTER, 200.0},
                                          std::pair{BARCODE_ALIGN_RIGHT, 400.0}}) {
        options.alignment = alignment;
        EXPECT_EQ(BarcodePlacement(symbol, frame, options), QRectF(left, 0, 200, 100)) << alignment;
    }
    // Wider than the frame: the frame's width holds.
    options.charsPerInch = 1;
    options.alignment = BARCODE_ALIGN_LEFT;
    // 40 characters at 1 per inch would take 4000 pixels, far more than the 600 of the frame.
    options.textLength = 40;
    EXPECT_EQ(BarcodePlacement(symbol, frame, options), frame);
}

TEST(BarcodeDrawing, QrCodeKeepsSquareModulesCentredInAWideFrame)
{
    const BarcodeSymbol symbol = EncodeBarcode(BARCODE2D_SYMBOLOGY_QR, true, QStringLiteral("Q"));
    ASSERT_TRUE(symbol.valid);
    // The shorter side of the frame sets the square, 100 here, and the spare 300 pixels are split
    // evenly, so it starts at 150.
    const QRectF placed = BarcodePlacement(symbol, QRectF(0, 0, 400, 100), {});
    EXPECT_DOUBLE_EQ(placed.width(), 100);
    EXPECT_DOUBLE_EQ(placed.height(), 100);
    EXPECT_DOUBLE_EQ(placed.left(), 150);
}

} // namespace
