// Texts, curved texts and barcodes as design objects: made by the factory, drawn through a
// mapping, read back from the picture, copied, and kept in the object stream form.

#include "imaging/objects/textkinds.h"
#include "objecthelpers.h"

#include <QDataStream>
#include <QImage>
#include <QPainter>

// Has to stand before the ZXing header, which looks at the macro when it declares text(). ReadBack
// passes the answer to QString::fromStdString and so needs a byte string.
#define ZX_USE_UTF8 1 // text() answers UTF-8
#include <ZXing/ReadBarcode.h>

#include <gtest/gtest.h>

#include <ostream>

using namespace ovuImage;
using objecttest::Object;
using objecttest::As;

namespace {

// Added on both sides, so a 3 x 2 inch object gets a 3.5 x 2.5 inch page. Barcode readers also
// need this blank zone beside the bars.
constexpr double kMargin = 0.25; // inches of white around the object on its page

// The object on a white page in inches, its frame w x h inches, drawn at the resolution.
QImage DrawOnPage(const ImageObjectPtr& object, double width, double height, double dpi, LONG flags = 0)
{
    const double pageWidth = width + 2 * kMargin, pageHeight = height + 2 * kMargin;
    // Adding a half rounds to the nearest pixel instead of cutting off: 3.5 x 2.5 inches at 100
    // dpi give 350 x 250 pixels.
    const QRect device(0, 0, int(pageWidth * dpi + 0.5), int(pageHeight * dpi + 0.5));
    // A frame is given by its centre and its size, not by a corner. The object's placement below
    // uses the same centre, which leaves the margin equal on all sides.
    const OvuFrame page{UNITS_INCH, pageWidth / 2, pageHeight / 2, pageWidth, pageHeight, 0};
    TOvuMapping mapping;
    SetMapping(&mapping, page, device);
    const ObjectAttributes placement{1, OvuFrame{UNITS_INCH, pageWidth / 2, pageHeight / 2, width, height, 0}};
    QImage image(device.size(), QImage::Format_RGB32);
    // A new QImage holds undefined pixels, so without this fill neither IsWhite nor a comparison
    // of two pictures would mean anything.
    image.fill(Qt::white);
    QPainter painter(&image);
    // A failed draw is reported here for each caller, and the picture is still returned so that
    // the test can go on.
    EXPECT_EQ(object->Draw(&painter, mapping, page, placement, flags), S_OK);
    return image;
}

// One pixel off white is enough to make this false.
bool IsWhite(const QImage& image)
{
    QImage white(image.size(), image.format());
    white.fill(Qt::white);
    return image == white;
}

QString ReadBack(const QImage& picture, ZXing::BarcodeFormat format, bool extended)
{
    // The reader is told to expect one brightness byte per pixel. The view only borrows these
    // bytes, so the grey picture has to live until the reading is done.
    const QImage grey = picture.convertToFormat(QImage::Format_Grayscale8);
    ZXing::DecodeHints hints;
    hints.setFormats(format);
    hints.setTryCode39ExtendedMode(extended);
    // Without this the start and stop letters of a Codabar are left out, and "A1042B" would not
    // come back whole.
    hints.setReturnCodabarStartEnd(true);
    const ZXing::Result result = ZXing::ReadBarcode(
        ZXing::ImageView(grey.constBits(), grey.width(), grey.height(), ZXing::ImageFormat::Lum, grey.bytesPerLine()),
        hints);
    return result.isValid() ? QString::fromStdString(result.text()) : QStringLiteral("<unread>");
}

// The tests use these bytes as the measure of equality: two objects count as the same when they
// are written alike.
QByteArray Written(const ImageObjectPtr& object)
{
    QByteArray bytes;
    QDataStream stream(&bytes, QIODevice::WriteOnly);
    EXPECT_EQ(WriteImageObject(stream, object.get()), S_OK);
    return bytes;
}

// The result is handed back unchecked, because many callers expect a refusal.
HRESULT ReadFrom(const QByteArray& bytes, ImageObjectPtr* object)
{
    QDataStream stream(bytes);
    return ReadImageObject(stream, object);
}

struct KindCase {
    const char* name;
    LONG kind;
};

// googletest finds this by the type of its argument, so it has to stay in the namespace of
// KindCase. A failing case then shows its name instead of raw bytes.
void PrintTo(const KindCase& c, std::ostream* os)
{
    *os << c.name;
}

// Objects of each kind with values other than the defaults.
ImageObjectPtr Sample(LONG kind)
{
    const ImageObjectPtr object = Object(kind);
    TextCharFormat red;
    // Three members are named, so the face and the rest of the run's format stay as the object had
    // them.
    red.mask = CFM_COLOR | CFM_BOLD | CFM_SIZE;
    // The lowest byte is the red one.
    red.color = 0x000000FF;
    red.effects = CFE_BOLD;
    red.size = 1.4;
    TextParaFormat centre;
    centre.mask = PFM_ALIGNMENT;
    centre.alignment = PFA_CENTER;
    if (kind == KIND_TEXT) {
        auto text = As<ITextObjectLayout>(object);
        text->SetText(QStringLiteral("Spring 2026\rAnna Lee, class 4b"), -1);
        // "Spring 2026" takes positions 0 to 10 and its mark 11, so "Anna" starts at 12. The test
        // that enumerates runs and labels counts on these numbers; a change of the text here has
        // to be carried over there.
        text->SetCharFormat(12, 4, red);
        text->SetParaFormat(0, -1, centre);
        // The label covers "Anna Lee", 12 to 20, and so crosses the change of format at 16. The
        // two divisions of the text have to be kept apart in the stream.
        text->MarkRange(QStringLiteral("name"), 12, 20);
        text->SetAutoSize(false);
        text->SetSizeFrame(TextSizeFrame{3, 0.3});
        text->SetScale(0.85);
        text->SetVerticalAlignment(TEXT_VALIGN_CENTER);
        text->SetFittingMode(3);
    } else if (kind == KIND_CURVED_TEXT) {
        auto content = As<ITextContent>(object);
        content->InsertText(QStringLiteral("Happy Birthday"));
        // "Birthday", the 8 letters from position 6.
        content->SetCharFormat(6, 8, red);
        auto curved = As<ICurvedTextObject>(object);
        curved->SetKerning(0.1);
        curved->SetAlignment(0);
        curved->SetScale(0.7);
        curved->SetSizeFrame(TextSizeFrame{4, 5});
    } else if (kind == KIND_BARCODE) {
        auto barcode = As<IBarcodeObject>(object);
        barcode->SetSymbology(BARCODE_SYMBOLOGY_CODE128);
        barcode->SetText(QStringLiteral("P-1042"));
        barcode->SetBarColor(0x00800000);
        barcode->SetCharsPerInch(3);
        // The alignment is reached through a second interface of the same object.
        As<IBarcodeLayout>(object)->SetAlignment(BARCODE_ALIGN_RIGHT);
    } else {
        auto qr = As<IBarcode2DObject>(object);
        qr->SetText(QStringLiteral("https://portal.example/o?k=42"));
        qr->SetBarColor(0x00004000);
    }
    // The lambda is called on the spot to build the value. Each sample thus also carries a named
    // value of its own, which has to travel through stream and clone with the rest.
    object->SetValue(QStringLiteral("field"), [] {
        VARIANT v;
        v.vt = VT_I4;
        v.lVal = 7;
        return v;
    }());
    return object;
}

class TextKinds : public testing::TestWithParam<KindCase> {};

TEST_P(TextKinds, RoundTripThroughTheStreamDrawingTheSame)
{
    const ImageObjectPtr original = Sample(GetParam().kind);
    const QByteArray bytes = Written(original);
    ImageObjectPtr copy;
    ASSERT_EQ(ReadFrom(bytes, &copy), S_OK);
    LONG kind = 0;
    copy->GetKind(&kind);
    EXPECT_EQ(kind, GetParam().kind);
    // Writing the copy again shows that what was written was also read. A member the stream never
    // held would escape this check, so the two are drawn and compared as well.
    EXPECT_EQ(Written(copy), bytes);
    const QImage drawn = DrawOnPage(original, 3, 2, 100);
    // Two blank pictures would be equal too, so the drawing has to show something first.
    EXPECT_FALSE(IsWhite(drawn));
    EXPECT_EQ(DrawOnPage(copy, 3, 2, 100), drawn);
}

TEST_P(TextKinds, ATruncatedStreamIsRefusedAndChangesNothing)
{
    const QByteArray bytes = Written(Sample(GetParam().kind));
    // The cut goes through each length from nothing to one byte short, so it falls between members
    // as well as inside them. The assertion stops at the first length that is wrongly accepted and
    // prints it.
    for (int length = 0; length < bytes.size(); ++length) {
        ImageObjectPtr copy;
        ASSERT_EQ(ReadFrom(bytes.left(length), &copy), HRESULT_FROM_WIN32(ERROR_INVALID_DATA)) << length;
    }
    // Loading a short stream into an existing object leaves it as it was.
    const ImageObjectPtr object = Sample(GetParam().kind);
    const QByteArray before = Written(object);
    // Load reads what Save writes, so the short stream is made from Save's bytes and not from
    // those of Written.
    QByteArray own;
    {
        QDataStream stream(&own, QIODevice::WriteOnly);
        // The inner block ends the writing stream before its bytes are cut and read.
        ASSERT_EQ(object->Save(stream), S_OK);
    }
    // With only three bytes missing, the stream breaks off near its end, when most of it could
    // already be read.
    QDataStream cut(own.left(own.size() - 3));
    EXPECT_EQ(object->Load(cut), HRESULT_FROM_WIN32(ERROR_INVALID_DATA));
    EXPECT_EQ(Written(object), before);
}

TEST_P(TextKinds, ACorruptedStreamReadsOrIsRefusedAndAlwaysDraws)
{
    const QByteArray bytes = Written(Sample(GetParam().kind));
    for (int at = 0; at < bytes.size(); ++at) {
        // Each byte in turn becomes 255, 127 and 0, so lengths, counts and enumerations are driven
        // to large and to empty values. Where the byte already had that value, the stream is
        // simply intact.
        for (const char value : {'\xFF', '\x7F', '\x00'}) {
            QByteArray corrupted = bytes;
            corrupted[at] = value;
            ImageObjectPtr copy;
            const HRESULT hr = ReadFrom(corrupted, &copy);
            // Either answer will do, since many changed bytes still make a valid object, such as
            // another letter or colour. What may not happen is a third result, or an accepted
            // object that then fails to draw.
            ASSERT_TRUE(hr == S_OK || hr == HRESULT_FROM_WIN32(ERROR_INVALID_DATA)) << at;
            if (hr == S_OK)
                DrawOnPage(copy, 1, 0.5, 30);
        }
    }
}

TEST_P(TextKinds, CloneIsIndependent)
{
    // The original is written before the clone is touched, as the record it is held against at the
    // end.
    const ImageObjectPtr original = Sample(GetParam().kind);
    const QByteArray before = Written(original);
    ImageObjectPtr copy;
    ASSERT_EQ(original->Clone(&copy), S_OK);
    EXPECT_EQ(Written(copy), before);
    // The parameter may be any of the four kinds, so each cast that succeeds edits the copy
    // through that interface.
    if (auto content = std::dynamic_pointer_cast<ITextContent>(copy))
        content->InsertText(QStringLiteral("more"));
    if (auto barcode = std::dynamic_pointer_cast<IBarcodeObject>(copy))
        barcode->SetText(QStringLiteral("OTHER"));
    if (auto qr = std::dynamic_pointer_cast<IBarcode2DObject>(copy))
        qr->SetText(QStringLiteral("OTHER"));
    // Shows that one of the edits took hold; without it the last check would pass even if the copy
    // had never changed.
    EXPECT_NE(Written(copy), before);
    EXPECT_EQ(Written(original), before);
}

INSTANTIATE_TEST_SUITE_P(Kinds, TextKinds,
                         testing::Values(KindCase{"text", KIND_TEXT}, KindCase{"curved text", KIND_CURVED_TEXT},
                                         KindCase{"barcode", KIND_BARCODE}, KindCase{"QR code", KIND_BARCODE_2D}));

TEST(TextKindsStream, RunsThatDoNotCoverTheTextAreRefused)
{
    const ImageObjectPtr text = Object(KIND_TEXT);
    As<ITextObject>(text)->SetText(QStringLiteral("abc"), -1);
    QByteArray bytes = Written(text);
    // The single run {0, 4} sits right after the text; make it end at 3.
    const QByteArray run = QByteArray::fromHex("0000000004000000");
    // The run is stored as two 32-bit numbers, lowest byte first: start 0, then end 4, for three
    // letters and the final mark.
    const int at = bytes.indexOf(run);
    // A search without a find gives -1, and the write below would then hit an unrelated byte.
    ASSERT_GT(at, 0);
    // Offset 4 is the low byte of the end. With the end at 3 the final mark has no format, and the
    // reader must refuse that rather than fill the gap.
    bytes[at + 4] = 3;
    ImageObjectPtr copy;
    EXPECT_EQ(ReadFrom(bytes, &copy), HRESULT_FROM_WIN32(ERROR_INVALID_DATA));
}

// The symbology is set on the object only for the linear kind; for a QR code the object keeps the
// one it was made with.
struct BarcodeObjectCase {
    const char* name;
    LONG kind;
    LONG symbology;
    ZXing::BarcodeFormat format;
    const char* text;
};

void PrintTo(const BarcodeObjectCase& c, std::ostream* os)
{
    *os << c.name << " \"" << c.text << "\"";
}

// Each case is checked by an independent reader, so a wrongly encoded but well drawn barcode fails
// too.
class BarcodeObjects : public testing::TestWithParam<BarcodeObjectCase> {};

TEST_P(BarcodeObjects, DrawThroughTheMappingAndReadBack)
{
    const BarcodeObjectCase& c = GetParam();
    const ImageObjectPtr object = Object(c.kind);
    if (c.kind == KIND_BARCODE) {
        auto barcode = As<IBarcodeObject>(object);
        ASSERT_EQ(barcode->SetSymbology(c.symbology), S_OK);
        ASSERT_EQ(barcode->SetText(QString::fromUtf8(c.text)), S_OK);
    } else {
        ASSERT_EQ(As<IBarcode2DObject>(object)->SetText(QString::fromUtf8(c.text)), S_OK);
    }
    // Plain Code 39 has no small letters; the extended form writes them as pairs of characters.
    // The reader has to be told to join the pairs, or "Lee, Ann" would come back as its raw pairs.
    const bool extended = c.kind == KIND_BARCODE && c.symbology == BARCODE_SYMBOLOGY_CODE39_EXTENDED;
    for (const double dpi : {150.0, 300.0}) {
        // Bars get a wide frame and the QR code a square one. With the margins that makes 600 x
        // 255 and 300 x 300 pixels at 150 dpi.
        const QImage picture = c.kind == KIND_BARCODE ? DrawOnPage(object, 3.5, 1.2, dpi) : DrawOnPage(object, 1.5, 1.5, dpi);
        EXPECT_EQ(ReadBack(picture, c.format, extended).toStdString(), c.text) << dpi << " dpi";
    }
    QString error;
    // S_FALSE means that there is no error to tell; S_OK means that there is one and that its
    // words were filled in.
    EXPECT_EQ(As<IBarcodeStatus>(object)->GetEncodeError(&error), S_FALSE);
}

INSTANTIATE_TEST_SUITE_P(
    Kinds, BarcodeObjects,
    testing::Values(
        BarcodeObjectCase{"Code 39", KIND_BARCODE, BARCODE_SYMBOLOGY_CODE39, ZXing::BarcodeFormat::Code39, "S-1042"},
        BarcodeObjectCase{"Extended Code 39", KIND_BARCODE, BARCODE_SYMBOLOGY_CODE39_EXTENDED,
                          ZXing::BarcodeFormat::Code39, "Lee, Ann"},
        BarcodeObjectCase{"Code 128", KIND_BARCODE, BARCODE_SYMBOLOGY_CODE128, ZXing::BarcodeFormat::Code128,
                          "Class 4b"},
        BarcodeObjectCase{"Interleaved 2 of 5", KIND_BARCODE, BARCODE_SYMBOLOGY_INTERLEAVED_2_OF_5,
                          ZXing::BarcodeFormat::ITF, "20261042"},
        BarcodeObjectCase{"Codabar", KIND_BARCODE, BARCODE_SYMBOLOGY_CODABAR, ZXing::BarcodeFormat::Codabar,
                          "A1042B"},
        BarcodeObjectCase{"QR code", KIND_BARCODE_2D, BARCODE2D_SYMBOLOGY_QR, ZXing::BarcodeFormat::QRCode,
                          "Lee, Ann; 4b"}));

TEST(BarcodeObject, ARefusedTextPrintsNothingAndTellsWhy)
{
    const ImageObjectPtr object = Object(KIND_BARCODE);
    auto barcode = As<IBarcodeObject>(object);
    barcode->SetSymbology(BARCODE_SYMBOLOGY_INTERLEAVED_2_OF_5);
    // This symbology has digits only, so the letters cannot be encoded. SetText takes the text
    // nevertheless; the refusal is told by GetEncodeError.
    barcode->SetText(QStringLiteral("12AB"));
    // DrawOnPage expects S_OK from the drawing, so a text that cannot be encoded is not a failed
    // draw: the object succeeds and leaves its place blank.
    EXPECT_TRUE(IsWhite(DrawOnPage(object, 3, 1, 100, DRAW_NO_PLACEHOLDERS)));
    QString error;
    EXPECT_EQ(barcode->GetEncodeError(&error), S_OK);
    EXPECT_FALSE(error.isEmpty());
    barcode->SetText(QStringLiteral("1234"));
    // Asked before anything is drawn again, so setting a text has to clear the old error by
    // itself. The second question, after the drawing, shows that the new text was really encoded.
    EXPECT_EQ(barcode->GetEncodeError(&error), S_FALSE) << "the refusal belongs to the old text";
    EXPECT_FALSE(IsWhite(DrawOnPage(object, 3, 1, 100)));
    EXPECT_EQ(barcode->GetEncodeError(&error), S_FALSE);
}

// A null refusal marks a text that must show as bars; otherwise it holds the opening words of the
// refusal, not necessarily all of them.
struct ScreenCase {
    const char* name;
    LONG symbology;
    const char* text;
    // The words on screen for a text the symbology cannot encode; none: bars are drawn.
    const char* refusal;
};

void PrintTo(const ScreenCase& c, std::ostream* os)
{
    *os << c.name << " \"" << c.text << "\"";
}

class BarcodeOnScreen : public testing::TestWithParam<ScreenCase> {};

// A design's barcode of a field ("@ID") is filled on every sheet: on screen it shows bars as
// a barcode of that field will. Only a text the symbology can never encode, whatever the
// fields hold, has its frame say so in red.
TEST_P(BarcodeOnScreen, AFieldShowsAsBarsAndOnlyATextThatCannotBeEncodedShowsItsRefusal)
{
    const ScreenCase& c = GetParam();
    const ImageObjectPtr object = Object(KIND_BARCODE);
    auto barcode = As<IBarcodeObject>(object);
    barcode->SetSymbology(c.symbology);
    barcode->SetText(QString::fromUtf8(c.text));
    // The flag says that fields are still unfilled, so "@ID" is taken as a field and not as four
    // literal characters. The test of a filled field below leaves it out.
    const QImage shown = DrawOnPage(object, 3, 1, 100, DRAW_UNFILLED_FIELDS);
    int red = 0;
    int dark = 0;
    for (int y = 0; y < shown.height(); ++y)
        for (int x = 0; x < shown.width(); ++x) {
            const QColor colour = shown.pixelColor(x, y);
            // Each comparison adds 0 or 1. The limits leave room for smoothed edges, and as red
            // must be above 120 in one count and below 60 in the other, no pixel is counted twice.
            red += colour.red() > 120 && colour.green() < 80 && colour.blue() < 80;
            dark += colour.red() < 60 && colour.green() < 60 && colour.blue() < 60;
        }
    QString error;
    if (!c.refusal) {
        EXPECT_EQ(red, 0) << "no warning for a field";
        // The page has 350 x 150 pixels, 52,500 in all, so 2000 dark ones are more than a line of
        // small print would leave.
        EXPECT_GT(dark, 2000) << "the bars are drawn";
        EXPECT_EQ(barcode->GetEncodeError(&error), S_FALSE) << error.toStdString();
        return;
    }
    EXPECT_GT(red, 100) << "the frame and the words are drawn";
    // Stops here on failure, since the words fetched into the error are needed for the sentence
    // below.
    ASSERT_EQ(barcode->GetEncodeError(&error), S_OK);
    const QString said = BarcodeRefusalText(c.symbology, false, QString::fromUtf8(c.text), error);
    EXPECT_TRUE(said.startsWith(QString::fromUtf8(c.refusal))) << said.toStdString();
    EXPECT_FALSE(said.contains(QStringLiteral("Error"))) << "zint's number stays out of the words";
}

INSTANTIATE_TEST_SUITE_P(
    Texts, BarcodeOnScreen,
    testing::Values(ScreenCase{"Code 39 of a field", BARCODE_SYMBOLOGY_CODE39, "@ID", nullptr},
                    ScreenCase{"Code 39 of letters and a field", BARCODE_SYMBOLOGY_CODE39, "NR-@ID", nullptr},
                    ScreenCase{"Code 128 of a quoted field", BARCODE_SYMBOLOGY_CODE128, "@<Subject ID>", nullptr},
                    ScreenCase{"Interleaved 2 of 5 of a field", BARCODE_SYMBOLOGY_INTERLEAVED_2_OF_5, "@ID", nullptr},
                    ScreenCase{"Codabar of a field", BARCODE_SYMBOLOGY_CODABAR, "@ID", nullptr},
                    ScreenCase{"Code 39 of a character it has not", BARCODE_SYMBOLOGY_CODE39, "A#1",
                               "Code 39 cannot encode \"A#1\": Invalid character"},
                    ScreenCase{"Code 39 of a field beside a character it has not", BARCODE_SYMBOLOGY_CODE39, "@ID#",
                               "Code 39 cannot encode \"@ID#\": Invalid character"},
                    ScreenCase{"Interleaved 2 of 5 of letters", BARCODE_SYMBOLOGY_INTERLEAVED_2_OF_5, "AB@ID",
                               "Interleaved 2 of 5 cannot encode \"AB@ID\""}));

// On a sheet the fields are filled: what the barcode holds is the value, at signs and all.
TEST(BarcodeObject, AFilledFieldDrawsTheBarsOfItsValue)
{
    const ImageObjectPtr object = Object(KIND_BARCODE);
    auto barcode = As<IBarcodeObject>(object);
    barcode->SetSymbology(BARCODE_SYMBOLOGY_CODE39);
    // No flag for unfilled fields is given in this test, so the at sign is part of the value. Code
    // 39 has no such character, hence the S_OK below, which reports a refusal.
    barcode->SetText(QStringLiteral("@ID"));
    // The picture is not looked at; the drawing is done for the error it leaves behind.
    DrawOnPage(object, 3.5, 1.2, 150);
    QString error;
    EXPECT_EQ(barcode->GetEncodeError(&error), S_OK) << "a value with an at sign is no field";
    // The same object recovers once the text is one it can encode, without being made anew.
    barcode->SetText(QStringLiteral("A-1042"));
    EXPECT_EQ(ReadBack(DrawOnPage(object, 3.5, 1.2, 150), ZXing::BarcodeFormat::Code39, false), QStringLiteral("A-1042"))
        << "a filled field draws its bars";
}

TEST(BarcodeObject, RefusesValuesOutsideItsRanges)
{
    const ImageObjectPtr object = Object(KIND_BARCODE);
    auto barcode = As<IBarcodeObject>(object);
    EXPECT_EQ(barcode->SetSymbology(5), E_INVALIDARG);
    EXPECT_EQ(barcode->SetCharsPerInch(-1), E_INVALIDARG);
    EXPECT_EQ(As<IBarcodeLayout>(object)->SetAlignment(3), E_INVALIDARG);
    // The QR code has a range of its own, so this asks a fresh object of the other kind.
    EXPECT_EQ(As<IBarcode2DObject>(Object(KIND_BARCODE_2D))->SetSymbology(1), E_INVALIDARG);
    // Starts at a value that is no answer, so a getter that wrote nothing would be noticed. The
    // refused 5 must have left the default in place.
    LONG symbology = -1;
    barcode->GetSymbology(&symbology);
    EXPECT_EQ(symbology, BARCODE_SYMBOLOGY_CODE39);
}

// Counts calls and ignores the sender, so a change announced twice shows up as one too many.
class CountingSink : public IImageEvents {
public:
    void OnChanged(IUnknown*) override { ++count; }
    int count = 0;
};

TEST(TextObject, TellsOfEveryChangeOnce)
{
    const ImageObjectPtr object = Object(KIND_TEXT);
    // The counter is kept here as well as handed to the object, so that the test can read it after
    // each step.
    auto sink = std::make_shared<CountingSink>();
    DWORD cookie = 0;
    ASSERT_EQ(As<IImageEventSource>(object)->Advise(sink, &cookie), S_OK);
    auto text = As<ITextObjectLayout>(object);
    text->SetText(QStringLiteral("Ann"), -1);
    text->InsertText(QStringLiteral("!"));
    text->SetFittingMode(1);
    text->SetFittingMode(1); // no change, no news
    TextParaFormat right;
    right.mask = PFM_ALIGNMENT;
    right.alignment = PFA_RIGHT;
    text->SetParaFormat(0, 1, right);
    // The four are the new text, the inserted "!", the first change of the fitting mode and the
    // paragraph format. Setting the same mode again adds nothing.
    EXPECT_EQ(sink->count, 4);
    // Moving the insertion point or its format changes nothing drawn.
    text->SetInsertPosition(0);
    text->SetInsertFormat(TextCharFormat{});
    EXPECT_EQ(sink->count, 4);
}

TEST(TextObject, SelectionEndsFollowEditsAndStayInsideTheText)
{
    const ImageObjectPtr object = Object(KIND_TEXT);
    auto text = As<ITextObjectLayout>(object);
    auto editing = As<ITextEditing>(object);
    text->SetText(QStringLiteral("Greenfield"), -1);
    // The two ends are placed so that the deletion below treats them differently: 2 lies inside
    // the deleted range, 8 behind it.
    editing->SetSelStart(2);
    editing->SetSelEnd(8);
    // Deleting over an end leaves it where the deletion happened; an end behind moves back.
    text->DeleteText(1, 3);
    LONG start = 0, end = 0;
    editing->GetSelStart(&start);
    editing->GetSelEnd(&end);
    EXPECT_EQ(start, 1);
    EXPECT_EQ(end, 5);
    // Seven letters are left at 0 to 6 with the mark at 7, so 500 is pulled back to 7 rather than
    // refused.
    editing->SetSelEnd(500);
    editing->GetSelEnd(&end);
    EXPECT_EQ(end, 7); // the final mark, the last position
}

TEST(TextObject, CaretsAndHitsAgreeAlongALine)
{
    const ImageObjectPtr object = Object(KIND_TEXT);
    auto text = As<ITextObjectLayout>(object);
    auto editing = As<ITextEditing>(object);
    text->SetAutoSize(false);
    text->SetSizeFrame(TextSizeFrame{0, 20});
    // "Ann Lee" holds positions 0 to 6, its mark 7, "Bo" 8 and 9, and the final mark 10.
    text->SetText(QStringLiteral("Ann Lee\rBo"), -1);
    const TextView view{QRectF(0, 0, 400, 100), 96};
    QRect previous;
    // Runs over the seven letters of the first line. For the last one, position + 1 is the caret
    // in front of the mark, which still stands on the same line.
    for (LONG position = 0; position < 7; ++position) {
        QRect caret, next, character;
        editing->GetCaretRect(view, position, &caret);
        editing->GetCaretRect(view, position + 1, &next);
        EXPECT_GT(next.left(), caret.left()) << position;
        LONG hit = -1;
        // Aims halfway between two neighbouring carets, which is inside the character, so rounding
        // at its edges cannot tip the hit to a neighbour.
        editing->HitTest(view, QPoint((caret.left() + next.left()) / 2, caret.center().y()), &hit, &character);
        EXPECT_EQ(hit, position);
        EXPECT_GT(character.width(), 0);
    }
    LONG line = 0, height = 0, count = 0;
    editing->GetLineOfPos(view, 9, &line, &height);
    editing->GetLineCount(view, &count);
    // Lines count from 1: position 9 is the "o" of "Bo", on the second line.
    EXPECT_EQ(line, 2);
    EXPECT_EQ(count, 2);
    EXPECT_GT(height, 0);
    // Below the last line a click finds the last line; beyond its end, its last position.
    LONG hit = 0;
    QRect character;
    // The point is right of the text and below it. It is taken to the last line and then to that
    // line's end, the final mark at 10.
    editing->HitTest(view, QPoint(390, 95), &hit, &character);
    EXPECT_EQ(hit, 10);
}

TEST(TextObject, SizesInInchesFollowTheMappingAtEveryResolution)
{
    const ImageObjectPtr object = Object(KIND_TEXT);
    auto text = As<ITextObjectLayout>(object);
    text->SetText(QStringLiteral("Portraits of the whole class, taken on the first day of spring"), -1);
    // Automatic sizing would fit the text to the frame, and the size in inches set next would not
    // be what is measured.
    text->SetAutoSize(false);
    text->SetSizeFrame(TextSizeFrame{3, 0.25});
    // Gives the distance from the first to the last row that holds ink. On a blank page it is
    // negative, which fails the check on the low resolution.
    const auto inkHeight = [&](double dpi) {
        const QImage picture = DrawOnPage(object, 3, 2, dpi);
        int top = picture.height(), bottom = -1;
        for (int y = 0; y < picture.height(); ++y) {
            for (int x = 0; x < picture.width(); ++x) {
                // The mask drops the alpha byte, so only the colour decides whether a pixel counts
                // as ink.
                if ((picture.pixel(x, y) & 0xFFFFFF) != 0xFFFFFF) {
                    top = std::min(top, y);
                    bottom = y;
                    // One coloured pixel settles the row, so the rest of it is skipped.
                    break;
                }
            }
        }
        return bottom - top;
    };
    const int low = inkHeight(100);
    // A quarter inch at 100 dpi is 25 pixels, so more than 50 can only come from a text that has
    // wrapped.
    EXPECT_GT(low, 50) << "two or more lines of a quarter-inch font";
    // Three times the resolution must give three times the height. The 8 pixels allow for
    // rounding; a line broken elsewhere would add or take a line of about 75.
    EXPECT_NEAR(inkHeight(300), 3 * low, 8);
}

TEST(TextObject, EnumeratesRunsAndLabelsRangeByRange)
{
    const ImageObjectPtr object = Sample(KIND_TEXT);
    auto text = As<ITextObject>(object);
    LONG length = 0;
    text->GetLength(&length);
    EnumTextRangePtr runs;
    // All bits set compares the runs on each member of the format.
    ASSERT_EQ(text->EnumFormatRuns(0, length, 0xFFFFFFFF, &runs), S_OK);
    QVector<TextRange> seen;
    TextRange range;
    ULONG fetched = 0;
    // Both the result and the count are checked, so the loop also ends if a call succeeds without
    // handing over a range.
    while (runs->Next(1, &range, &fetched) == S_OK && fetched == 1)
        seen.append(range);
    // The breaks lie around the red "Anna", 12 to 16. The end of 31 is 11 characters, a mark, 18
    // characters and the final mark.
    EXPECT_EQ(seen, (QVector<TextRange>{{0, 12}, {12, 16}, {16, 31}}));
    QStringList names;
    text->GetLabelNames(&names);
    EXPECT_EQ(names, QStringList{QStringLiteral("name")});
    EnumTextRangePtr labels;
    text->EnumLabelRanges(QStringLiteral("name"), &labels);
    TextRange label[2];
    // Two are asked for and one is there: S_FALSE says that fewer came, and the count tells how
    // many entries were filled. Only the first may be read.
    EXPECT_EQ(labels->Next(2, label, &fetched), S_FALSE);
    EXPECT_EQ(fetched, 1u);
    EXPECT_EQ(label[0], TextRange(12, 20));
}

} // namespace
