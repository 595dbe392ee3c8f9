/*
 * Converts between the stored form of the trim, head guide and display settings and the plain
 * field values of a dialog, and turns loosely typed grid rows into ratios. From fills the fields,
 * IsOkAllowed judges them and StoreInto writes them back, with guide positions as whole percents
 * here and fractions in the list. RatiosFromRows takes all rows or none.
 */
#include "document/ui/aspectratiosvalues.h"

#include <QtGlobal>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>

namespace {

constexpr UINT kMostFade = 100;

// Unsigned percent fields become fractions as the image's guide keeps them.
float Fraction(UINT percent) { return float(percent) / 100.0f; }

// The limits are those of 32 bits whatever the width of LONG: 2147483648 is refused, as is a text
// that is no number.
std::optional<LONG> ToLong(const QVariant& value)
{
    bool ok = false;
    const qlonglong number = value.toLongLong(&ok);
    if (!ok || number < std::numeric_limits<int32_t>::min() || number > std::numeric_limits<int32_t>::max())
        return std::nullopt;
    return LONG(number);
}

std::optional<DWORD> ToColor(const QVariant& value)
{
    bool ok = false;
    const qlonglong number = value.toLongLong(&ok);
    // A colour is kept as a signed 32-bit number by the grid as often as unsigned.
    if (!ok || number < std::numeric_limits<int32_t>::min() || number > std::numeric_limits<uint32_t>::max())
        return std::nullopt;
    // Both forms of a colour end in the same bits: -1 and 4294967295 give 0xFFFFFFFF.
    return DWORD(uint32_t(number));
}

std::optional<bool> ToFlag(const QVariant& value)
{
    if (!value.isValid() || !value.canConvert<bool>())
        return std::nullopt;
    // Texts are handled apart because QVariant's toBool takes nearly any text as true. Here "2" is
    // true, "0" false, " True " true, and "yes" gives no value.
    if (value.type() == QVariant::String) {
        bool ok = false;
        const int number = value.toString().toInt(&ok);
        if (ok)
            return number != 0;
        const QString text = value.toString().trimmed().toLower();
        if (text == QLatin1String("true"))
            return true;
        if (text == QLatin1String("false"))
            return false;
        return std::nullopt;
    }
    return value.toBool();
}

} // namespace

// Rounds to the nearest percent, so 0.256 becomes 26. floor also rounds negative values properly:
// -0.256 gives -26, where a plain cast would give -25.
int GuidePercent(float fraction)
{
    const float product = fraction * 100.0f;
    return int(std::floor(product + 0.5f));
}

CAspectRatiosValues CAspectRatiosValues::From(const CAspectRatioList& list, const HeadGuideSettings& settings,
                                              bool solidLines)
{
    CAspectRatiosValues values;
    values.trimOn = list.ImageTrim.IsOn;
    values.trimX = list.ImageTrim.X;
    values.trimY = list.ImageTrim.Y;
    values.guideOn = list.HeadGuide.IsOn;
    values.ovalX = list.HeadGuide.X;
    values.ovalY = list.HeadGuide.Y;
    values.top = UINT(GuidePercent(list.HeadGuide.Top));
    values.bottom = UINT(GuidePercent(list.HeadGuide.Bottom));
    values.center = UINT(GuidePercent(list.HeadGuide.Center));
    values.lineType = settings.LineType;
    values.lineColor = settings.LineColor;
    values.fadeOn = settings.FadeOn;
    values.fadeAmount = UINT(settings.FadeAmount);
    values.solidLines = solidLines;
    return values;
}

// Trim and oval sizes count only while their part is on, but the fade amount must be at most 100
// even with fading off.
bool CAspectRatiosValues::IsOkAllowed() const
{
    if (trimOn && (trimX <= 0 || trimY <= 0))
        return false;
    if (guideOn && (ovalX <= 0 || ovalY <= 0))
        return false;
    return fadeAmount <= kMostFade;
}

// Nothing checks that the percentages lie within the image: a top of 120 is kept as 1.2.
void CAspectRatiosValues::StoreInto(CAspectRatioList& list, HeadGuideSettings& settings, bool& solid) const
{
    list.ImageTrim.IsOn = trimOn;
    list.ImageTrim.X = trimX;
    list.ImageTrim.Y = trimY;
    list.HeadGuide.IsOn = guideOn;
    list.HeadGuide.X = ovalX;
    list.HeadGuide.Y = ovalY;
    // The smaller value becomes the top whichever field it was typed in: 80 and 20 are stored as
    // 0.2 and 0.8.
    list.HeadGuide.Top = Fraction(std::min(top, bottom));
    list.HeadGuide.Bottom = Fraction(std::max(top, bottom));
    list.HeadGuide.Center = Fraction(center);
    settings.LineType = lineType;
    settings.LineColor = lineColor;
    settings.FadeOn = fadeOn;
    settings.FadeAmount = int(fadeAmount);
    solid = solidLines;
}

// Stops at the first row that fails and reports its index from 0; badRow may be null. No rows give
// an empty list, which is a success and not nullopt.
std::optional<QList<CAspectRatio>> RatiosFromRows(const QVector<CAspectRatioRow>& rows, int* badRow)
{
    QList<CAspectRatio> ratios;
    for (int index = 0; index < rows.size(); ++index) {
        const CAspectRatioRow& row = rows[index];
        const std::optional<LONG> x = ToLong(row.x);
        const std::optional<LONG> y = ToLong(row.y);
        const std::optional<DWORD> color = ToColor(row.color);
        const std::optional<bool> on = ToFlag(row.on);
        if (!x || !y || !color || !on) {
            if (badRow)
                *badRow = index;
            return std::nullopt;
        }
        CAspectRatio ratio(row.inherited);
        ratio.Id = row.id;
        ratio.Description = row.description.toStdU16String();
        ratio.X = *x;
        ratio.Y = *y;
        ratio.Color = *color;
        ratio.IsOn = *on;
        ratios.append(ratio);
    }
    if (badRow)
        *badRow = -1;
    return ratios;
}
