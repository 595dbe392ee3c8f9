/*
 * Writes an export as a folder of pictures and one text file with rows about the subjects. Begin
 * works out both paths, makes the folders and opens the text file, so it has to succeed before
 * ExportItem is called; End closes the file. ExportItem writes the picture first, under a name
 * from ImageBaseName, then the rows that refer to it. The counters and the used names that keep
 * pictures apart start afresh in Begin.
 */
#include "export/standardexport.h"

#include "document/core/document.h"
#include "export/exportcodepage.h"
#include "export/exportsettings.h"
#include "export/exporttypes.h"
#include "foundation/pathhelpers.h"
#include "platform/variant.h"
#include "platform/widetext.h"

#include <QDir>
#include <QFileInfo>

namespace {

// An empty part drops out without leaving a slash, so an empty subfolder gives the export path
// itself.
QString Joined(const QString& left, const QString& right)
{
    if (right.isEmpty())
        return left;
    if (left.isEmpty())
        return right;
    return left.endsWith(QLatin1Char('/')) ? left + right : left + QLatin1Char('/') + right;
}

} // namespace

StandardExportTo::StandardExportTo(const CExportType& type, CExport& exportObject)
    : CExportTo(exportObject), m_type(type)
{
}

bool StandardExportTo::ExportsSeveralImages() const
{
    return m_type.Multiple();
}

bool StandardExportTo::IncludesItemsWithoutImage() const
{
    return m_type.RowPerOrder();
}

bool StandardExportTo::Begin()
{
    const CExportSettings& settings = GetExportSettings();
    const QString base = Joined(settings.Path, MakeFileNameSafe(m_export.subfolder));
    // The definition's folder and the data file's name come from a lab's file: they never
    // leave the export path.
    m_imagesFolder = Joined(base, SafeRelativePath(m_type.ImagesFolder()));
    // ExportItem appends the bare file name to this folder, so the slash has to be there.
    if (!m_imagesFolder.endsWith(QLatin1Char('/')))
        m_imagesFolder += QLatin1Char('/');
    const QString textPath = SafeRelativePath(m_type.TextFilePath());
    m_dataFile = Joined(base, textPath);
    // The data file may lie in another folder than the pictures, so its own folder is made too.
    if (!CreateDirectoryPath(m_imagesFolder) || !CreateDirectoryPath(QFileInfo(m_dataFile).path()))
        return false;
    if (!m_text.Open(m_dataFile, settings.Utf8TextFiles))
        return false;
    m_subjectCounter = 0;
    m_imageCounter = 0;
    m_usedNames.clear();
    return true;
}

void StandardExportTo::End(bool)
{
    m_text.Close();
}

QString StandardExportTo::ImageBaseName(const CObjectID& subject)
{
    // The first number is 0001; after 9999 the names simply grow to five digits.
    const auto next = [this] { return QStringLiteral("%1").arg(++m_imageCounter, 4, 10, QLatin1Char('0')); };
    if (m_type.Reference() == 0)
        return next();
    CTheDocument& document = *m_export.Document();
    QString name = m_type.Reference() == 1
                       ? (m_export.idField.IsEmpty() ? QString()
                                                     : VariantToQString(document.GetItemDetailValue(subject, m_export.idField)))
                       : AsQString(document.GetItemKey(subject));
    // Ids and keys are the job's data: they name a file only as a safe name, and one the
    // data file names by the bytes it has on disk.
    name = MakeFileNameSafe(ExportDiskName(name, m_text.IsUtf8()));
    if (name.isEmpty())
        return next();
    // A name new to the map starts at 0, so its first use stays bare; a second picture named "12"
    // becomes "12(2)".
    int& count = m_usedNames[name];
    if (++count > 1)
        name += QStringLiteral("(%1)").arg(count);
    return name;
}

bool StandardExportTo::GetPictureRecipe(ExportPictureRecipe& recipe) const
{
    recipe.size = m_type.Size();
    recipe.format = m_type.Format();
    recipe.bits = m_type.Bits();
    recipe.dpi = m_type.Dpi();
    recipe.grey = false;
    return true;
}

bool StandardExportTo::ExportItem(const CObjectID& subject, const ovuImage::ImagePtr& image,
                                  const ovuImage::ImagePtr& mask, const ovuImage::ImagePtr& background,
                                  const CCropScale& crop, const ChromaKey& key)
{
    // Several pictures of one subject share a number, provided they arrive one after another.
    if (subject != m_lastSubject) {
        ++m_subjectCounter;
        m_lastSubject = subject;
    }
    QString fileName;
    // Without a picture the rows are still written, with an empty file name.
    if (image) {
        fileName = ImageBaseName(subject) + QLatin1Char('.') + GetImageExtension(m_type.Format());
        ExportPictureRecipe recipe;
        GetPictureRecipe(recipe);
        if (!WriteExportPicture(m_imagesFolder + fileName, image, mask, background, crop, key, recipe))
            return false;
    }
    ExportRowTexts texts;
    texts.imageFileName = fileName;
    texts.imagesFolder = QDir::toNativeSeparators(m_imagesFolder);
    texts.subjectCounter = m_subjectCounter;
    texts.larger = GetExportSettings().Larger;
    return WriteExportSubjectRows(m_text, m_export, subject, m_type.Columns(), texts, m_type.RowPerOrder());
}
