// The face engine on the photos of the face-api package (scripts/install-deps.sh puts them
// in data/face-api): faces found, their landmarks and angles, the scores of one person and of
// different people, the template index, and the error that names a missing model file.

#include "faces/faceanalysispool.h"
#include "faces/facedescriptornet.h"
#include "faces/facesdlib.h"
#include "faces/landmarkmodel.h"
#include "foundation/myexception.h"
#include "foundation/options.h"
#include "platform/profile.h"
#include "platform/prompt.h"
#include "support/testsupport.h"

#include <QElapsedTimer>
#include <QFile>
#include <QPainter>
#include <QTemporaryDir>
#include <QTransform>
#include "lighting.h"

#include <dlib/array2d.h>
#include <dlib/image_processing/shape_predictor.h>
#include <dlib/serialize.h>
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <optional>
#include <sstream>

namespace {

// Mode 0 takes the value as a number of pixels, so a face must measure 50 pixels however large the
// picture is. Scaling a picture down can therefore lose faces.
const Faces::MinFaceSize kMinSize{0, 50.0};

QImage Sample(int number)
{
    const QString path = FacesEngine::ModelsFolder() + QStringLiteral("/demo/sample%1.jpg").arg(number);
    const QImage image(path);
    // A missing photo marks the test as failed but does not stop it: the null image goes on to the
    // caller, and the engine answers an empty list for it.
    if (image.isNull())
        ADD_FAILURE() << "missing " << path.toStdString() << " (scripts/install-deps.sh fetches it)";
    return image;
}

Faces& Engine()
{
    // Made at the first call and kept for the rest of the program, so the models are loaded once.
    // If Create throws, the static stays unmade and the next call tries again.
    static FacesPtr engine = FacesEngine::Create();
    return *engine;
}

// The faces of each sample photo, analysed once for the whole program.
const QList<CImageFace>& SampleFaces(int number)
{
    // Inserting into a std::map leaves its other elements where they are, and the lists are handed
    // out as const, so they do not detach. Tests below rely on this: they keep pointers to faces
    // across further calls and tell faces apart by address.
    static std::map<int, QList<CImageFace>> found;
    auto it = found.find(number);
    // An empty result is stored like any other, so a photo without faces is not analysed again.
    if (it == found.end())
        it = found.emplace(number, Engine().analyseFaces(Sample(number), kMinSize)).first;
    return it->second;
}

double Degrees(double turns)
{
    // The engine gives angles as parts of a full turn: 0.25 is 90 degrees.
    return turns * 360;
}

// The part of the picture around the face, three times its size.
QImage AroundFace(const QImage& image, const CImageFace& face, double times = 3)
{
    // CaptureX and CaptureY are the middle of the face's box and CaptureCX and CaptureCY its size,
    // all as shares of the picture. With a width of 1000, CaptureX 0.5, CaptureCX 0.25 and times
    // 2, the area starts at (0.5 - 0.25) * 1000 = 250 and is 500 wide.
    const QRect area(int((face.CaptureX - times / 2 * face.CaptureCX) * image.width()),
                     int((face.CaptureY - times / 2 * face.CaptureCY) * image.height()),
                     int(times * face.CaptureCX * image.width()), int(times * face.CaptureCY * image.height()));
    // Without the intersection, copy would fill the part beyond the picture's edge with blank
    // pixels. The price is that the crop of a face near the edge is smaller and no longer has the
    // face in its middle.
    return image.copy(area.intersected(image.rect()));
}

double BestScore(const CImageFace& face, const QList<CImageFace>& others)
{
    // With no faces to compare, the result stays 0 and fails any check for a minimum score.
    double best = 0;
    for (const CImageFace& other : others)
        best = std::max(best, Engine().verify(face.TemplateValue, other.TemplateValue));
    return best;
}

struct SampleCase {
    int sample;
    int faces; // the faces the detector finds; the people in the photo are in the comment
};

// GoogleTest finds this overload through the namespace of its argument, so it has to stay beside
// the type. Without it a failing case would be shown as raw bytes.
void PrintTo(const SampleCase& c, std::ostream* out)
{
    *out << "sample" << c.sample;
}

class SamplePhotos : public ::testing::TestWithParam<SampleCase> {};

TEST_P(SamplePhotos, FindsTheFacesWithTheirLandmarksInsideTheirBoxes)
{
    const SampleCase& c = GetParam();
    const QList<CImageFace>& faces = SampleFaces(c.sample);
    // The cases give the count for the 50 pixel minimum of kMinSize; another minimum could change
    // it.
    ASSERT_EQ(faces.size(), c.faces);
    // A box that fills the picture has an area of 1, its sides being shares, so 2 lets the first
    // face pass whatever its size.
    double previousArea = 2;
    for (const CImageFace& face : faces) {
        EXPECT_EQ(face.TemplateType, FacesEngine::kTemplateType);
        // Every template has the same length, 4 + 512 = 516 bytes.
        EXPECT_EQ(face.TemplateValue.size(), 4 + 128 * 4);
        EXPECT_LE(face.CaptureCX * face.CaptureCY, previousArea) << "the largest face first";
        previousArea = face.CaptureCX * face.CaptureCY;
        for (const CFacePoint& point : face.Landmarks) {
            ASSERT_FALSE(std::isnan(point.x) || std::isnan(point.y));
            // A landmark is stored as its distance from the middle of the box, in shares of the
            // picture, so half the box's side is the limit. The margin allows for rounding, a
            // thousandth of the picture's side.
            EXPECT_LE(std::fabs(point.x), face.CaptureCX / 2 + 1e-3) << "inside the box";
            EXPECT_LE(std::fabs(point.y), face.CaptureCY / 2 + 1e-3) << "inside the box";
        }
        // The picture's left eye and ear on the left; from the eyes to the chin first the
        // nose, then the mouth.
        const CFaceLandmarks& l = face.Landmarks;
        // The landmarks are used by index: 0 and 3 are the eyes, 12 and 13 the ears, 14 the nose,
        // 17 the mouth and 20 the chin. The checks hold only while the engine keeps this order.
        EXPECT_LT(l[0].x, l[3].x);
        EXPECT_LT(l[12].x, l[13].x);
        const QPointF eyes((l[0].x + l[3].x) / 2, (l[0].y + l[3].y) / 2);
        const QPointF down = QPointF(l[20].x, l[20].y) - eyes;
        // Projects a point on the line from between the eyes to the chin: 0 is at the eyes, 1 at
        // the chin. With the chin 10 below the eyes, a point 3 aside and 4 below gives 40 / 100 =
        // 0.4. Unlike a comparison of y alone, this also works for a tilted head. If chin and eyes
        // fell together the result would be NaN, and the comparisons below would fail.
        const auto along = [&](const CFacePoint& p) {
            const QPointF d = QPointF(p.x, p.y) - eyes;
            return (d.x() * down.x() + d.y() * down.y()) / (down.x() * down.x() + down.y() * down.y());
        };
        EXPECT_GT(along(l[14]), 0);
        EXPECT_LT(along(l[14]), along(l[17]));
        EXPECT_LT(along(l[17]), 1);
    }
}

// The photos show 3, 3, 3, 4, 5 and 4 people. The detector sees the faces that look roughly
// towards the camera: of sample2 the two women looking down and aside, and of sample4 the
// woman turned away on the left are not found.
INSTANTIATE_TEST_SUITE_P(Demo, SamplePhotos,
                         ::testing::Values(SampleCase{1, 3}, SampleCase{2, 1}, SampleCase{3, 3}, SampleCase{4, 3},
                                           SampleCase{5, 5}, SampleCase{6, 4}));

TEST(FacesEngine, AFaceScoresTheSameOnItselfItsMirrorImageAndASmallerCopy)
{
    for (int sample = 1; sample <= 6; ++sample) {
        const QImage image = Sample(sample);
        const QList<CImageFace>& faces = SampleFaces(sample);
        const QList<CImageFace> mirrored = Engine().analyseFaces(image.mirrored(true, false), kMinSize);
        // The minimum of 50 pixels holds for the smaller copy too, so a face must be about 72
        // pixels in the photo (50 / 0.7) to be found again.
        const QList<CImageFace> smaller = Engine().analyseFaces(
            image.scaled(image.size() * 0.7, Qt::IgnoreAspectRatio, Qt::SmoothTransformation), kMinSize);
        // Checked before the scores: a lost or an extra face would otherwise show up as a puzzling
        // low score, or not at all.
        ASSERT_EQ(mirrored.size(), faces.size()) << sample;
        ASSERT_EQ(smaller.size(), faces.size()) << sample;
        for (const CImageFace& face : faces) {
            EXPECT_GE(Engine().verify(face.TemplateValue, face.TemplateValue), 0.9);
            // Faces are compared with the whole list, not by position, because the order goes by
            // size and faces of nearly equal size may change places in the changed picture.
            EXPECT_GE(BestScore(face, mirrored), 0.9) << "sample" << sample << " mirrored";
            EXPECT_GE(BestScore(face, smaller), 0.9) << "sample" << sample << " at 0.7";
        }
    }
}

TEST(FacesEngine, DifferentPeopleScoreBelowTheSamePersonScore)
{
    // The right-hand woman of sample1 is the middle one of sample3: the one pair of faces
    // on two photos that shows one person.
    const auto samePerson = [](int a, const CImageFace& fa, int b, const CImageFace& fb) {
        // A face is recognised by its photo and by the middle of its box, within 0.05 of the
        // picture's width, and not by its index, which depends on the order of sizes.
        const auto is = [](int sample, const CImageFace& face, int wanted, double x) {
            return sample == wanted && std::fabs(face.CaptureX - x) < 0.05;
        };
        // Takes the two faces in either order, so it does not depend on how the loops below run.
        return (is(a, fa, 1, 0.81) && is(b, fb, 3, 0.61)) || (is(b, fb, 1, 0.81) && is(a, fa, 3, 0.61));
    };
    // Counts the pairs of different people, so that a face gone missing cannot quietly shrink the
    // comparison.
    int pairs = 0;
    for (int a = 1; a <= 6; ++a)
        for (int b = a; b <= 6; ++b)
            for (int i = 0; i < SampleFaces(a).size(); ++i)
                for (int j = a == b ? i + 1 : 0; j < SampleFaces(b).size(); ++j) {
                    const CImageFace& fa = SampleFaces(a)[i];
                    const CImageFace& fb = SampleFaces(b)[j];
                    // Within one photo j starts after i, and b never falls below a, so a pair
                    // comes up once and no face meets itself.
                    const double score = Engine().verify(fa.TemplateValue, fb.TemplateValue);
                    if (samePerson(a, fa, b, fb)) {
                        EXPECT_GE(score, 0.9);
                        continue;
                    }
                    ++pairs;
                    EXPECT_LT(score, 0.9) << "sample" << a << " face " << i << " and sample" << b << " face " << j;
                }
    // The photos give 3 + 1 + 3 + 3 + 5 + 4 = 19 faces, so 171 pairs, less the one pair that shows
    // the same person: 170. The count also fails if samePerson matches a second pair or none.
    EXPECT_EQ(pairs, 19 * 18 / 2 - 1);
}

// The middle of the picture, the share of its width and height.
QImage Middle(const QImage& image, double share)
{
    // A width of 100 and a share of 0.8 give 80 pixels, starting at 10.
    const QSize size(int(image.width() * share), int(image.height() * share));
    return image.copy(QRect(QPoint((image.width() - size.width()) / 2, (image.height() - size.height()) / 2), size));
}

// Of the faces of a picture, the one nearest its middle; none when it shows none.
std::optional<CImageFace> MiddleFace(const QList<CImageFace>& faces)
{
    std::optional<CImageFace> middle;
    for (const CImageFace& face : faces) {
        // The distance is measured in shares of width and height, not in pixels. Of two faces
        // equally far from the middle, the earlier and so the larger one stays.
        const auto off = [](const CImageFace& f) { return std::hypot(f.CaptureX - 0.5, f.CaptureY - 0.5); };
        if (!middle || off(face) < off(*middle))
            middle = face;
    }
    return middle;
}

// Every face of the sample photos taken again as a lab takes a person again: closer and in
// more light, smaller and darker, much brighter, with the face only 70 pixels wide, with the
// head turned the other way (the mirror image) and tilted either way as far as a job keeps
// faces; for the one person on two photos, also the other photo. At the option's default no
// two people of the photos count as one, and one person always as one. The rates are
// printed for the record.
TEST(FacesEngine, TheDefaultSameScoreKeepsOnePersonTogetherAndPeopleApart)
{
    const COptions defaults;
    const double same = defaults.FaceTemplateSame;
    // Pins the default itself: whoever changes the option has to look at the rates this test
    // prints.
    ASSERT_EQ(same, 0.9);
    const double tilt = 10;
    // The two lists run side by side: originals[v] is the face that variants[v] shows again.
    // Whatever adds a variant must also add its original.
    QList<QImage> variants;
    QList<const CImageFace*> originals;
    for (int sample = 1; sample <= 6; ++sample) {
        const QImage image = Sample(sample);
        for (const CImageFace& face : SampleFaces(sample)) {
            // Close enough that no neighbour's face shows as large.
            const QImage around = AroundFace(image, face, 2.2);
            // The crop is 2.2 faces wide, so its middle 0.8 is about 1.76 faces wide. For the
            // fourth variant the crop is brought to 2.2 * 70 = 154 pixels: a crop of 440 pixels,
            // with a face of 200, is scaled by 0.35 to a face of 70. A crop cut off at the photo's
            // edge comes out with a somewhat larger face.
            variants << QList<QImage>{
                Lit(Middle(around, 0.8), 1.4),
                Lit(around, 0.6).scaled(around.size() * 0.6, Qt::IgnoreAspectRatio, Qt::SmoothTransformation),
                Lit(around, 1.8),
                around.scaled(around.size() * (2.2 * 70.0 / around.width()), Qt::IgnoreAspectRatio,
                              Qt::SmoothTransformation),
                around.mirrored(true, false),
            };
            // The limit is a part of a turn like the angle, so both are turned into degrees.
            // Adding the tilt to the size of the angle makes sure that the face stays within the
            // limit whichever way it is tilted.
            if (std::fabs(Degrees(face.RollAngle)) + tilt < Degrees(defaults.FaceCaptureRemoveMaxRoll))
                variants << around.transformed(QTransform().rotate(tilt), Qt::SmoothTransformation)
                         << around.transformed(QTransform().rotate(-tilt), Qt::SmoothTransformation);
            // Repeats the pointer for as many variants as were just added, five or seven. It
            // points into the list SampleFaces keeps, so it is still good after the loop.
            while (originals.size() < variants.size())
                originals << &face;
        }
    }
    // Answers one list for each picture, in the order of the pictures, which is what lets v index
    // all three lists.
    const QList<QList<CImageFace>> found = Engine().analyseEach(variants, kMinSize);
    int samePairs = 0, together = 0, missed = 0;
    double lowestSame = 1;
    for (int v = 0; v < variants.size(); ++v) {
        // Neighbours may show in the crop as well; the face looked for is the one near its middle.
        const std::optional<CImageFace> again = MiddleFace(found[v]);
        // A face that is not found says nothing about the score, so it is counted apart from the
        // pairs and limited on its own below.
        if (!again) {
            ++missed;
            continue;
        }
        const double score = Engine().verify(originals[v]->TemplateValue, again->TemplateValue);
        ++samePairs;
        // The same comparison as in the check of the option: a score equal to the default counts
        // as the same person.
        together += score >= same ? 1 : 0;
        lowestSame = std::min(lowestSame, score);
    }
    // The right-hand woman of sample1 is the middle one of sample3, her head turned.
    const auto nearest = [](int sample, double x) {
        const CImageFace* found = nullptr;
        for (const CImageFace& face : SampleFaces(sample))
            if (!found || std::fabs(face.CaptureX - x) < std::fabs(found->CaptureX - x))
                found = &face;
        return found;
    };
    // The places are those of the two faces in samePerson of the test before, but the nearest face
    // is taken, without a limit on the distance.
    const CImageFace* const twoPhotos[] = {nearest(1, 0.81), nearest(3, 0.61)};
    const double twoPhotosScore = Engine().verify(twoPhotos[0]->TemplateValue, twoPhotos[1]->TemplateValue);
    EXPECT_GE(twoPhotosScore, same) << "one person on two photos";
    ++samePairs;
    together += twoPhotosScore >= same ? 1 : 0;
    lowestSame = std::min(lowestSame, twoPhotosScore);

    int otherPairs = 0, apart = 0;
    double highestOther = 0;
    for (int a = 1; a <= 6; ++a)
        for (int b = a; b <= 6; ++b)
            for (int i = 0; i < SampleFaces(a).size(); ++i)
                for (int j = a == b ? i + 1 : 0; j < SampleFaces(b).size(); ++j) {
                    const CImageFace& fa = SampleFaces(a)[i];
                    const CImageFace& fb = SampleFaces(b)[j];
                    // Compares addresses, which works because both sides point into the lists kept
                    // by SampleFaces. One order is enough: a never exceeds b, so the face of
                    // sample1 is always fa.
                    if (&fa == twoPhotos[0] && &fb == twoPhotos[1])
                        continue;
                    const double score = Engine().verify(fa.TemplateValue, fb.TemplateValue);
                    ++otherPairs;
                    apart += score < same ? 1 : 0;
                    highestOther = std::max(highestOther, score);
                    EXPECT_LT(score, same) << "sample" << a << " face " << i << " and sample" << b << " face " << j;
                }
    std::printf("[ rates    ] one person together %d of %d (lowest score %.3f, %d taken again not found); "
                "different people apart %d of %d (highest score %.3f)\n",
                together, samePairs, lowestSame, missed, apart, otherPairs, highestOther);
    EXPECT_EQ(otherPairs, 19 * 18 / 2 - 1);
    // 19 faces with five variants make 95. Faces not found again must be made up for by the tilted
    // variants and the pair on two photos.
    EXPECT_GE(samePairs, 19 * 5);
    // Without this limit, a detector that loses the hard variants would look better in the rates,
    // as lost faces do not count as split.
    EXPECT_LE(missed, 3);
    EXPECT_EQ(together, samePairs) << "one person split";
}

TEST(FacesEngine, TheAnglesFollowTheHeadsTurnAndTilt)
{
    // The face of sample3 on the right looks nearly into the camera.
    const QImage image = Sample(3);
    const CImageFace* frontal = nullptr;
    for (const CImageFace& face : SampleFaces(3))
        if (face.CaptureX > 0.8)
            frontal = &face;
    // Stops here if no face lies that far to the right, as the pointer is used next.
    ASSERT_TRUE(frontal);
    const QImage around = AroundFace(image, *frontal);
    const QList<CImageFace> base = Engine().analyseFaces(around, kMinSize);
    // The crop must show this face alone, because the checks below take the first face of each
    // list.
    ASSERT_EQ(base.size(), 1);
    EXPECT_LT(std::fabs(Degrees(base[0].YawAngle)), 12);
    EXPECT_LT(std::fabs(Degrees(base[0].RollAngle)), 5);
    EXPECT_LT(std::fabs(Degrees(base[0].PitchAngle)), 12);

    // A mirror image turns the head the other way; a tilted picture tilts it by as much.
    const QList<CImageFace> mirrored = Engine().analyseFaces(around.mirrored(true, false), kMinSize);
    ASSERT_EQ(mirrored.size(), 1);
    // Mirroring changes the sign of yaw and roll: a base yaw of 6 degrees should come back as -6,
    // give or take 5.
    EXPECT_NEAR(Degrees(mirrored[0].YawAngle), -Degrees(base[0].YawAngle), 5);
    EXPECT_NEAR(Degrees(mirrored[0].RollAngle), -Degrees(base[0].RollAngle), 3);
    // A positive angle turns the picture clockwise, as y grows downwards, and the roll must grow
    // with it. From a roll of -2 degrees about 6 is expected; a growth from 4 to 12 passes.
    const QList<CImageFace> tilted =
        Engine().analyseFaces(around.transformed(QTransform().rotate(8), Qt::SmoothTransformation), kMinSize);
    ASSERT_EQ(tilted.size(), 1);
    EXPECT_NEAR(Degrees(tilted[0].RollAngle) - Degrees(base[0].RollAngle), 8, 4);
}

TEST(FacesEngine, EyesOfTheSamplePhotosAreOpen)
{
    for (int sample : {3, 5, 6})
        for (const CImageFace& face : SampleFaces(sample)) {
            EXPECT_EQ(face.LeftEyeEstimate.State, 1) << sample;
            EXPECT_EQ(face.RightEyeEstimate.State, 1) << sample;
        }
}

TEST(FacesEngine, RectanglesAreThoseOfTheAnalysedFacesAndTheSmallestIsFound)
{
    const QImage image = Sample(5);
    const QList<QRect> rects = Engine().faceRects(image, kMinSize);
    ASSERT_EQ(rects.size(), SampleFaces(5).size());
    const QRect smallest = Engine().smallestFaceRect(image, kMinSize);
    // The areas are multiplied in 64 bits, so that large rectangles cannot overflow an int.
    for (const QRect& rect : rects)
        EXPECT_LE(qint64(smallest.width()) * smallest.height(), qint64(rect.width()) * rect.height());
    EXPECT_TRUE(Engine().smallestFaceRect(QImage(400, 300, QImage::Format_RGB32), kMinSize).isNull());
    // A null picture is not an error but a picture without faces; analyseEach below counts on the
    // same.
    EXPECT_TRUE(Engine().analyseFaces(QImage(), kMinSize).isEmpty());
    // A minimum above the faces' size finds none.
    EXPECT_TRUE(Engine().faceRects(image, Faces::MinFaceSize{1, 0.5}).isEmpty());
}

TEST(FacesEngine, AnalysingManyPicturesAtOnceGivesEachPicturesFaces)
{
    // The number of threads belongs to the class, not to one engine, so it would carry over to
    // later tests. It is put back to 0 before the first ASSERT, which could leave the test early.
    FacesEngine::SetAnalysisThreads(3);
    // The null picture stands in the middle to show that it keeps its place with an empty list and
    // does not shift the results after it.
    const QList<QList<CImageFace>> each = Engine().analyseEach({Sample(3), QImage(), Sample(6)}, kMinSize);
    FacesEngine::SetAnalysisThreads(0);
    ASSERT_EQ(each.size(), 3);
    EXPECT_TRUE(each[1].isEmpty());
    ASSERT_EQ(each[0].size(), SampleFaces(3).size());
    ASSERT_EQ(each[2].size(), SampleFaces(6).size());
    // The templates must match byte for byte: spreading the work over threads may not change the
    // result.
    for (int i = 0; i < each[2].size(); ++i)
        EXPECT_EQ(each[2][i].TemplateValue, SampleFaces(6)[i].TemplateValue);
}

TEST(FacesEngine, SearchRanksTheTemplatesOfAnIndexByScore)
{
    const QList<CImageFace>& faces = SampleFaces(5);
    ASSERT_GE(faces.size(), 3);
    const QSharedPointer<Faces::TemplateIndex> index = Engine().createTemplateIndex();
    // The last argument is the rank, 0 for the best score. An empty index gives an empty key, not
    // an error.
    EXPECT_TRUE(Engine().search(index.data(), faces[0].TemplateValue, 0).key.isEmpty());
    // The better match is added second, so the result below cannot come from the order of adding.
    index->add(QStringLiteral("a"), faces[1].TemplateValue);
    index->add(QStringLiteral("b"), faces[0].TemplateValue);
    const Faces::SearchResult best = Engine().search(index.data(), faces[0].TemplateValue, 0);
    EXPECT_EQ(best.key, QStringLiteral("b"));
    EXPECT_DOUBLE_EQ(best.score, 1.0);
    const Faces::SearchResult second = Engine().search(index.data(), faces[0].TemplateValue, 1);
    EXPECT_EQ(second.key, QStringLiteral("a"));
    EXPECT_DOUBLE_EQ(second.score, Engine().verify(faces[0].TemplateValue, faces[1].TemplateValue));
    // The index holds two templates, at ranks 0 and 1. A rank past the end gives an empty key and
    // a score of 0, so a caller can go through the ranks until the key is empty.
    const Faces::SearchResult beyond = Engine().search(index.data(), faces[0].TemplateValue, 2);
    EXPECT_TRUE(beyond.key.isEmpty());
    EXPECT_EQ(beyond.score, 0);

    // Damaged bytes are refused and leave what was added; a new face counts at once.
    EXPECT_THROW(index->add(QStringLiteral("x"), QByteArray("damaged")), std::exception);
    // Added after searches and after the refused add: the index may not keep an earlier ranking or
    // be left half changed.
    index->add(QStringLiteral("c"), faces[2].TemplateValue);
    EXPECT_EQ(Engine().search(index.data(), faces[2].TemplateValue, 0).key, QStringLiteral("c"));
}

TEST(FacesEngine, TemplatesItCannotReadFailWithTheStepInTheText)
{
    try {
        Engine().verify(QByteArray("not a template"), SampleFaces(3)[0].TemplateValue);
        // FAIL returns from the test and throws nothing by default, so the handler below does not
        // mistake it for the expected error.
        FAIL() << "no error";
    } catch (const std::exception& e) {
        // Checks just the beginning, the step that failed; the cause follows after the blank line.
        EXPECT_TRUE(QString::fromLatin1(e.what()).startsWith(QStringLiteral("Faces Error: Failed to verify\n\n")))
            << e.what();
    }
    const QSharedPointer<Faces::TemplateIndex> index = Engine().createTemplateIndex();
    // One readable template, so that the search has something to compare the unreadable one with.
    index->add(QStringLiteral("a"), SampleFaces(3)[0].TemplateValue);
    try {
        Engine().search(index.data(), QByteArray("no"), 0);
        FAIL() << "no error";
    } catch (const std::exception& e) {
        EXPECT_TRUE(QString::fromLatin1(e.what()).startsWith(QStringLiteral("Faces Error: Failed to search\n\n")));
    }
}

struct MinSizeCase {
    Faces::MinFaceSize size;
    int width;
    int pixels;
};

void PrintTo(const MinSizeCase& c, std::ostream* out)
{
    *out << "mode " << c.size.mode << " value " << c.size.value << " width " << c.width;
}

class MinimumFaceSize : public ::testing::TestWithParam<MinSizeCase> {};

TEST_P(MinimumFaceSize, ComesFromTheModeAndValue)
{
    EXPECT_EQ(FacesEngine::MinimumFacePixels(GetParam().width, GetParam().size), GetParam().pixels);
}

// Mode 0 is a number of pixels, cut to a whole number: 64.9 gives 64. Mode 1 is a share of the
// width: 0.05 * 1000 = 50. Neither goes below 20, so 10 pixels and 0.01 * 1000 = 10 both become
// 20. Mode 2 gives 50 although its value is 300.
INSTANTIATE_TEST_SUITE_P(Modes, MinimumFaceSize,
                         ::testing::Values(MinSizeCase{{0, 10}, 1000, 20}, MinSizeCase{{0, 64.9}, 1000, 64},
                                           MinSizeCase{{1, 0.05}, 1000, 50}, MinSizeCase{{1, 0.01}, 1000, 20},
                                           MinSizeCase{{2, 300}, 1000, 50}));

// scores[i] belongs to boxes[i], and kept holds the indexes of the boxes that remain, in the order
// of the input and not of the scores.
struct OverlapCase {
    const char* name;
    QList<QRect> boxes;
    QList<double> scores;
    QList<int> kept;
};

void PrintTo(const OverlapCase& c, std::ostream* out)
{
    *out << c.name;
}

class OverlappingDetections : public ::testing::TestWithParam<OverlapCase> {};

TEST_P(OverlappingDetections, KeepTheHigherScoreOfEachOverlappingPair)
{
    EXPECT_EQ(FacesEngine::KeepDistinctDetections(GetParam().boxes, GetParam().scores), GetParam().kept);
}

// kA covers the columns 0 to 9, kB 8 to 17 and kC 16 to 25: kB shares two columns with each
// neighbour, while kA and kC do not touch.
const QRect kA(0, 0, 10, 10), kB(8, 0, 10, 10), kC(16, 0, 10, 10), kFar(100, 100, 5, 5);

// In the chain kA (0.9) removes kB (0.8). kC (0.7) scores below kB but stays, because a box
// already removed no longer removes others. With equal scores the later box stays. An overlap of
// two columns out of ten is enough.
INSTANTIATE_TEST_SUITE_P(
    Cases, OverlappingDetections,
    ::testing::Values(OverlapCase{"higher first", {kA, kB}, {0.9, 0.8}, {0}},
                      OverlapCase{"higher second", {kA, kB}, {0.8, 0.9}, {1}},
                      OverlapCase{"equal drops the earlier", {kA, kB}, {0.5, 0.5}, {1}},
                      OverlapCase{"chain keeps both ends", {kA, kB, kC}, {0.9, 0.8, 0.7}, {0, 2}},
                      OverlapCase{"apart", {kA, kFar}, {0.1, 0.9}, {0, 1}},
                      OverlapCase{"null box never overlaps", {QRect(), kA}, {0.1, 0.9}, {0, 1}}),
    [](const ::testing::TestParamInfo<OverlapCase>& info) {
        // GoogleTest takes only letters, digits and underscores in the name of a case, and no name
        // twice: "higher first" becomes "higher_first". Two names that differ only in other
        // characters would clash.
        std::string name = info.param.name;
        for (char& ch : name)
            if (!isalnum(static_cast<unsigned char>(ch)))
                ch = '_';
        return name;
    });

TEST(FacesEngineModels, AMissingModelFileIsNamedInTheCreationError)
{
    // Declared before the profile override, so the folder is removed after the override has ended.
    QTemporaryDir dir;
    ProfileFileOverride profile(dir.filePath(QStringLiteral("profile.ini")));
    // Points the engine at an empty folder, through a profile file that holds for this test alone.
    WriteProfileString(QStringLiteral("Settings"), QStringLiteral("FaceModelsFolder"), dir.path());
    const QString missing = dir.path() + QStringLiteral("/model/face_recognition_model-weights_manifest.json");
    try {
        // Called directly, because Engine() would hand back the engine already made from the real
        // models.
        FacesEngine::Create();
        FAIL() << "made without models";
    } catch (const CMyException& e) {
        const QString text = QString::fromLocal8Bit(e.what());
        EXPECT_TRUE(text.startsWith(QStringLiteral("Failed to create face detector/recognizer service.")));
        EXPECT_TRUE(text.contains(missing)) << e.what();
    }

    // Through the acquisition, the cause is shown once and no service answers; no busy question.
    const FacesServiceMaker previous = SetFacesServiceMaker(&FacesEngine::Create);
    ScriptedPrompts prompts;
    prompts.answer(IDOK);
    EXPECT_TRUE(AcquireFacesService(-1).isNull());
    // Put back before the ASSERT, which could otherwise leave this maker to the tests that follow.
    SetFacesServiceMaker(previous);
    // One question in all: an exception from the maker is reported and ends the matter, whereas a
    // null service leads to the busy question.
    ASSERT_EQ(prompts.asked().size(), 1u);
    EXPECT_TRUE(prompts.asked()[0].text.contains(missing)) << prompts.asked()[0].text.toStdString();
    EXPECT_FALSE(prompts.asked()[0].text.contains(QStringLiteral("busy")));
}


// A manifest of one tensor over a data file of `dataBytes` bytes.
QString WriteModel(const QTemporaryDir& dir, const QByteArray& weightJson, int dataBytes)
{
    QFile data(dir.filePath(QStringLiteral("weights.bin")));
    data.open(QIODevice::WriteOnly);
    data.write(QByteArray(dataBytes, '\x01'));
    data.close();
    const QString manifest = dir.filePath(QStringLiteral("manifest.json"));
    QFile file(manifest);
    file.open(QIODevice::WriteOnly);
    // The data file is named without a folder, so it is looked for beside the manifest. The QFile
    // closes when the function returns, so the manifest is fully written before the caller reads
    // it.
    file.write("[{\"paths\":[\"weights.bin\"],\"weights\":[" + weightJson + "]}]");
    return manifest;
}

TEST(FacesEngineModels, DamagedModelFilesAreRefusedBeforeAnythingIsAllocated)
{
    // A float32 takes four bytes, so the shape 2 by 3 needs 24 bytes and gives 6 values, while the
    // quantized tensor takes one byte for each of its 4 values. Seven floats need 28 bytes and
    // find 24. The shape 1073741824 needs 2 to the 32 bytes, which would wrap to 0 in 32 bits. An
    // empty tensor is valid.
    const struct {
        const char* name;
        const char* weight;
        int dataBytes;
        int values; // -1: refused
    } cases[] = {
        {"a float tensor", R"({"name":"t","shape":[2,3],"dtype":"float32"})", 24, 6},
        {"a quantized tensor", R"({"name":"t","shape":[4],"dtype":"float32","quantization":{"dtype":"uint8","scale":2,"min":1}})", 4, 4},
        {"an empty tensor", R"({"name":"t","shape":[0,8],"dtype":"float32"})", 0, 0},
        {"a negative dimension", R"({"name":"t","shape":[-4,2],"dtype":"float32"})", 64, -1},
        {"a fractional dimension", R"({"name":"t","shape":[2.5],"dtype":"float32"})", 64, -1},
        {"a shape whose product overflows", R"({"name":"t","shape":[2147483647,2147483647,2147483647,4],"dtype":"float32"})", 64, -1},
        {"a huge shape over little data", R"({"name":"t","shape":[1073741824],"dtype":"float32"})", 100, -1},
        {"too little data", R"({"name":"t","shape":[7],"dtype":"float32"})", 24, -1},
        {"an unknown quantization", R"({"name":"t","shape":[2],"dtype":"float32","quantization":{"dtype":"uint16"}})", 8, -1},
    };
    for (const auto& c : cases) {
        QTemporaryDir dir;
        const QString manifest = WriteModel(dir, c.weight, c.dataBytes);
        // Started after the files are written, so it times the reading alone.
        QElapsedTimer timer;
        timer.start();
        try {
            const auto tensors = FaceDescriptorNet::ReadWeights(manifest);
            // Reached when the file was read; for a case that had to be refused this is the
            // failure.
            ASSERT_GE(c.values, 0) << c.name << ": read";
            ASSERT_EQ(tensors.count(QStringLiteral("t")), 1u) << c.name;
            EXPECT_EQ(tensors.at(QStringLiteral("t")).values.size(), std::size_t(c.values)) << c.name;
        } catch (const CMyException& e) {
            // Only CMyException counts as a refusal. A std::bad_alloc from trying to make room for
            // a huge shape would not be caught here and would fail the test.
            EXPECT_EQ(c.values, -1) << c.name << ": " << e.what();
            EXPECT_TRUE(QString::fromLocal8Bit(e.what()).contains(QStringLiteral("Face model file damaged"))) << c.name;
        }
        // A refusal that first made and filled the memory for the promised values would be likely
        // to show as time.
        EXPECT_LT(timer.elapsed(), 1000) << c.name;
    }
}

// A landmark model of 68 points with one tree of one split: the least the engine takes.
QByteArray SmallestLandmarkModel()
{
    // The length is given because the bytes contain zeros, at which a QByteArray made from the
    // text alone would end.
    const QByteArray zero("\x01\x00\x01\x00", 4);
    // 136 numbers are two for each of 68 points. With four bytes for each number and four in
    // front, a column is 548 bytes long; the offsets in the test below are built on this.
    const QByteArray column = QByteArray("\x81\x88\x81\x01", 4) + zero.repeated(136);
    return QByteArray("\x01\x01", 2) + column + QByteArray("\x01\x01\x01\x01\x01\x01\x01\x00\x01\x01", 10) + zero +
           QByteArray("\x01\x02", 2) + column + column + QByteArray("\x01\x01\x01\x02\x01\x00\x01\x05", 8) +
           QByteArray("\x01\x01\x01\x02", 4) + zero.repeated(4);
}

QByteArray LandmarkSeed(const char* name)
{
    QFile file(testsupport::sourceDir() + QStringLiteral("/fuzz/corpus/facelandmarks/") + QLatin1String(name));
    // EXPECT and not ASSERT, which cannot be used in a function that returns a value. If the file
    // does not open, the test goes on with empty bytes.
    EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << name;
    return file.readAll();
}

// The model read by dlib places every point of a face on a small picture within reach.
void ExpectDlibPlacesPointsNearTheFace(const QByteArray& bytes, const char* name)
{
    // Runs the model and does not just load it: a tree that refers to something outside the model
    // or moves points too far shows itself only when it is used.
    dlib::shape_predictor predictor;
    try {
        std::istringstream in(bytes.toStdString());
        dlib::deserialize(predictor, in);
    } catch (const std::exception& e) {
        ADD_FAILURE() << name << ": dlib does not read what the check accepts: " << e.what();
        return;
    }
    // The gradient gives the splits differing pixels to compare. Its largest value is 63 * 3 + 63
    // = 252, which still fits a byte.
    dlib::array2d<unsigned char> picture(64, 64);
    for (long y = 0; y < picture.nr(); ++y)
        for (long x = 0; x < picture.nc(); ++x)
            picture[y][x] = static_cast<unsigned char>(x * 3 + y);
    const dlib::full_object_detection face = predictor(picture, dlib::rectangle(8, 8, 55, 55));
    ASSERT_EQ(face.num_parts(), 68u) << name;
    for (unsigned long i = 0; i < face.num_parts(); ++i) {
        // Turned into a double before abs, as the smallest long has no positive counterpart. A
        // million pixels is far beyond a picture of 64 but far below a point thrown out by a power
        // of two like those in the cases below.
        EXPECT_LT(std::abs(double(face.part(i).x())), 1e6) << name;
        EXPECT_LT(std::abs(double(face.part(i).y())), 1e6) << name;
    }
}

TEST(FacesEngineModels, ADamagedLandmarkModelIsRefusedAtOnceWithTheFileNamed)
{
    const QByteArray fourteenBytes = LandmarkSeed("crash-huge-forest-count");
    // Makes sure the seed is the short file the case below speaks of, and not an empty one that
    // could not be opened.
    ASSERT_EQ(fourteenBytes.size(), 14);
    const QByteArray good = SmallestLandmarkModel();
    QByteArray fivePoints = good;
    // This byte holds the 136 rows of the initial shape; 10 rows are five points.
    fivePoints[3] = char(10);
    QByteArray farAnchor = good;
    // Counted from the end: 16 bytes for the last four numbers, four bytes before them, then the
    // byte wanted. Points are numbered from 0 to 67, so 68 is the first that does not exist. A
    // change to the end of SmallestLandmarkModel must be followed here.
    farAnchor[good.size() - 16 - 4 - 1] = char(68);
    QByteArray truncated = good.left(good.size() - 1);
    // The initial shape's first number, four bytes after the version and the shape's size.
    const auto firstNumber = [&good](const QByteArray& number) { return good.left(6) + number + good.mid(10); };
    // The bits of a control byte dlib does not look at, set on the version and a count.
    QByteArray ignoredBits = good;
    // Written to a copy; good keeps its bytes, and firstNumber, which refers to it, still builds
    // on the undamaged model.
    ignoredBits[0] = char(0x71);
    // 2 bytes of version, 4 of size and 136 * 4 of numbers end at 550, so this is the first byte
    // after the initial shape.
    ignoredBits[6 + 136 * 4] = char(0x31);
    // The expected reason is a part of the error text. It shows that a file is refused by the
    // check meant for it and not by some other one that happens to strike first.
    const struct {
        const char* name;
        QByteArray bytes;
        const char* why; // empty: accepted
    } cases[] = {
        {"the smallest model", good, ""},
        {"control bits dlib does not look at", ignoredBits, ""},
        {"fourteen bytes promising 33 million trees", fourteenBytes, "does not place 68 points"},
        {"an empty file", QByteArray(), "ends early"},
        {"another version", QByteArray("\x01\x02", 2) + good.mid(2), "known version"},
        {"five points", fivePoints, "does not place 68 points"},
        {"an anchor beyond the points", farAnchor, "anchor is no point"},
        {"a file cut short", truncated, "ends early"},
        {"text", QByteArray("<html>not found</html>"), "not stored as the model's numbers are"},
        // dlib turns rows of 136 and columns of -1 round to -136 and 1, and allocates for them.
        {"rows and columns of mixed signs", LandmarkSeed("crash-mixed-sign-dimensions"), "not a column"},
        // Minus 2^63, which a 64-bit number cannot be negated from.
        {"a mantissa of minus two to the 63", LandmarkSeed("crash-mantissa-two-to-the-63"), "larger than"},
        {"a four-byte version of minus two to the 31", QByteArray("\x84\x00\x00\x00\x80", 5) + good.mid(2),
         "larger than"},
        {"an infinite number", firstNumber(QByteArray("\x01\x01\x02\x00\x7d", 5)), "not finite"},
        {"a finite number beyond a float", firstNumber(QByteArray("\x01\x01\x02\x00\x7c", 5)), "not finite"},
        {"a point two to the 100 face sizes away", firstNumber(QByteArray("\x01\x01\x01\x64", 4)),
         "beyond all reach"},
        {"a leaf moving points two to the 100 face sizes", LandmarkSeed("crash-leaf-moving-points-beyond-reach"),
         "beyond all reach"},
    };
    for (const auto& c : cases) {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("landmarks.dat"));
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(c.bytes);
        // Closed before the check, so that it finds all the bytes on disk.
        file.close();
        QElapsedTimer timer;
        timer.start();
        try {
            FacesEngine::CheckLandmarkModelFile(path);
            EXPECT_STREQ(c.why, "") << c.name << ": accepted";
            // The other half of the rule: what the check lets through, dlib must be able to read
            // and use.
            ExpectDlibPlacesPointsNearTheFace(c.bytes, c.name);
        } catch (const CMyException& e) {
            const QString text = QString::fromLocal8Bit(e.what());
            EXPECT_TRUE(text.startsWith(QStringLiteral("Face model file damaged: ") + path)) << c.name << ": " << e.what();
            // The test of *c.why is needed because every text contains the empty string; without
            // it, a good model that is refused would pass.
            EXPECT_TRUE(*c.why && text.contains(QLatin1String(c.why))) << c.name << ": " << e.what();
        }
        // For an accepted model the time includes the run through dlib.
        EXPECT_LT(timer.elapsed(), 200) << c.name;
    }
    // Debian's model, which the engine reads.
    EXPECT_NO_THROW(FacesEngine::CheckLandmarkModelFile(FacesEngine::LandmarkModelPath()));
    // A file that cannot be opened gives the same kind of exception as a damaged one, so callers
    // need one handler.
    EXPECT_THROW(FacesEngine::CheckLandmarkModelFile(QStringLiteral("/nonexistent/landmarks.dat")), CMyException);
}

