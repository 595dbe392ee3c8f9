/*
 * Imports subject details line by line: each line is parsed, classified and applied to the
 * document at once, in the order folders, family, subject, pre-order, group, image. Name tables
 * filled before the first line stand for the document's subjects, folders and families and must be
 * extended with whatever the import adds, or later lines would add it again. Primary images and
 * group pages depend on several lines, so lines only collect them and they are stored after the
 * last one. A user's abort stops the reading, but what was collected up to then is still stored.
 */
#include "import/detailsitemsimport.h"

#include "document/core/document.h"
#include "document/details/details.h"
#include "document/details/detailsmerge.h"
#include "document/groups/group.h"
#include "document/groups/groupcopies.h"
#include "document/groups/groupimages.h"
#include "document/groups/groupnames.h"
#include "document/images/imageprocessing.h"
#include "document/images/imagetypes.h"
#include "document/store/peopleevents.h"
#include "foundation/colorcorrect.h"
#include "foundation/pathhelpers.h"
#include "foundation/texthelpers.h"
#include "import/importimages.h"
#include "platform/hresult.h"
#include "platform/prompt.h"
#include "platform/variant.h"
#include "platform/widetext.h"

#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>

#include <algorithm>

// Names
// -----

void DetailsImportNameTable::Add(const QString& name, const CObjectID& id)
{
    // Equal names are kept side by side in the order of adding; Count uses this to tell a clear
    // name from an ambiguous one.
    m_entries.emplace_back(name, id);
}

int DetailsImportNameTable::Count(const QString& name) const
{
    int count = 0;
    for (const auto& [entry, id] : m_entries)
        count += entry.compare(name, Qt::CaseInsensitive) == 0 ? 1 : 0;
    return count;
}

// Among the names equal but for case, takes those spelled exactly alike up to the first that is
// spelled differently. With Ann, ann, Ann in the table, "Ann" gives only the first entry and "ann"
// gives none.
QList<CObjectID> DetailsImportNameTable::Exact(const QString& name) const
{
    QList<CObjectID> ids;
    for (const auto& [entry, id] : m_entries) {
        if (entry.compare(name, Qt::CaseInsensitive) != 0)
            continue;
        if (entry != name)
            break;
        ids << id;
    }
    return ids;
}

// Ignores case; an empty id means that the name is unknown.
CObjectID DetailsImportNameTable::First(const QString& name) const
{
    for (const auto& [entry, id] : m_entries) {
        if (entry.compare(name, Qt::CaseInsensitive) == 0)
            return id;
    }
    return CObjectID();
}

// Texts
// -----

QList<int> ReadImportNumbers(const QString& text, int count)
{
    // Anything but signs and digits separates numbers, so "10,-25;120" reads as 10, -25 and 120. A
    // sign inside a run ends the number without starting another: "5-3" gives only 5. Fewer
    // numbers than asked for are returned if the text has no more.
    static const QString kNumber = QStringLiteral("+-0123456789");
    QList<int> numbers;
    int at = 0;
    while (numbers.size() < count && at < text.size()) {
        while (at < text.size() && !kNumber.contains(text.at(at)))
            ++at;
        const int start = at;
        while (at < text.size() && kNumber.contains(text.at(at)))
            ++at;
        // The text ended in separators, with no further run.
        if (start == at)
            break;
        // The run's leading sign and digits; a run of signs alone reads as 0.
        const QString run = text.mid(start, at - start);
        int i = 0;
        bool negative = false;
        if (run.at(0) == QLatin1Char('+') || run.at(0) == QLatin1Char('-')) {
            negative = run.at(0) == QLatin1Char('-');
            i = 1;
        }
        long long value = 0;
        while (i < run.size() && run.at(i).isDigit() && value < 1000000000LL)
            value = value * 10 + run.at(i++).digitValue();
        numbers << int(negative ? -value : value);
    }
    return numbers;
}

// Joins all digits of the file title, wherever they stand: IMG_12-3 gives 123. No digits, or more
// than an int can hold, give 0, which callers take as no number.
int NumberFromFileName(const QString& path)
{
    QString digits;
    for (const QChar c : GetPathFileTitle(path)) {
        if (c >= QLatin1Char('0') && c <= QLatin1Char('9'))
            digits += c;
    }
    bool ok = false;
    const int number = digits.toInt(&ok);
    return ok ? number : 0;
}

int ParseRetouchFlag(const QString& text)
{
    if (text.compare(QLatin1String("yes"), Qt::CaseInsensitive) == 0 || text == QLatin1String("1"))
        return 1;
    if (text.compare(QLatin1String("no"), Qt::CaseInsensitive) == 0 || text == QLatin1String("0"))
        return 0;
    // Neither yes nor no: the caller leaves the object's flag as it is.
    return -1;
}

