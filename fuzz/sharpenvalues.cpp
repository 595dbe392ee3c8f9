// The sharpening record's stream form, as image records and setups embed it. A read may
// fail only with the archive failures; a record that reads must write back to bytes that
// read and write again unchanged.

#include "document/images/sharpenvalues.h"

#include "roundtrip.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzz::CheckRecord<CSharpenValues>(data, size);
    return 0;
}
