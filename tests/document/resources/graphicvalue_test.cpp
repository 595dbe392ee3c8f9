// Graphic values: what each constructor holds, that values share their pictures, and the
// identity key: which bytes it digests, when it is computed and that it is kept.

#include "document/store/graphictypes.h"

#include "foundation/comerror.h"
#include "platform/storage/bytestreams.h"

#include <QBuffer>
#include <QCryptographicHash>
#include <QFile>
#include <QImage>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace {

// Writes the image as a PNG into memory and loads it through IImageExtended, so the tests work on
// a picture decoded from an encoded stream. Each call returns a new picture object, even for equal
// images.
ovuImage::ImagePtr Picture(const QImage& image)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "png");
    ovuImage::ImagePtr picture;
    EXPECT_EQ(ovuImage::CreateImage(&picture), S_OK);
    std::shared_ptr<ovuImage::IImageExtended> extended;
    EXPECT_EQ(ovuImage::QueryInterface(picture, &extended), S_OK);
    CBytes_IStream stream(&bytes);
    EXPECT_EQ(extended->LoadEncodedFromStream(&stream, 0), S_OK);
    return picture;
}

// Equal seeds give equal pixels, and a changed seed shifts red and blue at every pixel. With seed
// 0, pixel (7, 1) has red 280 & 0xFF = 24, green 30 and blue 7; with seed 1 it has 25, 30 and 8.
// Green needs no masking, since y stops at 7 and 7 * 30 = 210.
ovuImage::ImagePtr Colours(int seed = 0)
{
    QImage image(12, 8, QImage::Format_RGB32);
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            image.setPixel(x, y, qRgb((x * 40 + seed) & 0xFF, y * 30, (x * y + seed) & 0xFF));
    return Picture(image);
}

// A ramp from left to right, the same in each row. The brightest column is 11 * 20 = 220, so
// nothing wraps.
ovuImage::ImagePtr Grey()
{
    QImage image(12, 8, QImage::Format_Grayscale8);
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            image.setPixel(x, y, qRgb(x * 20, x * 20, x * 20));
    return Picture(image);
}

// Expected key bytes come from the picture's own encoder rather than from stored files, so the key
// tests check which bytes are digested and do not depend on what the encoder writes.
QByteArray Encoded(const ovuImage::ImagePtr& picture, LONG fileType, LONG quality)
{
    std::shared_ptr<ovuImage::IImageExtended> extended;
    EXPECT_EQ(ovuImage::QueryInterface(picture, &extended), S_OK);
    QByteArray bytes;
    CBytes_IStream stream(&bytes);
    EXPECT_EQ(extended->SaveEncodedToStream(&stream, fileType, 0, quality), S_OK);
    return bytes;
}

// An MD5 digest has 16 bytes, so the key must have room for at least that many.
GraphicKey Md5(const QByteArray& bytes)
{
    const QByteArray digest = QCryptographicHash::hash(bytes, QCryptographicHash::Md5);
    GraphicKey key;
    std::copy(digest.begin(), digest.end(), key.begin());
    return key;
}

// A zero key passed to a constructor means that none is known yet, and GetKey then computes one. A
// non-zero key such as kGiven is returned as it stands.
const GraphicKey kZero = {};
const GraphicKey kGiven = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16};

// Reaches the bitmap through the drawing object instead of the value's own field, so a test can
// check that both lead to one picture. The result is null when the object does not offer
// IBitmapDrawObject.
ovuImage::ImagePtr DrawnBitmap(const CGraphicValue& value)
{
    std::shared_ptr<ovuImage::IBitmapDrawObject> object;
    ovuImage::ImagePtr picture;
    if (SUCCEEDED(ovuImage::QueryInterface(value.drawObject, &object))) {
        EXPECT_EQ(object->GetImage(&picture), S_OK);
    }
    return picture;
}

// A vector picture whose saved form is scripted; without `persists` it offers no
// IVectorPersist.
class ScriptedVector : public ovuImage::IVectorImage {
public:
    HRESULT GetWidth(LONG* width) override { return *width = 10, S_OK; }
    HRESULT GetHeight(LONG* height) override { return *height = 10, S_OK; }
    HRESULT CopyFrom(IVectorImage*) override { return E_NOTIMPL; }
    HRESULT LoadFile(const QString&) override { return E_NOTIMPL; }
    HRESULT Draw(QPainter*, const QRectF&) override { return E_NOTIMPL; }
};

