/*
 * Finds the key and extra codes a picture file carries, and applies the lead barcode rule to the
 * keys of a run. ReadImportKey tries the pixels, then the EXIF texts, then the file title, going
 * on only while the key is empty. The two text parsers move a position through the string with the
 * small scanners below and keep no state. Exiv2 is used under a shared mutex, and standard
 * exceptions from it or from the barcode reader end as a missing key. BarcodeRule remembers the
 * last lead between calls, so images must reach it in run order.
 */
#include "import/importkeys.h"

#include "foundation/pathhelpers.h"
#include "foundation/texthelpers.h"
#include "imaging/exiv2lock.h"

#include <QFile>
#include <QRegExp>

#include <mutex>

#define ZX_USE_UTF8 // texts come as UTF-8
#include <ZXing/ReadBarcode.h>
#include <exiv2/exiv2.hpp>

namespace {

// Only these four characters count; a no-break space, for one, stays part of the token.
bool IsWhite(QChar c)
{
    return c == QLatin1Char(' ') || c == QLatin1Char('\t') || c == QLatin1Char('\n') || c == QLatin1Char('\r');
}

int SkipWhite(const QString& text, int at)
{
    while (at < text.size() && IsWhite(text[at]))
        ++at;
    return at;
}

// The text from `at` up to the first of the stops; `at` moves onto that stop.
QString TakeUntil(const QString& text, int& at, const QString& stops)
{
    // Without a stop the rest of the text is taken and `at` ends at its size. The stop itself is
    // not consumed: callers must skip it, or their loops would not move on.
    const int begin = at;
    while (at < text.size() && !stops.contains(text[at]))
        ++at;
    return text.mid(begin, at - begin);
}

// A run of separators counts as one, so "a,,b" gives two tokens, not three.
int SkipRun(const QString& text, int at, const QString& chars)
{
    while (at < text.size() && chars.contains(text[at]))
        ++at;
    return at;
}

// "777(Jones)" gives "777"; an item without a final parenthesised part stays whole.
QString WithoutParenthesised(const QString& item)
{
    if (!item.endsWith(QLatin1Char(')')))
        return item;
    // The search starts before the closing parenthesis and runs backwards, so only the last group
    // goes: "a(b)(c)" gives "a(b)", and "(Jones)" gives an empty text.
    const int open = item.lastIndexOf(QLatin1Char('('), item.size() - 2);
    return open < 0 ? item : item.left(open);
}

} // namespace

// "777; A1 &B2" gives the key "777" and the codes "A1 " and "B2". With ",A1" the key is empty and
// "A1" is a code, since the first position belongs to the key.
ImportKey ParseUserComment(const QString& comment)
{
    static const QString separators = QStringLiteral(",;&");
    const QString text = TrimSpaces(comment);
    ImportKey result;
    bool first = true;
    int at = 0;
    while (at < text.size()) {
        at = SkipWhite(text, at);
        const QString token = TakeUntil(text, at, separators);
        at = SkipRun(text, at, separators);
        if (first)
            result.key = token;
        else
            result.codes << token;
        first = false;
    }
    return result;
}

// "Auxiliary=777(Jones),A1,,B2;Other=x" gives the key "777" and the codes "A1" and "B2"; the pair
// "Other" is passed over.
ImportKey ParseImageDescription(const QString& description)
{
    ImportKey result;
    int at = 0;
    while (at < description.size()) {
        at = SkipWhite(description, at);
        const QString name = TakeUntil(description, at, QStringLiteral("="));
        at = SkipRun(description, at, QStringLiteral("="));
        const QString value = TakeUntil(description, at, QStringLiteral(";"));
        at = SkipRun(description, at, QStringLiteral(";"));
        if (name.compare(QLatin1String("Auxiliary"), Qt::CaseInsensitive) != 0)
            continue;
        int item = 0;
        // Set even when the value is empty, so the caller can tell an empty key from a missing
        // pair. A second pair replaces the key but adds its codes to those of the first.
        result.found = true;
        result.key = WithoutParenthesised(TakeUntil(value, item, QStringLiteral(",")));
        while (item < value.size()) {
            item = SkipRun(value, item, QStringLiteral(","));
            // A comma at the end of the value leaves nothing behind it and must not add an empty
            // code.
            if (item >= value.size())
                break;
            result.codes << TakeUntil(value, item, QStringLiteral(","));
        }
    }
    return result;
}

QString TessoluxKey(const QString& fileTitle)
{
    QRegExp expression(QStringLiteral("(.*)\\((.*)\\)$"));
    expression.setMinimal(true);
    // "xxx()" does match but captures an empty text, which the caller also takes as no key.
    if (expression.indexIn(fileTitle, 0) < 0)
        return QString();
    return expression.cap(2);
}

