// The price list's records: lookups by code, copying, the stored form and the defaults in
// the profile.

#include "document/orders/packages.h"

#include "foundation/archive.h"
#include "foundation/myexception.h"
#include "platform/profile.h"
#include "support/testsupport.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <functional>
#include <string>

using testsupport::hex;

namespace {

// The argument counts ten-thousandths, the unit of CY, so Amount(125000) is 12.5 and Amount(1) is
// 0.0001, the smallest step there is.
COleCurrency Amount(LONGLONG tenThousandths) { return COleCurrency(CY{tenThousandths}); }

COleCurrency WithStatus(COleCurrency::CurrencyStatus status)
{
    COleCurrency price;
    price.SetStatus(status);
    return price;
}

QByteArray Write(const CPackages& packages)
{
    // The returned QByteArray copies the archive's buffer, so the result stays valid after the
    // archive is gone.
    ArchiveMemory ar(64);
    ar << packages;
    return QByteArray(reinterpret_cast<const char*>(ar.GetBuffer()), int(ar.GetSize()));
}

void Read(const QByteArray& bytes, CPackages& packages)
{
    // The archive needs a writable buffer, so it works on a copy and the caller's bytes stay as
    // they are. The copy is declared before the archive and therefore outlives it. An exception
    // from the read passes to the caller, with whatever was read by then already in packages.
    QByteArray copy = bytes;
    ArchiveMemory ar(copy.data(), copy.size());
    ar >> packages;
}

QStringList Packages(const CPackages& packages)
{
    QStringList list;
    // The walk follows the order of the entries, so tests that compare this list check the order
    // as well as the content. Each line is code|description|price, as in "P1|Basic|12.5". Only the
    // status null is spelled out; a price of another status goes through Format().
    for (auto pos = packages.FirstPackage(); pos.IsValid(); pos = packages.NextPackage(pos)) {
        const CStringW& code = pos.GetString();
        const COleCurrency price = packages.GetPackagePrice(code);
        list << QString::fromStdU16String(code) + "|" + QString::fromStdU16String(packages.GetPackageDescription(code))
                    + "|" + (price.GetStatus() == COleCurrency::null ? QStringLiteral("null") : price.Format());
    }
    return list;
}

QStringList Components(const CPackages& packages)
{
    QStringList list;
    for (auto pos = packages.FirstComponent(); pos.IsValid(); pos = packages.NextComponent(pos)) {
        const COleCurrency price = packages.GetComponentPrice(pos.GetString());
        list << QString::fromStdU16String(pos.GetString()) + "|"
                    + (price.GetStatus() == COleCurrency::null ? QStringLiteral("null") : price.Format());
    }
    return list;
}

// Two packages, one component, a composite group price and no traditional one.
CPackages Sample()
{
    CPackages packages;
    // The entries cover both forms of a price: P1, C1 and the composite price have a value, while
    // p2 and the traditional price have none. The codes differ between the lists, which the tests
    // of absent codes rely on.
    packages.AddPackage(u"P1", u"Basic", Amount(125000));
    packages.AddPackage(u"p2", u"Two", WithStatus(COleCurrency::null));
    packages.AddComponent(u"C1", Amount(1));
    packages.SetCompositeGroupPrice(Amount(50000));
    return packages;
}

// The stored form of Sample().
const char* const kSampleBytes = "00 01  02 00 00 00"
                                 "  02 50 31  05 42 61 73 69 63  01 48 E8 01 00 00 00 00 00"
                                 "  02 70 32  03 54 77 6F  00"
                                 "  01 00 00 00  02 43 31  01 01 00 00 00 00 00 00 00"
                                 "  01 50 C3 00 00 00 00 00 00  00";

template <class F>
std::string FailureText(F&& f)
{
    // Turns the outcome into text that a test can search for the place of the failure. When
    // nothing is thrown the answer is "no failure", which contains no such place, so the search
    // fails too. Exceptions not derived from std::exception pass through.
    try {
        f();
    } catch (const std::exception& e) {
        return e.what();
    }
    return "no failure";
}

} // namespace

TEST(Packages, ANewPriceListIsEmptyWithNullGroupPrices)
{
    const CPackages packages;
    EXPECT_TRUE(packages.IsEmpty());
    EXPECT_EQ(packages.GetCompositeGroupPrice().GetStatus(), COleCurrency::null);
    EXPECT_EQ(packages.GetTraditionalGroupPrice().GetStatus(), COleCurrency::null);
    EXPECT_FALSE(packages.FirstPackage().IsValid());
    EXPECT_FALSE(packages.FirstComponent().IsValid());
}

