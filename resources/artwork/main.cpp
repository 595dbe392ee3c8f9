// Draws the images of the program's Qt resources and writes them with the resource file that
// lists them. Not part of the build; run it after changing the artwork, from the repository
// root:
//
//   g++ -std=c++17 -fPIC resources/artwork/main.cpp $(pkg-config --cflags --libs Qt5Gui) -o /tmp/icons
//   QT_QPA_PLATFORM=offscreen /tmp/icons resources
//
// Every image is drawn on a 24 by 24 grid and scaled to its size.

#include <QColor>
#include <QDir>
#include <QFile>
#include <QFont>
#include <QGuiApplication>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>
#include <QTextStream>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <functional>
#include <initializer_list>
#include <utility>
#include <vector>

namespace {

using Draw = std::function<void(QPainter&)>;

// Colors shared by many of the images; a change here shows in each image that uses the color,
// after the next run.
const QColor kOutline(60, 60, 60);
const QColor kFolderYellow(240, 196, 64);
const QColor kSubjectBlue(66, 120, 200);
const QColor kFamilyOrange(226, 128, 48);
const QColor kGreen(56, 160, 64);
const QColor kRed(210, 48, 40);
const QColor kBlue(48, 100, 200);
const QColor kGrey(140, 140, 140);

// The width is in grid units and is scaled with the drawing: 1.2 gives 1.2 pixels in an image of
// 24 pixels and 0.8 in one of 16.
QPen Pen(const QColor& color, double width = 1.2)
{
    QPen pen(color, width);
    pen.setJoinStyle(Qt::RoundJoin);
    pen.setCapStyle(Qt::RoundCap);
    return pen;
}

// The closed outline through the corners in order.
QPainterPath Polygon(std::initializer_list<QPointF> corners, QPointF offset = {})
{
    // The first corner starts the path and the others extend it. The offset is applied at the end,
    // so a shape can be moved without changing its corner list.
    QPainterPath path;
    for (const QPointF& corner : corners) {
        if (path.elementCount() == 0)
            path.moveTo(corner);
        else
            path.lineTo(corner);
    }
    path.closeSubpath();
    return path.translated(offset);
}

// Draws about `centre` as the origin with the grid turned by `degrees`, and puts the grid and
// the pen and brush back afterwards.
void Turned(QPainter& p, QPointF centre, double degrees, const std::function<void()>& draw)
{
    // The drawing function runs before this one returns, so callers may capture their locals by
    // reference. Positive angles turn clockwise, because y grows downwards.
    p.save();
    p.translate(centre);
    p.rotate(degrees);
    draw();
    p.restore();
}

// Shapes

void Folder(QPainter& p, const QColor& color, bool open = false, double dx = 0, double dy = 0)
{
    // Draws from back to front. The open folder puts a sheet between the back and the front flap,
    // and the flap, from y 12 down, hides the sheet's lower part. The closed one gets a plain
    // front that keeps the pen set for the back. Rectangles and gradients take dx and dy one by
    // one, since only Polygon accepts an offset.
    const QPointF at(dx, dy);
    QPainterPath back = Polygon({{2, 6}, {9, 6}, {11, 8}, {22, 8}, {22, 20}, {2, 20}}, at);
    p.setPen(Pen(color.darker(170)));
    p.setBrush(color.darker(115));
    p.drawPath(back);
    if (open) {
        p.setBrush(Qt::white);
        p.setPen(Pen(kGrey, 0.8));
        p.drawRect(QRectF(5 + dx, 9 + dy, 14, 8));
        QPainterPath front = Polygon({{2, 20}, {5, 12}, {23, 12}, {21, 20}}, at);
        p.setPen(Pen(color.darker(170)));
        p.setBrush(color);
        p.drawPath(front);
    } else {
        QLinearGradient face(0, 10 + dy, 0, 20 + dy);
        face.setColorAt(0, color.lighter(125));
        face.setColorAt(1, color);
        p.setBrush(face);
        p.drawRect(QRectF(2 + dx, 10 + dy, 20, 10));
    }
}

// `top` is the upper reference line and every measure below it is multiplied by the scale, so the
// figure grows downwards from there. At scale 1 the head is centred 3.5 below the top and the body
// ends at 17, with a width of 12.
void Person(QPainter& p, const QColor& color, double cx, double top, double scale = 1)
{
    p.setPen(Pen(color.darker(160), 1.0));
    p.setBrush(QColor(246, 208, 168));
    p.drawEllipse(QPointF(cx, top + 3.5 * scale), 3.2 * scale, 3.4 * scale);
    QPainterPath body;
    // The height of both control points, not of the shoulders. The curve reaches only three
    // quarters of the way up to it: at scale 1 the body peaks about 9.9 below the top, under the
    // head, which ends at 6.9.
    const double y = top + 7.5 * scale;
    body.moveTo(cx - 6 * scale, top + 17 * scale);
    body.cubicTo(cx - 6 * scale, y, cx + 6 * scale, y, cx + 6 * scale, top + 17 * scale);
    body.closeSubpath();
    p.setBrush(color);
    p.drawPath(body);
}

// The sheet's outline leaves out the upper right corner, and the small grey triangle fills in the
// fold there. The five text lines lie at y 10, 12.5, 15, 17.5 and 20, and follow dx and dy like
// the rest.
void Page(QPainter& p, double dx = 0, double dy = 0)
{
    const QPointF at(dx, dy);
    QPainterPath sheet = Polygon({{5, 2}, {15, 2}, {20, 7}, {20, 22}, {5, 22}}, at);
    p.setPen(Pen(kOutline, 1.0));
    p.setBrush(Qt::white);
    p.drawPath(sheet);
    p.setBrush(QColor(220, 220, 220));
    QPainterPath corner = Polygon({{15, 2}, {15, 7}, {20, 7}}, at);
    p.drawPath(corner);
    p.setPen(Pen(QColor(120, 150, 200), 1.0));
    for (int line = 0; line < 5; ++line)
        p.drawLine(QPointF(8 + dx, 10 + line * 2.5 + dy), QPointF(17 + dx, 10 + line * 2.5 + dy));
}

// Places everything by fractions of the frame, so the same scene fits frames of different shapes.
// In a frame at (2, 4) of 20 by 16 the sun sits at (17, 8.8) with radius 2.
void Landscape(QPainter& p, const QRectF& frame)
{
    p.setPen(Pen(kOutline, 1.0));
    QLinearGradient sky(frame.topLeft(), frame.bottomLeft());
    sky.setColorAt(0, QColor(120, 180, 240));
    sky.setColorAt(1, QColor(200, 230, 255));
    p.setBrush(sky);
    p.drawRect(frame);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(250, 210, 60));
    // Both radii are taken from the width, which keeps the sun round in a frame that is not
    // square.
    p.drawEllipse(QPointF(frame.right() - frame.width() * 0.25, frame.top() + frame.height() * 0.3),
                  frame.width() * 0.1, frame.width() * 0.1);
    QPainterPath hills;
    // The hills stay half a unit inside the left, right and lower edges, so they do not paint over
    // the middle of the frame's outline.
    hills.moveTo(frame.left() + 0.5, frame.bottom() - 0.5);
    hills.lineTo(frame.left() + frame.width() * 0.35, frame.top() + frame.height() * 0.4);
    hills.lineTo(frame.left() + frame.width() * 0.6, frame.top() + frame.height() * 0.7);
    hills.lineTo(frame.left() + frame.width() * 0.75, frame.top() + frame.height() * 0.55);
    hills.lineTo(frame.right() - 0.5, frame.bottom() - 0.5);
    hills.closeSubpath();
    p.setBrush(QColor(70, 150, 70));
    p.drawPath(hills);
}

// Draws a disc in the lower right corner of the grid, reaching from 12.5 to 23.5 both ways, and
// then the mark on it. The white pen is set before the mark is called, so a simple mark only has
// to draw lines. In a combined image the badge has to come last, or the main shape covers it.
void Badge(QPainter& p, const QColor& color, const std::function<void(QPainter&)>& mark)
{
    p.setPen(Pen(color.darker(150), 1.0));
    QRadialGradient ball(QPointF(16.5, 15.5), 8);
    ball.setColorAt(0, color.lighter(150));
    ball.setColorAt(1, color);
    p.setBrush(ball);
    p.drawEllipse(QPointF(18, 18), 5.5, 5.5);
    p.setPen(Pen(Qt::white, 1.8));
    mark(p);
}

