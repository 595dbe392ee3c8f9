/*
 * Exercises a picture cache that keeps each source picture by image id and builds processed
 * pictures from it when they are asked for. Tests put in small drawn pictures with a colour
 * correction, a chroma key and a rotation, then compare pixels, mattes, object identity and the
 * memory counted. Processed pictures add to that count until settings change or they are released,
 * while the source stays. Eviction goes by the tick of last use, so the fixture replaces the clock
 * with a manual one that tests move forward between calls.
 */
#include "document/images/imagecache.h"

#include "foundation/comerror.h"
#include "imaging/bitmapsources.h"
#include "imaging/keyer.h"
#include "imaging/ovuimage.h"
#include "platform/clock.h"
#include "platform/storage/bytestreams.h"

#include <QBuffer>

#include <gtest/gtest.h>

#include <set>

using ovuImage::ImagePtr;

namespace {

// Takes the drawing through PNG bytes into a picture of the imaging engine. PNG is lossless, so
// tests can compare pixel values exactly. The checks are EXPECTs because an ASSERT cannot be used
// in a function that returns a value.
ImagePtr Picture(const QImage& image)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "png");
    ImagePtr picture;
    EXPECT_EQ(ovuImage::CreateImage(&picture), S_OK);
    auto ext = std::dynamic_pointer_cast<ovuImage::IImageExtended>(picture);
    CBytes_IStream stream(&bytes);
    EXPECT_EQ(ext->LoadFromStream(&stream, 0), S_OK);
    return picture;
}

ImagePtr Flat(int width, int height, QRgb colour = qRgb(120, 110, 100))
{
    // This format has no transparency, so the estimates below come to three bytes a pixel.
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(colour);
    return Picture(image);
}

// Green on the left, grey on the right.
ImagePtr GreenScreen()
{
    // The 800 pixels are estimated at 2400 bytes. The green is 14B41E in hexadecimal, the same
    // colour as in the profile texts of the key tests.
    QImage image(40, 20, QImage::Format_RGB32);
    for (int y = 0; y < 20; ++y)
        for (int x = 0; x < 40; ++x)
            image.setPixel(x, y, x < 20 ? qRgb(20, 180, 30) : qRgb(120, 110, 100));
    return Picture(image);
}

// A large picture made quickly: a small one enlarged by picking pixels.
ImagePtr Large(int width, int height)
{
    ImagePtr picture = Flat(4, 3);
    EXPECT_EQ(picture->ResampleAlt(width, height, 24), S_OK);
    return picture;
}

// Makes a separate picture object with the same content, so that each key in the budget test holds
// its own.
ImagePtr CopyOf(const ImagePtr& source)
{
    ImagePtr picture;
    EXPECT_EQ(ovuImage::CreateImage(&picture), S_OK);
    EXPECT_EQ(picture->CopyFrom(source.get()), S_OK);
    return picture;
}

bool Extra(const ImagePtr& picture)
{
    bool answer = false;
    EXPECT_EQ(picture->HasExtraBuffer(&answer), S_OK);
    return answer;
}

// The picture's matte as grey pixels.
QImage MatteOf(const ImagePtr& picture)
{
    // If the picture does not give a matte the result is a null image. Two null images compare
    // equal, so cases without a key can go through the same comparison.
    std::shared_ptr<ovuImage::IImageRawBitmap> raw;
    ImagePtr matte;
    if (FAILED(ovuImage::QueryInterface(picture, &raw)) || FAILED(raw->GetMatte(&matte)))
        return QImage();
    return BitmapToQImage(matte);
}

CObjectID Key(int n)
{
    return CObjectID(QString::number(n));
}

// Kind is left at its default here, while the profile keys in the tests below set it to 1.
ChromaKey HueKeyOn()
{
    ChromaKey key;
    key.IsOn = true;
    key.ColourWord = 1; // green
    return key;
}

