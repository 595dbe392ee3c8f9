// The job file's payments record: its setters, the stream "@Table" byte by byte, and what
// its reader makes of damaged and unusual bytes.

#include "document/orders/payments.h"
#include "document/orders/paymentswkz.h"
#include "foundation/archive.h"
#include "support/printers.h"
#include "support/testsupport.h"

#include <gtest/gtest.h>

namespace {

using testsupport::hex;

QByteArray Table(const CPayments& payments)
{
    ArchiveMemory ar(64);
    WritePaymentsTable(ar, payments);
    return QByteArray(reinterpret_cast<const char*>(ar.GetBuffer()), int(ar.GetSize()));
}

CPayments ReadTable(QByteArray bytes)
{
    ArchiveMemory ar(bytes.data(), bytes.size());
    CPayments payments;
    ReadPaymentsTable(ar, payments);
    return payments;
}

// The payments as "flag | key=mark ... | key=comment ...", in map order.
QString Describe(const CPayments& payments)
{
    QStringList marks, comments;
    for (const auto& mark : payments.GetMarks())
        marks << mark.first.toQString() + '=' + (mark.second ? '1' : '0');
    for (const auto& comment : payments.GetComments())
        comments << comment.first.toQString() + '=' + QString::fromStdU16String(comment.second);
    return QString(payments.IsPaymentAssumed() ? "assumed" : "not assumed") + " | " + marks.join(' ') + " | " +
           comments.join(' ');
}

// Payment assumed; marks of "10" (unpaid) and "9" (paid, set while the flag was off, so it
// is kept); a comment of "9".
CPayments Example()
{
    CPayments payments;
    payments.SetHasPaid(u"9", true);
    payments.SetPaymentAssumed(true);
    payments.SetHasPaid(u"10", false);
    const CStringW cash = u"Cash";
    payments.SetComment(u"9", &cash);
    return payments;
}

// The numeric keys go in number order, "9" before "10".
const char* const kExampleTable = "00 01  00 01  01"
                                  "  02 00 00 00  00 01 01 39  01  00 01 02 31 30  00"
                                  "  01 00 00 00  00 01 01 39  04 43 61 73 68";

} // namespace

TEST(PaymentsRecord, SettersKeepOnlyWhatTheFlagDoesNotSay)
{
    CPayments payments;
    const CStringW note = u"Owes 5", empty;
    EXPECT_FALSE(payments.GetHasPaid(u"a"));
    payments.SetHasPaid(u"a", true);
    payments.SetHasPaid(u"b", false); // equal to the flag
    payments.SetComment(u"a", &note);
    payments.SetComment(u"b", &empty);
    payments.SetComment(u"c", nullptr);
    EXPECT_EQ(Describe(payments), "not assumed | a=1 | a=Owes 5");

    // A mark set before the flag changed stays, and reads as the flag now does.
    payments.SetPaymentAssumed(true);
    EXPECT_EQ(Describe(payments), "assumed | a=1 | a=Owes 5");
    EXPECT_TRUE(payments.GetHasPaid(u"b"));
    // Marking it with the flag's value removes it; the other value is kept.
    payments.SetHasPaid(u"a", true);
    payments.SetHasPaid(u"b", false);
    payments.SetComment(u"a", &empty);
    EXPECT_EQ(Describe(payments), "assumed | b=0 | ");
    EXPECT_FALSE(payments.GetHasPaid(u"b"));
    EXPECT_EQ(payments.GetComment(u"a"), CStringW());

    payments.Clear();
    EXPECT_EQ(Describe(payments), "not assumed |  | ");
}

TEST(PaymentsRecord, TableIsWrittenByteByByteInMapOrder)
{
    EXPECT_EQ(testsupport::hexText(Table(Example())), testsupport::hexText(hex(kExampleTable)));
    EXPECT_EQ(Describe(ReadTable(hex(kExampleTable))), "assumed | 9=1 10=0 | 9=Cash");
    EXPECT_EQ(testsupport::hexText(Table(CPayments())), "00 01 00 01 00 00 00 00 00 00 00 00 00");
}

TEST(PaymentsRecord, EveryCutOfTheTableEndsTheFileEarly)
{
    const QByteArray table = hex(kExampleTable);
    for (int length = 0; length < table.size(); ++length) {
        SCOPED_TRACE(length);
        EXPECT_THROW(ReadTable(table.left(length)), Archive::EndOfFile);
    }
}

struct ReadCase {
    const char* label;
    const char* bytes;
    const char* read; // Describe of the record; null: Archive::BadSchema
};

void PrintTo(const ReadCase& c, std::ostream* out) { *out << c.label; }

class PaymentsTableRead : public ::testing::TestWithParam<ReadCase> {};

TEST_P(PaymentsTableRead, ReadsWhatTheBytesSay)
{
    const ReadCase& c = GetParam();
    if (!c.read) {
        EXPECT_THROW(ReadTable(hex(c.bytes)), Archive::BadSchema);
        return;
    }
    EXPECT_EQ(Describe(ReadTable(hex(c.bytes))), QString::fromUtf8(c.read));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, PaymentsTableRead,
    ::testing::Values(
        ReadCase{"StoreSchemaTwo", "00 02  00 01  00  00 00 00 00  00 00 00 00", nullptr},
        ReadCase{"RecordSchemaTwo", "00 01  00 02  00  00 00 00 00  00 00 00 00", nullptr},
        ReadCase{"KeySchemaTwo", "00 01  00 01  00  01 00 00 00  00 02 01 39 01  00 00 00 00", nullptr},
        ReadCase{"MinorVersionsRead", "05 01  07 01  01  00 00 00 00  00 00 00 00", "assumed |  | "},
        // Any byte other than 0 is set; the writer writes 1.
        ReadCase{"NonZeroBytesAreSet", "00 01  00 01  02  01 00 00 00  00 01 01 37  FF  00 00 00 00",
                 "assumed | 7=1 | "},
        ReadCase{"ALaterEntryReplacesAnEarlierOne",
                 "00 01  00 01  00  02 00 00 00  00 01 01 37 01  00 01 01 37 00"
                 "  02 00 00 00  00 01 01 37 01 61  00 01 01 37 01 62",
                 "not assumed | 7=0 | 7=b"},
        // The record keeps marks equal to its flag that a file holds.
        ReadCase{"MarksEqualToTheFlagAreKept", "00 01  00 01  00  01 00 00 00  00 01 01 37 00  00 00 00 00",
                 "not assumed | 7=0 | "},
        ReadCase{"NegativeCountsReadNothing", "00 01  00 01  00  FF FF FF FF  00 00 00 80", "not assumed |  | "}),
    testsupport::PrintedName());

TEST(PaymentsRecord, ReadingReplacesWhatTheRecordHeld)
{
    CPayments payments = Example();
    QByteArray bytes = hex("00 01  00 01  00  00 00 00 00  00 00 00 00");
    ArchiveMemory ar(bytes.data(), bytes.size());
    ReadPaymentsTable(ar, payments);
    EXPECT_EQ(Describe(payments), "not assumed |  | ");
}
