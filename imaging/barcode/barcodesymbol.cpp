/*
 * Turns a text into barcode shapes through libzint and paints them with QPainter. EncodeBarcode
 * copies zint's rectangles and strings into a BarcodeSymbol in module units, so a symbol can be
 * drawn any number of times at any scale without zint. DrawBarcode asks BarcodePlacement for the
 * rectangle inside the frame, then scales bars and text separately. When encoding is refused, the
 * symbol's error can go through BarcodeRefusalText to DrawBarcodeRefusal, which paints the message
 * in place of the bars.
 */
#include "imaging/barcode/barcodesymbol.h"

#include "foundation/infosource.h"
#include "platform/variant.h"
#include "platform/widetext.h"

#include <QFont>
#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>
#include <QPaintDevice>
#include <QRegularExpression>

#include <zint.h>

#include <algorithm>
#include <memory>

namespace ovuImage {

namespace {

// The text under a one-dimensional barcode takes at most this share of the frame's height.
constexpr double kMaxTextShare = 0.4;
// Fonts are shaped at this pixel size and scaled, so the text looks the same at any resolution.
constexpr int kShapeSize = 100;
// The Extended Channel Interpretation that marks the data that follows as UTF-8.
constexpr int kEciUtf8 = 26;

// Gives zint's number for a symbology, or 0, which EncodeBarcode takes as unknown. The flag is
// needed because the two numberings overlap: value 0 is Code 39 in one dimension and a QR code in
// two.
int ZintSymbology(LONG symbology, bool twoDimensional)
{
    if (twoDimensional)
        return symbology == BARCODE2D_SYMBOLOGY_QR ? BARCODE_QRCODE : 0;
    switch (symbology) {
    case BARCODE_SYMBOLOGY_CODE39: return BARCODE_CODE39;
    case BARCODE_SYMBOLOGY_CODE39_EXTENDED: return BARCODE_EXCODE39;
    case BARCODE_SYMBOLOGY_CODE128: return BARCODE_CODE128;
    case BARCODE_SYMBOLOGY_INTERLEAVED_2_OF_5: return BARCODE_C25INTER;
    case BARCODE_SYMBOLOGY_CODABAR: return BARCODE_CODABAR;
    default: return 0;
    }
}

struct SymbolDeleter {
    void operator()(zint_symbol* symbol) const { ZBarcode_Delete(symbol); }
};

// A COLORREF keeps red in its lowest byte, then green, then blue: 0x00FF8000 gives red 0, green
// 128, blue 255. The top byte is ignored and the colour is opaque.
QColor FromColorRef(DWORD color)
{
    return QColor(int(color & 0xFF), int((color >> 8) & 0xFF), int((color >> 16) & 0xFF));
}

QFont TextFont()
{
    QFont font(QStringLiteral("Liberation Sans"));
    font.setStyleHint(QFont::SansSerif);
    font.setPixelSize(kShapeSize);
    return font;
}

// The lowest edge of the bars in module units, y running down; 0 without bars. What lies between
// it and the symbol's height is the band for the text.
double BarsBottom(const BarcodeSymbol& symbol)
{
    double bottom = 0;
    for (const QRectF& bar : symbol.bars)
        bottom = std::max(bottom, bar.bottom());
    return bottom;
}

} // namespace

BarcodeSymbol EncodeBarcode(LONG symbology, bool twoDimensional, const QString& text)
{
    BarcodeSymbol result;
    result.twoDimensional = twoDimensional;
    const int kind = ZintSymbology(symbology, twoDimensional);
    if (!kind) {
        result.error = QStringLiteral("Unknown barcode symbology %1").arg(symbology);
        return result;
    }
    // Owns the zint symbol through every return below. Its vector goes with it, so shapes and
    // strings are copied into the result before the function ends.
    std::unique_ptr<zint_symbol, SymbolDeleter> symbol(ZBarcode_Create());
    if (!symbol) {
        result.error = QStringLiteral("Out of memory");
        return result;
    }
    symbol->symbology = kind;
    // Tells zint that the input bytes are UTF-8, which must agree with the toUtf8 call below.
    symbol->input_mode = UNICODE_MODE;
    // Left to choose, zint writes a QR code in ISO-8859-1 when the text fits it and in another
    // character set when not, saying nothing of which: readers that guess read names wrong.
    // UTF-8 under its ECI designator is read as the text by every reader.
    if (twoDimensional)
        symbol->eci = kEciUtf8;
    // Printed barcodes must scan: keep the quiet zones the symbology asks for inside the frame.
    symbol->output_options |= BARCODE_QUIET_ZONES;
    const QByteArray utf8 = text.toUtf8();
    int status = ZBarcode_Encode(symbol.get(), reinterpret_cast<const unsigned char*>(utf8.constData()),
                                 utf8.size());
    // Statuses below ZINT_ERROR are success or warnings, and a warning still leaves a usable
    // symbol. The vector is built only after encoding got that far, and the check that follows
    // covers both calls.
    if (status < ZINT_ERROR)
        status = ZBarcode_Buffer_Vector(symbol.get(), 0);
    if (status >= ZINT_ERROR || !symbol->vector) {
        result.error = QString::fromUtf8(symbol->errtxt);
        if (result.error.isEmpty())
            result.error = QStringLiteral("Barcode not encoded (%1)").arg(status);
        return result;
    }
    const zint_vector& vector = *symbol->vector;
    result.width = vector.width;
    result.height = vector.height;
    for (const zint_vector_rect* rect = vector.rectangles; rect; rect = rect->next)
        result.bars.append(QRectF(rect->x, rect->y, rect->width, rect->height));
    for (const zint_vector_string* string = vector.strings; string; string = string->next) {
        BarcodeSymbol::Text line;
        line.baseline = QPointF(string->x, string->y);
        line.size = string->fsize;
        line.halign = string->halign;
        line.text = QString::fromUtf8(reinterpret_cast<const char*>(string->text), string->length);
        result.texts.append(line);
    }
    // Only here does a symbol become valid; the early returns keep the default false. DrawBarcode
    // relies on the positive width and height, as it divides by both.
    result.valid = result.width > 0 && result.height > 0 && !result.bars.isEmpty();
    if (!result.valid)
        result.error = QStringLiteral("Barcode has no bars");
    return result;
}

namespace {

// Answers every field of a text with the same stand-in, counting the fields.
class StandInFields : public CInfoSource {
public:
    explicit StandInFields(QString standIn) : CInfoSource(nullptr), m_standIn(std::move(standIn)) {}

