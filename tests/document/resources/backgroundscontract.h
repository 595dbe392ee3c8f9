#pragma once

// The contract of the background operations of the store interface, as one typed suite that
// both stores run (makers in resourcestoremakers.h):
//
//   INSTANTIATE_TYPED_TEST_SUITE_P(JobFile, BackgroundsContract, ::testing::Types<WkzResourceStoreMaker>);
//
// A maker gives a document with a new, empty job open (Document()) and Reopen(), after which
// every cache of the store is gone. What the stores do differently (identifiers, the order of
// GetBackgrounds, removing, where full pictures come from) is in the store tests.

#include "document/core/document.h"
#include "document/images/imagetypes.h"
#include "document/resources/backgroundpictures.h"
#include "document/store/onerror.h"
#include "foundation/myexception.h"
#include "imaging/ovuimage.h"
#include "platform/storage/bytestreams.h"
#include "support/picturedprompts.h"

#include <QBuffer>
#include <QImage>

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>

namespace backgroundtest {

// A picture whose pixels differ with the seed, so that two seeds give two backgrounds.
inline QImage Pattern(int width, int height, int seed, QImage::Format format = QImage::Format_RGB32)
{
    QImage image(width, height, QImage::Format_ARGB32);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            image.setPixel(x, y, qRgba((x * 3 + seed * 40) & 0xFF, (y * 5 + seed * 17) & 0xFF, ((x + y) / 4 + seed) & 0xFF, 255));
    return image.convertToFormat(format);
}

inline QByteArray Encoded(const QImage& image, const char* format = "png")
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, format);
    return bytes;
}

// A new engine picture holding the image (decoded from its PNG bytes).
inline ovuImage::ImagePtr Picture(const QImage& image)
{
    ovuImage::ImagePtr picture;
    EXPECT_EQ(ovuImage::CreateImage(&picture), S_OK);
    std::shared_ptr<ovuImage::IImageExtended> ext;
    EXPECT_EQ(ovuImage::QueryInterface(picture, &ext), S_OK);
    QByteArray bytes = Encoded(image);
    CBytes_IStream stream(&bytes);
    EXPECT_EQ(ext->LoadEncodedFromStream(&stream, 0), S_OK);
    return picture;
}

// The engine picture as Qt reads it back (a null image for a null picture).
// A little-endian 32-bit number at a byte offset.
inline DWORD U32At(const QByteArray& bytes, int at)
{
    DWORD value = 0;
    for (int i = 3; i >= 0; --i)
        value = (value << 8) | BYTE(bytes.at(at + i));
    return value;
}

// The picture in the engine's own stream form.
inline QByteArray StreamForm(const ovuImage::ImagePtr& picture)
{
    QByteArray bytes;
    CBytes_IStream stream(&bytes);
    std::shared_ptr<ovuImage::IImageExtended> ext;
    EXPECT_EQ(ovuImage::QueryInterface(picture, &ext), S_OK);
    EXPECT_EQ(ext->SaveToStream(&stream, 0), S_OK);
    return bytes;
}

inline QImage ToQImage(const ovuImage::ImagePtr& picture)
{
    std::shared_ptr<ovuImage::IImageExtended> ext;
    if (!picture || FAILED(ovuImage::QueryInterface(picture, &ext)))
        return QImage();
    QByteArray bytes;
    CBytes_IStream stream(&bytes);
    EXPECT_EQ(ext->SaveEncodedToStream(&stream, ovuImage::FILETYPE_PNG, 0, -1), S_OK);
    return QImage::fromData(bytes).convertToFormat(QImage::Format_RGB32);
}

// The same size and, within the tolerance per channel, the same pixels.
inline ::testing::AssertionResult SamePixels(const QImage& actual, const QImage& expected, int tolerance = 0)
{
    if (actual.size() != expected.size())
        return ::testing::AssertionFailure() << "size " << actual.width() << "x" << actual.height() << ", expected "
                                             << expected.width() << "x" << expected.height();
    const QImage a = actual.convertToFormat(QImage::Format_RGB32);
    const QImage e = expected.convertToFormat(QImage::Format_RGB32);
    for (int y = 0; y < e.height(); ++y)
        for (int x = 0; x < e.width(); ++x) {
            const QRgb p = a.pixel(x, y), q = e.pixel(x, y);
            if (std::abs(qRed(p) - qRed(q)) > tolerance || std::abs(qGreen(p) - qGreen(q)) > tolerance ||
                std::abs(qBlue(p) - qBlue(q)) > tolerance)
                return ::testing::AssertionFailure() << "pixel " << x << "," << y << " is " << std::hex << p
                                                     << ", expected " << q;
        }
    return ::testing::AssertionSuccess();
}

