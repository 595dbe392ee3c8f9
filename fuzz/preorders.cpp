// The record readers of the job file's pre-orders: an order code, the order-code table (the
// flat streams), the pre-order item table (the items streams) and the id-text table (the
// set names). The first byte picks the reader, the rest is the stored bytes. A read may fail
// only with the archive failures; what reads must write back to bytes that read and write
// again unchanged.
//
// Attribute values holding control characters other than tab and line breaks are left out
// of the check: the attribute text drops those, so such values are not carried as they were.

#include "document/orders/preordertables.h"
#include "roundtrip.h"

#include <cstdint>

namespace {

void ReadCode(Archive& ar, COrderCode& code) { ReadOrderCode(ar, code); }
void WriteCode(Archive& ar, const COrderCode& code) { WriteOrderCode(ar, code); }
void ReadCodes(Archive& ar, OrderCodeById& table) { ReadOrderCodeTable(ar, table); }
void WriteCodes(Archive& ar, const OrderCodeById& table) { WriteOrderCodeTable(ar, table); }
void ReadItems(Archive& ar, PreOrderItemsById& table) { ReadPreOrderItemTable(ar, table); }
void WriteItems(Archive& ar, const PreOrderItemsById& table) { WritePreOrderItemTable(ar, table); }
void ReadTexts(Archive& ar, IdTextById& table) { ReadIdTextTable(ar, table); }
void WriteTexts(Archive& ar, const IdTextById& table) { WriteIdTextTable(ar, table); }

bool Carried(const COrderCode& code)
{
    for (const COrderCodeLine& line : code.lines)
        for (const auto& group : line.attributes)
            for (const auto& entry : group.second)
                for (const char16_t c : entry.second)
                    if (c < u' ' && c != u'\t' && c != u'\n' && c != u'\r')
                        return false;
    return true;
}
bool Carried(const OrderCodeById& table)
{
    for (const auto& entry : table)
        if (!Carried(entry.second))
            return false;
    return true;
}
bool Carried(const PreOrderItemsById& table)
{
    for (const auto& object : table)
        for (const COrderCode& code : object.second)
            if (!Carried(code))
                return false;
    return true;
}

template <class T, class Read, class Write>
void Check(const uint8_t* data, size_t size, Read read, Write write)
{
    QByteArray input(reinterpret_cast<const char*>(data), int(size));
    try {
        ArchiveMemory ar(input.data(), input.size());
        T value;
        read(ar, value);
        if (!Carried(value))
            return;
    } catch (const Archive::Exception&) {
        return;
    }
    fuzz::CheckRoundTrip<T>(data, size, read, write);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0)
        return 0;
    switch (data[0] % 4) {
    case 0:
        Check<COrderCode>(data + 1, size - 1, ReadCode, WriteCode);
        break;
    case 1:
        Check<OrderCodeById>(data + 1, size - 1, ReadCodes, WriteCodes);
        break;
    case 2:
        Check<PreOrderItemsById>(data + 1, size - 1, ReadItems, WriteItems);
        break;
    default:
        fuzz::CheckRoundTrip<IdTextById>(data + 1, size - 1, ReadTexts, WriteTexts);
        break;
    }
    return 0;
}
