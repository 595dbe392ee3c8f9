/*
 * Runs the same four tests on whichever store the Maker type parameter supplies. The fixture
 * builds the maker, which opens a job, and attaches a log to its document; the tests then change
 * the price list through the store and, where keeping matters, call Reopen() before they read it
 * again. Lists are compared as the text lines Describe() makes of them, so a failure shows the
 * entry that differs. The edit tests script the fixture's dialog, which answers in place of the
 * user, and read the event count before they reopen the job.
 */
#pragma once

// The contract of the price-list operations on both stores: what is set is what is got,
// an accepted edit is announced and kept, and everything comes back in the job's next
// session. Instantiate it with a maker of packagesstoremakers.h:
//
//   INSTANTIATE_TYPED_TEST_SUITE_P(JobFile, PackagesContract, packagestest::WkzPackagesStoreMaker);

#include "packagesstoremakers.h"

#include <gtest/gtest.h>

#include <memory>

namespace packagestest {

// Inline because more than one test source includes this header.
inline COleCurrency Amount(LONGLONG tenThousandths) { return COleCurrency(CY{tenThousandths}); }

inline COleCurrency NullAmount()
{
    COleCurrency price;
    price.SetStatus(COleCurrency::null);
    return price;
}

// Code|description|price of the packages, code|price of the components, then the two
// group prices ("null" when not set).
inline QStringList Describe(const CPackages& packages)
{
    // The name of the price list is left out, so two lists that differ only in name compare equal
    // here. The group prices are added even when not set: an empty list gives "composite null" and
    // "traditional null".
    const auto price = [](const COleCurrency& value) {
        return value.GetStatus() == COleCurrency::null ? QStringLiteral("null") : value.Format();
    };
    const auto text = [](const CStringW& value) { return QString::fromStdU16String(value); };
    QStringList list;
    for (auto pos = packages.FirstPackage(); pos.IsValid(); pos = packages.NextPackage(pos))
        list << "package " + text(pos.GetString()) + "|" + text(packages.GetPackageDescription(pos.GetString())) + "|"
                    + price(packages.GetPackagePrice(pos.GetString()));
    for (auto pos = packages.FirstComponent(); pos.IsValid(); pos = packages.NextComponent(pos))
        list << "component " + text(pos.GetString()) + "|" + price(packages.GetComponentPrice(pos.GetString()));
    list << "composite " + price(packages.GetCompositeGroupPrice());
    list << "traditional " + price(packages.GetTraditionalGroupPrice());
    return list;
}

// Packages with texts outside ASCII, components, and both group prices.
inline CPackages SamplePackages()
{
    // The values sit at the edges of what a store must keep apart. Package A and component A share
    // a code, a price of 0 must not come back as null, C has an empty description, and
    // 999999999999999 stands for 99999999999.9999.
    CPackages packages;
    packages.AddPackage(u"A", u"Basic package", Amount(125000));
    packages.AddPackage(u"b2", u"Größe für zwei", Amount(0));
    packages.AddPackage(u"C", u"", Amount(999999999999999LL));
    packages.AddComponent(u"A", Amount(1));
    packages.AddComponent(u"CG8x10", Amount(75000));
    packages.SetCompositeGroupPrice(Amount(200000));
    packages.SetTraditionalGroupPrice(Amount(12345));
    return packages;
}

// The order of the members matters on destruction: the log goes first and can still leave the
// living document, then the maker closes down, and the dialog outlives both.
template <class Maker>
class PackagesContract : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The check comes before the maker is built. A skip returns from here with m_maker still
        // null, and the test body does not run.
        const std::string missing = Maker::Missing();
        if (!missing.empty())
            GTEST_SKIP() << missing;
        m_maker = std::make_unique<Maker>();
        // Attached only once the job is open, so events sent while it was being made are not
        // counted.
        log.Attach(m_maker->Document());
    }

    CTheDocument& Document() { return m_maker->Document(); }
    CTheDocumentImpl& Store() { return m_maker->Document().Impl(); }

    ScriptedPackagesDialog dialog;
    std::unique_ptr<Maker> m_maker;
    PackagesEventLog log;
};