// Smaller than the picture, on both sides, keeping its proportions within a pixel.
inline ::testing::AssertionResult IsReducedFrom(const QImage& preview, QSize whole)
{
    if (preview.isNull())
        return ::testing::AssertionFailure() << "no preview";
    if (preview.width() >= whole.width() || preview.height() >= whole.height())
        return ::testing::AssertionFailure() << "not reduced: " << preview.width() << "x" << preview.height();
    const double expectedHeight = double(preview.width()) * whole.height() / whole.width();
    if (std::abs(preview.height() - expectedHeight) > 1.0)
        return ::testing::AssertionFailure() << "proportions lost: " << preview.width() << "x" << preview.height();
    return ::testing::AssertionSuccess();
}

template <class Maker>
class BackgroundsContract : public ::testing::Test {
protected:
    void SetUp() override
    {
        const std::string missing = Maker::Missing();
        if (!missing.empty())
            GTEST_SKIP() << missing;
        m_maker = std::make_unique<Maker>();
    }

    CTheDocument& Document() { return m_maker->Document(); }
    CTheDocumentImpl& Store() { return m_maker->Document().Impl(); }
    void Reopen() { m_maker->Reopen(); }

    CObjectID Add(const QImage& image, const CStringW& code, const CStringW* key = nullptr)
    {
        return Store().AddBackground(Picture(image), code, key);
    }

    std::unique_ptr<Maker> m_maker;
};

TYPED_TEST_SUITE_P(BackgroundsContract);

TYPED_TEST_P(BackgroundsContract, TheSamePictureAddedTwiceIsOneBackgroundUnderItsContentKey)
{
    CTheDocumentImpl& store = this->Store();
    const CObjectID first = this->Add(Pattern(60, 40, 1), u"sky.jpg");
    // Another picture object with the same pixels, under another code.
    const CObjectID second = this->Add(Pattern(60, 40, 1), u"again.jpg");
    ASSERT_FALSE(first.IsEmpty());
    EXPECT_EQ(second, first);
    EXPECT_EQ(store.GetBackgrounds(), QList<CObjectID>{first});
    EXPECT_EQ(store.GetBackgroundCode(first), CStringW(u"sky.jpg"));

    const CStringW key = store.GetBackgroundKey(first);
    EXPECT_EQ(key.size(), 22u);
    EXPECT_EQ(store.FindBackgroundByKey(key), first);
    EXPECT_EQ(store.GetBackgroundKeys(), (CObjectIDsByText{{key, first}}));

    const CObjectID other = this->Add(Pattern(60, 40, 2), u"sea.jpg");
    EXPECT_NE(other, first);
    EXPECT_NE(store.GetBackgroundKey(other), key);
    EXPECT_EQ(store.GetBackgrounds().size(), 2);
}

TYPED_TEST_P(BackgroundsContract, AGivenKeyFindsItsBackgroundAgainAndKeepsTheFirstCode)
{
    CTheDocumentImpl& store = this->Store();
    const CStringW key = u"portal-7Kq2";
    const CObjectID id = this->Add(Pattern(30, 20, 1), u"first.jpg", &key);
    // Other pixels under the same key: the key decides.
    EXPECT_EQ(this->Add(Pattern(30, 20, 2), u"second.jpg", &key), id);
    EXPECT_EQ(store.GetBackgroundCode(id), CStringW(u"first.jpg"));
    EXPECT_EQ(store.GetBackgroundKey(id), key);
    EXPECT_EQ(store.FindBackgroundByKey(key), id);
    EXPECT_EQ(store.GetBackgrounds(), QList<CObjectID>{id});

    // The same bytes under their own key, through the picture-file form.
    const CStringW fileKey = u"portal-file-1";
    const QByteArray bytes = Encoded(Pattern(30, 20, 3));
    const CObjectID fromFile = store.AddBackgroundImage(fileKey, u"third.png", u"", bytes);
    EXPECT_FALSE(fromFile.IsEmpty());
    EXPECT_NE(fromFile, id);
    EXPECT_EQ(store.AddBackgroundImage(fileKey, u"fourth.png", u"", bytes), fromFile);
    EXPECT_EQ(store.GetBackgroundCode(fromFile), CStringW(u"third.png"));
    EXPECT_EQ(store.GetBackgrounds().size(), 2);
}