void PlusBadge(QPainter& p)
{
    Badge(p, kGreen, [](QPainter& q) {
        q.drawLine(QPointF(18, 15), QPointF(18, 21));
        q.drawLine(QPointF(15, 18), QPointF(21, 18));
    });
}

void MinusBadge(QPainter& p)
{
    Badge(p, kRed, [](QPainter& q) { q.drawLine(QPointF(15, 18), QPointF(21, 18)); });
}

// The arms end 2 units from the centre in each direction, about 2.8 along the diagonal, which
// comes close to the 3 units of the plus and minus marks.
void CrossBadge(QPainter& p)
{
    Badge(p, kRed, [](QPainter& q) {
        q.drawLine(QPointF(16, 16), QPointF(20, 20));
        q.drawLine(QPointF(20, 16), QPointF(16, 20));
    });
}

void RefreshBadge(QPainter& p)
{
    Badge(p, kBlue, [](QPainter& q) {
        q.setBrush(Qt::NoBrush);
        q.setPen(Pen(Qt::white, 1.4));
        // Arc angles are given in sixteenths of a degree and run anticlockwise. The arc goes from
        // 60 to 330 degrees, which leaves a gap on the right for the two strokes of the arrow
        // head.
        q.drawArc(QRectF(15, 15, 6, 6), 60 * 16, 270 * 16);
        q.drawLine(QPointF(20, 14.5), QPointF(20, 16.8));
        q.drawLine(QPointF(20, 16.8), QPointF(17.8, 16.8));
    });
}

// A closed outline around the centre through `corners` points, each given by its distance
// and its angle.
QPainterPath Around(QPointF centre, int corners, const std::function<std::pair<double, double>(int)>& polar)
{
    // Angles are in radians. As y grows downwards, -M_PI / 2 points up and growing angles run
    // clockwise on the image. The function for the corners is called once for each index from 0,
    // in order.
    QPainterPath path;
    for (int i = 0; i < corners; ++i) {
        const auto [r, a] = polar(i);
        const QPointF point(centre.x() + r * std::cos(a), centre.y() + r * std::sin(a));
        if (i == 0)
            path.moveTo(point);
        else
            path.lineTo(point);
    }
    path.closeSubpath();
    return path;
}

void Star(QPainter& p, QPointF centre, double radius)
{
    // Ten corners at steps of 36 degrees alternate between the full radius and 0.45 of it, which
    // gives five tips. Corner 0 is a tip and points straight up. For a radius of 5.5 the inner
    // corners lie about 2.5 from the centre.
    const QPainterPath star = Around(centre, 10, [radius](int i) {
        return std::make_pair(i % 2 ? radius * 0.45 : radius, -M_PI / 2 + i * M_PI / 5);
    });
    p.setPen(Pen(QColor(190, 140, 0), 0.8));
    p.setBrush(QColor(255, 214, 40));
    p.drawPath(star);
}

// Sits in the upper right corner, between y 0.5 and 11.5, and so above the place where the badges
// are drawn.
void NewStar(QPainter& p)
{
    Star(p, QPointF(18, 6), 5.5);
}

// Uses four corners for each tooth: two at the full radius, then two at 0.72 of it. The 32 corners
// therefore give eight teeth, one every 45 degrees.
void Gear(QPainter& p, QPointF centre, double radius, const QColor& color)
{
    QPainterPath gear = Around(centre, 32, [radius](int i) {
        return std::make_pair(i % 4 < 2 ? radius : radius * 0.72, (i + 0.5) * M_PI / 16);
    });
    gear.addEllipse(centre, radius * 0.3, radius * 0.3);
    // With the odd-even rule the circle inside the outline becomes a hole, through which whatever
    // was drawn before can be seen.
    gear.setFillRule(Qt::OddEvenFill);
    p.setPen(Pen(color.darker(160), 0.8));
    p.setBrush(color);
    p.drawPath(gear);
}

// Two links of 11 by 7 lie on one axis and overlap between -1 and 1. A corner radius of half the
// height makes their ends round. The turn by -45 degrees raises the right end, and the lighter
// link is drawn over the darker one.
void Chain(QPainter& p)
{
    p.setBrush(Qt::NoBrush);
    p.setPen(Pen(QColor(90, 90, 110), 2.4));
    Turned(p, {12, 12}, -45, [&] {
        p.drawRoundedRect(QRectF(-10, -3.5, 11, 7), 3.5, 3.5);
        p.setPen(Pen(QColor(130, 130, 160), 2.4));
        p.drawRoundedRect(QRectF(-1, -3.5, 11, 7), 3.5, 3.5);
    });
}

// Builds the cloud from three ellipses and a rectangle that closes the bottom. With the winding
// rule the overlaps count as inside, and simplified() merges the parts, so that the pen follows
// the outer edge and not the edges within the cloud.
void Cloud(QPainter& p, const QColor& color)
{
    QPainterPath cloud;
    cloud.setFillRule(Qt::WindingFill);
    cloud.addEllipse(QRectF(2, 9, 9, 8));
    cloud.addEllipse(QRectF(6, 4, 11, 11));
    cloud.addEllipse(QRectF(12, 8, 10, 9));
    cloud.addRect(QRectF(6.5, 12, 11, 5));
    p.setPen(Pen(color.darker(160), 1.0));
    p.setBrush(color);
    p.drawPath(cloud.simplified());
}

// The head consists of two strokes that run back from the end point, 0.6 radians to either side of
// the shaft. Their length depends on the width: a width of 2.2 gives strokes of about 4.8, so a
// thicker arrow also gets a larger head.
void Arrow(QPainter& p, QPointF from, QPointF to, const QColor& color, double width = 2.2)
{
    p.setPen(Pen(color, width));
    p.drawLine(from, to);
    const double a = std::atan2(to.y() - from.y(), to.x() - from.x());
    const double head = width * 2.2;
    p.drawLine(to, QPointF(to.x() - head * std::cos(a - 0.6), to.y() - head * std::sin(a - 0.6)));
    p.drawLine(to, QPointF(to.x() - head * std::cos(a + 0.6), to.y() - head * std::sin(a + 0.6)));
}

// The outline points right at 0 degrees; 90 turns it down, 180 left and -90 up. The gradient is
// defined in the turned grid and turns with the arrow, so its light side is at the top for 0
// degrees and at the bottom for 180.
void SolidArrow(QPainter& p, double degrees, const QColor& color)
{
    Turned(p, {12, 12}, degrees, [&] {
        QPainterPath arrow = Polygon({{9, 0}, {1, -8}, {1, -3.5}, {-8, -3.5}, {-8, 3.5}, {1, 3.5}, {1, 8}});
        QLinearGradient fill(0, -8, 0, 8);
        fill.setColorAt(0, color.lighter(150));
        fill.setColorAt(1, color);
        p.setPen(Pen(color.darker(160), 1.0));
        p.setBrush(fill);
        p.drawPath(arrow);
    });
}

// The tip is the first corner, at (4, 2) before the offset is added.
void Pointer(QPainter& p, double dx = 0, double dy = 0)
{
    QPainterPath pointer =
        Polygon({{4, 2}, {4, 18}, {8, 14.5}, {11, 21}, {13.5, 20}, {10.5, 13.5}, {15.5, 13.5}}, QPointF(dx, dy));
    p.setPen(Pen(Qt::black, 1.0));
    p.setBrush(Qt::white);
    p.drawPath(pointer);
}

// The centre of the gradient is moved up and to the left, which makes the ball look lit from
// there. For radius 8 at (12, 12) the light spot is at (9.2, 9.2) and the gradient ends 9.6 from
// it; the lower right rim beyond that keeps the darkest color.
void Ball(QPainter& p, const QColor& color, QPointF centre = QPointF(12, 12), double radius = 8)
{
    QRadialGradient ball(centre - QPointF(radius * 0.35, radius * 0.35), radius * 1.2);
    ball.setColorAt(0, color.lighter(180));
    ball.setColorAt(0.6, color);
    ball.setColorAt(1, color.darker(150));
    p.setPen(Pen(color.darker(200), 0.8));
    p.setBrush(ball);
    p.drawEllipse(centre, radius, radius);
}

// The brush has to be off: drawPath also fills an open path, as if its ends were joined, and would
// turn the mark into a triangle.
void Check(QPainter& p, const QColor& color, double width = 3)
{
    p.setPen(Pen(color, width));
    p.setBrush(Qt::NoBrush);
    QPainterPath check;
    check.moveTo(4, 12.5);
    check.lineTo(9.5, 18);
    check.lineTo(20, 6);
    p.drawPath(check);
}

