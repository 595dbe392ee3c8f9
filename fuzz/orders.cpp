// The reader of the job file's order list. A read may fail only with the archive failures;
// a list that reads must write back to bytes that read and write again unchanged.
//
// Orders whose Existence is 1 are dropped before the first write: they are never written,
// yet the schema word is chosen over them too, so a list holding one may legitimately
// change its schema word on the second pass.

#include "document/orders/order.h"
#include "foundation/archive.h"

#include <QByteArray>

#include <cstdint>
#include <cstdio>
#include <cstdlib>

namespace {

QByteArray written(CJobOrders& orders)
{
    ArchiveMemory ar(256);
    ar << orders;
    return QByteArray(reinterpret_cast<const char*>(ar.GetBuffer()), int(ar.GetSize()));
}

void dropUnwritten(CJobOrders& orders)
{
    for (int i = orders.GetCount() - 1; i >= 0; --i)
        if (orders.GetAt(i).Existence == 1)
            orders.RemoveAt(i);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    QByteArray input(reinterpret_cast<const char*>(data), int(size));
    QByteArray first;
    try {
        ArchiveMemory ar(input.data(), input.size());
        CJobOrders orders;
        ar >> orders;
        dropUnwritten(orders);
        first = written(orders);
    } catch (const Archive::Exception&) {
        return 0;
    }

    CJobOrders again;
    ArchiveMemory ar(first.data(), first.size());
    ar >> again;
    if (written(again) != first) {
        std::fprintf(stderr, "a written order list does not read back to the same bytes\n");
        std::abort();
    }
    return 0;
}
