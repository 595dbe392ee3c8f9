#pragma once

// What every record-reader target checks: a read fails only in the ways the reader
// documents (the archive failures, and the CMyException codes the target tolerates), and
// what it reads writes to bytes that read and write again unchanged.

#include "foundation/archive.h"
#include "foundation/myexception.h"

#include <QByteArray>

#include <cstdint>
#include <cstdio>
#include <cstdlib>

namespace fuzz {

using Tolerated = bool (*)(const CMyException&);

template <class T, class Read, class Write>
void CheckRoundTrip(const uint8_t* data, size_t size, Read read, Write write, Tolerated tolerated = nullptr)
{
    const auto written = [&write](T& value) {
        ArchiveMemory ar(256);
        write(ar, value);
        return QByteArray(reinterpret_cast<const char*>(ar.GetBuffer()), int(ar.GetSize()));
    };
    QByteArray input(reinterpret_cast<const char*>(data), int(size));
    QByteArray first;
    try {
        ArchiveMemory ar(input.data(), input.size());
        T value;
        read(ar, value);
        first = written(value);
    } catch (const Archive::Exception&) {
        return;
    } catch (const CMyException& e) {
        if (tolerated && tolerated(e))
            return;
        std::fprintf(stderr, "an undocumented failure: %s\n", e.what());
        std::abort();
    }

    T again;
    ArchiveMemory ar(first.data(), first.size());
    read(ar, again);
    if (written(again) != first) {
        std::fprintf(stderr, "a written record does not read back to the same bytes\n");
        std::abort();
    }
}

// The record's own archive operators.
template <class T>
void CheckRecord(const uint8_t* data, size_t size, Tolerated tolerated = nullptr)
{
    CheckRoundTrip<T>(
        data, size, [](Archive& ar, T& value) { ar >> value; }, [](Archive& ar, T& value) { ar << value; },
        tolerated);
}

} // namespace fuzz
