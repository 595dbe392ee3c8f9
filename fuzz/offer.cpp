// The record readers of the job file's "@Products" and "@Offer" streams and of one product
// body. The first byte picks the reader, the rest is the stored record. A read may fail
// only with the archive failures; a record that reads must write back to bytes that read
// and write again unchanged.

#include "document/orders/offer.h"

#include <QList>
#include "roundtrip.h"

#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0)
        return 0;
    const uint8_t* record = data + 1;
    const size_t length = size - 1;
    switch (data[0] % 3) {
    case 0: fuzz::CheckRecord<CProduct>(record, length); break;
    case 1: fuzz::CheckRecord<QList<CProduct>>(record, length); break;
    case 2: fuzz::CheckRecord<COffer>(record, length); break;
    }
    return 0;
}
