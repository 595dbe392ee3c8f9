// The customers of a job file: the contract, the list with its indexes and walks, the byte
// form of "@Customers2/@List" as another compound-file reader sees it, the phone places,
// the reader's failures at every cut, and the modified flag.

#include "customerscontract.h"
#include "customersstoremakers.h"

#include "document/orders/customerslist.h"
#include "document/orders/customerswkz.h"
#include "document/store/wkzstorecontext.h"
#include "foundation/archive.h"
#include "foundation/myexception.h"
#include "platform/storage/storageapi.h"

#include <QProcess>

#include <cstring>
#include <functional>
#include <string>

namespace customerstest {
namespace {

// The shared contract runs here on job files. The maker's GiveOrder does nothing, because a job
// file lists a customer whether or not an order names it, so the contract can call it for both
// stores.
INSTANTIATE_TYPED_TEST_SUITE_P(JobFile, CustomersContract, ::testing::Types<WkzCustomerStoreMaker>);

// The size is passed in because the expected streams hold zero bytes. A QByteArray made from the
// pointer alone would stop at the first one and give an empty array for "\x00\x01".
QByteArray Bytes(const char* text, std::size_t size)
{
    return QByteArray(text, int(size));
}
// sizeof counts the literal's closing zero, hence the minus one: BYTES("\x00\x01") is 3 - 1 = 2
// bytes. It works for a literal only, since for a pointer sizeof would give the pointer's size.
#define BYTES(literal) Bytes(literal, sizeof(literal) - 1)

// The bytes are copied out of the archive's buffer, so the result stays valid once the archive is
// gone.
QByteArray Written(const CCustomerRecord& record)
{
    ArchiveMemory ar(256);
    WriteCustomerRecord(ar, record);
    return QByteArray(reinterpret_cast<const char*>(ar.GetBuffer()), int(ar.GetSize()));
}

// The bytes come by value so that the archive works on a buffer of its own. Seek(0, 1) moves by
// nothing from the current place and so reports how far the read came; an entry with bytes left
// over fails there even if the record looks right.
CCustomerRecord ReadEntry(QByteArray bytes)
{
    ArchiveMemory ar(bytes.data(), bytes.size());
    CCustomerRecord record;
    ReadCustomerRecord(ar, record);
    EXPECT_EQ(ar.Seek(0, 1), bytes.size()) << "the entry is read to its end";
    return record;
}

// One text of the archive form for ASCII texts: a count byte and the characters.
QByteArray T(const char* text)
{
    // T("ID") gives 02 49 44, and an empty text is the single byte 00. The text has to be short
    // enough for its length to fit the one count byte.
    return QByteArray(1, char(std::strlen(text))) + QByteArray(text);
}

// An entry laid out place by place, for the places the writer never fills differently.
struct EntryPlaces {
    // The high byte is the major version and decides whether the country code has a place in the
    // entry; the low byte is the minor version.
    WORD schema = 0x0100;
    const char* password = "";
    const char* countryCode = "";
    const char* phoneA = "";  // the first phone place, replaced when read
    const char* dropped = ""; // the place after it
    const char* phoneC = "";
    const char* phoneD = "";
    const char* firstNotes = "";
    const char* lastPlace = "";
};

// The fixed places hold the texts of Small(), so a test fills only the places it is about and can
// compare the result with Small(). The schema word goes out low byte first: 0x0100 becomes 00 01.
QByteArray Entry(const EntryPlaces& p)
{
    QByteArray bytes;
    bytes += char(p.schema & 0xFF);
    bytes += char(p.schema >> 8);
    bytes += T("ID") + T("K") + T("u") + T("F") + T("L") + T(p.password) + T("A") + T("C") + T("S") + T("P") + T("N");
    // countryCode has an effect only with major version 2. With the default schema a text set
    // there is left out of the bytes.
    if ((p.schema >> 8) == 2)
        bytes += T(p.countryCode);
    bytes += T(p.phoneA) + T(p.dropped) + T("E") + T(p.phoneC) + T(p.phoneD) + T(p.firstNotes);
    // The writer puts five zero bytes here. Other values show that the reader passes over them
    // without letting them change the record.
    bytes += BYTES("\x07\x00\x08\x00\x09");
    bytes += T(p.lastPlace) + T("no");
    return bytes;
}

// The country code stays empty, which makes the writer choose schema one. The phone has two
// characters because a phone of one character does not come back from the byte form. Expected
// bytes in several tests are spelled out from these texts, so a change here has to be made there
// too.
CCustomerRecord Small()
{
    CCustomerRecord r;
    r.CustomerID = u"ID";
    r.CustomerKey = u"K";
    r.Username = u"u";
    r.Firstname = u"F";
    r.Lastname = u"L";
    r.Address = u"A";
    r.City = u"C";
    r.State = u"S";
    r.Postal = u"P";
    r.Country = u"N";
    r.Email = u"E";
    r.Phone = u"12";
    r.Notes = u"no";
    return r;
}

// ---- byte form --------------------------------------------------------------------------

TEST(CustomerEntry, WithoutCountryCodeIsSchemaOneWithoutItsPlace)
{
    // Every place in order: the password's place and the unused ones are empty texts.
    const QByteArray expected = BYTES("\x00\x01") + T("ID") + T("K") + T("u") + T("F") + T("L") + T("") + T("A")
        + T("C") + T("S") + T("P") + T("N") + T("12") + T("") + T("E") + T("12") + T("") + T("no")
        + BYTES("\x00\x00\x00\x00\x00") + T("") + T("no");
    // Writer and reader are each held against the same hand-laid bytes. A round trip alone would
    // also pass if both misplaced a text in the same way.
    EXPECT_EQ(Written(Small()), expected);
    EXPECT_EQ(ReadEntry(expected), Small());
}

// The schema is chosen for each entry by whether it has a country code. "US" stands between the
// country "N" and the first phone place, and the reader can tell that the place is there only by
// the major version.
TEST(CustomerEntry, WithCountryCodeIsSchemaTwoWithItsPlaceAfterTheCountry)
{
    CCustomerRecord record = Small();
    record.CountryCode = u"US";
    const QByteArray expected = BYTES("\x00\x02") + T("ID") + T("K") + T("u") + T("F") + T("L") + T("") + T("A")
        + T("C") + T("S") + T("P") + T("N") + T("US") + T("12") + T("") + T("E") + T("12") + T("") + T("no")
        + BYTES("\x00\x00\x00\x00\x00") + T("") + T("no");
    EXPECT_EQ(Written(record), expected);
    EXPECT_EQ(ReadEntry(expected), record);
}

// These texts hold characters outside ASCII, one that takes two UTF-16 units, and a line break.
// Only the round trip is checked, not the bytes.
TEST(CustomerEntry, WideTextsReadBack)
{
    CCustomerRecord record = Small();
    record.Lastname = QString::fromUtf8("Ångström 李 😀").toStdU16String();
    record.Notes = QString::fromUtf8("Zoë\r\nŁ").toStdU16String();
    record.CountryCode = QString::fromUtf8("ÄÖ").toStdU16String();
    EXPECT_EQ(ReadEntry(Written(record)), record);
}

TEST(CustomerEntry, APasswordAPeerWroteIsReadAndNotKept)
{
    EntryPlaces places;
    places.password = "secret";
    // The phone is read from this place, so it must hold Small()'s "12" for the records to be
    // equal. The first phone place stays empty.
    places.phoneC = "12";
    places.firstNotes = "old";
    const CCustomerRecord read = ReadEntry(Entry(places));
    CCustomerRecord expected = Small();
    EXPECT_EQ(read, expected) << "the last notes place wins, the password goes";
    EXPECT_FALSE(Written(read).contains("secret"));
}

TEST(CustomerEntry, SchemaOneLeavesTheCountryCodeEmpty)
{
    ArchiveMemory ar(256);
    WriteCustomerRecord(ar, Small());
    // The same archive is rewound to its start and read back.
    ar.Seek(0, 0);
    CCustomerRecord record;
    // Schema one has no place for the country code, so the reader has to clear the field itself.
    // Otherwise a record used for several entries would carry one customer's code over to the
    // next.
    record.CountryCode = u"stale";
    ReadCustomerRecord(ar, record);
    EXPECT_EQ(record.CountryCode, CStringW());
}

struct PhoneCase {
    const char* name;
    const char* phoneC;
    const char* phoneD;
    const char* read;
};
// googletest calls this to name the parameter in its messages; without it the struct would be
// shown as raw bytes.
void PrintTo(const PhoneCase& c, std::ostream* out) { *out << c.name; }

class CustomerPhone : public ::testing::TestWithParam<PhoneCase> {};

// The phone is made of the third and second phone places; the first is not used.
TEST_P(CustomerPhone, IsReadFromTheLaterPhonePlaces)
{
    // No case expects this text, so a reader that took the first place would fail in each of them.
    EntryPlaces places;
    places.phoneA = "first place";
    places.phoneC = GetParam().phoneC;
    places.phoneD = GetParam().phoneD;
    EXPECT_EQ(QString::fromStdU16String(ReadEntry(Entry(places)).Phone), QString::fromLatin1(GetParam().read));
}

// A place counts only if something other than a blank follows its first character: " 5" is kept
// whole with its blank, while "5" and "5 " give nothing. When both places count, phoneD comes
// first and a slash joins them, so "22" and "11" read as "11/22". With "22" and "1" the short one
// drops out and no slash is left.
const PhoneCase kPhones[] = {
    {"Written", "555 0101", "", "555 0101"},
    {"OneCharacter", "5", "", ""},
    {"BlankThenDigit", " 5", "", " 5"},
    {"DigitThenBlank", "5 ", "", ""},
    {"OnlyBlanks", "   ", "", ""},
    {"Empty", "", "", ""},
    {"BothPlacesJoinedThirdFirst", "22", "11", "11/22"},
    {"ThirdPlaceAlone", "", "11", "11"},
    {"ThirdPlaceTooShort", "22", "1", "22"},
};
// The case names become parts of test names, so they must be unique and made of letters, digits
// and underscores only.
INSTANTIATE_TEST_SUITE_P(Places, CustomerPhone, ::testing::ValuesIn(kPhones),
                         [](const auto& info) { return std::string(info.param.name); });

// The same rule, seen through the real writer: "5" and "5   " come back empty, the other three
// unchanged.
TEST(CustomerEntry, WrittenPhonesReadBackUnlessNothingFollowsTheFirstCharacter)
{
    for (const char* phone : {"5", " 5", "12", "+1 555", "5   "}) {
        CCustomerRecord record = Small();
        record.Phone = QString::fromLatin1(phone).toStdU16String();
        const bool kept = std::string(phone) == " 5" || std::string(phone) == "12" || std::string(phone) == "+1 555";
        EXPECT_EQ(ReadEntry(Written(record)).Phone, kept ? record.Phone : CStringW()) << phone;
    }
}

// The store schema word, the list's, and the entries'.
QByteArray ListStream(const CCustomersList& list)
{
    // This fixes the offsets other tests patch: the store's schema word at 0, the list's at 2, the
    // four-byte count at 4 and the first entry at 8.
    ArchiveMemory ar(256);
    ar.WriteSchema(0x0100);
    WriteCustomersList(ar, list);
    return QByteArray(reinterpret_cast<const char*>(ar.GetBuffer()), int(ar.GetSize()));
}

// The list is the caller's, so a test can still look at what it holds after the read has thrown.
// The store's schema word is read first because ReadCustomersList starts at the list's own word.
void ReadListStream(QByteArray bytes, CCustomersList& list)
{
    ArchiveMemory ar(bytes.data(), bytes.size());
    ar.ReadSchema();
    ReadCustomersList(ar, list);
}

// The second customer has a country code, so one list holds an entry of schema two after one of
// schema one; each entry brings its own schema word. The count is written low byte first, 2 as 02
// 00 00 00.
TEST(CustomersListForm, IsTheCountThenTheEntriesInListOrder)
{
    CCustomersList list;
    CCustomerRecord second = Small();
    second.CustomerID = u"ID2";
    second.CountryCode = u"DE";
    list.Add(Small());
    list.Add(second);
    const QByteArray bytes = ListStream(list);
    EXPECT_EQ(bytes, BYTES("\x00\x01\x00\x01\x02\x00\x00\x00") + Written(Small()) + Written(second));

    CCustomersList read;
    ReadListStream(bytes, read);
    ASSERT_EQ(read.GetCount(), 2);
    EXPECT_EQ(read.GetById(u"ID"), Small());
    EXPECT_EQ(read.GetById(u"ID2"), second);
}

TEST(CustomersListForm, EveryCutOfAValidStreamEndsTheReadWithEndOfFile)
{
    CCustomersList list;
    CCustomerRecord second = Small();
    second.CustomerID = u"ID2";
    second.CountryCode = u"DE";
    list.Add(Small());
    list.Add(second);
    const QByteArray bytes = ListStream(list);
    // The full length is left out, since that read succeeds. Length 0 already fails at the store's
    // schema word, and later cuts fall inside words, counts and texts alike. Each must raise
    // EndOfFile and no other failure.
    for (int length = 0; length < bytes.size(); ++length) {
        CCustomersList read;
        EXPECT_THROW(ReadListStream(bytes.left(length), read), Archive::EndOfFile) << "cut at " << length;
    }
}

// What a failed read raised, as its text.
template <class F>
std::string Failure(F&& read)
{
    // The kind of failure goes in front of its text, so a test can check both with one string.
    // "nothing" stands for a read that raised nothing.
    try {
        read();
    } catch (const Archive::BadSchema& error) {
        return std::string("BadSchema ") + error.what();
    } catch (const std::exception& error) {
        return std::string("other ") + error.what();
    }
    return "nothing";
}

struct SchemaCase {
    const char* name;
    int offset; // of the schema word in the stream
    WORD word;
    const char* where;
};
void PrintTo(const SchemaCase& c, std::ostream* out) { *out << c.name; }

class CustomersListSchema : public ::testing::TestWithParam<SchemaCase> {};

// One schema word of a valid stream is overwritten, low byte first, and the read must fail with
// BadSchema at the place named in the case. Comparing rfind(text, 0) with 0 tests whether the
// string starts with that text.
TEST_P(CustomersListSchema, OfAnotherMajorVersionIsRefused)
{
    CCustomersList list;
    list.Add(Small());
    QByteArray bytes = ListStream(list);
    bytes[GetParam().offset] = char(GetParam().word & 0xFF);
    bytes[GetParam().offset + 1] = char(GetParam().word >> 8);
    CCustomersList read;
    const std::string failure = Failure([&] { ReadListStream(bytes, read); });
    EXPECT_EQ(failure.rfind("BadSchema", 0), 0u) << failure;
    EXPECT_NE(failure.find(GetParam().where), std::string::npos) << failure;
}

// Offset 2 is the list's word and offset 8 that of the first entry. Both a higher major version
// and major version zero are refused; 0x00FF shows that a large minor version does not make up for
// a zero major one.
const SchemaCase kSchemas[] = {
    {"ListTwo", 2, 0x0200, "customerslist(340)"},
    {"ListZero", 2, 0x0001, "customerslist(340)"},
    {"EntryThree", 8, 0x0300, "customerslist(296)"},
    {"EntryZero", 8, 0x00FF, "customerslist(296)"},
};
INSTANTIATE_TEST_SUITE_P(Words, CustomersListSchema, ::testing::ValuesIn(kSchemas),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(CustomersListForm, AMinorVersionReadsLikeItsMajor)
{
    QByteArray bytes = Written(Small());
    // Only the low byte changes, so the schema becomes 0x0107, still of major version 1.
    bytes[0] = 0x07;
    EXPECT_EQ(ReadEntry(bytes), Small());
}

TEST(CustomersListForm, AFailurePartWayKeepsTheEntriesReadAndANonPositiveCountReadsNone)
{
    CCustomersList list;
    list.Add(Small());
    QByteArray bytes = ListStream(list);
    // Byte 4 is the low byte of the count, so the stream now promises two entries and ends after
    // one. The first is already in the list when the read throws, and it stays there.
    bytes[4] = 2; // a second entry that is not there
    CCustomersList read;
    EXPECT_THROW(ReadListStream(bytes, read), Archive::EndOfFile);
    EXPECT_EQ(read.GetCount(), 1);

    // The count is FF FF FF FF, which is -1 as a signed number. The same list is used again on
    // purpose: it still holds the entry from the failed read, which must be gone afterwards.
    bytes = BYTES("\x00\x01\x00\x01\xFF\xFF\xFF\xFF");
    ReadListStream(bytes, read);
    EXPECT_EQ(read.GetCount(), 0) << "the list is emptied and a negative count reads nothing";
}

// ---- the list ---------------------------------------------------------------------------

CCustomerRecord Customer(const char* id, const char* key)
{
    CCustomerRecord r;
    r.CustomerID = QString::fromLatin1(id).toStdU16String();
    r.CustomerKey = QString::fromLatin1(key).toStdU16String();
    return r;
}

// The code is turned into eight hex digits and put before the text, as in "80070057 ...". The cast
// to unsigned keeps a failure code, negative as an HRESULT, from being formatted as a negative
// number. Exceptions of other types pass through and fail the test.
std::string FailureText(const std::function<void()>& work)
{
    try {
        work();
    } catch (const CMyException& error) {
        return QString::number(quint32(error.code), 16).toStdString() + " " + error.what();
    }
    return "nothing";
}

// The position carries its kind, so GetNext follows the order that GetFirst was asked for. The
// walk ends when GetNext returns an invalid position.
QStringList Walk(const CCustomersList& list, int kind)
{
    QStringList ids;
    for (auto p = list.GetFirst(kind); p.IsValid(); p = list.GetNext(p))
        ids << QString::fromStdU16String(list.GetAt(p).CustomerID);
    return ids;
}

// In key order "B" comes before "a", because capitals have the lower character codes. Then follow
// "a" and the two "b" customers, 1 before 3 as they were added, which gives 4, 2, 1, 3.
TEST(CustomersList, WalksInListAndInKeyOrder)
{
    CCustomersList list;
    list.Add(Customer("1", "b"));
    list.Add(Customer("2", "a"));
    list.Add(Customer("3", "b"));
    list.Add(Customer("4", "B"));
    EXPECT_EQ(Walk(list, CCustomersList::ListOrder), QStringList({"1", "2", "3", "4"}));
    EXPECT_EQ(Walk(list, CCustomersList::KeyOrder), QStringList({"4", "2", "1", "3"}))
        << "keys compare exactly; equal keys in the order added";
}

TEST(CustomersList, EqualKeysFindTheFirstAddedUntilItGoes)
{
    CCustomersList list;
    list.Add(Customer("1", "k"));
    list.Add(Customer("2", "k"));
    EXPECT_EQ(list.GetByKey(u"k").CustomerID, u"1");
    EXPECT_FALSE(list.ContainsKey(u"K"));
    // Removing the customer that the key leads to must hand the key on to the next one that has
    // it, not drop the key.
    list.Remove(u"1");
    EXPECT_TRUE(list.ContainsKey(u"k"));
    EXPECT_EQ(list.GetByKey(u"k").CustomerID, u"2");
}

TEST(CustomersList, ARepeatedIdIsListedButTheFirstIsFoundUntilItGoes)
{
    CCustomersList list;
    CCustomerRecord first = Customer("1", "a");
    CCustomerRecord second = Customer("1", "b");
    list.Add(first);
    list.Add(second);
    EXPECT_EQ(list.GetCount(), 2);
    EXPECT_EQ(list.GetById(u"1").CustomerKey, u"a");
    // One call removes only the first customer with the id. The id index then has to lead to the
    // second, while key "a" goes away with its owner.
    list.Remove(u"1");
    EXPECT_EQ(list.GetById(u"1").CustomerKey, u"b") << "the twin stays reachable";
    EXPECT_FALSE(list.ContainsKey(u"a"));
}

TEST(CustomersList, SetTakesEveryTextKeepsTheIdAndMovesTheKey)
{
    CCustomersList list;
    list.Add(Customer("1", "old"));
    list.Add(Customer("2", "other"));
    CCustomerRecord changed = Small();
    changed.CustomerKey = u"new";
    list.Set(u"1", changed);
    // The record given to Set carries the id "ID", which Set must ignore; the expected record
    // therefore takes the id "1" it was stored under.
    changed.CustomerID = u"1";
    EXPECT_EQ(list.GetById(u"1"), changed);
    EXPECT_FALSE(list.ContainsKey(u"old"));
    EXPECT_EQ(list.GetByKey(u"new").CustomerID, u"1");
    EXPECT_EQ(Walk(list, CCustomersList::KeyOrder), QStringList({"1", "2"}));
}

TEST(CustomersList, FailuresNameTheListAndTheirLines)
{
    CCustomersList list;
    // This position is taken while the list is empty, so it is invalid, and it stays so after the
    // customer is added.
    const auto empty = list.GetFirst(CCustomersList::ListOrder);
    EXPECT_FALSE(empty.IsValid());
    EXPECT_FALSE(list.GetFirst(CCustomersList::KeyOrder).IsValid());
    list.Add(Customer("1", "k"));
    CCustomersList::CListPos odd = list.GetFirst(CCustomersList::ListOrder);
    // The position still has a valid node, but 5 is neither of the two orders. GetAt and GetNext
    // answer this with different codes.
    odd.Kind = 5;

    const struct {
        const char* name;
        std::function<void()> work;
        const char* expected;
    } cases[] = {
        {"GetAt invalid", [&] { list.GetAt(empty); }, "80070006 "},
        {"GetAt kind", [&] { list.GetAt(odd); }, "8000ffff "},
        {"GetFirst kind", [&] { list.GetFirst(2); }, "80070057 "},
        {"GetNext kind", [&] { list.GetNext(odd); }, "80070057 "},
        {"GetById", [&] { list.GetById(u"2"); }, "80070057 "},
        {"GetByKey", [&] { list.GetByKey(u"K"); }, "80070057 "},
        {"Set", [&] { list.Set(u"2", Small()); }, "80070057 "},
        {"Remove", [&] { list.Remove(u"2"); }, "80070057 "},
    };
    // The texts run parallel to the cases and are matched by index, so a new case needs its text
    // at the same place here. GetById and Set share one text, as both fail when looking up the id.
    const char* lines[] = {"customerslist(73)",  "customerslist(81)",  "customerslist(108)", "customerslist(124)",
                           "customerslist(150)", "customerslist(170)", "customerslist(150)", "customerslist(245)"};
    int i = 0;
    for (const auto& c : cases) {
        const std::string text = FailureText(c.work);
        EXPECT_EQ(text.rfind(c.expected, 0), 0u) << c.name << ": " << text;
        EXPECT_NE(text.find(lines[i]), std::string::npos) << c.name << ": " << text;
        ++i;
    }
}

TEST(CustomersList, APositionCopiesItsNodeOnlyWhenValid)
{
    CCustomersList list;
    list.Add(Customer("1", "b"));
    list.Add(Customer("2", "a"));
    CCustomersList::CListPos target = list.GetFirst(CCustomersList::KeyOrder);
    CCustomersList::CListPos invalid;
    invalid.Kind = CCustomersList::ListOrder;
    // Assigning an invalid position makes the target invalid but leaves its kind alone, so it
    // remains KeyOrder although the source says ListOrder.
    target = invalid;
    EXPECT_FALSE(target.IsValid());
    EXPECT_EQ(target.Kind, CCustomersList::KeyOrder) << "an invalid position brings no kind";

    CCustomersList::CListPos walk = list.GetFirst(CCustomersList::ListOrder);
    // Assigning a position to itself must not lose its node; the next line reads through it.
    walk = walk;
    EXPECT_EQ(list.GetAt(walk).CustomerID, u"1");
    target = list.GetNext(walk);
    EXPECT_EQ(list.GetAt(target).CustomerID, u"2");
}

// ---- the store --------------------------------------------------------------------------

// The bytes of a stream of a job file as Debian's Python and olefile read them.
QByteArray OlefileStream(const CStringW& file, const QString& path)
{
    // A separate program reads the file, so the stream is not judged by the code that wrote it.
    // The bytes travel as hex because standard output is written as text here. If Python cannot be
    // run, takes longer than a minute or fails, the test gets a failure and an empty array.
    QProcess python;
    python.start(QStringLiteral("/usr/bin/python3"),
                 {QStringLiteral("-c"),
                  QStringLiteral("import sys, olefile; sys.stdout.write(olefile.OleFileIO(sys.argv[1])"
                                 ".openstream(sys.argv[2]).read().hex())"),
                  QString::fromStdU16String(file), path});
    if (!python.waitForFinished(60000) || python.exitCode() != 0) {
        ADD_FAILURE() << "olefile does not read " << path.toStdString() << ": "
                      << python.readAllStandardError().toStdString();
        return {};
    }
    return QByteArray::fromHex(python.readAllStandardOutput());
}

// The contract's fixture gives these tests the open job and its helpers. SaveAndClose closes only
// after a successful save, and leaves the file free to be patched or opened again.
class CustomersJobFile : public CustomersContract<WkzCustomerStoreMaker> {
protected:
    void SaveAndClose()
    {
        ASSERT_TRUE(Document().SaveFile());
        ASSERT_TRUE(Document().CloseFile());
    }
};

TEST_F(CustomersJobFile, AnotherReaderSeesTheListAndNothingBehindItAfterCustomersWent)
{
    for (const char* tag : {"a", "b", "c"}) {
        CCustomerRecord record = FullCustomer(tag, "Long");
        // Long notes make the first saved stream much longer than the second, which holds one
        // customer. If the old stream were not shortened, bytes of the removed customers would
        // follow the new end and the comparison would fail.
        record.Notes = std::u16string(300, u'n');
        Add(record);
    }
    ASSERT_TRUE(Document().SaveFile());
    const QList<CObjectID> ids = Document().GetCustomers();
    Document().RemoveCustomer(ids[0]);
    Document().RemoveCustomer(ids[2]);
    ASSERT_TRUE(Document().SaveFile());

    CCustomersList expected;
    expected.Add(Document().GetCustomer(ids[1]));
    const QByteArray written = OlefileStream(MakerRef().Path(), QStringLiteral("@Customers2/@List"));
    EXPECT_EQ(written.toHex(), ListStream(expected).toHex());
}

TEST_F(CustomersJobFile, AJobFileWithoutCustomersOpensWithNone)
{
    SaveAndClose();
    ASSERT_TRUE(Document().OpenFile(MakerRef().Path(), 0));
    EXPECT_EQ(Document().GetCustomers(), QList<CObjectID>());
}

// The store gives out its own id and does not keep Small()'s "ID". A GUID has 128 bits and each of
// the 64 characters carries 6, so 22 characters are needed, since 21 hold only 126 bits.
TEST_F(CustomersJobFile, IdsAreGuidTextsAndUnknownIdsAndKeysFail)
{
    const CObjectID id = Add(Small());
    EXPECT_EQ(id.GetLength(), 22);
    EXPECT_EQ(id.text().find_first_not_of(u"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+-"),
              CStringW::npos);

    const struct {
        const char* name;
        std::function<void()> work;
        const char* line;
    } cases[] = {
        {"FindCustomerByKey", [&] { Document().FindCustomerByKey(u"k"); }, "customerslist(170)"},
        {"GetCustomer", [&] { Document().GetCustomer(CObjectID(u"nope")); }, "customerslist(150)"},
        {"SetCustomer", [&] { Document().SetCustomer(CObjectID(u"nope"), Small()); }, "customerslist(150)"},
    };
    for (const auto& c : cases) {
        const std::string text = FailureText(c.work);
        EXPECT_EQ(text.rfind("80070057 ", 0), 0u) << c.name << ": " << text;
        EXPECT_NE(text.find(c.line), std::string::npos) << c.name << ": " << text;
    }
    EXPECT_EQ(log.Take(), QStringList()) << "a failed change tells of nothing";
}

// The user name, last name and key asked for all belong to the customer just added. A job file
// still answers with empty lists and raises no failure.
TEST_F(CustomersJobFile, UserNamesAndSearchFindNothing)
{
    CCustomerRecord record = Small();
    record.Username = u"ann";
    Add(record);
    EXPECT_EQ(Document().FindCustomersByUsername(u"ann"), QList<CObjectID>());
    EXPECT_EQ(Document().SearchCustomers(u"L"), QList<CObjectID>());
    EXPECT_EQ(Document().SearchCustomers(u"K"), QList<CObjectID>());
}

TEST_F(CustomersJobFile, KeysCompareExactly)
{
    const CObjectID id = Add(Small());
    EXPECT_TRUE(Document().CustomerKeyExists(u"K"));
    EXPECT_FALSE(Document().CustomerKeyExists(u"k"));
    EXPECT_EQ(Document().FindCustomerByKey(u"K"), id);
}

// Saving clears the flag before each step, so each check sees the effect of a single change.
TEST_F(CustomersJobFile, EveryCustomerChangeMarksTheJobModified)
{
    ASSERT_TRUE(Document().SaveFile());
    ASSERT_FALSE(Document().IsModified());
    const CObjectID id = Add(Small());
    EXPECT_TRUE(Document().IsModified()) << "add";

    ASSERT_TRUE(Document().SaveFile());
    Document().SetCustomer(id, FullCustomer("x", "X"));
    EXPECT_TRUE(Document().IsModified()) << "set";

    ASSERT_TRUE(Document().SaveFile());
    // Unlike the list's own Remove, which fails with 80070057 for an unknown id, the document's
    // call returns normally.
    Document().RemoveCustomer(CObjectID(u"nope"));
    EXPECT_FALSE(Document().IsModified()) << "removing an unknown id changes nothing";
    Document().RemoveCustomer(id);
    EXPECT_TRUE(Document().IsModified()) << "remove";
}

TEST_F(CustomersJobFile, OneCharacterPhoneComesBackEmpty)
{
    CCustomerRecord record = Small();
    record.Phone = u"5";
    const CObjectID id = Add(record);
    // The phone is lost when the entry is read, so the job has to go through the file before the
    // check.
    MakerRef().Reopen();
    EXPECT_EQ(Document().GetCustomer(id).Phone, CStringW());
}

// Overwrites bytes of a stream of a closed job file at an offset.
void Patch(const CStringW& file, const QStringList& path, int offset, const QByteArray& bytes)
{
    testsupport::patchStream(QString::fromStdU16String(file), path, offset, bytes);
}

TEST_F(CustomersJobFile, AStoreSchemaOfAnotherMajorVersionFailsTheOpen)
{
    Add(Small());
    SaveAndClose();
    // The first two bytes are the store's schema word, low byte first, so it becomes 0x0200. The
    // job must be closed before its file is patched.
    Patch(MakerRef().Path(), {QStringLiteral("@Customers2"), QStringLiteral("@List")}, 0, BYTES("\x00\x02"));

    // The part's own failure, which the open turns into its own.
    StoragePtr root;
    ASSERT_EQ(StgOpenStorage(QString::fromStdU16String(MakerRef().Path()), STGM_SHARE_EXCLUSIVE | STGM_READ, &root),
              S_OK);
    CWkzStoreContext context(Document().Impl());
    context.SetRootStorage(root);
    context.SetReadOnly(true);
    CCustomersWkz part(context);
    const std::string failure = Failure([&] { part.Load(); });
    // The context and this test both let go of the storage before the document opens the file. It
    // was opened for exclusive use, and holding it longer could make the open fail for a reason
    // other than the schema.
    context.SetRootStorage(nullptr);
    root.reset();
    EXPECT_EQ(failure.rfind("BadSchema", 0), 0u) << failure;
    EXPECT_NE(failure.find("documentcustomerswkz(33)"), std::string::npos) << failure;

    // Starting from S_OK means that an open which raises nothing fails the comparison below.
    HRESULT code = S_OK;
    try {
        Document().OpenFile(MakerRef().Path(), 0);
    } catch (const CMyException& error) {
        code = error.code;
    }
    EXPECT_EQ(code, E_FILE_INVALID);
}

} // namespace
} // namespace customerstest