void Cross(QPainter& p, const QColor& color, double width = 3)
{
    p.setPen(Pen(color, width));
    p.drawLine(QPointF(6, 6), QPointF(18, 18));
    p.drawLine(QPointF(18, 6), QPointF(6, 18));
}

void Plus(QPainter& p, const QColor& color, double width = 3.5)
{
    p.setPen(Pen(color, width));
    p.drawLine(QPointF(12, 4), QPointF(12, 20));
    p.drawLine(QPointF(4, 12), QPointF(20, 12));
}

void Minus(QPainter& p, const QColor& color, double width = 3.5)
{
    p.setPen(Pen(color, width));
    p.drawLine(QPointF(4, 12), QPointF(20, 12));
}

// The letter is centred in the whole grid, as is the ball of radius 10 under it. The size of 15 is
// in grid units, so it becomes 10 pixels in a 16 pixel image. The image depends on the fonts of
// the machine: where DejaVu Sans is not installed, Qt takes a substitute.
void Letter(QPainter& p, const QColor& color, const QString& letter)
{
    Ball(p, color, QPointF(12, 12), 10);
    QFont font(QStringLiteral("DejaVu Sans"));
    font.setBold(true);
    font.setPixelSize(15);
    p.setFont(font);
    p.setPen(Qt::white);
    p.drawText(QRectF(0, 0, 24, 24), Qt::AlignCenter, letter);
}

// Drawn lying flat with the point at the left end, 10.5 from the centre. Turning by -45 degrees
// brings the point to the lower left, at about (4.6, 19.4), and the pink end to the upper right.
void Pencil(QPainter& p)
{
    Turned(p, {12, 12}, -45, [&] {
        p.setPen(Pen(kOutline, 0.8));
        p.setBrush(QColor(250, 190, 40));
        p.drawRect(QRectF(-6, -2.5, 12, 5));
        p.setBrush(QColor(240, 140, 140));
        p.drawRect(QRectF(6, -2.5, 3, 5));
        QPainterPath tip = Polygon({{-6, -2.5}, {-10.5, 0}, {-6, 2.5}});
        p.setBrush(QColor(240, 215, 170));
        p.drawPath(tip);
    });
}

// The handle is drawn first, so the lens covers its thick round end. The glass is partly
// transparent and lets through what lies beneath it.
void Magnifier(QPainter& p)
{
    p.setPen(Pen(QColor(80, 80, 80), 3));
    p.drawLine(QPointF(14.5, 14.5), QPointF(20.5, 20.5));
    p.setPen(Pen(kOutline, 1.8));
    p.setBrush(QColor(200, 230, 255, 200));
    p.drawEllipse(QPointF(10, 10), 6, 6);
}

// The two pieces meet at x -3 in the turned grid; the blue one is drawn second and its outline
// covers the seam.
void Eraser(QPainter& p)
{
    Turned(p, {12, 13}, -35, [&] {
        p.setPen(Pen(kOutline, 0.8));
        p.setBrush(QColor(240, 120, 150));
        p.drawRoundedRect(QRectF(-3, -4, 10, 8), 1.5, 1.5);
        p.setBrush(QColor(90, 120, 220));
        p.drawRoundedRect(QRectF(-9, -4, 6, 8), 1.5, 1.5);
    });
}

// The can narrows towards the bottom. The lid ends at y 7, where the can begins, and the grip ends
// at 4.5, where the lid begins, so a change to one height has to be carried on to the next part.
void Trash(QPainter& p)
{
    p.setPen(Pen(kOutline, 1.0));
    p.setBrush(QColor(170, 180, 190));
    QPainterPath can = Polygon({{6, 7}, {18, 7}, {16.5, 21}, {7.5, 21}});
    p.drawPath(can);
    p.drawRect(QRectF(4.5, 4.5, 15, 2.5));
    p.drawRect(QRectF(10, 2.5, 4, 2));
    p.setPen(Pen(QColor(110, 120, 130), 1.0));
    for (double x : {9.5, 12.0, 14.5})
        p.drawLine(QPointF(x, 9.5), QPointF(x, 18.5));
}

void Funnel(QPainter& p)
{
    QPainterPath funnel = Polygon({{3, 4}, {21, 4}, {14, 12}, {14, 20}, {10, 22}, {10, 12}});
    p.setPen(Pen(QColor(40, 70, 140), 1.0));
    p.setBrush(QColor(110, 150, 220));
    p.drawPath(funnel);
}

// The lamp is placed from the lower right corner of the box, so it keeps its distance from the
// edges in boxes of different sizes. In a box at (10, 12) of 13 by 11 it sits at (20.5, 20.8).
void Disk(QPainter& p, QRectF box)
{
    p.setPen(Pen(kOutline, 1.0));
    p.setBrush(QColor(150, 155, 165));
    p.drawRoundedRect(box, 1.5, 1.5);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(90, 220, 90));
    p.drawEllipse(QPointF(box.right() - 2.5, box.bottom() - 2.2), 1.1, 1.1);
}

// The frame is an open path and is drawn without a brush, so that its bends are not filled. The
// basket is painted over it afterwards and hides the part of the frame behind it.
void Cart(QPainter& p)
{
    p.setPen(Pen(kOutline, 1.5));
    p.setBrush(Qt::NoBrush);
    QPainterPath cart;
    cart.moveTo(2, 4);
    cart.lineTo(5, 4);
    cart.lineTo(8, 16);
    cart.lineTo(19, 16);
    p.drawPath(cart);
    p.setBrush(QColor(90, 170, 90));
    QPainterPath basket = Polygon({{6, 7}, {21, 7}, {19, 13.5}, {7.5, 13.5}});
    p.drawPath(basket);
    p.setBrush(kOutline);
    p.drawEllipse(QPointF(9, 19.5), 1.7, 1.7);
    p.drawEllipse(QPointF(18, 19.5), 1.7, 1.7);
}

// The order of the three boxes gives the depth. The body covers the end of the upper sheet,
// between y 9 and 10, and the lower sheet is drawn over the body from y 15 down, as if it came out
// at the front.
void Printer(QPainter& p)
{
    p.setPen(Pen(kOutline, 1.0));
    p.setBrush(Qt::white);
    p.drawRect(QRectF(7, 2, 10, 8));
    p.setBrush(QColor(150, 155, 170));
    p.drawRoundedRect(QRectF(2.5, 9, 19, 9), 2, 2);
    p.setBrush(Qt::white);
    p.drawRect(QRectF(6.5, 15, 11, 7));
    p.setPen(Pen(QColor(120, 150, 200), 1.0));
    p.drawLine(QPointF(8.5, 18), QPointF(15.5, 18));
    p.drawLine(QPointF(8.5, 20), QPointF(13.5, 20));
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(90, 220, 90));
    p.drawEllipse(QPointF(18.5, 12), 1, 1);
}

// The handle is a rounded frame that reaches down to y 8.5. The box begins at 8 and is drawn
// later, so it hides the handle's lower edge. The clasp comes last and covers the middle of the
// line for the lid.
void Toolbox(QPainter& p)
{
    p.setPen(Pen(QColor(120, 30, 20), 1.0));
    p.setBrush(Qt::NoBrush);
    p.drawRoundedRect(QRectF(8, 3.5, 8, 5), 1.5, 1.5);
    QLinearGradient face(0, 8, 0, 21);
    face.setColorAt(0, QColor(230, 70, 55));
    face.setColorAt(1, QColor(170, 40, 30));
    p.setBrush(face);
    p.drawRoundedRect(QRectF(2, 8, 20, 13), 1.5, 1.5);
    p.setPen(Pen(QColor(120, 30, 20), 1.0));
    p.drawLine(QPointF(2, 13), QPointF(22, 13));
    p.setBrush(QColor(220, 220, 220));
    p.drawRect(QRectF(10, 11.5, 4, 3));
}

void Notebook(QPainter& p)
{
    p.setPen(Pen(QColor(30, 70, 40), 1.0));
    p.setBrush(QColor(70, 150, 90));
    p.drawRoundedRect(QRectF(5, 2, 15, 20), 1.5, 1.5);
    p.setBrush(Qt::white);
    p.drawRect(QRectF(10, 5, 8, 4));
    p.setPen(Pen(QColor(60, 60, 60), 1.2));
    // Gives six rings, at y 4, 7, 10, 13, 16 and 19. They reach from 3.5 to 7 across the cover's
    // left edge at 5.
    for (double y = 4; y <= 20; y += 3)
        p.drawLine(QPointF(3.5, y), QPointF(7, y));
}

