/*
 * Two drawable kinds, a rectangle filled with one colour or a two-colour gradient and a grid of
 * thin lines, together with the registration of the built-in object kinds. The setters check a
 * value and hand it to Set only when it is in range. DrawContent paints from the stored members
 * into the rectangle of the ObjectPaint it is given. SaveContent and LoadContent must keep the
 * same fields in the same order, and loading applies the setters' limits again before it touches a
 * member.
 */
#include "imaging/objects/effectpaint.h"
#include "imaging/answer.h"
#include "imaging/objects/kindclasses.h"
#include "imaging/objects/textkinds.h"

#include <QDataStream>
#include <QLinearGradient>
#include <QPainter>

#include <cmath>

namespace ovuImage {

namespace {
// Shared by SetAcross, SetDown and LoadContent, so a count the setters accept can also be loaded
// again.
constexpr SHORT kMaxCells = 1000;
} // namespace

// ---------------------------------------------------------------------------------------
// Fill

Fill::Fill() : CopiedKind(KIND_FILL) {}

HRESULT Fill::GetType(LONG* type)
{
    return Answer(type, m_type);
}

HRESULT Fill::SetType(LONG type)
{
    // DrawContent takes any type other than FILL_NORMAL for a fountain, so unknown codes are
    // stopped here and in LoadContent.
    return type == FILL_NORMAL || type == FILL_FOUNTAIN ? Set(m_type, type) : E_INVALIDARG;
}

HRESULT Fill::GetOpacity(float* opacity)
{
    return Answer(opacity, m_opacity);
}

HRESULT Fill::SetOpacity(float opacity)
{
    // NaN fails both comparisons and is refused along with the out-of-range values.
    return opacity >= 0.0f && opacity <= 1.0f ? Set(m_opacity, opacity) : E_INVALIDARG;
}

HRESULT Fill::GetAngle(float* angle)
{
    return Answer(angle, m_angle);
}

HRESULT Fill::SetAngle(float angle)
{
    return std::isfinite(angle) ? Set(m_angle, angle) : E_INVALIDARG;
}

HRESULT Fill::SetColors(COLORREF color1, COLORREF color2)
{
    if (color1 != m_color1 || color2 != m_color2) {
        // The top byte is cleared: 0xFF0000FF is kept as 0x000000FF.
        m_color1 = color1 & 0x00FFFFFF;
        m_color2 = color2 & 0x00FFFFFF;
        Changed();
    }
    return S_OK;
}

HRESULT Fill::GetColor1(COLORREF* color)
{
    return Answer(color, m_color1);
}

HRESULT Fill::GetColor2(COLORREF* color)
{
    return Answer(color, m_color2);
}

HRESULT Fill::DrawContent(const ObjectPaint& paint)
{
    QColor first = paint.Color(ColorFromRef(m_color1));
    // Set after paint.Color, so the fill's opacity replaces whatever alpha that returned.
    first.setAlphaF(m_opacity);
    QPainter* painter = paint.painter;
    if (m_type == FILL_NORMAL) {
        painter->fillRect(paint.rect, first);
        return S_OK;
    }
    QColor second = paint.Color(ColorFromRef(m_color2));
    second.setAlphaF(m_opacity);
    // The fountain spans the rectangle's extent along its direction.
    const double t = 2 * M_PI * double(m_angle);
    // The sine is negated because y grows downwards: angle 0.25 gives (0, -1), so the first colour
    // starts at the bottom edge and the second ends at the top.
    const QPointF direction(std::cos(t), -std::sin(t));
    // Half the rectangle's projection on the direction, so the end colours just reach the
    // outermost corners: 100 by 50 at angle 0.125 gives (70.7 + 35.4) / 2, about 53.
    const double half = (std::fabs(paint.rect.width() * direction.x()) + std::fabs(paint.rect.height() * direction.y())) / 2;
    const QPointF centre = paint.rect.center();
    QLinearGradient gradient(centre - direction * half, centre + direction * half);
    gradient.setColorAt(0, first);
    gradient.setColorAt(1, second);
    painter->fillRect(paint.rect, gradient);
    return S_OK;
}

// Fields: type int32, opacity, angle (double), colour 1, colour 2 (uint32).
HRESULT Fill::SaveContent(QDataStream& stream) const
{
    stream << qint32(m_type) << double(m_opacity) << double(m_angle) << quint32(m_color1) << quint32(m_color2);
    return S_OK;
}

HRESULT Fill::LoadContent(QDataStream& stream)
{
    qint32 type = 0;
    double opacity = 0, angle = 0;
    quint32 color1 = 0, color2 = 0;
    stream >> type >> opacity >> angle >> color1 >> color2;
    // The angle is tested after narrowing, since a finite double such as 1e300 does not fit a
    // float. No member changes until everything has passed, so a failed load leaves the fill as it
    // was.
    if (stream.status() != QDataStream::Ok || (type != FILL_NORMAL && type != FILL_FOUNTAIN) ||
        !(opacity >= 0 && opacity <= 1) || !std::isfinite(float(angle)))
        return HRESULT_FROM_WIN32(ERROR_INVALID_DATA);
    m_type = type;
    m_opacity = float(opacity);
    m_angle = float(angle);
    m_color1 = color1 & 0x00FFFFFF;
    m_color2 = color2 & 0x00FFFFFF;
    return S_OK;
}

// ---------------------------------------------------------------------------------------
// Grid

Grid::Grid() : CopiedKind(KIND_GRID) {}

HRESULT Grid::GetAcross(SHORT* count)
{
    return Answer(count, m_across);
}

HRESULT Grid::SetAcross(SHORT count)
{
    return count >= 1 && count <= kMaxCells ? Set(m_across, count) : E_INVALIDARG;
}

HRESULT Grid::GetDown(SHORT* count)
{
    return Answer(count, m_down);
}

HRESULT Grid::SetDown(SHORT count)
{
    return count >= 1 && count <= kMaxCells ? Set(m_down, count) : E_INVALIDARG;
}

HRESULT Grid::DrawContent(const ObjectPaint& paint)
{
    if (paint.flags & DRAW_NO_PLACEHOLDERS)
        return S_OK;
    QPainter* painter = paint.painter;
    painter->save();
    // Width 0 is Qt's cosmetic pen, one pixel wide under any scaling.
    painter->setPen(QPen(paint.Color(QColor(128, 128, 128)), 0));
    painter->setBrush(Qt::NoBrush);
    const QRectF r = paint.rect;
    painter->drawRect(r);
    // The rectangle above already gives the outer lines, so only inner ones are drawn: 4 cells
    // across need 3, at quarters of the width.
    for (int i = 1; i < m_across; ++i) {
        const double x = r.left() + r.width() * i / m_across;
        painter->drawLine(QPointF(x, r.top()), QPointF(x, r.bottom()));
    }
    for (int i = 1; i < m_down; ++i) {
        const double y = r.top() + r.height() * i / m_down;
        painter->drawLine(QPointF(r.left(), y), QPointF(r.right(), y));
    }
    painter->restore();
    return S_OK;
}

// Fields: across, down (int16).
HRESULT Grid::SaveContent(QDataStream& stream) const
{
    stream << qint16(m_across) << qint16(m_down);
    return S_OK;
}

HRESULT Grid::LoadContent(QDataStream& stream)
{
    qint16 across = 0, down = 0;
    stream >> across >> down;
    if (stream.status() != QDataStream::Ok || across < 1 || across > kMaxCells || down < 1 || down > kMaxCells)
        return HRESULT_FROM_WIN32(ERROR_INVALID_DATA);
    m_across = across;
    m_down = down;
    return S_OK;
}

// ---------------------------------------------------------------------------------------
// The kinds made here

void RegisterBuiltInImageObjectKinds()
{
    RegisterImageObjectKind(KIND_COMPOSITE, [] { return std::make_shared<Composite>(); });
    RegisterImageObjectKind(KIND_IMAGE_HOLDER, [] { return std::make_shared<ImageHolder>(); });
    RegisterImageObjectKind(KIND_LABELED_IMAGE, [] { return std::make_shared<LabeledImage>(); });
    RegisterImageObjectKind(KIND_PAGE_AREA, [] { return std::make_shared<PageArea>(); });
    RegisterImageObjectKind(KIND_BITMAP_FRAME, [] { return std::make_shared<BitmapFrame>(); });
    RegisterImageObjectKind(KIND_VECTOR_FRAME, [] { return std::make_shared<VectorFrame>(); });
    RegisterImageObjectKind(KIND_FILL, [] { return std::make_shared<Fill>(); });
    RegisterImageObjectKind(KIND_GRID, [] { return std::make_shared<Grid>(); });
    // Text and barcode kinds have their own registration, so one call here covers both groups.
    RegisterTextAndBarcodeKinds();
}

} // namespace ovuImage
