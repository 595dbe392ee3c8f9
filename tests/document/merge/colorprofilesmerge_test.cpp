// Copying a job takes the colour spaces of both image types with it, an embedded profile
// byte for byte; a type without a setting leaves the target's as it was.

#include "../core/sqljobmaker.h"
#include "../core/wkzjobmaker.h"

#include "document/images/imagetypes.h"
#include "document/merge/documentmerge.h"
#include "platform/profile.h"

#include <QTemporaryDir>

#include <algorithm>

namespace {

// Checks that a whole-job copy carries the colour profile settings of individual and group images,
// using an in-memory stream to feed a profile in and collect it again. Reading hands out at most
// what is left and moves its own position on, so the count becomes 0 at the end while the call
// still returns true. Writing appends to the same bytes and leaves the read position alone.
class Bytes : public CTheDocument::ColorProfileStreamIn, public CTheDocument::ColorProfileStreamOut {
public:
    explicit Bytes(QByteArray bytes = QByteArray()) : bytes(std::move(bytes)) {}
    bool Read(BYTE* buffer, DWORD& count) override
    {
        count = DWORD(std::min<qint64>(count, bytes.size() - m_read));
        std::copy_n(bytes.constData() + m_read, count, reinterpret_cast<char*>(buffer));
        m_read += count;
        return true;
    }
    bool Write(const BYTE* data, DWORD count) override
    {
        bytes.append(reinterpret_cast<const char*>(data), int(count));
        return true;
    }

    QByteArray bytes;

private:
    qint64 m_read = 0;
};

TEST(ColorProfilesMerge, CopyTakesBothImageTypesIntoAnotherStore)
{
    const std::string missing = SqlJobMaker::Missing();
    if (!missing.empty())
        GTEST_SKIP() << missing;
    WkzJobMaker source;
    SqlJobMaker target;
    // Multiplying by 13 alone would repeat after 256 bytes; the added i / 977 shifts the pattern
    // along, so a lost or repeated block shows. Byte 0 is 0, for instance, and byte 1024 is 1.
    QByteArray profile(300000, '\0');
    for (int i = 0; i < profile.size(); ++i)
        profile[i] = char(i * 13 + i / 977);
    Bytes in(profile);
    ASSERT_TRUE(source.Document().SetColorProfileFromStream(in, ImageTypeIndividual));
    ASSERT_TRUE(source.Document().SetColorProfileID(8, ImageTypeGroup));

    CDocumentMerge::CopyFrom(target.Document(), source.Document(), false, false, false, false, MergeData::PartAll);
    target.Reopen();
    // A profile set from a stream is reported as type -2, while one set by id gives back that id.
    EXPECT_EQ(target.Document().GetColorProfileType(ImageTypeIndividual), -2);
    Bytes out;
    ASSERT_TRUE(target.Document().ReadColorProfile(out, ImageTypeIndividual));
    EXPECT_TRUE(out.bytes == profile);
    EXPECT_EQ(target.Document().GetColorProfileType(ImageTypeGroup), 8);
}

TEST(ColorProfilesMerge, TypeWithoutASettingIsNotCopied)
{
    WkzJobMaker target;
    ASSERT_TRUE(target.Document().SetColorProfileID(4, ImageTypeGroup));
    WkzJobMaker source;
    // The source job made while the program's default profile file cannot be read: it has
    // no setting; the individual images get one.
    WriteProfileInt(QStringLiteral("Color Management"), QStringLiteral("BitmapSpace"), 1);
    // Written after the target is made, so that just the source's NewFile below meets the
    // unreadable profile.
    WriteProfileString(QStringLiteral("Color Management"), QStringLiteral("BitmapSpaceIccFile"),
                       QStringLiteral("/nonexistent/missing.icc"));
    const CStringW path = source.Path();
    ASSERT_TRUE(source.Document().NewFile(&path, 0, nullptr, false));
    ASSERT_EQ(source.Document().GetColorProfileType(ImageTypeGroup), 0);
    ASSERT_TRUE(source.Document().SetColorProfileID(-1, ImageTypeIndividual));

    CDocumentMerge::CopyFrom(target.Document(), source.Document(), false, false, false, false, MergeData::PartAll);
    // Type 0 counts as no setting and leaves the target's 4 in place; -1 is a setting and is
    // copied.
    EXPECT_EQ(target.Document().GetColorProfileType(ImageTypeIndividual), -1);
    EXPECT_EQ(target.Document().GetColorProfileType(ImageTypeGroup), 4);
}

} // namespace
