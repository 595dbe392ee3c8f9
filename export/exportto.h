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

// How a writer makes the file of an image: the same for every image of a run, so that the
// run can make the files ahead on workers and hand each to the writer in its turn.
struct ExportPictureRecipe {
    QSize size;
    int format = 10;
    int bits = 24;
    int dpi = 300;
    bool grey = false;

    // CMYK TIFF is written by its library straight to the file, never kept in memory.
    bool CanBeMadeAhead() const { return format != 85 && !size.isEmpty(); }
};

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
    // How this writer makes every image's file; false when it makes them its own way.
    virtual bool GetPictureRecipe(ExportPictureRecipe& /*recipe*/) const { return false; }
    // The file made ahead by the recipe for the image the next ExportItem is handed (empty
    // bytes: it could not be made); a null image forgets it.
    void SetPreparedPicture(const ovuImage::ImagePtr& image, const QByteArray& bytes);

protected:
    // Writes the image's file by the recipe: the bytes made ahead when they are this image's,
    // else composed and encoded here. False when it is not written.
    bool WriteExportPicture(const QString& path, const ovuImage::ImagePtr& image, const ovuImage::ImagePtr& mask,
                            const ovuImage::ImagePtr& background, const CCropScale& crop, const ChromaKey& key,
                            const ExportPictureRecipe& recipe);

    CExport& m_export;
    CObjectID m_lastSubject;
    int m_subjectCounter = 0;
    int m_imageCounter = 0;
    std::map<QString, int> m_usedNames;

private:
    ovuImage::ImagePtr m_preparedImage;
    QByteArray m_preparedBytes;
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

// The line of the columns for the subject, with the order text, without its line end.
QString ExportRowText(CExport& exportObject, const CObjectID& subject, const QString& columns,
                      const ExportRowTexts& texts, const QString& orderText);
// The subject's pre-order codes of the default set, "//" between them.
QString ExportOrderText(CExport& exportObject, const CObjectID& subject);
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
// The picture as the recipe makes it (composed, fitted to its size, grey when it says so);
// null when the engine fails.
QImage MakeExportRecipeImage(const ovuImage::ImagePtr& image, const ovuImage::ImagePtr& mask,
                             const ovuImage::ImagePtr& background, const CCropScale& crop, QRgb fill,
                             const ExportPictureRecipe& recipe);
// That picture's file as the recipe encodes it, in memory; empty when it cannot be made.
// Touches neither the document nor the GUI, so it runs on a worker.
QByteArray MakeExportPictureBytes(const ovuImage::ImagePtr& image, const ovuImage::ImagePtr& mask,
                                  const ovuImage::ImagePtr& background, const CCropScale& crop, QRgb fill,
                                  const ExportPictureRecipe& recipe);
// Saves with the format code (10 JPEG, 3 TIFF, 85 CMYK TIFF, 6 BMP, 75 PNG) at the dpi;
// false when it is not written.
bool SaveExportFormatImage(const QString& path, const QImage& image, int format, int bits, int dpi);

// The folder path made of a definition's folder text: each level file-name safe, so that no
// level climbs out ("\" and "/" both separate); empty levels are dropped.
QString SafeRelativePath(const QString& folders);
