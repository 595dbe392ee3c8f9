#include "foundation/geometry.h"

#include "platform/profile.h"

#include <algorithm>

QRect ScaleToFit(const QRect& rect, int w, int h)
{
    if (w == 0 || h == 0)
        return rect;
    const float s = std::min(float(rect.width()) / float(w), float(rect.height()) / float(h));
    return CenterScaledSize(rect, s, w, h);
}

QRect ScaleToFill(const QRect& rect, int w, int h)
{
    if (w == 0 || h == 0)
        return rect;
    const float s = std::max(float(rect.width()) / float(w), float(rect.height()) / float(h));
    return CenterScaledSize(rect, s, w, h);
}

QRect CenterScaledSize(const QRect& rect, float s, int w, int h)
{
    const int newWidth = int(float(w) * s + 0.5f);
    const int newHeight = int(float(h) * s + 0.5f);
    // Integer division truncates toward zero, also when the size overflows the rectangle.
    const int left = rect.left() + rect.width() - (rect.width() - newWidth) / 2 - newWidth;
    const int top = rect.top() + rect.height() - (rect.height() - newHeight) / 2 - newHeight;
    return QRect(left, top, newWidth, newHeight);
}

void CCellArrange::Load(const QString& section, const QString& prefix)
{
    Arrange = GetProfileInt(section, prefix + QLatin1String("Arrange"), Arrange ? 1 : 0) == 1;
    NoAcross = GetProfileInt(section, prefix + QLatin1String("NoAcross"), NoAcross);
    NoDown = GetProfileInt(section, prefix + QLatin1String("NoDown"), NoDown);
    IsLocked = GetProfileInt(section, prefix + QLatin1String("IsLocked"), IsLocked ? 1 : 0) != 0;
    LockedX = GetProfileInt(section, prefix + QLatin1String("LockedX"), LockedX);
    LockedY = GetProfileInt(section, prefix + QLatin1String("LockedY"), LockedY);
    if (LockedX <= 0 || LockedY <= 0) {
        LockedX = 1;
        LockedY = 1;
        IsLocked = false;
    }
}

void CCellArrange::Save(const QString& section, const QString& prefix) const
{
    WriteProfileInt(section, prefix + QLatin1String("Arrange"), Arrange ? 1 : 0);
    WriteProfileInt(section, prefix + QLatin1String("NoAcross"), NoAcross);
    WriteProfileInt(section, prefix + QLatin1String("NoDown"), NoDown);
    WriteProfileInt(section, prefix + QLatin1String("IsLocked"), IsLocked ? 1 : 0);
    WriteProfileInt(section, prefix + QLatin1String("LockedX"), LockedX);
    WriteProfileInt(section, prefix + QLatin1String("LockedY"), LockedY);
}

QSize CCellArrange::GetGrid(const QRect& client, int largestAcross, int largestDown)
{
    if (IsLocked && LockedX > 0 && LockedY > 0) {
        NoAcross = client.width() / LockedX;
        NoDown = client.height() / LockedY;
    }
    NoAcross = std::min(std::max(NoAcross, 1), largestAcross);
    NoDown = std::min(std::max(NoDown, 1), largestDown);
    return Arrange ? QSize(NoAcross, NoDown) : QSize(1, 1);
}
