/*
 * Checks how cut marks are stored, compared and used to divide a layout. Two helpers pass marks
 * through a memory archive, one giving the bytes and the other reading them back, so the stream
 * form is tested apart from any file. The dividing tests feed tables of marks to GetStrips, which
 * cuts at hard marks and lists the soft ones, and to GetUnits, which cuts at both. Marks and
 * layout may use different units, and offsets are then converted before cutting.
 */
#include "designer/cutmarks.h"

#include "foundation/archive.h"
#include "foundation/options.h"
#include "support/optionsscope.h"

#include <QByteArray>

#include <gtest/gtest.h>

namespace {

class CutMarksTest : public ::testing::Test {
protected:
    testsupport::OptionsScope m_options;
};

CCutMarks::Position Pos(double offset, bool hard, bool second = false) { return {offset, hard, second}; }

// Seek(0, 1) moves nothing and returns the current position, which after Write is the number of
// bytes written. The archive must then go back to 0, or Read would start behind the data.
QByteArray Written(const CCutMarks& marks)
{
    ArchiveMemory archive(64);
    marks.Write(archive);
    const LONG size = archive.Seek(0, 1);
    archive.Seek(0, 0);
    QByteArray bytes(size, '\0');
    archive.Read(bytes.data(), DWORD(size));
    return bytes;
}

CCutMarks ReadBack(const QByteArray& bytes)
{
    ArchiveMemory archive(64);
    archive.Write(bytes.constData(), DWORD(bytes.size()));
    archive.Seek(0, 0);
    CCutMarks marks;
    marks.Read(archive);
    return marks;
}

TEST_F(CutMarksTest, DefaultsFollowTheMetricOptionAtConstructionAndReset)
{
    GetOptions().UseMetricUnits = false;
    CCutMarks marks;
    EXPECT_TRUE(marks.horizontal);
    EXPECT_FALSE(marks.changed);
    EXPECT_TRUE(marks.positions.isEmpty());
    EXPECT_EQ(marks.units, 3);

    // All fields are moved off their defaults and the option is switched, so Reset has to restore
    // direction and positions and take the unit anew: 3 without metric units, 4 with them.
    marks.horizontal = false;
    marks.positions.append(Pos(1, true));
    marks.changed = true;
    GetOptions().UseMetricUnits = true;
    marks.Reset();
    EXPECT_TRUE(marks.horizontal);
    EXPECT_TRUE(marks.positions.isEmpty());
    EXPECT_EQ(marks.units, 4);
    EXPECT_TRUE(marks.changed) << "Reset leaves the changed flag";
}

TEST_F(CutMarksTest, ArchiveFormIsByteExact)
{
    CCutMarks marks;
    marks.horizontal = false;
    marks.units = 4;
    marks.positions = {Pos(2.5, true), Pos(10.0, false, true)};
    // Numbers are little-endian and offsets are eight-byte doubles, so 2.5 ends in 0440. The last
    // byte of a position holds flags: 01 for a hard mark, 02 for the second flag.
    const QByteArray expected = QByteArray::fromHex("0001"           // schema
                                                    "00"             // vertical
                                                    "04000000"       // millimetres
                                                    "02000000"       // two positions
                                                    "0000000000000440" "01"
                                                    "0000000000002440" "02");
    EXPECT_EQ(Written(marks).toHex(), expected.toHex());
    const CCutMarks back = ReadBack(expected);
    EXPECT_TRUE(back == marks);
}

TEST_F(CutMarksTest, ReadingRefusesOtherSchemasAndShortStreams)
{
    EXPECT_THROW(ReadBack(QByteArray::fromHex("0002" "01" "03000000" "00000000")), Archive::BadSchema);
    // The count promises one position of nine bytes, eight for the offset and one for flags, but
    // only four follow.
    EXPECT_THROW(ReadBack(QByteArray::fromHex("0001" "01" "03000000" "01000000" "00000000")), Archive::EndOfFile);
    // A count of ffffffff is -1 when signed; it must read as no positions, without an exception.
    EXPECT_TRUE(ReadBack(QByteArray::fromHex("0001" "01" "03000000" "ffffffff")).positions.isEmpty());
}

TEST_F(CutMarksTest, EqualityIgnoresTheChangedFlagOnly)
{
    CCutMarks a, b;
    b.changed = true;
    EXPECT_TRUE(a == b);
    // Offset and hard flag agree in both marks, so only the second flag can make them unequal.
    b.positions.append(Pos(1, false, true));
    a.positions.append(Pos(1, false, false));
    EXPECT_FALSE(a == b);
}

struct StripCase {
    const char* name;
    bool horizontal;
    // Unit of the mark offsets; units below is that of the layout and of the expected strips.
    int recordUnits;
    QList<CCutMarks::Position> positions;
    int units;
    float width, height;
    // along-axis extents and centres, soft marks of each strip, second flags
    QList<double> extents, centres;
    QList<QList<float>> soft;
    QList<bool> seconds;
};
void PrintTo(const StripCase& c, std::ostream* os) { *os << c.name; }

class StripsTest : public CutMarksTest, public ::testing::WithParamInterface<StripCase> {};

TEST_P(StripsTest, CutsTheLayoutAtHardMarks)
{
    const StripCase& c = GetParam();
    CCutMarks marks;
    marks.horizontal = c.horizontal;
    marks.units = c.recordUnits;
    marks.positions = c.positions;
    const QList<CCutMarks::Strip> strips = marks.GetStrips(c.units, c.width, c.height);
    // Fatal, because the loop indexes the expected lists by strip number.
    ASSERT_EQ(strips.size(), c.extents.size());
    for (int i = 0; i < strips.size(); ++i) {
        const CCutMarks::Strip& s = strips[i];
        EXPECT_EQ(s.units, c.units);
        EXPECT_NEAR(c.horizontal ? s.width : s.height, c.extents[i], 1e-5) << i;
        EXPECT_NEAR(c.horizontal ? s.cx : s.cy, c.centres[i], 1e-5) << i;
        EXPECT_DOUBLE_EQ(c.horizontal ? s.height : s.width, c.horizontal ? c.height : c.width);
        EXPECT_EQ(s.direction, c.horizontal ? 1 : 2);
        EXPECT_EQ(s.softMarks, c.soft[i]) << i;
        EXPECT_EQ(s.second, c.seconds[i]) << i;
    }
}

// TwoHard cuts a width of 7 at 2 and 5 into 2, 3 and 2, centred on 1, 3.5 and 6. The second flag
// belongs to the strip that its mark ends, here the middle one. A hard mark at 9 is beyond that
// width: the strip stops at 7 but still takes the flag. In the millimetre case 50.8 / 25.4 puts
// the cut at 2.
INSTANTIATE_TEST_SUITE_P(
    Layouts, StripsTest,
    ::testing::Values(
        StripCase{"NoPositions", true, 3, {}, 3, 7, 5, {7}, {3.5}, {{}}, {false}},
        StripCase{"TwoHard", true, 3, {Pos(2, true), Pos(5, true, true)}, 3, 7, 5, {2, 3, 2}, {1, 3.5, 6},
                  {{}, {}, {}}, {false, true, false}},
        StripCase{"SoftInFirst", false, 3, {Pos(1, false), Pos(4, true)}, 3, 2, 6, {4, 2}, {2, 5}, {{1}, {}},
                  {false, false}},
        StripCase{"HardBeyondEnd", true, 3, {Pos(9, true, true)}, 3, 7, 5, {7}, {3.5}, {{}}, {true}},
        StripCase{"MillimetreMarksInchLayout", true, 4, {Pos(50.8, true)}, 3, 4, 1, {2, 2}, {1, 3}, {{}, {}},
                  {false, false}}),
    [](const ::testing::TestParamInfo<StripCase>& info) { return info.param.name; });

// Marks are taken in order of offset whatever their order in the list: 7 and 5 on a width of 10
// give 5, 2 and 3. Marks at 0 or beyond the end cut nothing, and without a cut the result is
// empty, where GetStrips gives one whole strip.
TEST_F(CutMarksTest, UnitsAreThePiecesEveryMarkInsideTheLayoutCuts)
{
    const struct {
        const char* name;
        bool horizontal;
        int recordUnits;
        QList<CCutMarks::Position> positions;
        int units;
        double width, height;
        QList<QSizeF> pieces;
    } cases[] = {
        {"none", true, 3, {}, 3, 10, 3.5, {}},
        {"onlyOutside", true, 3, {Pos(0, true), Pos(12, true)}, 3, 10, 3.5, {}},
        {"hardAndSoftUnsorted", true, 3, {Pos(7, false), Pos(5, true)}, 3, 10, 3.5,
         {QSizeF(5, 3.5), QSizeF(2, 3.5), QSizeF(3, 3.5)}},
        {"vertical", false, 3, {Pos(2, true)}, 3, 4, 6, {QSizeF(4, 2), QSizeF(4, 4)}},
        {"millimetreMarksInchLayout", true, 4, {Pos(50.8, true)}, 3, 4, 1, {QSizeF(2, 1), QSizeF(2, 1)}},
    };
    for (const auto& c : cases) {
        CCutMarks marks;
        marks.horizontal = c.horizontal;
        marks.units = c.recordUnits;
        marks.positions = c.positions;
        const QList<QSizeF> pieces = marks.GetUnits(c.units, c.width, c.height);
        ASSERT_EQ(pieces.size(), c.pieces.size()) << c.name;
        for (int i = 0; i < pieces.size(); ++i) {
            EXPECT_NEAR(pieces[i].width(), c.pieces[i].width(), 1e-9) << c.name << " " << i;
            EXPECT_NEAR(pieces[i].height(), c.pieces[i].height(), 1e-9) << c.name << " " << i;
        }
    }
}

} // namespace
