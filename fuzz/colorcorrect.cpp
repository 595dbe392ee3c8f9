// Record readers of colour corrections, look-up table objects and sort specifications
// over arbitrary bytes: they may refuse the bytes, never misbehave on them.

#include "document/people/objectssort.h"
#include "foundation/archive.h"
#include "foundation/colorcorrect.h"
#include "imaging/lut.h"
#include "platform/storage/bytestreams.h"
#include "platform/variant.h"

#include <QByteArray>

#include <cstddef>
#include <cstdint>
#include <ios>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    QByteArray bytes(reinterpret_cast<const char*>(data), int(size));

    try {
        ArchiveMemory ar(bytes.data(), bytes.size());
        CColorCorrect correction;
        ar >> correction;
        VARIANT tables;
        correction.GetLookupTables(tables);
        ArchiveMemory out(64);
        out << correction;
    } catch (const std::ios_base::failure&) {
        // refused: the archive's own failures
    }

    try {
        ArchiveMemory ar(bytes.data(), bytes.size());
        CItemsSort sort;
        ar >> sort;
        ArchiveMemory out(64);
        out << sort;
    } catch (const std::ios_base::failure&) {
        // refused: the archive's own failures
    }

    CBytes_IStream stream(&bytes);
    ovuImage::LookupTablePtr table;
    if (SUCCEEDED(ovuImage::LoadLookupTableFromStream(&stream, &table))) {
        VARIANT v;
        table->GetTable(&v);
        QByteArray saved;
        CBytes_IStream target(&saved);
        ovuImage::SaveLookupTableToStream(table.get(), &target);
    }
    return 0;
}
