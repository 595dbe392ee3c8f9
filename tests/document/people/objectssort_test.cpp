/*
 * Checks the stored byte form of a sort specification and how it is read back. bytesOf and
 * readInto run the archive in the two directions, and the tests compare whole records written out
 * as hex text. One record is a two-byte schema, the flag, the value, a reserved field and four
 * keys; a key of kind 0 or -1 ends after its kind.
 */
#include "document/people/objectssort.h"
#include "foundation/archive.h"

#include "support/testsupport.h"

#include <gtest/gtest.h>

namespace {

using testsupport::hex;

QByteArray bytesOf(const CObjectsSort& sort)
{
    ArchiveMemory ar(64);
    ar << sort;
    return QByteArray(reinterpret_cast<const char*>(ar.GetBuffer()), int(ar.GetSize()));
}

// Takes its own copy of the bytes, since the archive is given a pointer to writable data.
void readInto(QByteArray bytes, CObjectsSort& sort)
{
    ArchiveMemory ar(bytes.data(), bytes.size());
    ar >> sort;
}

const char kDefaultForm[] = "00 01  01  00 00 00 00  00 00 00 00"
                            "  00 01 00 00 00 00  00 01 00 00 00 00  00 01 00 00 00 00  00 01 00 00 00 00";

CItemsSort twoKeys()
{
    CItemsSort sort;
    sort.Flag = false;
    sort.Value = 7;
    sort.Keys[0].Kind = 1;
    sort.Keys[0].Name = u"Last";
    sort.Keys[0].Number = 99; // not stored
    sort.Keys[2].Kind = 258;
    sort.Keys[2].Name = u"";
    sort.Keys[2].Ascending = false;
    return sort;
}

// Offsets the tests below rely on: the reserved field is bytes 7 to 10 and the first key starts at
// 11. Kind 258 is 0x0102, stored low byte first as 02 01 00 00.
const char kTwoKeysForm[] = "00 01  00  07 00 00 00  00 00 00 00"
                            "  00 01 01 00 00 00  04 4C 61 73 74  01"
                            "  00 01 00 00 00 00"
                            "  00 01 02 01 00 00  00  00"
                            "  00 01 00 00 00 00";

TEST(ObjectsSort, DefaultSpecificationForm)
{
    EXPECT_EQ(bytesOf(CObjectsSort()), hex(kDefaultForm));
    EXPECT_EQ(bytesOf(CFamiliesSort()), hex(kDefaultForm));
}

TEST(ObjectsSort, KeysInUseCarryNameAndDirection)
{
    EXPECT_EQ(bytesOf(twoKeys()), hex(kTwoKeysForm));

    CItemsSort read;
    readInto(hex(kTwoKeysForm), read);
    EXPECT_FALSE(read.Flag);
    EXPECT_EQ(read.Value, 7);
    EXPECT_EQ(read.Keys[0].Kind, 1);
    EXPECT_EQ(read.Keys[0].Name, u"Last");
    EXPECT_TRUE(read.Keys[0].Ascending);
    EXPECT_EQ(read.Keys[0].Number, 0);
    EXPECT_EQ(read.Keys[2].Kind, 258);
    EXPECT_FALSE(read.Keys[2].Ascending);
}

TEST(ObjectsSort, KeyNotInUseKeepsItsNameAndDirectionWhenRead)
{
    // A key stored without name and direction leaves the object's old ones in place, so reading
    // does not reset such a key first.
    CObjectsSort sort;
    sort.Keys[1].Name = u"kept";
    sort.Keys[1].Ascending = false;
    sort.Keys[1].Kind = 5;
    // Key 2 of the stored form has kind -1.
    readInto(hex("00 01  01  00 00 00 00  00 00 00 00"
                 "  00 01 00 00 00 00  00 01 FF FF FF FF  00 01 00 00 00 00  00 01 00 00 00 00"),
             sort);
    EXPECT_EQ(sort.Keys[1].Kind, -1);
    EXPECT_EQ(sort.Keys[1].Name, u"kept");
    EXPECT_FALSE(sort.Keys[1].Ascending);
}

TEST(ObjectsSort, ReservedFieldIsIgnored)
{
    QByteArray bytes = hex(kTwoKeysForm);
    bytes.replace(7, 4, hex("DE AD BE EF"));
    CItemsSort read;
    readInto(bytes, read);
    // Writing the record again gives zeros there, so the odd bytes were not kept.
    EXPECT_EQ(bytesOf(read), hex(kTwoKeysForm));
}

TEST(ObjectsSort, BadSchemaAndShortRecords)
{
    const QByteArray good = hex(kTwoKeysForm);
    QByteArray outer = good;
    outer[1] = 0x02;
    QByteArray key = good;
    key[12] = 0x00; // first key's major version 0
    for (const QByteArray& bytes : {outer, key}) {
        CObjectsSort sort;
        EXPECT_THROW(readInto(bytes, sort), Archive::BadSchema);
    }
    // The record has 43 bytes, and cutting it at any length from 0 to 42 must throw.
    for (int length = 0; length < good.size(); ++length) {
        CObjectsSort sort;
        EXPECT_THROW(readInto(good.left(length), sort), Archive::EndOfFile) << length;
    }
}

TEST(ObjectsSort, ResetRestoresDefaults)
{
    CItemsSort sort = twoKeys();
    sort.Reset();
    EXPECT_EQ(bytesOf(sort), hex(kDefaultForm));
    EXPECT_TRUE(sort.Flag);
    for (const CObjectsSort::Key& key : sort.Keys) {
        EXPECT_EQ(key.Kind, 0);
        EXPECT_EQ(key.Number, 0);
        EXPECT_TRUE(key.Name.empty());
        EXPECT_TRUE(key.Ascending);
    }
}

} // namespace
