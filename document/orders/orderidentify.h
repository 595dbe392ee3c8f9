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

// What every identified kind carries beside its names: the id, the folder and an extra
// text; and its type code, which Kind's copy keeps.
template <class Kind, int KindType>
class COrderItemIdentifiyKind : public COrderItemIdentifiyObject {
public:
    enum { Type = KindType };

    const CStringW& GetID() const { return m_id; }
    const CStringW& GetFolder() const { return m_folder; }
    const CStringW& GetExtra() const { return m_extra; }

    int GetType() const override { return Type; }
    std::unique_ptr<COrderItemIdentifiyObject> Clone() const override
    {
        return std::make_unique<Kind>(static_cast<const Kind&>(*this));
    }

protected:
    COrderItemIdentifiyKind(const CStringW& id, const CStringW& folder, const CStringW& extra)
        : m_id(id), m_folder(folder), m_extra(extra)
    {
    }
    bool HasPlace() const { return !m_id.empty() || !m_folder.empty() || !m_extra.empty(); }

    CStringW m_id;
    CStringW m_folder;
    CStringW m_extra;
};

class COrderItemIdentifiySubject : public COrderItemIdentifiyKind<COrderItemIdentifiySubject, 2> {
public:
    COrderItemIdentifiySubject(const CStringW& lastname, const CStringW& firstname, const CStringW& id,
                               const CStringW& folder, const CStringW& extra);

    const CStringW& GetLastname() const { return m_lastname; }
    const CStringW& GetFirstname() const { return m_firstname; }

    bool HasData() const override;
    CStringW GetSignature() const override;
    CStringW GetDisplayText() const override;

private:
    CStringW m_lastname;
    CStringW m_firstname;
};

class COrderItemIdentifiyFamily : public COrderItemIdentifiyKind<COrderItemIdentifiyFamily, 4> {
public:
    COrderItemIdentifiyFamily(const CStringW& name, const CStringW& members, const CStringW& id,
                              const CStringW& folder, const CStringW& extra);

    const CStringW& GetName() const { return m_name; }
    const CStringW& GetMembers() const { return m_members; }

    bool HasData() const override;
    CStringW GetSignature() const override;
    CStringW GetDisplayText() const override;

private:
    CStringW m_name;
    CStringW m_members;
};

class COrderItemIdentifiyFolder : public COrderItemIdentifiyKind<COrderItemIdentifiyFolder, 1> {
public:
    COrderItemIdentifiyFolder(const CStringW& name, const CStringW& id, const CStringW& folder,
                              const CStringW& extra);

    const CStringW& GetName() const { return m_name; }

    bool HasData() const override;
    CStringW GetSignature() const override;
    CStringW GetDisplayText() const override;

private:
    CStringW m_name;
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
