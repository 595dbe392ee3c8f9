/*
 * Finds detail fields by reference, name or special kind, turns their values into text, fills
 * templates with them, and reads and writes the default setup. Resolve serves references as they
 * are written in templates, while FindFieldId serves the fixed finders for first name, email and
 * the like. ResolveFieldValue builds on both, and Expand calls it for each "@" reference in a
 * template. The finders and name functions answer a std::exception with an empty result, whereas
 * archive and settings writing let errors through. The field lists belong to the caller
 * throughout.
 */
#include "document/details/details.h"
#include "document/details/sqldetails.h"

#include "foundation/archive.h"
#include "foundation/base64.h"
#include "foundation/collation.h"
#include "foundation/localehelpers.h"
#include "foundation/myexception.h"
#include "foundation/texthelpers.h"
#include "platform/guid.h"
#include "platform/oledatetime.h"
#include "platform/profile.h"


#include <cmath>
#include <vector>

namespace {

// The high byte is the version that operator>> checks: 0x0100 >> 8 is 1. A change in the low byte
// alone stays readable, while a new high byte makes this reader refuse the record.
constexpr WORD kFieldsValuesSchema = 0x0100;

// Names compare without regard to the case of ASCII letters only.
bool SameName(const QString& a, const char* b)
{
    return CDetailsFields::NameKey(a) == CDetailsFields::NameKey(QLatin1String(b));
}

// Digits, hyphens and apostrophes are no letters, so they end a word in ToProperNameCase:
// "anna-lena" becomes "Anna-Lena".
bool IsNameLetter(uint c)
{
    if (c < 128)
        return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
    switch (QChar::category(c)) {
    case QChar::Letter_Uppercase:
    case QChar::Letter_Lowercase:
    case QChar::Letter_Titlecase:
    case QChar::Letter_Modifier:
    case QChar::Letter_Other:
        return true;
    default:
        return false;
    }
}

// Words that belong to the surname after them. The test ignores ASCII case, so "van" and "Van"
// both count.
bool IsParticle(const QString& word)
{
    static const char* const particles[] = {"Mc", "Mac", "Le", "La", "Van", "Der"};
    for (const char* particle : particles) {
        if (SameName(word, particle))
            return true;
    }
    return false;
}

// The reference names of special kinds; the first match wins.
struct ReferenceName {
    const char* name;
    LONG special;
};
// The spellings hold no blanks, since an unquoted template reference ends at one. A hyphen is no
// reference stop, so "@last-name" arrives whole.
const ReferenceName kReferenceNames[] = {
    {"name", DetailSpecialWholeName},
    {"firstname", DetailSpecialFirstName},
    {"first-name", DetailSpecialFirstName},
    {"surname", DetailSpecialLastName},
    {"lastname", DetailSpecialLastName},
    {"last-name", DetailSpecialLastName},
    {"middlename", DetailSpecialMiddleName},
    {"middle-name", DetailSpecialMiddleName},
    {"birthdate", DetailSpecialBirthdate},
    {"birthday", DetailSpecialBirthdate},
    {"unique", DetailSpecialUnique},
    {"order", DetailSpecialOrder},
    {"password", DetailSpecialPassword},
    {"email", DetailSpecialEmail},
    {"e-mail", DetailSpecialEmail},
    {"sort", DetailSpecialSort},
    {"height", DetailSpecialHeight},
};

struct ResolvedReference {
    // Points into the list given to Resolve, so it must not be used after that list changes or
    // goes away.
    const CDetailsField* field = nullptr; // set only for a field with an id
    // Stays set when the kind is known but the list has no such field; ResolveFieldValue then
    // works out name parts from it.
    LONG special = 0;
};

// An unquoted reference is first tried as a special kind, then as a field name. If the list has a
// field of the kind, the search ends there, even if that field has no id. Otherwise "surname" can
// still find a field that is merely called so. A quoted reference skips the kinds, so @"order"
// reaches the field with that name and not the one with the special kind.
ResolvedReference Resolve(const QString& reference, bool quoted, const CDetailsFields& fields)
{
    ResolvedReference result;
    if (!quoted) {
        for (const ReferenceName& known : kReferenceNames) {
            if (SameName(reference, known.name)) {
                result.special = known.special;
                break;
            }
        }
        if (result.special != 0 && fields.HasSpecialField(result.special)) {
            const CDetailsField& field = fields.GetBySpecial(result.special);
            if (!field.Id.IsEmpty())
                result.field = &field;
            return result;
        }
    }
    if (fields.HasName(reference)) {
        const CDetailsField& field = fields.GetByName(reference);
        if (!field.Id.IsEmpty())
            result.field = &field;
    }
    return result;
}

// The finder rule: the field of the kind, else the first of the names the list holds.
CObjectID FindFieldId(const CDetailsFields& fields, LONG special, std::initializer_list<const char*> names)
{
    try {
        // The special kind is decisive: a field that carries it wins over one with a fitting name.
        // The names are tried in the order the caller lists them.
        if (fields.HasSpecialField(special))
            return fields.GetBySpecial(special).Id;
        for (const char* name : names) {
            const QString text = QLatin1String(name);
            if (fields.HasName(text))
                return fields.GetByName(text).Id;
        }
    } catch (const std::exception&) {
        // A finder answers "no such field" rather than fail its caller.
    }
    return CObjectID();
}

enum class NamePart { First, Middle, Last };

// Writes result only when the name splits. A two-word name splits with an empty middle part, and
// that counts as success.
bool SplitPart(const QString& fullName, NamePart part, QString& result)
{
    QString first;
    QString middle;
    QString last;
    if (!SplitFullName(fullName, first, middle, last))
        return false;
    result = part == NamePart::First ? first : (part == NamePart::Middle ? middle : last);
    return true;
}

QString DetailsNamePart(const CDetailsFields& fields, const CDetailsValues& values, NamePart part)
{
    try {
        const CObjectID id = part == NamePart::First    ? GetFirstNameFieldId(fields)
                             : part == NamePart::Middle ? GetMiddleNameFieldId(fields)
                                                        : GetLastNameFieldId(fields);
        // A field of its own settles the matter even when its value is empty; the whole name is
        // then not consulted.
        if (!id.IsEmpty())
            return VariantToDisplayText(values.GetValue(id));
        QString result;
        if (fields.HasSpecialField(DetailSpecialWholeName)) {
            const CDetailsField& whole = fields.GetBySpecial(DetailSpecialWholeName);
            // A name of a single word does not split, so the search goes on to the field called
            // "name". For the middle part of "Anna Berg" the split succeeds with an empty text,
            // and the search ends here.
            if (SplitPart(VariantToDisplayText(values.GetValue(whole.Id)), part, result))
                return result;
        }
        const QString name = QStringLiteral("name");
        if (fields.HasName(name)) {
            const CDetailsField& field = fields.GetByName(name);
            if (SplitPart(VariantToDisplayText(values.GetValue(field.Id)), part, result))
                return result;
        }
    } catch (const std::exception&) {
        // Names are shown, never required: a failure shows no name.
    }
    return QString();
}

QString ValueTextOf(const CDetailsValues& values, const CObjectID& id)
{
    if (id.IsEmpty())
        return QString();
    return VariantToDisplayText(values.GetValue(id));
}

// VT_ERROR marks a reference that nothing answers to, as against VT_EMPTY for a known field
// without a value. GetDisplayValue returns false for the first and true for the second.
VARIANT ErrorValue()
{
    VARIANT value;
    value.vt = VT_ERROR;
    value.scode = E_INVALIDARG;
    return value;
}

// The characters that end an unquoted reference. The full stop is one, so "@email." keeps its stop
// after the value, and so is "@", so "@a@b" is two references. Hyphen and underscore are not, and
// can be part of a name.
bool IsReferenceStop(QChar c)
{
    switch (c.unicode()) {
    case ' ': case '!': case '~': case '@': case '#': case '$': case '%': case '^': case '&':
    case '(': case ')': case '[': case ']': case '{': case '}': case '\\': case '|': case ':':
    case ';': case ',': case '.': case '<': case '>': case '?': case '/': case '+': case '\r':
    case '\n':
        return true;
    default:
        return false;
    }
}

QString Expand(const QString& text, const CDetailsFields& fields, const CDetailsValues& values,
               const QString* nameText, const QString* keyText)
{
    // This form counts only when it is the whole template. It lists the values in field order,
    // after the name text if one is given.
    if (text == QLatin1String("@<>[, ]")) {
        // A field without a value adds nothing, not even its separator: "Berg, Anna, 1001",
        // never "Berg, Anna, 1001, , ,".
        QString result = nameText ? *nameText : QString();
        for (int i = 0; i < fields.GetCount(); ++i) {
            const CDetailsField& field = fields.GetAt(i);
            const VARIANT& stored = values.GetValue(field.Id);
            if (IsBlankDetailValue(stored))
                continue;
            const QString shown = DetailValueText(stored, field.Type);
            if (shown.trimmed().isEmpty())
                continue;
            if (!result.isEmpty())
                result += QLatin1String(", ");
            result += shown;
        }
        return result;
    }

    QString result;
    const int n = text.size();
    int i = 0;
    while (i < n) {
        const QChar c = text[i];
        if (c == QLatin1Char('{')) {
            // A doubled brace gives one literal brace. A "}" met on its own needs no doubling,
            // because only "{" and "@" are special in this loop.
            if (i + 1 < n && text[i + 1] == QLatin1Char('{')) {
                result += QLatin1Char('{');
                i += 2;
                continue;
            }
            // The first "}" after the opening brace ends the condition, so conditions cannot be
            // nested. Without a closing brace the "{" is kept as text and the rest is still
            // expanded.
            const int close = text.indexOf(QLatin1Char('}'), i + 1);
            if (close < 0) {
                result += QLatin1Char('{');
                ++i;
                continue;
            }
            QString content = text.mid(i + 1, close - i - 1);
            // The parts are condition, then and else, parted by "|". Each ExtractToken call is
            // relied on to cut its piece from the front of content, so what is left after two
            // calls is the else part. "{@email|Mail: @email|no mail}" gives "Mail: " and the
            // address if there is one, and otherwise "no mail".
            const QString condition = ExtractToken(content, QLatin1Char('|'));
            const QString thenPart = ExtractToken(content, QLatin1Char('|'));
            const QString& elsePart = content;
            // The test is whether the expanded condition has any character, so a plain word as
            // condition always holds. The name and key texts are not handed down: inside braces,
            // @name and @key are answered from the fields alone.
            if (!Expand(condition, fields, values, nullptr, nullptr).isEmpty())
                result += Expand(thenPart, fields, values, nullptr, nullptr);
            else
                result += Expand(elsePart, fields, values, nullptr, nullptr);
            i = close + 1;
            continue;
        }
        if (c != QLatin1Char('@')) {
            result += c;
            ++i;
            continue;
        }
        if (i + 1 >= n) // a final "@" says nothing
            break;
        const QChar next = text[i + 1];
        if (next == QLatin1Char('@')) {
            result += QLatin1Char('@');
            i += 2;
            continue;
        }
        QString reference;
        bool quoted = false;
        if (next == QLatin1Char('"') || next == QLatin1Char('<')) {
            const QChar closing = next == QLatin1Char('"') ? QLatin1Char('"') : QLatin1Char('>');
            const int end = text.indexOf(closing, i + 2);
            // A quote or "<" that is never closed takes the rest of the template as its reference,
            // and the scan ends there.
            reference = text.mid(i + 2, end < 0 ? -1 : end - i - 2);
            quoted = true;
            i = end < 0 ? n : end + 1;
        } else {
            int end = i + 1;
            while (end < n && !IsReferenceStop(text[end]))
                ++end;
            reference = text.mid(i + 1, end - i - 1);
            i = end;
        }
        // Reached for "@" straight before a stop character, or for empty quotes. The "@" is
        // dropped, and a stop character is copied in the next round since i already stands on it.
        if (reference.isEmpty())
            continue;
        const VARIANT value = ResolveFieldValue(reference, quoted, fields, values, nameText, keyText);
        // Unknown references and fields without a value both add nothing, so a misspelt name
        // leaves a gap instead of an error.
        if (value.vt != VT_EMPTY && value.vt != VT_ERROR)
            result += VariantToDisplayText(value);
    }
    return result;
}

} // namespace

