/*
 * Keeps pre-order items in memory by object, and turns them, order codes and id-to-text tables
 * into archive records and back. The table writers and readers go through WriteIdTable and
 * ReadIdTable, which handle the schema, the count and the ids and leave each value to a callback;
 * tables of codes end in WriteOrderCode and ReadOrderCode. The records carry counts but no byte
 * lengths, so a reader has to take exactly the fields its writer put, in the same order. Two
 * counters shared by the whole process supply new keys, and a load must set them before new keys
 * are drawn.
 */
#include "document/orders/preordertables.h"

#include "foundation/archive.h"

#include <QtEndian>

namespace {

constexpr WORD kCodeSchema = 0x0100;
constexpr WORD kCodeSchemaWithLineTexts = 0x0200;
constexpr WORD kTableSchema = 0x0100;

// Process-wide: every job-file document of the process draws from them.
int g_lastItemKey = 0;
int g_lastSetKey = 0;

// Fixed-size fields whose short read names this reader.
DWORD ReadDword(Archive& ar)
{
    BYTE bytes[4];
    if (ar.Read(bytes, sizeof bytes) != sizeof bytes)
        ARCHIVE_EOF();
    // The low byte comes first whatever the byte order of the host: 2C 01 00 00 gives 300.
    return qFromLittleEndian<quint32>(bytes);
}

WORD ReadWord(Archive& ar)
{
    BYTE bytes[2];
    if (ar.Read(bytes, sizeof bytes) != sizeof bytes)
        ARCHIVE_EOF();
    return qFromLittleEndian<quint16>(bytes);
}

// The high byte is the major version: 0x0200 gives 2. The minor byte is dropped, so 0x0105 is
// accepted wherever 0x0100 is.
int ReadSchemaMajor(Archive& ar) { return ReadWord(ar) >> 8; }

void ReadTableSchema(Archive& ar)
{
    if (ReadSchemaMajor(ar) != (kTableSchema >> 8))
        THROW_BAD_SCHEMA();
}

// A count below 1 reads no entries.
LONG ReadCount(Archive& ar) { return LONG(ReadDword(ar)); }

bool NeedsLineTexts(const COrderCodeLine& line)
{
    // The cast turns a negative count into a large one, so -1 needs the longer form as 2 does.
    // Counts 0 and 1 do not; in a 0x0100 record neither is stored, and the reader sets 1.
    return !line.extraText.empty() || DWORD(line.copies) > 1 || !line.GetAttributesText().empty();
}

CObjectID Decimal(int value) { return CObjectID(QString::number(value)); }

// schema 0x0100 | u32 count | per entry: the id, then what writeValue puts of its value
template <typename Table, typename WriteValue>
void WriteIdTable(Archive& ar, const Table& table, WriteValue writeValue)
{
    ar.WriteSchema(kTableSchema);
    ar << DWORD(table.size());
    for (const auto& entry : table) {
        ar << entry.first;
        writeValue(entry.second);
    }
}

// What WriteIdTable wrote: readValue reads the value of each id.
template <typename ReadValue>
void ReadIdTable(Archive& ar, ReadValue readValue)
{
    ReadTableSchema(ar);
    const LONG count = ReadCount(ar);
    for (LONG i = 0; i < count; ++i) {
        CObjectID id;
        ar >> id;
        readValue(id);
    }
}

} // namespace

PreOrderItems PreOrderObjectTable::Get(const COrderObject& object) const
{
    const auto found = m_entries.find(object);
    return found == m_entries.end() ? PreOrderItems() : found->second;
}

bool PreOrderObjectTable::ContainsKey(const CObjectID& key) const
{
    // The kind is ignored. Two ids match when neither orders before the other, so the test follows
    // the order of the ids, not an exact comparison.
    for (const auto& entry : m_entries)
        if (!(entry.first.key < key) && !(key < entry.first.key))
            return true;
    return false;
}

// The empty id is not the least of the order (numeric ids come first), so a kind's range
// has no cheap lower bound: walk the table.
PreOrderItemsById PreOrderObjectTable::SelectType(int kind) const
{
    PreOrderItemsById selected;
    for (const auto& entry : m_entries)
        if (entry.first.kind == kind)
            selected.Set(entry.first.key, entry.second);
    return selected;
}

// An object's items are replaced as a whole: if object 5 holds items 1 and 2 and the map gives it
// item 3, it ends with item 3 alone.
void PreOrderObjectTable::MergeType(int kind, const PreOrderItemsById& items)
{
    for (const auto& entry : items)
        Set(COrderObject(kind, entry.first), entry.second);
}

QList<COrderObject> PreOrderObjectTable::GetKeys() const
{
    QList<COrderObject> keys;
    keys.reserve(int(m_entries.size()));
    for (const auto& entry : m_entries)
        keys.append(entry.first);
    return keys;
}

