/*
 * Makes a new job from the folder of a RURO CD: INDEX.TXT gives one subject with its picture per
 * tab-separated line, and README.TXT adds job values and names for further columns. Run() reads
 * the index, assigns subject fields to the data columns, creates the job, puts the fields into it
 * and then imports line by line. m_columns ties these steps together, since it says which field
 * each data column fills. Fields must be in the document before values are set, because values are
 * stored under field ids. The user can stop at a prompt for a CD or a picture, and what was
 * imported by then stays.
 */
#include "export/ruroimport.h"

#include "controls/browsefolder.h"
#include "document/core/document.h"
#include "document/details/details.h"
#include "document/details/detailsfields.h"
#include "document/details/detailsvalues.h"
#include "document/core/documentsql.h"
#include "document/images/imageprocessing.h"
#include "document/images/imagetypes.h"
#include "document/store/documentdialogs.h"
#include "document/store/documentevents.h"
#include "document/store/framehooks.h"
#include "document/store/imageevents.h"
#include "document/store/peopleevents.h"
#include "foundation/comerror.h"
#include "foundation/myexception.h"
#include "foundation/pathhelpers.h"
#include "foundation/pathsettings.h"
#include "foundation/texthelpers.h"
#include "imaging/ovuimage.h"
#include "platform/ansi.h"
#include "platform/prompt.h"
#include "platform/variant.h"
#include "platform/widetext.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTextStream>

#include <map>
#include <optional>

namespace {

constexpr const char* kImporting = "Importing file ... please wait.";

// `special` marks the fields that have a meaning of their own, such as the last name; Run() uses
// it to find such a field under another name.
struct StandardField {
    const char* name;
    LONG special;
};

// Data columns 0 to 5 (INDEX.TXT's columns 5 to 10).
const StandardField kStandardFields[] = {
    {"Lastname", DetailSpecialLastName}, {"Firstname", DetailSpecialFirstName}, {"HomeRoom", DetailSpecialNone},
    {"Period", DetailSpecialNone},       {"TeacherName", DetailSpecialNone},    {"Track", DetailSpecialNone},
};

// Adds a slash only where the folder does not end in one of either kind; an empty folder gives the
// bare name.
QString InFolder(const QString& folder, const QString& name)
{
    if (folder.isEmpty() || folder.endsWith(QLatin1Char('/')) || folder.endsWith(QLatin1Char('\\')))
        return folder + name;
    return folder + QLatin1Char('/') + name;
}

// The lines of a CD text file: the program's ANSI code page unless a byte-order mark says
// otherwise; none when it cannot be read.
std::optional<QStringList> ReadLines(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        return std::nullopt;
    QTextStream stream(&file);
    stream.setCodec(ansi::codec());
    // A byte-order mark overrides the codec set above, so Unicode files read correctly too.
    stream.setAutoDetectUnicode(true);
    QStringList lines;
    while (!stream.atEnd())
        lines << stream.readLine();
    // An empty file gives an empty list, not nullopt, so Run() still creates a job for an empty
    // index.
    return lines;
}

// Drops leading characters as long as they are in the set, in any order: " = Oak" with the set "
// =" becomes "Oak".
QString TrimStart(const QString& text, const QString& set)
{
    int i = 0;
    while (i < text.size() && set.contains(text[i]))
        ++i;
    return text.mid(i);
}

// With an id the field can be referred to at once. Without one it is known by its name, and the id
// is looked up in the document's fields once they are set.
CDetailsField NewField(const QString& name, LONG special, bool withId)
{
    return CDetailsField(withId ? NewGuidId() : CObjectID(), name, DetailTypeText, special);
}

// A picture of the CD; the index names it, so it may not lead out of the CD's folder.
QString PicturePath(const QString& root, const QString& folder, const QString& file)
{
    const QString joined = InFolder(InFolder(root, folder), file);
    // Cleaning resolves inner steps first, so "a/../b.jpg" becomes "b.jpg" and is accepted, while
    // "..\other\a.jpg" becomes "../other/a.jpg" and gives an empty path. A path on another drive
    // stays absolute and is refused too. LoadPicture() treats the empty path as a missing file.
    QString relative = QDir::cleanPath(QDir(root).relativeFilePath(QString(joined).replace(QLatin1Char('\\'), QLatin1Char('/'))));
    if (relative == QLatin1String("..") || relative.startsWith(QLatin1String("../")) || QDir::isAbsolutePath(relative))
        return QString();
    return QDir(root).filePath(relative);
}

// Skip leaves the subject without a picture and goes on; Stop ends the whole import.
enum class Loaded { Picture, Skip, Stop };

// Repeats until the picture loads or the user gives up on it; Retry simply starts the next round,
// for instance after the CD was changed. `shownPath` is for the messages only, as `path` may be
// empty.
Loaded LoadPicture(const QString& path, const QString& shownPath, ovuImage::ImagePtr& picture)
{
    for (;;) {
        HRESULT error = S_OK;
        picture.reset();
        // A line without a file name leads to the folder itself, which is not a file and so counts
        // as missing.
        if (path.isEmpty() || !QFileInfo(path).isFile()) {
            error = E_CANNOT_FIND_IMAGE_FILE;
        } else {
            const HRESULT created = ovuImage::CreateImage(&picture);
            // Failing to create an image object has nothing to do with the CD, so it is thrown and
            // not offered for a retry.
            if (FAILED(created))
                ThrowComError(created);
            if (FAILED(picture->LoadFile(path, 24)))
                error = E_CANNOT_OPEN_IMAGE_FILE;
        }
        if (error == S_OK)
            return Loaded::Picture;
        picture.reset();
        const QString text = error == E_CANNOT_FIND_IMAGE_FILE ? QStringLiteral("Insert CD containing bitmap image file %1")
                                                               : QStringLiteral("Cannot open bitmap image file %1");
        const int answer = AfxMessageBox(text.arg(QDir::toNativeSeparators(shownPath)), MB_ABORTRETRYIGNORE | MB_ICONWARNING);
        if (answer == IDABORT)
            return Loaded::Stop;
        if (answer == IDIGNORE)
            return Loaded::Skip;
    }
}

// One object serves one import: the columns, folders and volume it gathers are not reset between
// runs.
class RuroImport {
public:
    RuroImport(CTheDocument& document, const QString& folder) : m_document(document), m_folder(folder) {}

