#pragma once

// The design objects that draw characters: texts, curved texts, one-dimensional barcodes
// and QR codes, and the interfaces through which the designer, the text dialog, the
// barcode dialog and the renderer's filling reach them. Every kind is an IImageObject
// (imageobject.h) made by CreateImageObject once RegisterTextAndBarcodeKinds has run.
//
// Positions and counts are UTF-16 units of the text; a count of -1 means "to the end".

#include "imaging/barcode/barcodesymbol.h"
#include "imaging/objects/imageobject.h"
#include "imaging/text/textcontent.h"
#include "imaging/text/textlayout.h"

#include <QRect>
#include <QRectF>

#include <functional>
#include <memory>

class QPalette;

namespace ovuImage {

// Ranges one at a time: Next fills up to `count` ranges and answers S_FALSE when it gave
// fewer than asked.
class IEnumTextRange {
public:
    virtual ~IEnumTextRange() = default;
    virtual HRESULT Next(ULONG count, TextRange* ranges, ULONG* fetched) = 0;
    virtual HRESULT Reset() = 0;
};
using EnumTextRangePtr = std::shared_ptr<IEnumTextRange>;

// Characters and character formats. The length counts the final paragraph mark.
// GetCharFormat reads the range's first character; on return the mask holds the members
// asked for (the mask given) that are the same over the whole range.
class ITextContent {
public:
    virtual ~ITextContent() = default;
    virtual HRESULT GetLength(LONG* length) = 0;
    virtual HRESULT GetText(LONG first, LONG count, QString* text) = 0;
    virtual HRESULT InsertText(const QString& text) = 0; // at the insertion point
    virtual HRESULT DeleteText(LONG first, LONG count) = 0;
    virtual HRESULT SetInsertPosition(LONG position) = 0;
    virtual HRESULT GetInsertPosition(LONG* position) = 0;
    virtual HRESULT SetInsertFormat(const TextCharFormat& format) = 0;
    virtual HRESULT GetInsertFormat(TextCharFormat* format) = 0;
    virtual HRESULT GetCharFormat(LONG first, LONG count, TextCharFormat* format) = 0;
    virtual HRESULT SetCharFormat(LONG first, LONG count, const TextCharFormat& format) = 0;
    // Runs of [first, end) whose members named by mask stay the same (-1: whole records).
    virtual HRESULT EnumFormatRuns(LONG first, LONG end, DWORD mask, EnumTextRangePtr* runs) = 0;
};

// Each format run of [first, end) in text order, with every character format member at the
// run's start; the first failure of the content is answered and ends the walk.
HRESULT ForEachFormatRun(ITextContent& content, LONG first, LONG end,
                         const std::function<void(LONG start, const TextCharFormat& format)>& take);

// Paragraph formats; a read's mask tells whether the alignment is the same in every
// paragraph the range touches.
class ITextParagraphs {
public:
    virtual ~ITextParagraphs() = default;
    virtual HRESULT GetParaFormat(LONG first, LONG count, TextParaFormat* format) = 0;
    virtual HRESULT SetParaFormat(LONG first, LONG count, const TextParaFormat& format) = 0;
};

// Labels: named ranges of the text.
class ITextFields {
public:
    virtual ~ITextFields() = default;
    virtual HRESULT GetLabelNames(QStringList* names) = 0;
    virtual HRESULT EnumLabelRanges(const QString& name, EnumTextRangePtr* ranges) = 0;
    virtual HRESULT MarkRange(const QString& name, LONG first, LONG end) = 0;
};

// A text object: its whole text at once, besides the content.
class ITextObject : public ITextContent, public ITextParagraphs, public ITextFields {
public:
    // Replaces the text by the first `length` characters of `text` (-1: all of it).
    virtual HRESULT SetText(const QString& text, LONG length) = 0;
};

// How a text object fills its frame. The display scale is the share of the frame the text
// takes; with automatic size the text is scaled to fill that share.
class ITextObjectEx : public ITextObject {
public:
    virtual HRESULT GetScale(double* scale) = 0;
    virtual HRESULT SetScale(double scale) = 0;
    virtual HRESULT GetAutoSize(bool* on) = 0;
    virtual HRESULT SetAutoSize(bool on) = 0;
    // The length of character size 1.0 (TextSizeFrame): units 0-5, a factor above 0.
    virtual HRESULT GetSizeFrame(TextSizeFrame* frame) = 0;
    virtual HRESULT SetSizeFrame(const TextSizeFrame& frame) = 0;
    // 0 top, 1 centre, 2 bottom (E_INVALIDARG otherwise).
    virtual HRESULT GetVerticalAlignment(LONG* alignment) = 0;
    virtual HRESULT SetVerticalAlignment(LONG alignment) = 0;
};

// The fitting mode: 0 lets text overflow (cut off at the frame), any other value shrinks
// text that overflows until it fits. The value is kept as given.
class ITextObjectLayout : public ITextObjectEx {
public:
    virtual HRESULT GetFittingMode(LONG* mode) = 0;
    virtual HRESULT SetFittingMode(LONG mode) = 0;
};

// Where a text is laid out for editing on screen: the device rectangle of its frame and the
// device's resolution (for sizes in inches, millimetres and twips).
struct TextView {
    QRectF frame;
    double pixelsPerInch = 96;
};

// Editing a text object on screen. The caret is the insertion point; the selection keeps its
// two ends as they are set, in either order, and a deletion moves an end behind it to where
// the deletion happened. The measuring calls lay the text out in the view as the object
// draws it there; lines count from 1.
class ITextEditing {
public:
    virtual ~ITextEditing() = default;
    virtual HRESULT GetCaret(LONG* position) = 0;
    virtual HRESULT SetCaret(LONG position) = 0;
    virtual HRESULT GetSelStart(LONG* position) = 0;
    virtual HRESULT SetSelStart(LONG position) = 0;
    virtual HRESULT GetSelEnd(LONG* position) = 0;
    virtual HRESULT SetSelEnd(LONG position) = 0;
    virtual HRESULT GetLineCount(const TextView& view, LONG* count) = 0;
    // The position's line and that line's height.
    virtual HRESULT GetLineOfPos(const TextView& view, LONG position, LONG* line, LONG* height) = 0;
    virtual HRESULT GetCaretRect(const TextView& view, LONG position, QRect* rect) = 0;
    // The character under the point and its rectangle.
    virtual HRESULT HitTest(const TextView& view, const QPoint& point, LONG* position, QRect* character) = 0;
};

// The rectangle of a whole line.
class ITextLines {
public:
    virtual ~ITextLines() = default;
    virtual HRESULT GetLineRect(const TextView& view, LONG position, LONG* line, QRect* rect) = 0;
};

// How the text fills the view: laid out to the frame (automatic size) or keeping its own
// extent, its size (the size frame) and the rectangle the laid-out text covers.
class ITextExtent {
public:
    virtual ~ITextExtent() = default;
    virtual HRESULT GetFitToFrame(bool* fits) = 0;
    virtual HRESULT GetTextSize(TextSizeFrame* size) = 0;
    virtual HRESULT SetTextSize(const TextSizeFrame& size) = 0;
    virtual HRESULT GetTextExtent(const TextView& view, QRect* rect) = 0;
};

// Draws the text into the view, the selection highlighted in the palette's colours.
class ITextEditView {
public:
    virtual ~ITextEditView() = default;
    virtual HRESULT DrawEditing(QPainter* painter, const TextView& view, const QPalette& palette) = 0;
};

// A curved text: one line along the upper arc of the ellipse inside its frame, scaled to
// take `scale` of the arc, placed at the arc's start, middle or end (alignment 0, 1, 2),
// with `kerning` ems between characters (0 or more). It keeps a size frame for the text
// dialog, which shows its sizes through it. Its characters: ITextContent, ITextParagraphs
// and ITextFields.
class ICurvedTextObject {
public:
    virtual ~ICurvedTextObject() = default;
    virtual HRESULT GetSizeFrame(TextSizeFrame* frame) = 0;
    virtual HRESULT SetSizeFrame(const TextSizeFrame& frame) = 0;
    virtual HRESULT GetScale(double* scale) = 0;
    virtual HRESULT SetScale(double scale) = 0;
    virtual HRESULT GetAlignment(LONG* alignment) = 0;
    virtual HRESULT SetAlignment(LONG alignment) = 0;
    virtual HRESULT GetKerning(double* kerning) = 0;
    virtual HRESULT SetKerning(double kerning) = 0;
};

// What a barcode tells of its last drawing: S_FALSE and an empty text while the text was
// encoded, S_OK and zint's message when it was refused (the barcode then draws nothing).
class IBarcodeStatus {
public:
    virtual ~IBarcodeStatus() = default;
    virtual HRESULT GetEncodeError(QString* message) = 0;
};

// What both barcode kinds carry. The text is kept as given; whether the symbology takes it
// shows when the barcode draws.
class IBarcodeCode : public IBarcodeStatus {
public:
    virtual HRESULT GetText(QString* text) = 0;
    virtual HRESULT SetText(const QString& text) = 0;
    virtual HRESULT GetSymbology(LONG* symbology) = 0;
    virtual HRESULT SetSymbology(LONG symbology) = 0;
    virtual HRESULT GetBarColor(DWORD* color) = 0;
    virtual HRESULT SetBarColor(DWORD color) = 0;
};

// A one-dimensional barcode. Symbology: BarcodeSymbology.
class IBarcodeObject : public IBarcodeCode {
public:
    // 0: the barcode spans its frame's width.
    virtual HRESULT GetCharsPerInch(SHORT* chars) = 0;
    virtual HRESULT SetCharsPerInch(SHORT chars) = 0;
};

// Where a one-dimensional barcode narrower than its frame stands: BarcodeAlignment.
class IBarcodeLayout {
public:
    virtual ~IBarcodeLayout() = default;
    virtual HRESULT GetAlignment(LONG* alignment) = 0;
    virtual HRESULT SetAlignment(LONG alignment) = 0;
};

// A QR code (symbology BARCODE2D_SYMBOLOGY_QR).
class IBarcode2DObject : public IBarcodeCode {};

// Registers the makers of KIND_TEXT, KIND_CURVED_TEXT, KIND_BARCODE and KIND_BARCODE_2D.
void RegisterTextAndBarcodeKinds();

} // namespace ovuImage
