#pragma once

// The plate of the sheet tests that show a subject: 4 x 6 inches, the subject's name at the
// top, a hole for its picture in the middle and a barcode of its code below; and the
// barcode read back from a picture with ZXing.

#include "designbuilders.h"
#include "imaging/objects/kinds.h"
#include "imaging/objects/textkinds.h"

#include <QImage>

#include <ZXing/ReadBarcode.h>

#include <gtest/gtest.h>

namespace sheettest {

// In inches from the plate's top.
constexpr double kNameTop = 0.2, kNameHeight = 0.8;
constexpr double kHoleTop = 1.2, kHoleHeight = 3.0;
constexpr double kCodeTop = 4.5, kCodeHeight = 1.2;

inline ovuImage::ImageObjectPtr Object(LONG kind)
{
    ovuImage::ImageObjectPtr object;
    EXPECT_EQ(ovuImage::CreateImageObject(kind, &object), S_OK);
    return object;
}

inline ovuImage::ImageObjectPtr NameHoleCodePlate(LONG symbology = ovuImage::BARCODE_SYMBOLOGY_CODE128)
{
    using namespace ovuImage;
    RegisterTextAndBarcodeKinds();
    ImageObjectPtr plate = Composite(4, 6);
    ImageObjectPtr text = Object(KIND_TEXT);
    std::dynamic_pointer_cast<ITextObject>(text)->SetText(QStringLiteral("@name"), -1);
    std::dynamic_pointer_cast<ITextObjectEx>(text)->SetAutoSize(true);
    Place(plate, text, 2, kNameTop + kNameHeight / 2, 3.6, kNameHeight);
    Place(plate, Object(KIND_IMAGE_HOLDER), 2, kHoleTop + kHoleHeight / 2, 2.25, kHoleHeight);
    ImageObjectPtr barcode = Object(KIND_BARCODE);
    std::dynamic_pointer_cast<IBarcodeObject>(barcode)->SetSymbology(symbology);
    std::dynamic_pointer_cast<IBarcodeObject>(barcode)->SetText(QStringLiteral("@Code"));
    Place(plate, barcode, 2, kCodeTop + kCodeHeight / 2, 3.6, kCodeHeight);
    return plate;
}

// The text of the first barcode of the format found in the picture; empty when none.
inline QString ReadBarcode(const QImage& picture, ZXing::BarcodeFormat format = ZXing::BarcodeFormat::Code128)
{
    const QImage grey = picture.convertToFormat(QImage::Format_Grayscale8);
    ZXing::DecodeHints hints;
    hints.setFormats(format);
    const ZXing::Result result = ZXing::ReadBarcode(
        ZXing::ImageView(grey.constBits(), grey.width(), grey.height(), ZXing::ImageFormat::Lum, grey.bytesPerLine()),
        hints);
    return result.isValid() ? QString::fromStdWString(result.text()) : QString();
}

} // namespace sheettest