ExifTexts ReadExifTexts(const QString& path)
{
    ExifTexts texts;
    // Held until the return, so opening, parsing and copying the texts out are all covered.
    const std::lock_guard<std::mutex> guard(Exiv2ReadLock());
    try {
        auto image = Exiv2::ImageFactory::open(QFile::encodeName(path).toStdString());
        if (!image.get())
            return texts;
        image->readMetadata();
        const Exiv2::ExifData& exif = image->exifData();
        const auto comment = exif.findKey(Exiv2::ExifKey("Exif.Photo.UserComment"));
        if (comment != exif.end()) {
            // A tag stored as another value type leaves the flag false. comment() gives the text
            // without its character set prefix.
            if (const auto* value = dynamic_cast<const Exiv2::CommentValue*>(&comment->value())) {
                texts.userComment = QString::fromStdString(value->comment());
                texts.hasUserComment = true;
            }
        }
        const auto description = exif.findKey(Exiv2::ExifKey("Exif.Image.ImageDescription"));
        if (description != exif.end() && description->typeId() == Exiv2::asciiString) {
            texts.imageDescription = QString::fromStdString(description->toString());
            texts.hasImageDescription = true;
        }
    } catch (const std::exception&) {
        // Not a file Exiv2 reads, or no metadata in it: the file simply carries no key.
    }
    return texts;
}

QString ReadBarcode(const QImage& pixels, bool* unreadable)
{
    if (unreadable)
        *unreadable = false;
    if (pixels.isNull())
        return QString();
    // One byte per pixel is what the Lum format below expects. Qt pads each line to a multiple of
    // four bytes, so a width of 10 takes 12; the line length is therefore passed too. The view
    // only points at these pixels, so this image must outlive the read.
    const QImage grey = pixels.convertToFormat(QImage::Format_Grayscale8);
    ZXing::DecodeHints hints;
    hints.setTryHarder(true);
    try {
        const ZXing::Result result = ZXing::ReadBarcode(
            ZXing::ImageView(grey.constBits(), grey.width(), grey.height(), ZXing::ImageFormat::Lum, grey.bytesPerLine()),
            hints);
        return result.isValid() ? QString::fromStdString(result.text()) : QString();
    } catch (const std::exception&) {
        // The reader indexes past its own grids on some pixels; the picture has no barcode
        // for us, and the caller counts it.
        if (unreadable)
            *unreadable = true;
        return QString();
    }
}

ImportKey ReadImportKey(const QString& path, const QImage& pixels, const KeyReading& reading)
{
    ImportKey result;
    // Kept apart from result, because the user comment's parse replaces result as a whole and
    // would lose the flag.
    bool unreadable = false;
    if (reading.useBarcode)
        result.key = ReadBarcode(pixels, &unreadable);
    if (!result.key.isEmpty())
        result.source = ImportKeySource::Barcode;
    if (result.key.isEmpty() && reading.useExif) {
        const ExifTexts texts = ReadExifTexts(path);
        if (texts.hasUserComment)
            result = ParseUserComment(texts.userComment);
        if (texts.hasImageDescription) {
            const ImportKey described = ParseImageDescription(texts.imageDescription);
            if (described.found) {
                // The codes of both texts are kept: the comment "1,A" with "Auxiliary=2,B" gives
                // the key "2" and the codes "A" and "B". An empty key in the pair also replaces
                // the comment's, which lets the file title be tried.
                result.key = described.key;
                result.codes << described.codes;
            }
        }
    }
    // The parsers leave the source at None, so a key without a source here came from the EXIF
    // texts.
    if (result.source == ImportKeySource::None && !result.key.isEmpty())
        result.source = ImportKeySource::Metadata;
    if (result.key.isEmpty() && reading.matchTessolux) {
        result.key = TessoluxKey(GetPathFileTitle(path));
        if (!result.key.isEmpty())
            result.source = ImportKeySource::FileName;
    }
    result.barcodeUnreadable = unreadable;
    return result;
}

// Changes key in place. In mode 0 the keys "", "L1", "", "L2" become "", "L1", "L1", "L2": before
// the first lead an empty key stays empty, and only "L1" and "L2" count as lead images.
BarcodeRuling BarcodeRule::Apply(QString& key, int mode, bool leadImport, bool leadImportOff)
{
    BarcodeRuling ruling;
    switch (mode) {
    case 0:
        if (key.isEmpty() || key == m_lastLead) {
            key = m_lastLead;
        } else {
            m_lastLead = key;
            ruling.import = leadImport;
            // Matching is switched off only for a lead that is imported at all.
            ruling.doNotMatch = leadImport && leadImportOff;
        }
        break;
    case 2:
        ruling.hasBarcode = !key.isEmpty();
        break;
    default:
        break;
    }
    return ruling;
}
