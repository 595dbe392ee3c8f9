#pragma once

// Writing a record into bytes and reading it back from bytes, for the record tables.

#include "foundation/archive.h"

#include <QByteArray>

template <class Record>
QByteArray WriteRecord(const Record& record)
{
    ArchiveMemory ar(64);
    ar << record;
    return QByteArray(reinterpret_cast<const char*>(ar.GetBuffer()), int(ar.GetSize()));
}

// Reads the record from the bytes and gives the number of bytes it took.
template <class Record>
int ReadRecord(const QByteArray& bytes, Record& record)
{
    QByteArray buffer = bytes;
    ArchiveMemory ar(buffer.data(), buffer.size());
    ar >> record;
    return int(ar.GetPosition());
}
