/*
 * Checks vector pictures in three formats, SVG, WMF and EMF, made from generated bytes: loading,
 * drawing into a target rectangle, saving to a stream and loading back, and refusing bad input.
 * The parameterised tests run once per format, with the size and colour expected for it. Form
 * builds the stream layout by hand, so saved bytes are compared with a layout the picture did not
 * write itself. Tests of refused input also check that the picture still is what it was before.
 */
#include "metafilebuilders.h"
#include "picturehelpers.h"

#include <QFile>
#include <QPainter>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace ovuImage;
using namespace picturetest;

namespace {

// The one code expected for unusable content, whether it comes from a stream or from a file.
const HRESULT E_BAD_DATA = HRESULT_FROM_WIN32(ERROR_INVALID_DATA);

// The format is the number written into the saved form: 1 for SVG, 2 for WMF, 3 for EMF. The size
// is in pixels at 96 dpi.
struct VectorCase {
    const char* name;
    QByteArray bytes;
    quint16 format;
    QSize size;
    QRgb colour;
};

// GoogleTest finds this by argument-dependent lookup and prints the name in its messages instead
// of the raw bytes of the struct.
void PrintTo(const VectorCase& c, std::ostream* os)
{
    *os << c.name;
}

VectorImagePtr NewVector()
{
    VectorImagePtr vector;
    EXPECT_EQ(CreateVectorImage(&vector), S_OK);
    return vector;
}

QSize SizeOf(const VectorImagePtr& vector)
{
    // An empty picture is 0 x 0, so -1 shows a size that was never written.
    LONG w = -1, h = -1;
    EXPECT_EQ(vector->GetWidth(&w), S_OK);
    EXPECT_EQ(vector->GetHeight(&h), S_OK);
    return QSize(w, h);
}

QByteArray Saved(const VectorImagePtr& vector)
{
    std::shared_ptr<IVectorPersist> persist;
    EXPECT_EQ(QueryInterface(vector, &persist), S_OK);
    QByteArray bytes;
    CBytes_IStream stream(&bytes);
    EXPECT_EQ(persist->Save(&stream, 0), S_OK);
    return bytes;
}

// The bytes are taken by value because the stream wants a pointer to an array it may change; the
// caller's form stays as it was.
HRESULT LoadSaved(const VectorImagePtr& vector, QByteArray bytes, ULONGLONG* position = nullptr)
{
    std::shared_ptr<IVectorPersist> persist;
    EXPECT_EQ(QueryInterface(vector, &persist), S_OK);
    CBytes_IStream stream(&bytes);
    const HRESULT hr = persist->Load(&stream, 0);
    // A seek by 0 from the current place moves nothing and reports how far Load has read.
    if (position)
        stream.Seek(0, STREAM_SEEK_CUR, position);
    return hr;
}

// The count is given apart from the bytes so that a test can make the two disagree.
QByteArray Form(quint16 version, quint16 format, quint32 count, const QByteArray& bytes)
{
    QByteArray out("OVVI");
    PutU16(out, version);
    PutU16(out, format);
    PutU32(out, count);
    return out + bytes;
}

QImage Drawn(const VectorImagePtr& vector, const QSize& canvas, const QRectF& target)
{
    QImage image(canvas, QImage::Format_ARGB32);
    // A new QImage has undefined pixels; the white ground shows where nothing was drawn.
    image.fill(Qt::white);
    QPainter painter(&image);
    EXPECT_EQ(vector->Draw(&painter, target), S_OK);
    // The painter has to let go of the image before it is returned.
    painter.end();
    return image;
}

} // namespace

class VectorFiles : public ::testing::TestWithParam<VectorCase> {
protected:
    // The default name has no suffix, so the format has to be recognised from the bytes. The file
    // is closed when the function returns, before anyone loads it.
    QString Write(const QByteArray& bytes, const QString& name = QStringLiteral("picture"))
    {
        const QString path = m_dir.filePath(name);
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
        return path;
    }
    QTemporaryDir m_dir;
};