namespace {

// Hexadecimal pairs, high half first: a digit gives its value, any other character its code
// minus 87 (so "a" to "f" give 10 to 15). A last single character is dropped.
QByteArray DecodeHexPairs(const QString& text)
{
    // Lower case first, so that "A" to "F" decode like "a" to "f": "4F" becomes "4f", then 4 * 16
    // + (102 - 87) = 79.
    const QString lower = text.toLower();
    auto half = [](QChar c) { return c.isDigit() ? c.digitValue() : int(c.unicode()) - 87; };
    QByteArray bytes;
    for (int i = 0; i + 1 < lower.size(); i += 2)
        bytes += char((half(lower.at(i)) << 4) + half(lower.at(i + 1)));
    return bytes;
}

// The text before the first separator and the rest after it (the rest empty without one).
std::pair<QString, QString> CutAt(const QString& text, QChar separator)
{
    // Cuts at the first separator only, so the rest can be cut again for a further part.
    const int at = text.indexOf(separator);
    if (at < 0)
        return {text, QString()};
    return {text.left(at), text.mid(at + 1)};
}

// An empty folder stays empty instead of turning into the root.
QString WithSeparator(const QString& folder)
{
    if (folder.isEmpty() || folder.endsWith(QLatin1Char('/')))
        return folder;
    return folder + QLatin1Char('/');
}

// True when the canonical path is a file in the folder or below it.
bool LiesInFolder(const QString& canonicalPath, const QString& folder)
{
    // Canonical paths have ".." and links resolved, so a name cannot appear to lie in the folder
    // while reaching elsewhere. An empty folder, as given for absolute names, contains nothing.
    const QString canonicalFolder = folder.isEmpty() ? QString() : QDir(folder).canonicalPath();
    if (canonicalPath.isEmpty() || canonicalFolder.isEmpty())
        return false;
    // The trailing separator keeps /jobs/ab/x.jpg from passing as a file in /jobs/a.
    return canonicalPath.startsWith(WithSeparator(canonicalFolder));
}

} // namespace

// The import
// ----------

CDetailsItemsImport::CDetailsItemsImport(CTheDocument& document, const DetailsImportSettings& setup,
                                         const QString& importFolder, const CObjectID& orderSet)
    : m_document(document), m_setup(setup), m_importFolder(WithSeparator(importFolder)), m_orderSet(orderSet)
{
}

CDetailsItemsImport::~CDetailsItemsImport() = default;

// Reads the fields and fills the tables before the first line, as parsing and matching rest on
// them. The begin events are paired with end events on both ways out, after an exception as well.
void CDetailsItemsImport::Run(QIODevice& file)
{
    m_fields = m_document.GetItemDetailFields();
    FillTables();
    m_document.FireEvent(FolderMultipleBeginEvent());
    m_document.FireEvent(ItemMultipleBeginEvent());
    try {
        DetailsImportReader reader(file, m_setup);
        QString text;
        int number = 0;
        while (reader.Next(text, number)) {
            Line line;
            line.row = ParseImportRow(m_setup, m_fields, text);
            const DetailsImportLineClass kind = ClassifyImportRow(line.row, m_fields);
            line.kind = kind.kind;
            line.name = kind.name;
            // One more than the reader's number. It serves as the image number when images are
            // matched by line.
            line.number = number + 1;
            const bool goOn = ApplyLine(line);
            // Asked only after ApplyLine, which is what sets the subject, or clears it when one
            // line changed several.
            const bool leftWithoutSubject = line.kind == DetailsImportLineKind::Subject && line.subject.IsEmpty();
            if (!goOn)
                break;
            if (!leftWithoutSubject && afterLine)
                afterLine();
        }
        // Needs the image matches of all lines, so it cannot run earlier; it also runs after an
        // abort.
        SetPrimaryImages();
        BuildGroupPages();
    } catch (...) {
        // The views that hold back while the import runs catch up with what was stored.
        m_document.FireEvent(FolderMultipleEndEvent());
        m_document.FireEvent(ItemMultipleEndEvent());
        throw;
    }
    m_document.FireEvent(FolderMultipleEndEvent());
    m_document.FireEvent(ItemMultipleEndEvent());
    // Comes after the end events, once the lines have set all their pre-orders.
    if (m_setup.ImportOrder != 0)
        m_document.ProcessPendingPreOrders(false);
}

