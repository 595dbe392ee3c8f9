// A picture file's EXIF orientation as an image's turns and mirrors, with the import's own
// settings done after them: the picture then shows as a viewer that honours the tag shows
// it, turned further by the import.

#include "document/images/imageprocessing.h"

#include "imaging/orientedjpeg.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <ostream>
#include <tuple>

namespace {

using orientedjpeg::Quarters;
using orientedjpeg::ShowsAs;
using orientedjpeg::Stored;
using orientedjpeg::Upright;
using orientedjpeg::WriteJpeg;

// One combination of turn and mirrors an import can ask for. The name ends up in the test's name,
// so it may hold only letters, digits and underscores.
struct ImportSettings {
    const char* name;
    LONG rotate; // quarter turns to the left
    bool horizontal;
    bool vertical;
};

// GoogleTest finds this by the argument's type and prints the name in failures instead of the raw
// bytes of the struct.
void PrintTo(const ImportSettings& c, std::ostream* out)
{
    *out << c.name;
}

const ImportSettings kImportSettings[] = {
    {"none", 0, false, false},          {"left", 1, false, false},
    {"half", 2, false, false},          {"right", 3, false, false},
    {"mirrored", 0, true, false},       {"upsideDownMirror", 0, false, true},
    {"leftMirrored", 1, true, false},   {"rightBothMirrors", 3, true, true},
};

// Whatever is not set here, sharpening included, keeps its default.
CImageProcessing Settings(const ImportSettings& c)
{
    CImageProcessing processing;
    processing.Rotate = c.rotate;
    processing.FlipHorizontal = c.horizontal;
    processing.FlipVertical = c.vertical;
    return processing;
}

class FileOrientation : public testing::TestWithParam<std::tuple<int, ImportSettings>> {
protected:
    QTemporaryDir m_folder;
};

// Two ways must lead to the same picture. One turns the stored pixels by the file's orientation
// and the import's settings combined; the other takes the picture already upright and applies the
// import's settings alone. The order matters because a turn and a mirror do not commute.
TEST_P(FileOrientation, ShowsUprightThenTurnedByTheImport)
{
    const int value = std::get<0>(GetParam());
    const CImageProcessing import = Settings(std::get<1>(GetParam()));
    const QString path = m_folder.filePath(QStringLiteral("photo.jpg"));
    WriteJpeg(path, Quarters(), value);
    // Checks the written file first, so that a missing tag is not mistaken for a wrong turn.
    ASSERT_EQ(ReadExifOrientation(path), value);

    // The last argument of ApplyOrientationToQImage is the direction: 1 applies the settings, -1
    // takes them back.
    const CImageProcessing settings = WithFileOrientation(import, OrientationOfExifValue(value));
    const QImage expected = ApplyOrientationToQImage(Upright(path), import, 1);
    EXPECT_TRUE(ShowsAs(ApplyOrientationToQImage(Stored(path), settings, 1), expected));
    // The settings undo exactly: the stores keep the picture as it came.
    EXPECT_TRUE(ShowsAs(ApplyOrientationToQImage(expected, settings, -1), Stored(path)));
    // The import's look-up table and sharpening pass unchanged.
    EXPECT_EQ(settings.Sharpen.On, import.Sharpen.On);
}

// Range leaves out its end, so the tags are 1 to 8. With eight import settings that makes 64
// tests.
INSTANTIATE_TEST_SUITE_P(AllTagsAndImportTurns, FileOrientation,
                         testing::Combine(testing::Range(1, 9), testing::ValuesIn(kImportSettings)),
                         [](const testing::TestParamInfo<std::tuple<int, ImportSettings>>& info) {
                             // Gives names such as tag6_left, which tell the failing pair without
                             // looking up an index.
                             return "tag" + std::to_string(std::get<0>(info.param)) + "_" +
                                    std::get<1>(info.param).name;
                         });

// The path and the file's bytes have to give the same answer. The loop starts at 0, the value that
// also stands for no orientation.
TEST(FileOrientationTag, ReadsTheTagFromFilesAndBytes)
{
    QTemporaryDir folder;
    for (int value = 0; value <= 8; ++value) {
        const QString path = folder.filePath(QStringLiteral("tag%1.jpg").arg(value));
        WriteJpeg(path, Quarters(QSize(16, 8)), value);
        EXPECT_EQ(ReadExifOrientation(path), value) << value;
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        EXPECT_EQ(ReadExifOrientation(file.readAll()), value) << value;
    }
}

// Whatever cannot be read as a tag from 1 to 8 comes back as 0, and 0 means upright. So a tag of
// 9, a text named as a picture and a missing file all leave the image unturned instead of raising.
TEST(FileOrientationTag, AValueOutsideTheTagsRangeOrNoPictureGivesNone)
{
    QTemporaryDir folder;
    const QString odd = folder.filePath(QStringLiteral("odd.jpg"));
    WriteJpeg(odd, Quarters(QSize(16, 8)), 9);
    EXPECT_EQ(ReadExifOrientation(odd), 0);
    EXPECT_TRUE(OrientationOfExifValue(9).IsUpright());
    EXPECT_TRUE(OrientationOfExifValue(0).IsUpright());

    const QString text = folder.filePath(QStringLiteral("notes.jpg"));
    QFile file(text);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("not a picture");
    // Closing writes out the buffered text before the reader opens the file by its path.
    file.close();
    EXPECT_EQ(ReadExifOrientation(text), 0);
    EXPECT_EQ(ReadExifOrientation(folder.filePath(QStringLiteral("missing.jpg"))), 0);
    // A JPEG start marker and the first byte of the next marker, then the end: the reader must
    // stop at the end of the data.
    EXPECT_EQ(ReadExifOrientation(QByteArray("\xff\xd8\xff", 3)), 0);
}

} // namespace
