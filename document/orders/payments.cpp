#include "document/orders/payments.h"

#include "foundation/archive.h"
#include "foundation/archivecounted.h"

namespace {
constexpr WORD kPaymentsSchema = 0x0100;
} // namespace

bool CPayments::GetHasPaid(const CObjectID& key) const
{
    const auto mark = m_marks.find(key);
    return mark != m_marks.end() ? mark->second : m_assumed;
}

// A mark kept from before the flag changed stays until the key is marked again.
void CPayments::SetHasPaid(const CObjectID& key, bool paid)
{
    if (paid != m_assumed)
        m_marks[key] = paid;
    else
        m_marks.erase(key);
}

CStringW CPayments::GetComment(const CObjectID& key) const
{
    const auto comment = m_comments.find(key);
    return comment != m_comments.end() ? comment->second : CStringW();
}

void CPayments::SetComment(const CObjectID& key, const CStringW* comment)
{
    if (comment && !comment->empty())
        m_comments[key] = *comment;
    else
        m_comments.erase(key);
}

void CPayments::Clear()
{
    m_assumed = false;
    m_marks.clear();
    m_comments.clear();
}

Archive& operator<<(Archive& ar, const CPayments& payments)
{
    ar.WriteSchema(kPaymentsSchema);
    ar << BYTE(payments.IsPaymentAssumed() ? 1 : 0);
    ar << DWORD(payments.GetMarks().size());
    for (const auto& mark : payments.GetMarks())
        ar << mark.first << BYTE(mark.second ? 1 : 0);
    ar << DWORD(payments.GetComments().size());
    for (const auto& comment : payments.GetComments())
        ar << comment.first << comment.second;
    return ar;
}

// Entries go straight into the maps: a file keeps whatever marks it was written with, also
// those equal to the flag. The counts are signed on reading, so a negative one reads none.
Archive& operator>>(Archive& ar, CPayments& payments)
{
    payments.Clear();
    if ((ar.ReadSchema() >> 8) != 1)
        THROW_BAD_SCHEMA();
    BYTE assumed = 0;
    ar >> assumed;
    payments.m_assumed = assumed != 0;
    ReadCountedPairs<LONG, CObjectID, BYTE>(
        ar, [&payments](const CObjectID& key, BYTE paid) { payments.m_marks[key] = paid != 0; });
    ReadCountedPairs<LONG, CObjectID, CStringW>(
        ar, [&payments](const CObjectID& key, const CStringW& comment) { payments.m_comments[key] = comment; });
    return ar;
}
