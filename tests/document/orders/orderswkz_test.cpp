// The orders contract run on the job-file store, and what only a job file does: the
// "@Orders2" streams as other compound-file readers see them, their readers' failures, the
// objects derived at the open and the answers for unknown keys; the retouch contract.

#include "orderscontract.h"
#include "retouchcontract.h"

#include "document/core/wkzjobmaker.h"
#include "document/orders/orderswkz.h"
#include "document/orders/ordertexts.h"
#include "foundation/archive.h"
#include "foundation/myexception.h"
#include "platform/storage/storageapi.h"
#include "support/testsupport.h"

#include <QProcess>

#include <functional>

namespace orderstest {

// The macro takes the suite's name unqualified and builds generated names from it, so it must
// stand in the namespace where the header registered the suite. The prefix JobFile tells these
// instances apart from those of the same suites on another store.
INSTANTIATE_TYPED_TEST_SUITE_P(JobFile, OrdersContract, ::testing::Types<WkzJobMaker>);
INSTANTIATE_TYPED_TEST_SUITE_P(JobFile, OrdersCandidates, ::testing::Types<WkzJobMaker>);

} // namespace orderstest

namespace retouchtest {

// The retouch suite is registered in its own namespace, which is why retouchtest is opened here
// just for this line.
INSTANTIATE_TYPED_TEST_SUITE_P(JobFile, RetouchContract, ::testing::Types<WkzJobMaker>);

} // namespace retouchtest

