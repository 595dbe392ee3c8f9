#include "export/yearbookexport.h"

#include "document/core/document.h"
#include "document/details/details.h"
#include "document/details/detailsfields.h"
#include "document/people/objectssort.h"
#include "export/exportcodepage.h"
#include "export/exportsettings.h"
#include "export/exporttypes.h"
#include "foundation/pathhelpers.h"
#include "platform/ansi.h"
#include "platform/prompt.h"
#include "platform/variant.h"
#include "platform/widetext.h"

#include <QDir>
#include <QFile>
#include <QLocale>
#include <QRegularExpression>

const char* const kYearbookLicence =
    "The images on this CD are copyright protected and are solely for the use of\n"
    "publishing yearbooks subject to the terms and conditions of license provided by the\n"
    "school photographer to the school (\"License Agreement\"). Unless otherwise stated in\n"
    "the License Agreement or with the school photographer's prior written consent,\n"
    "reproduction is limited to the traditional class portrait pages of the yearbook. You do\n"
    "not have permission to make copies for sale, or to otherwise disclose, publish or make\n"
    "commercial use of the images or data in any manner.";

namespace {

// The position gives the number in the readme: "Volume Name" is #1 and "Image Size" #13, and the
// type's extra fields go on from #14.
const char* const kStandardFields[13] = {"Volume Name", "Image Folder", "Image File Name", "Grade",
                                         "Last Name",   "First Name",   "Home Room",       "Period",
                                         "Teacher Name", "Track",       "Department",      "Title",
                                         "Image Size"};

const char* const kLineEnd = "\r\n";

// An empty folder stays empty, as a lone slash would mean the root of the drive.
QString WithSlash(const QString& folder)
{
    return folder.isEmpty() || folder.endsWith(QLatin1Char('/')) ? folder : folder + QLatin1Char('/');
}

// The user's short date with the month as a number.
QString ShortDateWithNumbers(const QDate& date)
{
    // Only month names are replaced: "d MMM yyyy" becomes "d MM yyyy", while "M" and "MM" stay as
    // the locale has them.
    QString format = QLocale().dateFormat(QLocale::ShortFormat);
    format.replace(QRegularExpression(QStringLiteral("M{3,4}")), QStringLiteral("MM"));
    return QLocale().toString(date, format);
}

QString FileNamePart(const QString& path)
{
    // Without a separator the index is -1, so the text is taken from 0, which is the whole of it.
    const int separator = int(path.lastIndexOf(QRegularExpression(QStringLiteral("[\\\\/:]"))));
    return path.mid(separator + 1);
}

} // namespace

YearbookExportTo::YearbookExportTo(const CExportType& type, CExport& exportObject)
    : CExportTo(exportObject), m_type(type)
{
}

// Puts the subjects of a group next to each other, by the group field's name or, without such a
// field, by kind 2. EnterGroup compares with the previous group only, so a group that came back
// later would get a second folder with a new number.
void YearbookExportTo::GetSort(CItemsSort& sort) const
{
    sort = CItemsSort();
    CItemsSort::Key& key = sort.Keys[0];
    if (m_export.groupByField && !m_export.groupField.IsEmpty()) {
        key.Kind = 1;
        const CDetailsFields fields = m_export.Document()->GetItemDetailFields();
        if (fields.HasId(m_export.groupField))
            key.Name = AsCString(fields.GetById(m_export.groupField).Name);
    } else {
        key.Kind = 2;
    }
}

void SimplePhotoExportTo::GetSort(CItemsSort& sort) const
{
    sort = CItemsSort();
    sort.Keys[0].Kind = 1;
    sort.Keys[1].Kind = 2;
}