    // Gives the same answer whatever field is asked for, and reports it as found. The count tells
    // EncodeBarcodeOfFields whether the text had fields.
    bool GetValue(const CStringW*, const CStringW&, int, VARIANT& value, int) override
    {
        ++fields;
        value = VariantFromQString(m_standIn);
        return true;
    }

    int fields = 0;

private:
    QString m_standIn;
};

} // namespace

BarcodeSymbol EncodeBarcodeOfFields(LONG symbology, bool twoDimensional, const QString& text)
{
    StandInFields digits(QStringLiteral("1234567890"));
    const QString filled = AsQString(digits.ExpandFields(AsCString(text)));
    BarcodeSymbol symbol = EncodeBarcode(symbology, twoDimensional, filled);
    if (digits.fields == 0)
        return symbol;
    // Codabar's values begin and end with one of its start and stop letters.
    if (!symbol.valid && !twoDimensional && symbology == BARCODE_SYMBOLOGY_CODABAR) {
        // A second try for a text such as "@ID", whose digits alone lack the start and stop
        // letters. It replaces the first result only when valid, so otherwise the error from the
        // plain digits is kept.
        StandInFields framed(QStringLiteral("A1234567890A"));
        BarcodeSymbol codabar = EncodeBarcode(symbology, twoDimensional, AsQString(framed.ExpandFields(AsCString(text))));
        if (codabar.valid)
            symbol = codabar;
    }
    if (symbol.valid) {
        for (BarcodeSymbol::Text& line : symbol.texts)
            line.text = text;
    }
    return symbol;
}

// A two-dimensional symbol takes the smaller of the two scales: 20 by 20 modules in a frame of 100
// by 60 get scale 3 and a centred square of 60. A one-dimensional one takes the full height, and
// its width may be narrowed by charsPerInch. An invalid symbol or an empty target gives an empty
// rectangle.
QRectF BarcodePlacement(const BarcodeSymbol& symbol, const QRectF& target, const BarcodeDrawOptions& options)
{
    if (!symbol.valid || target.width() <= 0 || target.height() <= 0)
        return {};
    if (symbol.twoDimensional) {
        const double scale = std::min(target.width() / symbol.width, target.height() / symbol.height);
        QRectF placed(0, 0, symbol.width * scale, symbol.height * scale);
        placed.moveCenter(target.center());
        return placed;
    }
    // Narrowing needs all three values positive: 12 characters at 10 per inch on a 300 pixel per
    // inch device take 360 pixels. The frame's width stays the upper limit.
    double width = target.width();
    if (options.charsPerInch > 0 && options.pixelsPerInch > 0 && options.textLength > 0)
        width = std::min(width, options.textLength * options.pixelsPerInch / options.charsPerInch);
    // Any alignment other than centre or right leaves the barcode at the left edge.
    double left = target.left();
    if (options.alignment == BARCODE_ALIGN_CENTER)
        left += (target.width() - width) / 2;
    else if (options.alignment == BARCODE_ALIGN_RIGHT)
        left += target.width() - width;
    return QRectF(left, target.top(), width, target.height());
}

QString BarcodeSymbologyName(LONG symbology, bool twoDimensional)
{
    if (twoDimensional)
        return symbology == BARCODE2D_SYMBOLOGY_QR ? QStringLiteral("QR code") : QStringLiteral("2D barcode");
    switch (symbology) {
    case BARCODE_SYMBOLOGY_CODE39: return QStringLiteral("Code 39");
    case BARCODE_SYMBOLOGY_CODE39_EXTENDED: return QStringLiteral("Extended Code 39");
    case BARCODE_SYMBOLOGY_CODE128: return QStringLiteral("Code 128");
    case BARCODE_SYMBOLOGY_INTERLEAVED_2_OF_5: return QStringLiteral("Interleaved 2 of 5");
    case BARCODE_SYMBOLOGY_CODABAR: return QStringLiteral("Codabar");
    default: return QStringLiteral("Barcode");
    }
}

QString BarcodeRefusalText(LONG symbology, bool twoDimensional, const QString& text, const QString& reason)
{
    // Both places are filled in one call, so percent signs inside the text are kept as they stand.
    // An empty text gets its own sentence, and the reason is then left out.
    QString message = text.isEmpty() ? QStringLiteral("%1 has no text to encode").arg(BarcodeSymbologyName(symbology, twoDimensional))
                                     : QStringLiteral("%1 cannot encode \"%2\"").arg(BarcodeSymbologyName(symbology, twoDimensional), text);
    // zint names its own function in front of the reason ("Error 424: ...").
    QString why = reason;
    why.remove(QRegularExpression(QStringLiteral("^(Error|Warning) \\d+: ")));
    if (!why.isEmpty() && !text.isEmpty())
        message += QStringLiteral(": ") + why;
    return message;
}

void DrawBarcodeRefusal(QPainter& painter, const QRectF& target, const QString& message)
{
    if (target.width() <= 0 || target.height() <= 0)
        return;
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing, false);
    painter.setPen(QPen(QColor(192, 0, 0), 0));
    painter.setBrush(QBrush(QColor(240, 160, 160), Qt::BDiagPattern));
    painter.drawRect(target);
    // The words fill the frame as far as they fit, never beyond it.
    QFont font = TextFont();
    const QRectF inner = target.adjusted(2, 2, -2, -2);
    // Starts at 14 points in device pixels or a third of the inner height, whichever is smaller,
    // but at least 1. At 96 dots per inch 14 points are about 18.7 pixels; each step takes 15
    // percent off, to 15.9, then 13.5, until the wrapped text is low enough or the size is 4 or
    // less.
    double size = std::max(1.0, std::min(inner.height() / 3, 14.0 * painter.device()->logicalDpiY() / 72));
    const int flags = Qt::AlignCenter | Qt::TextWordWrap;
    for (; size > 4; size *= 0.85) {
        font.setPixelSize(std::max(1, int(size)));
        if (QFontMetricsF(font).boundingRect(inner, flags, message).height() <= inner.height())
            break;
    }
    // Needed when the loop ends by its size limit or never runs: the font would otherwise keep the
    // last size tried, or the 100 pixels of TextFont.
    font.setPixelSize(std::max(1, int(size)));
    painter.setFont(font);
    painter.setPen(QColor(160, 0, 0));
    // Cuts off words that are too tall even at the smallest size, within any clip the caller has
    // already set.
    painter.setClipRect(target, Qt::IntersectClip);
    painter.drawText(inner, flags, message);
    painter.restore();
}

