#include "document/details/detailswkz.h"

#include "document/details/detailsedit.h"
#include "document/store/documentevents.h"
#include "document/store/wkzstorecontext.h"
#include "foundation/archive.h"
#include "foundation/texthelpers.h"

namespace {

constexpr WORD kSchema1 = 0x0100;
constexpr WORD kSchema2 = 0x0200;
constexpr WORD kSchema3 = 0x0300;

bool IsDefaultTagSet(const CDetailsTagSet& tags)
{
    return tags == CDetailsTagSet();
}

void ReplaceFields(CDetailsFields& list, const CDetailsFields& fields)
{
    list = fields;
    CDetailsWkz::EnsureFieldIds(list);
}

// Tags joined by tabs in set order, each as quote writes it.
template <class Quote>
CStringW JoinTabbed(const std::set<CStringW>& tags, Quote quote)
{
    CStringW text;
    bool first = true;
    for (const CStringW& tag : tags) {
        if (!first)
            text += u'\t';
        first = false;
        quote(text, tag);
    }
    return text;
}

// Job tags are read back with the field splitter, which takes a tag opening with a double
// quote as a quoted field and ends every other tag at a tab. Only such tags are written
// quoted (inner quotes doubled), so every other tag is stored exactly as before.
void AppendJobTag(CStringW& text, const CStringW& tag)
{
    if (tag.empty() || (tag[0] != u'"' && tag.find(u'\t') == CStringW::npos)) {
        text += tag;
        return;
    }
    text += u'"';
    for (const char16_t c : tag) {
        if (c == u'"')
            text += u'"';
        text += c;
    }
    text += u'"';
}

} // namespace

CStringW JoinTags(const std::set<CStringW>& tags)
{
    return JoinTabbed(tags, [](CStringW& text, const CStringW& tag) { text += tag; });
}

std::set<CStringW> SplitTags(const CStringW& text)
{
    std::set<CStringW> tags;
    CStringW rest = text;
    while (!rest.empty())
        tags.insert(ExtractToken(rest, u'\t'));
    return tags;
}


void CDetailsWkz::Reset()
{
    setup = CDetailsSetup();
    jobValues.Clear();
    fileFieldsValues = CDetailsFieldsValues();
    jobTags.clear();
}

void CDetailsWkz::EnsureFieldIds(CDetailsFields& fields)
{
    bool complete = true;
    for (int i = 0; i < fields.GetCount() && complete; ++i)
        complete = !fields.GetAt(i).Id.IsEmpty();
    // A list that needs nothing stays shared with its source.
    if (complete)
        return;
    CDetailsFields ensured;
    for (int i = 0; i < fields.GetCount(); ++i) {
        CDetailsField field = fields.GetAt(i);
        if (field.Id.IsEmpty())
            field.Id = NewGuidId();
        ensured.Add(field);
    }
    fields = ensured;
}

void CDetailsWkz::SetDetailsSetup(const CDetailsSetup& newSetup)
{
    setup = newSetup;
    for (CDetailsFields* fields : {&setup.FileFields, &setup.FolderFields, &setup.ItemFields,
                                   &setup.FamilyFields, &setup.ImageFields})
        EnsureFieldIds(*fields);
    m_context.SubjectFieldsChanged();
    m_context.FamilyFieldsChanged();
}

// The setup

void CDetailsWkz::SetFileDetailFields(const CDetailsFields& fields)
{
    ReplaceFields(setup.FileFields, fields);
    m_context.FireEvent(DetailFileFieldsChangedEvent());
}

void CDetailsWkz::SetFolderDetailFields(const CDetailsFields& fields)
{
    ReplaceFields(setup.FolderFields, fields);
    m_context.FireEvent(DetailFoldersFieldsChangedEvent());
}

void CDetailsWkz::SetItemDetailFields(const CDetailsFields& fields)
{
    ReplaceFields(setup.ItemFields, fields);
    m_context.SubjectFieldsChanged();
    m_context.FireEvent(DetailItemsFieldsChangedEvent());
}

void CDetailsWkz::SetFamilyDetailFields(const CDetailsFields& fields)
{
    ReplaceFields(setup.FamilyFields, fields);
    m_context.FamilyFieldsChanged();
    m_context.FireEvent(DetailFamiliesFieldsChangedEvent());
}

void CDetailsWkz::SetImageDetailFields(const CDetailsFields& fields)
{
    ReplaceFields(setup.ImageFields, fields);
    m_context.FireEvent(DetailImagesFieldsChangedEvent());
}

void CDetailsWkz::SetFolderTagSet(const CDetailsTagSet& tags)
{
    setup.FolderTags = tags;
}

void CDetailsWkz::SetItemTagSet(const CDetailsTagSet& tags)
{
    setup.ItemTags = tags;
    m_context.SubjectFieldsChanged();
}

