// A job file holding every part of the orders topic at once: orders, pre-orders of several
// customers in the default set and a named one, and identified lookups.

#include "orderlistfixture.h"
#include "orderscontract.h"

#include "document/core/wkzjobmaker.h"
#include "document/store/orderobject.h"
#include "document/store/ordercode.h"
#include "support/testsupport.h"

#include <QProcess>

#include <gtest/gtest.h>

namespace orderstest {
namespace {

// Builds one job file with orders, pre-orders and identified lookups, and checks it in two ways: a
// text snapshot read through the document must be the same after a reopen, and the raw bytes of
// the order streams must be the same after a second save. The bytes are fetched by the external
// gsf program, so that half of the check does not rest on the document's own reading code. A gsf
// that does not finish within 60 seconds, crashes or exits with an error records a test failure
// and gives an empty array.
QByteArray GsfCat(const CStringW& file, const QString& path)
{
    QProcess gsf;
    gsf.start(QStringLiteral("gsf"), {QStringLiteral("cat"), Q(file), path});
    if (!gsf.waitForFinished(60000) || gsf.exitStatus() != QProcess::NormalExit || gsf.exitCode() != 0) {
        ADD_FAILURE() << "gsf does not read " << path.toStdString();
        return {};
    }
    return gsf.readAllStandardOutput();
}

// Every stream of the two order storages with its bytes, as another reader finds them.
QMap<QString, QByteArray> OrderStreams(const CStringW& file)
{
    QMap<QString, QByteArray> streams;
    for (const QString& line : testsupport::olefileListing(Q(file))) {
        const QString path = line.section(QLatin1Char('\t'), 0, 0);
        // The slash in each prefix keeps the two storages apart: "@Orders2/x" does not start with
        // "@Orders/". Entries that end in a slash are passed over, so gsf is asked for streams
        // only.
        if ((path.startsWith(QLatin1String("@Orders2/")) || path.startsWith(QLatin1String("@Orders/"))) &&
            !path.endsWith(QLatin1Char('/')))
            streams[path] = GsfCat(file, path);
    }
    return streams;
}

COrderCode Parsed(const char16_t* text)
{
    COrderCode code;
    // A text that does not parse is recorded as a failure but does not stop the test, so the
    // caller goes on with whatever the code holds by then.
    EXPECT_TRUE(code.Parse(text, false)) << Q(text).toStdString();
    return code;
}

TEST(OrdersJobFileWhole, OrdersPreOrdersInTwoSetsAndLookupsReopenIdentical)
{
    WkzJobMaker maker;
    CTheDocument& document = maker.Document();
    const CObjectID folder = document.AddFolder(CObjectID(), u"Class 1", CDetailsValues());
    const COrderObject ann(COrderObject::Subject, document.AddItemWithValues(folder, u"", CDetailsValues()));
    const COrderObject bob(COrderObject::Subject, document.AddItemWithValues(folder, u"", CDetailsValues()));
    const COrderObject classes(COrderObject::Folder, folder);

    const CObjectID fall = document.AddOrderSet(u"Fall");
    document.AddPreOrderItem(ann, Parsed(u"A.2/P12%55/C7"), u"", CObjectID());
    document.AddPreOrderItem(ann, Parsed(u"B"), u"", CObjectID());
    document.AddPreOrderItem(ann, Parsed(u"C.3//D/G1"), u"K-1", fall);
    document.AddPreOrderItem(bob, Parsed(u"A"), u"K-2", fall);
    document.AddPreOrderItem(classes, Parsed(u"E/G%2"), u"", fall);

    COrder order = ordertest::sampleOrder();
    document.AddOrder(order);
    // The same object is stored a second time as another order. The order key, the item key and
    // the item's own copy of the order key must all change together, or the second order would
    // clash with the first.
    order.OrderKey = u"O2";
    order.PreOrderSetID = fall;
    order.Items.first().OrderKey = u"O2";
    order.Items.first().OrderItemKey = u"I2";
    document.AddOrder(order);
    document.AddIdentifiedLookup(u"sig-ann", ann);
    document.AddIdentifiedLookup(u"sig-class", classes);

    // Everything is captured by reference, so each call reads the document anew; the call after
    // the reopen therefore shows what came from the file.
    const auto snapshot = [&] {
        QStringList all;
        for (const CStringW& key : document.GetOrders())
            all << Fields(document.GetOrder(key));
        for (const CObjectID& set : document.GetOrderSets())
            all << Q(set.text()) + QLatin1Char('=') + Q(document.GetOrderSetName(set));
        for (const COrderObject& object : {ann, bob, classes}) {
            // The outer key is the pair of set and customer, the inner key the item's id. Ann has
            // pre-orders under both the default set and Fall.
            const CPreOrders preOrders = document.GetPreOrders(object);
            for (auto it = preOrders.begin(); it != preOrders.end(); ++it)
                for (auto item = it.value().begin(); item != it.value().end(); ++item) {
                    QStringList lines;
                    for (const COrderCodeLine& line : item.value().lines) {
                        QStringList items;
                        for (const COrderCodeItem& i : line.items)
                            items << QStringLiteral("%1:%2.%3").arg(i.kind).arg(Q(i.code)).arg(i.copies);
                        lines << Q(line.packageCode) + QLatin1Char('.') + QString::number(line.copies) +
                                     QLatin1Char('[') + items.join(QLatin1Char(',')) + QLatin1Char(']');
                    }
                    all << QStringLiteral("%1/%2 set %3 customer %4 item %5: %6")
                               .arg(object.kind)
                               .arg(Q(object.key.text()), Q(it.key().first.text()), Q(it.key().second),
                                    Q(item.key().text()), lines.join(QLatin1String("//")));
                }
        }
        for (const auto& [signature, object] : document.GetIdentifiedLookups())
            all << Q(signature) + QStringLiteral(" -> %1/").arg(object.kind) + Q(object.key.text());
        return all;
    };

    const QStringList before = snapshot();
    // The five AddPreOrderItem calls must give five lines. Without this check two snapshots that
    // both lack the pre-orders would still compare equal.
    ASSERT_EQ(before.filter(QStringLiteral(" item ")).size(), 5);
    ASSERT_TRUE(document.SaveFile());
    const QMap<QString, QByteArray> saved = OrderStreams(maker.Path());
    EXPECT_TRUE(saved.contains(QStringLiteral("@Orders2/@ItemIdentifies")));
    EXPECT_TRUE(saved.contains(QStringLiteral("@Orders/@Sets")));

    maker.Reopen();
    EXPECT_EQ(snapshot(), before);
    // Saved again unchanged, every order stream keeps its bytes.
    ASSERT_TRUE(document.SaveFile());
    EXPECT_EQ(OrderStreams(maker.Path()), saved);
}

} // namespace
} // namespace orderstest