OrderCodeById FlattenPreOrderItems(const PreOrderItemsById& items)
{
    OrderCodeById flat;
    for (const auto& object : items) {
        // The index creates the entry before any item is seen, so an object without items still
        // appears in the result.
        COrderCode& code = flat[object.first];
        for (const COrderCode& item : object.second)
            code.Append(item);
    }
    return flat;
}

// The counter holds the last key given out, not the next one: after SetPreOrderKeyCounters(7, 2)
// the next item key is "8" and the next set key "3".
CObjectID NextPreOrderItemKey() { return Decimal(++g_lastItemKey); }
CObjectID NextOrderSetKey() { return Decimal(++g_lastSetKey); }

void SetPreOrderKeyCounters(int itemCounter, int setCounter)
{
    g_lastItemKey = itemCounter;
    g_lastSetKey = setCounter;
}

void WriteOrderCode(Archive& ar, const COrderCode& code)
{
    // The schema stands once at the head and governs every line, so a single line that needs the
    // longer form moves the whole record to 0x0200. This has to be known before the first byte is
    // written.
    bool lineTexts = false;
    for (int i = 0; i < code.GetCount() && !lineTexts; ++i)
        lineTexts = NeedsLineTexts(code.GetAt(i));
    ar.WriteSchema(lineTexts ? kCodeSchemaWithLineTexts : kCodeSchema);
    ar << DWORD(code.GetCount());
    for (const COrderCodeLine& line : code.lines) {
        ar << line.packageCode;
        if (lineTexts) {
            ar << line.extraText << line.GetAttributesText();
            // The low 16 bits are stored and read back as signed: -1 goes out as 0xFFFF and
            // returns as -1. Counts from -32768 to 32767 survive the round trip.
            ar << WORD(DWORD(line.copies) & 0xFFFF);
        }
        ar << DWORD(line.items.size());
        for (const COrderCodeItem& item : line.items)
            ar << LONG(item.kind) << item.code << LONG(item.copies);
    }
}

void ReadOrderCode(Archive& ar, COrderCode& code)
{
    // Cleared before the schema is checked, so a record that fails leaves none of the old lines
    // behind, though lines read before the failure stay.
    code.lines.clear();
    const int major = ReadSchemaMajor(ar);
    if (major != 1 && major != 2)
        THROW_BAD_SCHEMA();
    const LONG lines = ReadCount(ar);
    for (LONG i = 0; i < lines; ++i) {
        CStringW packageCode;
        ar >> packageCode;
        COrderCodeLine line;
        if (major == 2) {
            CStringW extraText, attributes;
            ar >> extraText >> attributes;
            const SHORT copies = SHORT(ReadWord(ar));
            // The constructor takes the extra text ahead of the package code, while the record
            // stores the package code first.
            line = COrderCodeLine(extraText, packageCode, attributes, copies);
        } else {
            line.packageCode = packageCode;
            line.copies = 1;
        }
        const LONG items = ReadCount(ar);
        for (LONG j = 0; j < items; ++j) {
            COrderCodeItem item;
            // The detour through LONG restores the sign: 0xFFFFFFFF becomes -1.
            item.kind = int(LONG(ReadDword(ar)));
            ar >> item.code;
            item.copies = int(LONG(ReadDword(ar)));
            line.items.append(item);
        }
        code.Add(line);
    }
}

void WriteOrderCodeTable(Archive& ar, const OrderCodeById& table)
{
    WriteIdTable(ar, table, [&ar](const COrderCode& code) { WriteOrderCode(ar, code); });
}

void ReadOrderCodeTable(Archive& ar, OrderCodeById& table)
{
    table.clear();
    ReadIdTable(ar, [&](const CObjectID& id) {
        COrderCode code;
        ReadOrderCode(ar, code);
        table[id] = code;
    });
}

void WritePreOrderItemTable(Archive& ar, const PreOrderItemsById& table)
{
    WriteIdTable(ar, table, [&ar](const PreOrderItems& items) {
        ar << DWORD(items.size());
        for (auto item = items.cbegin(); item != items.cend(); ++item) {
            ar << item.key();
            WriteOrderCode(ar, item.value());
        }
    });
}

void ReadPreOrderItemTable(Archive& ar, PreOrderItemsById& table)
{
    table.clear();
    ReadIdTable(ar, [&](const CObjectID& id) {
        PreOrderItems items;
        const LONG count = ReadCount(ar);
        for (LONG j = 0; j < count; ++j) {
            CObjectID key;
            ar >> key;
            COrderCode code;
            ReadOrderCode(ar, code);
            items.insert(key, code);
        }
        // Set even when the item count was 0, so an object without items survives a save and a
        // load.
        table.Set(id, items);
    });
}

void WriteIdTextTable(Archive& ar, const IdTextById& table)
{
    WriteIdTable(ar, table, [&ar](const CStringW& text) { ar << text; });
}

void ReadIdTextTable(Archive& ar, IdTextById& table)
{
    table.clear();
    ReadIdTable(ar, [&](const CObjectID& id) {
        CStringW text;
        ar >> text;
        table[id] = text;
    });
}
