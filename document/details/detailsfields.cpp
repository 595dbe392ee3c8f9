/*
 * Keeps detail field definitions in list order, with three maps that look them up by id, name key
 * and special kind. The vector owns the field objects and the maps hold raw pointers to them, so
 * both must change together. Add and RemoveAt do that after Detach has given the handle data of
 * its own; WithField, Merge, Remove, RemoveById and the archive reader all go through them. Name
 * keys and non-zero special kinds are unique in a list, while ids may repeat.
 */
#include "document/details/detailsfields.h"

#include "foundation/archive.h"
#include "foundation/myexception.h"

#include <stdexcept>

namespace {

constexpr WORD kFieldsSchema = 0x0100;
constexpr WORD kFieldSchema = 0x0100;

[[noreturn]] void ThrowBadIndex()
{
    throw std::out_of_range("invalid vector<T> subscript");
}

} // namespace

QString DetailSpecialKindName(LONG special)
{
    switch (special) {
    case DetailSpecialNone: return QStringLiteral("[none]");
    case DetailSpecialWholeName: return QStringLiteral("whole name");
    case DetailSpecialFirstName: return QStringLiteral("first name");
    case DetailSpecialLastName: return QStringLiteral("last name");
    case DetailSpecialMiddleName: return QStringLiteral("middle name");
    case DetailSpecialBirthdate: return QStringLiteral("birthdate");
    case DetailSpecialUnique: return QStringLiteral("unique field");
    case DetailSpecialOrder: return QStringLiteral("order field");
    case DetailSpecialPassword: return QStringLiteral("password");
    case DetailSpecialEmail: return QStringLiteral("email");
    case DetailSpecialHeight: return QStringLiteral("height");
    case DetailSpecialSort: return QStringLiteral("sort");
    default: return QString();
    }
}

CDetailsField::CDetailsField(const CObjectID& id, const QString& name, LONG type, LONG special,
                             LONG scope)
    : Scope(scope), Id(id), Name(name), Type(type), Special(special)
{
}

// The maps can't be copied, since their pointers would lead to the other list's fields. Indexing
// the new fields in list order lets the first of several fields with the same id win, as before.
CDetailsFieldsData::CDetailsFieldsData(const CDetailsFieldsData& other) : QSharedData(other)
{
    fields.reserve(other.fields.size());
    for (const auto& field : other.fields) {
        fields.push_back(std::make_unique<CDetailsField>(*field));
        Index(fields.back().get());
    }
}

void CDetailsFieldsData::Index(CDetailsField* field)
{
    byId.emplace(field->Id, field); // an id already present keeps its earlier field
    // The same key function must serve here, in the lookups and in RemoveAt, or a field would be
    // stored under one key and sought under another.
    byName.emplace(CDetailsFields::NameKey(field->Name), field);
    // Ordinary fields stay out of this map, so a list can hold many fields of kind 0.
    if (field->Special != DetailSpecialNone)
        bySpecial.emplace(field->Special, field);
}

int CDetailsFields::GetCount() const
{
    return int(m_data->fields.size());
}

const CDetailsField& CDetailsFields::GetAt(int index) const
{
    if (index < 0 || index >= GetCount())
        ThrowBadIndex();
    // The reference leads into data that other handles may share. It stays usable only while that
    // field object lives, so don't keep it across a removal.
    return *m_data->fields[std::size_t(index)];
}

bool CDetailsFields::HasId(const CObjectID& id) const
{
    return m_data->byId.count(id) != 0;
}

bool CDetailsFields::HasName(const QString& name) const
{
    return m_data->byName.count(NameKey(name)) != 0;
}

bool CDetailsFields::HasSpecialField(LONG special) const
{
    return special != DetailSpecialNone && m_data->bySpecial.count(special) != 0;
}

const CDetailsField& CDetailsFields::GetById(const CObjectID& id) const
{
    const auto it = m_data->byId.find(id);
    if (it == m_data->byId.end())
        THROW_HR(E_INVALIDARG);
    return *it->second;
}

const CDetailsField& CDetailsFields::GetByName(const QString& name) const
{
    const auto it = m_data->byName.find(NameKey(name));
    if (it == m_data->byName.end())
        THROW_HR(E_INVALIDARG);
    return *it->second;
}

const CDetailsField& CDetailsFields::GetBySpecial(LONG special) const
{
    const auto it = special == DetailSpecialNone ? m_data->bySpecial.end() : m_data->bySpecial.find(special);
    if (it == m_data->bySpecial.end())
        THROW_HR(E_INVALIDARG);
    return *it->second;
}

QString CDetailsFields::NameKey(const QString& name)
{
    QString key = name;
    for (QChar& c : key) {
        // Only a-z move, by 32 code units: "zoë1" gives "ZOë1". Names that differ just in the case
        // of a letter such as ë therefore count as two names.
        if (c >= QLatin1Char('a') && c <= QLatin1Char('z'))
            c = QChar(c.unicode() - ('a' - 'A'));
    }
    return key;
}

