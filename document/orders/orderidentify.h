#pragma once

// What the customer wrote about whom a downloaded order item is for (a subject, a family or
// a folder), and the contact given with the item. The objects never change once built; an
// item holds its identification by shared pointer, and whoever needs a copy of its own
// clones it.

#include "platform/wintypes.h"

#include <memory>

class COrderItemIdentifiyObject {
public:
    virtual ~COrderItemIdentifiyObject() = default;
    // 0 none, 1 folder, 2 subject, 4 family: the object type codes of the system.
    virtual int GetType() const = 0;
    // True when at least one text is non-empty.
    virtual bool HasData() const = 0;
    // 22 characters naming the supplied data whatever item carries it; a stored key, so
    // computed byte for byte the same in every version. Empty without data.
    virtual CStringW GetSignature() const = 0;
    // One line for the user; empty without data.
    virtual CStringW GetDisplayText() const = 0;
    virtual std::unique_ptr<COrderItemIdentifiyObject> Clone() const = 0;
};

class COrderItemIdentifiySubject : public COrderItemIdentifiyObject {
public:
    enum { Type = 2 };
    COrderItemIdentifiySubject(const CStringW& lastname, const CStringW& firstname, const CStringW& id,
                               const CStringW& folder, const CStringW& extra);

    const CStringW& GetLastname() const { return m_lastname; }
    const CStringW& GetFirstname() const { return m_firstname; }
    const CStringW& GetID() const { return m_id; }
    const CStringW& GetFolder() const { return m_folder; }
    const CStringW& GetExtra() const { return m_extra; }

    int GetType() const override { return Type; }
    bool HasData() const override;
    CStringW GetSignature() const override;
    CStringW GetDisplayText() const override;
    std::unique_ptr<COrderItemIdentifiyObject> Clone() const override;

private:
    CStringW m_lastname;
    CStringW m_firstname;
    CStringW m_id;
    CStringW m_folder;
    CStringW m_extra;
};

class COrderItemIdentifiyFamily : public COrderItemIdentifiyObject {
public:
    enum { Type = 4 };
    COrderItemIdentifiyFamily(const CStringW& name, const CStringW& members, const CStringW& id,
                              const CStringW& folder, const CStringW& extra);

    const CStringW& GetName() const { return m_name; }
    const CStringW& GetMembers() const { return m_members; }
    const CStringW& GetID() const { return m_id; }
    const CStringW& GetFolder() const { return m_folder; }
    const CStringW& GetExtra() const { return m_extra; }

    int GetType() const override { return Type; }
    bool HasData() const override;
    CStringW GetSignature() const override;
    CStringW GetDisplayText() const override;
    std::unique_ptr<COrderItemIdentifiyObject> Clone() const override;

private:
    CStringW m_name;
    CStringW m_members;
    CStringW m_id;
    CStringW m_folder;
    CStringW m_extra;
};

class COrderItemIdentifiyFolder : public COrderItemIdentifiyObject {
public:
    enum { Type = 1 };
    COrderItemIdentifiyFolder(const CStringW& name, const CStringW& id, const CStringW& folder,
                              const CStringW& extra);

    const CStringW& GetName() const { return m_name; }
    const CStringW& GetID() const { return m_id; }
    const CStringW& GetFolder() const { return m_folder; }
    const CStringW& GetExtra() const { return m_extra; }

    int GetType() const override { return Type; }
    bool HasData() const override;
    CStringW GetSignature() const override;
    CStringW GetDisplayText() const override;
    std::unique_ptr<COrderItemIdentifiyObject> Clone() const override;

private:
    CStringW m_name;
    CStringW m_id;
    CStringW m_folder;
    CStringW m_extra;
};

// No identification. One shared instance stands in for an item that has none.
class COrderItemIdentifiyNone : public COrderItemIdentifiyObject {
public:
    enum { Type = 0 };
    static const COrderItemIdentifiyNone& Shared();

    int GetType() const override { return Type; }
    bool HasData() const override { return false; }
    CStringW GetSignature() const override { return CStringW(); }
    CStringW GetDisplayText() const override { return CStringW(); }
    std::unique_ptr<COrderItemIdentifiyObject> Clone() const override;
};

// The contact given with a downloaded order item.
struct COrderItemIdentifyContact {
    CStringW Name;
    CStringW Phone;
    CStringW Email;
    CStringW Notes;

    COrderItemIdentifyContact() = default;
    COrderItemIdentifyContact(const CStringW& name, const CStringW& phone, const CStringW& email,
                              const CStringW& notes)
        : Name(name), Phone(phone), Email(email), Notes(notes)
    {
    }

    // Name, phone and e-mail, those present, joined by ", "; the notes never show.
    CStringW GetDisplayText() const;
};
