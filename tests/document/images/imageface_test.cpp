// A face record's landmarks in their JSON and point-list forms, and the head geometry the
// images mode draws and crops by.

#include "document/images/imageface.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QJsonValue>

#include <gtest/gtest.h>

#include <cmath>

namespace {

// Checks how the 21 landmarks of a face pass between an indexed array, a JSON object and a flat
// point list, and what head geometry is computed from them. An unknown point is NaN in both
// coordinates; NaN equals nothing, not even itself, so the tests ask Unknown instead of comparing.
// Numbered gives every index its own coordinates so that a swapped slot shows, while Point and
// Group build JSON by hand. FrontFace supplies the symmetric face that the geometry and record
// tests start from, changing one value where a case needs it.
bool Unknown(const CFacePoint& point)
{
    return std::isnan(point.x) && std::isnan(point.y);
}

// Position i at (i / 100, i / 50 + 0.001): every point different, none on an axis.
CFaceLandmarks Numbered()
{
    CFaceLandmarks landmarks;
    for (std::size_t i = 0; i < CFaceLandmarks::Count; ++i)
        landmarks[i] = {double(i) / 100, double(i) / 50 + 0.001};
    return landmarks;
}

QJsonObject Point(double x, double y)
{
    return QJsonObject{{"x", x}, {"y", y}};
}

QJsonObject Group(double x)
{
    // The x steps of 0.01 tell which of the three points landed in a slot: from Group(0.2), p2 has
    // x 0.22.
    return QJsonObject{{"p", Point(x, 0.5)}, {"p1", Point(x + 0.01, 0.5)}, {"p2", Point(x + 0.02, 0.5)}};
}

TEST(FaceLandmarksJson, AValueThatIsNoObjectGivesUnknownPoints)
{
    for (const QJsonValue& value : {QJsonValue(QJsonArray{1, 2}), QJsonValue(QStringLiteral("le")), QJsonValue()}) {
        const CFaceLandmarks landmarks = CFaceLandmarks::FromJson(value);
        for (const CFacePoint& point : landmarks)
            EXPECT_TRUE(Unknown(point));
    }
}

TEST(FaceLandmarksJson, AMissingGroupIsUnknownAndAMissingCoordinateIsZero)
{
    // The groups fill three slots each and the single points one: le 0-2, re 3-5, leb 6-8, reb
    // 9-11, lel 12, rel 13, n 14-16, m 17-19, c 20. Here m is left out, and lel has no x.
    QJsonObject object{{"le", Group(0.1)}, {"re", Group(0.2)}, {"leb", Group(0.3)}, {"reb", Group(0.4)},
                       {"lel", QJsonObject{{"y", 0.25}}},
                       {"rel", QJsonObject{{"x", QStringLiteral("0.7")}, {"y", 0.75}}},
                       {"n", Group(0.6)}, {"c", Point(0.8, 0.9)}};
    const CFaceLandmarks landmarks = CFaceLandmarks::FromJson(object);
    EXPECT_EQ(landmarks[0].x, 0.1);
    // Written as the same sum that Group computes, because the comparison is exact and a literal
    // 0.22 could differ in the last bit.
    EXPECT_EQ(landmarks[5].x, 0.2 + 0.02);
    EXPECT_EQ(landmarks[11].x, 0.4 + 0.02);
    EXPECT_EQ(landmarks[12].x, 0.0);
    EXPECT_EQ(landmarks[12].y, 0.25);
    EXPECT_EQ(landmarks[13].x, 0.0); // a text is no number
    EXPECT_EQ(landmarks[13].y, 0.75);
    EXPECT_EQ(landmarks[14].x, 0.6);
    for (std::size_t i = 17; i <= 19; ++i)
        EXPECT_TRUE(Unknown(landmarks[i])) << i;
    EXPECT_EQ(landmarks[20].x, 0.8);
    EXPECT_EQ(landmarks[20].y, 0.9);
}

TEST(FaceLandmarksJson, TheWriterWritesEveryCoordinateAndReadsBackTheSamePoints)
{
    const CFaceLandmarks numbered = Numbered();
    const QJsonObject object = CFaceLandmarks::ToJson(numbered);
    // QJsonObject returns its keys sorted, so this list is alphabetical and not in slot order.
    EXPECT_EQ(object.keys(), (QStringList{"c", "le", "leb", "lel", "m", "n", "re", "reb", "rel"}));
    // The p1 of m is slot 18, hence 18 / 100.
    EXPECT_EQ(object.value("m").toObject().value("p1").toObject().value("x").toDouble(), 0.18);
    EXPECT_EQ(object.value("rel").toObject().value("y").toDouble(), 13.0 / 50 + 0.001);
    const CFaceLandmarks read = CFaceLandmarks::FromJson(object);
    for (std::size_t i = 0; i < CFaceLandmarks::Count; ++i) {
        EXPECT_EQ(read[i].x, numbered[i].x) << i;
        EXPECT_EQ(read[i].y, numbered[i].y) << i;
    }

    // An unknown point is written too, not left out to be read back as zero.
    const QJsonObject unknown = CFaceLandmarks::ToJson(CFaceLandmarks());
    for (const char* point : {"lel", "rel", "c"}) {
        EXPECT_TRUE(unknown.value(point).toObject().contains("x")) << point;
        EXPECT_TRUE(unknown.value(point).toObject().contains("y")) << point;
    }
    for (const char* group : {"le", "re", "leb", "reb", "n", "m"})
        EXPECT_EQ(unknown.value(group).toObject().value("p2").toObject().keys(), (QStringList{"x", "y"})) << group;
}

TEST(FaceLandmarksPointList, TakesPointsFromTheFrontAndLeavesTheRestUnknown)
{
    const QVector<CFacePoint> all = CFaceLandmarks::ToPointList(Numbered());
    ASSERT_EQ(all.size(), 21);
    // Slot 15 is the p1 of n, so the list keeps the order of the array.
    EXPECT_EQ(all[15].x, 0.15);

    // Thirteen points fill slots 0 to 12, so the list ends right after lel.
    const CFaceLandmarks short13 = CFaceLandmarks::FromPointList(all.mid(0, 13));
    EXPECT_EQ(short13[12].y, 12.0 / 50 + 0.001);
    for (std::size_t i = 13; i < CFaceLandmarks::Count; ++i)
        EXPECT_TRUE(Unknown(short13[i])) << i;

    // Four points more than there are slots; none of the 9s may show up in the result.
    QVector<CFacePoint> long25 = all;
    for (int i = 0; i < 4; ++i)
        long25.append({9, 9});
    const CFaceLandmarks taken = CFaceLandmarks::FromPointList(long25);
    for (std::size_t i = 0; i < CFaceLandmarks::Count; ++i)
        EXPECT_EQ(taken[i].x, double(i) / 100) << i;
}

// Eyes at (0.4, 0.3) and (0.6, 0.3), chin at (0.5, 0.7), ears at x 0.3 and 0.7.
CImageFace FrontFace()
{
    // Landmarks are offsets from the capture point: the left eye at -0.1, -0.1 lies at 0.5 - 0.1 =
    // 0.4 and 0.4 - 0.1 = 0.3 in the picture.
    CImageFace face;
    face.CaptureX = 0.5;
    face.CaptureY = 0.4;
    face.Landmarks[0] = {-0.1, -0.1};
    face.Landmarks[3] = {0.1, -0.1};
    face.Landmarks[12] = {-0.2, 0.0};
    face.Landmarks[13] = {0.2, 0.0};
    face.Landmarks[20] = {0.0, 0.3};
    return face;
}

TEST(FaceGeometry, ChinEyesAndHeadTop)
{
    const CImageFace face = FrontFace();
    // The chin comes back as the stored offset 0.3, not as the picture position 0.7.
    EXPECT_EQ(CFaceLandmarks::ChinPoint(face.Landmarks).y, 0.3);
    const CFacePoint eyes = CFaceLandmarks::EyesMidpoint(face.Landmarks);
    EXPECT_DOUBLE_EQ(eyes.x, 0.0);
    EXPECT_DOUBLE_EQ(eyes.y, -0.1);

    // Upright: twice the chin-to-eyes distance above the chin; tilted a sixth of a turn the
    // distance doubles again (1 / cos 60 degrees).
    const CFacePoint upright = CFaceLandmarks::HeadTopPoint(face.Landmarks, 0);
    EXPECT_DOUBLE_EQ(upright.x, 0.0);
    EXPECT_DOUBLE_EQ(upright.y, 0.3 - 2 * 0.4);
    // Angles are fractions of a full turn, so 1.0 / 6 is 60 degrees. The result is 0.3 - 1.6 =
    // -1.3, compared with a tolerance because a cosine is involved.
    const CFacePoint tilted = CFaceLandmarks::HeadTopPoint(face.Landmarks, 1.0 / 6);
    EXPECT_NEAR(tilted.y, 0.3 - 4 * 0.4, 1e-12);

    CFaceLandmarks noEye = face.Landmarks;
    // Slot 3 is one of the two eye points; without it there is no midpoint, and the head top
    // becomes unknown in both coordinates.
    noEye[3] = CFacePoint();
    EXPECT_TRUE(Unknown(CFaceLandmarks::HeadTopPoint(noEye, 0)));
}

TEST(FaceGeometry, HeadBoxOfAFaceLookingStraightAhead)
{
    const CFaceBox box = CImageFace::HeadBox(FrontFace());
    // Ears 0.4 apart; the crown 1.3 times the chin-to-eye-line distance (0.4) above the chin.
    const double top = 0.3 - 1.3 * 0.4;
    EXPECT_DOUBLE_EQ(box.Width, 1.3 * 0.4);
    EXPECT_DOUBLE_EQ(box.Height, 1.2 * 1.3 * 0.4);
    EXPECT_DOUBLE_EQ(box.CenterX, 0.5);
    // Unlike the landmarks, the box is in picture coordinates: top is -0.22, the middle between it
    // and the chin is 0.04, and adding CaptureY gives 0.44.
    EXPECT_DOUBLE_EQ(box.CenterY, 0.4 + (top + 0.3) / 2);

    // Turned a quarter sideways the box keeps only 1.1 ear widths.
    CImageFace turned = FrontFace();
    turned.YawAngle = 0.25;
    EXPECT_NEAR(CImageFace::HeadBox(turned).Width, 1.1 * 0.4, 1e-12);
}

TEST(FaceRecord, CopiesShareTheTemplateAndAMoveEmptiesTheSource)
{
    CImageFace face = FrontFace();
    face.TemplateValue = QByteArray("template bytes");
    const CImageFace copy = face;
    // Equal addresses prove that the bytes are shared, not just equal. constData is used because
    // it never detaches a shared QByteArray.
    EXPECT_EQ(copy.TemplateValue.constData(), face.TemplateValue.constData());
    const CImageFace moved = std::move(face);
    // Holds only if the record is really moved: a copy would leave the bytes in the source.
    EXPECT_TRUE(face.TemplateValue.isEmpty());
    EXPECT_EQ(moved.TemplateValue, QByteArray("template bytes"));
    EXPECT_EQ(moved.Landmarks[20].y, 0.3);
}

} // namespace
