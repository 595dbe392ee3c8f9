// The orders page of the Orders mode on job files of 50,000 and 200,000 order items (two
// items an order): the time to fill the view from the job's orders and sort them by date,
// and the time to sort them again by customer, descending. Filling reads every order once
// and the sort is a merge sort of the rows, so both may grow as n log n at most.
//
// Counters: fill_ms from making the view to its pages filled and sorted; sort_ms to sort by
// customer; fill_per_nlogn_ns and sort_per_nlogn_ns those times over n log2 n, n the rows.

#include "document/core/document.h"
#include "document/core/documentwkz.h"
#include "document/orders/order.h"
#include "foundation/options.h"
#include "modes/orders/ordersevents.h"
#include "modes/orders/orderspage.h"
#include "modes/orders/ordersview.h"
#include "platform/profile.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <cmath>
#include <map>

namespace {

QTemporaryDir& Folder()
{
    static QTemporaryDir folder;
    return folder;
}

// A job file whose orders hold `items` items, made once per size; downloaded orders of
// random dates and keys.
QString JobOf(int items)
{
    static std::map<int, QString> made;
    if (made.count(items))
        return made[items];
    const QString path = Folder().filePath(QStringLiteral("orders-%1.wkz").arg(items));
    CTheDocument document(CTheDocument::StoreJobFile);
    CStringW name = path.toStdU16String();
    if (!document.NewFile(&name, 0, nullptr, false))
        return QString();
    uint32_t random = 12345;
    for (int n = 0; n < items / 2; ++n) {
        random = random * 1103515245u + 12345u;
        const QDate date = QDate(2026, 1, 1).addDays(int(random % 300));
        const CStringW key = QStringLiteral("W%1-%2").arg(random % 1000000).arg(n).toStdU16String();
        COrder order(1, QDateTime(date, QTime(9, 0)), date, key, CStringW(), COrderObject());
        for (int i = 0; i < 2; ++i)
            order.Items.append(COrderItem(key + (i ? u"-2" : u"-1"), key, COrderItem::TargetNone, CStringW(), CStringW(),
                                          u"B", u"Basic", CStringW(), CStringW(), 1 + i, COleCurrency(), CObjectID()));
        document.AddOrder(order);
    }
    if (!document.SaveFile() || !document.CloseFile())
        return QString();
    made[items] = path;
    return path;
}

void OrdersPage(benchmark::State& state)
{
    const int items = int(state.range(0));
    const QString path = JobOf(items);
    if (path.isEmpty()) {
        state.SkipWithError("no job");
        return;
    }
    double fillMs = 0;
    double sortMs = 0;
    int rows = 0;
    for (auto _ : state) {
        CTheDocument document(CTheDocument::StoreJobFile);
        if (!document.OpenFile(path.toStdU16String(), 0)) {
            state.SkipWithError("the job does not open");
            return;
        }
        GetOptions().OrdersSort = 0;
        GetOptions().OrdersSortDescending = false;
        QElapsedTimer timer;
        timer.start();
        COrdersView view(document, nullptr);
        fillMs = double(timer.nsecsElapsed()) / 1e6;
        auto& page = static_cast<COrdersPage&>(*view.Page(COrdersView::OrdersPage));
        rows = page.Grid().GetRowCount() - 1;
        if (rows != items + items / 2) {
            state.SkipWithError("the page does not list every order");
            return;
        }
        GetOptions().OrdersSort = 2;
        GetOptions().OrdersSortDescending = true;
        timer.restart();
        document.FireEvent(OrdersSortEvent());
        sortMs = double(timer.nsecsElapsed()) / 1e6;
        benchmark::DoNotOptimize(page.Grid().GetItemText(1, 1));
        document.CloseFile();
    }
    const double nlogn = rows * std::log2(double(rows));
    state.counters["fill_ms"] = fillMs;
    state.counters["sort_ms"] = sortMs;
    state.counters["fill_per_nlogn_ns"] = fillMs * 1e6 / nlogn;
    state.counters["sort_per_nlogn_ns"] = sortMs * 1e6 / nlogn;
}

BENCHMARK(OrdersPage)->Arg(50000)->Arg(200000)->Unit(benchmark::kMillisecond)->Iterations(1);

} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    ProfileFileOverride profile(Folder().filePath(QStringLiteral("profile.ini")));
    GetOptions().FilesPath = Folder().path();
    InstallJobFileStore();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