// The clock is declared before the scope object that takes it, and the cache after both, so the
// cache is gone before the manual clock is. Ticks start at 1000.
class ImageCacheTest : public ::testing::Test {
protected:
    ImageCacheTest() : m_scoped(m_clock) {}
    ManualTickClock m_clock{1000};
    ScopedTickClock m_scoped;
    DocumentImageCache m_cache{DocumentImageCache::ImageEntryLimit};
};

} // namespace

TEST(EstimateImageMemory, CountsPixelsExtraBufferAndTransparency)
{
    EXPECT_EQ(DocumentImageCache::EstimateImageMemory(nullptr), 0u);
    EXPECT_EQ(DocumentImageCache::EstimateImageMemory(Flat(10, 10)), 300u);
    QImage alpha(10, 10, QImage::Format_ARGB32);
    alpha.fill(qRgba(1, 2, 3, 4));
    EXPECT_EQ(DocumentImageCache::EstimateImageMemory(Picture(alpha)), 400u);
    ImagePtr keyed = Flat(10, 10);
    ASSERT_EQ(keyed->SetHueKey(0.3f, 0.1f, 0.01f, 0.05f, 0.2f), S_OK);
    // The hue key gives the picture an extra buffer, counted as large as the pixels, and the sum
    // is raised by a third: (300 + 300) * 4 / 3 = 800.
    EXPECT_EQ(DocumentImageCache::EstimateImageMemory(keyed), 800u);
    ImagePtr large = Flat(1000, 1000);
    ASSERT_EQ(large->SetHueKey(0.3f, 0.1f, 0.01f, 0.05f, 0.2f), S_OK);
    // For a large picture the extra buffer is counted as 524288 bytes instead of another 3000000.
    EXPECT_EQ(DocumentImageCache::EstimateImageMemory(large), (3000000u + 524288u) * 4 / 3);
}

TEST_F(ImageCacheTest, KeepsToItsBudgetWithManyPictures)
{
    const ImagePtr original = Large(700, 700); // 1.47 MB estimated each
    // Lists each key ever put, so that the sum below can be taken over those the cache still
    // holds.
    std::map<CObjectID, ImagePtr> put;
    for (int i = 0; i < 100; ++i) {
        // Gives each round a tick of its own, so that the order of last use is clear.
        m_clock.Advance(10);
        ImagePtr picture = CopyOf(original);
        put[Key(i)] = picture;
        m_cache.Put(Key(i), picture, CColorCorrect(), ChromaKey(), 0);
        // Key 0 is looked at all the time and so is never the least recently used.
        ASSERT_NE(m_cache.GetImage(Key(0), true), nullptr) << i;

        ASSERT_LE(m_cache.GetUsed(), DocumentImageCache::Budget) << i;
        ASSERT_LE(m_cache.GetCount(), DocumentImageCache::ImageEntryLimit);
        // Works the total out afresh from the sources alone. That is enough because neutral
        // settings make no processed pictures that would count as well.
        DWORD sum = 0;
        for (const auto& [key, source] : put)
            if (m_cache.Contains(key))
                sum += DocumentImageCache::EstimateImageMemory(m_cache.GetOriginal(key));
        ASSERT_EQ(m_cache.GetUsed(), sum) << i;
    }
    const int kept = m_cache.GetCount();
    // Each picture takes 700 * 700 * 3 = 1470000 bytes, so the count kept is the budget divided by
    // that, rounded down.
    EXPECT_EQ(kept, int(DocumentImageCache::Budget / (700 * 700 * 3)));
    EXPECT_TRUE(m_cache.Contains(Key(0)));
    // The others kept are the most recent ones.
    for (int i = 1; i < 100; ++i)
        EXPECT_EQ(m_cache.Contains(Key(i)), i >= 100 - (kept - 1)) << i;
}