// Fields and values
// -----------------

CDetailsFieldsValues::CDetailsFieldsValues(const CDetailsFields& fields, const CDetailsValues& values)
    : Fields(fields), Values(values)
{
}

CDetailsFieldsValues::~CDetailsFieldsValues() = default;

void CDetailsFieldsValues::Clear()
{
    Fields.Clear();
    Values.Clear();
}

void CDetailsFieldsValues::Merge(const CDetailsFieldsValues& other)
{
    const CDetailsFieldsValues source(other);
    Fields.Merge(source.Fields);
    Values.SetValues(source.Values);
}

// Gives the value as stored, not as text. True only says that the field exists: when it holds
// nothing, value is left untouched, so the caller must set it beforehand. A name part that would
// have to be split from a whole name gives false here, while GetDisplayValue can answer it.
bool CDetailsFieldsValues::GetRawValue(const QString& reference, bool quoted, VARIANT& value) const
{
    const ResolvedReference resolved = Resolve(reference, quoted, Fields);
    if (!resolved.field)
        return false;
    const VARIANT& stored = Values.GetValue(resolved.field->Id);
    if (stored.vt != VT_EMPTY)
        value = stored;
    return true;
}

bool CDetailsFieldsValues::GetDisplayValue(const QString& reference, bool quoted, VARIANT& value) const
{
    VARIANT resolved = ResolveFieldValue(reference, quoted, Fields, Values);
    if (resolved.vt == VT_ERROR)
        return false;
    if (resolved.vt != VT_EMPTY)
        value = std::move(resolved);
    return true;
}

