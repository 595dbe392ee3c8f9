// The readers of the job file's payments: the record alone and the stream "@Table" of
// "@Payments" (the store's schema word before the record). The first byte picks the reader,
// the rest is the stored bytes. A read may fail only with the archive failures; a record
// that reads must write back to bytes that read and write again unchanged.

#include "document/orders/payments.h"
#include "document/orders/paymentswkz.h"
#include "roundtrip.h"

#include <cstdint>

namespace {

void ReadRecord(Archive& ar, CPayments& payments) { ar >> payments; }
void WriteRecord(Archive& ar, const CPayments& payments) { ar << payments; }

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0)
        return 0;
    if (data[0] % 2 == 0)
        fuzz::CheckRoundTrip<CPayments>(data + 1, size - 1, ReadRecord, WriteRecord);
    else
        fuzz::CheckRoundTrip<CPayments>(data + 1, size - 1, ReadPaymentsTable, WritePaymentsTable);
    return 0;
}