// Prepares the lookup by name. If the configured unique field does not exist, the subject table
// stays empty and no line finds an existing subject.
void CDetailsItemsImport::FillTables()
{
    const QString unique = m_setup.ItemUniqueField;
    m_keyIsUnique = unique == QLatin1String("{key}");
    if (!m_keyIsUnique && !unique.isEmpty()) {
        for (int i = 0; i < m_fields.GetCount(); ++i) {
            if (m_fields.GetAt(i).Name.compare(unique, Qt::CaseInsensitive) == 0) {
                m_uniqueField = m_fields.GetAt(i).Id;
                break;
            }
        }
    }
    if (m_keyIsUnique || !m_uniqueField.IsEmpty()) {
        for (const CObjectID& item : m_document.GetItems()) {
            QString text;
            if (m_keyIsUnique) {
                text = AsQString(m_document.GetItemKey(item));
            } else {
                try {
                    text = VariantToQString(m_document.GetItemDetailValue(item, m_uniqueField));
                } catch (...) {
                    continue; // a value that does not convert leaves the subject out
                }
            }
            // Empty texts are left out; subjects without a value would otherwise all count as the
            // same one.
            if (!text.isEmpty())
                m_unique.Add(text, item);
        }
    }
    for (const CObjectID& folder : m_document.GetFolders()) {
        const QString name = AsQString(m_document.GetFolderName(folder));
        if (!name.isEmpty())
            m_folders.Add(name, folder);
    }
    for (const CObjectID& family : m_document.GetFamiliesInSet(CObjectID())) {
        const QString name = AsQString(m_document.GetFamilyName(family));
        if (!name.isEmpty()) {
            m_families.Add(name, family);
            // The size before the import. It is not raised when members are added, so a family
            // that started empty keeps counting as empty for all lines.
            m_familySizes[family] = m_document.GetFamilyItems(family).size();
        }
    }
}

// Gives the folder of that name, ignoring case, and adds one if there is none. Several of the same
// name are ambiguous: the result is then empty unless the caller accepts the first.
CObjectID CDetailsItemsImport::FindOrAddFolder(const QString& name, bool firstOfSeveral)
{
    const int count = m_folders.Count(name);
    if (count == 1 || (count > 1 && firstOfSeveral))
        return m_folders.First(name);
    if (count > 1)
        return CObjectID();
    const CObjectID folder = m_document.AddFolder(CObjectID(), AsCString(name), CDetailsValues());
    // Entered at once so that the next line with this name finds the folder instead of adding a
    // second.
    m_folders.Add(name, folder);
    return folder;
}

// Carries out one line; false means that the user aborted and no further line is read. The steps
// depend on each other: folders and families must exist before the subject is placed, and the
// subject before it is collected for a group.
bool CDetailsItemsImport::ApplyLine(Line& line)
{
    const CDetailsImportRow& row = line.row;
    // Both the setting and a text in the line are needed; otherwise the plain folder name also
    // names the group.
    line.groupNamed = m_setup.FormGroupNamed && !row.GroupNamed.isEmpty();
    line.groupFolderName = line.groupNamed ? row.GroupNamed : row.Folder;

    const DetailsImportLineKind kind = line.kind;
    if (kind == DetailsImportLineKind::FolderSlate || kind == DetailsImportLineKind::Group ||
        kind == DetailsImportLineKind::Subject) {
        // The second folder counts only when the line has no first one.
        if (!row.Folder.isEmpty())
            line.folder = FindOrAddFolder(row.Folder, false);
        else if (!row.Folder2.isEmpty())
            line.folder2 = FindOrAddFolder(row.Folder2, false);
    }
    // Replaces the folder found above, for every kind of line, and takes the first of several with
    // that name.
    if (line.groupNamed)
        line.folder = FindOrAddFolder(row.GroupNamed, true);
    if ((kind == DetailsImportLineKind::Family || kind == DetailsImportLineKind::Subject) && !row.Family.isEmpty()) {
        const int count = m_families.Count(row.Family);
        // A name held by several families leaves line.family empty.
        if (count == 1) {
            line.family = m_families.First(row.Family);
        } else if (count == 0) {
            line.family = m_document.AddFamily(CObjectID(), CObjectID(), AsCString(row.Family), CDetailsValues());
            m_families.Add(row.Family, line.family);
            // A family made by the import counts as empty, so subjects found later may still join
            // it.
            m_familySizes[line.family] = 0;
        }
    }
    if (kind == DetailsImportLineKind::Subject)
        ApplySubject(line);
    // Must follow ApplySubject. Lines of other kinds have no subject and are passed over there.
    CollectSubjectLine(line);
    if (kind == DetailsImportLineKind::Subject) {
        // Without a single subject there is nothing to order or to match an image to, but the
        // import goes on.
        if (line.subject.IsEmpty())
            return true;
        if (!line.folder2.IsEmpty())
            m_document.AddItemToFolder(line.subject, line.folder2);
        // An empty order column is an instruction too: it removes the subject's pre-orders in the
        // chosen set.
        if (m_setup.ImportOrder == 1) {
            const COrderObject object(COrderObject::Subject, line.subject);
            if (!row.Order.isEmpty())
                m_document.SetPreOrderFromCode(object, AsCString(row.Order), CStringW(), m_orderSet);
            else
                m_document.RemovePreOrders(object, m_orderSet);
        }
    }
    if (kind == DetailsImportLineKind::Group && !CollectGroupLine(line))
        return false;
    if (m_setup.ItemMatchImage)
        return ApplyImageSteps(line);
    return true;
}

