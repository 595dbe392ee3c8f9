/*
 * Turns a subject and its picture into what an export writer puts on disk: rows of text and
 * encoded image files. ExportRowText expands a column pattern from the document and the export
 * object; the row functions add the line end and can repeat the row for each order. Pictures go
 * through MakeExportImage and MakeExportRecipeImage to SaveExportFormatImage. Alternatively
 * MakeExportPictureBytes encodes one ahead, SetPreparedPicture stores the bytes and
 * WriteExportPicture uses them once.
 */
#include "export/exportto.h"

#include "document/core/document.h"
#include "document/details/details.h"
#include "document/details/detailsfields.h"
#include "document/people/objectssort.h"
#include "export/exportedimage.h"
#include "export/exportsettings.h"
#include "export/imageexportsettings.h"
#include "foundation/pathhelpers.h"
#include "platform/ansi.h"
#include "platform/prompt.h"
#include "platform/variant.h"
#include "platform/widetext.h"

#include <QBuffer>
#include <QRegularExpression>
#include <QSaveFile>

#include <tiffio.h>

#include <cmath>

namespace {

QString ValueText(const VARIANT& value)
{
    return VariantToQString(value);
}

QString FieldValue(CTheDocument& document, const CObjectID& subject, const CObjectID& field)
{
    if (field.IsEmpty())
        return QString();
    return ValueText(document.GetItemDetailValue(subject, field));
}

QString FolderName(CTheDocument& document, const CObjectID& folder)
{
    return folder.IsEmpty() || !document.FolderExists(folder) ? QString() : AsQString(document.GetFolderName(folder));
}

// An unset source or a subject without a folder is no error: the column is left empty. The text is
// compared with the literal {folder} before it is taken as an id.
QString SourceValue(CTheDocument& document, const ExportValueSource& source, const CObjectID& subject,
                    const CObjectID& folder)
{
    if (source.kind == 0 || source.text.isEmpty())
        return QString();
    if (source.kind == 2)
        return FieldValue(document, subject, CObjectID(source.text));
    if (source.kind == 1) {
        if (source.text == QLatin1String("{folder}"))
            return FolderName(document, folder);
        if (folder.IsEmpty())
            return QString();
        return ValueText(document.GetFolderDetailValue(folder, CObjectID(source.text)));
    }
    return QString();
}

bool SplitWhole(CTheDocument& document, const CExport& exportObject, const CObjectID& subject, QString& first,
                QString& last)
{
    QString middle;
    // The middle name is split off only to be dropped; after a false result ExportRowText uses
    // neither first nor last.
    return SplitFullName(FieldValue(document, subject, exportObject.wholeNameField), first, middle, last);
}

// Writes a TIFF file with CMYK pixels through libtiff.
bool WriteCmykTiff(const QString& path, const QImage& image, int dpi)
{
    TIFF* tiff = TIFFOpen(QFile::encodeName(path).constData(), "w");
    if (!tiff)
        return false;
    TIFFSetField(tiff, TIFFTAG_IMAGEWIDTH, uint32_t(image.width()));
    TIFFSetField(tiff, TIFFTAG_IMAGELENGTH, uint32_t(image.height()));
    TIFFSetField(tiff, TIFFTAG_SAMPLESPERPIXEL, 4);
    TIFFSetField(tiff, TIFFTAG_BITSPERSAMPLE, 8);
    TIFFSetField(tiff, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_SEPARATED);
    TIFFSetField(tiff, TIFFTAG_INKSET, INKSET_CMYK);
    TIFFSetField(tiff, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
    TIFFSetField(tiff, TIFFTAG_COMPRESSION, COMPRESSION_LZW);
    TIFFSetField(tiff, TIFFTAG_RESOLUTIONUNIT, RESUNIT_INCH);
    TIFFSetField(tiff, TIFFTAG_XRESOLUTION, float(dpi));
    TIFFSetField(tiff, TIFFTAG_YRESOLUTION, float(dpi));
    // The default strip size is worked out from the width, sample and bit settings, so this comes
    // after them.
    TIFFSetField(tiff, TIFFTAG_ROWSPERSTRIP, TIFFDefaultStripSize(tiff, 0));
    std::vector<uint8_t> row(size_t(image.width()) * 4);
    bool ok = true;
    for (int y = 0; y < image.height() && ok; ++y) {
        // The rows are read as 32-bit QRgb values, so the image must be in such a format.
        const auto* pixels = reinterpret_cast<const QRgb*>(image.constScanLine(y));
        for (int x = 0; x < image.width(); ++x) {
            // The plain conversion with full black generation: K = 1 - max(R, G, B).
            const int r = qRed(pixels[x]), g = qGreen(pixels[x]), b = qBlue(pixels[x]);
            // For (200, 100, 50), k is 55 and rest 200, which gives C 0, M 100 * 255 / 200 = 127,
            // Y 150 * 255 / 200 = 191 and K 55.
            const int k = 255 - std::max({r, g, b});
            const int rest = 255 - k;
            uint8_t* out = &row[size_t(x) * 4];
            // Pure black has rest 0; the test avoids dividing by it and leaves the pixel to black
            // ink alone.
            out[0] = uint8_t(rest ? (rest - r) * 255 / rest : 0);
            out[1] = uint8_t(rest ? (rest - g) * 255 / rest : 0);
            out[2] = uint8_t(rest ? (rest - b) * 255 / rest : 0);
            out[3] = uint8_t(k);
        }
        ok = TIFFWriteScanline(tiff, row.data(), uint32_t(y), 0) >= 0;
    }
    TIFFClose(tiff);
    return ok;
}

} // namespace

CExportTo::~CExportTo() = default;

QString CExportTo::GetImageViewCode() const
{
    return m_export.imageViewCode;
}

void CExportTo::GetSort(CItemsSort& sort) const
{
    sort = CItemsSort();
}

CItemsSet CExportTo::GetItemsSet() const
{
    return m_export.itemsSet;
}

void CExportTo::SetPreparedPicture(const ovuImage::ImagePtr& image, const QByteArray& bytes)
{
    m_preparedImage = image;
    // Without an image the bytes are dropped too, which is how WriteExportPicture empties the
    // slot.
    m_preparedBytes = image ? bytes : QByteArray();
}

bool CExportTo::WriteExportPicture(const QString& path, const ovuImage::ImagePtr& image, const ovuImage::ImagePtr& mask,
                                   const ovuImage::ImagePtr& background, const CCropScale& crop, const ChromaKey& key,
                                   const ExportPictureRecipe& recipe)
{
    // The prepared bytes answer only for the image they were set with. Mask, background, crop, key
    // and recipe are not compared, so they must be the ones the bytes were made from.
    if (image && image == m_preparedImage) {
        // Copied first because the next call clears the member; a second write of the same image
        // is then composed afresh.
        const QByteArray bytes = m_preparedBytes;
        SetPreparedPicture(nullptr, QByteArray());
        // Empty bytes count as a failed picture and it is not composed again.
        // MakeExportPictureBytes also returns them for a recipe that cannot be made ahead, so such
        // a picture must not be set as prepared.
        if (bytes.isEmpty())
            return false;
        // QSaveFile replaces the target only on commit, so a failed write leaves an earlier file
        // as it was.
        QSaveFile file(path);
        if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size()) {
            file.cancelWriting();
            return false;
        }
        return file.commit();
    }
    const QImage picture = MakeExportRecipeImage(image, mask, background, crop, ExportFillColour(key), recipe);
    return !picture.isNull() && SaveExportFormatImage(path, picture, recipe.format, recipe.bits, recipe.dpi);
}

