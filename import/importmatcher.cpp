/*
 * Turns the key text read for an imported picture into a subject, family or folder of the job, and
 * matches the picture to it. Start must run first, because it fills the name indexes and detail
 * field ids that MatchAddedImage works from. MatchAddedImage strips the key's prefix, tries
 * families, then folders, then subjects, and may add the object when nothing fits. Objects made
 * for a key are remembered in the key maps, so later pictures with the same key go to the same
 * object. Extra codes are applied last, and only to a subject.
 */
#include "import/importmatcher.h"

#include "document/core/document.h"
#include "document/details/details.h"
#include "document/details/detailsbulksettings.h"
#include "document/images/imagetypes.h"
#include "foundation/pathhelpers.h"
#include "platform/widetext.h"

#include <cmath>

namespace {

// KindPlain is a key without a known prefix; it is looked for among subjects only, by id text as
// well as by key. ResolveSubject takes the kind as an int because this enum is local to the file.
enum KeyKind { KindPlain, KindSubject, KindKey, KindFolder, KindFamily };

constexpr int kMaxOrderCount = 10;

// The kind of the key's prefix, and the key without it.
KeyKind Classify(QString& key)
{
    // Each prefix must be three characters long, since the key is cut with mid(3) whichever one
    // fits. "/%sA12" gives KindSubject and leaves "A12" in key.
    static const std::pair<const char*, KeyKind> prefixes[] = {
        {"/%S", KindSubject}, {"/%K", KindKey}, {"/%F", KindFolder}, {"/%H", KindFamily}};
    for (const auto& [prefix, kind] : prefixes) {
        if (key.startsWith(QLatin1String(prefix), Qt::CaseInsensitive)) {
            key = key.mid(3);
            return kind;
        }
    }
    return KindPlain;
}

// An empty id means the field is not to be filled: its use is switched off, no name is set, or no
// detail field has that name. Case is ignored, and the first field that fits wins.
CObjectID FieldNamed(const CDetailsFields& fields, bool use, const QString& name)
{
    if (!use || name.isEmpty())
        return CObjectID();
    for (int i = 0; i < fields.GetCount(); ++i) {
        if (fields.GetAt(i).Name.compare(name, Qt::CaseInsensitive) == 0)
            return fields.GetAt(i).Id;
    }
    return CObjectID();
}

// The id of the one entry of the name; none when the name is missing or ambiguous.
CObjectID OnlyOne(const std::multimap<QString, CObjectID>& index, const QString& name)
{
    // Names are compared exactly, case included, so "Smith" and "SMITH" are two entries here,
    // unlike the field names above.
    const auto [first, last] = index.equal_range(name);
    if (first == last || std::next(first) != last)
        return CObjectID();
    return first->second;
}

// The names of the objects, those that have one.
template <class NameOf>
void IndexNames(std::multimap<QString, CObjectID>& names, const QList<CObjectID>& objects, NameOf nameOf)
{
    // The index is refilled on each Start, so names left from an earlier run have to go first.
    names.clear();
    for (const CObjectID& object : objects) {
        const QString name = nameOf(object);
        if (!name.isEmpty())
            names.emplace(name, object);
    }
}

// A family or folder for the key: one this run made for it, else the job's by key or, by name,
// the one so named or, when none is, a new one. A name several share matches none: another
// of that name would only add to the confusion.
template <class FindByKey, class Add>
CObjectID Resolve(std::map<QString, CObjectID>& made, std::multimap<QString, CObjectID>& names, const QString& key,
                  bool byName, FindByKey findByKey, Add add)
{
    const auto cached = made.find(key);
    if (cached != made.end())
        return cached->second;
    if (!byName)
        return findByKey();
    if (names.count(key) > 0)
        return OnlyOne(names, key);
    // Both maps are filled only after add() has returned. If it throws, nothing is remembered and
    // the next picture with this key tries again.
    const CObjectID object = add();
    names.emplace(key, object);
    made.emplace(key, object);
    return object;
}

} // namespace

OrderCodeCount ParseOrderCodeCount(const QString& argument)
{
    OrderCodeCount result{argument, 1};
    if (!argument.endsWith(QLatin1Char(')')))
        return result;
    // The search starts before the closing bracket and runs backwards, so only the last pair is
    // the count: "A(1)(3)" is the code "A(1)" three times.
    const int open = argument.lastIndexOf(QLatin1Char('('), argument.size() - 2);
    if (open < 0)
        return result;
    const QString digits = argument.mid(open + 1, argument.size() - open - 2);
    // Read as _wtoi does: blanks, a sign, then the digits up to the first other character.
    const QString trimmed = digits.trimmed();
    // end stops behind the readable part of the text: for "A( 3x)" the trimmed text is "3x", end
    // becomes 1 and the count is 3.
    int end = 0;
    if (end < trimmed.size() && (trimmed[end] == QLatin1Char('-') || trimmed[end] == QLatin1Char('+')))
        ++end;
    while (end < trimmed.size() && trimmed[end].isDigit())
        ++end;
    bool ok = false;
    const qlonglong value = trimmed.left(end).toLongLong(&ok);
    // The bracket is cut off even when no number can be read in it, so "A(x)" gives the code "A"
    // with count 0, which adds nothing.
    result.code = argument.left(open);
    if (!ok)
        result.count = 0;
    else if (value > kMaxOrderCount || value < std::numeric_limits<int>::min())
        result.count = kMaxOrderCount;
    else
        result.count = value <= 0 ? 0 : int(value);
    return result;
}

