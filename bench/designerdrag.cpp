// Dragging one object across the designer's canvas over designs of 20, 50, 100 and 200
// objects, on the offscreen platform: one iteration is one mouse move of the drag and the
// repaint it causes. The canvas draws again only the objects whose place changed, so the
// time per step stays flat as the design grows.
//
// Counters: painted_kpx is the area of the last repaint in thousands of pixels; objects the
// design's object count.

#include "designer/designfile.h"
#include "imaging/objects/kinds.h"
#include "imaging/objects/textkinds.h"
#include "modes/designer/designersettings.h"
#include "modes/designer/designimageview.h"

#include <QApplication>
#include <QMouseEvent>

#include <benchmark/benchmark.h>

#include <memory>

using namespace ovuImage;

namespace {

ImageObjectPtr Make(LONG kind)
{
    ImageObjectPtr object;
    CreateImageObject(kind, &object);
    return object;
}

// A 6 x 4 inch design of fills and texts in rows, the object to drag first (at the bottom).
std::unique_ptr<CDesignTemplate> Design(int count)
{
    std::unique_ptr<CDesignTemplate> design = NewDesign(DESIGN_PACK_PLATE_SIZED);
    const DesignObjectPtr root = design->GetObject(false);
    std::dynamic_pointer_cast<IImageObject>(root)->SetFrame(TOvuSize{UNITS_INCH, 6, 4, 0});
    for (int i = 0; i < count; ++i) {
        ImageObjectPtr object;
        if (i % 2) {
            object = Make(KIND_TEXT);
            std::dynamic_pointer_cast<ITextObject>(object)->SetText(QStringLiteral("Name %1").arg(i), -1);
        } else {
            object = Make(KIND_FILL);
            std::dynamic_pointer_cast<IFillObject>(object)->SetColors(0x204060 + i * 0x010203, 0x808080);
        }
        const OvuFrame frame = i == 0 ? OvuFrame{UNITS_INCH, 0.5, 0.5, 0.4, 0.4, 0}
                                      : OvuFrame{UNITS_INCH, 0.3 + 0.28 * (i % 20), 0.9 + 0.3 * (i / 20), 0.25, 0.2, 0};
        const ObjectAttributes attributes{1, frame};
        root->Insert(VARIANT(), QString(), &frame, &attributes, object);
    }
    return design;
}

void SendMove(QWidget* target, const QPoint& at)
{
    QMouseEvent move(QEvent::MouseMove, at, target->mapToGlobal(at), Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(target, &move);
}

void DragStep(benchmark::State& state)
{
    GetDesignerSettings().SnapToGrid = false;
    CDesignImageView view;
    view.resize(1024, 768);
    view.show();
    const int count = int(state.range(0));
    view.SetDesign(std::make_shared<CDesignProxy>(Design(count)));
    QApplication::processEvents();
    CImageCompositeCtrl& control = view.Control();
    const QPoint start = control.ItemRect(1).center();
    QMouseEvent press(QEvent::MouseButtonPress, start, control.mapToGlobal(start), Qt::LeftButton, Qt::LeftButton,
                      Qt::NoModifier);
    QApplication::sendEvent(&control, &press);
    QApplication::processEvents();
    int step = 0;
    for (auto _ : state) {
        // Back and forth along the top edge, away from the rows.
        ++step;
        const int dx = (step % 200) < 100 ? step % 100 : 100 - step % 100;
        SendMove(&control, start + QPoint(dx * 3, 0));
        QApplication::processEvents();
    }
    state.counters["painted_kpx"] = [&] {
        double area = 0;
        for (const QRect& r : control.LastPaintRegion())
            area += double(r.width()) * r.height();
        return area / 1000;
    }();
    state.counters["objects"] = count;
    QMouseEvent release(QEvent::MouseButtonRelease, start, control.mapToGlobal(start), Qt::LeftButton, Qt::NoButton,
                        Qt::NoModifier);
    QApplication::sendEvent(&control, &release);
}

BENCHMARK(DragStep)->Arg(20)->Arg(50)->Arg(100)->Arg(200)->Unit(benchmark::kMicrosecond)->MinTime(1.0);

} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
