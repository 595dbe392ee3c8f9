/*
 * Checks IconButton by painting it into an image and reading one pixel back. Solid() gives pixmaps
 * of one colour, ColouredIcon() files them under the modes and states tested, and Centre() renders
 * the button, so the colour alone tells which pixmap was chosen. The last test leaves painting
 * aside and counts clicks.
 */
#include "controls/iconbutton.h"

#include <QApplication>
#include <QIcon>
#include <QImage>
#include <QPixmap>

#include <gtest/gtest.h>

namespace {

QPixmap Solid(QColor colour)
{
    QPixmap pixmap(16, 16);
    pixmap.fill(colour);
    return pixmap;
}

// An icon with a colour of its own for each mode and state.
QIcon ColouredIcon()
{
    QIcon icon;
    icon.addPixmap(Solid(Qt::red), QIcon::Normal, QIcon::Off);
    icon.addPixmap(Solid(Qt::green), QIcon::Active, QIcon::Off);
    icon.addPixmap(Solid(Qt::blue), QIcon::Normal, QIcon::On);
    icon.addPixmap(Solid(Qt::yellow), QIcon::Active, QIcon::On);
    icon.addPixmap(Solid(Qt::gray), QIcon::Disabled, QIcon::Off);
    return icon;
}

// The button as painted, without any window background, and the colour at its centre.
QColor Centre(IconButton& button)
{
    QImage image(button.size(), QImage::Format_ARGB32);
    // A new QImage holds uninitialised memory; without this fill a button that paints nothing
    // would not read back as alpha 0.
    image.fill(Qt::transparent);
    button.render(&image, QPoint(), QRegion(), QWidget::RenderFlags());
    return image.pixelColor(image.width() / 2, image.height() / 2);
}

} // namespace

TEST(IconButton, ItsSizeIsTheIconSizeAndWithoutAnIconItPaintsNothing)
{
    IconButton button;
    button.setIconSize(QSize(20, 12));
    EXPECT_EQ(button.sizeHint(), QSize(20, 12));
    button.resize(24, 24);
    EXPECT_EQ(Centre(button).alpha(), 0);
}

TEST(IconButton, ShowsThePixmapOfItsModeAndState)
{
    IconButton button;
    button.setIcon(ColouredIcon());
    button.setIconSize(QSize(16, 16));
    // Larger than the icon, yet the pixel read at (12, 12) still lies inside its 16 pixels.
    button.resize(24, 24);
    EXPECT_EQ(Centre(button), QColor(Qt::red)) << "normal";

    button.setDown(true);
    EXPECT_EQ(Centre(button), QColor(Qt::green)) << "held down";
    button.setDown(false);

    button.setCheckable(true);
    button.setChecked(true);
    EXPECT_EQ(Centre(button), QColor(Qt::blue)) << "checked";
    button.setDown(true);
    EXPECT_EQ(Centre(button), QColor(Qt::yellow)) << "checked and held down";
    button.setDown(false);
    // The disabled pixmap is filed under Off only, so the button is unchecked before it is
    // disabled.
    button.setChecked(false);

    button.setEnabled(false);
    EXPECT_EQ(Centre(button), QColor(Qt::gray)) << "disabled";
}

TEST(IconButton, KeepsTheButtonBehaviour)
{
    IconButton button;
    button.setIcon(ColouredIcon());
    button.setCheckable(true);
    int clicks = 0;
    QObject::connect(&button, &QAbstractButton::clicked, [&] { ++clicks; });
    button.click();
    EXPECT_EQ(clicks, 1);
    EXPECT_TRUE(button.isChecked());
}