ImportMatcher::ImportMatcher(CTheDocument& document) : m_document(document)
{
}

// The names and fields are a snapshot: a family, folder or detail field that others add during the
// run is not seen until the next Start. Without this call the indexes are empty, and a "/%H" key
// would add a family the job already has.
void ImportMatcher::Start()
{
    m_subjectKeys.clear();
    m_familyKeys.clear();
    m_folderKeys.clear();

    const DetailsFromImagesSettings settings = GetDetailsFromImagesSettings(DetailsKindSubjects);
    const CDetailsFields fields = m_document.GetItemDetailFields();
    m_imageNumberField = FieldNamed(fields, settings.UseImageNo, settings.ImageNoField);
    m_imageTagField = FieldNamed(fields, settings.UseImageTag, settings.ImageTagField);
    m_fileNameField = FieldNamed(fields, settings.UseImageFilename, settings.ImageFilenameField);

    IndexNames(m_familyNames, m_document.GetFamilies(),
               [this](const CObjectID& family) { return AsQString(m_document.GetFamilyName(family)); });
    IndexNames(m_folderNames, m_document.GetFolders(),
               [this](const CObjectID& folder) { return AsQString(m_document.GetFolderName(folder)); });
}

ImportMatcher::Outcome ImportMatcher::MatchAddedImage(const CObjectID& image, const ImportMatchInput& input,
                                                      const ImportMatchOptions& options)
{
    // Cleared before the first return, so that LastWentToSubjectWithPicture never answers for an
    // earlier picture.
    m_toSubjectWithPicture = false;
    if (!m_document.ImageExists(image))
        return NotMatched;
    QString key = input.key;
    const KeyKind kind = Classify(key);
    const int number = m_document.GetImageNumber(image);

    // Classify has already taken the prefix off key. A "/%K" key goes to a family if one has it,
    // else to a folder, else on to the subjects; a plain key skips both of these branches.
    if (kind == KindFamily || (kind == KindKey && !m_document.FindFamilyByKey(AsCString(key)).IsEmpty())) {
        const CObjectID family = ResolveFamily(key, kind == KindFamily);
        // The family is resolved before doNotMatch is looked at, so a "/%H" key can add one even
        // for a picture that stays unmatched. The folder branch works the same way.
        if (family.IsEmpty() || input.doNotMatch)
            return NotMatched;
        m_document.MatchToFamily(number, family);
        return MatchedByKey;
    }
    if (kind == KindFolder || (kind == KindKey && !m_document.FindFolderByKey(AsCString(key)).IsEmpty())) {
        const CObjectID folder = ResolveFolder(key, kind == KindFolder);
        if (folder.IsEmpty() || input.doNotMatch)
            return NotMatched;
        m_document.MatchToFolder(number, folder);
        return MatchedByKey;
    }

    CObjectID subject;
    Outcome outcome = MatchedByKey;
    bool several = false;
    if (!key.isEmpty())
        subject = ResolveSubject(key, kind, options.createSubject, &several);
    // Reached with an empty subject when there was no key or when the key names several subjects.
    // In barcode mode 2 the picture must have had a barcode for a subject to be made from it.
    if (subject.IsEmpty() && options.createSubject && (options.barcodeMode != 2 || input.hasBarcode)) {
        subject = CreateSubjectFromImage(image);
        outcome = MatchedToNewSubject;
    }
    if (subject.IsEmpty()) {
        // A picture without a key is simply unmatched; the two KeyNames outcomes are kept for a
        // key that was given and led nowhere.
        if (key.isEmpty() || input.doNotMatch)
            return NotMatched;
        return several ? KeyNamesSeveral : KeyNamesNothing;
    }
    if (!input.doNotMatch) {
        // Must be asked before MatchToItem, because afterwards this picture would itself be among
        // the matched ones and every match would look like a retake.
        m_toSubjectWithPicture =
            outcome == MatchedByKey && !m_document.GetItemMatchedImages(subject).isEmpty();
        m_document.MatchToItem(number, subject);
    }
    // The codes take effect on the subject found even when doNotMatch keeps the picture itself
    // from being matched to it.
    ApplyCodes(subject, input.codes);
    return input.doNotMatch ? NotMatched : outcome;
}

