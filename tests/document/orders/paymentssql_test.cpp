// The payments contract run on the SQL store, and what only the SQL store does: the rows
// its writes leave in PreOrders and Jobs, pre-order sets, and objects of different kinds
// that have the same id.

#include "paymentscontract.h"
#include "paymentsstoremakers.h"

#include "sql/value.h"
#include "support/printers.h"

namespace paymentstest {

// Runs the shared contract on the SQL store, then checks that store from two sides: through its
// getters and by SQL on the tables behind them. The fixture opens a new job, adds a folder, a
// subject and a family, and attaches an event log, so a test can compare rows, readings and events
// after a write. Two rules carry the expectations: a mark equal to the job's flag when it is set
// is written as NULL, and a NULL PreOrderSetID means the default set. Some tests read before they
// write and again after ResetCaches, so remembered values and stored rows must agree.
INSTANTIATE_TYPED_TEST_SUITE_P(Sql, PaymentsContract, ::testing::Types<SqlPaymentsStoreMaker>);

class PaymentsSqlTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The skip leaves SetUp before the maker exists, and gtest then does not run the test
        // body, so the tests can use maker without checking it.
        const std::string missing = SqlPaymentsStoreMaker::Missing();
        if (!missing.empty())
            GTEST_SKIP() << missing;
        maker = std::make_unique<SqlPaymentsStoreMaker>();
        log.Attach(maker->Document());
        folder = COrderObject(COrderObject::Folder, Store().AddFolder(CObjectID(), u"Class 1", CDetailsValues()));
        // The folder comes first because the subject is added under its key.
        subject = COrderObject(COrderObject::Subject, Store().AddItemWithValues(folder.key, u"Ann", CDetailsValues()));
        family = COrderObject(COrderObject::Family,
                              Store().AddFamily(CObjectID(), CObjectID(), u"Smith", CDetailsValues()));
        log.Take();
    }

    CTheDocumentImpl& Store() { return maker->Document().Impl(); }
    // Tests inspect and prepare the tables through this connection instead of the store's getters,
    // so an expectation on rows cannot be met by a cached value.
    sql::MySql& Admin() { return maker->Database().Admin(); }
    QString Text(const std::string& query)
    {
        // The query result is a temporary that lives until the end of the full expression, so the
        // value is turned into a QString before it goes.
        return sql::Result::GetSingleValue(Admin().Query(query).get()).ToQString();
    }
    std::string Job() { return std::to_string(maker->Store().GetJobId()); }

    // Every PreOrders row, "HasPaid,SubjectID,FamilyID,FolderID,PreOrderSetID,CustomerID,Comment"
    // with "-" for NULL, in insertion order.
    QString Rows()
    {
        // CONCAT_WS skips NULL arguments, so without IFNULL the later columns would move left and
        // a row could not be told from another. With no rows GROUP_CONCAT gives NULL, which the
        // tests expect to read as empty text.
        return Text("SELECT GROUP_CONCAT(CONCAT_WS(',',IFNULL(HasPaid,'-'),IFNULL(SubjectID,'-'),IFNULL(FamilyID,'-'),"
                    "IFNULL(FolderID,'-'),IFNULL(PreOrderSetID,'-'),IFNULL(CustomerID,'-'),IFNULL(`Comment`,'-')) "
                    "ORDER BY PreOrderID SEPARATOR ' | ') FROM PreOrders");
    }
    // A pre-order set of the job, as the pre-orders make one; its id as text.
    CStringW NewSet(const char* name)
    {
        maker->Database().Exec("INSERT INTO PreOrderSets (JobID,Name) VALUES (" + Job() + ",'" + name + "')");
        // The id belongs to the latest insert, so it has to be fetched before anything else is
        // inserted.
        return CStringW(QString::number(Admin().GetLastInsertId()).toStdU16String());
    }
    // A pre-order of the object in the set (empty: the default set).
    void AddPreOrder(const COrderObject& object, const CStringW& set)
    {
        // A kind other than Subject or Family falls to FolderID. The row names neither HasPaid nor
        // Comment, so it begins without a mark or a note.
        const char* column = object.kind == COrderObject::Subject ? "SubjectID"
                             : object.kind == COrderObject::Family ? "FamilyID"
                                                                   : "FolderID";
        const std::string setValue = set.empty() ? "NULL" : QString::fromStdU16String(set).toStdString();
        maker->Database().Exec(std::string("INSERT INTO PreOrders (") + column + ",PreOrderSetID) VALUES (" +
                               object.key.toQString().toStdString() + "," + setValue + ")");
    }
    // "paid" or "unpaid" and the comment of the object in the set.
    QString Read(const COrderObject& object, const CStringW& set)
    {
        // The space after the word stays when there is no comment, so an unmarked object in a job
        // that assumes payment reads "paid " here.
        return (Store().GetObjectHasPaid(object, set) ? QStringLiteral("paid ") : QStringLiteral("unpaid ")) +
               QString::fromStdU16String(Store().GetObjectPaymentComment(object, set));
    }

    std::unique_ptr<SqlPaymentsStoreMaker> maker;
    // Declared after maker and therefore destroyed before it, so the log is gone before the
    // document it is attached to.
    PaymentEventLog log;
    COrderObject folder, subject, family;
};

