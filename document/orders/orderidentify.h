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

// How a kind known by two names beside its place shows them: the prefix of its signature and,
// for each name, the key it feeds the signature under and the texts around it on display.
struct COrderItemIdentifiyNames {
    const char* signaturePrefix;
    struct Name {
        const char* key;
        const char* before;
        const char* after;
    } first, second;
};

// A subject or a family: two names, then the id, the folder and the extra text. Kind names
// its two texts and supplies them as its static kNames.
template <class Kind, int KindType>
class COrderItemIdentifiyTwoNames : public COrderItemIdentifiyKind<Kind, KindType> {
public:
    COrderItemIdentifiyTwoNames(const CStringW& first, const CStringW& second, const CStringW& id,
                                const CStringW& folder, const CStringW& extra)
        : COrderItemIdentifiyKind<Kind, KindType>(id, folder, extra), m_first(first), m_second(second)
    {
    }

    bool HasData() const override;
    CStringW GetSignature() const override;
    CStringW GetDisplayText() const override;

protected:
    CStringW m_first;
    CStringW m_second;
};

// Built from (lastname, firstname, id, folder, extra).
class COrderItemIdentifiySubject : public COrderItemIdentifiyTwoNames<COrderItemIdentifiySubject, 2> {
public:
    using COrderItemIdentifiyTwoNames::COrderItemIdentifiyTwoNames;
    static const COrderItemIdentifiyNames kNames;

    const CStringW& GetLastname() const { return m_first; }
    const CStringW& GetFirstname() const { return m_second; }
};

// Built from (name, members, id, folder, extra).
class COrderItemIdentifiyFamily : public COrderItemIdentifiyTwoNames<COrderItemIdentifiyFamily, 4> {
public:
    using COrderItemIdentifiyTwoNames::COrderItemIdentifiyTwoNames;
    static const COrderItemIdentifiyNames kNames;

    const CStringW& GetName() const { return m_first; }
    const CStringW& GetMembers() const { return m_second; }
};

// Defined in orderidentify.cpp for these two kinds only.
extern template class COrderItemIdentifiyTwoNames<COrderItemIdentifiySubject, 2>;
extern template class COrderItemIdentifiyTwoNames<COrderItemIdentifiyFamily, 4>;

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