TEST_P(VectorFiles, LoadsAtNinetySixDpiAndDrawsScaledIntoTheTarget)
{
    const VectorCase& c = GetParam();
    VectorImagePtr vector = NewVector();
    ASSERT_EQ(vector->LoadFile(Write(c.bytes)), S_OK);
    EXPECT_EQ(SizeOf(vector), c.size);
    // The target covers x 20 to 59 and y 10 to 39, and two of the points lie near its opposite
    // corners. Unscaled, the 30 x 20 SVG would end before (55, 35), and the 96 x 48 WMF would
    // reach down over (40, 50).
    const QImage image = Drawn(vector, QSize(80, 60), QRectF(20, 10, 40, 30));
    EXPECT_EQ(image.pixel(40, 25), c.colour);
    EXPECT_EQ(image.pixel(25, 15), c.colour);
    EXPECT_EQ(image.pixel(55, 35), c.colour);
    EXPECT_EQ(image.pixel(10, 25), qRgb(255, 255, 255)); // left of the target
    EXPECT_EQ(image.pixel(40, 50), qRgb(255, 255, 255)); // below it
}

TEST_P(VectorFiles, TheSavedFormIsTheFileBehindAHeaderAndLoadsBackToTheSamePicture)
{
    const VectorCase& c = GetParam();
    VectorImagePtr vector = NewVector();
    ASSERT_EQ(vector->LoadFile(Write(c.bytes)), S_OK);
    const QByteArray saved = Saved(vector);
    // The file's bytes are kept as they are, not written anew from what was parsed.
    EXPECT_EQ(saved, Form(1, c.format, quint32(c.bytes.size()), c.bytes));
    EXPECT_EQ(Saved(vector), saved);

    VectorImagePtr again = NewVector();
    ULONGLONG position = 0;
    // The extra bytes catch a reader that takes everything up to the end of the stream instead of
    // the count.
    ASSERT_EQ(LoadSaved(again, saved + "trailing", &position), S_OK);
    EXPECT_EQ(position, ULONGLONG(saved.size())); // nothing read past the form
    EXPECT_EQ(SizeOf(again), c.size);
    EXPECT_EQ(Saved(again), saved);
    EXPECT_EQ(Drawn(again, QSize(20, 20), QRectF(0, 0, 20, 20)).pixel(10, 10), c.colour);

    VectorImagePtr copy = NewVector();
    // The source was itself loaded from a stream, so the original bytes must survive that way in
    // as well as the copy.
    ASSERT_EQ(copy->CopyFrom(again.get()), S_OK);
    EXPECT_EQ(Saved(copy), saved);
}

TEST_P(VectorFiles, EveryCutOfTheSavedFormIsRefusedAndLeavesThePicture)
{
    const VectorCase& c = GetParam();
    VectorImagePtr source = NewVector();
    ASSERT_EQ(source->LoadFile(Write(c.bytes)), S_OK);
    const QByteArray saved = Saved(source);
    VectorImagePtr target = NewVector();
    // A picture of another size and colour, so that even a partial takeover would change its saved
    // form.
    ASSERT_EQ(target->LoadFile(Write(FilledSvg(7, 5, "black"), "other.svg")), S_OK);
    const QByteArray before = Saved(target);
    // Runs from the empty stream to one byte short of the whole form, through the header and the
    // picture's bytes.
    for (int cut = 0; cut < saved.size(); ++cut) {
        ASSERT_EQ(LoadSaved(target, saved.left(cut)), E_BAD_DATA) << "cut at " << cut;
        ASSERT_EQ(Saved(target), before) << "cut at " << cut;
    }
}

// Metafile colours have red in the low byte, unlike qRgb: 0x000000FF is expected as qRgb(255, 0,
// 0). The WMF's height of 720 units at 1440 per inch gives 720 / 1440 * 96 = 48 pixels.
INSTANTIATE_TEST_SUITE_P(
    Formats, VectorFiles,
    ::testing::Values(VectorCase{"Svg", FilledSvg(30, 20, "#0000ff"), 1, QSize(30, 20), qRgb(0, 0, 255)},
                      // 1440 units per inch: 1440 x 720 units are one inch by half an inch.
                      VectorCase{"Wmf", FilledWmf(1440, 720, 1440, 0x000000FF), 2, QSize(96, 48), qRgb(255, 0, 0)},
                      VectorCase{"Emf", FilledEmf(100, 50, 0x0000FF00), 3, QSize(100, 50), qRgb(0, 255, 0)}),
    [](const ::testing::TestParamInfo<VectorCase>& info) { return std::string(info.param.name); });

