// Scrolling a page of thumbnail cells: a control of 6 x 4 cells, 640 x 480 pixels on the
// offscreen platform, whose owner draws every cell from a picture it holds. One iteration
// pages down once and paints the control at once; at the end it jumps back to the top.
// The same with 1,000, 10,000 and 100,000 cells in one run: painting touches only the cells
// of the page, so the time per page does not grow with the cell count.
//
// Counters: cells_per_page is the cells the owner drew per page (24 at most).

#include "controls/ownercellctl.h"

#include <QApplication>
#include <QImage>
#include <QPainter>

#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>
#include <vector>

namespace {

constexpr int kPictures = 64;

class ThumbnailOwner : public COwnerCellCtlOwner {
public:
    ThumbnailOwner()
    {
        for (int i = 0; i < kPictures; ++i) {
            QImage picture(160, 120, QImage::Format_RGB32);
            picture.fill(QColor::fromHsv(i * 37 % 360, 120, 230));
            QPainter p(&picture);
            p.setBrush(QColor::fromHsv((i * 37 + 180) % 360, 200, 160));
            p.drawEllipse(QPoint(80, 50), 30, 36);
            m_pictures.push_back(picture);
        }
    }

    long long drawn = 0;

    bool OnDrawCell(COwnerCellCtl* ctl, QPainter& dc, int index, const QRect& cell, const QRect&, int) override
    {
        dc.fillRect(cell, QColor(240, 240, 240));
        if (index < 0)
            return true;
        ++drawn;
        const QImage& picture = m_pictures[std::size_t(index % kPictures)];
        const QRect area = cell.adjusted(6, 6, -6, -6);
        dc.drawImage(QRect(area.topLeft(), picture.size().scaled(area.size(), Qt::KeepAspectRatio)), picture);
        COwnerCellCtl::DrawCellFrame(dc, cell.adjusted(3, 3, -3, -3), true, ctl->GetSelectionOrder(index) != 0);
        return true;
    }

private:
    std::vector<QImage> m_pictures;
};

std::map<int, double> nsPerPage;

void BM_PageDown(benchmark::State& state)
{
    const int count = int(state.range(0));
    ThumbnailOwner owner;
    QWidget window;
    auto* ctl = new COwnerCellCtl(6, 4, COwnerCellCtl::OCS_MULTISELECT, &owner, nullptr);
    ctl->Create(WS_VISIBLE | WS_VSCROLL, QRect(0, 0, 640, 480), &window, 1);
    ctl->SetCells(count);
    window.resize(640, 480);
    window.show();
    QApplication::processEvents();
    ctl->RedrawNow();
    owner.drawn = 0;
    long long pages = 0;
    for (auto _ : state) {
        if (!ctl->HasNextPage()) {
            state.PauseTiming();
            ctl->SetFirstVisible(0);
            state.ResumeTiming();
        }
        ctl->ScrollPageDown();
        ctl->RedrawNow();
        ++pages;
    }
    state.counters["cells_per_page"] = double(owner.drawn) / double(pages);
    ctl->DeleteAllCells();
}
BENCHMARK(BM_PageDown)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMicrosecond);

class PageReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override
    {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& run : runs) {
            const std::string name = run.run_name.str();
            const int count = std::atoi(name.substr(name.find('/') + 1).c_str());
            nsPerPage[count] = run.GetAdjustedRealTime();
        }
    }

    void Finalize() override
    {
        ConsoleReporter::Finalize();
        if (nsPerPage.count(1000) && nsPerPage.count(100000))
            std::printf("\nTime per page, 100,000 cells against 1,000 cells: %.2f\n",
                        nsPerPage[100000] / nsPerPage[1000]);
    }
};

} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    PageReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    return 0;
}
