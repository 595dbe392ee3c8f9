// A page at its place on the paper, and its preview in a dialog's rectangle.

#include "imaging/objects/kinds.h"
#include "designbuilders.h"
#include "render/page.h"
#include "render/pageprint.h"
#include "render/renderdevice.h"

#include <QImage>
#include <QPainter>

#include <gtest/gtest.h>

using namespace ovuImage;

namespace {

// cx and cy are the expected centre of the page on the paper, in inches, not its corner.
struct PlaceCase {
    const char* name;
    TOvuSize page;
    int placement;
    double cx;
    double cy;
};

// A printer that only says where pages go on its paper.
class FakePrinter final : public PrinterDevice {
public:
    explicit FakePrinter(int placement) : PrinterDevice(false), m_placement(placement) {}
    int GetPlacement() const override { return m_placement; }

protected:
    ColorSpacePtr GetDeviceProfile() override { return nullptr; }

private:
    int m_placement;
};

// A page of one red fill without a document behind it.
class FillPage final : public CPage {
public:
    explicit FillPage(TOvuSize size) : CPage(nullptr), m_size(size)
    {
        m_object = sheettest::Composite(size.width, size.height);
        m_object->SetFrame(size);
        ImageObjectPtr fill;
        CreateImageObject(KIND_FILL, &fill);
        // Red is the low byte here, unlike in Qt's RRGGBB notation: the tests read 0x0000FF back
        // as Qt::red.
        std::dynamic_pointer_cast<IFillObject>(fill)->SetColors(0x0000FF, 0x0000FF);
        // A frame is given by its centre, so half the width and half the height make the fill
        // cover the page exactly.
        const OvuFrame whole{size.units, size.width / 2, size.height / 2, size.width, size.height, 0};
        std::dynamic_pointer_cast<IImageComposite>(m_object)->Insert(VARIANT(), QString(), &whole, nullptr, fill);
    }
    TOvuSize GetPageFrame() override { return m_size; }
    ImageObjectPtr GetPageObject(int) override { return m_object; }

private:
    TOvuSize m_size;
    ImageObjectPtr m_object;
};

const TOvuSize kLetter{UNITS_INCH, 8.5, 11, 0};

} // namespace

TEST(PagePlacement, PlacesThePageOnThePaperByTheCode)
{
    const TOvuSize page4x6{UNITS_INCH, 4, 6, 0};
    // On 8.5 by 11 paper a 4 by 6 page at the left top has its centre at 4 / 2, 6 / 2. At bottom
    // centre it is 8.5 / 2 = 4.25 and 11 - 3 = 8; at right middle, 8.5 - 2 = 6.5 and 11 / 2 = 5.5.
    // The millimetre page is 101.6 / 25.4 = 4 by 152.4 / 25.4 = 6 inches.
    const PlaceCase cases[] = {
        {"left top", page4x6, 2, 2, 3},
        {"bottom centre", page4x6, 9, 4.25, 8},
        {"right middle", page4x6, 7, 6.5, 5.5},
        {"centre", page4x6, 0, 4.25, 5.5},
        {"millimetres like inches", TOvuSize{UNITS_MM, 101.6, 152.4, 0}, 2, 2, 3},
    };
    for (const PlaceCase& c : cases) {
        const OvuFrame frame = PagePlacementOnPaper(kLetter, c.page, c.placement);
        EXPECT_NEAR(frame.cx, c.cx, 1e-5) << c.name;
        EXPECT_NEAR(frame.cy, c.cy, 1e-5) << c.name;
        EXPECT_NEAR(frame.width, 4, 1e-5) << c.name;
        EXPECT_NEAR(frame.height, 6, 1e-5) << c.name;
    }
    // Abstract paper: the page fitted whole, proportions kept.
    const OvuFrame fitted = PagePlacementOnPaper(TOvuSize{UNITS_ABSTRACT, 10, 10, 0}, page4x6, 2);
    // Height limits the scale: 10 / 6 is less than 10 / 4. The page is centred at 5 although code
    // 2 puts it at the left on real paper.
    EXPECT_NEAR(fitted.height, 10, 1e-9);
    EXPECT_NEAR(fitted.width, 10 * 4 / 6.0, 1e-9);
    EXPECT_NEAR(fitted.cx, 5, 1e-9);
}

TEST(PagePlacement, PrintedPageCoversItsPlaceOnly)
{
    FillPage page(TOvuSize{UNITS_INCH, 4, 6, 0});
    FakePrinter printer(2);
    QImage paper(850, 1100, QImage::Format_RGB32);
    paper.fill(Qt::white);
    {
        // The painter lives in its own block so that it has finished with the image before the
        // pixels are read.
        QPainter painter(&paper);
        PrintPage(&painter, printer, paper.rect(), page, kLetter);
    }
    // The paper has 100 pixels to the inch, so the page covers x from 0 to 400 and y from 0 to
    // 600. The first two points lie inside that area and the last two just beyond its right and
    // bottom edges.
    EXPECT_EQ(paper.pixelColor(200, 300), QColor(Qt::red));
    EXPECT_EQ(paper.pixelColor(390, 590), QColor(Qt::red));
    EXPECT_EQ(paper.pixelColor(420, 300), QColor(Qt::white));
    EXPECT_EQ(paper.pixelColor(200, 620), QColor(Qt::white));
}

TEST(PagePreview, FramedPreviewAndEmptyPage)
{
    FillPage page(TOvuSize{UNITS_INCH, 4, 6, 0});
    sRgbDevice device(false);
    QImage dialog(200, 200, QImage::Format_RGB32);
    dialog.fill(QColor(0xC0, 0xC0, 0xC0));
    {
        QPainter painter(&dialog);
        DrawPagePreview(&painter, device, dialog.rect(), page, TOvuSize{UNITS_RELATIVE, 1.0, 1.0, 0}, 0, 3, 0);
    }
    EXPECT_EQ(dialog.pixelColor(100, 100), QColor(Qt::red));
    // Fitted into 200 pixels of height, a 4 by 6 page is at most about 133 wide, so x = 2 lies to
    // its left.
    EXPECT_EQ(dialog.pixelColor(2, 100), QColor(0xC0, 0xC0, 0xC0)) << "outside the page";
    // Neither the red fill nor the dialog's background has this grey, so what is counted down the
    // middle column is the outline.
    int grey = 0;
    for (int y = 0; y < 200; ++y)
        grey += dialog.pixelColor(100, y) == QColor(0x80, 0x80, 0x80) ? 1 : 0;
    EXPECT_GE(grey, 2) << "outlined top and bottom";

    // A page of zero width has no usable proportions; the preview has to leave the target
    // untouched, without even an outline.
    FillPage empty(TOvuSize{UNITS_INCH, 0, 6, 0});
    QImage untouched(100, 100, QImage::Format_RGB32);
    untouched.fill(Qt::blue);
    // QImage shares its data until one side is written, so this copy keeps the blue whatever the
    // painter does to the other.
    const QImage before = untouched;
    {
        QPainter painter(&untouched);
        DrawPagePreview(&painter, device, untouched.rect(), empty, kLetter, 0, 3, 0);
    }
    EXPECT_EQ(untouched, before);
}