bool ExportTextFile::Open(const QString& path, bool utf8)
{
    m_utf8 = utf8;
    m_file.setFileName(path);
    if (!m_file.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        AfxMessageBox(m_file.errorString(), MB_OK | MB_ICONERROR);
        return false;
    }
    // The UTF-8 byte order mark has to come before the first row. If it cannot be written the file
    // is removed, so no stub stays behind.
    if (utf8 && m_file.write("\xEF\xBB\xBF", 3) != 3) {
        AfxMessageBox(m_file.errorString(), MB_OK | MB_ICONERROR);
        m_file.close();
        m_file.remove();
        return false;
    }
    return true;
}

void ExportTextFile::Close()
{
    m_file.close();
}

bool ExportTextFile::Write(const QString& text)
{
    // The encoding follows the flag given to Open. A short write gives false without a message,
    // unlike a failure in Open.
    const QByteArray bytes = m_utf8 ? text.toUtf8() : ansi::fromUnicode(text);
    return m_file.write(bytes) == bytes.size();
}

QString ExportRowText(CExport& exportObject, const CObjectID& subject, const QString& columns,
                      const ExportRowTexts& texts, const QString& orderText)
{
    CTheDocument& document = *exportObject.Document();
    const CObjectID folder = document.GetItemFolder(subject);
    const CDetailsFields subjectFields = document.GetItemDetailFields();
    QString line;
    // Each character of the pattern is a token; those without a case of their own, such as a tab,
    // are copied as they stand.
    for (int i = 0; i < columns.size(); ++i) {
        const QChar token = columns[i];
        switch (token.unicode()) {
        case '#':
            line += QString::number(texts.subjectCounter);
            break;
        case '%':
            line += texts.larger ? QStringLiteral("Large") : QStringLiteral("Small");
            break;
        case '\'':
            line += QLatin1Char('"');
            break;
        case '/':
            line += texts.imageFolderText;
            break;
        case ':':
            line += texts.volumeText;
            break;
        case '=': {
            // The name runs to the next tab or the end, and that tab is consumed because ++i steps
            // past it. For =Grade, a tab and #, end is 6, the name is mid(1, 5) and the loop goes
            // on at 7 with #. A tab in the output needs its own token, such as ^.
            const int end = columns.indexOf(QLatin1Char('\t'), i + 1);
            const QString name = columns.mid(i + 1, (end < 0 ? columns.size() : end) - i - 1);
            i = end < 0 ? columns.size() : end;
            // The whole name is tried first, so a subject field whose own name holds a colon is
            // found before the folder and file prefixes are considered.
            if (subjectFields.HasName(name)) {
                line += FieldValue(document, subject, subjectFields.GetByName(name).Id);
                break;
            }
            const int colon = name.indexOf(QLatin1Char(':'));
            if (colon < 0)
                break;
            const QString prefix = name.left(colon);
            const QString field = name.mid(colon + 1);
            if (prefix.compare(QLatin1String("folder"), Qt::CaseInsensitive) == 0) {
                const CDetailsFields folderFields = document.GetFolderDetailFields();
                if (!folder.IsEmpty() && document.FolderExists(folder) && folderFields.HasName(field))
                    line += ValueText(document.GetFolderDetailValue(folder, folderFields.GetByName(field).Id));
            } else if (prefix.compare(QLatin1String("file"), Qt::CaseInsensitive) == 0) {
                const CDetailsFields jobFields = document.GetFileDetailFields();
                if (jobFields.HasName(field))
                    line += ValueText(document.GetJobDetailValues().GetValue(jobFields.GetByName(field).Id));
            }
            break;
        }
        case '?':
            if (subjectFields.HasName(QStringLiteral("password")))
                line += FieldValue(document, subject, subjectFields.GetByName(QStringLiteral("password")).Id);
            break;
        case '@':
            line += texts.imageFileName;
            break;
        case '\\':
            line += texts.imagesFolder + texts.imageFileName;
            break;
        case '^':
            line += QLatin1Char('\t');
            break;
        case '_':
            break;
        case 'b':
        case 'i':
            line += FieldValue(document, subject, exportObject.idField);
            break;
        case 'f':
        case 'l':
        case 'n': {
            QString first, last;
            // With nameMode still -1 neither branch runs and nothing is added. In mode 0, n joins
            // both names with a space, which stays even when one is empty.
            if (exportObject.nameMode == 0) {
                first = FieldValue(document, subject, exportObject.firstNameField);
                last = FieldValue(document, subject, exportObject.lastNameField);
                line += token == QLatin1Char('f') ? first : token == QLatin1Char('l') ? last : first + QLatin1Char(' ') + last;
            } else if (exportObject.nameMode == 1) {
                if (token == QLatin1Char('n'))
                    line += FieldValue(document, subject, exportObject.wholeNameField);
                else if (SplitWhole(document, exportObject, subject, first, last))
                    line += token == QLatin1Char('f') ? first : last;
            }
            break;
        }
        case 'F':
            line += FolderName(document, folder);
            break;
        case 'G':
            // Grouping by a field when none is chosen gives an empty text and does not fall back
            // to the folder's name.
            if (exportObject.groupByField)
                line += exportObject.groupField.IsEmpty()
                            ? QString()
                            : VariantToDisplayText(document.GetItemDetailValue(subject, exportObject.groupField));
            else
                line += FolderName(document, folder);
            break;
        case 'g': {
            const CObjectID family = document.GetItemFamily(subject);
            if (!family.IsEmpty() && document.FamilyExists(family))
                line += AsQString(document.GetFamilyName(family));
            break;
        }
        case 'k':
            line += AsQString(document.GetItemKey(subject));
            break;
        case 'o':
            line += orderText;
            break;
        case 's':
            line += exportObject.schoolName;
            break;
        case 'h':
        case 'p':
        case 't':
        case 'T':
        case 'D':
        case 'm': {
            // The position in this string is the ExportSchoolField value, so both orders must
            // agree: t gives 2, SchoolTeacher, and T gives 3, SchoolTrack. Each case label above
            // must occur here, or indexOf returns -1 and the array index is out of range.
            static const QString order = QStringLiteral("hptTDm");
            line += SourceValue(document, exportObject.sources[size_t(order.indexOf(token))], subject, folder);
            break;
        }
        default:
            line += token;
            break;
        }
    }
    return line;
}