namespace orderstest {

namespace {

// A stream's bytes as gsf reads them from the file on disk.
QByteArray GsfCat(const CStringW& file, const char* path)
{
    QProcess gsf;
    gsf.start(QStringLiteral("gsf"), {QStringLiteral("cat"), Q(file), QString::fromLatin1(path)});
    // waitForFinished also returns false when gsf cannot be started. The exit code has a meaning
    // only after a normal exit, so the status is tested first. A fatal assertion cannot be used in
    // a function that returns a value; the failure is recorded and the empty result goes on to the
    // caller's comparison.
    if (!gsf.waitForFinished(60000) || gsf.exitStatus() != QProcess::NormalExit || gsf.exitCode() != 0) {
        ADD_FAILURE() << "gsf does not read " << path << ": " << gsf.readAllStandardError().toStdString();
        return {};
    }
    return gsf.readAllStandardOutput();
}

QByteArray Bytes(const ArchiveMemory& ar)
{
    // This QByteArray constructor copies the buffer, so the result outlives an archive local to
    // the caller, as in Identifies().
    return QByteArray(reinterpret_cast<const char*>(ar.GetBuffer()), int(ar.GetSize()));
}

QByteArray Identifies(const CIdentifiedLookups& lookups)
{
    ArchiveMemory ar(64);
    WriteItemIdentifies(ar, lookups);
    return Bytes(ar);
}

// The bytes come by value because the non-const data() detaches the array: the caller's copy stays
// unchanged whatever the archive does with the buffer.
CIdentifiedLookups ReadIdentifies(QByteArray bytes)
{
    ArchiveMemory ar(bytes.data(), bytes.size());
    // The lookups start with an entry that is in no test stream. A reader that only added to them
    // would return it too, and the comparisons would fail.
    CIdentifiedLookups lookups = {{u"left over", COrderObject(1, u"1")}};
    ReadItemIdentifies(ar, lookups);
    return lookups;
}

// What a failed read raised, as its text.
std::string Failure(const std::function<void()>& read)
{
    // The two archive errors have their own handlers ahead of the general one, so each keeps its
    // own prefix. The tests compare that prefix at position 0; what follows it is the error's own
    // text.
    try {
        read();
    } catch (const Archive::BadSchema& error) {
        return std::string("BadSchema ") + error.what();
    } catch (const Archive::EndOfFile& error) {
        return std::string("EndOfFile ") + error.what();
    } catch (const std::exception& error) {
        return std::string("other ") + error.what();
    }
    // A read that succeeds gives a text with neither prefix, so a test that expects a failure
    // fails rather than passing silently.
    return "nothing";
}

// Three lookups, one with a kind that needs its sign.
const CIdentifiedLookups kLookups = {
    {u"sig1", COrderObject(COrderObject::Family, u"9")},
    {u"sig0", COrderObject(-1, u"")},
    {u"sig2", COrderObject(COrderObject::Subject, u"10")},
};
// 41 bytes: the store's schema word at offset 0, the list's at 2, the count 3 at 4, and from
// offset 8 the entries of 10, 11 and 12 bytes. Tests below patch these offsets, so a change of the
// layout must be carried over to them.
const char* const kLookupsBytes = "00 01  00 01  03 00 00 00"
                                  "  04 73 69 67 30  00 01 00  FF FF"
                                  "  04 73 69 67 31  00 01 01 39  04 00"
                                  "  04 73 69 67 32  00 01 02 31 30  02 00";

} // namespace

// ---- the stream "@ItemIdentifies" -----------------------------------------------------------

TEST(ItemIdentifiesForm, IsWrittenInSignatureOrderWithTheKindsLowSixteenBits)
{
    // kLookups names sig1 first, yet sig0 leads in the bytes. Its kind -1 is stored as FF FF, and
    // the read on the next line must bring back -1, not 65535.
    EXPECT_EQ(testsupport::hexText(Identifies(kLookups)), testsupport::hexText(testsupport::hex(kLookupsBytes)));
    EXPECT_EQ(ReadIdentifies(testsupport::hex(kLookupsBytes)), kLookups);
    EXPECT_EQ(ReadIdentifies(testsupport::hex("00 01 00 01 00 00 00 00")), CIdentifiedLookups())
        << "the reader empties the lookups first";
}

TEST(ItemIdentifiesForm, ALaterEntryOfASignatureReplacesTheEarlierOne)
{
    // Both entries have the signature "s": the first gives key 1 with kind 2, the second key 2
    // with kind 4. The count says 2, but one lookup remains, with the second entry's key and kind.
    const CIdentifiedLookups read = ReadIdentifies(testsupport::hex("00 01 00 01 02 00 00 00"
                                                                     "  01 73  00 01 01 31  02 00"
                                                                     "  01 73  00 01 01 32  04 00"));
    EXPECT_EQ(read, (CIdentifiedLookups{{u"s", COrderObject(COrderObject::Family, u"2")}}));
}

TEST(ItemIdentifiesForm, EveryCutOfAValidStreamIsAnEndOfFile)
{
    const QByteArray bytes = testsupport::hex(kLookupsBytes);
    // The lengths run from 0 to 40, one short of the whole stream, so the cuts fall inside the
    // header, the signatures, the keys and the kinds. rfind with position 0 is a test for the
    // start of the text.
    for (int length = 0; length < bytes.size(); ++length)
        EXPECT_EQ(Failure([&] { ReadIdentifies(bytes.left(length)); }).rfind("EndOfFile", 0), 0u) << "cut at " << length;
}

struct SchemaCase {
    const char* name;
    int offset; // of the schema word
    WORD word;
    const char* where;
};
// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// SchemaCase.
void PrintTo(const SchemaCase& c, std::ostream* out) { *out << c.name; }

class ItemIdentifiesSchema : public ::testing::TestWithParam<SchemaCase> {};

TEST_P(ItemIdentifiesSchema, OfAnotherMajorVersionIsRefused)
{
    QByteArray bytes = testsupport::hex(kLookupsBytes);
    // The word is stored low byte first: 0x0200 becomes 00 02, so the major version is the second
    // byte of the pair.
    bytes[GetParam().offset] = char(GetParam().word & 0xFF);
    bytes[GetParam().offset + 1] = char(GetParam().word >> 8);
    const std::string failure = Failure([&] { ReadIdentifies(bytes); });
    EXPECT_EQ(failure.rfind("BadSchema", 0), 0u) << failure;
    // Both words fail with the same kind of error; only the place named in the text shows which of
    // the two checks refused the stream.
    EXPECT_NE(failure.find(GetParam().where), std::string::npos) << failure;
}

// The valid words are 0x0100. Each word is tried with a major version above 1 and with major 0,
// where a nonzero minor part such as 0x00FF must not help.
const SchemaCase kIdentifiesSchemas[] = {
    {"StoreTwo", 0, 0x0200, "documentorderswkz(128)"},
    {"StoreZero", 0, 0x00FF, "documentorderswkz(128)"},
    {"TableTwo", 2, 0x0200, "documentorderswkz(53)"},
    {"TableZero", 2, 0x0001, "documentorderswkz(53)"},
};
// GoogleTest accepts only letters, digits and underscores in these names, and they must be unique,
// so SchemaCase::name is bound to that.
INSTANTIATE_TEST_SUITE_P(Words, ItemIdentifiesSchema, ::testing::ValuesIn(kIdentifiesSchemas),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(ItemIdentifiesForm, AMinorVersionReadsLikeItsMajor)
{
    QByteArray bytes = testsupport::hex(kLookupsBytes);
    // Only the low bytes change, giving 0x0107 and 0x0103; the major version stays 1 in both
    // words.
    bytes[0] = 0x07;
    bytes[2] = 0x03;
    EXPECT_EQ(ReadIdentifies(bytes), kLookups);
}

TEST(OrdersTableForm, AStoreSchemaOfAnotherMajorVersionIsRefusedBeforeTheList)
{
    CJobOrders orders;
    orders.Add(Order("O1", 1, {}));
    ArchiveMemory ar(64);
    WriteOrdersTable(ar, orders);
    QByteArray bytes = Bytes(ar);
    // Pins the layout before the patch: the first word, 0x0100, is the store's schema and the
    // second, 0x0500, the list's. Byte 1 is thus the store's major version.
    ASSERT_EQ(testsupport::hexText(bytes.left(4)), "00 01 00 05");
    bytes[1] = 0x02;
    const std::string failure = Failure([&] {
        ArchiveMemory in(bytes.data(), bytes.size());
        CJobOrders read;
        ReadOrdersTable(in, read);
    });
    EXPECT_EQ(failure.rfind("BadSchema", 0), 0u) << failure;
    EXPECT_NE(failure.find("documentorderswkz(93)"), std::string::npos) << failure;
}

TEST(OptionsDisplayTextOf, ElementValuesJoinedWithCommasRestored)
{
    // Sections are joined with "; " and "&comma;" turns into a comma only inside the content. An
    // unclosed section is dropped while those before it remain, so
    // "<size>8x10</size><finish>matte" still gives "8x10".
    const struct {
        const char* options;
        const char* text;
    } cases[] = {
        {"", ""},
        {"<size>8x10</size>", "8x10"},
        {"<size>8x10</size><finish>matte&comma; soft</finish>", "8x10; matte, soft"},
        {"<size>8x10</size><finish>matte", "8x10"},
        {"plain", ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Q(GetOptionsSummary(W(c.options))), QString::fromLatin1(c.text)) << c.options;
}

// ---- the job file -----------------------------------------------------------------------------

class OrdersJobFile : public OrdersContract<WkzJobMaker> {
protected:
    QStringList Listing()
    {
        return testsupport::olefileListing(Q(m_maker->Path())).filter(QStringLiteral("@Orders2"));
    }
    // The tools that look at the file from outside need it saved and closed first. A failed ASSERT
    // leaves only this helper; the calling test runs on.
    void SaveAndClose()
    {
        ASSERT_TRUE(Store().SaveFile());
        ASSERT_TRUE(Store().CloseFile());
    }
    void Open() { ASSERT_TRUE(m_maker->Document().OpenFile(m_maker->Path(), 0)); }
    bool HasIdentifies()
    {
        const QStringList listing = Listing();
        EXPECT_TRUE(listing.contains(QStringLiteral("@Orders2/"))) << listing.join('\n').toStdString();
        // The tab ends the name in a listing line, so a stream whose name merely begins the same
        // way does not match.
        return !listing.filter(QStringLiteral("@Orders2/@ItemIdentifies\t")).isEmpty();
    }
};

TEST_F(OrdersJobFile, ItemIdentifiesIsPresentExactlyWhileThereAreLookups)
{
    SaveAndClose();
    EXPECT_FALSE(HasIdentifies());
    EXPECT_EQ(testsupport::hexText(GsfCat(m_maker->Path(), "@Orders2/@Table")), "00 01 00 05 00 00 00 00")
        << "no orders: the store schema, the list's lowest schema and a count of 0";

    Open();
    for (const auto& [signature, object] : kLookups)
        Store().AddIdentifiedLookup(signature, object);
    SaveAndClose();
    EXPECT_TRUE(HasIdentifies());
    EXPECT_EQ(testsupport::hexText(GsfCat(m_maker->Path(), "@Orders2/@ItemIdentifies")),
              testsupport::hexText(testsupport::hex(kLookupsBytes)));

    // Lookups that come back empty at the open leave no stream at the next save.
    testsupport::patchStream(Q(m_maker->Path()), {QStringLiteral("@Orders2"), QStringLiteral("@ItemIdentifies")}, 4,
                             testsupport::hex("00 00 00 00"));
    Open();
    EXPECT_TRUE(Store().GetIdentifiedLookups().empty());
    // Adding an order marks the job modified, so the save that follows has a change to write.
    Store().AddOrder(Order("O1", 1, {}));
    SaveAndClose();
    EXPECT_FALSE(HasIdentifies());
}

TEST_F(OrdersJobFile, AJobFileWithoutOrders2OpensWithNoOrdersAndNoLookups)
{
    Store().AddOrder(Order("O1", 1, {}));
    Store().AddIdentifiedLookup(u"s", subject);
    SaveAndClose();
    {
        StoragePtr root;
        // The storage is opened for exclusive use, so the job must be closed before this, and the
        // block ends the life of root before the file is listed and opened again.
        ASSERT_EQ(StgOpenStorage(Q(m_maker->Path()), STGM_SHARE_EXCLUSIVE | STGM_READWRITE, &root), S_OK);
        ASSERT_EQ(root->DestroyElement(QStringLiteral("@Orders2")), S_OK);
        ASSERT_EQ(root->Commit(STGC_DEFAULT), S_OK);
    }
    ASSERT_TRUE(Listing().isEmpty());
    Open();
    EXPECT_TRUE(Store().GetOrders().isEmpty());
    EXPECT_TRUE(Store().GetIdentifiedLookups().empty());
}

TEST_F(OrdersJobFile, AnOrderFromPreOrdersTakesTheObjectOfItsLastFoundItem)
{
    CTheDocumentImpl& store = Store();
    store.AddOrder(Order("O1", 0, {Item("I1", COrderItem::TargetSubject, u"KS", "P-A", 1),
                                   Item("I2", COrderItem::TargetFamily, u"KF", "P-A", 1),
                                   Item("I3", COrderItem::TargetSubject, u"nobody", "P-A", 1)}));
    store.AddOrder(Order("O2", 0, {Item("I4", COrderItem::TargetFolder, u"KD", "P-A", 1)}));
    store.AddOrder(Order("O3", 1, {Item("I5", COrderItem::TargetSubject, u"KS", "P-A", 1)}));
    store.AddOrder(Order("O4", 0, {Item("I6", COrderItem::TargetSubject, u"nobody", "P-A", 1)}));
    // The objects are derived at the open, so the orders must go through the file. In O1 the item
    // for "nobody" is passed over and I2, the last one found, decides: the family, not the subject
    // of I1.
    Reopen();
    EXPECT_EQ(Store().GetOrder(u"O1").Object, family);
    EXPECT_EQ(Store().GetOrder(u"O2").Object, folder);
    EXPECT_EQ(Store().GetOrder(u"O3").Object, COrderObject()) << "a downloaded order keeps the empty reference";
    EXPECT_EQ(Store().GetOrder(u"O4").Object, COrderObject());
    EXPECT_TRUE(Store().GetOrder(u"O1").Email.empty());
    EXPECT_TRUE(Store().GetOrder(u"O1").OrderDate.isNull());
}

TEST_F(OrdersJobFile, UnknownKeysGiveDefaultsAndStillCountAsChanges)
{
    CTheDocumentImpl& store = Store();
    const COrder none = store.GetOrder(u"nothing");
    EXPECT_EQ(none.Source, -1);
    EXPECT_EQ(none.GetSourceGroup(), 0);
    EXPECT_TRUE(none.OrderKey.empty());
    const COrderItem noItem = store.GetOrderItem(u"nothing");
    EXPECT_EQ(noItem.TargetKind, COrderItem::TargetNone);
    EXPECT_EQ(noItem.IdentifyStatus, -1);

    // The save clears the modified flag, so the flag seen afterwards comes from the call with the
    // unknown key alone.
    ASSERT_TRUE(store.SaveFile());
    store.RemoveOrder(u"nothing");
    // The pair of notices goes out although no order is removed between them.
    EXPECT_EQ(log.Take(), QStringList({"ProcessOrdersBegin", "ProcessOrdersEnd"}));
    EXPECT_TRUE(store.IsModified());

    ASSERT_TRUE(store.SaveFile());
    store.SetOrderItemIdentified(u"nothing", 4, subject);
    // The notice is sent for an unknown item too, with its first field empty; 4 is the status
    // passed in and 2 the kind of the subject.
    EXPECT_EQ(log.Take(), QStringList({QStringLiteral("OrderItemIdentified(,nothing,4,2,%1)").arg(subject.key.toQString())}));
    EXPECT_TRUE(store.IsModified());
    EXPECT_TRUE(store.GetOrders().isEmpty());
}

TEST_F(OrdersJobFile, ChangesMarkTheJobModifiedAndItemTextsAndIdsAreNotKept)
{
    CTheDocumentImpl& store = Store();
    // The order of the steps matters: I1 exists only from the first change until O1 is removed by
    // the last.
    const std::pair<const char*, std::function<void()>> changes[] = {
        {"AddOrder", [&] { store.AddOrder(Order("O1", 1, {Item("I1", COrderItem::TargetNone, u"", "P-A", 1)})); }},
        {"SetOrderItemIdentified", [&] { store.SetOrderItemIdentified(u"I1", 1, family); }},
        {"AddIdentifiedLookup", [&] { store.AddIdentifiedLookup(u"s", family); }},
        {"RemoveOrder", [&] { store.RemoveOrder(u"O1"); }},
    };
    for (const auto& [name, change] : changes) {
        ASSERT_TRUE(store.SaveFile());
        change();
        EXPECT_TRUE(store.IsModified()) << name;
    }

    store.AddOrder(Order("O2", 1, {Item("I2", COrderItem::TargetNone, u"", "P-A", 1)}));
    ASSERT_TRUE(store.SaveFile());
    // Drops the notices of the AddOrder above, so the empty log expected below speaks for
    // SetOrderItemText alone.
    log.Take();
    store.SetOrderItemText(u"I2", u"Greeting", u"Hi");
    EXPECT_TRUE(store.GetOrderItem(u"I2").Texts.empty());
    EXPECT_FALSE(store.IsModified());
    EXPECT_EQ(log.Take(), QStringList());
    // The four methods share one signature, which lets their pointers stand in one list. In a job
    // file keys and IDs are the same text: the argument comes back unchanged, even for "any 7",
    // which no order has.
    for (const auto id : {&CTheDocumentImpl::GetOrderKeyByID, &CTheDocumentImpl::GetOrderItemKeyByID,
                          &CTheDocumentImpl::GetOrderIDByKey, &CTheDocumentImpl::GetOrderItemIDByKey})
        EXPECT_EQ(Q((store.*id)(u"any 7")), "any 7");
}

} // namespace orderstest
