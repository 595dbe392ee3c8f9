#pragma once

// A damaged picture file met on every way a picture comes in: refused in words, at once, and
// without spending memory on what the file only claims.

#include "picturehelpers.h"

#include "foundation/comerror.h"
#include "imaging/maskpairing.h"
#include "imaging/picture.h"
#include "imaging/picturereader.h"

#include <QElapsedTimer>

#include <gtest/gtest.h>

#include <sys/resource.h>

namespace picturetest {

inline qint64 PeakKilobytes()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

// `bytes` written at `path` are refused by a load from the file (in words naming it and
// holding `words`), from a stream, keyed, by the bounded reader, the picture bytes reader and
// the mask pairing.
inline void ExpectRefusedOnEveryWayIn(const QString& path, QByteArray bytes, const char* words)
{
    using namespace ovuImage;
    const HRESULT badData = HRESULT_FROM_WIN32(ERROR_INVALID_DATA);
    const qint64 peakBefore = PeakKilobytes();
    QElapsedTimer timer;
    timer.start();

    ImagePtr fromFile = NewPicture();
    EXPECT_EQ(fromFile->LoadFile(path, 0), badData);
    ComErrorInfoPtr info = GetErrorInfo();
    ASSERT_TRUE(info);
    EXPECT_TRUE(info->description.startsWith(QStringLiteral("The picture file \"%1\" ").arg(path)))
        << info->description.toStdString();
    EXPECT_TRUE(info->description.contains(QLatin1String(words))) << info->description.toStdString();
    EXPECT_EQ(SizeOf(fromFile), QSize(0, 0));

    CBytes_IStream stream(&bytes);
    ImagePtr fromStream = NewPicture();
    EXPECT_EQ(As<IImageExtended>(fromStream)->LoadFromStream(&stream, 0), badData);
    info = GetErrorInfo();
    ASSERT_TRUE(info);
    EXPECT_TRUE(info->description.startsWith(QStringLiteral("The picture "))) << info->description.toStdString();
    EXPECT_TRUE(info->description.contains(QLatin1String(words))) << info->description.toStdString();

    ImagePtr keyed = NewPicture();
    EXPECT_EQ(As<IImageKeyedFile>(keyed)->LoadFileKeyed(path, "bg=1EAA3C inner=0.08 outer=0.2"), badData);
    GetErrorInfo();

    BoundedImageReader bounded(path);
    EXPECT_TRUE(bounded->read().isNull());
    EXPECT_TRUE(ReadPictureBytes(bytes).isNull());
    EXPECT_EQ(ReadMaskPairingValues(path).colourfulness, -1.0) << "the mask pairing reads no picture";

    EXPECT_LT(timer.elapsed(), 250);
    EXPECT_LT(PeakKilobytes() - peakBefore, 64 << 10) << "kilobytes more at the peak";
}

} // namespace picturetest
