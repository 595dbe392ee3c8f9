/*
 * Places a page on a sheet of paper and draws it, either to the printer or as a small preview.
 * Both ways build a mapping from paper units to device pixels, work out the page's frame on the
 * paper and leave the content to the page's own Draw. Printing asks for the final pictures and
 * follows the printer's placement setting, whereas the preview asks for the screen page, centres
 * it and adds a border or a folded corner.
 */
#include "render/pageprint.h"

#include "render/page.h"
#include "render/renderdevice.h"

#include <QImage>
#include <QPainter>
#include <QPolygon>

#include <algorithm>

using namespace ovuImage;

namespace {

// The dialog base unit across, in pixels, as dialogs here measure it.
constexpr int kBaseUnitX = 8;

// Converts 2880 twips to 2 and 254 mm to 10; a value in any other unit comes back unchanged, as if
// it were inches already.
double Inches(double value, LONG units)
{
    if (units == UNITS_MM)
        return value / 25.4;
    if (units == UNITS_TWIPS)
        return value / 1440;
    return value;
}

} // namespace

OvuFrame PagePlacementOnPaper(const TOvuSize& paper, const TOvuSize& page, int placement)
{
    // Abstract paper has proportions but no real size, so the page is fitted into it and the
    // placement is ignored.
    if (paper.units == UNITS_ABSTRACT) {
        const OvuFrame paperFrame{UNITS_ABSTRACT, paper.width / 2, paper.height / 2, paper.width, paper.height,
                                  paper.extra};
        const OvuFrame fitted = paperFrame.FitFrame(TOvuSize{UNITS_ABSTRACT, page.width, page.height, 0}).BoundingFrame();
        return OvuFrame{UNITS_ABSTRACT, fitted.cx, fitted.cy, fitted.width, fitted.height, 0};
    }
    // Single precision, as the printer's numbers are.
    const float width = float(Inches(page.width, page.units));
    const float height = float(Inches(page.height, page.units));
    const float dx = (float(paper.width) - width) / 2;
    const float dy = (float(paper.height) - height) / 2;
    float x = float(paper.width) / 2;
    float y = float(paper.height) / 2;
    // Moving the centre by dx or dy brings the page flush with an edge of the paper. For a 4 by 6
    // page on 8.5 by 11 paper, dx is 2.25 and dy 2.5: placement 2 puts the centre at (2, 3),
    // placement 5 at (6.5, 8). Values not listed leave the page centred. The paper's size must be
    // in inches here, as it is not converted.
    switch (placement) {
    case 2: x -= dx; y -= dy; break;
    case 3: x -= dx; y += dy; break;
    case 4: x += dx; y -= dy; break;
    case 5: x += dx; y += dy; break;
    case 6: x -= dx; break;
    case 7: x += dx; break;
    case 8: y -= dy; break;
    case 9: y += dy; break;
    default: break;
    }
    return OvuFrame{UNITS_INCH, x, y, width, height, 0};
}

void PrintPage(QPainter* painter, PrinterDevice& printer, const QRect& device, CPage& page, const TOvuSize& paper)
{
    const OvuFrame paperFrame{UNITS_INCH, paper.width / 2, paper.height / 2, paper.width, paper.height, 0};
    const OvuFrame pageFrame = PagePlacementOnPaper(paper, page.GetPageFrame(), printer.GetPlacement());
    PageDrawContext context;
    context.mapping = InitMapping(device);
    SetFrameMapping(&context.mapping, paperFrame, FrameFromRect(device, 0));
    context.left = device.left();
    context.top = device.top();
    // QRect's right and bottom name the last pixel inside, while the context takes the edge one
    // past it.
    context.right = device.right() + 1;
    context.bottom = device.bottom() + 1;
    page.Draw(painter, printer, 2, context, pageFrame, ObjectAttributes{1, pageFrame}, kPrintDrawOptions, 0);
}

