// The record readers of the job resources: the background list and the aspect-ratio list.
// The first byte picks the reader, the rest is the stored record. A read may fail only
// with the archive failures; a record that reads must write back to bytes that read and
// write again unchanged.

#include "document/resources/aspectratios.h"
#include "document/resources/backgroundlist.h"
#include "foundation/archive.h"

#include <QByteArray>

#include <cstdint>
#include <cstdio>
#include <cstdlib>

namespace {

template <class T>
QByteArray written(const T& value)
{
    ArchiveMemory ar(256);
    ar << value;
    return QByteArray(reinterpret_cast<const char*>(ar.GetBuffer()), int(ar.GetSize()));
}

template <class T>
void check(const uint8_t* data, size_t size)
{
    QByteArray input(reinterpret_cast<const char*>(data), int(size));
    QByteArray first;
    try {
        ArchiveMemory ar(input.data(), input.size());
        T value;
        ar >> value;
        first = written(value);
    } catch (const Archive::Exception&) {
        return;
    }

    // What was written must read back; one more pass may not change a byte.
    T again;
    ArchiveMemory ar(first.data(), first.size());
    ar >> again;
    if (written(again) != first) {
        std::fprintf(stderr, "a written record does not read back to the same bytes\n");
        std::abort();
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0)
        return 0;
    const uint8_t* record = data + 1;
    const size_t length = size - 1;
    switch (data[0] % 2) {
    case 0: check<CBackgroundList>(record, length); break;
    case 1: check<CAspectRatioList>(record, length); break;
    }
    return 0;
}