TEST_F(ImageCacheTest, APictureOverTheBudgetStaysWhileItIsAlone)
{
    ImagePtr huge = Large(4000, 3000); // 36 MB estimated
    m_cache.Put(Key(1), huge, CColorCorrect(), ChromaKey(), 0);
    EXPECT_TRUE(m_cache.Contains(Key(1)));
    EXPECT_GT(m_cache.GetUsed(), DocumentImageCache::Budget);
    m_clock.Advance(5);
    // The small picture brings in a second entry, so the huge one, now the older, has to go. Only
    // 10 * 10 * 3 = 300 bytes remain.
    m_cache.Put(Key(2), Flat(10, 10), CColorCorrect(), ChromaKey(), 0);
    EXPECT_FALSE(m_cache.Contains(Key(1)));
    EXPECT_TRUE(m_cache.Contains(Key(2)));
    EXPECT_EQ(m_cache.GetUsed(), 300u);
}

TEST_F(ImageCacheTest, ANewKeyInAFullCacheEvictsTheLeastRecentlyUsed)
{
    // Fills the cache to its entry limit with pictures of 48 bytes each, so that the limit on
    // entries decides here and not the memory budget. Key 1 is put at tick 1001 and key 32 at
    // 1032.
    for (int i = 1; i <= 32; ++i) {
        m_clock.Advance(1);
        m_cache.Put(Key(i), Flat(4, 4), CColorCorrect(), ChromaKey(), 0);
    }
    m_clock.Advance(1);
    // Reading counts as use: key 1 moves from tick 1001 to 1033, which leaves key 2 with the
    // oldest tick, 1002.
    m_cache.GetImage(Key(1), true);
    m_clock.Advance(1);
    m_cache.Put(Key(33), Flat(4, 4), CColorCorrect(), ChromaKey(), 0);
    EXPECT_EQ(m_cache.GetCount(), 32);
    EXPECT_TRUE(m_cache.Contains(Key(1)));
    EXPECT_FALSE(m_cache.Contains(Key(2)));
    EXPECT_TRUE(m_cache.Contains(Key(33)));
    // Putting a known key again evicts nothing.
    m_cache.Put(Key(33), Flat(4, 4), CColorCorrect(), ChromaKey(), 0);
    EXPECT_EQ(m_cache.GetCount(), 32);
    // Key 3 is now the oldest entry, so it would have been the one to go if putting a known key
    // made room first.
    EXPECT_TRUE(m_cache.Contains(Key(3)));
}

TEST_F(ImageCacheTest, TicksThatWrapMakeFreshEntriesLookOldest)
{
    // A cache of two entries, so that the third put has to choose between the first two.
    DocumentImageCache cache(2);
    m_clock.Set(0xFFFFFF00LL);
    cache.Put(Key(1), Flat(4, 4), CColorCorrect(), ChromaKey(), 0);
    m_clock.Set(0x100000010LL); // 49.7 days on: the tick count has wrapped to 0x10
    cache.Put(Key(2), Flat(4, 4), CColorCorrect(), ChromaKey(), 0);
    // Key 2 was used last, but its tick 0x10 is smaller than the 0xFFFFFF00 of key 1, so it is the
    // one evicted. The new entry itself is not a candidate.
    cache.Put(Key(3), Flat(4, 4), CColorCorrect(), ChromaKey(), 0);
    EXPECT_TRUE(cache.Contains(Key(1)));
    EXPECT_FALSE(cache.Contains(Key(2)));
    EXPECT_TRUE(cache.Contains(Key(3)));
}

TEST_F(ImageCacheTest, UnprocessedEntriesHandBackTheSourceItself)
{
    ImagePtr source = Flat(20, 10);
    m_cache.Put(Key(5), source, CColorCorrect(), ChromaKey(), 0);
    // With neutral settings no copy is made: each way of asking gives the same object, and its 600
    // bytes are counted once.
    EXPECT_EQ(m_cache.GetImage(Key(5), true), source);
    EXPECT_EQ(m_cache.GetImageAt(Key(5), 0), source);
    EXPECT_EQ(m_cache.GetOriginal(Key(5)), source);
    EXPECT_EQ(m_cache.GetUsed(), 600u);
    EXPECT_EQ(m_cache.GetImage(Key(6), true), nullptr);
}

