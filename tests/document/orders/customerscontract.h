#pragma once

// The contract of the customer operations of the store interface, as one typed suite that
// both stores run. A store's test file instantiates it with its maker
// (customersstoremakers.h):
//
//   INSTANTIATE_TYPED_TEST_SUITE_P(JobFile, CustomersContract, ::testing::Types<WkzCustomerStoreMaker>);
//
// A maker is default-constructible; while it lives it holds a document with a new, empty job
// open in its store, and it answers:
//   static std::string Missing();              // why the store cannot run here; empty when it can
//   CTheDocument& Document();
//   void GiveOrder(const CObjectID& customer); // the customer has an order in the job
//   void Reopen();                             // the job saved, closed and opened again
//
// A job file lists all its customers in the order they were added, an SQL job the customers
// its orders name by last and first name: the suite gives every customer an order and adds
// them in name order. Answers the stores give differently (unknown keys and ids, user names,
// search, one-character phones) are left to the stores' own tests.

#include "document/core/document.h"
#include "document/orders/customer.h"
#include "foundation/event.h"
#include "support/testsupport.h"

#include <QStringList>

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <ostream>
#include <string>
#include <typeinfo>

inline void PrintTo(const CCustomerRecord& r, std::ostream* out)
{
    const auto q = [](const CStringW& text) { return '"' + QString::fromStdU16String(text).toStdString() + '"'; };
    *out << "{id " << q(r.CustomerID) << " key " << q(r.CustomerKey) << " user " << q(r.Username) << " last "
         << q(r.Lastname) << " first " << q(r.Firstname) << " address " << q(r.Address) << " city " << q(r.City)
         << " state " << q(r.State) << " postal " << q(r.Postal) << " country " << q(r.Country) << " code "
         << q(r.CountryCode) << " email " << q(r.Email) << " phone " << q(r.Phone) << " notes " << q(r.Notes) << "}";
}

namespace customerstest {

inline CStringW W(const char* utf8)
{
    return QString::fromUtf8(utf8).toStdU16String();
}

inline QStringList Texts(const QList<CObjectID>& ids)
{
    QStringList texts;
    for (const CObjectID& id : ids)
        texts << id.toQString();
    return texts;
}

// A customer with every text set, each telling its field and the customer's tag apart.
inline CCustomerRecord FullCustomer(const char* tag, const char* lastname)
{
    const QString t = QString::fromUtf8(tag);
    const auto f = [&](const char* field) { return (QString::fromLatin1(field) + QLatin1Char('-') + t).toStdU16String(); };
    CCustomerRecord r;
    r.CustomerID = u"ignored";
    r.CustomerKey = f("KEY");
    r.Username = f("user");
    r.Lastname = W(lastname);
    r.Firstname = f("first");
    r.Address = f("1 Main Street\r\nFlat");
    r.City = f("city");
    r.State = f("state");
    r.Postal = f("postal");
    r.Country = f("country");
    r.CountryCode = f("cc");
    r.Email = f("mail");
    r.Phone = f("555 01");
    r.Notes = f("notes\r\nmore");
    return r;
}

// The record as the store answers it for the id.
inline CCustomerRecord Stored(CCustomerRecord record, const CObjectID& id)
{
    record.CustomerID = id.text();
    return record;
}

// Every event a document sends: "CustomerChangeEvent(id,key)" for customers, the class's
// name for any other.
class CustomerEventLog : public EventSink {
public:
    ~CustomerEventLog() override
    {
        if (m_document)
            m_document->Unsubscribe(this);
    }
    void Attach(CTheDocument& document)
    {
        m_document = &document;
        document.Subscribe(this);
    }
    long OnEvent(EventSource*, Event& event) override
    {
        if (auto* e = EventCast<CustomerChangeEvent>(event))
            names << QStringLiteral("CustomerChangeEvent(%1,%2)").arg(e->id.toQString(), QString::fromStdU16String(e->key));
        else
            names << QString::fromLatin1(typeid(event).name());
        return 0;
    }
    QStringList Take()
    {
        QStringList taken = names;
        names.clear();
        return taken;
    }
    QStringList names;

private:
    CTheDocument* m_document = nullptr;
};

inline QString ChangeEvent(const CObjectID& id, const CStringW& key)
{
    return QStringLiteral("CustomerChangeEvent(%1,%2)").arg(id.toQString(), QString::fromStdU16String(key));
}

template <class Maker>
class CustomersContract : public ::testing::Test {
protected:
    void SetUp() override
    {
        const std::string missing = Maker::Missing();
        if (!missing.empty())
            GTEST_SKIP() << missing;
        m_maker = std::make_unique<Maker>();
        log.Attach(m_maker->Document());
    }

