/*
 * Keeps a job file's payment-assumed flag, paid marks and payment comments in one record in memory
 * and moves that record to and from a stream of the job file. Load and Save carry it whole, behind
 * a schema word; in between, the getters answer from memory. Each setter changes the record first,
 * then fires its event and marks the context dirty, so the new value is in place when the event
 * goes out.
 */
#include "document/orders/paymentswkz.h"

#include "document/store/wkzstorecontext.h"
#include "foundation/archive.h"

namespace {

constexpr WORD kStoreSchema = 0x0100;

QString PaymentsStorageName() { return QStringLiteral("@Payments"); }
QString TableStreamName() { return QStringLiteral("@Table"); }

} // namespace

void ReadPaymentsTable(Archive& ar, CPayments& payments)
{
    // Only the high byte decides: 0x0100 and 0x0103 pass, 0x0200 raises. The check precedes the
    // record, so payments is not touched on a refusal.
    if ((ar.ReadSchema() >> 8) != 1)
        THROW_BAD_SCHEMA();
    ar >> payments;
}

void WritePaymentsTable(Archive& ar, const CPayments& payments)
{
    ar.WriteSchema(kStoreSchema);
    ar << payments;
}

CPaymentsWkz::~CPaymentsWkz() = default;

// A job file without "@Payments/@Table" keeps the cleared record.
void CPaymentsWkz::Load()
{
    // Nothing is cleared here, so Reset has to come first when the part already holds another
    // job's record.
    StreamPtr stream = m_context.OpenStoredStream(PaymentsStorageName(), TableStreamName());
    if (!stream)
        return;
    ArchiveStream ar(std::move(stream));
    ReadPaymentsTable(ar, m_payments);
}

// Cut after writing: a shorter record must not leave an older one's tail behind it.
void CPaymentsWkz::Save()
{
    const StoragePtr storage = m_context.OpenStorage(m_context.GetRootStorage(), PaymentsStorageName(), true);
    m_context.WriteWholeStream(storage, TableStreamName(), [&](Archive& ar) {
        WritePaymentsTable(ar, m_payments);
    });
}

// Unlike the setters, this neither fires an event nor marks the context dirty.
void CPaymentsWkz::Reset() { m_payments.Clear(); }

void CPaymentsWkz::SetPaymentAssumed(bool assumed)
{
    m_payments.SetPaymentAssumed(assumed);
    m_context.FireEvent(PaymentAssumedChangeEvent());
    m_context.SetDirty();
}

bool CPaymentsWkz::IsPaymentAssumed() { return m_payments.IsPaymentAssumed(); }

void CPaymentsWkz::SetObjectHasPaid(const COrderObject& object, bool paid, const CStringW&)
{
    m_payments.SetHasPaid(object.key, paid);
    m_context.FireEvent(ObjectPaymentChangeEvent(object.kind, object.key));
    m_context.SetDirty();
}

bool CPaymentsWkz::GetObjectHasPaid(const COrderObject& object, const CStringW&)
{
    return m_payments.GetHasPaid(object.key);
}

void CPaymentsWkz::SetObjectPaymentComment(const COrderObject& object, const CStringW* comment, const CStringW&)
{
    m_payments.SetComment(object.key, comment);
    m_context.FireEvent(ObjectPaymentChangeEvent(object.kind, object.key));
    m_context.SetDirty();
}

CStringW CPaymentsWkz::GetObjectPaymentComment(const COrderObject& object, const CStringW&)
{
    return m_payments.GetComment(object.key);
}
