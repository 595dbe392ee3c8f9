// The mask pairing queue decides from shooting times and colourfulness which files of an
// import are a colour picture and its mask.

#include "imaging/maskpairing.h"

#include <QImage>
#include <QTemporaryDir>

#include <exiv2/exiv2.hpp>
#include <gtest/gtest.h>

#include <ostream>
#include <vector>

namespace {

// The two values lie a factor of 500 apart, enough for a pair; the case with kColour * 0.8 shows a
// gap that is too small.
constexpr double kColour = 0.05;
constexpr double kGrey = 0.0001;

// With timed false, taken stays a null QDateTime, which is also what a file without a shooting
// time gives.
MaskPairingReading At(int second, double colourfulness, bool timed = true)
{
    MaskPairingReading reading;
    if (timed)
        reading.taken = QDateTime(QDate(2026, 5, 4), QTime(10, 0, 0)).addSecs(second);
    reading.colourfulness = colourfulness;
    return reading;
}

// What Next gave: "c0m1" for colour 0 with mask 1, "s2" for 2 alone, "-" for waiting.
std::string Take(CMaskPairingQueue& queue, bool more)
{
    WORD answer = 0;
    VARIANT colour, mask, single;
    queue.Next(answer, colour, mask, single, more);
    // Without Decided the three variants are not looked at. MoreWanted then tells a queue that
    // waits for further files from one that has nothing left.
    if (!(answer & CMaskPairingQueue::Decided))
        return (answer & CMaskPairingQueue::MoreWanted) ? "-" : "end";
    // Key makes VT_INT keys, so a colour of that type means a pair and mask holds its partner's
    // key; otherwise the decided file is in single.
    if (colour.vt == VT_INT)
        return "c" + std::to_string(colour.intVal) + "m" + std::to_string(mask.intVal);
    return "s" + std::to_string(single.intVal);
}

VARIANT Key(int n)
{
    VARIANT key;
    key.vt = VT_INT;
    key.intVal = n;
    return key;
}

struct PairingCase {
    const char* name;
    std::vector<MaskPairingReading> files;
    // Next after each file is added (more follow), then at the end until exhausted.
    std::vector<std::string> answers;
};

void PrintTo(const PairingCase& c, std::ostream* out)
{
    *out << c.name;
}

class MaskPairing : public ::testing::TestWithParam<PairingCase> {};

TEST_P(MaskPairing, DecidesAsTheFilesArrive)
{
    CMaskPairingQueue queue;
    std::vector<std::string> answers;
    const auto& files = GetParam().files;
    // Next is asked once per file, so the first answers line up with the arrivals.
    // ColourMaskColourSameSecond waits twice, gives c0m1 on the third file and leaves s2 for the
    // loop below.
    for (size_t i = 0; i < files.size(); ++i) {
        queue.Add(files[i], Key(int(i)));
        answers.push_back(Take(queue, true));
    }
    for (std::string answer = Take(queue, false); answer != "end"; answer = Take(queue, false))
        answers.push_back(answer);
    EXPECT_EQ(answers, GetParam().answers);
}

// Pairing needs a small time gap and a large colour gap. In MaskNearerToTheNextColour the mask is
// one second from colour 0 but none from colour 2, so file 0 is given alone, and c2m1 follows once
// no more files come. Two files without times can still pair on colourfulness.
INSTANTIATE_TEST_SUITE_P(
    Cases, MaskPairing,
    ::testing::Values(
        PairingCase{"ColourMaskColourSameSecond",
                    {At(0, kColour), At(0, kGrey), At(0, kColour)},
                    {"-", "-", "c0m1", "s2"}},
        PairingCase{"MaskFirstThenColour", {At(0, kGrey), At(0, kColour), At(0, kGrey)}, {"-", "-", "c1m0", "s2"}},
        PairingCase{"MaskNearerToTheNextColour",
                    {At(0, kColour), At(1, kGrey), At(1, kColour)},
                    {"-", "-", "s0", "c2m1"}},
        PairingCase{"UntimedPairAtTheEnd", {At(0, kColour, false), At(0, kGrey, false)}, {"-", "-", "c0m1"}},
        PairingCase{"SimilarColoursNeverPair", {At(0, kColour), At(0, kColour * 0.8)}, {"-", "-", "s0", "s1"}},
        PairingCase{"TwoSecondsApartDoNotPair", {At(0, kColour), At(2, kGrey)}, {"-", "-", "s0", "s1"}},
        // An unreadable file (-1) is never the far less colourful side of a colourful one
        // ... but a readable file counts as far less colourful than nothing.
        PairingCase{"UnreadableAfterColour", {At(0, kColour), At(0, -1.0)}, {"-", "-", "c0m1"}},
        PairingCase{"ColourAfterUnreadable", {At(0, -1.0), At(0, kColour)}, {"-", "-", "c1m0"}},
        PairingCase{"OneFile", {At(0, kColour)}, {"-", "s0"}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(MaskPairingQueue, AnEmptyQueueIsExhausted)
{
    // Nothing was added, so the more argument alone decides between exhausted and waiting; an
    // earlier "end" does not close the queue.
    CMaskPairingQueue queue;
    EXPECT_EQ(Take(queue, false), "end");
    EXPECT_EQ(Take(queue, true), "-");
}

// A colour photo and its black-and-white mask written as JPEG files with their shooting
// times in EXIF, read through the files alone.
TEST(MaskPairingQueue, ReadsShootingTimesAndColourfulnessFromFiles)
{
    QTemporaryDir dir;
    const auto write = [&](const QString& name, const QColor& colour, const char* taken) {
        QImage picture(120, 80, QImage::Format_RGB32);
        picture.fill(colour);
        const QString path = dir.filePath(name);
        EXPECT_TRUE(picture.save(path, "JPEG", 95));
        if (taken) {
            auto image = Exiv2::ImageFactory::open(path.toStdString());
            image->readMetadata();
            // This is a copy, so the new tag reaches the file only through setExifData and then
            // writeMetadata.
            Exiv2::ExifData exif = image->exifData();
            exif["Exif.Photo.DateTimeOriginal"] = std::string(taken);
            image->setExifData(exif);
            image->writeMetadata();
        }
        return path;
    };
    const QString photo = write(QStringLiteral("photo.jpg"), QColor(200, 40, 30), "2026:05:04 10:11:12");
    const QString mask = write(QStringLiteral("mask.jpg"), QColor(128, 128, 128), "2026:05:04 10:11:13");
    const QString plain = write(QStringLiteral("plain.jpg"), QColor(20, 160, 200), nullptr);

    const MaskPairingReading photoReading = ReadMaskPairingValues(photo);
    EXPECT_EQ(photoReading.taken, QDateTime(QDate(2026, 5, 4), QTime(10, 11, 12)));
    EXPECT_GT(photoReading.colourfulness, 0.01);
    const MaskPairingReading maskReading = ReadMaskPairingValues(mask);
    EXPECT_LT(maskReading.colourfulness, photoReading.colourfulness * 0.5);
    EXPECT_TRUE(ReadMaskPairingValues(plain).taken.isNull());
    const MaskPairingReading missing = ReadMaskPairingValues(dir.filePath(QStringLiteral("none.jpg")));
    EXPECT_TRUE(missing.taken.isNull());
    EXPECT_EQ(missing.colourfulness, -1.0);

    CMaskPairingQueue queue;
    // Here Add gets a path instead of a reading. The shooting times are one second apart, and more
    // is false because two files alone would still be answered with waiting, as in the cases
    // above.
    queue.Add(photo, Key(0));
    queue.Add(mask, Key(1));
    EXPECT_EQ(Take(queue, false), "c0m1");
}

} // namespace
