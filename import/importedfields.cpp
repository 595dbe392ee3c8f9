/*
 * Gives the text import access to the job's detail fields of one object kind, through a table that
 * pairs each kind with the document's read and store methods. A Fields object answers lookups from
 * its own copy of the list. Only adding a field goes to the document: the extended list is stored,
 * read back, and then replaces the copy.
 */
#include "import/importedfields.h"

#include "document/core/document.h"
#include "document/details/detailkinds.h"
#include "foundation/myexception.h"

#include <map>

namespace {

// How the job reads and stores its field list of each kind; null for another kind.
struct JobFieldOps {
    CDetailsFields (CTheDocument::*read)();
    void (CTheDocument::*store)(const CDetailsFields& fields);
};

const JobFieldOps* JobFieldOpsOf(int kind)
{
    // Built once and never changed, so the pointers handed out to its entries stay valid for the
    // rest of the run.
    static const std::map<int, JobFieldOps> ops{
        {Fields::KindJob, {&CTheDocument::GetFileDetailFields, &CTheDocument::SetFileDetailFields}},
        {Fields::KindFolder, {&CTheDocument::GetFolderDetailFields, &CTheDocument::SetFolderDetailFields}},
        {Fields::KindSubject, {&CTheDocument::GetItemDetailFields, &CTheDocument::SetItemDetailFields}},
        {Fields::KindImage, {&CTheDocument::GetImageDetailFields, &CTheDocument::SetImageDetailFields}},
        {Fields::KindFamily, {&CTheDocument::GetFamilyDetailFields, &CTheDocument::SetFamilyDetailFields}},
    };
    const auto found = ops.find(kind);
    return found != ops.end() ? &found->second : nullptr;
}

} // namespace

std::optional<CDetailsFields> ReadKindFields(CTheDocument& document, int kind)
{
    const JobFieldOps* ops = JobFieldOpsOf(kind);
    if (!ops)
        return std::nullopt;
    return (document.*ops->read)();
}

Fields::Fields(DatabaseManager* manager, CTheDocument* document, int kind, const CDetailsFields& fields)
    : DatabaseUser(manager, document), m_kind(kind), m_fields(fields)
{
}

Fields::~Fields() = default;

CObjectID Fields::GetOrAddField(const QString& name, LONG type, LONG special)
{
    // A name the list already has wins: its id is returned, and the type and special kind asked
    // for are not compared with it.
    const CObjectID existing = GetFieldId(name);
    if (!existing.IsEmpty())
        return existing;

    CDetailsField field;
    field.Name = name;
    // A type whose kind has no name is unknown and becomes a text field.
    field.Type = DetailKind(type).name[0] != '\0' ? type : DetailTypeText;
    // A special kind that is out of range or already taken is dropped without an error; the field
    // is still added, as an ordinary one.
    if (special > DetailSpecialNone && special <= DetailSpecialSort && !m_fields.HasSpecialField(special))
        field.Special = special;
    CDetailsFields extended = m_fields;
    extended.Add(field);
    // The new field has no id set here, so the id has to come from the list read back. The copy is
    // replaced only after the store: if that throws, m_fields is as before.
    StoreJobFields(extended);
    m_fields = ReadJobFields();
    return GetFieldId(name);
}

CObjectID Fields::GetFieldId(const QString& name) const
{
    return m_fields.HasName(name) ? m_fields.GetByName(name).Id : CObjectID();
}

CObjectID Fields::GetSpecialFieldId(LONG special) const
{
    return m_fields.HasSpecialField(special) ? m_fields.GetBySpecial(special).Id : CObjectID();
}

CDetailsField Fields::GetField(const CObjectID& id) const
{
    return m_fields.HasId(id) ? m_fields.GetById(id) : CDetailsField();
}

QList<CObjectID> Fields::GetFieldIds() const
{
    QList<CObjectID> ids;
    for (int i = 0; i < m_fields.GetCount(); ++i)
        ids << m_fields.GetAt(i).Id;
    return ids;
}

CDetailsFields Fields::ReadJobFields() const
{
    return ReadKindFields(GetDocument(), m_kind).value_or(m_fields);
}

void Fields::StoreJobFields(const CDetailsFields& fields)
{
    const JobFieldOps* ops = JobFieldOpsOf(m_kind);
    if (!ops)
        THROW_HR(E_INVALIDARG);
    (GetDocument().*ops->store)(fields);
}
