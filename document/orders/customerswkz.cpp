// The customers of a job file: one list, read whole when the file is opened and written
// whole on every save into the "@List" stream of "@Customers2".

#include "document/orders/customerswkz.h"

#include "document/details/details.h"
#include "document/store/wkzstorecontext.h"
#include "foundation/archive.h"

namespace {

const QString kStorage = QStringLiteral("@Customers2");
const QString kList = QStringLiteral("@List");
constexpr WORD kStoreSchema = 0x0100;

} // namespace

CCustomersWkz::~CCustomersWkz() = default;

// "@Customers2/@List": u16 store schema 0x0100 | the list
void CCustomersWkz::Load()
{
    StreamPtr stream = m_context.OpenStoredStream(kStorage, kList);
    if (!stream)
        return;
    ArchiveStream ar(std::move(stream));
    if ((ar.ReadSchema() >> 8) != (kStoreSchema >> 8))
        throw Archive::BadSchema("documentcustomerswkz", 33);
    ReadCustomersList(ar, m_list);
}

// Cut after the list, so that customers removed since an earlier, longer save do not stay
// behind it.
void CCustomersWkz::Save()
{
    const StoragePtr storage = m_context.OpenStorage(m_context.GetRootStorage(), kStorage, true);
    m_context.WriteWholeStream(storage, kList, [&](Archive& ar) {
        ar.WriteSchema(kStoreSchema);
        WriteCustomersList(ar, m_list);
    });
}

void CCustomersWkz::Reset()
{
    m_list.Clear();
}

bool CCustomersWkz::CustomerKeyExists(const CStringW& key)
{
    return m_list.ContainsKey(key);
}

CObjectID CCustomersWkz::FindCustomerByKey(const CStringW& key)
{
    return m_list.GetByKey(key).CustomerID;
}

QList<CObjectID> CCustomersWkz::FindCustomersByUsername(const CStringW&)
{
    return {};
}

QList<CObjectID> CCustomersWkz::SearchCustomers(const CStringW&)
{
    return {};
}

CObjectID CCustomersWkz::AddCustomer(const CCustomerRecord& customer, bool)
{
    CCustomerRecord record = customer;
    record.CustomerID = NewGuidId().text();
    m_list.Add(record);
    m_context.SetDirty();
    return record.CustomerID;
}

CCustomerRecord CCustomersWkz::GetCustomer(const CObjectID& customer)
{
    return m_list.GetById(customer.text());
}

void CCustomersWkz::SetCustomer(const CObjectID& customer, const CCustomerRecord& record)
{
    m_list.Set(customer.text(), record);
    m_context.SetDirty();
    m_context.FireEvent(CustomerChangeEvent(customer, record.CustomerKey));
}

void CCustomersWkz::RemoveCustomer(const CObjectID& customer)
{
    if (!m_list.ContainsId(customer.text()))
        return;
    m_list.Remove(customer.text());
    m_context.SetDirty();
}

QList<CObjectID> CCustomersWkz::GetCustomers()
{
    QList<CObjectID> ids;
    ids.reserve(m_list.GetCount());
    for (auto position = m_list.GetFirst(CCustomersList::ListOrder); position.IsValid();
         position = m_list.GetNext(position))
        ids.append(m_list.GetAt(position).CustomerID);
    return ids;
}
