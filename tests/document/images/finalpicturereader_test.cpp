#include "document/images/finalpicturereader.h"

#include "finalpicturereference.h"

#include "foundation/comerror.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <functional>
#include <thread>

namespace {

using finaltest::ProfileKeyOf;
using finaltest::ViewsKeyedPicture;

// The first pixel (in reading order) where two pictures differ, for the failure message.
QString FirstDifference(const QImage& a, const QImage& b)
{
    if (a.size() != b.size() || a.format() != b.format())
        return QStringLiteral("%1x%2 format %3 against %4x%5 format %6")
            .arg(a.width())
            .arg(a.height())
            .arg(int(a.format()))
            .arg(b.width())
            .arg(b.height())
            .arg(int(b.format()));
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x)
            if (a.pixel(x, y) != b.pixel(x, y))
                return QStringLiteral("(%1, %2): %3 against %4")
                    .arg(x)
                    .arg(y)
                    .arg(a.pixel(x, y), 8, 16)
                    .arg(b.pixel(x, y), 8, 16);
    return QString();
}

// A linked green-screen portrait read as the final picture of a keyed image, whichever way
// the reader takes (one pass from the file where nothing stands between reading and keying,
// the steps one by one elsewhere), gives what the views' cache makes, every pixel and alpha.
TEST(FinalPictureReader, AKeyedLinkedPictureReadsAsTheViewsKeyItPixelForPixel)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const testsupport::GreenScreen screen(QSize(240, 180));
    const QString bmp = dir.filePath(QStringLiteral("portrait.bmp"));
    const QString png = dir.filePath(QStringLiteral("portrait.png"));
    ASSERT_TRUE(screen.pixels.save(bmp, "BMP"));
    ASSERT_TRUE(screen.pixels.save(png, "PNG"));
    const QString jpeg = dir.filePath(QStringLiteral("portrait.jpg"));
    ASSERT_TRUE(screen.pixels.save(jpeg, "JPEG", 90));
    // Large enough that its rows are keyed on other cores while it decodes.
    const QString largeJpeg = dir.filePath(QStringLiteral("large.jpg"));
    ASSERT_TRUE(testsupport::GreenScreen(QSize(700, 523)).pixels.save(largeJpeg, "JPEG", 90));
    const ChromaKey profileKey = ProfileKeyOf(screen.pixels);

    struct Case {
        const char* name;
        QString file;
        QSize cover;
        std::function<void(CFinalPictureSource&)> settle;
    };
    const QSize large(400, 400), small(120, 120);
    const std::vector<Case> cases{
        {"profile key on a BMP", bmp, large, [](CFinalPictureSource&) {}},
        {"no cell size", bmp, QSize(), [](CFinalPictureSource&) {}},
        {"a cell the picture's own size", bmp, QSize(240, 180), [](CFinalPictureSource&) {}},
        {"a fine rotation", bmp, large, [](CFinalPictureSource& s) { s.Rotation = 45; }},
        {"a colour correction", bmp, large,
         [](CFinalPictureSource& s) { s.Correction = CColorCorrect(20, -20, 0, 10, 5, 0); }},
        {"reduced for a smaller cell", bmp, small, [](CFinalPictureSource&) {}},
        {"turned a quarter", bmp, large, [](CFinalPictureSource& s) { s.Processing.Rotate = 1; }},
        {"mirrored", bmp, large, [](CFinalPictureSource& s) { s.Processing.FlipHorizontal = true; }},
        {"sharpening, never applied to the draft", bmp, large, [](CFinalPictureSource& s) { s.Processing.Sharpen.On = true; }},
        {"drawn regions", bmp, large,
         [](CFinalPictureSource& s) { s.Chroma.Garbage = {ChromaKeySample{1, 0, 0, 60, 60}}; }},
        {"spill replaced by the mean kept colour", bmp, large,
         [](CFinalPictureSource& s) { s.Chroma.Profile += " spill=2"; }},
        {"a profile key without a profile", bmp, large, [](CFinalPictureSource& s) { s.Chroma.Profile = ""; }},
        {"a PNG", png, large, [](CFinalPictureSource&) {}},
        {"a JPEG", jpeg, large, [](CFinalPictureSource&) {}},
        {"a JPEG reduced", jpeg, small, [](CFinalPictureSource&) {}},
        {"a large JPEG", largeJpeg, QSize(800, 800), [](CFinalPictureSource&) {}},
        {"a hue key", bmp, large,
         [](CFinalPictureSource& s) {
             s.Chroma.Kind = 0;
             s.Chroma.ColourWord = 1;
         }},
        {"the key off", bmp, large, [](CFinalPictureSource& s) { s.Chroma.IsOn = false; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CFinalPictureSource source;
        source.File = c.file;
        source.Chroma = profileKey;
        c.settle(source);
        const QImage expected =
            ViewsKeyedPicture(source.File, source.Processing, source.Correction, source.Chroma, source.Rotation, c.cover);
        ASSERT_FALSE(expected.isNull());
        QImage read;
        std::thread worker([&] { read = ReadFinalPicture(source, c.cover); });
        worker.join();
        ASSERT_FALSE(read.isNull());
        EXPECT_EQ(read.format(), expected.format());
        EXPECT_TRUE(read == expected) << FirstDifference(read, expected).toStdString();
    }

    // The matte comes as alpha: the screen is taken out, the subject kept; unkeyed, all stays.
    CFinalPictureSource source;
    source.File = bmp;
    source.Chroma = profileKey;
    const QImage keyed = ReadFinalPicture(source, large);
    ASSERT_FALSE(keyed.isNull());
    EXPECT_EQ(qAlpha(keyed.pixel(2, 2)), 0);
    EXPECT_EQ(qAlpha(keyed.pixel(120, 90)), 255);
    source.Chroma.IsOn = false;
    EXPECT_EQ(qAlpha(ReadFinalPicture(source, large).pixel(2, 2)), 255);
}

// A file that is not there, or not a picture, gives no picture by either way; a profile the
// engine refuses raises as the keying step raises.
TEST(FinalPictureReader, AKeyedFileThatDoesNotReadGivesNoPicture)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const testsupport::GreenScreen screen(QSize(64, 48));
    CFinalPictureSource source;
    source.Chroma = ProfileKeyOf(screen.pixels);
    source.File = dir.filePath(QStringLiteral("none.bmp"));
    EXPECT_TRUE(ReadFinalPicture(source, QSize(100, 100)).isNull());

    source.File = dir.filePath(QStringLiteral("cut.bmp"));
    ASSERT_TRUE(screen.pixels.save(source.File, "BMP"));
    QFile cut(source.File);
    ASSERT_TRUE(cut.resize(200));
    EXPECT_TRUE(ReadFinalPicture(source, QSize(100, 100)).isNull());

    source.File = dir.filePath(QStringLiteral("whole.bmp"));
    ASSERT_TRUE(screen.pixels.save(source.File, "BMP"));
    source.Chroma.Profile = "inner=0.1";
    EXPECT_THROW(ReadFinalPicture(source, QSize(100, 100)), _com_error);
}

} // namespace