bool YearbookExportTo::WriteReadme(const QString& path)
{
    const CExportSettings& settings = GetExportSettings();
    ExportTextFile readme;
    if (!readme.Open(path, settings.Utf8TextFiles))
        return false;
    // The whole text is collected first and written in one go, so a single result tells whether
    // the readme is complete.
    QString text;
    const auto line = [&text](const QString& label, const QString& value) {
        text += label + value + QString::fromLatin1(kLineEnd);
    };
    line(QStringLiteral("[Image Size] = "), settings.Larger ? QStringLiteral("Large") : QStringLiteral("Small"));
    line(QStringLiteral("[Color Mode] = RGB"), QString());
    line(QStringLiteral("[School Name] = "), m_export.schoolName);
    line(QStringLiteral("[# Fields] = "), QString::number(m_type.FieldCount()));
    int number = 0;
    for (const char* name : kStandardFields)
        line(QStringLiteral("[Field Definition #%1] = ").arg(++number), QString::fromLatin1(name));
    for (const QString& name : m_type.ExtraFieldNames())
        line(QStringLiteral("[Field Definition #%1] = ").arg(++number), name);
    line(QStringLiteral("[Lab Name] = "), settings.LabName);
    line(QStringLiteral("[Lab Location] = "), settings.LabLocation);
    line(QStringLiteral("[Lab Contact Name] = "), settings.LabContactName);
    line(QStringLiteral("[Lab Contact Email] = "), settings.LabContactEmail);
    line(QStringLiteral("[Lab Contact Phone] = "), settings.LabContactPhone);
    line(QStringLiteral("[Photo Job Number] = "), FileNamePart(AsQString(m_export.Document()->GetPathName())));
    line(QStringLiteral("[Date Created] = "), ShortDateWithNumbers(m_today.isValid() ? m_today : QDate::currentDate()));
    line(QStringLiteral("[PSPI Version] = 2016-2017"), QString());
    line(QStringLiteral("[License] = "), QString::fromLatin1(kYearbookLicence).replace(QLatin1Char('\n'), QLatin1Char(' ')));
    line(QStringLiteral("[Comments] = "), settings.LabComment);
    const bool written = readme.Write(text);
    readme.Close();
    if (!written)
        AfxMessageBox(QStringLiteral("Unable to write file %1").arg(QDir::toNativeSeparators(path)), MB_OK | MB_ICONERROR);
    return written;
}

bool YearbookExportTo::Begin()
{
    const CExportSettings& settings = GetExportSettings();
    // The subfolder and the definition's volume are made safe, so no level climbs out.
    m_root = WithSlash(settings.Path);
    // An empty part is skipped, otherwise the root would get a doubled slash.
    if (const QString subfolder = MakeFileNameSafe(m_export.subfolder); !subfolder.isEmpty())
        m_root += subfolder + QLatin1Char('/');
    if (const QString volume = SafeRelativePath(m_type.VolumeFolder()); !volume.isEmpty())
        m_root += volume + QLatin1Char('/');
    if (!CreateDirectoryPath(m_root))
        return false;
    if (!WriteReadme(m_root + QStringLiteral("README.TXT")))
        return false;

    QFile copyright(m_root + QStringLiteral("COPYRIGHT.TXT"));
    if (!copyright.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        AfxMessageBox(copyright.errorString(), MB_OK | MB_ICONERROR);
        return false;
    }
    // Always in the ANSI code page, whatever the text files' setting.
    for (const QString& licenceLine : QString::fromLatin1(kYearbookLicence).split(QLatin1Char('\n')))
        copyright.write(ansi::fromUnicode(licenceLine) + kLineEnd);
    // The writes above are buffered and their results not looked at; a disk error may show up only
    // when the buffer is flushed.
    if (!copyright.flush()) {
        AfxMessageBox(copyright.errorString(), MB_OK | MB_ICONERROR);
        return false;
    }
    copyright.close();

    if (!m_index.Open(m_root + QStringLiteral("INDEX.TXT"), settings.Utf8TextFiles))
        return false;
    m_volume = m_type.VolumeFolder();
    // A run starts its numbers anew. The empty group path tells EnterGroup that no group has been
    // entered yet.
    m_imageCounter = 0;
    m_subjectCounter = 0;
    m_groupCounter = 0;
    m_lastGroupKey.clear();
    m_groupPath.clear();
    m_groupName.clear();
    return true;
}

void YearbookExportTo::End(bool)
{
    if (m_groupIndexOpen) {
        m_groupIndex.Close();
        m_groupIndexOpen = false;
    }
    m_index.Close();
}

QString YearbookExportTo::GroupKey(const CObjectID& subject) const
{
    CTheDocument& document = *m_export.Document();
    if (m_export.groupByField)
        return m_export.groupField.IsEmpty()
                   ? QString()
                   : VariantToDisplayText(document.GetItemDetailValue(subject, m_export.groupField));
    return document.GetItemFolder(subject).toQString();
}

// When grouping by folder the key is the folder's ID as text, so it is turned back into an ID to
// get the name. A folder that no longer exists gives an empty text, and the group's folder is then
// named by its number alone.
QString YearbookExportTo::GroupText(const QString& key) const
{
    if (m_export.groupByField)
        return key;
    CTheDocument& document = *m_export.Document();
    const CObjectID folder(key);
    return document.FolderExists(folder) ? AsQString(document.GetFolderName(folder)) : QString();
}

QString YearbookExportTo::GroupNumber(int number) const
{
    return QStringLiteral("%1").arg(number, 2, 10, QLatin1Char('0'));
}