void CDetailsItemsImport::ApplySubject(Line& line)
{
    const CDetailsImportRow& row = line.row;
    const QList<CObjectID> found = row.Item.isEmpty() ? QList<CObjectID>() : m_unique.Exact(row.Item);
    if (!found.isEmpty()) {
        // For a line with a named group nothing is updated and the last subject found remains in
        // line.subject.
        for (const CObjectID& subject : found) {
            line.subject = subject;
            // A line that names its group's folder places the subject as it is.
            if (!line.groupNamed)
                UpdateFoundSubject(line, subject);
        }
        // Several subjects changed by one line: no one of them goes on to the later steps.
        if (found.size() > 1 && !line.groupNamed)
            line.subject = CObjectID();
        return;
    }
    // ApplyLine has already added a missing folder, so a new name counts 1 here. An ambiguous name
    // gives the subject no folder of its own.
    const CObjectID ownFolder = m_folders.Count(row.Folder) == 1 ? m_folders.First(row.Folder) : CObjectID();
    line.subject = m_document.AddItemWithValues(ownFolder, AsCString(row.Label), row.Values);
    if (!row.Folder.isEmpty()) {
        // Unlike the own folder, this takes every folder spelled exactly like the line's text.
        for (const CObjectID& folder : m_folders.Exact(row.Folder))
            m_document.AddItemToFolder(line.subject, folder);
    }
    if (!row.Family.isEmpty()) {
        for (const CObjectID& family : m_families.Exact(row.Family))
            m_document.AddFamilyItem(family, line.subject);
    }
    // Lets a later line with the same text update this subject instead of adding another. Under
    // "{key}" the line's text is not handed to the new subject, so it is not entered as its key.
    if (!m_keyIsUnique && !row.Item.isEmpty())
        m_unique.Add(row.Item, line.subject);
}

// Brings one existing subject up to date; the Different setting says how far. Folders are changed
// under 1 and 3 only, while details and label leave the decision to the merge functions.
void CDetailsItemsImport::UpdateFoundSubject(Line& line, const CObjectID& subject)
{
    const CDetailsImportRow& row = line.row;
    const int different = m_setup.Different;
    if (!line.folder.IsEmpty() && (different == 1 || different == 3)) {
        const CObjectID old = m_document.GetItemFolder(subject);
        if (old != line.folder) {
            // The subject leaves its old folder before it enters the new one, which then becomes
            // its own folder; one already there is not touched.
            if (!old.IsEmpty())
                m_document.RemoveItemFromFolder(subject, old);
            m_document.AddItemToFolder(subject, line.folder);
            m_document.SetItemFolder(subject, line.folder);
        }
    }
    CDetailsValues values = m_document.GetItemDetailValues(subject);
    // Stored only when the merge changed something, which spares the document needless changes.
    if (MergeDetailsValues(different, m_fields, values, row.Values))
        m_document.SetItemDetailValues(subject, values);
    if (!row.Family.isEmpty()) {
        for (const CObjectID& family : m_families.Exact(row.Family)) {
            // Under 2 the subject joins only a family that was empty when the import began or that
            // the import made.
            const bool add = different == 1 || different == 3 || (different == 2 && m_familySizes[family] == 0);
            if (add)
                m_document.AddFamilyItem(family, subject);
        }
    }
    // Without a label column row.Label says nothing about the subject, so the old label is not
    // merged with it.
    if (m_setup.FieldLabel.IsConfigured()) {
        const CStringW old = m_document.GetItemLabel(subject);
        CStringW label = old;
        MergeDetailsText(different, label, AsCString(row.Label));
        if (label != old)
            m_document.SetItemLabel(subject, label);
    }
}

// Images
// ------

QString CDetailsItemsImport::FindImportImageFile(const QString& text)
{
    // Each place to look, with the folder a name must stay in to be used without asking.
    struct Candidate {
        QString folder;
        QString path;
    };
    // Tried in order: the import file's folder, the document's folder, then the document's images
    // folder. The last two exist only for a document that has been saved under a name. An absolute
    // name has one candidate and no folder, so it always needs the user's permission.
    QList<Candidate> candidates;
    if (QDir::isAbsolutePath(text)) {
        candidates << Candidate{QString(), text};
    } else {
        candidates << Candidate{m_importFolder, m_importFolder + text};
        if (!m_document.IsUntitled()) {
            const QString job = AsQString(m_document.GetPathName());
            const QString folder = WithSeparator(QFileInfo(job).absolutePath());
            candidates << Candidate{folder, folder + text};
            const QString images = folder + GetPathFileTitle(job) + QStringLiteral("#images/");
            candidates << Candidate{images, images + text};
        }
    }
    // The first candidate that is a file settles the matter, allowed or refused; later ones are
    // looked at only when it does not exist.
    for (const Candidate& candidate : candidates) {
        const QFileInfo info(candidate.path);
        if (!info.isFile())
            continue;
        const QString canonical = info.canonicalFilePath();
        if (LiesInFolder(canonical, candidate.folder))
            return candidate.path;
        // An absolute name, or one that climbs out with "..", is used only when the user
        // allows the folder it reaches, as in the other imports.
        if (!m_outside)
            m_outside = std::make_unique<OutsideFolders>(m_importFolder);
        // m_asked is shared with the failure message in LoadImportImageFile, so the callback runs
        // once in an import, before the first question of either sort.
        if (!m_asked && beforeQuestion)
            beforeQuestion();
        m_asked = true;
        // A refused file is not found some other way either.
        return m_outside->allows(canonical) ? candidate.path : QString();
    }
    // Reached only when none of the places holds such a file.
    return AsQString(m_document.LookupGraphic(AsCString(text)));
}

