#pragma once

// Helpers of the design tests: designs with a little content, their pixels, and the bytes
// of a design file's streams as the storage reads them back.

#include "designer/designfile.h"
#include "imaging/objects/kinds.h"
#include "platform/storage/storageapi.h"

#include <QByteArray>
#include <QImage>
#include <QPainter>
#include <QString>

#include <gtest/gtest.h>

namespace designtesting {

inline ovuImage::ImageObjectPtr AsObject(const DesignObjectPtr& composite)
{
    ovuImage::ImageObjectPtr object;
    EXPECT_EQ(ovuImage::QueryInterface(composite, &object), S_OK);
    return object;
}

// A filled rectangle of the colour (0x00BBGGRR) at the frame, in inches.
inline void AddFill(const DesignObjectPtr& composite, ovuImage::COLORREF color, const ovuImage::OvuFrame& frame)
{
    using namespace ovuImage;
    ImageObjectPtr fill;
    ASSERT_EQ(CreateImageObject(KIND_FILL, &fill), S_OK);
    std::shared_ptr<IFillObject> fillObject;
    ASSERT_EQ(QueryInterface(fill, &fillObject), S_OK);
    ASSERT_EQ(fillObject->SetColors(color, color), S_OK);
    ASSERT_EQ(composite->Insert(VARIANT(), QString(), &frame, nullptr, fill), S_OK);
}

inline ovuImage::OvuFrame Inches(double cx, double cy, double w, double h)
{
    return ovuImage::OvuFrame{ovuImage::UNITS_INCH, cx, cy, w, h, 0};
}

// The composite drawn at the resolution onto white.
inline QImage Render(const DesignObjectPtr& composite, double dpi = 50)
{
    using namespace ovuImage;
    const ImageObjectPtr root = AsObject(composite);
    TOvuSize size;
    root->GetFrame(&size);
    QImage image(qRound(size.width * dpi), qRound(size.height * dpi), QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    const OvuFrame logical{size.units, size.width / 2, size.height / 2, size.width, size.height, 0};
    TOvuMapping mapping;
    SetMapping(&mapping, logical, image.rect());
    EXPECT_EQ(root->Draw(&painter, mapping, logical, ObjectAttributes{1, logical}, 0), S_OK);
    return image;
}

// The bytes of a stream ("@Images/Default" names one inside a storage).
inline QByteArray StreamBytes(const QString& file, const QString& path)
{
    StoragePtr storage;
    EXPECT_EQ(StgOpenStorage(file, STGM_SHARE_DENY_WRITE, &storage), S_OK);
    if (!storage)
        return {};
    const QStringList parts = path.split(QLatin1Char('/'));
    std::vector<StoragePtr> open{storage}; // the root must stay open while its elements are read
    for (int i = 0; i + 1 < parts.size(); ++i) {
        StoragePtr sub;
        if (FAILED(storage->OpenStorage(parts[i], STGM_SHARE_EXCLUSIVE | STGM_READ, &sub)))
            return {};
        storage = sub;
        open.push_back(sub);
    }
    StreamPtr stream;
    if (FAILED(storage->OpenStream(parts.last(), STGM_SHARE_EXCLUSIVE | STGM_READ, &stream)))
        return {};
    STATSTG stat;
    stream->Stat(&stat, STATFLAG_NONAME);
    QByteArray bytes(int(stat.size), '\0');
    ULONG read = 0;
    stream->Read(bytes.data(), ULONG(bytes.size()), &read);
    return bytes;
}

// A new design of the kind with one red box on a 4 x 3 inch page, saved at the path.
inline std::unique_ptr<CDesignTemplate> SavedDesign(const QString& path, int type = DESIGN_PACK_PLATE_SIZED)
{
    auto design = NewDesign(type);
    const DesignObjectPtr root = design->GetObject(false);
    EXPECT_EQ(AsObject(root)->SetFrame(ovuImage::TOvuSize{ovuImage::UNITS_INCH, 4, 3, 0}), S_OK);
    AddFill(root, 0x0000FF, Inches(1, 1, 1, 1));
    EXPECT_TRUE(design->SaveTo(CDesignSource::FromFile(path)));
    return design;
}

} // namespace designtesting