TEST_F(PaymentsSqlTest, TheFlagIsTheJobsRow)
{
    const std::string flag = "SELECT IsPrePaid FROM Jobs WHERE JobID=" + Job();
    EXPECT_EQ(Text(flag), "1");
    Store().SetPaymentAssumed(false);
    EXPECT_EQ(Text(flag), "0");
    Store().SetPaymentAssumed(true);
    EXPECT_EQ(Text(flag), "1");
}

TEST_F(PaymentsSqlTest, AValueEqualToTheFlagWritesNullIntoTheObjectsRowsOfTheSetAndInsertsNone)
{
    const CStringW spring = NewSet("Spring");
    // Two rows in the default set and one in Spring show both sides of the rule: a write reaches
    // each row of the object in its own set and leaves the other set's row alone.
    AddPreOrder(subject, CStringW());
    AddPreOrder(subject, CStringW());
    AddPreOrder(subject, spring);
    const QString s = subject.key.toQString(), set = QString::fromStdU16String(spring);

    Store().SetObjectHasPaid(subject, false, CStringW());
    // With subject 1 and set 1 this is "0,1,-,-,-,-,- | 0,1,-,-,-,-,- | -,1,-,-,1,-,-": the first
    // two rows take the 0, the Spring row keeps its NULL.
    EXPECT_EQ(Rows(), "0," + s + ",-,-,-,-,- | 0," + s + ",-,-,-,-,- | -," + s + ",-,-," + set + ",-,-");
    Store().SetObjectHasPaid(subject, true, CStringW());
    EXPECT_EQ(Rows(), "-," + s + ",-,-,-,-,- | -," + s + ",-,-,-,-,- | -," + s + ",-,-," + set + ",-,-");
    // An object without rows marked as the job assumes gets none.
    Store().SetObjectHasPaid(family, true, spring);
    // Still the three rows added above; the family's mark equals the flag, so there is nothing to
    // store.
    EXPECT_EQ(Text("SELECT COUNT(*) FROM PreOrders"), "3");
}

struct InsertCase {
    int kind;
    bool namedSet;
};

// gtest finds this by argument-dependent lookup, so it must stay in the namespace of InsertCase.
// The texts also have to differ between cases, as they serve as test names.
void PrintTo(const InsertCase& c, std::ostream* out)
{
    *out << (c.kind == COrderObject::Subject ? "Subject" : c.kind == COrderObject::Family ? "Family" : "Folder")
         << (c.namedSet ? "InANamedSet" : "InTheDefaultSet");
}

// PaymentsSqlTest already derives from ::testing::Test, so only the parameter interface is added;
// TestWithParam would bring in a second Test base.
class PaymentsSqlInsert : public PaymentsSqlTest, public ::testing::WithParamInterface<InsertCase> {};

// Writing the same value again changes no row: the object still has its one row.
TEST_P(PaymentsSqlInsert, AnObjectWithoutARowGetsOneRowAndKeepsIt)
{
    const InsertCase& c = GetParam();
    const COrderObject object = c.kind == COrderObject::Subject  ? subject
                                : c.kind == COrderObject::Family ? family
                                                                 : folder;
    const CStringW set = c.namedSet ? NewSet("Autumn") : CStringW();
    const QString id = object.key.toQString();
    // The middle of the expected row, from SubjectID to CustomerID. For family 1 in the default
    // set it is "-,1,-,-,-,", so an unpaid mark without a comment gives "0,-,1,-,-,-,-".
    const QString columns = (c.kind == COrderObject::Subject ? id : "-") + ',' +
                            (c.kind == COrderObject::Family ? id : "-") + ',' +
                            (c.kind == COrderObject::Folder ? id : "-") + ',' +
                            (c.namedSet ? QString::fromStdU16String(set) : "-") + ",-,";

    const CStringW note = u"Cash", empty;
    Store().SetObjectHasPaid(object, false, set);
    EXPECT_EQ(Rows(), "0," + columns + "-");
    // MySQL can report no affected rows for an UPDATE that sets the value already there. A store
    // that took this to mean that the object has no row would insert a second one, which Rows()
    // would show.
    Store().SetObjectHasPaid(object, false, set);
    EXPECT_EQ(Rows(), "0," + columns + "-");
    // Paid is what the job assumes, so HasPaid goes back to NULL, but the row remains and the
    // comment is written into it.
    Store().SetObjectHasPaid(object, true, set);
    Store().SetObjectPaymentComment(object, &note, set);
    Store().SetObjectPaymentComment(object, &note, set);
    EXPECT_EQ(Rows(), "-," + columns + "Cash");
    // The "-" expected at the end stands for NULL; a stored empty string would leave nothing after
    // the last comma.
    Store().SetObjectPaymentComment(object, &empty, set);
    Store().SetObjectHasPaid(object, false, set);
    EXPECT_EQ(Rows(), "0," + columns + "-");
    EXPECT_EQ(Read(object, set), "unpaid ");
}

