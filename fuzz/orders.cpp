// The readers of the job file's orders: the order list and the remembered identifications
// ("@ItemIdentifies"), each run on the whole input. A read may fail only with the archive
// failures; what reads must write back to bytes that read and write again unchanged.
//
// Orders whose Existence is 1 are dropped before the first write: they are never written,
// yet the schema word is chosen over them too, so a list holding one may legitimately
// change its schema word on the second pass.

#include "document/orders/order.h"
#include "document/orders/orderswkz.h"
#include "roundtrip.h"

#include <cstdint>

namespace {

void ReadWritten(Archive& ar, CJobOrders& orders)
{
    ar >> orders;
    for (int i = orders.GetCount() - 1; i >= 0; --i)
        if (orders.GetAt(i).Existence == 1)
            orders.RemoveAt(i);
}
void Write(Archive& ar, CJobOrders& orders) { ar << orders; }

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzz::CheckRoundTrip<CJobOrders>(data, size, ReadWritten, Write);
    fuzz::CheckRoundTrip<CIdentifiedLookups>(data, size, ReadItemIdentifies, WriteItemIdentifies);
    return 0;
}