// Two right angles that cross: one has its corner at the lower left, the other at the upper right.
// Together they enclose the square from 6 to 18, and each arm runs 4 units past it.
void Crop(QPainter& p, const QColor& color)
{
    p.setPen(Pen(color, 2.2));
    p.drawLine(QPointF(6, 2), QPointF(6, 18));
    p.drawLine(QPointF(6, 18), QPointF(22, 18));
    p.drawLine(QPointF(2, 6), QPointF(18, 6));
    p.drawLine(QPointF(18, 6), QPointF(18, 22));
}

// Drawn upright with the dark bulb at the top and turned by 45 degrees, which moves the bulb to
// the upper right and the tip to the lower left. The green filling takes the lower part of the
// tube, from 1 to 6, and is painted over it.
void Dropper(QPainter& p)
{
    Turned(p, {12, 12}, 45, [&] {
        p.setPen(Pen(kOutline, 0.9));
        p.setBrush(QColor(60, 60, 60));
        p.drawRoundedRect(QRectF(-3, -10, 6, 6), 2, 2);
        p.setBrush(QColor(200, 230, 255));
        p.drawRect(QRectF(-1.8, -4, 3.6, 10));
        p.setBrush(QColor(40, 200, 60));
        p.drawRect(QRectF(-1.8, 1, 3.6, 5));
        p.drawLine(QPointF(0, 6), QPointF(0, 10));
    });
}

void Triangle(QPainter& p, const QColor& color)
{
    QPainterPath triangle = Polygon({{8, 5}, {18, 12}, {8, 19}});
    p.setPen(Pen(color.darker(150), 1.0));
    p.setBrush(color);
    p.drawPath(triangle);
}

// The horizontal stroke is drawn in both states. The collapsed box gets the vertical one too,
// which turns the minus into a plus.
void NodeBox(QPainter& p, bool expanded)
{
    p.setPen(Pen(QColor(120, 130, 150), 1.2));
    p.setBrush(QColor(250, 250, 252));
    p.drawRect(QRectF(5, 5, 14, 14));
    p.setPen(Pen(kOutline, 1.8));
    p.drawLine(QPointF(8.5, 12), QPointF(15.5, 12));
    if (!expanded)
        p.drawLine(QPointF(12, 8.5), QPointF(12, 15.5));
}

// Half the side is taken off the grid's centre on both axes, so each size stays centred: a side of
// 8 covers 8 to 16.
void Square(QPainter& p, double side)
{
    p.setPen(Pen(kOutline, 1.2));
    p.setBrush(QColor(80, 110, 170));
    p.drawRect(QRectF(12 - side / 2, 12 - side / 2, side, side));
}

// Draws an arc of 290 degrees from 100 degrees, either way round, and a solid arrow head at its
// end. Everything is white, so it needs a darker shape beneath it.
void Turn(QPainter& p, bool clockwise)
{
    p.setPen(Pen(Qt::white, 1.8));
    p.setBrush(Qt::NoBrush);
    p.drawArc(QRectF(7, 7, 10, 10), 100 * 16, clockwise ? -290 * 16 : 290 * 16);
    // The head sits at the end of the arc.
    const double end = (100 + (clockwise ? -290 : 290)) * M_PI / 180;
    // The sine is subtracted because arc angles grow anticlockwise while y grows downwards.
    // Clockwise, the arc ends at 100 - 290 = -190 degrees, which puts the tip at about (7.1,
    // 11.1), on the left. Anticlockwise it ends at 390, the same as 30 degrees, at about (16.3,
    // 9.5).
    const QPointF tip(12 + 5 * std::cos(end), 12 - 5 * std::sin(end));
    // The direction of travel is a quarter turn from the radius, and its sign depends on the sense
    // of rotation. In the clockwise case it is -280 degrees, which points almost straight up from
    // the left side of the circle.
    const double along = clockwise ? end - M_PI / 2 : end + M_PI / 2;
    const QPointF direction(std::cos(along), -std::sin(along));
    const QPointF side(-direction.y(), direction.x());
    // The head reaches 3 units ahead of the arc's end and 2.5 to either side of it. `side` is the
    // direction turned by 90 degrees.
    QPainterPath head = Polygon({{tip + direction * 3}, {tip + side * 2.5}, {tip - side * 2.5}});
    p.setPen(Qt::NoPen);
    p.setBrush(Qt::white);
    p.drawPath(head);
}

// The face of a push button: raised (light top and left edges) or pressed (dark top and
// left edges, darker face, content one pixel down and to the right).
Draw ButtonFace(bool down, const Draw& content)
{
    // The content is copied into the returned function, so it may be a temporary of the caller.
    // The face is drawn in full before the content, and the state is saved around the content, so
    // the shift and the scaling end with it.
    return [down, content](QPainter& p) {
        const QRectF face(1, 1, 22, 22);
        QLinearGradient fill(0, 1, 0, 23);
        fill.setColorAt(0, down ? QColor(190, 192, 196) : QColor(248, 248, 250));
        fill.setColorAt(1, down ? QColor(214, 216, 220) : QColor(210, 212, 218));
        p.setPen(Qt::NoPen);
        p.setBrush(fill);
        p.drawRoundedRect(face, 3, 3);
        p.setBrush(Qt::NoBrush);
        p.setPen(Pen(down ? QColor(110, 110, 115) : Qt::white, 1.2));
        // The top and left edges are drawn first with one color, then the right and bottom ones
        // with the other. Swapping the two colors is what makes the same shape look raised or
        // pressed.
        p.drawLine(QPointF(2, 2), QPointF(22, 2));
        p.drawLine(QPointF(2, 2), QPointF(2, 22));
        p.setPen(Pen(down ? QColor(235, 235, 238) : QColor(110, 110, 115), 1.2));
        p.drawLine(QPointF(22, 2), QPointF(22, 22));
        p.drawLine(QPointF(2, 22), QPointF(22, 22));
        p.save();
        // The shift comes before the scaling and so keeps its full 0.8 units; applied after it,
        // 0.56 would be left.
        if (down)
            p.translate(0.8, 0.8);
        // Shrinks the content to 0.7 about the centre and not about the corner. The grid from 0 to
        // 24 then covers 3.6 to 20.4, inside the edges of the button.
        p.translate(12, 12);
        p.scale(0.7, 0.7);
        p.translate(-12, -12);
        content(p);
        p.restore();
    };
}

// The template designer's buttons, drawn on a 16 by 16 grid of their own.

const QColor kInk(50, 50, 50);
const QColor kPaper(250, 250, 250);

// The pen is 1 unit wide and centred on the outline. Callers therefore mostly give corners at half
// units, so that the line fills whole pixels on the 16 by 16 grid. The ink pen stays set
// afterwards, and several buttons draw their next shape with it.
void Box(QPainter& p, const QRectF& r, const QBrush& fill)
{
    p.setPen(QPen(kInk, 1));
    p.setBrush(fill);
    p.drawRect(r);
}

// Puts the ink pen back after the line, so that a colored stroke does not tint the outline of a
// shape drawn next.
void Stroke(QPainter& p, double x1, double y1, double x2, double y2, const QColor& c, double width = 1.5)
{
    p.setPen(QPen(c, width));
    p.drawLine(QPointF(x1, y1), QPointF(x2, y2));
    p.setPen(QPen(kInk, 1));
}

// The size is in units of the 16 by 16 grid. The font and the ink pen stay set afterwards; the
// brush is left alone.
void Glyph(QPainter& p, const QRectF& r, const QString& text, int size, bool bold = true)
{
    QFont font(QStringLiteral("DejaVu Sans"));
    font.setPixelSize(size);
    font.setBold(bold);
    p.setFont(font);
    p.setPen(kInk);
    p.drawText(r, Qt::AlignCenter, text);
}

// Two objects, one above the other; `up` brings the blue one forward, `edge` marks the very
// top or bottom of the pile.
void Stacking(QPainter& p, bool up, bool edge)
{
    // The second box always lies over the first, so the depth is chosen by color alone: for `up`
    // the blue goes to the second box, otherwise to the first, where the grey one covers its
    // corner. The line for `edge` is at y 7, above the arrow, or at 15.5, below it.
    const QColor behind(200, 200, 200);
    Box(p, {1.5, 5.5, 8, 8}, up ? behind : kBlue);
    Box(p, {5.5, 1.5, 8, 8}, up ? kBlue : behind);
    Glyph(p, {8, 6, 8, 10}, up ? QStringLiteral("\u2191") : QStringLiteral("\u2193"), 10);
    if (edge)
        Stroke(p, 9, up ? 7 : 15.5, 16, up ? 7 : 15.5, kInk, 1);
}

