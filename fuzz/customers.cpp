// The record readers of the job file's customers: one entry, or a whole "@List" stream with
// its store schema word. The first byte picks the reader, the rest is the stored bytes. A
// read may fail only with the archive failures; an entry or list that reads must write back
// to bytes that read and write again unchanged.

#include "document/orders/customerslist.h"
#include "roundtrip.h"

#include <cstdint>

namespace {

void ReadEntry(Archive& ar, CCustomerRecord& record) { ReadCustomerRecord(ar, record); }
void WriteEntry(Archive& ar, const CCustomerRecord& record) { WriteCustomerRecord(ar, record); }

// "@List": the store's schema word, then the list.
void ReadStream(Archive& ar, CCustomersList& list)
{
    if ((ar.ReadSchema() >> 8) != 1)
        THROW_BAD_SCHEMA();
    ReadCustomersList(ar, list);
}
void WriteStream(Archive& ar, const CCustomersList& list)
{
    ar.WriteSchema(0x0100);
    WriteCustomersList(ar, list);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0)
        return 0;
    if (data[0] % 2 == 0)
        fuzz::CheckRoundTrip<CCustomerRecord>(data + 1, size - 1, ReadEntry, WriteEntry);
    else
        fuzz::CheckRoundTrip<CCustomersList>(data + 1, size - 1, ReadStream, WriteStream);
    return 0;
}