    bool Run();

private:
    // The reverse of ColumnEntry(): the entry is the id itself or a name to look up. It is empty
    // when no field has that name, and ImportLine() then drops the cell.
    CObjectID SubjectFieldId(const QString& entry) const
    {
        if (m_withIds)
            return CObjectID(entry);
        return m_subjects.HasName(entry) ? m_subjects.GetByName(entry).Id : CObjectID();
    }
    QString ColumnEntry(const CDetailsField& field) const { return m_withIds ? field.Id.toQString() : field.Name; }
    void ReadReadme();
    bool CreateJob();
    void PutFields();
    void ReadSubjectsBack() { m_subjects = m_document.GetItemDetailFields(); }
    bool ImportLine(QString line);

    CTheDocument& m_document;
    QString m_folder;
    bool m_withIds = false;
    CDetailsFields m_job, m_folders, m_subjects, m_families;
    std::map<int, QString> m_columns; // data column index -> field id (job file) or name (SQL)
    std::map<QString, QString> m_values;
    // Folders made so far by the name in the index, so that lines naming the same folder share it.
    // The names are compared with case.
    std::map<QString, CObjectID> m_folderIds;
    QString m_schoolName;
    QString m_volume;
    std::unique_ptr<BusyFrame> m_busy;
};

// Reads lines of the form "[key] = value" and ignores the others; a missing file just adds
// nothing. Must run after the standard columns are assigned, since a definition does not replace a
// column already taken.
void RuroImport::ReadReadme()
{
    const QStringList lines = ReadLines(InFolder(m_folder, QStringLiteral("README.TXT"))).value_or(QStringList());
    for (const QString& raw : lines) {
        const QString line = TrimStart(raw, QStringLiteral(" \t\n\r"));
        if (!line.startsWith(QLatin1Char('[')))
            continue;
        const int close = int(line.indexOf(QLatin1Char(']')));
        if (close < 0)
            continue;
        const QString key = line.mid(1, close - 1);
        const QString value =
            TrimStart(TrimStart(line.mid(close + 1), QStringLiteral(" =")), QStringLiteral(" \t\n\r")).trimmed();
        if (key.isEmpty() || key.compare(QLatin1String("# Fields"), Qt::CaseInsensitive) == 0)
            continue;
        if (key.left(18).compare(QLatin1String("Field Definition #"), Qt::CaseInsensitive) == 0) {
            if (value.isEmpty())
                continue;
            const QString number = TrimStart(key.mid(18), QStringLiteral(" \t"));
            int digits = 0;
            while (digits < number.size() && number[digits].isDigit())
                ++digits;
            // Definitions count the index file's columns, data columns count from 0: "Field
            // Definition #11" gives 6, the first after the standard ones. A key without a number
            // gives -5 and is passed over.
            const int index = number.left(digits).toInt() - 5;
            if (index < 0 || m_columns.count(index) != 0)
                continue;
            QString name = value;
            // A name already in use gets a number from 2 up: a second "Track" becomes "Track2",
            // then "Track3".
            for (int n = 2; m_subjects.HasName(name); ++n)
                name = value + QString::number(n);
            const CDetailsField field = NewField(name, DetailSpecialNone, m_withIds);
            m_subjects.Add(field);
            m_columns[index] = ColumnEntry(field);
            continue;
        }
        if (!m_job.HasName(key))
            m_job.Add(NewField(key, DetailSpecialNone, m_withIds));
        // A key given twice keeps one field, and its last non-empty value wins.
        if (!value.isEmpty())
            m_values[key] = value;
        if (key.compare(QLatin1String("School Name"), Qt::CaseInsensitive) == 0)
            m_schoolName = value;
    }
}

bool RuroImport::CreateJob()
{
    const int kind = m_document.GetDefaultStoreType();
    NewJobParameters options;
    CStringW path = AsCString(m_schoolName);
    // Asked before the open job is closed, so cancelling here leaves that job open. The school
    // name is the suggestion for the new job.
    if (kind == CTheDocument::StoreSql &&
        !GetDocumentDialogs().ChooseSqlJob(FindMainWindow(), QStringLiteral("New job"), true, path, &options))
        return false;
    if (m_document.IsOpen())
        m_document.CloseFile();
    if (!m_document.SetStoreType(kind))
        return false;
    // The SQL job starts as inactive; Run() sets it active once the lines are done.
    options[u"Active"] = VariantFromBool(false);
    if (kind == CTheDocument::StoreSql)
        return m_document.Impl().NewFile(&path, 3, &options, true);
    const NewJobParameters none;
    return m_document.Impl().NewFile(nullptr, 0, &none, true);
}

// Sets and announces only those field lists that differ from what the new job already has.
void RuroImport::PutFields()
{
    if (!m_document.GetFileDetailFields().IsEqual(m_job)) {
        m_document.SetFileDetailFields(m_job);
        m_document.FireEvent(DetailFileFieldsChangedEvent());
    }
    // Read back so that Run() files the job's values under the ids the document holds.
    m_job = m_document.GetFileDetailFields();
    if (!m_document.GetFolderDetailFields().IsEqual(m_folders)) {
        m_document.SetFolderDetailFields(m_folders);
        m_document.FireEvent(DetailFoldersFieldsChangedEvent());
    }
    if (!m_document.GetItemDetailFields().IsEqual(m_subjects)) {
        m_document.SetItemDetailFields(m_subjects);
        m_document.FireEvent(DetailItemsFieldsChangedEvent());
    }
    ReadSubjectsBack();
    if (!m_document.GetFamilyDetailFields().IsEqual(m_families)) {
        m_document.SetFamilyDetailFields(m_families);
        m_document.FireEvent(DetailFamiliesFieldsChangedEvent());
    }
    ReadSubjectsBack();
}

// Returns false only when the user stops the import; a skipped picture still counts as done.
bool RuroImport::ImportLine(QString line)
{
    const QChar tab = QLatin1Char('\t');
    const QString volume = ExtractToken(line, tab);
    const QString imageFolder = ExtractToken(line, tab);
    const QString imageFile = ExtractToken(line, tab);
    const QString folderName = ExtractToken(line, tab);
    QStringList data;
    // The first four tokens are gone by now, so the index file's column 5 lands in data[0]. Each
    // token is cut off the line, which ends the loop.
    while (!line.isEmpty())
        data << ExtractToken(line, tab);

    CObjectID folder;
    if (!folderName.isEmpty()) {
        auto found = m_folderIds.find(folderName);
        if (found == m_folderIds.end())
            found = m_folderIds.emplace(folderName, m_document.AddFolder(CObjectID(), AsCString(folderName), CDetailsValues())).first;
        folder = found->second;
    }
    bool added = false;
    // A column that neither the standard list nor the readme named gets a field by its position:
    // data column 6 becomes "Field7", or the next free number if that name is taken.
    for (int index = 0; index < data.size(); ++index) {
        if (m_columns.count(index) != 0)
            continue;
        int number = index + 1;
        while (m_subjects.HasName(QStringLiteral("Field%1").arg(number)))
            ++number;
        const CDetailsField field = NewField(QStringLiteral("Field%1").arg(number), DetailSpecialNone, m_withIds);
        m_subjects.Add(field);
        m_columns[index] = ColumnEntry(field);
        added = true;
    }
    // The new fields must be in the document before this line's values are built, and reading them
    // back supplies the ids for columns known by name.
    if (added) {
        m_document.SetItemDetailFields(m_subjects);
        m_document.FireEvent(DetailItemsFieldsChangedEvent());
        ReadSubjectsBack();
    }
    CDetailsValues values;
    for (int index = 0; index < data.size(); ++index) {
        if (data[index].isEmpty())
            continue;
        const CObjectID field = SubjectFieldId(m_columns[index]);
        if (!field.IsEmpty())
            values.SetValue(field, VariantFromQString(data[index]));
    }
    // The subject is added before any prompt for a CD or picture, so it remains even if its
    // picture is skipped or the import is stopped there.
    const CObjectID subject = m_document.AddItemWithValues(folder, CStringW(), values);

    // The first line's volume is taken as the inserted one. After that only a change asks: volumes
    // A, A, B prompt once, at the third line.
    if (m_volume.isEmpty()) {
        m_volume = volume;
    } else if (volume != m_volume) {
        m_busy.reset();
        if (AfxMessageBox(QStringLiteral("Insert CD with volume name %1").arg(volume), MB_OKCANCEL | MB_ICONWARNING) ==
            IDCANCEL)
            return false;
        m_busy = std::make_unique<BusyFrame>(QString::fromLatin1(kImporting));
        m_volume = volume;
    }

    const QString shown = InFolder(InFolder(m_folder, imageFolder), imageFile);
    ovuImage::ImagePtr picture;
    // The busy notice is dropped because LoadPicture() may ask the user something, and put up
    // again before the outcome is looked at.
    m_busy.reset();
    const Loaded loaded = LoadPicture(PicturePath(m_folder, imageFolder, imageFile), shown, picture);
    m_busy = std::make_unique<BusyFrame>(QString::fromLatin1(kImporting));
    if (loaded == Loaded::Stop)
        return false;
    if (loaded == Loaded::Picture) {
        const QString path = PicturePath(m_folder, imageFolder, imageFile);
        CNewImageInfo info;
        info.Bitmap = picture;
        info.Path = AsCString(path);
        // A picture whose file says it is turned gets matching processing; otherwise none is
        // passed on.
        const CImageProcessing turned = WithFileOrientation(CImageProcessing(), path);
        const CObjectID image =
            m_document.AddImage(ImageTypeIndividual, -1, info, 0, turned.HasProcessing() ? &turned : nullptr);
        m_document.MatchWithItem(m_document.GetImageMatchEntry(image), subject);
    }
    return true;
}

// Returns false when the document is busy, the index cannot be read or no job was created. A stop
// during the lines still returns true, since the job exists with what was imported.
bool RuroImport::Run()
{
    if (m_document.IsBusy())
        return false;
    const QString indexPath = InFolder(m_folder, QStringLiteral("INDEX.TXT"));
    const std::optional<QStringList> lines = ReadLines(indexPath);
    if (!lines) {
        AfxMessageBox(QStringLiteral("%1 file missing or invalid").arg(QDir::toNativeSeparators(indexPath)), MB_OK);
        return false;
    }
    m_withIds = m_document.GetStoreType() == CTheDocument::StoreJobFile;
    // Outside the job file store the default field setup is the starting point, so the loop below
    // can reuse its fields; for a job file the lists start empty.
    if (!m_withIds) {
        const CDetailsSetup setup = GetDefaultDetailsSetup(m_document.GetDefaultStoreType());
        m_job = setup.FileFields;
        m_folders = setup.FolderFields;
        m_subjects = setup.ItemFields;
        m_families = setup.FamilyFields;
    }
    // A field of the same name comes first, then one with the same special meaning, and only then
    // a new one. If the setup has no "Lastname" but another field marked as the last name, column
    // 0 goes into that field.
    for (int index = 0; index < int(std::size(kStandardFields)); ++index) {
        const StandardField& standard = kStandardFields[index];
        const QString name = QString::fromLatin1(standard.name);
        if (!m_withIds && m_subjects.HasName(name)) {
            m_columns[index] = m_subjects.GetByName(name).Name;
        } else if (!m_withIds && standard.special != DetailSpecialNone && m_subjects.HasSpecialField(standard.special)) {
            m_columns[index] = m_subjects.GetBySpecial(standard.special).Name;
        } else {
            const CDetailsField field = NewField(name, standard.special, m_withIds);
            m_subjects.Add(field);
            m_columns[index] = ColumnEntry(field);
        }
    }
    ReadReadme();
    if (!CreateJob())
        return false;

    m_busy = std::make_unique<BusyFrame>(QString::fromLatin1(kImporting));
    SetFrameTitleSuffix(m_document.GetTitle());
    PutFields();
    CDetailsValues values;
    for (const auto& [key, value] : m_values) {
        if (m_job.HasName(key))
            values.SetValue(m_job.GetByName(key).Id, VariantFromQString(value));
    }
    m_document.SetJobDetailValues(values);

    // The begin events bracket the whole loop; leaving it early by a stop still reaches the end
    // events below.
    m_document.FireEvent(FolderMultipleBeginEvent());
    m_document.FireEvent(ItemMultipleBeginEvent());
    m_document.FireEvent(ImageMultipleBeginEvent());
    for (const QString& line : *lines) {
        // Lets the windows repaint and respond between lines, as the import runs on the calling
        // thread.
        QCoreApplication::processEvents();
        if (!ImportLine(line))
            break;
    }
    m_document.Impl().SetJobActive(true);
    m_document.FireEvent(FolderMultipleEndEvent());
    m_document.FireEvent(ItemMultipleEndEvent());
    m_document.FireEvent(ImageMultipleEndEvent());
    m_busy.reset();
    return true;
}

} // namespace

bool NewFromRuroCd(CTheDocument& document, const QString& folder)
{
    return RuroImport(document, folder).Run();
}

void OnFileNewFromRuroCd(CTheDocument& document, QWidget* parent)
{
    try {
        if (document.IsOpen() && !document.Impl().SaveModified())
            return;
        // A copy is edited, so a cancelled folder choice leaves the remembered folder as it was.
        QString folder = LastFolder(LastUsedFolder::CD);
        if (!BrowseForFolder(parent, folder, QStringLiteral("New file from RURO CD")) || folder.isEmpty())
            return;
        LastFolder(LastUsedFolder::CD) = folder;
        if (document.IsOpen())
            document.CloseFile();
        if (NewFromRuroCd(document, folder))
            SetFrameTitleSuffix(document.GetTitle());
    } catch (...) {
        // Also receives what the import throws, such as a failure to create an image in
        // LoadPicture().
        ReportCurrentException();
    }
}
