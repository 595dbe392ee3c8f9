/*
 * Pins down the byte form of offers and product lists in an archive, and how an offer finds its
 * packages. Written and Read each carry one value through an ArchiveMemory, and the hex texts
 * kOfferBytes and kProductsBytes are the fixed forms that the tests compare with, cut short or
 * patch. The offsets beside those texts must move with them, since the schema test changes bytes
 * at these places. The last tests need no archive: they check look-up by code and copying.
 */
#include "offercontract.h"

#include "document/orders/offer.h"
#include "foundation/archive.h"
#include "support/testsupport.h"

#include <QByteArray>

#include <gtest/gtest.h>

#include <string>

using offertest::Package;
using offertest::W;
using testsupport::hex;
using testsupport::hexText;

namespace {

// The bytes are copied into the result, because the archive and its buffer end with this function.
// The 64 is no upper limit: the two-package offer that is cut short further down takes 96 bytes.
template <class T>
QByteArray Written(const T& value)
{
    ArchiveMemory ar(64);
    ar << value;
    return QByteArray(reinterpret_cast<const char*>(ar.GetBuffer()), int(ar.GetSize()));
}

// Taking the array by value lets callers pass temporaries and keeps their own arrays unchanged.
// Bytes left over after the value go unnoticed here; a test that cares must ask the archive for
// its position.
template <class T>
T Read(QByteArray bytes)
{
    ArchiveMemory ar(bytes.data(), bytes.size());
    T value;
    ar >> value;
    return value;
}

// An offer "K" (code "C", currency "EUR") with package "P" (code "A") holding one line of
// product "X": type 40000 and target 70000 do not fit 16 bits, user type and copies are
// 65535, the line's target 5 and digital DPI 300.
const char* const kOfferBytes = "00 01  01 00  01 4B  01 43  00  03 45 55 52  01 00 00 00"
                                "  00 01  01 50  01 41  00  01 00 00 00"
                                "  00 01  01 58  00  00  40 9C  FF FF  00  00  70 11  00  00"
                                "  05 00  FF FF 00 00  2C 01 00 00";
// Where the schema words of kOfferBytes stand.
constexpr int kOfferSchemaAt = 0;
// The offer's head comes before it: schema 2, present word 2, key 2, code 2, empty description 1,
// currency 4 and package count 4 make 17 bytes.
constexpr int kPackageSchemaAt = 17;
// The package's head takes 11 bytes: schema 2, key 2, code 2, empty name 1 and line count 4; 17 +
// 11 = 28.
constexpr int kLineSchemaAt = 28;

// Gives kOfferBytes when written, but is not equal to what they read back as: type 40000 returns
// as -25536 and target 70000 as 4464.
COffer OfferOfTheBytes()
{
    CProduct product;
    product.Key = W("X");
    product.Type = 40000;
    product.UserType = 65535;
    product.Target = 70000;
    COffer offer;
    offer.Present = true;
    offer.Key = W("K");
    offer.Code = W("C");
    offer.Currency = W("EUR");
    offer.AddPackage(Package("P", "A", "", {COfferProduct{product, 5, 65535, 300}}));
    return offer;
}

// Two products "A" and "B", each with empty texts and zero numbers.
const char* const kProductsBytes = "00 01  02 00 00 00"
                                   "  00 01  01 41  00  00  00 00  00 00  00  00  00 00  00  00"
                                   "  00 01  01 42  00  00  00 00  00 00  00  00  00 00  00  00";
// The list's schema and count put the first product at 6; it takes 16 bytes, so the second starts
// at 22.
constexpr int kSecondProductAt = 22;

} // namespace

TEST(OfferRecords, AnAbsentOfferAndAnEmptyProductListHaveTheirShortForms)
{
    EXPECT_EQ(hexText(Written(COffer())), QStringLiteral("00 01 00 00"));
    EXPECT_EQ(hexText(Written(QList<CProduct>())), QStringLiteral("00 01 00 00 00 00"));

    // Nothing after the absent word is read; the offer read into is replaced.
    COffer target = OfferOfTheBytes();
    // The extra byte 99 would show in the position if the reader went past the four bytes of the
    // absent form.
    QByteArray absent = hex("00 01 00 00 99");
    ArchiveMemory ar(absent.data(), absent.size());
    ar >> target;
    EXPECT_EQ(target, COffer());
    EXPECT_EQ(ar.GetPosition(), 4);
}