// Two bars against the line they align to, at the start (-1), the middle (0) or the end (1);
// the vertical alignments are the horizontal ones turned on the diagonal.
void Aligned(QPainter& p, bool across, int where)
{
    // Gives the start of a bar along the axis of alignment. For the lengths 10 and 6 this is 2.5
    // for both at the start, 3 and 5 in the middle, and 3.5 and 7.5 at the end, where both bars
    // finish at 13.5.
    const auto place = [where](double length) { return where < 0 ? 2.5 : where > 0 ? 13.5 - length : 8 - length / 2; };
    const auto bar = [&](double at, double length) {
        Box(p, across ? QRectF(place(length), at, length, 3) : QRectF(at, place(length), 3, length), kBlue);
    };
    bar(3.5, 10);
    bar(9.5, 6);
    // The line is 1 unit outside the bars at the start and at the end. In the middle it runs
    // through them, and is visible because it is drawn after them.
    const double edge = where < 0 ? 1.5 : where > 0 ? 14.5 : 8;
    if (across)
        Stroke(p, edge, 0, edge, 16, kInk, 1);
    else
        Stroke(p, 0, edge, 16, edge, kInk, 1);
}

// A picture in its frame, as the image fill modes place it.
void FillMode(QPainter& p, const QRectF& picture)
{
    // The ellipse is fitted into the part of the picture that lies inside the frame; it is not cut
    // off at the frame. A picture at (5, 4) of 6 by 8 lies wholly inside and gives a narrow
    // ellipse with space on both sides.
    Box(p, {1.5, 3.5, 13, 9}, kPaper);
    p.setPen(Qt::NoPen);
    p.setBrush(kGreen);
    p.drawEllipse(picture.intersected(QRectF(2, 4, 12, 8)));
}

// Five marks, at x 2.5, 5.5, 8.5, 11.5 and 14.5, run from the upper edge to the middle of the
// ruler.
void Rulers(QPainter& p)
{
    Box(p, {0.5, 5.5, 15, 5}, QColor(250, 230, 150));
    for (int x = 2; x < 15; x += 3)
        Stroke(p, x + 0.5, 5.5, x + 0.5, 8, kInk, 1);
}

void CutMarks(QPainter& p)
{
    // Each point holds only signs, which choose the corner and the way outwards. For (-1, 1) the
    // two strokes start at (4, 12) and run to (0, 12) and (4, 16), so they end at the edge of the
    // image.
    for (const QPointF& corner : {QPointF(-1, -1), QPointF(1, -1), QPointF(-1, 1), QPointF(1, 1)}) {
        const double x = corner.x() < 0 ? 4 : 12;
        const double y = corner.y() < 0 ? 4 : 12;
        Stroke(p, x, y, x + corner.x() * 4, y, kRed, 1.2);
        Stroke(p, x, y, x, y + corner.y() * 4, kRed, 1.2);
    }
}

void GridLines(QPainter& p)
{
    // Gives lines at 1.5, 6.5 and 11.5 in both directions. The button for snapping puts its box
    // from 4 to 9, centred on the crossing at 6.5, so a change of the spacing has to move that box
    // as well.
    for (int k = 1; k < 16; k += 5) {
        Stroke(p, k + 0.5, 0, k + 0.5, 16, kGrey, 1);
        Stroke(p, 0, k + 0.5, 16, k + 0.5, kGrey, 1);
    }
}

void CurvedText(QPainter& p)
{
    QPainterPath path;
    path.moveTo(1, 13);
    // The control point lies at the top edge, but the curve rises only half way to it and peaks at
    // y 6.5, just above the letter. The brush is off, so the area under the curve is not filled.
    path.quadTo(8, 0, 15, 13);
    p.setBrush(Qt::NoBrush);
    p.setPen(QPen(kBlue, 1.5));
    p.drawPath(path);
    Glyph(p, {0, 5, 16, 11}, QStringLiteral("a"), 10);
}

void Bars(QPainter& p)
{
    // The uneven gaps and the two thinner bars, at 4 and 10, only give the look of a barcode.
    for (int x : {2, 4, 5, 8, 10, 11, 13})
        Stroke(p, x + 0.5, 2, x + 0.5, 14, kInk, x == 4 || x == 10 ? 1.0 : 1.5);
}

void Squares(QPainter& p)
{
    // Three large blocks take three corners, and three small ones are scattered in the fourth, at
    // the lower right.
    Box(p, {1.5, 1.5, 13, 13}, kPaper);
    p.setPen(Qt::NoPen);
    p.setBrush(kInk);
    for (const QRectF& r : {QRectF(3, 3, 4, 4), QRectF(9, 3, 4, 4), QRectF(3, 9, 4, 4), QRectF(10, 10, 2, 2),
                            QRectF(8, 12, 2, 2), QRectF(12, 8, 2, 2)})
        p.drawRect(r);
}

void Gradient(QPainter& p)
{
    QLinearGradient gradient(0, 0, 16, 16);
    gradient.setColorAt(0, QColor(240, 120, 60));
    gradient.setColorAt(1, QColor(60, 120, 240));
    p.setPen(Qt::NoPen);
    p.setBrush(gradient);
    p.drawRect(QRectF(1, 1, 14, 14));
}

// Pairs each image name with its drawing. The names become file names and aliases in the resource
// list, so renaming one changes the path under which the image is found. The drawings count on a
// 16 by 16 grid, which Images sets up around each of them.
std::vector<std::pair<const char*, Draw>> DesignerButtons()
{
    return {
        {"design_new", [](QPainter& p) {
             Box(p, {3.5, 1.5, 9, 13}, kPaper);
             Stroke(p, 8, 5, 8, 11, kBlue);
             Stroke(p, 5, 8, 11, 8, kBlue);
         }},
        {"design_open", [](QPainter& p) {
             Box(p, {1.5, 4.5, 13, 9}, kFolderYellow);
             Box(p, {1.5, 2.5, 5, 2}, kFolderYellow);
         }},
        {"design_save", [](QPainter& p) {
             Box(p, {1.5, 1.5, 13, 13}, kBlue);
             Box(p, {4.5, 1.5, 7, 5}, kPaper);
             Box(p, {3.5, 9.5, 9, 5}, kPaper);
         }},
        {"insert_hole", [](QPainter& p) {
             Box(p, {1.5, 2.5, 13, 11}, QColor(200, 200, 200));
             // The circle is outlined with the ink pen that Box has left set; only the brush is
             // changed.
             p.setBrush(kPaper);
             p.drawEllipse(QRectF(4.5, 4.5, 7, 7));
         }},
        {"insert_grid", [](QPainter& p) {
             // The four cells start at 1.5 and 8.5 in each direction and are 5 wide, which leaves
             // 2 units between them.
             for (int r = 0; r < 2; ++r)
                 for (int c = 0; c < 2; ++c)
                     Box(p, {1.5 + c * 7.0, 1.5 + r * 7.0, 5, 5}, QColor(180, 200, 240));
         }},
        {"insert_graphic", [](QPainter& p) {
             Box(p, {1.5, 2.5, 13, 11}, QColor(200, 230, 250));
             p.setBrush(kGreen);
             p.drawPolygon(QPolygonF({{2, 13}, {7, 6}, {11, 11}, {14, 8}, {14, 13}}));
         }},
        {"insert_fill", Gradient},
        {"insert_text", [](QPainter& p) { Glyph(p, {0, 0, 16, 16}, QStringLiteral("A"), 14); }},
        {"insert_curved_text", CurvedText},
        {"insert_barcode", Bars},
        {"insert_barcode_2d", Squares},
        {"insert_labeled_image", [](QPainter& p) {
             Box(p, {1.5, 1.5, 13, 9}, QColor(200, 230, 250));
             Glyph(p, {0, 10, 16, 6}, QStringLiteral("abc"), 6, false);
         }},
        {"show_rulers", Rulers},
        {"show_cut_marks", CutMarks},
        {"show_grid", GridLines},
        {"snap_to_grid", [](QPainter& p) {
             GridLines(p);
             Box(p, {4, 4, 5, 5}, kBlue);
         }},
        {"object_up", [](QPainter& p) { Stacking(p, true, false); }},
        {"object_down", [](QPainter& p) { Stacking(p, false, false); }},
        {"object_top", [](QPainter& p) { Stacking(p, true, true); }},
        {"object_bottom", [](QPainter& p) { Stacking(p, false, true); }},
        {"align_left", [](QPainter& p) { Aligned(p, true, -1); }},
        {"align_center_x", [](QPainter& p) { Aligned(p, true, 0); }},
        {"align_right", [](QPainter& p) { Aligned(p, true, 1); }},
        {"align_top", [](QPainter& p) { Aligned(p, false, -1); }},
        {"align_center_y", [](QPainter& p) { Aligned(p, false, 0); }},
        {"align_bottom", [](QPainter& p) { Aligned(p, false, 1); }},
        {"same_width", [](QPainter& p) { Glyph(p, {0, 0, 16, 16}, QStringLiteral("\u2194"), 14); }},
        {"same_height", [](QPainter& p) { Glyph(p, {0, 0, 16, 16}, QStringLiteral("\u2195"), 14); }},
        {"same_size", [](QPainter& p) {
             Box(p, {2.5, 2.5, 11, 11}, Qt::NoBrush);
             Glyph(p, {0, 0, 16, 16}, QStringLiteral("\u2922"), 10);
         }},
        {"same_angle", [](QPainter& p) { Glyph(p, {0, 0, 16, 16}, QStringLiteral("\u2220"), 14); }},
        {"set_mask", [](QPainter& p) {
             Box(p, {1.5, 1.5, 13, 13}, kInk);
             p.setBrush(kPaper);
             p.drawEllipse(QRectF(3.5, 3.5, 9, 9));
         }},
        {"image_fill", [](QPainter& p) { FillMode(p, QRectF(1, 1, 14, 14)); }},
        {"image_fit", [](QPainter& p) { FillMode(p, QRectF(5, 4, 6, 8)); }},
        {"image_stretch", [](QPainter& p) { FillMode(p, QRectF(2, 4, 12, 8)); }},
    };
}