// Finds and loads a picture, asking the user after a failure. The image is set only for Loaded;
// for IgnoredAll the caller must set m_quiet, which silences later failures.
CDetailsItemsImport::LoadResult CDetailsItemsImport::LoadImportImageFile(const QString& text, QString& path,
                                                                         ovuImage::ImagePtr& image)
{
    image.reset();
    // A retry searches again from the start, so a file put in place in the meantime is found.
    for (;;) {
        path = FindImportImageFile(text);
        bool found = !path.isEmpty();
        if (found) {
            ovuImage::ImagePtr loaded;
            // Failing to create an image object has nothing to do with this file, so the import
            // stops without a question.
            if (FAILED(ovuImage::CreateImage(&loaded)) || !loaded)
                return Abort;
            if (SUCCEEDED(loaded->LoadFile(path, 24))) {
                image = loaded;
                return Loaded;
            }
        }
        // Once the user ignored every further failure, a failed file stays out of the job.
        if (m_quiet)
            return Ignored;
        if (!m_asked && beforeQuestion)
            beforeQuestion();
        m_asked = true;
        // Names the full path if the file was found but did not load, and the text of the line if
        // nothing was found.
        const QString message = found ? QStringLiteral("Cannot open bitmap image file %1").arg(path)
                                      : QStringLiteral("Cannot find bitmap image file %1").arg(text);
        const int answer = AfxMessageBox(message, MB_ABORTRETRYIGNORE | MB_ICONWARNING);
        if (answer == IDRETRY)
            continue;
        if (answer == IDABORT)
            return Abort;
        // Holding Shift while choosing Ignore extends the answer to all further failures.
        return (QGuiApplication::queryKeyboardModifiers() & Qt::ShiftModifier) ? IgnoredAll : Ignored;
    }
}

// Works out the number of the image a line belongs to; 0 means none. It may add an image to the
// document on the way, and sets abort only when the user gave up on a missing file.
int CDetailsItemsImport::LineImageNumber(const Line& line, bool& abort)
{
    const QString& image = line.row.Image;
    if (m_setup.MatchBy == 0)
        return line.number;
    switch (m_setup.MatchImage) {
    case 0:
        return image.isEmpty() ? 0 : ReadLeadingInteger(image);
    case 1: {
        if (image.isEmpty())
            return 0;
        const QList<CObjectID> found = m_document.FindImageByFileName(AsCString(image), ImageTypeIndividual);
        // The name must fit exactly one image; with several there is no telling which is meant.
        return found.size() == 1 ? m_document.GetImageNumber(found.first()) : 0;
    }
    case 2:
        // Numbers the runs of equal image texts: a, a, b give 1, 0, 2, so only the first line of a
        // run gets the image. The test for sequence 0 makes the first line count even when its
        // text is empty.
        if (image != m_previousImage || m_sequence == 0) {
            m_previousImage = image;
            return ++m_sequence;
        }
        return 0;
    case 3: {
        if (image.isEmpty())
            return 0;
        const QList<CObjectID> found = m_document.FindImageByFileName(AsCString(image), ImageTypeIndividual);
        if (found.size() == 1)
            return m_document.GetImageNumber(found.first());
        // Several images of that name already exist, so the file is not loaded as yet another.
        if (found.size() > 1)
            return 0;
        QString path;
        ovuImage::ImagePtr picture;
        const LoadResult result = LoadImportImageFile(image, path, picture);
        if (result == IgnoredAll)
            m_quiet = true;
        if (result == Abort)
            abort = true;
        if (result != Loaded)
            return 0;
        CNewImageInfo info;
        info.Bitmap = picture;
        info.Path = AsCString(path);
        const CImageProcessing turned = WithFileOrientation(CImageProcessing(), path);
        // Points into turned, which therefore has to live until the image is added.
        const CImageProcessing* processing = turned.HasProcessing() ? &turned : nullptr;
        if (m_document.HasIndexedImages(ImageTypeIndividual)) {
            // Indexed images are numbered by their file name. Without a usable number the picture
            // is not added and the line gets no image.
            const int number = NumberFromFileName(path);
            if (number != 0)
                m_document.AddIndexedImage(ImageTypeIndividual, number, info, 1, processing);
            return number;
        }
        const CObjectID added = m_document.AddImage(ImageTypeIndividual, -1, info, 1, processing);
        return m_document.GetImageNumber(added);
    }
    default:
        return 0;
    }
}