bool WriteExportRow(ExportTextFile& file, CExport& exportObject, const CObjectID& subject, const QString& columns,
                    const ExportRowTexts& texts, const QString& orderText)
{
    return file.Write(ExportRowText(exportObject, subject, columns, texts, orderText) + QStringLiteral("\r\n"));
}

QString ExportOrderText(CExport& exportObject, const CObjectID& subject)
{
    return AsQString(exportObject.Document()->GetOrderCode(COrderObject(COrderObject::Subject, subject), CStringW()));
}

bool WriteExportSubjectRows(ExportTextFile& file, CExport& exportObject, const CObjectID& subject,
                            const QString& columns, const ExportRowTexts& texts, bool rowPerOrder)
{
    const QString orders = ExportOrderText(exportObject, subject);
    // A subject without orders still gets one row; with rowPerOrder off, the one row carries the
    // whole order text.
    if (!rowPerOrder || orders.isEmpty())
        return WriteExportRow(file, exportObject, subject, columns, texts, orders);
    QString rest = orders;
    while (!rest.isEmpty()) {
        // For A//B, end is 1: the first pass writes A and keeps mid(3), which is B; the second
        // finds no separator and ends the loop. A trailing // adds no empty row.
        const int end = rest.indexOf(QStringLiteral("//"));
        const QString order = end < 0 ? rest : rest.left(end);
        rest = end < 0 ? QString() : rest.mid(end + 2);
        if (!WriteExportRow(file, exportObject, subject, columns, texts, order))
            return false;
    }
    return true;
}