// The text dialog's buttons: black lines for the alignments, serif letters for the character
// effects, drawn pixel for pixel at 16 by 16 without smoothing the lines.
std::vector<std::pair<const char*, Draw>> TextToolButtons()
{
    // Returns a drawing for one alignment: 0 left, 1 centre, otherwise right. The four lines
    // differ in length so that the alignment shows. A line of 8 starts at 2, 4 or 6, while those
    // of 12 start at 2 each time.
    const auto lines = [](int align) {
        return [align](QPainter& p) {
            const int widths[] = {12, 8, 12, 6};
            for (int i = 0; i < 4; ++i) {
                const int w = widths[i];
                const int x = align == 0 ? 2 : align == 1 ? 8 - w / 2 : 14 - w;
                // Both end points are drawn, so the 1 keeps a line of width w at w pixels.
                p.drawLine(x, 3 + 3 * i, x + w - 1, 3 + 3 * i);
            }
        };
    };
    // The frame is the same in the three images and the filled block moves: it starts at y 3, 6 or
    // 9 and is 4 high, so the middle one covers rows 6 to 9 of 16.
    const auto block = [](int where) {
        return [where](QPainter& p) {
            p.drawRect(1, 1, 13, 13);
            const int y = where == 0 ? 3 : where == 1 ? 6 : 9;
            p.fillRect(4, y, 8, 4, Qt::black);
        };
    };
    const auto letter = [](QPainter& p, const QString& text, bool bold, bool italic, bool underline) {
        QFont font(QStringLiteral("DejaVu Serif"));
        font.setPixelSize(13);
        font.setBold(bold);
        font.setItalic(italic);
        font.setUnderline(underline);
        p.setFont(font);
        p.drawText(QRect(0, 0, 16, 16), Qt::AlignCenter, text);
    };
    // Keeps only the pointer to the text, so it must be called with string literals or other text
    // that lives as long as the drawing.
    const auto bold = [letter](const char* text) {
        return [letter, text](QPainter& p) { letter(p, QString::fromLatin1(text), true, false, false); };
    };
    return {
        {"text_align_left", lines(0)},
        {"text_align_center", lines(1)},
        {"text_align_right", lines(2)},
        {"text_valign_top", block(0)},
        {"text_valign_center", block(1)},
        {"text_valign_bottom", block(2)},
        {"text_bold", bold("B")},
        {"text_italic", [letter](QPainter& p) { letter(p, QStringLiteral("I"), false, true, false); }},
        {"text_underline", [letter](QPainter& p) { letter(p, QStringLiteral("U"), false, false, true); }},
        {"text_auto_size", [letter](QPainter& p) {
             p.drawRect(1, 1, 13, 13);
             letter(p, QStringLiteral("A"), true, false, false);
         }},
        {"text_fitting", [](QPainter& p) {
             // One line with a head at each end; each head is two strokes of 3 pixels back from
             // the end point.
             p.drawLine(1, 8, 14, 8);
             p.drawLine(1, 8, 4, 5);
             p.drawLine(1, 8, 4, 11);
             p.drawLine(14, 8, 11, 5);
             p.drawLine(14, 8, 11, 11);
         }},
        {"text_size_up", bold("+")},
        {"text_size_down", bold("-")},
    };
}

// The images

struct Image {
    // Serves twice: as the folder below the output root and, with a slash in front, as the prefix
    // in the resource list.
    QString folder; // as in the resource path
    QString name;
    // The edge length in pixels. It decides the scaling from the grid of 24, so one drawing can
    // serve several sizes.
    int size;
    Draw draw;
};

// Later parts are painted over earlier ones. The painter is not reset between them: a part has to
// set the pen and brush it needs, and one that changes the transform has to put it back, or the
// parts after it are moved as well.
Draw Combine(std::vector<Draw> parts)
{
    return [parts](QPainter& p) {
        for (const Draw& part : parts)
            part(p);
    };
}

Draw Subject() { return [](QPainter& p) { Person(p, kSubjectBlue, 12, 3, 1.15); }; }
// The two outer figures are lighter and drawn first, so the one in the middle stands in front of
// them.
Draw Subjects()
{
    return [](QPainter& p) {
        Person(p, kSubjectBlue.lighter(130), 6.5, 3, 0.9);
        Person(p, kSubjectBlue.lighter(130), 17.5, 3, 0.9);
        Person(p, kSubjectBlue, 12, 5, 1.05);
    };
}
Draw Family()
{
    return [](QPainter& p) {
        Person(p, kFamilyOrange, 9, 2, 1.1);
        Person(p, kFamilyOrange.lighter(125), 17, 9, 0.75);
    };
}
// The order of the four figures is their depth, from the dark ones at the back to the light small
// one in front.
Draw Families()
{
    return [](QPainter& p) {
        Person(p, kFamilyOrange.darker(130), 6, 1, 0.8);
        Person(p, kFamilyOrange.darker(110), 11, 6, 0.55);
        Person(p, kFamilyOrange, 14, 5, 1.0);
        Person(p, kFamilyOrange.lighter(125), 20.5, 11, 0.7);
    };
}
Draw Job() { return [](QPainter& p) { Page(p); }; }
Draw PlainFolder(const QColor& color, bool open) { return [color, open](QPainter& p) { Folder(p, color, open); }; }
// The darker folder is moved up by 3 and the front one down by 2, so the upper 5 units of the back
// one stay visible.
Draw Folders()
{
    return [](QPainter& p) {
        Folder(p, kFolderYellow.darker(115), false, 0, -3);
        Folder(p, kFolderYellow, false, 0, 2);
    };
}
Draw Picture() { return [](QPainter& p) { Landscape(p, QRectF(2, 4, 20, 16)); }; }
Draw Pictures()
{
    return [](QPainter& p) {
        Landscape(p, QRectF(6, 2, 16, 13));
        Landscape(p, QRectF(2, 8, 16, 13));
    };
}
Draw Link() { return [](QPainter& p) { Chain(p); }; }
Draw Filter() { return [](QPainter& p) { Funnel(p); }; }
// An unfinished upload shows an arrow pointing up over a paler cloud. The finished one has the
// cloud alone, so that a check mark or a badge can be placed on it.
Draw Upload(bool done)
{
    return [done](QPainter& p) {
        Cloud(p, done ? QColor(170, 215, 250) : QColor(210, 225, 240));
        if (!done)
            Arrow(p, QPointF(12, 21), QPointF(12, 9), kBlue, 2.2);
    };
}