TEST(VectorPersist, RefusesFormsThatAreNotItsOwn)
{
    const QByteArray svg = FilledSvg(4, 4, "red");
    const quint32 n = quint32(svg.size());
    const QByteArray wmf = FilledWmf(100, 100, 1440, 0xFF);
    struct Bad {
        const char* why;
        QByteArray bytes;
    };
    QByteArray magic = Form(1, 1, n, svg);
    magic[3] = 'X';
    // Format and bytes have to agree: 0 goes with no bytes, 1 to 3 need some, and they must really
    // be of that format.
    const Bad cases[] = {
        {"magic", magic},
        {"version", Form(2, 1, n, svg)},
        {"format", Form(1, 4, n, svg)},
        {"empty format with bytes", Form(1, 0, n, svg)},
        {"format without bytes", Form(1, 1, 0, QByteArray())},
        {"count over the limit", Form(1, 1, 0x04000001, svg)},
        {"count longer than the stream", Form(1, 1, 0x7FFFFFF, svg)},
        {"metafile bytes that are SVG", Form(1, 2, n, svg)},
        {"SVG bytes that are not", Form(1, 1, 4, "abcd")},
        {"EMF bytes that are a WMF", Form(1, 3, quint32(wmf.size()), wmf)},
    };
    for (const Bad& bad : cases) {
        // A new picture for each case, so a size of 0 x 0 afterwards means nothing was taken over.
        VectorImagePtr vector = NewVector();
        EXPECT_EQ(LoadSaved(vector, bad.bytes), E_BAD_DATA) << bad.why;
        EXPECT_EQ(SizeOf(vector), QSize(0, 0)) << bad.why;
    }
}

TEST(VectorPersist, AnEmptyPictureSavesAndLoadsAsEmpty)
{
    VectorImagePtr empty = NewVector();
    const QByteArray saved = Saved(empty);
    // Emptiness has a form of its own, format 0 with a count of 0, and loading it succeeds.
    EXPECT_EQ(saved, Form(1, 0, 0, QByteArray()));
    VectorImagePtr vector = NewVector();
    ASSERT_EQ(LoadSaved(vector, saved), S_OK);
    EXPECT_EQ(SizeOf(vector), QSize(0, 0));
    QImage image(4, 4, QImage::Format_ARGB32);
    QPainter painter(&image);
    EXPECT_EQ(vector->Draw(&painter, QRectF(0, 0, 4, 4)), E_FAIL);
    // The picture is empty here too, so the missing painter is reported before the missing
    // content.
    EXPECT_EQ(vector->Draw(nullptr, QRectF(0, 0, 4, 4)), E_POINTER);
}

TEST(VectorImage, FilesThatAreNoVectorPictureFailAndLeaveThePicture)
{
    QTemporaryDir dir;
    const auto write = [&dir](const QString& name, const QByteArray& bytes) {
        QFile file(dir.filePath(name));
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
        return file.fileName();
    };
    VectorImagePtr vector = NewVector();
    // The 9 x 8 picture that every failed load below must leave in place.
    ASSERT_EQ(vector->LoadFile(write("good.svg", FilledSvg(9, 8, "red"))), S_OK);
    QByteArray truncatedWmf = FilledWmf(1440, 720, 1440, 0xFF);
    truncatedWmf.chop(20);
    // These fail for different reasons: a picture that is not a vector one, no bytes at all, a
    // width of 70000, and metafiles that end too early.
    const QString bad[] = {
        write("photo.png", Encode(Pattern(4, 4))),
        write("empty.svg", QByteArray()),
        write("huge.svg", FilledSvg(70000, 10, "red")),
        write("cut.wmf", truncatedWmf),
        write("cut.emf", FilledEmf(10, 10, 0xFF).left(100)),
    };
    for (const QString& path : bad) {
        EXPECT_EQ(vector->LoadFile(path), E_BAD_DATA) << path.toStdString();
        EXPECT_EQ(SizeOf(vector), QSize(9, 8)) << path.toStdString();
    }
    // A missing file and a missing folder have codes of their own, apart from the one for bad
    // content.
    EXPECT_EQ(vector->LoadFile(dir.filePath("missing.svg")), HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND));
    EXPECT_EQ(vector->LoadFile(dir.filePath("gone/missing.svg")), HRESULT_FROM_WIN32(ERROR_PATH_NOT_FOUND));
}