void CDetailsWkz::SetFamilyTagSet(const CDetailsTagSet& tags)
{
    setup.FamilyTags = tags;
}

void CDetailsWkz::SetImageTagSet(const CDetailsTagSet& tags)
{
    setup.ImageTags = tags;
}

void CDetailsWkz::SetDetailFieldSets(QWidget* parent)
{
    DetailSetupStore store;
    store.setFields[0] = [this](const CDetailsFields& fields) { SetFileDetailFields(fields); };
    store.setFields[1] = [this](const CDetailsFields& fields) { SetFolderDetailFields(fields); };
    store.setFields[2] = [this](const CDetailsFields& fields) { SetItemDetailFields(fields); };
    store.setFields[3] = [this](const CDetailsFields& fields) { SetFamilyDetailFields(fields); };
    store.setFields[4] = [this](const CDetailsFields& fields) { SetImageDetailFields(fields); };
    store.setTags[0] = [this](const CDetailsTagSet& tags) { SetFolderTagSet(tags); };
    store.setTags[1] = [this](const CDetailsTagSet& tags) { SetItemTagSet(tags); };
    store.setTags[2] = [this](const CDetailsTagSet& tags) { SetFamilyTagSet(tags); };
    store.setTags[3] = [this](const CDetailsTagSet& tags) { SetImageTagSet(tags); };
    store.fireEvent = [this](Event& event) { m_context.FireEvent(event); };
    if (EditDetailSetup(parent, setup, store))
        m_context.SetDirty();
}

// The job's own values and tags

void CDetailsWkz::SetJobDetailValues(const CDetailsValues& values)
{
    jobValues = values;
    m_context.SetDirty();
    m_context.FireEvent(ChangeFileEvent());
}

void CDetailsWkz::SetJobDetailValue(const CObjectID& field, const VARIANT& value)
{
    if (DetailValuesEqual(jobValues.GetValue(field), value))
        return;
    // NULL clears a value as an empty one does, as in the database.
    if (value.vt == VT_EMPTY || value.vt == VT_NULL) {
        if (!jobValues.HasValue(field))
            return;
        jobValues.RemoveValue(field);
    } else {
        jobValues.SetValue(field, value);
    }
    m_context.SetDirty();
}

void CDetailsWkz::SetJobTags(const std::set<CStringW>& tags)
{
    jobTags = JoinTabbed(tags, AppendJobTag);
    m_context.SetDirty();
}

// The records

void CDetailsWkz::ReadSetup(Archive& ar)
{
    const int major = ar.ReadSchema() >> 8;
    if (major < 1 || major > 3)
        THROW_BAD_SCHEMA();
    ar >> setup.FileFields >> setup.FolderFields >> setup.ItemFields >> setup.ImageFields;
    ar >> setup.FolderTags >> setup.ItemTags;
    if (major >= 2)
        ar >> setup.ImageTags;
    if (major >= 3)
        ar >> setup.FamilyFields >> setup.FamilyTags;
}

void CDetailsWkz::WriteSetup(Archive& ar) const
{
    WORD schema = kSchema1;
    if (setup.FamilyFields.GetCount() != 0 || !IsDefaultTagSet(setup.FamilyTags))
        schema = kSchema3;
    else if (!IsDefaultTagSet(setup.ImageTags))
        schema = kSchema2;
    ar.WriteSchema(schema);
    ar << setup.FileFields << setup.FolderFields << setup.ItemFields << setup.ImageFields;
    ar << setup.FolderTags << setup.ItemTags;
    if (schema >= kSchema2)
        ar << setup.ImageTags;
    if (schema >= kSchema3)
        ar << setup.FamilyFields << setup.FamilyTags;
}

void CDetailsWkz::ReadJobValues(Archive& ar)
{
    const int major = ar.ReadSchema() >> 8;
    if (major != 1 && major != 2)
        THROW_BAD_SCHEMA();
    ar >> jobValues >> fileFieldsValues;
    if (major == 2)
        ar >> jobTags;
}

void CDetailsWkz::WriteJobValues(Archive& ar) const
{
    const bool tags = !jobTags.empty();
    ar.WriteSchema(tags ? kSchema2 : kSchema1);
    ar << jobValues << fileFieldsValues;
    if (tags)
        ar << jobTags;
}

// The setup. The setters leave the modified flag alone: the edit that calls them marks it.
const CDetailsSetup& CDetailsWkz::GetDetailFieldSets() { return setup; }

// The job's own values and tags
CDetailsValues CDetailsWkz::GetJobDetailValues() { return jobValues; }

std::set<CStringW> CDetailsWkz::GetJobTags() { return SplitTags(jobTags); }