void DrawPagePreview(QPainter* painter, RenderDevice& device, const QRect& rect, CPage& page, const TOvuSize& paperIn,
                     LONG options, int frameStyle, int block)
{
    int corner = 0;
    // The fold is a tenth of the shorter side, at most 14 pixels, and is left out unless both
    // sides exceed 20. For a 200 by 150 rectangle the tenth is 15, so the fold is 14; the margin,
    // 4% or 6 pixels, is held to 4.
    if (rect.width() > kBaseUnitX * 10 / 4 && rect.height() > kBaseUnitX * 10 / 4)
        corner = int(std::min(rect.width() * 0.1f, rect.height() * 0.1f));
    corner = std::min(corner, kBaseUnitX * 7 / 4);
    const int margin = std::min(int(std::min(rect.height() * 0.04f, rect.width() * 0.04f)), kBaseUnitX * 2 / 4);
    const QRect inner = rect.adjusted(margin, margin, -margin, -margin);

    const TOvuSize pageSize = page.GetPageFrame();
    if (pageSize.width == 0 || pageSize.height == 0)
        return;
    TOvuSize paper = paperIn;
    // Paper of 1 by 1 with no extra stands for no paper of its own: the page's size is used, so
    // the page fills the sheet.
    if (paper.width == 1.0 && paper.height == 1.0 && paper.extra == 0)
        paper = pageSize;
    const double width = ConvertUnits(pageSize.width, pageSize.units, paper.units);
    const double height = ConvertUnits(pageSize.height, pageSize.units, paper.units);

    const OvuFrame paperFrame{paper.units, paper.width / 2, paper.height / 2, paper.width, paper.height, 0};
    const QRect paperRect = FrameFromRect(inner, 0).FitFrame(paper).BoundingFrame().ToDeviceRect();
    PageDrawContext context;
    context.mapping = InitMapping(inner);
    SetMapping(&context.mapping, paperFrame, paperRect);
    context.left = inner.left();
    context.top = inner.top();
    context.right = inner.right() + 1;
    context.bottom = inner.bottom() + 1;
    const OvuFrame pageFrame{paper.units, paper.width / 2, paper.height / 2, width, height, 0};
    QRect pageRect = FrameToDevice(context, pageFrame).BoundingFrame().ToDeviceRect();
    // For the bordered styles the rectangle grows by the margin, so the white and the border lie
    // outside the page itself.
    if (frameStyle >= 2)
        pageRect.adjust(-margin, -margin, margin, margin);

    const QRect cornerRect(pageRect.right() + 1 - corner, pageRect.top(), corner, corner);
    // What lay under the corner comes back before the fold is drawn over the page.
    QImage saved;
    // The copy must be taken before the white fill. It works when painting on a QImage; on another
    // device the fold is drawn without restoring what lay beneath.
    if (frameStyle == 3 && corner > 0)
        if (auto* image = dynamic_cast<QImage*>(painter->device()))
            saved = image->copy(cornerRect);
    // Other block numbers skip this fill, which would wipe out blocks drawn earlier.
    if (block == 0)
        painter->fillRect(pageRect, Qt::white);
    page.Draw(painter, device, 0, context, pageFrame, ObjectAttributes{1, pageFrame}, options, block);

    const QPen grey(QColor(0x80, 0x80, 0x80), 1);
    painter->save();
    painter->setBrush(Qt::NoBrush);
    painter->setPen(grey);
    const int l = pageRect.left();
    const int t = pageRect.top();
    const int r = pageRect.right() + 1;
    const int b = pageRect.bottom() + 1;
    if (frameStyle >= 2) {
        painter->drawPolyline(QPolygon({QPoint(l, t), QPoint(r - 1, t), QPoint(r - 1, b - 1), QPoint(l, b - 1), QPoint(l, t)}));
        if (frameStyle == 3 && corner > 0) {
            if (!saved.isNull())
                painter->drawImage(cornerRect.topLeft(), saved);
            const QPolygon fold({QPoint(r - corner - 1, t), QPoint(r - corner - 1, t + corner), QPoint(r - 1, t + corner)});
            painter->setBrush(QColor(0xFA, 0xFA, 0xFA));
            painter->drawPolygon(fold);
        }
    } else if (frameStyle == 1) {
        // Here the left and top lines run one pixel outside the page, the right and bottom ones on
        // its last pixels.
        painter->drawPolyline(
            QPolygon({QPoint(l - 1, t - 1), QPoint(r - 1, t - 1), QPoint(r - 1, b - 1), QPoint(l - 1, b - 1), QPoint(l - 1, t - 1)}));
    }
    painter->restore();
}
