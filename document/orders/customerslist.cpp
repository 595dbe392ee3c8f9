/*
 * Holds customer records in a linked list and finds them through two indexes whose entries are
 * iterators into that list. Such iterators stay good while other records come and go, so a change
 * has to touch only the entries of its own record. Walks carry a position that names its order and
 * holds the matching iterator. The archive functions store the records alone; reading passes each
 * one through Add, which builds the indexes again. Writer and reader must agree place by place,
 * since the fields carry no names.
 */
#include "document/orders/customerslist.h"

#include "foundation/archive.h"
#include "foundation/myexception.h"

#include <QRegularExpression>
#include <QString>

#include <algorithm>
#include <iterator>

namespace {

// Failures name this list's own source and lines, which peers of the job file report.
constexpr const char* kSource = "customerslist";
// Fixed numbers instead of __LINE__, so that moving code here does not change what a failure
// reports.
constexpr int kLineBadPosition = 73;
constexpr int kLineBadKind = 81;
constexpr int kLineFirstKind = 108;
constexpr int kLineNextKind = 124;
constexpr int kLineNoId = 150;
constexpr int kLineNoKey = 170;
constexpr int kLineRemoveNoId = 245;
constexpr int kLineRecordSchema = 296;
constexpr int kLineListSchema = 340;

// The high byte is the major version, the only part the readers below test: 0x0100 >> 8 is 1 and
// 0x0200 >> 8 is 2.
constexpr WORD kListSchema = 0x0100;
constexpr WORD kRecordSchema = 0x0100;
constexpr WORD kRecordWithCountryCode = 0x0200;

// A macro because #code needs the constant as written: E_HANDLE is passed both as its value and as
// the text "E_HANDLE".
#define CUSTOMERS_FAIL(code, line) throw CMyException((code), #code, kSource, (line))

// A phone place is kept only with a character that is not white space after its first.
bool KeepsPhone(const CStringW& text)
{
    // "12" and " 5" match; "5" and "5 " do not. The pattern is static, so it is built once.
    static const QRegularExpression pattern(QStringLiteral("[\\S\\s]+[\\S]+"));
    return pattern.match(QString::fromStdU16String(text)).hasMatch();
}

} // namespace

// The texts are compared through kCustomerTexts, so a text added to the record counts here only
// once it is in that table too.
bool operator==(const CCustomerRecord& a, const CCustomerRecord& b)
{
    return a.CustomerID == b.CustomerID && a.CustomerKey == b.CustomerKey
        && std::all_of(std::begin(kCustomerTexts), std::end(kCustomerTexts),
                       [&](const auto field) { return a.*field == b.*field; });
}

CCustomersList::CListPos& CCustomersList::CListPos::operator=(const CListPos& other)
{
    if (this == &other)
        return *this;
    // An invalid source changes nothing but Valid; the kind and iterators here keep their former
    // values and mean nothing until a valid position is assigned.
    Valid = other.Valid;
    if (!Valid)
        return *this;
    Kind = other.Kind;
    if (Kind == ListOrder)
        ListNode = other.ListNode;
    else if (Kind == KeyOrder)
        KeyNode = other.KeyNode;
    return *this;
}

CCustomersList::CCustomersList() = default;
CCustomersList::~CCustomersList() = default;

// The id index refuses a second entry for an id, while the key index takes every one. Two records
// with id "5" thus give two list records and two key entries, but one id entry, for the first.
void CCustomersList::Enter(NodeRef node)
{
    m_byId.emplace(node->CustomerID, node); // keeps an entry already there
    m_byKey.emplace(node->CustomerKey, node);
}

void CCustomersList::Add(const CCustomerRecord& record)
{
    // The copy goes into the list first, because the indexes need an iterator to the stored
    // record.
    m_records.push_back(record);
    Enter(std::prev(m_records.end()));
}

bool CCustomersList::ContainsId(const CStringW& id) const
{
    return m_byId.count(id) != 0;
}

bool CCustomersList::ContainsKey(const CStringW& key) const
{
    return m_byKey.count(key) != 0;
}

