#pragma once

// The customers of a job file: the records in the order they were added or read, an index
// by id and one by key (both exact text), and their archive form in the "@List" stream.

#include "document/orders/customer.h"

#include <list>
#include <map>

class Archive;

class CCustomersList {
    using Records = std::list<CCustomerRecord>;
    using NodeRef = Records::iterator;
    using IdIndex = std::map<CStringW, NodeRef>;
    // Records of one key keep the order they were added in.
    using KeyIndex = std::multimap<CStringW, NodeRef>;

public:
    enum Kind : int { ListOrder = 0, KeyOrder = 1 };

    // A place in a walk, in list order (ListNode) or key order (KeyNode); valid while it
    // stands on a record. Removing the record it stands on ends its use.
    class CListPos {
    public:
        CListPos() = default;
        CListPos(const CListPos& other) { *this = other; }
        // Copies the kind and its node only from a valid position.
        CListPos& operator=(const CListPos& other);

        bool IsValid() const { return Valid; }

        bool Valid = false;
        int Kind = ListOrder;
        Records::const_iterator ListNode{};
        KeyIndex::const_iterator KeyNode{};
    };

    CCustomersList();
    ~CCustomersList();
    CCustomersList(const CCustomersList&) = delete;
    CCustomersList& operator=(const CCustomersList&) = delete;

    // Appends a copy as it is (the caller sets its id). An id already listed keeps pointing
    // at the first record that has it.
    void Add(const CCustomerRecord& record);
    bool ContainsId(const CStringW& id) const;
    bool ContainsKey(const CStringW& key) const;
    int GetCount() const { return int(m_records.size()); }

    // A kind other than ListOrder and KeyOrder raises CMyException E_INVALIDARG.
    CListPos GetFirst(int kind) const;
    CListPos GetNext(const CListPos& position) const;
    // An invalid position raises E_HANDLE, an unknown kind E_UNEXPECTED.
    const CCustomerRecord& GetAt(const CListPos& position) const;

    // The first record added with the id or key; a missing one raises E_INVALIDARG.
    const CCustomerRecord& GetById(const CStringW& id) const;
    const CCustomerRecord& GetByKey(const CStringW& key) const;
    // The record of the id takes every field of the given one, its id kept; the key index
    // follows a changed key at once. A missing id raises E_INVALIDARG.
    void Set(const CStringW& id, const CCustomerRecord& record);
    // Takes out the record of the id with its own index entries; another record listed
    // under the same id becomes the one the id finds. A missing id raises E_INVALIDARG.
    void Remove(const CStringW& id);
    void Clear();

private:
    void Enter(NodeRef node);
    NodeRef FindId(const CStringW& id) const;

    Records m_records;
    IdIndex m_byId;
    KeyIndex m_byKey;
};

// Entry: u16 schema 0x0100, or 0x0200 with a country code | CustomerID | CustomerKey |
// Username | Firstname | Lastname | "" (the password's place) | Address | City | State |
// Postal | Country | 0x0200: CountryCode | Phone | "" | Email | Phone | "" | Notes |
// u16 0 | u16 0 | u8 0 | "" | Notes.
// The reader takes the phone from the second and third phone places (third first), each
// kept only with a character that is not white space after its first, joined by "/".
void WriteCustomerRecord(Archive& ar, const CCustomerRecord& record);
// Major versions 1 and 2; another raises Archive::BadSchema.
void ReadCustomerRecord(Archive& ar, CCustomerRecord& record);

// u16 schema 0x0100 | u32 count | the entries in list order.
void WriteCustomersList(Archive& ar, const CCustomersList& list);
// Empties the list first; a list schema of another major version raises Archive::BadSchema.
// A failure part-way leaves the entries read so far in the list.
void ReadCustomersList(Archive& ar, CCustomersList& list);