// Builds the full list that main writes, group by group. The small functions inside each add
// entries with a fixed folder and size; icon takes the sizes as an argument. They capture the list
// by reference, but the drawings they store are copies and remain usable after the return.
std::vector<Image> Images()
{
    const Draw plus = PlusBadge;
    const Draw minus = MinusBadge;
    const Draw star = NewStar;
    std::vector<Image> images;
    // Adds one entry for each size, with the size in the folder name: "folder" with 16 and 24
    // becomes icons/16/folder and icons/24/folder, both from the same drawing.
    const auto icon = [&](const char* name, std::initializer_list<int> sizes, const Draw& draw) {
        for (int size : sizes)
            images.push_back({QStringLiteral("icons/%1").arg(size), QString::fromLatin1(name), size, draw});
    };
    icon("folder_closed", {16}, PlainFolder(kFolderYellow.darker(108), false));
    icon("folder", {16, 24}, PlainFolder(kFolderYellow, true));
    icon("folder_red", {24}, PlainFolder(QColor(214, 70, 60), false));
    icon("folder_blue", {24}, PlainFolder(QColor(70, 120, 214), false));
    icon("folder_green", {24}, PlainFolder(QColor(80, 170, 80), false));
    icon("folders", {16, 24}, Folders());
    icon("folder_new", {24}, Combine({PlainFolder(kFolderYellow, false), star}));
    icon("folder_add", {24}, Combine({PlainFolder(kFolderYellow, false), plus}));
    icon("folder_remove", {24}, Combine({PlainFolder(kFolderYellow, false), minus}));
    icon("folder_configure", {24},
         Combine({PlainFolder(kFolderYellow, false), [](QPainter& p) { Gear(p, QPointF(17, 17), 6, kGrey); }}));
    icon("subject", {16, 24}, Subject());
    icon("subjects", {16, 24}, Subjects());
    icon("subject_new", {24}, Combine({Subject(), star}));
    icon("subject_remove", {24}, Combine({Subject(), minus}));
    icon("family", {16, 24}, Family());
    icon("families", {16, 24}, Families());
    icon("family_new", {24}, Combine({Family(), star}));
    icon("family_remove", {24}, Combine({Family(), minus}));
    icon("job", {16, 24}, Job());
    icon("job_new", {24}, Combine({Job(), star}));
    // The page is moved right and up and drawn first, so it looks out from behind the open folder.
    icon("job_open", {24}, Combine({[](QPainter& p) { Page(p, 2, -1); }, PlainFolder(kFolderYellow, true)}));
    icon("job_properties", {24}, Combine({Job(), [](QPainter& p) { Gear(p, QPointF(17, 17), 6, kBlue); }}));
    // The arrow starts outside the page and ends on it, and the page is moved 2 units to the right
    // to make room. The export image is built the other way round: page to the left, arrow
    // starting on it and ending outside.
    icon("file_import", {24}, Combine({[](QPainter& p) { Page(p, 2, 0); },
                                        [](QPainter& p) { Arrow(p, QPointF(1, 14), QPointF(13, 14), kGreen, 2.4); }}));
    icon("file_export", {24}, Combine({[](QPainter& p) { Page(p, -2, 0); },
                                        [](QPainter& p) { Arrow(p, QPointF(11, 14), QPointF(23, 14), kBlue, 2.4); }}));
    icon("job_save", {24}, Combine({Job(), [](QPainter& p) { Disk(p, QRectF(10, 12, 13, 11)); }}));
    icon("image_heights", {24}, Combine({[](QPainter& p) { Landscape(p, QRectF(7, 4, 15, 16)); },
                                          [](QPainter& p) {
                                              // Both arrows start at the same point, so together
                                              // they look like one line with a head at each end.
                                              Arrow(p, QPointF(3, 12), QPointF(3, 3), kRed, 1.8);
                                              Arrow(p, QPointF(3, 12), QPointF(3, 21), kRed, 1.8);
                                          }}));
    icon("image", {16, 24}, Picture());
    icon("images", {24}, Pictures());
    icon("images_add", {24}, Combine({Pictures(), plus}));
    icon("image_disk", {16}, Combine({[](QPainter& p) { Landscape(p, QRectF(2, 2, 16, 13)); },
                                       [](QPainter& p) { Disk(p, QRectF(9, 14, 13, 8)); }}));
    icon("link", {24}, Link());
    icon("link_add", {24}, Combine({Link(), plus}));
    icon("link_remove", {24}, Combine({Link(), minus}));
    icon("upload", {24}, Upload(false));
    icon("uploaded", {24}, Combine({Upload(true), [](QPainter& p) {
                                       // Halves the check mark and moves it onto the cloud, where
                                       // it covers x 8 to 16 and y 10 to 16. Its pen of 4.5
                                       // shrinks to 2.25 along with it. The state is put back so
                                       // that a part added after it would not be shrunk.
                                       p.save();
                                       p.translate(6, 7);
                                       p.scale(0.5, 0.5);
                                       Check(p, kGreen, 4.5);
                                       p.restore();
                                   }}));
    icon("uploaded_remove", {24}, Combine({Upload(true), minus}));
    icon("uploaded_refresh", {24}, Combine({Upload(true), RefreshBadge}));
    icon("filter", {24}, Filter());
    icon("filter_off", {24}, Combine({Filter(), CrossBadge}));
    icon("cursor", {16, 24}, [](QPainter& p) { Pointer(p); });
    icon("cursor_crop", {16, 24}, Combine({[](QPainter& p) { Crop(p, QColor(60, 60, 60)); }}));
    icon("cursor_chromakey", {16, 24}, [](QPainter& p) { Dropper(p); });
    icon("print", {24}, Printer);
    icon("order", {16}, Cart);
    icon("toolbox", {16, 24}, Toolbox);
    icon("notebook", {16, 24}, Notebook);
    icon("bullet_ball_grey", {16}, [](QPainter& p) { Ball(p, kGrey, QPointF(12, 12), 6); });

    // Like icon, but with the one size of 16 and a folder without the size in its name.
    const auto symbol = [&](const char* name, const Draw& draw) {
        images.push_back({QStringLiteral("symbol"), QString::fromLatin1(name), 16, draw});
    };
    symbol("add", [](QPainter& p) { Plus(p, kGreen); });
    symbol("new", [](QPainter& p) { Star(p, QPointF(12, 12.5), 10); });
    symbol("edit", Pencil);
    symbol("help", [](QPainter& p) { Letter(p, kBlue, QStringLiteral("?")); });
    symbol("info", [](QPainter& p) { Letter(p, QColor(40, 150, 170), QStringLiteral("i")); });
    symbol("node", [](QPainter& p) { NodeBox(p, false); });
    symbol("node_expanded", [](QPainter& p) { NodeBox(p, true); });
    // Draws nothing, so the file stays fully transparent, as main fills each image before drawing.
    symbol("blank", [](QPainter&) {});
    symbol("erase", Eraser);
    symbol("image", Picture());
    symbol("bullet_triangle_grey", [](QPainter& p) { Triangle(p, kGrey); });
    symbol("accept", [](QPainter& p) { Check(p, kGreen); });
    symbol("cancel", [](QPainter& p) { Cross(p, kRed); });
    symbol("delete", Trash);
    symbol("folder", PlainFolder(kFolderYellow, false));
    symbol("arrow_up", [](QPainter& p) { SolidArrow(p, -90, kBlue); });
    symbol("arrow_down", [](QPainter& p) { SolidArrow(p, 90, kBlue); });
    symbol("arrow_left", [](QPainter& p) { SolidArrow(p, 180, kBlue); });
    symbol("arrow_right", [](QPainter& p) { SolidArrow(p, 0, kBlue); });
    symbol("remove", [](QPainter& p) { Minus(p, kRed); });
    symbol("process", [](QPainter& p) { Gear(p, QPointF(12, 12), 10, kGrey); });
    symbol("search", Magnifier);

    for (const auto& [name, draw] : DesignerButtons()) {
        // The painter arrives scaled by 16 / 24 for this size. Scaling by 24 / 16 cancels that, so
        // one unit of these drawings is one pixel. The drawing is copied into the function because
        // the list it comes from is a temporary, and a structured binding cannot be captured by
        // its name alone in C++17.
        images.push_back({QStringLiteral("designer"), QString::fromLatin1(name), 16, [draw = draw](QPainter& p) {
                              p.scale(24.0 / 16, 24.0 / 16);
                              draw(p);
                          }});
    }

    for (const auto& [name, draw] : TextToolButtons()) {
        images.push_back({QStringLiteral("designer"), QString::fromLatin1(name), 16, [draw = draw](QPainter& p) {
                              // Drops the scaling altogether and switches off the smoothing of
                              // lines, so whole coordinates fall on whole pixels. The black pen is
                              // set here because these drawings do not choose one. They share the
                              // folder with the buttons above, so the names of both lists must
                              // differ.
                              p.resetTransform();
                              p.setRenderHint(QPainter::Antialiasing, false);
                              p.setPen(QPen(Qt::black, 1));
                              draw(p);
                          }});
    }

    // Named icons of the Qt dialogs, 16 pixels square (LoadPngIcon).
    const auto png = [&](const char* name, const Draw& draw) {
        images.push_back({QStringLiteral("png"), QString::fromLatin1(name), 16, draw});
    };
    png("IdentifySuggested", [](QPainter& p) { Letter(p, QColor(230, 170, 20), QStringLiteral("?")); });
    png("IdentifyCompleted", [](QPainter& p) { Check(p, kGreen, 4); });
    png("IdentifyIdentified", [](QPainter& p) { Check(p, kBlue, 4); });
    png("IdentifyDeferred", [](QPainter& p) {
        Ball(p, kFamilyOrange, QPointF(12, 12), 10);
        Minus(p, Qt::white, 3.5);
    });
    png("IdentifyVoided", [](QPainter& p) { Cross(p, kRed, 4); });
    png("CrossSmall", [](QPainter& p) {
        // Shrinks the cross to 0.6 about the centre, from 6 to 18 down to 8.4 to 15.6. The
        // transform need not be restored, as nothing is drawn after it and main uses a new painter
        // for each image.
        p.translate(12, 12);
        p.scale(0.6, 0.6);
        p.translate(-12, -12);
        Cross(p, kGrey, 4);
    });

    // At 24 pixels one grid unit is one pixel. The name is passed as a QString because pair has to
    // join a suffix to it.
    const auto button = [&](const QString& name, const Draw& draw) {
        images.push_back({QStringLiteral("buttons"), name, 24, draw});
    };
    const auto single = [&](const char* name, const Draw& content) {
        button(QString::fromLatin1(name), ButtonFace(false, content));
    };
    single("add", [](QPainter& p) { Plus(p, kGreen, 4); });
    single("new", [](QPainter& p) { Star(p, QPointF(12, 12.5), 10); });
    single("edit", Pencil);
    single("help", [](QPainter& p) { Letter(p, kBlue, QStringLiteral("?")); });
    single("info", [](QPainter& p) { Letter(p, QColor(40, 150, 170), QStringLiteral("i")); });
    single("next", [](QPainter& p) { SolidArrow(p, 0, kGreen); });
    single("previous", [](QPainter& p) { SolidArrow(p, 180, kGreen); });
    single("accept", [](QPainter& p) { Check(p, kGreen, 3.5); });
    single("delete", [](QPainter& p) { Cross(p, kRed, 3.5); });
    single("process", [](QPainter& p) { Gear(p, QPointF(12, 12), 10, kBlue); });
    // Makes two images from the same content, the raised face as "_up" and the pressed one as
    // "_down", so both states always match.
    const auto pair = [&](const char* name, const Draw& content) {
        button(QString::fromLatin1(name) + QStringLiteral("_up"), ButtonFace(false, content));
        button(QString::fromLatin1(name) + QStringLiteral("_down"), ButtonFace(true, content));
    };
    pair("square_big", [](QPainter& p) { Square(p, 16); });
    pair("square_small", [](QPainter& p) { Square(p, 8); });
    pair("arrow_down", [](QPainter& p) { SolidArrow(p, 90, kBlue); });
    pair("arrow_up", [](QPainter& p) { SolidArrow(p, -90, kBlue); });
    pair("arrow_left", [](QPainter& p) { SolidArrow(p, 180, kBlue); });
    pair("arrow_right", [](QPainter& p) { SolidArrow(p, 0, kBlue); });
    pair("ball_yellow", [](QPainter& p) { Ball(p, QColor(240, 210, 30), QPointF(12, 12), 9); });
    pair("ball_blue", [](QPainter& p) { Ball(p, QColor(40, 90, 220), QPointF(12, 12), 9); });
    pair("ball_red", [](QPainter& p) { Ball(p, QColor(220, 40, 40), QPointF(12, 12), 9); });
    pair("ball_green", [](QPainter& p) { Ball(p, QColor(40, 180, 60), QPointF(12, 12), 9); });
    pair("ball_cyan", [](QPainter& p) { Ball(p, QColor(40, 200, 210), QPointF(12, 12), 9); });
    pair("ball_magenta", [](QPainter& p) { Ball(p, QColor(210, 50, 200), QPointF(12, 12), 9); });
    pair("ball_cw", [](QPainter& p) {
        // The ball has to be drawn first: the white arrow of Turn needs its grey as a background.
        Ball(p, QColor(120, 120, 130), QPointF(12, 12), 9);
        Turn(p, true);
    });
    pair("ball_ccw", [](QPainter& p) {
        Ball(p, QColor(120, 120, 130), QPointF(12, 12), 9);
        Turn(p, false);
    });
    return images;
}

} // namespace