TEST_F(ImageCacheTest, PlainAsksForTheUnkeyedPicture)
{
    ImagePtr source = GreenScreen();
    m_cache.Put(Key(1), source, CColorCorrect(), HueKeyOn(), 0);
    ImagePtr plain = m_cache.GetImage(Key(1), true);
    ImagePtr keyed = m_cache.GetImage(Key(1), false);
    ASSERT_NE(plain, nullptr);
    ASSERT_NE(keyed, nullptr);
    EXPECT_NE(plain, keyed);
    // With a key on, even the unkeyed picture is an object of its own, although no correction or
    // rotation applies.
    EXPECT_NE(plain, source);
    EXPECT_FALSE(Extra(plain));
    EXPECT_TRUE(Extra(keyed));
    // Source and plain picture take 2400 each. The keyed one has an extra buffer and counts (2400
    // + 2400) * 4 / 3 = 6400, which makes 11200 in all.
    EXPECT_EQ(m_cache.GetUsed(), 2400u + 2400u + (2400u + 2400u) * 4 / 3);
    EXPECT_EQ(m_cache.GetImage(Key(1), true), plain) << "built once";

    m_cache.ReleaseDerived();
    EXPECT_EQ(m_cache.GetUsed(), 2400u);
    EXPECT_EQ(m_cache.GetOriginal(Key(1)), source);
}

TEST_F(ImageCacheTest, ChangedSettingsDropTheProcessedPicturesOnly)
{
    ImagePtr source = Flat(30, 20, qRgb(100, 100, 100));
    m_cache.Put(Key(1), source, CColorCorrect(0, 0, 0, 20, 0, 0), ChromaKey(), 0);
    ImagePtr brighter = m_cache.GetImage(Key(1), true);
    ASSERT_NE(brighter, source);
    EXPECT_GT(qRed(BitmapToQImage(brighter).pixel(15, 10)), 100);
    EXPECT_EQ(qRed(BitmapToQImage(source).pixel(15, 10)), 100) << "the source is never changed";
    // The source and one processed picture of the same size, each 30 * 20 * 3 = 1800 bytes.
    EXPECT_EQ(m_cache.GetUsed(), 1800u * 2);

    m_cache.SetRotation(Key(1), 50);
    // The old processed picture goes as soon as the setting changes, and the next one is not
    // counted until GetImage builds it.
    EXPECT_EQ(m_cache.GetUsed(), 1800u);
    EXPECT_EQ(m_cache.GetOriginal(Key(1)), source);
    ImagePtr turned = m_cache.GetImage(Key(1), true);
    ASSERT_NE(turned, nullptr);
    EXPECT_NE(turned, brighter);
    EXPECT_EQ(BitmapToQImage(turned).pixel(0, 0), qRgb(255, 255, 255)) << "white corners";

    // Both settings have to be neutral again before the cache hands out the source itself.
    m_cache.SetColorCorrection(Key(1), CColorCorrect());
    m_cache.SetRotation(Key(1), 0);
    EXPECT_EQ(m_cache.GetImage(Key(1), true), source);
    // Changing a setting of an unknown key is quietly ignored and must not create an entry without
    // a picture.
    m_cache.SetChromaKey(Key(9), HueKeyOn());
    EXPECT_FALSE(m_cache.Contains(Key(9)));
}

TEST_F(ImageCacheTest, ProfileKeysTurnWithTheKeyColourAsFill)
{
    ChromaKey key;
    key.Kind = 1;
    key.IsOn = true;
    key.Profile = "bg=14B41E inner=0.05 outer=0.1";
    key.Garbage.append(ChromaKeySample{0, 900, 0, 1000, 1000});
    m_cache.Put(Key(1), GreenScreen(), CColorCorrect(), key, 100);
    ImagePtr plain = m_cache.GetImage(Key(1), true);
    ASSERT_NE(plain, nullptr);
    // The turned corner has the key colour 14B41E, where the picture turned without a key has
    // white corners.
    EXPECT_EQ(BitmapToQImage(plain).pixel(0, 0), qRgb(0x14, 0xB4, 0x1E));
    EXPECT_TRUE(Extra(m_cache.GetImage(Key(1), false)));
}