// Offers IVectorPersist beside IVectorImage, so a query for the saved form succeeds. A test sets
// saveResult before asking for a key, and reads saves afterwards to see how often the form was
// written.
class PersistingVector final : public ScriptedVector, public ovuImage::IVectorPersist {
public:
    HRESULT saveResult = S_OK;
    int saves = 0;
    HRESULT Save(IStream* stream, LONG reserved) override
    {
        // Counted before the result is chosen, so a failing save counts too.
        ++saves;
        EXPECT_EQ(reserved, 0);
        // The length 11 leaves out the terminating zero, which makes the stream's bytes equal to
        // those of the QByteArray "vector form" in the expected digest.
        return FAILED(saveResult) ? saveResult : stream->Write("vector form", 11, nullptr);
    }
    HRESULT Load(IStream*, LONG) override { return E_NOTIMPL; }
};

struct ConstructorCase {
    const char* name;
    // Gets both pictures in each case and uses just those its constructor takes; color and hasMask
    // below say what the value must then hold.
    std::function<CGraphicValue(const ovuImage::ImagePtr& bitmap, const ovuImage::ImagePtr& mask)> make;
    DWORD color;
    bool hasMask;
};

void PrintTo(const ConstructorCase& c, std::ostream* out) { *out << c.name; }

class GraphicValueBitmap : public ::testing::TestWithParam<ConstructorCase> {};

TEST_P(GraphicValueBitmap, HoldsTheSharedBitmapItsTransparencyAndADrawingObjectOfIt)
{
    const ConstructorCase& c = GetParam();
    const ovuImage::ImagePtr bitmap = Colours(), mask = Grey();
    const CGraphicValue value = c.make(bitmap, mask);
    EXPECT_EQ(value.kind, CGraphicValue::Bitmap);
    EXPECT_EQ(value.bitmap, bitmap);
    EXPECT_EQ(value.vectorImage, nullptr);
    EXPECT_EQ(value.transparencyColor, c.color);
    EXPECT_EQ(value.mask, c.hasMask ? mask : nullptr);
    // Asserted, not just expected, because DrawnBitmap goes on to query this object.
    ASSERT_NE(value.drawObject, nullptr);
    EXPECT_EQ(DrawnBitmap(value), bitmap);
    // Reads the field and not GetKey, which shows that the constructor itself stored the key.
    EXPECT_EQ(value.key, kGiven);
}

// Each lambda selects one constructor overload by its argument types; the DWORD cast marks the
// number as a colour. Cases without a colour expect NO_COLOR, not 0, because 0 is a colour of its
// own.
INSTANTIATE_TEST_SUITE_P(
    Constructors, GraphicValueBitmap,
    ::testing::Values(
        ConstructorCase{"bitmap", [](auto& b, auto&) { return CGraphicValue(b, kGiven); }, ovuImage::NO_COLOR, false},
        ConstructorCase{"colour", [](auto& b, auto&) { return CGraphicValue(b, DWORD(0x00112233), kGiven); },
                        0x00112233, false},
        ConstructorCase{"mask", [](auto& b, auto& m) { return CGraphicValue(b, m, kGiven); }, ovuImage::NO_COLOR, true},
        ConstructorCase{"colour and mask",
                        [](auto& b, auto& m) {
                            return CGraphicValue(b, CGraphicValue::Transparency{0x00445566, m}, kGiven);
                        },
                        0x00445566, true}),
    [](const ::testing::TestParamInfo<ConstructorCase>& info) {
        std::string name = info.param.name;
        // Test names may not contain spaces, so "colour and mask" becomes "colour_and_mask".
        for (char& ch : name)
            if (ch == ' ')
                ch = '_';
        return name;
    });

TEST(GraphicValue, TheEmptyValueHoldsNothingAndHasNoKey)
{
    CGraphicValue value;
    EXPECT_EQ(value.kind, CGraphicValue::Empty);
    EXPECT_EQ(value.drawObject, nullptr);
    EXPECT_EQ(value.bitmap, nullptr);
    EXPECT_EQ(value.vectorImage, nullptr);
    EXPECT_EQ(value.mask, nullptr);
    EXPECT_EQ(value.transparencyColor, ovuImage::NO_COLOR);
    EXPECT_EQ(value.GetKey(), kZero);
}

