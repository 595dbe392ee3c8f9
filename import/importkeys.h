#pragma once

// The identification an imported picture file carries: a barcode in its pixels, a key and
// codes in its EXIF texts (the user comment, tag 37510, and the image description, tag
// 270), or a subject id in parentheses at the end of its file title. Read on the worker
// thread, from the file and its decoded pixels only.

#include <QImage>
#include <QString>
#include <QStringList>

// Where a picture's key came from.
enum class ImportKeySource : int { None, Barcode, Metadata, FileName };

struct ImportKey {
    QString key;
    ImportKeySource source = ImportKeySource::None;
    QStringList codes; // extra codes, in the order read
    bool found = false; // the text held what was looked for
    bool barcodeUnreadable = false; // the barcode reader failed on the pixels
};

// The user comment: the first token (even an empty one) is the key, the others are codes.
// Tokens end at ",", ";" or "&"; white space before a token is skipped, blanks after it are
// kept.
ImportKey ParseUserComment(const QString& comment);
// The "Auxiliary" pairs of the image description ("name=value;..."): the value's first item
// is the key, less a trailing "(...)"; the other items, cut at commas, are codes. Empty
// when there is no such pair.
ImportKey ParseImageDescription(const QString& description);
// "xxx(12345)" gives "12345"; empty when the title does not end in a parenthesised text.
QString TessoluxKey(const QString& fileTitle);

// The texts of the two EXIF tags; empty when the file has none, or the tag is not text.
struct ExifTexts {
    QString userComment;
    bool hasUserComment = false;
    QString imageDescription;
    bool hasImageDescription = false;
};
// Reading never raises: a file Exiv2 cannot read gives no texts.
ExifTexts ReadExifTexts(const QString& path);

// The text of the first barcode found in the pixels; empty when there is none. The reader
// fails on some odd pixels (small, noisy pictures): that gives none too, and sets
// *unreadable when given.
QString ReadBarcode(const QImage& pixels, bool* unreadable = nullptr);

// Which reads are on, as the options stood when the file was read.
struct KeyReading {
    bool useBarcode = false;
    bool useExif = true;
    bool matchTessolux = false;
};
// Barcode, then EXIF, then the file title, each only while the key is still empty; an
// EXIF description's key replaces a user comment's.
ImportKey ReadImportKey(const QString& path, const QImage& pixels, const KeyReading& reading);

// What the barcode rule decides for one loaded image.
struct BarcodeRuling {
    bool import = true;
    bool doNotMatch = false;
    bool hasBarcode = false;
};
// The rule of the barcode modes over a run; keeps the last lead barcode.
class BarcodeRule {
public:
    // Mode 0: images without a barcode (or with the lead's) take the last lead barcode; a
    // new barcode makes a lead image, imported or not as the options say. Mode 2 marks the
    // images that have a barcode. Mode 1 changes nothing.
    BarcodeRuling Apply(QString& key, int mode, bool leadImport, bool leadImportOff);

private:
    QString m_lastLead;
};
