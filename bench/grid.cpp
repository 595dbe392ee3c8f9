// The grid control with 100,000 rows of 20 columns: filling every cell's text, scrolling a page
// down with the repaint that follows, and repainting one screen (the viewport rendered into an
// image of 1024 x 768). Scrolling and repainting are measured on a grid of 1,000 rows too,
// in the same run, and reported as the ratio of the large grid to the small one: the cost of
// a screen must not grow with the rows off screen.
//
// Counters of Fill: cells, and bytes_per_cell, the growth of the process's resident memory
// over the fill divided by the cells (meaningful on the first fill only: a repeated fill reuses
// the memory the previous one freed).

#include "controls/gridctrl.h"
#include "ratioreporter.h"

#include <QApplication>
#include <QImage>
#include <QScrollBar>

#include <benchmark/benchmark.h>

#include <cstdio>
#include <memory>

#include <unistd.h>

namespace {

constexpr int kColumns = 20;
constexpr int kLargeRows = 100000;
constexpr int kSmallRows = 1000;
const QSize kScreen(1024, 768);

long ResidentBytes()
{
    long pages = 0;
    long resident = 0;
    if (FILE* statm = std::fopen("/proc/self/statm", "r")) {
        if (std::fscanf(statm, "%ld %ld", &pages, &resident) != 2)
            resident = 0;
        std::fclose(statm);
    }
    return resident * sysconf(_SC_PAGESIZE);
}

// A grid with a heading row and a heading column, every cell given its text as an owner
// filling a table would, with drawing off meanwhile.
std::unique_ptr<CGridCtrl> MakeGrid(int rows)
{
    auto grid = std::make_unique<CGridCtrl>();
    grid->resize(kScreen);
    grid->SetRedraw(false);
    grid->SetColumnCount(kColumns);
    grid->SetFixedColumnCount(1);
    grid->SetRowCount(rows + 1);
    grid->SetFixedRowCount(1);
    for (int column = 0; column < kColumns; ++column)
        grid->SetItemText(0, column, QStringLiteral("Column %1").arg(column));
    for (int row = 1; row <= rows; ++row)
        for (int column = 0; column < kColumns; ++column)
            grid->SetItemText(row, column, QStringLiteral("R%1 C%2").arg(row).arg(column));
    grid->SetRedraw(true, true);
    return grid;
}

std::unique_ptr<CGridCtrl>& Slot(int rows)
{
    static std::unique_ptr<CGridCtrl> large;
    static std::unique_ptr<CGridCtrl> small;
    return rows == kLargeRows ? large : small;
}

CGridCtrl& Grid(int rows)
{
    std::unique_ptr<CGridCtrl>& grid = Slot(rows);
    if (!grid)
        grid = MakeGrid(rows);
    return *grid;
}

QImage Render(CGridCtrl& grid)
{
    QImage image(grid.viewport()->size(), QImage::Format_RGB32);
    grid.viewport()->render(&image);
    return image;
}

void Fill(benchmark::State& state)
{
    for (auto _ : state) {
        Slot(kLargeRows).reset();
        const long before = ResidentBytes();
        Grid(kLargeRows);
        const long after = ResidentBytes();
        const double cells = double(kLargeRows + 1) * kColumns;
        state.counters["cells"] = cells;
        state.counters["bytes_per_cell"] = double(after - before) / cells;
    }
}

// The same screen on both grids: the page that starts at row 500.
void ScrollTo500(CGridCtrl& grid)
{
    grid.verticalScrollBar()->setValue(499 * grid.GetRowHeight(1));
}

void Repaint(benchmark::State& state, int rows)
{
    CGridCtrl& grid = Grid(rows);
    ScrollTo500(grid);
    for (auto _ : state)
        benchmark::DoNotOptimize(Render(grid));
}

void ScrollPage(benchmark::State& state, int rows)
{
    CGridCtrl& grid = Grid(rows);
    QScrollBar* bar = grid.verticalScrollBar();
    ScrollTo500(grid);
    for (auto _ : state) {
        if (bar->value() >= bar->maximum())
            ScrollTo500(grid);
        bar->triggerAction(QAbstractSlider::SliderPageStepAdd);
        benchmark::DoNotOptimize(Render(grid));
    }
}

void Repaint100k(benchmark::State& state) { Repaint(state, kLargeRows); }
void Repaint1k(benchmark::State& state) { Repaint(state, kSmallRows); }
void ScrollPage100k(benchmark::State& state) { ScrollPage(state, kLargeRows); }
void ScrollPage1k(benchmark::State& state) { ScrollPage(state, kSmallRows); }

} // namespace

BENCHMARK(Fill)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);
BENCHMARK(Repaint100k)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(1);
BENCHMARK(Repaint1k)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(1);
BENCHMARK(ScrollPage100k)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(1);
BENCHMARK(ScrollPage1k)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(1);

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const int result =
        benchratio::RunAgainstReferences(argc, argv, {{"Repaint100k", "Repaint1k"}, {"ScrollPage100k", "ScrollPage1k"}});
    Slot(kLargeRows).reset();
    Slot(kSmallRows).reset();
    return result;
}
