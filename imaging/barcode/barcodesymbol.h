#pragma once

// Barcodes of the design objects: a text encoded by libzint into vector shapes, and those
// shapes drawn onto any QPainter device at its own resolution.
//
// A text the symbology refuses gives a symbol that is not valid and carries zint's message;
// drawing it paints nothing, so the rest of the page still prints.

#include "platform/wintypes.h"

#include <QColor>
#include <QPointF>
#include <QRectF>
#include <QString>
#include <QVector>

#include <functional>

class QPainter;

namespace ovuImage {

// Values of a one-dimensional barcode's symbology, as the barcode dialog lists them.
enum BarcodeSymbology : LONG {
    BARCODE_SYMBOLOGY_CODE39 = 0,
    BARCODE_SYMBOLOGY_CODE39_EXTENDED = 1,
    BARCODE_SYMBOLOGY_CODE128 = 2,
    BARCODE_SYMBOLOGY_INTERLEAVED_2_OF_5 = 3,
    BARCODE_SYMBOLOGY_CODABAR = 4,
};

// The one symbology of a two-dimensional barcode.
enum Barcode2DSymbology : LONG { BARCODE2D_SYMBOLOGY_QR = 0 };

// Horizontal placement of a one-dimensional barcode narrower than its frame.
enum BarcodeAlignment : LONG { BARCODE_ALIGN_LEFT = 0, BARCODE_ALIGN_CENTER = 1, BARCODE_ALIGN_RIGHT = 2 };

// An encoded barcode in zint's module units (one module = one unit, y down).
struct BarcodeSymbol {
    struct Text {
        QPointF baseline; // anchor of the text, placed by `halign`
        double size = 0;  // font size
        int halign = 0;   // 0 centred on the anchor, 1 starting at it, 2 ending at it
        QString text;
    };

    bool valid = false;
    QString error; // zint's message when not valid
    double width = 0;
    double height = 0;
    QVector<QRectF> bars;
    QVector<Text> texts;
    bool twoDimensional = false;
};

// Encodes a one-dimensional barcode (`BarcodeSymbology`) or, with twoDimensional set, a QR
// code, which holds its text in UTF-8 under the ECI designator that says so. An unknown
// symbology is refused like a text zint refuses.
BarcodeSymbol EncodeBarcode(LONG symbology, bool twoDimensional, const QString& text);

// The barcode of a design's text whose fields ("@ID", "NR-@<Subject ID>") are not filled yet,
// as the designer shows it: each field stands in as digits, which every symbology takes, and
// the line under the bars shows the text with its fields. A text no field could make
// encodable (a character the symbology has not) is refused with the reason. A text without
// fields is encoded as a sheet encodes it ("@@" an at sign).
BarcodeSymbol EncodeBarcodeOfFields(LONG symbology, bool twoDimensional, const QString& text);

struct BarcodeDrawOptions {
    DWORD color = 0;         // COLORREF of the bars and the text under them
    LONG alignment = BARCODE_ALIGN_CENTER;
    SHORT charsPerInch = 0;  // 0: a one-dimensional barcode spans its frame
    double pixelsPerInch = 0; // of the device; needed for charsPerInch
    int textLength = 0;      // characters encoded, for charsPerInch
    std::function<QColor(const QColor&)> colorHook; // colour management; none: as is
};

// Draws the symbol into the target rectangle (device coordinates). A one-dimensional
// symbol spans the height and, unless charsPerInch narrows it, the width; a QR code keeps
// square modules and is centred. An invalid symbol draws nothing.
void DrawBarcode(QPainter& painter, const BarcodeSymbol& symbol, const QRectF& target,
                 const BarcodeDrawOptions& options);

// The rectangle the symbol's bars and texts take inside the target.
QRectF BarcodePlacement(const BarcodeSymbol& symbol, const QRectF& target, const BarcodeDrawOptions& options);

// The name of the symbology as the barcode dialog lists it ("Code 39", "QR code").
QString BarcodeSymbologyName(LONG symbology, bool twoDimensional);

// What stands on screen for a barcode whose text was refused: a hatched frame with the
// refusal in words, for example "Code 39 cannot encode "@ID": ...", so that the design
// shows why it has no bars.
QString BarcodeRefusalText(LONG symbology, bool twoDimensional, const QString& text, const QString& reason);
void DrawBarcodeRefusal(QPainter& painter, const QRectF& target, const QString& message);

} // namespace ovuImage
