// The masks of a job file: what the storage "@Masks" holds as another reader sees it, the
// masks that do not outlive a save, the changed mark, and damaged or unwritable files.

#include "maskpictures.h"
#include "resourcestoremakers.h"

#include "document/images/imagetypes.h"
#include "foundation/myexception.h"

#include "document/resources/graphicrecord.h"
#include "document/store/graphictypes.h"
#include "foundation/archive.h"
#include "support/testsupport.h"

#include <QRegularExpression>

namespace masktest {
namespace {

// Puts masks into a job file, saves it and checks the result from outside, by listing the storage
// "@Masks" or by overwriting bytes in its streams and opening the job again. The listing shows the
// file on disk, so a test has to save or reopen before it looks, and it closes the document before
// it patches a stream. Damage to one mask's own stream costs that picture, while damage to the
// list or the links keeps the whole job from opening.
constexpr int kReadOnly = 2;

class MasksWkzTest : public ::testing::Test {
protected:
    CTheDocument& Document() { return m_maker.Document(); }
    CTheDocumentImpl& Store() { return Document().Impl(); }
    QString File() const { return QString::fromStdU16String(m_maker.Path()); }
    CObjectID AddImage() { return Store().AddImage(ImageTypeIndividual, -1, CNewImageInfo(), 0, nullptr); }
    // The link to an image is enough to carry the mask through a save. The mask is not switched
    // on, so a test that asks for the image's mask bitmap calls SetImageMaskOn itself.
    CObjectID AddUsedMask(const ovuImage::ImagePtr& picture, const char* code, CObjectID* image = nullptr)
    {
        const CObjectID mask = Document().AddMask(picture, W(code));
        const CObjectID user = AddImage();
        Store().SetImageMask(user, mask);
        if (image)
            *image = user;
        return mask;
    }
    // A failed ASSERT leaves this helper but not the test that called it, which then goes on with
    // an unsaved file.
    void Save() { ASSERT_TRUE(Document().SaveFile()); }
    // The "@Masks" lines of olefile's listing of the saved file.
    QStringList MasksListing()
    {
        return testsupport::olefileListing(File()).filter(QRegularExpression(QStringLiteral("^@Masks/")));
    }