TEST(GraphicValue, ANullPictureGivesItsKindWithoutADrawingObjectOrKey)
{
    // The typed null pointer selects the overload, so the kind is known even without a picture.
    CGraphicValue bitmap(ovuImage::ImagePtr(), kZero);
    EXPECT_EQ(bitmap.kind, CGraphicValue::Bitmap);
    EXPECT_EQ(bitmap.drawObject, nullptr);
    EXPECT_EQ(bitmap.GetKey(), kZero);

    CGraphicValue vector(ovuImage::VectorImagePtr(), kZero);
    EXPECT_EQ(vector.kind, CGraphicValue::Vector);
    EXPECT_EQ(vector.drawObject, nullptr);
    EXPECT_EQ(vector.GetKey(), kZero);
}

TEST(GraphicValue, AVectorValueHoldsTheSharedPictureAndNoTransparency)
{
    const auto vector = std::make_shared<PersistingVector>();
    const CGraphicValue value(ovuImage::VectorImagePtr(vector), kGiven);
    EXPECT_EQ(value.kind, CGraphicValue::Vector);
    EXPECT_EQ(value.vectorImage, vector);
    EXPECT_EQ(value.bitmap, nullptr);
    EXPECT_EQ(value.mask, nullptr);
    EXPECT_EQ(value.transparencyColor, ovuImage::NO_COLOR);
    std::shared_ptr<ovuImage::IVectorDrawObject> object;
    // Asserted because GetVector is called through the result.
    ASSERT_EQ(ovuImage::QueryInterface(value.drawObject, &object), S_OK);
    ovuImage::VectorImagePtr drawn;
    EXPECT_EQ(object->GetVector(&drawn), S_OK);
    EXPECT_EQ(drawn, vector);
}

TEST(GraphicValue, ValuesBuiltFromOneBitmapShareIt)
{
    const ovuImage::ImagePtr bitmap = Colours();
    const CGraphicValue first(bitmap, kZero);
    const CGraphicValue second(bitmap, DWORD(0x00FF00FF), kZero);
    // The change is made through the first value and read back through the second one's drawing
    // object, which works only if both refer to the same bitmap.
    EXPECT_EQ(first.bitmap->SetMaskColor(0x00010203), S_OK);
    ovuImage::COLORREF seen = 0;
    EXPECT_EQ(DrawnBitmap(second)->GetMaskColor(&seen), S_OK);
    EXPECT_EQ(seen, 0x00010203u);

    CGraphicValue copy;
    // Assignment takes over the same drawing object instead of building a new one. The
    // transparency colour belongs to the value, so the mask colour set on the bitmap above leaves
    // it alone.
    copy = second;
    EXPECT_EQ(copy.drawObject, second.drawObject);
    EXPECT_EQ(copy.bitmap, bitmap);
    EXPECT_EQ(copy.transparencyColor, 0x00FF00FFu);
}

struct KeyCase {
    const char* name;
    DWORD color;
    bool withMask;
    // The colour's part of the digested bytes, written out by hand so that byte order is checked
    // independently.
    QByteArray colorBytes;
};

void PrintTo(const KeyCase& c, std::ostream* out) { *out << c.name; }

class GraphicValueKey : public ::testing::TestWithParam<KeyCase> {};

// The bitmap as a JPEG file of quality 2, the colour as 4 little-endian bytes, then the
// mask as a PNG file.
TEST_P(GraphicValueKey, DigestsTheBitmapTheColourAndTheMask)
{
    const KeyCase& c = GetParam();
    const ovuImage::ImagePtr bitmap = Colours(), mask = Grey();
    CGraphicValue value(bitmap, CGraphicValue::Transparency{c.color, c.withMask ? mask : nullptr}, kZero);
    QByteArray digested = Encoded(bitmap, ovuImage::FILETYPE_JPEG, 2) + c.colorBytes;
    if (c.withMask)
        digested += Encoded(mask, ovuImage::FILETYPE_PNG, -1);
    EXPECT_EQ(value.GetKey(), Md5(digested));
    // GetKey must run first: the value was built with a zero key, and this checks that the
    // computed one was stored.
    EXPECT_EQ(value.key, Md5(digested));
}

// NO_COLOR is digested as four FF bytes, not left out. 0x00112233 becomes 33 22 11 00, and its
// explicit length of 4 is needed because the text would otherwise end at the zero byte.
INSTANTIATE_TEST_SUITE_P(Keys, GraphicValueKey,
                         ::testing::Values(KeyCase{"none", ovuImage::NO_COLOR, false, QByteArray(4, '\xFF')},
                                           KeyCase{"colour", 0x00112233, false, QByteArray("\x33\x22\x11\x00", 4)},
                                           KeyCase{"mask", ovuImage::NO_COLOR, true, QByteArray(4, '\xFF')}),
                         [](const ::testing::TestParamInfo<KeyCase>& info) { return std::string(info.param.name); });