// The grouping settings play no part here. Subjects without an ID share the empty key and so one
// folder, "0000-None".
QString SimplePhotoExportTo::GroupKey(const CObjectID& subject) const
{
    if (m_export.idField.IsEmpty())
        return QString();
    return VariantToDisplayText(m_export.Document()->GetItemDetailValue(subject, m_export.idField));
}

QString SimplePhotoExportTo::GroupNumber(int number) const
{
    return QStringLiteral("%1-").arg(number, 4, 10, QLatin1Char('0'));
}

bool YearbookExportTo::EnterGroup(const CObjectID& subject)
{
    const QString key = GroupKey(subject);
    // An empty key equals the cleared last key at the start of a run, so the path is tested too;
    // otherwise a first subject without a group would get no folder.
    if (key == m_lastGroupKey && !m_groupPath.isEmpty())
        return true;
    if (m_groupIndexOpen) {
        m_groupIndex.Close();
        m_groupIndexOpen = false;
    }
    // Subjects without a group go to "00None" and use up no number. The third named group, with
    // the text "Grade 5", becomes "03Grade 5".
    QString name = key.isEmpty() ? GroupNumber(0) + QStringLiteral("None")
                                 : GroupNumber(++m_groupCounter) +
                                       MakeFileNameSafe(ExportDiskName(GroupText(key), m_index.IsUtf8()));
    // "03Grade 5" is cut to "03Grade " and then becomes "03Grade_"; the number survives the cut
    // because it stands in front.
    if (GetExportSettings().DOSFilenames)
        name = name.left(8).replace(QLatin1Char(' '), QLatin1Char('_'));
    m_groupName = name;
    m_groupPath = m_root + name + QLatin1Char('/');
    if (!CreateDirectoryPath(m_groupPath)) {
        // The last key still belongs to the former group. With the path left set, a later subject
        // of that group would pass the test above and be written to the wrong folder.
        m_groupPath.clear();
        return false;
    }
    if (HasGroupIndexFiles()) {
        if (!m_groupIndex.Open(m_groupPath + name + QStringLiteral(".TXT"), GetExportSettings().Utf8TextFiles)) {
            m_groupPath.clear();
            return false;
        }
        m_groupIndexOpen = true;
    }
    m_lastGroupKey = key;
    return true;
}

bool YearbookExportTo::GetPictureRecipe(ExportPictureRecipe& recipe) const
{
    const CExportSettings& settings = GetExportSettings();
    recipe.grey = m_type.IsGreyscale() || settings.Greyscale;
    recipe.size = settings.Larger ? m_type.LargeSize() : m_type.Size();
    recipe.dpi = settings.Larger ? m_type.LargeDpi() : m_type.Dpi();
    recipe.format = m_type.Format();
    // Grey wins over the format: a grey picture has 8 bits even in format 85, which otherwise gets
    // 32.
    recipe.bits = recipe.grey ? 8 : m_type.Format() == 85 ? 32 : 24;
    return true;
}

bool YearbookExportTo::ExportItem(const CObjectID& subject, const ovuImage::ImagePtr& image,
                                  const ovuImage::ImagePtr& mask, const ovuImage::ImagePtr& background,
                                  const CCropScale& crop, const ChromaKey& key)
{
    if (!EnterGroup(subject))
        return false;
    if (subject != m_lastSubject) {
        ++m_subjectCounter;
        m_lastSubject = subject;
    }
    const CExportSettings& settings = GetExportSettings();
    QString fileName;
    if (image) {
        ExportPictureRecipe recipe;
        GetPictureRecipe(recipe);
        // The number runs on from group to group, so a picture's number occurs once on the CD.
        fileName = QStringLiteral("%1.").arg(++m_imageCounter, 4, 10, QLatin1Char('0')) + GetImageExtension(m_type.Format());
        if (!WriteExportPicture(m_groupPath + fileName, image, mask, background, crop, key, recipe))
            return false;
    }
    ExportRowTexts texts;
    texts.imageFileName = fileName;
    texts.imagesFolder = QDir::toNativeSeparators(m_groupPath);
    texts.imageFolderText = m_groupName;
    texts.volumeText = m_volume;
    texts.subjectCounter = m_subjectCounter;
    texts.larger = settings.Larger;
    if (!WriteExportSubjectRows(m_index, m_export, subject, m_type.Columns(), texts, false))
        return false;
    // Without a group index the main index alone decides the result.
    return !m_groupIndexOpen || WriteExportSubjectRows(m_groupIndex, m_export, subject, m_type.Columns(), texts, false);
}