// A caller that wants only the keyed picture of a picture it holds alone has it made from that
// picture itself: the same pixels and matte as the cache's keyed picture, no copy first.
TEST_F(ImageCacheTest, TheKeyedOnlyFormKeysThePictureItselfAsTheCacheKeysItsCopy)
{
    ChromaKey profile;
    profile.Kind = 1;
    profile.IsOn = true;
    profile.Profile = "bg=14B41E inner=0.05 outer=0.1";
    // Copied from the profile key before the region is added, so that profile itself stays without
    // one.
    ChromaKey regions = profile;
    regions.Garbage.append(ChromaKeySample{0, 900, 0, 1000, 1000});
    struct Case {
        const char* name;
        CColorCorrect correction;
        ChromaKey key;
        LONG rotation;
    };
    const std::vector<Case> cases{
        {"nothing to do", CColorCorrect(), ChromaKey(), 0},
        {"a profile key", CColorCorrect(), profile, 0},
        {"a profile key, drawn regions, turned and corrected", CColorCorrect(10, 0, -10, 5, 0, 20), regions, 100},
        {"a hue key", CColorCorrect(), HueKeyOn(), 0},
        {"corrected only", CColorCorrect(0, 0, 0, 0, 5, 0), ChromaKey(), 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The same key serves all the cases: each put replaces the picture and settings of the
        // case before.
        m_cache.Put(Key(1), GreenScreen(), c.correction, c.key, c.rotation);
        const ImagePtr cached = m_cache.GetImage(Key(1), false);
        // A new picture for each case, because the in-place form changes the one it is given and
        // must not touch the source held by the cache.
        const ImagePtr own = GreenScreen();
        // The same pointer has to come back, which shows that the work was done on the caller's
        // picture.
        EXPECT_EQ(DocumentImageCache::ProcessKeyedInPlace(own, c.correction, c.key, c.rotation), own);
        EXPECT_EQ(BitmapToQImage(own), BitmapToQImage(cached));
        EXPECT_EQ(MatteOf(own), MatteOf(cached));
    }
    EXPECT_EQ(DocumentImageCache::ProcessKeyedInPlace(nullptr, CColorCorrect(), profile, 0), nullptr);
}

TEST_F(ImageCacheTest, EngineFailuresAreRaisedWithTheInterface)
{
    ChromaKey key;
    key.Kind = 1;
    key.IsOn = true;
    key.Profile = "not a profile";
    ImagePtr source = GreenScreen();
    m_cache.Put(Key(1), source, CColorCorrect(), key, 0);
    // The error is caught by hand because its code and interface id are checked, not just its
    // type.
    try {
        m_cache.GetImage(Key(1), false);
        FAIL() << "nothing raised";
    } catch (const _com_error& error) {
        EXPECT_EQ(error.Error(), E_INVALIDARG);
        EXPECT_EQ(error.Guid(), ovuImage::IID_IImageChromaProfile);
    }
    // A failed build leaves the entry in place and only the source counted, so nothing half made
    // stays in the total.
    EXPECT_TRUE(m_cache.Contains(Key(1)));
    EXPECT_EQ(m_cache.GetUsed(), DocumentImageCache::EstimateImageMemory(source));
}

TEST_F(ImageCacheTest, RemoveAndClearGiveTheMemoryBack)
{
    m_cache.Put(Key(1), Flat(10, 10), CColorCorrect(0, 0, 0, 0, 5, 0), HueKeyOn(), 0);
    m_cache.Put(Key(2), Flat(20, 10), CColorCorrect(), ChromaKey(), 0);
    // Builds the processed pictures first, so that removing the entry has to give back their
    // memory as well as the source's.
    m_cache.GetImage(Key(1), false);
    m_cache.Remove(Key(1));
    // Removing an unknown key changes nothing. What is left is the second picture, 20 * 10 * 3 =
    // 600 bytes.
    m_cache.Remove(Key(7));
    EXPECT_EQ(m_cache.GetUsed(), 600u);
    m_cache.Clear();
    EXPECT_EQ(m_cache.GetUsed(), 0u);
    EXPECT_EQ(m_cache.GetCount(), 0);
}