// 00 01 | field list record | values record
Archive& operator<<(Archive& ar, const CDetailsFieldsValues& fieldsValues)
{
    ar.WriteSchema(kFieldsValuesSchema);
    return ar << fieldsValues.Fields << fieldsValues.Values;
}

Archive& operator>>(Archive& ar, CDetailsFieldsValues& fieldsValues)
{
    // Any schema with high byte 1 is accepted. Fields and values must be read in the order
    // operator<< writes them.
    if ((ar.ReadSchema() >> 8) != 1)
        THROW_BAD_SCHEMA();
    return ar >> fieldsValues.Fields >> fieldsValues.Values;
}

// Names
// -----

bool SplitFullName(const QString& fullName, QString& first, QString& middle, QString& last)
{
    // Empty parts are skipped, so doubled or outer blanks do not count as words. With fewer than
    // two words nothing is written to the results.
    QStringList words = fullName.split(QLatin1Char(' '), Qt::SkipEmptyParts);
    if (words.size() < 2)
        return false;
    if (words.size() == 2) {
        first = words[0];
        last = words[1];
        return true;
    }
    // Joins particles to the surname from the right. "Anna Maria van der Berg" has "der" before
    // the last word, giving "der Berg", then "van", giving "van der Berg"; "Maria" ends the loop
    // and becomes the middle name. At least two words always remain, so "Van Der Berg" splits into
    // "Van" and "Der Berg".
    while (words.size() > 2 && IsParticle(words[words.size() - 2])) {
        words[words.size() - 2] += QLatin1Char(' ') + words.last();
        words.removeLast();
    }
    first = words.first();
    last = words.last();
    // The middle part is appended, whereas first and last are replaced, so the caller should pass
    // in an empty middle. With two words left nothing is added.
    middle += words.mid(1, words.size() - 2).join(QLatin1Char(' '));
    return true;
}

