/*
 * Keeps a list of cut positions along one axis, moves it to and from an archive and works out the
 * pieces it makes of a layout. Offsets stay in the record's own units: both calculations convert
 * the layout's length into those units, compare there, and convert the results back to the
 * caller's. GetStrips follows the stored order of the positions, while GetUnits sorts a copy.
 */
#include "designer/cutmarks.h"

#include "foundation/archivecounted.h"
#include "foundation/options.h"
#include "imaging/objects/frames.h"

#include <algorithm>

namespace {

// Read compares just the high byte, so 0x0100 to 0x01FF are accepted.
constexpr WORD kSchema = 0x0100;
constexpr BYTE kHard = 0x1;
constexpr BYTE kSecond = 0x2;

int DefaultUnits() { return GetOptions().UseMetricUnits ? CCutMarks::Millimetres : CCutMarks::Inches; }

} // namespace

CCutMarks::CCutMarks() : units(DefaultUnits()) {}

void CCutMarks::Reset()
{
    horizontal = true;
    units = DefaultUnits();
    positions.clear();
}

bool CCutMarks::operator==(const CCutMarks& other) const
{
    // Positions compare in list order: the same marks in another order count as different.
    return horizontal == other.horizontal && units == other.units && positions == other.positions;
}

void CCutMarks::Read(Archive& archive)
{
    if ((archive.ReadSchema() >> 8) != (kSchema >> 8))
        THROW_BAD_SCHEMA();
    BYTE flag = 0;
    archive >> flag;
    horizontal = flag != 0;
    LONG unitCode = 0;
    archive >> unitCode;
    units = unitCode;
    // The reading below appends, so earlier positions have to go first.
    positions.clear();
    ReadCounted<LONG>(archive, [&] {
        Position position;
        BYTE flags = 0;
        archive >> position.offset >> flags;
        position.hard = (flags & kHard) != 0;
        position.second = (flags & kSecond) != 0;
        positions.append(position);
    });
}

void CCutMarks::Write(Archive& archive) const
{
    archive.WriteSchema(kSchema);
    archive << BYTE(horizontal ? 1 : 0) << LONG(units) << LONG(positions.size());
    for (const Position& position : positions)
        archive << position.offset << BYTE((position.hard ? kHard : 0) | (position.second ? kSecond : 0));
}

QList<CCutMarks::Strip> CCutMarks::GetStrips(int stripUnits, float width, float height) const
{
    QList<Strip> strips;
    const double length = ovuImage::ConvertUnits(horizontal ? width : height, stripUnits, units);
    const double across = horizontal ? height : width;
    auto toStrip = [&](double value) { return ovuImage::ConvertUnits(value, units, stripUnits); };
    double start = 0.0;
    int i = 0;
    const int count = positions.size();
    // A pass makes at most one strip, and one that goes on has used up a hard mark, so the loop
    // ends. With length 10 and marks soft 2, hard 4, soft 7, the first strip runs from 0 to 4 with
    // a soft mark at 2, the second from 4 to 10 with one at 3.
    for (;;) {
        QList<float> soft;
        while (i < count && !positions[i].hard && positions[i].offset < length) {
            soft.append(float(toStrip(positions[i].offset - start)));
            ++i;
        }
        const bool ending = i < count;
        const bool second = ending && positions[i].second;
        double end = length;
        // A mark at or past the length does not cut: the strip runs to the end of the layout but
        // still takes that mark's second flag.
        if (ending && positions[i].offset < length) {
            end = float(positions[i].offset);
            ++i;
        }
        // A mark at 0 or a repeated one leaves an empty stretch, which yields no strip.
        if (end > start) {
            Strip strip;
            strip.units = stripUnits;
            const double centre = toStrip(start + (end - start) * 0.5);
            const double extent = toStrip(end - start);
            if (horizontal) {
                strip.cx = centre;
                strip.width = extent;
                strip.cy = across * 0.5;
                strip.height = across;
            } else {
                strip.cy = centre;
                strip.height = extent;
                strip.cx = across * 0.5;
                strip.width = across;
            }
            strip.softMarks = soft;
            strip.direction = horizontal ? 1 : 2;
            strip.second = second;
            strips.append(strip);
        }
        start = end;
        // Negated so that a NaN length ends the loop too.
        if (!(end < length))
            break;
    }
    return strips;
}

QList<QSizeF> CCutMarks::GetUnits(int pageUnits, double width, double height) const
{
    QList<QSizeF> pieces;
    const double length = ovuImage::ConvertUnits(horizontal ? width : height, pageUnits, units);
    std::vector<double> cuts;
    for (const Position& position : positions) {
        if (position.offset > 0.0 && position.offset < length)
            cuts.push_back(position.offset);
    }
    if (cuts.empty())
        return pieces;
    // Offsets 6, 3, 3 on a length of 10 become 3, 3, 6, 10; the repeated 3 is skipped below,
    // giving extents 3, 3 and 4.
    std::sort(cuts.begin(), cuts.end());
    cuts.push_back(length);
    double start = 0.0;
    for (const double end : cuts) {
        if (end <= start)
            continue;
        const double extent = ovuImage::ConvertUnits(end - start, units, pageUnits);
        pieces.append(horizontal ? QSizeF(extent, height) : QSizeF(width, extent));
        start = end;
    }
    return pieces;
}
