// The images view's thumbnails with colour management on and the job's pictures in Adobe RGB,
// on a job file and on an SQL job: pictures that brought their own profile are sRGB once
// loaded and are shown from sRGB, whether read from their linked file, from the store's
// draft or from the store's final picture; a picture without a profile goes through the
// job's space.

#include "imagesjob.h"

#include "document/images/imagetypes.h"
#include "imaging/colormanagementsettings.h"
#include "imaging/icm/colorspace.h"
#include "imaging/icm/icmtransform.h"
#include "support/colourpatch.h"
#include "support/screenshot.h"

#include <QTemporaryDir>

#include <cstdio>

using namespace imagestest;
using namespace colourpatch;

namespace {

constexpr int kAdobeRgb = 2;

class OwnProfileThumbnails : public ::testing::TestWithParam<StoreKind> {
protected:
    void SetUp() override
    {
        if (GetParam().kind == CTheDocument::StoreSql && !sqltest::FindPrivateServer())
            GTEST_SKIP() << sqltest::NoServerMessage();
        m_saved = GetColorManagementSettings();
        m_job = std::make_unique<ImagesJob>(GetParam());
    }
    void TearDown() override
    {
        m_job.reset();
        GetColorManagementSettings() = m_saved;
    }

    // The picture as a file of the folder, linked to the image or kept in the job.
    CObjectID AddPicture(const QImage& pixels, bool linked)
    {
        const QString file = m_pictures.filePath(QStringLiteral("IMG_%1.png").arg(++m_count, 4, 10, QLatin1Char('0')));
        if (!pixels.save(file))
            throw std::runtime_error("no picture");
        CNewImageInfo info;
        ovuImage::CreateImage(&info.Bitmap);
        info.Bitmap->LoadFile(file, 24);
        info.Path = file.toStdU16String();
        const CObjectID image = m_job->Document().AddImage(ImageTypeIndividual, -1, info, linked ? 1 : 0, nullptr);
        m_job->Document().SetImageFileNames(image, info.Path, nullptr);
        return image;
    }

    std::unique_ptr<ImagesJob> m_job;
    CColorManagementSettings m_saved;
    QTemporaryDir m_pictures;
    int m_count = 0;
};

TEST_P(OwnProfileThumbnails, WithColourManagementOnAPictureOfItsOwnProfileShowsAsTheSrgbPictureDoes)
{
    GetColorManagementSettings().enabled = true;
    GetColorManagementSettings().intent = CColorManagementSettings::RelativeColorimetric;
    ASSERT_TRUE(m_job->Document().SetColorProfileID(kAdobeRgb, ImageTypeIndividual));

    // The screen has no profile here: it shows sRGB.
    QString error;
    const auto fromJob = IcmTransform::Get(ColorSpace::FromStandard(kAdobeRgb), ColorSpace::SRgbDevice(),
                                           CColorManagementSettings::RelativeColorimetric, &error);
    ASSERT_TRUE(fromJob) << error.toStdString();
    const QRgb throughJob = fromJob->Apply(QColor(kRed)).rgb();
    ASSERT_FALSE(NearRgb(throughJob, kRed, 10)) << qPrintable(RgbText(throughJob));

    QImage plain = PatchIn(QColorSpace::SRgb, QSize(480, 640));
    plain.setColorSpace(QColorSpace());
    // Small pictures kept in the job are shown from the final picture (the cell is larger
    // than their draft); large ones from the draft.
    const struct {
        const char* name;
        QImage pixels;
        bool linked;
        bool own;
    } cases[] = {
        {"Display P3", PatchIn(QColorSpace::DisplayP3), true, true},
        {"Adobe RGB", PatchIn(QColorSpace::AdobeRgb), true, true},
        {"sRGB", PatchIn(QColorSpace::SRgb), true, true},
        {"Display P3 kept", PatchIn(QColorSpace::DisplayP3), false, true},
        {"Display P3 kept, large", PatchIn(QColorSpace::DisplayP3, QSize(480, 640)), false, true},
        {"Adobe RGB kept, large", PatchIn(QColorSpace::AdobeRgb, QSize(480, 640)), false, true},
        {"no profile", plain, true, false},
        {"no profile kept", plain, false, false},
    };
    QList<CObjectID> images;
    for (const auto& c : cases)
        images << AddPicture(c.pixels, c.linked);
    m_job->ShowView(4, 2, QSize(1000, 700));
    ASSERT_TRUE(m_job->DrawAllPictures());
    const QImage shown = m_job->List().grab().toImage();
    testsupport::SaveScreenshot(m_job->Frame(), QStringLiteral("images_own_profile_thumbnails"));

    CImagesView& view = m_job->View();
    for (int n = 0; n < int(std::size(cases)); ++n) {
        int cell = -1;
        for (int i = 0; i < m_job->List().GetCellCount(); ++i)
            if (view.GetCellImage(i) == images.at(n))
                cell = i;
        ASSERT_GE(cell, 0) << cases[n].name;
        const QRect visible = view.GetVisibleRect(m_job->List().GetPositionRect(cell), cases[n].pixels.size());
        const QRgb drawn = shown.pixel(visible.center());
        const QImage thumbnail = view.GetThumbnails().Find(images.at(n));
        ASSERT_FALSE(thumbnail.isNull()) << cases[n].name;
        const QRgb handed = thumbnail.pixel(thumbnail.rect().center());
        const QRgb expected = cases[n].own ? kRed : throughJob;
        std::printf("patch thumbnail, colour managed, Adobe RGB job, %s %s: drawn %s, cache %s (expected %s)\n",
                    GetParam().name, cases[n].name, qPrintable(RgbText(drawn)), qPrintable(RgbText(handed)),
                    qPrintable(RgbText(expected)));
        EXPECT_TRUE(NearRgb(handed, expected, 4)) << cases[n].name << " " << qPrintable(RgbText(handed));
        EXPECT_TRUE(NearRgb(drawn, expected, 4)) << cases[n].name << " " << qPrintable(RgbText(drawn));
    }
}

INSTANTIATE_TEST_SUITE_P(Stores, OwnProfileThumbnails, ::testing::Values(kJobFile, kSqlJob),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