QString GetDetailsFirstName(const CDetailsFields& fields, const CDetailsValues& values)
{
    return DetailsNamePart(fields, values, NamePart::First);
}

QString GetDetailsMiddleName(const CDetailsFields& fields, const CDetailsValues& values)
{
    return DetailsNamePart(fields, values, NamePart::Middle);
}

QString GetDetailsLastName(const CDetailsFields& fields, const CDetailsValues& values)
{
    return DetailsNamePart(fields, values, NamePart::Last);
}

std::set<CObjectID> GetDetailsNameFieldIds(const CDetailsFields& fields)
{
    std::set<CObjectID> ids{GetFirstNameFieldId(fields), GetMiddleNameFieldId(fields), GetLastNameFieldId(fields)};
    try {
        // The fields a name part falls back on when its own field is missing.
        if (fields.HasSpecialField(DetailSpecialWholeName))
            ids.insert(fields.GetBySpecial(DetailSpecialWholeName).Id);
        const QString name = QStringLiteral("name");
        if (fields.HasName(name))
            ids.insert(fields.GetByName(name).Id);
    } catch (const std::exception&) {
        // As for the name parts: a failure reads no name.
    }
    // Finders that found nothing put the empty id into the set; it is taken out once here instead
    // of being tested for at each insert.
    ids.erase(CObjectID());
    return ids;
}