// Matches the line's image to its folder, family or subject and applies the image columns. Returns
// false only after an abort.
bool CDetailsItemsImport::ApplyImageSteps(const Line& line)
{
    bool abort = false;
    const int number = LineImageNumber(line, abort);
    if (abort)
        return false;
    // Group and miscellaneous lines leave this at its default, so the pose, primary and retouch
    // steps, which need an object with a key, pass them over.
    COrderObject object;
    switch (line.kind) {
    case DetailsImportLineKind::FolderSlate:
        object = COrderObject(COrderObject::Folder, line.folder);
        break;
    case DetailsImportLineKind::Family:
        object = COrderObject(COrderObject::Family, line.family);
        break;
    case DetailsImportLineKind::Subject:
        object = COrderObject(COrderObject::Subject, line.subject);
        break;
    default:
        break;
    }
    const bool valid = number != 0 && m_document.IsValidImageNumber(number, ImageTypeIndividual);
    if (valid) {
        const CStringW name = AsCString(line.name);
        switch (line.kind) {
        case DetailsImportLineKind::FolderSlate:
        case DetailsImportLineKind::Family:
            // A folder or family the line does not name leaves the image miscellaneous.
            if (object.key.IsEmpty())
                m_document.MatchToMiscellaneous(number, name);
            else if (object.kind == COrderObject::Folder)
                m_document.MatchToFolder(number, object.key);
            else
                m_document.MatchToFamily(number, object.key);
            break;
        case DetailsImportLineKind::Subject:
            m_document.MatchToItem(number, line.subject);
            break;
        case DetailsImportLineKind::Miscellaneous:
            m_document.MatchToMiscellaneous(number, name);
            break;
        // Not matched to anything here; the page image of a group comes from CollectGroupLine. The
        // settings below still apply to the image.
        case DetailsImportLineKind::Group:
            break;
        }
        ApplyImageSettings(line, object, m_document.GetImageByNumber(number, ImageTypeIndividual));
    }
    // The retouch flag belongs to the line's object, image or not.
    if (m_setup.ImportRetouch && !line.row.Retouch.isEmpty() && object.kind != 0 && !object.key.IsEmpty()) {
        const int flag = ParseRetouchFlag(line.row.Retouch);
        // A text that is neither yes nor no changes nothing.
        if (flag != -1)
            m_document.SetObjectRetouchPending(object, flag != 0, false);
    }
    return true;
}