QRgb ExportFillColour(const ChromaKey& key)
{
    // White is the fallback when the key is off, its kind is not 1 or the calculator fails at any
    // step.
    if (!key.IsOn || key.Kind != 1)
        return qRgb(255, 255, 255);
    ovuImage::ProfileCalculatorPtr calculator;
    ovuImage::COLORREF colour = 0;
    if (FAILED(ovuImage::CreateProfileCalculator(&calculator)) ||
        FAILED(calculator->PutProfile(QByteArray::fromStdString(key.Profile))) ||
        FAILED(calculator->GetBackgroundColor(&colour)))
        return qRgb(255, 255, 255);
    return ColorRefToRgb(colour);
}

QImage MakeExportImage(const ovuImage::ImagePtr& image, const ovuImage::ImagePtr& mask,
                       const ovuImage::ImagePtr& background, const CCropScale& crop, const QSize& size, QRgb fill)
{
    // Transparency comes from the shared settings and not from the arguments, so a picture made
    // ahead reflects the settings of that moment.
    const CExportSettings& settings = GetExportSettings();
    ExportComposeOptions options;
    options.sameSize = false;
    options.width = size.width();
    options.height = size.height();
    options.transparencyUse = settings.TransparencyUse;
    options.transparencyColor = ColorRefToRgb(settings.TransparencyColor);
    options.fill = fill;
    const ComposedExportImage composed = ComposeExportImage(image, mask, background, crop, options);
    return composed.pixels;
}

