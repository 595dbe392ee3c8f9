#pragma once

// Whether the pre-orders of subjects, families and folders are paid, with a payment comment
// per object, and the job's flag that says whether an object without a mark of its own
// counts as paid. CPayments is the job file's one record of them; the events are both
// stores'.

#include "foundation/event.h"
#include "foundation/objectid.h"

#include <map>

class Archive;

// A has-paid mark or a payment comment of an object was set; kind as in COrderObject.
class ObjectPaymentChangeEvent : public Event {
public:
    ObjectPaymentChangeEvent(int objectKind, const CObjectID& objectKey) : kind(objectKind), key(objectKey) {}
    int kind;
    CObjectID key;
};

// The job's payment-assumed flag was set.
DECLARE_EVENT(PaymentAssumedChangeEvent);

// Keyed by the object's key alone: the ids of a job file are unique across kinds.
class CPayments {
public:
    bool IsPaymentAssumed() const { return m_assumed; }
    // Marks and comments stay as they are.
    void SetPaymentAssumed(bool assumed) { m_assumed = assumed; }

    // The key's mark, else the payment-assumed flag.
    bool GetHasPaid(const CObjectID& key) const;
    // A value equal to the flag removes the key's mark: the flag answers for it.
    void SetHasPaid(const CObjectID& key, bool paid);
    // The key's comment, else the empty text.
    CStringW GetComment(const CObjectID& key) const;
    // A null or empty text removes the key's comment.
    void SetComment(const CObjectID& key, const CStringW* comment);

    void Clear();

    const std::map<CObjectID, bool>& GetMarks() const { return m_marks; }
    const std::map<CObjectID, CStringW>& GetComments() const { return m_comments; }

private:
    friend Archive& operator>>(Archive& ar, CPayments& payments);

    bool m_assumed = false;
    std::map<CObjectID, bool> m_marks;
    std::map<CObjectID, CStringW> m_comments;
};

// u16 schema 0x0100 | u8 payment assumed | u32 N, N x (id, u8 mark) | u32 M, M x (id, text)
// The reader clears the record first; a major version other than 1 raises
// Archive::BadSchema.
Archive& operator<<(Archive& ar, const CPayments& payments);
Archive& operator>>(Archive& ar, CPayments& payments);