void CDetailsItemsImport::ApplyImageSettings(const Line& line, const COrderObject& object, const CObjectID& image)
{
    if (image.IsEmpty())
        return;
    const CDetailsImportRow& row = line.row;
    if (object.kind != 0 && !object.key.IsEmpty()) {
        if (m_setup.ImportPose && !row.Pose.isEmpty()) {
            // Several poses may be given: "A; B" sets A and then B, without the space.
            for (const QString& part : row.Pose.split(QLatin1Char(';'))) {
                const QString pose = TrimSpaces(part);
                if (!pose.isEmpty())
                    m_document.SetImagePose(image, AsCString(pose));
            }
        }
        if (m_setup.ImportPrimary && !row.Primary.isEmpty()) {
            // One entry per object, so the last line that names a primary image wins. The entries
            // take effect in SetPrimaryImages.
            auto same = std::find_if(m_primaries.begin(), m_primaries.end(),
                                     [&](const auto& entry) { return entry.first == object; });
            if (same != m_primaries.end())
                same->second = image;
            else
                m_primaries.emplace_back(object, image);
        }
    }
    if (m_setup.ImportCropping && !row.Cropping.isEmpty()) {
        // Hundredths, with the vertical value turned round: "50,25,150" gives x 0.5, y -0.25 and
        // scale 1.5. Missing offsets are 0 and a missing scale is 1, so "50" only shifts the
        // picture sideways.
        const QList<int> n = ReadImportNumbers(row.Cropping, 3);
        const double x = n.size() > 0 ? n.at(0) / 100.0 : 0;
        const double y = n.size() > 1 ? n.at(1) / -100.0 : 0;
        const double s = n.size() > 2 ? n.at(2) / 100.0 : 1.0;
        m_document.SetImageCropScale(image, CCropScale(x, y, s), CObjectID());
    }
    if (m_setup.ImportCorrections && !row.Corrections.isEmpty()) {
        QList<int> n = ReadImportNumbers(row.Corrections, 6);
        // Missing values become 0, which makes the fixed indexes below valid.
        while (n.size() < 6)
            n << 0;
        // The column's order is not the constructor's: values 1 to 6 are passed as 3, 4, 5, 1, 2,
        // 6.
        m_document.SetImageColorCorrection(image, CColorCorrect(n.at(2), n.at(3), n.at(4), n.at(0), n.at(1), n.at(5)));
    }
    if (m_setup.ImportMask && !row.Mask.isEmpty()) {
        const CObjectID mask = CachedPicture(m_masks, row.Mask, true);
        // A mask that cannot be found or loaded leaves the image's present one in place, and
        // likewise for the background.
        if (!mask.IsEmpty()) {
            m_document.SetImageMask(image, mask);
            m_document.SetImageMaskOn(image, true);
        }
    }
    if (m_setup.ImportBackground && !row.Background.isEmpty()) {
        const CObjectID background = CachedPicture(m_backgrounds, row.Background, false);
        if (!background.IsEmpty()) {
            m_document.SetImageBackground(image, background);
            m_document.SetImageBackgroundOn(image, true);
        }
    }
    // One key gathers both columns and is stored once; storing it for each column would let the
    // second replace the first.
    ChromaKey key;
    bool keyApplies = false;
    if (m_setup.ImportChromakey && !row.Chromakey.isEmpty()) {
        const auto [form, rest] = CutAt(row.Chromakey, QLatin1Char('%'));
        if (form == QLatin1String("pmt") && !rest.isEmpty()) {
            const QByteArray profile = DecodeHexPairs(rest);
            key.Kind = 1;
            // A rest that decodes to no bytes, such as a single character, leaves the key switched
            // off.
            key.IsOn = !profile.isEmpty();
            key.Profile = profile.toStdString();
            // Done before the protect column is read, which fills these two lists; the other way
            // round its samples would be lost.
            key.Opaque.clear();
            key.Garbage.clear();
            keyApplies = true;
        }
    }
    if (m_setup.ImportChromaProtect && !row.ChromaProtect.isEmpty()) {
        const auto [form, rest] = CutAt(row.ChromaProtect, QLatin1Char('%'));
        if (form == QLatin1String("prt")) {
            // The prefix alone is enough: with nothing after it the key is stored without samples.
            keyApplies = true;
            if (!rest.isEmpty()) {
                // The rest holds two hexadecimal parts, opaque before garbage; without a second
                // separator garbage is empty.
                const auto [opaque, garbage] = CutAt(rest, QLatin1Char('%'));
                bool opaqueCut = false, garbageCut = false;
                key.Opaque = ParseChromaKeySamples(DecodeHexPairs(opaque).toStdString(), &opaqueCut);
                key.Garbage = ParseChromaKeySamples(DecodeHexPairs(garbage).toStdString(), &garbageCut);
                if (opaqueCut || garbageCut)
                    ReportChromaKeyCut(CStringW(), image);
            }
        }
    }
    // If neither column had a known form, the image keeps the key it has.
    if (keyApplies)
        m_document.SetImageChromaKey(image, key);
}

// Adds a mask or background once and reuses it for each further line with the same text. The
// caller passes a separate cache for each sort, since the same text may name both. Failures give
// an empty id without a message and are not remembered, so the next line tries again.
CObjectID CDetailsItemsImport::CachedPicture(std::map<QString, CObjectID>& cache, const QString& text, bool mask)
{
    const auto cached = cache.find(text);
    if (cached != cache.end())
        return cached->second;
    const QString path = FindImportImageFile(text);
    if (path.isEmpty())
        return CObjectID();
    ovuImage::ImagePtr picture;
    if (FAILED(ovuImage::CreateImage(&picture)) || !picture || FAILED(picture->LoadFile(path, 0)))
        return CObjectID();
    const CStringW code = AsCString(GetPathFileName(path));
    const CObjectID id = mask ? m_document.AddMask(picture, code) : m_document.AddBackground(picture, code, nullptr);
    if (!id.IsEmpty())
        cache[text] = id;
    return id;
}

// Clears the mark on all matches of an object before setting it on the chosen image, so that no
// earlier primary stays beside it. An image without a match is passed over after the clearing.
void CDetailsItemsImport::SetPrimaryImages()
{
    for (const auto& [object, image] : m_primaries) {
        for (const CObjectID& entry : m_document.GetMatchesForObject(object))
            m_document.SetMatchPrimary(entry, false);
        const CObjectID entry = m_document.GetImageMatchEntry(image);
        if (!entry.IsEmpty())
            m_document.SetMatchPrimary(entry, true);
    }
}

// Group pages
// -----------

CDetailsItemsImport::Group& CDetailsItemsImport::GroupNamed(const QString& name)
{
    // Upper case makes names that differ only in case share one group; asking for an unknown name
    // creates it.
    return m_groups[name.toUpper()];
}

// Remembers where the subject belongs on its group page. Nothing is built yet, because the number
// of rows is known only after the last line.
void CDetailsItemsImport::CollectSubjectLine(const Line& line)
{
    if (m_setup.FormGroup == 0 || line.subject.IsEmpty() || line.groupFolderName.isEmpty())
        return;
    Group& group = GroupNamed(line.groupFolderName);
    group.placements << Placement{line.row.GroupRow, line.row.GroupRowPosition, line.subject};
    // The last title given for a row stands; lines without one leave it.
    if (m_setup.FormGroupRowNames && !line.row.GroupRowName.isEmpty())
        group.rowTitles[line.row.GroupRow] = line.row.GroupRowName;
}

