// The pre-orders contract run on the job-file store, and what only the job file does: the
// streams of "@Orders" as other compound-file readers see them, what loading makes of
// streams other programs wrote, the key counters, the removal of a set and of pre-orders
// with the orders made from them, and the price of a pre-order from the job's price list.

#include "preorderscontract.h"

#include "document/core/wkzjobmaker.h"
#include "document/orders/order.h"
#include "document/orders/orderswkz.h"
#include "document/orders/packages.h"
#include "document/orders/preordertables.h"
#include "document/orders/preorderswkz.h"
#include "document/store/wkzstorecontext.h"
#include "foundation/archive.h"
#include "foundation/myexception.h"
#include "platform/storage/storageapi.h"

#include <QFile>
#include <QProcess>
#include <QRegularExpression>

#include <functional>

namespace preorderstest {

using WkzPreOrdersStoreMaker = WkzJobMaker;

// The contract cases live in the included header as a type-parameterized suite and run only once a
// type is plugged in here. A second store would join them by adding its maker to this list of
// types.
INSTANTIATE_TYPED_TEST_SUITE_P(JobFile, PreOrdersContract, ::testing::Types<WkzPreOrdersStoreMaker>);

namespace {

// A stream of "@Orders" as gsf reads it from the file on disk.
QByteArray GsfStream(const CStringW& file, const QString& stream)
{
    QProcess gsf;
    gsf.start(QStringLiteral("gsf"), {QStringLiteral("cat"), QString::fromStdU16String(file), "@Orders/" + stream});
    // A gsf that cannot be started also ends here, because waitForFinished then returns false. So
    // a machine without the tool fails the case instead of skipping it. The wait is limited to 60
    // seconds.
    if (!gsf.waitForFinished(60000) || gsf.exitStatus() != QProcess::NormalExit || gsf.exitCode() != 0) {
        ADD_FAILURE() << "gsf does not read @Orders/" << stream.toStdString() << ": "
                      << gsf.readAllStandardError().toStdString();
        // ADD_FAILURE does not leave the function, and ASSERT macros cannot be used in one that
        // returns a value. The empty array lets the caller go on to its comparison while the
        // failure is already recorded.
        return {};
    }
    return gsf.readAllStandardOutput();
}

// Replaces streams of "@Orders" as another program would, each written by `write`.
void WriteOrdersStreams(const CStringW& path, const std::map<QString, std::function<void(Archive&)>>& streams)
{
    // The storage is opened for exclusive use, so the job has to be closed first; the cases call
    // SaveAndClose before coming here. A failed ASSERT leaves only this helper, not the calling
    // case.
    StoragePtr root;
    ASSERT_EQ(StgOpenStorage(QString::fromStdU16String(path), STGM_SHARE_EXCLUSIVE | STGM_READWRITE, &root), S_OK);
    StoragePtr orders;
    ASSERT_EQ(root->OpenStorage(QStringLiteral("@Orders"), STGM_SHARE_EXCLUSIVE | STGM_READWRITE, &orders), S_OK);
    for (const auto& stream : streams) {
        StreamPtr created;
        // STGM_CREATE replaces a stream of the same name, and streams not named in the map keep
        // what the job wrote. The archive and the stream end with each pass of the loop, so both
        // are gone before the commits.
        ASSERT_EQ(orders->CreateStream(stream.first, STGM_CREATE | STGM_SHARE_EXCLUSIVE | STGM_READWRITE, &created),
                  S_OK);
        ArchiveStream ar(created);
        stream.second(ar);
    }
    // Commits go from the inner storage outwards: in structured storage a child hands its changes
    // to its parent, and the commit of the root carries them to the file.
    ASSERT_EQ(orders->Commit(STGC_DEFAULT), S_OK);
    ASSERT_EQ(root->Commit(STGC_DEFAULT), S_OK);
}

PreOrderItems Items(std::initializer_list<std::pair<const char16_t*, COrderCode>> items)
{
    PreOrderItems map;
    for (const auto& item : items)
        map.insert(CObjectID(item.first), item.second);
    return map;
}

// What a failed read raised, as its text.
template <class F>
std::string Failure(F&& read)
{
    // The prefix tells the caller which handler ran. BadSchema stands first because handlers are
    // tried in order and a general one ahead of it could take the error. A read that succeeds
    // gives "nothing", so a check for "BadSchema" fails then too.
    try {
        read();
    } catch (const Archive::BadSchema& error) {
        return std::string("BadSchema ") + error.what();
    } catch (const std::exception& error) {
        return std::string("other ") + error.what();
    }
    return "nothing";
}

} // namespace

// A typical case fills the store, calls SaveAndClose, looks at the file or rewrites its streams
// with WriteOrdersStreams, and then calls Open to see what loading makes of them. The file must
// not be touched from outside while the document still has it open.
class PreOrdersJobFile : public PreOrdersContract<WkzPreOrdersStoreMaker> {
protected:
    // The key counters belong to the process; a job made without closing another does not
    // reset them, so a case run after others starts them where a fresh program would.
    void SetUp() override
    {
        // A counter holds the last key given out, so 0 makes the first item and the first set both
        // "1", the keys that several cases expect literally.
        SetPreOrderKeyCounters(0, 0);
        PreOrdersContract<WkzPreOrdersStoreMaker>::SetUp();
    }
    CStringW Path() const { return m_maker->Path(); }
    QStringList OrdersListing()
    {
        // Each stream gives one line of name, size and leading bytes in hex, parted by tabs. The
        // storage itself is listed too, as the bare "@Orders/", and the filter drops everything
        // outside it.
        return testsupport::olefileListing(QString::fromStdU16String(Path()))
            .filter(QRegularExpression(QStringLiteral("^@Orders/")));
    }
    void SaveAndClose()
    {
        ASSERT_TRUE(m_maker->Document().SaveFile());
        ASSERT_TRUE(m_maker->Document().CloseFile());
    }
    void Open() { ASSERT_TRUE(m_maker->Document().OpenFile(Path(), 0)); }
    void Saved()
    {
        ASSERT_TRUE(m_maker->Document().SaveFile());
        // Checking the flag here makes a later IsModified() speak only for what the case does
        // next. The event log is emptied for the same reason.
        ASSERT_FALSE(Store().IsModified());
        log.Take();
    }
};

TEST_F(PreOrdersJobFile, AJobWithoutPreOrdersSavesSixEmptyMapsAndNoSetsOrOtherSets)
{
    SaveAndClose();
    // Eight bytes make an empty map: the store's schema 00 01, the table's own schema 00 01, and a
    // count of four zero bytes. The list is compared as a whole, so a "@Sets" stream or one ending
    // in X would fail the case.
    const QString empty = QStringLiteral("\t8\t0001000100000000");
    EXPECT_EQ(OrdersListing(), QStringList({"@Orders/", "@Orders/@Table" + empty, "@Orders/@Table2" + empty,
                                            "@Orders/@TableFamilies" + empty, "@Orders/@TableFamilies2" + empty,
                                            "@Orders/@TableFolders1" + empty, "@Orders/@TableFolders2" + empty}));
}

TEST_F(PreOrdersJobFile, NamedSetsAndCustomersGoToTheSetsAndOtherSetsStreams)
{
    const CObjectID set = Store().AddOrderSet(u"Fall");
    ASSERT_EQ(set, CObjectID(u"1"));
    const CObjectID item = Store().AddPreOrderItem(folder, Packages({u"A"}), u"C", set);
    // Items and sets are counted separately, so the first item is "1" although the set already has
    // that key.
    ASSERT_EQ(item, CObjectID(u"1"));
    // This pre-order has neither a set nor a customer, so it must not show up in the streams
    // ending in X that are compared below.
    Store().AddPreOrderItem(subject, Packages({u"B.2"}), CStringW(), CObjectID());
    SaveAndClose();

    const QString folderKey = folder.key.toQString();
    // Builds the stored form of the folder's key: one length byte, then the Latin-1 characters. A
    // key "12" would become "02 31 32". This holds only for short keys that fit Latin-1.
    const QByteArray key = QByteArray::number(folderKey.size(), 16).rightJustified(2, '0') + ' ' +
                           folderKey.toLatin1().toHex(' ');
    // One schema, a count of 1, the id "1" with its own schema 00 01, then the length 04 and
    // "Fall". Unlike the table streams, this one has no separate store schema in front.
    EXPECT_EQ(testsupport::hexText(GsfStream(Path(), QStringLiteral("@Sets"))),
              testsupport::hexText(testsupport::hex("00 01 01 00 00 00 00 01 01 31 04 46 61 6C 6C")));
    // store schema | one pair: set "1", customer "C" | the folder with item "1": code A
    EXPECT_EQ(testsupport::hexText(GsfStream(Path(), QStringLiteral("@TableFoldersX"))),
              testsupport::hexText(testsupport::hex(("00 01  01 00 00 00  00 01 01 31  00 01 01 43"
                                                     "  00 01 01 00 00 00  00 01 " + key +
                                                     "  01 00 00 00  00 01 01 31  00 01 01 00 00 00 01 41 00 00 00 00")
                                                        .constData())));
    // The subjects and families have no pre-order in the pair: an empty map each.
    EXPECT_EQ(testsupport::hexText(GsfStream(Path(), QStringLiteral("@TableX"))),
              testsupport::hexText(testsupport::hex("00 01 01 00 00 00 00 01 01 31 00 01 01 43 00 01 00 00 00 00")));
    const QStringList listing = OrdersListing();
    // The listing shows only the first 8 bytes of the 20. The full length is schema 2, pair count
    // 4, set id 4, customer 4, and an empty map of 2 + 4.
    EXPECT_TRUE(listing.contains(QStringLiteral("@Orders/@TableFamiliesX\t20\t0001010000000001")));

    // Moved into the default set and customer, the other-sets streams and "@Sets" go.
    Open();
    // The target set comes first and the set to be emptied second. Swapping the arguments would
    // move the pre-orders the other way.
    Store().MoveOrderSet(CObjectID(), set);
    SaveAndClose();
    // The three matches are the subject, family and folder streams ending in X, kept for the pair
    // of default set and customer "C". That leaves no room for "@Sets", which the pattern would
    // match as well.
    EXPECT_EQ(OrdersListing().filter(QRegularExpression(QStringLiteral("X\t|@Sets"))).size(), 3)
        << OrdersListing().join('\n').toStdString(); // the customer "C" still has its table
}

TEST_F(PreOrdersJobFile, AskingForTheNameOfAnUnnamedSetMakesItASetOfTheJob)
{
    // The lookup has a side effect: the unknown key "7" is entered as a set and then listed by
    // GetOrderSets. The empty id stands for the default set and is not entered, as the list below
    // shows.
    EXPECT_EQ(Store().GetOrderSetName(u"7"), CStringW());
    EXPECT_EQ(Store().GetOrderSetName(CObjectID()), CStringW());
    EXPECT_EQ(Store().GetOrderSets(), QList<CObjectID>({u"7"}));
    Store().AddPreOrderItem(subject, Packages({u"A"}), CStringW(), CObjectID());
    Reopen();
    // The set that the question created is part of the saved job and comes back after loading.
    EXPECT_EQ(Store().GetOrderSets(), QList<CObjectID>({u"7"}));
}

TEST_F(PreOrdersJobFile, LoadingSetsTheCountersPastTheHighestKeys)
{
    SaveAndClose();
    PreOrderItemsById items;
    // Only keys that read as an int raise the counter. Here 17 counts, "x99" does not, and
    // 99999999999 is beyond the int limit of 2147483647, so the highest item key is 17.
    items.Set(subject.key, Items({{u"17", Packages({u"A"})}, {u"x99", Packages({u"B"})}}));
    items.Set(other.key, Items({{u"99999999999", Packages({u"C"})}})); // no int: counts 0
    WriteOrdersStreams(Path(), {{QStringLiteral("@Sets"),
                                 [](Archive& ar) { WriteIdTextTable(ar, {{u"3", u"Fall"}, {u"abc", u"Odd"}}); }},
                                {QStringLiteral("@Table2"), [&](Archive& ar) {
                                     ar.WriteSchema(0x0100);
                                     WritePreOrderItemTable(ar, items);
                                 }},
                                {QStringLiteral("@Table"), [&](Archive& ar) {
                                     ar.WriteSchema(0x0100);
                                     // The flat stream is derived from the same items, so the two
                                     // agree and loading has no reason to add items of its own,
                                     // which would use up keys and upset the numbers expected
                                     // below.
                                     WriteOrderCodeTable(ar, FlattenPreOrderItems(items));
                                 }}});
    Open();
    EXPECT_EQ(Store().GetOrderSets(), QList<CObjectID>({u"3", u"abc"}));
    // 17 + 1 for the item and, on the next line, 3 + 1 for the set, where "abc" is no number and
    // does not count.
    EXPECT_EQ(Store().AddPreOrderItem(family, Packages({u"F"}), CStringW(), CObjectID()), CObjectID(u"18"));
    EXPECT_EQ(Store().AddOrderSet(u"Winter"), CObjectID(u"4"));
    EXPECT_EQ(Shown(Store().GetPreOrder(subject, CStringW(), CObjectID())), "A;B");

    // Another job starts from 1 again.
    const CStringW fresh = QString(m_maker->Dir() + QStringLiteral("/fresh.wkz")).toStdU16String();
    // The new job is made while the loaded one is still open in the same document, so sets,
    // pre-orders and counters must all be cleared on the way.
    ASSERT_TRUE(m_maker->Document().NewFile(&fresh, 0, nullptr, false));
    EXPECT_TRUE(Store().GetOrderSets().isEmpty());
    EXPECT_TRUE(Store().GetPreOrders(subject).isEmpty());
    // The last set key given out was "4". Without a reset this one would be "5".
    EXPECT_EQ(Store().AddOrderSet(u"Fall"), CObjectID(u"1"));
}

// The flat stream fills in objects the items stream lacks only when the two disagree.
struct FlatCase {
    const char* name;
    bool flatAddsC;    // the flat stream holds C, which the items stream lacks
    bool flatChangesA; // the flat stream holds other lines for A
    // The text that Shown gives for C after loading; empty when no pre-order was added.
    const char* expectedC;
};

TEST_F(PreOrdersJobFile, TheFlatStreamAddsOnlyWhatTheItemsStreamLacks)
{
    // C has to be a real item of the job, because loading drops the pre-orders of objects the job
    // does not contain. It would then look the same whether or not the flat stream was used.
    const COrderObject c(COrderObject::Subject, Store().AddItemWithValues(folder.key, u"Cy", CDetailsValues()));
    const FlatCase cases[] = {
        {"Agreeing", false, false, ""},
        {"DisagreeingOnlyOnA", false, true, ""},
        {"HoldingC", true, false, "C1//C2"},
    };
    for (const FlatCase& test : cases) {
        SCOPED_TRACE(test.name);
        const CStringW path = Path();
        SaveAndClose();
        PreOrderItemsById items;
        items.Set(subject.key, Items({{u"5", Packages({u"A"})}, {u"9", Packages({u"A2"})}}));
        items.Set(other.key, Items({{u"6", Packages({u"B"})}}));
        // Starting from the flattened items gives two streams that agree; each flag then brings in
        // exactly one difference.
        OrderCodeById flat = FlattenPreOrderItems(items);
        // Now the streams disagree about an object that both hold. The items stream wins, so the
        // subject still reads "A;A2" below and "Z" appears nowhere.
        if (test.flatChangesA)
            flat[subject.key] = Packages({u"Z"});
        // The flat form knows lines but not items, so both lines come back as one item. That is
        // why the expected text is "C1//C2", with the sign between lines, and not "C1;C2", with
        // the one between items.
        if (test.flatAddsC)
            flat[c.key] = Packages({u"C1", u"C2"});
        WriteOrdersStreams(path, {{QStringLiteral("@Table2"), [&](Archive& ar) {
                                       ar.WriteSchema(0x0100);
                                       WritePreOrderItemTable(ar, items);
                                   }},
                                  {QStringLiteral("@Table"), [&](Archive& ar) {
                                       ar.WriteSchema(0x0100);
                                       WriteOrderCodeTable(ar, flat);
                                   }}});
        ASSERT_TRUE(m_maker->Document().OpenFile(path, 0));
        EXPECT_EQ(Shown(Store().GetPreOrder(subject, CStringW(), CObjectID())), "A;A2");
        EXPECT_EQ(Shown(Store().GetPreOrder(other, CStringW(), CObjectID())), "B");
        const CPreOrder added = Store().GetPreOrder(c, CStringW(), CObjectID());
        EXPECT_EQ(Shown(added), test.expectedC);
        if (test.flatAddsC) { // a new key past every key the tables hold
            // The items stream holds the keys 5, 9 and 6. The highest is 9, so the item made for C
            // gets 10 and cannot clash with a loaded one.
            EXPECT_EQ(added.keys(), QList<CObjectID>({u"10"}));
        }
    }
}

TEST_F(PreOrdersJobFile, PreOrdersOfObjectsNoLongerInTheJobAreDroppedWhenLoading)
{
    // Sets up a pair of named set and customer, so that dropping is checked in the streams ending
    // in X as well as in the plain ones.
    const CObjectID set = Store().AddOrderSet(u"Fall");
    Store().AddPreOrderItem(family, Packages({u"F"}), u"C", set);
    SaveAndClose();
    PreOrderItemsById subjects;
    subjects.Set(subject.key, Items({{u"1", Packages({u"A"})}}));
    subjects.Set(u"gone", Items({{u"2", Packages({u"B"})}}));
    PreOrderItemsById families;
    families.Set(family.key, Items({{u"3", Packages({u"F"})}}));
    // The dropped objects carry the keys 2 and 4, the kept ones 1 and 3. If dropped keys counted,
    // the next key at the end of this case would be 5 instead of 4.
    families.Set(u"gone too", Items({{u"4", Packages({u"G"})}}));
    WriteOrdersStreams(Path(), {{QStringLiteral("@Table2"), [&](Archive& ar) {
                                     ar.WriteSchema(0x0100);
                                     WritePreOrderItemTable(ar, subjects);
                                 }},
                                {QStringLiteral("@Table"), [&](Archive& ar) {
                                     ar.WriteSchema(0x0100);
                                     WriteOrderCodeTable(ar, FlattenPreOrderItems(subjects));
                                 }},
                                {QStringLiteral("@TableFamiliesX"), [&](Archive& ar) {
                                     ar.WriteSchema(0x0100);
                                     // A stream ending in X holds the number of pairs and then,
                                     // for each pair, the set id, the customer written as an id,
                                     // and a complete item table.
                                     ar << DWORD(1) << set << CObjectID(u"C");
                                     WritePreOrderItemTable(ar, families);
                                 }}});
    Open();
    EXPECT_EQ(All(subject), QStringList({"|=A"}));
    EXPECT_EQ(All(family), QStringList({"Fall|C=F"}));
    // Asking by the old reference shows that the entry is really gone from the table and not just
    // left out of the list of objects.
    EXPECT_TRUE(Store().GetPreOrders(COrderObject(COrderObject::Subject, u"gone")).isEmpty());
    EXPECT_EQ(Store().GetPreOrderObjects(set), QList<COrderObject>({family}));
    // The next key is past the kept keys only.
    EXPECT_EQ(Store().AddPreOrderItem(other, Packages({u"O"}), CStringW(), CObjectID()), CObjectID(u"4"));
}

struct SchemaCase {
    const char* stream;
    // A piece of text that the error message must contain. It tells which of the schema checks
    // refused the stream, so it has to change together with the place the reader reports.
    const char* where;
};

TEST_F(PreOrdersJobFile, AStreamOfAnotherMajorVersionStopsTheOpen)
{
    const SchemaCase cases[] = {
        {"@Table2", "documentorderswkz(183)"},
        {"@TableFamilies", "documentorderswkz(193)"},
        {"@TableFoldersX", "documentorderswkz(222)"},
    };
    SaveAndClose();
    for (const SchemaCase& test : cases) {
        SCOPED_TRACE(test.stream);
        const CStringW path = Path();
        WriteOrdersStreams(path, {{QString::fromLatin1(test.stream), [](Archive& ar) {
                                       // The major version is the high byte, so 0x0200 is major 2.
                                       // The eight zero bytes after it leave data to read, so the
                                       // failure comes from the version and not from the end of
                                       // the stream.
                                       ar.WriteSchema(0x0200);
                                       ar << DWORD(0) << DWORD(0);
                                   }}});
        {
            // The part is loaded directly here because OpenFile reports only an error code, while
            // the text of BadSchema names the check. The block ends before OpenFile so that this
            // storage is released first.
            StoragePtr root;
            ASSERT_EQ(StgOpenStorage(QString::fromStdU16String(path), STGM_SHARE_EXCLUSIVE | STGM_READ, &root), S_OK);
            CWkzStoreContext context(m_maker->Document().Impl());
            context.SetRootStorage(root);
            context.SetReadOnly(true);
            COrdersWkz orders(context);
            CPreOrdersWkz part(context, orders);
            // Failure catches the exception, so the line that takes the storage away from the
            // context is reached after a failed load too.
            const std::string failure = Failure([&] { part.Load(); });
            context.SetRootStorage(nullptr);
            // Finding the prefix at position 0 means the text starts with it, so an "other" error
            // that merely mentions the word does not pass.
            EXPECT_EQ(failure.rfind("BadSchema", 0), 0u) << failure;
            EXPECT_NE(failure.find(test.where), std::string::npos) << failure;
        }
        // Stays S_OK if the open goes through, so an accepted stream fails the comparison below.
        HRESULT code = S_OK;
        try {
            m_maker->Document().OpenFile(path, 0);
        } catch (const CMyException& error) {
            code = error.code;
        }
        EXPECT_EQ(code, E_FILE_INVALID);
        // Put the stream right again for the next case.
        WriteOrdersStreams(path, {{QString::fromLatin1(test.stream), [&](Archive& ar) {
                                       ar.WriteSchema(0x0100);
                                       // The streams ending in X have the number of pairs right
                                       // after the store's schema. The others hold a whole table
                                       // there, with its own schema before the count. Without the
                                       // repair the next case would stop at this stream instead of
                                       // its own.
                                       if (QByteArray(test.stream).endsWith('X'))
                                           ar << DWORD(0);
                                       else
                                           ar << WORD(0x0100) << DWORD(0);
                                   }}});
    }
}

TEST_F(PreOrdersJobFile, EveryChangeMarksTheJobModified)
{
    const CObjectID set = Store().AddOrderSet(u"Fall");
    const CObjectID item = Store().AddPreOrderItem(subject, Packages({u"A"}), CStringW(), CObjectID());
    // The order matters, as each step uses what earlier ones left. "Spring" becomes set "2", which
    // the move empties later; RemovePreOrders needs the family's pre-order from two steps before;
    // and removing the first set comes last because the others still use it.
    const std::function<void()> changes[] = {
        [&] { Store().AddOrderSet(u"Spring"); },
        [&] { Store().RenameOrderSet(set, u"Autumn"); },
        [&] { Store().AddPreOrderItem(subject, Packages({u"B"}), CStringW(), set); },
        [&] { Store().SetPreOrder(family, Packages({u"C"}), u"C", set); },
        [&] { Store().SetPreOrderItem(item, Packages({u"D"})); },
        [&] { Store().RemovePreOrders(family, set); },
        [&] { Store().MoveOrderSet(CObjectID(), u"2"); },
        [&] { Store().RemoveOrderSet(set); },
    };
    for (const auto& change : changes) {
        // Saving before each change clears the flag, so one change that forgets to set it cannot
        // hide behind the one before.
        Saved();
        change();
        EXPECT_TRUE(Store().IsModified());
    }
    // Reading changes nothing worth saving.
    Saved();
    Store().GetPreOrders(subject);
    Store().HasPreOrder(subject, CStringW());
    EXPECT_FALSE(Store().IsModified());
}

TEST_F(PreOrdersJobFile, RemovingASetMovesItsPreOrdersAndOrdersToTheDefaultSet)
{
    const CObjectID fall = Store().AddOrderSet(u"Fall");
    Store().AddPreOrderItem(subject, Packages({u"A"}), CStringW(), CObjectID());
    Store().AddPreOrderItem(subject, Packages({u"B"}), CStringW(), fall);
    // This pre-order has a customer, so the case can show that only the set changes on removal and
    // the customer stays.
    Store().AddPreOrderItem(family, Packages({u"F"}), u"C", fall);
    COrder made;
    made.Source = 0;
    made.OrderKey = u"O-1";
    made.Object = subject;
    made.PreOrderSetID = fall;
    Store().AddOrder(made);
    log.Take();

    Store().RemoveOrderSet(fall);
    EXPECT_TRUE(Store().GetOrderSets().isEmpty());
    // Before the equals sign stand the set's name and the customer, both empty here. "B" from the
    // removed set has joined "A" in the default set as a separate item.
    EXPECT_EQ(All(subject), QStringList({"|=A;B"}));
    EXPECT_EQ(All(family), QStringList({"|C=F"}));
    // The second argument is the text of a set key, not a customer. The family is found although
    // its only pre-order belongs to customer "C".
    EXPECT_TRUE(Store().HasPreOrder(family, CStringW()));
    EXPECT_FALSE(Store().HasPreOrder(family, fall.text()));
    EXPECT_EQ(Store().GetOrder(u"O-1").PreOrderSetID, CObjectID());
    // The change to the order is wrapped in one begin and end pair, which comes before the event
    // for the removed set. The moved pre-orders raise no change events of their own.
    EXPECT_EQ(log.Take(), QStringList({"ProcessOrdersBeginEvent", "ProcessOrdersEndEvent",
                                       "RemoveOrderSetEvent(" + Text(fall) + ")"}));
    Reopen();
    EXPECT_EQ(All(subject), QStringList({"|=A;B"}));
    EXPECT_EQ(Store().GetOrder(u"O-1").PreOrderSetID, CObjectID());
}

TEST_F(PreOrdersJobFile, MovingASetTakesItsOrdersAlong)
{
    const CObjectID fall = Store().AddOrderSet(u"Fall"), spring = Store().AddOrderSet(u"Spring");
    Store().AddPreOrderItem(subject, Packages({u"B"}), CStringW(), spring);
    COrder made;
    made.Source = 0;
    made.OrderKey = u"O-1";
    made.Object = subject;
    made.PreOrderSetID = spring;
    Store().AddOrder(made);
    // "Fall" is the target and "Spring" the source, so the order made for "Spring" must now name
    // "Fall".
    Store().MoveOrderSet(fall, spring);
    EXPECT_EQ(Store().GetOrder(u"O-1").PreOrderSetID, fall);
}

TEST_F(PreOrdersJobFile, RemovingPreOrdersRemovesTheOrdersMadeFromThemOncePerCustomer)
{
    const CObjectID fall = Store().AddOrderSet(u"Fall");
    Store().AddPreOrderItem(subject, Packages({u"A"}), CStringW(), fall);
    // A second customer in the same set, so the removal has two entries to work through for one
    // object.
    Store().AddPreOrderItem(subject, Packages({u"B"}), u"C", fall);
    // Makes an order with a single item aimed at the object. The order names the object and the
    // set, while its item refers to the job item by the key from GetItemKey, which lets
    // GetObjectOrderItems find it.
    const auto order = [&](const char16_t* key, const COrderObject& object, const CObjectID& set) {
        COrder made;
        made.Source = 0;
        made.OrderKey = key;
        made.Object = object;
        made.PreOrderSetID = set;
        COrderItem item;
        item.OrderItemKey = CStringW(key) + u"-1";
        item.OrderKey = key;
        item.TargetKind = 0;
        item.TargetKey = Store().GetItemKey(object.key);
        made.Items.append(item);
        Store().AddOrder(made);
    };
    // Only this order matches both the object and the set. The next two differ in one of them each
    // and must survive.
    order(u"O-1", subject, fall);
    order(u"O-2", subject, CObjectID()); // another set
    order(u"O-3", other, fall);          // another object
    // O-1 and O-2 have one item each for the subject. Asking before the removal matters: the same
    // call afterwards must give 1, which proves that an index already in use is brought up to
    // date.
    EXPECT_EQ(Store().GetObjectOrderItems(subject, {}, {}).size(), 2); // the index is built
    log.Take();

    Store().RemovePreOrders(subject, fall);
    EXPECT_EQ(Store().GetOrders(), QList<CStringW>({u"O-2", u"O-3"}));
    EXPECT_EQ(Store().GetObjectOrderItems(subject, {}, {}).size(), 1);
    // One begin and end pair for each of the two customers, then a single change event for the
    // object. Only one order matches, so one of the two passes removes nothing and still sends its
    // pair.
    EXPECT_EQ(log.Take(), QStringList({"ProcessOrdersBeginEvent", "ProcessOrdersEndEvent", "ProcessOrdersBeginEvent",
                                       "ProcessOrdersEndEvent", ChangeEvent(subject, fall)}));
}

TEST_F(PreOrdersJobFile, AnItemOfANamedSetOrOfACustomerIsNotReplacedByItsKey)
{
    const CObjectID set = Store().AddOrderSet(u"Fall");
    const CObjectID inSet = Store().AddPreOrderItem(subject, Packages({u"A"}), CStringW(), set);
    const CObjectID ofCustomer = Store().AddPreOrderItem(subject, Packages({u"B"}), u"C", CObjectID());
    log.Take();
    // Both keys exist, but replacing by key alone reaches only items of the default set without a
    // customer. The call neither fails nor raises an event, so a caller gets no sign that nothing
    // was replaced.
    Store().SetPreOrderItem(inSet, Packages({u"X"}));
    Store().SetPreOrderItem(ofCustomer, Packages({u"X"}));
    EXPECT_EQ(All(subject), QStringList({"Fall|=A", "|C=B"}));
    EXPECT_TRUE(log.Take().isEmpty());
}

TEST_F(PreOrdersJobFile, ProductOptionsCountEveryCodeUnderTheEmptyOptionsIgnoringCase)
{
    const CObjectID set = Store().AddOrderSet(u"Fall");
    // After the package code, "P" starts a portrait item and ".2" gives its copies. With the line
    // below, "1" adds up to 2 + 1 = 3, "2" to 1, and "k" with "K" to 1 + 4 = 5.
    Store().AddPreOrderItem(subject, Packages({u"A/P1.2/P2/Pk"}), CStringW(), CObjectID());
    Store().AddPreOrderItem(subject, Packages({u"B/P1/PK.4"}), CStringW(), set);
    // No set or customer is passed, so the counts run over all pre-orders of the subject, here one
    // in the default set and one in "Fall".
    const COrderedProductOptions options = Store().GetObjectOrderedProductOptions(subject, OrderItemPortrait);
    ASSERT_EQ(options.size(), 3u);
    EXPECT_EQ(options.at(u"1"), (std::map<CStringW, int>{{CStringW(), 3}}));
    EXPECT_EQ(options.at(u"2"), (std::map<CStringW, int>{{CStringW(), 1}}));
    // One entry under the spelling met first (the named set's pairs come first).
    EXPECT_EQ(options.count(u"k"), 0u);
    EXPECT_EQ(options.at(u"K"), (std::map<CStringW, int>{{CStringW(), 5}}));
    // Templates keep the case apart.
    EXPECT_EQ(Store().GetObjectOrderedTemplates(subject, OrderItemPortrait),
              (COrderedTemplates{{u"1", 3}, {u"2", 1}, {u"K", 4}, {u"k", 1}}));
}

TEST_F(PreOrdersJobFile, ThePriceComesFromTheJobsPriceList)
{
    CPackages prices;
    // The second number of a COleCurrency counts ten-thousandths, so this package costs 12.50.
    prices.AddPackage(u"PKA", u"Package A", COleCurrency(12, 5000));
    prices.AddComponent(u"8X10", COleCurrency(4, 0));
    prices.SetCompositeGroupPrice(COleCurrency(3, 0));
    prices.SetTraditionalGroupPrice(COleCurrency(2, 0));
    Store().SetPackages(prices);
    const CObjectID set = Store().AddOrderSet(u"Fall");

    // "*" asks for the total over all sets. With no pre-order at all the status is null, which is
    // different from a price of zero.
    EXPECT_EQ(Store().GetPreOrderPrice(subject, u"*").GetStatus(), COleCurrency::null);
    // Packages and items count times their copies.
    Store().AddPreOrderItem(subject, Packages({u"pka.3"}), CStringW(), CObjectID());
    // A line without a package, priced by its items: two prints of 8x10 at 4, one composite at 3
    // and three groups at 2, which makes 8 + 3 + 6 = 17. The part after "%" does not hinder the
    // lookup, and "none" is not in the list and adds 0.
    Store().AddPreOrderItem(subject, Packages({u"/P8x10%55.2/C/G.3/Pnone"}), CStringW(), CObjectID());
    Store().AddPreOrderItem(subject, Packages({u"PKA"}), u"C", set);
    // 3 x 12.50 = 37.50 for "pka", found despite its small letters, plus the 17 for the items
    // gives 54.50.
    EXPECT_EQ(Store().GetPreOrderPrice(subject, CStringW()), COleCurrency(37 + 8 + 3 + 6, 5000));
    // Only "Fall" counts here, and its pre-order belongs to customer "C", so a price for a set
    // takes in the customers too.
    EXPECT_EQ(Store().GetPreOrderPrice(subject, set.text()), COleCurrency(12, 5000));
    // 54.50 from the default set and 12.50 from "Fall" make 67.
    EXPECT_EQ(Store().GetPreOrderPrice(subject, u"*"), COleCurrency(50 + 17, 0));
    // An unknown package adds nothing but makes the price a number.
    Store().AddPreOrderItem(other, Packages({u"NONE"}), CStringW(), CObjectID());
    const COleCurrency unknown = Store().GetPreOrderPrice(other, CStringW());
    EXPECT_EQ(unknown.GetStatus(), COleCurrency::valid);
    EXPECT_EQ(unknown, COleCurrency(0, 0));
}

} // namespace preorderstest