TEST(GraphicValue, TheKeyFollowsTheContentNotThePictureObject)
{
    CGraphicValue one(Colours(), kZero), same(Colours(), kZero), other(Colours(1), kZero);
    // Colour 0 must differ from no colour: it adds 00 00 00 00 to the digest where the plain value
    // adds FF FF FF FF.
    CGraphicValue masked(Colours(), Grey(), kZero), coloured(Colours(), DWORD(0), kZero);
    EXPECT_NE(one.GetKey(), kZero);
    EXPECT_EQ(same.GetKey(), one.GetKey());
    EXPECT_NE(other.GetKey(), one.GetKey());
    EXPECT_NE(masked.GetKey(), one.GetKey());
    EXPECT_NE(coloured.GetKey(), one.GetKey());
}

TEST(GraphicValue, AGivenKeyIsKeptAndAComputedOneIsNotComputedAgain)
{
    const ovuImage::ImagePtr bitmap = Colours();
    CGraphicValue given(bitmap, kGiven);
    EXPECT_EQ(given.GetKey(), kGiven);

    CGraphicValue computed(bitmap, kZero);
    const GraphicKey first = computed.GetKey();
    // Copied after the key was computed, so the copy carries it along.
    const CGraphicValue copy = computed;
    EXPECT_EQ(copy.key, first);
    // A changed picture would give another digest; the value keeps the one it made.
    EXPECT_EQ(bitmap->Rotate(0.25f), S_OK);
    EXPECT_EQ(computed.GetKey(), first);
    // A fresh value of the same bitmap gets another key, which proves that the rotation did change
    // the digested bytes and that the line above really saw a kept key.
    EXPECT_NE(CGraphicValue(bitmap, kZero).GetKey(), first);
}

TEST(GraphicValue, AVectorKeyDigestsItsSavedFormOnce)
{
    const auto vector = std::make_shared<PersistingVector>();
    CGraphicValue value(ovuImage::VectorImagePtr(vector), kZero);
    EXPECT_EQ(value.GetKey(), Md5("vector form"));
    EXPECT_EQ(value.GetKey(), Md5("vector form"));
    // Two calls but one save: the second answer came from the stored key.
    EXPECT_EQ(vector->saves, 1);
}

TEST(GraphicValue, AVectorWithoutASavedFormKeepsAZeroKey)
{
    // Lacking IVectorPersist is not an error: GetKey returns zero without raising, unlike a Save
    // that fails.
    CGraphicValue value(ovuImage::VectorImagePtr(std::make_shared<ScriptedVector>()), kZero);
    EXPECT_EQ(value.GetKey(), kZero);
}

TEST(GraphicValue, AFailingSaveIsRaisedWithTheInterfaceId)
{
    const auto vector = std::make_shared<PersistingVector>();
    vector->saveResult = E_OUTOFMEMORY;
    CGraphicValue value(ovuImage::VectorImagePtr(vector), kZero);
    try {
        value.GetKey();
        // Reached only if GetKey does not throw; FAIL then leaves the test at once.
        FAIL() << "no error";
    } catch (const _com_error& error) {
        EXPECT_EQ(error.Error(), E_OUTOFMEMORY);
        EXPECT_EQ(error.Guid(), ovuImage::IID_IVectorPersist);
    }
    // A failed attempt leaves the key at zero, so no partial digest is taken for a finished one.
    EXPECT_EQ(value.key, kZero);
}

} // namespace

namespace {

TEST(GraphicValue, VectorValuesOfOneDrawingFileHaveOneKey)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("mark.svg"));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("<svg xmlns='http://www.w3.org/2000/svg' width='40' height='20'>"
               "<rect x='2' y='2' width='30' height='10' fill='red'/></svg>");
    // Closing flushes the text to disk before the loads below open the file by its path.
    file.close();
    const auto load = [&] {
        ovuImage::VectorImagePtr vector;
        EXPECT_EQ(ovuImage::CreateVectorImage(&vector), S_OK);
        EXPECT_EQ(vector->LoadFile(path), S_OK);
        return vector;
    };
    // Each call to load creates its own picture object, so equal keys show that the saved form
    // depends on the drawing and not on the object. The check against zero rules out two values
    // that merely have no key.
    CGraphicValue first(load(), kZero), second(load(), kZero);
    EXPECT_NE(first.GetKey(), kZero);
    EXPECT_EQ(second.GetKey(), first.GetKey());
}

} // namespace