TEST(Packages, CodesAreUniqueWithoutRegardToCaseWithinEachList)
{
    CPackages packages;
    packages.AddPackage(u"A1", u"First", Amount(10000));
    // A try block instead of EXPECT_THROW, because both the code and the text of the exception are
    // checked.
    try {
        packages.AddPackage(u"a1", u"Second", Amount(20000));
        FAIL() << "a package code differing only in case was taken";
    } catch (const CMyException& e) {
        EXPECT_EQ(e.code, E_INVALIDARG);
        // The text names the place that raised the failure. It is packages(114) for a duplicate
        // package and packages(163) for a duplicate component, so the expected numbers depend on
        // where those checks stand in the source.
        EXPECT_NE(std::string(e.what()).find("packages(114)"), std::string::npos) << e.what();
    }
    // The refused entry has left no trace: the first spelling, description and price are still
    // there.
    EXPECT_EQ(Packages(packages), QStringList({"A1|First|1"}));

    packages.AddComponent(u"a1", Amount(5000)); // a component may share a package's code
    EXPECT_NE(FailureText([&] { packages.AddComponent(u"A1", Amount(1)); }).find("packages(163)"), std::string::npos);
    EXPECT_EQ(Components(packages), QStringList({"a1|0.5"}));

    // Lookups ignore case as well: the package stored as "A1" is found by "a1", and the component
    // stored as "a1" by "A1".
    EXPECT_TRUE(packages.HasPackage(u"a1"));
    EXPECT_TRUE(packages.HasComponent(u"A1"));
    EXPECT_FALSE(packages.HasComponent(u"B"));
    EXPECT_EQ(packages.GetPackageDescription(u"a1"), u"First");
    EXPECT_EQ(packages.GetPackagePrice(u"a1"), Amount(10000));
    EXPECT_EQ(packages.GetComponentPrice(u"A1"), Amount(5000));
}

