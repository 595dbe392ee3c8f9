// The reader of the price list, as job files and the profile keep it. A read may fail only
// with the archive failures or the duplicate code's E_INVALIDARG; a price list that reads
// must write back to bytes that read and write again unchanged.

#include "document/orders/packages.h"
#include "roundtrip.h"

#include <cstdint>

namespace {

// A code that comes twice.
bool DuplicateCode(const CMyException& e)
{
    return e.code == E_INVALIDARG;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzz::CheckRecord<CPackages>(data, size, DuplicateCode);
    return 0;
}