CObjectID ImportMatcher::ResolveFamily(const QString& key, bool byName)
{
    return Resolve(
        m_familyKeys, m_familyNames, key, byName, [&] { return m_document.FindFamilyByKey(AsCString(key)); },
        [&] { return m_document.AddFamily(CObjectID(), CObjectID(), AsCString(key), CDetailsValues()); });
}

CObjectID ImportMatcher::ResolveFolder(const QString& key, bool byName)
{
    return Resolve(
        m_folderKeys, m_folderNames, key, byName, [&] { return m_document.FindFolderByKey(AsCString(key)); },
        [&] { return m_document.AddFolder(CObjectID(), AsCString(key), CDetailsValues()); });
}

CObjectID ImportMatcher::ResolveSubject(const QString& key, int kind, bool create, bool* several)
{
    // Holds only subjects made in this run. The key is stored without its prefix, so "/%SA12" and
    // "A12" share one entry.
    const auto cached = m_subjectKeys.find(key);
    if (cached != m_subjectKeys.end())
        return cached->second;
    const CStringW text = AsCString(key);
    QList<CObjectID> candidates;
    if (kind == KindSubject || kind == KindPlain)
        candidates << m_document.FindItemByIdText(text);
    if (kind == KindKey || kind == KindPlain) {
        const CObjectID byKey = m_document.FindItemByKey(text);
        // A plain key can find the same subject by id text and by key. Listed twice, that subject
        // would be taken for an ambiguous key.
        if (!byKey.IsEmpty() && !candidates.contains(byKey))
            candidates << byKey;
    }
    if (candidates.size() == 1)
        return candidates.first();
    *several = candidates.size() > 1;
    // With subjects not to be created, a key nobody has leaves the picture unmatched.
    if (!candidates.isEmpty() || !create)
        return CObjectID();
    // The key becomes the new subject's id text where the job has an id field. Without one the
    // subject gets no values, and m_subjectKeys alone leads the next picture with this key back to
    // it.
    CDetailsValues values;
    const CObjectID idField = GetIdFieldId(m_document.GetItemDetailFields());
    if (!idField.IsEmpty())
        values.SetValue(idField, VariantFromQString(key));
    const CObjectID subject = m_document.AddItemWithValues(CObjectID(), CStringW(), values);
    m_subjectKeys.emplace(key, subject);
    return subject;
}

// Nothing is remembered here, so each picture that comes this way gets a subject of its own.
CObjectID ImportMatcher::CreateSubjectFromImage(const CObjectID& image)
{
    CDetailsValues values;
    if (!m_imageNumberField.IsEmpty()) {
        const int count = m_document.GetImageCount(ImageTypeIndividual);
        // The number is padded to the width of the image count: with 250 images log10 gives 2.39,
        // so 3 digits, and image 7 becomes "007". A count of 0 is kept away from log10.
        const int digits = count > 0 ? int(std::log10(double(count))) + 1 : 1;
        const int number = m_document.GetImageNumber(image);
        values.SetValue(m_imageNumberField,
                        VariantFromQString(QStringLiteral("%1").arg(number, digits, 10, QLatin1Char('0'))));
    }
    if (!m_imageTagField.IsEmpty())
        values.SetValue(m_imageTagField, VariantFromQString(AsQString(m_document.GetImageFileName(image, false))));
    if (!m_fileNameField.IsEmpty()) {
        const CStringW name = m_document.GetImageFileName(image, true);
        values.SetValue(m_fileNameField, VariantFromQString(AsQString(GetPathFileName(name))));
    }
    return m_document.AddItemWithValues(CObjectID(), CStringW(), values);
}

// Codes work in list order: a bare "/%O" removes the pre-orders that an earlier "/%OA" in the same
// list added.
void ImportMatcher::ApplyCodes(const CObjectID& subject, const QStringList& codes)
{
    const COrderObject object(COrderObject::Subject, subject);
    for (const QString& code : codes) {
        // The length test also guards code[2] below. Entries of another form are skipped without a
        // report, as are unknown letters.
        if (code.size() < 3 || !code.startsWith(QLatin1String("/%")))
            continue;
        const QString argument = code.mid(3);
        switch (code[2].toUpper().unicode()) {
        case 'D':
            m_document.SetItemValueFromText(subject, AsCString(argument));
            break;
        case 'O': {
            if (argument.isEmpty()) {
                m_document.RemovePreOrders(object, CObjectID());
                break;
            }
            const OrderCodeCount order = ParseOrderCodeCount(argument);
            for (int i = 0; i < order.count; ++i)
                m_document.AddPreOrderFromCode(object, AsCString(order.code), CStringW(), CObjectID());
            break;
        }
        case 'R':
            // A bare "/%R" asks for retouching; "-" after the letter takes the request back.
            m_document.SetObjectRetouchPending(object, !argument.startsWith(QLatin1Char('-')), false);
            break;
        default:
            break;
        }
    }
}