    WkzResourceStoreMaker m_maker;
};

TEST_F(MasksWkzTest, TheStorageHoldsTheListTheLinksAndOneBitmapRecordPerMask)
{
    const CObjectID mask = AddUsedMask(Mask(40, 30), "oval.png");
    Save();
    // Store schema 0x0100, then each record's own schema 0x0100 and a count of 1; the mask's
    // stream is a bitmap record: schema 0x0100 and the draft's length.
    const QStringList listing = MasksListing();
    ASSERT_EQ(listing.size(), 4) << listing.join(QLatin1Char('\n')).toStdString();
    EXPECT_EQ(listing[0], QStringLiteral("@Masks/"));
    // A mask's stream is named by a minus sign and the identifier. It is the one line left for
    // index 1, since the storage, "@Links" and "@List" are expected at 0, 2 and 3.
    const QStringList record = listing.filter(QStringLiteral("@Masks/-") + mask.toQString());
    ASSERT_EQ(record.size(), 1);
    EXPECT_TRUE(record[0].section(QLatin1Char('\t'), 2).startsWith(QStringLiteral("0001")));
    EXPECT_EQ(listing.indexOf(QRegularExpression(QStringLiteral("^@Masks/@List\t\\d+\t0001000101000000$"))), 3)
        << listing.join(QLatin1Char('\n')).toStdString();
    EXPECT_EQ(listing.indexOf(QRegularExpression(QStringLiteral("^@Masks/@Links\t\\d+\t0001000101000000$"))), 2)
        << listing.join(QLatin1Char('\n')).toStdString();
}

TEST_F(MasksWkzTest, TheMaskIdIsTheDigestOfTheMasksGraphicRecord)
{
    const ovuImage::ImagePtr picture = Mask(40, 30);
    const CObjectID mask = Document().AddMask(picture, W("oval.png"));
    // Computed from a second picture object with the same pixels and without the code, so the
    // identifier depends on the content. The store's own draft size has to go in for the two to
    // agree.
    EXPECT_EQ(mask, MakeGraphicId(CGraphicValue(Mask(40, 30), GraphicKey{}), DWORD(Store().GetDraftImageSize(0))));
    EXPECT_EQ(mask.toQString().size(), 22);
}

TEST_F(MasksWkzTest, AMaskNoImageUsesDoesNotOutliveTheNextSave)
{
    const CObjectID kept = AddUsedMask(Mask(40, 30), "kept.png");
    const CObjectID unused = Document().AddMask(Mask(40, 30, 1), W("unused.png"));
    CObjectID leaving;
    const CObjectID orphaned = AddUsedMask(Mask(40, 30, 2), "orphaned.png", &leaving);
    // The image of the third mask leaves the job: its link goes, and the mask with it.
    Store().RemoveImage(leaving);
    m_maker.Reopen();
    EXPECT_EQ(Store().GetMasks(), QList<CObjectID>({kept}));
    EXPECT_EQ(Store().GetMaskImage(unused, 0, false), nullptr);
    EXPECT_EQ(Document().GetMaskCode(orphaned), CStringW());
    // The file is looked at as well as the store, because a stream left behind without a list
    // entry would not show in GetMasks.
    const QString listing = MasksListing().join(QLatin1Char('\n'));
    EXPECT_TRUE(listing.contains(kept.toQString()));
    EXPECT_FALSE(listing.contains(unused.toQString()));
    EXPECT_FALSE(listing.contains(orphaned.toQString()));
}

TEST_F(MasksWkzTest, AddingAKnownMaskLeavesTheJobUnchangedAndANewOneChangesIt)
{
    AddUsedMask(Mask(40, 30), "oval.png");
    Save();
    ASSERT_FALSE(Store().IsModified());
    Document().AddMask(Mask(40, 30), W("again.png"));
    EXPECT_FALSE(Store().IsModified());
    Document().AddMask(Mask(40, 30, 1), W("new.png"));
    EXPECT_TRUE(Store().IsModified());
}

TEST_F(MasksWkzTest, MasksAreListedInIdentifierOrder)
{
    QList<CObjectID> added;
    // All four share one code, so the code cannot decide the order; the seed makes them four
    // different masks.
    for (int seed = 0; seed < 4; ++seed)
        added.append(Document().AddMask(Mask(20, 20, seed), W("same.png")));
    std::sort(added.begin(), added.end());
    EXPECT_EQ(Store().GetMasks(), added);
}

TEST_F(MasksWkzTest, ARemovedMaskIsGoneWhileTheImagesLinkStays)
{
    CObjectID image;
    const CObjectID mask = AddUsedMask(Mask(40, 30), "oval.png", &image);
    // Switched on, so that the missing bitmap below is due to the removed mask and not to the
    // switch.
    Store().SetImageMaskOn(image, true);
    Save();
    Store().RemoveMask(mask);
    EXPECT_TRUE(Store().IsModified());
    EXPECT_TRUE(Store().GetMasks().isEmpty());
    EXPECT_EQ(Document().GetMaskCode(mask), CStringW());
    EXPECT_EQ(Store().GetMaskImage(mask, 0, false), nullptr);
    // The image goes on naming a mask that is no longer there, so code that follows a link has to
    // expect no picture.
    EXPECT_EQ(Store().GetImageMaskId(image), mask);
    EXPECT_EQ(Store().GetImageMaskBitmap(image, false), nullptr);
    Store().RemoveMask(mask); // not there: nothing happens
}

TEST_F(MasksWkzTest, AJobOpenedForReadingRaisesOnANewMaskAndListsNone)
{
    AddUsedMask(Mask(40, 30), "oval.png");
    Save();
    ASSERT_TRUE(Document().CloseFile());
    ASSERT_TRUE(Document().OpenFile(m_maker.Path(), kReadOnly));
    // Read from the reopened file, so it holds the one saved mask; the same list after the throw
    // shows that the refused add left no entry.
    const QList<CObjectID> before = Store().GetMasks();
    EXPECT_ANY_THROW(Document().AddMask(Mask(40, 30, 1), W("new.png")));
    EXPECT_EQ(Store().GetMasks(), before);
    // What the file holds can still be read.
    ASSERT_EQ(before.size(), 1);
    EXPECT_EQ(SizeOf(Store().GetMaskImage(before[0], 0, true)), QSize(40, 30));
}

TEST_F(MasksWkzTest, ADamagedMaskStreamGivesNoPicture)
{
    const CObjectID mask = AddUsedMask(Mask(40, 30), "oval.png");
    Save();
    ASSERT_TRUE(Document().CloseFile());
    // A bitmap record of a later major version.
    testsupport::patchStream(File(), {QStringLiteral("@Masks"), QStringLiteral("-") + mask.toQString()}, 0,
                             testsupport::hex("00 02"));
    // Opening succeeds although the mask's stream is damaged, and the code is still known, as it
    // comes from "@List" and not from that stream.
    ASSERT_TRUE(Document().OpenFile(m_maker.Path(), 0));
    EXPECT_EQ(Store().GetMaskImage(mask, 0, false), nullptr);
    EXPECT_EQ(Document().GetMaskCode(mask), W("oval.png"));
}

struct DamagedStream {
    const char* name;
    const char* stream;
    // Both streams begin alike: the store schema at 0, the record schema at 2 and the four-byte
    // count at 4.
    int offset;
    const char* bytes;
};

// GoogleTest finds this by the argument's namespace, so it has to stay beside the struct; without
// it a failure would print raw bytes.
void PrintTo(const DamagedStream& c, std::ostream* out) { *out << c.name; }

class MasksWkzDamaged : public MasksWkzTest, public ::testing::WithParamInterface<DamagedStream> {};

TEST_P(MasksWkzDamaged, ALaterMajorVersionOrACutRecordKeepsTheJobClosed)
{
    AddUsedMask(Mask(40, 30), "oval.png");
    Save();
    ASSERT_TRUE(Document().CloseFile());
    const DamagedStream& c = GetParam();
    testsupport::patchStream(File(), {QStringLiteral("@Masks"), QString::fromLatin1(c.stream)}, c.offset,
                             testsupport::hex(c.bytes));
    try {
        Document().OpenFile(m_maker.Path(), 0);
        ADD_FAILURE() << "the damaged file opened";
    } catch (const CMyException& e) {
        EXPECT_EQ(e.code, E_FILE_INVALID);
    }
    EXPECT_FALSE(Document().IsOpen());
}

// The streams hold one entry each. A count of FF 00 00 00, low byte first, promises 255, so
// reading runs out of data at the second.
INSTANTIATE_TEST_SUITE_P(
    Streams, MasksWkzDamaged,
    ::testing::Values(DamagedStream{"list store schema", "@List", 0, "00 02"},
                      DamagedStream{"list record schema", "@List", 2, "00 02"},
                      DamagedStream{"links store schema", "@Links", 0, "00 02"},
                      // A count far beyond the entries there.
                      DamagedStream{"list count", "@List", 4, "FF 00 00 00"},
                      DamagedStream{"links count", "@Links", 4, "FF 00 00 00"}),
    [](const auto& info) {
        // GoogleTest takes only letters, digits and underscores in these names, so the spaces are
        // replaced.
        QString name = QString::fromLatin1(info.param.name);
        name.replace(QLatin1Char(' '), QLatin1Char('_'));
        return name.toStdString();
    });

} // namespace
} // namespace masktest