TEST(OfferRecords, AnOfferIsWrittenAndReadInItsByteForm)
{
    EXPECT_EQ(hexText(Written(OfferOfTheBytes())), hexText(hex(kOfferBytes)));

    const COffer read = Read<COffer>(hex(kOfferBytes));
    ASSERT_TRUE(read.Present);
    ASSERT_EQ(read.Packages.size(), 1);
    const COfferProduct& line = read.Packages[0].Products.at(0);
    // Type and target keep their low 16 bits, sign-extended; the unsigned numbers are whole.
    EXPECT_EQ(line.Product.Type, -25536);
    // 70000 is 0x11170, and its low word 0x1170 is 4464. The type 40000 is 0x9C40, whose top bit
    // makes it negative.
    EXPECT_EQ(line.Product.Target, 4464);
    EXPECT_EQ(line.Product.UserType, 65535);
    EXPECT_EQ(line.Copies, 65535);
    EXPECT_EQ(line.DigitalDPI, 300);
    EXPECT_EQ(line.Target, 5);
    COffer again = read;
    EXPECT_EQ(again.FindPackageIndex(W("a")), 0); // filled through AddPackage
}

TEST(OfferRecords, TypeAndTargetKeepTheirLowSixteenBits)
{
    struct Case {
        LONG stored;
        LONG read;
    };
    // 32768 is 0x8000 and turns negative, 65536 has an empty low word and becomes 0, and -32769
    // ends in 0x7FFF and becomes 32767.
    const Case cases[] = {{0, 0}, {32767, 32767}, {32768, -32768}, {65535, -1}, {65536, 0}, {-5, -5}, {-32769, 32767}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.stored);
        CProduct product;
        product.Type = c.stored;
        product.Target = c.stored;
        const QList<CProduct> read = Read<QList<CProduct>>(Written(QList<CProduct>{product}));
        ASSERT_EQ(read.size(), 1);
        EXPECT_EQ(read[0].Type, c.read);
        EXPECT_EQ(read[0].Target, c.read);
    }
}

TEST(OfferRecords, AProductListComesBackInOrderWithRepeats)
{
    CProduct a;
    a.Key = W("A");
    CProduct b;
    b.Key = W("B");
    EXPECT_EQ(hexText(Written(QList<CProduct>{a, b})), hexText(hex(kProductsBytes)));
    const QList<CProduct> list = {offertest::Product("K1", "one", 1, 2, 3), offertest::Product("K2", "\xe2\x82\xac", 4, 5, 6),
                                  offertest::Product("K1", "one", 1, 2, 3)};
    EXPECT_EQ(Read<QList<CProduct>>(Written(list)), list);
}

TEST(OfferRecords, EveryCutOfARecordIsAnEndOfFile)
{
    for (const char* bytes : {kOfferBytes, kProductsBytes}) {
        const QByteArray whole = hex(bytes);
        // From no bytes at all to one short of the whole, so the end is tried between fields as
        // well as inside numbers and texts.
        for (int length = 0; length < whole.size(); ++length) {
            SCOPED_TRACE(length);
            if (bytes == kOfferBytes)
                EXPECT_THROW(Read<COffer>(whole.left(length)), Archive::EndOfFile);
            else
                EXPECT_THROW(Read<QList<CProduct>>(whole.left(length)), Archive::EndOfFile);
        }
    }
}

TEST(OfferRecords, AnUnknownMajorVersionIsABadSchemaOfItsRecord)
{
    struct Case {
        const char* bytes;
        int at;
        const char* where;
    };
    const Case cases[] = {
        {kProductsBytes, 0, "offer(61)"},
        {kProductsBytes, 6, "offer(69)"},
        {kProductsBytes, kSecondProductAt, "offer(69)"},
        {kOfferBytes, kOfferSchemaAt, "offer(117)"},
        {kOfferBytes, kPackageSchemaAt, "offer(134)"},
        {kOfferBytes, kLineSchemaAt, "offer(145)"},
    };
    for (const Case& c : cases) {
        for (const char major : {'\x00', '\x02', '\xFF'}) {
            SCOPED_TRACE(std::string(c.where) + " major " + std::to_string(int(uchar(major))));
            QByteArray bytes = hex(c.bytes);
            // The schema word has its low byte first, so the major version is the second byte.
            // This check also catches an offset that no longer points at a schema word.
            ASSERT_EQ(bytes[c.at + 1], '\x01');
            bytes[c.at + 1] = major;
            try {
                if (c.bytes == kOfferBytes)
                    Read<COffer>(bytes);
                else
                    Read<QList<CProduct>>(bytes);
                ADD_FAILURE() << "read";
            } catch (const Archive::BadSchema& error) {
                EXPECT_NE(std::string(error.what()).find(c.where), std::string::npos) << error.what();
            }
        }
        // Another minor version of major 1 reads.
        QByteArray minor = hex(c.bytes);
        minor[c.at] = '\x07';
        if (c.bytes == kOfferBytes)
            EXPECT_NO_THROW(Read<COffer>(minor));
        else
            EXPECT_NO_THROW(Read<QList<CProduct>>(minor));
    }
}