// Collects the page image named by a group line; false only when the user aborted.
bool CDetailsItemsImport::CollectGroupLine(const Line& line)
{
    const QString& file = line.row.Image;
    if (line.groupFolderName.isEmpty() || file.isEmpty())
        return true;
    const QList<CObjectID> found = m_document.FindImageByFileName(AsCString(file), ImageTypeGroup);
    CObjectID image;
    // One image of that name is reused, none means loading the file, and with several the line
    // adds no image.
    if (found.size() == 1) {
        image = found.first();
    } else if (found.isEmpty()) {
        QString path;
        ovuImage::ImagePtr picture;
        const LoadResult result = LoadImportImageFile(file, path, picture);
        if (result == Abort)
            return false;
        if (result == IgnoredAll)
            m_quiet = true;
        if (result == Loaded) {
            CNewImageInfo info;
            info.Bitmap = picture;
            info.Path = AsCString(path);
            const CImageProcessing turned = WithFileOrientation(CImageProcessing(), path);
            image = m_document.AddImage(ImageTypeGroup, -1, info, 1, turned.HasProcessing() ? &turned : nullptr);
        }
    }
    if (!image.IsEmpty())
        GroupNamed(line.groupFolderName).images << image;
    return true;
}

// Builds the pages from what the lines collected. Images go only to a page that has none, while
// the names are put together anew and stored in one call.
void CDetailsItemsImport::BuildGroupPages()
{
    for (const auto& [name, group] : m_groups) {
        if (group.IsEmpty())
            continue;
        // The group's name is in upper case here, which works because First ignores case.
        const CObjectID folder = m_folders.First(name);
        if (folder.IsEmpty())
            continue;
        const CObjectID page = m_document.FolderHasGroup(folder)
                                   ? m_document.GetFolderGroup(folder)
                                   : m_document.AddGroup(folder, CGroupDescription(), CGroupVersions(), CGroupCopies(),
                                                         QList<CGroupImage>());
        if (!group.images.isEmpty() && m_document.GetGroupImages(page).isEmpty()) {
            QList<CGroupImage> images;
            for (const CObjectID& image : group.images)
                images << CGroupImage{image, CStringW(), CObjectID()};
            m_document.SetGroupImages(page, images);
        }
        if (m_setup.FormGroup == 0)
            continue;
        CGroupNames names;
        for (const Placement& placement : group.placements) {
            // Placements with a zero go to the extra row further down; others outside these ranges
            // are not placed at all.
            if (placement.row < 1 || placement.row > 99 || placement.position < 1 || placement.position > 9999)
                continue;
            // New rows go in at the top, so row 1 is always the lowest. Row 2 on an empty page
            // inserts "Row 1" and then "Row 2" above it.
            while (names.GetRowCount() < placement.row)
                names.InsertRow(0, AsCString(QStringLiteral("Row %1").arg(names.GetRowCount() + 1)), 0);
            // Counted from the bottom, so it has to be worked out again for each placement: with 2
            // rows, row 2 has index 0, and after a third is inserted it has index 1.
            const int row = names.GetRowCount() - placement.row;
            // Positions skipped on the way stay without a name until a placement fills them.
            if (names.GetNameCount(row) < placement.position)
                names.SetNameCount(row, placement.position);
            CGroupNamePosition position;
            position.type = CGroupNamePosition::Subject;
            position.subjectId = placement.subject;
            names.SetName(row, placement.position - 1, position);
            if (m_document.GetItemFolder(placement.subject) != folder &&
                !m_document.IsItemInFolder(placement.subject, folder))
                m_document.AddItemToFolder(placement.subject, folder);
        }
        // Taken before the extra row is appended, because the row titles below count from the
        // numbered rows only.
        const int numbered = names.GetRowCount();
        if (numbered > 0) {
            int noRow = -1;
            for (const Placement& placement : group.placements) {
                // Collects the subjects without a row or position, and only when the page has at
                // least one numbered row.
                if (placement.row != 0 && placement.position != 0)
                    continue;
                // The extra row is made for the first such subject. It goes to the end, so the
                // indexes of the numbered rows do not move.
                if (noRow < 0)
                    noRow = names.AppendRow(AsCString(QStringLiteral("No Row")), 0);
                CGroupNamePosition position;
                position.type = CGroupNamePosition::Subject;
                position.subjectId = placement.subject;
                names.AppendName(noRow, position);
            }
        }
        for (const auto& [row, title] : group.rowTitles) {
            // A title for a row above the rows that hold names has no row to go to.
            if (row < 1 || row > 99 || row > numbered)
                continue;
            // The same count from the bottom as for the placements: of 3 numbered rows, row 1 has
            // index 2.
            names.SetRowTitle(numbered - row, AsCString(title));
        }
        m_document.SetGroupNames(page, names);
    }
}
