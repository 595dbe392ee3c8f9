#pragma once

// What every writer of the lab and yearbook export shares: the writer interface the export
// run drives subject by subject, the export text file, the row formatter that writes a
// subject as a line of a data file by the definition's column tokens, and the making and
// saving of one export image.

#include "document/images/imagetypes.h"
#include "document/store/chromakey.h"
#include "foundation/itemsset.h"
#include "foundation/objectid.h"
#include "imaging/ovuimage.h"

#include <QFile>
#include <QImage>
#include <QSize>
#include <QString>

#include <map>

class CExport;
class CItemsSort;

class CExportTo {
public:
    explicit CExportTo(CExport& exportObject) : m_export(exportObject) {}
    virtual ~CExportTo();

    virtual bool Begin() { return true; }
    virtual void End(bool /*completed*/) {}
    virtual QString GetImageViewCode() const;
    virtual void GetSort(CItemsSort& sort) const;
    virtual CItemsSet GetItemsSet() const;
    virtual bool ExportsSeveralImages() const { return false; }
    virtual bool IncludesItemsWithoutImage() const { return false; }
    // One subject with one of its images, or none; false: skip the subject's further images.
    virtual bool ExportItem(const CObjectID& subject, const ovuImage::ImagePtr& image, const ovuImage::ImagePtr& mask,
                            const ovuImage::ImagePtr& background, const CCropScale& crop, const ChromaKey& key) = 0;

protected:
    CExport& m_export;
    CObjectID m_lastSubject;
    int m_subjectCounter = 0;
    int m_imageCounter = 0;
    std::map<QString, int> m_usedNames;
};

// A data file: CR LF line ends; UTF-8 with a byte-order mark, or the ANSI code page.
class ExportTextFile {
public:
    // Replaces an existing file. False, after an error box with the system's reason, when the
    // file cannot be made.
    bool Open(const QString& path, bool utf8);
    void Close();
    bool Write(const QString& text);
    bool IsUtf8() const { return m_utf8; }

private:
    QFile m_file;
    bool m_utf8 = false;
};

// The texts a row takes besides the subject's own values.
struct ExportRowTexts {
    QString imageFileName;
    QString imagesFolder;
    QString imageFolderText;
    QString volumeText;
    int subjectCounter = 0;
    bool larger = false;
};

// One line of the columns for the subject, with the order text; false when it cannot be
// written.
bool WriteExportRow(ExportTextFile& file, CExport& exportObject, const CObjectID& subject, const QString& columns,
                    const ExportRowTexts& texts, const QString& orderText);
// The subject's rows: one with all its pre-orders of the default set, or with row per order
// one per pre-order ("//" between them in the order-code text), one empty when it has none.
bool WriteExportSubjectRows(ExportTextFile& file, CExport& exportObject, const CObjectID& subject,
                            const QString& columns, const ExportRowTexts& texts, bool rowPerOrder);

// The fill colour of an image's crop: the background colour of a profile chroma key that is
// on, else white.
QRgb ExportFillColour(const ChromaKey& key);

// The picture framed by its crop (the fill colour past the picture's edges) and composed
// with mask and background, fitted to the centred part of width : height and resampled to
// exactly that size. Null when the engine fails.
QImage MakeExportImage(const ovuImage::ImagePtr& image, const ovuImage::ImagePtr& mask,
                       const ovuImage::ImagePtr& background, const CCropScale& crop, const QSize& size, QRgb fill);
// Saves with the format code (10 JPEG, 3 TIFF, 85 CMYK TIFF, 6 BMP, 75 PNG) at the dpi;
// false when it is not written.
bool SaveExportFormatImage(const QString& path, const QImage& image, int format, int bits, int dpi);

// The folder path made of a definition's folder text: each level file-name safe, so that no
// level climbs out ("\" and "/" both separate); empty levels are dropped.
QString SafeRelativePath(const QString& folders);
