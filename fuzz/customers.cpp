// The record readers of the job file's customers: one entry, or a whole "@List" stream with
// its store schema word. The first byte picks the reader, the rest is the stored bytes. A
// read may fail only with the archive failures; an entry or list that reads must write back
// to bytes that read and write again unchanged.

#include "document/orders/customerslist.h"
#include "foundation/archive.h"

#include <QByteArray>

#include <cstdint>
#include <cstdio>
#include <cstdlib>

namespace {

struct Entry {
    static QByteArray Read(Archive& ar)
    {
        CCustomerRecord record;
        ReadCustomerRecord(ar, record);
        ArchiveMemory out(256);
        WriteCustomerRecord(out, record);
        return QByteArray(reinterpret_cast<const char*>(out.GetBuffer()), int(out.GetSize()));
    }
};

struct Stream {
    static QByteArray Read(Archive& ar)
    {
        if ((ar.ReadSchema() >> 8) != 1)
            return QByteArray();
        CCustomersList list;
        ReadCustomersList(ar, list);
        ArchiveMemory out(256);
        out.WriteSchema(0x0100);
        WriteCustomersList(out, list);
        return QByteArray(reinterpret_cast<const char*>(out.GetBuffer()), int(out.GetSize()));
    }
};

template <class Reader>
void check(const uint8_t* data, size_t size)
{
    QByteArray input(reinterpret_cast<const char*>(data), int(size));
    QByteArray first;
    try {
        ArchiveMemory ar(input.data(), input.size());
        first = Reader::Read(ar);
    } catch (const Archive::Exception&) {
        return;
    }
    if (first.isEmpty())
        return;

    // What was written must read back; one more pass may not change a byte.
    ArchiveMemory ar(first.data(), first.size());
    if (Reader::Read(ar) != first) {
        std::fprintf(stderr, "written customers do not read back to the same bytes\n");
        std::abort();
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0)
        return 0;
    if (data[0] % 2 == 0)
        check<Entry>(data + 1, size - 1);
    else
        check<Stream>(data + 1, size - 1);
    return 0;
}