QString GetDetailsEmail(const CDetailsFields& fields, const CDetailsValues& values)
{
    return ValueTextOf(values, GetEmailFieldId(fields));
}

QString GetDetailsIdText(const CDetailsFields& fields, const CDetailsValues& values)
{
    return ValueTextOf(values, GetIdFieldId(fields));
}

// The names here are whole field names and may hold a blank, unlike the reference names that
// Resolve knows.
CObjectID GetFirstNameFieldId(const CDetailsFields& fields)
{
    return FindFieldId(fields, DetailSpecialFirstName, {"firstname", "first name"});
}

CObjectID GetLastNameFieldId(const CDetailsFields& fields)
{
    return FindFieldId(fields, DetailSpecialLastName, {"lastname", "last name", "surname"});
}

CObjectID GetMiddleNameFieldId(const CDetailsFields& fields)
{
    return FindFieldId(fields, DetailSpecialMiddleName, {"middlename", "middle name"});
}

CObjectID GetEmailFieldId(const CDetailsFields& fields)
{
    return FindFieldId(fields, DetailSpecialEmail, {"email", "e-mail"});
}

CObjectID GetHeightFieldId(const CDetailsFields& fields)
{
    return FindFieldId(fields, DetailSpecialHeight, {"height"});
}

// Has no names to fall back on: a field merely called "sort" is not taken, only one of the special
// kind.
CObjectID GetSortFieldId(const CDetailsFields& fields)
{
    return FindFieldId(fields, DetailSpecialSort, {});
}

CObjectID GetIdFieldId(const CDetailsFields& fields)
{
    return FindFieldId(fields, DetailSpecialUnique, {"id", "unique"});
}

QString ToProperNameCase(const QString& text)
{
    // Works on code points, so a letter that takes two UTF-16 units is changed as a whole.
    std::vector<uint> points = CodePoints(text);
    const std::size_t n = points.size();
    std::size_t i = 0;
    while (i < n) {
        if (!IsNameLetter(points[i])) {
            ++i;
            continue;
        }
        std::size_t end = i;
        while (end < n && IsNameLetter(points[end])) {
            points[end] = QChar::toLower(points[end]);
            ++end;
        }
        // The word is all lower case at this point, which is why the test for "mc" must come
        // before its first letter is raised. "MCLEAN" goes to "mclean" and then to "McLean". The
        // bound on i + 2 covers a text that ends right after "mc".
        if (end - i >= 2 && points[i] == 'm' && points[i + 1] == 'c' && i + 2 < n)
            points[i + 2] = QChar::toUpper(points[i + 2]);
        points[i] = QChar::toUpper(points[i]);
        i = end;
    }
    return FromCodePoints(points);
}

