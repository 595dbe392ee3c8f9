#include "document/people/folderslist.h"

#include "foundation/archive.h"
#include "foundation/myexception.h"

namespace {

const WORD kListSchema = 0x0100;

const WORD kRecordPlain = 0x0100;   // id, name, values, fields and values
const WORD kRecordKeyed = 0x0200;   // + key and tags
const WORD kRecordStamped = 0x0300; // + the creation stamp

} // namespace

const CStringA& GetObjectGid(CFolderRecord& record)
{
    record.Gid = DeriveObjectGid(record.Gid, record.Id);
    return record.Gid;
}

// schema | id | Name | values | fields and values | 0x200+: Key, Tags | 0x300: stamp
Archive& operator<<(Archive& ar, const CFolderRecord& record)
{
    WORD schema = kRecordPlain;
    if (!record.Created.Unstamped)
        schema = kRecordStamped;
    else if (!record.Key.empty() || !record.Tags.empty())
        schema = kRecordKeyed;

    ar.WriteSchema(schema);
    ar << record.Id << record.Name << record.Values << record.FieldsValues;
    if (schema >= kRecordKeyed)
        ar << record.Key << record.Tags;
    if (schema >= kRecordStamped)
        WriteCreatedStamp(ar, record.Created);
    return ar;
}

// The whole word is compared, so a minor version reads like its major.
Archive& operator>>(Archive& ar, CFolderRecord& record)
{
    const WORD schema = ar.ReadSchema();
    if (schema < kRecordPlain || schema >> 8 > kRecordStamped >> 8)
        THROW_BAD_SCHEMA();
    ar >> record.Id >> record.Name >> record.Values >> record.FieldsValues;
    if (schema >= kRecordKeyed) {
        ar >> record.Key >> record.Tags;
    } else {
        record.Key.clear();
        record.Tags.clear();
    }
    if (schema >= kRecordStamped)
        ReadCreatedStamp(ar, record.Created);
    SettleReadStamp(record.Created);
    return ar;
}

QString FormatExcludeOnline(DWORD excludeOnline)
{
    QString text;
    if ((excludeOnline & ExcludeOnlineEverything) == ExcludeOnlineEverything) {
        text = QStringLiteral("-Everything");
    } else {
        const struct {
            DWORD bit;
            const char* text;
        } parts[] = {{ExcludeOnlineSubjectList, "-I/Subject"},
                     {ExcludeOnlineFamilyList, "-I/Family"},
                     {ExcludeOnlineFolderList, "-I/Folder"},
                     {ExcludeOnlineImages, "-Images"}};
        for (const auto& part : parts) {
            if (excludeOnline & part.bit) {
                if (!text.isEmpty())
                    text += QLatin1Char(' ');
                text += QLatin1String(part.text);
            }
        }
    }
    if (excludeOnline & ExcludeOnlineSubfolders)
        text += QLatin1String(" *");
    return text;
}

QString FormatPresentOnline(DWORD presentOnline)
{
    QString text;
    if (presentOnline & PresentOnlineSelf)
        text = QStringLiteral("+Self");
    if (presentOnline & PresentOnlineContents) {
        if (!text.isEmpty())
            text += QLatin1Char(' ');
        text += QLatin1String("+Contents");
    }
    return text;
}

// ---- the folder list ---------------------------------------------------------------------

CFoldersList::CFoldersList() = default;
CFoldersList::~CFoldersList() = default;

// An id not in the list raises CMyException E_INVALIDARG, naming this file.
CFoldersList::NodeRef CFoldersList::Find(const CObjectID& id) const
{
    const auto node = m_index.Lookup(id);
    if (!node)
        THROW_HR(E_INVALIDARG);
    return *node;
}

void CFoldersList::Clear()
{
    m_index.Clear();
    m_nodes.clear();
}

void CFoldersList::Add(const CFolderRecord& record)
{
    Add(CFolderRecord(record));
}

void CFoldersList::Add(CFolderRecord&& record)
{
    if (Contains(record.Id))
        THROW_HR(E_INVALIDARG);
    m_nodes.push_back(Node{std::move(record), {}});
    const NodeRef node = std::prev(m_nodes.end());
    GetObjectGid(node->record);
    m_index.Enter(node);
}

bool CFoldersList::Contains(const CObjectID& id) const
{
    return m_index.byId.count(id) != 0;
}

CFolderRecord& CFoldersList::GetFolder(const CObjectID& id)
{
    return Find(id)->record;
}

const CFolderRecord& CFoldersList::GetFolder(const CObjectID& id) const
{
    return Find(id)->record;
}

void CFoldersList::Remove(const CObjectID& id)
{
    const NodeRef node = Find(id);
    m_index.Leave(node);
    m_nodes.erase(node);
}

void CFoldersList::SetName(const CObjectID& id, const CStringW& name)
{
    m_index.SetName(Find(id), name);
}

void CFoldersList::SetKey(const CObjectID& id, const CStringW& key)
{
    m_index.SetKey(Find(id), key);
}

CObjectID CFoldersList::FindByGID(const CStringA& gid) const
{
    return m_index.FindByGid(gid);
}

CObjectID CFoldersList::FindByKey(const CStringW& key) const
{
    return m_index.FindByKey(key);
}

CFoldersList::Position CFoldersList::Begin(int order) const
{
    Position position;
    position.Order = order;
    switch (order) {
    case ListOrderInsertion:
        position.ListNode = m_nodes.begin();
        position.Valid = position.ListNode != m_nodes.end();
        break;
    case ListOrderName:
        position.NameNode = m_index.byName.begin();
        position.Valid = position.NameNode != m_index.byName.end();
        break;
    default:
        THROW_HR(E_INVALIDARG);
    }
    return position;
}

const CFolderRecord& CFoldersList::Get(const Position& position) const
{
    if (!position.Valid)
        THROW_HR(E_HANDLE);
    switch (position.Order) {
    case ListOrderInsertion:
        return position.ListNode->record;
    case ListOrderName:
        return position.NameNode->second->record;
    default:
        THROW_HR(E_UNEXPECTED);
    }
}

CFoldersList::Position CFoldersList::Next(const Position& position) const
{
    Position next = position;
    switch (position.Order) {
    case ListOrderInsertion:
        if (next.Valid)
            next.Valid = ++next.ListNode != m_nodes.end();
        break;
    case ListOrderName:
        if (next.Valid)
            next.Valid = ++next.NameNode != m_index.byName.end();
        break;
    default:
        THROW_HR(E_INVALIDARG);
    }
    return next;
}

// schema 0x100 | u32 count | count folder records in insertion order
Archive& operator<<(Archive& ar, const CFoldersList& list)
{
    ar.WriteSchema(kListSchema);
    ar << DWORD(list.GetCount());
    for (auto position = list.Begin(ListOrderInsertion); position.IsValid(); position = list.Next(position))
        ar << list.Get(position);
    return ar;
}

Archive& operator>>(Archive& ar, CFoldersList& list)
{
    if (ar.ReadSchema() >> 8 != kListSchema >> 8)
        THROW_BAD_SCHEMA();
    list.Clear();
    LONG count = 0;
    ar >> count;
    for (LONG i = 0; i < count; ++i) {
        CFolderRecord record;
        ar >> record;
        // Two folders under one id would leave one unreachable; keep both.
        if (list.Contains(record.Id))
            record.Id = NewGuidId();
        list.Add(std::move(record));
    }
    return ar;
}