// An empty list gives an invalid position and no failure, so a loop that tests IsValid simply does
// not run.
CCustomersList::CListPos CCustomersList::GetFirst(int kind) const
{
    CListPos position;
    position.Kind = kind;
    switch (kind) {
    case ListOrder:
        position.ListNode = m_records.begin();
        position.Valid = position.ListNode != m_records.end();
        break;
    case KeyOrder:
        position.KeyNode = m_byKey.begin();
        position.Valid = position.KeyNode != m_byKey.end();
        break;
    default:
        CUSTOMERS_FAIL(E_INVALIDARG, kLineFirstKind);
    }
    return position;
}

// Steps a copy and leaves the given position alone. Past the last record the result is invalid,
// and passing that in again raises E_HANDLE. A walk that removes records must take the next
// position before the removal.
CCustomersList::CListPos CCustomersList::GetNext(const CListPos& position) const
{
    if (!position.Valid)
        CUSTOMERS_FAIL(E_HANDLE, kLineBadPosition);
    CListPos next = position;
    switch (position.Kind) {
    case ListOrder:
        ++next.ListNode;
        next.Valid = next.ListNode != m_records.end();
        break;
    case KeyOrder:
        ++next.KeyNode;
        next.Valid = next.KeyNode != m_byKey.end();
        break;
    default:
        CUSTOMERS_FAIL(E_INVALIDARG, kLineNextKind);
    }
    return next;
}

// Both orders lead to the same stored record, so the reference shows later Set calls and lasts
// until that record is removed or the list is cleared.
const CCustomerRecord& CCustomersList::GetAt(const CListPos& position) const
{
    if (!position.Valid)
        CUSTOMERS_FAIL(E_HANDLE, kLineBadPosition);
    switch (position.Kind) {
    case ListOrder:
        return *position.ListNode;
    case KeyOrder:
        return *position.KeyNode->second;
    default:
        CUSTOMERS_FAIL(E_UNEXPECTED, kLineBadKind);
    }
}

// Gives a changeable iterator even from a const method, since the index stores such iterators; Set
// writes through it.
CCustomersList::NodeRef CCustomersList::FindId(const CStringW& id) const
{
    const auto found = m_byId.find(id);
    if (found == m_byId.end())
        CUSTOMERS_FAIL(E_INVALIDARG, kLineNoId);
    return found->second;
}

const CCustomerRecord& CCustomersList::GetById(const CStringW& id) const
{
    return *FindId(id);
}

const CCustomerRecord& CCustomersList::GetByKey(const CStringW& key) const
{
    const auto found = m_byKey.find(key);
    if (found == m_byKey.end())
        CUSTOMERS_FAIL(E_INVALIDARG, kLineNoKey);
    return *found->second;
}

namespace {

// Erasing by value would drop the entries of all records sharing it. With three records under one
// key, the comparison of nodes takes out just the one wanted.
template <class Index, class Node>
void EraseEntry(Index& index, const CStringW& value, Node node)
{
    const auto range = index.equal_range(value);
    for (auto it = range.first; it != range.second; ++it) {
        if (it->second == node) {
            index.erase(it);
            return;
        }
    }
}

} // namespace

void CCustomersList::Set(const CStringW& id, const CCustomerRecord& record)
{
    const NodeRef node = FindId(id);
    // Done before the record is overwritten, because the old key is needed to find the old entry.
    // An unchanged key keeps its place among equal keys; a changed one goes behind those already
    // there.
    if (node->CustomerKey != record.CustomerKey) {
        EraseEntry(m_byKey, node->CustomerKey, node);
        m_byKey.emplace(record.CustomerKey, node);
    }
    *node = record;
    // The id in the given record is ignored: setting "5" with a record that says "9" leaves "5",
    // so the id index stays true.
    node->CustomerID = id;
}

void CCustomersList::Remove(const CStringW& id)
{
    const auto found = m_byId.find(id);
    if (found == m_byId.end())
        CUSTOMERS_FAIL(E_INVALIDARG, kLineRemoveNoId);
    const NodeRef node = found->second;
    m_byId.erase(found);
    // Must run before the record is erased, as it reads the key from it.
    EraseEntry(m_byKey, node->CustomerKey, node);
    m_records.erase(node);
    // A record read twice under one id stays reachable once the first has gone.
    const auto twin = std::find_if(m_records.begin(), m_records.end(),
                                   [&](const CCustomerRecord& record) { return record.CustomerID == id; });
    if (twin != m_records.end())
        m_byId.emplace(id, twin);
}

