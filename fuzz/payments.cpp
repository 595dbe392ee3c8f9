// The readers of the job file's payments: the record alone and the stream "@Table" of
// "@Payments" (the store's schema word before the record). The first byte picks the reader,
// the rest is the stored bytes. A read may fail only with the archive failures; a record
// that reads must write back to bytes that read and write again unchanged.

#include "document/orders/payments.h"
#include "document/orders/paymentswkz.h"
#include "foundation/archive.h"

#include <QByteArray>

#include <cstdint>
#include <cstdio>
#include <cstdlib>

namespace {

using Reader = void (*)(Archive&, CPayments&);
using Writer = void (*)(Archive&, const CPayments&);

void ReadRecord(Archive& ar, CPayments& payments) { ar >> payments; }
void WriteRecord(Archive& ar, const CPayments& payments) { ar << payments; }

QByteArray written(Writer write, const CPayments& payments)
{
    ArchiveMemory ar(256);
    write(ar, payments);
    return QByteArray(reinterpret_cast<const char*>(ar.GetBuffer()), int(ar.GetSize()));
}

void check(Reader read, Writer write, const uint8_t* data, size_t size)
{
    QByteArray input(reinterpret_cast<const char*>(data), int(size));
    QByteArray first;
    try {
        ArchiveMemory ar(input.data(), input.size());
        CPayments payments;
        read(ar, payments);
        first = written(write, payments);
    } catch (const Archive::Exception&) {
        return;
    }

    // What was written must read back; one more pass may not change a byte.
    CPayments again;
    ArchiveMemory ar(first.data(), first.size());
    read(ar, again);
    if (written(write, again) != first) {
        std::fprintf(stderr, "written payments do not read back to the same bytes\n");
        std::abort();
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0)
        return 0;
    if (data[0] % 2 == 0)
        check(ReadRecord, WriteRecord, data + 1, size - 1);
    else
        check(ReadPaymentsTable, WritePaymentsTable, data + 1, size - 1);
    return 0;
}
