// The payments contract run on the job-file store, and what only the job file does: one
// record whatever the pre-order set, the modified flag, and the stream "@Table" of
// "@Payments" as another compound-file reader sees it.

#include "paymentscontract.h"
#include "paymentsstoremakers.h"

#include <QProcess>

#include <functional>

namespace paymentstest {

// Runs the shared contract on the job-file store, then follows payments from the setters through
// SaveFile to the bytes on disk. The fixture owns one open job, and Saved() writes it and resets
// the modified state, so that a test can look at the file or at the effect of the next setter. The
// stream is fetched by the external gsf program instead of the project's own reader, so a mistake
// shared by writer and reader would still show.
INSTANTIATE_TYPED_TEST_SUITE_P(JobFile, PaymentsContract, ::testing::Types<WkzPaymentsStoreMaker>);

namespace {

// The stream's bytes as gsf reads them from the file on disk.
QByteArray GsfTable(const CStringW& file)
{
    QProcess gsf;
    gsf.start(QStringLiteral("gsf"), {QStringLiteral("cat"), QString::fromStdU16String(file),
                                      QStringLiteral("@Payments/@Table")});
    // waitForFinished is also false when gsf could not be started, so a missing program, a timeout
    // of 60 seconds, a crash and an error code all end here. The empty result then fails the
    // caller's comparison too.
    if (!gsf.waitForFinished(60000) || gsf.exitStatus() != QProcess::NormalExit || gsf.exitCode() != 0) {
        ADD_FAILURE() << "gsf does not read @Payments/@Table: " << gsf.readAllStandardError().toStdString();
        return {};
    }
    return gsf.readAllStandardOutput();
}

} // namespace

class PaymentsJobFile : public ::testing::Test {
protected:
    void SetUp() override { log.Attach(maker.Document()); }
    // The ASSERT macros return only from this function; after a failure the calling test goes on,
    // already marked as failed.
    void Saved()
    {
        ASSERT_TRUE(store.SaveFile());
        ASSERT_FALSE(store.IsModified());
        log.Take();
    }

    WkzPaymentsStoreMaker maker;
    // Bound to the maker's document, so maker has to be declared before it.
    CTheDocumentImpl& store = maker.Document().Impl();
    PaymentEventLog log;
};

TEST_F(PaymentsJobFile, TheSavedTableIsTheRecordByteForByte)
{
    // Keys the job file does not check; the kind is not stored.
    store.SetObjectHasPaid(COrderObject(COrderObject::Family, u"9"), true, u"4");
    store.SetPaymentAssumed(true);
    store.SetObjectHasPaid(COrderObject(COrderObject::Subject, u"10"), false, CStringW());
    const CStringW cash = u"Cash";
    store.SetObjectPaymentComment(COrderObject(COrderObject::Folder, u"9"), &cash, u"4");
    Saved();

    EXPECT_EQ(testsupport::hexText(GsfTable(maker.Path())),
              testsupport::hexText(testsupport::hex("00 01  00 01  01"
                                                    "  02 00 00 00  00 01 01 39  01  00 01 02 31 30  00"
                                                    "  01 00 00 00  00 01 01 39  04 43 61 73 68")));
}

TEST_F(PaymentsJobFile, AShorterRecordLeavesNoTailOfTheLongerOne)
{
    const COrderObject subject(COrderObject::Subject, u"3");
    const CStringW note = u"Paid in two parts: cash on Monday, card on Friday";
    store.SetObjectPaymentComment(subject, &note, CStringW());
    store.SetObjectHasPaid(subject, true, CStringW());
    Saved();
    // Two schemas of 2 bytes, the flag, the mark count of 4, one mark of 5 (key schema 2, length,
    // character, value), the comment count of 4, a key of 4 and the text's length byte make 23.
    // The note adds 49 characters of one byte each: 72.
    EXPECT_EQ(GsfTable(maker.Path()).size(), 2 + 2 + 1 + 4 + 5 + 4 + 4 + 1 + int(note.size()));

    store.SetObjectPaymentComment(subject, nullptr, CStringW());
    // Unpaid equals the flag, so the mark is removed and both counts fall to 0. The stream must
    // shrink from 72 bytes to 2 + 2 + 1 + 4 + 4 = 13.
    store.SetObjectHasPaid(subject, false, CStringW());
    Saved();
    EXPECT_EQ(testsupport::hexText(GsfTable(maker.Path())), "00 01 00 01 00 00 00 00 00 00 00 00 00");
}

TEST_F(PaymentsJobFile, EverySetterMarksTheJobModifiedAndTheSetMakesNoDifference)
{
    const COrderObject family(COrderObject::Family, u"f1");
    const CStringW note = u"Cheque";
    // The order matters: with payment assumed first, the unpaid mark differs from the flag and is
    // kept for the readings below.
    const std::function<void()> setters[] = {
        [&] { store.SetPaymentAssumed(true); },
        [&] { store.SetObjectHasPaid(family, false, u"2"); },
        [&] { store.SetObjectPaymentComment(family, &note, u"2"); },
    };
    for (const auto& set : setters) {
        // Saving before each setter clears the modified state, so what is seen afterwards comes
        // from that setter alone.
        Saved();
        set();
        EXPECT_TRUE(store.IsModified());
    }
    for (const CStringW& set : {CStringW(), CStringW(u"2"), CStringW(u"other")}) {
        EXPECT_FALSE(store.GetObjectHasPaid(family, set));
        EXPECT_EQ(store.GetObjectPaymentComment(family, set), note);
    }
    // The kind is not part of the key: the job file's ids name one object.
    EXPECT_FALSE(store.GetObjectHasPaid(COrderObject(COrderObject::Subject, u"f1"), CStringW()));
}

TEST_F(PaymentsJobFile, AnotherJobStartsWithoutTheLastJobsPayments)
{
    const COrderObject folder(COrderObject::Folder, u"g");
    const CStringW note = u"Waived";
    store.SetPaymentAssumed(true);
    store.SetObjectHasPaid(folder, false, CStringW());
    store.SetObjectPaymentComment(folder, &note, CStringW());
    Saved();

    const CStringW other = QString(maker.Dir() + QStringLiteral("/other.wkz")).toStdU16String();
    ASSERT_TRUE(maker.Document().NewFile(&other, 0, nullptr, false));
    // Impl() is asked again because the fixture's reference was bound before NewFile.
    CTheDocumentImpl& fresh = maker.Document().Impl();
    EXPECT_FALSE(fresh.IsPaymentAssumed());
    EXPECT_FALSE(fresh.GetObjectHasPaid(folder, CStringW()));
    // Unpaid above could come from the flag or from a leftover mark. With the flag on, a leftover
    // unpaid mark would still read unpaid, so paid proves that it is gone.
    fresh.SetPaymentAssumed(true);
    EXPECT_TRUE(fresh.GetObjectHasPaid(folder, CStringW()));
    EXPECT_EQ(fresh.GetObjectPaymentComment(folder, CStringW()), CStringW());
}

} // namespace paymentstest