TYPED_TEST_P(BackgroundsContract, BackgroundsAreFoundByTheirCodeAndUnknownOnesHaveNone)
{
    CTheDocumentImpl& store = this->Store();
    const CObjectID sky = this->Add(Pattern(20, 20, 1), u"sky.jpg");
    const CObjectID sea = this->Add(Pattern(20, 20, 2), u"sea.jpg");
    EXPECT_EQ(store.FindBackgroundByCode(u"sea.jpg"), sea);
    EXPECT_EQ(store.FindBackgroundByCode(u"sky.jpg"), sky);
    EXPECT_TRUE(store.FindBackgroundByCode(u"lake.jpg").IsEmpty());
    EXPECT_TRUE(store.GetBackgroundCode(u"424242").empty());
    EXPECT_EQ(store.GetBackgroundBitmap(u"424242", 2), nullptr);
    QList<CObjectID> all = store.GetBackgrounds();
    std::sort(all.begin(), all.end());
    QList<CObjectID> expected{sky, sea};
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(all, expected);
}

TYPED_TEST_P(BackgroundsContract, ThePreviewIsReducedAndTheCachedPictureIsTheWholeOne)
{
    CTheDocumentImpl& store = this->Store();
    // 921,600 bytes of 24-bit pixels: over every preview budget.
    const QImage whole = Pattern(640, 480, 4);
    const CObjectID id = this->Add(whole, u"wide.jpg");

    const ovuImage::ImagePtr preview = store.GetBackgroundBitmap(id, 2);
    EXPECT_TRUE(IsReducedFrom(ToQImage(preview), whole.size()));
    // Cached now: kinds 0, 2 and 4 give it, any other is refused.
    EXPECT_EQ(store.GetBackgroundBitmap(id, 0), preview);
    EXPECT_EQ(store.GetBackgroundBitmap(id, 4), preview);
    try {
        store.GetBackgroundBitmap(id, 1);
        ADD_FAILURE() << "kind 1 was answered";
    } catch (const CMyException& error) {
        EXPECT_EQ(error.code, E_UNEXPECTED);
    }

    const ovuImage::ImagePtr full = store.GetCachedBackgroundBitmap(id);
    EXPECT_TRUE(SamePixels(ToQImage(full), whole));
    EXPECT_EQ(store.GetCachedBackgroundBitmap(id), full);
}

// A whole picture whose stored bytes no longer decode is refused in words that name the
// background and say what is wrong; the user who asks for it is told, and it is left out.
TYPED_TEST_P(BackgroundsContract, AStoredPictureThatNoLongerDecodesIsRefusedInWordsNamingItsBackground)
{
    const CObjectID id = this->Add(Pattern(640, 480, 4), u"D:\\Backdrops\\Blue sky.jpg");
    DamageStoredBackground(*this->m_maker, id);

    try {
        this->Store().GetCachedBackgroundBitmap(id);
        ADD_FAILURE() << "the damaged picture was read";
    } catch (const CMyException& e) {
        EXPECT_EQ(e.code, E_CANNOT_OPEN_IMAGE_FILE);
        const QString text = QString::fromLocal8Bit(e.what());
        EXPECT_TRUE(text.startsWith(QStringLiteral("The stored picture of background \"Blue sky.jpg\" is damaged: ")))
            << text.toStdString();
        EXPECT_TRUE(text.endsWith(QLatin1Char('.'))) << text.toStdString();
    }

    struct Declining : OnError {
        bool HandleError(const QString& message) override
        {
            asked.append(message);
            return false;
        }
        QStringList asked;
    } user;
    EXPECT_EQ(resources::GetCachedBackgroundBitmap(this->Store(), id, user), nullptr);
    // The question names the file and says, on a line of its own, what is wrong.
    ASSERT_EQ(user.asked.size(), 1);
    EXPECT_TRUE(user.asked[0].startsWith(QStringLiteral("Cannot access background image file D:\\Backdrops\\Blue sky.jpg\n"
                                                        "The stored picture of background \"Blue sky.jpg\" is damaged: ")))
        << user.asked[0].toStdString();
    {
        // The box a user meets with these words.
        const bool sql = QString::fromLatin1(::testing::UnitTest::GetInstance()->current_test_info()->test_suite_name())
                             .startsWith(QLatin1String("Sql"));
        testsupport::PicturedPrompts box(QStringLiteral("background-cannot-access-") +
                                         (sql ? QStringLiteral("sql") : QStringLiteral("jobfile")));
        OnErrorAbortRetryIgnore asking;
        EXPECT_FALSE(asking.HandleError(user.asked[0]));
        EXPECT_EQ(box.texts, user.asked);
    }
    // The preview before it is whole.
    EXPECT_NE(this->Store().GetBackgroundBitmap(id, 2), nullptr);
}