// Draws each image into a PNG file and collects the resource list as text on the way. Returns 2
// for a wrong call, 1 when a file cannot be written and 0 on success. The first failure ends the
// run, and the images written up to then stay on disk.
int main(int argc, char** argv)
{
    // Needed before fonts and text can be used in a painter. It also takes the options Qt itself
    // knows out of argc, so the count is checked after it.
    QGuiApplication application(argc, argv);
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s RESOURCES-FOLDER\n", argv[0]);
        return 2;
    }
    const QDir root(QString::fromLocal8Bit(argv[1]));
    QString qrc;
    QTextStream out(&qrc);
    out << "<!DOCTYPE RCC>\n<!-- Written by artwork/main.cpp. -->\n<RCC version=\"1.0\">\n";
    std::vector<Image> images = Images();
    // Brings the entries of a folder together, which the loop needs to write a single block for
    // each prefix. A stable sort keeps the order of the list within a folder.
    std::stable_sort(images.begin(), images.end(),
                     [](const Image& a, const Image& b) { return a.folder < b.folder; });
    QString prefix;
    for (const Image& image : images) {
        QImage picture(image.size, image.size, QImage::Format_ARGB32_Premultiplied);
        // A new QImage has undefined contents, so it must be cleared before anything is drawn on
        // it.
        picture.fill(Qt::transparent);
        {
            // The block ends the painter before the image is converted and saved.
            QPainter painter(&picture);
            painter.setRenderHint(QPainter::Antialiasing);
            painter.setRenderHint(QPainter::TextAntialiasing);
            // Maps the 24 unit grid to the image: for 16 pixels the factor is about 0.67. Together
            // with the two render hints this is the state in which each drawing starts.
            painter.scale(image.size / 24.0, image.size / 24.0);
            image.draw(painter);
        }
        const QString file = image.folder + QLatin1Char('/') + image.name + QStringLiteral(".png");
        // Creates missing folders in between, as for "icons/16", and is content when they exist.
        // If the folder cannot be made, saving the image fails and ends the run.
        root.mkpath(image.folder);
        if (!picture.convertToFormat(QImage::Format_ARGB32).save(root.filePath(file), "PNG")) {
            std::fprintf(stderr, "cannot write %s\n", qPrintable(root.filePath(file)));
            return 1;
        }
        // A change of folder closes the block before it and opens the next. The prefix is empty
        // only ahead of the first image, when there is no block to close.
        if (image.folder != prefix) {
            if (!prefix.isEmpty())
                out << "</qresource>\n";
            prefix = image.folder;
            out << "<qresource prefix=\"/" << prefix << "\">\n";
        }
        out << "    <file alias=\"" << image.name << "\">" << file << "</file>\n";
    }
    // The last block has no change of folder after it, so it is closed here.
    out << "</qresource>\n</RCC>\n";
    // Written after all images, so a run that fails on an image leaves an existing list as it was.
    QFile list(root.filePath(QStringLiteral("quillmar.qrc")));
    if (!list.open(QIODevice::WriteOnly | QIODevice::Truncate) || list.write(qrc.toUtf8()) < 0) {
        std::fprintf(stderr, "cannot write %s\n", qPrintable(list.fileName()));
        return 1;
    }
    return 0;
}
