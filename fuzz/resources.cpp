// The record readers of the job resources: the background list and the aspect-ratio list.
// The first byte picks the reader, the rest is the stored record. A read may fail only
// with the archive failures; a record that reads must write back to bytes that read and
// write again unchanged.

#include "document/resources/aspectratios.h"
#include "document/resources/backgroundlist.h"
#include "roundtrip.h"

#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0)
        return 0;
    const uint8_t* record = data + 1;
    const size_t length = size - 1;
    switch (data[0] % 2) {
    case 0: fuzz::CheckRecord<CBackgroundList>(record, length); break;
    case 1: fuzz::CheckRecord<CAspectRatioList>(record, length); break;
    }
    return 0;
}