void DrawBarcode(QPainter& painter, const BarcodeSymbol& symbol, const QRectF& target,
                 const BarcodeDrawOptions& options)
{
    const QRectF placed = BarcodePlacement(symbol, target, options);
    // Also catches invalid symbols, so the divisions below have a positive width and height.
    if (placed.isEmpty())
        return;
    const QColor color = options.colorHook ? options.colorHook(FromColorRef(options.color)) : FromColorRef(options.color);
    const double scaleX = placed.width() / symbol.width;
    double scaleY = placed.height() / symbol.height;
    double textScale = scaleX;
    if (!symbol.twoDimensional) {
        // Bars stretch to the frame's height; the text under them keeps its proportions.
        const double barsBottom = BarsBottom(symbol);
        // With bars ending at 50 of 60 modules and a horizontal scale of 2, the band of 10 takes
        // 20 pixels. In a frame 100 high the bars get 80, a vertical scale of 1.6. In a frame 40
        // high, 20 exceeds the limit of 16, so the text scale drops to 1.6 and the bars get 24. A
        // band of 0 never passes the limit, so it is never divided by.
        const double band = symbol.height - barsBottom;
        double bandPixels = band * textScale;
        if (bandPixels > placed.height() * kMaxTextShare) {
            textScale = placed.height() * kMaxTextShare / band;
            bandPixels = band * textScale;
        }
        scaleY = barsBottom > 0 ? (placed.height() - bandPixels) / barsBottom : 0;
    }

    painter.save();
    painter.setRenderHint(QPainter::Antialiasing, false);
    // Bars and letter outlines are both filled with the brush; a pen would add its own width to
    // the bars.
    painter.setPen(Qt::NoPen);
    painter.setBrush(color);
    for (const QRectF& bar : symbol.bars)
        painter.drawRect(QRectF(placed.left() + bar.left() * scaleX, placed.top() + bar.top() * scaleY,
                                bar.width() * scaleX, bar.height() * scaleY));

    if (!symbol.texts.isEmpty()) {
        painter.setRenderHint(QPainter::Antialiasing, true);
        const QFont font = TextFont();
        const QFontMetricsF metrics(font);
        const double barsBottomPixels = BarsBottom(symbol) * scaleY;
        for (const BarcodeSymbol::Text& line : symbol.texts) {
            // Brings outlines shaped at 100 pixels to the wanted size: a font size of 10 at text
            // scale 2 gives 0.2.
            const double scale = line.size * textScale / kShapeSize;
            const double advance = metrics.horizontalAdvance(line.text) * scale;
            // The anchor follows the bars' horizontal scale even where the text has been shrunk,
            // so a centred line stays centred under its bars.
            double x = placed.left() + line.baseline.x() * scaleX;
            if (line.halign == 0)
                x -= advance / 2;
            else if (line.halign == 2)
                x -= advance;
            // The text keeps its distance below the bars as zint placed it.
            const double below = (line.baseline.y() - BarsBottom(symbol)) * textScale;
            const double y = placed.top() + (symbol.twoDimensional ? line.baseline.y() * scaleY
                                                                   : barsBottomPixels + below);
            QPainterPath path;
            path.addText(0, 0, font, line.text);
            QTransform transform;
            // The scaling acts on the outline first and the move second, so x and y stay in device
            // pixels.
            transform.translate(x, y);
            transform.scale(scale, scale);
            painter.drawPath(transform.map(path));
        }
    }
    painter.restore();
}

} // namespace ovuImage