    CTheDocument& Document() { return m_maker->Document(); }
    Maker& MakerRef() { return *m_maker; }

    // Added unlinked (as a download or merge adds) or linked, with an order in the job.
    CObjectID Add(const CCustomerRecord& record, bool link = false)
    {
        const CObjectID id = Document().AddCustomer(record, link);
        m_maker->GiveOrder(id);
        return id;
    }

    std::unique_ptr<Maker> m_maker;
    CustomerEventLog log; // detached before the maker's document goes
};

TYPED_TEST_SUITE_P(CustomersContract);

TYPED_TEST_P(CustomersContract, AddedCustomerReadsBackWithTheIdTheStoreGave)
{
    CCustomerRecord record = FullCustomer("a", "Ångström");
    record.Firstname = W("Łukasz 李 Ωμέγα");
    const CObjectID id = this->Add(record, true);

    EXPECT_FALSE(id.IsEmpty());
    EXPECT_NE(id.text(), record.CustomerID);
    EXPECT_EQ(this->Document().GetCustomer(id), Stored(record, id));
    EXPECT_EQ(this->log.Take(), QStringList()) << "adding sends no event";
}

TYPED_TEST_P(CustomersContract, EmptyTextsStayEmpty)
{
    CCustomerRecord record;
    record.CustomerKey = u"K1";
    record.Lastname = u"Only";
    const CObjectID id = this->Add(record);
    EXPECT_EQ(this->Document().GetCustomer(id), Stored(record, id));
}

TYPED_TEST_P(CustomersContract, CustomersAreFoundByTheirKeys)
{
    const CObjectID a = this->Add(FullCustomer("a", "Adams"));
    const CObjectID b = this->Add(FullCustomer("b", "Brown"));

    EXPECT_NE(a, b);
    EXPECT_TRUE(this->Document().CustomerKeyExists(u"KEY-a"));
    EXPECT_TRUE(this->Document().CustomerKeyExists(u"KEY-b"));
    EXPECT_FALSE(this->Document().CustomerKeyExists(u"KEY-c"));
    EXPECT_EQ(this->Document().FindCustomerByKey(u"KEY-a"), a);
    EXPECT_EQ(this->Document().FindCustomerByKey(u"KEY-b"), b);
    EXPECT_EQ(Texts(this->Document().GetCustomers()), Texts({a, b}));
}

TYPED_TEST_P(CustomersContract, SetReplacesEveryTextAndTellsOfTheChange)
{
    const CObjectID a = this->Add(FullCustomer("a", "Adams"));
    const CObjectID b = this->Add(FullCustomer("b", "Brown"));
    CCustomerRecord changed = FullCustomer("x", "Zorn");
    changed.CustomerID = u"not the id";
    changed.City.clear();

    this->Document().SetCustomer(a, changed);

    EXPECT_EQ(this->log.Take(), QStringList{ChangeEvent(a, u"KEY-x")});
    EXPECT_EQ(this->Document().GetCustomer(a), Stored(changed, a));
    EXPECT_EQ(this->Document().GetCustomer(b), Stored(FullCustomer("b", "Brown"), b));
    // Key look-ups follow the new key at once.
    EXPECT_EQ(this->Document().FindCustomerByKey(u"KEY-x"), a);
    EXPECT_TRUE(this->Document().CustomerKeyExists(u"KEY-x"));
    EXPECT_FALSE(this->Document().CustomerKeyExists(u"KEY-a"));
}

TYPED_TEST_P(CustomersContract, RemovedCustomerIsGoneAndOthersStay)
{
    const CObjectID a = this->Add(FullCustomer("a", "Adams"));
    const CObjectID b = this->Add(FullCustomer("b", "Brown"));
    const CObjectID c = this->Add(FullCustomer("c", "Clark"));

    this->Document().RemoveCustomer(b);
    EXPECT_EQ(Texts(this->Document().GetCustomers()), Texts({a, c}));
    EXPECT_FALSE(this->Document().CustomerKeyExists(u"KEY-b"));
    EXPECT_EQ(this->Document().FindCustomerByKey(u"KEY-c"), c);
    EXPECT_EQ(this->Document().GetCustomer(c), Stored(FullCustomer("c", "Clark"), c));

    // An id the job does not hold: nothing happens.
    EXPECT_NO_THROW(this->Document().RemoveCustomer(CObjectID(u"987654")));
    EXPECT_EQ(Texts(this->Document().GetCustomers()), Texts({a, c}));
    EXPECT_EQ(this->log.Take(), QStringList());
}

TYPED_TEST_P(CustomersContract, EverythingComesBackAfterTheJobIsOpenedAgain)
{
    CCustomerRecord noCode = FullCustomer("a", "Adams");
    noCode.CountryCode.clear();
    CCustomerRecord wide = FullCustomer("b", "Bärwald");
    wide.Firstname = W("Zoë Łukasz 李");
    wide.Notes = W("notes ✓ 😀");
    CCustomerRecord sparse;
    sparse.CustomerKey = u"KEY-c";
    sparse.Lastname = u"Clark";
    sparse.Phone = u" 5";
    const CObjectID a = this->Add(noCode, true);
    const CObjectID b = this->Add(wide);
    const CObjectID gone = this->Add(FullCustomer("g", "Clay"));
    const CObjectID c = this->Add(sparse);
    const CObjectID d = this->Add(FullCustomer("d", "Dunn"));
    CCustomerRecord changed = FullCustomer("d2", "Dunn");
    this->Document().SetCustomer(d, changed);
    this->Document().RemoveCustomer(gone);
    this->log.Take();

    this->MakerRef().Reopen();

    EXPECT_EQ(Texts(this->Document().GetCustomers()), Texts({a, b, c, d}));
    EXPECT_EQ(this->Document().GetCustomer(a), Stored(noCode, a));
    EXPECT_EQ(this->Document().GetCustomer(b), Stored(wide, b));
    EXPECT_EQ(this->Document().GetCustomer(c), Stored(sparse, c));
    EXPECT_EQ(this->Document().GetCustomer(d), Stored(changed, d));
    EXPECT_EQ(this->Document().FindCustomerByKey(u"KEY-d2"), d);
    EXPECT_EQ(this->Document().FindCustomerByKey(u"KEY-b"), b);
    EXPECT_FALSE(this->Document().CustomerKeyExists(u"KEY-g"));
    EXPECT_FALSE(this->Document().CustomerKeyExists(u"KEY-d"));
}

TYPED_TEST_P(CustomersContract, MergeUpdatesCustomersOfKnownKeysAndAddsTheOthers)
{
    CCustomerRecord existing = FullCustomer("a", "Adams");
    const CObjectID target = this->Add(existing);

    TypeParam sourceMaker;
    CTheDocument& source = sourceMaker.Document();
    CCustomerRecord update;
    update.CustomerKey = existing.CustomerKey;
    update.Lastname = u"Adams-Smith";
    update.Email = u"new@example.org";
    update.Notes = W("nötes");
    const CObjectID sourceA = source.AddCustomer(update, false);
    sourceMaker.GiveOrder(sourceA);
    const CCustomerRecord other = FullCustomer("b", "Brown");
    const CObjectID sourceB = source.AddCustomer(other, false);
    sourceMaker.GiveOrder(sourceB);

    std::map<CObjectID, CObjectID> customers;
    this->Document().MergeCustomers(source, customers);

    ASSERT_EQ(customers.size(), 2u);
    EXPECT_EQ(customers[sourceA], target);
    const CObjectID added = customers[sourceB];
    EXPECT_FALSE(added.IsEmpty());
    EXPECT_NE(added, target);
    CCustomerRecord merged = existing;
    merged.Lastname = update.Lastname;
    merged.Email = update.Email;
    merged.Notes = update.Notes;
    EXPECT_EQ(this->Document().GetCustomer(target), Stored(merged, target));
    EXPECT_EQ(this->Document().GetCustomer(added), Stored(other, added));
    EXPECT_EQ(this->Document().FindCustomerByKey(u"KEY-b"), added);
    EXPECT_EQ(this->log.Take(), QStringList{ChangeEvent(target, existing.CustomerKey)});

    // Merging again maps both to what they became; nothing new is added.
    std::map<CObjectID, CObjectID> again;
    this->Document().MergeCustomer(source, sourceB, again);
    EXPECT_EQ(again[sourceB], added);
}

REGISTER_TYPED_TEST_SUITE_P(CustomersContract, AddedCustomerReadsBackWithTheIdTheStoreGave, EmptyTextsStayEmpty,
                            CustomersAreFoundByTheirKeys, SetReplacesEveryTextAndTellsOfTheChange,
                            RemovedCustomerIsGoneAndOthersStay, EverythingComesBackAfterTheJobIsOpenedAgain,
                            MergeUpdatesCustomersOfKnownKeysAndAddsTheOthers);

} // namespace customerstest