void CCustomersList::Clear()
{
    m_byId.clear();
    m_byKey.clear();
    m_records.clear();
}

// ---- archive form ------------------------------------------------------------------------

// schema | id | key | user name | first name | last name | "" | address | city | state |
// postal | country | 0x0200: country code | phone | "" | e-mail | phone | "" | notes |
// u16 0 | u16 0 | u8 0 | "" | notes
void WriteCustomerRecord(Archive& ar, const CCustomerRecord& record)
{
    const CStringW none;
    // The schema is chosen for each record, so one list can mix both forms. Only a record with a
    // country code needs the longer one.
    const bool withCountryCode = !record.CountryCode.empty();
    ar.WriteSchema(withCountryCode ? kRecordWithCountryCode : kRecordSchema);
    ar << record.CustomerID << record.CustomerKey << record.Username << record.Firstname << record.Lastname;
    ar << none; // the password's place: no password is kept
    ar << record.Address << record.City << record.State << record.Postal << record.Country;
    if (withCountryCode)
        ar << record.CountryCode;
    ar << record.Phone << none << record.Email;
    // This is the phone the reader uses; the place before the e-mail is read and then overwritten.
    // With the next place empty, nothing is joined to it.
    ar << record.Phone << none << record.Notes;
    ar << WORD(0) << WORD(0) << BYTE(0);
    ar << none << record.Notes;
}

void ReadCustomerRecord(Archive& ar, CCustomerRecord& record)
{
    const WORD schema = ar.ReadSchema();
    const int major = schema >> 8;
    if (major != 1 && major != 2)
        throw Archive::BadSchema(kSource, kLineRecordSchema);
    CStringW dropped;
    ar >> record.CustomerID >> record.CustomerKey >> record.Username >> record.Firstname >> record.Lastname;
    ar >> dropped; // a password a peer wrote is not kept
    ar >> record.Address >> record.City >> record.State >> record.Postal >> record.Country;
    // A version 1 entry has no place for the code. Clearing it keeps a reused record from holding
    // the code of an earlier read.
    if (major == 2)
        ar >> record.CountryCode;
    else
        record.CountryCode.clear();
    ar >> record.Phone >> dropped >> record.Email;
    CStringW phoneB, phoneA;
    ar >> phoneB >> phoneA >> record.Notes;
    WORD word = 0;
    BYTE byte = 0;
    ar >> word >> word >> byte;
    // The notes come twice, and this last place wins over the one read before.
    ar >> dropped >> record.Notes;

    // With "030 11" in the second place and "0171 22" in the third, the result is "0171 22/030
    // 11". Written again, that goes whole into the second place and reads back unchanged.
    CStringW phone;
    for (const CStringW* part : {&phoneA, &phoneB}) {
        if (!KeepsPhone(*part))
            continue;
        if (!phone.empty())
            phone += u'/';
        phone += *part;
    }
    record.Phone = phone;
}

void WriteCustomersList(Archive& ar, const CCustomersList& list)
{
    ar.WriteSchema(kListSchema);
    ar << DWORD(list.GetCount());
    for (auto position = list.GetFirst(CCustomersList::ListOrder); position.IsValid();
         position = list.GetNext(position))
        WriteCustomerRecord(ar, list.GetAt(position));
}

void ReadCustomersList(Archive& ar, CCustomersList& list)
{
    if ((ar.ReadSchema() >> 8) != (kListSchema >> 8))
        throw Archive::BadSchema(kSource, kLineListSchema);
    // Comes after the schema test, so a stream of another major version leaves the former
    // customers in the list.
    list.Clear();
    LONG count = 0;
    ar >> count;
    for (LONG i = 0; i < count; ++i) {
        CCustomerRecord record;
        ReadCustomerRecord(ar, record);
        list.Add(record);
    }
}