TYPED_TEST_SUITE_P(PackagesContract);

TYPED_TEST_P(PackagesContract, WhatIsSetIsWhatIsGot)
{
    // Members are reached through this-> because the base class depends on the type parameter, and
    // plain names would not be looked up in it.
    this->Store().SetPackages(SamplePackages());
    CPackages& got = this->Store().GetPackages();
    EXPECT_EQ(Describe(got), Describe(SamplePackages()));
    // Document and store must hand out the same object, not equal copies, or an edit through one
    // would not be seen through the other.
    EXPECT_EQ(&this->Document().GetPackages(), &got);
    EXPECT_EQ(this->log.changes, 0);

    // A list with fewer entries shows that setting replaces the old content and does not merge
    // with it.
    CPackages smaller;
    smaller.AddComponent(u"only", Amount(10000));
    this->Store().SetPackages(smaller);
    EXPECT_EQ(Describe(this->Store().GetPackages()), Describe(smaller));
}

TYPED_TEST_P(PackagesContract, EverythingComesBackInTheNextSession)
{
    this->Store().SetPackages(SamplePackages());
    // Reopening makes the comparison run against what was stored rather than what was still in
    // memory.
    this->m_maker->Reopen();
    EXPECT_EQ(Describe(this->Store().GetPackages()), Describe(SamplePackages()));

    // A shorter list leaves nothing of the longer one behind.
    CPackages shorter;
    shorter.AddPackage(u"a", u"one", Amount(10000));
    this->Store().SetPackages(shorter);
    this->m_maker->Reopen();
    EXPECT_EQ(Describe(this->Store().GetPackages()), Describe(shorter));

    this->Store().SetPackages(CPackages());
    this->m_maker->Reopen();
    EXPECT_EQ(Describe(this->Store().GetPackages()), Describe(CPackages()));
}

TYPED_TEST_P(PackagesContract, AnAcceptedEditIsAnnouncedAndKept)
{
    this->Store().SetPackages(SamplePackages());
    this->dialog.edit = [](CPackages& packages) {
        // EXPECT rather than ASSERT, because a failing ASSERT returns without a value, which this
        // lambda, returning bool, does not allow.
        EXPECT_EQ(Describe(packages), Describe(SamplePackages())); // the dialog works on the job's list
        // Clear() also drops the group prices, which is why the composite price is null in the
        // expected lines.
        packages.Clear();
        packages.AddPackage(u"new", u"Edited", Amount(10000));
        packages.SetTraditionalGroupPrice(Amount(20000));
        return true;
    };
    // The edit goes through the store, not the document: the document of an SQL job answers false
    // to EditPackages without showing the dialog.
    EXPECT_TRUE(this->Store().EditPackages(nullptr));
    EXPECT_EQ(this->dialog.shown, 1);
    EXPECT_EQ(this->log.changes, 1);
    const QStringList edited = {"package new|Edited|1", "composite null", "traditional 2"};
    EXPECT_EQ(Describe(this->Store().GetPackages()), edited);
    this->m_maker->Reopen();
    EXPECT_EQ(Describe(this->Store().GetPackages()), edited);
}

TYPED_TEST_P(PackagesContract, ACancelledEditChangesNothingAndIsNotAnnounced)
{
    this->Store().SetPackages(SamplePackages());
    this->dialog.edit = [](CPackages&) { return false; };
    EXPECT_FALSE(this->Store().EditPackages(nullptr));
    EXPECT_EQ(this->dialog.shown, 1);
    EXPECT_EQ(this->log.changes, 0);
    this->m_maker->Reopen();
    EXPECT_EQ(Describe(this->Store().GetPackages()), Describe(SamplePackages()));
}

// Every TYPED_TEST_P must be listed here; GoogleTest reports a failure for one that is defined but
// not registered.
REGISTER_TYPED_TEST_SUITE_P(PackagesContract, WhatIsSetIsWhatIsGot, EverythingComesBackInTheNextSession,
                            AnAcceptedEditIsAnnouncedAndKept, ACancelledEditChangesNothingAndIsNotAnnounced);

} // namespace packagestest
