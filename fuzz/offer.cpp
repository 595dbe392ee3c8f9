// The record readers of the job file's "@Products" and "@Offer" streams and of one product
// body. The first byte picks the reader, the rest is the stored record. A read may fail
// only with the archive failures; a record that reads must write back to bytes that read
// and write again unchanged.

#include "document/orders/offer.h"
#include "foundation/archive.h"

#include <QByteArray>
#include <QList>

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
    switch (data[0] % 3) {
    case 0: check<CProduct>(record, length); break;
    case 1: check<QList<CProduct>>(record, length); break;
    case 2: check<COffer>(record, length); break;
    }
    return 0;
}