INSTANTIATE_TEST_SUITE_P(Cases, PaymentsSqlInsert,
                         ::testing::Values(InsertCase{COrderObject::Subject, false},
                                           InsertCase{COrderObject::Family, false},
                                           InsertCase{COrderObject::Folder, false},
                                           InsertCase{COrderObject::Subject, true},
                                           InsertCase{COrderObject::Family, true},
                                           InsertCase{COrderObject::Folder, true}),
                         testsupport::PrintedName());

TEST_F(PaymentsSqlTest, CommentOnAnObjectWithoutARowInsertsOneWithOnlyTheComment)
{
    const CStringW note = u"Zahlung per Überweisung", empty;
    // Removing a comment that does not exist must not create a row.
    Store().SetObjectPaymentComment(family, &empty, CStringW());
    EXPECT_EQ(Rows(), "");
    Store().SetObjectPaymentComment(family, &note, CStringW());
    // HasPaid stays NULL, so a row made for a comment leaves the family following the job's flag.
    EXPECT_EQ(Rows(), "-,-," + family.key.toQString() + ",-,-,-,Zahlung per Überweisung");
}

TEST_F(PaymentsSqlTest, SetsAreKeptApart)
{
    const CStringW spring = NewSet("Spring"), autumn = NewSet("Autumn");
    EXPECT_EQ(Read(subject, spring), "paid "); // each set's values read before they are written
    const CStringW a = u"Default set note", b = u"Spring note";
    Store().SetObjectPaymentComment(subject, &a, CStringW());
    Store().SetObjectPaymentComment(subject, &b, spring);
    Store().SetObjectHasPaid(subject, false, spring);
    const auto check = [&] {
        EXPECT_EQ(Read(subject, CStringW()), "paid Default set note");
        EXPECT_EQ(Read(subject, spring), "unpaid Spring note");
        // Autumn is not written to, so it shows that neither the default set's values nor Spring's
        // are used for a set without rows.
        EXPECT_EQ(Read(subject, autumn), "paid ");
    };
    check();
    maker->Store().ResetCaches();
    check();
}

TEST_F(PaymentsSqlTest, ASubjectAndAFamilyWithTheSameIdAreKeptApart)
{
    // A new database numbers each table from 1.
    ASSERT_EQ(subject.key, family.key);
    ASSERT_EQ(folder.key, family.key);
    EXPECT_EQ(Read(family, CStringW()), "paid ");
    const CStringW s = u"Subject's note", f = u"Family's note";
    Store().SetObjectHasPaid(subject, false, CStringW());
    Store().SetObjectPaymentComment(subject, &s, CStringW());
    Store().SetObjectPaymentComment(family, &f, CStringW());
    // The key is the same in these events; the kind alone tells the subject's from the family's.
    EXPECT_EQ(log.Take(), QStringList({PaymentEvent(subject), PaymentEvent(subject), PaymentEvent(family)}));
    const auto check = [&] {
        EXPECT_EQ(Read(subject, CStringW()), "unpaid Subject's note");
        EXPECT_EQ(Read(family, CStringW()), "paid Family's note");
        EXPECT_EQ(Read(folder, CStringW()), "paid ");
    };
    check();
    maker->Store().ResetCaches();
    check();
}

TEST_F(PaymentsSqlTest, AFailingWriteLeavesNoRowNoCacheChangeAndNoEvent)
{
    // No such subject: the row the write inserts breaks its foreign key.
    const COrderObject missing(COrderObject::Subject, u"424242");
    const CStringW note = u"Lost";
    // Read first so that a store that caches already holds a value that the failed writes could
    // wrongly change.
    EXPECT_EQ(Read(missing, CStringW()), "paid ");
    // The mark must be unpaid: paid equals the flag, would insert no row and so would not meet the
    // foreign key.
    EXPECT_ANY_THROW(Store().SetObjectHasPaid(missing, false, CStringW()));
    EXPECT_ANY_THROW(Store().SetObjectPaymentComment(missing, &note, CStringW()));
    // A set the job does not have either.
    EXPECT_ANY_THROW(Store().SetObjectHasPaid(subject, false, u"999999"));
    EXPECT_EQ(Rows(), "");
    EXPECT_EQ(log.Take(), QStringList());
    EXPECT_EQ(Read(missing, CStringW()), "paid ");
    EXPECT_EQ(Read(subject, u"999999"), "paid ");
}

} // namespace paymentstest
