// The reader of the price list, as job files and the profile keep it. A read may fail only
// with the archive failures or the duplicate code's E_INVALIDARG; a price list that reads
// must write back to bytes that read and write again unchanged.

#include "document/orders/packages.h"
#include "foundation/archive.h"
#include "foundation/myexception.h"

#include <QByteArray>

#include <cstdint>
#include <cstdio>
#include <cstdlib>

namespace {

QByteArray written(const CPackages& packages)
{
    ArchiveMemory ar(256);
    ar << packages;
    return QByteArray(reinterpret_cast<const char*>(ar.GetBuffer()), int(ar.GetSize()));
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    QByteArray input(reinterpret_cast<const char*>(data), int(size));
    QByteArray first;
    try {
        ArchiveMemory ar(input.data(), input.size());
        CPackages packages;
        ar >> packages;
        first = written(packages);
    } catch (const Archive::Exception&) {
        return 0;
    } catch (const CMyException& e) {
        if (e.code != E_INVALIDARG) {
            std::fprintf(stderr, "an undocumented failure: %s\n", e.what());
            std::abort();
        }
        return 0;
    }

    CPackages again;
    ArchiveMemory ar(first.data(), first.size());
    ar >> again;
    if (written(again) != first) {
        std::fprintf(stderr, "a written price list does not read back to the same bytes\n");
        std::abort();
    }
    return 0;
}