// A preview whose stored bytes no longer decode is no preview, and once a read left it out
// the image that shows the background says why in words naming it; the whole picture reads.
TYPED_TEST_P(BackgroundsContract, AStoredPreviewThatNoLongerDecodesIsLeftOutAndSaidInWords)
{
    const CObjectID id = this->Add(Pattern(640, 480, 6), u"D:\\Backdrops\\Blue sky.jpg");
    const CObjectID image = this->Store().AddImage(ImageTypeIndividual, -1, CNewImageInfo(), 0, nullptr);
    this->Store().SetImageBackground(image, id);
    this->Store().SetImageBackgroundOn(image, true);
    DamageStoredBackgroundPreview(*this->m_maker, id);
    CTheDocument& document = this->Document();
    EXPECT_EQ(document.GetImageBackgroundPreviewLeftOut(image), QString()) << "nothing was read yet";

    EXPECT_EQ(document.GetImageBackgroundBitmap(image), nullptr);
    const QString said = document.GetImageBackgroundPreviewLeftOut(image);
    const QString expected = QStringLiteral("Left out the background of image %1: the stored picture of background "
                                            "\"Blue sky.jpg\" is damaged: ")
                                 .arg(document.GetImageNumber(image));
    EXPECT_TRUE(said.startsWith(expected) && said.endsWith(QLatin1Char('.'))) << said.toStdString();
    EXPECT_NE(this->Store().GetCachedBackgroundBitmap(id), nullptr);
    this->Store().SetImageBackgroundOn(image, false);
    EXPECT_EQ(document.GetImageBackgroundPreviewLeftOut(image), QString());
}

TYPED_TEST_P(BackgroundsContract, EverythingComesBackAfterTheJobIsReopened)
{
    const QImage wide = Pattern(640, 480, 5);
    const QImage small = Pattern(40, 30, 6, QImage::Format_ARGB32);
    const CStringW key = u"portal-key-9";
    const CObjectID first = this->Add(wide, u"wide.jpg");
    const CStringW firstKey = this->Store().GetBackgroundKey(first);
    const CObjectID second = this->Document().AddBackgroundQImage(QString::fromStdU16String(key),
                                                                  QStringLiteral("small.png"), QString(), small);
    ASSERT_FALSE(second.IsEmpty());

    this->Reopen();

    CTheDocumentImpl& store = this->Store();
    QList<CObjectID> all = store.GetBackgrounds();
    std::sort(all.begin(), all.end());
    QList<CObjectID> expected{first, second};
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(all, expected);
    EXPECT_EQ(store.GetBackgroundCode(first), CStringW(u"wide.jpg"));
    EXPECT_EQ(store.GetBackgroundCode(second), CStringW(u"small.png"));
    EXPECT_EQ(store.GetBackgroundKey(first), firstKey);
    EXPECT_EQ(store.GetBackgroundKey(second), key);
    EXPECT_EQ(store.FindBackgroundByCode(u"small.png"), second);
    EXPECT_EQ(store.GetBackgroundKeys(), (CObjectIDsByText{{firstKey, first}, {key, second}}));
    // The job knows the picture again.
    EXPECT_EQ(this->Add(wide, u"other.jpg"), first);

    EXPECT_TRUE(IsReducedFrom(ToQImage(store.GetBackgroundBitmap(first, 2)), wide.size()));
    EXPECT_TRUE(SamePixels(ToQImage(store.GetCachedBackgroundBitmap(first)), wide));
    // A small picture is its own preview: its PNG file kept lossless.
    EXPECT_TRUE(SamePixels(ToQImage(store.GetBackgroundBitmap(second, 2)), small));
}

REGISTER_TYPED_TEST_SUITE_P(BackgroundsContract, TheSamePictureAddedTwiceIsOneBackgroundUnderItsContentKey,
                            AGivenKeyFindsItsBackgroundAgainAndKeepsTheFirstCode,
                            BackgroundsAreFoundByTheirCodeAndUnknownOnesHaveNone,
                            ThePreviewIsReducedAndTheCachedPictureIsTheWholeOne,
                            EverythingComesBackAfterTheJobIsReopened,
                            AStoredPictureThatNoLongerDecodesIsRefusedInWordsNamingItsBackground,
                            AStoredPreviewThatNoLongerDecodesIsLeftOutAndSaidInWords);

} // namespace backgroundtest
