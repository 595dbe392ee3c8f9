// The subjects page of the Details mode on job files of 5,000 and 20,000 subjects with 30
// detail fields each: the time from opening the job to the first screen of the subjects
// page drawn, and the time to sort the page by a detail column. Opening reads every subject
// once, so it may grow linearly at most; the first screen must not cost more than that. The
// sort is a merge sort of the rows: per row it grows with log n.
//
// Counters: open_ms from opening the job to the first screen drawn, of which document_ms reads
// the job and page_ms fills and draws the page; fill_rest_ms fills the rows out of view
// afterwards, while the window is idle; sort_ms to sort by the
// "Last" column; sort_per_nlogn_ns the sort time over n log2 n.

#include "document/core/document.h"
#include "document/core/documentwkz.h"
#include "foundation/options.h"
#include "modes/details/detailsdatapages.h"
#include "modes/details/detailsdataview.h"
#include "modes/details/detailsframe.h"
#include "platform/profile.h"
#include "platform/variant.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <cmath>
#include <map>
#include <memory>

namespace {

constexpr int kFields = 30;

QTemporaryDir& Folder()
{
    static QTemporaryDir folder;
    return folder;
}

// A job file of `count` subjects, made once per size.
QString JobOf(int count)
{
    static std::map<int, QString> made;
    if (made.count(count))
        return made[count];
    const QString path = Folder().filePath(QStringLiteral("subjects-%1.wkz").arg(count));
    CTheDocument document(CTheDocument::StoreJobFile);
    CStringW name = path.toStdU16String();
    if (!document.NewFile(&name, 0, nullptr, false))
        return QString();
    CDetailsFields fields;
    fields.Add(CDetailsField(CObjectID(), QStringLiteral("Last"), DetailTypeText, DetailSpecialLastName));
    for (int n = 1; n < kFields; ++n)
        fields.Add(CDetailsField(CObjectID(), QStringLiteral("Field %1").arg(n)));
    document.SetItemDetailFields(fields);
    const CDetailsFields stored = document.GetItemDetailFields();
    uint32_t random = 12345;
    for (int i = 0; i < count; ++i) {
        CDetailsValues values;
        for (int n = 0; n < stored.GetCount(); ++n) {
            random = random * 1103515245u + 12345u;
            values.SetValue(stored.GetAt(n).Id, VariantFromQString(QStringLiteral("V%1").arg(random % 100000)));
        }
        document.AddItemWithValues(CObjectID(), CStringW(), values);
    }
    if (!document.SaveFile() || !document.CloseFile())
        return QString();
    made[count] = path;
    return path;
}

void SubjectsPage(benchmark::State& state)
{
    const int count = int(state.range(0));
    const QString path = JobOf(count);
    if (path.isEmpty()) {
        state.SkipWithError("no job");
        return;
    }
    double openMs = 0;
    double documentMs = 0;
    double sortMs = 0;
    double fillMs = 0;
    for (auto _ : state) {
        CTheDocument document(CTheDocument::StoreJobFile);
        QElapsedTimer timer;
        timer.start();
        if (!document.OpenFile(path.toStdU16String(), 0)) {
            state.SkipWithError("the job does not open");
            return;
        }
        documentMs = double(timer.nsecsElapsed()) / 1e6;
        CDetailsFrame frame{ModeContext(document)};
        frame.resize(1200, 800);
        frame.show();
        frame.OnModeActivate();
        frame.Tree().Tree().setCurrentItem(frame.Tree().AllItem());
        CDetailsDataItemsPage& page = frame.DataView().ItemsPage();
        const QImage screen = page.Grid().viewport()->grab().toImage();
        openMs = double(timer.nsecsElapsed()) / 1e6;
        if (page.Grid().GetRowCount(false) != count + 1 || screen.isNull()) {
            state.SkipWithError("the page does not list every subject");
            return;
        }
        timer.restart();
        while (page.IsFilling())
            QCoreApplication::processEvents();
        fillMs = double(timer.nsecsElapsed()) / 1e6;
        const int column = page.ColumnOf(document.GetItemDetailFields().GetByName(QStringLiteral("Last")).Id.toQString());
        timer.restart();
        page.Grid().SortByColumn(column, true);
        sortMs = double(timer.nsecsElapsed()) / 1e6;
        benchmark::DoNotOptimize(page.Grid().GetItemText(1, column));
        frame.hide();
        document.CloseFile();
    }
    state.counters["open_ms"] = openMs;
    state.counters["document_ms"] = documentMs;
    state.counters["page_ms"] = openMs - documentMs;
    state.counters["fill_rest_ms"] = fillMs;
    state.counters["sort_ms"] = sortMs;
    state.counters["sort_per_nlogn_ns"] = sortMs * 1e6 / (count * std::log2(double(count)));
}

BENCHMARK(SubjectsPage)->Arg(5000)->Arg(20000)->Unit(benchmark::kMillisecond)->Iterations(1);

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