TEST(FacesEngineModels, WeightFilesOfAnotherSizeThanTheManifestNamesAreRefusedUnread)
{
    const char* weight = R"({"name":"t","shape":[2,3],"dtype":"float32"})";
    // The tensor needs 2 * 3 * 4 = 24 bytes: one too few, one too many, and a megabyte. Data left
    // over is refused just as missing data is.
    for (const int bytes : {23, 25, 1 << 20}) {
        QTemporaryDir dir;
        try {
            FaceDescriptorNet::ReadWeights(WriteModel(dir, weight, bytes));
            ADD_FAILURE() << bytes << " bytes read";
        } catch (const CMyException& e) {
            EXPECT_TRUE(QString::fromLocal8Bit(e.what()).startsWith(QStringLiteral("Face model file damaged: ")))
                << e.what();
        }
    }
}

TEST(FacesService, WhileAnotherTaskAnalysesTheUserIsAskedToRetryOrCancel)
{
    const FacesServiceMaker previous = SetFacesServiceMaker(&FacesEngine::Create);
    // Shows that nothing holds the engine yet, so that the refusal below can come only from the
    // pool.
    ASSERT_TRUE(AcquireFacesService(-1)) << "the engine is free";
    {
        // Another task's pool holds the analysis threads.
        FaceAnalysisPool pool(Engine(), kMinSize, 1);
        // The pool lives until the end of this block; leaving the block frees the engine again for
        // the part with Retry.
        ScriptedPrompts prompts;
        prompts.answer(IDCANCEL);
        EXPECT_TRUE(AcquireFacesService(-1).isNull());
        ASSERT_EQ(prompts.asked().size(), 1u);
        EXPECT_EQ(prompts.asked()[0].text,
                  QStringLiteral("Faces service is busy in another application.\n\nWhat would you like to do?"));
        EXPECT_EQ(prompts.asked()[0].caption, QStringLiteral("Faces"));
        EXPECT_EQ(prompts.asked()[0].style, UINT(MB_RETRYCANCEL | MB_ICONQUESTION));
    }
    SetFacesServiceMaker(previous);

    // Retry asks the maker again: the service it then makes is the answer.
    int made = 0;
    // The first two calls give no service, which counts as busy, and the third makes one. Two
    // answers of Retry therefore lead to three calls and two questions.
    SetFacesServiceMaker([&made] { return ++made < 3 ? FacesPtr() : FacesEngine::Create(); });
    ScriptedPrompts prompts;
    prompts.answer({IDRETRY, IDRETRY});
    EXPECT_TRUE(AcquireFacesService(-1));
    EXPECT_EQ(made, 3);
    EXPECT_EQ(prompts.asked().size(), 2u);
    // The maker refers to a local variable of this test, so it must be replaced before the test
    // returns.
    SetFacesServiceMaker(previous);
}

} // namespace