void CDetailsFields::Add(const CDetailsField& field)
{
    // Both checks come before the first change, so a refused field leaves the list as it was. A
    // repeated id isn't refused: the field is appended, and GetById goes on returning the earlier
    // one.
    if (HasName(field.Name))
        THROW_HR(E_INVALIDARG);
    if (HasSpecialField(field.Special))
        THROW_HR(E_INVALIDARG);
    auto copy = std::make_unique<CDetailsField>(field);
    CDetailsFieldsData& data = Detach();
    data.fields.push_back(std::move(copy));
    // Index takes the address of the stored copy, which stays the same when the vector grows,
    // because the vector moves only the owning pointers.
    data.Index(data.fields.back().get());
}

CDetailsFields CDetailsFields::WithField(const CDetailsField& field) const
{
    CDetailsFields result(*this);
    // Tests the same conditions that make Add raise. When Add does run, it detaches the result
    // first, so this list keeps its fields.
    if (!HasName(field.Name) && !HasSpecialField(field.Special))
        result.Add(field);
    return result;
}

void CDetailsFields::Merge(const CDetailsFields& other)
{
    // The other list may be this one: walk a handle of its own.
    const CDetailsFields source(other);
    for (int i = 0; i < source.GetCount(); ++i) {
        const CDetailsField field = source.GetAt(i);
        Detach();
        // Id and name are handled apart because they can hit two different fields. With A (id 1)
        // and B (id 2) in the list, an incoming field with id 1 and name "b" removes both and is
        // then appended at the end.
        if (HasId(field.Id))
            RemoveById(field.Id);
        const auto named = m_data->byName.find(NameKey(field.Name));
        if (named != m_data->byName.end())
            Remove(*named->second);
        // When a third field holds the special kind, Add raises here. Fields merged earlier stay,
        // and the ones just removed for this field are already gone.
        Add(field);
    }
}

void CDetailsFields::Remove(const CDetailsField& field)
{
    const auto& fields = m_data->fields;
    for (std::size_t i = 0; i < fields.size(); ++i) {
        // Compares addresses, not contents, so an equal copy isn't found. The position is passed
        // on rather than the pointer because RemoveAt may detach, and the detached list has new
        // field objects in the same order.
        if (fields[i].get() == &field) {
            RemoveAt(int(i));
            return;
        }
    }
    ThrowBadIndex();
}

void CDetailsFields::RemoveAt(int index)
{
    if (index < 0 || index >= GetCount())
        ThrowBadIndex();
    CDetailsFieldsData& data = Detach();
    const auto position = data.fields.begin() + index;
    // Taken after Detach, so that it points to this list's own object; the comparison with the id
    // map below depends on that.
    CDetailsField* field = position->get();

    const auto byId = data.byId.find(field->Id);
    // The id map may point to an earlier field with the same id; in that case its entry must stay.
    if (byId != data.byId.end() && byId->second == field) {
        data.byId.erase(byId);
        // Another field with the same id takes the index over: the first one in list order.
        for (const auto& other : data.fields) {
            if (other.get() != field && other->Id == field->Id) {
                data.byId.emplace(other->Id, other.get());
                break;
            }
        }
    }
    data.byName.erase(NameKey(field->Name));
    if (field->Special != DetailSpecialNone)
        data.bySpecial.erase(field->Special);
    // Comes last because it destroys the field, whose id, name and kind the steps above still
    // read.
    data.fields.erase(position);
}

void CDetailsFields::RemoveById(const CObjectID& id)
{
    const CDetailsField& field = GetById(id);
    Remove(field);
}


bool CDetailsFields::IsEqual(const CDetailsFields& other) const
{
    if (GetCount() != other.GetCount())
        return false;
    for (int i = 0; i < GetCount(); ++i) {
        const CDetailsField& a = GetAt(i);
        const CDetailsField& b = other.GetAt(i);
        if (a.Scope != b.Scope || a.Id != b.Id || a.Name != b.Name || a.Type != b.Type
            || a.Text1 != b.Text1 || a.Text2 != b.Text2 || a.Special != b.Special)
            return false;
    }
    return true;
}

// List: 00 01 | u32 count | fields
// Field: 00 01 | id record | name | i32 type | text1 | text2 | i32 special
Archive& operator<<(Archive& ar, const CDetailsFields& fields)
{
    ar.WriteSchema(kFieldsSchema);
    // The reader loops by this count and reads the members in the order written below, so the two
    // operators must change together.
    ar << DWORD(fields.GetCount());
    for (int i = 0; i < fields.GetCount(); ++i) {
        const CDetailsField& field = fields.GetAt(i);
        ar.WriteSchema(kFieldSchema);
        ar << field.Id << field.Name << field.Type << field.Text1 << field.Text2 << field.Special;
    }
    return ar;
}

Archive& operator>>(Archive& ar, CDetailsFields& fields)
{
    // Only the high byte must match: 0x0105 would be accepted, 0x0200 raises.
    if ((ar.ReadSchema() >> 8) != 1)
        THROW_BAD_SCHEMA();
    // The old content goes before the fields are read, so a failure further on leaves the fields
    // read up to then.
    fields.Clear();
    DWORD count;
    ar >> count;
    for (DWORD i = 0; i < count; ++i) {
        if ((ar.ReadSchema() >> 8) != 1)
            THROW_BAD_SCHEMA();
        CDetailsField field;
        ar >> field.Id >> field.Name >> field.Type >> field.Text1 >> field.Text2 >> field.Special;
        field.Scope = DetailScopeJob;
        fields.Add(field);
    }
    return ar;
}