// References and templates
// ------------------------

CFieldReference ResolveFieldReference(const QString& reference, bool quoted, const CDetailsFields& fields)
{
    const ResolvedReference resolved = Resolve(reference, quoted, fields);
    CFieldReference result;
    // The kind is passed on even when no field was found, so a caller can tell "first name, but no
    // such field" from an unknown reference. The id is copied and does not depend on the list
    // afterwards.
    result.special = resolved.special;
    if (resolved.field)
        result.id = resolved.field->Id;
    return result;
}

VARIANT ResolveFieldValue(const QString& reference, bool quoted, const CDetailsFields& fields,
                          const CDetailsValues& values, const QString* nameText, const QString* keyText)
{
    const ResolvedReference resolved = Resolve(reference, quoted, fields);
    if (resolved.field) {
        const CDetailsField& field = *resolved.field;
        const VARIANT& stored = values.GetValue(field.Id);
        // A graphic field holds the id of a graphic, which is nothing to show as text, so it
        // counts as having no value.
        if (field.Type == DetailTypeGraphic || stored.vt == VT_EMPTY)
            return VARIANT();
        return VariantFromQString(DetailValueText(stored, field.Type));
    }
    // Reached only when no field with an id was found. Name parts can still be split from a whole
    // name: with "Anna Berg" in the name field, @lastname gives "Berg".
    switch (resolved.special) {
    case DetailSpecialFirstName:
        return VariantFromQString(GetDetailsFirstName(fields, values));
    case DetailSpecialLastName:
        return VariantFromQString(GetDetailsLastName(fields, values));
    case DetailSpecialMiddleName:
        return VariantFromQString(GetDetailsMiddleName(fields, values));
    // The initials are not among the reference names and so arrive without a kind. A field that
    // really bears such a name was found above and wins.
    case DetailSpecialNone: {
        QString name;
        if (SameName(reference, "firstinitial"))
            name = GetDetailsFirstName(fields, values);
        else if (SameName(reference, "lastinitial"))
            name = GetDetailsLastName(fields, values);
        else if (SameName(reference, "middleinitial"))
            name = GetDetailsMiddleName(fields, values);
        else
            break;
        return VariantFromQString(name.left(1));
    }
    default:
        break;
    }
    // "name" has a special kind of its own and comes here through the default case. The caller's
    // texts are thus only used when no field answers to the reference.
    if (nameText && SameName(reference, "name"))
        return VariantFromQString(*nameText);
    if (keyText && SameName(reference, "key"))
        return VariantFromQString(*keyText);
    return ErrorValue();
}

QString ExpandFieldTemplate(const QString& templateText, const CDetailsFields& fields,
                            const CDetailsValues& values)
{
    return Expand(templateText, fields, values, nullptr, nullptr);
}

QString ExpandFieldTemplate(const QString& templateText, const CDetailsFields& fields,
                            const CDetailsValues& values, const QString& nameText,
                            const QString& keyText)
{
    return Expand(templateText, fields, values, &nameText, &keyText);
}

// Ids
// ---

CStringA GuidToIdString(const GUID& guid)
{
    const QByteArray bytes = GuidToBytes(guid);
    // The 16 bytes of a GUID give 24 base64 characters, the last two being "=". Without these the
    // id has 22 characters, and "/" is replaced by "-". Upper and lower case carry information, so
    // ids must be compared exactly.
    CStringA text = Base64Encode(bytes.constData(), std::size_t(bytes.size()), false);
    CStringA id;
    id.reserve(text.size());
    for (char c : text) {
        if (c == '=')
            continue;
        id += c == '/' ? '-' : c;
    }
    return id;
}