TEST(Packages, LookingUpAnAbsentCodeRaisesInvalidArgumentWithItsLine)
{
    const CPackages packages = Sample();
    // Each lookup uses a code that exists, but in the other list: C1 is a component and P1 a
    // package. This shows that the lists are searched separately. The expected text tells which of
    // the three lookups raised the failure.
    const struct {
        std::function<void()> lookup;
        const char* site;
    } cases[] = {
        {[&] { packages.GetPackageDescription(u"C1"); }, "packages(127)"},
        {[&] { packages.GetPackagePrice(u"C1"); }, "packages(137)"},
        {[&] { packages.GetComponentPrice(u"P1"); }, "packages(176)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.site);
        EXPECT_NE(FailureText(c.lookup).find(c.site), std::string::npos) << FailureText(c.lookup);
        // FailureText accepts any std::exception, so the type needs a check of its own. Repeating
        // the lookup is harmless because it works on a const list.
        EXPECT_THROW(c.lookup(), CMyException);
    }
}

TEST(Packages, CopyingKeepsTheOrderAndTheGroupPricesButNotTheName)
{
    CPackages source;
    source.SetName(u"Spring offer");
    // Z, a, M is sorted neither with regard to case (M, Z, a) nor without it (a, M, Z), so a copy
    // that sorted its entries would be noticed.
    for (const char16_t* code : {u"Z", u"a", u"M"})
        source.AddPackage(code, code, Amount(10000));
    for (const char16_t* code : {u"y", u"B"})
        source.AddComponent(code, Amount(20000));
    source.SetCompositeGroupPrice(Amount(1));
    source.SetTraditionalGroupPrice(Amount(2));

    CPackages target;
    target.SetName(u"Kept");
    // An entry the source does not have, to show that assignment replaces the content instead of
    // adding to it.
    target.AddPackage(u"old", u"", Amount(1));
    target = source;
    EXPECT_EQ(target.GetName(), u"Kept");
    EXPECT_EQ(Packages(target), QStringList({"Z|Z|1", "a|a|1", "M|M|1"}));
    EXPECT_EQ(Components(target), QStringList({"y|2", "B|2"}));
    EXPECT_EQ(target.GetCompositeGroupPrice(), Amount(1));
    EXPECT_EQ(target.GetTraditionalGroupPrice(), Amount(2));
    EXPECT_FALSE(target.HasPackage(u"old"));

    // An assignment that cleared the target before copying would lose everything here.
    target = target; // assigning itself changes nothing
    EXPECT_EQ(Packages(target), QStringList({"Z|Z|1", "a|a|1", "M|M|1"}));

    target.Clear();
    EXPECT_EQ(target.GetName(), u"Kept");
    EXPECT_EQ(target.GetPackageCount() + target.GetComponentCount(), 0);
    EXPECT_EQ(target.GetCompositeGroupPrice().GetStatus(), COleCurrency::null);
    EXPECT_FALSE(target.IsEmpty()); // the name alone
}

TEST(Packages, EmptinessCountsEveryPartOfThePriceList)
{
    // Each function fills one part with the least it can hold: empty codes, null prices, a zero
    // amount, an invalid status. An entry therefore counts by being there, and a group price
    // counts as soon as its status is not null, whatever its amount.
    const std::function<void(CPackages&)> fills[] = {
        [](CPackages& p) { p.SetName(u"n"); },
        [](CPackages& p) { p.AddPackage(u"", u"", WithStatus(COleCurrency::null)); },
        [](CPackages& p) { p.AddComponent(u"", WithStatus(COleCurrency::null)); },
        [](CPackages& p) { p.SetCompositeGroupPrice(Amount(0)); },
        [](CPackages& p) { p.SetTraditionalGroupPrice(WithStatus(COleCurrency::invalid)); },
    };
    for (const auto& fill : fills) {
        CPackages packages;
        fill(packages);
        EXPECT_FALSE(packages.IsEmpty());
    }
}

TEST(PackagesStoredForm, IsWrittenAndReadAsLaidOut)
{
    EXPECT_EQ(Write(Sample()), hex(kSampleBytes));

    CPackages read;
    read.SetName(u"stays");
    // Reading replaces the entries, so "gone" must not appear below. The name is no part of the
    // bytes and therefore survives.
    read.AddPackage(u"gone", u"", Amount(1));
    Read(hex(kSampleBytes), read);
    EXPECT_EQ(read.GetName(), u"stays");
    EXPECT_EQ(Packages(read), QStringList({"P1|Basic|12.5", "p2|Two|null"}));
    EXPECT_EQ(Components(read), QStringList({"C1|0.0001"}));
    EXPECT_EQ(read.GetCompositeGroupPrice(), Amount(50000));
    EXPECT_EQ(read.GetTraditionalGroupPrice().GetStatus(), COleCurrency::null);
}

TEST(PackagesStoredForm, AnEmptyPriceListIsTwelveBytes)
{
    // Two bytes of schema, two counts of four bytes each, and one byte for each absent group
    // price: 2 + 4 + 4 + 1 + 1 = 12.
    EXPECT_EQ(Write(CPackages()), hex("00 01  00 00 00 00  00 00 00 00  00 00"));
}

TEST(PackagesStoredForm, APriceThatIsNotValidIsStoredAbsentAndReadsBackNull)
{
    CPackages packages;
    packages.SetName(u"only a name");
    packages.AddComponent(u"X", WithStatus(COleCurrency::invalid));
    packages.SetTraditionalGroupPrice(WithStatus(COleCurrency::invalid));
    const QByteArray bytes = Write(packages);
    // The component is 01 58 00: a length of one, the letter X, and a zero byte for the absent
    // price. An invalid price is written just like a null one, so the difference between the two
    // is lost in storage.
    EXPECT_EQ(bytes, hex("00 01  00 00 00 00  01 00 00 00  01 58 00  00 00"));

    CPackages read;
    Read(bytes, read);
    EXPECT_EQ(Components(read), QStringList({"X|null"}));
    EXPECT_EQ(read.GetTraditionalGroupPrice().GetStatus(), COleCurrency::null);

    // A price list with nothing but a name is not empty in memory, yet its stored form is that of
    // an empty one.
    CPackages named;
    named.SetName(u"only a name");
    EXPECT_FALSE(named.IsEmpty());
    CPackages back;
    Read(Write(named), back);
    EXPECT_TRUE(back.IsEmpty()); // the name is not stored
}

TEST(PackagesStoredForm, EveryCutOfARecordFailsAsAnArchiveFailure)
{
    const QByteArray bytes = hex(kSampleBytes);
    // The sample has 58 bytes, so the lengths run from 0 to 57. A new list is used in each round
    // because a failed read leaves the entries it had already taken.
    for (int length = 0; length < bytes.size(); ++length) {
        SCOPED_TRACE(length);
        CPackages read;
        try {
            Read(bytes.left(length), read);
            ADD_FAILURE() << "a cut record was read";
        } catch (const Archive::EndOfFile&) {
        } catch (const Archive::BadSchema&) {
            // Only a cut inside the two schema bytes may be reported as a bad schema. From length
            // 2 on the schema is whole, and the failure has to be the end of the data.
            EXPECT_LT(length, 2);
        }
    }
}

TEST(PackagesStoredForm, AnotherMajorVersionIsABadSchemaOfThePriceList)
{
    // The second byte is the major version and must be 01; the first is the minor one. "01 FF"
    // differs in both and is refused for its second byte.
    for (const char* schema : {"00 00", "00 02", "01 FF"}) {
        SCOPED_TRACE(schema);
        QByteArray bytes = hex(kSampleBytes);
        bytes.replace(0, 2, hex(schema));
        CPackages read;
        EXPECT_THROW(Read(bytes, read), Archive::BadSchema);
        // A second read, since EXPECT_THROW checks the type but does not give access to the text.
        const std::string text = FailureText([&] { Read(bytes, read); });
        EXPECT_NE(text.find("packages(283)"), std::string::npos) << text;
    }
    QByteArray minor = hex(kSampleBytes);
    minor[0] = char(0x07); // another minor version reads
    CPackages read;
    Read(minor, read);
    EXPECT_EQ(read.GetPackageCount(), 2);
}

TEST(PackagesStoredForm, ADuplicateCodeEndsTheReadWithWhatWasReadBefore)
{
    // Two packages "A" and "a".
    const QByteArray bytes = hex("00 01  02 00 00 00  01 41 00 00  01 61 00 00  00 00 00 00 00 00");
    CPackages read;
    try {
        Read(bytes, read);
        FAIL() << "a duplicate code was read";
    } catch (const CMyException& e) {
        EXPECT_EQ(e.code, E_INVALIDARG);
    }
    // Reading adds entries one by one and does not undo them on failure, so "A" is in the list
    // when "a" is refused.
    EXPECT_EQ(Packages(read), QStringList({"A||null"}));
}

class PackagesDefaults : public ::testing::Test {
protected:
    // The directory must be declared before the profile override: the override's path is built
    // from it, and on destruction the override goes first, while the directory still exists.
    QTemporaryDir m_dir;
    ProfileFileOverride m_profile{m_dir.filePath(QStringLiteral("profile.ini"))};
};

TEST_F(PackagesDefaults, WithoutAProfileValueThePriceListStaysAsItIs)
{
    CPackages packages;
    EXPECT_TRUE(packages.LoadDefaults());
    EXPECT_TRUE(packages.IsEmpty());

    // An empty value is treated like an absent one: the call succeeds and the list keeps its
    // content, here the package "kept".
    WriteProfileBinary(QStringLiteral("General"), QStringLiteral("Packages"), QByteArray());
    packages.AddPackage(u"kept", u"", Amount(1));
    EXPECT_TRUE(packages.LoadDefaults());
    EXPECT_TRUE(packages.HasPackage(u"kept"));
}

TEST_F(PackagesDefaults, AreSavedAsTheStoredFormAndReadBack)
{
    ASSERT_TRUE(Sample().SaveDefaults());
    // If no value was saved, value_or gives empty bytes, and the comparison fails instead of the
    // access.
    EXPECT_EQ(GetProfileBinary(QStringLiteral("General"), QStringLiteral("Packages")).value_or(QByteArray()), hex(kSampleBytes));

    CPackages read;
    EXPECT_TRUE(read.LoadDefaults());
    EXPECT_EQ(Packages(read), Packages(Sample()));
    EXPECT_EQ(Components(read), Components(Sample()));
    EXPECT_EQ(read.GetCompositeGroupPrice(), Amount(50000));
}

TEST_F(PackagesDefaults, ADamagedValueAnswersFalseAndKeepsWhatWasRead)
{
    // Thirty bytes hold the schema, the count and all of P1, which ends after byte 24, and stop
    // inside the description "Two" of p2. So P1 is kept and p2 is not added.
    WriteProfileBinary(QStringLiteral("General"), QStringLiteral("Packages"), hex(kSampleBytes).left(30));
    CPackages read;
    EXPECT_FALSE(read.LoadDefaults());
    EXPECT_EQ(Packages(read), QStringList({"P1|Basic|12.5"}));
}

TEST_F(PackagesDefaults, ImportingReplacesTheProgramsDefaultsAndSavesThem)
{
    CPackages imported = Sample();
    imported.SetName(u"not taken");
    ASSERT_TRUE(ImportDefaultPackages(imported));
    EXPECT_EQ(Packages(GetDefaultPackages()), Packages(Sample()));
    // The import takes over content the way assignment does: the defaults keep their own name,
    // which is empty here.
    EXPECT_TRUE(GetDefaultPackages().GetName().empty());
    EXPECT_EQ(GetProfileBinary(QStringLiteral("General"), QStringLiteral("Packages")).value_or(QByteArray()), hex(kSampleBytes));

    // Besides checking that an empty list can be imported, this leaves the defaults, which the
    // whole program shares, empty for the tests that follow.
    ASSERT_TRUE(ImportDefaultPackages(CPackages()));
    EXPECT_TRUE(GetDefaultPackages().IsEmpty());
}