QImage MakeExportRecipeImage(const ovuImage::ImagePtr& image, const ovuImage::ImagePtr& mask,
                             const ovuImage::ImagePtr& background, const CCropScale& crop, QRgb fill,
                             const ExportPictureRecipe& recipe)
{
    QImage picture = MakeExportImage(image, mask, background, crop, recipe.size, fill);
    // The second conversion gives 32-bit pixels again, now with equal channels, which
    // WriteCmykTiff can read: grey 100 becomes K 155 with no other ink.
    if (recipe.grey && !picture.isNull())
        picture = picture.convertToFormat(QImage::Format_Grayscale8).convertToFormat(QImage::Format_RGB32);
    return picture;
}

QByteArray MakeExportPictureBytes(const ovuImage::ImagePtr& image, const ovuImage::ImagePtr& mask,
                                  const ovuImage::ImagePtr& background, const CCropScale& crop, QRgb fill,
                                  const ExportPictureRecipe& recipe)
{
    if (!recipe.CanBeMadeAhead())
        return QByteArray();
    ComposedExportImage composed;
    composed.pixels = MakeExportRecipeImage(image, mask, background, crop, fill, recipe);
    composed.dpi = recipe.dpi;
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    // A failed encoding may have left part of a picture in the buffer, so an empty array is
    // returned in its place.
    if (composed.IsNull() || !EncodeExportImage(buffer, composed, recipe.format, recipe.bits))
        return QByteArray();
    return bytes;
}

bool SaveExportFormatImage(const QString& path, const QImage& image, int format, int bits, int dpi)
{
    if (image.isNull())
        return false;
    if (format == 85) {
        // Written under a second name first, so a failed write leaves an existing file at path
        // untouched. The bits argument plays no part in this format.
        const QString part = path + QStringLiteral(".part");
        if (!WriteCmykTiff(part, image, dpi)) {
            QFile::remove(part);
            return false;
        }
        // QFile::rename does not overwrite, so the old file has to go first.
        QFile::remove(path);
        return QFile::rename(part, path);
    }
    ComposedExportImage composed;
    composed.pixels = image;
    composed.dpi = dpi;
    return SaveExportImage(path, composed, format, bits);
}

QString SafeRelativePath(const QString& folders)
{
    QStringList levels;
    // Either slash separates levels and empty ones are skipped: /Year 1//Room 2 has two levels,
    // which are made into file names one by one and joined without a leading slash.
    for (const QString& level : folders.split(QRegularExpression(QStringLiteral("[\\\\/]")), Qt::SkipEmptyParts))
        levels << MakeFileNameSafe(level);
    return levels.join(QLatin1Char('/'));
}