TEST(OfferRecords, AFailedReadKeepsWhatWasCompleted)
{
    COffer two = OfferOfTheBytes();
    two.AddPackage(Package("Q", "B", "second", {COfferProduct{CProduct(), 0, 1, 0}}));
    const QByteArray whole = Written(two);
    // Three bytes fewer leave one byte of the last line's four-byte DPI, so the read breaks inside
    // the second package, after the first is complete.
    QByteArray cut = whole.left(whole.size() - 3);
    ArchiveMemory ar(cut.data(), cut.size());
    COffer read;
    EXPECT_THROW(ar >> read, Archive::EndOfFile);
    EXPECT_TRUE(read.Present);
    EXPECT_EQ(read.Key, W("K"));
    ASSERT_EQ(read.Packages.size(), 1);
    // Compared with a package that was read, because the one in OfferOfTheBytes still has its
    // uncut type and target.
    EXPECT_EQ(read.Packages[0], Read<COffer>(hex(kOfferBytes)).Packages[0]);

    QByteArray products = hex(kProductsBytes);
    products.chop(1);
    ArchiveMemory listAr(products.data(), products.size());
    // The three old entries show that reading replaces the list: only A remains, without the old
    // products and without B, which lacks its last byte.
    QList<CProduct> list = {CProduct(), CProduct(), CProduct()};
    EXPECT_THROW(listAr >> list, Archive::EndOfFile);
    ASSERT_EQ(list.size(), 1);
    EXPECT_EQ(list[0].Key, W("A"));
}

TEST(OfferRecords, PackagesAreFoundByCodeWithoutCaseTheFirstWinning)
{
    COffer offer;
    offer.AddPackage(Package("k0", "", "no code", {}));
    offer.AddPackage(Package("k1", "Std", "first", {}));
    offer.AddPackage(Package("k2", "STD", "second", {}));
    offer.AddPackage(Package("k3", "\xc3\x89t\xc3\xa9", "summer", {}));
    struct Case {
        const char* code;
        int index;
    };
    // The empty code finds nothing although k0 has an empty code.
    const Case cases[] = {{"std", 1}, {"STD", 1}, {"Std", 1}, {"", -1}, {"none", -1}, {"\xc3\xa9T\xc3\x89", 3}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.code);
        EXPECT_EQ(offer.FindPackageIndex(W(c.code)), c.index);
    }
    EXPECT_EQ(offer.GetPackage(W("sTd")).Key, W("k1"));

    // A package appended after a look-up is found by the next one.
    offer.AddPackage(Package("k4", "Deluxe", "added", {}));
    EXPECT_EQ(offer.FindPackageIndex(W("deluxe")), 4);

    // No package: an empty one.
    const COfferPackage none = offer.GetPackage(W("nothing"));
    EXPECT_EQ(none, COfferPackage());
    EXPECT_TRUE(none.Key.empty() && none.Code.empty() && none.Name.empty() && none.Products.isEmpty());
}

TEST(OfferRecords, ACopiedOfferKeepsItsIndexAndItsOwnPackages)
{
    COffer offer;
    offer.AddPackage(Package("k1", "A", "a", {}));
    // This look-up comes before the copy, so the copy is taken from an offer that has already been
    // searched. A package added to the original afterwards must not be found through the copy.
    ASSERT_EQ(offer.FindPackageIndex(W("a")), 0);
    COffer copy = offer;
    offer.AddPackage(Package("k2", "B", "b", {}));
    EXPECT_EQ(copy.FindPackageIndex(W("b")), -1);
    EXPECT_EQ(offer.FindPackageIndex(W("b")), 1);
}