CObjectID NewGuidId()
{
    return CObjectID(QString::fromLatin1(QByteArray::fromStdString(GuidToIdString(NewGuid()))));
}

// Default setup
// -------------

const char* const DetailsDefaultsSection = "General\\Details";

// Adds to whatever the list already holds and makes new ids at every call, so two lists filled
// separately have the same names but different ids.
void AddStandardItemFields(CDetailsFields& fields)
{
    struct Standard {
        const char* name;
        LONG type;
        LONG special;
    };
    static const Standard standard[] = {
        {"Lastname", DetailTypeText, DetailSpecialLastName},
        {"Firstname", DetailTypeText, DetailSpecialFirstName},
        {"ID", DetailTypeText, DetailSpecialUnique},
        {"Birthdate", DetailTypeDate, DetailSpecialBirthdate},
        {"Email", DetailTypeText, DetailSpecialEmail},
        {"Height", DetailTypeText, DetailSpecialHeight},
        {"Sort", DetailTypeText, DetailSpecialSort},
    };
    for (const Standard& field : standard)
        fields.Add(CDetailsField(NewGuidId(), QLatin1String(field.name), field.type, field.special));
}

namespace {

// Reads one default record; false when the value is missing or empty. A record that fails
// part-way keeps what was read.
template <class Record>
bool ReadDefault(const char* entry, Record& record)
{
    const std::optional<QByteArray> bytes = GetProfileBinary(QLatin1String(DetailsDefaultsSection), QLatin1String(entry));
    if (!bytes || bytes->isEmpty())
        return false;
    QByteArray buffer = *bytes;
    // The archive reads from buffer, which must therefore live as long as ar does.
    ArchiveMemory ar(buffer.data(), buffer.size());
    try {
        ar >> record;
    } catch (const Archive::Exception&) {
        return false;
    } catch (const CMyException&) {
        return false;
    }
    return true;
}

template <class Record>
void WriteDefault(const char* entry, const Record& record)
{
    ArchiveMemory ar(4000);
    const auto store = [&] {
        const QByteArray bytes(reinterpret_cast<const char*>(ar.GetBuffer()), int(ar.GetSize()));
        WriteProfileBinary(QLatin1String(DetailsDefaultsSection), QLatin1String(entry), bytes);
    };
    try {
        ar << record;
    } catch (...) {
        store(); // what was written is kept, as a part-way record reads as far as it goes
        // Passing the error on also ends SaveDefaults, so the entries after this one keep what the
        // settings held before.
        throw;
    }
    store();
}

} // namespace

// Only the item fields have a built-in default. For the others a missing entry leaves the member
// as it is, so this is meant for a fresh setup, as JobFileDefaults uses it. Until the defaults are
// saved, each load without an "Items" entry produces new field ids.
void CDetailsSetup::LoadDefaults()
{
    if (!ReadDefault("Items", ItemFields))
        AddStandardItemFields(ItemFields);
    ReadDefault("File", FileFields);
    ReadDefault("Folders", FolderFields);
    ReadDefault("FolderTags", FolderTags);
    ReadDefault("ItemTags", ItemTags);
    ReadDefault("Images", ImageFields);
    ReadDefault("ImageTags", ImageTags);
}

// The entry names must match those in LoadDefaults, each with the same member; a name changed on
// one side only would make that entry read as missing.
void CDetailsSetup::SaveDefaults() const
{
    WriteDefault("Items", ItemFields);
    WriteDefault("File", FileFields);
    WriteDefault("Folders", FolderFields);
    WriteDefault("FolderTags", FolderTags);
    WriteDefault("ItemTags", ItemTags);
    WriteDefault("Images", ImageFields);
    WriteDefault("ImageTags", ImageTags);
}
